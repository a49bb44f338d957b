// The setup step restores "main" while the chrome loads when the start goes straight to "main" and
// will restore the session.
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

struct StartCase {
  const char* name;
  const char* settings;  // "settings.json", or null for none
  bool restored_early;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class EarlyRestore : public ::testing::TestWithParam<StartCase> {};

TEST_P(EarlyRestore, FollowsTheStartUpBehaviour) {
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

  shell.settle();
  // Without a saved session the early restore gives "main" its new tab before the chrome is ready.
  EXPECT_EQ(browser::snapshot_window_tabs(shell.state<browser::BrowserState>(), "main").size(),
            GetParam().restored_early ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, EarlyRestore,
    ::testing::Values(StartCase{"RestoringStart", R"({"bui_complete":true})", true},
                      StartCase{"NewTabStart", R"({"bui_complete":true,"startup":"newTab"})", false},
                      StartCase{"FirstRun", nullptr, false}),
    [](const ::testing::TestParamInfo<StartCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace qv::app
