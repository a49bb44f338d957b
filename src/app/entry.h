// The program's entry: registers the hooks, produces the application context and runs the event loop.
#pragma once

#include <functional>

#include "platform/application.h"

namespace qv::app {

using ApplicationRunner = std::function<int(platform::ApplicationConfig, platform::ApplicationHooks)>;

// Builds the application and runs it with the given backend; answers the process's exit status.
int run(const ApplicationRunner& runner);

// The hooks the program installs on the application.
platform::ApplicationHooks make_application_hooks();

}  // namespace qv::app
