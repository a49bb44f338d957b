"""Starts and quits the program over and over, on several displays at once, and counts how the runs
end. Each run quits at a random moment: before its window shows, while the chrome and the first page
draw their first frames, or once the chrome is ready (by the test socket's "quit"); most runs get
SIGTERM, which asks for the same ordinary exit. Every run must end with status 0. A run that dies of a
signal it was not sent is a crash: the harness keeps its core and prints gdb's backtrace. The engine's
processes are sandboxed and leave no core here, so their crashes are read from the kernel's log (a
"segfault" line naming a web or network process) when it can be read.

A home serves a few runs in a row and is then replaced: its first run starts without a window-state
file, the later ones with the file the run before left. Every home restores two loopback pages.

    python3 tests/soak/start_quit.py --starts 1000 --workers 4 --minutes 150
    python3 tests/soak/start_quit.py --starts 40 --workers 2       # a quick look

It stops at the first crash unless --keep-going is given, and after --minutes in any case; the summary
gives the starts made, the crashes, and how the runs ended.
"""

import argparse
import http.server
import json
import random
import re
import signal
import subprocess
import sys
import threading
import time
from collections import Counter
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))

from harness import Browser, Display, Home, ProgramCrashed  # noqa: E402

RUNS_PER_HOME = 5
EXIT_TIMEOUT = 60  # seconds a run may take to end once asked, on a machine busy with other work
# Moments to quit, in seconds after the setup step has run (its first log line): the window's surface,
# the GL set-up of the program and of the engine's processes and the chrome's first frame come within
# the next second or two on a busy machine, so most moments fall there.
QUIT_DELAYS = (0.0, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.7, 1.0, 1.3, 1.6, 2.0, 2.5, 3.0)
SETUP_LINE = "[RUN] previous run"
PAGE = b"<!doctype html><title>Start</title><h1>A page restored at start</h1>"


