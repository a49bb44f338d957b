// The real program: GTK 4 windows with WebKitGTK web views.
#pragma once

#include "platform/application.h"

namespace qv::platform::gtk {

// Runs the application until its last window closes; answers the process's exit status.
int run_application(ApplicationConfig config, ApplicationHooks hooks);

}  // namespace qv::platform::gtk
