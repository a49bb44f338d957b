"""Bookmarks in the real window: another browser's file found under the configuration folder, imported
with its folders and shown on the bookmark bar; a bar bookmark opening in the active tab; a real drag
on the Bookmarks page reordering two bookmarks; export and import through the file dialogs into a fresh
profile; F11 entering and leaving fullscreen."""

import json
import os
import shutil
import subprocess
import threading
import time
import unittest

from harness import Home, LoopbackTestCase


def other_browser_file(server):
    """Another browser's "Bookmarks" file: a bar with a page and a folder, an "other" root with one
    page, and a script address that must never be imported."""
    return {
        "checksum": "0",
        "roots": {
            "bookmark_bar": {"name": "Bookmarks bar", "type": "folder", "children": [
                {"name": "Page One", "type": "url", "url": server.url("/one.html"), "date_added": "13300000000000000"},
                {"name": "Reading", "type": "folder", "children": [
                    {"name": "Page Two", "type": "url", "url": server.url("/two.html")},
                ]},
                {"name": "Script", "type": "url", "url": "javascript:alert(1)"},
            ]},
            "other": {"name": "Other bookmarks", "type": "folder", "children": [
                {"name": "Node basics", "type": "url", "url": server.url("/node-basics.html")},
            ]},
            "synced": {"name": "Mobile bookmarks", "type": "folder", "children": []},
        },
        "version": 1,
    }


class BookmarkTestCase(LoopbackTestCase):
    def chrome(self, browser, script):
        answer = browser.eval(script)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def wait_chrome(self, browser, script, what, timeout=20):
        return browser.wait_for(lambda: browser.eval(script).get("value"), timeout=timeout, what=what)

    def geometry(self, window_id):
        return {key: int(value) for key, value in
                (line.split("=") for line in self.display.xdotool("getwindowgeometry", "--shell", window_id).split())}

    def window_id(self):
        found = self.display.wait_shown("^Quorvane$")
        window_id = max(found, key=lambda candidate: self.geometry(candidate)["WIDTH"])
        self.display.xdotool("windowactivate", "--sync", window_id)
        return window_id

    def centre(self, browser, selector):
        return self.chrome(browser, f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
                                    ".getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]; })()")

    def click(self, browser, window_id, selector):
        x, y = self.centre(browser, selector)
        self.display.xdotool("mousemove", "--window", window_id, str(x), str(y), "click", "1")

    def wait_for_input(self, browser, window_id):
        """Clicks the page's search field until it has the focus: a window's first clicks can come
        before its first paint, while it takes no input yet."""
        focused = "document.activeElement?.classList.contains('bm-search') === true"

        def attempt():
            if not browser.eval(focused).get("value"):
                self.click(browser, window_id, ".bm-search")
                time.sleep(0.5)
            return browser.eval(focused).get("value")
        browser.wait_for(attempt, timeout=30, interval=0.2, what="the window taking clicks")

    def shot(self, name):
        path = self.home.root / name
        time.sleep(2.5)  # under software rendering the display shows a frame a moment after it was drawn
        self.display.screenshot(path)
        keep = os.environ.get("QUORVANE_KEEP_SHOTS")
        if keep:
            shutil.copy(path, os.path.join(keep, name))
        return path

    def active_tab(self, browser):
        return next(t for t in browser.value("get_tabs") if t["active"])

    def folder_paths(self, browser):
        """Every bookmark as (title, folder path), in list order."""
        folders = {f["id"]: f for f in browser.value("get_bookmark_folders")}

        def path(folder_id):
            names = []
            while folder_id is not None and len(names) <= len(folders):
                names.insert(0, folders[folder_id]["name"])
                folder_id = folders[folder_id]["parent"]
            return "/".join(names)
        return sorted((b["title"], b["url"], path(b["folder"])) for b in browser.value("get_bookmarks"))


