#pragma once

#include "app/app_parts.h"
#include "platform/shell.h"

namespace qv::app {

// The handler of run events: on exit requested and on exit, saves the session, waits until every
// profile save handed over so far is on disk, and then, while this run's record is still held,
// rewrites "run.json" as a clean exit. Never keeps the application running. Works on the browser
// state, the store when it is placed, and this run's state.
void on_run_event(const AppParts& parts, platform::RunEvent event);

// For the tests of the test harness: the process faults (SIGSEGV) at the end of its exit work, after
// every window has closed and the run has been recorded, where a crash is easiest to miss.
void arm_fault_at_exit_for_testing();

}  // namespace qv::app
