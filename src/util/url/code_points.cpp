/*
 * Converts between UTF-8 and code points and does the percent-encoding built on them. Decoding
 * replaces malformed bytes, so its output can go straight back through append_utf8.
 * append_percent_encoded asks in_encode_set about a code point and, if it must be encoded, spells
 * out the bytes append_utf8 gives. No function here keeps state or reports a failure.
 */
#include "util/url/code_points.h"

namespace qv::url {

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  char32_t code_point = 0;
  int needed = 0;
  // The range allowed for the next byte. Leads E0, ED, F0 and F4 narrow it for the second byte,
  // which keeps out overlong forms, surrogates and values above 10FFFF; after that byte it is
  // reset.
  unsigned char lower = 0x80, upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size();) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      ++i;
      if (byte < 0x80) {
        out.push_back(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1, code_point = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2, code_point = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3, code_point = byte & 0x07;
      } else {
        out.push_back(U'\uFFFD');
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // The sequence ends early: one replacement, and this byte starts afresh (not consumed).
      needed = 0, code_point = 0, lower = 0x80, upper = 0xBF;
      // E2 41 gives U+FFFD and then A, because 41 is read again as the start of a new sequence.
      out.push_back(U'\uFFFD');
      continue;
    }
    ++i;
    lower = 0x80, upper = 0xBF;
    // Each further byte adds six bits: E2 82 AC goes from 2 to 82 and then to 20AC.
    code_point = (code_point << 6) | (byte & 0x3F);
    if (--needed == 0) {
      out.push_back(code_point);
      code_point = 0;
    }
  }
  // The input ended inside a sequence, which gives one replacement however many of its bytes were
  // read.
  if (needed != 0) out.push_back(U'\uFFFD');
  return out;
}

// The lead byte's high bits tell the length, and each later byte carries six bits under 0x80. E9
// is written as C3 A9: C0 plus E9 >> 6, then 80 plus the low six bits, 29.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) append_utf8(out, c);
  return out;
}

bool in_encode_set(char32_t c, EncodeSet set) {
  // Controls, DEL and everything beyond ASCII belong to each set, so the cases below decide only
  // about 0x20 to 0x7E.
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::c0_control: return false;
    case EncodeSet::fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::special_query:
      if (c == '\'') return true;
      [[fallthrough]];
    case EncodeSet::query: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    // From here down to path the cases fall through, each testing only what it adds to the next,
    // so their order matters.
    case EncodeSet::form_urlencoded:
      if (c == '!' || (c >= '\'' && c <= ')') || c == '~') return true;
      [[fallthrough]];
    case EncodeSet::component:
      // The range covers $, % and &. The path and userinfo sets leave % alone, so %20 stays as it
      // is there, but becomes %2520 in a component.
      if ((c >= '$' && c <= '&') || c == '+' || c == ',') return true;
      [[fallthrough]];
    case EncodeSet::userinfo:
      if (c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|') {
        return true;
      }
      [[fallthrough]];
    case EncodeSet::path:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '^' || c == '`' || c == '{' ||
             c == '}';
  }
  return true;
}

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    // Only printable ASCII gets here, so the cast to char loses nothing.
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string bytes;
  append_utf8(bytes, c);
  // The bytes must be unsigned, or the shift could give a negative index for those from 0x80 up.
  for (unsigned char byte : bytes) {
    out.push_back('%');
    out.push_back(hex[byte >> 4]);
    out.push_back(hex[byte & 0xF]);
  }
}

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string percent_decode_bytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Both digits must lie inside the input before they are read, so a trailing %4 is copied as it
    // stands.
    if (bytes[i] == '%' && i + 2 < bytes.size() && hex_value(bytes[i + 1]) >= 0 && hex_value(bytes[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2])));
      // Decoded bytes are not looked at again: %2541 gives %41, not A.
      i += 2;
    } else {
      out.push_back(bytes[i]);
    }
  }
  return out;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex_digit(char32_t c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char32_t ascii_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace qv::url
