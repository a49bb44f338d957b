// What the windows-and-tabs work is done on: the shell (its windows, views, workers and events), the
// browser state and the profile's store. Each is placed once at start-up; the caller hands them in.
#pragma once

#include "browser/browser_state.h"
#include "platform/shell.h"

namespace qv::store {
class Store;
}

namespace qv::browser {

struct BrowserParts {
  platform::Shell& shell;
  BrowserState& state;
  store::Store& store;
};

}  // namespace qv::browser
