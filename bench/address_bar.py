"""The address bar on the real keyboard: how soon each typed key shows in the field, and how long a typed
address takes from Enter to the page's first paint, beside a bare GTK 4 + WebKitGTK window with an
address entry (bench/tools/bare_address_bar.c). Keys go in through the X server's test extension, each
stamped on the wall clock as it is sent; the pages and the chrome stamp what they see on the same clock.
"""

import ctypes
import http.server
import json
import os
import statistics
import subprocess
import threading
import time
from pathlib import Path
from urllib.parse import parse_qs, urlparse

from harness import REPO, Browser, Home, wait_until

# Two animation frames after the script runs: the first frame with the page in it has been drawn.
PAINT_PAGE = """<!doctype html><title>Paint {n}</title><body><h1>Page {n}</h1><script>
requestAnimationFrame(() => requestAnimationFrame(() =>
  fetch('/painted?n={n}&t=' + (performance.timeOrigin + performance.now()))));
</script></body>"""

# Each change of the address field, and the animation frame after it, on the wall clock.
ECHO_PROBE = """(() => {
  window.__echo = [];
  document.addEventListener('input', (event) => {
    const length = event.target.value.length;
    const at = performance.timeOrigin + performance.now();
    requestAnimationFrame(() => window.__echo.push([length, at, performance.timeOrigin + performance.now()]));
  }, true);
  return true;
})()"""

ROUNDS = 7


class Keyboard:
    """Real key presses through XTest, sent and flushed one by one."""

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XKeycodeToKeysym.restype = ctypes.c_ulong
        self.x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")

    NAMES = {".": "period", ":": "colon", "/": "slash", "?": "question", "=": "equal", "_": "underscore",
             "-": "minus", "&": "ampersand"}

    def code(self, name):
        keysym = self.x11.XStringToKeysym(name.encode())
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        return code, self.x11.XKeycodeToKeysym(self.display, code, 0) != keysym

    def press(self, name, *modifiers):
        """Presses and releases one key (an X keysym name) with the modifiers held; the moment it was sent."""
        code, shifted = self.code(name)
        held = [self.code(m)[0] for m in modifiers] + ([self.code("Shift_L")[0]] if shifted else [])
        for key in held:
            self.xtst.XTestFakeKeyEvent(self.display, key, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        for key in reversed(held):
            self.xtst.XTestFakeKeyEvent(self.display, key, 0, 0)
        self.x11.XFlush(self.display)
        return time.time() * 1000

    def type(self, text, every_ms=15):
        """Types `text` one key every `every_ms`; the moments each key was sent (epoch ms)."""
        sent = []
        start = time.monotonic()
        for i, char in enumerate(text):
            wait = start + i * every_ms / 1000 - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            sent.append(self.press(self.NAMES.get(char, char)))
        return sent


class _PaintServer(http.server.BaseHTTPRequestHandler):
    painted = {}
    # When the page's field handled the input of an echo (its "input" event), by the echo's name.
    handled = {}

    def do_GET(self):  # noqa: N802 (the standard library's name)
        url = urlparse(self.path)
        query = parse_qs(url.query)
        if url.path == "/painted":
            type(self).painted[query["n"][0]] = float(query["t"][0])
            if "i" in query:
                type(self).handled[query["n"][0]] = float(query["i"][0])
            body, kind = b"", "text/plain"
        else:
            body, kind = PAINT_PAGE.format(n=query.get("n", ["0"])[0]).encode(), "text/html; charset=utf-8"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def paint_server():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _PaintServer)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def page_url(server, n):
    return f"http://127.0.0.1:{server.server_address[1]}/paint.html?n={n}"


def wait_painted(n, timeout=20):
    return wait_until(lambda: _PaintServer.painted.get(n), f"page {n} painted", timeout, 0.005)


