// Asynchronous commands run on the worker pool while the main thread delivers engine events and runs
// the jobs the workers queue: the shared state stays whole (and the ThreadSanitizer build checks
// that no access goes unguarded).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/dispatcher.h"
#include "browser/tabs_fixture.h"

namespace qv::app {
namespace {

class ConcurrentCalls : public browser::testing::TabsTest {
 protected:
  void call(const std::string& name, Json payload) {
    handle_command_call(shell, platform::CommandRequest{name, std::move(payload), false, "main"},
                        [this, name](bool ok, Json value) {
                          if (!ok) {
                            std::lock_guard guard(failures_lock);
                            failures.push_back(name + ": " + value.dump());
                          }
                          ++answered;
                        });
  }

  std::atomic<int> answered{0};
  std::mutex failures_lock;  // replies come from several workers at once
  std::vector<std::string> failures;
};

TEST_F(ConcurrentCalls, TabCommandsOnWorkersAndEngineEventsOnTheMainThread) {
  browser::BrowserTab first = open("https://a.example/");
  auto* page = shell.sim_content_view(first.label);
  ASSERT_NE(page, nullptr);
  page->complete_navigation("A");

  constexpr int kTabs = 6;
  for (int i = 0; i < kTabs; ++i) call("create_tab", Json{{"url", "https://n" + std::to_string(i) + ".example/"}});
  call("set_tab_muted", Json{{"tabId", first.id}, {"muted", true}});
  call("zoom_window", Json{{"direction", "in"}});
  call("activate_tab", Json{{"tabId", first.id}});
  const int calls = kTabs + 3;

  for (int round = 0; answered.load() < calls; ++round) {
    shell.run_pending_main_jobs();
    page->simulate_title("Title " + std::to_string(round % 5));
    page->simulate_audio(round % 2 == 0);
    page->simulate_favicon("https://a.example/icon-" + std::to_string(round % 3) + ".png");
    std::this_thread::yield();
  }
  shell.settle();

  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  auto tabs = strip();
  ASSERT_EQ(tabs.size(), static_cast<std::size_t>(kTabs + 1));
  // The calls ran in no set order, but one tab is active, flagged and shown, whichever it is.
  auto active = active_tab();
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(flagged_active(), std::vector<std::string>{*active});
  for (const auto& tab : tabs) {
    ASSERT_NE(shell.sim_content_view(tab.label), nullptr) << tab.id;
    EXPECT_EQ(view_visible(tab.label), tab.id == *active) << tab.id;
  }
  EXPECT_TRUE(tab(first.id).muted);
  EXPECT_TRUE(page->config().muted);
}

}  // namespace
}  // namespace qv::app
