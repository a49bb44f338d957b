"""A window comes back maximized, or at its size, as it was left, also from an entry with members missing."""

import json
import unittest

from harness import ProgramTestCase


class WindowState(ProgramTestCase):
    def test_maximized_state_is_restored_at_the_next_start(self):
        browser = self.start()
        browser.wait_for_chrome()
        # The window is shown once its chrome has reported ready; only a shown window's state is kept.
        self.display.wait_shown("^Quorvane$")
        browser.eval("window.__QUORVANE__.window.toggleMaximize()")
        browser.wait_for(lambda: browser.windows()["main"]["maximized"], what="main maximized")
        self.assertEqual(browser.quit(), 0)
        self.assertTrue(self.home.read_json(".window-state.json")["main"]["maximized"])

        again = self.start()
        again.wait_for(lambda: again.windows().get("main", {}).get("visible"), what="main shown")
        again.wait_for_chrome()
        self.display.wait_shown("^Quorvane$")
        again.wait_for(lambda: again.windows()["main"]["maximized"], what="main maximized again")
        again.eval("window.__QUORVANE__.window.toggleMaximize()")
        again.wait_for(lambda: not again.windows()["main"]["maximized"], what="main restored")
        self.assertEqual(again.quit(), 0)
        state = self.home.read_json(".window-state.json")["main"]
        self.assertFalse(state["maximized"])
        self.assertGreaterEqual((state["width"], state["height"]), (1100, 720))

    def test_a_window_entry_with_members_missing_or_unusable_still_gives_the_size(self):
        for entry in ({"width": 1200, "height": 800},
                      {"width": 1200, "height": 800, "maximized": "yes", "chrome_height": "88"}):
            with self.subTest(entry=entry):
                (self.home.data / ".window-state.json").write_text(json.dumps({"main": entry}))
                browser = self.start()
                browser.wait_for_chrome()
                self.display.wait_shown("^Quorvane$")
                window = self.display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()[0]
                geometry = self.display.xdotool("getwindowgeometry", window)
                self.assertIn("Geometry: 1200x800", geometry)
                self.assertFalse(browser.windows()["main"]["maximized"])
                self.assertEqual(browser.quit(), 0)
                self.assertGreater(self.home.read_json(".window-state.json")["main"]["chrome_height"], 0)


if __name__ == "__main__":
    unittest.main()
