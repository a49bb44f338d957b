#pragma once

// application/x-www-form-urlencoded, as the URL standard defines it (query strings and form bodies).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::url {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Splits at "&", skips empty pieces, splits each piece at its first "=" (no "=": empty value),
// turns "+" into a space, percent-decodes, and reads the bytes as UTF-8 with U+FFFD for malformed
// sequences. Pairs come back in input order, duplicates kept. A leading "?" is NOT removed.
//   "a=1&b=x+y&&c" -> [("a","1"), ("b","x y"), ("c","")]
FormPairs parse_form_urlencoded(std::string_view input);

// Joins the pairs as "name=value" with "&"; in each name and value, ASCII alphanumerics and
// "*", "-", ".", "_" stay, a space becomes "+", and every other byte becomes "%XX" (upper-case).
// Malformed UTF-8 in the input is written as U+FFFD.
//   [("q","a b"),("x","1,2")] -> "q=a+b&x=1%2C2"
std::string serialize_form_urlencoded(const FormPairs& pairs);

// Percent-decodes `input` ("%41" -> "A"; a "%" not followed by two hex digits stays) and returns
// the bytes, which may not be valid UTF-8.
std::string percent_decode(std::string_view input);

}  // namespace qv::url
