// What the windows-and-tabs work is done on: the shell (its windows, views, workers and events), the
// browser state, the profile's store, the page hooks every tab's web view is built with and the site
// permissions. Each is placed once at start-up; the caller hands them in.
#pragma once

#include "browser/browser_state.h"
#include "platform/shell.h"

namespace qv::store {
class Store;
}
namespace qv::permissions {
struct PermissionContext;
}

namespace qv::browser {

class TabPageHooks;

// What opening a window and handling its native events work on.
struct WindowParts {
  platform::Shell& shell;
  BrowserState& state;
  // None where no site permissions are placed (the tests of the layers below): then nothing waits.
  permissions::PermissionContext* permissions = nullptr;
};

struct BrowserParts {
  platform::Shell& shell;
  BrowserState& state;
  store::Store& store;
  // None where nothing builds a tab's web view (the tests of single steps): building one then ends the
  // process.
  TabPageHooks* page_hooks = nullptr;
  // None where no site permissions are placed (the tests of the layers below): then nothing waits.
  permissions::PermissionContext* permissions = nullptr;

  WindowParts window_parts() const { return WindowParts{shell, state, permissions}; }
};

}  // namespace qv::browser
