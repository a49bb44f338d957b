"""The chrome under the real keyboard and pointer: new tabs take typing, and keys while their first
page is pending; tab keys switch tabs and the address bar follows, tooltips stay inside the window, the
window buttons follow maximizing, the right button on the chrome shows the edit menu in its fields
and no menu elsewhere, and Ctrl+Z and its redo keys act in the field that has the keyboard unless the
page takes them itself."""

import subprocess
import time
import unittest

import pages
from harness import ActiveWindowTestCase, type_address

LONG_TITLE = "A page whose title is much longer than any tab of the strip could ever show"
pages.PAGES.setdefault("/long.html", f"<!doctype html><title>{LONG_TITLE}</title><body><h1>Long</h1></body>")
# A page with an undo of its own: it takes Ctrl+Z and counts it in its title.
pages.PAGES.setdefault("/undo/own.html", "<!doctype html><title>Own undo 0</title><body style='margin:0'>" +
                       pages.NOTES_AREA +
                       "<script>let taken = 0; addEventListener('keydown', (event) => { if (event.ctrlKey && "
                       "event.key.toLowerCase() === 'z') { event.preventDefault(); document.title = `Own undo ${++taken}`; }"
                       " });</script></body>")


class ChromeInput(ActiveWindowTestCase):
    def settle(self, browser):
        """Waits until every transition and finite animation of the chrome has ended, then one frame."""
        browser.settle_chrome()

    def shown_address(self, browser):
        return self.chrome(browser, "(document.querySelector('.address-display') || {}).ariaLabel || null")

    def active(self, browser):
        return next((t for t in browser.value("get_tabs") if t["active"]), None)

    def open_pages(self, browser, *paths):
        ids = []
        for path in paths:
            ids.append(browser.value("create_tab", {"url": self.server.url(path)})["id"])
            browser.wait_for(lambda: (self.active(browser) or {}).get("title") == PAGE_TITLES[path],
                             what=f"{path} loaded")
        return ids

    def test_typing_right_after_ctrl_t_opens_the_typed_address_in_the_new_tab(self):
        browser = self.start()
        first = browser.value("get_tabs")[0]
        one = self.server.url("/one.html")
        self.display.xdotool("key", "ctrl+t")
        self.display.xdotool("type", "--delay", "15", one)
        self.display.xdotool("key", "Return")
        tabs = browser.wait_for(lambda: (lambda tabs: len(tabs) == 2 and any(
            t["active"] and t["title"] == "Page One" for t in tabs) and tabs)(browser.value("get_tabs")),
            what="the typed address loaded in the new tab")
        self.assertEqual([t["url"] for t in tabs if t["id"] == first["id"]], [first["url"]])
        self.assertEqual([t["url"] for t in tabs if t["active"]], [one])
        self.assertEqual(browser.quit(), 0)

    def test_ctrl_w_right_after_ctrl_t_closes_the_new_tab_and_the_bar_takes_the_next_address(self):
        # However soon Ctrl+W follows, it closes the tab Ctrl+T opened, and the address bar is left
        # free: the next typed address opens in the page's tab. (On a busy machine the chrome hears of
        # the new tab and of its closing after the program has them: the events reached the chrome
        # before a later script does, and two frames later it has drawn them.)
        browser = self.start()
        first = self.open_pages(browser, "/one.html")[0]
        one = self.server.url("/one.html")
        browser.value("close_tab", {"tabId": next(t["id"] for t in browser.value("get_tabs") if t["id"] != first)})
        browser.wait_for(lambda: [t["id"] for t in browser.value("get_tabs")] == [first], what="one page tab")
        for _ in range(3):
            self.display.xdotool("key", "--delay", "0", "ctrl+t", "ctrl+w")
            browser.wait_for(lambda: [t["id"] for t in browser.value("get_tabs")] == [first],
                             what="the new tab closed, the page's tab kept")
            drawn = "new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => " \
                    "done(document.querySelectorAll('[role=tab]').length))))"
            browser.wait_for(lambda: browser.eval(drawn)["value"] == 1, what="the chrome's strip back to one tab")
            browser.wait_for(lambda: self.shown_address(browser) == f"Edit address: {one}", what="the bar not editing")
        two = self.server.url("/two.html")
        type_address(self.display, self.window_id, browser, two)
        browser.wait_for(lambda: (self.active(browser) or {}).get("title") == "Page Two", what="the typed address loaded")
        self.assertEqual([(t["id"], t["url"]) for t in browser.value("get_tabs")], [(first, two)])
        self.assertEqual(browser.quit(), 0)

    def test_keys_reach_the_chrome_while_a_new_tab_waits_for_its_first_page(self):
        # A new tab's view holds no page until its first one commits ("/slow" answers after 8 s): till
        # then the keys stay with the chrome, and the page takes them once it commits unless a key
        # was pressed meanwhile.
        browser = self.start()

        def chrome_field():
            return browser.eval("document.hasFocus() && (document.activeElement.getAttribute('aria-label') || '')")["value"]

        def page_has_keys(tab_id):
            return browser.request("eval_tab", tab=tab_id, script="document.hasFocus()").get("value") is True

        for pressed_meanwhile in (True, False):
            self.display.xdotool("key", "ctrl+t")
            browser.wait_for(lambda: len(browser.value("get_tabs")) == (2 if pressed_meanwhile else 3), what="a new tab")
            type_address(self.display, self.window_id, browser, self.server.url(f"/slow?{pressed_meanwhile}"))
            tab_id = self.active(browser)["id"]
            if pressed_meanwhile:
                time.sleep(1)
                self.display.xdotool("key", "ctrl+l")
                browser.wait_for(lambda: chrome_field() == "Address", what="Ctrl+L taken while the page is pending")
            browser.wait_for(lambda: (self.active(browser) or {}).get("title") == "Slow", timeout=60,
                             what="the slow page loaded")
            if pressed_meanwhile:
                time.sleep(0.5)
                self.assertEqual(chrome_field(), "Address")
                self.assertFalse(page_has_keys(tab_id))
            else:
                browser.wait_for(lambda: page_has_keys(tab_id), what="the page taking the keys once committed")
        self.assertEqual(browser.quit(), 0)

    def test_fast_typing_in_a_new_private_window_opens_the_whole_typed_address(self):
        # A visited page of the same site, so that rows and the ghost completion follow every key.
        browser = self.start()
        self.open_pages(browser, "/one.html")
        self.display.xdotool("key", "ctrl+shift+n")
        private = browser.wait_for(lambda: next((label for label in browser.windows() if label != "main"), None),
                                   what="the private window")
        browser.wait_for_chrome(private)
        browser.wait_tabs_ready(private)
        self.display.xdotool("key", "ctrl+l")
        time.sleep(0.3)
        two = self.server.url("/two.html")
        typed = two.removeprefix("http://")
        self.display.xdotool("type", "--delay", "15", typed)
        self.display.xdotool("key", "Return")
        tab = browser.wait_for(lambda: next((t for t in browser.value("get_tabs", window=private)
                                             if t["active"] and t["title"] == "Page Two"), None),
                               what="the typed address loaded in the private window")
        self.assertEqual(tab["url"], two)
        self.assertEqual([t["url"] for t in browser.value("get_tabs") if t["active"]], [self.server.url("/one.html")])
        self.shot("private-typed-address.png")
        self.assertEqual(browser.quit(), 0)

    def test_ctrl_tab_and_ctrl_shift_tab_switch_tabs_and_the_bar_follows(self):
        # Browser pages are drawn by the chrome itself, so the keyboard stays with the chrome.
        browser = self.start()
        history = browser.value("create_tab", {"url": "quorvane//history"})
        settings = browser.value("create_tab", {"url": "quorvane//settings"})
        browser.wait_for(lambda: (self.active(browser) or {}).get("id") == settings["id"], what="the settings tab active")
        # The chrome learns of the switch a moment after the program: Ctrl+L before then would edit
        # the history address, and the switch arriving afterwards ends that edit.
        browser.wait_for(lambda: self.shown_address(browser) == "Edit address: " + settings["url"],
                         what="the bar showing the settings address")
        self.display.xdotool("key", "ctrl+l")
        browser.wait_for(lambda: self.chrome(browser, "document.activeElement && document.activeElement.value") ==
                         settings["url"], what="the address bar editing the settings address")
        self.display.xdotool("key", "ctrl+shift+Tab")
        browser.wait_for(lambda: (self.active(browser) or {}).get("id") == history["id"], what="Ctrl+Shift+Tab to history")
        browser.wait_for(lambda: self.shown_address(browser) == "Edit address: " + history["url"],
                         what="the bar showing the history address")
        self.display.xdotool("key", "Return")
        time.sleep(0.5)
        self.assertEqual(self.active(browser)["url"], history["url"])

        self.display.xdotool("key", "ctrl+l")
        browser.wait_for(lambda: self.chrome(browser, "document.activeElement && document.activeElement.value") ==
                         history["url"], what="the address bar editing the history address")
        self.display.xdotool("key", "ctrl+Tab")
        browser.wait_for(lambda: (self.active(browser) or {}).get("id") == settings["id"], what="Ctrl+Tab to settings")
        browser.wait_for(lambda: self.shown_address(browser) == "Edit address: " + settings["url"],
                         what="the bar showing the settings address")
        time.sleep(3)  # the chrome repaints slowly on a busy machine
        self.shot("after-ctrl-tab.png")
        self.assertEqual(browser.quit(), 0)

    def test_tooltips_stay_inside_the_window(self):
        browser = self.start()
        geometry = dict(line.split("=") for line in self.display.xdotool(
            "getwindowgeometry", "--shell", self.window_id).split())
        left, top, width = int(geometry["X"]), int(geometry["Y"]), int(geometry["WIDTH"])
        box = self.chrome(browser, "(() => { const r = document.querySelector('[aria-label=\"Side panel\"]')"
                                   ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        self.display.xdotool("mousemove", str(left + int(box[0] + box[2] / 2)), str(top + int(box[1] + box[3] / 2)))
        browser.wait_for(lambda: self.chrome(browser, "getComputedStyle(document.querySelector("
                                                      "'[aria-label=\"Side panel\"] + .zv-tooltip')).opacity") == "1",
                         what="the side panel tooltip shown")
        tip = self.chrome(browser, "(() => { const r = document.querySelector('[aria-label=\"Side panel\"] + .zv-tooltip')"
                                   ".getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })()")
        buttons = self.chrome(browser, "(() => { const r = document.querySelector('.window-controls')"
                                       ".getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })()")
        time.sleep(1.5)  # the chrome repaints slowly on a busy machine
        self.shot("tooltip-side-panel.png")
        self.assertGreaterEqual(tip[0], 0)
        self.assertLessEqual(tip[2], width)
        self.assertGreaterEqual(tip[1], 0)
        covers = tip[0] < buttons[2] and buttons[0] < tip[2] and tip[1] < buttons[3] and buttons[1] < tip[3]
        self.assertFalse(covers, f"the tooltip {tip} covers the window buttons {buttons}")

        close = self.chrome(browser, "(() => { const r = document.querySelector('.window-close')"
                                     ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        self.display.xdotool("mousemove", str(left + int(close[0] + close[2] / 2)), str(top + int(close[1] + close[3] / 2)))
        browser.wait_for(lambda: self.chrome(browser, "getComputedStyle(document.querySelector("
                                                      "'.window-close + .zv-tooltip')).opacity") == "1",
                         what="the close tooltip shown")
        tip = self.chrome(browser, "(() => { const r = document.querySelector('.window-close + .zv-tooltip')"
                                   ".getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })()")
        time.sleep(1.5)
        self.shot("tooltip-close.png")
        self.assertTrue(tip[0] >= 0 and tip[1] >= 0 and tip[2] <= width, f"the close tooltip {tip} leaves the window")
        self.assertEqual(browser.quit(), 0)

    def test_new_tab_button_follows_the_last_tab_and_maximize_turns_into_restore(self):
        browser = self.start()
        self.open_pages(browser, "/long.html", "/long.html", "/one.html")
        self.settle(browser)  # new tabs grow into place
        gap = self.chrome(browser, "(() => { const tabs = document.querySelectorAll('.tab');"
                                   " return document.querySelector('.strip-button').getBoundingClientRect().left -"
                                   " tabs[tabs.length - 1].getBoundingClientRect().right; })()")
        self.shot("tabs-and-new-tab-button.png")
        self.assertTrue(0 <= gap <= 12, f"{gap}px between the last tab and the new-tab button")

        self.display.xdotool("mousemove", "0", "0")
        maximize = self.chrome(browser, "(() => { const r = document.querySelector('[aria-label=\"Maximize\"]')"
                                        ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        geometry = dict(line.split("=") for line in self.display.xdotool(
            "getwindowgeometry", "--shell", self.window_id).split())
        self.display.xdotool("mousemove", str(int(geometry["X"]) + int(maximize[0])),
                             str(int(geometry["Y"]) + int(maximize[1])), "click", "1")
        browser.wait_for(lambda: browser.windows()["main"]["maximized"], what="main maximized")
        browser.wait_for(lambda: self.chrome(browser, "!!document.querySelector('[aria-label=\"Restore\"]')"),
                         what="the restore button")
        time.sleep(4)
        self.shot("maximized.png")
        browser.eval("window.__QUORVANE__.window.toggleMaximize()")
        browser.wait_for(lambda: not browser.windows()["main"]["maximized"], what="main restored")
        browser.wait_for(lambda: self.chrome(browser, "!!document.querySelector('[aria-label=\"Maximize\"]')"),
                         what="the maximize button back")
        self.assertEqual(browser.quit(), 0)

    # The middle of the first stretch of `selector` whose spot belongs to no control, scanned along
    # its middle line: where a press is the chrome's own, not a button's or a field's.
    FREE_SPOT = """((selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      const y = box.top + box.height / 2;
      for (let x = box.left + 4; x < box.right; x += 4) {
        const hit = document.elementFromPoint(x, y);
        if (hit && !hit.closest('button, input, a, [role=tab], [role=button], [data-no-drag]')) return [x + 6, y];
      }
      return null;
    })"""

    def changed_pixels(self, before, after, x, y):
        """How many pixels of the 240 by 200 stretch below and right of (x, y) differ between two shots."""
        crop = f"240x200+{x}+{y}"
        result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%", "-extract", crop, str(before), str(after),
                                 "null:"], capture_output=True, text=True)
        return int(float(result.stderr.split()[0]))

    def test_ctrl_z_undoes_and_its_redo_keys_redo_typing_in_a_page_and_in_the_address_field(self):
        browser = self.start()

        def notes(tab_id):
            answer = browser.request("eval_tab", tab=tab_id, script=pages.NOTES_TEXT)
            self.assertTrue(answer["ok"], answer)
            return answer["value"]

        def click_notes(tab_id):
            self.click_page(browser, tab_id, pages.NOTES_FOCUSED, "the notes focused by the click")

        notes_tab = self.open_pages(browser, "/notes.html")[0]
        click_notes(notes_tab)
        self.display.xdotool("type", "--delay", "20", "quokka")
        browser.wait_for(lambda: notes(notes_tab) == "quokka", what="typing in the page")
        for keys, text in (("ctrl+z", ""), ("ctrl+shift+z", "quokka"), ("ctrl+z", ""), ("ctrl+y", "quokka")):
            self.display.xdotool("key", keys)
            browser.wait_for(lambda: notes(notes_tab) == text, what=f"the notes after {keys}")

        # A page that answers Ctrl+Z itself keeps its text: the key is undone once, by the page.
        own_tab = self.open_pages(browser, "/undo/own.html")[0]
        click_notes(own_tab)
        self.display.xdotool("type", "--delay", "20", "wombat")
        browser.wait_for(lambda: notes(own_tab) == "wombat", what="typing in the page")
        self.display.xdotool("key", "ctrl+z")
        browser.wait_for(lambda: (self.active(browser) or {}).get("title") == "Own undo 1", what="the page's own undo")
        time.sleep(0.5)
        self.assertEqual(notes(own_tab), "wombat")

        # In the address field, Ctrl+Z brings back the address the typing replaced.
        field = "document.hasFocus() && document.activeElement.getAttribute('aria-label') === 'Address' && " \
                "document.activeElement.value"
        self.display.xdotool("key", "ctrl+l")
        address = browser.wait_for(lambda: self.chrome(browser, field), what="the address field focused")
        self.display.xdotool("type", "--delay", "20", "numbat")
        browser.wait_for(lambda: self.chrome(browser, field) == "numbat", what="typing in the address field")
        self.display.xdotool("key", "ctrl+z")
        browser.wait_for(lambda: self.chrome(browser, field) == address, what="the address back after Ctrl+Z")
        self.display.xdotool("key", "ctrl+shift+z")
        browser.wait_for(lambda: self.chrome(browser, field) == "numbat", what="the typing back after Ctrl+Shift+Z")
        self.shot("address-redo.png")
        self.assertEqual(browser.quit(), 0)

    def test_the_right_button_on_the_chrome_shows_the_edit_menu_in_a_field_and_nothing_elsewhere(self):
        browser = self.start()
        geometry = dict(line.split("=") for line in self.display.xdotool(
            "getwindowgeometry", "--shell", self.window_id).split())
        left, top = int(geometry["X"]), int(geometry["Y"])
        for place in (".tabbar-drag", ".toolbar"):
            spot = self.chrome(browser, f"{self.FREE_SPOT}('{place}')")
            self.assertIsNotNone(spot, place)
            x, y = left + int(spot[0]), top + int(spot[1])
            self.display.xdotool("mousemove", "--sync", str(x), str(y))
            time.sleep(0.5)
            before = self.shot(f"before-right-click-{place[1:]}.png")
            self.display.xdotool("click", "3")
            time.sleep(1.5)
            after = self.shot(f"right-click-{place[1:]}.png")
            self.assertIsNone(browser.request("menu")["value"], place)
            self.assertLess(self.changed_pixels(before, after, x, y), 200, f"something showed after a right click on {place}")

        # The address bar shows the address until it is clicked, and is a field from then on.
        box = self.chrome(browser, "(() => { const r = document.querySelector('.address-display')"
                                   ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        x, y = left + int(box[0] + box[2] / 2), top + int(box[1] + box[3] / 2)
        self.display.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        browser.wait_for(lambda: self.chrome(browser, "document.activeElement.getAttribute('aria-label')") == "Address",
                         what="the address field focused")
        self.display.xdotool("type", "--delay", "20", "quokka")
        browser.wait_for(lambda: self.chrome(browser, "document.activeElement.value") == "quokka", what="the text typed")
        time.sleep(0.5)
        self.display.xdotool("click", "3")
        menu = browser.wait_for(lambda: browser.request("menu")["value"], what="the edit menu")
        self.assertEqual([item.get("label", "--") for item in menu["items"]], ["Cut", "Copy", "Paste", "--", "Select All"])
        time.sleep(1)
        self.assertEqual(browser.request("menu")["value"], menu)
        self.shot("address-edit-menu.png")
        self.display.xdotool("key", "Escape")
        browser.wait_for(lambda: browser.request("menu")["value"] is None, what="the edit menu closed")

        # Out of the field, the right button on the address opens the field and the same menu, acting on
        # the address.
        # Escape closes the suggestions for "quokka" first, then leaves the field.
        shown = "document.querySelector('.address-display') !== null"
        browser.wait_for(lambda: self.chrome(browser, shown) or self.display.xdotool("key", "Escape") and False,
                         interval=0.5, what="the address shown again")
        address = self.chrome(browser, "document.querySelector('.address-display').getAttribute('aria-label')")
        self.display.xdotool("mousemove", "--sync", str(x), str(y), "click", "3")
        menu = browser.wait_for(lambda: browser.request("menu")["value"], what="the edit menu on the address")
        self.assertEqual([item.get("label", "--") for item in menu["items"]], ["Cut", "Copy", "Paste", "--", "Select All"])
        self.assertEqual(self.chrome(browser, "document.activeElement.getAttribute('aria-label')"), "Address")
        self.shot("address-display-edit-menu.png")
        # The engine's own menu, on the keyboard: Down goes to "Copy". The copied address pastes back
        # into the emptied field.
        self.display.xdotool("key", "Down", "Return")
        browser.wait_for(lambda: browser.request("menu")["value"] is None, what="the edit menu closed")
        self.display.xdotool("key", "ctrl+a", "BackSpace")
        browser.wait_for(lambda: self.chrome(browser, "document.activeElement.value") == "", what="the field emptied")
        self.display.xdotool("key", "ctrl+v")
        browser.wait_for(lambda: "Edit address: " + self.chrome(browser, "document.activeElement.value") == address,
                         what="the address pasted back")
        self.assertEqual(browser.quit(), 0)


PAGE_TITLES = {"/one.html": "Page One", "/two.html": "Page Two", "/long.html": LONG_TITLE,
               "/notes.html": "Notes", "/undo/own.html": "Own undo 0"}


if __name__ == "__main__":
    unittest.main()
