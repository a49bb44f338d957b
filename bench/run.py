"""Benchmarks of the real program under Xvfb. Prints each figure; see README.md for what they mean.

    python3 bench/run.py            # every benchmark
    python3 bench/run.py bridge     # only those whose name contains 'bridge'
"""

import contextlib
import json
import os
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import REPO, Browser, Display, Home  # noqa: E402
from find_bench import bench_find_responsive, bench_find_steps  # noqa: E402
from startup_memory import bench_startup_memory  # noqa: E402
from address_bar import bench_chrome_frame_cost, bench_key_echo, bench_key_echo_load, bench_star_press, bench_typed_address  # noqa: E402
from bookmark_import_bench import bench_bookmark_chrome, bench_bookmark_import  # noqa: E402

ROUND_TRIP_SCRIPT = """(async () => {
  const bridge = window.__QUORVANE__;
  for (let i = 0; i < 50; i++) await bridge.invoke('previous_run');   // warm-up
  const times = [];
  const begin = performance.now();
  for (let i = 0; i < 1000; i++) {
    const start = performance.now();
    await bridge.invoke('previous_run');
    times.push(performance.now() - start);
  }
  const mean = (performance.now() - begin) / 1000;
  times.sort((a, b) => a - b);
  return { mean, median: times[500], p99: times[989], max: times[999] };
})()"""


@contextlib.contextmanager
def program_with_pages(display):
    """A loopback page server, a fresh home and the program started in it, once its chrome is on screen
    with its first tabs; all three are stopped and removed afterwards."""
    from pages import PageServer

    server = PageServer()
    home = Home()
    browser = Browser(display, home)
    try:
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        yield server, home, browser
    finally:
        browser.ensure_stopped()
        home.cleanup()
        server.close()


def complete_first_run(home):
    """A profile whose first-run setup is complete, so the start goes straight to "main"."""
    home.data.mkdir(parents=True, exist_ok=True)
    (home.data / "settings.json").write_text(json.dumps({"bui_complete": True}))


def bench_bridge_round_trip(display):
    home = Home()
    complete_first_run(home)
    browser = Browser(display, home)
    try:
        browser.wait_for_chrome()
        result = browser.eval(ROUND_TRIP_SCRIPT, )["value"]
        print(f"bridge round trip (previous_run, 1000 calls): mean {result['mean']:.3f} ms, "
              f"median {result['median']:.3f} ms, "
              f"p99 {result['p99']:.3f} ms, max {result['max']:.3f} ms")
        browser.quit()
    finally:
        browser.ensure_stopped()
        home.cleanup()


def bench_first_paint(display, runs=7):
    figures = []
    for _ in range(runs):
        home = Home()
        complete_first_run(home)
        browser = Browser(display, home, wait=False)
        try:
            browser.connect()
            painted = browser.wait_for(
                lambda: browser.eval("window.__quorvaneFirstPaint || 0").get("value"), interval=0.02,
                what="first paint")
            figures.append(painted - browser.started * 1000)
            browser.quit()
        finally:
            browser.ensure_stopped()
            home.cleanup()
    print(f"process start to first paint of main ({runs} runs): median {statistics.median(figures):.0f} ms, "
          f"min {min(figures):.0f} ms, max {max(figures):.0f} ms")


TAB_LOAD_SCRIPT = """(async () => {
  const bridge = window.__QUORVANE__;
  const url = %s;
  const times = [];
  for (let i = 0; i < 20; i++) {
    const start = performance.now();
    let tabId = null;
    const loaded = new Promise((resolve) => {
      const stop = bridge.listen('tabs-changed', (tabs) => {
        const tab = tabs.find((t) => t.id === tabId);
        if (tab && !tab.loading && tab.title === 'Page One') { stop(); resolve(); }
      });
    });
    tabId = (await bridge.invoke('create_tab', { url })).id;
    await loaded;
    times.push(performance.now() - start);
    await bridge.invoke('close_tab', { tabId });
  }
  times.sort((a, b) => a - b);
  return times[10];
})()"""


