#include "page/page_hooks.h"

#include "browser/browser_state.h"
#include "browser/navigation.h"
#include "browser/session.h"
#include "mirravel_id/pkce.h"
#include "page/find_commands.h"
#include "page/find_script.h"
#include "page/forced_dark.h"
#include "page/load_failure.h"
#include "page/navigation_policy.h"
#include "page/page_scripts.h"
#include "page/popups.h"
#include "page/shortcut_bridge.h"
#include "page/tab_updates.h"
#include "permissions/permission_requests.h"
#include "store/history.h"
#include "store/settings.h"
#include "store/store.h"
#include "util/log.h"
#include "util/text.h"
#include "util/url/url.h"
#include "util/white_space.h"

namespace qv::page {

// The label of the window whose strip holds the tab now, or none.
Result<std::string> PageHooks::window_holding(const std::string& tab_label) const {
  return browser::window_of_tab(parts_.browser, tab_label);
}

TabHookContext PageHooks::context_of(const std::string& view_label, std::string window_label) {
  return TabHookContext{&shell_, &parts_.browser,   &parts_.store, parts_.sign_in, std::move(window_label), view_label,
                        this,    parts_.permissions};
}

TabHookContext PageHooks::context_of(const std::string& view_label) {
  auto window_label = window_holding(view_label);
  return context_of(view_label, window_label ? *window_label : std::string());
}

permissions::PermissionContext& PageHooks::permissions() const {
  if (parts_.permissions == nullptr) fatal("a page asked for a permission, but no site permissions are placed");
  return *parts_.permissions;
}

void PageHooks::page_load_started(const std::string& window_label, const std::string& tab_label,
                                  const std::string& url) {
  log_page_address(parts_.browser, window_label, "[LOAD]", url);
  set_tab_loading(browser_parts(), tab_label, true);
  set_tab_url(browser_parts(), tab_label, url);
  if (change_tab(parts_.browser, tab_label, [](browser::BrowserTab& tab) {
        bool had = tab.favicon.has_value();
        tab.favicon.reset();
        return had;
      })) {
    emit_tabs_changed_for_tab(browser_parts(), tab_label);
  }
  if (change_tab(parts_.browser, tab_label, [](browser::BrowserTab& tab) {
        bool had = !tab.autofill.empty();
        tab.autofill.clear();
        return had;
      })) {
    emit_tabs_changed_for_tab(browser_parts(), tab_label);
  }
  permissions::deny_pending_permissions(shell_, parts_.permissions, tab_label);
}

void PageHooks::page_load_finished(const std::string& window_label, const std::string& tab_label,
                                   const std::string& url) {
  set_tab_loading(browser_parts(), tab_label, false);
  set_tab_url(browser_parts(), tab_label, url);
  auto& state = parts_.browser;
  // The sign-in page's address carries the state that makes its callback acceptable.
  if (browser::tab_keeps_records(state, window_label) && !mirravel_id::is_sign_in_page(url)) {
    // The opener visit stays on the tab, so every visit of a tab opened from another page links to it.
    auto opener = state.windows.with([&](std::vector<browser::BrowserWindow>& windows) -> std::optional<std::uint64_t> {
      for (const auto& tab : browser::window_record(windows, window_label).tabs) {
        if (tab.label == tab_label) return tab.predecessor_visit;
      }
      return std::nullopt;
    });
    store::record_visit(parts_.store, window_label, tab_label, url, opener);
  }
  // An open find bar searches the window's active tab again, whichever of its tabs loaded.
  find_after_load(browser_parts(), window_label);
}

void PageHooks::tab_title_changed(const std::string& tab_label, const std::string& page_title) {
  if (is_blank(page_title)) return;
  const std::string title = take_chars(page_title, browser::kMaxTabTitleChars);
  std::string address;
  bool changed = change_tab(parts_.browser, tab_label, [&](browser::BrowserTab& tab) {
    if (tab.title == title) return false;
    tab.title = title;
    address = tab.url;
    return true;
  });
  if (!changed) return;
  auto window_label = window_holding(tab_label);
  if (window_label && !address.empty() && browser::tab_keeps_records(parts_.browser, *window_label)) {
    store::update_visit_title(parts_.store, address, title);
  }
  emit_tabs_changed_for_tab(browser_parts(), tab_label);
  browser::save_session(parts_.browser);
}

std::vector<std::string> PageHooks::frame_scripts(bool) const {
  // Autofill detection starts as the setting is when the view is built; later changes reach the page
  // through its switch.
  return frame_scripts_for(store::store_autofill(parts_.store));
}

std::vector<std::string> PageHooks::page_scripts(bool) const { return page_scripts_for(); }

std::vector<std::string> PageHooks::frame_style_sheets() const { return {std::string(kFindStyle)}; }

std::vector<std::string> PageHooks::page_world_scripts(bool private_window) const {
  return page_world_scripts_for(private_window);
}

platform::NavigationDecision PageHooks::on_navigation_requested(const std::string& view_label,
                                                                const platform::NavigationRequest& request) {
  TabHookContext context = context_of(view_label);
  if (on_navigation(context, request)) return platform::NavigationDecision::Allow;
  show_refused_address(context, request.url);
  return platform::NavigationDecision::Deny;
}

// The browser itself was asked to open an address of a scheme it does not open (typed, restored, given
// by a command): the tab says so instead of staying silently where it was. A page's own navigations
// never get here, since they are not the tab's target.
void PageHooks::show_refused_address(const TabHookContext& context, const std::string& url) {
  if (context.window_label.empty()) return;
  auto parsed = url::parse(url);
  if (!parsed || !is_refused_scheme(parsed->scheme)) return;
  bool asked_for = parts_.browser.windows.with([&](std::vector<browser::BrowserWindow>& windows) {
    for (const auto& tab : browser::window_record(windows, context.window_label).tabs) {
      if (tab.label == context.tab_label) return tab.target == browser::TabTarget(browser::WebTarget{url});
    }
    return false;
  });
  if (!asked_for) return;
  shell_.workers().post([parts = browser_parts(), window = context.window_label, view_label = context.tab_label, url] {
    browser::on_navigation_completed(parts, window, view_label, browser::LoadFailure::Refused, url);
  });
}

void PageHooks::on_load_started(const std::string& view_label, const std::string& url) {
  titles_during_load_.erase(view_label);
  falling_back_.erase(view_label);
  browser::drop_http_fallback(parts_.browser, view_label, url);
  // The engine's load events are the main frame's alone: this is where an allowed page load is logged.
  auto window_label = window_holding(view_label);
  if (!window_label) return;
  log_page_address(parts_.browser, *window_label, "[NAV] allow", url);
  page_load_started(*window_label, view_label, url);
  // Each page load of a private window's tab asks for the dark colour scheme again.
  if (browser::window_is_private(parts_.browser, *window_label)) spawn_force_dark(shell_, view_label);
}

void PageHooks::on_load_committed(const std::string& view_label, const std::string& url) {
  browser::drop_http_fallback(parts_.browser, view_label);
  // The engine's title is empty now too, until the new page reports one.
  set_tab_committed(browser_parts(), view_label, url);
}

void PageHooks::on_load_finished(const std::string& view_label, const std::string& url) {
  auto title = titles_during_load_.extract(view_label);
  if (falling_back_.erase(view_label) > 0) return;
  auto window_label = window_holding(view_label);
  if (!window_label) return;
  page_load_finished(*window_label, view_label, url);
  if (!title.empty() && browser::tab_keeps_records(parts_.browser, *window_label)) {
    store::update_visit_title(parts_.store, url, title.mapped());
  }
}

void PageHooks::on_load_failed(const std::string& view_label, const std::string& url,
                               const platform::LoadError& error) {
  auto http_url = browser::take_http_fallback(parts_.browser, view_label, url);
  auto failure = load_failure_for(error);
  if (!failure) return;
  auto window_label = window_holding(view_label);
  if (!window_label) return;
  if (http_url && failed_before_response(error)) {
    // A typed address without a scheme reaches plain-http sites as in other browsers: https first,
    // then, when nothing answered over TLS, once over http.
    falling_back_.insert(view_label);
    shell_.workers().post([parts = browser_parts(), window = *window_label, view_label, http = std::move(*http_url)] {
      browser::load_http_fallback(parts, window, view_label, http);
    });
    return;
  }
  // The engine moves the view's address back to the previous page; the failed page keeps the one that failed.
  shell_.workers().post([parts = browser_parts(), window = *window_label, view_label, reason = *failure, url] {
    browser::on_navigation_completed(parts, window, view_label, reason, url);
  });
}

void PageHooks::on_address_changed(const std::string& view_label, const std::string& url) {
  // The tab's address follows the engine, also for changes inside the document (fragments, pushState).
  set_tab_url(browser_parts(), view_label, url);
}

void PageHooks::on_title_changed(const std::string& view_label, const std::string& title) {
  tab_title_changed(view_label, title);
  platform::ContentView* view = shell_.content_view(view_label);
  if (view != nullptr && view->is_loading() && !is_blank(title)) titles_during_load_[view_label] = title;
}

void PageHooks::on_favicon_changed(const std::string& view_label, const std::optional<std::string>& favicon_url) {
  if (favicon_url) set_tab_favicon(browser_parts(), view_label, *favicon_url);
}

void PageHooks::on_audio_changed(const std::string& view_label, bool playing) {
  set_tab_audio(browser_parts(), view_label, playing);
}

void PageHooks::on_page_message(const std::string& view_label, const std::string& message) {
  auto report = read_page_report(message);
  if (!report) return;
  if (report->kind == "shortcut") {
    // An intent as its shortcut address, posted instead of navigated to; the same checks apply.
    auto url = url::parse(report->value);
    if (url && url->scheme == kShortcutScheme) {
      handle_shortcut_navigation(context_of(view_label), *url);
    }
    return;
  }
  if (!is_applied_report_kind(report->kind)) return;
  platform::ContentView* view = shell_.content_view(view_label);
  std::string engine_address = view != nullptr ? view->current_url() : "";
  handle_page_report(context_of(view_label), *report, engine_address);
}

void PageHooks::on_new_window_requested(const std::string& view_label, const platform::NewWindowRequest& request) {
  auto window_label = window_holding(view_label);
  if (!window_label) return;
  if (request.gesture != 0) {
    auto [used, fresh] = popup_gestures_.try_emplace(view_label, request.gesture);
    if (!fresh && used->second == request.gesture) {
      log_page_address(parts_.browser, *window_label, "[POPUP] refused", request.url, ": one window per click or key");
      return;
    }
    used->second = request.gesture;
  }
  on_new_window(context_of(view_label, *window_label), request);
}

void PageHooks::on_navigation_became_download(const std::string& view_label, const std::string& url) {
  auto window_label = window_holding(view_label);
  if (!window_label) return;
  shell_.workers().post([parts = browser_parts(), window = *window_label, view_label, url] {
    browser::keep_tab_after_download(parts, window, view_label, url);
  });
}

void PageHooks::on_web_process_crashed(const std::string& view_label) {
  titles_during_load_.erase(view_label);
  falling_back_.erase(view_label);
  auto window_label = window_holding(view_label);
  if (!window_label) return;
  shell_.workers().post([parts = browser_parts(), window = *window_label, view_label] {
    browser::on_navigation_completed(parts, window, view_label, browser::LoadFailure::Crashed);
  });
}

void PageHooks::on_permission_requested(const std::string& view_label,
                                        std::shared_ptr<platform::PermissionRequest> request) {
  permissions::on_permission_requested(shell_, permissions(), view_label, std::move(request));
}

bool PageHooks::autoplay_allowed(const std::string& view_label, const std::string& url) {
  return permissions::autoplay_allowed(permissions(), view_label, url);
}

}  // namespace qv::page
