// The scripts a tab's page gets at document creation: the content script (keyboard shortcuts, link
// opening, autofill field reports), the find script, and in private windows the dark shim.
#pragma once

#include <string>
#include <vector>

namespace qv::page {

// In injection order. The texts are empty until page integration writes them; an empty script is
// not injected.
std::vector<std::string> page_scripts_for(bool private_window);

}  // namespace qv::page
