#include "app/exit_handler.h"

#include <atomic>

#include "app/run_record.h"
#include "browser/session.h"
#include "store/store.h"

namespace qv::app {
namespace {

std::atomic<bool> fault_at_exit{false};

}  // namespace

void arm_fault_at_exit_for_testing() { fault_at_exit = true; }

void on_run_event(const AppParts& parts, platform::RunEvent event) {
  if (event != platform::RunEvent::ExitRequested && event != platform::RunEvent::Exit) return;
  auto& state = placed(parts.browser, "the browser state");
  browser::save_session(state);
  // Every change made before the exit reaches the disk before the run is recorded as clean.
  browser::flush_session_saves(state);
  if (parts.store != nullptr) parts.store->flush_saves();
  if (auto taken = placed(parts.run_state, "this run's state").take()) {
    write_run_file(taken->path, RunFile{RunOutcome::Clean, taken->version, taken->started_version});
  }
  if (event == platform::RunEvent::Exit && fault_at_exit) {
    // A real fault, not a raised signal: the engine's handler, which sees every SIGSEGV first, drops
    // one that no instruction caused.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  }
}

}  // namespace qv::app