HISTORY_PAGE_SCRIPT = """(async () => {
  const bridge = window.__QUORVANE__;
  const inserted = [];
  const painted = [];
  let missed = 0;
  for (let i = 0; i < 7; i++) {
    const start = performance.now();
    const tab = await bridge.invoke('create_tab', { url: 'quorvane//history' });
    await new Promise((resolve) => {
      const look = () => (document.querySelector('.history-row') ? resolve() : setTimeout(look, 5));
      look();
    });
    inserted.push(performance.now() - start);
    // The next animation frame; some frames never come under Xvfb (noted in README.md), so give up after 5 s.
    const framed = await new Promise((resolve) => {
      requestAnimationFrame(() => resolve(true));
      setTimeout(() => resolve(false), 5000);
    });
    if (framed) painted.push(performance.now() - start);
    else missed += 1;
    await bridge.invoke('close_tab', { tabId: tab.id });
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  const sorted = (list) => [...list].sort((a, b) => a - b);
  return { inserted: sorted(inserted), painted: sorted(painted), missed };
})()"""


def bench_history_page(display, visits=5000):
    home = Home()
    complete_first_run(home)
    start = 1_765_000_000_000
    entries = [{"url": f"https://site{i % 400}.example/page/{i}", "title": f"Page {i} of a long history",
                "visited_at": start + i * 60_000, "visit_id": i + 1, "journey_id": (i // 5) + 1,
                "predecessor_id": i if i % 5 else None, "window_id": "main", "tab_id": "tab-1"}
               for i in range(visits)]
    (home.data / "history.json").write_text(json.dumps({"entries": entries}))
    browser = Browser(display, home)
    try:
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        assert len(browser.value("get_history")) == visits
        result = browser.request("eval", timeout=120, window="main", script=HISTORY_PAGE_SCRIPT)["value"]
        for name in ("inserted", "painted"):
            times = result[name]
            if times:
                print(f"create_tab of quorvane//history to its first rows {name}, {visits} visits "
                      f"({len(times)} opens): median {statistics.median(times):.0f} ms, max {max(times):.0f} ms")
        print(f"opens whose next animation frame did not come within 5 s: {result['missed']}")
        browser.quit()
    finally:
        browser.ensure_stopped()
        home.cleanup()


def bench_tab_load(display):
    with program_with_pages(display) as (server, home, browser):
        url = server.url("/one.html")
        ours = browser.eval(TAB_LOAD_SCRIPT % json.dumps(url))["value"]
        browser.quit()
        bare = subprocess.run([str(REPO / "build" / "qv_bare_webview_load"), url, "20"], env=home.env(display),
                              capture_output=True, text=True, timeout=120).stdout.strip()
        bare = float(bare)
        print(f"create_tab to load finished, small loopback page (median of 20): {ours:.0f} ms; "
              f"bare WebKitGTK web view: {bare:.1f} ms; ratio {ours / bare:.2f}")


class MainLoopProbe:
    """Pings the program's main thread through a second automation connection: the "windows" op is
    answered on the GTK main loop, so each round trip is about as late as the main thread is busy.
    One ping every 2 ms; `rounds` keeps every round trip in ms with the time it was sent. Another
    `request` pings something else the same way (a tab's page, with "eval_tab")."""

    def __init__(self, socket_path, request=None):
        import socket
        import threading

        self.request = request or {"op": "windows"}

        self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.connection.connect(str(socket_path))
        self.reader = self.connection.makefile("r", encoding="utf-8")
        self.rounds = []
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        next_id = 1
        while not self.stopping:
            sent = time.perf_counter()
            self.connection.sendall((json.dumps({"id": next_id, **self.request}) + "\n").encode())
            while json.loads(self.reader.readline()).get("id") != next_id:
                pass
            self.rounds.append((sent, (time.perf_counter() - sent) * 1000))
            next_id += 1
            time.sleep(0.002)

    def between(self, begin, end):
        return [rtt for sent, rtt in self.rounds if begin <= sent < end]

    def close(self):
        self.stopping = True
        self.thread.join(5)
        self.connection.close()


def stall_figures(times):
    ordered = sorted(times)
    return {"pings": len(ordered), "max": ordered[-1], "p99": ordered[int(len(ordered) * 0.99)],
            "median": statistics.median(ordered), "over_10ms": sum(1 for t in ordered if t > 10)}


class BusyDisk:
    """Keeps the profile's file system busy: 4 MB written and flushed to disk, over and over, in the
    temporary home, as a download or a build beside the browser would."""

    def __init__(self, folder):
        import threading

        self.path = folder / "busy-disk.bin"
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        chunk = os.urandom(4 << 20)
        with open(self.path, "wb") as out:
            while not self.stopping:
                out.seek(0)
                out.write(chunk)
                out.flush()
                os.fsync(out.fileno())

    def close(self):
        self.stopping = True
        self.thread.join(10)


def bench_main_thread_stall(display, runs=3, tabs=10):
    """The GTK main thread's longest stall while 10 tabs load loopback pages: first 10 new tabs, then
    the same 10 navigated to a second page (no new web views); on an idle disk, then on a busy one.
    The program's own lateness probe measures it: a GLib timeout due every millisecond on the main
    loop, which records how late each of its runs came."""
    for busy in (False, True):
        for run in range(runs):
            stall_run(display, run, tabs, busy)


def lateness_figures(runs):
    ordered = sorted(late for _, late in runs)
    return {"runs": len(ordered), "max": ordered[-1], "p99": ordered[int(len(ordered) * 0.99)],
            "median": statistics.median(ordered), "over_10ms": sum(1 for late in ordered if late > 10)}


def stall_run(display, run, tabs, busy):
    with program_with_pages(display) as (server, home, browser):
        disk = None
        try:
            disk = BusyDisk(home.root) if busy else None
            browser.request("main_loop_lateness")  # starts the probe
            runs = []  # (monotonic ms, late ms), taken as the benchmark goes so no answer grows large
            take = lambda: runs.extend(browser.request("main_loop_lateness")["value"])
            time.sleep(1.0)
            take()
            now = time.monotonic() * 1000
            marks = {"idle": (now - 1000, now)}

            def loaded(ids, title):
                take()
                shown = {t["id"]: t for t in browser.value("get_tabs")}
                return all(i in shown and not shown[i]["loading"] and shown[i]["title"] == title for i in ids)

            begin = time.monotonic() * 1000
            ids = [browser.value("create_tab", {"url": server.url(f"/one.html?{i}")})["id"] for i in range(tabs)]
            browser.wait_for(lambda: loaded(ids, "Page One"), timeout=60, interval=0.05, what="10 pages")
            marks["create"] = (begin, time.monotonic() * 1000)
            time.sleep(0.5)

            begin = time.monotonic() * 1000
            for i, tab_id in enumerate(ids):
                browser.value("navigate_tab", {"tabId": tab_id, "url": server.url(f"/two.html?{i}")})
            browser.wait_for(lambda: loaded(ids, "Page Two"), timeout=60, interval=0.05, what="10 navigations")
            marks["navigate"] = (begin, time.monotonic() * 1000)
            time.sleep(0.2)
            take()
            disk_name = "busy" if busy else "idle"
            for phase, (start, end) in marks.items():
                f = lateness_figures([r for r in runs if start <= r[0] < end])
                print(f"main-thread stall, {disk_name} disk, run {run + 1}, {phase}: longest {f['max']:.1f} ms, "
                      f"p99 {f['p99']:.1f} ms, median {f['median']:.2f} ms, "
                      f"runs later than 10 ms {f['over_10ms']} of {f['runs']}", flush=True)
            browser.quit()
        finally:
            if disk:
                disk.close()


FIND_WORD = "lantern"


def big_text_page(megabytes=5):
    """About `megabytes` MB of paragraphs of plain words; FIND_WORD is one word in 2,000."""
    import random

    rng = random.Random(7)
    words = ["river", "stone", "window", "quiet", "harbour", "signal", "meadow", "copper", "thread", "orbit"]
    paragraphs = []
    size = 0
    while size < megabytes * 1_000_000:
        text = " ".join(FIND_WORD if rng.random() < 0.0005 else rng.choice(words) for _ in range(120))
        paragraphs.append(f"<p>{text}</p>")
        size += len(text) + 7
    return "<!doctype html><title>Big text</title><body>" + "\n".join(paragraphs) + "</body>"


FIND_SCRIPT = """(async () => {
  const bridge = window.__QUORVANE__;
  const times = [];
  let answer = null;
  for (let i = 0; i < 11; i++) {
    const start = performance.now();
    answer = await bridge.invoke('find_search', { query: %s, caseSensitive: false });
    times.push(performance.now() - start);
    await bridge.invoke('find_search', { query: '', caseSensitive: false });
  }
  const first = times[0];
  const rest = times.slice(1).sort((a, b) => a - b);
  return { first, median: rest[5], count: answer.match_count };
})()"""


def bench_find(display):
    import pages

    pages.PAGES["/big-text.html"] = big_text_page()
    with program_with_pages(display) as (server, home, browser):
        url = server.url("/big-text.html")
        tab_id = browser.value("create_tab", {"url": url})["id"]
        browser.wait_for(lambda: any(t["id"] == tab_id and not t["loading"] for t in browser.value("get_tabs")),
                         timeout=60, what="the big page")
        ours = browser.eval(FIND_SCRIPT % json.dumps(FIND_WORD))["value"]
        browser.quit()
        out = subprocess.run([str(REPO / "build" / "qv_find_controller_count"), url, FIND_WORD, "11"],
                             env=home.env(display), capture_output=True, text=True, timeout=300).stdout.split()
        count, engine = int(out[0]), float(out[1])
        size = len(pages.PAGES["/big-text.html"]) / 1e6
        print(f"find_search to answer, {size:.1f} MB text page, '{FIND_WORD}' ({ours['count']} matches): "
              f"first {ours['first']:.0f} ms (index built), then median {ours['median']:.0f} ms; "
              f"WebKit find controller count_matches ({count} matches): median {engine:.0f} ms; "
              f"ratio {ours['median'] / engine:.2f} (first search {ours['first'] / engine:.2f})")


def bench_main_thread_writes(display, tabs=10):
    """The file writes the GTK main thread makes while 10 tabs load and then navigate: strace attached to
    the main thread alone (its thread id is the process id) counts every fsync and rename it makes and
    the time spent in them."""
    import re
    import shutil
    import tempfile

    if not shutil.which("strace"):
        print("main-thread writes: strace is not installed")
        return
    trace = Path(tempfile.mkdtemp(prefix="qv-bench-trace-")) / "trace.txt"
    with program_with_pages(display) as (server, home, browser):
        tracer = None
        try:
            tracer = subprocess.Popen(["strace", "-T", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
                                       "-o", str(trace), "-p", str(browser.process.pid)],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)  # attached
            ids = [browser.value("create_tab", {"url": server.url(f"/one.html?{i}")})["id"] for i in range(tabs)]
            for title, path in (("Page One", None), ("Page Two", "/two.html")):
                if path:
                    for i, tab_id in enumerate(ids):
                        browser.value("navigate_tab", {"tabId": tab_id, "url": server.url(f"{path}?{i}")})
                browser.wait_for(lambda: all(not t["loading"] and t["title"] == title
                                             for t in browser.value("get_tabs") if t["id"] in ids),
                                 timeout=60, interval=0.05, what=title)
            time.sleep(0.5)
            tracer.send_signal(signal.SIGINT)  # detaches
            tracer.wait(10)
            browser.quit()
        finally:
            if tracer and tracer.poll() is None:
                tracer.kill()
    calls = [re.match(r"(?:<\.\.\. )?(\w+)(?:\(| resumed>).*<([\d.]+)>$", line) for line in trace.read_text().splitlines()]
    times = [float(m.group(2)) * 1000 for m in calls if m]
    shutil.rmtree(trace.parent, ignore_errors=True)
    print(f"main-thread writes while {tabs} tabs load and navigate: {len(times)} fsync/rename calls on the main "
          f"thread, {sum(times):.1f} ms in them, longest {max(times, default=0):.1f} ms", flush=True)

class _FileServer:
    """A loopback server of one file on disk, sent as fast as the socket takes it."""

    def __init__(self, path):
        import http.server
        import shutil as shutil_module
        import threading

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):  # noqa: N802 (the standard library's name)
                if self.path == "/blank.html":
                    page = b"<!doctype html><title>Blank</title>"
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html")
                    self.send_header("Content-Length", str(len(page)))
                    self.end_headers()
                    self.wfile.write(page)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(path.stat().st_size))
                self.end_headers()
                with open(path, "rb") as source:
                    try:
                        shutil_module.copyfileobj(source, self.wfile, 1 << 20)
                    except (BrokenPipeError, ConnectionResetError):
                        pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/big.bin"
        self.blank = f"http://127.0.0.1:{self.server.server_address[1]}/blank.html"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def bench_download(display, rounds=int(os.environ.get("QV_BENCH_ROUNDS", "3")), megabytes=200):
    """A 200 MB loopback download through the browser (a tab navigated to the file, which the engine
    cannot show) against curl fetching the same file into the same file system in the same run; and
    the main thread's longest stall while the browser downloads."""
    import shutil

    home = Home()
    source = home.root / "source.bin"
    with open(source, "wb") as out:
        for _ in range(megabytes):
            out.write(os.urandom(1 << 20))
    server = _FileServer(source)
    try:
        for round_number in range(rounds):
            target = home.root / "curl.bin"
            begin = time.perf_counter()
            subprocess.run(["curl", "-s", "-o", str(target), server.url], check=True)
            curl_seconds = time.perf_counter() - begin
            target.unlink()

            browser = Browser(display, home)
            probe = None
            try:
                browser.wait_for_chrome()
                browser.wait_tabs_ready()
                tab_id = browser.value("get_tabs")[0]["id"]
                # The first tab shows the New Tab page, which has no web view yet: build one first, so
                # the figure is the download's and not the view's start-up.
                browser.value("navigate_tab", {"tabId": tab_id, "url": server.blank})
                browser.wait_for(lambda: any(t["title"] == "Blank" and not t["loading"] for t in browser.value("get_tabs")),
                                 timeout=30, interval=0.05, what="a blank page")
                time.sleep(0.5)
                probe = MainLoopProbe(browser.socket_path)
                begin = time.perf_counter()
                browser.value("navigate_tab", {"tabId": tab_id, "url": server.url})
                browser.wait_for(lambda: any(d["state"] == "done" for d in browser.value("get_downloads")),
                                 timeout=300, interval=0.05, what="the download done")
                ours = time.perf_counter() - begin
                probe.close()
                stall = stall_figures(probe.between(begin, begin + ours))
                worst = sorted(((rtt, sent - begin) for sent, rtt in probe.rounds if begin <= sent < begin + ours), reverse=True)[:5]
                print("longest pings (ms, at s):", [(round(r), round(at, 2)) for r, at in worst], flush=True)
                print(f"download of {megabytes} MB, round {round_number + 1}: browser {ours:.2f} s "
                      f"({megabytes / ours:.0f} MB/s), curl {curl_seconds:.2f} s ({megabytes / curl_seconds:.0f} MB/s), "
                      f"ratio {ours / curl_seconds:.2f}; main thread longest stall {stall['max']:.1f} ms, "
                      f"p99 {stall['p99']:.1f} ms, pings over 10 ms {stall['over_10ms']} of {stall['pings']}", flush=True)
                browser.value("clear_downloads")
                browser.quit()
            finally:
                if probe and not probe.stopping:
                    probe.close()
                browser.ensure_stopped()
                shutil.rmtree(home.root / "Downloads", ignore_errors=True)
    finally:
        server.close()
        home.cleanup()


