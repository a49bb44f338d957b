/*
 * Opens tabs and drives their web views. Opening claims the window's active place first, then
 * builds and shows a view if the target is a web address, and adds the record to the strip last,
 * so a failed build leaves no record to remove. Between these steps the windows lock is free and
 * other operations may take the active place, so active_tab is compared again before a view is
 * shown, given back or added as active. View work runs as main-thread jobs that look windows and
 * views up by label when they run.
 */
#include "browser/tabs.h"

#include <utility>

#include "browser/address.h"
#include "browser/layout.h"
#include "browser/main_thread.h"
#include "browser/navigation.h"
#include "browser/session.h"
#include "browser/tab_page_hooks.h"
#include "browser/tab_view.h"
#include "browser/window_zoom.h"
#include "store/settings.h"
#include "util/log.h"
#include "util/time.h"

namespace qv::browser {
namespace {

// The tab that was active before open_tab switched to the new one.
struct PreviousActive {
  std::string id;
  std::optional<std::string> label;  // none when the strip no longer holds it
};

// Makes `new_id` the window's active tab and clears the flag of the tab that had it.
std::optional<PreviousActive> switch_active_tab(BrowserState& state, std::string_view window_label,
                                                const std::string& new_id) {
  return state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<PreviousActive> {
    auto& record = window_record(windows, window_label);
    // The new identifier takes the active place before its tab is in the strip. Until
    // open_tab_then adds the record, active_tab names a tab that a search of record.tabs does not
    // find.
    std::optional<std::string> old = std::exchange(record.active_tab, new_id);
    if (!old) return std::nullopt;
    PreviousActive previous{*old, std::nullopt};
    // The label stays empty when the old identifier is not in the strip, as when another
    // open_tab_then has switched but not yet added its record. That call hides its own view once
    // it sees it lost the active place.
    for (auto& tab : record.tabs) {
      if (tab.id == *old) {
        tab.active = false;
        previous.label = tab.label;
      }
    }
    return previous;
  });
}

// Undoes switch_active_tab after the new tab could not be opened: the previous tab is active and shown
// again, unless another operation has made some other tab active meanwhile.
void give_back_active_tab(platform::Shell& shell, BrowserState& state, std::string_view window_label,
                          const std::string& new_id, const std::optional<PreviousActive>& previous) {
  bool restored = state.windows.with([&](std::vector<BrowserWindow>& windows) {
    auto& record = window_record(windows, window_label);
    // If A was active and opening B fails, active_tab goes from A to B and back to A. If C took
    // the place in between, active_tab is C and nothing is changed.
    if (record.active_tab != new_id) return false;
    // Emptied before the search, so that if the previous tab was closed meanwhile the window has
    // no active tab, instead of keeping the identifier of a tab that was never added.
    record.active_tab.reset();
    if (!previous) return false;
    for (auto& tab : record.tabs) {
      if (tab.id == previous->id) {
        tab.active = true;
        record.active_tab = tab.id;
        return true;
      }
    }
    return false;
  });
  // Called after the lock is released, because show_content_view takes the windows lock again
  // inside its main-thread job. A true `restored` implies that `previous` holds a value.
  if (restored && previous->label) show_content_view(shell, state, window_label, *previous->label);
}

// What a new view takes from the browser state, gathered before the main-thread job that creates
// it.
struct ViewSettings {
  platform::ContentStorage storage;
  bool private_window = false;
  bool muted = false;
};

ViewSettings view_settings(const BrowserParts& parts, std::string_view window_label, std::string_view view_label) {
  auto& state = parts.state;
  ViewSettings settings;
  settings.storage = content_storage_for_window(state, window_label);
  settings.private_window = window_is_private(state, window_label);
  // A tab being opened is not in the strip yet, so its view starts unmuted; the search finds a
  // flag only when a view is built for a tab already there.
  settings.muted = state.windows.with([&](std::vector<BrowserWindow>& windows) {
    for (const auto& tab : window_record(windows, window_label).tabs) {
      if (tab.label == view_label) return tab.muted;
    }
    return false;
  });
  return settings;
}

}  // namespace

std::optional<url::Url> web_address_of(const TabTarget& target) {
  const auto* web = std::get_if<WebTarget>(&target);
  if (web == nullptr) return std::nullopt;
  return url::parse(web->url);
}

