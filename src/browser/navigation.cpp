/*
 * Carries out navigation for a tab by changing its record and bringing its web view into line with
 * it. Typed text, history steps, retries and failed loads meet in load_tab_target, which updates
 * the record first, then builds, navigates or closes the view, and then announces and saves the
 * change. Records and http fallbacks are shared between threads, so the functions decide under a
 * lock, copy out what they need and act after letting it go. A tab can therefore vanish between
 * two steps, and views are looked up again by label on the main thread.
 */
#include "browser/navigation.h"

#include "browser/address.h"
#include "browser/main_thread.h"
#include "browser/schemes.h"
#include "browser/session.h"
#include "browser/tab_commands.h"
#include "browser/tab_view.h"
#include "browser/tabs.h"
#include "store/history.h"
#include "store/settings.h"

namespace qv::browser {
namespace {

// Owned copies of the labels, so they stay usable after the windows lock is released. They are a
// snapshot: the tab may close before they are used.
struct TabPlace {
  std::string window_label;
  std::string view_label;
};

// `window_of_tab` then `tab_webview_of`, with their failure texts.
Result<TabPlace> find_tab(BrowserState& state, std::string_view tab_id) {
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error(window_label.error());
  auto view_label = tab_webview_of(state, *window_label, tab_id);
  if (!view_label) return error(view_label.error());
  return TabPlace{std::move(*window_label), std::move(*view_label)};
}

}  // namespace

// Takes no lock itself; the caller must hold the windows lock for as long as `strip` is in use.
// With a list A, B, C standing at A, recording D cuts the list to A and appends, giving A, D with
// the index at 1.
Status apply_tab_target(std::vector<BrowserTab>& strip, std::string_view tab_id, const TabTarget& target,
                        const std::string& address, bool record_navigation, std::optional<std::uint64_t> latest_visit) {
  BrowserTab* tab = nullptr;
  for (auto& candidate : strip) {
    if (candidate.id == tab_id) tab = &candidate;
  }
  if (tab == nullptr) return error("unknown tab id");

  if (record_navigation) {
    // Set even when the target is the current entry and the list stays as it is, so a step through
    // the history also renews it.
    tab->predecessor_visit = latest_visit;
    // The bounds test guards the lookup and makes an empty list count as having no current entry.
    // go_history relies on this comparison: it moves the index first, so its target is already
    // current and the entries ahead survive.
    bool is_current = tab->history_index < tab->history.size() && tab->history[tab->history_index] == target;
    if (!is_current) {
      if (tab->history.size() > tab->history_index + 1) tab->history.resize(tab->history_index + 1);
      tab->history.push_back(target);
      tab->history_index = tab->history.size() - 1;
    }
  }
  tab->target = target;
  tab->url = address;
  tab->loading = std::holds_alternative<WebTarget>(target);
  // Both flags start together for a web page and are cleared together for anything else; stop_tab
  // reports a change if either is still set.
  tab->pending = tab->loading;
  if (auto title = default_tab_title(target)) tab->title = std::move(*title);
  return ok_status();
}

Status load_tab_target(const BrowserParts& parts, std::string_view tab_id, const TabTarget& target,
                       bool record_navigation) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error("unknown tab id");
  // Tested before the record is touched, so a missing window leaves the tab's target and list
  // unchanged.
  if (!window_exists(shell, *window_label)) return error("window unavailable");
  auto view_label = tab_webview_of(state, *window_label, tab_id);
  if (!view_label) return error("unknown tab id");

  const std::string address = target_address(target);
  // Read before the windows lock is taken, so that lock is never held together with the history's.
  std::optional<std::uint64_t> latest_visit;
  if (record_navigation) latest_visit = store::latest_visit_of_tab(parts.store, tab_id);

  struct Applied {
    Status status = ok_status();
    bool active = false;
  };
  // The target is applied and the active flag read under one lock, so both describe the same
  // moment. The tab may have closed since the lookups above; then apply_tab_target fails and no
  // view is built.
  Applied applied = state.windows.with([&](std::vector<BrowserWindow>& windows) {
    auto& record = window_record(windows, *window_label);
    Applied result;
    result.status = apply_tab_target(record.tabs, tab_id, target, address, record_navigation, latest_visit);
    result.active = record.active_tab == tab_id;
    return result;
  });
  if (!applied.status) return applied.status;

