"""Tabs move between real windows (by command, by a mouse drag between strips, by the tab menu), keep
their pins and groups over a restart, and are found again with the tab search."""

import os
import shutil
import subprocess
import time
import unittest

from harness import Browser, Display, LoopbackTestCase


TAB_BOXES = ("[...document.querySelectorAll('.tabs [role=tab]')].map((e) => {"
             " const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })")


class TabWindows:
    """What the tests of moving tabs ask of the program and the display."""

    def tabs(self, browser, window="main"):
        return browser.value("get_tabs", window=window)

    def wait_loaded(self, browser, tab_id, title, window="main"):
        return browser.wait_for(lambda: next((t for t in self.tabs(browser, window) if t["id"] == tab_id and
                                              not t["loading"] and t["title"] == title), None),
                                what=f"{tab_id} showing {title}")

    def open_window(self, browser, command="create_window"):
        label = browser.value(command)
        browser.wait_for_chrome(label)
        browser.wait_tabs_ready(label)
        return label

    def strip_titles(self, browser, window):
        return browser.eval("[...document.querySelectorAll('.tabs [role=tab]')].map((e) => e.textContent)",
                            window=window)["value"]

    def shot(self, name):
        time.sleep(0.6)
        shot = self.display.screenshot(self.home.root / name)
        if os.environ.get("QUORVANE_KEEP_SHOTS"):
            shutil.copy(shot, os.path.join(os.environ["QUORVANE_KEEP_SHOTS"], name))
        return shot

    def x_windows(self):
        try:
            return set(self.display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split())
        except Exception:  # noqa: BLE001 (no window matches yet)
            return set()

    def place(self, window_id, x, y):
        self.display.xdotool("windowmove", "--sync", window_id, str(x), str(y))
        return self.place_of(window_id)

    def geometry_of(self, window_id):
        geometry = self.display.xdotool("getwindowgeometry", "--shell", window_id)
        return {key: int(value) for key, value in (line.split("=") for line in geometry.split())}

    def place_of(self, window_id):
        geometry = self.geometry_of(window_id)
        return geometry["X"], geometry["Y"]

    def new_x_window(self, known, size):
        """(X id, geometry) of the program's window of `size` not among `known`, or None. Every surface
        of the program carries its name, the drag's icon too, which may still be on the display or gone
        by now: the window is the one of its size."""
        for window_id in self.x_windows() - known:
            try:
                geometry = self.geometry_of(window_id)
            except subprocess.CalledProcessError:
                continue
            if (geometry["WIDTH"], geometry["HEIGHT"]) == (size["width"], size["height"]):
                return window_id, geometry
        return None


