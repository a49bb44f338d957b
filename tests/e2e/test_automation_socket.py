"""The test socket stays up and keeps serving whatever a peer sends or fails to read."""

import json
import os
import socket
import subprocess
import time
import unittest

from harness import EXECUTABLE, Browser, Display, Home, SharedRunTestCase


class Peer:
    """A raw connection to the socket that sends bytes as given."""

    def __init__(self, path):
        self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.connection.connect(str(path))
        self.buffer = b""

    def send(self, data):
        self.connection.sendall(data if isinstance(data, bytes) else data.encode())

    def answer(self, timeout=30):
        self.connection.settimeout(timeout)
        while b"\n" not in self.buffer:
            chunk = self.connection.recv(1 << 20)
            if not chunk:
                raise ConnectionError("the socket closed")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def close(self):
        self.connection.close()


class BadRequests(SharedRunTestCase):
    def setUp(self):
        self.peer = Peer(self.browser.socket_path)

    def tearDown(self):
        self.peer.close()

    def still_serves(self):
        self.peer.send('{"id":99,"op":"windows"}\n')
        answer = self.peer.answer()
        self.assertEqual(answer["id"], 99)
        self.assertTrue(answer["value"][0]["visible"])

    def test_members_of_the_wrong_type_get_an_error_answer(self):
        cases = [
            ({"id": 1, "op": 5}, "`op`: invalid type: integer `5`, expected a string"),
            ({"id": 2}, "missing field `op`"),
            ({"id": 3, "op": "invoke", "command": ["get_tabs"]}, "`command`: invalid type: sequence, expected a string"),
            ({"id": 4, "op": "invoke", "command": "get_tabs", "window": None},
             "`window`: invalid type: null, expected a string"),
            ({"id": 5, "op": "eval", "script": {"a": 1}}, "`script`: invalid type: map, expected a string"),
            ({"id": 6, "op": "eval_tab", "tab": 1, "script": "1"}, "`tab`: invalid type: integer `1`, expected a string"),
            ({"id": 7, "op": "launch"}, "unknown op: launch"),
            ({"id": 9, "op": "next_dialog", "answer": 3}, "`answer`: invalid type: integer `3`, expected a string"),
            ({"id": 10, "op": "choose_menu_item", "label": "Copy"}, "no menu is open"),
            ({"id": 11, "op": "choose_menu_item"}, "missing field `label`"),
        ]
        for request, error in cases:
            self.peer.send(json.dumps(request) + "\n")
            self.assertEqual(self.peer.answer(), {"id": request["id"], "ok": False, "error": error})
        self.peer.send('{"id":12,"op":"menu"}\n')
        self.assertEqual(self.peer.answer(), {"id": 12, "ok": True, "value": None})
        self.still_serves()

    def test_lines_that_are_no_request_keep_the_connection_open(self):
        deep = 100_000
        lines = [
            b'{"id":1,"op":"invoke","command":"get_tabs","args":' + b"[" * deep + b"]" * deep + b"}\n",
            b"[" * deep + b"\n",
            b'{"id":2,"op":"windows","note":"\xff\xfe"}\n',
            b"\xc0\xaf\n",
            b"[1,2]\n",
            b"\n",
        ]
        for line in lines:
            self.peer.send(line)
            answer = self.peer.answer()
            self.assertIsNone(answer["id"], line[:60])
            self.assertFalse(answer["ok"])
        self.peer.send(lines[0])
        self.assertEqual(self.peer.answer()["error"], "nesting deeper than 512 levels")
        self.still_serves()

    def test_a_huge_bad_value_is_cut_in_the_answer(self):
        huge = "x" * (10 << 20)
        cut = "x" * 1024 + "\u2026"
        cases = [
            ("set_search_engine", {"engine": huge}, f"unknown search engine `{cut}`"),
            ("zoom_window", {"direction": huge},
             f"invalid args `direction` for command `zoom_window`: unknown variant `{cut}`, expected one of `in`, `out`, `reset`"),
            ("remove_bookmark", {"id": huge},
             f'invalid args `id` for command `remove_bookmark`: invalid type: string "{cut}", expected u64'),
            ("close_tab", {"tabId": huge}, f"unknown tab id: {cut}"),
            (huge, {}, f"Command {cut} not found"),
        ]
        for command, args, error in cases:
            self.peer.send(json.dumps({"id": 1, "op": "invoke", "command": command, "args": args}) + "\n")
            self.assertEqual(self.peer.answer(), {"id": 1, "ok": False, "error": error})
        # Values under the limit are quoted whole, as before.
        self.peer.send(json.dumps({"id": 2, "op": "invoke", "command": "set_search_engine", "args": {"engine": "x" * 1024}}) + "\n")
        self.assertEqual(self.peer.answer()["error"], f"unknown search engine `{'x' * 1024}`")
        self.still_serves()

    def test_a_peer_that_stops_reading_holds_up_no_one_and_is_dropped(self):
        big = json.dumps({"id": 1, "op": "eval", "script": "'x'.repeat(4 * 1024 * 1024)"}) + "\n"
        for _ in range(3):
            self.peer.send(big)
        time.sleep(1)
        other = Peer(self.browser.socket_path)
        try:
            begun = time.monotonic()
            other.send('{"id":5,"op":"windows"}\n')
            self.assertEqual(other.answer(timeout=10)["id"], 5)
            self.assertLess(time.monotonic() - begun, 2)
            # More than the connection may keep unsent: it is dropped, the other one stays. The peer
            # reads nothing until then: a peer that keeps up with the answers is rightly kept.
            for _ in range(20):
                self.peer.send(big)
            self.browser.wait_for(lambda: "automation connection that stopped reading" in self.browser.stderr(),
                                  timeout=60, interval=0.2, what="the connection dropped")
            self.peer.connection.settimeout(60)
            received = 0
            while chunk := self.peer.connection.recv(1 << 20):
                received += len(chunk)
            self.assertLess(received, 23 * (4 << 20))
            other.send('{"id":6,"op":"windows"}\n')
            self.assertEqual(other.answer(timeout=10)["id"], 6)
        finally:
            other.close()
        self.assertIn("automation connection that stopped reading", self.browser.stderr())


