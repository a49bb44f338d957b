/*
 * Walks UTF-8 text one sequence at a time. sequence_length judges the bytes, and its callers
 * differ in what they do with a 0: take_chars steps over one byte, is_valid_utf8 gives up.
 */
#include "util/text.h"

namespace qv {
namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are malformed.
std::size_t sequence_length(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Some leads narrow the second byte's range, which rules out overlong forms, surrogates and
  // values above 10FFFF. ED A0 80 would be the surrogate D800, so it gives 0.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) length = 3, low = 0xA0;
  else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
  else if (lead == 0xED) length = 3, high = 0x9F;
  else if (lead >= 0xEE && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) length = 4, low = 0x90;
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  else if (lead == 0xF4) length = 4, high = 0x8F;
  else return 0;
  // Comes before the further bytes are read; a sequence cut off by the end of the text is
  // malformed.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string take_chars(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t taken = 0; taken < count && i < text.size(); ++taken) {
    std::size_t length = sequence_length(text, i);
    i += length == 0 ? 1 : length;
  }
  return std::string(text.substr(0, i));
}

std::string cut_for_quote(std::string_view value) {
  // A value of no more bytes than the limit has no more characters either.
  if (value.size() <= kQuotedValueLimit) return std::string(value);
  std::string cut = take_chars(value, kQuotedValueLimit);
  // More bytes than the limit need not mean more characters: 600 two-byte characters are 1200
  // bytes and come back whole.
  if (cut.size() == value.size()) return cut;
  return cut + "\u2026";
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace qv
