// A content-view listener for tests that raise no engine events.
#pragma once

#include <optional>
#include <string>

#include "platform/content_view.h"

namespace qv::testing {

// Says yes to every navigation and drops all other notices, so a view under test can call its
// listener freely without the test reacting. It holds no state, which means nothing can be read
// from it afterwards and one instance can serve several views.
class QuietListener : public platform::ContentViewListener {
 public:
  platform::NavigationDecision on_navigation_requested(const std::string&,
                                                       const platform::NavigationRequest&) override {
    // Of the callbacks here, this one returns a decision; Allow lets a requested navigation go
    // ahead.
    return platform::NavigationDecision::Allow;
  }
  void on_load_started(const std::string&, const std::string&) override {}
  void on_load_committed(const std::string&, const std::string&) override {}
  void on_load_finished(const std::string&, const std::string&) override {}
  void on_load_failed(const std::string&, const std::string&, const platform::LoadError&) override {}
  void on_address_changed(const std::string&, const std::string&) override {}
  void on_title_changed(const std::string&, const std::string&) override {}
  void on_favicon_changed(const std::string&, const std::optional<std::string>&) override {}
  void on_audio_changed(const std::string&, bool) override {}
  void on_page_message(const std::string&, const std::string&) override {}
  void on_web_process_crashed(const std::string&) override {}
};

}  // namespace qv::testing