class OtherBrowserImport(BookmarkTestCase):
    def test_a_found_profile_is_imported_with_its_folders_and_opens_from_the_bar(self):
        profile = self.home.root / "config" / "chromium" / "Default"
        profile.mkdir(parents=True)
        (profile / "Bookmarks").write_text(json.dumps(other_browser_file(self.server)))
        browser = self.start()

        found = browser.value("find_browser_bookmarks")
        self.assertEqual(found, [{"browser": "Chromium", "profile": "Default", "path": str(profile / "Bookmarks"),
                                  "count": 3}])
        self.assertEqual(browser.value("import_found_bookmarks", {"path": found[0]["path"]}), 3)
        self.assertEqual(self.folder_paths(browser), [
            ("Node basics", self.server.url("/node-basics.html"), "Other bookmarks"),
            ("Page One", self.server.url("/one.html"), "Bookmarks bar"),
            ("Page Two", self.server.url("/two.html"), "Bookmarks bar/Reading"),
        ])
        one = next(b for b in browser.value("get_bookmarks") if b["title"] == "Page One")
        self.assertEqual(one["added_at"], 1_655_526_400_000)

        browser.value("set_show_bookmarks_bar", {"show": True})
        window_id = self.window_id()
        self.wait_chrome(browser, "[...document.querySelectorAll('.bookmark-bar.is-open .bookmark-bar-label')]"
                                  ".map((e) => e.textContent).join('|') === 'Bookmarks bar|Other bookmarks'",
                         "the bar with the two imported root folders")
        self.shot("bookmark-bar-top-level.png")
        self.click(browser, window_id, ".bookmark-bar-item.is-folder")
        self.wait_chrome(browser, "[...document.querySelectorAll('.bookmark-bar-label')].map((e) => e.textContent).join('|')"
                                  " === 'Reading|Page One'", "the bar inside the bar folder")
        self.assertEqual(self.chrome(browser, "document.querySelector('.bookmark-bar-back').textContent"), "Bookmarks")
        self.display.xdotool("mousemove", "--window", window_id, "600", "500")  # no tooltip over the bar
        self.shot("bookmark-bar-imported.png")

        self.click(browser, window_id, ".bookmark-bar-item:not(.is-folder)")
        browser.wait_for(lambda: (lambda t: t["url"] == self.server.url("/one.html") and t["title"] == "Page One")(
            self.active_tab(browser)), what="the bar bookmark open in the active tab")
        self.assertEqual(len(browser.value("get_tabs")), 1)
        self.shot("bookmark-bar-opened.png")

        # Back to the top level, then Ctrl+Shift+B folds the bar away and stores the setting.
        self.click(browser, window_id, ".bookmark-bar-back")
        self.wait_chrome(browser, "!document.querySelector('.bookmark-bar-back')", "the bar at the top level")
        self.display.xdotool("key", "ctrl+shift+b")
        browser.wait_for(lambda: browser.value("get_browser_settings")["showBookmarksBar"] is False,
                         what="the bar setting turned off")
        self.wait_chrome(browser, "!document.querySelector('.bookmark-bar.is-open')", "the bar closed")
        self.assertEqual(browser.quit(), 0)
        saved = self.home.read_json("bookmarks.json")
        self.assertEqual(len(saved["items"]), 3)
        self.assertEqual(sorted(f["name"] for f in saved["folders"]), ["Bookmarks bar", "Other bookmarks", "Reading"])


ROWS = "[...document.querySelectorAll('.store-list > li[data-bookmark-id]')]"


