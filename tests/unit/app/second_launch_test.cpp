/*
 * Checks how the arguments of a second start of the program become a link, and how that link
 * reaches a subscriber while the main window is brought forward. The first test hands argument
 * lists straight to link_from_arguments. The second runs on_second_instance on a simulated shell,
 * where showing and focusing wait in the queue of main-thread jobs until the test runs it.
 */
#include "app/second_launch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sim/sim_shell.h"

namespace qv::app {
namespace {

// The program's own path counts as an argument, so a link needs a list of exactly two. The scheme
// is matched whole and without regard to case: "QUORVANE:" passes, "quorvane-app:" does not.
TEST(SecondLaunch, OnlyExactlyOneArgumentOfTheSchemeIsALink) {
  const std::vector<std::string> schemes{"quorvane"};
  struct Case {
    std::vector<std::string> arguments;
    bool link;
  } cases[] = {
      {{"/q", "quorvane://auth/callback?code=x&state=y"}, true},
      {{"/q", "QUORVANE://auth/callback"}, true},
      {{"/q", "  quorvane:x"}, true},  // the parse trims leading blanks
      {{"/q"}, false},
      {{"/q", "quorvane://auth/callback", "more"}, false},
      {{"/q", "https://example.com/"}, false},
      {{"/q", "not a url"}, false},
      {{"/q", "quorvane-app://localhost/"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(link_from_arguments(c.arguments, schemes).has_value(), c.link)
        << (c.arguments.size() > 1 ? c.arguments[1] : "");
  }
}

TEST(SecondLaunch, DeliversTheLinkThenShowsAndFocusesMain) {
  platform::sim::SimShell shell;
  ASSERT_TRUE(shell.create_window(platform::WindowConfig{.label = "main"}).ok());
  auto delivery = std::make_shared<LinkDelivery>();
  shell.manage(delivery);
  std::vector<std::string> seen;
  // Starts as true so that the check below also fails when the subscriber was not called at all.
  bool shown_when_delivered = true;
  delivery->subscribe([&](const std::vector<std::string>& links) {
    seen.insert(seen.end(), links.begin(), links.end());
    auto* main_window = shell.sim_window("main");
    shown_when_delivered = main_window != nullptr && std::ranges::count(main_window->operations(), "show") > 0;
  });
  on_second_instance(shell, *delivery, {"/q", "quorvane://auth/callback?code=1"}, "/");
  EXPECT_EQ(seen, std::vector<std::string>{"quorvane://auth/callback?code=1"});
  EXPECT_FALSE(shown_when_delivered) << "the link goes before main is shown";
  shell.run_pending_main_jobs();  // the window manager shows and focuses main
  EXPECT_TRUE(shell.window("main")->is_visible());
  EXPECT_TRUE(shell.window("main")->is_focused());

  // With "main" gone, a link is still delivered and nothing is shown.
  shell.window("main")->close();
  on_second_instance(shell, *delivery, {"/q", "quorvane://auth/callback?code=2"}, "/");
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace qv::app
