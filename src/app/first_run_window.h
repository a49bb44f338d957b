// The first-run window "setup": a copy of the "main" configuration that carries the same chrome,
// which shows its first-run view. Its destruction marks setup complete and shows "main".
#pragma once

#include <string_view>

#include "platform/shell.h"
#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::app {

platform::WindowConfig first_run_window_config();

// Creates "setup" and attaches its event handler, which marks setup complete in `store`; the shell's error
// when creation fails.
Status build_first_run_window(platform::Shell& shell, store::Store& store);

// "complete_bui" from the chrome of `calling_window` (the first-run window "setup"): marks setup complete
// and saves, emits "bui-completed" to every web view, hides the calling window, shows and focuses "main"
// ("main window is unavailable" when it does not exist; the caller stays hidden), then asks the calling
// window to close and answers null. A failed window step answers the shell's text; earlier steps stay
// done. Called from "main" itself, it never hides or closes "main".
Result<Json> complete_bui(platform::Shell& shell, store::Store& store, std::string_view calling_window);

// The first-run window's close handling, for its Destroyed event: marks setup complete (saving again),
// emits "bui-completed", then shows and focuses "main". Failures are ignored.
void on_setup_window_destroyed(platform::Shell& shell, store::Store& store);

}  // namespace qv::app
