// The program's entry: registers the hooks, produces the application context and runs the event loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/single_instance.h"

namespace qv::app {

using ApplicationRunner = std::function<int(platform::ApplicationConfig, platform::ApplicationHooks)>;

// Builds the application and runs it with the given backend; answers the process's exit status. A
// second start hands `arguments` (the program path first) to the running instance and ends with 0.
int run(const ApplicationRunner& runner, std::vector<std::string> arguments);

// The hooks the program installs on the application.
// `instance` serves later hand-overs when this process is the single instance (null otherwise);
// `arguments` are this start's, whose link the setup step delivers.
platform::ApplicationHooks make_application_hooks(platform::SingleInstance* instance,
                                                  std::vector<std::string> arguments);

}  // namespace qv::app
