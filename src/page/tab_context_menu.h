// The native menu of a tab, opened by a right-click on the tab strip, and the tab operations its
// items start.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "util/result.h"

namespace qv::page {

// What the menu shows depends on: the tab's marks and its place in the strip, and whether another
// window could take it.
struct TabMenuFacts {
  bool pinned = false;
  bool muted = false;
  bool grouped = false;
  bool collapsed = false;
  bool others = false;            // the strip holds more than this tab
  bool right = false;             // the tab is not the strip's last
  bool receiving_window = false;  // "Move tab to next window" has somewhere to go
};

// The items of the tab menu for those facts, in order; an empty identifier is a separator.
std::vector<platform::MenuItem> tab_menu_items(const TabMenuFacts& facts);

// The first registered window other than `window_label` that may receive its tabs (same session, same
// privacy), in registration order; none when there is no such window.
std::optional<std::string> next_receiving_window(browser::BrowserState& state, std::string_view window_label);

// "show_tab_menu": builds the menu for the tab of the calling window's strip, records the menu context
// and pops the menu up at the pointer. "unknown tab id: {}" when the calling window's strip does not
// hold the tab; "no window labelled `{}`" when the window is gone; else the shell's failure (the context
// is kept when only the popup failed).
Status show_tab_menu(const browser::BrowserParts& parts, std::string_view window_label, std::string_view tab_id);

// Performs the tab-menu item `id` ("ctx-tab-…") on the tab `tab_id` as it stands now. Call from a
// worker; failures go to the standard error.
void run_tab_menu_action(const browser::BrowserParts& parts, const std::string& id, const std::string& tab_id);

}  // namespace qv::page
