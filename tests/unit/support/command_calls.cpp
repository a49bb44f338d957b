#include "support/command_calls.h"

#include <gtest/gtest.h>

#include "app/dispatcher.h"

namespace qv::testing {

std::shared_ptr<CommandAnswer> start_command(platform::sim::SimShell& shell, const std::string& name, Json payload,
                                             const std::string& window) {
  auto answer = std::make_shared<CommandAnswer>();
  app::handle_command_call(shell, platform::CommandRequest{name, std::move(payload), false, window},
                           [answer, name](bool ok, Json value) {
                             EXPECT_FALSE(answer->answered) << name << " answered twice";
                             answer->ok = ok;
                             answer->value = std::move(value);
                             answer->answered = true;
                           });
  return answer;
}

CommandAnswer call_command(platform::sim::SimShell& shell, const std::string& name, Json payload,
                           const std::string& window) {
  auto answer = start_command(shell, name, std::move(payload), window);
  shell.settle();
  EXPECT_TRUE(answer->answered) << name;
  return *answer;
}

}  // namespace qv::testing
