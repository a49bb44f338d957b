// Where this program keeps the user's files.
#pragma once

#include <filesystem>

namespace qv::context {

// The data folder: the data home joined with the application identifier, "." when no home can be
// found. Every profile file, the run record and the window state live here.
std::filesystem::path data_dir();

}  // namespace qv::context
