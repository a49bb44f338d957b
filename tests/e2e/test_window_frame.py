"""The page follows the window's size, the empty tab strip moves and maximizes the window, and the
window's edges and corners resize it with the mouse."""

import os
import shutil
import time
import unittest

from harness import LoopbackTestCase


class WindowFrame(LoopbackTestCase):
    def start_with_page(self):
        browser = self.start()
        tab_id = browser.value("create_tab", {"url": self.server.url("/one.html")})["id"]
        browser.wait_for(lambda: any(t["id"] == tab_id and t["title"] == "Page One" and not t["loading"]
                                     for t in browser.value("get_tabs")), what="the page loaded")
        self.window_id = self.display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()[0]
        self.display.xdotool("windowactivate", "--sync", self.window_id)
        return browser, tab_id

    def geometry(self):
        out = self.display.xdotool("getwindowgeometry", "--shell", self.window_id)
        place = dict(line.split("=") for line in out.split())
        return int(place["X"]), int(place["Y"]), int(place["WIDTH"]), int(place["HEIGHT"])

    def frame_facts(self, browser, tab_id):
        """The window's size, the chrome's height and the page's viewport, as the program sees them now."""
        window = browser.windows()["main"]
        chrome = browser.eval("document.querySelector('.chrome-region').getBoundingClientRect().height")["value"]
        page = browser.request("eval_tab", tab=tab_id, script="[window.innerWidth, window.innerHeight]")["value"]
        return window, chrome, page

    @staticmethod
    def window_is(browser, condition):
        return condition(browser.windows()["main"])

    def wait_page_fits(self, browser, tab_id, what):
        """Waits until the page fills the content frame of the window's present size: 8 pixels in from
        the left, right and bottom edges and 8 pixels below the chrome."""
        def fits():
            window, chrome, page = self.frame_facts(browser, tab_id)
            expected = [window["width"] - 16, window["height"] - chrome - 16]
            return abs(page[0] - expected[0]) <= 1 and abs(page[1] - expected[1]) <= 1 and (window, page)
        return browser.wait_for(fits, timeout=10, what=f"the page to fit the window {what}")

    def test_the_page_follows_every_size_change_of_the_window(self):
        browser, tab_id = self.start_with_page()
        before, _ = self.wait_page_fits(browser, tab_id, "at the start")

        # The state is told before the new size arrives: each step waits for the size itself, or the
        # page would be found fitting the window's old size.
        browser.eval("window.__QUORVANE__.window.toggleMaximize()")
        browser.wait_for(lambda: self.window_is(browser, lambda w: w["maximized"] and w["width"] > before["width"]),
                         what="maximized and wider")
        self.wait_page_fits(browser, tab_id, "maximized")
        # Two frames of the chrome at its new size, so the picture shows it as well as the page.
        browser.eval("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))")
        time.sleep(0.5)
        shot = self.display.screenshot(self.home.root / "maximized.png")
        if os.environ.get("QUORVANE_KEEP_SHOTS"):
            shutil.copy(shot, os.environ["QUORVANE_KEEP_SHOTS"])

        browser.eval("window.__QUORVANE__.window.toggleMaximize()")
        browser.wait_for(lambda: self.window_is(browser, lambda w: not w["maximized"] and
                                                (w["width"], w["height"]) == (before["width"], before["height"])),
                         what="restored to the size before")
        self.wait_page_fits(browser, tab_id, "restored")

        # The window manager resizes the window on its own.
        self.display.xdotool("windowsize", "--sync", self.window_id, "1250", "820")
        browser.wait_for(lambda: self.window_is(browser, lambda w: (w["width"], w["height"]) == (1250, 820)),
                         what="the window manager's size")
        self.wait_page_fits(browser, tab_id, "resized by the window manager")

        self.assertTrue(browser.value("toggle_fullscreen"))
        browser.wait_for(lambda: self.window_is(browser, lambda w: w["fullscreen"] and
                                                (w["width"], w["height"]) == (1400, 900)),
                         what="full screen over the whole display")
        self.wait_page_fits(browser, tab_id, "in full screen")
        self.assertFalse(browser.value("toggle_fullscreen"))
        browser.wait_for(lambda: self.window_is(browser, lambda w: not w["fullscreen"] and
                                                (w["width"], w["height"]) == (1250, 820)),
                         what="out of full screen at the size before")
        self.wait_page_fits(browser, tab_id, "after full screen")
        self.assertEqual(browser.quit(), 0)

    def test_a_click_on_the_empty_tab_strip_is_a_click_and_a_double_click_maximizes(self):
        browser, _ = self.start_with_page()
        spot = browser.eval("(() => { const r = document.querySelector('.tabbar-drag').getBoundingClientRect();"
                            " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()")["value"]
        left, top, _, _ = self.geometry()

        # A plain click, then the pointer wanders off: the window stays where it is.
        for _ in range(3):
            self.display.xdotool("mousemove", str(left + spot[0]), str(top + spot[1]), "click", "1")
            time.sleep(0.3)
            self.display.xdotool("mousemove", str(left + spot[0] + 150), str(top + spot[1] + 120))
            time.sleep(0.3)
            self.display.xdotool("mousemove", str(left + spot[0] + 40), str(top + spot[1] + 200))
            time.sleep(0.3)
            self.assertEqual(self.geometry()[:2], (left, top))

        # A press, a motion with the button held and a release moves it.
        self.display.xdotool("mousemove", str(left + spot[0]), str(top + spot[1]), "mousedown", "1")
        for step in range(1, 11):
            self.display.xdotool("mousemove", str(left + spot[0] - 6 * step), str(top + spot[1] + 4 * step))
            time.sleep(0.05)
        self.display.xdotool("mouseup", "1")
        moved = browser.wait_for(lambda: (lambda g: g[:2] != (left, top) and g)(self.geometry()), what="the window moved")
        self.assertAlmostEqual(moved[0], left - 60, delta=8)
        self.assertAlmostEqual(moved[1], top + 40, delta=8)
        left, top = moved[0], moved[1]

        # A double click maximizes, another restores.
        self.display.xdotool("mousemove", str(left + spot[0]), str(top + spot[1]), "click", "--repeat", "2",
                             "--delay", "80", "1")
        browser.wait_for(lambda: browser.windows()["main"]["maximized"], what="maximized by a double click")
        time.sleep(0.5)
        left, top, _, _ = self.geometry()
        self.display.xdotool("mousemove", str(left + spot[0]), str(top + spot[1]), "click", "--repeat", "2",
                             "--delay", "80", "1")
        browser.wait_for(lambda: not browser.windows()["main"]["maximized"], what="restored by a double click")
        self.assertEqual(browser.quit(), 0)

    def drag(self, start, by, steps=12):
        """A real press at `start` (screen coordinates), a held motion by `by`, and the release."""
        x, y = start
        self.display.xdotool("mousemove", "--sync", str(x), str(y))
        self.display.xdotool("mousedown", "1")
        time.sleep(0.3)  # the window manager takes the pointer a moment after the press
        for step in range(1, steps + 1):
            self.display.xdotool("mousemove", str(x + by[0] * step // steps), str(y + by[1] * step // steps))
            time.sleep(0.05)
        time.sleep(0.3)
        self.display.xdotool("mouseup", "1")
        time.sleep(0.5)

    def test_the_edges_and_corners_resize_the_window_down_to_its_minimum(self):
        browser, tab_id = self.start_with_page()
        self.display.xdotool("windowsize", "--sync", self.window_id, "1200", "760")
        self.display.xdotool("windowmove", "--sync", self.window_id, "60", "40")
        browser.wait_for(lambda: self.window_is(browser, lambda w: (w["width"], w["height"]) == (1200, 760)),
                         what="the window at its first size")

        # Each press lands a few pixels inside the window's present frame (left, top, width, height): on
        # the chrome's tab bar at the top and the right, on the frame around the page elsewhere.
        cases = [
            ("the right edge, over the window buttons", lambda l, t, w, h: (l + w - 2, t + 20), (60, 0), (1260, 760)),
            ("the bottom edge", lambda l, t, w, h: (l + 600, t + h - 2), (0, 50), (1260, 810)),
            ("the top-left corner", lambda l, t, w, h: (l + 1, t + 1), (-40, -30), (1300, 840)),
            ("the right edge past the minimum width", lambda l, t, w, h: (l + w - 2, t + 300), (-400, 0), (1100, 840)),
        ]
        for what, start, by, size in cases:
            self.drag(start(*self.geometry()), by)
            browser.wait_for(lambda: self.window_is(browser, lambda w: (w["width"], w["height"]) == size),
                             what=f"the size after a drag of {what}")
            self.assertEqual(self.geometry()[2:], size, what)
        self.wait_page_fits(browser, tab_id, "after the drags")
        shot = self.display.screenshot(self.home.root / "resized.png")
        if os.environ.get("QUORVANE_KEEP_SHOTS"):
            shutil.copy(shot, os.path.join(os.environ["QUORVANE_KEEP_SHOTS"], "resized.png"))

        # A maximized window has no handles: a drag from its bottom edge leaves it as it is.
        browser.eval("window.__QUORVANE__.window.toggleMaximize()")
        browser.wait_for(lambda: self.window_is(browser, lambda w: w["maximized"] and (w["width"], w["height"]) ==
                                                (1400, 900)), what="maximized over the whole display")
        time.sleep(0.5)
        self.drag((600, 898), (0, -80))
        self.assertTrue(browser.windows()["main"]["maximized"])
        self.assertEqual(self.geometry(), (0, 0, 1400, 900))
        self.assertEqual(browser.quit(), 0)


if __name__ == "__main__":
    unittest.main()
