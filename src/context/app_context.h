// The application context: identity and the configured window, fixed at build time.
#pragma once

#include <cstdint>
#include <vector>

#include "context/identity.h"
#include "platform/window.h"

namespace qv::context {

struct AppContext {
  std::vector<platform::WindowConfig> windows;  // the configured windows: "main" only
  std::vector<std::string> link_schemes;        // "quorvane"
};

// Builds the context; the builder runs it on a thread of its own with an 8 MiB stack.
AppContext make_app_context();

// The configuration of "main": the template of every browser window.
platform::WindowConfig main_window_config();

}  // namespace qv::context
