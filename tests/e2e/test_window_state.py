"""A window comes back maximized, or at its size, as it was left."""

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


if __name__ == "__main__":
    unittest.main()
