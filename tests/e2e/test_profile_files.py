"""Damaged profile files and killed runs: the program always starts, keeps what it could not read, and
never loses a change that had time to reach the disk.

The kill test's seed is printed; run it again with QUORVANE_KILL_SEED=<seed> (and QUORVANE_KILLS=<n>)."""

import json
import os
import random
import signal
import threading
import time
import unittest

from harness import Browser, LoopbackTestCase, ProgramTestCase

# The profile files, each with a document whose shape its reader refuses.
WRONG_TYPE = {
    "settings.json": '{"default_zoom": "large"}',
    "bookmarks.json": '{"next_id": 3, "items": {"id": 1}}',
    "history.json": '{"entries": "none"}',
    "closed.json": '{"items": [{"url": 5}]}',
    "downloads.json": '{"next_id": -1, "items": []}',
    "run.json": '{"outcome": 1}',
    "permissions.json": '{"sites": []}',
    ".window-state.json": '[{"width": 800}]',
    "session.json": '{"windows": {"tabs": []}}',
}
GOOD = {
    "settings.json": '{"bui_complete": true, "search_engine": "google"}',
    "bookmarks.json": '{"next_id": 2, "items": [{"id": 1, "url": "https://a.example/", "title": "A"}]}',
    "history.json": '{"entries": [{"url": "https://a.example/", "title": "A", "visited_at": 1}]}',
    "closed.json": '{"items": [{"url": "https://a.example/", "title": "A", "index": 0, "closed_at": 1}]}',
    "downloads.json": '{"next_id": 0, "items": []}',
    "run.json": '{"outcome": "clean", "version": null, "started_version": "1.0.0-preview.9"}',
    "permissions.json": '{"sites": {}}',
    ".window-state.json": '{"main": {"width": 900, "height": 700, "maximized": false}}',
    "session.json": '{"windows": [{"tabs": [{"url": "https://a.example/"}]}]}',
}
# Files this run writes (and so must move aside first); the others have no writer yet and stay as found.
REWRITTEN = {"settings.json", "bookmarks.json", "history.json", "closed.json", "run.json", ".window-state.json",
             "session.json"}


