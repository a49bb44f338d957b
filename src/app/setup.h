// The setup step: runs once when the event loop is ready and "main" exists, hidden. It wires link
// delivery, registers the link scheme, resolves the data folder, records the start of this run,
// places the managed state and shows the first window.
#pragma once

#include <filesystem>

#include "app/app_parts.h"
#include "platform/shell.h"

namespace qv::app {

// Where the step reads and writes; from the environment in the program, temporary folders in tests.
struct SetupPaths {
  std::filesystem::path data_folder;  // the profile, "run.json"
  std::filesystem::path data_home;    // the link scheme's desktop entry goes under applications/
  std::filesystem::path config_home;  // mimeapps.list
  std::filesystem::path executable;
};

SetupPaths setup_paths_from_environment();

// `parts` comes with the browser state, and with the sign-in's services when they are placed already;
// the step notes there each piece it places.
Status setup_app(platform::Shell& shell, AppParts& parts);
Status setup_app_in(platform::Shell& shell, const SetupPaths& paths, AppParts& parts);

}  // namespace qv::app
