"""Find in page on pages with many matches: what a step costs, and whether the page keeps answering
while its matches are drawn. See README.md ("Find in page: steps and a page that keeps answering")."""

import statistics
import subprocess
import time
from pathlib import Path

from harness import REPO

FIXTURES = REPO / "tests" / "e2e" / "fixtures"
STEPS = 60


def many_matches_page(paragraphs=2000, per_paragraph=100):
    """About 400 KB of paragraphs of the word "a": 200,000 matches of "a"."""
    body = "\n".join("<p>" + "a " * per_paragraph + "</p>" for _ in range(paragraphs))
    return "<!doctype html><title>Many matches</title><body>" + body + "</body>"


def open_tab(browser, url, title):
    tab_id = browser.value("create_tab", {"url": url})["id"]
    browser.wait_for(lambda: any(t["id"] == tab_id and not t["loading"] and t["title"] == title
                                 for t in browser.value("get_tabs")), timeout=60, what=url)
    return tab_id


def page_answers(probe, begin, end):
    """The page's answer times (ms) to the probe's scripts sent between `begin` and `end`."""
    return probe.between(begin, end) or [float("nan")]


def bench_find_steps(display, program_with_pages, probe_class):
    """Steps through the matches of "a" on the 200,000-match page: the time of each find_next from the
    automation socket to its answer, and the page's longest answer to a script in the 0.3 s after each
    step (its drawing included), beside the same for a change of one paragraph's colour; then the
    engine's own find controller stepping on the same page."""
    import pages

    pages.PAGES["/many-matches.html"] = many_matches_page()
    with program_with_pages(display) as (server, home, browser):
        url = server.url("/many-matches.html")
        tab_id = open_tab(browser, url, "Many matches")
        browser.value("find_search", {"query": "a", "caseSensitive": False})
        # A search that outlasts the answer wait reports "unavailable" first and its count when it ends.
        found = browser.wait_for(lambda: (lambda state: state["support"] == "supported" and state)(
            browser.value("find_status")), timeout=60, what="the search's answer")
        time.sleep(1)
        probe = probe_class(browser.socket_path, {"op": "eval_tab", "tab": tab_id, "script": "1"})
        steps, after, repaint = [], [], []
        try:
            for _ in range(STEPS):
                begin = time.perf_counter()
                state = browser.value("find_next")
                steps.append((time.perf_counter() - begin) * 1000)
                time.sleep(0.3)
                after.append(max(page_answers(probe, begin, time.perf_counter())))
            # The floor under the figure above: the engine drawing the smallest change there is, one
            # paragraph's colour, on the same page with the same marks, and nothing else.
            for turn in range(STEPS // 3):
                begin = time.perf_counter()
                browser.request("eval_tab", tab=tab_id, script="document.body.children[1].style.color = "
                                f"'{('red', 'blue')[turn % 2]}', 1")
                time.sleep(0.3)
                repaint.append(max(page_answers(probe, begin, time.perf_counter())))
        finally:
            probe.close()
        browser.quit()
        out = subprocess.run([str(REPO / "build" / "qv_find_controller_count"), url, "a", str(STEPS), "steps"],
                             env=home.env(display), capture_output=True, text=True, timeout=600).stdout.split()
    print(f"find_next on a {len(pages.PAGES['/many-matches.html']) / 1000:.0f} KB page of 200,000 matches "
          f"({found['match_count']} found, ended at {state['current_match']}), {STEPS} steps: "
          f"median {statistics.median(steps):.1f} ms, max {max(steps):.1f} ms; the page's longest answer "
          f"within 0.3 s of a step: median {statistics.median(after):.1f} ms, max {max(after):.1f} ms; "
          f"WebKit find controller search_next ({out[0]} matches): median {float(out[1]):.1f} ms; the page's "
          f"longest answer within 0.3 s of one paragraph's colour changing: median {statistics.median(repaint):.1f} ms, "
          f"max {max(repaint):.1f} ms")


def bench_find_responsive(display, program_with_pages, probe_class):
    """Searches the Node.js "fs" documentation page (its styles included) for "the" while a second
    connection sends the page a one-line script every 2 ms: the search's time, and the page's answers
    to those scripts during the search and in the 3 s after it; then a step, and the 3 s after it."""
    import pages

    for name in ("style.css", "hljs.css", "api.js"):
        pages.PAGES[f"/doc/assets/{name}"] = (FIXTURES / "assets" / name).read_text(encoding="utf-8")
    pages.PAGES["/doc/fs.html"] = (FIXTURES / "fs.html").read_text(encoding="utf-8")
    with program_with_pages(display) as (server, home, browser):
        tab_id = open_tab(browser, server.url("/doc/fs.html"), "File system | Node.js v20.20.2 Documentation")
        time.sleep(1)
        probe = probe_class(browser.socket_path, {"op": "eval_tab", "tab": tab_id, "script": "1"})
        try:
            time.sleep(0.5)
            begin = time.perf_counter()
            browser.value("find_search", {"query": "the", "caseSensitive": False})
            found = browser.wait_for(lambda: (lambda state: state["support"] == "supported" and state)(
                browser.value("find_status")), timeout=60, interval=0.01, what="the search's answer")
            answered = time.perf_counter()
            time.sleep(3)
            stepped = time.perf_counter()
            browser.value("find_next")
            time.sleep(3)
            end = time.perf_counter()
        finally:
            probe.close()
        during = page_answers(probe, begin, answered)
        after = page_answers(probe, answered, stepped)
        after_step = page_answers(probe, stepped, end)
        browser.quit()
    print(f"find_search 'the' on fs.html ({found['match_count']} matches): {(answered - begin) * 1000:.0f} ms; "
          f"the page's longest answer to a script during it {max(during):.0f} ms, in the 3 s after it "
          f"{max(after):.0f} ms (median {statistics.median(after):.1f} ms), in the 3 s after a step "
          f"{max(after_step):.0f} ms")


if __name__ == "__main__":
    raise SystemExit(f"run through {Path(__file__).parent / 'run.py'} find")
