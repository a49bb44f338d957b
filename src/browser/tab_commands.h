// The tab lifecycle: creating, activating, focusing, closing and duplicating tabs. Every close goes
// through close_tabs, which settles the window the tab leaves in exactly one way: a window that lost
// its last tab gets a new tab at "quorvane//newtab" (a strip is never empty and closing never closes
// the window); a window that lost its active tab activates its last tab; any other just gets
// "tabs-changed" and a session save.
//
// Each operation looks strips up by label and tabs by identifier afresh in every step, so other
// commands may run between its steps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "platform/shell.h"
#include "util/result.h"

namespace qv::browser {

// "create_tab": opens `url` (the New Tab page when none is given; an empty text is kept as given) at
// the end of the calling window's strip, makes it active, and keeps `predecessor_visit` on it for the
// next visit the page records. An address of another program (mailto:, tel:, ...) opens no tab: it is
// handed to the system, and the answer is none. A registered window with minimal chrome fails with
// "this window does not take new tabs"; otherwise open_tab's failures.
Result<std::optional<BrowserTab>> create_tab(const BrowserParts& parts, std::string_view window_label,
                                             std::optional<std::string> url,
                                             std::optional<std::uint64_t> predecessor_visit);

// "activate_tab": the tab becomes its window's active tab and is shown ("unknown tab id",
// "window unavailable").
Status activate_tab(const BrowserParts& parts, std::string_view tab_id);

// "focus_tab": activates the tab and brings its window to the front.
Status focus_tab(const BrowserParts& parts, std::string_view tab_id);

// "focus_page": gives the keyboard back to the tab's page after the chrome borrowed it. Only the
// window's active tab with a web view takes it; answers whether it did ("unknown tab id").
Result<bool> focus_page(const BrowserParts& parts, std::string_view tab_id);

// Closes one tab: removes its record, records it as closed (windows that keep records), closes its web
// view, drops its page source, then settles the window (above). "unknown tab id: {}" when no strip
// holds it; a failure of the settling step is answered, but the tab stays closed.
Status close_tabs(const BrowserParts& parts, std::string_view tab_id);

// Closes every other tab of the tab's window, left to right, then activates the tab. Stops at the
// first failure, leaving the rest open.
Status close_tabs_except(const BrowserParts& parts, std::string_view tab_id);

// Closes the tabs right of the tab, left to right; stops at the first failure. Nothing to the right:
// nothing happens at all.
Status close_tabs_right_of(const BrowserParts& parts, std::string_view tab_id);

// Opens a copy of the tab's address right after it, active, with its pinned and muted flags (and
// nothing else of it); answers the copy.
Result<BrowserTab> clone_tab(const BrowserParts& parts, std::string_view tab_id);

}  // namespace qv::browser