BENCHMARKS = {"bridge_round_trip": bench_bridge_round_trip, "first_paint": bench_first_paint,
              "tab_load": bench_tab_load, "main_thread_stall": bench_main_thread_stall,
              "main_thread_writes": bench_main_thread_writes, "startup_memory": bench_startup_memory,
              "find": bench_find,
              "find_steps": lambda display: bench_find_steps(display, program_with_pages, MainLoopProbe),
              "find_responsive": lambda display: bench_find_responsive(display, program_with_pages, MainLoopProbe),
              "history_page": bench_history_page,
              "download": bench_download, "typed_address": bench_typed_address, "key_echo": bench_key_echo,
              "key_echo_load": bench_key_echo_load, "star_press": bench_star_press,
              "chrome_frame_cost": bench_chrome_frame_cost,
              "bookmark_import": bench_bookmark_import, "bookmark_chrome": bench_bookmark_chrome}


def main():
    wanted = sys.argv[1] if len(sys.argv) > 1 else ""
    display = Display()
    try:
        # A benchmark's whole name runs that one alone; a part of a name runs every one it is part of.
        chosen = [wanted] if wanted in BENCHMARKS else [name for name in BENCHMARKS if wanted in name]
        for name in chosen:
            BENCHMARKS[name](display)
    finally:
        display.close()


if __name__ == "__main__":
    main()
