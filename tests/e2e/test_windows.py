"""Browser windows of every kind open as real, undecorated windows showing the chrome."""

import os
import shutil
import time
import unittest

from harness import SharedRunTestCase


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


if __name__ == "__main__":
    unittest.main()
