"""Start-up time and memory of the program against a bare GTK 4 + WebKitGTK window (build/qv_bare_browser)
loading the same loopback pages, run interleaved on one Xvfb display, each start with a fresh home. The
program starts twice a round: as a later start (with the window-state file a last run leaves) and as a
first start (without it: a new profile, or the file removed).

For each start: the time from starting the process to the first page's load event (the page reports it
to the loopback server), and, once every page has loaded and a settling pause has passed, the
proportional set size of the whole process tree (the sum of "Pss" in /proc/<pid>/smaps_rollup over the
process and all its descendants: the engine's web and network processes, the sandbox helpers).

    python3 bench/run.py startup_memory            # 6 rounds
    QV_BENCH_ROUNDS=3 python3 bench/run.py startup_memory
"""

import http.server
import json
import os
import statistics
import subprocess
import threading
import time
from pathlib import Path

from harness import EXECUTABLE, REPO, Home, crash_report, descendants

BARE = Path(os.environ.get("QV_BARE_BROWSER", REPO / "build" / "qv_bare_browser"))
SETTLE_SECONDS = 3.0
TIMEOUT_SECONDS = 180.0  # a start on a machine busy with other builds and tests can take a minute

# The page: small, one heading and a paragraph; its load event tells the server which tab loaded.
PAGE = ("<!doctype html><title>Bench {tab}</title><body><h1>Page {tab}</h1><p>A small loopback page.</p>"
        "<script>addEventListener('load', () => fetch('/loaded?tab={tab}'));</script></body>")


class _Server:
    """Serves the bench page and notes when each tab reports its load."""

    def __init__(self):
        self.lock = threading.Lock()
        self.loaded = {}
        bench = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 (the standard library's name)
                path, _, query = self.path.partition("?")
                tab = query.partition("tab=")[2] or query
                if path == "/loaded":
                    with bench.lock:
                        bench.loaded.setdefault(tab, time.monotonic())
                    body = b"ok"
                else:
                    body = PAGE.format(tab=tab).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def urls(self, count):
        return [f"http://127.0.0.1:{self.server.server_address[1]}/page.html?{tab}" for tab in range(1, count + 1)]

    def reset(self):
        with self.lock:
            self.loaded = {}

    def loads(self):
        with self.lock:
            return sorted(self.loaded.values())

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def process_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def pss_kib(pid):
    """The process's proportional set size in KiB, or None when it cannot be read."""
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        return None
    return None


def tree_pss(root):
    """(total MiB, [(name, MiB)], names of unreadable processes) over the process tree."""
    parts, unreadable = [], []
    for pid in descendants(root):
        kib = pss_kib(pid)
        if kib is None:
            unreadable.append(process_name(pid))
        else:
            parts.append((process_name(pid), kib / 1024))
    return sum(mib for _, mib in parts), parts, unreadable


def program_home(urls, window_state=True):
    """A home whose first-run setup is complete and whose saved session holds `urls` (the first active);
    with `window_state`, also what a last run leaves of its window."""
    home = Home()
    (home.data / "settings.json").write_text(json.dumps({"bui_complete": True, "startup": "restore"}))
    tabs = [{"url": url, "active": index == 0} for index, url in enumerate(urls)]
    (home.data / "session.json").write_text(json.dumps({"windows": [{"tabs": tabs}]}))
    if not window_state:
        return home
    # What the last run left of its window besides: its size and the height of its chrome's bars.
    (home.data / ".window-state.json").write_text(json.dumps(
        {"main": {"width": 1100, "height": 720, "maximized": False, "chrome_height": 88}}))
    return home


def one_start(display, server, variant, count):
    """Starts one variant with `count` tabs; answers (ms to the first page loaded, MiB, parts)."""
    urls = server.urls(count)
    program = variant != "bare"
    home = program_home(urls, window_state=variant == "program") if program else Home()
    command = [str(EXECUTABLE)] if program else [str(BARE), *urls]
    environment = home.env(display)
    if program:
        environment.pop("QUORVANE_AUTOMATION", None)  # the plain program, no test socket
    server.reset()
    log = open(home.root / "output.log", "wb")
    started = time.monotonic()
    process = subprocess.Popen(command, env=environment, stdout=log, stderr=subprocess.STDOUT, cwd=home.root)
    try:
        deadline = started + TIMEOUT_SECONDS
        while len(server.loads()) < count:
            if time.monotonic() > deadline or process.poll() is not None:
                raise RuntimeError(f"{variant} with {count} tab(s): {len(server.loads())} page(s) loaded")
            time.sleep(0.01)
        first = (server.loads()[0] - started) * 1000
        time.sleep(SETTLE_SECONDS)
        total, parts, unreadable = tree_pss(process.pid)
        if unreadable:
            print(f"  (unreadable: {', '.join(unreadable)})")
        return first, total, parts
    finally:
        process.terminate()
        try:
            process.wait(15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        log.close()
        # SIGTERM asks the program for an ordinary exit: anything but status 0 is a fault of the run.
        ended = process.returncode
        report = None
        if program and ended != 0:
            log_text = (home.root / "output.log").read_text(errors="replace")
            report = (crash_report(EXECUTABLE, process.pid, -ended, home.root, log_text) if ended < 0
                      else f"the program ended with status {ended}: {log_text[-4000:]}")
        home.cleanup()
        if report:
            raise RuntimeError(report)


def describe(parts):
    grouped = {}
    for name, mib in parts:
        grouped.setdefault(name, []).append(mib)
    return ", ".join(f"{name} {' + '.join(f'{m:.0f}' for m in sorted(ms, reverse=True))}"
                     for name, ms in sorted(grouped.items(), key=lambda item: -sum(item[1])) if sum(ms) >= 1)


def bench_startup_memory(display):
    rounds = int(os.environ.get("QV_BENCH_ROUNDS", "6"))
    server = _Server()
    figures = {}  # (variant, count) -> list of (ms, MiB)
    try:
        for round_number in range(rounds):
            for count in (1, 10):
                # Alternate the order, so no variant always starts on a warmer cache.
                variants = ("program", "first start", "bare")
                variants = variants if round_number % 2 == 0 else variants[::-1]
                for variant in variants:
                    first, total, parts = one_start(display, server, variant, count)
                    figures.setdefault((variant, count), []).append((first, total))
                    print(f"  round {round_number + 1} {variant:11} {count:2} tab(s): first page {first:5.0f} ms, "
                          f"{total:4.0f} MiB ({describe(parts)})", flush=True)
    finally:
        server.close()

    def median(variant, count, index):
        return statistics.median(run[index] for run in figures[(variant, count)])

    print(f"start-up and memory, medians of {rounds} interleaved rounds (program / bare window = ratio), "
          f"load average {os.getloadavg()[0]:.1f} at the end:")
    for start in ("program", "first start"):
        label = "later start" if start == "program" else "first start"
        for count in (1, 10):
            ours, bare = median(start, count, 0), median("bare", count, 0)
            print(f"  {label}, {count:2} tab(s): start to first page loaded {ours:.0f} / {bare:.0f} ms = "
                  f"{ours / bare:.2f}x")
        for count in (1, 10):
            ours, bare = median(start, count, 1), median("bare", count, 1)
            print(f"  {label}, {count:2} tab(s): process tree PSS {ours:.0f} / {bare:.0f} MiB = {ours / bare:.2f}x")