  if (auto web = web_address_of(target)) {
    // A view built here is given the address at once, while one that already existed is told to
    // navigate further down.
    auto built = build_tab_webview(parts, *window_label, *view_label, *web,
                                   applied.active ? ViewShown::Shown : ViewShown::Hidden);
    if (!built) return error(built.error());
    // The tab may have been closed on another worker since its record changed, before this view was
    // built: a view of a tab that is gone would stay behind, unseen and never closed.
    auto still_there = tab_webview_of(state, *window_label, tab_id);
    // Only a view this call built is closed again. The label is compared too, so a tab that now
    // has a different view does not keep this one alive.
    if (*built == ViewBuild::Built && (!still_there || *still_there != *view_label)) {
      close_content_view(shell, *view_label);
      return error("unknown tab id");
    }
    if (*built == ViewBuild::Existing) {
      // The job owns copies of the label and address and finds the view again on the main thread,
      // where it may be gone by then. It returns a value because run_on_main_and_wait wraps the
      // result in an optional, which cannot hold void.
      run_on_main_and_wait(shell, [&shell, label = *view_label, url = web->href()] {
        if (platform::ContentView* view = shell.content_view(label)) view->navigate(url);
        return true;
      });
    }
    // A background tab's page stays hidden behind the active one.
    if (applied.active) show_content_view(shell, state, *window_label, *view_label);
  } else {
    // With the view gone, go_history walks the tab's own list instead of asking the page.
    close_content_view(shell, *view_label);
  }

  emit_tabs_changed(shell, state, *window_label);
  save_session(state);
  return ok_status();
}

Status navigate_tab_to(const BrowserParts& parts, std::string_view tab_id, std::string_view text) {
  // Checked ahead of parsing, so overlong text is neither parsed nor handed to another program.
  if (auto too_long = address_length_error(text)) return error(*too_long);
  ParsedAddress parsed = parse_address(text);
  auto& state = parts.state;
  if (auto other_program = system_address_of(parsed)) {
    // Asked for in the browser itself, as after a click on such a link: the system's program gets the
    // address, and the tab stays on its page, not loading.
    auto place = find_tab(state, tab_id);
    if (!place) return error(place.error());
    open_with_system(parts.shell, std::move(*other_program));
    return ok_status();
  }
  auto target = resolve_address(parsed, store::store_search_engine(parts.store));
  if (!target) return error("empty address");
  // Noted before the load starts: a refused connection can fail it at once.
  if (auto place = find_tab(state, tab_id)) remember_http_fallback(state, place->view_label, parsed);
  // If find_tab failed just above, no fallback was noted and this call reports the unknown tab.
  return load_tab_target(parts, tab_id, *target, true);
}

void remember_http_fallback(BrowserState& state, std::string_view view_label, const ParsedAddress& parsed) {
  auto http_url = http_fallback_of(parsed);
  state.http_fallbacks.with([&](auto& fallbacks) {
    // The old note goes first for two reasons: emplace does not overwrite an existing key, and a
    // new address without an http form must not inherit the previous one's fallback.
    auto found = fallbacks.find(view_label);
    if (found != fallbacks.end()) fallbacks.erase(found);
    if (http_url) {
      // std::get throws unless `parsed` holds a UrlAddress, so this depends on http_fallback_of
      // answering an address for that kind alone.
      fallbacks.emplace(std::string(view_label),
                        HttpFallback{std::get<UrlAddress>(parsed).url.href(), std::move(*http_url)});
    }
  });
}

std::optional<std::string> take_http_fallback(BrowserState& state, std::string_view view_label,
                                              const std::string& url) {
  return state.http_fallbacks.with([&](auto& fallbacks) -> std::optional<std::string> {
    auto found = fallbacks.find(view_label);
    if (found == fallbacks.end()) return std::nullopt;
    // Moved out before the erase, which destroys the stored value. The erase comes before the
    // comparison, so a failure of some other address also uses up the note and a second call finds
    // nothing.
    HttpFallback fallback = std::move(found->second);
    fallbacks.erase(found);
    if (fallback.https_url != url) return std::nullopt;
    return std::move(fallback.http_url);
  });
}

void drop_http_fallback(BrowserState& state, std::string_view view_label, const std::string& url) {
  state.http_fallbacks.with([&](auto& fallbacks) {
    auto found = fallbacks.find(view_label);
    // A matching `url` keeps the note, since that is the guessed load itself getting under way. An
    // empty `url` drops it whatever address it holds.
    if (found != fallbacks.end() && (url.empty() || found->second.https_url != url)) fallbacks.erase(found);
  });
}

