// The windows and tabs as site permissions see them.
#pragma once

#include "platform/shell.h"

namespace qv::browser {

// Places the permission layer's view of the windows and tabs (permissions::PermissionTabs), read from
// BrowserState, one lock hold per question.
void place_permission_tabs(platform::Shell& shell);

}  // namespace qv::browser
