/*
 * Builds a tab's context menu, shows it and carries out the chosen item. show_tab_menu gathers
 * facts about the tab, records which tab the menu is for and pops the menu up on the main thread.
 * The choice comes in separately through run_tab_menu_action, and perform turns its identifier
 * into a tab operation. The identifiers written in tab_menu_items and those tested in perform must
 * therefore stay the same. Tabs may change while the menu is open, so the operations get the tab's
 * id and not its position.
 */
#include "page/tab_context_menu.h"

#include <cstdio>
#include <limits>

#include "browser/main_thread.h"
#include "browser/tab_commands.h"
#include "browser/tab_marks.h"
#include "browser/tab_moves.h"
#include "util/text.h"

namespace qv::page {
namespace {

// These overloads drop the value of a result and keep its error, so that operations with different
// results all fit the one return type of perform.
Status as_status(const Result<browser::BrowserTab>& result) {
  if (!result) return error(result.error());
  return ok_status();
}

Status as_status(const Result<std::string>& result) {
  if (!result) return error(result.error());
  return ok_status();
}

Status as_status(const Result<bool>& result) {
  if (!result) return error(result.error());
  return ok_status();
}

// "ctx-tab-move-window": to the end of the next receiving window; silent when the tab or that window
// is gone.
Status move_to_next_window(const browser::BrowserParts& parts, const std::string& tab_id) {
  // Looked up when the item is chosen, not when the menu was shown, since the tab may have changed
  // windows meanwhile.
  auto window_label = browser::window_of_tab(parts.state, tab_id);
  if (!window_label) return ok_status();
  auto receiving = next_receiving_window(parts.state, *window_label);
  if (!receiving) return ok_status();
  // The greatest size_t lies beyond any tab count, so the receiving window's tabs need not be
  // counted first.
  return browser::transfer_tab(parts, tab_id, *receiving, std::numeric_limits<std::size_t>::max());
}

// The operation of a tab-menu item; none for an identifier that is not one.
std::optional<Status> perform(const browser::BrowserParts& parts, const std::string& id, const std::string& tab_id) {
  if (id == "ctx-tab-duplicate") return as_status(browser::clone_tab(parts, tab_id));
  if (id == "ctx-tab-pin") return browser::apply_tab_pinned(parts, tab_id, true);
  if (id == "ctx-tab-unpin") return browser::apply_tab_pinned(parts, tab_id, false);
  if (id == "ctx-tab-mute") return as_status(browser::apply_tab_muted(parts, tab_id, true));
  if (id == "ctx-tab-unmute") return as_status(browser::apply_tab_muted(parts, tab_id, false));
  // Creating and leaving a group share one function; the last argument tells them apart, and the
  // three empty values give no details of a group.
  if (id == "ctx-tab-new-group") return browser::apply_tab_group(parts, tab_id, {}, {}, {}, false);
  if (id == "ctx-tab-remove-group") return browser::apply_tab_group(parts, tab_id, {}, {}, {}, true);
  if (id == "ctx-tab-toggle-group") return browser::toggle_group_collapsed(parts, tab_id);
  if (id == "ctx-tab-close") return browser::close_tabs(parts, tab_id);
  if (id == "ctx-tab-close-others") return browser::close_tabs_except(parts, tab_id);
  if (id == "ctx-tab-close-right") return browser::close_tabs_right_of(parts, tab_id);
  if (id == "ctx-tab-new-window") return as_status(browser::detach_tab(parts, tab_id));
  if (id == "ctx-tab-move-window") return move_to_next_window(parts, tab_id);
  // Kept apart from a failed Status, so the caller can tell an unknown identifier from an
  // operation that went wrong.
  return std::nullopt;
}

}  // namespace

std::vector<platform::MenuItem> tab_menu_items(const TabMenuFacts& facts) {
  using platform::MenuItem;
  std::vector<MenuItem> items;
  items.push_back({"ctx-tab-duplicate", "Duplicate"});
  // Each of these pairs offers just the step away from the tab's present state, so a pinned tab
  // gets "Unpin tab" alone.
  items.push_back(facts.pinned ? MenuItem{"ctx-tab-unpin", "Unpin tab"} : MenuItem{"ctx-tab-pin", "Pin tab"});
  items.push_back(facts.muted ? MenuItem{"ctx-tab-unmute", "Unmute site"} : MenuItem{"ctx-tab-mute", "Mute site"});
  items.push_back(facts.grouped ? MenuItem{"ctx-tab-remove-group", "Remove from group"}
                                : MenuItem{"ctx-tab-new-group", "New tab group"});
  items.push_back({});
  if (facts.grouped) {
    items.push_back({"ctx-tab-toggle-group", facts.collapsed ? "Expand group" : "Collapse group"});
  }
  if (facts.others) items.push_back({"ctx-tab-close-others", "Close other tabs"});
  if (facts.right) items.push_back({"ctx-tab-close-right", "Close tabs to the right"});
  // Added whatever the facts are, so the two empty items never stand side by side. A lone tab with
  // no fact set gives eight entries: four at the top, an empty one, this one, another empty one
  // and "Close tab".
  items.push_back({"ctx-tab-new-window", "Move tab to new window"});
  if (facts.receiving_window) items.push_back({"ctx-tab-move-window", "Move tab to next window"});
  items.push_back({});
  items.push_back({"ctx-tab-close", "Close tab"});
  return items;
}

std::optional<std::string> next_receiving_window(browser::BrowserState& state, std::string_view window_label) {
  return state.window_manager.with([&](const browser::WindowManager& manager) -> std::optional<std::string> {
    for (const auto& window : manager.registered) {
      // The search runs from the front of the list each time. With windows A, B and C of one
      // profile in that order, A gives B, while B and C both give A.
      if (window.label == window_label) continue;
      if (browser::webviews_share_profile(manager, window_label, window.label)) return window.label;
    }
    return std::nullopt;
  });
}

Status show_tab_menu(const browser::BrowserParts& parts, std::string_view window_label, std::string_view tab_id) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  // All facts about the tab come from one access to the records, so they fit together.
  auto facts = state.windows.with([&](std::vector<browser::BrowserWindow>& windows) -> std::optional<TabMenuFacts> {
    const auto& tabs = browser::window_record(windows, window_label).tabs;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      if (tabs[i].id != tab_id) continue;
      TabMenuFacts found;
      found.pinned = tabs[i].pinned;
      found.muted = tabs[i].muted;
      found.grouped = tabs[i].group_id.has_value();
      found.collapsed = tabs[i].group_collapsed;
      found.others = tabs.size() > 1;
      // For the last of three tabs, i is 2 and 3 < 3 is false, so nothing lies to the right
      // although there are others.
      found.right = i + 1 < tabs.size();
      return found;
    }
    return std::nullopt;
  });
  if (!facts) return error("unknown tab id: " + cut_for_quote(tab_id));
  // Asked after the access to the windows has ended, so the window manager is not entered from
  // inside it.
  facts->receiving_window = next_receiving_window(state, window_label).has_value();

  const std::string label(window_label);
  browser::PageContextRequest context{label, std::string(tab_id), std::nullopt, std::nullopt};
  // The job refers to locals of this function, which holds only because the call waits until the
  // job is done.
  auto shown = browser::run_on_main_and_wait(shell, [&shell, &state, &label, &context, &facts]() -> Status {
    platform::Window* window = shell.window(label);
    if (window == nullptr) return error("no window labelled `" + cut_for_quote(label) + "`");
    // The context is recorded before the popup, so a choice made at once finds its own menu's context.
    state.menu_context.with([&](auto& contexts) { contexts.insert_or_assign(label, context); });
    return window->popup_menu(tab_menu_items(*facts));
  });
  // The outer result tells whether the job ran; the Status inside it tells whether the menu could
  // be shown.
  if (!shown) return error("window unavailable");
  return *shown;
}

void run_tab_menu_action(const browser::BrowserParts& parts, const std::string& id, const std::string& tab_id) {
  auto done = perform(parts, id, tab_id);
  // An identifier perform does not know is passed over silently; only an operation that was tried
  // and failed is printed.
  if (!done || done->ok()) return;
  std::fprintf(stderr, "quorvane: tab menu `%s` failed: %s\n", cut_for_quote(id).c_str(), done->error().c_str());
}

}  // namespace qv::page
