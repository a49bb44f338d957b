// Autofill turned on or off, carried to the tabs that are open.
#pragma once

#include "browser/browser_state.h"
#include "platform/shell.h"

namespace qv::browser {

// Copies every tab label under the windows lock of `state`, runs
// "window.__quorvaneSetAutofill && window.__quorvaneSetAutofill(true|false);" in each tab's content web
// view that exists (failures ignored), empties each tab's detected-field list under the lock, and emits
// "tabs-changed" to a tab's window when its list was not empty. Main thread, no store lock held.
void apply_autofill_to_open_tabs(platform::Shell& shell, BrowserState& state, bool enabled);

}  // namespace qv::browser
