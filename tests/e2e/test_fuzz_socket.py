"""Thousands of generated command calls through the real program's test socket: every command of the
table, with wrong types, missing keys, huge and deeply nested values and text that is not UTF-8. The
program must answer every call, stay up, keep its error texts and log lines short, and leave every
profile file readable.

QUORVANE_FUZZ_SEED replays a run (the seed is printed at the start); QUORVANE_FUZZ_CALLS sets how
many calls are made (3000 unless set)."""

import json
import os
import random
import re
import time
import unittest

from harness import REPO, Browser, Display, Home
from test_automation_socket import Peer

# Commands left out, each for a reason of its own; every other command of the table is called.
EXCLUDED = {
    "install_update": "replaces the program itself once an update is staged",
    "check_for_updates": "asks the update server over the network",
    "begin_login": "opens the sign-in page in the system's browser",
}

# Commands that add tabs or windows; the run closes what they open now and then, so it stays small.
OPENS_TABS = {"create_tab", "duplicate_tab", "reopen_tab", "drop_tab_into_window"}
OPENS_WINDOWS = {"create_window", "create_private_window", "move_tab_to_new_window", "move_tab_to_window"}
MAX_TABS = 10
# Commands that may show a file dialog: the run answers each such dialog "cancelled" in advance, as a
# person closing it would, so the call ends.
SHOWS_FILE_DIALOG = {"pick_bookmarks_file", "pick_bookmarks_export_path", "pick_download_dir", "save_page"}
MAX_WINDOWS = 3

JSON_DEPTH_LIMIT = 512
ERROR_TEXT_LIMIT = 16 * 1024
LOG_LINE_LIMIT = 16 * 1024


def read_command_table():
    """The commands and their argument keys and kinds, read from the program's own table."""
    source = (REPO / "src" / "app" / "command_table.cpp").read_text()
    words = {name: re.findall(r'"(\w+)"', body)
             for name, body in re.findall(r"constexpr std::string_view (\w+)\[\] = \{([^}]*)\}", source)}
    commands = {}
    rows = re.findall(r'command<handlers::\w+>\("(\w+)", (\w+), \{(.*)\}(?:, [\w:]+)?\),$', source, re.MULTILINE)
    for name, mode, arguments in rows:
        commands[name] = [(key, kind, words.get(word_list, []))
                          for key, kind, word_list in re.findall(r'\{"(\w+)", (\w+)(?:, (\w+))?\}', arguments)]
    if not commands or len(commands) != source.count("command<handlers::"):
        raise AssertionError("the command table's layout changed; update read_command_table")
    return commands


class Marked:
    """A value that ends up in the request line as it is: raw bytes or a nesting the generator counts."""

    def __init__(self, text, depth=0, invalid_utf8=False):
        self.text = text
        self.depth = depth
        self.invalid_utf8 = invalid_utf8


