// The scripts a tab's page gets at document creation. In the page scripts' own world: the content
// script (keyboard shortcuts, the right button, link opening, icon, address and autofill field reports),
// in every frame's document so that keys and the right button work with the focus inside a frame, and
// the find script, in the top document only. In the page's world, private windows only: the dark
// shim, which must change what the page's own scripts see and so carries nothing of the browser's.
#pragma once

#include <string>
#include <vector>

namespace qv::page {

// The content script with its template filled: the bridge token, the shortcut scheme and whether
// autofill detection starts on.
std::string content_script_text(bool autofill_enabled);

// The dark shim's text.
const std::string& dark_shim_text();

// In injection order, for the page scripts' world of every frame's document: the content script.
std::vector<std::string> frame_scripts_for(bool autofill_enabled);

// In injection order, for the page scripts' world of the top document, after those above.
std::vector<std::string> page_scripts_for();

// In injection order, for the page's own world: the dark shim in private windows, else nothing.
std::vector<std::string> page_world_scripts_for(bool private_window);

}  // namespace qv::page
