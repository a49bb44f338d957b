// The commands that act on the page in a tab's content web view: its developer tools and printing.
#pragma once

#include <string_view>

#include "browser/browser_parts.h"
#include "platform/shell.h"
#include "util/result.h"

namespace qv::page {

// Opens the developer tools of the tab's page, or closes them when open. "unknown tab id: {}", or
// "this page has nothing to inspect" for a tab without a web page. Any thread.
Status toggle_devtools(const browser::BrowserParts& parts, std::string_view tab_id);

// Has the tab's page print itself, with the engine's print dialog. "unknown tab id: {}", "this page
// cannot be printed" for a tab without a web page, or the shell's failure. Any thread.
Status print_tab(const browser::BrowserParts& parts, std::string_view tab_id);

}  // namespace qv::page
