/*
 * Carries out tab commands as chains of short steps that take the windows lock afresh and call the
 * shell outside it. A command that names a tab first asks for the label of the tab's window, then
 * works on that window's strip. Opening and presenting are left to open_tab and
 * present_window_tabs. Closing several tabs means listing their identifiers first and then sending
 * each through close_tabs, so the strip is settled again after every single close.
 */
#include "browser/tab_commands.h"

#include <algorithm>

#include "browser/address.h"
#include "browser/closed_tabs.h"
#include "browser/main_thread.h"
#include "browser/presentation.h"
#include "browser/schemes.h"
#include "browser/session.h"
#include "browser/tab_view.h"
#include "browser/tabs.h"
#include "permissions/permission_requests.h"

namespace qv::browser {
namespace {

// What close_tabs still needs once the record has left the strip: the tab for its labels and the
// closed-tab record, its former place, and whether the window lost its active tab.
struct RemovedTab {
  BrowserTab tab;
  std::uint64_t index = 0;
  bool was_active = false;
};

// Search, notes and erase share one lock, so when two closes race for the same tab the second
// finds nothing and gets an empty answer. The index is the place before the erase: removing b from
// a, b, c gives 1.
std::optional<RemovedTab> remove_tab(BrowserState& state, std::string_view window_label, std::string_view tab_id) {
  return state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<RemovedTab> {
    auto& record = window_record(windows, window_label);
    auto found =
        std::find_if(record.tabs.begin(), record.tabs.end(), [&](const BrowserTab& tab) { return tab.id == tab_id; });
    if (found == record.tabs.end()) return std::nullopt;
    RemovedTab removed;
    removed.index = static_cast<std::uint64_t>(found - record.tabs.begin());
    removed.was_active = record.active_tab == tab_id;
    removed.tab = std::move(*found);
    record.tabs.erase(found);
    // Cleared so that the record does not name a tab it no longer holds while close_tabs has yet
    // to present another.
    if (removed.was_active) record.active_tab.reset();
    return removed;
  });
}

// The identifiers of the strip's tabs that `keep` selects, in strip order.
template <class Keep>
std::vector<std::string> tab_ids(BrowserState& state, std::string_view window_label, Keep keep) {
  // The identifiers are copied out because callers act on them after the lock is released, when
  // references into the strip could dangle. `keep` gets the whole strip and an index, so it can
  // select by position as well as by tab.
  return state.windows.with([&](std::vector<BrowserWindow>& windows) {
    std::vector<std::string> ids;
    const auto& tabs = window_record(windows, window_label).tabs;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      if (keep(tabs, i)) ids.push_back(tabs[i].id);
    }
    return ids;
  });
}

// A listed tab that something else closed before its turn makes close_tabs fail, and that ends the
// loop like any other failure.
Status close_each(const BrowserParts& parts, const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    if (auto closed = close_tabs(parts, id); !closed) return closed;
  }
  return ok_status();
}

}  // namespace

Result<std::optional<BrowserTab>> create_tab(const BrowserParts& parts, std::string_view window_label,
                                             std::optional<std::string> url,
                                             std::optional<std::uint64_t> predecessor_visit) {
  auto& state = parts.state;
  // A window the manager does not know is not refused: the search gives null and the test is
  // false.
  bool refuses_tabs = state.window_manager.with([&](const WindowManager& manager) {
    const RegisteredWindow* window = manager.find_window(window_label);
    return window != nullptr && window->minimal_chrome;
  });
  if (refuses_tabs) return error("this window does not take new tabs");

  // The length is checked before parsing. An address that fails the check is not tried as one for
  // another program and goes on to open_tab.
  if (url && !address_length_error(*url)) {
    if (auto other_program = system_address_of(parse_address(*url))) {
      open_with_system(parts.shell, std::move(*other_program));
      return std::optional<BrowserTab>();
    }
  }
  auto tab = open_tab(parts, window_label, url ? *url : std::string(kNewTabAddress));
  if (!tab) return error(tab.error());
  // The predecessor is set in a second step, so the tab is sought again by identifier; if it has
  // been closed meanwhile, nothing matches. The answer is a separate copy of the tab and needs the
  // value too.
  if (predecessor_visit) {
    state.windows.with([&](std::vector<BrowserWindow>& windows) {
      for (auto& candidate : window_record(windows, window_label).tabs) {
        if (candidate.id == tab->id) candidate.predecessor_visit = predecessor_visit;
      }
    });
    tab->predecessor_visit = predecessor_visit;
  }
  return std::optional<BrowserTab>(std::move(*tab));
}

Status activate_tab(const BrowserParts& parts, std::string_view tab_id) { return present_window_tabs(parts, tab_id); }

Status focus_tab(const BrowserParts& parts, std::string_view tab_id) {
  platform::Shell& shell = parts.shell;
  auto window_label = window_of_tab(parts.state, tab_id);
  if (!window_label) return error(window_label.error());
  // The tab is presented before the window is shown, and a failure here leaves the window where it
  // is.
  if (auto presented = present_window_tabs(parts, tab_id); !presented) return presented;
  run_on_main_and_wait(shell, [&shell, label = *window_label] {
    // Showing presents the window: it comes back from minimised, to the front, with the focus.
    if (platform::Window* window = shell.window(label)) (void)window->show();
    return true;
  });
  return ok_status();
}

