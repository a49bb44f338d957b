"""Runs the real program under Xvfb with a fresh temporary home, and talks to its automation socket."""

import contextlib
import json
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
EXECUTABLE = Path(os.environ.get("QUORVANE_EXECUTABLE", REPO / "build" / "quorvane"))
APP_ID = "com.brimcastle.quorvane"
# Where the core and the backtraces of a crashed run are kept; the run's temporary home is removed.
CRASH_KEEP = Path(os.environ.get("QUORVANE_CRASH_KEEP", Path(tempfile.gettempdir()) / "qv-crashes"))


def _allow_cores():
    """Lets the program (and what it starts) dump a core: raises this process's soft core limit, which
    children inherit, and makes cores carry the pid where the machine lets us."""
    _, hard = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))
    try:
        pattern = Path("/proc/sys/kernel/core_pattern").read_text().strip()
        uses_pid = Path("/proc/sys/kernel/core_uses_pid")
        if "%p" not in pattern and not pattern.startswith("|") and uses_pid.read_text().strip() == "0":
            uses_pid.write_text("1")
    except OSError:
        pass


_allow_cores()


class ProgramCrashed(AssertionError):
    """The program died of a signal that no test sent it."""


def _find_core(pid, cwd):
    """The core file of the process `pid` that ran in `cwd`, and None; or None and why none was found."""
    try:
        pattern = Path("/proc/sys/kernel/core_pattern").read_text().strip()
        uses_pid = Path("/proc/sys/kernel/core_uses_pid").read_text().strip() == "1"
    except OSError:
        return None, "the core pattern cannot be read"
    if pattern.startswith("|"):
        return None, f"cores are handed to {pattern.split()[0][1:]}"
    if "%p" not in pattern and uses_pid:
        pattern += ".%p"
    glob = re.sub(r"%.", lambda m: {"%p": str(pid), "%%": "%"}.get(m.group(0), "*"), pattern)
    folder = Path("/") if glob.startswith("/") else Path(cwd)
    found = [path for path in folder.glob(glob.lstrip("/")) if path.is_file()]
    if not found:
        return None, f"none matches {glob!r} in {folder}"
    return max(found, key=lambda path: path.stat().st_mtime), None


def kept_crash_folder(report):
    """The folder a crash report says it kept the core in, or None."""
    found = re.search(r"^core kept in (\S+?)[;( ]", report + " ", re.MULTILINE)
    return Path(found.group(1)) if found else None


def crash_report(executable, pid, signal_number, cwd, log_text):
    """The failure text of a crashed run: the signal, the program's own stack from its log, and gdb's
    backtrace of the crashing thread over the core, which is kept under CRASH_KEEP with every thread's
    backtrace beside it."""
    try:
        name = signal.Signals(signal_number).name
    except ValueError:
        name = f"signal {signal_number}"
    lines = [f"the program (pid {pid}) died of {name}"]
    own = log_text[log_text.find("quorvane: fatal"):] if "quorvane: fatal" in log_text else ""
    if own:
        lines += ["its own report:", own[:6000].rstrip()]
    core, why = _find_core(pid, cwd)
    if core is None:
        lines.append(f"no core kept: {why}")
        return "\n".join(lines)
    keep = CRASH_KEEP / f"{time.strftime('%Y%m%d-%H%M%S')}-{pid}"
    keep.mkdir(parents=True, exist_ok=True)
    kept = keep / "core"
    shutil.move(str(core), kept)
    (keep / "stderr.log").write_text(log_text)
    gdb = ["gdb", "-batch", "-nx", "-q", str(executable), str(kept)]
    try:
        crashing = subprocess.run([*gdb, "-ex", "bt 40"], capture_output=True, text=True, timeout=180).stdout
        every = subprocess.run([*gdb, "-ex", "thread apply all bt"], capture_output=True, text=True, timeout=300).stdout
        (keep / "backtrace.txt").write_text(every)
        frames = [line for line in crashing.splitlines() if line.startswith("#")]
        lines += [f"core kept in {keep} (every thread's backtrace in backtrace.txt); the crashing thread:",
                  *frames]
    except (OSError, subprocess.TimeoutExpired) as problem:
        lines.append(f"core kept in {keep}; gdb could not read it: {problem}")
    return "\n".join(lines)


