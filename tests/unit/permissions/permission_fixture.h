// The tab machinery with site permissions in place: both decision stores (the saved one in the test's
// data folder), the broker, the engine's open requests and the windows-and-tabs view; commands are
// called through the dispatcher as the chrome calls them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/dispatcher.h"
#include "browser/permission_tabs.h"
#include "browser/tabs_fixture.h"
#include "permissions/permission_context.h"
#include "support/command_calls.h"

namespace qv::permissions::testing {

using Answer = qv::testing::CommandAnswer;

class PermissionTest : public browser::testing::TabsTest {
 protected:
  PermissionContext* place_site_permissions() override {
    ::testing::internal::CaptureStderr();
    return &permissions::place_site_permissions(shell, load_site_permissions(data_folder()),
                                                browser::place_permission_tabs(shell, state));
  }
  void TearDown() override {
    TabsTest::TearDown();
    (void)::testing::internal::GetCapturedStderr();
  }
  // The lines written to stderr since the last call.
  std::string take_log() {
    std::string text = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    return text;
  }

  Answer call(const std::string& name, Json payload = Json::object(), const std::string& window = "main") {
    return qv::testing::call_command(shell, name, std::move(payload), window);
  }
  Json ok(const std::string& name, Json payload = Json::object(), const std::string& window = "main") {
    Answer answer = call(name, std::move(payload), window);
    EXPECT_TRUE(answer.ok) << name << ": " << answer.value;
    return answer.value;
  }

  // A page of the tab asks; the request's page is the view's own unless `page_url` names another.
  std::shared_ptr<platform::sim::SimPermissionRequest> ask(const std::string& tab, platform::PermissionRequestType type,
                                                           bool audio = false, bool video = false,
                                                           const std::string& page_url = "") {
    auto* view = shell.sim_content_view(tab);
    EXPECT_NE(view, nullptr) << tab;
    auto request =
        view->simulate_permission_request(platform::PermissionAsk{type, audio, video, page_url, "WebKitTest"});
    shell.settle();
    return request;
  }
  std::shared_ptr<platform::sim::SimPermissionRequest> ask_camera(const std::string& tab) {
    return ask(tab, platform::PermissionRequestType::UserMedia, false, true);
  }

  std::vector<Json> events(const std::string& name) {
    std::vector<Json> found;
    for (const auto& event : shell.emitted_events()) {
      if (event.event == name) found.push_back(Json{{"target", event.target}, {"payload", event.payload}});
    }
    return found;
  }

  SitePermissionStore& saved_store() { return shell.state<SitePermissionStore>(); }
  PrivateSitePermissions& private_store() { return shell.state<PrivateSitePermissions>(); }
  std::filesystem::path permissions_file() { return data_folder() / "permissions.json"; }
  bool file_written() {
    saved_store().flush_saves();
    return std::filesystem::exists(permissions_file());
  }
  std::string file_text() {
    saved_store().flush_saves();
    return qv::testing::read_text(permissions_file());
  }

  // A private window "window-2" with a native window, registered as the manager would.
  void add_private_window() {
    add_native_window("window-2");
    register_window("window-2", browser::WindowKind::Incognito);
  }
};

using Answered = platform::sim::SimPermissionRequest::Answer;
using Type = platform::PermissionRequestType;

}  // namespace qv::permissions::testing
