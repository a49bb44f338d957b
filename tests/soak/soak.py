"""A soak run: one program, on one profile, for a chosen number of minutes, driven through many
windows and tabs as people use them (see soak_steps.py), over several runs of the program. After each
run the program must have exited 0 after quit, never killed by a signal, and every profile file must
read as JSON. The seed makes a run repeatable as far as timing allows: it is printed first, with each
step after it, so a failure can be replayed with the same --seed.

    python3 tests/soak/soak.py --minutes 30 --seed 2026
"""

import argparse
import json
import random
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "e2e"))

from desktop_limits import use_desktop_limits  # noqa: E402
from harness import Browser, Display, Home, ProgramCrashed  # noqa: E402
from soak_pages import SoakServer  # noqa: E402
from soak_steps import Steps  # noqa: E402


class SoakFailure(Exception):
    pass


def unreadable_profile_files(home):
    """The profile files in the data folder that do not read as JSON, with the reason."""
    bad = []
    for path in sorted(home.data.rglob("*.json")):
        try:
            json.loads(path.read_text())
        except (OSError, ValueError) as failure:
            bad.append(f"{path.relative_to(home.data)}: {failure}")
    return bad


def process_load(pid):
    """The program's open files and threads now: a count that only grows across a run is a leak."""
    try:
        files = len(list(Path(f"/proc/{pid}/fd").iterdir()))
        threads = len(list(Path(f"/proc/{pid}/task").iterdir()))
    except OSError:
        return "gone"
    return f"{files} open files, {threads} threads"


def ended_by_signal(browser):
    code = browser.process.poll()
    return code is not None and code < 0


def fail_with_crash(browser, step_number):
    """Raises SoakFailure with the harness's report of the crash: the signal, the core kept and gdb's
    backtrace."""
    try:
        browser.wait(30)
    except ProgramCrashed as crash:
        raise SoakFailure(f"after step {step_number}: {crash}") from None
    raise SoakFailure(f"after step {step_number}: the program ended with {browser.process.returncode}")


def one_run(display, home, server, rng, run_number, deadline, say):
    """One run of the program until the deadline, then quit with work in flight; checks how it ended."""
    browser = Browser(display, home, extra_env={"QUORVANE_FAKE_MEDIA_DEVICES": "1"})
    steps = None
    step_number = 0
    try:
        browser.wait_for_chrome(timeout=60)
        browser.wait_for(lambda: browser.value("get_tabs"), timeout=60, what="the first tabs")
        steps = Steps(browser, display, server, rng)
        while time.monotonic() < deadline:
            step_number += 1
            try:
                said = steps.step()
            except (ConnectionError, OSError, TimeoutError) as failure:
                if ended_by_signal(browser) or browser.process.poll() is not None:
                    break
                raise SoakFailure(f"run {run_number} step {step_number}: the program stopped answering: "
                                  f"{failure}\n" + browser.stderr()[-3000:]) from failure
            say(f"run {run_number} step {step_number}: {said}")
            if step_number % 25 == 0:
                say(f"run {run_number}: {process_load(browser.process.pid)}")
            if browser.process.poll() is not None:
                break
            time.sleep(rng.uniform(0.05, 0.6))
        if browser.process.poll() is not None:
            if ended_by_signal(browser):
                fail_with_crash(browser, step_number)
            raise SoakFailure(f"run {run_number}: the program ended by itself with {browser.process.returncode} "
                              f"after step {step_number}\n" + browser.stderr()[-3000:])
        say(f"run {run_number}: quit with work in flight")
        steps.quit_with_work_in_flight()
        time.sleep(rng.uniform(0, 0.5))
        browser.quit(timeout=60)
    except ProgramCrashed as crash:
        raise SoakFailure(f"run {run_number} after step {step_number}: {crash}") from None
    except AssertionError as failure:  # the harness's answer to a quit that did not end with 0
        raise SoakFailure(f"run {run_number}: {failure}") from None
    except TimeoutError as failure:
        if ended_by_signal(browser):
            fail_with_crash(browser, step_number)
        raise SoakFailure(f"run {run_number} step {step_number}: {failure}\n" + browser.stderr()[-3000:]) from failure
    finally:
        if steps:
            steps.close()
        try:
            browser.ensure_stopped()
        except ProgramCrashed:
            pass  # reported above
    warnings = [line for line in browser.stderr().splitlines() if "-CRITICAL **" in line or "-WARNING **" in line]
    for line in warnings[:20]:
        say(f"run {run_number}: the toolkit said: {line}")
    bad = unreadable_profile_files(home)
    if bad:
        raise SoakFailure(f"run {run_number}: profile files that do not read as JSON: {bad}")
    return step_number


def soak(minutes, seed, runs, say=print):
    """Runs the soak; raises SoakFailure on the first fault. Answers the number of steps taken."""
    use_desktop_limits()
    say(f"soak: seed {seed}, {minutes} minutes, {runs} runs of the program on one profile")
    rng = random.Random(seed)
    display, home, server = Display(), Home(), SoakServer()
    total = 0
    failed = False
    try:
        started = time.monotonic()
        for run_number in range(1, runs + 1):
            deadline = started + minutes * 60 * run_number / runs
            total += one_run(display, home, server, rng, run_number, deadline, say)
        say(f"soak: {total} steps in {(time.monotonic() - started) / 60:.1f} minutes, {runs} runs, no crash, "
            f"every profile file read as JSON (seed {seed})")
        return total
    except BaseException:
        failed = True
        say(f"soak: failed; replay with --seed {seed} --minutes {minutes} --runs {runs}; profile kept at {home.root}")
        raise
    finally:
        server.close()
        display.close()
        if not failed:
            home.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--minutes", type=float, default=2.0)
    parser.add_argument("--seed", type=int, default=None, help="a seed printed by an earlier run (default: the clock)")
    parser.add_argument("--runs", type=int, default=None, help="runs of the program (default: one per 1.5 minutes)")
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else int(time.time()) % 1_000_000
    runs = options.runs or max(1, round(options.minutes / 1.5))
    try:
        soak(options.minutes, seed, runs, say=lambda line: print(line, flush=True))
    except SoakFailure as failure:
        print(f"SOAK FAILED: {failure}", flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