def wait_until(predicate, what="condition", timeout=20, interval=0.1):
    """The predicate's first true value, asked every `interval` seconds for up to `timeout` seconds."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = predicate()
        if last:
            return last
        time.sleep(interval)
    raise TimeoutError(f"timed out waiting for {what} (last: {last!r})")


def type_address(display, window, browser, text):
    """Types `text` into the window's address field as a person does: once the field has the keyboard
    (after Ctrl+L), and Enter once the whole text shows in it."""
    display.xdotool("windowactivate", "--sync", window)
    display.xdotool("key", "ctrl+l")
    browser.wait_for(lambda: browser.eval("document.activeElement.getAttribute('aria-label')")["value"] == "Address",
                     what="the address field focused")
    display.xdotool("type", "--delay", "15", text)
    browser.wait_for(lambda: browser.eval("document.activeElement.value")["value"] == text, what=f"{text} typed")
    display.xdotool("key", "Return")


def descendants(root):
    """The pid and every descendant's pid, from the parent links in /proc."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry.name))
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        found.append(pid)
        pending.extend(children.get(pid, []))
    return found


def is_running(pid):
    """Whether the process still runs (an ended one its parent has not yet reaped does not)."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def processes_with(variable, commands=None):
    """The pids of the processes whose environment holds `variable` ("NAME=value") and, when
    `commands` is given, whose command line holds one of them."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            environment = (entry / "environ").read_bytes().split(b"\0")
            command = (entry / "cmdline").read_bytes().decode(errors="replace") if commands else ""
        except OSError:
            continue
        if variable.encode() in environment and (not commands or any(c in command for c in commands)):
            found.append(int(entry.name))
    return found


