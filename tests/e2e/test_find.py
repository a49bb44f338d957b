"""Find in page in real pages: the engine's matching, drawing and scrolling, and the find bar on the
real keyboard over a long real document."""

import html.parser
import json
import os
import shutil
import subprocess
import time
from pathlib import Path

import pages
from harness import LoopbackTestCase

FIXTURES = Path(__file__).resolve().parent / "fixtures"

# Text that is never page text: script, style, textarea, select and option, hidden and aria-hidden
# elements, inline SVG, and text that is not drawn (display: none, visibility: hidden, a closed details
# element). Text drawn out of view counts: in a scrolled box, and far below in a section not laid out. A page script also replaces the built-ins a find script might lean on; the
# engine lives in its own script world and never sees them.
TABLE_PAGE = """<!doctype html><title>Table</title>
<style>.zebra { color: teal }</style>
<script>
  var zebra = "zebra in a script";
  String.prototype.indexOf = function () { throw new Error("broken by the page"); };
  String.prototype.toLowerCase = function () { return "broken"; };
  Array.prototype.push = function () { throw new Error("broken by the page"); };
  Document.prototype.createRange = function () { throw new Error("broken by the page"); };
</script>
<body>
<p>aaaa</p>
<p>x&#x1F600;ab&#x1F600;y</p>
<p>one zebra to see</p>
<textarea>zebra</textarea>
<select><option>zebra</option></select>
<div hidden>zebra</div>
<div aria-hidden="true">zebra</div>
<svg width="10" height="10"><text>zebra</text></svg>
<noscript>zebra</noscript>
<div style="display:none">zebra</div>
<div style="visibility:hidden">zebra <span id="seen" style="visibility:visible">zebra seen</span></div>
<details><summary>details</summary>zebra</details>
<div id="box" style="height:40px;overflow:auto"><div style="height:400px"></div><p id="inbox">zebra in a box</p></div>
<div style="content-visibility:auto;margin-top:3000px"><p id="far">zebra far below</p></div>
</body>"""

FRAMES_PAGE = """<!doctype html><title>Frames</title><body style="margin:0">
<div style="height:3000px">top</div>
<iframe id="same" src="/find/inner.html" style="width:400px;height:200px"></iframe>
<iframe id="cross" src="{cross}" style="width:400px;height:200px"></iframe>
</body>"""

PAGES = {
    "/find/table.html": TABLE_PAGE,
    "/find/dotted.html": "<!doctype html><title>Dotted</title><body><p>K\u0130m</p></body>",
    "/find/astral.html": "<!doctype html><title>Astral</title><body><p>x&#x1F600;ab&#x1F600;y</p></body>",
    "/find/many.html": "<!doctype html><title>Many</title><body><p>" + "ab " * 6000 + "</p></body>",
    "/find/inner.html": "<!doctype html><title>Inner</title><body><p>a quokka in the frame</p></body>",
    "/find/busy.html": "<!doctype html><title>Busy</title><body><p>zebra</p><script>"
                       "addEventListener('load', () => setTimeout(() => { const end = Date.now() + 6000;"
                       " while (Date.now() < end) {} }, 300));</script></body>",
    "/find/fs.html": (FIXTURES / "fs.html").read_text(encoding="utf-8"),
    "/find/sections.html": (FIXTURES / "sections.html").read_text(encoding="utf-8"),
    # The same page as the documentation's one-page edition shows it: that edition's style sheet lays out
    # each section only when it comes near the view (content-visibility: auto).
    "/find/fs-all.html": (FIXTURES / "fs.html").read_text(encoding="utf-8").replace(
        'id="api-section-fs"', 'id="api-section-all"', 1),
    **{f"/find/assets/{name}": (FIXTURES / "assets" / name).read_text(encoding="utf-8")
       for name in ("style.css", "hljs.css", "api.js")},
}

