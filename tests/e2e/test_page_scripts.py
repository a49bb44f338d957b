"""The page scripts in real pages: which form fields the content script recognises (as the tab record
receives them), its popover, and the dark shim of private windows against normal ones."""

import os
import shutil
import time
from pathlib import Path

import pages
from harness import LoopbackTestCase

FORM_PAGE = """<!doctype html><title>Form</title><body style="margin:0;padding:20px">
<input name="ship" autocomplete="section-blue shipping street-address">
<input name="card" autocomplete="billing cc-number">
<input name="contact_email" autocomplete="on off">
<input name="username">
<input placeholder="Your name">
<input type="search" name="email">
<input type="password" id="secret">
<input type="hidden" name="email2">
<input name="phone" disabled>
<input name="company" readonly>
<input type="checkbox" name="country">
<input type="text" aria-label="Postcode">
<select name="country"><option>NZ</option></select>
<textarea name="street"></textarea>
<input name="favourite_colour">
<input type="EMAIL" name="%s">
</body>""" % ("x" * 130)

EXPECTED_FIELDS = [
    {"kind": "address", "type": "text", "name": "ship"},
    {"kind": "ccnumber", "type": "text", "name": "card"},
    {"kind": "email", "type": "text", "name": "contact_email"},
    {"kind": "username", "type": "text", "name": "username"},
    {"kind": "name", "type": "text", "name": ""},
    {"kind": "password", "type": "password", "name": "secret"},
    {"kind": "postal", "type": "text", "name": ""},
    {"kind": "country", "type": "select-one", "name": "country"},
    {"kind": "address", "type": "textarea", "name": "street"},
    {"kind": "email", "type": "email", "name": "x" * 120},
]

MANY_PAGE = "<!doctype html><title>Many</title><body>" + "".join(
    f'<input type="email" name="e{i}">' for i in range(70)) + "</body>"

LOGIN_PAGE = """<!doctype html><title>Login</title><body style="margin:0;padding:40px">
<input id="user" name="username" style="width:300px;height:40px;font-size:20px">
<input id="pass" type="password" style="width:300px;height:40px;font-size:20px">
</body>"""

SCHEME_PAGE = """<!doctype html><title>Scheme</title>
<style>body { background: #fff } @media (prefers-color-scheme: dark) { body { background: #000 } }</style>
<body><script>
  window.heard = [];
  const query = matchMedia('(prefers-color-scheme: light)');
  query.addEventListener('change', (e) => window.heard.push(e.matches));
  query.addListener((e) => window.heard.push(e.matches));
</script></body>"""

PAGES = {"/scripts/form.html": FORM_PAGE, "/scripts/many.html": MANY_PAGE, "/scripts/login.html": LOGIN_PAGE,
         "/scripts/scheme.html": SCHEME_PAGE}


class PageScripts(LoopbackTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        pages.PAGES.update(PAGES)

    def open_page(self, browser, path, title, window="main"):
        tab_id = browser.value("create_tab", {"url": self.server.url(path)}, window=window)["id"]
        browser.wait_for(lambda: any(t["id"] == tab_id and t["title"] == title and not t["loading"]
                                     for t in browser.value("get_tabs", window=window)), what=f"{path} loaded")
        return tab_id

    def fields(self, browser, tab_id, window="main"):
        return next(t for t in browser.value("get_tabs", window=window) if t["id"] == tab_id)["autofill"]

    def page(self, browser, tab_id, script):
        answer = browser.request("eval_tab", tab=tab_id, script=script)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def test_recognised_fields_reach_the_tab_and_a_focused_one_gets_the_popover(self):
        browser = self.start()
        form = self.open_page(browser, "/scripts/form.html", "Form")
        browser.wait_for(lambda: self.fields(browser, form) == EXPECTED_FIELDS,
                         what="the form's fields", timeout=10)
        many = self.open_page(browser, "/scripts/many.html", "Many")
        browser.wait_for(lambda: len(self.fields(browser, many)) == 64, what="64 of 70 fields")
        self.assertEqual(self.fields(browser, many)[-1]["name"], "e63")

        login = self.open_page(browser, "/scripts/login.html", "Login")
        time.sleep(0.5)
        window_id = self.display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()[0]
        self.display.xdotool("windowactivate", "--sync", window_id)
        # The username field sits 40 px into the page, just under the chrome.
        self.display.xdotool("mousemove", "--window", window_id, "200", "155", "click", "1")
        browser.wait_for(lambda: self.page(browser, login, "document.activeElement.id") == "user", what="the field focused")
        # The page sees the popover's host, never inside it.
        host = self.page(browser, login, """(() => { const host = document.documentElement.lastElementChild;
            return [host.tagName, host.shadowRoot, host.getAttribute('style')]; })()""")
        self.assertEqual(host, ["DIV", None, "position:fixed;inset:0;pointer-events:none;z-index:2147483647"])
        time.sleep(1.5)
        shot = self.display.screenshot(self.home.root / "popover.png")
        if os.environ.get("QUORVANE_KEEP_SHOTS"):
            shutil.copy(shot, Path(os.environ["QUORVANE_KEEP_SHOTS"]) / "autofill-popover.png")

        # Switched off, the page's fields are dropped from the tab and no longer reported.
        browser.value("set_autofill", {"enabled": False})
        browser.wait_for(lambda: self.fields(browser, form) == [] and self.fields(browser, login) == [],
                         what="the fields dropped")
        browser.value("reload_tab", {"tabId": form})
        time.sleep(1.5)
        self.assertEqual(self.fields(browser, form), [])
        self.assertEqual(browser.quit(), 0)

    def test_private_windows_pages_are_told_the_user_prefers_dark(self):
        browser = self.start()
        normal = self.open_page(browser, "/scripts/scheme.html", "Scheme")
        private = browser.value("create_private_window")
        browser.wait_for_chrome(private)
        browser.wait_tabs_ready(private)
        dark = self.open_page(browser, "/scripts/scheme.html", "Scheme", window=private)

        probe = """[matchMedia('(prefers-color-scheme: dark)').matches,
                    matchMedia('(PREFERS-COLOR-SCHEME: LIGHT)').matches,
                    matchMedia('(min-width: 1px)').matches,
                    matchMedia('(max-width: 1px)').matches,
                    document.documentElement.style.colorScheme]"""
        self.assertEqual(self.page(browser, dark, probe), [True, True, True, False, "dark"])
        self.assertEqual(self.page(browser, normal, probe), [False, True, True, False, ""])
        self.assertEqual(self.page(browser, dark, "window.heard"), [])
        # The engine has no dark emulation for one web view; the private tab's load says so once.
        gap = "quorvane: could not force dark for a page: WebKitGTK cannot emulate a dark colour scheme for one web view"
        self.assertEqual(browser.stderr().count(gap), 1)
        # Nothing of the browser's is in the page's world, private or not.
        for tab_id in (normal, dark):
            self.assertEqual(self.page(browser, tab_id, "[typeof window.webkit, typeof window.__quorvaneSetAutofill]"),
                             ["undefined", "undefined"])
        self.assertEqual(browser.quit(), 0)


if __name__ == "__main__":
    import unittest

    unittest.main()
