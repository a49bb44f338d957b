#include "page/page_hooks.h"

#include <gtest/gtest.h>

#include "browser/navigation.h"
#include "browser/tabs_fixture.h"

namespace qv::page {
namespace {

using browser::BrowserTab;
using browser::FailedTarget;
using browser::LoadFailure;
using browser::TabTarget;

class PageLoads : public browser::testing::TabsTest {};

const platform::LoadError kRefused{"g-io-error-quark", 39, "Could not connect: Connection refused"};

TEST_F(PageLoads, ALoadIsLoggedWithTheAddressItWasAskedFor) {
  BrowserTab page = open("https://a.example/");
  auto* view = shell.sim_content_view(page.label);
  view->simulate_load("https://a.example/", "A");

  // While the load starts, the view still shows the page before it.
  ::testing::internal::CaptureStderr();
  view->simulate_load("about:blank");
  view->simulate_load_failure("https://down.example/", kRefused);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "[NAV] allow about:blank\n[LOAD] about:blank\n"
            "[NAV] allow https://down.example/\n[LOAD] https://down.example/\n");
}

TEST_F(PageLoads, AFailedLoadKeepsTheAddressThatFailed) {
  BrowserTab page = open("https://a.example/");
  auto* view = shell.sim_content_view(page.label);
  view->simulate_load("https://a.example/", "A");

  const std::string refused = "http://127.0.0.1:9/";
  ASSERT_TRUE(browser::navigate_tab_to(shell, page.id, refused).ok());
  shell.clear_emitted_events();
  view->simulate_load_failure(refused, kRefused);
  // The engine moves the view's own address back to the page it still shows.
  view->simulate_address_change("https://a.example/");
  shell.settle();

  BrowserTab failed = tab(page.id);
  EXPECT_EQ(failed.target, TabTarget(FailedTarget{refused, LoadFailure::Offline}));
  EXPECT_EQ(failed.url, refused);
  auto events = shell.emitted_events();
  ASSERT_FALSE(events.empty());
  Json last = events.back().payload;
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0]["url"], refused);

  // Trying again asks for the address that failed.
  ASSERT_TRUE(browser::reload_tab(shell, page.id).ok());
  auto* again = shell.sim_content_view(page.label);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->config().url, refused);
}

TEST_F(PageLoads, ACrashedPageKeepsTheTabsAddress) {
  BrowserTab page = open("https://a.example/");
  shell.sim_content_view(page.label)->simulate_crash();
  shell.settle();
  EXPECT_EQ(tab(page.id).target, TabTarget(FailedTarget{"https://a.example/", LoadFailure::Crashed}));
}

}  // namespace
}  // namespace qv::page
