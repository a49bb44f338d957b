"""Runs the real program under Xvfb with a fresh temporary home, and talks to its automation socket."""

import json
import os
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
        self.wm = subprocess.Popen(["openbox"], env={**os.environ, "DISPLAY": self.name},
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
            # A start's automatic update check goes to a loopback port that refuses, never the network.
            "QUORVANE_UPDATE_BASE_URL": "https://127.0.0.1:9/quorvane",
            "LANG": "C.UTF-8",
        }

    def read_json(self, name):
        return json.loads((self.data / name).read_text())

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Browser:
    """One run of the program."""

    def __init__(self, display, home, args=(), wait=True, executable=None, extra_env=None):
        self.display = display
        self.home = home
        self.socket_path = home.root / "automation.sock"
        if self.socket_path.exists():
            self.socket_path.unlink()
        self.log_path = home.root / f"stderr-{time.monotonic_ns()}.log"
        self.log = open(self.log_path, "wb")
        self.started = time.time()
        self.process = subprocess.Popen([str(executable or EXECUTABLE), *args], env={**home.env(display), **(extra_env or {})},
                                        stdout=self.log,
                                        stderr=subprocess.STDOUT, cwd=home.root)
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

    def wait_for(self, predicate, timeout=20, interval=0.1, what="condition"):
        return wait_until(predicate, what, timeout, interval)

    # True once the chrome has mounted its view and the window is on screen (a window is mapped only
    # when its chrome is ready, and a document in an unmapped window is hidden), after two frames drawn.
    CHROME_ON_SCREEN = """(() => {
      const root = document.querySelector('#root');
      if (!root || root.children.length === 0 || document.visibilityState !== 'visible') return false;
      return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));
    })()"""

    def wait_for_chrome(self, window="main", timeout=30):
        """Waits until the window's chrome has mounted its view and the window shows it."""
        return self.wait_for(lambda: self.eval(self.CHROME_ON_SCREEN, window).get("value") is True,
                             timeout=timeout, what=f"the chrome of {window} on screen")

    def wait_tabs_ready(self, window="main"):
        """Waits until the window's chrome has reported ready and the window holds its first tabs."""
        return self.wait_for(lambda: self.value("get_tabs", window=window), what=f"the first tabs of {window}")

    def quit(self, timeout=20):
        try:
            self.request("quit")
        except (ConnectionError, OSError):
            pass
        return self.wait(timeout)

    def wait(self, timeout=20):
        try:
            code = self.process.wait(timeout)
        finally:
            if self.connection:
                self.connection.close()
            self.log.close()
        return code

    def kill(self, sig=signal.SIGKILL):
        self.process.send_signal(sig)

    def stderr(self):
        if not self.log.closed:
            self.log.flush()
        return self.log_path.read_text(errors="replace")

    def ensure_stopped(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        if not self.log.closed:
            self.log.close()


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
        for browser in self.browsers:
            browser.ensure_stopped()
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
        cls.browser.quit()
        cls.browser.ensure_stopped()
        cls.home.cleanup()
        cls.display.close()
