#include "browser/tab_moves.h"

#include <algorithm>
#include <cstdint>

#include "browser/main_thread.h"
#include "browser/presentation.h"
#include "browser/session.h"
#include "browser/tab_marks.h"
#include "browser/tab_view.h"
#include "browser/tabs.h"
#include "permissions/permission_requests.h"
#include "util/log.h"
#include "util/text.h"

namespace qv::browser {
namespace {

// A tab taken out of its strip on its way to another window.
struct LeavingTab {
  BrowserTab tab;
  std::size_t index = 0;
  bool was_active = false;
};

std::optional<LeavingTab> take_tab(BrowserState& state, std::string_view window_label, std::string_view tab_id) {
  return state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<LeavingTab> {
    auto& record = window_record(windows, window_label);
    auto found =
        std::find_if(record.tabs.begin(), record.tabs.end(), [&](const BrowserTab& tab) { return tab.id == tab_id; });
    if (found == record.tabs.end()) return std::nullopt;
    LeavingTab leaving;
    leaving.index = static_cast<std::size_t>(found - record.tabs.begin());
    leaving.was_active = record.active_tab == tab_id;
    leaving.tab = std::move(*found);
    record.tabs.erase(found);
    if (leaving.was_active) record.active_tab.reset();
    return leaving;
  });
}

// The tab has left: its web view closes. It is not recorded as recently closed.
void let_go(const BrowserParts& parts, const LeavingTab& leaving) {
  close_content_view(parts.shell, leaving.tab.label);
  // Requests waiting for an answer belonged to the page that is gone.
  permissions::deny_pending_permissions(parts.shell, parts.permissions, leaving.tab.label);
}

// The move is done: what only the old identifier could reach goes with it.
void forget_moved(BrowserState& state, const LeavingTab& leaving) {
  state.page_sources.with([&](auto& sources) { sources.erase(leaving.tab.id); });
}

// The source window after a tab left it, as a close leaves it: a new tab when the strip is empty, the
// last tab active when the active one left, else just the news. Answers the identifier of the new tab
// it opened, if it opened one.
Result<std::optional<std::string>> settle_source(const BrowserParts& parts, std::string_view window_label,
                                                 bool lost_active) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto last = state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<std::string> {
    const auto& tabs = window_record(windows, window_label).tabs;
    if (tabs.empty()) return std::nullopt;
    return tabs.back().id;
  });
  if (!last) {
    auto opened = open_tab(parts, window_label, kNewTabAddress);
    if (!opened) return error(opened.error());
    return std::optional<std::string>(opened->id);
  }
  if (lost_active) {
    if (auto presented = present_window_tabs(parts, *last); !presented) return error(presented.error());
    return std::optional<std::string>();
  }
  emit_tabs_changed(shell, state, window_label);
  save_session(state);
  return std::optional<std::string>();
}

// A move that failed after the tab left its strip puts it back where it was. Its web view is gone, so
// it comes back discarded and gets a fresh one when it is shown; the active tab that left is shown
// again. The new tab page that only stood in for it in an emptied strip goes again.
void put_back(const BrowserParts& parts, std::string_view window_label, LeavingTab leaving,
              const std::optional<std::string>& stand_in = std::nullopt) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  const std::string id = leaving.tab.id;
  if (stand_in) {
    if (auto gone = take_tab(state, window_label, *stand_in)) close_content_view(shell, gone->tab.label);
  }
  state.windows.with([&](std::vector<BrowserWindow>& windows) {
    auto& tabs = window_record(windows, window_label).tabs;
    leaving.tab.discarded = std::holds_alternative<WebTarget>(leaving.tab.target);
    leaving.tab.active = false;
    const std::size_t place = std::min(leaving.index, tabs.size());
    tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(place), std::move(leaving.tab));
  });
  sort_tabs_pinned_first(state, window_label);
  if (leaving.was_active && present_window_tabs(parts, id).ok()) return;
  emit_tabs_changed(shell, state, window_label);
  save_session(state);
}

// A tab lifted out of its source window on its way elsewhere, and the new tab page that stands in for
// it when the source strip was left empty.
struct LiftedTab {
  LeavingTab leaving;
  std::optional<std::string> stand_in;
};

