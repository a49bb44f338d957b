// Domain to ASCII through libidn2's UTS #46 processing.
//
// Where libidn2 is stricter than the URL standard, such a host is refused (never mis-encoded):
// - a non-ASCII label that starts or ends with "-" or has "--" in its third and fourth places
//   (libidn2 always applies the hyphen rules; URLs do not);
// - a non-ASCII label whose Punycode form is longer than 63 bytes (URLs set no length limit);
// - a label holding one of the four deviation characters together with a symbol that IDNA2008
//   disallows but UTS #46 allows (see idna_label_to_ascii).
// And the bidi rule is checked label by label on non-ASCII labels only, not across the whole
// domain, so "\u05D0.1a" is accepted although the standard refuses it.
// ASCII domains without "xn--" labels, by far the most common, never reach libidn2.

#include <idn2.h>

#include <optional>
#include <string>
#include <string_view>

#include "util/url/code_points.h"
#include "util/url/host.h"

namespace qv::url {
namespace {

bool is_forbidden_domain_code_point(unsigned char c) {
  switch (c) {
    case ' ':
    case '#':
    case '%':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
    case 0x7F: return true;
    default: return c < 0x20;
  }
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' &&
         label[3] == '-';
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> idn2_to_ascii(const std::string& label, int flags, int* error) {
  char* output = nullptr;
  *error = idn2_to_ascii_8z(label.c_str(), &output, flags);
  if (*error != IDN2_OK) return std::nullopt;
  std::string result(output);
  idn2_free(output);
  return result;
}

// The four code points that transitional and non-transitional processing treat differently.
bool has_deviation_character(std::u32string_view label) {
  for (char32_t c : label) {
    if (c == U'\u00DF' || c == U'\u03C2' || c == U'\u200C' || c == U'\u200D') return true;
  }
  return false;
}

// One label that is not plain ASCII (non-ASCII, or an A-label to be checked).
//
// URLs want UTS #46 non-transitional processing. libidn2's non-transitional mode also applies the
// IDNA2008 DISALLOWED test, which refuses symbols that UTS #46 allows (the snowman in
// "https://\u2603"), while its transitional mode applies UTS #46 validity alone but skips the bidi
// rule and maps the four deviation characters away. The two modes give the same answer on a label
// without deviation characters, so such a label is converted transitionally and only its bidi
// verdict is taken from the non-transitional pass; a label with one ("fa\u00DF") is converted
// non-transitionally, which keeps the character and checks the joiner rules.
std::optional<std::string> idna_label_to_ascii(std::u32string_view label) {
  std::string text = encode_utf8(label);
  int error = IDN2_OK;
  if (has_deviation_character(label)) return idn2_to_ascii(text, IDN2_NONTRANSITIONAL, &error);
  auto result = idn2_to_ascii(text, IDN2_TRANSITIONAL, &error);
  if (!result) return std::nullopt;
  idn2_to_ascii(text, IDN2_NONTRANSITIONAL, &error);
  if (error == IDN2_BIDI) return std::nullopt;
  return result;
}

// UTS #46 maps these to "." before labels are split.
bool is_label_separator(char32_t c) { return c == '.' || c == U'\u3002' || c == U'\uFF0E' || c == U'\uFF61'; }

// Whether lower-casing is all that UTS #46 does to `domain`: ASCII, and no label is an A-label
// that would need checking.
bool is_plain_ascii_domain(std::string_view domain) {
  if (!is_ascii(domain)) return false;
  std::size_t start = 0;
  for (;;) {
    if (starts_with_ace_prefix(domain.substr(start))) return false;
    std::size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::optional<std::string> idna_to_ascii(std::string_view domain) {
  if (is_plain_ascii_domain(domain)) return ascii_lowercase(domain);
  std::u32string code_points = decode_utf8(domain);
  std::string result;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= code_points.size(); ++i) {
    if (i < code_points.size() && !is_label_separator(code_points[i])) continue;
    std::u32string_view label = std::u32string_view(code_points).substr(start, i - start);
    if (start != 0) result.push_back('.');
    bool plain = true;
    for (char32_t c : label) plain = plain && c < 0x80;
    std::string label_text = encode_utf8(label);
    if (plain && !starts_with_ace_prefix(label_text)) {
      result += ascii_lowercase(label_text);
    } else {
      auto ascii = idna_label_to_ascii(label);
      if (!ascii) return std::nullopt;
      result += *ascii;
    }
    start = i + 1;
  }
  return result;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  auto result = idna_to_ascii(domain);
  if (!result || result->empty()) return std::nullopt;
  for (char c : *result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return result;
}

}  // namespace qv::url
