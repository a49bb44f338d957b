/*
 * Sends commands through the app's real command handling on a sim shell and collects their answers
 * for tests. The parts a command needs are looked up among the states the test has placed in the
 * shell. start_command returns at once, and call_command also settles the shell and expects an
 * answer.
 */
#include "support/command_calls.h"

#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "app/run_record.h"
#include "app/second_launch.h"
#include "browser/browser_state.h"
#include "browser/tab_page_hooks.h"
#include "mirravel_id/sign_in_services.h"
#include "page/downloads.h"
#include "permissions/permission_context.h"
#include "store/store.h"
#include "update/update_check.h"
#include "update/update_runtime.h"

namespace qv::testing {

// The lookup happens at the time of the call, so a test must manage its states before asking for
// the parts.
app::AppParts placed_parts(const platform::Shell& shell) {
  return app::AppParts{.browser = shell.try_state<browser::BrowserState>(),
                       .store = shell.try_state<store::Store>(),
                       .page_hooks = shell.try_state<browser::TabPageHooks>(),
                       .downloads = shell.try_state<page::LiveDownloads>(),
                       .permissions = shell.try_state<permissions::PermissionContext>(),
                       .sign_in = shell.try_state<mirravel_id::SignInServices>(),
                       .previous_run = shell.try_state<app::RunStateHandle>(),
                       .run_state = shell.try_state<app::ManagedRunState>(),
                       .links = shell.try_state<app::LinkDelivery>(),
                       .update_policy = shell.try_state<update::PolicyAccess>(),
                       .update_runtime = shell.try_state<update::UpdateRuntime>()};
}

// The answer is shared with the reply callback, which may run after this returns. Until then
// answered stays false, and the caller has to settle the shell.
std::shared_ptr<CommandAnswer> start_command(platform::sim::SimShell& shell, const std::string& name, Json payload,
                                             const std::string& window) {
  auto answer = std::make_shared<CommandAnswer>();
  app::handle_command_call(shell, placed_parts(shell),
                           platform::CommandRequest{name, std::move(payload), false, window},
                           [answer, name](bool ok, Json value) {
                             // Checked before the flag is set, so a second reply fails the test.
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
  // An ASSERT cannot be used in a function that returns a value, so an unanswered command is
  // reported and the untouched answer is still returned.
  EXPECT_TRUE(answer->answered) << name;
  return *answer;
}

}  // namespace qv::testing
