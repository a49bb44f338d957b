// The setup step lets the shell start the first tab's page process, and restores "main", while the
// chrome loads, when the start goes straight to "main" and will restore the session.
#include <gtest/gtest.h>

#include "app/second_launch.h"
#include "app/setup.h"
#include "browser/browser_state.h"
#include "browser/tab_view.h"
#include "platform/sim/sim_shell.h"
#include "support/command_calls.h"
#include "support/temp_folder.h"

namespace qv::app {
namespace {

using qv::testing::TempFolder;
using qv::testing::write_text;

struct PreparationCase {
  const char* name;
  const char* settings;  // "settings.json", or null for none
  bool prepared;
};

class FirstTabPreparation : public ::testing::TestWithParam<PreparationCase> {};

TEST_P(FirstTabPreparation, FollowsTheStartUpBehaviour) {
  TempFolder folder;
  platform::sim::SimShell shell;
  ASSERT_TRUE(shell.create_window(platform::WindowConfig{.label = "main"}).ok());
  shell.manage(std::make_shared<LinkDelivery>());
  shell.manage(std::make_shared<browser::BrowserState>());
  if (GetParam().settings != nullptr) write_text(folder / "settings.json", GetParam().settings);

  AppParts parts = qv::testing::placed_parts(shell);
  ASSERT_TRUE(setup_app_in(shell,
                           SetupPaths{folder.path(), folder / "home/data", folder / "home/config", "/opt/q/quorvane"},
                           parts)
                  .ok());

  auto prepared = shell.prepared_content_views();
  shell.settle();
  // Without a saved session the early restore gives "main" its new tab before the chrome is ready.
  EXPECT_EQ(browser::snapshot_window_tabs(shell.state<browser::BrowserState>(), "main").size(),
            GetParam().prepared ? 1u : 0u);
  if (!GetParam().prepared) {
    EXPECT_TRUE(prepared.empty());
    return;
  }
  // Exactly the storage the first tab of "main" gets: the default session's folder.
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_EQ(prepared[0], browser::content_storage_for_window(shell.state<browser::BrowserState>(), "main"));
  EXPECT_FALSE(prepared[0].ephemeral);
  EXPECT_EQ(prepared[0].data_folder, folder / "profiles" / "default");
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FirstTabPreparation,
    ::testing::Values(PreparationCase{"RestoringStart", R"({"bui_complete":true})", true},
                      PreparationCase{"NewTabStart", R"({"bui_complete":true,"startup":"newTab"})", false},
                      PreparationCase{"FirstRun", nullptr, false}),
    [](const ::testing::TestParamInfo<PreparationCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace qv::app
