// The bindings from the command table to each subsystem's work: each takes the checked call, reads its
// arguments and state objects, and calls the function named like the command in its subsystem.
#pragma once

#include "app/command_call.h"

namespace qv::app::handlers {

// Handled in the dispatcher itself.
Result<Json> toggle_fullscreen(CommandCall& call);
Result<Json> previous_run(CommandCall& call);

}  // namespace qv::app::handlers
