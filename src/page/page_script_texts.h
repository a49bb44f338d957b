// The page scripts' texts, embedded from src/page/scripts at build time.
#pragma once

#include <string_view>

namespace qv::page {

// The find engine; every "__TOKEN__" in it stands for the quoted find token, and its one
// "/* __FIND_VIEW__ */" for kFindView.
extern const std::string_view kFindScript;

// The find engine's drawing and scrolling, a part of the find engine's scope.
extern const std::string_view kFindView;

// The content script's template: "__TOKEN__" (the bridge token), "__SCHEME__" (the shortcut scheme)
// and "__AUTOFILL__" ("true" or "false") are each filled in once, without escaping.
extern const std::string_view kContentScript;

// The dark shim of private windows' pages; no parameters.
extern const std::string_view kDarkShim;

}  // namespace qv::page
