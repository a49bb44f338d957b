"""A large bookmark set in the real windows: after an import of tens of thousands of bookmarks, one
of them titled with a megabyte of text, every window's chrome still answers at once, its bar shows
what fits, and the Bookmarks page draws the rows in view and scrolls through the rest."""

import json
import time
import unittest

from harness import ActiveWindowTestCase

COUNT = 40_000


def flat_export(count):
    """An export document of `count` bookmarks at the top level; the first one's title is 1 MB long."""
    entries = [{"url": f"https://site-{i}.example/page/{i}", "title": f"Page number {i}", "folder": None,
                "added_at": 1_700_000_000_000 + i} for i in range(count)]
    entries[0]["title"] = "Long title " + "x" * (1024 * 1024)
    return json.dumps({"entries": entries})


HTML_COUNT = 300_000


def html_bookmarks(count, folders=30):
    """A "bookmarks.html" of `count` bookmarks spread over `folders` folders inside a toolbar folder,
    each with the ICON attribute that makes real files large."""
    lines = ["<!DOCTYPE NETSCAPE-Bookmark-file-1>", '<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">',
             "<TITLE>Bookmarks</TITLE>", "<H1>Bookmarks</H1>", "<DL><p>",
             '<DT><H3 PERSONAL_TOOLBAR_FOLDER="true">Bookmarks Toolbar</H3>', "<DL><p>"]
    for group in range(folders):
        lines += [f"<DT><H3>Group {group}</H3>", "<DL><p>"]
        lines += [f'<DT><A HREF="https://site-{i}.example/page?a=1&amp;n={i}" ADD_DATE="1700000000"'
                  f' ICON="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQ">Page &#8470; {i}</A>'
                  for i in range(group, count, folders)]
        lines.append("</DL><p>")
    return "\n".join(lines + ["</DL><p>", "</DL>", ""])


class LargeBookmarkSet(ActiveWindowTestCase):
    def answers_within(self, browser, window, seconds):
        begin = time.monotonic()
        answer = browser.eval("1", window=window)
        took = time.monotonic() - begin
        self.assertTrue(answer["ok"], answer)
        self.assertLess(took, seconds, f"the chrome of {window} took {took:.1f} s to answer")

    def test_the_chromes_answer_and_show_the_bookmarks_after_a_big_import(self):
        self.home.data.mkdir(parents=True, exist_ok=True)
        (self.home.data / "settings.json").write_text(json.dumps({"bui_complete": True, "show_bookmarks_bar": True}))
        path = self.home.root / "many-bookmarks.json"
        path.write_text(flat_export(COUNT))
        browser = self.start()
        other = browser.value("create_window")
        browser.wait_for_chrome(other)
        browser.wait_tabs_ready(other)
        # The Bookmarks page in the window in front, the bar in both.
        tab = next(t for t in browser.value("get_tabs", window=other) if t["active"])
        browser.value("navigate_tab", {"tabId": tab["id"], "url": "quorvane//bookmarks"}, window=other)
        browser.wait_for(lambda: browser.eval("!!document.querySelector('.bm-search')", window=other).get("value"),
                         what="the Bookmarks page")

        self.assertEqual(browser.value("import_bookmarks_from_file", {"path": str(path)}), COUNT)

        bar_items = "document.querySelectorAll('.bookmark-bar-items > .bookmark-bar-item').length"
        page_rows = "document.querySelectorAll('.store-list > li[data-bookmark-id]').length"
        for window in ("main", other):
            browser.wait_for(lambda: browser.eval(bar_items, window=window).get("value"), timeout=60,
                             what=f"the bookmarks on the bar of {window}")
            # A chrome that took the list in and drew it answers a script at once (1 s is ten times
            # what an idle chrome takes on a busy machine; the fault held it for minutes).
            self.answers_within(browser, window, 10)
            self.assertLessEqual(browser.eval(bar_items, window=window)["value"], 200)
        first = browser.eval("document.querySelector('.bookmark-bar-item .bookmark-bar-label').textContent.length")["value"]
        self.assertLessEqual(first, 301)

        browser.wait_for(lambda: browser.eval(f"document.body.textContent.includes('{COUNT} saved')", window=other)
                         .get("value"), timeout=60, what="the page's count of every bookmark")
        drawn = browser.eval(page_rows, window=other)["value"]
        self.assertGreater(drawn, 0)
        self.assertLess(drawn, 100)
        self.answers_within(browser, other, 10)
        self.shot("bookmark-scale-top.png")

        # Scrolled far down, the page draws the rows that are there now.
        browser.eval("document.querySelector('.ip-page').scrollTop = 20000 * 53", window=other)
        browser.wait_for(lambda: browser.eval(
            "[...document.querySelectorAll('.store-list > li[data-bookmark-id] .store-row-title')]"
            ".some((title) => /Page number 1\\d{4}$/.test(title.textContent))", window=other).get("value"),
            what="rows from the middle of the list")
        self.assertLess(browser.eval(page_rows, window=other)["value"], 100)
        self.shot("bookmark-scale-scrolled.png")
        self.assertEqual(browser.quit(), 0)


class LargeHtmlImport(ActiveWindowTestCase):
    def test_a_bookmarks_html_of_300000_bookmarks_comes_in_through_the_file_dialog(self):
        self.home.data.mkdir(parents=True, exist_ok=True)
        (self.home.data / "settings.json").write_text(json.dumps({"bui_complete": True}))
        path = self.home.root / "bookmarks.html"
        path.write_text(html_bookmarks(HTML_COUNT), encoding="utf-8")
        browser = self.start()
        browser.wait_for_chrome()

        self.assertTrue(browser.request("next_dialog", answer=str(path))["ok"])
        answer = browser.request("invoke", timeout=300, window="main", command="pick_bookmarks_file", args={})
        self.assertEqual(answer["value"] if answer["ok"] else answer["error"], HTML_COUNT)
        browser.wait_for(lambda: browser.eval("1").get("ok"), timeout=60, what="the chrome answering after the import")
        self.assertEqual(browser.quit(), 0)
        saved = self.home.read_json("bookmarks.json")
        self.assertEqual(len(saved["items"]), HTML_COUNT)
        self.assertEqual(len(saved["folders"]), 31)
        last_url = f"https://site-{HTML_COUNT - 1}.example/page?a=1&n={HTML_COUNT - 1}"
        last = next(item for item in saved["items"] if item["url"] == last_url)
        self.assertEqual((last["title"], last["added_at"]), (f"Page \u2116 {HTML_COUNT - 1}", 1_700_000_000_000))


if __name__ == "__main__":
    unittest.main()
