/*
 * Turns any text into a short test name of ASCII letters, digits and underscores.
 */
#include "support/case_names.h"

namespace qv::testing {

std::string case_name(std::size_t row, std::string_view text) {
  constexpr std::size_t kLongest = 60;
  std::string words;
  bool gap = false;
  for (char c : text) {
    const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit) {
      // Only noted here and written before the next kept character, so no underscore leads or
      // trails.
      gap = !words.empty();
      continue;
    }
    if (words.size() >= kLongest) break;
    if (gap) words += '_';
    gap = false;
    words += c;
  }
  return std::to_string(row) + "_" + (words.empty() ? "empty" : words);
}

}  // namespace qv::testing
