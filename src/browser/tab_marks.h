// The marks a tab carries besides its address (pinned, muted, tab group), its place within its own
// strip, and the flat list of every open tab for the chrome's tab search.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "platform/shell.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::browser {

// Sets the pinned flag; on a change the strip is re-sorted pinned first (a newly pinned tab ends the
// pinned block, an unpinned one starts the rest), then "tabs-changed" and a session save.
// "unknown tab id: {}" when no strip holds the tab. The active tab does not change.
Status apply_tab_pinned(const BrowserParts& parts, std::string_view tab_id, bool pinned);

// Mutes or unmutes the tab's web view (when it has one, even when the flag does not change) and keeps
// the flag, which a web view built later starts with. Answers the value. "unknown tab id: {}"; "unknown
// tab id" when the tab left its window meanwhile.
Result<bool> apply_tab_muted(const BrowserParts& parts, std::string_view tab_id, bool muted);

// Puts the tab into a group (identifier "group-<tab id>", name "Tab group", colour "blue" unless
// given) or, with `remove`, out of its group. Emits and saves only when something changed.
Status apply_tab_group(const BrowserParts& parts, std::string_view tab_id, std::optional<std::string> group_id,
                       std::optional<std::string> group_name, std::optional<std::string> group_color, bool remove);

// Gives every tab of the tab's group in its strip the opposite of the tab's collapsed flag.
Status toggle_group_collapsed(const BrowserParts& parts, std::string_view tab_id);

// Moves the tab at its position to `index` of the strip, which counts places as the chrome sees them
// before the move; a pinned tab stays among the pinned tabs and an unpinned one behind them. False when
// the strip does not hold the tab.
bool reorder_tab(std::vector<BrowserTab>& strip, std::string_view tab_id, std::size_t index);

// "move_tab": reorders within the tab's own strip, then "tabs-changed" and a session save.
Status move_tab_within(const BrowserParts& parts, std::string_view tab_id, std::size_t index);

// "get_open_tabs": every tab of every window record, in record and strip order, each with its window's
// label and position and whether that window counts as private (kinds from Incognito up).
Json get_open_tabs(BrowserState& state);

}  // namespace qv::browser
