// The page scripts' texts, embedded from src/page/scripts at build time.
#pragma once

#include <string_view>

namespace qv::page {

// The find engine; every "__TOKEN__" in it stands for the quoted find token.
extern const std::string_view kFindScript;

}  // namespace qv::page
