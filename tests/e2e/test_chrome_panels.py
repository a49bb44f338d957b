"""The chrome's docked panels in the real window: address suggestions, the side panel beside the page,
the crash banner after a killed run, and the PDF bar over a PDF document."""

import json
import os
import shutil
import signal
import subprocess
import time
import unittest

from harness import LoopbackTestCase, image_spread

PANEL_WIDTH = 272  # 17rem


class ChromePanels(LoopbackTestCase):
    def chrome_spread(self, path, window_id):
        """How much the window's top 200 pixels (its chrome) vary: near 0 while the chrome is unpainted."""
        place = self.geometry(window_id)
        top = self.home.root / "chrome-top.png"
        subprocess.run(["convert", str(path), "-crop", f"{place['WIDTH']}x200+{place['X']}+{place['Y']}", "+repage",
                        str(top)], check=True)
        return image_spread(top)

    def shot(self, name):
        """A screenshot of the display, taken once the window's chrome has been painted."""
        window_id = self.activate_window()
        path = self.home.root / name
        deadline = time.monotonic() + 15
        while True:
            self.display.screenshot(path)
            if self.chrome_spread(path, window_id) > 0.05 or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        self.assertGreater(self.chrome_spread(path, window_id), 0.05, f"the chrome in {name} is blank")
        keep = os.environ.get("QUORVANE_KEEP_SHOTS")
        if keep:
            shutil.copy(path, os.path.join(keep, name))
        return path

    def chrome(self, browser, script):
        answer = browser.eval(script)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def open_page(self, browser, path, title):
        tab = browser.value("create_tab", {"url": self.server.url(path)})
        browser.wait_for(lambda: any(t["id"] == tab["id"] and t["title"] == title and not t["loading"]
                                     for t in browser.value("get_tabs")), what=f"{title} loaded")
        return tab["id"]

    def geometry(self, window_id):
        return {key: int(value) for key, value in
                (line.split("=") for line in self.display.xdotool("getwindowgeometry", "--shell", window_id).split())}

    def activate_window(self):
        """Activates the browser window (the toolkit also has a 1x1 window of the same name)."""
        found = self.display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()
        window_id = max(found, key=lambda candidate: self.geometry(candidate)["WIDTH"])
        self.display.xdotool("windowactivate", "--sync", window_id)
        return window_id

    def click_chrome(self, window_id, browser, selector):
        """A real pointer click at the middle of the chrome element `selector`."""
        box = self.chrome(browser, f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
                                   ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        place = self.geometry(window_id)
        self.display.xdotool("mousemove", str(place["X"] + int(box[0])), str(place["Y"] + int(box[1])), "click", "1")

    def test_typed_text_lists_the_visited_pages_with_their_matches(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/node-basics.html", "Node basics")
        browser.value("navigate_tab", {"tabId": tab_id, "url": self.server.url("/node-streams.html")})
        browser.wait_for(lambda: any(t["title"] == "Node streams" and not t["loading"] for t in browser.value("get_tabs")),
                         what="the second page loaded")
        browser.value("navigate_tab", {"tabId": tab_id, "url": self.server.url("/one.html")})
        browser.wait_for(lambda: any(t["title"] == "Page One" and not t["loading"] for t in browser.value("get_tabs")),
                         what="a third page loaded")

        browser.wait_for(lambda: {"Node basics", "Node streams"} <= {v["title"] for v in browser.value("get_history")},
                         what="both visits recorded with their titles")

        window_id = self.activate_window()
        self.click_chrome(window_id, browser, ".address-display")
        browser.wait_for(lambda: browser.eval("document.activeElement && document.activeElement.tagName")["value"] ==
                         "INPUT", what="the address bar focused")
        self.display.xdotool("type", "--delay", "40", "nod")
        browser.wait_for(lambda: browser.eval("document.activeElement.value")["value"] == "nod", what="nod typed")
        # The rows for "nod" itself: while the list is still the one for an older text it is marked busy.
        rows_script = ("[...document.querySelectorAll('.omnibar-panel.is-open .omnibar-list:not([aria-busy]) .omnibar-row')]"
                       ".map(row => ["
                       "row.className, row.querySelector('.omnibar-title').textContent,"
                       " [...row.querySelectorAll('mark')].map(mark => mark.textContent)])")
        rows = browser.wait_for(lambda: (lambda found: len(found) >= 3 and found)(self.chrome(browser, rows_script)),
                                what="the suggestion rows")
        time.sleep(2)
        self.shot("suggestions-nod.png")
        titles = [row[1] for row in rows]
        # Typed text that is a search gets the search row first, and no trailing one.
        self.assertEqual(titles[0], "Search for “nod”")
        self.assertIn("Node basics", titles)
        self.assertIn("Node streams", titles)
        for row in rows:
            if row[1].startswith("Node"):
                self.assertIn("omnibar-row-history", row[0])
                self.assertEqual(row[2][0], "Nod")
        # The rows line up: every icon and every title starts at the same x.
        lefts = self.chrome(browser, "[...document.querySelectorAll('.omnibar-row')].map(row => ["
                                     "row.querySelector('.omnibar-icon').getBoundingClientRect().left,"
                                     " row.querySelector('.omnibar-title').getBoundingClientRect().left])")
        self.assertEqual(len({tuple(pair) for pair in lefts}), 1, lefts)

        streams = titles.index("Node streams")
        for _ in range(streams):
            self.display.xdotool("key", "Down")
        self.display.xdotool("key", "Return")
        browser.wait_for(lambda: any(t["id"] == tab_id and t["title"] == "Node streams" for t in browser.value("get_tabs")),
                         what="the chosen row opened in the tab")
        self.assertEqual(browser.quit(), 0)

    def test_the_suggestion_panel_folding_open_over_a_page_lays_the_page_out_once_it_rests(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/one.html", "Page One")

        def page(script):
            return browser.request("eval_tab", tab=tab_id, script=script)["value"]

        before = page("(() => { window.__heights = []; addEventListener('resize', () => __heights.push(innerHeight));"
                      " return innerHeight; })()")
        window_id = self.activate_window()
        self.click_chrome(window_id, browser, ".address-display")
        browser.wait_for(lambda: self.chrome(browser, "document.querySelector('.omnibar-panel.is-open .omnibar-row') !== null"),
                         what="the panel open with the recent visit")
        browser.settle_chrome()
        # The page's frame follows the chrome's height at every frame of the fold; the page itself is
        # laid out at its new height once, when the fold has come to rest, not at every frame.
        expected = self.chrome(browser, "innerHeight - document.querySelector('.chrome-region')"
                                        ".getBoundingClientRect().height - 16")
        browser.wait_for(lambda: abs(page("innerHeight") - expected) <= 1, what="the page at the height left to it")
        self.assertLess(page("innerHeight"), before)
        heights = page("__heights")
        self.assertLessEqual(len(heights), 3, heights)

        self.display.xdotool("key", "Escape")
        self.display.xdotool("key", "Escape")
        browser.wait_for(lambda: page("innerHeight") == before, what="the page back at its height")
        self.assertEqual(browser.quit(), 0)

    def test_the_side_panel_narrows_the_page_by_its_width(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/one.html", "Page One")

        def page_width():
            return browser.request("eval_tab", tab=tab_id, script="window.innerWidth")["value"]

        before = page_width()
        window_id = self.activate_window()
        self.click_chrome(window_id, browser, "[aria-controls='browser-side-panel']")
        browser.wait_for(lambda: page_width() == before - PANEL_WIDTH, what="the page narrowed by the panel's width")
        # The panel grows into place; the page already follows its rounded width in the last frames.
        panel = browser.wait_for(
            lambda: (lambda rect: rect[0] == PANEL_WIDTH and rect)(self.chrome(
                browser, "(r => [r.width, r.right, window.innerWidth])"
                         "(document.getElementById('browser-side-panel').getBoundingClientRect())")),
            what="the panel at its full width")
        self.assertLessEqual(panel[1], panel[2], "the panel lies inside the window")
        self.shot("side-panel.png")

        self.display.xdotool("key", "Escape")
        browser.wait_for(lambda: page_width() == before, what="the page back at its width")
        # It shrinks away before it is removed.
        browser.wait_for(lambda: self.chrome(browser, "document.getElementById('browser-side-panel') === null"),
                         what="the panel removed")
        self.assertEqual(self.chrome(browser, "document.activeElement.getAttribute('aria-controls')"), "browser-side-panel")
        self.assertEqual(browser.quit(), 0)

    def test_a_killed_run_shows_the_crash_banner_at_the_next_start(self):
        first = self.start()
        first.kill(signal.SIGKILL)
        first.wait()

        second = self.start()
        banner = second.wait_for(lambda: self.chrome(second, "(document.querySelector('.crash-banner') || {}).textContent"),
                                 what="the crash banner")
        self.assertIn("Quorvane did not close properly last time.", banner)
        self.shot("crash-banner.png")
        window_id = self.activate_window()
        self.click_chrome(window_id, second, ".crash-banner .zv-button")
        second.wait_for(lambda: any(t["url"].endswith("history") and t["active"] for t in second.value("get_tabs")),
                        what="the history page in a new tab")
        self.assertTrue(self.chrome(second, "document.querySelector('.crash-banner') === null"))
        self.assertEqual(second.quit(), 0)

        third = self.start()
        self.assertEqual(third.value("previous_run")["outcome"], "clean")
        time.sleep(1)
        self.assertTrue(self.chrome(third, "document.querySelector('.crash-banner') === null"))
        self.assertEqual(third.quit(), 0)

    def test_a_pdf_document_shows_the_pdf_bar_whose_zoom_in_zooms_the_window(self):
        browser = self.start()
        url = self.server.url("/report.pdf")
        tab = browser.value("create_tab", {"url": url})
        browser.wait_for(lambda: any(t["id"] == tab["id"] and t["pdf"] and not t["loading"]
                                     for t in browser.value("get_tabs")), what="the PDF tab loaded")
        level = browser.wait_for(lambda: self.chrome(browser, "(document.querySelector('.pdf-bar-zoom') || {}).textContent"),
                                 what="the PDF bar with its level")
        zoom = browser.value("get_zoom")
        self.assertEqual(level, f"{round(zoom * 100)}%")
        self.shot("pdf-bar.png")
        window_id = self.activate_window()

        self.click_chrome(window_id, browser, "button[aria-label='Zoom in']")
        browser.wait_for(lambda: browser.value("get_zoom") > zoom, what="the window zoomed in")
        zoomed = browser.value("get_zoom")
        browser.wait_for(lambda: self.chrome(browser, "document.querySelector('.pdf-bar-zoom').textContent") ==
                         f"{round(zoomed * 100)}%", what="the bar showing the new level")

        browser.value("create_tab", {"url": self.server.url("/one.html")})
        browser.wait_for(lambda: self.chrome(browser, "document.querySelector('.pdf-bar') === null"),
                         what="the bar gone with the PDF tab")
        self.assertEqual(browser.quit(), 0)


if __name__ == "__main__":
    unittest.main()
