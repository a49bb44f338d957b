"""Browser windows of every kind open as real, undecorated windows showing the chrome."""

import os
import shutil
import signal
import time
import unittest
from pathlib import Path

from harness import LoopbackTestCase, SharedRunTestCase, descendants


class Windows(SharedRunTestCase):
    def open(self, command):
        label = self.browser.value(command)
        window = self.browser.wait_for(lambda: self.browser.windows().get(label, {}).get("visible") and
                                       self.browser.windows()[label], what=f"{label} visible")
        self.assertEqual((window["width"], window["height"]), (1100, 720))
        self.browser.wait_for_chrome(label)
        self.assertEqual(self.browser.eval("window.__QUORVANE__.label", window=label)["value"], label)
        return label

    def test_windows_of_each_kind_answer_their_facts(self):
        self.assertEqual(self.browser.value("window_info"),
                         {"kind": "main", "chrome": "full", "isPrivate": False, "platform": "linux"})
        normal = self.open("create_window")
        self.assertRegex(normal, r"^window-\d+$")
        self.assertEqual(self.browser.value("window_info", window=normal),
                         {"kind": "normal", "chrome": "full", "isPrivate": False, "platform": "linux"})
        private = self.open("create_private_window")
        self.assertEqual(self.browser.value("window_info", window=private),
                         {"kind": "incognito", "chrome": "full", "isPrivate": True, "platform": "linux"})
        self.browser.wait_for(lambda: self.browser.eval("window.__quorvaneFirstPaint || 0", window=private)["value"],
                              what="the private window painted")
        time.sleep(0.5)
        shot = self.display.screenshot(self.home.root / "windows.png")
        if os.environ.get("QUORVANE_KEEP_SHOTS"):
            shutil.copy(shot, os.environ["QUORVANE_KEEP_SHOTS"])

        # Closing a window removes it; "main" stays.
        self.browser.eval("window.__QUORVANE__.window.close()", window=private)
        self.browser.wait_for(lambda: private not in self.browser.windows(), what="private window closed")
        self.browser.eval("window.__QUORVANE__.window.close()", window=normal)
        self.browser.wait_for(lambda: normal not in self.browser.windows(), what="window closed")
        self.assertIn("main", self.browser.windows())


