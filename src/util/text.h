#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// The first `count` characters (Unicode scalar values, not bytes) of UTF-8 `text`. A malformed byte
// counts as one character, so the cut never splits a well-formed sequence.
std::string take_chars(std::string_view text, std::size_t count);

// Whether `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

}  // namespace qv
