// The setup step: runs once when the event loop is ready and "main" exists, hidden. It resolves the
// data folder, records the start of this run, places the managed state and shows the first window.
#pragma once

#include <filesystem>

#include "platform/shell.h"

namespace qv::app {

Status setup_app(platform::Shell& shell);

// The setup step with an explicit data folder (tests).
Status setup_app_in(platform::Shell& shell, const std::filesystem::path& data_folder);

}  // namespace qv::app
