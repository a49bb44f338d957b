#include "app/setup.h"

#include "app/run_record.h"
#include "context/identity.h"
#include "util/environment.h"
#include "util/log.h"

namespace qv::app {
namespace {

// Reads the previous run's record, rewrites it as this run's unclean one, and answers what it said.
PreviousRun record_run_start(const std::filesystem::path& run_file) {
  RunFileReading reading = read_run_file(run_file);
  if (std::holds_alternative<UnreadableRecord>(reading)) log_line(kUnreadableRunRecordLine);
  PreviousRun previous = previous_run_from(reading);
  write_run_file(run_file, RunFile{RunOutcome::Unclean, previous.version, std::string(context::kVersion)});
  return previous;
}

}  // namespace

Status setup_app(platform::Shell& shell) { return setup_app_in(shell, data_dir()); }

Status setup_app_in(platform::Shell& shell, const std::filesystem::path& data_folder) {
  const std::filesystem::path run_file = data_folder / "run.json";

  PreviousRun previous = record_run_start(run_file);

  shell.manage(std::make_shared<RunStateHandle>());
  shell.state<RunStateHandle>().fill(previous);
  log_line("[RUN] previous run: " + std::string(run_outcome_name(previous.outcome)) + " (version " +
           previous.version.value_or("unknown") + ")");

  shell.manage(std::make_shared<ManagedRunState>(
      RunState{run_file, std::string(context::kVersion), previous.version}));

  platform::Window* main_window = shell.window("main");
  if (main_window == nullptr) fatal("main window must exist");
  if (auto shown = main_window->show(); !shown) return shown;

  return ok_status();
}

}  // namespace qv::app
