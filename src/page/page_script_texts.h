// The page scripts' texts, embedded from src/page/scripts at build time.
#pragma once

#include <string_view>

namespace qv::page {

// The find engine; every "__TOKEN__" in it stands for the quoted find token.
extern const std::string_view kFindScript;

// The content script's template: "__TOKEN__" (the bridge token), "__SCHEME__" (the shortcut scheme)
// and "__AUTOFILL__" ("true" or "false") are each filled in once, without escaping.
extern const std::string_view kContentScript;

// The dark shim of private windows' pages; no parameters.
extern const std::string_view kDarkShim;

}  // namespace qv::page