Result<bool> focus_page(const BrowserParts& parts, std::string_view tab_id) {
  platform::Shell& shell = parts.shell;
  auto window_label = window_of_tab(parts.state, tab_id);
  if (!window_label) return error(window_label.error());
  auto taken =
      run_on_main_and_wait(shell, [&shell, &state = parts.state, window = *window_label, tab = std::string(tab_id)] {
        // The tab may have left the front since the chrome asked: a page in the background never takes keys.
        bool active = state.windows.with([&](std::vector<BrowserWindow>& windows) {
          for (const auto& record : windows) {
            if (record.label == window) return record.active_tab == tab;
          }
          return false;
        });
        platform::ContentView* view = active ? shell.content_view(tab) : nullptr;
        if (view == nullptr || !view->is_visible()) return false;
        view->focus();
        return true;
      });
  // No answer from the main thread counts as the page not having taken the keyboard.
  return taken.value_or(false);
}

// The record leaves the strip first, so commands running in between no longer find the tab; the
// later steps use the removed copy. What is settled at the end depends on the strip as it is then,
// not as it was at the start.
Status close_tabs(const BrowserParts& parts, std::string_view tab_id) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error(window_label.error());

  auto removed = remove_tab(state, *window_label, tab_id);
  // The tab was found a moment ago, but another close may have taken it before the lock was gained
  // again.
  if (!removed) return error("unknown tab id");

  record_closed_tab(parts, *window_label, removed->tab, removed->index);
  close_content_view(shell, removed->tab.label);
  permissions::deny_pending_permissions(shell, parts.permissions, removed->tab.label);
  // Page sources are keyed by the tab's identifier, while its view and its permission requests go
  // by its label.
  state.page_sources.with([&](auto& sources) { sources.erase(removed->tab.id); });

  // Read afresh, so a tab opened since the removal counts and spares the window a new one.
  auto remaining = tab_ids(state, *window_label, [](const auto&, std::size_t) { return true; });
  if (remaining.empty()) {
    auto opened = open_tab(parts, *window_label, kNewTabAddress);
    if (!opened) return error(opened.error());
    return ok_status();
  }
  // Closing active b in a, b, c presents c; closing a while b is active leaves b in front and goes
  // on to the event and the save below.
  if (removed->was_active) return present_window_tabs(parts, remaining.back());
  emit_tabs_changed(shell, state, *window_label);
  save_session(state);
  return ok_status();
}

Status close_tabs_except(const BrowserParts& parts, std::string_view tab_id) {
  auto& state = parts.state;
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error(window_label.error());
  // Listed once, before the first close: a tab opened while the loop runs is not in the list and
  // stays open.
  auto others = tab_ids(state, *window_label,
                        [&](const std::vector<BrowserTab>& tabs, std::size_t i) { return tabs[i].id != tab_id; });
  if (auto closed = close_each(parts, others); !closed) return closed;
  // Closing the active tab inside the loop presents the last one remaining, so the kept tab is
  // brought forward at the end.
  return present_window_tabs(parts, tab_id);
}

Status close_tabs_right_of(const BrowserParts& parts, std::string_view tab_id) {
  auto& state = parts.state;
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error(window_label.error());
  // With a, b, c, d and tab b the position is 1, so indices 2 and 3 select c and d. If the tab has
  // gone, nothing is selected.
  auto right = tab_ids(state, *window_label, [&](const std::vector<BrowserTab>& tabs, std::size_t i) {
    auto position = std::find_if(tabs.begin(), tabs.end(), [&](const BrowserTab& tab) { return tab.id == tab_id; });
    return position != tabs.end() && static_cast<std::ptrdiff_t>(i) > position - tabs.begin();
  });
  return close_each(parts, right);
}

Result<BrowserTab> clone_tab(const BrowserParts& parts, std::string_view tab_id) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error(window_label.error());

  struct Source {
    std::string url;
    bool pinned = false;
    bool muted = false;
    std::size_t position = 0;
  };
  // Copied out under the lock because opening the copy changes the strip. The position is the one
  // before that change.
  auto source = state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<Source> {
    const auto& tabs = window_record(windows, *window_label).tabs;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      if (tabs[i].id == tab_id) return Source{tabs[i].url, tabs[i].pinned, tabs[i].muted, i};
    }
    return std::nullopt;
  });
  if (!source) return error("unknown tab id");

  auto copy = open_tab(parts, *window_label, source->url);
  if (!copy) return copy;
  // These flags go on the answer only; the record in the strip gets its own below.
  copy->pinned = source->pinned;
  copy->muted = source->muted;

  // The new tab is taken out and put back beside its source. If it has already been closed, this
  // step does nothing and the later ones still run.
  state.windows.with([&](std::vector<BrowserWindow>& windows) {
    auto& tabs = window_record(windows, *window_label).tabs;
    auto found = std::find_if(tabs.begin(), tabs.end(), [&](const BrowserTab& tab) { return tab.id == copy->id; });
    if (found == tabs.end()) return;
    BrowserTab moved = std::move(*found);
    tabs.erase(found);
    moved.pinned = source->pinned;
    moved.muted = source->muted;
    // Cloning a in a, b, c first gives a, b, c, a2; after the erase, place 0 + 1 yields a, a2, b,
    // c. The minimum keeps the place within a strip that has shrunk meanwhile.
    std::size_t place = std::min(source->position + 1, tabs.size());
    tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(place), std::move(moved));
  });
  if (source->muted) mute_content_view(shell, copy->label, true);
  // The copy has its source's pinned flag, so beside it the order holds already; sorting matters
  // when the strip changed between the steps.
  sort_tabs_pinned_first(state, *window_label);
  emit_tabs_changed(shell, state, *window_label);
  save_session(state);
  return copy;
}

}  // namespace qv::browser
