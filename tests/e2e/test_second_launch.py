"""A second start of the program hands its command line to the running instance and ends."""

import os
import subprocess
import time
import unittest

from harness import EXECUTABLE, Browser, Display, Home, SharedRunTestCase


class SecondLaunch(SharedRunTestCase):
    def second_start(self, *args):
        begun = time.monotonic()
        done = subprocess.run([str(EXECUTABLE), *args], env=self.home.env(self.display), timeout=10,
                              capture_output=True, text=True)
        return done, time.monotonic() - begun

    def hide_main(self):
        self.browser.eval("window.__QUORVANE__.window.minimize()")
        self.browser.wait_for(lambda: not self.browser.windows()["main"]["focused"], what="main unfocused")

    def wait_main_focused(self):
        self.browser.wait_for(lambda: self.browser.windows()["main"]["focused"], what="main focused")

    def test_a_link_is_delivered_without_its_query_and_main_comes_forward(self):
        self.hide_main()
        done, took = self.second_start("QUORVANE://auth/callback?code=secret-code&state=secret-state")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertLess(took, 1.5)
        self.wait_main_focused()
        log = self.browser.wait_for(lambda: "[MIRRAVEL-ID] link received: QUORVANE://auth/callback" in
                                    self.browser.stderr() and self.browser.stderr(), what="delivery")
        self.assertNotIn("secret-code", log)
        self.assertNotIn("secret-state", log)

    def test_no_argument_or_two_arguments_deliver_nothing_but_show_main(self):
        before = self.browser.stderr().count("[MIRRAVEL-ID] link received")
        for args in ((), ("quorvane://auth/callback?code=x", "extra"), ("https://example.com/",)):
            self.hide_main()
            done, _ = self.second_start(*args)
            self.assertEqual(done.returncode, 0, args)
            self.wait_main_focused()
        self.assertEqual(self.browser.stderr().count("[MIRRAVEL-ID] link received"), before)

    def test_the_link_scheme_is_registered_for_the_user(self):
        mimeapps = (self.home.root / "config" / "mimeapps.list").read_text()
        self.assertIn("[Default Applications]\nx-scheme-handler/quorvane=com.brimcastle.quorvane.desktop\n", mimeapps)
        entry = (self.home.root / "data" / "applications" / "com.brimcastle.quorvane.desktop").read_text()
        self.assertIn(f'Exec="{EXECUTABLE.resolve()}" %u\n', entry)
        self.assertIn("MimeType=x-scheme-handler/quorvane;\n", entry)


class TricklingPeer:
    """Connects to the running instance's hand-over socket and sends one byte now and then, never a
    whole hand-over."""

    def __init__(self, path, every=1.0):
        import socket
        import threading
        self.connection = socket.socket(socket.AF_UNIX)
        self.connection.connect(str(path))
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run, args=(every,))
        self.thread.start()

    def run(self, every):
        while not self.stopped.wait(every):
            try:
                self.connection.send(b"{")
            except OSError:
                return

    def close(self):
        self.stopped.set()
        self.thread.join()
        self.connection.close()


class OneInstancePerProfile(unittest.TestCase):
    """A second start never runs beside the instance that holds the profile."""

    def setUp(self):
        self.display = Display()
        self.home = Home()
        self.browser = Browser(self.display, self.home)
        self.browser.wait_for_chrome()
        self.browser.wait_tabs_ready()
        self.hand_over_socket = self.display.runtime / "com.brimcastle.quorvane" / "instance.sock"

    def tearDown(self):
        try:
            self.browser.ensure_stopped()
        finally:
            self.home.cleanup()
            self.display.close()

    def second_start(self, timeout=30):
        begun = time.monotonic()
        done = subprocess.run([str(EXECUTABLE)], env=self.home.env(self.display), timeout=timeout,
                              capture_output=True, text=True, cwd=self.home.root)
        return done, time.monotonic() - begun

    def bookmark_urls(self):
        try:
            return [b["url"] for b in self.home.read_json("bookmarks.json")["items"]]
        except FileNotFoundError:
            return []

    def test_trickling_peers_do_not_let_a_second_start_become_an_instance(self):
        peers = [TricklingPeer(self.hand_over_socket) for _ in range(3)]
        try:
            time.sleep(0.5)
            self.browser.value("add_bookmark", {"url": "https://kept.example/", "title": "Kept"})
            done, took = self.second_start()
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertLess(took, 3)
            # The running instance took the hand-over and still serves; no second one started.
            self.browser.wait_for(lambda: self.browser.windows()["main"]["focused"], what="main focused")
            self.browser.value("add_bookmark", {"url": "https://after.example/", "title": "After"})
        finally:
            for peer in peers:
                peer.close()
        self.assertEqual(self.browser.quit(), 0)
        urls = self.bookmark_urls()
        self.assertIn("https://kept.example/", urls)
        self.assertIn("https://after.example/", urls)

    def test_a_holder_that_does_not_answer_ends_the_second_start(self):
        import signal
        self.browser.value("add_bookmark", {"url": "https://kept.example/", "title": "Kept"})
        self.browser.wait_for(lambda: "https://kept.example/" in self.bookmark_urls(), what="the bookmark saved")
        self.browser.kill(signal.SIGSTOP)
        try:
            done, _ = self.second_start()
        finally:
            self.browser.kill(signal.SIGCONT)
        self.assertEqual(done.returncode, 1)
        self.assertIn("another instance is running but did not answer", done.stderr)
        self.assertTrue(self.browser.windows()["main"]["visible"])
        self.assertEqual(self.browser.quit(), 0)
        self.assertIn("https://kept.example/", self.bookmark_urls())


class StaleSocket(unittest.TestCase):
    def test_a_stale_socket_file_does_not_stop_a_start(self):
        display = Display()
        home = Home()
        try:
            folder = display.runtime / "com.brimcastle.quorvane"
            folder.mkdir(mode=0o700, exist_ok=True)
            stale = folder / "instance.sock"
            import socket
            listener = socket.socket(socket.AF_UNIX)
            listener.bind(str(stale))
            listener.close()  # the file stays, nobody listens
            browser = Browser(display, home)
            browser.wait_for_chrome()
            self.assertTrue(browser.windows()["main"]["visible"])
            self.assertEqual(browser.quit(), 0)
        finally:
            home.cleanup()
            display.close()


if __name__ == "__main__":
    unittest.main()