class _Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 (the standard library's name)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, *args):
        pass


def kernel_segfaults():
    """The kernel log's segfault lines, or None when the log cannot be read."""
    try:
        text = subprocess.run(["dmesg"], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    return [line for line in text.splitlines() if "segfault" in line]


def restoring_home(port):
    home = Home()
    urls = [f"http://127.0.0.1:{port}/page.html?{n}" for n in (1, 2)]
    (home.data / "settings.json").write_text(json.dumps({"bui_complete": True, "startup": "restore"}))
    tabs = [{"url": url, "active": index == 0} for index, url in enumerate(urls)]
    (home.data / "session.json").write_text(json.dumps({"windows": [{"tabs": tabs}]}))
    return home


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.starts = 0
        self.endings = Counter()
        self.crashes = []

    def note(self, ending, report=None):
        with self.lock:
            self.starts += 1
            self.endings[ending] += 1
            if report:
                self.crashes.append(report)


def one_run(display, home, rng, tally):
    """One start and quit; answers False when the run crashed or would not end."""
    delay = rng.choice(QUIT_DELAYS)
    way = rng.choices(("early", "after setup", "by the socket"), weights=(1, 7, 2))[0]
    by_socket = way == "by the socket"
    browser = Browser(display, home, wait=False)
    try:
        if way == "early":
            # Anywhere in the first second, the program's own signal handler in place or not yet.
            time.sleep(rng.random())
            browser.kill(signal.SIGTERM)
        elif by_socket:
            try:
                browser.connect(timeout=60)
                browser.wait_for_chrome(timeout=60)
                time.sleep(delay)
                browser.request("quit")
            except (ConnectionError, OSError, RuntimeError):
                # The program ended before it answered, or a busy machine made the socket wait too long
                # (TimeoutError is an OSError): asked by signal instead, the run still has to end well.
                if browser.process.poll() is None:
                    browser.kill(signal.SIGTERM)
        else:
            deadline = time.monotonic() + 60
            while SETUP_LINE not in browser.stderr() and browser.process.poll() is None:
                if time.monotonic() > deadline:
                    break
                time.sleep(0.01)
            time.sleep(delay)
            if browser.process.poll() is None:
                browser.kill(signal.SIGTERM)
        try:
            code = browser.process.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            browser.kill()
            browser.process.wait(10)
            tally.note("did not end within the wait", f"a run quit {way}, {delay} s, did not end within "
                       f"{EXIT_TIMEOUT} s:\n{browser.stderr()[-3000:]}")
            return False
        browser.wait(5)  # raises ProgramCrashed with the backtrace when the run died of a signal
        if code == 0:
            tally.note("exit 0")
            return True
        if code == -signal.SIGTERM:
            # SIGTERM before the program had put its own handler in place: the default action.
            tally.note("ended by SIGTERM before its handler was in place")
            return True
        tally.note(f"exit {code}", f"a run quit {way}, {delay} s, ended with status {code}:\n{browser.stderr()[-3000:]}")
        return False
    except ProgramCrashed as crash:
        tally.note("crash", f"a run quit {way}, {delay} s:\n{crash}")
        return False
    finally:
        if browser.process.poll() is None:  # a wait above failed: no run is left behind
            browser.kill()
            browser.process.wait(10)
        if not browser.log.closed:
            browser.log.close()


def worker(number, port, seed, tally, stop, deadline, keep_going):
    rng = random.Random(seed * 1000 + number)
    display = Display()
    try:
        while not stop.is_set() and time.monotonic() < deadline:
            home = restoring_home(port)
            try:
                for _ in range(RUNS_PER_HOME):
                    if stop.is_set() or time.monotonic() >= deadline:
                        break
                    if not tally.claim():
                        stop.set()
                        break
                    if not one_run(display, home, rng, tally) and not keep_going:
                        stop.set()
            finally:
                home.cleanup()
    finally:
        display.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--starts", type=int, default=1000)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--minutes", type=float, default=150)
    parser.add_argument("--seed", type=int, default=int(time.time()) % 100000)
    parser.add_argument("--keep-going", action="store_true")
    options = parser.parse_args()
    print(f"seed {options.seed}; {options.starts} starts on {options.workers} displays, at most "
          f"{options.minutes} minutes", flush=True)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Pages)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    tally = Tally()
    claimed = iter(range(options.starts))
    claim_lock = threading.Lock()

    def claim():
        with claim_lock:
            return next(claimed, None) is not None

    tally.claim = claim
    segfaults_before = kernel_segfaults()
    stop = threading.Event()
    began = time.monotonic()
    deadline = began + options.minutes * 60
    workers = [threading.Thread(target=worker, args=(n, server.server_address[1], options.seed, tally, stop, deadline,
                                                      options.keep_going))
               for n in range(options.workers)]
    for thread in workers:
        thread.start()
    try:
        while any(thread.is_alive() for thread in workers):
            time.sleep(30)
            print(f"  {time.monotonic() - began:6.0f} s: {tally.starts} starts, {len(tally.crashes)} failed, "
                  f"{dict(tally.endings)}", flush=True)
    except KeyboardInterrupt:
        stop.set()
    for thread in workers:
        thread.join()
    server.shutdown()

    segfaults_after = kernel_segfaults()
    engine_faults = []
    if segfaults_before is not None and segfaults_after is not None:
        new = [line for line in segfaults_after if line not in set(segfaults_before)]
        engine_faults = [line for line in new if re.search(r"WebKit|quorvane", line)]
    minutes = (time.monotonic() - began) / 60
    print(f"\n{tally.starts} starts and quits in {minutes:.1f} minutes on {options.workers} displays; "
          f"crashes of the program {tally.endings['crash']}; other failures "
          f"{len(tally.crashes) - tally.endings['crash']}")
    print(f"how the runs ended: {dict(tally.endings)}")
    if segfaults_after is None:
        print("the kernel's log could not be read: the engine's processes' crashes were not counted")
    else:
        print(f"segfaults of the program or the engine's processes in the kernel's log: {len(engine_faults)}")
        for line in engine_faults:
            print(f"  {line}")
    for report in tally.crashes:
        print("\n" + report)
    return 0 if not tally.crashes and not engine_faults else 1


if __name__ == "__main__":
    sys.exit(main())
