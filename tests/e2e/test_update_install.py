"""The updater's whole road in the real window, on a copy of the built program in a temporary folder:
"Check for updates" on the Settings page finds the next version on a loopback update service, "Install"
downloads and swaps it, the process ends and the new one starts from the same path and completes the
hand-over, also with the program on a file system other than the data folder's. A tampered download is
refused and leaves the running program untouched; a trickling one is given up within its stall time-out."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from harness import EXECUTABLE, Browser, wait_until
from test_internal_pages import PageTestCase
from update_service import NEXT_VERSION, SigningKey, UpdateServer, program_copy


def unmount(folder):
    """Unmounts `folder`; a program killed a moment ago may still hold it, so try again before letting go."""
    for _ in range(20):
        if subprocess.run(["umount", str(folder)], check=False, capture_output=True).returncode == 0:
            return
        time.sleep(0.25)
    subprocess.run(["umount", "-l", str(folder)], check=False)


class Process:
    """A process this test did not start (the one an install started): watched through /proc."""

    def __init__(self, pid):
        self.pid = pid
        self.returncode = None

    def poll(self):
        try:
            state = Path(f"/proc/{self.pid}/stat").read_text().split(") ")[1].split()[0]
        except (FileNotFoundError, IndexError):
            state = "X"
        if state in ("Z", "X"):
            self.returncode = 0
            return 0
        return None

    def wait(self, timeout=20):
        wait_until(lambda: self.poll() is not None, "the relaunched program to end", timeout)
        return self.returncode

    def kill(self):
        self.send_signal(signal.SIGKILL)

    def send_signal(self, sig):
        try:
            os.kill(self.pid, sig)
        except ProcessLookupError:
            pass


class Relaunched(Browser):
    """The run an install started: found by its executable's path, reached through the same socket."""

    def __init__(self, display, home, executable):
        self.display = display
        self.home = home
        self.socket_path = home.root / "automation.sock"
        self.log_path = home.root / "relaunched.log"
        self.log = open(self.log_path, "wb")
        self.connection = None
        self.next_id = 1
        self.executable = executable
        # Not our child: how it ended cannot be read (its status reads as 0), so no crash check.
        self.signals_sent = set()
        self.crash_checked = True
        self.process = Process(wait_until(lambda: self.find(executable), "the relaunched program", 30))
        self.connect(timeout=60)

    @staticmethod
    def find(executable):
        for entry in Path("/proc").iterdir():
            if entry.name.isdigit():
                try:
                    if os.readlink(entry / "exe") == str(executable):
                        return int(entry.name)
                except OSError:
                    pass
        return None


