"""Site permissions in the real window: a page's request raises the prompt strip, a real click answers
it, the answer reaches the page and is remembered per site (in memory only for private windows), and a
page that moves on drops what it was waiting for."""

import json
import os
import shutil
import time

import pages
from harness import LoopbackTestCase
from pages import PageServer

START_NOTIFICATION = ("(() => { window.__answer = 'waiting'; Notification.requestPermission()"
                      ".then((answer) => { window.__answer = answer; }, (e) => { window.__answer = 'error ' + e; });"
                      " return 1; })()")
START_CAMERA = ("(() => { window.__answer = 'waiting'; navigator.mediaDevices.getUserMedia({video: true})"
                ".then(() => { window.__answer = 'granted'; }, (e) => { window.__answer = e.name; }); return 1; })()")

# A page that asks as it loads (?notify: for notifications, ?locate: for the location), and asks for
# notifications when its whole area is clicked.
ASKING_PAGE = """<!doctype html><title>Asking</title><body style='margin:0'>
<button id=ask style='width:100vw;height:100vh'>ask</button><script>
window.__answer = 'none';
const notify = () => { window.__answer = 'waiting';
  Notification.requestPermission().then((a) => { window.__answer = a; }, (e) => { window.__answer = 'error ' + e; }); };
if (location.search === '?notify') notify();
if (location.search === '?locate') navigator.geolocation.getCurrentPosition(() => {}, () => {});
document.getElementById('ask').onclick = notify;
</script></body>"""