// Takes the tab out of its source strip, closes its web view and settles the source as a close would;
// a failure to settle puts the tab back and answers the failure.
Result<LiftedTab> lift_tab(const BrowserParts& parts, std::string_view source_label, std::string_view tab_id) {
  auto leaving = take_tab(parts.state, source_label, tab_id);
  if (!leaving) return error("unknown tab id");
  let_go(parts, *leaving);
  auto settled = settle_source(parts, source_label, leaving->was_active);
  if (!settled) {
    put_back(parts, source_label, std::move(*leaving));
    return error(settled.error());
  }
  return LiftedTab{std::move(*leaving), std::move(*settled)};
}

// Gives the tab opened in the target what the moved tab carried and puts it at `index`, never in
// front of the target's pinned tabs.
void place_arrived_tab(BrowserState& state, std::string_view target_label, std::string_view arrived_id,
                       const BrowserTab& moved, std::size_t index) {
  state.windows.with([&](std::vector<BrowserWindow>& windows) {
    auto& tabs = window_record(windows, target_label).tabs;
    auto found = std::find_if(tabs.begin(), tabs.end(), [&](const BrowserTab& tab) { return tab.id == arrived_id; });
    if (found == tabs.end()) return;
    BrowserTab arrived = std::move(*found);
    tabs.erase(found);
    arrived.pinned = moved.pinned;
    arrived.muted = moved.muted;
    if (!moved.title.empty()) arrived.title = moved.title;
    const std::size_t pinned = static_cast<std::size_t>(
        std::count_if(tabs.begin(), tabs.end(), [](const BrowserTab& tab) { return tab.pinned; }));
    const std::size_t place = std::max(std::min(index, tabs.size()), pinned);
    tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(place), std::move(arrived));
  });
}

std::string refusal_to_receive(std::string_view target_label, std::string_view source_label) {
  return "`" + cut_for_quote(target_label) + "` cannot receive a tab from `" + cut_for_quote(source_label) +
         "`: a different profile, or one of them is private";
}

}  // namespace

bool webviews_share_profile(const WindowManager& manager, std::string_view first, std::string_view second) {
  const RegisteredWindow* one = manager.find_window(first);
  const RegisteredWindow* other = manager.find_window(second);
  if (one == nullptr || other == nullptr) return false;
  if (one->session != other->session) return false;
  auto is_private = [&](const RegisteredWindow& window) {
    const Profile* profile = manager.find_profile(window.profile);
    return profile != nullptr && profile->is_private;
  };
  return is_private(*one) == is_private(*other);
}

Result<OpenWindowRequest> new_window_kind_for(const WindowManager& manager, std::string_view source_label,
                                              std::string_view tab_id) {
  const RegisteredWindow* source = manager.find_window(source_label);
  if (source == nullptr) return error("the window manager has no profile yet");
  const Profile* profile = manager.find_profile(source->profile);
  OpenWindowRequest request;
  request.session = source->session;
  request.profile = source->profile;
  request.opener = WindowOpener{std::string(tab_id), source->number};
  request.minimal_chrome = false;
  request.kind = profile != nullptr && profile->is_private ? WindowKind::Incognito : WindowKind::Normal;
  return request;
}

Status transfer_tab(const BrowserParts& parts, std::string_view tab_id, std::string_view target_label,
                    std::size_t index) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto source_label = window_of_tab(state, tab_id);
  if (!source_label) return error(source_label.error());
  if (*source_label == target_label) return move_tab_within(parts, tab_id, index);
  if (!window_exists(shell, target_label)) return error("no window labelled `" + cut_for_quote(target_label) + "`");
  const bool shared = state.window_manager.with(
      [&](const WindowManager& manager) { return webviews_share_profile(manager, *source_label, target_label); });
  if (!shared) return error(refusal_to_receive(target_label, *source_label));

  auto lifted = lift_tab(parts, *source_label, tab_id);
  if (!lifted) return error(lifted.error());
  auto& leaving = lifted->leaving;
  const auto& settled = lifted->stand_in;

  auto arrived = open_tab(parts, target_label, leaving.tab.url);
  if (!arrived) {
    put_back(parts, *source_label, std::move(leaving), settled);
    return error(arrived.error());
  }
  place_arrived_tab(state, target_label, arrived->id, leaving.tab, index);
  if (leaving.tab.muted) mute_content_view(shell, arrived->label, true);
  sort_tabs_pinned_first(state, target_label);
  emit_tabs_changed(shell, state, target_label);
  save_session(state);
  forget_moved(state, leaving);
  run_on_main_and_wait(shell, [&shell, label = std::string(target_label)] {
    if (platform::Window* window = shell.window(label)) window->focus();
    return true;
  });
  return ok_status();
}

