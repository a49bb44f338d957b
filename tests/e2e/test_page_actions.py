"""The page menu and the page actions in the real window: a real right-click on a page pops the
native menu up at the pointer and its items act on that page; view source shows the live document as
text; save page writes the captured document to the file the dialog answers; the developer tools open
and close; internal pages answer what cannot be inspected or printed."""

import os
import shutil
import time
from pathlib import Path

import pages
from harness import LoopbackTestCase

HOSTILE_TITLE = "<img src=x onerror=alert(1)>"

PAGES = {
    "/menu/link.html": "<!doctype html><title>Links</title><body style='margin:0'>"
                       "<a id=big href='/two.html' style='display:block;width:100vw;height:100vh;"
                       "background:#a7f3d0'>a link that fills the page</a></body>",
    "/menu/words.html": "<!doctype html><title>Words</title><body style='margin:0'>"
                        "<p id=words style='margin:0;height:100vh;font-size:40px'>quokka facts</p></body>",
    "/menu/hostile.html": "<!doctype html><title>&lt;img src=x onerror=alert(1)&gt;</title>"
                          "<body><p>hostile</p><script>document.body.insertAdjacentHTML('beforeend',"
                          " '<p id=live>added after load</p>')</script></body>",
}


def escape_title(title):
    return title.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("--", "&#45;&#45;")


def saved_document(title, html):
    return ("<!DOCTYPE html>\n<!-- Saved by Quorvane from the live page. -->\n"
            f"<!-- Title: {escape_title(title)} -->\n{html}")


