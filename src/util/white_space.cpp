#include "util/white_space.h"

#include <cstddef>

namespace qv {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;  // 0: malformed at this byte
};

// Decodes one well-formed UTF-8 sequence at `i`; a malformed byte gives length 0.
Decoded decode_at(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, value = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, value = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, value = lead & 0x07;
  else return {0, 0};
  if (i + length > text.size()) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return {0, 0};
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return {0, 0};
  }
  return {value, length};
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  // One pass over the characters (a malformed byte counts as one, never white): the kept part runs
  // from the first character that is not white space to the end of the last one. Nothing is
  // allocated, so a long text costs one scan.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto decoded = decode_at(text, i);
    std::size_t length = decoded.length == 0 ? 1 : decoded.length;
    bool white = decoded.length != 0 && is_white_space(decoded.code_point);
    if (!white) {
      if (begin == text.size()) begin = i;
      end = i + length;
    }
    i += length;
  }
  if (begin == text.size()) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

bool contains_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto decoded = decode_at(text, i);
    if (decoded.length != 0 && is_white_space(decoded.code_point)) return true;
    i += decoded.length == 0 ? 1 : decoded.length;
  }
  return false;
}

}  // namespace qv
