// Trimming by Unicode White_Space (not only ASCII blanks), as the address, title and version readers need.
#pragma once

#include <string_view>

namespace qv {

// Whether `code_point` has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// `text` without White_Space characters at either end. Malformed UTF-8 is never trimmed into.
std::string_view trim_white_space(std::string_view text);

// Whether any character of `text` is White_Space.
bool contains_white_space(std::string_view text);

// Empty, or nothing but White_Space.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace qv