void load_http_fallback(const BrowserParts& parts, const std::string& window_label, const std::string& view_label,
                        const std::string& http_url) {
  auto& state = parts.state;
  TabTarget target = WebTarget{http_url};
  // Finds the tab by its view and answers its id, so that load_tab_target, which takes the windows
  // lock itself, runs after this lock is released.
  auto tab_id = state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<std::string> {
    for (auto& tab : window_record(windows, window_label).tabs) {
      if (tab.label != view_label) continue;
      // The guessed entry becomes the address that loads, so back does not lead to the failed guess.
      if (tab.history_index < tab.history.size()) tab.history[tab.history_index] = target;
      return tab.id;
    }
    return std::nullopt;
  });
  // The entry was already replaced above, so the load is not recorded: a list of A and the https
  // guess becomes A and the http form, still two entries with the index at 1. A tab that has
  // closed meanwhile is passed over.
  if (tab_id) (void)load_tab_target(parts, *tab_id, target, false);
}

void keep_tab_after_download(const BrowserParts& parts, const std::string& window_label, const std::string& view_label,
                             const std::string& url) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  const TabTarget asked = WebTarget{url};
  // What to do is settled under the windows lock and carried out by the switch below, because
  // closing and loading take that lock themselves.
  struct Step {
    enum { Nothing, Close, Back } kind = Nothing;
    std::string tab_id;
    TabTarget previous;
  };
  Step step = state.windows.with([&](std::vector<BrowserWindow>& windows) {
    Step result;
    for (auto& tab : window_record(windows, window_label).tabs) {
      if (tab.label != view_label) continue;
      // The typed load may not have reached the record's target yet; its place in the list has.
      const bool listed = tab.history_index < tab.history.size() && tab.history[tab.history_index] == asked;
      // Neither the target nor the current entry is this address, so the page started the download
      // itself and the record stays as it is.
      if (tab.target != asked && !listed) return result;
      result.tab_id = tab.id;
      if (tab.history.size() <= 1) {
        result.kind = Step::Close;
        return result;
      }
      // Going back needs an entry before the current one, and the current one must be the
      // download's address. Otherwise erasing it would remove an unrelated entry or leave the
      // index without a place to go.
      if (tab.history_index == 0 || tab.history_index >= tab.history.size() ||
          tab.history[tab.history_index] != asked) {
        return result;
      }
      // Entries after the erased one stay and move up. With A, B, C standing at B, erasing B
      // leaves A, C with the index at 0, so `previous` is A and C is still ahead.
      tab.history.erase(tab.history.begin() + static_cast<std::ptrdiff_t>(tab.history_index));
      tab.history_index -= 1;
      result.previous = tab.history[tab.history_index];
      // The web view still shows the page before; only the record follows it back.
      if (std::holds_alternative<WebTarget>(result.previous)) {
        tab.target = result.previous;
        tab.url = target_address(result.previous);
        tab.pending = false;
      }
      result.kind = Step::Back;
      return result;
    }
    return result;
  });
  switch (step.kind) {
    case Step::Nothing: return;
    case Step::Close: (void)close_tabs(parts, step.tab_id); return;
    case Step::Back:
      if (!std::holds_alternative<WebTarget>(step.previous)) {
        // An internal page before: the view built for the download goes, and the chrome draws the page.
        (void)load_tab_target(parts, step.tab_id, step.previous, false);
        return;
      }
      // The view already shows the earlier page, so there is nothing to load; the corrected record
      // just has to reach the chrome and the saved session.
      emit_tabs_changed(shell, state, window_label);
      save_session(state);
      return;
  }
}

