// The windows and tabs as site permissions see them.
#pragma once

#include "browser/browser_state.h"
#include "permissions/permission_tabs.h"
#include "platform/shell.h"

namespace qv::browser {

// Places the permission layer's view of the windows and tabs (permissions::PermissionTabs), read from
// `state`, one lock hold per question; answers it.
permissions::PermissionTabs& place_permission_tabs(platform::Shell& shell, BrowserState& state);

}  // namespace qv::browser
