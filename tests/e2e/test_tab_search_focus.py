"""The tab search under the real keyboard: once it closes it holds no key, and what is typed next goes
where the keyboard was before it opened."""

import time
import unittest

import pages
from harness import ActiveWindowTestCase

TAB_SEARCH_OPEN = "!!document.querySelector('.tab-search.is-open')"
FOCUSED_CLASS = "document.activeElement ? document.activeElement.className : null"
SEARCH_QUERY = "document.querySelector('.tab-search-input').value"


class TabSearchFocus(ActiveWindowTestCase):
    def notes(self, browser, tab_id):
        answer = browser.request("eval_tab", tab=tab_id, script=pages.NOTES_TEXT)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def open_notes(self, browser):
        url = self.server.url("/notes.html")
        tab = browser.value("create_tab", {"url": url})
        browser.wait_for(lambda: any(t["id"] == tab["id"] and t["active"] and not t["loading"] and t["title"] == "Notes"
                                     for t in browser.value("get_tabs")), what="the notes page loaded")
        return tab["id"]

    def open_and_escape(self, browser):
        self.display.xdotool("key", "ctrl+shift+a")
        browser.wait_for(lambda: self.chrome(browser, TAB_SEARCH_OPEN) and
                         self.chrome(browser, FOCUSED_CLASS) == "tab-search-input", what="the tab search open and focused")
        self.display.xdotool("key", "Escape")
        browser.wait_for(lambda: not self.chrome(browser, TAB_SEARCH_OPEN), what="the tab search closed")

    def test_typing_after_the_tab_search_closes_goes_back_to_the_page(self):
        browser = self.start()
        tab_id = self.open_notes(browser)
        self.click_page(browser, tab_id, pages.NOTES_FOCUSED, "the text area focused by the click")
        self.display.xdotool("type", "--delay", "30", "one ")
        browser.wait_for(lambda: self.notes(browser, tab_id) == "one ", what="typing in the page")

        self.open_and_escape(browser)
        # The keyboard goes back to the page a moment after the panel closes (a command to the program).
        browser.wait_for(lambda: browser.request("eval_tab", tab=tab_id, script="document.hasFocus()").get("value"),
                         what="the page focused again")
        self.display.xdotool("type", "--delay", "30", "two")
        self.display.xdotool("key", "Return")
        browser.wait_for(lambda: self.notes(browser, tab_id) == "one two\n", what="the keys after Escape in the page")
        self.assertEqual(self.chrome(browser, SEARCH_QUERY), "")
        self.assertNotEqual(self.chrome(browser, FOCUSED_CLASS), "tab-search-input")
        self.assertEqual([t["id"] for t in browser.value("get_tabs") if t["active"]], [tab_id])
        self.shot("tab-search-closed-page-typing.png")
        self.assertEqual(browser.quit(), 0)


if __name__ == "__main__":
    unittest.main()
