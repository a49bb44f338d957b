/*
 * Passes an autofill change to the placed hook, skipping a missing or empty one.
 */
#include "store/open_tabs_autofill.h"

namespace qv::store {

void apply_autofill_to_open_web_views(platform::Shell& shell, bool enabled) {
  if (auto* hook = shell.try_state<OpenTabsAutofill>(); hook != nullptr && hook->apply) hook->apply(shell, enabled);
}

}  // namespace qv::store
