/*
 * Finds, numbers, stages and forgets windows and tabs in the shared browser state. Each step works
 * inside one section's lock and hands out copies of labels and identifiers, so callers hold no
 * reference into the records once the lock is released. Forgetting a window visits several
 * sections in turn, so another thread can see it gone from one and still present in the next.
 */
#include "browser/browser_state.h"

#include <algorithm>

#include "browser/session.h"
#include "context/app_context.h"
#include "util/text.h"

namespace qv::browser {

BrowserState::BrowserState() : BrowserState(context::make_app_context().windows) {}

// The check handed to session_file_check tells whether a text reads as a session. Configured
// windows are fixed from here on, which is why they have no lock.
BrowserState::BrowserState(std::vector<platform::WindowConfig> configured_windows)
    : session_file_check([](std::string_view text) { return read_session_file(text).ok(); }),
      configured_windows_(std::move(configured_windows)) {}

BrowserWindow& window_record(std::vector<BrowserWindow>& windows, std::string_view label) {
  for (auto& window : windows) {
    if (window.label == label) return window;
  }
  // Appending may move the whole vector, so references to other records taken before this call can
  // dangle.
  BrowserWindow created;
  created.label = std::string(label);
  windows.push_back(std::move(created));
  return windows.back();
}

namespace {

std::string unknown_tab(std::string_view tab_id) { return "unknown tab id: " + cut_for_quote(tab_id); }

bool holds_tab(const BrowserWindow& window, std::string_view tab_id) {
  return std::any_of(window.tabs.begin(), window.tabs.end(), [&](const BrowserTab& tab) { return tab.id == tab_id; });
}

}  // namespace

Result<std::string> window_of_tab(BrowserState& state, std::string_view tab_id) {
  auto label = state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<std::string> {
    for (const auto& window : windows) {
      if (holds_tab(window, tab_id)) return window.label;
    }
    return std::nullopt;
  });
  if (!label) return error(unknown_tab(tab_id));
  return *label;
}

// Looks in one strip only: a tab held by another window is an unknown tab here, while
// window_of_tab would find it.
Result<std::string> tab_webview_of(BrowserState& state, std::string_view window_label, std::string_view tab_id) {
  auto label = state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<std::string> {
    for (const auto& tab : window_record(windows, window_label).tabs) {
      if (tab.id == tab_id) return tab.label;
    }
    return std::nullopt;
  });
  if (!label) return error(unknown_tab(tab_id));
  return *label;
}

std::string next_tab_id(BrowserState& state) {
  // Raising and reading the counter in one locked step keeps two threads from getting the same
  // number.
  std::uint64_t number = state.tab_counter.with([](std::uint64_t& counter) { return ++counter; });
  return "tab-" + std::to_string(number);
}

void stage_window_tabs(BrowserState& state, std::string_view label, std::vector<RestorableTab> tabs) {
  state.staged_tabs.with([&](std::vector<StagedTabs>& staged) {
    // Staging twice for one label adds a second entry and leaves the first as it was.
    staged.push_back(StagedTabs{std::string(label), std::move(tabs)});
  });
}

std::vector<std::string> forget_window(BrowserState& state, std::string_view label) {
  std::vector<std::string> tab_ids;
  std::vector<std::string> view_labels;
  // Identifiers and view labels are copied before the erase destroys the records; the page sources
  // below are found by those identifiers. An unknown label leaves both lists empty, and the later
  // steps still run.
  state.windows.with([&](std::vector<BrowserWindow>& windows) {
    for (const auto& window : windows) {
      if (window.label != label) continue;
      for (const auto& tab : window.tabs) {
        tab_ids.push_back(tab.id);
        view_labels.push_back(tab.label);
      }
    }
    std::erase_if(windows, [&](const BrowserWindow& window) { return window.label == label; });
  });
  state.staged_tabs.with([&](std::vector<StagedTabs>& staged) {
    std::erase_if(staged, [&](const StagedTabs& entry) { return entry.label == label; });
  });
  // A view-source tab's text would otherwise stay in memory for the rest of the process.
  if (!tab_ids.empty()) {
    state.page_sources.with([&](auto& sources) {
      for (const auto& id : tab_ids) sources.erase(id);
    });
  }
  state.window_manager.with([&](WindowManager& manager) { manager.forget_window(label); });
  return view_labels;
}

bool window_is_private(BrowserState& state, std::string_view label) {
  // The answer holds for the moment of the call: once the lock is released, forget_window on
  // another thread can change it.
  return state.window_manager.with([&](const WindowManager& manager) { return manager.window_is_private(label); });
}

bool tab_keeps_records(BrowserState& state, std::string_view label) {
  return state.window_manager.with([&](const WindowManager& manager) { return manager.keeps_records(label); });
}

platform::ContentStorage content_storage_for_window(BrowserState& state, std::string_view label) {
  return state.window_manager.with([&](const WindowManager& manager) { return manager.content_storage(label); });
}

}  // namespace qv::browser
