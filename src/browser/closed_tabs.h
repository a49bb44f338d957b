// The recently closed tabs: the newest 25 tabs closed in windows that keep records, kept in the
// store's closed-tabs section and "closed.json" across restarts, listed by get_closed_tabs and
// brought back, newest first, by reopen_tab.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "platform/shell.h"
#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::browser {

inline constexpr std::size_t kClosedTabsKept = 25;

// Records a tab just removed from the strip of `window_label`, where it stood at `index`, and writes
// "closed.json": only for a window that keeps records (registered, not private, known profile). The
// oldest entries go once more than 25 are kept. Never fails.
void record_closed_tab(const BrowserParts& parts, std::string_view window_label, const BrowserTab& tab,
                       std::uint64_t index);

// Every entry, oldest first, each as "closed.json" holds it.
Json get_closed_tabs(store::Store& store);

// Takes the newest entry and opens it in `window_label` at its old place (bounded by the strip), with
// its pinned flag (among the pinned tabs) and its favicon; "tabs-changed" and a session save follow.
// Answers the reopened tab, or none when the list was empty (the file is written all the same).
// When the tab cannot be opened the entry goes back where it was and the failure is answered.
Result<std::optional<BrowserTab>> reopen_tab(const BrowserParts& parts, std::string_view window_label);

}  // namespace qv::browser