class PageActions(LoopbackTestCase):
    @classmethod
    def setUpClass(cls):
        pages.PAGES.update(PAGES)
        super().setUpClass()

    def open_page(self, browser, path, title):
        tab_id = browser.value("create_tab", {"url": self.server.url(path)})["id"]
        browser.wait_for(lambda: any(t["id"] == tab_id and not t["loading"] and t["title"] == title
                                     for t in browser.value("get_tabs")), what=f"{path} loaded")
        return tab_id

    def page(self, browser, tab_id, script):
        answer = browser.request("eval_tab", tab=tab_id, script=script)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def main_window(self):
        """The X window of "main" and its place on the screen."""
        ids = self.display.xdotool("search", "--name", "^Quorvane$").split()
        shapes = {wid: dict(line.split("=") for line in self.display.xdotool("getwindowgeometry", "--shell", wid).split())
                  for wid in ids}
        wid = max(ids, key=lambda w: int(shapes[w]["WIDTH"]))
        self.display.xdotool("windowactivate", "--sync", wid)
        return wid, int(shapes[wid]["X"]), int(shapes[wid]["Y"])

    def right_click(self, browser, x, y):
        """A real right-click at (x, y) of the screen; answers the items of the menu it opens."""
        self.display.xdotool("mousemove", str(x), str(y), "click", "3")
        browser.wait_for(lambda: browser.request("menu")["value"], what="the page menu open")
        return browser.request("menu")["value"]["items"]

    def shot(self, name):
        """A screenshot of the display, kept in $QUORVANE_KEEP_SHOTS when that names a folder."""
        path = self.home.root / name
        time.sleep(1)  # software rendering shows a frame a moment after it is drawn
        self.display.screenshot(path)
        keep = os.environ.get("QUORVANE_KEEP_SHOTS")
        if keep:
            shutil.copy(path, os.path.join(keep, name))
        return path

    def print_dialogs(self):
        try:
            return self.display.xdotool("search", "--onlyvisible", "--name", "^Print$").split()
        except Exception:
            return []

    def bring_up(self, browser, tab_id, height):
        """Makes the tab active and waits until its page is on screen, `height` tall, to take the pointer.
        The suggestion panel pushes the page down while it folds in or out, for longer on a busy machine:
        the page has its place once the chrome's transitions have ended and it is as tall as at rest."""
        browser.value("activate_tab", {"tabId": tab_id})
        browser.wait_for(lambda: self.page(browser, tab_id, "document.visibilityState") == "visible",
                         what=f"{tab_id} on screen")
        browser.settle_chrome()
        browser.wait_for(lambda: self.page(browser, tab_id, "innerHeight") == height, what=f"{tab_id} at rest")
        time.sleep(0.5)

    def tab_urls(self, browser):
        return [t["url"] for t in browser.value("get_tabs")]

    def test_a_right_click_shows_the_page_menu_and_its_items_act_on_that_page(self):
        browser = self.start()
        link_tab = self.open_page(browser, "/menu/link.html", "Links")
        rest_height = self.page(browser, link_tab, "innerHeight")
        _, left, top = self.main_window()
        # High in the content area, so the menu opens downwards from the pointer.
        x, y = left + 400, top + 140
        items = self.right_click(browser, x, y)
        labels = [item.get("label", "--") for item in items]
        self.assertEqual(labels, ["Open link in new tab", "Open link in new window", "Copy link address", "--",
                                  "Back", "Forward", "Reload", "--", "View page source", "Save page as\u2026",
                                  "Copy page address", "--", "Print\u2026", "Open DevTools"])
        self.shot("page-menu.png")
        # A real click on the first item, just below and right of the pointer.
        self.display.xdotool("mousemove", str(x + 60), str(y + 20), "click", "1")
        browser.wait_for(lambda: self.server.url("/two.html") in self.tab_urls(browser), what="the link opened in a tab")
        self.assertIsNone(browser.request("menu")["value"])
        self.assertEqual(browser.value("get_tabs")[-1]["active"], True)

        # A selection gives its search item, which searches with the current engine.
        words_tab = self.open_page(browser, "/menu/words.html", "Words")
        self.page(browser, words_tab, "(() => { const r = document.createRange();"
                                      " r.selectNodeContents(document.getElementById('words'));"
                                      " getSelection().removeAllRanges(); getSelection().addRange(r); return true; })()")
        items = self.right_click(browser, x, y)
        labels = [item.get("label", "--") for item in items]
        self.assertIn("Search for \u201cquokka facts\u201d", labels)
        self.assertEqual(browser.request("choose_menu_item", label="Search for \u201cquokka facts\u201d")["ok"], True)
        browser.wait_for(lambda: "https://www.google.com/search?q=quokka%20facts" in self.tab_urls(browser),
                         what="the search opened")

        # "Copy link address" puts the link on the system clipboard: pasted into the address field, it is there.
        self.bring_up(browser, link_tab, rest_height)
        self.right_click(browser, x, y)
        self.assertTrue(browser.request("choose_menu_item", label="Copy link address")["ok"])
        spot = browser.eval("(() => { const r = document.querySelector('.address-display').getBoundingClientRect();"
                            " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()")["value"]
        self.display.xdotool("mousemove", str(left + spot[0]), str(top + spot[1]), "click", "1")
        browser.wait_for(lambda: browser.eval("document.activeElement.getAttribute('aria-label')")["value"] == "Address",
                         what="the address field focused")
        self.display.xdotool("key", "ctrl+a", "ctrl+v")
        browser.wait_for(lambda: browser.eval("document.activeElement.value")["value"] == self.server.url("/two.html"),
                         what="the copied link pasted")
        # The first Escape closes the suggestions, which push the page down while open; the second leaves the field.
        self.display.xdotool("key", "Escape", "Escape")
        browser.wait_for(lambda: browser.eval("document.activeElement.getAttribute('aria-label')")["value"] != "Address",
                         what="the address field left")

        # "View page source" opens a tab with the live document of the page the menu was for.
        html = self.page(browser, link_tab, "document.documentElement.outerHTML")
        self.bring_up(browser, link_tab, rest_height)
        self.right_click(browser, x, y)
        self.assertTrue(browser.request("choose_menu_item", label="View page source")["ok"])
        browser.wait_for(lambda: browser.value("get_tabs")[-1]["url"] == "quorvane//viewsource", what="the source tab")
        source_tab = browser.value("get_tabs")[-1]["id"]
        held = browser.value("view_source_for", {"tabId": source_tab})
        self.assertEqual(held["source"], saved_document("Links", html))
        self.assertEqual(held["from"], self.server.url("/menu/link.html"))
        self.assertEqual(browser.quit(), 0)

    def test_view_source_shows_the_live_document_and_a_hostile_title_stays_text(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/menu/hostile.html", HOSTILE_TITLE)
        html = self.page(browser, tab_id, "document.documentElement.outerHTML")
        self.assertIn("added after load", html)  # the document as its script left it

        opened = browser.value("view_source")
        self.assertEqual(opened["url"], "quorvane//viewsource")
        held = browser.value("view_source_for", {"tabId": opened["id"]})
        self.assertEqual(held["source"], saved_document(HOSTILE_TITLE, html))
        self.assertIn("<!-- Title: &lt;img src=x onerror=alert(1)&gt; -->", held["source"])

        shown = "(() => { const b = document.querySelector('[aria-label=\"Page source\"]'); return b && b.textContent; })()"
        browser.wait_for(lambda: browser.eval(shown)["value"] == held["source"], what="the source drawn as text")
        titles = browser.eval("[...document.querySelectorAll('.tab-title')].map(e => e.textContent)")["value"]
        self.assertIn(HOSTILE_TITLE, titles)
        self.assertEqual(browser.eval("document.querySelectorAll('img[src=\"x\"], #live').length")["value"], 0)
        self.shot("view-source.png")

        # The view-source tab itself has no document to capture.
        answer = browser.invoke("view_source")
        self.assertEqual(answer, {"id": answer["id"], "ok": False, "error": "this page has no document"})
        self.assertEqual(browser.quit(), 0)

    def test_save_page_writes_the_captured_document_to_the_answered_path(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/menu/hostile.html", HOSTILE_TITLE)
        html = self.page(browser, tab_id, "document.documentElement.outerHTML")
        target = Path(self.home.root) / "saved" / "the page.html"
        target.parent.mkdir()
        target.write_text("an older file that is much longer than nothing at all" * 100)
        browser.request("next_dialog", answer=str(target))
        self.assertEqual(browser.value("save_page"), str(target))
        self.assertEqual(target.read_text(encoding="utf-8"), saved_document(HOSTILE_TITLE, html))
        self.assertEqual(sorted(p.name for p in target.parent.iterdir()), ["the page.html"])

        browser.request("next_dialog", answer=None)
        self.assertIsNone(browser.value("save_page"))
        self.assertEqual(browser.quit(), 0)

    def test_devtools_open_and_close_print_shows_its_dialog_and_internal_pages_answer_their_texts(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/one.html", "Page One")
        full = self.page(browser, tab_id, "innerHeight")
        browser.value("toggle_devtools", {"tabId": tab_id})
        # The inspector docks under the page, which then has less room.
        browser.wait_for(lambda: self.page(browser, tab_id, "innerHeight") < full * 0.8, what="the inspector open")
        self.shot("devtools.png")
        browser.value("toggle_devtools", {"tabId": tab_id})
        browser.wait_for(lambda: self.page(browser, tab_id, "innerHeight") == full, what="the inspector closed")

        # Printing shows the print dialog over the window and leaves the program answering.
        self.assertIsNone(browser.value("print_tab", {"tabId": tab_id}))
        browser.wait_for(lambda: self.print_dialogs(), what="the print dialog")
        self.assertTrue(browser.value("get_tabs"))
        self.shot("print.png")
        self.display.xdotool("key", "Escape")
        browser.wait_for(lambda: not self.print_dialogs(), what="the print dialog closed")

        internal = browser.value("create_tab", {"url": "quorvane//history"})["id"]
        for command, text in [("toggle_devtools", "this page has nothing to inspect"),
                              ("print_tab", "this page cannot be printed")]:
            answer = browser.invoke(command, {"tabId": internal})
            self.assertFalse(answer["ok"], command)
            self.assertEqual(answer["error"], text)
        # Quitting while the print dialog is open answers it and ends the program, also when the page
        # queued a second print behind it and its tab was closed meanwhile.
        browser.value("activate_tab", {"tabId": tab_id})
        self.assertIsNone(browser.value("print_tab", {"tabId": tab_id}))
        browser.wait_for(lambda: self.print_dialogs(), what="the print dialog again")
        self.assertIsNone(browser.value("print_tab", {"tabId": tab_id}))
        browser.value("close_tab", {"tabId": tab_id})
        self.assertEqual(browser.quit(timeout=20), 0)


if __name__ == "__main__":
    import unittest
    unittest.main()
