// Calling commands on the sim shell as a window's chrome would, and reading their answers.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/app_parts.h"
#include "platform/sim/sim_shell.h"
#include "util/json.h"

namespace qv::testing {

// A command's answer. `answered` is set last, so a test may poll it while a worker runs the command.
struct CommandAnswer {
  std::atomic<bool> answered = false;
  bool ok = false;
  Json value;

  CommandAnswer() = default;
  CommandAnswer(const CommandAnswer& other) : answered(other.answered.load()), ok(other.ok), value(other.value) {}
};

// The pieces a test has placed in `shell`, as start-up notes them for the dispatcher.
app::AppParts placed_parts(const platform::Shell& shell);

// Starts `name` as the chrome of `window` calls it; the answer fills in when the command answers (a
// second answer fails the test).
std::shared_ptr<CommandAnswer> start_command(platform::sim::SimShell& shell, const std::string& name,
                                             Json payload = Json::object(), const std::string& window = "main");

// Calls `name` and lets the shell settle (the workers done, the main-thread jobs run); a call that
// has not answered by then fails the test.
CommandAnswer call_command(platform::sim::SimShell& shell, const std::string& name, Json payload = Json::object(),
                           const std::string& window = "main");

}  // namespace qv::testing