class Display:
    """An Xvfb display with a small window manager, so focus and maximize behave as on a desktop."""

    def __init__(self, width=1400, height=900):
        # One runtime folder per display: helpers that outlive a run (the accessibility bus) publish
        # their addresses on the display, and later runs on it must still find them.
        self.runtime = Path(tempfile.mkdtemp(prefix="qv-e2e-run-"))
        self.runtime.chmod(0o700)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()
        # The window manager's log and session files go in the display's own folder, not the real home.
        self.wm = subprocess.Popen(["openbox"], env={**os.environ, "DISPLAY": self.name,
                                                     "XDG_CACHE_HOME": str(self.runtime / "wm-cache"),
                                                     "XDG_CONFIG_HOME": str(self.runtime / "wm-config")},
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", str(path)], check=True)
        return Path(path)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.name}, check=True,
                              capture_output=True, text=True).stdout

    def wait_shown(self, name, timeout=20):
        """The ids of the mapped windows whose name matches `name`, once there is one: the program
        reports a window shown a moment before the display server has mapped it."""
        def found():
            try:
                return self.xdotool("search", "--onlyvisible", "--name", name).split()
            except subprocess.CalledProcessError:
                return []
        return wait_until(found, f"the window {name!r} on the display", timeout)

    def close(self):
        # What the runs started on this display (an engine process still ending, the session's D-Bus,
        # the accessibility bus, the document portal with its mount in the runtime folder) ends before
        # its server: a process whose X connection goes away while it sets up GL dies in the driver
        # (it reads the server's missing answer) instead of exiting.
        session = processes_with(f"XDG_RUNTIME_DIR={self.runtime}")
        for pid in session:
            with contextlib.suppress(OSError):
                os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + 10
        while any(map(is_running, session)) and time.monotonic() < deadline:
            time.sleep(0.05)
        portal = str(self.runtime / "doc")
        if any(line.split()[1] == portal for line in Path("/proc/mounts").read_text().splitlines()):
            subprocess.run(["fusermount", "-u", "-z", portal], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for process in (self.wm, self.xvfb):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(self.runtime, ignore_errors=True)


def image_spread(path):
    """The standard deviation of the image's pixels: near 0 for a blank picture."""
    out = subprocess.run(["convert", str(path), "-colorspace", "Gray", "-format", "%[fx:standard_deviation]", "info:"],
                         check=True, capture_output=True, text=True).stdout
    return float(out.strip())


class Home:
    """A temporary home with every XDG folder inside it. Unless `first_run` is asked for, the profile
    says first-run setup is complete, so a start goes straight to "main"."""

    def __init__(self, first_run=False):
        self.root = Path(tempfile.mkdtemp(prefix="qv-e2e-"))
        for name in ("data", "config", "cache"):
            (self.root / name).mkdir(mode=0o700)
        self.data = self.root / "data" / APP_ID
        if not first_run:
            self.data.mkdir(parents=True, mode=0o700)
            (self.data / "settings.json").write_text('{"bui_complete": true}')

    def env(self, display):
        return {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": display.name,
            "HOME": str(self.root),
            "XDG_DATA_HOME": str(self.root / "data"),
            "XDG_CONFIG_HOME": str(self.root / "config"),
            "XDG_CACHE_HOME": str(self.root / "cache"),
            "XDG_RUNTIME_DIR": str(display.runtime),
            "QUORVANE_AUTOMATION": str(self.root / "automation.sock"),
            # The file chooser keeps its view settings in GSettings. Through dconf they would be written
            # by the display's settings service, which carries the home of the display's first run and
            # recreates that home after its cleanup; in memory they end with the run.
            "GSETTINGS_BACKEND": "memory",
            # A start's automatic update check goes to a loopback port that refuses, never the network.
            "QUORVANE_UPDATE_BASE_URL": "https://127.0.0.1:9/quorvane",
            "LANG": "C.UTF-8",
        }

    def read_json(self, name):
        return json.loads((self.data / name).read_text())

    def engine_processes(self):
        """The engine's processes of this home's runs: a run's web and network processes can outlive
        it for a moment and write their caches into a home already removed. (The display's session
        helpers also carry the home of its first run; they belong to the display.)"""
        return processes_with(f"HOME={self.root}", ("/webkitgtk-6.0/", "xdg-dbus-proxy"))

    def cleanup(self):
        deadline = time.monotonic() + 10
        while self.engine_processes() and time.monotonic() < deadline:
            time.sleep(0.1)
        for pid in self.engine_processes():
            with contextlib.suppress(OSError):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.root, ignore_errors=True)


