"""Downloads in the real window: links to files on a loopback server clicked with the real pointer,
the toolbar's shelf while a slow 50 MB file arrives, the bytes on disk, a cancel from the Downloads
page, a hostile file name, and a download cut off by quitting."""

import hashlib
import http.server
import json
import os
import random
import shutil
import signal
import socket
import threading
import time
import unittest

from harness import ProgramTestCase, descendants, image_spread

BIG_SIZE = 50 * 1024 * 1024
BIG = random.Random(7).randbytes(BIG_SIZE)


class _Files(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def page(self, name):
        body = ("<!doctype html><title>Get " + name + "</title><body style='margin:0'>"
                "<a id=get href='/file/" + name + "' style='display:block;width:100vw;height:100vh;"
                "background:#0ea5e9;color:white;font:40px sans-serif'>download " + name + "</a></body>").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def file(self, body, chunk, pause, headers=(), hang_after=None):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        for key, value in headers:
            self.send_header(key, value)
        self.end_headers()
        sent = 0
        try:
            while sent < len(body):
                if hang_after is not None and sent >= hang_after:
                    time.sleep(120)
                    return
                self.wfile.write(body[sent:sent + chunk])
                sent += chunk
                time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):  # noqa: N802 (the standard library's name)
        if self.path.startswith("/page/"):
            return self.page(self.path[len("/page/"):])
        name = self.path[len("/file/"):]
        if name == "big.bin":  # about 6 s
            return self.file(BIG, 512 * 1024, 0.06)
        if name == "cancel.bin":  # about 50 s
            return self.file(BIG, 256 * 1024, 0.25)
        if name == "evil":
            return self.file(b"#!/bin/sh\necho gotcha\n", 4096, 0,
                             [("Content-Disposition", 'attachment; filename="../../evil.sh"')])
        if name == "short.bin":  # announces 1 MB, sends 100 KB and closes the connection
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(1024 * 1024))
            self.end_headers()
            self.wfile.write(BIG[:100 * 1024])
            self.wfile.flush()
            self.close_connection = True
            return None
        if name.startswith("cutoff"):  # announces 2,000,000 bytes, sends a quarter and closes
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "2000000")
            if name == "cutoff-close.bin":
                self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(BIG[:500_000])
            self.wfile.flush()
            self.close_connection = True
            return None
        if name.startswith("chunked"):  # a chunked body that ends without its last chunk
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, 300_000, 100_000):
                self.wfile.write(b"%x\r\n" % 100_000 + BIG[start:start + 100_000] + b"\r\n")
            if name == "chunked-mid.bin":  # a chunk that announces more than it brings
                self.wfile.write(b"%x\r\n" % 100_000 + BIG[:1000])
            self.wfile.flush()
            self.close_connection = True
            return None
        if name in ("negative.bin", "huge.bin"):
            length = {"negative.bin": "-5", "huge.bin": "99999999999999999999999"}[name]
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", length)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(BIG[:1000])
            self.wfile.flush()
            self.close_connection = True
            return None
        if name == "empty.bin":
            return self.file(b"", 1, 0)
        if name == "unsized.bin":  # no length: the body ends when the connection closes
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(BIG[:300 * 1024])
            self.close_connection = True
            return None
        if name == "cut.bin":
            return self.file(BIG, 256 * 1024, 0.05, hang_after=2 * 1024 * 1024)
        self.send_error(404)