Result<std::string> detach_tab(const BrowserParts& parts, std::string_view tab_id,
                               std::optional<platform::ScreenPoint> corner) {
  auto& state = parts.state;
  auto source_label = window_of_tab(state, tab_id);
  if (!source_label) return error(source_label.error());

  auto lifted = lift_tab(parts, *source_label, tab_id);
  if (!lifted) return error(lifted.error());
  auto& leaving = lifted->leaving;
  const auto& settled = lifted->stand_in;

  auto request = state.window_manager.with(
      [&](const WindowManager& manager) { return new_window_kind_for(manager, *source_label, tab_id); });
  if (!request) {
    put_back(parts, *source_label, std::move(leaving), settled);
    return error(request.error());
  }
  request->position = corner;
  RestorableTab staged;
  staged.url = leaving.tab.url;
  staged.title = leaving.tab.title;
  staged.active = true;
  staged.pinned = leaving.tab.pinned;
  staged.muted = leaving.tab.muted;
  auto opened = open_browser_window(parts.window_parts(), *request, {std::move(staged)});
  if (!opened) {
    put_back(parts, *source_label, std::move(leaving), settled);
    return error(opened.error());
  }
  forget_moved(state, leaving);
  return opened;
}

platform::ScreenPoint window_corner_for_tab_at(platform::ScreenPoint at) {
  // About the middle of a new window's first tab, from its top-left corner.
  constexpr platform::ScreenPoint kFirstTab{130, 20};
  return {std::max(at.x - kFirstTab.x, 0), std::max(at.y - kFirstTab.y, 0)};
}

Json pending_tab_drag_json(const PendingTabDrag& drag) {
  Json answer = Json::object();
  answer["tabId"] = drag.tab_id;
  answer["sourceWindow"] = drag.source_window;
  answer["title"] = drag.title;
  answer["acceptable"] = drag.acceptable;
  return answer;
}

std::optional<PendingTabDrag> find_pending_drag(BrowserState& state, std::string_view asking_label) {
  auto drag = state.windows.with([&](const std::vector<BrowserWindow>& windows) -> std::optional<PendingTabDrag> {
    for (const auto& window : windows) {
      if (!window.pending_drag) continue;
      PendingTabDrag found{*window.pending_drag, window.label, "", false};
      for (const auto& tab : window.tabs) {
        if (tab.id == found.tab_id) found.title = tab.title;
      }
      return found;
    }
    return std::nullopt;
  });
  if (!drag) return std::nullopt;
  if (drag->source_window == asking_label) {
    drag->acceptable = true;
  } else {
    drag->acceptable = state.window_manager.with([&](const WindowManager& manager) {
      return webviews_share_profile(manager, drag->source_window, asking_label);
    });
  }
  return drag;
}

void begin_tab_drag(BrowserState& state, std::string_view window_label, std::string_view tab_id) {
  state.windows.with([&](std::vector<BrowserWindow>& windows) {
    auto& record = window_record(windows, window_label);
    for (const auto& tab : record.tabs) {
      if (tab.id == tab_id) {
        record.pending_drag = std::string(tab_id);
        return;
      }
    }
  });
}

void end_tab_drag(BrowserState& state, std::string_view window_label) {
  state.windows.with(
      [&](std::vector<BrowserWindow>& windows) { window_record(windows, window_label).pending_drag.reset(); });
}

void end_tab_drag(const BrowserParts& parts, std::string_view window_label) {
  end_tab_drag(parts.state, window_label);
  platform::Window* window = parts.shell.window(window_label);
  // A drop ends a drag only at the release; the engine ends one the person cancels at once.
  if (window != nullptr && window->primary_button_held()) window->stop_button_release_watch();
}

