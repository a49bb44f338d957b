// Private windows' pages are told the user prefers the dark colour scheme: the dark shim in every
// document (page_scripts.h), and the engine's dark emulation for the tab's web view, asked again at
// the start of every page load.
#pragma once

#include <string>

#include "platform/shell.h"

namespace qv::page {

// Starts a task that asks for the dark emulation on the main thread; a failure is the line
// "quorvane: could not force dark for a page: {}". Returns at once; any thread.
void spawn_force_dark(platform::Shell& shell, std::string view_label);

}  // namespace qv::page
