/*
 * Decides what a window shows first and fills its strip. A ready report from the chrome takes the
 * answer of a restore begun early for that window, or else runs the decision itself: staged tabs,
 * then the saved session, then tabs already there, then one new tab. Staged tabs and the early
 * answer are removed from the shared state when taken, and an atomic flag lets the saved session
 * be tried once for the whole state. Off the main thread the decision runs as a blocking job.
 */
#include "browser/restore.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "browser/address.h"
#include "browser/presentation.h"
#include "browser/tab_view.h"
#include "browser/tabs.h"
#include "browser/windows.h"
#include "store/settings.h"
#include "util/damaged_file.h"
#include "util/environment.h"
#include "util/text.h"

namespace qv::browser {
namespace {

std::optional<std::vector<RestorableTab>> take_staged_tabs(BrowserState& state, std::string_view window_label) {
  return state.staged_tabs.with([&](std::vector<StagedTabs>& staged) -> std::optional<std::vector<RestorableTab>> {
    for (auto entry = staged.begin(); entry != staged.end(); ++entry) {
      if (entry->label != window_label) continue;
      // The tabs are moved out before the erase destroys their entry, and the immediate return
      // avoids using the invalidated iterator. A second call for this label finds nothing unless
      // tabs are staged again.
      auto tabs = std::move(entry->tabs);
      staged.erase(entry);
      return tabs;
    }
    return std::nullopt;
  });
}

// Restores "session.json": the first saved window into the calling window, every further one into a
// new normal window that opens them when its chrome is ready. True when anything was restored.
bool restore_saved_session(const BrowserParts& parts, std::string_view window_label) {
  auto& state = parts.state;
  auto text = read_profile_file(session_file_path(state));
  if (!text) return false;
  auto file = read_session_file(*text);
  if (!file) return false;

  std::vector<std::vector<RestorableTab>> windows;
  for (const auto& window : file->windows) {
    auto tabs = restorable_tabs(window.tabs);
    // A saved window with no usable tab is dropped, so the first one that has some goes to the
    // calling window.
    if (!tabs.empty()) windows.push_back(std::move(tabs));
  }
  // The file's own tab list counts only when no saved window gave a usable tab.
  if (windows.empty()) {
    auto tabs = restorable_tabs(file->tabs);
    if (!tabs.empty()) windows.push_back(std::move(tabs));
  }
  if (windows.empty()) return false;

  bool restored = restore_window_tabs(parts, window_label, windows.front());
  for (std::size_t i = 1; i < windows.size(); ++i) {
    // Staged before the window exists, so its chrome can never report ready without finding them.
    auto opened =
        open_browser_window(parts.window_parts(), OpenWindowRequest{.kind = WindowKind::Normal}, std::move(windows[i]));
    if (opened) restored = true;
  }
  return restored;
}

// The restore job's own steps: staged tabs, the saved session, the window's tabs, one new tab.
StartState decide_start(const BrowserParts& parts, std::string_view window_label) {
  auto& state = parts.state;
  // Staged tabs come before the session check, so a window opened for a saved window's tabs takes
  // those and leaves the one restore attempt alone. The answer is Staged even when none of them
  // could be opened.
  if (auto staged = take_staged_tabs(state, window_label)) {
    restore_window_tabs(parts, window_label, *staged);
    return StartState::Staged;
  }

  // The order of the tests matters: exchange returns the old value, so the first window to get
  // here spends the attempt even when the startup setting is not Restore. A later window then
  // skips the session, and restoring is set only when the first two tests pass.
  if (!state.restore_attempted.exchange(true) &&
      store::store_startup(parts.store) == store::StartupBehaviour::Restore && !state.restoring.exchange(true)) {
    bool restored = restore_saved_session(parts, window_label);
    state.restoring.store(false);
    if (restored) {
      emit_tabs_changed(parts.shell, state, window_label);
      return StartState::Restored;
    }
  }

  // A window that already has tabs, such as one whose chrome reports ready a second time, keeps
  // them and gets no extra new tab.
  if (!snapshot_window_tabs(state, window_label).empty()) return StartState::Existing;
  (void)open_tab(parts, window_label, kNewTabAddress);
  return StartState::Fresh;
}

// The answer of the restore begun early for this window, taken out of the state; none when there is none.
std::optional<std::shared_future<StartState>> take_early_restore(BrowserState& state, std::string_view window_label) {
  return state.early_restore.with(
      [&](std::optional<EarlyRestore>& early) -> std::optional<std::shared_future<StartState>> {
        if (!early || early->label != window_label) return std::nullopt;
        // The future is handed out of the lock, so the caller can wait on it without blocking
        // others that need this state.
        auto answer = std::move(early->answer);
        early.reset();
        return answer;
      });
}

bool early_restore_running(BrowserState& state, std::string_view window_label) {
  return state.early_restore.with([&](std::optional<EarlyRestore>& early) {
    // A wait of zero seconds only polls. A job dropped unrun also counts as ready, because its
    // broken promise stores an exception in the future.
    return early && early->label == window_label &&
           early->answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  });
}

StartState answer_of(const std::shared_future<StartState>& answer) {
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return StartState::Existing;  // the job was dropped unrun
  }
}

}  // namespace

std::string_view start_state_word(StartState state) {
  switch (state) {
    case StartState::Restored: return "restored";
    case StartState::Staged: return "staged";
    case StartState::Fresh: return "fresh";
    case StartState::Existing: return "existing";
  }
  return "existing";
}