class DownloadTestCase(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Files)
        cls.server.daemon_threads = True
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        super().tearDownClass()

    def url(self, path):
        return f"http://127.0.0.1:{self.server.server_address[1]}{path}"

    def start(self):
        browser = super().start()
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        return browser

    def chrome(self, browser, script):
        answer = browser.eval(script)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def window_id(self):
        """The program's window on the display (GTK also keeps a 1x1 window of the same name)."""
        def width(candidate):
            geometry = self.display.xdotool("getwindowgeometry", "--shell", candidate)
            return int(dict(line.split("=") for line in geometry.split())["WIDTH"])
        return max(self.display.wait_shown("^Quorvane$"), key=width)

    def click_page_link(self, browser, name):
        """Opens the page whose whole area is a link to the file `name`, and clicks it for real."""
        browser.wait_for_chrome()
        tab_id = browser.wait_tabs_ready()[0]["id"]
        browser.value("activate_tab", {"tabId": tab_id})
        browser.value("navigate_tab", {"tabId": tab_id, "url": self.url("/page/" + name)})
        browser.wait_for(lambda: any(t["title"] == "Get " + name and not t["loading"] for t in browser.value("get_tabs")),
                         what=f"the page of {name}")
        # A person clicks what they see: the page has drawn a frame and is shown.
        browser.wait_page_drawn(tab_id)
        time.sleep(0.5)
        window_id = self.window_id()
        self.display.xdotool("windowactivate", "--sync", window_id)
        self.display.xdotool("mousemove", "--window", window_id, "600", "500", "click", "1")

    def click_chrome(self, browser, selector):
        box = self.chrome(browser, f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
                                   ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        self.display.xdotool("mousemove", "--window", self.window_id(), str(int(box[0])), str(int(box[1])), "click", "1")

    def record(self, browser, file_name):
        return next((d for d in browser.value("get_downloads") if d["fileName"] == file_name), None)

    def wait_record(self, browser, file_name, predicate, what, timeout=60):
        return browser.wait_for(lambda: (lambda d: d if d and predicate(d) else None)(self.record(browser, file_name)),
                                timeout=timeout, interval=0.2, what=what)

    def shot(self, name):
        path = self.home.root / name
        time.sleep(1.5)
        self.display.screenshot(path)
        keep = os.environ.get("QUORVANE_KEEP_SHOTS")
        if keep:
            shutil.copy(path, os.path.join(keep, name))
        self.assertGreater(image_spread(path), 0.01)
        return path

    @property
    def folder(self):
        return self.home.root / "Downloads"


class Downloads(DownloadTestCase):
    def test_files_arrive_whole_cancel_leaves_nothing_and_hostile_names_stay_inside(self):
        browser = self.start()

        # A slow 50 MB file: the shelf shows it with a rising size and bar, then done.
        self.click_page_link(browser, "big.bin")
        detail = ".dl-chip .dl-chip-detail"
        first = browser.wait_for(lambda: self.chrome(browser, f"document.querySelector('{detail}')?.textContent?.includes(' of ') && document.querySelector('{detail}').textContent"),
                                 what="the chip's received size")
        bar = lambda: self.chrome(browser, "parseFloat(document.querySelector('.dl-chip-bar-fill')?.style.width || '0')")
        width = bar()
        self.shot("download-running.png")
        browser.wait_for(lambda: bar() > width, what="the bar rising")
        self.assertNotEqual(self.chrome(browser, f"document.querySelector('{detail}').textContent"), first)
        done = self.wait_record(browser, "big.bin", lambda d: d["state"] == "done", "big.bin done")
        self.assertEqual(done["received"], BIG_SIZE)
        browser.wait_for(lambda: self.chrome(browser, f"document.querySelector('{detail}')?.textContent") == "Done",
                         what="the chip saying Done")
        self.shot("download-done.png")
        self.assertEqual(done["path"], str(self.folder / "big.bin"))
        self.assertEqual(hashlib.sha256((self.folder / "big.bin").read_bytes()).hexdigest(),
                         hashlib.sha256(BIG).hexdigest())

        # A second, slower download cancelled midway from the Downloads page.
        self.click_page_link(browser, "cancel.bin")
        self.wait_record(browser, "cancel.bin", lambda d: (d["received"] or 0) > 1024 * 1024, "cancel.bin under way")
        partial = self.folder / "cancel.bin"
        on_page = lambda: any(t["url"] == "quorvane//downloads" and t["active"] for t in browser.value("get_tabs"))

        def click_chip():
            if not on_page():
                self.click_chrome(browser, ".dl-chip")
                time.sleep(1)
            return on_page()
        browser.wait_for(click_chip, timeout=30, what="the Downloads page opened from the chip")
        cancel = "button[aria-label='Cancel cancel.bin']"
        browser.wait_for(lambda: self.chrome(browser, f"!!document.querySelector(\"{cancel}\")"), what="the cancel button")
        self.click_chrome(browser, cancel)
        self.wait_record(browser, "cancel.bin", lambda d: d["state"] == "cancelled", "cancel.bin cancelled")
        browser.wait_for(lambda: not partial.exists(), what="the partial file gone")

        # A hostile name from the server lands inside the folder under a safe name.
        self.click_page_link(browser, "evil")
        evil = self.wait_record(browser, "evil.sh", lambda d: d["state"] == "done", "evil.sh done")
        self.assertEqual(evil["path"], str(self.folder / "evil.sh"))
        self.assertEqual((self.folder / "evil.sh").read_text(), "#!/bin/sh\necho gotcha\n")
        self.assertFalse((self.home.root.parent / "evil.sh").exists())
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), ["big.bin", "evil.sh"])

        # The Downloads page lists all three with the actions of their states.
        pages = [t for t in browser.value("get_tabs") if t["url"] == "quorvane//downloads"]
        browser.value("activate_tab", {"tabId": pages[0]["id"]})
        labels = browser.wait_for(lambda: (lambda found: found if len(found) >= 8 else None)(self.chrome(
            browser, "[...document.querySelectorAll('.dl-row button')].map((b) => b.getAttribute('aria-label') || b.textContent)")),
            what="the Downloads page's rows")
        for label in ("Show big.bin in folder", "Retry cancel.bin", "Show evil.sh in folder", "Remove cancel.bin from this list"):
            self.assertIn(label, labels)
        self.assertNotIn("Cancel big.bin", labels)
        self.shot("downloads-page.png")
        self.assertEqual(browser.quit(), 0)
        saved = self.home.read_json("downloads.json")
        self.assertEqual([d["state"] for d in saved["items"]], ["done", "cancelled", "done"])

    def test_bad_transfers_end_in_records_with_a_clear_state(self):
        browser = self.start()
        tab_id = browser.value("get_tabs")[0]["id"]
        for name in ("short.bin", "empty.bin", "unsized.bin"):
            browser.value("navigate_tab", {"tabId": tab_id, "url": self.url("/file/" + name)})
            self.wait_record(browser, name, lambda d: d["state"] != "running", f"{name} ended")
        short = self.record(browser, "short.bin")
        self.assertEqual((short["state"], short["failure"]), ("failed", "the connection was lost"), short)
        empty = self.record(browser, "empty.bin")
        self.assertEqual((empty["state"], empty["received"]), ("done", 0), empty)
        self.assertEqual((self.folder / "empty.bin").read_bytes(), b"")
        unsized = self.record(browser, "unsized.bin")
        self.assertEqual((unsized["state"], unsized["received"], unsized["total"]), ("done", 300 * 1024, None), unsized)
        self.assertEqual((self.folder / "unsized.bin").read_bytes(), BIG[:300 * 1024])
        self.assertEqual(browser.quit(), 0)

    def test_a_cut_off_body_fails_and_leaves_no_file(self):
        browser = self.start()
        tab_id = browser.value("get_tabs")[0]["id"]
        # A chunked body cut exactly between two chunks reads to the engine as a whole one: it cannot
        # be told, and ends done.
        names = ("cutoff.bin", "cutoff-close.bin", "chunked-mid.bin")
        for name in names:
            browser.value("navigate_tab", {"tabId": tab_id, "url": self.url("/file/" + name)})
            self.wait_record(browser, name, lambda d: d["state"] != "running", f"{name} ended")
        for name in names:
            record = self.record(browser, name)
            self.assertEqual((record["state"], record["failure"]), ("failed", "the connection was lost"), record)
        browser.wait_for(lambda: not any(self.folder.iterdir()), what="no file left of the cut-off downloads")
        # The length reached the record when a progress tick saw the download before the engine
        # reported the failure; a failure reported first leaves it unknown.
        self.assertIn(self.record(browser, "cutoff.bin")["total"], (2_000_000, None))
        self.assertEqual(browser.quit(), 0)

    def test_the_downloads_page_shows_a_running_and_a_failed_row_with_only_what_works(self):
        browser = self.start()
        tab_id = browser.value("get_tabs")[0]["id"]
        browser.value("navigate_tab", {"tabId": tab_id, "url": self.url("/file/cutoff.bin")})
        self.wait_record(browser, "cutoff.bin", lambda d: d["state"] == "failed", "cutoff.bin failed")
        self.click_page_link(browser, "cancel.bin")
        self.wait_record(browser, "cancel.bin", lambda d: (d["received"] or 0) > 0, "cancel.bin under way")
        browser.value("create_tab", {"url": "quorvane//downloads"})
        rows = browser.wait_for(lambda: (lambda found: found if len(found) == 2 and "left" in found[0] else None)(self.chrome(
            browser, "[...document.querySelectorAll('.dl-row')].map((row) => row.textContent)")),
            what="a running and a failed row, the running one with its time left")
        self.assertIn("the connection was lost", rows[1])
        labels = self.chrome(browser, "[...document.querySelectorAll('.dl-row button')].map((b) => b.getAttribute('aria-label'))")
        self.assertEqual(sorted(label for label in labels if label), sorted([
            "Cancel cancel.bin", "Remove cancel.bin from this list", "Retry cutoff.bin", "Remove cutoff.bin from this list"]))
        self.shot("downloads-running-and-failed.png")
        self.click_chrome(browser, "button[aria-label='Cancel cancel.bin']")
        self.wait_record(browser, "cancel.bin", lambda d: d["state"] == "cancelled", "cancel.bin cancelled")
        self.assertEqual(browser.quit(), 0)

    def test_impossible_lengths_count_as_unknown(self):
        browser = self.start()
        tab_id = browser.value("get_tabs")[0]["id"]
        for name in ("negative.bin", "huge.bin"):
            browser.value("navigate_tab", {"tabId": tab_id, "url": self.url("/file/" + name)})
            record = self.wait_record(browser, name, lambda d: d["state"] != "running", f"{name} ended")
            self.assertIsNone(record["total"], record)
            if record["state"] == "done":
                self.assertEqual(record["received"], (self.folder / name).stat().st_size, record)
        self.assertEqual(browser.quit(), 0)

    def test_the_folder_picker_opens_and_a_dismissal_keeps_the_setting(self):
        browser = self.start()
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        connection.connect(str(browser.socket_path))
        reader = connection.makefile("r", encoding="utf-8")
        answer = {}

        def pick():
            request = {"id": 1, "op": "invoke", "window": "main", "command": "pick_download_dir", "args": {}}
            connection.sendall((json.dumps(request) + "\n").encode())
            answer.update(json.loads(reader.readline()))
        asking = threading.Thread(target=pick)
        asking.start()
        browser.wait_for(lambda: len(self.display.xdotool("search", "--onlyvisible", "--name", "^quorvane$").split()) > 0,
                         what="the folder picker")
        self.shot("folder-picker.png")
        self.display.xdotool("key", "Escape")
        asking.join(10)
        connection.close()
        self.assertEqual((answer.get("ok"), answer.get("value")), (True, None), answer)
        self.assertEqual(browser.quit(), 0)

    def test_a_download_cut_off_by_quitting_shows_as_interrupted_after_a_restart(self):
        browser = self.start()
        self.click_page_link(browser, "cut.bin")
        self.wait_record(browser, "cut.bin", lambda d: (d["received"] or 0) > 0, "cut.bin under way")
        self.assertEqual(browser.quit(), 0)

        again = self.start()
        record = self.record(again, "cut.bin")
        self.assertEqual(record["state"], "failed")
        self.assertEqual(record["failure"], "the transfer was interrupted")
        again.value("create_tab", {"url": "quorvane//downloads"})
        browser_text = again.wait_for(lambda: self.chrome(again, "document.querySelector('.dl-failure')?.textContent"),
                                      what="the failure text on the Downloads page")
        self.assertEqual(browser_text, "the transfer was interrupted")
        self.shot("downloads-interrupted.png")
        self.assertEqual(again.quit(), 0)


if __name__ == "__main__":
    unittest.main()


class DownloadsAfterACrash(DownloadTestCase):
    def test_a_whole_tree_kill_mid_download_leaves_nothing_after_the_next_start(self):
        browser = self.start()
        self.click_page_link(browser, "cut.bin")
        self.wait_record(browser, "cut.bin", lambda d: (d["received"] or 0) > 0, "cut.bin under way")
        # The program and its web processes die together, as in a power cut.
        tree = descendants(browser.process.pid)
        browser.kill(signal.SIGKILL)
        for pid in tree[1:]:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        browser.wait(10)
        left = sorted(p.name for p in self.folder.iterdir())
        self.assertTrue(left, "the engine leaves its files of the transfer behind")

        again = self.start()
        record = again.wait_for(lambda: (lambda d: d if d and d["path"] == "" else None)(self.record(again, "cut.bin")),
                                what="the record without a path")
        self.assertEqual((record["state"], record["failure"]), ("failed", "the transfer was interrupted"), record)
        again.wait_for(lambda: not any(self.folder.iterdir()), what=f"no file left of {left}")
        self.assertEqual(again.quit(), 0)
        self.assertEqual(self.home.read_json("downloads.json")["items"][0]["path"], "")