bool window_exists(platform::Shell& shell, std::string_view window_label) {
  // The label is copied into the job, and the shell can be captured by reference because the call
  // waits for the job. An empty answer from the wait counts as no window.
  auto found = run_on_main_and_wait(shell, [&shell, label = std::string(window_label)] {
    return shell.window(label) != nullptr;
  });
  return found.value_or(false);
}

bool has_content_view(platform::Shell& shell, std::string_view view_label) {
  auto found = run_on_main_and_wait(shell, [&shell, label = std::string(view_label)] {
    return shell.content_view(label) != nullptr;
  });
  return found.value_or(false);
}

void hide_content_view(platform::Shell& shell, std::string_view view_label) {
  run_on_main_and_wait(shell, [&shell, label = std::string(view_label)] {
    // Looked up inside the job, since the view may be destroyed before the job's turn comes.
    if (platform::ContentView* view = shell.content_view(label)) view->set_visible(false);
    return true;
  });
}

void show_content_view(platform::Shell& shell, BrowserState& state, std::string_view window_label,
                       std::string_view view_label) {
  run_on_main_and_wait(shell,
                       [&shell, &state, window_label = std::string(window_label), label = std::string(view_label)] {
                         platform::ContentView* view = shell.content_view(label);
                         if (view == nullptr) return false;
                         // Only the window's active tab is shown (a tab's view label is its identifier). Operations on
                         // workers interleave: a show planned before another tab took the active place is dropped.
                         bool active = state.windows.with([&](std::vector<BrowserWindow>& windows) {
                           // Searched without window_record, so a window that has no record is not
                           // given one just by a late show.
                           for (const auto& record : windows) {
                             if (record.label == window_label) return record.active_tab == label;
                           }
                           return false;
                         });
                         if (!active) return false;
                         // The bounds are set before the view becomes visible, so it does not
                         // appear at its old place first. Without a window the view keeps the
                         // bounds it had and is still shown.
                         if (platform::Window* window = shell.window(window_label)) {
                           apply_content_bounds(*view, content_bounds(*window, state, window_label));
                         }
                         view->set_visible(true);
                         view->focus();
                         return true;
                       });
}

void close_content_view(platform::Shell& shell, std::string_view view_label) {
  run_on_main_and_wait(shell, [&shell, label = std::string(view_label)] {
    shell.destroy_content_view(label);
    return true;
  });
}

void mute_content_view(platform::Shell& shell, std::string_view view_label, bool muted) {
  run_on_main_and_wait(shell, [&shell, label = std::string(view_label), muted] {
    // Only the view is changed; the muted flag in the tab record, which build_tab_webview reads
    // for a new view, is not touched here.
    if (platform::ContentView* view = shell.content_view(label)) view->set_muted(muted);
    return true;
  });
}

Result<ViewBuild> build_tab_webview(const BrowserParts& parts, std::string_view window_label,
                                    std::string_view view_label, const url::Url& address, ViewShown shown) {
  // Checked first because the hooks are dereferenced below, both for the scripts and as the
  // receiver of the view's reports.
  if (parts.page_hooks == nullptr) fatal("a tab's web view was to be built, but no page hooks are placed");
  platform::Shell& shell = parts.shell;
  ViewSettings settings = view_settings(parts, window_label, view_label);

  platform::ContentViewConfig config;
  config.label = std::string(view_label);
  config.window_label = std::string(window_label);
  config.storage = settings.storage;
  config.muted = settings.muted;
  config.private_window = settings.private_window;
  config.url = address.href();
  TabPageHooks& page_hooks = *parts.page_hooks;
  // The scripts depend on whether the window is private, so the settings have to be read before
  // this point.
  config.frame_scripts = page_hooks.frame_scripts(settings.private_window);
  config.page_scripts = page_hooks.page_scripts(settings.private_window);
  config.page_world_scripts = page_hooks.page_world_scripts(settings.private_window);
  config.frame_style_sheets = page_hooks.frame_style_sheets();

  auto built = run_on_main_and_wait(shell,
                                    [&parts, &shell, &state = parts.state, &page_hooks, config,
                                     shown]() mutable -> Result<ViewBuild> {
                                      // Tested in the same job as the creation, so a second call
                                      // for this label finds the view instead of building another.
                                      // An existing view is left as it is: `address` is not opened
                                      // in it.
                                      if (shell.content_view(config.label) != nullptr) return ViewBuild::Existing;
                                      // Read here, where the zoom jobs of the window's presses run: a press whose job
                                      // ran before the view existed still reaches it.
                                      config.zoom = window_zoom(parts, config.window_label);
                                      platform::Window* window = shell.window(config.window_label);
                                      if (window == nullptr) return error("window unavailable");
                                      ContentBounds bounds = content_bounds(*window, state, config.window_label);
                                      auto created = shell.create_content_view(config, page_hooks);
                                      if (!created) return error(created.error());
                                      apply_content_bounds(**created, bounds);
                                      // The engine draws nothing, for good, in a view first shown after its page
                                      // started loading hidden; shown in this step, the view is on screen before the
                                      // window lays it out and its load starts.
                                      if (shown == ViewShown::Shown) (*created)->set_visible(true);
                                      return ViewBuild::Built;
                                    });
  // There are two layers of failure: an empty `built` means the job gave no answer, while an error
  // inside it comes from the job itself and is passed on unchanged.
  if (!built) return error("window unavailable");
  return std::move(*built);
}

