"""The browser's own pages in the real window: New Tab tiles and History journeys after visits to two
loopback servers, the Settings page's search engine deciding where a typed search goes, and a fresh
profile's setup window walked through with the real keyboard and mouse."""

import json
import os
import shutil
import time
import unittest

from harness import ProgramTestCase
from pages import PageServer


class PageTestCase(ProgramTestCase):
    def chrome(self, browser, script, window="main"):
        answer = browser.eval(script, window)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def wait_chrome(self, browser, script, what, window="main", timeout=20):
        return browser.wait_for(lambda: browser.eval(script, window).get("value"), timeout=timeout, what=what)

    def window_id(self, name):
        return max(self.display.wait_shown(name), key=lambda candidate: self.geometry(candidate)["WIDTH"])

    def geometry(self, window_id):
        return {key: int(value) for key, value in
                (line.split("=") for line in self.display.xdotool("getwindowgeometry", "--shell", window_id).split())}

    def click(self, browser, window_id, selector, window="main"):
        """A real pointer click at the middle of the chrome element `selector`."""
        box = self.chrome(browser, f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
                                   ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()", window)
        # Relative to the window itself: a window manager's title bar is not part of it.
        self.display.xdotool("mousemove", "--window", window_id, str(int(box[0])), str(int(box[1])), "click", "1")

    def click_until(self, browser, window_id, selector, done, what, window="main"):
        """Clicks `selector` until the chrome script `done` holds (the first clicks can come before
        the window's first paint, while it takes no input yet)."""
        def attempt():
            if browser.eval(done, window).get("value"):
                return True
            # The element may not be drawn yet (a page still loading its state).
            if not browser.eval(f"document.querySelector({json.dumps(selector)}) !== null", window).get("value"):
                return False
            self.click(browser, window_id, selector, window)
            time.sleep(0.7)
            return browser.eval(done, window).get("value")
        return browser.wait_for(attempt, timeout=30, interval=0.2, what=what)

    def shot(self, name):
        path = self.home.root / name
        # Under software rendering the display shows a frame a moment after the chrome drew it.
        time.sleep(2.5)
        self.display.screenshot(path)
        keep = os.environ.get("QUORVANE_KEEP_SHOTS")
        if keep:
            shutil.copy(path, os.path.join(keep, name))
        return path


class VisitedPages(PageTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.first = PageServer()
        cls.second = PageServer()

    @classmethod
    def tearDownClass(cls):
        cls.first.close()
        cls.second.close()
        super().tearDownClass()

    def test_new_tab_shows_one_tile_per_host_and_history_chains_the_second_visit_to_the_first(self):
        browser = self.start()
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        tab = browser.value("create_tab", {"url": self.first.url("/one.html")})
        browser.wait_for(lambda: any(t["title"] == "Page One" and not t["loading"] for t in browser.value("get_tabs")),
                         what="the first server's page")
        browser.value("navigate_tab", {"tabId": tab["id"], "url": self.second.url("/two.html")})
        browser.wait_for(lambda: {"Page One", "Page Two"} <= {v["title"] for v in browser.value("get_history")},
                         what="both visits recorded")

        browser.value("create_tab", {"url": "quorvane//newtab"})
        hosts = self.wait_chrome(browser, "(() => { const h = [...document.querySelectorAll('.ntp-recent-host')]"
                                          ".map((e) => e.textContent); return h.length >= 2 && h; })()", "the tiles")
        self.assertEqual(hosts, [f"127.0.0.1:{self.second.port}", f"127.0.0.1:{self.first.port}"])
        self.assertTrue(self.chrome(browser, "document.activeElement?.classList.contains('ntp-search-input')"),
                        "the New Tab page's search field has the focus")
        window_id = self.window_id("^Quorvane$")
        self.display.xdotool("windowactivate", "--sync", window_id)
        self.display.xdotool("type", "--delay", "30", "typed")
        self.wait_chrome(browser, "document.querySelector('.ntp-search-input').value === 'typed'", "typing in the field")
        self.shot("newtab-two-hosts.png")

        self.display.xdotool("key", "ctrl+a", "BackSpace")
        self.display.xdotool("type", "--delay", "30", "quorvane//history")
        self.display.xdotool("key", "Return")
        self.wait_chrome(browser, "document.querySelectorAll('.history-row').length >= 2", "the history rows")
        self.click(browser, window_id, ".history-view-toggle [role=tab]:nth-child(2)")
        self.wait_chrome(browser, "document.querySelector('.history-view-toggle [aria-selected=true]')"
                                  "?.textContent.includes('Journeys')", "the journeys view")
        journey = self.chrome(browser, """(() => {
            const group = [...document.querySelectorAll('.history-group')]
              .find((g) => [...g.querySelectorAll('.store-row-title')].some((t) => t.textContent === 'Page Two'));
            return [...group.querySelectorAll('.history-row')].map((row) => [
              row.querySelector('.history-step').textContent, row.querySelector('.store-row-title').textContent,
              !!row.querySelector('.history-provenance')]);
        })()""")
        self.assertEqual(journey, [["1", "Page One", False], ["2", "Page Two", True]])
        self.shot("history-journeys.png")
        self.assertEqual(browser.quit(), 0)


class SearchEngine(PageTestCase):
    def test_the_engine_chosen_on_the_settings_page_takes_the_typed_search(self):
        browser = self.start()
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        browser.value("create_tab", {"url": "quorvane//settings"})
        self.wait_chrome(browser, "(() => { const s = document.querySelector('#settings-browsing select');"
                                  " return s && !s.disabled; })()", "the settings read")
        window_id = self.window_id("^Quorvane$")
        self.display.xdotool("windowactivate", "--sync", window_id)
        # Pick the engine from the list with the keyboard, as a user would.
        self.chrome(browser, "document.querySelector('#settings-browsing select').focus()")
        target = self.chrome(browser, "[...document.querySelector('#settings-browsing select').options]"
                                      ".find((o) => o.value.toLowerCase().includes('duck')).value")
        browser.wait_for(lambda: self._press_down_until(browser, target), timeout=15, what="the engine chosen")
        browser.wait_for(lambda: browser.value("get_browser_settings")["searchEngine"] == target, what="the engine stored")
        self.shot("settings-engine.png")

        self.display.xdotool("key", "ctrl+l")
        self.wait_chrome(browser, "document.activeElement?.getAttribute('aria-label') === 'Address'", "the address bar")
        self.display.xdotool("type", "--delay", "30", "purring cats")
        self.wait_chrome(browser, "document.querySelector('.omnibar-row.is-selected')?.textContent.includes('purring cats')",
                         "the search row")
        self.display.xdotool("key", "Return")
        url = browser.wait_for(lambda: next((t["url"] for t in browser.value("get_tabs")
                                             if t["active"] and "cats" in t["url"]), None), what="the search")
        self.assertIn("duckduckgo", url.lower())
        self.assertEqual(browser.quit(), 0)

    def _press_down_until(self, browser, value):
        current = self.chrome(browser, "document.querySelector('#settings-browsing select').value")
        if current == value:
            return True
        self.display.xdotool("key", "Down")
        time.sleep(0.3)
        return False


class SetupSteps(PageTestCase):
    first_run = True

    def test_a_fresh_profile_walks_the_four_steps_with_keyboard_and_mouse_and_ends_in_main(self):
        browser = self.start()
        browser.wait_for(lambda: browser.windows().get("setup", {}).get("visible"), what="the setup window")
        browser.wait_for_chrome("setup")
        window_id = self.window_id("Welcome to Quorvane")
        self.display.xdotool("windowactivate", "--sync", window_id)
        step = "document.querySelector('.bui-progress').getAttribute('aria-label')"
        self.wait_chrome(browser, f"{step} === 'Setup step 1 of 4'", "welcome", "setup")
        self.shot("setup-welcome.png")

        self.click_until(browser, window_id, ".bui-welcome .bui-primary", f"{step} === 'Setup step 2 of 4'", "the tour", "setup")
        card = "document.querySelector('.bui-tour-number')?.textContent.startsWith"
        self.click_until(browser, window_id, ".bui-tour .bui-primary", f"{card}('02')", "the second card", "setup")
        self.click_until(browser, window_id, ".bui-tour .bui-primary", f"{card}('03')", "the third card", "setup")
        self.click_until(browser, window_id, ".bui-tour .bui-primary", f"{step} === 'Setup step 3 of 4'", "the choices", "setup")
        self.click_until(browser, window_id, ".bui-options[aria-label='Startup behavior'] .bui-option:not(.is-selected)",
                         "document.querySelector(\".bui-options[aria-label='Startup behavior'] .bui-option.is-selected\")"
                         "?.textContent.includes('New Tab')", "the startup choice", "setup")
        browser.wait_for(lambda: browser.value("get_browser_settings", window="setup")["startup"] != "restore",
                         what="the startup choice stored")
        self.shot("setup-essentials.png")
        # Continue by keyboard: focus the button, then Enter.
        self.chrome(browser, "[...document.querySelectorAll('.bui-footer-actions .bui-primary')][0].focus()", "setup")
        self.display.xdotool("key", "Return")
        self.wait_chrome(browser, f"{step} === 'Setup step 4 of 4'", "the last step", "setup")
        self.shot("setup-ready.png")
        self.click(browser, window_id, ".bui-ready .bui-primary", "setup")
        browser.wait_for(lambda: "setup" not in browser.windows(), what="the setup window gone")
        browser.wait_for(lambda: browser.windows()["main"]["visible"], what="main shown")
        # The settings file is written by the background writer, soon after.
        browser.wait_for(lambda: self.home.read_json("settings.json")["bui_complete"] is True,
                         what="the finished setup saved")
        self.shot("setup-done-main.png")
        self.assertEqual(browser.quit(), 0)


if __name__ == "__main__":
    unittest.main()