std::vector<RestorableTab> restorable_tabs(const std::vector<SessionTab>& saved) {
  std::vector<RestorableTab> kept;
  for (const auto& tab : saved) {
    // The limit counts kept tabs, so entries filtered out below do not use up places.
    if (kept.size() == kRestoredTabsPerWindow) break;
    if (address_length_error(tab.url)) continue;
    ParsedAddress parsed = parse_address(tab.url);
    // Text that would be taken as a search, or as nothing, is not an address to reopen.
    if (std::holds_alternative<SearchAddress>(parsed) || std::holds_alternative<EmptyAddress>(parsed)) continue;
    // Only neighbours are compared: A, A, B, A is kept as A, B, A. The comparison is with the last
    // kept tab, so a rejected entry between two equal addresses does not separate them.
    if (!kept.empty() && kept.back().url == tab.url) continue;
    // The values are matched by position, and the four flags at the end are all bool, so swapping
    // two of them would still compile.
    kept.push_back(RestorableTab{tab.url, tab.title, tab.group_id, tab.group_name, tab.group_color, tab.active,
                                 tab.pinned, tab.muted, tab.group_collapsed});
  }
  return kept;
}

// A missing saved title leaves the tab's own title in place, while the group fields are
// overwritten even by none. An identifier no longer in the strip changes nothing.
void apply_restored_tab(std::vector<BrowserTab>& strip, std::string_view tab_id, const RestorableTab& entry) {
  for (auto& tab : strip) {
    if (tab.id != tab_id) continue;
    if (entry.title) tab.title = take_chars(*entry.title, kMaxTabTitleChars);
    tab.pinned = entry.pinned;
    tab.muted = entry.muted;
    tab.group_collapsed = entry.group_collapsed;
    tab.group_id = entry.group_id;
    tab.group_name = entry.group_name;
    tab.group_color = entry.group_color;
  }
}

bool restore_window_tabs(const BrowserParts& parts, std::string_view window_label,
                         const std::vector<RestorableTab>& tabs) {
  if (tabs.empty()) return false;
  auto& state = parts.state;
  // The last tab is the default and the first one marked active wins: five tabs with no mark give
  // position 4, and marks at 1 and 3 give 1.
  std::size_t active_position = tabs.size() - 1;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (tabs[i].active) {
      active_position = i;
      break;
    }
  }

  std::vector<std::string> opened_ids;
  std::vector<std::string> muted_ids;
  for (const auto& entry : tabs) {
    auto opened = open_tab(parts, window_label, entry.url);
    if (!opened) continue;
    // open_tab receives only the address, so the saved pin, mute and group values are put on the
    // new record afterwards, under a fresh lock.
    state.windows.with([&](std::vector<BrowserWindow>& windows) {
      apply_restored_tab(window_record(windows, window_label).tabs, opened->id, entry);
    });
    opened_ids.push_back(opened->id);
    if (entry.muted) muted_ids.push_back(opened->label);
  }
  if (opened_ids.empty()) return false;

  // Sorting waits until the tabs are open and their pins are set. The tab to present is named by
  // identifier, so moving it within the strip does not matter.
  sort_tabs_pinned_first(state, window_label);
  for (const auto& label : muted_ids) mute_content_view(parts.shell, label, true);
  const std::string& active = active_position < opened_ids.size() ? opened_ids[active_position] : opened_ids.back();
  (void)present_window_tabs(parts, active);
  return true;
}

StartState run_restore_job(const BrowserParts& parts, std::string_view window_label) {
  if (auto early = take_early_restore(parts.state, window_label)) return answer_of(*early);
  return decide_start(parts, window_label);
}

void begin_early_restore(const BrowserParts& parts, std::string_view window_label) {
  auto& state = parts.state;
  // This only reads the flag; decide_start in the job claims the attempt.
  if (state.restore_attempted.load()) return;
  auto promise = std::make_shared<std::promise<StartState>>();
  // The test and the store share one lock hold, so only one early restore can occupy the slot. The
  // future is stored before the job is posted, so a ready report from this window can find it
  // while the job is still queued.
  bool begun = state.early_restore.with([&](std::optional<EarlyRestore>& early) {
    if (early) return false;
    early = EarlyRestore{std::string(window_label), promise->get_future().share()};
    return true;
  });
  if (!begun) return;
  // The job owns the promise alone: a job dropped unrun breaks it, and the window's ready answers
  // "existing" instead of waiting.
  parts.shell.blocking_jobs().post([parts, promise = std::move(promise), label = std::string(window_label)] {
    // The label was copied because the caller's view may be gone by the time the job runs.
    promise->set_value(decide_start(parts, label));
  });
}

Result<StartState> browser_ui_ready(const BrowserParts& parts, std::string_view window_label) {
  platform::Shell& shell = parts.shell;
  // Checked first because naming an unknown label in later steps would create a window record for
  // it.
  if (!window_exists(shell, window_label)) return error("window not found");

  StartState answer = StartState::Existing;
  if (shell.is_main_thread()) {
    // The main thread never waits for a pool; there the job runs in place, and a restore begun early
    // that is still running is left to finish.
    if (!early_restore_running(parts.state, window_label)) answer = run_restore_job(parts, window_label);
  } else {
    auto promise = std::make_shared<std::promise<StartState>>();
    auto result = promise->get_future();
    shell.blocking_jobs().post(
        [parts, promise, label = std::string(window_label)] { promise->set_value(run_restore_job(parts, label)); });
    try {
      answer = result.get();
    } catch (const std::future_error&) {
      answer = StartState::Existing;
    }
  }
  // Sent for every answer, so the chrome gets the current strip even when it is told Existing
  // while an early restore is still running.
  emit_tabs_changed(shell, parts.state, window_label);
  return answer;
}

}  // namespace qv::browser