class Generator:
    def __init__(self, rng, home):
        self.rng = rng
        self.home = home
        self.tab_ids = ["tab-1"]
        self.window_labels = ["main"]

    def text(self, key):
        rng = self.rng
        choice = rng.random()
        if choice < 0.5:
            if key == "tabId":
                return rng.choice(self.tab_ids + ["tab-0", "tab-999", ""])
            if key in ("url", "homepage", "origin"):
                return rng.choice(["https://127.0.0.1:9/a", "http://127.0.0.1:9/", "quorvane://newtab",
                                   "quorvane//settings", "about:blank", "two words", "xn--nxasmq6b.example",
                                   "http://[::1", "javascript:alert(1)", "data:text/html,x", "  ", ""])
            if key == "path":
                # Files the program may write or read stay inside the temporary home.
                return str(self.home.root / "fuzz-files" / rng.choice(["a.html", "b.json", "missing/c.html"]))
            if key == "window":
                return rng.choice(self.window_labels + ["window-99", ""])
            if key in ("engine", "startup", "behaviour", "kind", "state", "answer"):
                return rng.choice(["google", "duckduckgo", "bing", "brave", "newtab", "continue", "allow", "deny",
                                   "ask", "camera", "notifications", "GOOGLE", ""])
        if choice < 0.8:
            length = rng.choice([0, 1, 8, 64, 1024, 1025, 5000])
            alphabet = "ab ./:?#%-_\u00e9\u65e5\U0001f600\"\\\n\t\x00"
            return "".join(rng.choice(alphabet) for _ in range(length))
        if choice < 0.97:
            return rng.choice(["\ud800", "\u2028", "a" * 300, "%00", "../../etc/passwd", "quorvane://auth/callback?code=x"])
        return "h" * rng.choice([1 << 20, 2 << 20, (2 << 20) + 1, 3 << 20])

    def right_value(self, key, kind, words):
        rng = self.rng
        if kind in ("Text", "OptionalText"):
            value = self.text(key)
            return None if kind == "OptionalText" and rng.random() < 0.2 else value
        if kind == "Flag":
            return rng.random() < 0.5
        if kind in ("U64", "OptionalU64"):
            if kind == "OptionalU64" and rng.random() < 0.3:
                return None
            return rng.choice([0, 1, 2, 3, 5, 10, 1 << 53, (1 << 64) - 1])
        if kind == "Index":
            return rng.choice([0, 1, 2, 5, 100, (1 << 64) - 1])
        if kind == "Number":
            return rng.choice([0, 1, -1, 0.5, 40, 100.25, 1e308, -1e308, 1e-300, 5000])
        if kind == "Word":
            return rng.choice(words + ["", "IN", "x" * 2000]) if rng.random() < 0.3 else rng.choice(words)
        raise AssertionError(f"unknown argument kind {kind}")

    def wrong_value(self):
        rng = self.rng
        choice = rng.random()
        if choice < 0.6:
            return rng.choice([None, True, False, 0, -1, -(1 << 63), 1 << 64, 1.5, -0.0, "", "7", [], [1, "a"], {},
                               {"in": None}, {"a": {"b": [None]}}])
        if choice < 0.8:
            depth = rng.choice([3, 100, JSON_DEPTH_LIMIT - 2, JSON_DEPTH_LIMIT - 1, JSON_DEPTH_LIMIT, 5000, 100_000])
            opener, closer = rng.choice([("[", "]"), ('{"a":', "}")])
            inner = opener * depth + ("1" if opener != "[" else "") + closer * depth
            return Marked(inner, depth=depth)
        if choice < 0.93:
            return Marked('"a' + rng.choice(["\\xff", "\\xc0\\xaf", "\\xed\\xa0\\x80", "\\xf8\\x88\\x80\\x80\\x80"]) + 'b"',
                          invalid_utf8=True)
        return rng.choice([[0] * 100_000, {f"k{i}": i for i in range(20_000)}, "w" * (10 << 20)])

    def arguments(self, spec):
        rng = self.rng
        args = {}
        for key, kind, words in spec:
            roll = rng.random()
            if roll < 0.1:
                continue  # the key is missing
            args[key] = self.wrong_value() if roll < 0.3 else self.right_value(key, kind, words)
        if rng.random() < 0.1:
            args[rng.choice(["extra", "tabId", "url", ""])] = self.wrong_value()
        if rng.random() < 0.05:
            return rng.choice([None, [], "args", 5, Marked("[" * 600 + "]" * 600, depth=600)])
        return args