class BookmarksPageDrag(BookmarkTestCase):
    def open_three_bookmarks(self):
        """The Bookmarks page with three bookmarks at the top level; answers the program, its X window and
        the script that reads the rows' titles in order."""
        browser = self.start()
        for path in ("/one.html", "/two.html", "/node-basics.html"):
            browser.value("add_bookmark", {"url": self.server.url(path), "title": path.strip("/"), "folder": None})
        browser.value("navigate_tab", {"tabId": self.active_tab(browser)["id"], "url": "quorvane//bookmarks"})
        window_id = self.window_id()
        self.wait_chrome(browser, f"{ROWS}.length === 3", "the three bookmark rows")
        return browser, window_id, f"{ROWS}.map((row) => row.querySelector('.store-row-title').textContent).join('|')"

    def test_a_real_drag_moves_the_third_bookmark_to_the_top_and_the_file_keeps_it(self):
        browser, window_id, titles = self.open_three_bookmarks()
        rows = ROWS
        self.assertEqual(self.chrome(browser, titles), "one.html|two.html|node-basics.html")

        x, y = self.centre(browser, ".store-list > li[data-bookmark-id]:nth-child(3) .store-row-when")
        _, top_y = self.centre(browser, ".store-list > li[data-bookmark-id]:nth-child(1)")
        row_height = self.chrome(browser, f"{rows}[0].getBoundingClientRect().height")
        target_y = int(top_y - row_height / 2 + 3)  # just inside the first row, above its midpoint
        self.display.xdotool("mousemove", "--window", window_id, str(x), str(y))
        self.display.xdotool("mousedown", "1")
        for step in range(1, 13):
            self.display.xdotool("mousemove", "--window", window_id, str(x), str(int(y + (target_y - y) * step / 12)))
            time.sleep(0.05)
        # As a hand does, the pointer stays over the row and moves a little until the row shows it takes
        # the drop: the engine hears of the drag over a page only from the motion that follows it.
        shown = "!!document.querySelector('.store-list.is-dropping .store-row.is-drop-target')"
        for nudge in range(40):
            if self.chrome(browser, shown):
                break
            self.display.xdotool("mousemove", "--window", window_id, str(x + (nudge % 2)), str(target_y))
            time.sleep(0.25)
        self.wait_chrome(browser, shown, "the drop target shown during the drag")
        self.shot("bookmarks-page-dragging.png")
        self.display.xdotool("mouseup", "1")

        self.wait_chrome(browser, f"{titles} === 'node-basics.html|one.html|two.html'", "the new order on the page")
        self.assertEqual([b["title"] for b in browser.value("get_bookmarks")], ["node-basics.html", "one.html", "two.html"])
        self.shot("bookmarks-page-reordered.png")
        self.assertEqual(browser.quit(), 0)
        saved = self.home.read_json("bookmarks.json")
        by_position = sorted(saved["items"], key=lambda item: item["position"])
        self.assertEqual([item["title"] for item in by_position], ["node-basics.html", "one.html", "two.html"])


    def test_a_row_let_go_above_the_first_goes_first_and_one_let_go_where_nothing_takes_it_stays(self):
        """The release comes after a still rest or in the middle of moving; a drag let go where nothing
        takes it is one the engine calls off without telling the page."""
        browser, window_id, titles = self.open_three_bookmarks()
        rows = ROWS

        def above_the_first_row():
            left, top = self.chrome(browser, f"(() => {{ const r = {rows}[0].getBoundingClientRect(); return [r.left, r.top]; }})()")
            return int(left + 200), int(top - 12)

        def over_the_brand_mark():
            return tuple(self.centre(browser, ".tabbar-brand"))

        # (case, where it is let go, held still there before the release, the order after)
        cases = [
            ("rest above", above_the_first_row, True, "node-basics.html|one.html|two.html"),
            ("moving above", above_the_first_row, False, "two.html|node-basics.html|one.html"),
            ("nowhere", over_the_brand_mark, True, "two.html|node-basics.html|one.html"),
        ]
        for case, drop_at, still, order in cases:
            x, y = self.centre(browser, ".store-list > li[data-bookmark-id]:nth-child(3) .store-row-when")
            end_x, end_y = drop_at()
            self.display.xdotool("mousemove", "--window", window_id, str(x), str(y))
            self.display.xdotool("mousedown", "1")
            for step in range(1, 13):
                self.display.xdotool("mousemove", "--window", window_id, str(int(x + (end_x - x) * step / 12)),
                                     str(int(y + (end_y - y) * step / 12)))
                time.sleep(0.05)
            if still:
                time.sleep(1.5)
            else:
                for nudge in range(10):
                    self.display.xdotool("mousemove", "--window", window_id, str(end_x + nudge % 3), str(end_y))
                    time.sleep(0.05)
            self.display.xdotool("mouseup", "1")
            self.wait_chrome(browser, "!document.querySelector('.store-row.is-dragging, .store-list.is-dropping')",
                             f"no row drawn as dragged after the {case} drop")
            self.wait_chrome(browser, f"{titles} === '{order}'", f"the order on the page after the {case} drop")
            self.assertEqual("|".join(b["title"] for b in browser.value("get_bookmarks")), order, case)
            self.shot(f"bookmarks-page-drop-{case.replace(' ', '-')}.png")
        self.assertEqual(browser.quit(), 0)


