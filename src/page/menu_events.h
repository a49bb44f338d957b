// What a chosen native menu item does. The page and tab menus carry only identifiers; the one
// application-wide handler takes the context recorded with the menu and acts on the identifier.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"
#include "platform/shell.h"

namespace qv::page {

// The menu-event handler: takes (and so empties) the context of the menu of the window
// `window_label`, then performs the item `id` on it: page actions go to the context window's chrome
// as "shortcut", copy items write the clipboard, link and selection items open a tab or a window,
// "ctx-tab-…" items start the tab-menu action. Without a context it does nothing. Main thread; slow
// work goes to the worker pool.
void on_menu_event(const browser::BrowserParts& parts, const std::string& window_label, const std::string& id);

// Installs on_menu_event, working on `parts`, as the shell's menu-event handler. Main thread, once.
void install_menu_event_handler(const browser::BrowserParts& parts);

// Puts `text` on the system clipboard; nothing for none. A failure goes to the standard error.
// Main thread.
void write_clipboard_text(platform::Shell& shell, const std::optional<std::string>& text);

// The address of the tab `tab_id` in the strip of `window_label`, or none.
std::optional<std::string> tab_address(browser::BrowserState& state, std::string_view window_label,
                                       std::string_view tab_id);

}  // namespace qv::page
