#pragma once

// UTF-8 <-> code point conversion and percent-encoding, as the URL parser needs them.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::url {

// Decodes UTF-8 the way the Encoding standard does: every malformed sequence (its maximal
// invalid prefix) becomes one U+FFFD, so any byte string yields a string of scalar values.
// A leading byte-order mark is kept (the URL parser uses "decode without BOM").
std::u32string decode_utf8(std::string_view bytes);

// Appends the UTF-8 form of `code_point` (a scalar value) to `out`.
void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view code_points);

// The percent-encode sets, each a superset of the one before it (except special-query, which
// only adds ' to query).
enum class EncodeSet {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
  form_urlencoded,
};

bool in_encode_set(char32_t code_point, EncodeSet set);

// Appends `code_point` to `out`, as UTF-8 bytes written "%XX" (upper-case hex) when the code point
// is in `set`, else as itself.
void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set);

// Percent-decodes `bytes`: every "%" followed by two hex digits becomes that byte; any other "%"
// stays as it is. The result is bytes, not necessarily UTF-8.
std::string percent_decode_bytes(std::string_view bytes);

// Whether every byte of `text` is below 0x80.
bool is_ascii(std::string_view text);
bool is_ascii_alpha(char32_t c);
bool is_ascii_digit(char32_t c);
bool is_ascii_hex_digit(char32_t c);
char32_t ascii_lower(char32_t c);

}  // namespace qv::url
