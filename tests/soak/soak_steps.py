"""The steps of a soak run: what a person does with windows, tabs, pages, downloads and prompts, each
by a command on the automation socket or by real input on the display, chosen by a seeded random."""

import json
import socket
import subprocess
import threading

from soak_pages import PAGE_COUNT

INTERNAL_PAGES = ("quorvane//newtab", "quorvane//history", "quorvane//downloads", "quorvane//settings",
                  "quorvane//bookmarks")
PERMISSION_REQUESTS = (
    "Notification.requestPermission()",
    "navigator.mediaDevices.getUserMedia({video: true})",
    "navigator.mediaDevices.getUserMedia({audio: true})",
    "new Promise((ok, no) => navigator.geolocation.getCurrentPosition(ok, no))",
)
# A page script whose answer comes later, so the tab may move or close while it is pending.
LATE_ANSWER = "new Promise((done) => setTimeout(() => done(document.title), 1500))"


class SideChannel:
    """A second socket connection for requests sent without waiting for their answers."""

    def __init__(self, path):
        self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.connection.connect(str(path))
        self.next_id = 1_000_000
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        try:
            while self.connection.recv(65536):
                pass
        except OSError:
            pass

    def send(self, op, **fields):
        self.next_id += 1
        try:
            self.connection.sendall((json.dumps({"id": self.next_id, "op": op, **fields}) + "\n").encode())
        except OSError:
            pass

    def close(self):
        self.connection.close()


