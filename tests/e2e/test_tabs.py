"""Tabs load real pages under the chrome, navigate, fail, close and come back after a restart."""

import os
import shutil
import subprocess
import time
import unittest

from harness import ActiveWindowTestCase, Browser, LoopbackTestCase, wait_until
from pages import free_port_that_refuses


class Tabs(LoopbackTestCase):
    def tab(self, browser, tab_id, window="main"):
        return next((t for t in browser.value("get_tabs", window=window) if t["id"] == tab_id), None)

    def wait_loaded(self, browser, tab_id, title):
        return browser.wait_for(lambda: (lambda t: t and not t["loading"] and t["title"] == title and t)(
            self.tab(browser, tab_id)), what=f"{tab_id} showing {title}")

    def test_a_page_loads_navigates_and_goes_back(self):
        browser = self.start()
        one = self.server.url("/one.html")
        created = browser.value("create_tab", {"url": one})
        tab_id = created["id"]
        self.assertEqual(created["target"], {"kind": "web", "url": one})
        shown = self.wait_loaded(browser, tab_id, "Page One")
        self.assertTrue(shown["active"])
        seen = []
        browser.wait_for(lambda: seen.extend(e for e in browser.events() if e["event"] == "tabs-changed") or any(
            e["target"] == "main" and t["title"] == "Page One" and not t["loading"] for e in seen for t in e["payload"]),
            what="tabs-changed with the loaded page")
        time.sleep(0.5)
        shot = self.display.screenshot(self.home.root / "tab.png")
        if os.environ.get("QUORVANE_KEEP_SHOTS"):
            shutil.copy(shot, os.environ["QUORVANE_KEEP_SHOTS"])
        self.assertEqual(browser.request("eval_tab", tab=tab_id, script="document.title")["value"], "Page One")
        # A web page has no road to the program's commands: no bridge, no invoke channel.
        channels = browser.request("eval_tab", tab=tab_id, script=(
            "[typeof window.__QUORVANE__, typeof (window.webkit && window.webkit.messageHandlers &&"
            " window.webkit.messageHandlers.quorvane)]"))["value"]
        self.assertEqual(channels, ["undefined", "undefined"])

        two = self.server.url("/two.html")
        browser.value("navigate_tab", {"tabId": tab_id, "url": two})
        self.wait_loaded(browser, tab_id, "Page Two")
        self.assertEqual(self.tab(browser, tab_id)["url"], two)
        browser.value("go_back", {"tabId": tab_id})
        self.wait_loaded(browser, tab_id, "Page One")
        self.assertEqual(self.tab(browser, tab_id)["url"], one)
        self.assertEqual(browser.quit(), 0)

        history = self.home.read_json("history.json")
        entries = history["entries"] if isinstance(history, dict) else history
        first = next(e for e in entries if e["url"] == one)
        second = next(e for e in entries if e["url"] == two)
        self.assertEqual(second["predecessor_id"], first["visit_id"])

    def test_typing_an_address_with_the_real_keyboard_opens_it(self):
        browser = self.start()
        window_id = self.display.xdotool("search", "--name", "^Quorvane$").split()[0]
        self.display.xdotool("windowactivate", "--sync", window_id)
        self.display.xdotool("key", "ctrl+t")
        browser.wait_for(lambda: len(browser.value("get_tabs")) == 2, what="a second tab from Ctrl+T")
        one = self.server.url("/one.html")
        self.display.xdotool("key", "ctrl+l")
        # The New Tab page's search field is a field too: wait for the address field itself.
        browser.wait_for(lambda: browser.eval("document.activeElement?.getAttribute('aria-label')")["value"] ==
                         "Address", what="the address bar focused")
        self.display.xdotool("type", "--delay", "15", one)
        browser.wait_for(lambda: browser.eval("document.activeElement.value")["value"] == one, what="the address typed")
        self.display.xdotool("key", "Return")
        tabs = browser.wait_for(lambda: (lambda tabs: any(t["title"] == "Page One" and t["active"] for t in tabs) and tabs)(
            browser.value("get_tabs")), what="the typed address loaded in the active tab")
        self.assertEqual([t["url"] for t in tabs if t["active"]], [one])
        self.assertIn(f"[NAV] allow {one}", browser.stderr())
        self.assertEqual(browser.quit(), 0)

    def test_a_refused_connection_fails_and_a_stopped_load_does_not(self):
        browser = self.start()
        refused = f"http://127.0.0.1:{free_port_that_refuses()}/"
        tab_id = browser.value("create_tab", {"url": refused})["id"]
        failed = browser.wait_for(lambda: (lambda t: t and t["target"]["kind"] == "failed" and t)(self.tab(browser, tab_id)),
                                  what="the failed target")
        self.assertEqual(failed["target"], {"kind": "failed", "url": refused, "reason": "offline"})

        slow = self.server.url("/slow")
        slow_id = browser.value("create_tab", {"url": slow})["id"]
        browser.wait_for(lambda: self.tab(browser, slow_id)["loading"], what="loading")
        browser.value("stop_tab", {"tabId": slow_id})
        time.sleep(1.5)
        stopped = self.tab(browser, slow_id)
        self.assertEqual(stopped["target"]["kind"], "web")
        self.assertFalse(stopped["loading"])
        self.assertEqual(browser.quit(), 0)

    def test_a_secure_address_fails_as_insecure_only_for_a_certificate(self):
        import tempfile

        from sign_in_fakes import FakeServer, make_certificates

        browser = self.start()
        with tempfile.TemporaryDirectory() as folder:
            _, certificate = make_certificates(folder)  # signed by an authority the engine does not trust
            untrusted = FakeServer(certificate)
            try:
                cases = [
                    # A server that speaks plain http behind an https address: no certificate was seen.
                    ("https" + self.server.url("/one.html")[len("http"):], "servererror"),
                    (untrusted.origin + "/", "insecure"),
                ]
                for url, reason in cases:
                    with self.subTest(url=url):
                        tab_id = browser.value("create_tab", {"url": url})["id"]
                        failed = browser.wait_for(
                            lambda: (lambda t: t and t["target"]["kind"] == "failed" and t)(self.tab(browser, tab_id)),
                            what=f"{url} failed")
                        self.assertEqual(failed["target"], {"kind": "failed", "url": url, "reason": reason})
            finally:
                untrusted.close()
        self.assertEqual(browser.quit(), 0)

    def test_a_refused_connection_after_a_page_keeps_the_refused_address(self):
        browser = self.start()
        one = self.server.url("/one.html")
        tab_id = browser.value("create_tab", {"url": one})["id"]
        self.wait_loaded(browser, tab_id, "Page One")
        browser.events()  # forget what came before
        refused = f"http://127.0.0.1:{free_port_that_refuses()}/refused"
        browser.value("navigate_tab", {"tabId": tab_id, "url": refused})
        failed = browser.wait_for(lambda: (lambda t: t and t["target"]["kind"] == "failed" and t)(self.tab(browser, tab_id)),
                                  what="the failed target")
        self.assertEqual(failed["target"], {"kind": "failed", "url": refused, "reason": "offline"})
        self.assertEqual(failed["url"], refused)
        time.sleep(0.5)  # anything the engine still reports about the page before
        self.assertEqual(self.tab(browser, tab_id)["url"], refused)
        last = [e for e in browser.events() if e["event"] == "tabs-changed" and e["target"] == "main"][-1]
        self.assertEqual([t["url"] for t in last["payload"] if t["id"] == tab_id], [refused])
        self.assertIn(f"[NAV] allow {refused}\n[LOAD] {refused}\n", browser.stderr())

        # "Try again" asks for the refused address, not the page before it.
        browser.value("reload_tab", {"tabId": tab_id})
        browser.wait_for(lambda: browser.stderr().count(f"[LOAD] {refused}\n") == 2, what="the second try")
        again = browser.wait_for(lambda: (lambda t: t and t["target"]["kind"] == "failed" and t)(self.tab(browser, tab_id)),
                                 what="the failed target again")
        self.assertEqual(again["target"]["url"], refused)
        self.assertEqual(browser.quit(), 0)
        session = self.home.read_json("session.json")
        saved = [t["url"] for w in session["windows"] for t in w["tabs"]]
        self.assertIn(refused, saved)
        self.assertNotIn(one, saved)

    def test_a_mail_link_clicked_goes_to_the_system(self):
        record = self.home.root / "mailto.txt"
        applications = self.home.root / "data" / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / "record-mailto.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Record\n"
            f"Exec=/bin/sh -c 'printf %%s \"$1\" > {record}' sh %u\nMimeType=x-scheme-handler/mailto;\n")
        (self.home.root / "config" / "mimeapps.list").write_text(
            "[Default Applications]\nx-scheme-handler/mailto=record-mailto.desktop\n")
        browser = self.start()
        mail = self.server.url("/mail.html")
        tab_id = browser.value("create_tab", {"url": mail})["id"]
        self.wait_loaded(browser, tab_id, "Mail")
        time.sleep(0.5)
        window_id = self.display.xdotool("search", "--name", "^Quorvane$").split()[0]
        self.display.xdotool("windowactivate", "--sync", window_id)
        geometry = self.display.xdotool("getwindowgeometry", "--shell", window_id)
        place = dict(line.split("=") for line in geometry.split())
        self.display.xdotool("mousemove", str(int(place["X"]) + 550), str(int(place["Y"]) + 450), "click", "1")
        browser.wait_for(lambda: record.exists(), what="the mail program")
        self.assertEqual(record.read_text(), "mailto:someone@example.com?subject=hi")
        self.assertEqual(self.tab(browser, tab_id)["url"], mail)
        self.assertEqual(browser.quit(), 0)

    def test_closed_tabs_reopen_and_the_session_comes_back(self):
        browser = self.start()
        browser.value("set_startup", {"startup": "restore"})
        one, two = self.server.url("/one.html"), self.server.url("/two.html")
        first = browser.value("create_tab", {"url": one})["id"]
        self.wait_loaded(browser, first, "Page One")
        second = browser.value("create_tab", {"url": two})["id"]
        self.wait_loaded(browser, second, "Page Two")
        browser.value("close_tab", {"tabId": second})
        self.assertEqual(browser.value("get_closed_tabs")[-1]["url"], two)
        browser.value("reopen_tab")
        browser.wait_for(lambda: any(t["url"] == two for t in browser.value("get_tabs")), what="reopened")

        private = browser.value("create_private_window")
        browser.wait_for_chrome(private)
        browser.wait_tabs_ready(private)
        secret = self.server.url("/one.html?private")
        browser.value("create_tab", {"url": secret}, window=private)
        self.assertEqual(browser.quit(), 0)

        session = self.home.read_json("session.json")
        saved = [t["url"] for w in session["windows"] for t in w["tabs"]]
        self.assertIn(one, saved)
        self.assertIn(two, saved)
        self.assertNotIn(secret, saved)

        again = Browser(self.display, self.home)
        self.browsers.append(again)
        again.wait_for(lambda: {one, two} <= {t["url"] for t in again.value("get_tabs")}, what="restored tabs")
        self.assertEqual(again.quit(), 0)


