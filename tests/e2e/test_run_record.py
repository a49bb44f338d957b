"""Start, quit, crash and terminate the real program, and read what it recorded."""

import os
import signal
import unittest

from harness import ProgramTestCase, image_spread, wait_until

CLEAN_FRESH = {"outcome": "clean", "version": None, "started_version": "1.0.0-preview.9"}


class RunRecord(ProgramTestCase):
    def test_main_window_shows_the_chrome_and_a_clean_quit_is_recorded(self):
        browser = self.start()
        main = browser.wait_for(lambda: browser.windows().get("main", {}).get("visible") and browser.windows()["main"],
                                what="main visible")
        self.assertEqual((main["width"], main["height"]), (1100, 720))
        browser.wait_for_chrome()
        self.assertEqual(browser.eval("window.__QUORVANE__.label")["value"], "main")
        # The chrome's first frame reaches the display a moment after the chrome has mounted.
        try:
            wait_until(lambda: image_spread(self.display.screenshot(self.home.root / "main.png")) > 0.05,
                       "the chrome on the display", timeout=15, interval=0.5)
        except TimeoutError:
            self.fail("the screenshot is blank")

        self.assertEqual(self.home.read_json("run.json"),
                         {"outcome": "unclean", "version": None, "started_version": "1.0.0-preview.9"})
        self.assertEqual(browser.value("previous_run"), {"outcome": "unknown", "version": None})
        # The chrome reaches the same command through its bridge.
        self.assertEqual(browser.eval("window.__QUORVANE__.invoke('previous_run')")["value"],
                         {"outcome": "unknown", "version": None})
        self.assertEqual(browser.eval("window.__QUORVANE__.invoke('Get_tabs').catch(e => 'refused: ' + e)")["value"],
                         "refused: Command Get_tabs not found")

        self.assertEqual(browser.quit(), 0)
        self.assertEqual(self.home.read_json("run.json"), CLEAN_FRESH)
        self.assertIn("[RUN] previous run: Unknown (version unknown)", browser.stderr())

    def test_a_killed_run_is_reported_unclean_at_the_next_start(self):
        first = self.start()
        first.wait_for_chrome()
        first.kill(signal.SIGKILL)
        first.wait()
        self.assertEqual(self.home.read_json("run.json")["outcome"], "unclean")

        second = self.start()
        self.assertEqual(second.value("previous_run"), {"outcome": "unclean", "version": "1.0.0-preview.9"})
        self.assertIn("[RUN] previous run: Unclean (version 1.0.0-preview.9)", second.stderr())
        self.assertEqual(second.quit(), 0)

    def test_an_oversized_record_is_not_read_and_is_kept_aside(self):
        # Sparse: a quarter of a gigabyte that costs no disk. A start reads no profile file that large.
        record = self.home.data / "run.json"
        record.write_text('{"outcome":"clean","version":"0.9.0"}')
        os.truncate(record, 256 * 1024 * 1024)
        browser = self.start()
        self.assertEqual(browser.value("previous_run"), {"outcome": "unknown", "version": None})
        self.assertEqual(self.home.read_json("run.json"),
                         {"outcome": "unclean", "version": None, "started_version": "1.0.0-preview.9"})
        kept = list(self.home.data.glob("run.json.corrupt-*"))
        self.assertEqual([path.stat().st_size for path in kept], [256 * 1024 * 1024])
        self.assertEqual(browser.quit(), 0)
        self.assertNotIn("could not read the previous run's record", browser.stderr())
        self.assertEqual(self.home.read_json("run.json"), CLEAN_FRESH)

    def test_sigterm_exits_cleanly(self):
        browser = self.start()
        browser.wait_for_chrome()
        browser.kill(signal.SIGTERM)
        self.assertEqual(browser.wait(), 0)
        self.assertEqual(self.home.read_json("run.json"), CLEAN_FRESH)


if __name__ == "__main__":
    unittest.main()
