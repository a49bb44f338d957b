#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// The first `count` characters (Unicode scalar values, not bytes) of UTF-8 `text`. A malformed byte
// counts as one character, so the cut never splits a well-formed sequence.
std::string take_chars(std::string_view text, std::size_t count);

// The most characters of one value that an error text or a log line repeats.
inline constexpr std::size_t kQuotedValueLimit = 1024;

// `value` as an error text or a log line quotes it: whole when it has at most kQuotedValueLimit
// characters, else its first kQuotedValueLimit characters and "…", so a huge value never makes a
// huge answer or log line.
std::string cut_for_quote(std::string_view value);

// Whether `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

}  // namespace qv
