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


HISTORY_PAGE_SCRIPT = """(async () => {
  const bridge = window.__QUORVANE__;
  const inserted = [];
  const painted = [];
  let missed = 0;
  for (let i = 0; i < 7; i++) {
    const start = performance.now();
    const tab = await bridge.invoke('create_tab', { url: 'quorvane//history' });
    await new Promise((resolve) => {
      const look = () => (document.querySelector('.history-row') ? resolve() : setTimeout(look, 5));
      look();
    });
    inserted.push(performance.now() - start);
    // The next animation frame; some frames never come under Xvfb (noted in README.md), so give up after 5 s.
    const framed = await new Promise((resolve) => {
      requestAnimationFrame(() => resolve(true));
      setTimeout(() => resolve(false), 5000);
    });
    if (framed) painted.push(performance.now() - start);
    else missed += 1;
    await bridge.invoke('close_tab', { tabId: tab.id });
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  const sorted = (list) => [...list].sort((a, b) => a - b);
  return { inserted: sorted(inserted), painted: sorted(painted), missed };
})()"""


def bench_history_page(display, visits=5000):
    home = Home()
    complete_first_run(home)
    start = 1_765_000_000_000
    entries = [{"url": f"https://site{i % 400}.example/page/{i}", "title": f"Page {i} of a long history",
                "visited_at": start + i * 60_000, "visit_id": i + 1, "journey_id": (i // 5) + 1,
                "predecessor_id": i if i % 5 else None, "window_id": "main", "tab_id": "tab-1"}
               for i in range(visits)]
    (home.data / "history.json").write_text(json.dumps({"entries": entries}))
    browser = Browser(display, home)
    try:
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        assert len(browser.value("get_history")) == visits
        result = browser.request("eval", timeout=120, window="main", script=HISTORY_PAGE_SCRIPT)["value"]
        for name in ("inserted", "painted"):
            times = result[name]
            if times:
                print(f"create_tab of quorvane//history to its first rows {name}, {visits} visits "
                      f"({len(times)} opens): median {statistics.median(times):.0f} ms, max {max(times):.0f} ms")
        print(f"opens whose next animation frame did not come within 5 s: {result['missed']}")
        browser.quit()
    finally:
        browser.ensure_stopped()
        home.cleanup()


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


BENCHMARKS = {"bridge_round_trip": bench_bridge_round_trip, "first_paint": bench_first_paint,
              "tab_load": bench_tab_load, "history_page": bench_history_page}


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
