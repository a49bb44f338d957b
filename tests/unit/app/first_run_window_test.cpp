/*
 * Walks through the end of the first run: completing it from the "setup" window records the fact,
 * brings up "main" and closes the caller. Showing "main" takes effect only when the pending main
 * jobs run, so the tests run those before looking at it. The failure tests fix how far the steps
 * get when "main" is gone or can't be shown.
 */
#include "app/first_run_window.h"

#include <gtest/gtest.h>

#include "store/settings.h"
#include "store/settings_commands.h"
#include "store/settings_fixture.h"

namespace qv::app {
namespace {

// A first start: "main" made but hidden, and the first-run window "setup" showing.
class FirstRun : public store::store_testing::SettingsTest {
 protected:
  void open_windows() override {
    qv::testing::open_listening_chrome(shell(), {.label = "main", .visible = false});
    qv::testing::open_listening_chrome(shell(), {.label = "setup", .visible = true, .resizable = false});
  }
};

TEST_F(FirstRun, CompletingShowsMainClosesSetupAndRecordsIt) {
  EXPECT_EQ(*store::bui_complete(store()), Json(false));
  // Fetched before the call, because the call closes this window and the test then asks the same
  // object whether it is closed.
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
  // Completion closes "setup", which triggers this handler inside the same call. Both paths
  // announce the completion, hence two equal events before any pending job has run; listeners must
  // cope with the repeat.
  shell().sim_window("setup")->add_event_listener([&](const platform::WindowEvent& event) {
    if (event.kind == platform::WindowEventKind::Destroyed) on_setup_window_destroyed(shell(), store());
  });
  ASSERT_TRUE(complete_bui(shell(), store(), "setup").ok());
  EXPECT_EQ(event_names(), (std::vector<std::string>{"* bui-completed", "* bui-completed"}));
  shell().run_pending_main_jobs();
  EXPECT_TRUE(shell().sim_window("main")->is_visible());
}

TEST_F(FirstRun, WithoutMainTheCallerStaysHiddenAndOpen) {
  // With "main" gone the call fails late: completion is already stored and the caller already
  // hidden, and neither is undone. Only the closing of the caller is skipped.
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
  // Arms a single failure. The caller stays open, so the user isn't left without any window.
  shell().sim_window("main")->fail_next_show("the display went away");
  auto answer = complete_bui(shell(), store(), "setup");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "the display went away");
  EXPECT_FALSE(shell().sim_window("setup")->closed());
}

TEST_F(FirstRun, CalledFromMainNeverClosesMain) {
  // The caller's label decides what gets closed, and "main" is exempt; otherwise finishing from
  // there would close the window just shown.
  ASSERT_TRUE(complete_bui(shell(), store(), "main").ok());
  shell().run_pending_main_jobs();
  auto* main = shell().sim_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->is_visible());
}

}  // namespace
}  // namespace qv::app
