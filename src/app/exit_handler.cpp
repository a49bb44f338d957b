#include "app/exit_handler.h"

#include "app/run_record.h"
#include "browser/session.h"

namespace qv::app {

void on_run_event(platform::Shell& shell, platform::RunEvent event) {
  if (event != platform::RunEvent::ExitRequested && event != platform::RunEvent::Exit) return;
  browser::save_session(shell);
  if (auto taken = shell.state<ManagedRunState>().take()) {
    write_run_file(taken->path, RunFile{RunOutcome::Clean, taken->version, taken->started_version});
  }
}

}  // namespace qv::app