class Steps:
    """One program run's steps. Every step names what it did; a command the program refuses (a tab
    that has just gone, a move it does not allow) is part of the soak, only a dead or silent program
    is a failure."""

    def __init__(self, browser, display, server, rng):
        self.browser = browser
        self.display = display
        self.server = server
        self.rng = rng
        self.side = SideChannel(browser.socket_path)
        self.table = [
            (8, self.new_tab), (3, self.new_tab_by_keys), (5, self.close_tab), (2, self.close_tab_by_keys),
            (2, self.reopen_tab), (6, self.activate_tab), (2, self.next_tab_by_keys), (8, self.navigate),
            (4, self.back_or_forward), (2, self.back_by_keys), (4, self.reload), (3, self.reload_by_keys),
            (4, self.zoom), (3, self.zoom_by_keys), (3, self.find), (2, self.find_by_keys), (5, self.move_tab),
            (2, self.move_to_new_window), (4, self.drag_tab), (2, self.reorder_tab), (2, self.new_window),
            (2, self.private_window), (2, self.close_window), (3, self.download), (2, self.cancel_download),
            (4, self.ask_permission), (3, self.answer_permission), (3, self.internal_page),
            (4, self.late_script_then_move), (3, self.click_page), (1, self.pin_or_mute), (1, self.duplicate),
        ]

    # What there is.
    def labels(self):
        return sorted(label for label, window in self.browser.windows().items() if window.get("visible"))

    def tabs(self, label):
        answer = self.browser.invoke("get_tabs", window=label)
        return answer["value"] if answer.get("ok") else []

    def some_window(self):
        labels = self.labels()
        return self.rng.choice(labels) if labels else None

    def some_tab(self, label):
        tabs = self.tabs(label) if label else []
        return self.rng.choice(tabs)["id"] if tabs else None

    def focused(self):
        return next((label for label, w in self.browser.windows().items() if w.get("focused")), None)

    def page_url(self):
        if self.rng.random() < 0.08:
            return self.server.url("/slow/page.html")
        return self.server.url(f"/page/{self.rng.randrange(PAGE_COUNT)}.html")

    def invoke(self, command, args, window):
        answer = self.browser.invoke(command, args, window=window)
        return "ok" if answer.get("ok") else "refused: " + str(answer.get("error"))[:80]

    def keys(self, *chords):
        for chord in chords:
            subprocess.run(["xdotool", "key", "--delay", "40", chord], env={"DISPLAY": self.display.name},
                           capture_output=True, timeout=20)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "10", text], env={"DISPLAY": self.display.name},
                       capture_output=True, timeout=20)

    def may_close(self, label):
        """Whether closing one of the window's tabs leaves the program a window: the last window's
        last tab would end the run."""
        return len(self.labels()) > 1 or len(self.tabs(label)) > 1

    # The steps.
    def new_tab(self):
        label = self.some_window()
        url = self.page_url()
        return f"create_tab {url} in {label}: " + self.invoke("create_tab", {"url": url}, label)

    def new_tab_by_keys(self):
        url = self.page_url()
        self.keys("ctrl+t")
        self.type_text(url)
        self.keys("Return")
        return f"ctrl+t, type {url}, Return in {self.focused()}"

    def close_tab(self):
        label = self.some_window()
        if not label or not self.may_close(label):
            return "close_tab skipped: the last tab"
        tab = self.some_tab(label)
        return f"close_tab {tab} in {label}: " + self.invoke("close_tab", {"tabId": tab}, label)

    def close_tab_by_keys(self):
        label = self.focused()
        if not label or not self.may_close(label):
            return "ctrl+w skipped: the last tab"
        self.keys("ctrl+w")
        return f"ctrl+w in {label}"

    def reopen_tab(self):
        if self.rng.random() < 0.5:
            self.keys("ctrl+shift+t")
            return f"ctrl+shift+t in {self.focused()}"
        label = self.some_window()
        return f"reopen_tab in {label}: " + self.invoke("reopen_tab", {}, label)

    def activate_tab(self):
        label = self.some_window()
        tab = self.some_tab(label)
        return f"activate_tab {tab} in {label}: " + self.invoke("activate_tab", {"tabId": tab}, label)

    def next_tab_by_keys(self):
        self.keys(self.rng.choice(("ctrl+Tab", "ctrl+shift+Tab", "ctrl+1", "ctrl+9")))
        return f"tab keys in {self.focused()}"

    def navigate(self):
        label = self.some_window()
        tab = self.some_tab(label)
        url = self.page_url()
        return f"navigate_tab {tab} to {url}: " + self.invoke("navigate_tab", {"tabId": tab, "url": url}, label)

    def back_or_forward(self):
        label = self.some_window()
        tab = self.some_tab(label)
        command = self.rng.choice(("go_back", "go_back", "go_forward"))
        return f"{command} {tab}: " + self.invoke(command, {"tabId": tab}, label)

    def back_by_keys(self):
        self.keys(self.rng.choice(("alt+Left", "alt+Right")))
        return f"alt+arrow in {self.focused()}"

    def reload(self):
        label = self.some_window()
        tab = self.some_tab(label)
        return f"reload_tab {tab}: " + self.invoke("reload_tab", {"tabId": tab}, label)

    def reload_by_keys(self):
        self.keys(self.rng.choice(("F5", "ctrl+r")))
        return f"reload keys in {self.focused()}"

    def zoom(self):
        label = self.some_window()
        direction = self.rng.choice(("in", "in", "out", "reset"))
        return f"zoom_window {direction} in {label}: " + self.invoke("zoom_window", {"direction": direction}, label)

    def zoom_by_keys(self):
        self.keys(*[self.rng.choice(("ctrl+equal", "ctrl+equal", "ctrl+minus", "ctrl+0"))
                    for _ in range(self.rng.randint(1, 3))])
        return f"zoom keys in {self.focused()}"

    def find(self):
        label = self.some_window()
        query = self.rng.choice(("needle", "needle2", "hay", "absent"))
        done = [self.invoke("find_open", {}, label), self.invoke("find_search", {"query": query, "caseSensitive": query == "hay"}, label)]
        for _ in range(self.rng.randint(0, 3)):
            done.append(self.invoke(self.rng.choice(("find_next", "find_previous")), {}, label))
        if self.rng.random() < 0.6:
            done.append(self.invoke("find_close", {}, label))
        return f"find {query!r} in {label}: " + ", ".join(done)

    def find_by_keys(self):
        self.keys("ctrl+f")
        self.type_text(self.rng.choice(("needle", "hay")))
        self.keys(*(["Return"] * self.rng.randint(0, 2)), *(["Escape"] if self.rng.random() < 0.5 else []))
        return f"ctrl+f and typing in {self.focused()}"

    def leaving_tab(self):
        """A tab to take from one window to another, with both windows; None when the only window's
        last tab would go (a second window is opened then)."""
        labels = self.labels()
        if len(labels) < 2:
            return None, self.new_window()
        source, target = self.rng.sample(labels, 2)
        if not self.may_close(source):
            return None, "skipped: the last tab"
        return (source, target, self.some_tab(source)), ""

    def move_tab(self):
        leaving, said = self.leaving_tab()
        if leaving is None:
            return "move_tab_to_window: " + said
        source, target, tab = leaving
        index = self.rng.randint(0, 6)
        return (f"move_tab_to_window {tab} from {source} to {target} at {index}: " +
                self.invoke("move_tab_to_window", {"tabId": tab, "window": target, "index": index}, source))

    def move_to_new_window(self):
        label = self.some_window()
        tab = self.some_tab(label)
        return f"move_tab_to_new_window {tab} from {label}: " + self.invoke("move_tab_to_new_window", {"tabId": tab}, label)

    def drag_tab(self):
        """A tab drag as the strips report it: begun in one window, dropped on another, ended in the first."""
        leaving, said = self.leaving_tab()
        if leaving is None:
            return "drag: " + said
        source, target, tab = leaving
        done = [self.invoke("begin_tab_drag", {"tabId": tab}, source)]
        if self.rng.random() < 0.8:
            done.append(self.invoke("drop_tab_into_window", {"index": self.rng.randint(0, 4)}, target))
        done.append(self.invoke("end_tab_drag", {}, source))
        return f"drag {tab} from {source} to {target}: " + ", ".join(done)

    def reorder_tab(self):
        label = self.some_window()
        tab = self.some_tab(label)
        return f"move_tab {tab} in {label}: " + self.invoke("move_tab", {"tabId": tab, "index": self.rng.randint(0, 5)}, label)

    def new_window(self):
        if self.rng.random() < 0.3:
            self.keys("ctrl+n")
            return f"ctrl+n in {self.focused()}"
        label = self.some_window()
        return "create_window: " + self.invoke("create_window", {}, label)

    def private_window(self):
        if self.rng.random() < 0.3:
            self.keys("ctrl+shift+n")
            return f"ctrl+shift+n in {self.focused()}"
        label = self.some_window()
        return "create_private_window: " + self.invoke("create_private_window", {}, label)

    def start_pending_work(self, label):
        """Leaves the window busy: a slow page loading, a page script and a permission prompt waiting."""
        for tab in self.tabs(label)[:3]:
            choice = self.rng.randrange(3)
            if choice == 0:
                self.side.send("invoke", window=label, command="navigate_tab",
                               args={"tabId": tab["id"], "url": self.server.url("/slow/pending.html")})
            elif choice == 1:
                self.side.send("eval_tab", tab=tab["id"], script=LATE_ANSWER)
            else:
                self.side.send("eval_tab", tab=tab["id"], script=self.rng.choice(PERMISSION_REQUESTS) + ", 1")

    def close_window(self):
        labels = self.labels()
        if len(labels) < 2:
            return self.new_window()
        label = self.rng.choice(labels)
        self.start_pending_work(label)
        answer = self.browser.eval("document.querySelector('.window-close')?.click() ?? 'no button'", window=label)
        return f"close window {label} with work pending: " + ("ok" if answer.get("ok") else str(answer.get("error")))

    def download(self):
        label = self.some_window()
        tab = self.some_tab(label)
        path = self.rng.choice(("/file/small.bin", "/file/small.bin", "/file/slow.bin"))
        return f"download {path} in {tab}: " + self.invoke("navigate_tab", {"tabId": tab, "url": self.server.url(path)}, label)

    def cancel_download(self):
        label = self.some_window()
        answer = self.browser.invoke("get_downloads", window=label)
        live = [d for d in answer.get("value") or [] if d.get("state") in ("in_progress", "running", "progress")]
        if not live:
            return self.download()
        record = self.rng.choice(live)
        return f"cancel download {record['id']}: " + self.invoke("control_download", {"id": record["id"], "action": "cancel"}, label)

    def ask_permission(self):
        label = self.some_window()
        tab = self.some_tab(label)
        request = self.rng.choice(PERMISSION_REQUESTS)
        self.side.send("eval_tab", tab=tab, script=f"({request}).catch(() => 0), 1")
        return f"page {tab} asks: {request}"

    def answer_permission(self):
        label = self.some_window()
        answer = self.browser.invoke("permission_prompts", window=label)
        prompts = answer.get("value") or []
        if not prompts:
            return self.ask_permission()
        prompt = self.rng.choice(prompts)
        word = self.rng.choice(("allow", "allow_once", "block"))
        return f"answer prompt {prompt.get('id')} {word}: " + self.invoke("answer_permission", {"id": prompt.get("id"), "answer": word}, label)

    def internal_page(self):
        label = self.some_window()
        url = self.rng.choice(INTERNAL_PAGES)
        if self.rng.random() < 0.5:
            return f"create_tab {url} in {label}: " + self.invoke("create_tab", {"url": url}, label)
        tab = self.some_tab(label)
        return f"navigate_tab {tab} to {url}: " + self.invoke("navigate_tab", {"tabId": tab, "url": url}, label)

    def late_script_then_move(self):
        """A page script still running while its tab moves to another window, reloads, zooms or closes."""
        label = self.some_window()
        tab = self.some_tab(label)
        self.side.send("eval_tab", tab=tab, script=LATE_ANSWER)
        then = self.rng.choice((self.move_tab, self.drag_tab, self.reload, self.zoom, self.close_tab))
        return f"late script in {tab}, then " + then()

    def click_page(self):
        try:
            window_id = subprocess.run(["xdotool", "getactivewindow"], env={"DISPLAY": self.display.name},
                                       capture_output=True, text=True, timeout=20).stdout.strip()
        except subprocess.TimeoutExpired:
            return "no active window"
        if not window_id:
            return "no active window"
        x, y = self.rng.randint(40, 900), self.rng.randint(130, 600)
        subprocess.run(["xdotool", "mousemove", "--window", window_id, str(x), str(y), "click", "1"],
                       env={"DISPLAY": self.display.name}, capture_output=True, timeout=20)
        return f"click at {x},{y} in {self.focused()}"

    def pin_or_mute(self):
        label = self.some_window()
        tab = self.some_tab(label)
        if self.rng.random() < 0.5:
            return f"pin {tab}: " + self.invoke("set_tab_pinned", {"tabId": tab, "pinned": self.rng.random() < 0.7}, label)
        return f"mute {tab}: " + self.invoke("set_tab_muted", {"tabId": tab, "muted": self.rng.random() < 0.5}, label)

    def duplicate(self):
        label = self.some_window()
        tab = self.some_tab(label)
        return f"duplicate_tab {tab}: " + self.invoke("duplicate_tab", {"tabId": tab}, label)

    def quit_with_work_in_flight(self):
        """Starts a download, a slow page, a prompt and a page script everywhere, then quits at once."""
        for label in self.labels():
            self.start_pending_work(label)
            tab = self.some_tab(label)
            if tab:
                self.side.send("invoke", window=label, command="navigate_tab",
                               args={"tabId": tab, "url": self.server.url("/file/slow.bin")})

    def step(self):
        weights = [weight for weight, _ in self.table]
        action = self.rng.choices([action for _, action in self.table], weights)[0]
        return action()

    def close(self):
        self.side.close()
