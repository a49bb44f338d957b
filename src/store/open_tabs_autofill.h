// The one place where a settings change reaches into open tabs.
#pragma once

#include "platform/shell.h"

namespace qv::store {

// Tells every open tab that autofill was turned on or off. The tab layer fills this in: it copies every
// tab label under the BrowserState windows lock, runs
// "window.__quorvaneSetAutofill && window.__quorvaneSetAutofill(true|false);" in each tab's content web
// view that exists (failures ignored), empties each tab's detected-field list under the lock, and emits
// "tabs-changed" to a tab's window when its list was not empty. Until windows carry tabs there is no tab
// to reach, and it does nothing. Called on the main thread, with no store lock held.
void apply_autofill_to_open_web_views(platform::Shell& shell, bool enabled);

}  // namespace qv::store
