// (placeholder while the tab machinery is written; the real header returns with it)
#pragma once

#include "platform/content_view.h"
#include "platform/shell.h"

namespace qv::page {

// Managed: the engine-event listener handed to Shell::create_content_view for every tab.
class PageHooks : public platform::ContentViewListener {
 public:
  explicit PageHooks(platform::Shell& shell) : shell_(shell) {}
  platform::NavigationDecision on_navigation_requested(const std::string&, const platform::NavigationRequest&) override {
    return platform::NavigationDecision::Allow;
  }
  void on_load_started(const std::string&) override {}
  void on_load_committed(const std::string&, const std::string&) override {}
  void on_load_finished(const std::string&, const std::string&) override {}
  void on_load_failed(const std::string&, const std::string&, const platform::LoadError&) override {}
  void on_address_changed(const std::string&, const std::string&) override {}
  void on_title_changed(const std::string&, const std::string&) override {}
  void on_favicon_changed(const std::string&, const std::optional<std::string>&) override {}
  void on_audio_changed(const std::string&, bool) override {}
  void on_page_message(const std::string&, const std::string&) override {}
  void on_web_process_crashed(const std::string&) override {}

 private:
  [[maybe_unused]] platform::Shell& shell_;
};

}  // namespace qv::page
