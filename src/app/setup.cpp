#include "app/setup.h"

#include "app/run_record.h"
#include "app/second_launch.h"
#include "context/identity.h"
#include "mirravel_id/auth_callback.h"
#include "platform/link_scheme.h"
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

// Every link of the program's scheme, of this start and of later ones, goes to the sign-in callback.
void route_links_to_sign_in(platform::Shell& shell) {
  auto& delivery = shell.state<LinkDelivery>();
  delivery.subscribe([&shell](const std::vector<std::string>& links) {
    for (const auto& link : links) mirravel_id::handle_auth_callback(shell, link);
  });
  for (const auto& link : delivery.current_links()) mirravel_id::handle_auth_callback(shell, link);
}

void register_scheme(const SetupPaths& paths) {
  platform::LinkSchemeRegistration registration{std::string(context::kLinkScheme),
                                                std::string(context::kApplicationIdentifier),
                                                std::string(context::kProductName),
                                                paths.executable,
                                                paths.data_home,
                                                paths.config_home};
  if (auto registered = platform::register_link_scheme(registration); !registered) {
    log_line("[MIRRAVEL-ID] could not register app callback scheme: " + registered.error());
  }
}

}  // namespace

SetupPaths setup_paths_from_environment() {
  SetupPaths paths;
  paths.data_folder = data_dir();
  paths.data_home = data_home().value_or(std::filesystem::path());
  paths.config_home = config_home().value_or(std::filesystem::path());
  paths.executable = platform::current_executable();
  return paths;
}

Status setup_app(platform::Shell& shell) { return setup_app_in(shell, setup_paths_from_environment()); }

Status setup_app_in(platform::Shell& shell, const SetupPaths& paths) {
  route_links_to_sign_in(shell);
  if (!paths.data_home.empty() && !paths.config_home.empty()) {
    register_scheme(paths);
  } else {
    log_line("[MIRRAVEL-ID] could not register app callback scheme: no home folder is known");
  }

  const std::filesystem::path& data_folder = paths.data_folder;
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