def enter_times(keyboard, server, prefix, focus):
    """Types each round's address into the focused field and times Enter to the page's first paint."""
    times = []
    for i in range(ROUNDS):
        n = f"{prefix}{i}"
        focus()
        time.sleep(0.3)
        keyboard.type(page_url(server, n), every_ms=8)
        time.sleep(0.4)  # the suggestions have come and gone by now; Enter is timed alone
        entered = keyboard.press("Return")
        times.append(wait_painted(n) - entered)
        time.sleep(0.3)
    return times


def bench_typed_address(display):
    server = paint_server()
    keyboard = Keyboard(display.name)
    home = Home()
    browser = Browser(display, home)
    try:
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        window = display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()[0]
        display.xdotool("windowactivate", "--sync", window)
        focus = lambda: keyboard.press("l", "Control_L")  # noqa: E731

        browser.value("create_tab", {"url": page_url(server, "warm")})
        wait_painted("warm")
        from_page = enter_times(keyboard, server, "page", focus)

        def new_tab_then_focus():
            browser.value("create_tab", {"url": "quorvane//newtab"})
            time.sleep(0.3)
            focus()
        from_internal = enter_times(keyboard, server, "internal", new_tab_then_focus)
        browser.quit()
    finally:
        browser.ensure_stopped()
        home.cleanup()

    try:
        bare_times = _bare_enter_times(display, keyboard, server, "bare", [])
        bare_new_view_times = _bare_enter_times(display, keyboard, server, "barenew", ["--new-view"])
    finally:
        server.shutdown()

    bare_median = statistics.median(bare_times)
    bare_new_view_median = statistics.median(bare_new_view_times)
    print(f"bare window, same view (median of {ROUNDS}): {bare_median:.0f} ms "
          f"(min {min(bare_times):.0f}, max {max(bare_times):.0f}); a new view for each address "
          f"{bare_new_view_median:.0f} ms (min {min(bare_new_view_times):.0f}, max {max(bare_new_view_times):.0f})")
    for name, times in (("from a web page", from_page), ("from the New Tab page", from_internal)):
        ours = statistics.median(times)
        print(f"typed address + Enter to first paint, {name} (median of {ROUNDS}): {ours:.0f} ms "
              f"(min {min(times):.0f}, max {max(times):.0f}); ratio {ours / bare_median:.2f} to the bare "
              f"window's view, {ours / bare_new_view_median:.2f} to its new view")


