"""Waits and bounds in the real program: file dialogs left open hold none of the command workers, a
very large bookmark import is read and merged on a worker, and a private window leaves nothing in the
window-state file."""

import json
import statistics
import subprocess
import time
import unittest

from harness import ProgramTestCase, wait_until

OPEN_DIALOGS = 8


def export_document(count, folders=50):
    """An export file of `count` bookmarks spread over `folders` two-level folders."""
    entries = [{"url": f"https://site-{i}.example/page/{i}", "title": f"Page number {i}",
                "folder": f"Imported/Group {i % folders}", "added_at": 1_700_000_000_000 + i}
               for i in range(count)]
    return json.dumps({"entries": entries}, indent=2)


class WaitsAndBounds(ProgramTestCase):
    def started(self):
        browser = self.start()
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        return browser

    def visible_windows(self):
        try:
            return self.display.xdotool("search", "--onlyvisible", "--name", ".*").split()
        except subprocess.CalledProcessError:
            return []

    def test_tab_commands_answer_while_eight_file_dialogs_are_open(self):
        browser = self.started()
        before = len(self.visible_windows())
        # Dialogs a person has not answered yet: their calls stay open.
        for _ in range(OPEN_DIALOGS):
            line = {"id": browser.next_id, "op": "invoke", "window": "main", "command": "pick_bookmarks_export_path",
                    "args": {}}
            browser.next_id += 1
            browser.connection.sendall((json.dumps(line) + "\n").encode())
        wait_until(lambda: len(self.visible_windows()) >= before + OPEN_DIALOGS, "eight file dialogs on the display")

        times = []
        for i in range(6):
            begin = time.monotonic()
            answer = browser.invoke("create_tab", {"url": "quorvane//newtab"})
            times.append(time.monotonic() - begin)
            self.assertTrue(answer["ok"], answer)
            begin = time.monotonic()
            self.assertTrue(browser.invoke("get_tabs")["ok"])
            times.append(time.monotonic() - begin)
        print(f"\ntab commands with {OPEN_DIALOGS} dialogs open: median {statistics.median(times) * 1000:.1f} ms, "
              f"longest {max(times) * 1000:.1f} ms", flush=True)
        self.assertLess(statistics.median(times), 0.1)
        self.assertEqual(len(browser.value("get_tabs")), 7)
        self.assertEqual(browser.quit(), 0)

    def test_a_300000_bookmark_import_is_taken_whole(self):
        # The main loop's lateness is printed, not judged: it is a speed figure, which on a shared machine
        # moves with its load; bench/run.py bookmark_import measures it against its target.
        path = self.home.root / "bookmarks-export.json"
        path.write_text(export_document(300_000))
        browser = self.started()
        browser.request("main_loop_lateness")  # starts the probe
        time.sleep(0.5)
        browser.request("main_loop_lateness")  # the runs before the import are not counted

        begin = time.monotonic()
        answer = browser.request("invoke", timeout=180, window="main", command="import_bookmarks_from_file",
                                 args={"path": str(path)})
        took = time.monotonic() - begin
        self.assertTrue(answer["ok"], answer)
        self.assertEqual(answer["value"], 300_000)
        # The chrome reads the whole list again after the import's event; its answer is too large for the
        # reply channel and is fetched from the application's scheme instead.
        count = browser.eval("window.__QUORVANE__.invoke('get_bookmarks').then((list) => "
                             "[list.length, list[0].url, list[299999].title])")
        self.assertEqual(count["value"], [300_000, "https://site-0.example/page/0", "Page number 299999"], count)
        runs = browser.request("main_loop_lateness")["value"]
        worst = max(late for _, late in runs)
        print(f"\nimport of 300,000 bookmarks: {took:.1f} s; main loop lateness meanwhile and while the chrome "
              f"read them: longest {worst:.1f} ms, median {statistics.median(late for _, late in runs):.2f} ms "
              f"over {len(runs)} runs", flush=True)
        self.assertEqual(browser.quit(), 0)
        self.assertEqual(len(self.home.read_json("bookmarks.json")["items"]), 300_000)

    def test_a_private_window_leaves_nothing_in_the_window_state_file(self):
        browser = self.started()
        label = browser.value("create_private_window")
        browser.wait_for(lambda: browser.windows().get(label, {}).get("visible"), what="the private window")
        self.assertEqual(browser.quit(), 0)
        states = self.home.read_json(".window-state.json")
        self.assertIn("main", states)
        self.assertNotIn(label, states)


if __name__ == "__main__":
    unittest.main()