class TabMoves(TabWindows, LoopbackTestCase):
    def test_a_pinned_muted_tab_moves_to_another_window_and_a_private_one_cannot(self):
        browser = self.start()
        one = self.server.url("/one.html")
        moved = browser.value("create_tab", {"url": one})["id"]
        self.wait_loaded(browser, moved, "Page One")
        browser.value("set_tab_pinned", {"tabId": moved, "pinned": True})
        self.assertTrue(browser.value("set_tab_muted", {"tabId": moved, "muted": True}))

        target = self.open_window(browser)
        pinned_there = browser.value("create_tab", {"url": self.server.url("/two.html")}, window=target)["id"]
        browser.value("set_tab_pinned", {"tabId": pinned_there, "pinned": True})
        browser.value("create_tab", {"url": self.server.url("/node-basics.html")}, window=target)

        browser.value("move_tab_to_window", {"tabId": moved, "window": target, "index": 9})
        strip = self.tabs(browser, target)
        arrived = strip[1]  # the last of the target's pinned tabs
        self.assertNotEqual(arrived["id"], moved)
        self.assertEqual((arrived["url"], arrived["title"], arrived["pinned"], arrived["muted"], arrived["active"]),
                         (one, "Page One", True, True, True))
        self.assertEqual([t["pinned"] for t in strip], [True, True] + [False] * (len(strip) - 2))
        self.assertNotIn(one, [t["url"] for t in self.tabs(browser)])
        browser.wait_for(lambda: "Page One" not in "".join(self.strip_titles(browser, "main")),
                         what="the source strip without the tab")
        browser.wait_for(lambda: browser.windows()[target]["focused"], what="the target focused")
        self.wait_loaded(browser, arrived["id"], "Page One", window=target)

        private = self.open_window(browser, "create_private_window")
        secret = browser.value("create_tab", {"url": self.server.url("/one.html?private")}, window=private)["id"]
        refused = browser.invoke("move_tab_to_window", {"tabId": secret, "window": "main", "index": 0})
        self.assertEqual(refused["error"], f"`main` cannot receive a tab from `{private}`: "
                                           "a different profile, or one of them is private")
        self.assertIn(secret, [t["id"] for t in self.tabs(browser, private)])
        self.shot("tab-moved.png")
        self.assertEqual(browser.quit(), 0)

    def test_a_real_mouse_drag_moves_a_tab_into_the_other_windows_strip(self):
        browser = self.start()
        dragged = browser.value("create_tab", {"url": self.server.url("/one.html")})["id"]
        self.wait_loaded(browser, dragged, "Page One")
        main_id = next(iter(self.x_windows()))
        before = self.x_windows()
        target = self.open_window(browser)
        browser.value("create_tab", {"url": self.server.url("/two.html")}, window=target)
        browser.value("create_tab", {"url": self.server.url("/node-basics.html")}, window=target)
        target_id = self.display.wait_shown("^Quorvane$") and browser.wait_for(
            lambda: next(iter(self.x_windows() - before), None), what="the new window on the display")

        # One window below the other, both tab strips in sight.
        main_x, main_y = self.place(main_id, 40, 0)
        target_x, target_y = self.place(target_id, 200, 730)
        self.display.xdotool("windowactivate", "--sync", main_id)
        time.sleep(0.5)

        source_box = browser.eval(TAB_BOXES)["value"][-1]
        target_boxes = browser.wait_for(lambda: len(browser.eval(TAB_BOXES, window=target)["value"]) == 3 and
                                        browser.eval(TAB_BOXES, window=target)["value"], what="three tabs there")
        start = (main_x + int(source_box[0] + source_box[2] / 2), main_y + int(source_box[1] + source_box[3] / 2))
        # Between the target's first and second tab: the drop index is 1.
        first, second = target_boxes[0], target_boxes[1]
        drop = (target_x + int((first[0] + first[2] / 2 + second[0] + second[2] / 2) / 2),
                target_y + int(first[1] + first[3] / 2))

        self.display.xdotool("mousemove", "--sync", str(start[0]), str(start[1]))
        self.display.xdotool("mousedown", "1")
        for step in range(1, 6):
            self.display.xdotool("mousemove", str(start[0] + step * 6), str(start[1] + step * 2))
            time.sleep(0.05)
        # As a person sees the tab lift before carrying it off: the drag has begun.
        browser.wait_for(lambda: browser.value("pending_tab_drag", window=target), what="the drag begun")
        for step in range(1, 21):
            x = start[0] + (drop[0] - start[0]) * step // 20
            y = start[1] + (drop[1] - start[1]) * step // 20
            self.display.xdotool("mousemove", str(x), str(y))
            time.sleep(0.05)
        # The target answers each position after its page has seen the drag: linger with small moves.
        for step in range(20):
            self.display.xdotool("mousemove", str(drop[0] + step % 3), str(drop[1]))
            time.sleep(0.1)
        self.shot("tab-dragging.png")
        self.display.xdotool("mouseup", "1")
        strip = browser.wait_for(lambda: (lambda s: len(s) == 4 and s)(self.tabs(browser, target)),
                                 what="the dragged tab in the target strip")
        self.assertEqual(strip[1]["url"], self.server.url("/one.html"))
        self.assertTrue(strip[1]["active"])
        self.assertNotIn(dragged, [t["id"] for t in self.tabs(browser)])
        browser.wait_for(lambda: browser.value("pending_tab_drag", window=target) is None, what="the drag ended")
        self.shot("tab-dropped.png")
        self.assertEqual(browser.quit(), 0)

    def test_the_tab_menu_moves_a_tab_to_a_new_window(self):
        browser = self.start()
        tab_id = browser.value("create_tab", {"url": self.server.url("/one.html")})["id"]
        self.wait_loaded(browser, tab_id, "Page One")
        main_id = next(iter(self.x_windows()))
        main_x, main_y = self.place(main_id, 0, 0)
        self.display.xdotool("windowactivate", "--sync", main_id)
        box = browser.eval(TAB_BOXES)["value"][-1]
        self.display.xdotool("mousemove", "--sync", str(main_x + int(box[0] + box[2] / 2)),
                             str(main_y + int(box[1] + box[3] / 2)), "click", "3")
        time.sleep(0.8)
        self.shot("tab-menu.png")
        # The menu opens on "Duplicate"; five steps down past Pin tab, Mute site, New tab group and
        # Close other tabs is "Move tab to new window".
        for _ in range(5):
            self.display.xdotool("key", "Down")
            time.sleep(0.1)
        self.display.xdotool("key", "Return")
        label = browser.wait_for(lambda: next((w for w in browser.windows() if w.startswith("window-")), None),
                                 what="a new window")
        browser.wait_for_chrome(label)
        browser.wait_for(lambda: [t["url"] for t in self.tabs(browser, label)] == [self.server.url("/one.html")],
                         what="the tab in the new window")
        self.assertNotIn(tab_id, [t["id"] for t in self.tabs(browser)])
        self.shot("tab-new-window.png")
        self.assertEqual(browser.quit(), 0)

    def test_pins_and_groups_come_back_after_a_restart(self):
        browser = self.start()
        browser.value("set_startup", {"startup": "restore"})
        one, two = self.server.url("/one.html"), self.server.url("/two.html")
        first = browser.value("create_tab", {"url": one})["id"]
        second = browser.value("create_tab", {"url": two})["id"]
        self.wait_loaded(browser, second, "Page Two")
        browser.value("set_tab_pinned", {"tabId": second, "pinned": True})
        browser.value("set_tab_group", {"tabId": first, "groupName": "Work", "groupColor": "green", "remove": False})
        browser.value("toggle_tab_group", {"tabId": first})
        self.assertEqual(browser.quit(), 0)

        saved = {t["url"]: t for w in self.home.read_json("session.json")["windows"] for t in w["tabs"]}
        self.assertTrue(saved[two]["pinned"])
        self.assertEqual((saved[one]["group_name"], saved[one]["group_color"], saved[one]["group_collapsed"]),
                         ("Work", "green", True))

        again = Browser(self.display, self.home)
        self.browsers.append(again)
        again.wait_for_chrome()
        tabs = again.wait_for(lambda: (lambda t: {one, two} <= {x["url"] for x in t} and t)(self.tabs(again)),
                              what="restored tabs")
        self.assertEqual(tabs[0]["url"], two)
        self.assertTrue(tabs[0]["pinned"])
        grouped = next(t for t in tabs if t["url"] == one)
        self.assertEqual((grouped["group_id"], grouped["group_name"], grouped["group_color"], grouped["group_collapsed"]),
                         (f"group-{first}", "Work", "green", True))
        self.shot("tab-pins-restored.png")
        self.assertEqual(again.quit(), 0)

    def test_tab_search_finds_a_tab_of_another_window_and_brings_it_up(self):
        browser = self.start()
        main_id = next(iter(self.x_windows()))
        target = self.open_window(browser)
        wanted = browser.value("create_tab", {"url": self.server.url("/node-streams.html")}, window=target)["id"]
        self.wait_loaded(browser, wanted, "Node streams", window=target)
        browser.value("create_tab", {"url": self.server.url("/two.html")}, window=target)
        self.place(main_id, 0, 0)
        self.display.xdotool("windowactivate", "--sync", main_id)
        browser.wait_for(lambda: browser.windows()["main"]["focused"], what="main focused")
        self.display.xdotool("key", "ctrl+shift+a")
        browser.wait_for(lambda: browser.eval("!!document.querySelector('.tab-search.is-open')")["value"],
                         what="the tab search open")
        self.display.xdotool("type", "--delay", "20", "strea")
        browser.wait_for(lambda: browser.eval("document.querySelector('.tab-search-count').textContent")["value"]
                         == "1 tab", what="one match")
        self.shot("tab-search.png")
        self.display.xdotool("key", "Return")
        browser.wait_for(lambda: next(t for t in self.tabs(browser, target) if t["id"] == wanted)["active"],
                         what="the found tab active")
        browser.wait_for(lambda: browser.windows()[target]["focused"], what="its window focused")
        self.assertFalse(browser.eval("!!document.querySelector('.tab-search.is-open')")["value"])
        self.assertEqual(browser.quit(), 0)


