// What a window's content area shows: the active tab's web view, placed, shown and focused; every
// other web view hidden; and, under Memory Saver, the web views of idle background tabs closed. A
// discarded tab keeps its record and gets a fresh web view when it is shown again. There is no timer:
// the idle rule runs only when a strip is presented.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "platform/shell.h"
#include "util/result.h"
#include "util/url/url.h"

namespace qv::browser {

// How long a background tab must have been idle before Memory Saver closes its web view.
inline constexpr std::uint64_t kMemorySaverIdleMs = 600'000;
inline constexpr std::uint64_t kEnergySaverIdleMs = 300'000;  // with Energy Saver on as well

struct PresentationPlan {
  std::optional<std::string> active_label;  // the requested tab's web-view label; none when not in the strip
  std::optional<url::Url> active_address;   // its web address, when it shows a web page
  std::vector<std::string> hide;            // every other tab's web-view label, strip order
  std::vector<std::string> discard;         // those whose web views are closed now (each also in `hide`)
};

// Makes `tab_id` the active tab of `record` at `now` and decides which web views go. A background tab
// is discarded when Memory Saver is on and it is not pinned, not playing sound, not loading, not
// discarded already, shows a web page, and has been idle for at least the threshold (a last activation
// in the future counts as idle for 0 ms). Run under the windows lock.
PresentationPlan plan_presentation(BrowserWindow& record, std::string_view tab_id, std::uint64_t now, bool memory_saver,
                                   bool energy_saver);

// Makes the tab its window's active tab and shows it (see above), rebuilding a missing web view for a
// web page (muted when the tab is), then emits "tabs-changed" and saves the session. Failures:
// "unknown tab id" when no strip holds it (nothing changes); "window unavailable" when the web view
// must be rebuilt and the window is gone (the hides and discards already made stay; nothing is emitted
// or saved). A rebuild that fails otherwise is dropped: the window is still emitted and saved.
Status present_window_tabs(const BrowserParts& parts, std::string_view tab_id);

// Reorders the window's strip stably so that every pinned tab comes before every unpinned one.
void sort_tabs_pinned_first(BrowserState& state, std::string_view window_label);

}  // namespace qv::browser
