#include "app/first_run_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim_shell.h"
#include "store/profile_folder.h"
#include "store/settings.h"
#include "store/settings_commands.h"
#include "support/listening_chrome.h"

namespace qv::app {
namespace {

using platform::sim::SimShell;

// A first start: "main" made but hidden, and the first-run window "setup" showing.
class FirstRun : public store::store_testing::ProfileFolderTest {
 protected:
  void SetUp() override {
    ProfileFolderTest::SetUp();
    store_ = store::load_store(folder());
    qv::testing::open_listening_chrome(shell_, {.label = "main", .visible = false});
    qv::testing::open_listening_chrome(shell_, {.label = "setup", .visible = true, .resizable = false});
  }
  store::Store& store() { return *store_; }
  void settle() const override { store_->flush_saves(); }
  SimShell& shell() { return shell_; }
  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& event : shell_.emitted_events()) names.push_back(event.target + " " + event.event);
    return names;
  }
  Json file() const { return *parse_json_strict(read("settings.json")); }

 private:
  SimShell shell_;
  std::shared_ptr<store::Store> store_;
};

TEST_F(FirstRun, CompletingShowsMainClosesSetupAndRecordsIt) {
  EXPECT_EQ(*store::bui_complete(store()), Json(false));
  auto* setup = shell().sim_window("setup");
  auto answer = complete_bui(shell(), store(), "setup");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_TRUE(answer->is_null());
  EXPECT_EQ(*store::bui_complete(store()), Json(true));
  EXPECT_EQ(file()["bui_complete"], true);
  EXPECT_TRUE(setup->closed());
  shell().run_pending_main_jobs();  // the window manager shows main
  EXPECT_TRUE(shell().sim_window("main")->is_visible());
  EXPECT_TRUE(shell().sim_window("main")->is_focused());
  EXPECT_EQ(event_names(), std::vector<std::string>{"* bui-completed"});
}

TEST_F(FirstRun, SetupCloseHandlingRunsAfterCompletionAndEmitsAgain) {
  shell().sim_window("setup")->add_event_listener([&](const platform::WindowEvent& event) {
    if (event.kind == platform::WindowEventKind::Destroyed) on_setup_window_destroyed(shell(), store());
  });
  ASSERT_TRUE(complete_bui(shell(), store(), "setup").ok());
  EXPECT_EQ(event_names(), (std::vector<std::string>{"* bui-completed", "* bui-completed"}));
  shell().run_pending_main_jobs();
  EXPECT_TRUE(shell().sim_window("main")->is_visible());
}

TEST_F(FirstRun, WithoutMainTheCallerStaysHiddenAndOpen) {
  shell().sim_window("main")->close();
  auto answer = complete_bui(shell(), store(), "setup");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "main window is unavailable");
  auto* setup = shell().sim_window("setup");
  ASSERT_NE(setup, nullptr);
  EXPECT_FALSE(setup->is_visible());
  EXPECT_TRUE(store::store_bui_complete(store()));
}

TEST_F(FirstRun, AFailedShowOfMainAnswersTheShellText) {
  shell().sim_window("main")->fail_next_show("the display went away");
  auto answer = complete_bui(shell(), store(), "setup");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "the display went away");
  EXPECT_FALSE(shell().sim_window("setup")->closed());
}

TEST_F(FirstRun, CalledFromMainNeverClosesMain) {
  ASSERT_TRUE(complete_bui(shell(), store(), "main").ok());
  shell().run_pending_main_jobs();
  auto* main = shell().sim_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->is_visible());
}

}  // namespace
}  // namespace qv::app