def _bare_enter_times(display, keyboard, server, prefix, flags):
    """The bare window's typed addresses; with --new-view each is loaded in a view made at Enter, as a
    tab on the New Tab page gets one."""
    bare_home = Home()
    bare = subprocess.Popen([str(REPO / "build" / "qv_bare_address_bar"), *flags, page_url(server, f"{prefix}warm")],
                            env=bare_home.env(display), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_painted(f"{prefix}warm")
        window = wait_until(lambda: display.xdotool("search", "--onlyvisible", "--name", "^Bare address bar$").split(),
                            "the bare window")[0]
        display.xdotool("windowactivate", "--sync", window)
        return enter_times(keyboard, server, prefix, lambda: keyboard.press("a", "Control_L"))
    finally:
        bare.terminate()
        bare.wait(10)
        bare_home.cleanup()


class EchoRuns:
    """Each typing run's slowest key echo, its last key's, and how long the slowest key took to reach
    the field (its "input" event; the rest of its echo is the wait for the next frame)."""

    def __init__(self):
        self.worst, self.last, self.delivered = [], [], []

    def add(self, sent, handled, shown):
        """One run: the keys' send times and, by the field's text length, when its input was handled
        and when the frame after it came."""
        inf = float("inf")
        latencies = [shown.get(i + 1, inf) - at for i, at in enumerate(sent)]
        slowest = max(range(len(sent)), key=lambda i: latencies[i])
        self.worst.append(latencies[slowest])
        self.last.append(latencies[-1])
        self.delivered.append(handled.get(slowest + 1, inf) - sent[slowest])

    def json(self):
        return {"slowest_key_ms": self.worst, "last_key_ms": self.last, "slowest_key_delivered_ms": self.delivered}


def _echo_runs(display, browser, keyboard, runs, text):
    """The echoes of each run of typing `text` into the address field."""
    window = display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()[0]
    display.xdotool("windowactivate", "--sync", window)
    figures = EchoRuns()
    for _ in range(runs):
        keyboard.press("l", "Control_L")
        time.sleep(0.5)
        browser.eval(ECHO_PROBE)
        sent = keyboard.type(text, every_ms=15)
        time.sleep(1.5)
        echoes = browser.eval("window.__echo")["value"]
        handled, shown = {}, {}
        for length, at, frame in echoes:
            handled.setdefault(length, at)
            shown.setdefault(length, frame)
        figures.add(sent, handled, shown)
        keyboard.press("Escape")
        time.sleep(0.5)
    return figures


# The bare window's page: a text field at its top whose echoes (the animation frame after each input
# event, and the input event's own time) go to the loopback server as "echo<length>"; Escape empties it.
BARE_ECHO_PAGE = """<!doctype html><body style="margin:8px"><input id=f style="width:600px;font:16px sans-serif">
<script>
const field = document.getElementById('f');
field.addEventListener('input', () => {{
  const length = field.value.length;
  const at = performance.timeOrigin + performance.now();
  requestAnimationFrame(() => fetch('/painted?n=echo' + length + '&t=' + (performance.timeOrigin + performance.now()) + '&i=' + at));
}});
field.addEventListener('keydown', (event) => {{ if (event.key === 'Escape') field.value = ''; }});
fetch('/painted?n=echoready&t=0');
</script></body>"""


def _shown_windows(display, name):
    """The shown windows whose name matches, none while there is none yet (xdotool then fails)."""
    try:
        return display.xdotool("search", "--onlyvisible", "--name", name).split()
    except subprocess.CalledProcessError:
        return []


def _bare_echo_runs(display, keyboard, runs, text):
    """The same typing into a plain text field of a page in the bare window."""
    server = paint_server()
    port = server.server_address[1]
    page = f"data:text/html,{BARE_ECHO_PAGE.format()}".replace("/painted", f"http://127.0.0.1:{port}/painted")
    bare_home = Home()
    bare = subprocess.Popen([str(REPO / "build" / "qv_bare_address_bar"), page], env=bare_home.env(display),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    figures = EchoRuns()
    try:
        wait_until(lambda: "echoready" in _PaintServer.painted, "the bare window's page", 20)
        window = wait_until(lambda: _shown_windows(display, "^Bare address bar$"), "the bare window")[0]
        display.xdotool("windowactivate", "--sync", window)
        time.sleep(1)
        # Below the entry, in the page's field.
        display.xdotool("mousemove", "--window", window, "120", "60", "click", "1")
        time.sleep(0.5)
        for _ in range(runs):
            for key in [k for k in _PaintServer.painted if k.startswith("echo") and k != "echoready"]:
                del _PaintServer.painted[key]
            _PaintServer.handled.clear()
            sent = keyboard.type(text, every_ms=15)
            time.sleep(1.5)
            lengths = range(1, len(sent) + 1)
            figures.add(sent, {n: _PaintServer.handled[f"echo{n}"] for n in lengths if f"echo{n}" in _PaintServer.handled},
                        {n: _PaintServer.painted[f"echo{n}"] for n in lengths if f"echo{n}" in _PaintServer.painted})
            keyboard.press("Escape")
            time.sleep(0.5)
    finally:
        bare.terminate()
        bare.wait(10)
        bare_home.cleanup()
        server.shutdown()
    return figures


class BusyLoops:
    """One busy loop per core the benchmark may run on (all of them, unless `taskset` narrowed it),
    as other builds and tests load a shared machine. Each loop ends by itself after `seconds`, should
    the benchmark not stop it first."""

    SCRIPT = "import time\nend = time.monotonic() + {seconds}\nwhile time.monotonic() < end:\n    pass\n"

    def __init__(self, seconds=600):
        self.loops = [subprocess.Popen(["python3", "-c", self.SCRIPT.format(seconds=seconds)])
                      for _ in range(len(os.sched_getaffinity(0)) or 1)]

    def close(self):
        for loop in self.loops:
            loop.kill()
        for loop in self.loops:
            loop.wait(10)


def bookmarks_profile(count, folders=50):
    """A bookmarks profile file of `count` bookmarks, a tenth at the top level and the rest spread over
    `folders` folders, as a large import leaves it."""
    folder_records = [{"id": i + 1, "name": f"Group {i}", "parent": None, "added_at": 1_700_000_000_000,
                       "position": i} for i in range(folders)]
    items = []
    for i in range(count):
        folder = None if i % 10 == 0 else (i % folders) + 1
        items.append({"id": folders + 1 + i, "url": f"https://site-{i}.example/page/{i}",
                      "title": f"Page number {i} of the list", "added_at": 1_700_000_000_000 + i,
                      "folder": folder, "position": i})
    return json.dumps({"next_id": folders + 1 + count, "items": items, "folders": folder_records})


def _echo_starts(display, keyboard, runs, text, bookmarks):
    """The echo figures of a first start and a later start on one home (with `bookmarks` in its
    profile, if any): the first with the graphics driver's shader cache empty, as on a new machine (the
    software GL compiles each drawing path at its first use and keeps it in ~/.cache/mesa_shader_cache),
    the second as on every later day."""
    home = Home()
    figures = {}
    try:
        if bookmarks:
            (home.data / "bookmarks.json").write_text(bookmarks)
        for start in ("first start", "later start"):
            browser = Browser(display, home)
            try:
                browser.wait_for_chrome()
                browser.wait_tabs_ready()
                time.sleep(3 if bookmarks else 1)
                figures[start] = _echo_runs(display, browser, keyboard, runs, text)
                browser.quit()
            finally:
                browser.ensure_stopped()
    finally:
        home.cleanup()
    return figures


def _print_echo(condition, figures, runs, text):
    for start, runs_of in figures.items():
        print(f"address field echo at 15 ms a key, {len(text)} keys, {runs} runs, {condition}, {start}: slowest key "
              f"per run {', '.join(f'{w:.1f}' for w in runs_of.worst)} ms (median {statistics.median(runs_of.worst):.1f}), "
              f"of which until the field had it {', '.join(f'{d:.1f}' for d in runs_of.delivered)} ms; "
              f"last key {', '.join(f'{v:.1f}' for v in runs_of.last)} ms")


def bench_key_echo(display, runs=5, text="http://docs.example/api/child_process.html"):
    """The address field's echo on a quiet machine: a first and a later start, then the bare window."""
    keyboard = Keyboard(display.name)
    figures = _echo_starts(display, keyboard, runs, text, None)
    figures["bare window"] = _bare_echo_runs(display, keyboard, runs, text)
    _print_echo("quiet", figures, runs, text)
    print(json.dumps({start: runs_of.json() for start, runs_of in figures.items()}))


def bench_key_echo_load(display, runs=5, text="http://docs.example/api/child_process.html", bookmark_count=300_000):
    """The echo as `key_echo` measures it, quiet and with one busy loop per core beside it, with no
    bookmarks and with `bookmark_count`; the bare window's plain field under the same two loads.
    `QV_ECHO_LOADS` (quiet,busy) and `QV_ECHO_BOOKMARKS` (0,300000) choose a part of the matrix;
    `QV_ECHO_RUNS` sets the typing rounds per start (busy figures spread widely: more rounds steady
    the medians)."""
    keyboard = Keyboard(display.name)
    runs = int(os.environ.get("QV_ECHO_RUNS", runs))
    loads = os.environ.get("QV_ECHO_LOADS", "quiet,busy").split(",")
    counts = [int(n) for n in os.environ.get("QV_ECHO_BOOKMARKS", f"0,{bookmark_count}").split(",")]
    documents = {count: bookmarks_profile(count) if count else None for count in counts}
    results = {}
    for load in loads:
        busy = BusyLoops() if load == "busy" else None
        try:
            time.sleep(2 if busy else 0)
            bare = _bare_echo_runs(display, keyboard, runs, text)
            _print_echo(f"{load}, bare window", {"plain field": bare}, runs, text)
            results[f"{load}, bare window"] = bare
            for count in counts:
                condition = f"{load}, {count:,} bookmarks"
                figures = _echo_starts(display, keyboard, runs, text, documents[count])
                _print_echo(condition, figures, runs, text)
                for start, values in figures.items():
                    results[f"{condition}, {start}"] = values
        finally:
            if busy:
                busy.close()
    print("summary: median of the slowest key per run, and its ratio to the bare field's under the same load; "
          "the median share of the slowest key spent before the field had it")
    for name, runs_of in results.items():
        load = name.split(",")[0]
        bare = statistics.median(results[f"{load}, bare window"].worst)
        ours = statistics.median(runs_of.worst)
        shares = [d / w for d, w in zip(runs_of.delivered, runs_of.worst) if 0 < w < float("inf")]
        share = f"{statistics.median(shares):.0%}" if shares else "none"
        print(f"  {name}: {ours:.1f} ms ({ours / bare:.2f}x); {share} before the field had it")
    print(json.dumps({name: runs_of.json() for name, runs_of in results.items()}))


# Each change of the star's pressed state, on the wall clock.
STAR_PROBE = """(() => {
  window.__star = [];
  new MutationObserver(() => {
    const star = document.querySelector('.bookmark-star');
    if (star) window.__star.push([star.getAttribute('aria-pressed'), performance.timeOrigin + performance.now()]);
  }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['aria-pressed'] });
  return true;
})()"""


def bench_star_press(display, presses=6, counts=(0, 300_000)):
    """How soon the star shows a bookmark added or removed by Ctrl+D (the star's own operation), with
    no other bookmarks and with 300,000: from the key to the star drawn pressed or not."""
    server = paint_server()
    keyboard = Keyboard(display.name)
    try:
        for count in counts:
            home = Home()
            if count:
                (home.data / "bookmarks.json").write_text(bookmarks_profile(count))
            browser = Browser(display, home)
            try:
                browser.wait_for_chrome()
                browser.wait_tabs_ready()
                browser.value("navigate_tab", {"tabId": browser.value("get_tabs")[0]["id"], "url": page_url(server, f"star{count}")})
                wait_painted(f"star{count}")
                window = display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()[0]
                display.xdotool("windowactivate", "--sync", window)
                time.sleep(3 if count else 1)
                browser.eval(STAR_PROBE)
                times = {"true": [], "false": []}
                for press in range(presses):
                    seen = len(browser.eval("window.__star")["value"])
                    sent = keyboard.press("d", "Control_L")
                    changes = wait_until(lambda: browser.eval("window.__star")["value"][seen:], "the star changed", 30, 0.02)
                    state, at = changes[0]
                    times[state].append(at - sent)
                    time.sleep(1.5)
                browser.quit()
            finally:
                browser.ensure_stopped()
                home.cleanup()
            print(f"star after Ctrl+D, {count:,} bookmarks: pressed "
                  + ", ".join(f"{t:.0f}" for t in times["true"]) + " ms; released "
                  + ", ".join(f"{t:.0f}" for t in times["false"]) + " ms")
    finally:
        server.shutdown()


# A 4-pixel square in a corner of the chrome changes colour at every animation frame.
TICK = """(() => {
  const square = document.createElement('div');
  square.style.cssText = 'position:fixed;left:2px;bottom:2px;width:4px;height:4px;z-index:99999';
  document.body.append(square);
  window.__ticks = 0;
  window.__ticking = true;
  const step = () => {
    square.style.background = window.__ticks++ % 2 ? 'red' : 'blue';
    if (window.__ticking) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
  return true;
})()"""


def _cpu_ms(pid, thread_prefixes=None):
    """CPU time (user and system) of a process, or of its threads whose names start so, in ms."""
    total = 0
    for stat in Path(f"/proc/{pid}/task").glob("*/stat"):
        try:
            text = stat.read_text()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        if thread_prefixes is None or name.startswith(thread_prefixes):
            total += int(fields[11]) + int(fields[12])
    return total * 1000 / os.sysconf("SC_CLK_TCK")


def _web_processes(parent):
    found = subprocess.run(["pgrep", "-P", str(parent), "-f", "WebKitWebProcess"], capture_output=True, text=True)
    sandboxed = subprocess.run(["pgrep", "-f", "WebKitWebProcess"], capture_output=True, text=True)
    return sorted(set(found.stdout.split()) | set(sandboxed.stdout.split()))


def bench_chrome_frame_cost(display, seconds=3, runs=3):
    """What one frame of the chrome costs: the New Tab page with the focus out of every field, a tiny
    square changing colour at every frame; the frames drawn, and the CPU time of the chrome's drawing
    threads (the engine's compositor and the GL rasteriser's) and of the program's process."""
    home = Home()
    browser = Browser(display, home)
    drawing = ("llvmpipe", "ThreadedComposi", "eadedCompositor", "Skia")
    try:
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        time.sleep(1)
        browser.eval("document.activeElement && document.activeElement.blur(), true")
        for run in range(runs):
            processes = _web_processes(browser.process.pid)
            drawing_before = {pid: _cpu_ms(pid, drawing) for pid in processes}
            program_before = _cpu_ms(browser.process.pid)
            browser.eval(TICK)
            time.sleep(seconds)
            frames = browser.eval("window.__ticking = false, window.__ticks")["value"]
            drawing_ms = max(_cpu_ms(pid, drawing) - before for pid, before in drawing_before.items())
            program_ms = _cpu_ms(browser.process.pid) - program_before
            print(f"chrome frame cost, run {run + 1}: {frames / seconds:.0f} frames/s; the chrome's drawing threads "
                  f"{drawing_ms / max(frames, 1):.0f} ms of CPU a frame; the program's process "
                  f"{program_ms / max(frames, 1):.0f} ms a frame")
            time.sleep(0.5)
        browser.quit()
    finally:
        browser.ensure_stopped()
        home.cleanup()

    # The same square in the bare window: one web view, as large as the chrome's, in a plain window. Its
    # page reports its frame count to a loopback server.
    server = paint_server()
    page = ("data:text/html,<body><script>" + TICK.replace("return true;", "") +
            f";setInterval(()=>fetch('http://127.0.0.1:{server.server_address[1]}/painted?n=ticks&t='+window.__ticks),100)"
            "</script></body>")
    bare_home = Home()
    bare = subprocess.Popen([str(REPO / "build" / "qv_bare_address_bar"), page], env=bare_home.env(display),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: _PaintServer.painted.get("ticks"), "the bare window's frames", 20)
        time.sleep(1)
        processes = _web_processes(bare.pid)
        drawing_before = {pid: _cpu_ms(pid, drawing) for pid in processes}
        program_before, ticks_before = _cpu_ms(bare.pid), _PaintServer.painted["ticks"]
        time.sleep(seconds)
        frames = _PaintServer.painted["ticks"] - ticks_before
        drawing_ms = max(_cpu_ms(pid, drawing) - before for pid, before in drawing_before.items())
        program_ms = _cpu_ms(bare.pid) - program_before
        print(f"chrome frame cost, bare window: {frames / seconds:.0f} frames/s; its drawing threads "
              f"{drawing_ms / max(frames, 1):.0f} ms of CPU a frame; its process {program_ms / max(frames, 1):.0f} ms a frame")
    finally:
        bare.kill()
        bare.wait(10)
        bare_home.cleanup()
        server.shutdown()
