"""The main loop while a very large bookmarks file is imported (see README.md, "Bookmark import")."""

import json
import socket
import statistics
import threading
import time

from harness import Browser, Home
from test_bookmark_scale import html_bookmarks


def export_document(count, folders=50):
    """An export file of `count` bookmarks spread over `folders` two-level folders."""
    entries = [{"url": f"https://site-{i}.example/page/{i}", "title": f"Page number {i}",
                "folder": f"Imported/Group {i % folders}", "added_at": 1_700_000_000_000 + i}
               for i in range(count)]
    return json.dumps({"entries": entries}, indent=2)


class ImportCall:
    """import_bookmarks_from_file on a connection of its own, so that the benchmark's connection keeps
    taking the lateness probe's runs while the import goes on; `answer` and `took` (s) once it answered."""

    def __init__(self, socket_path, path):
        self.answer = None
        self.took = None
        self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.connection.connect(str(socket_path))
        self.thread = threading.Thread(target=self._run, args=(path,), daemon=True)
        self.begin = time.monotonic()
        self.thread.start()

    def _run(self, path):
        line = {"id": 1, "op": "invoke", "window": "main", "command": "import_bookmarks_from_file",
                "args": {"path": str(path)}}
        self.connection.sendall((json.dumps(line) + "\n").encode())
        reader = self.connection.makefile("r", encoding="utf-8")
        while self.answer is None:
            answer = json.loads(reader.readline())
            if answer.get("id") == 1:
                self.took = time.monotonic() - self.begin
                self.answer = answer

    def close(self):
        self.thread.join(1)
        self.connection.close()


def late_runs(runs, begin, end):
    return sorted(late for at, late in runs if begin <= at < end)


def describe(runs):
    if not runs:
        return "no runs"
    return (f"longest {runs[-1]:.1f} ms, p99 {runs[int(len(runs) * 0.99)]:.1f} ms, "
            f"median {statistics.median(runs):.2f} ms, later than 50 ms {sum(1 for late in runs if late > 50)} "
            f"of {len(runs)}")


def import_round(display, round_number, count, page_open, settle, idle, html=False):
    home = Home()
    home.data.mkdir(parents=True, exist_ok=True)
    (home.data / "settings.json").write_text(json.dumps({"bui_complete": True, "show_bookmarks_bar": True}))
    path = home.root / ("bookmarks.html" if html else "bookmarks-export.json")
    path.write_text(html_bookmarks(count, folders=50) if html else export_document(count))
    browser = Browser(display, home)
    call = None
    try:
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        if page_open:
            tab = next(t for t in browser.value("get_tabs") if t["active"])
            browser.value("navigate_tab", {"tabId": tab["id"], "url": "quorvane//bookmarks"})
            time.sleep(1.0)
        browser.request("main_loop_lateness")  # starts the probe
        runs = []  # (monotonic s, late ms)
        # The probe stamps its runs in ms of the program's monotonic clock, which is the benchmark's too.
        take = lambda: runs.extend((at / 1000, late) for at, late in browser.request("main_loop_lateness")["value"])
        time.sleep(1.0)
        take()
        # The same probe with nothing to do first: on a shared machine its lateness is the floor that the
        # import's figures are compared with.
        idle_begin = time.monotonic()
        while time.monotonic() - idle_begin < idle:
            time.sleep(0.1)
            take()
        begin = time.monotonic()
        call = ImportCall(browser.socket_path, path)
        while call.answer is None and time.monotonic() - begin < 300:
            time.sleep(0.1)
            take()
        answered = time.monotonic()
        if call.answer is None or not call.answer.get("ok"):
            raise AssertionError(f"the import failed: {call.answer}")
        # The chromes read the bookmarks again after the import's event; that is part of its cost.
        while time.monotonic() - answered < settle:
            time.sleep(0.1)
            take()
        where = ("the Bookmarks page open" if page_open else "a new tab") + (", HTML file" if html else "")
        print(f"bookmark import of {count:,} entries, {where}, round {round_number}: {call.answer['value']:,} added "
              f"in {call.took:.1f} s; main loop lateness idle before: {describe(late_runs(runs, idle_begin, begin))}; "
              f"during the import: {describe(late_runs(runs, begin, answered))}; "
              f"in the {settle:.0f} s after: {describe(late_runs(runs, answered, answered + settle))}", flush=True)
        browser.quit()
    finally:
        if call is not None:
            call.close()
        browser.ensure_stopped()
        home.cleanup()


def bench_bookmark_import(display, rounds=3, count=300_000, settle=10.0, idle=10.0):
    """Imports a generated export file of `count` bookmarks into a fresh profile by
    import_bookmarks_from_file and reports the import's time and the main loop's lateness (the
    program's own probe: a GLib timeout due every millisecond), during the import and in the seconds
    after it, while the chromes read the bookmarks again, beside its lateness in `idle` seconds before
    the import; once from a new tab, once with the Bookmarks page open in it, and once more from a new
    tab with as many bookmarks in as many folders in an HTML bookmarks file."""
    for page_open, html in ((False, False), (True, False), (False, True)):
        for round_number in range(1, rounds + 1):
            import_round(display, round_number, count, page_open, settle, idle, html)


def flat_export_document(count):
    """An export file of `count` bookmarks all at the top level: the bar's first level and the Bookmarks
    page's first list hold every one of them (about 45 MB for 300,000)."""
    entries = [{"url": f"https://site-{i}.example/page/{i}", "title": f"Page number {i} of the list", "folder": None,
                "added_at": 1_700_000_000_000 + i}
               for i in range(count)]
    return json.dumps({"entries": entries}, indent=2)


