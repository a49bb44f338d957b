"""Pages load as a person expects: every tab's page sees its real viewport from its first script (a new,
a background, a restored (with and without the window-state file), a moved and a popup tab), an address typed without a scheme reaches a plain
http site, and an address of another scheme is refused with a page that says so."""

import http.server
import os
import shutil
import threading
import time
import unittest

import pages
from harness import Browser, LoopbackTestCase, type_address

# What the page's own scripts see of the viewport: at its first script, at DOMContentLoaded, at load.
VIEWPORT_PAGE = """<!doctype html><title>Viewport {name}</title>
<script>
  window.__vp = {{ first: innerWidth, firstHeight: innerHeight, phone: matchMedia('(max-width: 600px)').matches }};
  addEventListener('DOMContentLoaded', () => {{ __vp.ready = innerWidth; }});
  addEventListener('load', () => {{ __vp.load = innerWidth; }});
</script>
<body style="margin:0">
<a id="bg" href="/vp/background.html" style="display:block;height:50vh;background:#3b82f6">background</a>
<button id="pop" style="display:block;width:100%;height:50vh;background:#f59e0b"
  onclick="window.open('/vp/popup.html', 'popup', 'width=520,height=420')">popup</button>
</body>"""

NAMES = ("first", "background", "third", "fourth", "moved", "popup")
PAGES = {f"/vp/{name}.html": VIEWPORT_PAGE.format(name=name) for name in NAMES}


