// Tabs changing windows: into another open window (by command or by a drag between two strips) and
// into a window of their own. A tab does not travel with its web view: its record leaves the source
// strip, its web view closes, and the target opens a new tab (new identifier, new web view) that takes
// over the address, the title and the pinned and muted flags. History, favicon and group stay behind.
//
// The drag record: the window a drag starts from keeps the dragged tab in its strip record's
// `pending_drag`; any window's chrome asks for it when the drag enters its strip and drops it there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "browser/windows.h"
#include "platform/shell.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::browser {

// Whether a tab may move between the two registered windows: both registered, of the same session,
// and both private or both not (a profile that is not found counts as not private). Call under the
// window manager's lock.
bool webviews_share_profile(const WindowManager& manager, std::string_view first, std::string_view second);

// The new window a tab detached from `source_label` opens in: the source's session and profile, opened
// from the tab, full chrome, Incognito when that profile is private and Normal otherwise, whatever the
// source's own kind. "the window manager has no profile yet" when the source is not registered.
Result<OpenWindowRequest> new_window_kind_for(const WindowManager& manager, std::string_view source_label,
                                              std::string_view tab_id);

// "move_tab_to_window": moves the tab into the window `target_label` at `index` (counted in the target
// strip). Into its own window this is move_tab_within. Refusals, before the tab is touched: "unknown
// tab id: {}", "no window labelled `{}`", "`{target}` cannot receive a tab from `{source}`: a
// different profile, or one of them is private". The source is settled as a close settles it; the
// arrived tab is active in the target, placed at the index but never in front of the target's pinned
// tabs (a pinned one ends the pinned block), muted again when it was, and the target gets the focus.
// When opening it in the target fails, the tab goes back to its place in the source strip.
Status transfer_tab(const BrowserParts& parts, std::string_view tab_id, std::string_view target_label,
                    std::size_t index);

// "move_tab_to_new_window": moves the tab into a new window (see new_window_kind_for), which shows it
// when its chrome is ready. Answers the new window's label. When the window cannot be opened, the tab
// goes back to its place in the source strip. `corner`: where the new window's top-left corner goes.
Result<std::string> detach_tab(const BrowserParts& parts, std::string_view tab_id,
                               std::optional<platform::ScreenPoint> corner = std::nullopt);

// The corner of a window whose first tab lies under a pointer at `at` (never off the screen's edge).
platform::ScreenPoint window_corner_for_tab_at(platform::ScreenPoint at);

// A drag in progress as a window's chrome sees it.
struct PendingTabDrag {
  std::string tab_id;
  std::string source_window;
  std::string title;  // "" when the source strip no longer holds the tab
  bool acceptable = false;
};
// {"tabId","sourceWindow","title","acceptable"}.
Json pending_tab_drag_json(const PendingTabDrag& drag);

// The first window (in record order) with a drag in progress, seen from the window `asking_label`.
std::optional<PendingTabDrag> find_pending_drag(BrowserState& state, std::string_view asking_label);

// "begin_tab_drag": records the drag of `tab_id` on the window, replacing an earlier one; a tab the
// window's strip does not hold changes nothing.
void begin_tab_drag(BrowserState& state, std::string_view window_label, std::string_view tab_id);
// "end_tab_drag": forgets the window's drag.
void end_tab_drag(BrowserState& state, std::string_view window_label);
// "end_tab_drag" as the window's chrome sends it: forgets the window's drag, and a drag that ends while
// the button is still held was cancelled (Escape), so the release that follows carries no tab and its
// watch goes. Main thread.
void end_tab_drag(const BrowserParts& parts, std::string_view window_label);

// Follows the drag of `tab_id` that the window's strip began to the button's release. Let go outside
// every window of the program (on the desktop), the drag ends and the tab goes into a new window
// there, while the window still holds the tab and has begun no other drag since. Let go over a window
// of the program, the chromes settle the drag; over another window's strip, a drop that has not
// reached that window's chrome a moment later is made here. Escape pressed before the release calls the
// drag off: it ends, and the tab stays. Main thread.
void watch_tab_drag_release(const BrowserParts& parts, std::string_view window_label, std::string_view tab_id);

// "drop_tab_into_window": moves the pending drag's tab into the window at `index`. False when no drag
// is pending or it comes from this window itself; "a tab cannot move from `{source}` into `{target}`:
// a different profile, or one of them is private" when it may not come here; else transfer_tab's answer.
Result<bool> drop_tab_into_window(const BrowserParts& parts, std::string_view window_label, std::size_t index);
// The same with the drag as it was seen when the call arrived (find_pending_drag): the source's drag
// end, which follows the drop at once, may have cleared the record by the time the move runs.
Result<bool> drop_tab_into_window(const BrowserParts& parts, std::string_view window_label, std::size_t index,
                                  const std::optional<PendingTabDrag>& drag);

}  // namespace qv::browser
