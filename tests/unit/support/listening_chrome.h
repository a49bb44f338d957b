// Windows whose chrome has loaded and listens, for tests that read what the chromes receive: the sim,
// like the real shell, drops an event sent before a chrome listens.
#pragma once

#include <gtest/gtest.h>

#include "platform/sim/sim_shell.h"

namespace qv::testing {

inline void open_listening_chrome(platform::sim::SimShell& shell,
                                  platform::WindowConfig config = platform::WindowConfig{.label = "main"}) {
  ASSERT_TRUE(shell.create_window(config).ok());
  shell.run_pending_main_jobs();  // the chrome's page loads and starts listening
}

}  // namespace qv::testing
