"""The open-file limit of a desktop session, for the programs a soak starts."""

import resource

# A desktop session's usual limit on open files: a program that leaks them runs out here as it would there.
DESKTOP_OPEN_FILES = 1024


def use_desktop_limits():
    """Sets this process's open-file limit to a desktop's; every program it starts inherits it."""
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = DESKTOP_OPEN_FILES if hard == resource.RLIM_INFINITY else min(DESKTOP_OPEN_FILES, hard)
    resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