class ExportImportRoundTrip(BookmarkTestCase):
    def test_an_export_imported_into_a_fresh_profile_gives_the_same_bookmarks_in_the_same_folders(self):
        browser = self.start()
        work = browser.value("create_bookmark_folder", {"name": "Work", "parent": None})
        projects = browser.value("create_bookmark_folder", {"name": "Projects", "parent": work["id"]})
        browser.value("add_bookmark", {"url": self.server.url("/one.html"), "title": "Page One", "folder": None})
        browser.value("add_bookmark", {"url": self.server.url("/two.html"), "title": "Page Two", "folder": work["id"]})
        browser.value("add_bookmark", {"url": self.server.url("/node-basics.html"), "title": "Node basics",
                                       "folder": projects["id"]})
        before = self.folder_paths(browser)
        exported = self.home.root / "exported" / "bookmarks.json"
        exported.parent.mkdir()

        # The page's Export button, with the save dialog answered through the test socket.
        browser.value("navigate_tab", {"tabId": self.active_tab(browser)["id"], "url": "quorvane//bookmarks"})
        window_id = self.window_id()
        self.wait_chrome(browser, "!!document.querySelector('.bm-toolbar button:nth-of-type(3):not([disabled])')",
                         "the Export button enabled")
        self.wait_for_input(browser, window_id)
        self.assertTrue(browser.request("next_dialog", answer=str(exported))["ok"])
        self.click(browser, window_id, ".bm-toolbar button:nth-of-type(3)")
        self.wait_chrome(browser, "document.querySelector('.bm-notice')?.textContent === 'Exported 3 pages.'",
                         "the export notice")
        document = json.loads(exported.read_text())
        self.assertEqual(sorted((e["title"], e["folder"]) for e in document["entries"]),
                         [("Node basics", "Work/Projects"), ("Page One", None), ("Page Two", "Work")])
        self.assertEqual(browser.quit(), 0)

        # A fresh profile imports it through the page's Import button.
        # tearDown removes the home the test holds at its end: the first one is removed here.
        self.addCleanup(self.home.cleanup)
        fresh = Home()
        self.home = fresh
        browser = self.start()
        browser.value("navigate_tab", {"tabId": self.active_tab(browser)["id"], "url": "quorvane//bookmarks"})
        window_id = self.window_id()
        self.wait_chrome(browser, "!!document.querySelector('.bm-toolbar')", "the Bookmarks page")
        self.wait_for_input(browser, window_id)
        self.assertTrue(browser.request("next_dialog", answer=str(exported))["ok"])
        self.click(browser, window_id, ".bm-toolbar button:nth-of-type(2)")
        self.wait_chrome(browser, "document.querySelector('.bm-notice')?.textContent === 'Imported 3 pages.'",
                         "the import notice")
        self.assertEqual(self.folder_paths(browser), before)
        self.wait_chrome(browser, "document.querySelectorAll('.bm-folder-row').length === 1", "the Work folder row")
        self.shot("bookmarks-page-imported.png")

        # The same file again adds nothing; a cancelled dialog changes nothing.
        self.assertTrue(browser.request("next_dialog", answer=str(exported))["ok"])
        self.click(browser, window_id, ".bm-toolbar button:nth-of-type(2)")
        self.wait_chrome(browser, "document.querySelector('.bm-notice')?.textContent"
                                  " === 'Nothing new to import - those pages are already saved.'", "the nothing-new notice")
        self.assertTrue(browser.request("next_dialog", answer=None)["ok"])
        self.assertIsNone(browser.value("pick_bookmarks_file"))
        self.assertEqual(browser.quit(), 0)
        self.assertEqual(len(fresh.read_json("bookmarks.json")["items"]), 3)


NOT_A_BOOKMARKS_FILE = ("the file is not a bookmarks file (this browser's export, another browser's Bookmarks file,"
                        " or an HTML bookmarks file)")


def html_bookmarks_file(server):
    """A "bookmarks.html" as browsers export it: the menu's own bookmark at the top, a toolbar folder
    holding a folder, character references in titles and addresses, titles outside ASCII, the ICON and
    TAGS attributes, and a bookmarklet that must never be imported."""
    return f"""<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file. -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks Menu</H1>
<DL><p>
    <DT><A HREF="{server.url('/one.html')}?from=menu&amp;n=1" ADD_DATE="1655526400" ICON="data:image/png;base64,iVBORw0KGgo=">Caf\u00e9 &amp; Cr&#xE8;me</A>
    <DT><H3 ADD_DATE="1600000000" PERSONAL_TOOLBAR_FOLDER="true">Bookmarks Toolbar</H3>
    <DL><p>
        <DT><A HREF="{server.url('/two.html')}" ADD_DATE="1600000000" TAGS="read,later">\u65e5\u672c\u8a9e &lt;two&gt;</A>
        <DT><A HREF="javascript:alert(1)">Bookmarklet</A>
        <DT><H3>Reading &quot;lists&quot;</H3>
        <DL><p>
            <DT><A HREF="{server.url('/node-basics.html')}" LAST_MODIFIED="1600000001">Node &#8212; basics</A>
        </DL><p>
    </DL><p>
</DL>
"""


