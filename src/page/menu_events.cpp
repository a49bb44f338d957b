/*
 * Turns the identifier of a chosen menu item into its action, using the page context stored under
 * the window's label when the menu was shown. The context is taken out of the shared map first;
 * then tab items, chrome shortcuts and the remaining items are tried in that order. Clipboard
 * writes happen directly in the handler, while opening a tab or a window is posted to the worker
 * pool with its own copies of the strings. Failures of that work end as log lines, since no caller
 * waits for them.
 */
#include "page/menu_events.h"

#include <array>
#include <utility>
#include <vector>

#include "browser/address.h"
#include "browser/tabs.h"
#include "browser/windows.h"
#include "page/tab_context_menu.h"
#include "store/settings.h"
#include "store/store.h"
#include "util/log.h"

namespace qv::page {
namespace {

// Page actions the chrome carries out as it does their keyboard shortcuts.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kShortcutItems{{
    {"ctx-back", "back"},
    {"ctx-forward", "forward"},
    {"ctx-reload", "reload"},
    {"ctx-print", "print"},
    {"ctx-devtools", "devtools"},
    {"ctx-save-page", "save-page"},
    {"ctx-view-source", "view-source"},
}};

// An identifier with this prefix goes whole to run_tab_menu_action, so no page item may start with
// it: it would never reach the comparisons further down.
constexpr std::string_view kTabItemPrefix = "ctx-tab-";

// The strings are taken by value and moved into the task, because the menu event is over by the
// time a worker opens the tab.
void open_tab_from_menu(const browser::BrowserParts& parts, std::string window_label, std::string address) {
  parts.shell.workers().post([parts, window_label = std::move(window_label), address = std::move(address)] {
    if (auto opened = browser::open_tab(parts, window_label, address); !opened) {
      log_line("quorvane: could not open a tab: " + opened.error());
    }
  });
}

// A new window of the same session and profile as the context's window, opened from its tab:
// private when that profile is private.
Result<browser::OpenWindowRequest> link_window_request(browser::BrowserState& state,
                                                       const browser::PageContextRequest& context) {
  // The request copies what it needs inside the callback, so that no pointer into the manager's
  // records is used after it ends.
  return state.window_manager.with([&](browser::WindowManager& manager) -> Result<browser::OpenWindowRequest> {
    const browser::RegisteredWindow* window = manager.find_window(context.window_label);
    if (window == nullptr) return error("NotInitialised");
    browser::OpenWindowRequest request;
    request.session = window->session;
    request.profile = window->profile;
    request.opener = browser::WindowOpener{window->label, window->number};
    const browser::Profile* profile = manager.find_profile(window->profile);
    request.kind = profile != nullptr && profile->is_private ? browser::WindowKind::Incognito
                                                             : browser::WindowKind::Normal;
    return request;
  });
}

// The request is built before anything is posted, so session, profile and opener are those of the
// moment of the choice, even if the opener closes before the worker gets to it. The new window
// starts with one tab, the link, already active.
void open_link_window(const browser::BrowserParts& parts, const browser::PageContextRequest& context,
                      std::string link) {
  platform::Shell& shell = parts.shell;
  auto request = link_window_request(parts.state, context);
  if (!request) {
    log_line("quorvane: could not place a window for a link: " + request.error());
    return;
  }
  browser::RestorableTab tab;
  tab.url = std::move(link);
  tab.active = true;
  shell.workers().post([windows = parts.window_parts(), request = std::move(*request), tab = std::move(tab)] {
    if (auto opened = browser::open_browser_window(windows, request, {tab}); !opened) {
      log_line("quorvane: could not open a window for a link: " + opened.error());
    }
  });
}

// Reads `context.text` unchecked, so the caller must have made sure that it is there. A selection
// for which search_url gives no address opens nothing.
void search_selection(const browser::BrowserParts& parts, const browser::PageContextRequest& context) {
  auto engine = store::store_search_engine(parts.store);
  auto address = browser::search_url(*context.text, engine);
  if (!address) return;
  open_tab_from_menu(parts, context.window_label, address->href());
}