Result<BrowserTab> open_tab(const BrowserParts& parts, std::string_view window_label, std::string_view address) {
  // The nullptr becomes an empty std::function, which open_tab_then tests before calling.
  return open_tab_then(parts, window_label, address, nullptr);
}

Result<BrowserTab> open_tab_then(const BrowserParts& parts, std::string_view window_label, std::string_view address,
                                 const std::function<void(const BrowserTab&)>& before_announcing) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  if (auto too_long = address_length_error(address)) return error(*too_long);
  ParsedAddress parsed = parse_address(address);
  auto target = resolve_address(parsed, store::store_search_engine(parts.store));
  if (!target) return error("empty address");
  // Has to come before switch_active_tab, which goes through window_record and would create a
  // record for a window that does not exist.
  if (!window_exists(shell, window_label)) return error("window unavailable");

  const std::string id = next_tab_id(state);
  // Stored under the new identifier before the view is built, so it is in place when the first
  // load starts.
  remember_http_fallback(state, id, parsed);
  // The switch has to precede the build: show_content_view drops a show for any tab that does not
  // hold the active place.
  auto previous = switch_active_tab(state, window_label, id);
  if (previous && previous->label) hide_content_view(shell, *previous->label);

  bool has_view = false;
  // An internal, unknown or failed target, or a web address that does not parse, skips this block;
  // the tab then joins the strip without a view, and neither loading nor pending.
  if (auto web = web_address_of(*target)) {
    auto built = build_tab_webview(parts, window_label, id, *web, ViewShown::Shown);
    if (!built) {
      give_back_active_tab(shell, state, window_label, id, previous);
      return error(built.error());
    }
    // The build has already made the view visible; this call adds the focus, and does nothing if
    // another tab has become active since.
    show_content_view(shell, state, window_label, id);
    has_view = true;
  }

  BrowserTab tab;
  tab.id = id;
  // Label and identifier must stay equal, because show_content_view compares active_tab with the
  // view's label.
  tab.label = id;
  tab.url = target_address(*target);
  tab.title = default_tab_title(*target).value_or(tab.url);
  tab.pdf = tab_is_pdf(tab.url, tab.title);
  // The target is copied here and moved two lines below, so whatever reads *target has to stay
  // above that move.
  tab.history = {*target};
  tab.history_index = 0;
  tab.target = std::move(*target);
  tab.last_active = now_ms();
  tab.loading = has_view;
  tab.pending = has_view;

  // Another tab opened or activated since the switch above has the active place now: this one joins
  // the strip in the background (the switch could not clear a flag of a tab not in the strip yet).
  tab.active = state.windows.with([&](std::vector<BrowserWindow>& windows) {
    // Comparing and adding share one hold of the lock. A switch by another operation comes either
    // before, and this tab joins inactive, or after, and finds the tab in the strip and clears its
    // flag.
    auto& record = window_record(windows, window_label);
    tab.active = record.active_tab == id;
    record.tabs.push_back(tab);
    return tab.active;
  });
  // The build showed this view while the tab still held the active place, so it has to be hidden
  // again here.
  if (!tab.active && has_view) hide_content_view(shell, id);
  if (before_announcing) before_announcing(tab);
  // On a worker this only queues the job, so the function can return before the chrome has heard
  // of the tab, and the strip sent may already be newer than `tab`.
  emit_tabs_changed(shell, state, window_label);
  save_session(state);
  return tab;
}

}  // namespace qv::browser