class ChromeCallsOfTheWrongShape(SharedRunTestCase):
    def test_a_call_whose_members_are_not_text_is_dropped_and_the_program_stays(self):
        for call in ("{key: 5, name: 'get_tabs', args: {}}", "{key: 'k', name: ['get_tabs']}",
                     "{key: null, name: null}", "[1, 2]"):
            answer = self.browser.eval(
                "Promise.race([window.webkit.messageHandlers.quorvane.postMessage(JSON.stringify(" + call + "))"
                ".then((v) => 'answered', () => 'refused'),"
                " new Promise((done) => setTimeout(() => done('no answer'), 500))])")
            self.assertTrue(answer["ok"], (call, answer))
            self.assertIsNone(self.browser.process.poll(), call)
        self.assertTrue(self.browser.windows()["main"]["visible"])


class LongAddresses(SharedRunTestCase):
    def test_an_address_over_2_mib_is_refused_and_one_under_it_stalls_nothing(self):
        too_long = "http://127.0.0.1:9/" + "a" * (2 << 20)
        begun = time.monotonic()
        answer = self.browser.invoke("create_tab", {"url": too_long})
        self.assertLess(time.monotonic() - begun, 2)
        self.assertEqual(answer["error"], f"address too long: {len(too_long)} bytes (at most 2097152)")

        # While a long address opens, the main loop keeps answering another connection.
        other = Peer(self.browser.socket_path)
        other.send('{"id":1,"op":"windows"}\n')
        other.answer()
        long_host = "http://" + "a" * ((2 << 20) - 40) + ".example/"
        self.browser.connection.sendall((json.dumps({"id": 500, "op": "invoke", "window": "main",
                                                     "command": "create_tab", "args": {"url": long_host}}) + "\n").encode())
        slowest = 0
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            sent = time.monotonic()
            other.send('{"id":2,"op":"windows"}\n')
            other.answer()
            slowest = max(slowest, time.monotonic() - sent)
            time.sleep(0.02)
        other.close()
        # The engine takes about half a second for such an address on a quiet machine; a fault of ours
        # (a pass over the address per character, a copy per tab update) holds the loop for many seconds.
        self.assertLess(slowest, 3)
        created = self.browser.wait_for(lambda: json.loads(self.browser.reader.readline()), what="the new tab")
        self.assertTrue(created["ok"], str(created)[:300])
        # The log repeats no address whole. Its lines come once the engine has the navigation, which may
        # be after the answer.
        lines = self.browser.wait_for(
            lambda: [line for line in self.browser.stderr().splitlines() if line.startswith(("[NAV]", "[LOAD]"))],
            timeout=60, what="the new tab's navigation in the log")
        self.assertLessEqual(max(len(line) for line in lines), 1024 + 20)
        self.assertTrue(any(line.endswith("\u2026") for line in lines))


class MainLoopLateness(SharedRunTestCase):
    def test_the_probe_starts_on_the_first_call_and_hands_out_each_run_once(self):
        # Measured once the start-up's own work (the first tab's view and load) is over: this is about
        # the probe, not about how busy a start is (the main-thread stall benchmark measures that).
        self.browser.wait_tabs_ready()
        time.sleep(1.5)
        self.assertEqual(self.browser.request("main_loop_lateness")["value"], [])
        started = time.monotonic() * 1000
        time.sleep(0.3)
        runs = self.browser.request("main_loop_lateness")["value"]
        times = [at for at, _ in runs]
        self.assertGreater(len(runs), 50)
        self.assertEqual(times, sorted(times))
        self.assertGreaterEqual(times[0], started - 1000)  # the monotonic clock of this process
        self.assertTrue(all(late >= 0 for _, late in runs))
        later = self.browser.request("main_loop_lateness")["value"]
        self.assertTrue(all(at > times[-1] for at, _ in later))


class SocketPath(unittest.TestCase):
    def test_a_file_at_the_socket_path_is_left_alone(self):
        display = Display()
        home = Home()
        process = None
        try:
            keep = home.root / "automation.sock"
            keep.write_text("somebody's notes\n")
            log = home.root / "stderr.log"
            with open(log, "wb") as out:
                process = subprocess.Popen([str(EXECUTABLE)], env=home.env(display), stdout=out,
                                           stderr=subprocess.STDOUT, cwd=home.root)
                deadline = time.monotonic() + 30
                while "automation socket was not opened" not in log.read_text(errors="replace"):
                    self.assertIsNone(process.poll(), log.read_text(errors="replace"))
                    self.assertLess(time.monotonic(), deadline, "no refusal line")
                    time.sleep(0.1)
            self.assertEqual(keep.read_text(), "somebody's notes\n")
            self.assertIn(f"`{keep}` exists and is not a socket of ours", log.read_text())
        finally:
            if process is not None:
                process.kill()
                process.wait(10)
            home.cleanup()
            display.close()


if __name__ == "__main__":
    unittest.main()
