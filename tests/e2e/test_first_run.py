"""The first start opens the first-run window; finishing or closing it opens "main" for good.
Settings and bookmarks changed through commands outlive the run."""

import json
import subprocess
import time
import unittest

from harness import Browser, Display, Home, ProgramTestCase


class FirstRun(ProgramTestCase):
    first_run = True

    def first_run_window(self, browser):
        windows = browser.wait_for(lambda: "setup" in browser.windows() and browser.windows()["setup"]["visible"] and
                                   browser.windows(), what="the setup window")
        self.assertEqual((windows["setup"]["width"], windows["setup"]["height"]), (900, 660))
        self.assertFalse(windows["main"]["visible"])
        browser.wait_for_chrome("setup")
        return windows

    def bui_completed_events(self, browser):
        return [e for e in browser.events() if e["event"] == "bui-completed"]

    def test_finishing_setup_shows_main_and_the_next_start_goes_straight_there(self):
        browser = self.start()
        self.first_run_window(browser)
        self.assertIs(browser.value("bui_complete", window="setup"), False)
        self.assertIsNone(browser.value("complete_bui", window="setup"))
        browser.wait_for(lambda: "setup" not in browser.windows(), what="setup gone")
        self.assertTrue(browser.windows()["main"]["visible"])
        self.assertEqual(self.home.read_json("settings.json")["bui_complete"], True)
        self.assertEqual(browser.quit(), 0)

        again = self.start()
        again.wait_for(lambda: again.windows().get("main", {}).get("visible"), what="main visible")
        self.assertNotIn("setup", again.windows())
        self.assertEqual(again.quit(), 0)

    def test_complete_bui_announces_twice_and_closing_announces_once(self):
        browser = self.start()
        self.first_run_window(browser)
        browser.events()  # forget what came before
        browser.value("complete_bui", window="setup")
        browser.wait_for(lambda: "setup" not in browser.windows(), what="setup gone")
        events = []
        browser.wait_for(lambda: events.extend(self.bui_completed_events(browser)) or len(events) >= 2,
                         what="two bui-completed")
        self.assertEqual([e["target"] for e in events], ["*", "*"])
        self.assertEqual(browser.quit(), 0)

    def test_closing_the_setup_window_by_its_close_button_shows_main(self):
        browser = self.start()
        self.first_run_window(browser)
        browser.events()
        window_id = self.display.xdotool("search", "--sync", "--name", "Welcome to Quorvane").split()[0]

        def press_close():
            # Alt+F4, the window manager's close, once the window has the focus (it may still be
            # settling in when the first press comes); never again once it has gone.
            if "setup" not in browser.windows():
                return True
            try:
                self.display.xdotool("windowactivate", "--sync", window_id)
                self.display.xdotool("key", "alt+F4")
            except subprocess.CalledProcessError:
                pass
            time.sleep(0.5)
            return "setup" not in browser.windows()

        browser.wait_for(press_close, timeout=30, interval=1, what="setup closed")
        browser.wait_for(lambda: browser.windows()["main"]["visible"], what="main shown")
        events = []
        browser.wait_for(lambda: events.extend(self.bui_completed_events(browser)) or len(events) >= 1,
                         what="bui-completed")
        self.assertEqual(len(events), 1)
        self.assertEqual(self.home.read_json("settings.json")["bui_complete"], True)
        self.assertEqual(browser.quit(), 0)


class ProfileOutlivesTheRun(unittest.TestCase):
    def test_settings_and_bookmarks_are_in_the_files_after_quit_and_a_restart(self):
        display = Display()
        home = Home()
        try:
            browser = Browser(display, home)
            browser.value("set_search_engine", {"engine": "bing"})
            browser.value("set_show_bookmarks_bar", {"show": True})
            folder = browser.value("create_bookmark_folder", {"name": "Reading", "parent": None})
            added = browser.value("add_bookmark", {"url": "https://example.com/", "title": "Example",
                                                   "folder": folder["id"]})
            self.assertEqual(added["title"], "Example")
            changed = [e["event"] for e in browser.events()]
            self.assertIn("settings-changed", changed)
            self.assertIn("bookmarks-changed", changed)
            self.assertEqual(browser.quit(), 0)

            settings = home.read_json("settings.json")
            self.assertEqual(settings["search_engine"], "bing")
            self.assertTrue(settings["show_bookmarks_bar"])
            bookmarks = home.read_json("bookmarks.json")
            self.assertIn("https://example.com/", json.dumps(bookmarks))

            again = Browser(display, home)
            self.assertEqual(again.value("get_browser_settings")["searchEngine"], "bing")
            self.assertEqual([b["url"] for b in again.value("get_bookmarks")], ["https://example.com/"])
            self.assertEqual(again.quit(), 0)
        finally:
            home.cleanup()
            display.close()


if __name__ == "__main__":
    unittest.main()