class UpdateInstall(PageTestCase):
    def setUp(self):
        super().setUp()
        self.app = self.home.root / "app"
        self.key = SigningKey()
        self.server = UpdateServer(self.home.root)
        self.addCleanup(self.server.close)
        self.executable = program_copy(EXECUTABLE, self.app / "quorvane", self.key)
        self.next_build = program_copy(EXECUTABLE, self.home.root / "next" / "quorvane", self.key, NEXT_VERSION)

    def open_updates_card(self, browser):
        browser.value("create_tab", {"url": "quorvane//settings"})
        self.wait_chrome(browser, "!!document.querySelector('.up-status')", "the updates card")
        self.chrome(browser, "document.querySelector('.up-status').scrollIntoView({block: 'center'})")
        window_id = self.window_id("Quorvane")
        self.display.xdotool("windowactivate", "--sync", window_id)
        return window_id

    def button(self, text):
        """A script naming the updates card's button labelled `text`."""
        return f"[...document.querySelectorAll('.ip-card button')].find((b) => b.textContent.trim() === {json.dumps(text)})"

    def check_now(self, browser, window_id):
        self.chrome(browser, f"{self.button('Check for updates')}.setAttribute('data-test', 'check')")
        self.click_until(browser, window_id, "[data-test=check]",
                         "(document.querySelector('.up-status')?.textContent || '').includes('is available')",
                         "the offered release")

    def start_copy(self, extra_env=None):
        environment = {**self.server.environment(), **(extra_env or {})}
        browser = Browser(self.display, self.home, executable=self.executable, extra_env=environment)
        self.browsers.append(browser)
        browser.wait_for_chrome()
        browser.wait_tabs_ready()
        return browser

    def mount_tmpfs(self):
        """A tmpfs of its own (a file system other than the home's), unmounted when the test ends."""
        folder = Path(tempfile.mkdtemp(prefix="qv-e2e-tmpfs-"))
        self.addCleanup(shutil.rmtree, folder, True)
        size = 3 * EXECUTABLE.stat().st_size + (64 << 20)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", str(folder)],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"mounting a tmpfs is not allowed here (it needs root): {mounted.stderr.strip()}")
        # Runs after tearDown has stopped every program started from it.
        self.addCleanup(unmount, folder)
        return folder

    def test_check_install_and_hand_over_to_the_new_version(self):
        self.install_and_hand_over()

    def test_an_install_works_with_the_program_and_the_data_folder_on_different_file_systems(self):
        mounted = self.mount_tmpfs()
        self.app = mounted / "app"
        self.executable = program_copy(EXECUTABLE, self.app / "quorvane", self.key)
        self.assertNotEqual(os.stat(self.app).st_dev, os.stat(self.home.root).st_dev)
        self.install_and_hand_over()
        self.assertEqual(sorted(path.name for path in self.app.iterdir()), ["quorvane"])

    def install_and_hand_over(self):
        digest = self.server.publish(self.key, NEXT_VERSION, self.next_build.read_bytes())
        browser = self.start_copy()
        self.assertEqual(browser.value("get_update_state")["currentVersion"], "1.0.0-preview.9")
        window_id = self.open_updates_card(browser)
        self.check_now(browser, window_id)
        status = self.chrome(browser, "document.querySelector('.up-status').textContent")
        self.assertIn(f"Version {NEXT_VERSION} is available", status)
        self.shot("update-available.png")

        self.chrome(browser, f"{self.button('Install ' + NEXT_VERSION)}.setAttribute('data-test', 'install')")
        self.click(browser, window_id, "[data-test=install]")
        self.assertEqual(browser.wait(60), 0)
        self.assertIn(f"/quorvane/linux-x86_64/preview/quorvane-{NEXT_VERSION}", self.server.requests)

        relaunched = Relaunched(self.display, self.home, self.executable)
        self.browsers.append(relaunched)
        relaunched.wait_for_chrome()
        state = relaunched.value("get_update_state")
        self.assertEqual(state["currentVersion"], NEXT_VERSION)
        self.assertEqual(relaunched.value("whats_new_state")["updated"], True)
        self.assertEqual(self.executable.read_bytes(), self.next_build.read_bytes())
        self.assertFalse((self.app / "quorvane.old").exists())
        updates = self.home.data / "updates"
        self.assertFalse((updates / "pending-update.json").exists())
        self.assertFalse((updates / f"quorvane-{NEXT_VERSION}.new").exists())
        policy = self.home.read_json("settings.json")["update"]
        self.assertEqual(policy["installed_version"], NEXT_VERSION)
        self.assertEqual(policy["installed_sha256"], digest)
        relaunched.value("create_tab", {"url": "quorvane//whatsnew"})
        self.wait_chrome(relaunched, "!!document.querySelector('.wn-card')", "the release notes")
        self.shot("update-relaunched-whats-new.png")
        self.assertEqual(relaunched.quit(), 0)

    def test_a_tampered_download_is_refused_and_the_program_stays(self):
        honest = self.next_build.read_bytes()
        tampered = honest[:-1] + bytes([honest[-1] ^ 1])
        self.server.publish(self.key, NEXT_VERSION, honest, served_artifact=tampered)
        before = self.executable.read_bytes()
        browser = self.start_copy()
        window_id = self.open_updates_card(browser)
        self.check_now(browser, window_id)
        self.chrome(browser, f"{self.button('Install ' + NEXT_VERSION)}.setAttribute('data-test', 'install')")
        self.click(browser, window_id, "[data-test=install]")
        error = self.wait_chrome(browser, "document.querySelector('.up-error')?.textContent", "the refusal")
        self.assertTrue(error.startswith("artifact digest mismatch: expected "), error)
        self.shot("update-tampered.png")
        self.assertIsNone(browser.process.poll())
        self.assertEqual(self.executable.read_bytes(), before)
        self.assertFalse((self.app / "quorvane.old").exists())
        self.assertFalse((self.home.data / "updates" / "pending-update.json").exists())
        self.assertEqual(browser.quit(), 0)

    def test_a_stalled_artifact_fails_within_its_time_out_and_shows_in_the_state(self):
        stall_seconds = 3
        self.server.publish(self.key, NEXT_VERSION, self.next_build.read_bytes(), trickle=True)
        before = self.executable.read_bytes()
        browser = self.start_copy({"QUORVANE_UPDATE_STALL_SECONDS": str(stall_seconds)})
        for attempt in range(2):
            started = time.monotonic()
            answer = browser.invoke("install_update")
            elapsed = time.monotonic() - started
            self.assertFalse(answer["ok"], answer)
            # Not "an update is already being installed": a failed attempt holds nothing.
            self.assertIn("did not arrive in time", answer["error"])
            self.assertLess(elapsed, stall_seconds + 10, f"attempt {attempt}")
            status = browser.value("get_update_state")["status"]
            self.assertEqual(status["kind"], "failed")
            self.assertEqual(status["problem"], "unreachable")
            self.assertTrue(status["detail"].startswith(f"could not download {self.server.base}/linux-x86_64/"), status)

        window_id = self.open_updates_card(browser)
        self.wait_chrome(browser, "(document.querySelector('.up-status')?.textContent || '').includes('could not download')",
                         "the failed download on the card")
        self.display.xdotool("windowactivate", "--sync", window_id)
        self.shot("update-stalled.png")
        self.assertIsNone(browser.process.poll())
        self.assertEqual(self.executable.read_bytes(), before)
        self.assertEqual(sorted(path.name for path in self.app.iterdir()), ["quorvane"])
        self.assertFalse((self.home.data / "updates" / "pending-update.json").exists())
        self.assertEqual(browser.quit(), 0)