class SitePermissions(LoopbackTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        pages.PAGES["/permissions/asking.html"] = ASKING_PAGE
        cls.other_server = PageServer()

    @classmethod
    def tearDownClass(cls):
        cls.other_server.close()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        # This machine has no camera: the engine's stand-in devices let pages ask for one.
        plain_env = self.home.env
        self.home.env = lambda display: {**plain_env(display), "QUORVANE_FAKE_MEDIA_DEVICES": "1"}

    def origin(self, server):
        return f"http://127.0.0.1:{server.port}"

    def open_page(self, browser, url, window="main"):
        tab = browser.value("create_tab", {"url": url}, window=window)
        browser.wait_for(lambda: any(t["id"] == tab["id"] and not t["loading"] and t["url"] == url
                                     for t in browser.value("get_tabs", window=window)), what=f"{url} loaded")
        return tab["id"]

    def in_page(self, browser, tab_id, script):
        answer = browser.request("eval_tab", tab=tab_id, script=script)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def page_answer(self, browser, tab_id):
        return self.in_page(browser, tab_id, "window.__answer")

    def strip_text(self, browser, window="main"):
        return browser.eval("(() => { const s = document.querySelector('.permission-prompt');"
                            " return s ? s.textContent : null; })()", window=window)["value"]

    def wait_strip(self, browser, window="main"):
        try:
            return browser.wait_for(lambda: self.strip_text(browser, window), what="the prompt strip")
        except TimeoutError:
            print(browser.stderr()[-3000:])
            raise

    def window_id(self, browser, window="main"):
        """The X window of the browser window `window` (the one with its size that is focused, else the widest)."""
        found = self.display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()
        active = self.display.xdotool("getactivewindow").strip()
        if window != "main" and active in found:
            return active
        return max(found, key=lambda candidate: self.geometry(candidate)["WIDTH"])

    def geometry(self, window_id):
        return {key: int(value) for key, value in
                (line.split("=") for line in self.display.xdotool("getwindowgeometry", "--shell", window_id).split())}

    def click_button(self, browser, label, window="main"):
        """A real pointer click on the strip's button `label`."""
        window_id = self.window_id(browser, window)
        self.display.xdotool("windowactivate", "--sync", window_id)
        box = browser.eval("(() => { const b = [...document.querySelectorAll('.permission-prompt-actions button')]"
                           f".find((x) => x.textContent === {json.dumps(label)}); const r = b.getBoundingClientRect();"
                           " return [r.x + r.width / 2, r.y + r.height / 2]; })()", window=window)["value"]
        place = self.geometry(window_id)
        self.display.xdotool("mousemove", str(place["X"] + int(box[0])), str(place["Y"] + int(box[1])), "click", "1")

    def shot(self, name):
        path = self.home.root / name
        time.sleep(0.5)  # the strip's entrance animation
        self.display.screenshot(path)
        keep = os.environ.get("QUORVANE_KEEP_SHOTS")
        if keep:
            shutil.copy(path, os.path.join(keep, name))
        return path

    def saved_sites(self):
        path = self.home.data / "permissions.json"
        return json.loads(path.read_text())["sites"] if path.exists() else None

    def test_allow_is_remembered_across_runs_and_block_answers_denied(self):
        browser = self.start()
        url = self.server.url("/permissions/notify.html")
        tab_id = self.open_page(browser, url)
        self.in_page(browser, tab_id, START_NOTIFICATION)
        text = self.wait_strip(browser)
        self.assertIn(f"{self.origin(self.server)} wants to send you notifications", text)
        self.shot("permission-prompt.png")

        self.click_button(browser, "Allow")
        browser.wait_for(lambda: self.page_answer(browser, tab_id) == "granted", what="the page's promise granted")
        browser.wait_for(lambda: self.strip_text(browser) is None, what="the strip gone")
        browser.wait_for(lambda: self.saved_sites() == {self.origin(self.server): {"notifications": "allow"}},
                         what="permissions.json with the origin")

        # Another site: "Block" answers denied and is remembered as such.
        other = self.open_page(browser, self.other_server.url("/permissions/other.html"))
        self.in_page(browser, other, START_NOTIFICATION)
        self.assertIn(f"{self.origin(self.other_server)} wants to send you notifications", self.wait_strip(browser))
        self.click_button(browser, "Block")
        browser.wait_for(lambda: self.page_answer(browser, other) == "denied", what="the page's promise denied")
        browser.wait_for(lambda: (self.saved_sites() or {}).get(self.origin(self.other_server)) ==
                         {"notifications": "block"}, what="the block saved")
        self.assertEqual(browser.quit(), 0)

        # The next run answers from the saved decision: no prompt.
        browser = self.start()
        tab_id = self.open_page(browser, url)
        browser.events()
        self.in_page(browser, tab_id, START_NOTIFICATION)
        browser.wait_for(lambda: self.page_answer(browser, tab_id) == "granted", what="granted without a prompt")
        self.assertEqual(browser.value("permission_prompts"), [])
        self.assertFalse([e for e in browser.events() if e["event"] == "permission-requested"])
        self.assertIsNone(self.strip_text(browser))
        self.assertEqual(browser.quit(), 0)

    def test_a_private_window_asks_again_and_writes_nothing(self):
        # The engine refuses notifications in private sessions without asking, so the camera shows it.
        origin = self.origin(self.server)
        self.home.data.joinpath("permissions.json").write_text(json.dumps({"sites": {origin: {"camera": "allow"}}}))
        before = self.home.data.joinpath("permissions.json").read_bytes()
        browser = self.start()
        private = browser.value("create_private_window")
        browser.wait_for(lambda: browser.windows().get(private, {}).get("visible"), what="the private window")
        browser.wait_for_chrome(private)
        browser.wait_tabs_ready(private)
        tab_id = self.open_page(browser, self.server.url("/permissions/private.html"), window=private)
        self.in_page(browser, tab_id, START_CAMERA)
        self.assertIn(f"{origin} wants to use your camera", self.wait_strip(browser, private))
        self.shot("permission-prompt-private.png")
        self.click_button(browser, "Allow", window=private)
        browser.wait_for(lambda: self.page_answer(browser, tab_id) == "granted", what="granted in the private window")
        self.assertEqual(browser.value("permission_sites", window=private), [origin])
        self.assertEqual(browser.quit(), 0)
        self.assertEqual(self.home.data.joinpath("permissions.json").read_bytes(), before)

    def test_the_engine_asks_about_notifications_only_on_a_click_and_never_in_a_private_window(self):
        browser = self.start()
        asking = self.server.url("/permissions/asking.html")
        notification_lines = lambda: [line for line in browser.stderr().splitlines()  # noqa: E731
                                      if line.startswith("[PERMISSION] tab=") and "kind=Notifications" in line]

        # Asked as the page loads, with no click: the engine refuses before the program hears of it.
        tab_id = self.open_page(browser, asking + "?notify")
        browser.wait_for(lambda: self.page_answer(browser, tab_id) == "denied", what="refused at once")
        self.assertIsNone(self.strip_text(browser))
        self.assertEqual(notification_lines(), [])

        # Asked on a real click: the program is asked and the prompt shows.
        self.click_page(browser, tab_id)
        self.assertIn("wants to send you notifications", self.wait_strip(browser))
        self.assertEqual(len(notification_lines()), 1)
        self.shot("permission-notification-on-click.png")
        self.click_button(browser, "Block")
        browser.wait_for(lambda: self.page_answer(browser, tab_id) == "denied", what="blocked")
        browser.wait_for(lambda: self.strip_text(browser) is None, what="the strip gone")

        # The location has no such rule: asked as the page loads, it prompts.
        self.open_page(browser, asking + "?locate")
        self.assertIn("wants to know your location", self.wait_strip(browser))
        self.click_button(browser, "Block")
        browser.wait_for(lambda: self.strip_text(browser) is None, what="the location strip gone")

        # A private window: refused at once, as the page loads and on a click alike.
        private = browser.value("create_private_window")
        browser.wait_for_chrome(private)
        browser.wait_tabs_ready(private)
        tab_id = self.open_page(browser, asking + "?notify", window=private)
        browser.wait_for(lambda: self.page_answer(browser, tab_id) == "denied", what="refused at once in private")
        self.in_page(browser, tab_id, "window.__answer = 'none'")
        self.click_page(browser, tab_id, window=private)
        browser.wait_for(lambda: self.page_answer(browser, tab_id) == "denied", what="refused on a click in private")
        self.assertIsNone(self.strip_text(browser, private))
        self.assertEqual(len(notification_lines()), 1)
        self.assertEqual(browser.quit(), 0)

    def click_page(self, browser, tab_id, window="main"):
        """A real click in the middle of the page, once it has drawn a frame (retried until the page saw it)."""
        browser.wait_for(lambda: browser.request("eval_tab", tab=tab_id, script=(
            "new Promise((done) => requestAnimationFrame(() => requestAnimationFrame("
            "() => done(document.visibilityState))))")).get("value") == "visible", what="the page drawn")
        window_id = self.window_id(browser, window)
        self.display.xdotool("windowactivate", "--sync", window_id)
        place = self.geometry(window_id)
        for _ in range(5):
            self.display.xdotool("mousemove", str(place["X"] + place["WIDTH"] // 2),
                                 str(place["Y"] + place["HEIGHT"] // 2), "click", "1")
            time.sleep(0.8)
            if self.page_answer(browser, tab_id) != "none":
                return
        self.fail("the page never saw the click")

    def test_a_camera_request_prompts_and_navigating_away_drops_a_waiting_prompt(self):
        browser = self.start()
        tab_id = self.open_page(browser, self.server.url("/permissions/camera.html"))
        self.in_page(browser, tab_id, START_CAMERA)
        self.assertIn(f"{self.origin(self.server)} wants to use your camera", self.wait_strip(browser))
        self.shot("permission-prompt-camera.png")
        self.click_button(browser, "Allow")
        browser.wait_for(lambda: self.page_answer(browser, tab_id) == "granted", what="the camera granted")
        browser.wait_for(lambda: (self.saved_sites() or {}).get(self.origin(self.server)) == {"camera": "allow"},
                         what="the camera decision saved")

        # A notification prompt waits; the page navigates away: the request is denied and the strip goes.
        self.in_page(browser, tab_id, START_NOTIFICATION)
        self.wait_strip(browser)
        browser.events()
        self.in_page(browser, tab_id, f"(() => {{ location.href = {json.dumps(self.server.url('/two.html'))}; return 1; }})()")
        browser.wait_for(lambda: self.strip_text(browser) is None, what="the strip gone after navigating away")
        self.assertEqual(browser.value("permission_prompts"), [])
        self.assertTrue([e for e in browser.events() if e["event"] == "permission-changed"])
        self.assertEqual(self.saved_sites(), {self.origin(self.server): {"camera": "allow"}})

        # Quitting while a prompt waits ends cleanly and stores nothing.
        self.in_page(browser, tab_id, START_NOTIFICATION)
        self.wait_strip(browser)
        self.assertEqual(browser.quit(), 0)
        self.assertEqual(self.saved_sites(), {self.origin(self.server): {"camera": "allow"}})


if __name__ == "__main__":
    import unittest

    unittest.main()
