// Maps each command call from a chrome page to its command and answers it once.
#pragma once

#include "app/app_parts.h"
#include "platform/shell.h"

namespace qv::app {

// True when the name is a command: the call has then been answered (synchronous command) or will be
// answered by its task on the worker pool (asynchronous command). False for an unknown name: the call
// is not answered, and the shell refuses it with `command_not_found`. The handler works on `parts`.
bool dispatch_command(platform::Shell& shell, const AppParts& parts, platform::CommandRequest request,
                      platform::CommandReply reply);

// "Command {} not found".
std::string command_not_found(std::string_view name);

// Everything the shell does with a call that passed its trust checks: dispatch, or refuse an unknown name.
void handle_command_call(platform::Shell& shell, const AppParts& parts, platform::CommandRequest request,
                         platform::CommandReply reply);

}  // namespace qv::app