namespace {

// Ends the window's drag of `tab_id` when it is still that drag and the window still holds the tab:
// no drop took it, and the chrome began nothing newer. Answers whether it did.
bool end_drag_still_held(BrowserState& state, std::string_view window_label, std::string_view tab_id) {
  return state.windows.with([&](std::vector<BrowserWindow>& windows) {
    auto& record = window_record(windows, window_label);
    if (record.pending_drag && *record.pending_drag != tab_id) return false;
    bool held =
        std::any_of(record.tabs.begin(), record.tabs.end(), [&](const BrowserTab& tab) { return tab.id == tab_id; });
    if (held) record.pending_drag.reset();
    return held;
  });
}

// Answers, in a window's chrome, the strip's drop index at the point (x, y) of the window, or null when
// the point is not over the part of the tab bar that takes a tab (the strip, its new-tab button and the
// free space after them); after a moment, in which the engine's own drop, if any, arrives.
std::string strip_index_script(platform::ScreenPoint at) {
  return "(async (x, y) => { await new Promise((done) => setTimeout(done, 400));"
         " const zone = document.querySelector('.tab-drop-zone'); if (!zone) return null;"
         " const box = zone.getBoundingClientRect();"
         " if (x < box.left || x > box.right || y < box.top || y > box.bottom) return null;"
         " return [...zone.querySelectorAll('.tabs [role=tab]')].filter((tab) => {"
         " const r = tab.getBoundingClientRect(); return r.left + r.width / 2 < x; }).length; })(" +
         std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
}

// Let go over another window's strip: the engine carries such a drop to that window's chrome, but not
// always (the system's drag protocol loses some between overlapping windows). A drop it lost is made
// here, at the strip's place under the pointer.
void drop_where_released(const BrowserParts& parts, const std::string& source_label, const std::string& tab_id,
                         const platform::ButtonRelease& release) {
  platform::Window* target = parts.shell.window(release.window);
  if (target == nullptr) return;
  target->evaluate_in_chrome(strip_index_script(release.in_window), [parts, source_label, tab_id,
                                                                     target_label = release.window](
                                                                        Result<Json> index) {
    if (!index || !index->is_number_integer() || index->get<std::int64_t>() < 0) return;
    if (!end_drag_still_held(parts.state, source_label, tab_id)) return;
    parts.shell.workers().post([parts, tab_id, target_label, at = index->get<std::size_t>()] {
      if (auto moved = transfer_tab(parts, tab_id, target_label, at); !moved) {
        log_line("quorvane: could not move a dragged tab to the window it was let go over: " + moved.error());
      }
    });
  });
}

}  // namespace

void watch_tab_drag_release(const BrowserParts& parts, std::string_view window_label, std::string_view tab_id) {
  platform::Shell& shell = parts.shell;
  platform::Window* window = shell.window(window_label);
  auto& state = parts.state;
  bool recorded = state.windows.with(
      [&](std::vector<BrowserWindow>& windows) { return window_record(windows, window_label).pending_drag == tab_id; });
  if (window == nullptr || !recorded) return;  // an earlier drag's watch stays, as its record does
  window->watch_button_release([parts, &shell, &state, window_label = std::string(window_label),
                                tab_id = std::string(tab_id)](const platform::ButtonRelease& release) {
    const auto forget_drag = [&] {
      state.windows.with([&](std::vector<BrowserWindow>& windows) {
        auto& record = window_record(windows, window_label);
        if (record.pending_drag == tab_id) record.pending_drag.reset();
      });
    };
    if (release.cancelled) {
      // Called off: no window's drop may take the tab now, and the release that follows carries none.
      forget_drag();
      return;
    }
    if (release.over_own_window) {
      if (release.window == window_label) {
        // Over its own window, on top there: its strip's drop moves the tab without the record, and
        // no other window's drop may come. Let go anywhere else in the window, the engine ends the
        // drag without telling the chrome, whose drag end would have cleared the record.
        forget_drag();
      } else if (!release.window.empty()) {
        drop_where_released(parts, window_label, tab_id, release);
      }
      return;
    }
    if (!end_drag_still_held(state, window_label, tab_id)) return;
    std::optional<platform::ScreenPoint> corner;
    if (release.at) corner = window_corner_for_tab_at(*release.at);
    shell.workers().post([parts, tab_id, corner] {
      if (auto detached = detach_tab(parts, tab_id, corner); !detached) {
        log_line("quorvane: could not move a dragged tab to a window of its own: " + detached.error());
      }
    });
  });
}

Result<bool> drop_tab_into_window(const BrowserParts& parts, std::string_view window_label, std::size_t index) {
  return drop_tab_into_window(parts, window_label, index, find_pending_drag(parts.state, window_label));
}

Result<bool> drop_tab_into_window(const BrowserParts& parts, std::string_view window_label, std::size_t index,
                                  const std::optional<PendingTabDrag>& drag) {
  if (!drag || drag->source_window == window_label) return false;
  if (!drag->acceptable) {
    return error("a tab cannot move from `" + cut_for_quote(drag->source_window) + "` into `" +
                 cut_for_quote(window_label) + "`: a different profile, or one of them is private");
  }
  if (auto moved = transfer_tab(parts, drag->tab_id, window_label, index); !moved) return error(moved.error());
  return true;
}

}  // namespace qv::browser
