"""The main loop while a very large bookmarks file is imported (see README.md, "Bookmark import")."""

import json
import socket
import statistics
import threading
import time

from harness import Browser, Home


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


def import_round(display, round_number, count, page_open, settle, idle):
    home = Home()
    home.data.mkdir(parents=True, exist_ok=True)
    (home.data / "settings.json").write_text(json.dumps({"bui_complete": True, "showBookmarksBar": True}))
    path = home.root / "bookmarks-export.json"
    path.write_text(export_document(count))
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
        where = "the Bookmarks page open" if page_open else "a new tab"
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
    the import; once from a new tab, once with the Bookmarks page open in it."""
    for page_open in (False, True):
        for round_number in range(1, rounds + 1):
            import_round(display, round_number, count, page_open, settle, idle)
