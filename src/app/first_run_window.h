// The first-run window "setup": a copy of the "main" configuration that carries the same chrome,
// which shows its first-run view. Its destruction marks setup complete and shows "main".
#pragma once

#include "platform/shell.h"

namespace qv::app {

platform::WindowConfig first_run_window_config();

// Creates "setup" and attaches its event handler; the shell's error when creation fails.
Status build_first_run_window(platform::Shell& shell);

}  // namespace qv::app