# Every strip's outline of another window's drag: none once a drag has ended.
OUTLINES = "document.querySelectorAll('.tabs.has-incoming, .tabs.has-refused, .tabs.is-dropping').length"


class TabDrags(TabWindows, LoopbackTestCase):
    """Real mouse drags of a tab between two full-size windows on a screen wide enough to show them
    apart or overlapping."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.display.close()
        cls.display = Display(2300, 1500)

    def tab_center(self, browser, window, x_id, index):
        left, top = self.place_of(x_id)
        box = browser.eval(TAB_BOXES, window=window)["value"][index]
        return left + int(box[0] + box[2] / 2), top + int(box[1] + box[3] / 2)

    def lift(self, browser, start):
        """Presses on the tab at `start` and moves a little, until the program has the drag begun."""
        self.display.xdotool("mousemove", "--sync", str(start[0]), str(start[1]))
        self.display.xdotool("mousedown", "1")
        for step in range(1, 6):
            self.display.xdotool("mousemove", str(start[0] + step * 6), str(start[1] + step * 2))
            time.sleep(0.05)
        browser.wait_for(lambda: browser.value("pending_tab_drag"), what="the drag begun")

    def drag(self, browser, start, end, cancel=False):
        """Presses at `start`, waits for the tab to lift, carries it to `end` and lets go there; with
        `cancel`, presses Escape there first, as a person who changed their mind does."""
        self.lift(browser, start)
        for step in range(1, 21):
            self.display.xdotool("mousemove", str(start[0] + (end[0] - start[0]) * step // 20),
                                 str(start[1] + (end[1] - start[1]) * step // 20))
            time.sleep(0.05)
        for step in range(20):
            self.display.xdotool("mousemove", str(end[0] + step % 3), str(end[1]))
            time.sleep(0.1)
        if cancel:
            # Held as long as a person holds a key: the program reads it from the system a few times a second.
            self.display.xdotool("keydown", "Escape")
            time.sleep(0.15)
            self.display.xdotool("keyup", "Escape")
            time.sleep(0.5)
        self.display.xdotool("mouseup", "1")

    def carry_and_rest(self, browser, start, end, rest=1.5):
        """As a person drags a tab: presses at `start`, waits for the tab to lift, carries it to `end` in a
        few moves with short pauses, holds it there still for `rest` seconds and lets go."""
        self.lift(browser, start)
        for step in range(1, 5):
            self.display.xdotool("mousemove", str(start[0] + (end[0] - start[0]) * step // 4),
                                 str(start[1] + (end[1] - start[1]) * step // 4))
            time.sleep(0.15)
        time.sleep(rest)
        self.display.xdotool("mouseup", "1")

    def between_tabs(self, browser, window, x_id, index):
        """Between the tab before `index` and the one at it, in the strip of `window` (X window `x_id`)."""
        left, top = self.place_of(x_id)
        boxes = browser.eval(TAB_BOXES, window=window)["value"]
        b = boxes[index]
        a = boxes[index - 1] if index > 0 else [b[0] - b[2] + 8, b[1], b[2], b[3]]
        return left + int((a[0] + a[2] / 2 + b[0] + b[2] / 2) / 2), top + int(b[1] + b[3] / 2)

    def window_of(self, browser, url):
        return next((label for label in browser.windows() if any(t["url"] == url for t in self.tabs(browser, label))),
                    None)

    def two_windows_with_tabs(self, browser, cases):
        """A second window beside main, with a tab in main for each case (a page of its own) and one in
        the second window; answers main's X window, the second window's label and X window, and the
        cases' addresses."""
        main_id = next(iter(self.x_windows()))
        before = self.x_windows()
        target = self.open_window(browser)
        target_id = browser.wait_for(lambda: next(iter(self.x_windows() - before), None), what="the new window shown")
        urls = {case: self.server.url(f"/one.html?{case}") for case in cases}
        for url in urls.values():
            browser.value("create_tab", {"url": url})
        browser.value("create_tab", {"url": self.server.url("/two.html")}, window=target)
        browser.wait_for(lambda: len(browser.eval(TAB_BOXES)["value"]) == len(cases) + 1 and
                         len(browser.eval(TAB_BOXES, window=target)["value"]) == 2, what="both strips drawn")
        return main_id, target, target_id, urls

    def test_a_tab_goes_by_the_real_mouse_to_its_own_strip_to_a_window_apart_or_overlapping_and_to_the_desktop(self):
        browser = self.start()
        cases = ("apart", "over", "own", "escape", "desktop")
        main_id, target, target_id, urls = self.two_windows_with_tabs(browser, cases)

        def drop_on_strip(window, x_id, index):
            return self.between_tabs(browser, window, x_id, index)

        # The desktop below the source, clear of both windows; a window opened there fits the screen.
        desktop = (600, 760)
        # (case, main's place, target's place, where the tab is let go, the window it ends in, its place there:
        # None where it was)
        cases = [
            ("own", (400, 300), (0, 0), lambda: drop_on_strip("main", main_id, 0), lambda: "main", 0),
            ("apart", (0, 0), (1150, 0), lambda: drop_on_strip(target, target_id, 1), lambda: target, 1),
            ("over", (400, 300), (0, 0), lambda: drop_on_strip(target, target_id, 1), lambda: target, 1),
            ("escape", (0, 0), (1150, 0), lambda: desktop, lambda: "main", None),
            ("desktop", (0, 0), (1150, 0), lambda: desktop, lambda: self.new_window(browser), 0),
        ]
        for case, main_place, target_place, drop_at, ends_in, place in cases:
            self.place(target_id, *target_place)
            self.place(main_id, *main_place)
            self.display.xdotool("windowactivate", "--sync", main_id)
            time.sleep(0.5)
            position = [t["url"] for t in self.tabs(browser)].index(urls[case])
            windows_before = set(browser.windows())
            self.drag(browser, self.tab_center(browser, "main", main_id, position), drop_at(), cancel=case == "escape")
            self.known_windows = windows_before
            if place is None:
                # Nothing marks a drag that changed nothing: a tab wrongly sent away has had its time.
                time.sleep(1.5)
                self.assertEqual(set(browser.windows()), windows_before)
                place = position
            label = browser.wait_for(ends_in, what=f"the window the {case} drag ends in")
            browser.wait_for(lambda: self.window_of(browser, urls[case]) == label and
                             [t["url"] for t in self.tabs(browser, label)].count(urls[case]) == 1 and
                             [t["url"] for t in self.tabs(browser, label)].index(urls[case]) == place,
                             what=f"the tab dragged {case} in place in {label}")
            if label != "main":
                self.assertTrue(next(t for t in self.tabs(browser, label) if t["url"] == urls[case])["active"])
            self.assertEqual(self.window_of(browser, urls[case]), label, case)
            for window in browser.windows():
                browser.wait_for(lambda: browser.eval(OUTLINES, window=window)["value"] == 0,
                                 what=f"no outline left in {window} after the {case} drag")
            # The source ends a drag that another window took a moment after the drop.
            browser.wait_for(lambda: browser.value("pending_tab_drag") is None, what=f"the {case} drag ended")
            if case == "desktop":
                # The new window opens where the tab was let go, with the tab under the pointer.
                browser.wait_for_chrome(label)
                size = browser.windows()[label]
                new_id, _ = browser.wait_for(lambda: self.new_x_window({main_id, target_id}, size),
                                             what="the new window on the display")
                browser.wait_for(lambda: len(browser.eval(TAB_BOXES, window=label)["value"]) == 1, what="its tab drawn")
                tab = self.tab_center(browser, label, new_id, 0)
                self.assertLess(abs(tab[0] - desktop[0]), 120, tab)
                self.assertLess(abs(tab[1] - desktop[1]), 30, tab)
            self.shot(f"tab-drag-{case}.png")
        self.assertEqual(browser.quit(), 0)

    def test_a_tab_held_still_over_a_strip_before_its_release_drops_there(self):
        browser = self.start()
        main_id, target, target_id, urls = self.two_windows_with_tabs(browser, ("own", "apart", "over", "page"))

        def between(window, x_id, index):
            return self.between_tabs(browser, window, x_id, index)

        def on_page():
            """Over the page in the source window, where nothing takes the tab."""
            left, top = self.place_of(main_id)
            return left + 500, top + 400

        # (case, main's place, target's place, where it is let go, the window it ends in, its place there:
        # None where it was)
        cases = [
            ("own", (400, 300), (0, 0), lambda: between("main", main_id, 0), "main", 0),
            ("apart", (0, 0), (1150, 0), lambda: between(target, target_id, 1), target, 1),
            ("over", (400, 300), (0, 0), lambda: between(target, target_id, 1), target, 1),
            ("page", (0, 0), (1150, 0), on_page, "main", None),
        ]
        for case, main_place, target_place, drop_at, ends_in, place in cases:
            self.place(target_id, *target_place)
            self.place(main_id, *main_place)
            self.display.xdotool("windowactivate", "--sync", main_id)
            time.sleep(0.5)
            position = [t["url"] for t in self.tabs(browser)].index(urls[case])
            if place is None:
                place = position
            self.carry_and_rest(browser, self.tab_center(browser, "main", main_id, position), drop_at())
            browser.wait_for(lambda: [t["url"] for t in self.tabs(browser, ends_in)].count(urls[case]) == 1 and
                             [t["url"] for t in self.tabs(browser, ends_in)].index(urls[case]) == place,
                             what=f"the tab held still {case} in place in {ends_in}")
            self.assertEqual(self.window_of(browser, urls[case]), ends_in, case)
            browser.wait_for(lambda: browser.value("pending_tab_drag") is None, what=f"the {case} drag ended")
            for window in browser.windows():
                browser.wait_for(lambda: browser.eval(OUTLINES, window=window)["value"] == 0,
                                 what=f"no outline left in {window} after the {case} drag")
            self.shot(f"tab-rest-{case}.png")
        self.assertEqual(browser.quit(), 0)

    def test_a_tab_let_go_on_a_tab_bars_free_space_goes_to_that_strips_end_and_elsewhere_stays(self):
        browser = self.start()
        cases = ("rest", "moving", "own-bar", "toolbar")
        main_id, target, target_id, urls = self.two_windows_with_tabs(browser, cases)
        self.place(target_id, 1150, 0)
        self.place(main_id, 0, 0)

        def in_window(window, x_id, script):
            left, top = self.place_of(x_id)
            x, y = browser.eval(f"(() => {{ const r = {script}; return [r.x, r.y]; }})()", window=window)["value"]
            return left + int(x), top + int(y)

        def past_new_tab_button(window, x_id):
            """The tab bar's empty part, well right of the "+" button, level with the tabs."""
            return in_window(window, x_id, "(() => { const b = document.querySelector('.strip-button')"
                                           ".getBoundingClientRect(); return { x: b.right + 80, y: b.top + b.height / 2 }; })()")

        def on_toolbar():
            """The toolbar near its left end, over the back button: nothing there takes a tab."""
            return in_window("main", main_id, "(() => { const r = document.querySelector('.tabbar')"
                                              ".getBoundingClientRect(); return { x: 60, y: r.bottom + 20 }; })()")

        let_go_still = lambda start, end: self.carry_and_rest(browser, start, end)
        let_go_moving = lambda start, end: self.drag(browser, start, end)
        # (case, how it is let go, where, the window it ends in, its place there: None where it was)
        cases = [
            ("rest", let_go_still, lambda: past_new_tab_button(target, target_id), target, 2),
            ("moving", let_go_moving, lambda: past_new_tab_button(target, target_id), target, 3),
            ("own-bar", let_go_still, lambda: past_new_tab_button("main", main_id), "main", -1),
            ("toolbar", let_go_still, on_toolbar, "main", None),
        ]
        for case, let_go, drop_at, ends_in, place in cases:
            self.display.xdotool("windowactivate", "--sync", main_id)
            time.sleep(0.5)
            position = [t["url"] for t in self.tabs(browser)].index(urls[case])
            if place is None:
                place = position
            let_go(self.tab_center(browser, "main", main_id, position), drop_at())

            def in_place():
                urls_there = [t["url"] for t in self.tabs(browser, ends_in)]
                return urls_there.count(urls[case]) == 1 and urls_there.index(urls[case]) == place % len(urls_there)
            browser.wait_for(in_place, what=f"the tab let go {case} in place in {ends_in}")
            self.assertEqual(self.window_of(browser, urls[case]), ends_in, case)
            browser.wait_for(lambda: browser.value("pending_tab_drag") is None, what=f"the {case} drag ended")
            # No tab of the source is left drawn as carried, though the engine told it nothing of the end.
            browser.wait_for(lambda: browser.eval("document.querySelectorAll('.tab.is-dragging').length")["value"] == 0,
                             what=f"no tab drawn as dragged after the {case} drag")
            for window in browser.windows():
                browser.wait_for(lambda: browser.eval(OUTLINES, window=window)["value"] == 0,
                                 what=f"no outline left in {window} after the {case} drag")
            self.shot(f"tab-bar-space-{case}.png")
        self.assertEqual(browser.quit(), 0)

    def test_a_tab_torn_off_near_the_screens_right_edge_opens_a_window_wholly_on_the_screen(self):
        browser = self.start()
        main_id = next(iter(self.x_windows()))
        torn = self.server.url("/one.html?torn")
        browser.value("create_tab", {"url": torn})
        browser.wait_for(lambda: len(browser.eval(TAB_BOXES)["value"]) == 2, what="the strip drawn")
        self.place(main_id, 0, 0)
        self.display.xdotool("windowactivate", "--sync", main_id)
        time.sleep(0.5)
        screen_width, screen_height = 2300, 1500
        # On the desktop, 30 px from the right edge, right of the window; the new window fits below it.
        let_go = (screen_width - 30, 700)
        self.carry_and_rest(browser, self.tab_center(browser, "main", main_id, 1), let_go)
        label = browser.wait_for(lambda: next((w for w in browser.windows() if w != "main"), None),
                                 what="the torn-off tab's window")
        browser.wait_for(lambda: [t["url"] for t in self.tabs(browser, label)] == [torn], what="the tab there")
        browser.wait_for_chrome(label)
        size = browser.windows()[label]

        def wholly_on_screen():
            found = self.new_x_window({main_id}, size)
            if found is None:
                return None
            left, top = found[1]["X"], found[1]["Y"]
            if left >= 0 and top >= 0 and left + size["width"] <= screen_width and top + size["height"] <= screen_height:
                return left, top
            return None
        left, top = browser.wait_for(wholly_on_screen, what="the new window wholly on the screen")
        # Against the right edge, at the height the tab was let go.
        self.assertEqual(left + size["width"], screen_width)
        self.assertLess(abs(top + 20 - let_go[1]), 30, top)
        close = browser.eval("(() => { const r = document.querySelector('[aria-label=Close]')"
                             ".getBoundingClientRect(); return [r.left, r.width]; })()", window=label)["value"]
        self.assertLessEqual(left + close[0] + close[1], screen_width)
        browser.wait_for(lambda: len(browser.eval(TAB_BOXES)["value"]) == 1, what="the source strip without it")
        self.shot("tab-torn-off-at-the-edge.png")
        self.assertEqual(browser.quit(), 0)

    def new_window(self, browser):
        return next(iter(set(browser.windows()) - self.known_windows), None)

if __name__ == "__main__":
    unittest.main()
