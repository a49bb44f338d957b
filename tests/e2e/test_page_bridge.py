"""Browser keys pressed inside a real page, and pages asking for new windows, on the real keyboard and
mouse: the keys reach the browser and never the page, a page's own synthetic keys do nothing, and a page
can neither read the bridge's token nor open a window without a click."""

import os
import shutil
import subprocess
import time
import unittest
from pathlib import Path

import pages
from harness import LoopbackTestCase

FIELD_PAGE = """<!doctype html><title>Field</title><body style="margin:0">
<input id="field" style="display:block;width:100vw;height:100vh;font-size:40px" placeholder="type here">
<script>
  // What the page itself sees of the keyboard, kept where a later page of the same site can read it.
  const seen = (e) => { if (e.isTrusted && e.key.length === 1) localStorage.setItem('seen', (localStorage.getItem('seen') || '') + e.key); };
  document.getElementById('field').addEventListener('keydown', seen);
</script></body>"""

OPEN_PAGE = """<!doctype html><title>Opener</title><body style="margin:0;display:flex">
<button id="tab" style="width:50vw;height:100vh;background:#3b82f6"
  onclick="window.open('/two.html?who=me')">as a tab</button>
<button id="window" style="width:50vw;height:100vh;background:#f59e0b"
  onclick="window.open('/one.html?who=me', 'popup', 'width=100,height=400')">as a window</button>
</body>"""

# A page that tries to open windows on its own: at once, and from a timer.
PUSHY_PAGE = """<!doctype html><title>Pushy</title><body><script>
  window.open('/one.html');
  window.open('/two.html', 'x', 'width=300,height=300');
  setTimeout(() => { window.open('/one.html'); document.title = 'Pushy done'; }, 300);
</script></body>"""

LINK_PAGE = """<!doctype html><title>Link</title><body style="margin:0">
<a href="/two.html?from-link" target="_BLANK" style="display:block;width:100vw;height:100vh;background:#10b981">open</a>
</body>"""

# Two frames side by side: one of the page's own origin, one of another (the same server named
# "localhost" rather than by its address). Each frame is a link above an empty stretch.
FRAMES_PAGE = """<!doctype html><title>Frames</title><body style="margin:0;display:flex;gap:20px">
<iframe id="same" src="/bridge/inner.html" style="width:45vw;height:90vh;border:0"></iframe>
<iframe id="cross" style="width:45vw;height:90vh;border:0"></iframe>
<script>
  document.getElementById('cross').src = 'http://localhost:' + location.port + '/bridge/inner.html';
</script></body>"""

INNER_PAGE = """<!doctype html><title>Inner</title><body style="margin:0;background:#e0e7ff">
<a href="/two.html" style="display:block;height:120px;font-size:30px;background:#a7f3d0">a link in a frame</a>
<p style="height:60vh;font-size:30px">inside the frame</p></body>"""

PAGES = {"/bridge/field.html": FIELD_PAGE, "/bridge/open.html": OPEN_PAGE, "/bridge/pushy.html": PUSHY_PAGE,
         "/bridge/link.html": LINK_PAGE, "/bridge/frames.html": FRAMES_PAGE, "/bridge/inner.html": INNER_PAGE}