// Only the sign of `step` matters: below zero goes back, anything else goes forward, one entry at
// a time.
Status go_history(const BrowserParts& parts, std::string_view tab_id, int step) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto place = find_tab(state, tab_id);
  if (!place) return error(place.error());

  // An existing view settles the request, even if its page has nowhere to go, and the tab's own
  // list is then left alone. A job dropped by the shell gives no value and is treated like a
  // missing view.
  auto in_page = run_on_main_and_wait(shell, [&shell, label = place->view_label, step] {
    platform::ContentView* view = shell.content_view(label);
    if (view == nullptr) return false;
    if (step < 0) {
      view->go_back();
    } else {
      view->go_forward();
    }
    return true;
  });
  if (in_page.value_or(false)) return ok_status();

  auto entry = state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<TabTarget> {
    for (auto& tab : window_record(windows, place->window_label).tabs) {
      if (tab.id != tab_id) continue;
      // Stops at the first entry before the unsigned index is lowered below zero. The range test
      // after it covers a step past the last entry and an empty list.
      if (step < 0 && tab.history_index == 0) return std::nullopt;
      std::uint64_t position = step < 0 ? tab.history_index - 1 : tab.history_index + 1;
      if (position >= tab.history.size()) return std::nullopt;
      // Moved before loading, so that apply_tab_target sees the target as the current entry. Going
      // back from C in A, B, C sets the index to 1 and loads B, with C kept for going forward;
      // without this the recorded load would append B as a new entry.
      tab.history_index = position;
      return tab.history[position];
    }
    return std::nullopt;
  });
  if (!entry) return ok_status();
  return load_tab_target(parts, tab_id, *entry, true);
}

// Passes through navigate_tab_to, so the home page setting gets the same length check, search
// handling and http fallback as typed text.
Status go_home(const BrowserParts& parts, std::string_view tab_id) {
  auto homepage = store::store_homepage(parts.store);
  return navigate_tab_to(parts, tab_id, homepage ? *homepage : std::string(kNewTabAddress));
}

Status reload_tab(const BrowserParts& parts, std::string_view tab_id) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto place = find_tab(state, tab_id);
  if (!place) return error(place.error());

  // A failed load is recognised by the tab's target, which holds the address to retry. That
  // address is copied out because navigate_tab_to must run without this lock.
  auto failed_address = state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<std::string> {
    for (const auto& tab : window_record(windows, place->window_label).tabs) {
      if (tab.id != tab_id) continue;
      if (const auto* failed = std::get_if<FailedTarget>(&tab.target)) return failed->url;
    }
    return std::nullopt;
  });
  // The failure left the tab's list alone, so a retry that resolves to the current entry adds
  // nothing to it.
  if (failed_address) return navigate_tab_to(parts, tab_id, *failed_address);

  auto reloaded = run_on_main_and_wait(shell, [&shell, label = place->view_label] {
    platform::ContentView* view = shell.content_view(label);
    if (view == nullptr) return false;
    view->reload();
    return true;
  });
  if (!reloaded.value_or(false)) emit_tabs_changed(shell, state, place->window_label);
  return ok_status();
}

Status stop_tab(const BrowserParts& parts, std::string_view tab_id) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto place = find_tab(state, tab_id);
  if (!place) return error(place.error());

  // The view is stopped before the flags are cleared, and outside the windows lock, since this
  // call waits for the main thread.
  run_on_main_and_wait(shell, [&shell, label = place->view_label] {
    if (platform::ContentView* view = shell.content_view(label)) view->stop();
    return true;
  });
  // Searches every window by view label, so the flags are still cleared if the tab has left the
  // window found above.
  bool stopped = state.windows.with([&](std::vector<BrowserWindow>& windows) {
    for (auto& window : windows) {
      for (auto& tab : window.tabs) {
        if (tab.label != place->view_label) continue;
        bool was_loading = tab.loading || tab.pending;
        tab.loading = false;
        // A load stopped before its page answered leaves the page before on show.
        tab.pending = false;
        return was_loading;
      }
    }
    return false;
  });
  if (stopped) emit_tabs_changed(shell, state, place->window_label);
  return ok_status();
}

void on_navigation_completed(const BrowserParts& parts, const std::string& window_label, const std::string& view_label,
                             LoadFailure reason, const std::string& failed_url) {
  auto& state = parts.state;
  struct FailedTab {
    std::string id;
    std::string url;
  };
  // Compares window labels directly and requires the tab to be in that window; a late report for a
  // closed tab or window finds nothing and ends here.
  auto failed = state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<FailedTab> {
    for (const auto& window : windows) {
      if (window.label != window_label) continue;
      for (const auto& tab : window.tabs) {
        if (tab.label == view_label) return FailedTab{tab.id, tab.url};
      }
    }
    return std::nullopt;
  });
  if (!failed) return;
  // The reported address replaces the one in the record, which can differ when the page navigated
  // by itself. The load below is unrecorded, so the list keeps its web entry and not the failure.
  if (!failed_url.empty()) failed->url = failed_url;
  (void)load_tab_target(parts, failed->id, FailedTarget{failed->url, reason}, false);
}

}  // namespace qv::browser
