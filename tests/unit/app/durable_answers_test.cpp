// A change is answered only once the file that holds it is on disk, so an answer the chrome has seen
// survives the process being killed right after it.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "platform/sim/sim_shell.h"
#include "store/store.h"
#include "support/command_calls.h"
#include "support/temp_folder.h"

namespace qv::app {
namespace {

TEST(DurableAnswers, EveryAnsweredBookmarkOfABurstIsAlreadyInTheFile) {
  qv::testing::TempFolder folder;
  platform::sim::SimShell shell;
  shell.manage(store::load_store(folder.path()));
  const auto file = folder / "bookmarks.json";

  constexpr int kCalls = 40;
  std::mutex lock;  // answers come from the store's writer thread
  std::vector<std::string> answered;
  std::vector<std::string> missing_on_answer;
  for (int i = 0; i < kCalls; ++i) {
    std::string url = "https://n" + std::to_string(i) + ".example/";
    handle_command_call(shell, qv::testing::placed_parts(shell),
                        platform::CommandRequest{"add_bookmark", Json{{"url", url}, {"title", "T"}}, false, "main"},
                        [&, url](bool ok, Json) {
                          // What a kill at this instant would leave: the file as it is now.
                          bool on_disk = qv::testing::read_text(file).find(url) != std::string::npos;
                          std::lock_guard guard(lock);
                          if (ok) answered.push_back(url);
                          if (!on_disk) missing_on_answer.push_back(url);
                        });
  }
  shell.settle();
  EXPECT_EQ(answered.size(), static_cast<std::size_t>(kCalls));
  EXPECT_TRUE(missing_on_answer.empty()) << ::testing::PrintToString(missing_on_answer);
}

}  // namespace
}  // namespace qv::app
