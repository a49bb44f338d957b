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