def render(value, placeholders):
    """JSON text of `value` with each Marked value written in as it is; returns the bytes and the
    deepest nesting of the line (objects and arrays) and whether it holds bytes that are not UTF-8."""
    def swap(item):
        if isinstance(item, Marked):
            placeholders.append(item)
            return f"@@marked{len(placeholders) - 1}@@"
        if isinstance(item, dict):
            return {key: swap(v) for key, v in item.items()}
        if isinstance(item, list):
            return [swap(v) for v in item]
        return item
    text = json.dumps(swap(value), ensure_ascii=False)
    depth = 0
    invalid = False
    for i, marked in enumerate(placeholders):
        text = text.replace(f'"@@marked{i}@@"', marked.text)
        depth = max(depth, marked.depth)
        invalid = invalid or marked.invalid_utf8
    data = text.encode("utf-8", "surrogatepass")
    if invalid:
        data = data.replace(b"\\xff", b"\xff").replace(b"\\xc0\\xaf", b"\xc0\xaf").replace(
            b"\\xed\\xa0\\x80", b"\xed\xa0\x80").replace(b"\\xf8\\x88\\x80\\x80\\x80", b"\xf8\x88\x80\x80\x80")
    # Python writes a lone surrogate as bytes that are not UTF-8 either.
    invalid = invalid or "\ud800" in text
    return data, depth, invalid


class ProxiedHome(Home):
    """No address the run opens reaches the network: every request goes to a closed local port."""

    def env(self, display):
        return {**super().env(display), "http_proxy": "http://127.0.0.1:9", "https_proxy": "http://127.0.0.1:9",
                "no_proxy": ""}


