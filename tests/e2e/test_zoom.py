"""The window's zoom on the real keyboard, under a default zoom other than 100%: the page, get_zoom and
the PDF bar show one level, Zoom In starts from the default, and Reset gives the default back."""

import time
import unittest

from harness import LoopbackTestCase

ZOOM_PAGE = """<!doctype html><title>Zoom</title><body style="margin:0">
<input id="field" style="display:block;width:100vw;height:100vh;font-size:40px" placeholder="type here">
</body>"""


class Zoom(LoopbackTestCase):
    @classmethod
    def setUpClass(cls):
        import pages

        super().setUpClass()
        pages.PAGES.update({"/zoom/page.html": ZOOM_PAGE})

    def tabs(self, browser):
        return browser.value("get_tabs")

    def open_page(self, browser, path, title):
        tab_id = browser.value("create_tab", {"url": self.server.url(path)})["id"]
        browser.wait_for(lambda: any(t["id"] == tab_id and t["title"] == title and not t["loading"]
                                     for t in self.tabs(browser)), what=f"{path} loaded")
        return tab_id

    def page(self, browser, tab_id, script):
        answer = browser.request("eval_tab", tab=tab_id, script=script)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def page_width(self, browser, tab_id):
        """The page's width in CSS pixels: the view's width divided by the zoom it is drawn at."""
        return self.page(browser, tab_id, "window.visualViewport.width")

    def press(self, window_id, key):
        self.display.xdotool("windowactivate", "--sync", window_id)
        self.display.xdotool("key", key)

    def test_zoom_in_and_reset_start_from_the_default_zoom(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/zoom/page.html", "Zoom")
        self.assertEqual(browser.value("get_zoom"), 1.0)
        view_width = self.page_width(browser, tab_id)  # at 100%
        page_zoom = lambda tab: view_width / self.page_width(browser, tab)  # noqa: E731

        # The window never zoomed: its open page follows a new default.
        browser.value("set_default_zoom", {"zoom": 1.25})
        self.assertEqual(browser.value("get_zoom"), 1.25)
        browser.wait_for(lambda: abs(page_zoom(tab_id) - 1.25) < 0.01, what="the page at 125%")

        # A real click puts the keyboard in the page; its browser keys reach the chrome.
        browser.wait_page_drawn(tab_id)
        window_id = self.display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()[0]
        self.display.xdotool("windowactivate", "--sync", window_id)
        self.display.xdotool("mousemove", "--window", window_id, "550", "450", "click", "1")
        browser.wait_for(lambda: self.page(browser, tab_id, "document.activeElement.id === 'field'"),
                         what="the page focused")
        time.sleep(0.5)

        self.press(window_id, "ctrl+equal")
        browser.wait_for(lambda: browser.value("get_zoom") == 1.38, what="the window zoomed in from 125%")
        browser.wait_for(lambda: abs(page_zoom(tab_id) - 1.38) < 0.01, what="the page at 138%")

        self.press(window_id, "ctrl+0")
        browser.wait_for(lambda: browser.value("get_zoom") == 1.25, what="the window reset to the default")
        browser.wait_for(lambda: abs(page_zoom(tab_id) - 1.25) < 0.01, what="the page at 125% again")

        # New tabs after the reset, and the PDF bar's level, are the default too.
        later = self.open_page(browser, "/one.html", "Page One")
        self.assertAlmostEqual(page_zoom(later), 1.25, places=2)
        pdf = browser.value("create_tab", {"url": self.server.url("/report.pdf")})["id"]
        # The engine's PDF viewer takes its time on a busy machine.
        browser.wait_for(lambda: any(t["id"] == pdf and t["pdf"] and not t["loading"] for t in self.tabs(browser)),
                         timeout=90, what="the PDF tab loaded")
        browser.wait_for(lambda: browser.eval("(document.querySelector('.pdf-bar-zoom') || {}).textContent")["value"]
                         == "125%", what="the PDF bar at 125%")
        self.assertEqual(browser.quit(), 0)


if __name__ == "__main__":
    unittest.main()
