"""Runs every end-to-end test (tests/e2e/test_*.py) and ends with the line 'N passed, N failed'.

`run.py` alone runs the test files side by side, each in a process of its own (QUORVANE_E2E_JOBS at a
time, 2 unless set; each test class has its own X display and home), and prints each file's output
whole when it ends. `run.py <pattern>` runs the matching files in this process, one after another.
"""

import os
import re
import subprocess
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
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


# The longest files start first, so the last one to end is a short one.
LONG_FIRST = ["test_profile_files.py", "test_fuzz_socket.py", "test_page_bridge.py", "test_downloads.py",
              "test_soak.py", "test_page_actions.py", "test_second_launch.py", "test_internal_pages.py",
              "test_find.py"]

SUMMARY = re.compile(r"^e2e: (\d+) passed, (\d+) failed, (\d+) skipped$", re.MULTILINE)
FAILURE = re.compile(r"^(?:ERROR|FAIL): (\S+).*?\n-{20,}\n(.*?)(?=\n={20,}|\n-{20,})", re.MULTILINE | re.DOTALL)


def failures(output):
    """Each failed test of a file's output, with the last line of what it raised."""
    found = []
    for name, trace in FAILURE.findall(output):
        lines = [line for line in trace.strip().splitlines() if line.strip()]
        found.append(f"  {name}: {lines[-1].strip() if lines else '?'}")
    for line in output.splitlines():
        if line.startswith("CRASH"):
            found.append(f"  {line}")
    return found


def run_file(name):
    started = time.monotonic()
    done = subprocess.run([sys.executable, str(HERE / "run.py"), name], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace")
    return name, done.returncode, done.stdout, time.monotonic() - started


def run_files_side_by_side():
    jobs = int(os.environ.get("QUORVANE_E2E_JOBS", "2"))
    names = sorted(path.name for path in HERE.glob("test_*.py"))
    names.sort(key=lambda name: LONG_FIRST.index(name) if name in LONG_FIRST else len(LONG_FIRST))
    totals = [0, 0, 0]
    broken = []
    failed_tests = []
    started = time.monotonic()
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for name, code, output, seconds in pool.map(run_file, names):
            print(f"===== {name} ({seconds:.0f} s)\n{output}", flush=True)
            found = SUMMARY.findall(output)
            if found:
                for i, count in enumerate(found[-1]):
                    totals[i] += int(count)
            if code != 0 or not found:
                broken.append(name)
                failed_tests += [f"{name}:"] + failures(output)
    # Repeated at the end, where a log cut to its last lines still shows them.
    if failed_tests:
        print("\n".join(["what failed:"] + failed_tests))
    print(f"e2e took {time.monotonic() - started:.0f} s with {jobs} files side by side")
    print(f"files that failed: {', '.join(broken)}" if broken else "every file passed")
    print(f"e2e: {totals[0]} passed, {totals[1]} failed, {totals[2]} skipped")
    return 0 if not broken and totals[0] > 0 else 1


def main():
    sys.path.insert(0, str(HERE))
    if len(sys.argv) == 1:
        return run_files_side_by_side()
    pattern = sys.argv[1]
    suite = unittest.defaultTestLoader.discover(str(HERE), pattern=pattern, top_level_dir=str(HERE))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    failed += unseen_crashes()
    passed = result.testsRun - failed - len(result.skipped)
    print(f"e2e: {passed} passed, {failed} failed, {len(result.skipped)} skipped")
    return 0 if failed == 0 and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
