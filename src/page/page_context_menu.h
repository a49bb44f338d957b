// The native menu of a page, opened by a right-click inside a tab's page outside an editable field.
#pragma once

#include "browser/records.h"
#include "platform/shell.h"

namespace qv::page {

// Builds the page menu for `request`, records the request as the menu context and pops the menu up
// at the pointer over the request's window. Call from a worker; failures go to the standard error.
void show_page_context_menu(platform::Shell& shell, browser::PageContextRequest request);

}  // namespace qv::page
