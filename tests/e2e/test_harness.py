"""The harness sees every crash of the program: at quit, during a test's teardown, and never a kill the
test sent itself; a crash comes with the program's own stack and gdb's backtrace over the kept core."""

import shutil
import signal
import unittest
from pathlib import Path

from harness import Browser, Display, Home, ProgramCrashed, ProgramTestCase, kept_crash_folder


def crash_at_exit(browser):
    """Arms the program to die of SIGSEGV during its teardown, after its exit work."""
    answer = browser.request("crash_at_exit")
    assert answer["ok"], answer


class HarnessSeesCrashes(ProgramTestCase):
    def test_a_crash_at_quit_fails_with_a_backtrace(self):
        browser = self.start()
        browser.wait_for_chrome()
        crash_at_exit(browser)
        with self.assertRaises(ProgramCrashed) as raised:
            browser.quit()
        report = str(raised.exception)
        self.assertIn("died of SIGSEGV", report)
        # The program's own report, written by its fatal-signal handler.
        self.assertIn("quorvane: fatal SIGSEGV in thread", report)
        self.assertIn("quorvane: end of stack", report)
        # gdb's backtrace over the kept core names the faulting frame.
        kept = kept_crash_folder(report)
        self.assertIsNotNone(kept, report)
        self.addCleanup(shutil.rmtree, kept, True)
        self.assertTrue((kept / "core").is_file())
        self.assertRegex(report, r"\n#0 .*exit_handler\.cpp", report)

    def test_a_crash_nobody_waited_for_fails_the_test_in_its_teardown(self):
        outcomes = {}

        class Inner(ProgramTestCase):
            def test_leaves_a_crashing_run(inner):
                browser = inner.start()
                browser.wait_for_chrome()
                crash_at_exit(browser)
                browser.request("quit")
                browser.process.wait(20)  # ends of SIGSEGV; the test itself never looks

            def test_kills_its_own_run(inner):
                browser = inner.start()
                browser.wait_for_chrome()
                browser.kill(signal.SIGKILL)
                browser.process.wait(20)

        Inner.display = self.display
        for name in ("test_leaves_a_crashing_run", "test_kills_its_own_run"):
            result = unittest.TestResult()
            Inner(name).run(result)
            outcomes[name] = result
        crashed = outcomes["test_leaves_a_crashing_run"]
        # ProgramCrashed is an assertion: the test fails (in its teardown) rather than errs.
        self.assertEqual((len(crashed.failures), crashed.errors), (1, []), crashed.failures)
        report = crashed.failures[0][1]
        self.assertIn("ProgramCrashed", report)
        self.assertIn("died of SIGSEGV", report)
        kept = kept_crash_folder(report)
        if kept is not None:
            self.addCleanup(shutil.rmtree, kept, True)
        killed = outcomes["test_kills_its_own_run"]
        self.assertEqual((killed.errors, killed.failures), ([], []))


class DisplayCloses(unittest.TestCase):
    def test_a_run_left_on_a_closing_display_ends_before_its_server(self):
        # A process that loses its display while it sets up GL dies in the driver: whatever a test
        # leaves running on a display must end normally, before the display's server goes.
        display, home = Display(), Home()
        self.addCleanup(home.cleanup)
        browser = Browser(display, home)
        self.addCleanup(browser.ensure_stopped)
        browser.wait_for_chrome()
        display.close()
        self.assertEqual(browser.wait(), 0)


if __name__ == "__main__":
    unittest.main()