def share_of_colour(path, colour):
    """The share of a screenshot's pixels that are `colour`."""
    out = subprocess.run(["convert", str(path), "-fuzz", "2%", "-fill", "black", "+opaque", colour, "-fill", "white",
                          "-opaque", colour, "-format", "%[fx:mean]", "info:"],
                         check=True, capture_output=True, text=True).stdout
    return float(out.strip())


class TabsOnScreen(ActiveWindowTestCase):
    BLUE = "#3b82f6"  # /one.html
    ORANGE = "#f59e0b"  # /two.html

    def wait_on_screen(self, colour, what):
        # The page fills most of the window, which covers over a third of the screen.
        wait_until(lambda: share_of_colour(self.shot("tabs-on-screen.png"), colour) > 0.3, what, timeout=10)

    def test_each_page_is_on_screen_every_time_its_tab_comes_back(self):
        browser = self.start()
        first = browser.value("get_tabs")[0]["id"]
        browser.value("navigate_tab", {"tabId": first, "url": self.server.url("/two.html")})
        self.wait_on_screen(self.ORANGE, "the first tab's page drawn")
        front = browser.value("create_tab", {"url": self.server.url("/one.html")})["id"]
        self.wait_on_screen(self.BLUE, "the new tab's page drawn")
        # A third tab whose page loads behind the others.
        behind = browser.value("create_tab", {"url": self.server.url("/one.html?behind")})["id"]
        browser.value("activate_tab", {"tabId": first})
        browser.wait_for(lambda: any(t["id"] == behind and t["title"] == "Page One" and not t["loading"]
                                     for t in browser.value("get_tabs")), what="the tab behind loaded")
        self.wait_on_screen(self.ORANGE, "the first tab's page drawn again")
        for tab_id, colour in [(front, self.BLUE), (first, self.ORANGE), (behind, self.BLUE), (first, self.ORANGE),
                               (front, self.BLUE), (first, self.ORANGE), (behind, self.BLUE)]:
            browser.value("activate_tab", {"tabId": tab_id})
            self.wait_on_screen(colour, f"{tab_id}'s page drawn when shown again")
        # The same with the keyboard, from inside the page.
        self.display.xdotool("key", "ctrl+Tab")
        self.wait_on_screen(self.ORANGE, "the first tab's page drawn after Ctrl+Tab")
        self.display.xdotool("key", "ctrl+Tab")
        self.wait_on_screen(self.BLUE, "the next tab's page drawn after Ctrl+Tab")
        self.assertEqual(browser.quit(), 0)


if __name__ == "__main__":
    unittest.main()