class FuzzSocket(unittest.TestCase):
    def setUp(self):
        self.seed = int(os.environ.get("QUORVANE_FUZZ_SEED", random.randrange(1 << 32)))
        self.calls = int(os.environ.get("QUORVANE_FUZZ_CALLS", 3000))
        print(f"\nfuzz seed {self.seed} ({self.calls} calls); replay with QUORVANE_FUZZ_SEED={self.seed}", flush=True)
        self.display = Display()
        self.home = ProxiedHome()
        (self.home.root / "fuzz-files").mkdir()
        self.browser = Browser(self.display, self.home)
        self.browser.wait_for_chrome()
        self.browser.wait_tabs_ready()

    def tearDown(self):
        try:
            self.browser.ensure_stopped()
        finally:
            self.home.cleanup()
            self.display.close()

    def fail_with_seed(self, message):
        self.fail(f"{message} (seed {self.seed}; replay with QUORVANE_FUZZ_SEED={self.seed})")

    def call(self, peer, line, expected_id, timeout=60):
        """Sends one line and waits for its answer."""
        peer.send(line + b"\n")
        try:
            answer = peer.answer(timeout=timeout)
        except (OSError, ConnectionError) as failure:
            state = "ended" if self.browser.process.poll() is not None else "running"
            self.fail_with_seed(f"no answer to {line[:200]!r} ({failure}; the program is {state})")
        if answer.get("id") != expected_id:
            self.fail_with_seed(f"answer {str(answer)[:200]} to {line[:200]!r} has not the id {expected_id}")
        if not answer["ok"] and len(json.dumps(answer["error"])) > ERROR_TEXT_LIMIT:
            self.fail_with_seed(f"an error text of {len(answer['error'])} characters for {line[:200]!r}")
        return answer

    def invoke(self, peer, command, args, window="main"):
        request = json.dumps({"id": 0, "op": "invoke", "window": window, "command": command, "args": args})
        return self.call(peer, request.encode(), 0)

    def keep_small(self, peer, generator):
        """Closes tabs and windows past the caps, and learns the ids the run may name."""
        # The recorder keeps every event until asked; the run asks, so it does not grow for ever.
        self.call(peer, b'{"id":0,"op":"events"}', 0)
        windows = self.call(peer, b'{"id":0,"op":"windows"}', 0)["value"]
        extra = [w["label"] for w in windows if w["label"] != "main"]
        for label in extra[MAX_WINDOWS:]:
            self.call(peer, json.dumps({"id": 0, "op": "eval", "window": label,
                                        "script": "window.__QUORVANE__.window.close()"}).encode(), 0)
        generator.window_labels = ["main"] + extra[:MAX_WINDOWS]
        tab_ids = []
        for label in generator.window_labels:
            answer = self.invoke(peer, "get_tabs", {}, window=label)
            tabs = answer["value"] if answer["ok"] else []
            if len(tabs) > MAX_TABS:
                self.invoke(peer, "close_other_tabs", {"tabId": tabs[0]["id"]}, window=label)
            tab_ids += [tab["id"] for tab in tabs[:MAX_TABS]]
        generator.tab_ids = tab_ids or ["tab-1"]

    def junk_line(self, rng):
        """A line that is no well-formed request, and the id its answer carries."""
        choice = rng.randrange(9)
        if choice == 0:
            return b"[" * 100_000 + b"]" * 100_000, None
        if choice == 1:
            return b'{"id":7,"op":"windows","x":"\xff"}', None
        if choice == 2:
            return rng.choice([b"", b"{", b"null", b"[]", b'"op"', b"{}", b'{"id":1,"id":2,"op":"windows"}']), None
        if choice == 3:
            return json.dumps({"id": 1, "op": rng.choice([5, None, [], {"a": 1}, True])}).encode(), 1
        if choice == 4:
            return json.dumps({"id": 1, "op": rng.choice(["", "Invoke", "x" * 5000, "next_dialog", "menu"])}).encode(), 1
        if choice == 5:
            return json.dumps({"id": 1, "op": "invoke", "command": rng.choice([1, None, "", "nope", "get_tabs\u0000"]),
                               "args": {}}).encode(), 1
        if choice == 6:
            return json.dumps({"id": 1, "op": "eval", "window": rng.choice([1, None, "window-99"]), "script": "1"}).encode(), 1
        if choice == 7:
            return json.dumps({"id": 1, "op": "eval_tab", "tab": rng.choice([None, "tab-999", 3]), "script": 2}).encode(), 1
        return b"\xc0\xaf\xff\xfe", None

    def test_generated_calls_are_all_answered_and_leave_readable_profile_files(self):
        rng = random.Random(self.seed)
        table = read_command_table()
        names = sorted(name for name in table if name not in EXCLUDED)
        generator = Generator(rng, self.home)
        peer = Peer(self.browser.socket_path)
        began = time.monotonic()
        called = set()
        succeeded = set()
        try:
            for number in range(self.calls):
                if number % 25 == 0:
                    self.keep_small(peer, generator)
                if rng.random() < 0.08:
                    line, expected = self.junk_line(rng)
                    self.call(peer, line, expected)
                    continue
                # Every command is called early on, then at random.
                name = names[number] if number < len(names) else rng.choice(names)
                called.add(name)
                if name in SHOWS_FILE_DIALOG:
                    self.call(peer, json.dumps({"id": 0, "op": "next_dialog", "answer": None}).encode(), 0)
                request = {"id": number + 1, "op": "invoke", "command": name, "args": generator.arguments(table[name])}
                if rng.random() < 0.05:
                    request["window"] = rng.choice(generator.window_labels + ["window-99"])
                data, depth, invalid = render(request, [])
                # The request object and its arguments add their own two levels.
                readable = not invalid and depth + 2 <= JSON_DEPTH_LIMIT
                if self.call(peer, data, number + 1 if readable else None)["ok"]:
                    succeeded.add(name)
                if name in OPENS_WINDOWS or name in OPENS_TABS:
                    self.keep_small(peer, generator)
        finally:
            peer.close()
        self.assertEqual(called, set(names))
        print(f"{self.calls} calls in {time.monotonic() - began:.0f} s; {len(succeeded)} of {len(names)} commands "
              f"succeeded at least once", flush=True)

        self.assertIsNone(self.browser.process.poll(), "the program ended")
        self.assertEqual(self.browser.quit(timeout=60), 0)
        long_lines = [line[:200] for line in self.browser.stderr().splitlines() if len(line) > LOG_LINE_LIMIT]
        self.assertEqual(long_lines, [], f"seed {self.seed}")
        files = [path for path in self.home.data.rglob("*") if path.is_file()]
        self.assertEqual([p.name for p in files if ".corrupt-" in p.name], [], f"seed {self.seed}")
        for path in files:
            if path.suffix == ".json":
                with self.subTest(file=path.name):
                    json.loads(path.read_text(encoding="utf-8"))


if __name__ == "__main__":
    unittest.main()
