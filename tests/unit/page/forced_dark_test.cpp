// Private windows' tabs ask the engine for the dark colour scheme at every page load; normal ones never.
#include "page/forced_dark.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "browser/tabs_fixture.h"
#include "browser/windows.h"

namespace qv::page {
namespace {

class ForcedDarkTest : public browser::testing::TabsTest {
 protected:
  std::size_t asked(const browser::BrowserTab& tab) {
    const auto& operations = shell.sim_content_view(tab.label)->operations();
    return static_cast<std::size_t>(std::count(operations.begin(), operations.end(), "force dark"));
  }
};

TEST_F(ForcedDarkTest, EveryPageLoadOfAPrivateTabAsksAgainAndEachFailureIsALine) {
  auto window = browser::create_private_window(window_parts());
  ASSERT_TRUE(window.ok());
  browser::BrowserTab dark = open("https://a.example/", *window);
  browser::BrowserTab normal = open("https://a.example/");
  shell.sim_content_view(dark.label)->fail_force_dark("no emulation here");
  ::testing::internal::CaptureStderr();
  for (const auto& tab : {dark, normal}) {
    auto* view = shell.sim_content_view(tab.label);
    view->complete_navigation("A");
    view->simulate_load("https://a.example/next", "Next");
  }
  shell.settle();
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(asked(dark), 2u);
  EXPECT_EQ(asked(normal), 0u);
  const std::string line = "quorvane: could not force dark for a page: no emulation here\n";
  std::size_t lines = 0;
  for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << log;
}

}  // namespace
}  // namespace qv::page