class ChromeProcess(LoopbackTestCase):
    MODULE = "libqv_chrome_process.so"

    def web_processes(self, browser):
        """{pid: whether it maps the chrome's module} for every web process of the run."""
        found = {}
        for pid in descendants(browser.process.pid):
            try:
                if Path(f"/proc/{pid}/comm").read_text().strip() != "WebKitWebProces":
                    continue
                found[pid] = self.MODULE in Path(f"/proc/{pid}/maps").read_text()
            except OSError:
                continue
        return found

    def test_every_chrome_shares_one_process_that_alone_loads_the_chrome_module(self):
        browser = self.start()
        browser.value("create_tab", {"url": self.server.url("/one.html")})
        private = browser.value("create_private_window")
        browser.wait_for_chrome(private)
        browser.value("create_tab", {"url": self.server.url("/two.html")}, window=private)
        # The chrome's process, a process for the normal tabs and one for the private window's tab.
        processes = browser.wait_for(lambda: (lambda found: len(found) >= 3 and found)(self.web_processes(browser)),
                                     what="three web processes")
        self.assertEqual(sum(processes.values()), 1, processes)

    @unittest.skipIf(any(Path("/dev/dri").glob("renderD*")), "the display has a GPU: its compositor costs little")
    def test_without_a_gpu_the_chrome_still_composites_and_its_bars_are_flat(self):
        # Without its compositor the chrome painted on its main thread, and typed keys queued behind each
        # other once other work shared the processors; the compositor costs it about 45 MiB there.
        browser = self.start()
        browser.value("create_tab", {"url": self.server.url("/one.html")})
        browser.wait_for_chrome()
        processes = browser.wait_for(lambda: (lambda found: len(found) >= 2 and found)(self.web_processes(browser)),
                                     what="the chrome's and the tab's processes")

        def compositing(pid):
            threads = Path(f"/proc/{pid}/task").glob("*/comm")
            return any("Compositor" in thread.read_text() for thread in threads)

        for pid, chrome in processes.items():
            browser.wait_for(lambda: compositing(pid), what=f"the {'chrome' if chrome else 'tab'}'s process compositing")
        # The bars' box without shadows: with one, every typed key painted the whole box again.
        self.assertEqual(browser.eval("getComputedStyle(document.querySelector('.chrome')).boxShadow")["value"], "none")
        self.assertEqual(browser.quit(), 0)

    def test_a_chrome_whose_process_ends_loads_again_in_every_window(self):
        browser = self.start()
        browser.value("create_tab", {"url": self.server.url("/one.html")})
        other = browser.value("create_window")
        browser.wait_for_chrome(other)
        chrome = [pid for pid, chrome in self.web_processes(browser).items() if chrome]
        self.assertEqual(len(chrome), 1)

        def tab_strip(window):
            answer = browser.eval("document.querySelectorAll('[role=tab]').length", window)
            return answer["value"] if answer["ok"] else None

        browser.wait_for(lambda: tab_strip("main") == 2, what="the second tab in the main window's strip")
        os.kill(chrome[0], signal.SIGKILL)
        # Each window's chrome is back in a new process, with the window's tabs.
        for window, tabs in (("main", 2), (other, 1)):
            browser.wait_for(lambda: tab_strip(window) == tabs, what=f"the chrome of {window} back with its tabs")
            browser.wait_for_chrome(window)
        processes = self.web_processes(browser)
        self.assertEqual(sum(processes.values()), 1, processes)
        self.assertNotIn(chrome[0], processes)

        # It takes the keyboard again: Ctrl+T in the main window opens a tab there.
        found = self.display.wait_shown("^Quorvane$")
        main = max(found, key=lambda window_id: int(dict(
            line.split("=") for line in self.display.xdotool("getwindowgeometry", "--shell", window_id).split())["WIDTH"]))
        browser.eval("window.__QUORVANE__.window.close()", window=other)
        browser.wait_for(lambda: other not in browser.windows(), what="the other window closed")
        self.display.xdotool("windowactivate", "--sync", main)
        self.display.xdotool("key", "ctrl+t")
        browser.wait_for(lambda: len(browser.value("get_tabs")) == 3, what="the tab opened by Ctrl+T")
        # The strip draws the new tab once its event reaches the chrome, a moment after the program holds it.
        browser.wait_for(lambda: tab_strip("main") == 3, what="the new tab in the main window's strip")
        self.assertEqual(browser.quit(), 0)


class CommandTrust(SharedRunTestCase):
    def test_a_call_with_the_wrong_key_is_dropped_with_one_line(self):
        answer = self.browser.eval(
            "Promise.race([window.webkit.messageHandlers.quorvane.postMessage(JSON.stringify("
            "{key: 'not-the-key', name: 'get_tabs', args: {}})).then((v) => v === undefined ? 'nothing' : v, () => 'refused'),"
            " new Promise((done) => setTimeout(() => done('no answer'), 500))])")["value"]
        # The command never runs: the engine settles the message with no value at all.
        self.assertIn(answer, ("nothing", "refused", "no answer"))
        line = "quorvane: a command call with the wrong invoke key was dropped (key: not-the-key)"
        self.browser.wait_for(lambda: self.browser.stderr().count(line) == 1, what="the stderr line")

    def test_shell_operations_outside_the_granted_set_are_refused(self):
        answer = self.browser.eval("window.__QUORVANE__.invoke('shell:window|set_title', {}).catch((e) => e)")["value"]
        self.assertEqual(answer, "Command shell:window|set_title not allowed by ACL")


if __name__ == "__main__":
    unittest.main()
