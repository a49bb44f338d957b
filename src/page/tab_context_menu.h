// The native menu of a tab, opened by a right-click on the tab strip, and the tab operations its
// items start.
#pragma once

#include <string>

#include "platform/shell.h"

namespace qv::page {

// Performs the tab-menu item `id` ("ctx-tab-…") on the tab `tab_id` as it stands now. Call from a
// worker; failures go to the standard error.
void run_tab_menu_action(platform::Shell& shell, const std::string& id, const std::string& tab_id);

}  // namespace qv::page