# The occurrences of a word in the page's rendered text as the engine itself lays it out and reads it
# (`innerText`), with the sections the page lays out only near the view (those matching the selector)
# laid out for the while: text hidden by the page's styles and in a closed details element is left out.
LAID_OUT_COUNT = """((selector, word) => {
  const style = document.createElement('style');
  style.textContent = selector + ' { content-visibility: visible !important; }';
  document.head.append(style);
  const count = document.body.innerText.toLowerCase().split(word).length - 1;
  style.remove();
  return count;
})(%s, %s)"""

FINDBAR_COUNT = "document.querySelector('.findbar-count') && document.querySelector('.findbar-count').textContent"

# Whether the section around an element is not laid out (its content skipped until it comes near).
NOT_LAID_OUT = "!document.getElementById(%s).checkVisibility({ contentVisibilityAuto: true })"

# The box of the k-th drawn occurrence of a word (the page's world reads the highlight registry as it
# stood at its first look, so the current match is found again here) and the view:
# [top, bottom, left, right, innerHeight, innerWidth, scrollY].
NTH_BOX = """((word, k) => {
  const folded = (node) => {
    for (let child = node, box = node.parentElement; box; child = box, box = box.parentElement) {
      if (box.localName === 'details' && !box.open && child.localName !== 'summary') return true;
    }
    return false;
  };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.parentElement.checkVisibility({ visibilityProperty: true }) || folded(node)) continue;
    const text = node.nodeValue.toLowerCase();
    for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + word.length)) {
      if (--k > 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + word.length);
      const r = range.getBoundingClientRect();
      return [r.top, r.bottom, r.left, r.right, innerHeight, innerWidth, scrollY];
    }
  }
  return null;
})(%s, %d)"""

