// The one place where a settings change reaches into open tabs. Open tabs belong to the browser layer
// above the store, so that layer places the hook that does it as managed state when the application
// starts.
#pragma once

#include <functional>

#include "platform/shell.h"

namespace qv::store {

struct OpenTabsAutofill {
  // Tells every open tab that autofill was turned on or off.
  std::function<void(platform::Shell& shell, bool enabled)> apply;
};

// Runs the placed hook; without one there are no tabs to reach, and it does nothing. Called on the main
// thread, with no store lock held.
void apply_autofill_to_open_web_views(platform::Shell& shell, bool enabled);

}  // namespace qv::store
