"""A tab's web view goes (the tab closed, moved to another window, or its window closed) while its page
is still busy: a page script not yet answered, a load just asked for. The program lives on, and quits
cleanly."""

import json
import socket
import time

from harness import LoopbackTestCase

LATE_ANSWER = "new Promise((done) => setTimeout(() => done(document.title), 1500))"


class BusyTabsGoing(LoopbackTestCase):
    def send_all(self, browser, requests):
        """Sends the requests on a connection of their own, one after the other, without waiting for
        any answer: the program handles them in a row, as fast as it can."""
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        connection.connect(str(browser.socket_path))
        lines = "".join(json.dumps({"id": 900 + n, **request}) + "\n" for n, request in enumerate(requests))
        connection.sendall(lines.encode())
        return connection

    def loaded_tab(self, browser, window, path):
        tab = browser.value("create_tab", {"url": self.server.url(path)}, window=window)["id"]
        browser.wait_for(lambda: any(t["id"] == tab and not t["loading"] for t in browser.value("get_tabs", window=window)),
                         timeout=60, what=f"{path} loaded")
        return tab

    def test_a_busy_tab_that_closes_or_moves_leaves_the_program_running(self):
        browser = self.start()
        other = browser.value("create_window")
        browser.wait_for_chrome(other)
        browser.wait_tabs_ready(other)
        one, two = self.server.url("/one.html"), self.server.url("/two.html")
        starts = {
            "reload": lambda tab: {"op": "invoke", "window": "main", "command": "reload_tab", "args": {"tabId": tab}},
            "navigate": lambda tab: {"op": "invoke", "window": "main", "command": "navigate_tab",
                                     "args": {"tabId": tab, "url": two}},
            "back": lambda tab: {"op": "invoke", "window": "main", "command": "go_back", "args": {"tabId": tab}},
        }
        ends = {
            "close": lambda tab: {"op": "invoke", "window": "main", "command": "close_tab", "args": {"tabId": tab}},
            "move": lambda tab: {"op": "invoke", "window": "main", "command": "move_tab_to_window",
                                 "args": {"tabId": tab, "window": other, "index": 0}},
        }
        connections = []
        for round_number in range(2):
            for start_name, start in starts.items():
                for end_name, end in ends.items():
                    tab = self.loaded_tab(browser, "main", "/one.html")
                    if start_name == "back":
                        browser.value("navigate_tab", {"tabId": tab, "url": one + "?again"})
                    connections.append(self.send_all(browser, [
                        {"op": "eval_tab", "tab": tab, "script": LATE_ANSWER}, start(tab), end(tab)]))
                    time.sleep(0.05 * round_number)
                    self.assertIsNone(browser.process.poll(),
                                      f"the program ended after {start_name} then {end_name}:\n" + browser.stderr()[-3000:])
        time.sleep(2)
        for connection in connections:
            connection.close()
        self.assertIsNone(browser.process.poll(), browser.stderr()[-3000:])
        self.assertEqual(browser.quit(), 0)