class _Downloads(http.server.BaseHTTPRequestHandler):
    """One file served as an attachment; every request of it is counted."""

    requests = 0

    def do_GET(self):  # noqa: N802 (the standard library's name)
        if self.path.startswith("/ok.bin"):
            type(self).requests += 1
            body = b"x" * 4096
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Disposition", 'attachment; filename="ok.bin"')
        else:
            body = b"<!doctype html><title>Plain</title><body><h1>Plain http</h1></body>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class PageLoads(LoopbackTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        pages.PAGES.update(PAGES)
        cls.files = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Downloads)
        cls.files.daemon_threads = True
        threading.Thread(target=cls.files.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.files.shutdown()
        cls.files.server_close()
        super().tearDownClass()

    def tabs(self, browser, window="main"):
        return browser.value("get_tabs", window=window)

    def tab_with(self, browser, url, window="main"):
        return browser.wait_for(lambda: next((t for t in self.tabs(browser, window) if t["url"] == url
                                              and not t["loading"]), None), what=f"{url} loaded")

    def viewport(self, browser, tab_id):
        def read():
            answer = browser.request("eval_tab", tab=tab_id, script="JSON.stringify(window.__vp || null)")
            if not answer.get("ok") or answer["value"] in (None, "null"):
                return None
            seen = __import__("json").loads(answer["value"])
            return seen if "load" in seen else None
        return browser.wait_for(read, what=f"the viewport of {tab_id}")

    def width_now(self, browser, tab_id):
        return browser.request("eval_tab", tab=tab_id, script="innerWidth")["value"]

    def height_now(self, browser, tab_id):
        return browser.request("eval_tab", tab=tab_id, script="innerHeight")["value"]

    def keep(self, name):
        time.sleep(0.6)
        shot = self.display.screenshot(self.home.root / name)
        if os.environ.get("QUORVANE_KEEP_SHOTS"):
            shutil.copy(shot, os.path.join(os.environ["QUORVANE_KEEP_SHOTS"], name))
        return shot

    def window_id(self):
        return self.display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()[0]

    def type_address(self, browser, text):
        type_address(self.display, self.window_id(), browser, text)

    def assert_real_viewport(self, browser, tab_id, name, width=None):
        """The page's first script saw the width the page has after load, and the height it has now."""
        seen = self.viewport(browser, tab_id)
        # Drawing without a GPU, a view laid out off screen is laid out one pixel shorter for one frame as
        # it comes on screen (the engine would draw nothing otherwise): a first script that runs in that
        # frame, as a restored tab's may on a busy machine, sees that height.
        self.assertIn(self.height_now(browser, tab_id) - seen["firstHeight"], (0, 1), f"{name}: {seen}")
        self.assertGreater(seen["first"], 600, f"{name}: {seen}")
        self.assertFalse(seen["phone"], f"{name}: {seen}")
        self.assertEqual((seen["ready"], seen["load"]), (seen["first"], seen["first"]), f"{name}: {seen}")
        if width is not None:
            self.assertEqual(seen["first"], width, f"{name}: {seen}")
        return seen["first"]

    def test_every_kind_of_tab_sees_its_real_viewport_from_the_first_script(self):
        browser = self.start()
        browser.value("set_startup", {"startup": "restore"})

        # The first web page of a fresh profile.
        first = browser.value("create_tab", {"url": self.server.url("/vp/first.html")})["id"]
        width = self.assert_real_viewport(browser, first, "first tab")
        self.assertEqual(self.width_now(browser, first), width)

        # A background tab: opened, and another tab made active before its page loads.
        window = self.window_id()
        background = browser.value("create_tab", {"url": self.server.url("/vp/background.html")})["id"]
        browser.value("activate_tab", {"tabId": first})
        self.assert_real_viewport(browser, background, "background tab", width)

        # A popup window the page opens on a click: the page sees the popup's own width.
        browser.value("activate_tab", {"tabId": first})
        browser.wait_page_drawn(first)
        self.display.xdotool("mousemove", "--window", window, "500", "700", "click", "1")
        popup = browser.wait_for(lambda: next((label for label in browser.windows() if label != "main"), None),
                                 what="the popup window")
        popup_tab = self.tab_with(browser, self.server.url("/vp/popup.html"), window=popup)
        popup_width = self.viewport(browser, popup_tab["id"])["first"]
        self.assertGreater(popup_width, 0)
        self.assertEqual(self.viewport(browser, popup_tab["id"])["load"], popup_width)
        self.assertEqual(self.width_now(browser, popup_tab["id"]), popup_width)
        self.keep("viewport-popup.png")
        browser.eval("window.__QUORVANE__.window.close()", window=popup)

        # A tab moved into another window as it loads.
        other = browser.value("create_window")
        browser.wait_for_chrome(other)
        browser.wait_tabs_ready(other)
        moved = browser.value("create_tab", {"url": self.server.url("/vp/moved.html")})["id"]
        browser.value("move_tab_to_window", {"tabId": moved, "window": other, "index": 9})
        arrived = self.tab_with(browser, self.server.url("/vp/moved.html"), window=other)
        self.assert_real_viewport(browser, arrived["id"], "moved tab", width)
        browser.eval("window.__QUORVANE__.window.close()", window=other)

        for name in ("third", "fourth"):
            tab_id = browser.value("create_tab", {"url": self.server.url(f"/vp/{name}.html")})["id"]
            self.assert_real_viewport(browser, tab_id, name, width)
        self.keep("viewport-main.png")
        self.assertEqual(browser.quit(), 0)

        # Restored: every tab of the session, the active one and the background ones.
        again = Browser(self.display, self.home)
        self.browsers.append(again)
        again.wait_for_chrome()
        restored = {}
        for name in ("first", "background", "third", "fourth"):
            restored[name] = self.tab_with(again, self.server.url(f"/vp/{name}.html"))
        for name, tab in restored.items():
            self.assert_real_viewport(again, tab["id"], f"restored {name}", width)
        self.keep("viewport-restored.png")
        self.assertEqual(again.quit(), 0)

        # Restored without the window-state file (a profile's first start, or the file removed): the
        # tabs are placed below the chrome bars' default height before the chrome reports its own.
        (self.home.data / ".window-state.json").unlink()
        fresh = Browser(self.display, self.home)
        self.browsers.append(fresh)
        fresh.wait_for_chrome()
        for name in ("first", "background", "third", "fourth"):
            tab = self.tab_with(fresh, self.server.url(f"/vp/{name}.html"))
            self.assert_real_viewport(fresh, tab["id"], f"restored without the window state, {name}", width)
        self.assertEqual(fresh.quit(), 0)

    def test_a_typed_address_without_a_scheme_reaches_a_plain_http_site(self):
        browser = self.start()
        port = self.files.server_address[1]
        for typed in (f"127.0.0.1:{port}/plain.html", f"localhost:{port}/plain.html"):
            self.type_address(browser, typed)
            plain = f"http://{typed}"
            tab = browser.wait_for(lambda: next((t for t in self.tabs(browser) if t["active"] and t["url"] == plain
                                                 and t["title"] == "Plain" and not t["loading"]), None),
                                   what=f"{plain} loaded")
            self.assertEqual(tab["target"], {"kind": "web", "url": plain})
            shown = browser.eval("document.querySelector('.address-display')?.getAttribute('aria-label')")["value"]
            self.assertEqual(shown, "Edit address: " + plain)
        self.keep("typed-http-fallback.png")
        self.assertEqual(browser.quit(), 0)

    def test_a_download_opened_in_a_tab_is_fetched_once_over_two_restarts(self):
        browser = self.start()
        browser.value("set_startup", {"startup": "restore"})
        page = browser.value("create_tab", {"url": self.server.url("/one.html")})["id"]
        self.tab_with(browser, self.server.url("/one.html"))
        port = self.files.server_address[1]
        download = f"http://127.0.0.1:{port}/ok.bin"
        _Downloads.requests = 0
        # A tab opened for the download alone, and a page's tab sent to it: the first closes again, the
        # second keeps its page.
        browser.value("create_tab", {"url": download})
        browser.value("navigate_tab", {"tabId": page, "url": download + "?again"})
        browser.wait_for(lambda: [d["state"] for d in browser.value("get_downloads")] == ["done", "done"],
                         timeout=30, what="both downloads done")
        urls = browser.wait_for(lambda: (lambda urls: urls if not any("ok.bin" in u for u in urls) else None)(
            [t["url"] for t in self.tabs(browser)]), what="no tab left on the download's address")
        self.assertIn(self.server.url("/one.html"), urls)
        self.assertEqual(browser.quit(), 0)
        self.assertEqual(_Downloads.requests, 2)

        for _ in range(2):
            again = Browser(self.display, self.home)
            self.browsers.append(again)
            again.wait_for_chrome()
            again.wait_tabs_ready()
            self.tab_with(again, self.server.url("/one.html"))
            time.sleep(2)
            self.assertEqual(again.quit(), 0)
        self.assertEqual(_Downloads.requests, 2, "a restart fetched a download again")
        files = sorted(path.name for path in (self.home.root / "Downloads").iterdir())
        self.assertEqual(files, ["ok (1).bin", "ok.bin"])

    def test_a_typed_address_of_another_scheme_is_refused_with_a_page_that_says_so(self):
        browser = self.start()
        local = "file:///usr/share/doc/base-files/README"
        self.type_address(browser, local)
        # The tab shows the refused page at once: nothing is handed to the engine to refuse.
        tab = browser.wait_for(lambda: next((t for t in self.tabs(browser) if t["active"] and t["url"] == local and
                                             t["target"]["kind"] != "web"), None), what="the refused address")
        self.assertEqual(tab["target"], {"kind": "failed", "url": local, "reason": "refused"})
        text = browser.wait_for(lambda: (lambda v: v if "http and https addresses only" in (v or "") else None)(
            browser.eval("document.body.innerText")["value"]), what="the refused page")
        self.assertIn("This address cannot be opened", text)
        self.assertNotIn("https://file", str(self.tabs(browser)))
        self.keep("typed-file-refused.png")
        self.assertEqual(browser.quit(), 0)
