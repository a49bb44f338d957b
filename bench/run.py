"""Benchmarks of the real program under Xvfb. Prints each figure; see README.md for what they mean.

    python3 bench/run.py            # every benchmark
    python3 bench/run.py bridge     # only those whose name contains 'bridge'
"""

import json
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import REPO, Browser, Display, Home  # noqa: E402

ROUND_TRIP_SCRIPT = """(async () => {
  const bridge = window.__QUORVANE__;
  for (let i = 0; i < 50; i++) await bridge.invoke('previous_run');   // warm-up
  const times = [];
  const begin = performance.now();
  for (let i = 0; i < 1000; i++) {
    const start = performance.now();
    await bridge.invoke('previous_run');
    times.push(performance.now() - start);
  }
  const mean = (performance.now() - begin) / 1000;
  times.sort((a, b) => a - b);
  return { mean, median: times[500], p99: times[989], max: times[999] };
})()"""


def complete_first_run(home):
    """A profile whose first-run setup is complete, so the start goes straight to "main"."""
    home.data.mkdir(parents=True, exist_ok=True)
    (home.data / "settings.json").write_text(json.dumps({"bui_complete": True}))


def bench_bridge_round_trip(display):
    home = Home()
    complete_first_run(home)
    browser = Browser(display, home)
    try:
        browser.wait_for_chrome()
        result = browser.eval(ROUND_TRIP_SCRIPT, )["value"]
        print(f"bridge round trip (previous_run, 1000 calls): mean {result['mean']:.3f} ms, "
              f"median {result['median']:.3f} ms, "
              f"p99 {result['p99']:.3f} ms, max {result['max']:.3f} ms")
        browser.quit()
    finally:
        browser.ensure_stopped()
        home.cleanup()


def bench_first_paint(display, runs=7):
    figures = []
    for _ in range(runs):
        home = Home()
        complete_first_run(home)
        browser = Browser(display, home, wait=False)
        try:
            browser.connect()
            painted = browser.wait_for(
                lambda: browser.eval("window.__quorvaneFirstPaint || 0").get("value"), interval=0.02,
                what="first paint")
            figures.append(painted - browser.started * 1000)
            browser.quit()
        finally:
            browser.ensure_stopped()
            home.cleanup()
    print(f"process start to first paint of main ({runs} runs): median {statistics.median(figures):.0f} ms, "
          f"min {min(figures):.0f} ms, max {max(figures):.0f} ms")


TAB_LOAD_SCRIPT = """(async () => {
  const bridge = window.__QUORVANE__;
  const url = %s;
  const times = [];
  for (let i = 0; i < 20; i++) {
    const start = performance.now();
    let tabId = null;
    const loaded = new Promise((resolve) => {
      const stop = bridge.listen('tabs-changed', (tabs) => {
        const tab = tabs.find((t) => t.id === tabId);
        if (tab && !tab.loading && tab.title === 'Page One') { stop(); resolve(); }
      });
    });
    tabId = (await bridge.invoke('create_tab', { url })).id;
    await loaded;
    times.push(performance.now() - start);
    await bridge.invoke('close_tab', { tabId });
  }
  times.sort((a, b) => a - b);
  return times[10];
})()"""


def bench_tab_load(display):
    from pages import PageServer

    server = PageServer()
    home = Home()
    browser = Browser(display, home)
    try:
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        url = server.url("/one.html")
        ours = browser.eval(TAB_LOAD_SCRIPT % json.dumps(url))["value"]
        browser.quit()
        bare = subprocess.run([str(REPO / "build" / "qv_bare_webview_load"), url, "20"], env=home.env(display),
                              capture_output=True, text=True, timeout=120).stdout.strip()
        bare = float(bare)
        print(f"create_tab to load finished, small loopback page (median of 20): {ours:.0f} ms; "
              f"bare WebKitGTK web view: {bare:.1f} ms; ratio {ours / bare:.2f}")
    finally:
        browser.ensure_stopped()
        home.cleanup()
        server.close()


FIND_WORD = "lantern"


def big_text_page(megabytes=5):
    """About `megabytes` MB of paragraphs of plain words; FIND_WORD is one word in 2,000."""
    import random

    rng = random.Random(7)
    words = ["river", "stone", "window", "quiet", "harbour", "signal", "meadow", "copper", "thread", "orbit"]
    paragraphs = []
    size = 0
    while size < megabytes * 1_000_000:
        text = " ".join(FIND_WORD if rng.random() < 0.0005 else rng.choice(words) for _ in range(120))
        paragraphs.append(f"<p>{text}</p>")
        size += len(text) + 7
    return "<!doctype html><title>Big text</title><body>" + "\n".join(paragraphs) + "</body>"


FIND_SCRIPT = """(async () => {
  const bridge = window.__QUORVANE__;
  const times = [];
  let answer = null;
  for (let i = 0; i < 11; i++) {
    const start = performance.now();
    answer = await bridge.invoke('find_search', { query: %s, caseSensitive: false });
    times.push(performance.now() - start);
    await bridge.invoke('find_search', { query: '', caseSensitive: false });
  }
  const first = times[0];
  const rest = times.slice(1).sort((a, b) => a - b);
  return { first, median: rest[5], count: answer.match_count };
})()"""


def bench_find(display):
    import pages
    from pages import PageServer

    pages.PAGES["/big-text.html"] = big_text_page()
    server = PageServer()
    home = Home()
    browser = Browser(display, home)
    try:
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        url = server.url("/big-text.html")
        tab_id = browser.value("create_tab", {"url": url})["id"]
        browser.wait_for(lambda: any(t["id"] == tab_id and not t["loading"] for t in browser.value("get_tabs")),
                         timeout=60, what="the big page")
        ours = browser.eval(FIND_SCRIPT % json.dumps(FIND_WORD))["value"]
        browser.quit()
        out = subprocess.run([str(REPO / "build" / "qv_find_controller_count"), url, FIND_WORD, "11"],
                             env=home.env(display), capture_output=True, text=True, timeout=300).stdout.split()
        count, engine = int(out[0]), float(out[1])
        size = len(pages.PAGES["/big-text.html"]) / 1e6
        print(f"find_search to answer, {size:.1f} MB text page, '{FIND_WORD}' ({ours['count']} matches): "
              f"first {ours['first']:.0f} ms (index built), then median {ours['median']:.0f} ms; "
              f"WebKit find controller count_matches ({count} matches): median {engine:.0f} ms; "
              f"ratio {ours['median'] / engine:.2f} (first search {ours['first'] / engine:.2f})")
    finally:
        browser.ensure_stopped()
        home.cleanup()
        server.close()


BENCHMARKS = {"bridge_round_trip": bench_bridge_round_trip, "first_paint": bench_first_paint,
              "tab_load": bench_tab_load, "find": bench_find}


def main():
    wanted = sys.argv[1] if len(sys.argv) > 1 else ""
    display = Display()
    try:
        for name, bench in BENCHMARKS.items():
            if wanted in name:
                bench(display)
    finally:
        display.close()


if __name__ == "__main__":
    main()