class HtmlBookmarksImport(BookmarkTestCase):
    def test_import_from_file_reads_bookmarks_html_and_names_the_accepted_files_for_any_other(self):
        exported = self.home.root / "bookmarks.html"
        exported.write_text(html_bookmarks_file(self.server), encoding="utf-8")
        picture = self.home.root / "picture.png"
        picture.write_bytes(b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe")
        browser = self.start()
        browser.value("navigate_tab", {"tabId": self.active_tab(browser)["id"], "url": "quorvane//bookmarks"})
        window_id = self.window_id()
        self.wait_chrome(browser, "!!document.querySelector('.bm-toolbar')", "the Bookmarks page")
        self.wait_for_input(browser, window_id)
        notice = "document.querySelector('.bm-notice')?.textContent"

        # "Import from file", the dialog answered through the test socket.
        self.assertTrue(browser.request("next_dialog", answer=str(exported))["ok"])
        self.click(browser, window_id, ".bm-toolbar button:nth-of-type(2)")
        self.wait_chrome(browser, f"{notice} === 'Imported 3 pages.'", "the import notice")
        self.assertEqual(self.folder_paths(browser), [
            ("Café & Crème", self.server.url("/one.html") + "?from=menu&n=1", ""),
            ("Node \u2014 basics", self.server.url("/node-basics.html"), "Bookmarks Toolbar/Reading \"lists\""),
            ("日本語 <two>", self.server.url("/two.html"), "Bookmarks Toolbar"),
        ])
        menu = next(b for b in browser.value("get_bookmarks") if b["folder"] is None)
        self.assertEqual(menu["added_at"], 1_655_526_400_000)
        self.wait_chrome(browser, "document.querySelectorAll('.bm-folder-row').length === 1", "the toolbar folder row")
        self.shot("bookmarks-page-imported-html.png")

        # A file of no accepted kind: the page names the kinds it reads, not a reader's message.
        self.assertTrue(browser.request("next_dialog", answer=str(picture))["ok"])
        self.click(browser, window_id, ".bm-toolbar button:nth-of-type(2)")
        self.wait_chrome(browser, f"{notice} === {json.dumps('Could not import: ' + NOT_A_BOOKMARKS_FILE)}",
                         "the refusal naming the files an import reads")
        self.shot("bookmarks-page-not-a-bookmarks-file.png")
        self.assertEqual(browser.quit(), 0)
        self.assertEqual(len(self.home.read_json("bookmarks.json")["items"]), 3)


class RealFileDialog(BookmarkTestCase):
    def test_the_open_dialog_shows_on_the_display_and_escape_cancels_the_import(self):
        browser = self.start()
        main_ids = set(self.display.wait_shown("^Quorvane$"))
        answer = {}
        worker = threading.Thread(target=lambda: answer.update(browser.invoke("pick_bookmarks_file")))
        worker.start()

        def dialog():
            try:
                shown = self.display.xdotool("search", "--onlyvisible", "--name", ".*").split()
            except subprocess.CalledProcessError:
                return None
            return next((w for w in shown if w not in main_ids and self.geometry(w)["WIDTH"] > 300), None)
        dialog_id = browser.wait_for(dialog, what="the file dialog on the display")
        self.shot("bookmarks-open-dialog.png")
        self.display.xdotool("windowactivate", "--sync", dialog_id)
        self.display.xdotool("key", "Escape")
        worker.join(20)
        self.assertEqual(answer, {"id": answer.get("id"), "ok": True, "value": None})
        self.assertEqual(browser.value("get_bookmarks"), [])

        # A program that ends while the dialog shows drops it and still exits cleanly.
        browser.connection.sendall(b'{"id":900,"op":"invoke","window":"main","command":"pick_bookmarks_export_path","args":{}}\n')
        browser.wait_for(dialog, what="the save dialog on the display")
        self.assertEqual(browser.quit(), 0)


class Fullscreen(BookmarkTestCase):
    def test_f11_enters_and_leaves_fullscreen(self):
        browser = self.start()
        window_id = self.window_id()
        self.click(browser, window_id, ".tabbar-brand")
        self.display.xdotool("key", "F11")
        browser.wait_for(lambda: browser.windows()["main"]["fullscreen"], what="fullscreen")
        self.shot("fullscreen.png")
        self.display.xdotool("key", "F11")
        browser.wait_for(lambda: not browser.windows()["main"]["fullscreen"], what="fullscreen left")
        self.assertEqual(browser.quit(), 0)


if __name__ == "__main__":
    unittest.main()