# The find script's own rules, written again independently: the readable text of a document.
SKIPPED = {"script", "style", "noscript", "template", "textarea", "select", "option", "title", "head", "meta",
           "link", "svg", "canvas"}
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class ReadableText(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = []
        self.stack = []  # one flag per open element: whether its content is skipped

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        skipped = bool(self.stack and self.stack[-1]) or tag in SKIPPED or "hidden" in attrs or \
            attrs.get("aria-hidden") == "true"
        if tag not in VOID:
            self.stack.append(skipped)

    def handle_endtag(self, tag):
        if tag not in VOID and self.stack:
            self.stack.pop()

    def handle_data(self, data):
        if not (self.stack and self.stack[-1]):
            self.text.append(data)


def current_mark_pixels(path):
    """The pixels of the current match's orange in a screenshot."""
    out = subprocess.run(["convert", str(path), "-fuzz", "2%", "-fill", "black", "+opaque", "#ff6d00", "-fill", "white",
                          "-opaque", "#ff6d00", "-format", "%[fx:round(mean*w*h)]", "info:"],
                         check=True, capture_output=True, text=True).stdout
    return int(out.strip())


def readable_count(document, word):
    reader = ReadableText()
    reader.feed(document)
    return "".join(reader.text).lower().count(word.lower())


class Find(LoopbackTestCase):
    @classmethod
    def setUpClass(cls):
        pages.PAGES.update(PAGES)
        super().setUpClass()
        pages.PAGES["/find/frames.html"] = FRAMES_PAGE.format(
            cross=f"http://localhost:{cls.server.port}/find/inner.html")

    def open_page(self, browser, path, title):
        tab_id = browser.value("create_tab", {"url": self.server.url(path)})["id"]
        browser.wait_for(lambda: any(t["id"] == tab_id and not t["loading"] and t["title"] == title
                                     for t in browser.value("get_tabs")), timeout=60, what=f"{path} loaded")
        return tab_id

    def search(self, browser, query, case_sensitive=False):
        return browser.value("find_search", {"query": query, "caseSensitive": case_sensitive})

    def page(self, browser, tab_id, script):
        answer = browser.request("eval_tab", tab=tab_id, script=script)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def active_text(self, browser, tab_id, frame=None):
        where = f"document.getElementById('{frame}').contentWindow" if frame else "window"
        return self.page(browser, tab_id, f"(() => {{ const h = {where}.CSS.highlights.get('quorvane-find-active');"
                                          " return h ? [...h].map(r => r.toString()) : null; })()")

    def test_the_engine_matches_draws_and_clears_by_its_rules(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/find/table.html", "Table")
        body_before = self.page(browser, tab_id, "document.documentElement.outerHTML")

        cases = [
            ("aa", 2),      # matches never overlap
            ("zebra", 4),   # nothing hidden, scripted, styled or in form controls
            ("ZEBRA", 4),
            ("\U0001F600", 2),
        ]
        for query, count in cases:
            with self.subTest(query=query):
                state = self.search(browser, query)
                self.assertEqual((state["support"], state["match_count"], state["current_match"]),
                                 ("supported", count, 1))
        self.assertEqual(self.search(browser, "ZEBRA", case_sensitive=True)["match_count"], 0)
        self.assertEqual(browser.value("find_next")["current_match"], 0)

        # Each step brings its match into the view: in a scrolled box, and far below.
        self.assertEqual(self.search(browser, "zebra")["current_match"], 1)
        # (The page has broken the built-ins a measure of the match itself would need: its element is
        # measured.)
        for current, element in ((2, "seen"), (3, "inbox"), (4, "far")):
            self.assertEqual(browser.value("find_next")["current_match"], current)
            box = self.page(browser, tab_id, f"(() => {{ const r = document.getElementById('{element}')"
                                             ".getBoundingClientRect(); return [r.top, r.bottom, 0, 0, innerHeight,"
                                             " innerWidth, scrollY]; })()")
            with self.subTest(current=current):
                self.assertGreaterEqual(box[0], 0)
                self.assertLessEqual(box[1], box[4])
            if current == 3:
                self.assertGreater(self.page(browser, tab_id, "document.getElementById('box').scrollTop"), 100)
                inner = self.page(browser, tab_id, "(() => { const r = document.getElementById('box')"
                                                   ".getBoundingClientRect(); return [r.top, r.bottom]; })()")
                self.assertGreaterEqual(box[0], inner[0])
                self.assertLessEqual(box[1], inner[1])
        self.assertGreater(box[6], 2000)

        # Text the page adds after a search is found by the next one.
        self.page(browser, tab_id, "document.body.insertAdjacentHTML('beforeend', '<p>late zebra</p>'), 1")
        self.assertEqual(self.search(browser, "zebra")["match_count"], 5)
        self.page(browser, tab_id, "document.body.lastElementChild.remove(), 1")

        # The page sees no engine property, and closing leaves its document as it was. (The page's
        # world reads the highlight registry as it stood at its first look, so each check below looks
        # once per document.)
        names = self.page(browser, tab_id, "Object.getOwnPropertyNames(window).filter(n => n.includes('quorvane'))")
        self.assertEqual(names, [])
        # The marks' look comes with the document, so the page's nodes stay as they were while they show.
        self.assertEqual(self.page(browser, tab_id, "document.documentElement.outerHTML"), body_before)
        closed = browser.value("find_close")
        self.assertEqual((closed["open"], closed["match_count"]), (False, 0))
        self.assertEqual(self.page(browser, tab_id, "CSS.highlights.size"), 0)
        self.assertEqual(self.page(browser, tab_id, "document.documentElement.outerHTML"), body_before)

        # "İ" lower-cases to two units; the mark still covers the whole character.
        dotted = self.open_page(browser, "/find/dotted.html", "Dotted")
        self.assertEqual(self.search(browser, "i")["match_count"], 1)
        self.assertEqual(self.active_text(browser, dotted), ["\u0130"])
        # Characters beyond the basic plane are drawn exactly: both halves, and nothing of them
        # beside a match.
        for query, drawn in (("ab", "ab"), ("\U0001F600", "\U0001F600")):
            astral = self.open_page(browser, "/find/astral.html", "Astral")
            self.assertEqual(self.search(browser, query)["current_match"], 1)
            self.assertEqual(self.active_text(browser, astral), [drawn])

        self.open_page(browser, "/find/many.html", "Many")
        self.assertEqual(self.search(browser, "ab")["match_count"], 5000)
        self.assertEqual(browser.value("find_previous")["current_match"], 5000)
        self.assertEqual(browser.quit(), 0)

    def test_a_same_origin_frame_is_searched_and_brought_into_view_a_cross_origin_one_is_not(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/find/frames.html", "Frames")
        browser.wait_for(lambda: self.page(browser, tab_id, "document.getElementById('same').contentDocument"
                                                            ".readyState") == "complete", what="the frame")
        self.assertEqual(self.page(browser, tab_id, "scrollY"), 0)
        state = self.search(browser, "quokka")
        self.assertEqual(state["match_count"], 1)
        self.assertEqual(self.active_text(browser, tab_id, frame="same"), ["quokka"])
        frame_box = self.page(browser, tab_id, "(() => { const r = document.getElementById('same')"
                                               ".getBoundingClientRect(); return [r.top, r.bottom, innerHeight]; })()")
        self.assertGreaterEqual(frame_box[0], 0)
        self.assertLessEqual(frame_box[1], frame_box[2])
        # The same words in the cross-origin frame are never read.
        self.assertEqual(self.page(browser, tab_id, "document.querySelectorAll('iframe').length"), 2)
        self.assertEqual(self.search(browser, "frame")["match_count"], 1)
        self.assertEqual(browser.quit(), 0)

    def test_a_page_that_does_not_answer_is_reported_and_searched_again(self):
        browser = self.start()
        self.open_page(browser, "/find/busy.html", "Busy")
        time.sleep(0.6)
        began = time.monotonic()
        state = self.search(browser, "zebra")
        self.assertEqual((state["support"], state["match_count"]), ("unavailable", 0))
        self.assertLess(time.monotonic() - began, 4)
        browser.wait_for(lambda: browser.value("find_status")["support"] == "supported", timeout=20,
                         what="the page answering again")
        self.assertEqual(browser.value("find_status")["match_count"], 1)
        self.assertEqual(browser.quit(), 0)

    def focus_window_chrome(self, browser):
        """Activates the browser window and leaves the focus with the chrome's document."""
        window_id = max(self.display.xdotool("search", "--name", "^Quorvane$").split(), key=lambda wid: int(
            dict(line.split("=") for line in self.display.xdotool("getwindowgeometry", "--shell", wid).split())["WIDTH"]))
        self.display.xdotool("windowactivate", "--sync", window_id)
        # The chrome takes the keys: a click on the address gives it the focus, and Escape leaves the
        # address field again (a key pressed in the page reaches the chrome by another road).
        self.click_chrome(browser, window_id, ".address-display")
        browser.wait_for(lambda: browser.eval("document.activeElement.getAttribute('aria-label')")["value"] == "Address",
                         what="the address field focused")
        # Escape first closes the address suggestions if they have opened meanwhile, then leaves the field.
        left = "document.activeElement === document.body"
        self.display.xdotool("key", "Escape")
        try:
            browser.wait_for(lambda: browser.eval(left)["value"], timeout=3, what="the address field left")
        except TimeoutError:
            self.assertFalse(browser.eval("!!document.querySelector('.omnibar-panel.is-open')")["value"])
            self.display.xdotool("key", "Escape")
            browser.wait_for(lambda: browser.eval(left)["value"], what="the address field left")
        return window_id

    def click_chrome(self, browser, window_id, selector, *repeat):
        spot = browser.eval(f"(() => {{ const r = document.querySelector({selector!r}).getBoundingClientRect();"
                            " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()")["value"]
        self.display.xdotool("mousemove", "--window", window_id, str(spot[0]), str(spot[1]), "click", *repeat, "1")

    def type_into_find_bar(self, browser, word):
        """Opens the find bar with Ctrl+F in the real window and types the word; answers the window."""
        window_id = self.focus_window_chrome(browser)
        self.display.xdotool("key", "ctrl+f")
        browser.wait_for(lambda: browser.eval("document.activeElement.className")["value"] == "findbar-input",
                         what="the find field focused")
        self.display.xdotool("type", "--delay", "40", word)
        return window_id

    def shot(self, name):
        shot = self.display.screenshot(self.home.root / name)
        if os.environ.get("QUORVANE_KEEP_SHOTS"):
            shutil.copy(shot, Path(os.environ["QUORVANE_KEEP_SHOTS"]) / name)
        return shot

    def test_the_find_bar_on_the_real_keyboard(self):
        browser = self.start()
        path = "/find/fs-all.html"
        tab_id = self.open_page(browser, path, "File system | Node.js v20.20.2 Documentation")
        word = "callback"
        browser.wait_for(lambda: self.page(browser, tab_id, "getComputedStyle(document.querySelector('#apicontent "
                                                            "section')).contentVisibility") == "auto",
                         what="the page's styles")
        expected = self.page(browser, tab_id, LAID_OUT_COUNT % (json.dumps("#apicontent section"), json.dumps(word)))
        # The page keeps a copy of its table of contents hidden by its styles and folds its "History"
        # tables away in closed details elements: none of that counts.
        self.assertLess(expected, readable_count(PAGES[path], word))
        self.assertGreater(expected, 100)

        window_id = self.type_into_find_bar(browser, word)
        browser.wait_for(lambda: browser.eval(FINDBAR_COUNT)["value"] == f"1 / {expected}", what=f"1 / {expected}")
        top = self.page(browser, tab_id, "scrollY")
        self.assertEqual(self.page(browser, tab_id, "[...CSS.highlights.get('quorvane-find-active')].length"), 1)

        # Back from the first match to the last ones, far down in sections not laid out yet, and on
        # across the end to the first ones again: every step brings its match into the view.
        scrolled = []
        for key, current in (("shift+Return", expected), ("shift+Return", expected - 1), ("Return", expected),
                             ("Return", 1), ("Return", 2)):
            self.display.xdotool("key", key)
            browser.wait_for(lambda: browser.eval(FINDBAR_COUNT)["value"] == f"{current} / {expected}",
                             what=f"{current} / {expected}")
            box = self.page(browser, tab_id, NTH_BOX % (json.dumps(word), current))
            with self.subTest(current=current):
                self.assertGreater(box[1] - box[0], 0)
                self.assertGreaterEqual(box[0], 0)
                self.assertLessEqual(box[1], box[4])
                self.assertGreaterEqual(box[2], 0)
                self.assertLessEqual(box[3], box[5])
            scrolled.append(box[6])
        self.assertGreater(scrolled[0], top + 10000)
        self.assertLess(scrolled[3], scrolled[2])
        time.sleep(0.6)
        shot = self.shot("find.png")
        self.assertGreater(current_mark_pixels(shot), 100)

        # Twenty quick clicks on "previous" end on a normal count, on one line.
        self.click_chrome(browser, window_id, "button[aria-label='Previous match']", "--repeat", "20", "--delay", "60")
        last = (2 - 1 - 20) % expected + 1
        browser.wait_for(lambda: browser.eval(FINDBAR_COUNT)["value"] == f"{last} / {expected}", what=f"{last} / {expected}")
        self.assertEqual(browser.eval("document.querySelector('.findbar-count').getClientRects().length")["value"], 1)
        self.shot("find-after-clicks.png")

        # The page leaves room for the bar under it.
        bounds = self.page(browser, tab_id, "innerHeight")
        self.click_chrome(browser, window_id, ".findbar-input")
        self.display.xdotool("key", "Escape")
        browser.wait_for(lambda: browser.eval("document.querySelector('.findbar-dock') === null")["value"],
                         what="the bar gone")
        time.sleep(0.6)
        self.assertEqual(current_mark_pixels(self.shot("closed.png")), 0)
        browser.wait_for(lambda: self.page(browser, tab_id, "innerHeight") > bounds, what="the page regaining the room")
        self.assertEqual(browser.quit(), 0)

    def test_sections_laid_out_only_near_the_view_are_found_and_stepped_through_on_the_real_keyboard(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/find/sections.html", "Sections")
        word = "kumquat"
        # Each drawn occurrence is the text of the element "m<its place>"; the others are not drawn.
        marked = self.page(browser, tab_id, "document.querySelectorAll('[id^=\"m\"]').length")
        self.assertEqual(self.page(browser, tab_id, LAID_OUT_COUNT % (json.dumps("section"), json.dumps(word))),
                         marked)
        self.assertGreater(readable_count(PAGES["/find/sections.html"], word), marked)
        # The sections below the view are not laid out when the search starts.
        browser.wait_for(lambda: all(self.page(browser, tab_id, NOT_LAID_OUT % json.dumps(f"m{k}"))
                                     for k in range(2, marked + 1)), what="the sections below left unlaid")

        # Enter at once after the last key, as a fast typist presses it, steps from the typed word's
        # first match to its second.
        window_id = self.type_into_find_bar(browser, word)
        self.display.xdotool("key", "Return")

        # Enter steps through every match in document order and on to the first again; each one is
        # brought into the view (the matches lie a screen or more apart; a section laid out on the way
        # moves the match, which is brought back over the next frames).
        shown = "(() => { const r = document.getElementById(%s).getBoundingClientRect(); " \
                "return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight; })()"
        for current in [*range(2, marked + 1), 1]:
            if current != 2:
                self.display.xdotool("key", "Return")
            browser.wait_for(lambda: browser.eval(FINDBAR_COUNT)["value"] == f"{current} / {marked}",
                             what=f"{current} / {marked}")
            browser.wait_for(lambda: self.page(browser, tab_id, shown % json.dumps(f"m{current}")), timeout=10,
                             what=f"match {current} in view")
            if current == marked:
                time.sleep(0.6)
                self.assertGreater(current_mark_pixels(self.shot("sections.png")), 100)
        self.display.xdotool("key", "shift+Return")
        browser.wait_for(lambda: browser.eval(FINDBAR_COUNT)["value"] == f"{marked} / {marked}",
                         what=f"{marked} / {marked}")
        self.click_chrome(browser, window_id, ".findbar-input")
        self.display.xdotool("key", "Escape")
        browser.wait_for(lambda: browser.eval("document.querySelector('.findbar-dock') === null")["value"],
                         what="the bar gone")
        self.assertEqual(browser.quit(), 0)

    def test_a_search_that_starts_while_another_reads_the_page_finds_every_match(self):
        browser = self.start()
        tab_id = self.open_page(browser, "/find/fs.html", "File system | Node.js v20.20.2 Documentation")
        word = "callback"
        expected = self.page(browser, tab_id, f"document.body.innerText.toLowerCase().split({json.dumps(word)})"
                                              ".length - 1")
        self.assertGreater(expected, 100)
        self.assertEqual(self.page(browser, tab_id, f"document.body.innerText.toLowerCase().split("
                                                    f"{json.dumps(word[:-1])}).length - 1"), expected)
        # Two searches sent together: the second reaches the page while the first still reads its
        # thousands of elements. (Either may outlast the answer's wait; its count then comes late.)
        first, second = browser.next_id, browser.next_id + 1
        browser.next_id += 2
        for request_id, query in ((first, word[:-1]), (second, word)):
            browser.connection.sendall((json.dumps({"id": request_id, "op": "invoke", "window": "main",
                                                    "command": "find_search",
                                                    "args": {"query": query, "caseSensitive": False}}) + "\n")
                                       .encode())
        answers = {}
        while len(answers) < 2:
            answer = json.loads(browser.reader.readline())
            answers[answer["id"]] = answer
        # (Both words have the same matches, so the order in which the two answers are kept does not
        # matter.)
        self.assertTrue(answers[first]["ok"] and answers[second]["ok"], answers)
        for answer in answers.values():
            if answer["value"]["support"] == "supported":
                self.assertEqual(answer["value"]["match_count"], expected)
        state = browser.wait_for(lambda: (lambda state: state["support"] == "supported" and state)(
            browser.value("find_status")), timeout=30, what="the search's answer")
        self.assertEqual(state["match_count"], expected)
        self.assertEqual(browser.quit(), 0)
