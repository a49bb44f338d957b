// The engine events of every tab's content web view, brought into the tab records, the history and
// the chrome. One object serves every content view; each event names its view, and the tab is found
// by that label in whichever window holds it now.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "browser/tab_page_hooks.h"
#include "page/navigation_policy.h"
#include "page/page_reports.h"
#include "platform/content_view.h"
#include "platform/shell.h"

namespace qv::page {

// Managed as browser::TabPageHooks: placed with the application, handed to Shell::create_content_view
// for every tab.
class PageHooks : public browser::TabPageHooks {
 public:
  explicit PageHooks(platform::Shell& shell) : shell_(shell) {}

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
  void show_refused_address(const TabHookContext& context, const std::string& url);

  platform::Shell& shell_;
  // The title each view's page gave while its load was under way, by view label (main thread only).
  // The engine names most pages before their load finishes, when the visit is not recorded yet; the
  // visit gets that title once it is.
  std::map<std::string, std::string, std::less<>> titles_during_load_;
  // The user's press that last opened a window, by view label (main thread only): one press opens
  // one window, however many the page asks for.
  std::map<std::string, std::uint64_t, std::less<>> popup_gestures_;
};

// The load hooks, callable on their own (tests, and the hooks above).
void on_page_load_started(platform::Shell& shell, const std::string& window_label, const std::string& tab_label,
                          const std::string& url);
void on_page_load_finished(platform::Shell& shell, const std::string& window_label, const std::string& tab_label,
                           const std::string& url);
void on_title_changed(platform::Shell& shell, const std::string& tab_label, const std::string& title);

}  // namespace qv::page
