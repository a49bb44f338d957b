"""A short soak: a minute and a half of windows, tabs, pages, downloads and prompts as people use
them, over two runs of the program on one profile, with a fixed seed (tests/soak/soak.py runs
longer ones)."""

import os
import shutil
import signal
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "soak"))

from harness import Browser, Display, Home, kept_crash_folder  # noqa: E402
from soak import SoakFailure, fail_with_crash, soak  # noqa: E402


class ShortSoak(unittest.TestCase):
    def test_a_program_killed_by_a_signal_fails_the_soak_with_its_backtrace(self):
        display, home = Display(), Home()
        try:
            browser = Browser(display, home)
            browser.wait_for_chrome()
            os.kill(browser.process.pid, signal.SIGABRT)  # as a crash would, not through the harness
            with self.assertRaises(SoakFailure) as failed:
                fail_with_crash(browser, 0)
            report = str(failed.exception)
            self.assertIn("died of SIGABRT", report)
            kept = kept_crash_folder(report)
            if kept is None:
                self.skipTest("this machine keeps no core here: " + report)
            self.addCleanup(shutil.rmtree, kept, True)
            self.assertRegex(report, r"\n#0 ")
        finally:
            home.cleanup()
            display.close()

    def test_a_short_soak_ends_cleanly_with_readable_profile_files(self):
        try:
            steps = soak(minutes=1.5, seed=2828, runs=2, say=print)
        except SoakFailure as failure:
            self.fail(str(failure))
        self.assertGreater(steps, 0)


if __name__ == "__main__":
    unittest.main()
