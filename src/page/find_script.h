// The find script that every document of a tab gets, and the token that names its engine.
#pragma once

#include <string>
#include <string_view>

namespace qv::page {

// "__quorvane_find_" and 32 lowercase hexadecimal digits from the system's random source; made on the
// first call and the same for the life of the process. It names the engine's window property in the
// page scripts' world. Never logged, shown or stored.
const std::string& find_token();

// `text` as a JSON string literal, quotation marks included; "\"\"" when it cannot be written (text
// that is not UTF-8).
std::string json_quote(std::string_view text);

// The find script as every document gets it, its token filled in.
const std::string& find_script_text();

// How the find engine's two highlights look, in every frame's document from its creation: a style
// element added at the first search would make the engine restyle the whole page at once.
inline constexpr std::string_view kFindStyle =
    "::highlight(quorvane-find-match){background-color:rgba(255,213,0,.45);}"
    "::highlight(quorvane-find-active){background-color:#ff6d00;color:#ffffff;}";

}  // namespace qv::page
