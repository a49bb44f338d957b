#include "app/exit_handler.h"

#include "app/run_record.h"
#include "browser/session.h"
#include "store/store.h"

namespace qv::app {

void on_run_event(platform::Shell& shell, platform::RunEvent event) {
  if (event != platform::RunEvent::ExitRequested && event != platform::RunEvent::Exit) return;
  auto& state = shell.state<browser::BrowserState>();
  browser::save_session(state);
  // Every change made before the exit reaches the disk before the run is recorded as clean.
  browser::flush_session_saves(state);
  if (auto* store = shell.try_state<store::Store>()) store->flush_saves();
  if (auto taken = shell.state<ManagedRunState>().take()) {
    write_run_file(taken->path, RunFile{RunOutcome::Clean, taken->version, taken->started_version});
  }
}

}  // namespace qv::app
