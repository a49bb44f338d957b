// Saving the page of a window's active tab as one HTML file the user picks.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "browser/browser_parts.h"
#include "platform/shell.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::page {

// The proposed file name for a tab titled `title`: characters a file name cannot hold and control
// characters become spaces, the ends are trimmed of white space and full stops, at most 80
// characters are kept, "saved page" stands in for nothing, and ".html" follows.
std::string page_file_name(std::string_view title);

// The command "save_page": captures the active page of `window_label`, asks the user where to save
// it and writes it there. Answers the path, null when the user cancels, or the failure. Call from a
// worker: it waits for the dialog.
Result<Json> save_page(const browser::BrowserParts& parts, std::string_view window_label);

}  // namespace qv::page