class Browser:
    """One run of the program. A run that dies of a signal the test did not send fails the test:
    `wait` and `quit` raise ProgramCrashed when it ends so, and `ensure_stopped` when it had."""

    every_run = []

    def __init__(self, display, home, args=(), wait=True, executable=None, extra_env=None):
        self.display = display
        self.home = home
        self.socket_path = home.root / "automation.sock"
        if self.socket_path.exists():
            self.socket_path.unlink()
        self.log_path = home.root / f"stderr-{time.monotonic_ns()}.log"
        self.log = open(self.log_path, "wb")
        self.started = time.time()
        self.executable = executable or EXECUTABLE
        # The signals this test sent the program itself: a death by one of them is no crash.
        self.signals_sent = set()
        self.crash_checked = False
        self.process = subprocess.Popen([str(self.executable), *args], env={**home.env(display), **(extra_env or {})},
                                        stdout=self.log,
                                        stderr=subprocess.STDOUT, cwd=home.root)
        Browser.every_run.append(self)
        self.connection = None
        self.next_id = 1
        if wait:
            self.connect()

    def connect(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"the program ended with {self.process.returncode}: {self.stderr()}")
            try:
                connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                connection.connect(str(self.socket_path))
                self.connection = connection
                self.reader = connection.makefile("r", encoding="utf-8")
                return
            except (FileNotFoundError, ConnectionRefusedError):
                connection.close()
                time.sleep(0.05)
        raise TimeoutError("the automation socket did not appear")

    def request(self, op, timeout=30, **fields):
        request_id = self.next_id
        self.next_id += 1
        self.connection.settimeout(timeout)
        self.connection.sendall((json.dumps({"id": request_id, "op": op, **fields}) + "\n").encode())
        while True:
            line = self.reader.readline()
            if not line:
                raise ConnectionError("the automation socket closed")
            answer = json.loads(line)
            if answer.get("id") == request_id:
                return answer

    def invoke(self, command, args=None, window="main"):
        return self.request("invoke", window=window, command=command, args=args or {})

    def value(self, command, args=None, window="main"):
        answer = self.invoke(command, args, window)
        if not answer["ok"]:
            raise AssertionError(f"{command} failed: {answer['error']}")
        return answer["value"]

    def eval(self, script, window="main"):
        return self.request("eval", window=window, script=script)

    def windows(self):
        return {w["label"]: w for w in self.request("windows")["value"]}

    def events(self):
        return self.request("events")["value"]

    def settle_chrome(self, window="main"):
        """Waits until every transition and finite animation of the chrome has ended, then one frame."""
        self.eval("Promise.all(document.getAnimations()"
                  ".filter((a) => a.effect && a.effect.getComputedTiming().endTime !== Infinity)"
                  ".map((a) => a.finished.catch(() => null)))"
                  ".then(() => new Promise((done) => requestAnimationFrame(() => done(true))))", window)

    def wait_for(self, predicate, timeout=20, interval=0.1, what="condition"):
        return wait_until(predicate, what, timeout, interval)

    @staticmethod
    def drawn_when(ready):
        """A script true once `ready` (a script expression) holds, the document is shown and two frames
        have been drawn since; a hidden document draws nothing, and frames late past a second answer
        false, so the caller asks again instead of waiting on them."""
        return f"""(() => {{
          if (!({ready}) || document.visibilityState !== 'visible') return false;
          return new Promise((done) => {{
            setTimeout(() => done(false), 1000);
            requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
          }});
        }})()"""

    # The chrome has mounted its view and the window is on screen (a window is mapped only when its
    # chrome is ready, and a document in an unmapped window is hidden).
    CHROME_ON_SCREEN = drawn_when.__func__("(document.querySelector('#root')?.children.length ?? 0) > 0")

    def wait_for_chrome(self, window="main", timeout=90):
        """Waits until the window's chrome has mounted its view and the window shows it."""
        return self.wait_for(lambda: self.eval(self.CHROME_ON_SCREEN, window).get("value") is True,
                             timeout=timeout, what=f"the chrome of {window} on screen")

    # The tab's page is shown and has drawn since, so a click lands on what is on screen.
    PAGE_DRAWN = drawn_when.__func__("true")

    def wait_page_drawn(self, tab_id, timeout=30):
        """Waits until the tab's page is on screen and has drawn since: what a person sees and clicks."""
        return self.wait_for(lambda: self.request("eval_tab", tab=tab_id, script=self.PAGE_DRAWN).get("value") is True,
                             timeout=timeout, what=f"the page of tab {tab_id} drawn")

    def wait_tabs_ready(self, window="main"):
        """Waits until the window's chrome has reported ready and the window holds its first tabs."""
        return self.wait_for(lambda: self.value("get_tabs", window=window), what=f"the first tabs of {window}")

    def quit(self, timeout=20):
        """Asks the program to quit; answers its exit status once it has ended, which must be 0."""
        try:
            self.request("quit")
        except (ConnectionError, OSError):
            pass
        code = self.wait(timeout)
        if code != 0:
            raise AssertionError(f"the program ended with status {code} after quit: {self.stderr()[-4000:]}")
        return code

    def wait(self, timeout=20):
        try:
            code = self.process.wait(timeout)
        finally:
            if self.connection:
                self.connection.close()
            self.log.close()
        self.check_not_crashed()
        return code

    def kill(self, sig=signal.SIGKILL):
        self.signals_sent.add(int(sig))
        self.process.send_signal(sig)

    def crashed(self):
        """The signal the ended program died of when no test sent it, else None."""
        code = self.process.returncode
        if code is None or code >= 0 or -code in self.signals_sent:
            return None
        return -code

    def check_not_crashed(self):
        """Raises ProgramCrashed, once, with a backtrace when the ended run died of a signal."""
        if self.crash_checked or self.process.returncode is None:
            return
        self.crash_checked = True
        signal_number = self.crashed()
        if signal_number is not None:
            try:
                log_text = self.log_path.read_text(errors="replace")
            except OSError:
                log_text = ""
            raise ProgramCrashed(crash_report(self.executable, self.process.pid, signal_number, self.home.root,
                                              log_text))

    def stderr(self):
        if not self.log.closed:
            self.log.flush()
        return self.log_path.read_text(errors="replace")

    def ensure_stopped(self):
        """Stops a run the test left running; raises ProgramCrashed when it had crashed."""
        if self.process.poll() is None:
            self.kill(signal.SIGKILL)
            self.process.wait(10)
        if not self.log.closed:
            self.log.close()
        self.check_not_crashed()