// The menu offered this item on the shape of the text alone; here the selection is parsed in
// earnest. It ends quietly when the text resolves to no target or the target has no web address.
// As above, `context.text` must be present.
void open_selection(const browser::BrowserParts& parts, const browser::PageContextRequest& context) {
  auto engine = store::store_search_engine(parts.store);
  auto target = browser::resolve_address(browser::parse_address(*context.text), engine);
  if (!target) return;
  auto address = browser::web_address_of(*target);
  if (!address) return;
  open_tab_from_menu(parts, context.window_label, address->href());
}

}  // namespace

void on_menu_event(const browser::BrowserParts& parts, const std::string& window_label, const std::string& id) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  // Finding and erasing happen in one callback, so a second event for the same window finds
  // nothing and stops below. The context is moved out before the erase, which destroys the entry.
  auto taken = state.menu_context.with([&](auto& contexts) -> std::optional<browser::PageContextRequest> {
    auto found = contexts.find(window_label);
    if (found == contexts.end()) return std::nullopt;
    auto context = std::move(found->second);
    contexts.erase(found);
    return context;
  });
  if (!taken) return;
  browser::PageContextRequest context = std::move(*taken);

  if (id.size() >= kTabItemPrefix.size() && id.starts_with(kTabItemPrefix)) {
    shell.workers().post([parts, id, tab = std::move(context.tab_label)] { run_tab_menu_action(parts, id, tab); });
    return;
  }
  // The chrome gets the action's name, not the menu identifier: "ctx-save-page" arrives there as
  // "save-page".
  for (const auto& [item, action] : kShortcutItems) {
    if (id == item) {
      shell.emit_to(context.window_label, "shortcut", Json(std::string(action)));
      return;
    }
  }
  if (id == "ctx-copy") {
    write_clipboard_text(shell, context.text);
  } else if (id == "ctx-copy-link") {
    write_clipboard_text(shell, context.link);
  } else if (id == "ctx-copy-page-url") {
    // The address is read now, not when the menu opened, so a tab that has navigated since gives
    // its new one. For a tab no longer in the strip there is none, and the clipboard keeps its
    // content.
    write_clipboard_text(shell, tab_address(state, context.window_label, context.tab_label));
  } else if (id == "ctx-search") {
    if (context.text) search_selection(parts, context);
  } else if (id == "ctx-open-selection") {
    if (context.text) open_selection(parts, context);
  } else if (id == "ctx-open-link-tab") {
    if (context.link) open_tab_from_menu(parts, context.window_label, *context.link);
  } else if (id == "ctx-open-link-window") {
    if (context.link) open_link_window(parts, context, *context.link);
  }
}

// The handler holds its own copy of `parts`, but that copy only refers to the shell, the state and
// the store, which must therefore outlive the handler.
void install_menu_event_handler(const browser::BrowserParts& parts) {
  parts.shell.set_menu_event_handler(
      [parts](const std::string& window_label, const std::string& id) { on_menu_event(parts, window_label, id); });
}

void write_clipboard_text(platform::Shell& shell, const std::optional<std::string>& text) {
  if (!text) return;
  if (auto written = shell.write_clipboard_text(*text); !written) {
    log_line("quorvane: could not write to the clipboard: " + written.error());
  }
}

std::optional<std::string> tab_address(browser::BrowserState& state, std::string_view window_label,
                                       std::string_view tab_id) {
  return state.windows.with([&](std::vector<browser::BrowserWindow>& windows) -> std::optional<std::string> {
    for (const browser::BrowserTab& tab : browser::window_record(windows, window_label).tabs) {
      if (tab.id == tab_id) return tab.url;
    }
    return std::nullopt;
  });
}

}  // namespace qv::page