def damage(path, kind, name, rng):
    """Puts a damaged `name` at `path`; answers the bytes written, or None for a folder."""
    if path.exists():
        path.unlink()  # the home's own settings
    if kind == "folder":
        (path / "inside").mkdir(parents=True)
        return None
    data = {
        "truncated": GOOD[name][: len(GOOD[name]) // 2].encode(),
        "random": rng.randbytes(48),
        "empty": b"",
        "wrong type": WRONG_TYPE[name].encode(),
        "unreadable": GOOD[name].encode(),
    }[kind]
    path.write_bytes(data)
    if kind == "unreadable":
        path.chmod(0)
    return data


class DamagedProfileFiles(LoopbackTestCase):
    def run_with_every_file_damaged(self, kind):
        """Damages all nine files at once (each one's reading is independent), starts, makes a change to
        every section that has a writer, quits, and checks each file."""
        rng = random.Random(kind)
        data = self.home.data
        found = {name: damage(data / name, kind, name, rng) for name in GOOD}

        browser = self.start()
        self.assertEqual(browser.value("previous_run"), {"outcome": "unknown", "version": None})
        self.assertEqual(browser.value("get_bookmarks"), [])
        self.assertEqual(browser.value("get_history"), [])
        self.assertEqual(browser.value("get_closed_tabs"), [])
        settings = browser.value("get_browser_settings")
        self.assertEqual((settings["defaultZoom"], settings["homepage"]), (1.0, None))

        one = self.server.url("/one.html")
        browser.value("add_bookmark", {"url": one, "title": "One"})
        tab_id = browser.value("create_tab", {"url": one})["id"]
        browser.wait_for(lambda: any(t["id"] == tab_id and not t["loading"] and t["title"] == "Page One"
                                     for t in browser.value("get_tabs")), what="the page")
        browser.value("close_tab", {"tabId": tab_id})
        self.assertEqual(browser.quit(), 0)
        self.assertNotIn("terminate called", browser.stderr())

        for name, original in found.items():
            with self.subTest(file=name):
                aside = sorted(p for p in data.iterdir() if p.name.startswith(name + ".corrupt-"))
                if name in REWRITTEN:
                    self.assertEqual(len(aside), 1, f"{name} was not kept aside")
                    self.assertEqual(None if aside[0].is_dir() else aside[0].read_bytes(), original)
                    self.assertIsInstance(json.loads((data / name).read_text()), dict)
                else:
                    self.assertEqual(aside, [])
                    kept = data / name
                    self.assertEqual(None if kept.is_dir() else kept.read_bytes(), original)
        self.assertEqual([b["url"] for b in self.home.read_json("bookmarks.json")["items"]], [one])
        self.assertEqual(self.home.read_json("run.json")["outcome"], "clean")

    def test_truncated_files(self):
        self.run_with_every_file_damaged("truncated")

    def test_random_bytes(self):
        self.run_with_every_file_damaged("random")

    def test_empty_files(self):
        self.run_with_every_file_damaged("empty")

    def test_folders_in_place_of_files(self):
        self.run_with_every_file_damaged("folder")

    def test_documents_of_the_wrong_shape(self):
        self.run_with_every_file_damaged("wrong type")

    def test_files_without_read_access(self):
        if os.geteuid() == 0:
            self.skipTest("root reads a file whatever its mode; the folder case covers a file that cannot be read")
        self.run_with_every_file_damaged("unreadable")


class KilledRuns(ProgramTestCase):
    """Streams of changes through the automation socket, each ended by a SIGKILL at a random moment; the
    next start must come up with every change that was acknowledged before the kill, and must leave no
    temporary file of a write the kill cut short."""

    TEMPORARY_GONE = 3.0  # seconds: a write of the new run may hold a temporary file this long at most

    def test_random_kills_during_streams_of_changes(self):
        seed = int(os.environ.get("QUORVANE_KILL_SEED", time.time_ns() % 1_000_000))
        kills = int(os.environ.get("QUORVANE_KILLS", 100))
        print(f"\nkill test seed {seed} ({kills} kills); replay with QUORVANE_KILL_SEED={seed}", flush=True)
        rng = random.Random(seed)
        # [value, acknowledged at or None, round] of every bookmark and homepage sent, in order
        bookmarks, homepages = [], []

        browser = self.start()
        for round_number in range(kills + 1):
            if round_number > 0:
                with self.subTest(round=round_number, seed=seed):
                    self.check_after_kill(browser, bookmarks, homepages)
            else:
                browser.value("previous_run")  # the start is set up (its run record written) before the kill
            if round_number == kills:
                break
            kill_at = time.monotonic() + rng.uniform(0.05, 0.8)
            killer = threading.Timer(kill_at - time.monotonic(), browser.kill, (signal.SIGKILL,))
            killer.start()
            n = 0
            try:
                while True:
                    # A burst of calls in flight at once, as a busy chrome sends them: their answers may
                    # share one write of the file.
                    calls = []
                    for _ in range(7):
                        n += 1
                        sent = [f"https://r{round_number}-{n}.example/", None, round_number]
                        bookmarks.append(sent)
                        calls.append(("add_bookmark", {"url": sent[0], "title": f"{round_number}.{n}"}, sent))
                    sent = [f"https://home-{round_number}-{n}.example/", None, round_number]
                    homepages.append(sent)
                    calls.append(("set_homepage", {"homepage": sent[0]}, sent))
                    self.send_burst(browser, calls)
            except (ConnectionError, OSError, json.JSONDecodeError):
                pass
            killer.join()
            browser.wait(10)
            for name in ("settings.json", "bookmarks.json", "session.json", "run.json"):
                if (self.home.data / name).exists():
                    with self.subTest(round=round_number, file=name, seed=seed):
                        self.assertIsInstance(self.home.read_json(name), dict)
            browser = self.start()
        present = {b["url"] for b in browser.value("get_bookmarks")}
        lost = [url for url, when, _ in bookmarks if when is not None and url not in present]
        print(f"{sum(1 for b in bookmarks if b[1] is not None)} bookmarks acknowledged, {len(lost)} lost to kills",
              flush=True)
        self.assertEqual(lost, [], "acknowledged bookmarks lost by a kill")
        self.assertEqual(browser.quit(), 0)

    def send_burst(self, browser, calls):
        """Sends every call before reading any answer; marks each entry with the time of its answer."""
        waiting, lines = {}, []
        for command, args, entry in calls:
            waiting[browser.next_id] = entry
            lines.append(json.dumps({"id": browser.next_id, "op": "invoke", "window": "main", "command": command,
                                     "args": args}))
            browser.next_id += 1
        browser.connection.settimeout(30)
        browser.connection.sendall(("\n".join(lines) + "\n").encode())
        while waiting:
            line = browser.reader.readline()
            if not line:
                raise ConnectionError("the automation socket closed")
            answer = json.loads(line)
            entry = waiting.pop(answer.get("id"), None)
            if entry is not None:
                self.assertTrue(answer["ok"], answer)
                entry[1] = time.monotonic()

    def check_after_kill(self, browser, bookmarks, homepages):
        self.assertEqual(browser.value("previous_run")["outcome"], "unclean")
        present = {b["url"] for b in browser.value("get_bookmarks")}
        lost = [url for url, when, _ in bookmarks if when is not None and url not in present]
        self.assertEqual(lost, [], "acknowledged bookmarks lost by a kill")
        # The homepage is the last one acknowledged, or one sent after it.
        last = max((i for i, entry in enumerate(homepages) if entry[1] is not None), default=None)
        if last is not None:
            candidates = {entry[0] for entry in homepages[last:]}
            self.assertIn(browser.value("get_browser_settings")["homepage"], candidates)
        # A temporary file of this run's own writes lasts one write; one the kill left would stay.
        deadline = time.monotonic() + self.TEMPORARY_GONE
        while (left := sorted(p.name for p in self.home.data.glob("*.tmp"))) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(left, [], "temporary files left by the killed run")

if __name__ == "__main__":
    unittest.main()
