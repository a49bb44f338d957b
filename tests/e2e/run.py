"""Runs every end-to-end test (tests/e2e/test_*.py) and ends with the line 'N passed, N failed'."""

import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent


def unseen_crashes():
    """The runs of the program that crashed without a test noticing (a run no test stopped or waited
    for); each is reported with its backtrace."""
    from harness import Browser, ProgramCrashed

    count = 0
    for browser in Browser.every_run:
        try:
            browser.ensure_stopped()
        except ProgramCrashed as crash:
            count += 1
            print(f"CRASH not seen by its test:\n{crash}", file=sys.stderr)
    return count


def main():
    sys.path.insert(0, str(HERE))
    pattern = sys.argv[1] if len(sys.argv) > 1 else "test_*.py"
    suite = unittest.defaultTestLoader.discover(str(HERE), pattern=pattern, top_level_dir=str(HERE))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    failed += unseen_crashes()
    passed = result.testsRun - failed - len(result.skipped)
    print(f"e2e: {passed} passed, {failed} failed, {len(result.skipped)} skipped")
    return 0 if failed == 0 and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