class PageBridge(LoopbackTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        pages.PAGES.update(PAGES)

    def tabs(self, browser, window="main"):
        return browser.value("get_tabs", window=window)

    def wait_chrome_drew_tabs(self, browser, count):
        """Waits until the chrome's strip shows `count` tabs: a tab closed before the chrome drew it is
        one a person never saw, and the chrome would go on waiting for it to come (Ctrl+T's address edit).
        Only the strip's tabs count: the History page, drawn in the chrome's document, has tabs of its own."""
        shown = []

        def drawn():
            shown[:] = browser.eval("[...document.querySelectorAll('.tabs [role=tab]')].map((tab) => tab.textContent)")["value"]
            return len(shown) == count

        try:
            browser.wait_for(drawn, what=f"the chrome showing {count} tabs")
        except TimeoutError as timed_out:
            program = [(t["id"], t["active"], t["url"]) for t in self.tabs(browser)]
            raise AssertionError(f"the chrome shows {shown} tabs, the program has {program}") from timed_out

    def open_page(self, browser, path, title, window="main"):
        url = self.server.url(path)
        tab_id = browser.value("create_tab", {"url": url}, window=window)["id"]
        browser.wait_for(lambda: any(t["id"] == tab_id and t["title"] == title and not t["loading"]
                                     for t in self.tabs(browser, window)), what=f"{path} loaded")
        return tab_id

    def window_id(self):
        return self.display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()[0]

    def click_page(self, browser, tab_id, x=550, y=450, keyboard=True, element=None, window_id=None):
        """A real click into the page once it is drawn, which (with `keyboard`) waits until the page has the
        keyboard, and (with `element`) until that element of the page has it."""
        browser.wait_page_drawn(tab_id)
        window_id = window_id or self.window_id()
        self.display.xdotool("windowactivate", "--sync", window_id)
        self.display.xdotool("mousemove", "--window", window_id, str(x), str(y), "click", "1")
        if not keyboard:
            return
        # A page opened by a command may hold the focus before the click: only the clicked element tells
        # that the click arrived.
        focused = "document.hasFocus()" + (f" && document.activeElement.id === '{element}'" if element else "")
        browser.wait_for(lambda: self.page(browser, tab_id, focused), what=f"the page focused ({element or 'body'})")
        time.sleep(0.5)  # the keyboard follows the click a moment after the page reports its focus

    def open_frames_page(self, browser):
        """The frames page in a new tab, once both its frames have loaded."""
        tab_id = self.open_page(browser, "/bridge/frames.html", "Frames")
        browser.wait_for(lambda: self.page(browser, tab_id, "(() => { try { return"
                                                            " frames[1].location.href; } catch (e) { return 'cross'; } })()")
                         == "cross", what="the other origin's frame loaded")
        time.sleep(0.5)
        return tab_id

    def frame_spot(self, browser, tab_id, frame, below_link):
        """A spot of the frames page's `frame` in the window: below its link, or on it."""
        # Read each time: the chrome's bars grow while a panel of theirs is open (the address
        # field's suggestions, left open by a new tab that was closed at once), and the page moves down.
        chrome_height = browser.eval("document.querySelector('.chrome-region').getBoundingClientRect().height")["value"]
        box = self.page(browser, tab_id, f"(() => {{ const r = document.getElementById('{frame}')"
                                         ".getBoundingClientRect(); return [r.left, r.top]; })()")
        return int(8 + box[0] + 150), int(chrome_height + 8 + box[1] + (300 if below_link else 60))

    def focus_frame(self, browser, tab_id, frame):
        """A real click into the frames page's `frame`, once the keyboard is in that frame."""
        browser.wait_page_drawn(tab_id)
        x, y = self.frame_spot(browser, tab_id, frame, below_link=True)
        self.display.xdotool("windowactivate", "--sync", self.window_id())
        self.display.xdotool("mousemove", "--window", self.window_id(), str(x), str(y), "click", "1")
        browser.wait_for(lambda: self.page(browser, tab_id, "document.hasFocus() && document.activeElement.id")
                         == frame, what=f"the keyboard in the {frame} frame")
        time.sleep(0.5)

    def star_on_screen(self, browser, name):
        """How dark the bookmark star looks on the display (the mean grey of its box, 0 black to 1
        white), from a screenshot kept as `name`."""
        box = browser.eval("(() => { const r = document.querySelector('.bookmark-star').getBoundingClientRect();"
                           " return [r.left, r.top, r.width, r.height]; })()")["value"]
        geometry = dict(line.split("=") for line in
                        self.display.xdotool("getwindowgeometry", "--shell", self.window_id()).split())
        # The chrome view lies 8 pixels inside the window, within the frame of its resize handles.
        x, y = int(geometry["X"]) + 8 + int(box[0]), int(geometry["Y"]) + 8 + int(box[1])
        shot = self.display.screenshot(self.home.root / name)
        self.keep(shot, f"bridge-{name}")
        return float(subprocess.run(["convert", str(shot), "-crop", f"{int(box[2])}x{int(box[3])}+{x}+{y}",
                                     "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"],
                                    check=True, capture_output=True, text=True).stdout)

    def steady_star(self, browser, name):
        """How dark the star looks once two screenshots a moment apart agree: a change of its colour
        (enabled again as its page comes back, say) is drawn over a few frames, later on a busy machine."""
        last = self.star_on_screen(browser, name)

        def settled():
            nonlocal last
            time.sleep(0.3)
            now = self.star_on_screen(browser, name)
            steady, last = abs(now - last) <= 0.005, now
            return steady

        browser.wait_for(settled, what="the star drawn steadily")
        return last

    def check_bookmark_and_page_keys(self, browser, tab_id, focus, where):
        """Ctrl+D twice (the page bookmarked and its star filled, then neither), then Ctrl+H, Ctrl+J and
        Ctrl+, (each its page in a new active tab, closed again), each pressed after `focus` put the
        keyboard into the page."""
        url = next(t["url"] for t in self.tabs(browser) if t["id"] == tab_id)
        pressed = "document.querySelector('.bookmark-star').getAttribute('aria-pressed')"
        outline = self.steady_star(browser, f"star-outline-{where}.png")
        for bookmarked in (True, False):
            focus()
            self.display.xdotool("key", "ctrl+d")
            browser.wait_for(lambda: any(b["url"] == url for b in browser.value("get_bookmarks")) == bookmarked,
                             what=f"the page {'bookmarked' if bookmarked else 'no longer bookmarked'} from {where}")
            browser.wait_for(lambda: browser.eval(pressed)["value"] == str(bookmarked).lower(),
                             what=f"the star {'filled' if bookmarked else 'outlined'}")
            # The star's change of colour is drawn over a few frames, later on a busy machine.
            name = f"star-{'filled' if bookmarked else 'outline'}-{where}.png"
            if bookmarked:
                drawn = lambda: self.star_on_screen(browser, name) < outline - 0.03  # noqa: E731
            else:
                drawn = lambda: abs(self.star_on_screen(browser, name) - outline) <= 0.02  # noqa: E731
            browser.wait_for(drawn, what=f"the star drawn {'filled' if bookmarked else 'outlined'} on screen, from {where}")

        for chord, route, title in [("ctrl+h", "history", "History"), ("ctrl+j", "downloads", "Downloads"),
                                    ("ctrl+comma", "settings", "Settings")]:
            count = len(self.tabs(browser))
            focus()
            self.display.xdotool("key", chord)
            opened = browser.wait_for(lambda: next((t for t in self.tabs(browser) if t["active"]
                                                    and t["target"] == {"kind": "internal", "route": route}), None),
                                      what=f"the {route} page in a new tab from {where}")
            self.assertEqual(len(self.tabs(browser)), count + 1, chord)
            self.wait_chrome_drew_tabs(browser, count + 1)
            browser.wait_for(lambda: browser.eval("document.querySelector('.ip-title')?.textContent")["value"] == title,
                             what=f"the {route} page shown")
            time.sleep(0.3)
            self.keep(self.display.screenshot(self.home.root / f"{route}-{where}.png"), f"bridge-{route}-{where}.png")
            browser.value("close_tab", {"tabId": opened["id"]})
            browser.value("activate_tab", {"tabId": tab_id})
            browser.wait_for(lambda: self.page(browser, tab_id, "document.visibilityState") == "visible",
                             what="the page back on screen")
            self.wait_chrome_drew_tabs(browser, count)

    def page(self, browser, tab_id, script):
        answer = browser.request("eval_tab", tab=tab_id, script=script)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def shortcut_events(self, browser):
        return [e["payload"] for e in browser.events() if e["event"] == "shortcut"]

    def keep(self, shot, name):
        if os.environ.get("QUORVANE_KEEP_SHOTS"):
            shutil.copy(shot, Path(os.environ["QUORVANE_KEEP_SHOTS"]) / name)

    def test_browser_keys_pressed_in_a_page_reach_the_browser(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/one.html", "Page One")
        time.sleep(0.5)
        self.click_page(browser, tab_id)

        # Ctrl+L, then the typed address and Enter: the address bar has the keys, not the page.
        self.display.xdotool("key", "ctrl+l")
        browser.wait_for(lambda: browser.eval("document.activeElement.getAttribute('aria-label')")["value"] == "Address",
                         what="the address field focused")
        two = self.server.url("/two.html")
        self.display.xdotool("type", "--delay", "15", two)
        browser.wait_for(lambda: browser.eval("document.activeElement.value")["value"] == two, what="the address typed")
        self.display.xdotool("key", "Return")
        browser.wait_for(lambda: any(t["active"] and t["url"] == two and t["title"] == "Page Two" and not t["loading"]
                                     for t in self.tabs(browser)), what="the typed address loaded")
        # The page's own reports (its icon, its fields) never leave the chrome with an older picture of the tab.
        labels = "[...document.querySelectorAll('.tabs [role=tab]')].map((tab) => tab.textContent)"
        browser.wait_for(lambda: "Page Two" in browser.eval(labels)["value"], what="the strip naming the page")
        time.sleep(1)
        self.assertIn("Page Two", browser.eval(labels)["value"])

        # Ctrl+F opens the find bar, which takes the query typed next.
        time.sleep(0.3)
        self.click_page(browser, tab_id)
        self.display.xdotool("key", "ctrl+f")
        browser.wait_for(lambda: browser.eval("document.activeElement.className")["value"] == "findbar-input",
                         what="the find field focused")
        self.display.xdotool("type", "--delay", "30", "Two")
        browser.wait_for(lambda: browser.value("find_status")["match_count"] >= 1, what="the query found")
        shot = self.display.screenshot(self.home.root / "find.png")
        self.keep(shot, "bridge-find.png")
        self.display.xdotool("key", "Escape")
        browser.wait_for(lambda: not browser.value("find_status")["open"], what="the find bar closed")

        # Ctrl+T opens a tab, Ctrl+W closes the page's tab.
        count = len(self.tabs(browser))
        self.click_page(browser, tab_id)
        self.display.xdotool("key", "ctrl+t")
        browser.wait_for(lambda: len(self.tabs(browser)) == count + 1, what="a tab from Ctrl+T")
        self.wait_chrome_drew_tabs(browser, count + 1)
        browser.value("close_tab", {"tabId": next(t["id"] for t in self.tabs(browser) if t["active"])})
        browser.wait_for(lambda: len(self.tabs(browser)) == count, what="the new tab closed again")
        page = next(t for t in self.tabs(browser) if t["url"] == two)
        browser.value("activate_tab", {"tabId": page["id"]})
        time.sleep(0.5)
        self.click_page(browser, page["id"])
        self.display.xdotool("key", "ctrl+w")
        browser.wait_for(lambda: all(t["id"] != page["id"] for t in self.tabs(browser)), what="the page's tab closed")
        self.assertNotIn("quorvane-shortcut", browser.stderr())
        self.assertEqual(browser.quit(), 0)

    def test_the_key_map_on_the_real_keyboard(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/one.html", "Page One")
        time.sleep(0.5)
        # (The window manager of the test display keeps Alt+Shift+arrows for itself.)
        chords = [("F5", ["reload"]), ("shift+F5", ["reload"]), ("ctrl+F5", []), ("ctrl+alt+t", []),
                  ("alt+Right", ["forward"]), ("alt+Left", ["back"]), ("ctrl+equal", ["zoom-in"]),
                  ("ctrl+minus", ["zoom-out"]), ("ctrl+0", ["zoom-reset"]), ("ctrl+shift+plus", []),
                  ("ctrl+shift+b", ["toggle-bookmarks-bar"]), ("ctrl+shift+b", ["toggle-bookmarks-bar"]),
                  ("a", []), ("ctrl+shift+a", ["tab-search"])]
        for chord, expected in chords:
            browser.wait_for(lambda: any(t["id"] == tab_id and not t["loading"] for t in self.tabs(browser)),
                             what="the page loaded")
            self.click_page(browser, tab_id)
            self.shortcut_events(browser)
            self.display.xdotool("key", chord)
            time.sleep(0.6)
            self.assertEqual(self.shortcut_events(browser), expected, chord)
        self.assertEqual(browser.quit(), 0)

    def test_browser_keys_and_the_page_menu_work_with_the_focus_in_a_frame_of_either_origin(self):
        browser = self.start()
        tab_id = self.open_frames_page(browser)

        for frame in ("same", "cross"):
            browser.events()
            self.focus_frame(browser, tab_id, frame)
            self.display.xdotool("key", "ctrl+l")
            browser.wait_for(lambda: browser.eval("document.activeElement.getAttribute('aria-label')")["value"]
                             == "Address", what=f"the address field focused from the {frame} frame")
            self.focus_frame(browser, tab_id, frame)
            self.display.xdotool("key", "ctrl+f")
            browser.wait_for(lambda: browser.eval("document.activeElement.className")["value"] == "findbar-input",
                             what=f"the find field focused from the {frame} frame")
            self.display.xdotool("key", "Escape")
            browser.wait_for(lambda: not browser.value("find_status")["open"], what="the find bar closed")
            count = len(self.tabs(browser))
            self.focus_frame(browser, tab_id, frame)
            self.display.xdotool("key", "ctrl+t")
            browser.wait_for(lambda: len(self.tabs(browser)) == count + 1, what=f"a tab from the {frame} frame")
            self.wait_chrome_drew_tabs(browser, count + 1)
            browser.value("close_tab", {"tabId": next(t["id"] for t in self.tabs(browser) if t["active"])})
            browser.value("activate_tab", {"tabId": tab_id})
            browser.wait_for(lambda: self.page(browser, tab_id, "document.visibilityState") == "visible",
                             what="the page back on screen")
            self.assertEqual(self.shortcut_events(browser), ["focus-address", "find", "new-tab"], frame)

            # The right button over the frame's link opens the browser's page menu for that link.
            x, y = self.frame_spot(browser, tab_id, frame, below_link=False)
            browser.wait_page_drawn(tab_id)
            self.display.xdotool("mousemove", "--window", self.window_id(), str(x), str(y), "click", "3")
            menu = browser.wait_for(lambda: browser.request("menu")["value"], what=f"the page menu in the {frame} frame")
            labels = [item.get("label", "--") for item in menu["items"]]
            self.assertEqual(labels[:3], ["Open link in new tab", "Open link in new window", "Copy link address"])
            self.assertIn("Reload", labels)
            self.keep(self.display.screenshot(self.home.root / f"frame-menu-{frame}.png"), f"bridge-frame-menu-{frame}.png")
            self.display.xdotool("key", "Escape")
            browser.wait_for(lambda: browser.request("menu")["value"] is None, what="the menu closed")

        # F5 and Ctrl+W from inside the cross-origin frame: the page reloads, then its tab closes.
        self.focus_frame(browser, tab_id, "cross")
        browser.events()
        self.display.xdotool("key", "F5")
        browser.wait_for(lambda: self.shortcut_events(browser) == ["reload"], what="reload from the frame")
        browser.wait_for(lambda: any(t["id"] == tab_id and not t["loading"] for t in self.tabs(browser)),
                         what="the page reloaded")
        time.sleep(1)
        self.focus_frame(browser, tab_id, "cross")
        self.display.xdotool("key", "ctrl+w")
        browser.wait_for(lambda: all(t["id"] != tab_id for t in self.tabs(browser)), what="the tab closed from the frame")
        self.assertEqual(browser.quit(), 0)

    def test_ctrl_d_bookmarks_and_ctrl_h_ctrl_j_ctrl_comma_open_their_pages_from_a_page_and_its_frames(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/one.html", "Page One")
        time.sleep(0.5)
        self.check_bookmark_and_page_keys(browser, tab_id, lambda: self.click_page(browser, tab_id), "page")
        browser.value("close_tab", {"tabId": tab_id})

        tab_id = self.open_frames_page(browser)
        for frame in ("same", "cross"):
            self.check_bookmark_and_page_keys(browser, tab_id, lambda: self.focus_frame(browser, tab_id, frame),
                                              f"{frame}-frame")
        self.assertNotIn("quorvane-shortcut", browser.stderr())
        self.assertEqual(browser.quit(), 0)

    def test_a_browser_key_pressed_while_a_page_loads_does_not_stop_the_load(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/one.html", "Page One")
        time.sleep(0.5)
        self.click_page(browser, tab_id)
        slow = self.server.url("/slow-page.html")
        browser.value("navigate_tab", {"tabId": tab_id, "url": slow})
        time.sleep(1)
        self.display.xdotool("key", "ctrl+0")
        browser.wait_for(lambda: self.shortcut_events(browser) == ["zoom-reset"], what="the key reaching the chrome")
        browser.wait_for(lambda: any(t["id"] == tab_id and t["url"] == slow and t["title"] == "Slow" and not t["loading"]
                                     for t in self.tabs(browser)), timeout=20, what="the slow page loaded")
        self.assertEqual(browser.quit(), 0)

    def test_ctrl_w_in_a_text_field_closes_the_tab_and_the_field_never_sees_it(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/bridge/field.html", "Field")
        self.click_page(browser, tab_id, element="field")
        self.display.xdotool("type", "--delay", "30", "ab")
        browser.wait_for(lambda: self.page(browser, tab_id, "localStorage.getItem('seen')") == "ab",
                         what="the field taking ordinary keys")

        # A page's own synthetic browser keys do nothing.
        browser.events()
        for target in ("document.getElementById('field')", "window", "document"):
            self.page(browser, tab_id, f"({target}.dispatchEvent(new KeyboardEvent('keydown',"
                                       " {key: 'w', code: 'KeyW', ctrlKey: true, bubbles: true, cancelable: true})), 1)")
        time.sleep(1)
        self.assertTrue(any(t["id"] == tab_id for t in self.tabs(browser)))
        self.assertEqual(self.shortcut_events(browser), [])

        self.display.xdotool("key", "ctrl+w")
        browser.wait_for(lambda: all(t["id"] != tab_id for t in self.tabs(browser)), what="the tab closed")
        # Another page of the same site reads what the field saw: the two letters, never the "w".
        again = self.open_page(browser, "/bridge/field.html", "Field")
        self.assertEqual(self.page(browser, again, "localStorage.getItem('seen')"), "ab")
        self.assertEqual(browser.quit(), 0)

    def test_a_page_finds_neither_the_token_nor_the_handler(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/bridge/field.html", "Field")
        found = self.page(browser, tab_id, """(() => {
          const texts = [document.documentElement.outerHTML];
          for (const name of Object.getOwnPropertyNames(window)) {
            texts.push(name);
            try { const value = window[name]; if (typeof value === 'string') texts.push(value); } catch (e) {}
          }
          const all = texts.join('\\n');
          return {
            hex: (all.match(/[0-9a-f]{32}/g) || []),
            scheme: all.includes('quorvane-shortcut'),
            webkit: typeof window.webkit,
            hook: typeof window.__quorvaneSetAutofill,
          };
        })()""")
        self.assertEqual(found, {"hex": [], "scheme": False, "webkit": "undefined", "hook": "undefined"})
        self.assertEqual(browser.quit(), 0)

    def test_a_click_opens_a_tab_or_a_popup_window_and_a_page_alone_opens_nothing(self):
        browser = self.start()
        opener = self.open_page(browser, "/bridge/open.html", "Opener")
        time.sleep(0.5)
        count = len(self.tabs(browser))

        # Unsized: a tab of the same window, opened by the chrome.
        self.click_page(browser, opener, 300, 450, keyboard=False)
        two = self.server.url("/two.html?who=me")
        browser.wait_for(lambda: any(t["url"] == two for t in self.tabs(browser)), what="the tab the page opened")
        self.assertEqual(len(self.tabs(browser)), count + 1)
        # The log has the address without its query, as with page loads.
        self.assertIn(f"[POPUP] tab {self.server.url('/two.html')}\n", browser.stderr())

        # Sized: a popup window of its own, its width raised to the smallest a popup has.
        browser.value("activate_tab", {"tabId": opener})
        time.sleep(0.5)
        self.click_page(browser, opener, 800, 450, keyboard=False)
        one = self.server.url("/one.html?who=me")
        popup = browser.wait_for(lambda: next((w for label, w in browser.windows().items() if label != "main"), None),
                                 what="the popup window")
        self.assertIn(f"[POPUP] window {self.server.url('/one.html')}\n", browser.stderr())
        self.assertNotIn("who=me", browser.stderr())
        info = browser.value("window_info", window=popup["label"])
        self.assertEqual((info["kind"], info["chrome"]), ("popup", "minimal"))
        browser.wait_for(lambda: (lambda w: (w["width"], w["height"]) == (240, 400) and w)(browser.windows()[popup["label"]]),
                         what="the popup at its size")
        browser.wait_for(lambda: any(t["url"] == one and t["title"] == "Page One"
                                     for t in self.tabs(browser, popup["label"])), what="the popup's page")
        time.sleep(0.5)
        self.keep(self.display.screenshot(self.home.root / "popup.png"), "bridge-popup.png")

        # A page that has not been clicked opens nothing, at once or later.
        before = len(self.tabs(browser))
        browser.events()
        self.open_page(browser, "/bridge/pushy.html", "Pushy done")
        time.sleep(1)
        self.assertEqual(len(self.tabs(browser)), before + 1)
        self.assertEqual(sorted(browser.windows()), sorted(["main", popup["label"]]))
        self.assertEqual([e for e in browser.events() if e["event"] == "popup-requested"], [])
        self.assertEqual(browser.quit(), 0)

    def test_a_link_to_a_new_window_opens_a_tab_plainly_or_with_a_modifier(self):
        browser = self.start()
        opener = self.open_page(browser, "/bridge/link.html", "Link")
        time.sleep(0.5)
        target = self.server.url("/two.html?from-link")
        # A plain click is taken over by the content script and handed to the chrome.
        self.click_page(browser, opener, keyboard=False)
        browser.wait_for(lambda: [t["url"] for t in self.tabs(browser)].count(target) == 1, what="the linked tab")
        self.assertNotIn("[POPUP]", browser.stderr())
        # With Ctrl held the engine asks for a new window, which opens as a tab as well.
        browser.value("activate_tab", {"tabId": opener})
        time.sleep(0.5)
        browser.wait_page_drawn(opener)
        window_id = self.window_id()
        self.display.xdotool("mousemove", "--window", window_id, "550", "450")
        self.display.xdotool("keydown", "ctrl", "click", "1", "keyup", "ctrl")
        browser.wait_for(lambda: [t["url"] for t in self.tabs(browser)].count(target) == 2, what="the second linked tab")
        self.assertIn(f"[POPUP] tab {self.server.url('/two.html')}\n", browser.stderr())
        self.assertNotIn("from-link", browser.stderr())
        self.assertEqual(browser.quit(), 0)

    def test_a_private_windows_popups_reach_no_log(self):
        browser = self.start()
        private = browser.value("create_private_window")
        browser.wait_for_chrome(private)
        browser.wait_tabs_ready(private)
        opener = self.open_page(browser, "/bridge/open.html", "Opener", window=private)
        time.sleep(0.5)
        # The private window opened last is the one on top with the focus.
        browser.wait_for(lambda: browser.windows()[private]["focused"], what="the private window focused")
        window_id = self.display.xdotool("getactivewindow").strip()

        self.click_page(browser, opener, 300, 450, keyboard=False, window_id=window_id)
        two = self.server.url("/two.html?who=me")
        browser.wait_for(lambda: any(t["url"] == two for t in self.tabs(browser, private)),
                         what="the tab the private page opened")
        browser.value("activate_tab", {"tabId": opener}, window=private)
        time.sleep(0.5)
        self.click_page(browser, opener, 800, 450, keyboard=False, window_id=window_id)
        browser.wait_for(lambda: len(browser.windows()) == 3, what="the private page's popup window")
        self.assertNotIn("[POPUP]", browser.stderr())
        self.assertNotIn("who=me", browser.stderr())
        self.assertEqual(browser.quit(), 0)


if __name__ == "__main__":
    unittest.main()
