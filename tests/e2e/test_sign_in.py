"""Mirravel ID sign-in in the real window, against loopback HTTPS stand-ins of the identity service and
the hosted database and a private GNOME Keyring: the Account page's "Sign in" opens the login tab, the
login page sends the browser to the callback, the session lands in the keyring and the page shows the
profile; a replayed or forged callback changes nothing; "Sign out" empties the keyring; and no secret
reaches the log, an event or a file."""

import json
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import sign_in_fakes as fakes
import test_internal_pages as page_helpers
from harness import EXECUTABLE, REPO, Browser, Home

INVALID = "Mirravel ID returned an invalid sign-in response. Please start again."


def built_in_key():
    """The hosted database's publishable key of this build, from the build's cache."""
    for line in (REPO / "build" / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("QV_HOSTED_DATABASE_KEY:"):
            return line.split("=", 1)[1]
    raise RuntimeError("no QV_HOSTED_DATABASE_KEY in build/CMakeCache.txt")


class SignInHome(Home):
    """A home whose program reaches the private keyring and the stand-in services."""

    def __init__(self, keyring, identity, database, ca_file):
        super().__init__()
        self.extra = {
            "DBUS_SESSION_BUS_ADDRESS": keyring.address,
            "QUORVANE_MIRRAVEL_ID_URL": identity.origin,
            "QUORVANE_HOSTED_DATABASE_URL": database.origin,
            "QUORVANE_SIGN_IN_CA_FILE": str(ca_file),
        }

    def env(self, display):
        return {**super().env(display), **self.extra}


class SignIn(page_helpers.PageTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.certificates = Path(tempfile.mkdtemp(prefix="qv-e2e-ca-"))
        cls.ca_file, server_certificate = fakes.make_certificates(cls.certificates)
        cls.keyring = fakes.PrivateSecretService()
        cls.identity = fakes.FakeIdentityService(server_certificate)
        cls.login_mirror = fakes.LoginPageMirror(cls.identity)
        cls.database = fakes.FakeDatabase(built_in_key(), server_certificate)

    @classmethod
    def tearDownClass(cls):
        cls.identity.close()
        cls.login_mirror.close()
        cls.database.close()
        cls.keyring.close()
        shutil.rmtree(cls.certificates, ignore_errors=True)
        super().tearDownClass()

    def setUp(self):
        self.home = SignInHome(self.keyring, self.identity, self.database, self.ca_file)
        self.browsers = []
        self.seen_events = []

    def second_start(self, *args):
        return subprocess.run([str(EXECUTABLE), *args], env=self.home.env(self.display), timeout=15,
                              capture_output=True, text=True)

    def auth_results(self, browser):
        # The socket hands each event out once: keep them all.
        self.seen_events.extend(browser.events())
        return [event["payload"] for event in self.seen_events if event["event"] == "mirravel-id-auth-result"]

    def wait_auth_result(self, browser, count, what):
        results = browser.wait_for(lambda: (found := self.auth_results(browser)) and len(found) >= count and found,
                                   timeout=30, what=what)
        return results[count - 1]

    def text_of(self, browser, selector):
        return browser.eval(f"document.querySelector({json.dumps(selector)})?.textContent ?? null").get("value")

    def test_sign_in_profile_replay_forgery_and_sign_out(self):
        browser = Browser(self.display, self.home)
        self.browsers.append(browser)
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        window_id = self.window_id("^Quorvane$")
        account_tab = browser.value("create_tab", {"url": "quorvane//account"})
        self.wait_chrome(browser, "document.querySelector('.account-signed-out h2')?.textContent === 'Sign in to Mirravel ID'",
                         "the signed-out card")
        self.shot("sign-in-signed-out.png")

        # "Sign in" with the real pointer: the login tab opens and its page sends the browser back.
        login_address = self.identity.origin + "/auth/connect/login?"

        def login_tab():
            return next((tab for tab in browser.value("get_tabs") if tab["url"].startswith(login_address)), None)

        def click_sign_in():
            # The first clicks can come before the window takes input; the login tab hides the page.
            if login_tab():
                return True
            if browser.eval("document.querySelector('.account-signed-out .zv-button-solid:not(:disabled)') !== null").get("value"):
                self.click(browser, window_id, ".account-signed-out .zv-button-solid")
            time.sleep(1)
            return login_tab()
        tab = browser.wait_for(click_sign_in, timeout=40, what="the login tab")
        self.assertTrue(tab["active"])
        tab = browser.wait_for(lambda: (t := login_tab()) and t["target"]["kind"] == "failed" and t,
                               what="the engine's refusal")
        # The engine refuses the test authority; the same login page over plain HTTP takes its place.
        query = tab["url"][len(login_address):]
        browser.value("navigate_tab", {"tabId": tab["id"], "url": f"{self.login_mirror.origin}/auth/connect/login?{query}"})
        login = browser.wait_for(lambda: self.identity.logins, timeout=30, what="the login page loaded")[-1]
        self.assertEqual([pair.split("=")[0] for pair in login["raw"].split("&")],
                         ["client_id", "redirect_uri", "code_challenge", "code_challenge_method", "state", "response_type"])
        self.assertEqual(login["redirect_uri"], "quorvane://auth/callback")
        result = self.wait_auth_result(browser, 1, "the sign-in result")
        self.assertEqual(result, {"success": True, "message": None})

        token_request = self.identity.token_requests[-1]
        verifier = token_request["body"]["code_verifier"]
        self.assertEqual(token_request["content_type"], "application/json")
        self.assertEqual(len(verifier), 43)
        self.assertIn(fakes.ACCESS_TOKEN, self.keyring.entry("supabase-session"))
        self.assertIsNone(self.keyring.entry("pending-pkce"))

        # The account page, in its own tab, shows the profile from the hosted database.
        browser.value("activate_tab", {"tabId": account_tab["id"]})
        self.wait_chrome(browser, "document.querySelector('.account-profile-card h2')?.textContent === 'Ada Lovelace'",
                         "the profile card")
        self.assertEqual(self.text_of(browser, ".account-organization strong"), "Analytical Engines Ltd")
        self.assertEqual(self.text_of(browser, ".account-email"), "ada@example.com")
        self.shot("sign-in-profile.png")
        self.assertTrue(all(r["apikey"] == built_in_key() for r in self.database.requests))

        # The same callback link again, from a second start: no sign-in is pending, so it is dropped
        # without a word to the chrome.
        callback = f"quorvane://auth/callback?code={fakes.CODE}&state={login['state']}"
        self.assertEqual(self.second_start(callback).returncode, 0)
        browser.wait_for(lambda: browser.stderr().count("[MIRRAVEL-ID] link received") >= 2, what="the replay")
        time.sleep(1)
        self.assertEqual(len(self.auth_results(browser)), 1)
        self.assertEqual(len(self.identity.token_requests), 1)

        # A pending sign-in, then a callback with a wrong state: nothing changes.
        self.identity.hold_login = True
        browser.value("begin_login")
        pending = browser.wait_for(lambda: self.keyring.entry("pending-pkce"), what="the pending sign-in")
        session = self.keyring.entry("supabase-session")
        self.assertEqual(self.second_start(f"quorvane://auth/callback?code={fakes.CODE}&state=forged").returncode, 0)
        self.assertEqual(self.wait_auth_result(browser, 2, "the forged callback's result")["message"], INVALID)
        self.assertEqual(self.keyring.entry("pending-pkce"), pending)
        self.assertEqual(self.keyring.entry("supabase-session"), session)

        # "Sign out" with the real pointer empties the keyring.
        browser.value("activate_tab", {"tabId": account_tab["id"]})
        self.click_until(browser, window_id, ".account-actions .zv-button-outline:last-child",
                         "document.querySelector('.account-signed-out') !== null", "signed out")
        self.assertIsNone(self.keyring.entry("supabase-session"))
        self.assertIsNone(self.keyring.entry("pending-pkce"))
        self.assertEqual(self.keyring.secret_tool("search", "--all", "service", "com.brimcastle.quorvane.mirravel-id").stdout, "")
        self.shot("sign-in-signed-out-again.png")

        self.auth_results(browser)
        events = json.dumps(self.seen_events)
        browser.quit()
        secrets = [fakes.CODE, verifier, fakes.ACCESS_TOKEN, fakes.REFRESH_TOKEN]
        stored = b"".join(path.read_bytes() for path in self.home.root.rglob("*") if path.is_file()
                          and not path.name.endswith(".png"))
        for secret in secrets:
            self.assertNotIn(secret, browser.stderr(), "stderr")
            self.assertNotIn(secret, events, "events")
            self.assertNotIn(secret.encode(), stored, "files under the home")

    def test_the_log_keeps_no_sign_in_state_nor_private_addresses_and_stray_callbacks_are_dropped(self):
        browser = Browser(self.display, self.home)
        self.browsers.append(browser)
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        self.identity.hold_login = True
        self.addCleanup(setattr, self.identity, "hold_login", False)
        token_requests = len(self.identity.token_requests)
        browser.value("begin_login")
        state = json.loads(browser.wait_for(lambda: self.keyring.entry("pending-pkce"), what="the pending sign-in"))["state"]
        login_address = self.identity.origin + "/auth/connect/login?"
        browser.wait_for(lambda: any(tab["url"].startswith(login_address) for tab in browser.value("get_tabs")),
                         what="the login tab")
        browser.wait_for(lambda: "[LOAD] " + self.identity.origin + "/auth/connect/login" in browser.stderr(),
                         what="the login page's load line")

        # No sign-in pending: a private window's page fires the callback from many frames at once.
        browser.value("cancel_login")
        self.assertIsNone(self.keyring.entry("pending-pkce"))
        private = browser.value("create_private_window")
        browser.wait_for_chrome(private)
        browser.wait_tabs_ready(private)
        marker = "diary-entry-of-the-private-window"
        private_page = f"{self.login_mirror.origin}/frames?{marker}=1"
        browser.value("create_tab", {"url": private_page}, window=private)
        browser.wait_for(lambda: browser.stderr().count("[MIRRAVEL-ID] link received") >= fakes.FORGED_CALLBACKS,
                         what="the frames' callbacks")
        time.sleep(1.5)
        self.assertEqual(self.auth_results(browser), [])
        self.assertIsNone(self.keyring.entry("pending-pkce"))
        self.assertEqual(len(self.identity.token_requests), token_requests)

        browser.value("create_tab", {"url": f"{self.login_mirror.origin}/frames?visible=1"})
        browser.wait_for(lambda: "[LOAD] " + self.login_mirror.origin + "/frames" in browser.stderr(),
                         what="a normal window's load line")
        browser.wait_for(lambda: browser.stderr().count("[MIRRAVEL-ID] link received") >= 2 * fakes.FORGED_CALLBACKS,
                         what="the second page's callbacks")
        self.assertEqual(self.auth_results(browser), [])
        self.assertEqual(browser.quit(), 0)
        log = browser.stderr()
        self.assertNotIn(state, log)
        self.assertNotIn(marker, log)
        self.assertNotIn("visible=1", log)
        self.assertEqual(log.count("[MIRRAVEL-ID] link received"), 2 * fakes.FORGED_CALLBACKS, log)
        for name in ("session.json", "history.json", "closed.json"):
            path = self.home.data / name
            if path.exists():
                self.assertNotIn(state, path.read_text(), name)
                self.assertNotIn(marker, path.read_text(), name)


if __name__ == "__main__":
    unittest.main()