def huge_title_document(title_bytes):
    """One bookmark whose title is `title_bytes` long."""
    return json.dumps({"entries": [{"url": "https://huge-title.example/", "title": "T" * title_bytes,
                                    "folder": None, "added_at": 1_700_000_000_000}]})


class ChromeProbe:
    """Asks one window's chrome to evaluate `1` over and over on a connection of its own, and keeps
    each round trip: (monotonic s when sent, s it took). A chrome that is busy answers late."""

    def __init__(self, socket_path, window, longest):
        self.window = window
        self.rounds = []
        self.stopping = False
        self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.connection.connect(str(socket_path))
        self.connection.settimeout(longest)
        self.reader = self.connection.makefile("r", encoding="utf-8")
        self.failure = None
        self.waiting_since = None  # when the question now in flight was sent
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        request_id = 0
        try:
            while not self.stopping:
                request_id += 1
                sent = time.monotonic()
                self.waiting_since = sent
                line = {"id": request_id, "op": "eval", "window": self.window, "script": "1"}
                self.connection.sendall((json.dumps(line) + "\n").encode())
                while True:
                    answer = json.loads(self.reader.readline())
                    if answer.get("id") == request_id:
                        break
                self.rounds.append((sent, time.monotonic() - sent))
                self.waiting_since = None
                time.sleep(0.05)
        except (OSError, ValueError) as failure:  # a timed-out wait: the chrome never answered
            self.failure = failure

    def busy_until(self, since, slow=1.0):
        """When the last round trip that began after `since` and took longer than `slow` s ended
        (`since` when none did); None while one has waited longer than that and still waits."""
        waiting = self.waiting_since
        if self.failure is not None or (waiting is not None and time.monotonic() - waiting > slow):
            return None
        last = since
        for sent, took in self.rounds:
            if sent >= since and took > slow:
                last = max(last, sent + took)
        return last

    def longest_after(self, since):
        return max((took for sent, took in self.rounds if sent >= since), default=0.0)

    def close(self):
        self.stopping = True
        self.thread.join(1)
        self.connection.close()


def chrome_round(display, label, document, windows, settle, longest):
    """Imports `document` into a fresh profile with `windows` windows open (bar shown in each, the
    Bookmarks page open in the first) and prints how long each chrome took to answer again."""
    home = Home()
    home.data.mkdir(parents=True, exist_ok=True)
    (home.data / "settings.json").write_text(json.dumps({"bui_complete": True, "show_bookmarks_bar": True}))
    path = home.root / "bookmarks-export.json"
    path.write_text(document)
    browser = Browser(display, home)
    call = None
    probes = []
    try:
        browser.wait_for_chrome(timeout=120)
        browser.wait_tabs_ready()
        labels = ["main"]
        for _ in range(windows - 1):
            other = browser.value("create_window")
            labels.append(other if isinstance(other, str) else other["label"])
        for window in labels:
            browser.wait_for_chrome(window, timeout=120)
        tab = next(t for t in browser.value("get_tabs") if t["active"])
        browser.value("navigate_tab", {"tabId": tab["id"], "url": "quorvane//bookmarks"})
        time.sleep(2.0)
        probes = [ChromeProbe(browser.socket_path, window, longest) for window in labels]
        time.sleep(2.0)
        begin = time.monotonic()
        call = ImportCall(browser.socket_path, path)
        while call.answer is None and time.monotonic() - begin < longest:
            time.sleep(0.1)
        answered = time.monotonic()
        if call.answer is None or not call.answer.get("ok"):
            raise AssertionError(f"the import failed: {call.answer}")
        # Every chrome has answered quickly for `settle` s in a row, or `longest` s have passed.
        while time.monotonic() - answered < longest:
            ends = [probe.busy_until(begin) for probe in probes]
            if all(end is not None and time.monotonic() - max(end, answered) >= settle for end in ends):
                break
            time.sleep(0.5)
        figures = []
        for probe in probes:
            end = probe.busy_until(begin)
            again = f"> {longest:.0f} s" if end is None else f"{max(0.0, end - answered):.1f} s"
            figures.append(f"{probe.window}: answers again {again} after the import's answer, "
                           f"longest script round trip {probe.longest_after(begin):.2f} s")
        print(f"{label}, {windows} windows: imported {call.answer['value']:,} in {call.took:.1f} s; "
              + "; ".join(figures), flush=True)
        for probe in probes:
            probe.close()
        probes = []
        browser.quit(timeout=120)
    finally:
        for probe in probes:
            probe.close()
        if call is not None:
            call.close()
        browser.ensure_stopped()
        home.cleanup()


def bench_bookmark_chrome(display, rounds=2, count=300_000, settle=10.0, longest=600.0):
    """The chromes after a large import: 300,000 bookmarks at the top level with two windows open,
    and one bookmark with a 5 MB title with four windows open. Each window's chrome is asked to
    evaluate `1` continuously; the figure is the time from the import's answer until every such
    question answers within 1 s again, and the longest wait for an answer."""
    flat = flat_export_document(count)
    huge = huge_title_document(5 * 1024 * 1024)
    print(f"files: {len(flat) / 1e6:.1f} MB of {count:,} bookmarks; {len(huge) / 1e6:.1f} MB of one bookmark", flush=True)
    for round_number in range(1, rounds + 1):
        chrome_round(display, f"{count:,} bookmarks at the top level, round {round_number}", flat, 2, settle, longest)
        chrome_round(display, f"one bookmark with a 5 MB title, round {round_number}", huge, 4, settle, longest)
