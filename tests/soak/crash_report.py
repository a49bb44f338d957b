"""What is left of a run the kernel ended with a signal: its core and a backtrace of every thread."""

import resource
import signal
import subprocess
from pathlib import Path


# A desktop session's usual limit on open files: a program that leaks them runs out here as it would there.
DESKTOP_OPEN_FILES = 1024


def use_desktop_limits():
    """Raises this process's core limit and sets a desktop's open-file limit; every program it starts
    inherits both. The core lands where the machine's core pattern puts it; with the plain pattern
    "core" that is the program's folder."""
    _, hard = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = DESKTOP_OPEN_FILES if hard == resource.RLIM_INFINITY else min(DESKTOP_OPEN_FILES, hard)
    resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))


def core_pattern():
    try:
        return Path("/proc/sys/kernel/core_pattern").read_text().strip()
    except OSError:
        return "?"


def signal_name(code):
    try:
        return signal.Signals(-code).name
    except ValueError:
        return f"signal {-code}"


def find_core(folder, pid):
    """The core the program with `pid` left in `folder`, if the machine wrote one there."""
    candidates = [path for path in Path(folder).glob("core*") if path.is_file()]
    exact = [path for path in candidates if path.name == f"core.{pid}"]
    if exact:
        return exact[0]
    return max(candidates, key=lambda path: path.stat().st_mtime, default=None)


def backtrace(executable, core):
    """Every thread's stack in the core, as gdb reads it."""
    run = subprocess.run(["gdb", "-batch", "-nx", "-ex", "set pagination off", "-ex", "thread apply all bt",
                          str(executable), str(core)], capture_output=True, text=True, timeout=300)
    return run.stdout + run.stderr


def report(executable, folder, pid, code):
    """A text telling how the run ended by a signal, with the core's place and its backtrace."""
    lines = [f"the program (pid {pid}) was killed by {signal_name(code)}"]
    core = find_core(folder, pid)
    if core is None:
        lines.append(f"no core was written (core pattern {core_pattern()!r})")
        return "\n".join(lines)
    lines.append(f"core kept at {core}")
    lines.append(backtrace(executable, core))
    return "\n".join(lines)
