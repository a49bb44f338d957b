// The engine events of every tab's content web view, brought into the tab records, the history and
// the chrome. One object serves every content view; each event names its view, and the tab is found
// by that label in whichever window holds it now.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "browser/browser_parts.h"
#include "browser/tab_page_hooks.h"
#include "page/navigation_policy.h"
#include "page/page_reports.h"
#include "platform/content_view.h"
#include "platform/shell.h"

namespace qv::browser {
class BrowserState;
}
namespace qv::store {
class Store;
}
namespace qv::permissions {
struct PermissionContext;
}
namespace qv::mirravel_id {
struct SignInServices;
}

namespace qv::page {

// What the hooks work on besides the shell, each placed before the first tab's view is built.
struct PageHookParts {
  browser::BrowserState& browser;
  store::Store& store;
  // None where a tab machinery under test has no site permissions: a page's permission request then
  // ends the process.
  permissions::PermissionContext* permissions = nullptr;
  // None where a tab machinery under test has no sign-in: a sign-in callback then ends the process.
  mirravel_id::SignInServices* sign_in = nullptr;
};

// Managed as browser::TabPageHooks: placed at start-up once the pieces it works on are, handed to
// Shell::create_content_view for every tab.
class PageHooks : public browser::TabPageHooks {
 public:
  PageHooks(platform::Shell& shell, PageHookParts parts) : shell_(shell), parts_(parts) {}

  std::vector<std::string> frame_scripts(bool private_window) const override;
  std::vector<std::string> page_scripts(bool private_window) const override;
  std::vector<std::string> page_world_scripts(bool private_window) const override;
  std::vector<std::string> frame_style_sheets() const override;

  platform::NavigationDecision on_navigation_requested(const std::string& view_label,
                                                       const platform::NavigationRequest& request) override;
  void on_load_started(const std::string& view_label, const std::string& url) override;
  void on_load_committed(const std::string& view_label, const std::string& url) override;
  void on_load_finished(const std::string& view_label, const std::string& url) override;
  void on_load_failed(const std::string& view_label, const std::string& url, const platform::LoadError& error) override;
  void on_address_changed(const std::string& view_label, const std::string& url) override;
  void on_title_changed(const std::string& view_label, const std::string& title) override;
  void on_favicon_changed(const std::string& view_label, const std::optional<std::string>& favicon_url) override;
  void on_audio_changed(const std::string& view_label, bool playing) override;
  void on_page_message(const std::string& view_label, const std::string& message) override;
  void on_web_process_crashed(const std::string& view_label) override;
  void on_permission_requested(const std::string& view_label,
                               std::shared_ptr<platform::PermissionRequest> request) override;
  bool autoplay_allowed(const std::string& view_label, const std::string& url) override;
  void on_navigation_became_download(const std::string& view_label, const std::string& url) override;
  void on_new_window_requested(const std::string& view_label, const platform::NewWindowRequest& request) override;

 private:
  // The event's context: the tab `view_label` and the window that holds it now.
  TabHookContext context_of(const std::string& view_label);
  TabHookContext context_of(const std::string& view_label, std::string window_label);
  // The pieces as the windows-and-tabs work takes them: the hooks build every tab's view with themselves.
  browser::BrowserParts browser_parts() { return {shell_, parts_.browser, parts_.store, this, parts_.permissions}; }
  Result<std::string> window_holding(const std::string& tab_label) const;
  permissions::PermissionContext& permissions() const;
  void show_refused_address(const TabHookContext& context, const std::string& url);
  void page_load_started(const std::string& window_label, const std::string& tab_label, const std::string& url);
  void page_load_finished(const std::string& window_label, const std::string& tab_label, const std::string& url);
  void tab_title_changed(const std::string& tab_label, const std::string& title);

  platform::Shell& shell_;
  PageHookParts parts_;
  // The title each view's page gave while its load was under way, by view label (main thread only).
  // The engine names most pages before their load finishes, when the visit is not recorded yet; the
  // visit gets that title once it is.
  std::map<std::string, std::string, std::less<>> titles_during_load_;
  // The user's press that last opened a window, by view label (main thread only): one press opens
  // one window, however many the page asks for.
  std::map<std::string, std::uint64_t, std::less<>> popup_gestures_;
  // Views whose failed guessed https load is tried again over http: the end of the failed load is not
  // the end of the tab's load, which stays pending for the http try. Main thread only.
  std::set<std::string, std::less<>> falling_back_;
};

}  // namespace qv::page
