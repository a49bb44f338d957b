"""Typed addresses of other schemes, with the real keyboard: a mail address goes to the system's mail
program and the tab stays on its page, not loading; a search operator such as site: is a search, not an
address of a scheme "site"."""

import stat
import time
import urllib.parse

from harness import ActiveWindowTestCase, type_address

MAIL_HANDLER = "qv-e2e-recorded-mail.desktop"
SEARCH = "https://www.google.com/search?q="  # the default engine


class TypedSchemes(ActiveWindowTestCase):
    def setUp(self):
        super().setUp()
        # The system's mail program, for this home only: a desktop entry for mailto links whose program
        # writes the address it was given to a file.
        self.opened = self.home.root / "opened-with-mail.txt"
        program = self.home.root / "record-mail"
        program.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened}"\n')
        program.chmod(program.stat().st_mode | stat.S_IXUSR)
        applications = self.home.root / "data" / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / MAIL_HANDLER).write_text(
            "[Desktop Entry]\nType=Application\nName=Recorded mail\n"
            f"Exec={program} %u\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\n")
        (self.home.root / "config" / "mimeapps.list").write_text(
            f"[Default Applications]\nx-scheme-handler/mailto={MAIL_HANDLER}\n")

    def active_tab(self, browser):
        return next(t for t in browser.value("get_tabs") if t["active"])

    def type_address(self, browser, text):
        type_address(self.display, self.window_id, browser, text)

    def keep(self, name):
        time.sleep(0.6)
        return self.shot(name)

    def test_a_typed_mail_address_goes_to_the_mail_program_and_the_tab_stays_on_its_page(self):
        browser = self.start()
        page = self.server.url("/one.html")
        tab_id = browser.value("create_tab", {"url": page})["id"]
        browser.wait_for(lambda: (lambda t: t if t["url"] == page and not t["loading"] else None)(
            self.active_tab(browser)), what="the page loaded")
        before = self.active_tab(browser)

        address = "mailto:someone@example.com"
        self.type_address(browser, address)
        opened = browser.wait_for(lambda: self.opened.exists() and self.opened.read_text().splitlines(),
                                  timeout=30, what="the mail program started")
        self.assertEqual(opened, [address])
        # The tab never took the address: same page, same title, not loading, with nothing under way.
        time.sleep(1)
        now = self.active_tab(browser)
        self.assertEqual(now["id"], tab_id)
        for key in ("url", "title", "target", "loading", "pending"):
            self.assertEqual(now.get(key), before.get(key), key)
        self.assertFalse(now["loading"])
        self.assertEqual(browser.eval("document.querySelector('.address-display')?.getAttribute('aria-label')")["value"],
                         "Edit address: " + page)
        self.assertEqual(browser.eval("document.querySelector('.address-bar').classList.contains('is-loading')")["value"],
                         False)
        self.keep("typed-mailto.png")

        # The keyboard still reaches the address bar: Ctrl+L and the next address are not lost.
        self.type_address(browser, "site:example.com")
        browser.wait_for(lambda: self.active_tab(browser)["url"].startswith(SEARCH), what="the next address opened")
        self.assertEqual(opened, self.opened.read_text().splitlines(), "opened once")
        self.assertEqual(browser.quit(), 0)

    def test_a_typed_search_operator_is_a_search(self):
        browser = self.start()
        typed = "site:example.com"
        self.type_address(browser, typed)
        search = SEARCH + urllib.parse.quote(typed, safe="-._~")
        tab = browser.wait_for(lambda: (lambda t: t if t["url"] == search else None)(self.active_tab(browser)),
                               what="the search engine's address")
        self.assertIn(tab["target"]["kind"], ("web", "failed"))  # no network here: the search itself may fail
        self.assertEqual(tab["target"]["url"], search)
        self.assertNotIn("refused", str(tab["target"]))
        self.keep("typed-site-search.png")
        self.assertEqual(browser.quit(), 0)