def stop_all(browsers):
    """Stops every run; raises the first crash found once all are stopped."""
    crashes = []
    for browser in browsers:
        try:
            browser.ensure_stopped()
        except ProgramCrashed as crash:
            crashes.append(crash)
    if crashes:
        raise crashes[0]


class ProgramTestCase(unittest.TestCase):
    """One display for the test class, a fresh home for every test, and every run stopped afterwards."""

    first_run = False

    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.home = Home(first_run=self.first_run)
        self.browsers = []

    def tearDown(self):
        try:
            stop_all(self.browsers)
        finally:
            self.home.cleanup()

    def start(self):
        browser = Browser(self.display, self.home)
        self.browsers.append(browser)
        return browser


class LoopbackTestCase(ProgramTestCase):
    """A program test with a loopback page server for the whole class; `start` returns once the chrome
    is on screen and the window holds its first tabs."""

    @classmethod
    def setUpClass(cls):
        from pages import PageServer

        super().setUpClass()
        cls.server = PageServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        super().tearDownClass()

    def start(self):
        browser = super().start()
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        return browser


class ActiveWindowTestCase(LoopbackTestCase):
    """A loopback test whose window is found on the display and activated, for real input, with
    screenshots kept where QUORVANE_KEEP_SHOTS names a folder."""

    def start(self):
        browser = super().start()
        self.window_id = self.display.xdotool("search", "--onlyvisible", "--name", "^Quorvane$").split()[0]
        self.display.xdotool("windowactivate", "--sync", self.window_id)
        return browser

    def shot(self, name):
        path = self.display.screenshot(self.home.root / name)
        if os.environ.get("QUORVANE_KEEP_SHOTS"):
            shutil.copy(path, os.path.join(os.environ["QUORVANE_KEEP_SHOTS"], name))
        return path

    def chrome(self, browser, script):
        return browser.eval(script)["value"]

    def click_page(self, browser, tab_id, focused, what="the page focused by the click"):
        """A real click in the middle of the page, repeated until the script `focused` holds in it."""
        middle = self.chrome(browser, "(() => { const r = document.querySelector('.content-frame').getBoundingClientRect();"
                                      " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()")

        def clicked():
            # The page is shown a frame after its tab becomes active: a click before then lands elsewhere.
            self.display.xdotool("mousemove", "--window", self.window_id, str(middle[0]), str(middle[1]), "click", "1")
            time.sleep(0.3)
            return browser.request("eval_tab", tab=tab_id, script=focused).get("value")
        browser.wait_for(clicked, what=what)


class SharedRunTestCase(unittest.TestCase):
    """One run of the program, started with a fresh home, shared by every test of the class."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.home = Home()
        cls.browser = Browser(cls.display, cls.home)
        cls.browser.wait_for_chrome()

    @classmethod
    def tearDownClass(cls):
        try:
            cls.browser.quit()
        finally:
            try:
                cls.browser.ensure_stopped()
            finally:
                cls.home.cleanup()
                cls.display.close()
