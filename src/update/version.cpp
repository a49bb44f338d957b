/*
 * Reads version texts into Version values, orders them and writes them back as text or JSON.
 * parse_version cuts the text down step by step and then fills the three numbers through
 * read_number_piece, which refuses overflow instead of wrapping. Version's ordering compares those
 * numbers first and calls pre_release_order only when they tie and both sides have a pre-release.
 * The JSON functions wrap the text ones and add the null case. Nothing here keeps state between
 * calls.
 */
#include "update/version.h"

#include <algorithm>
#include <limits>

#include "util/text.h"
#include "util/white_space.h"

namespace qv::update {
namespace {

// An empty piece is refused, which is how "1..2" and "1.2." fail in parse_version.
std::optional<std::uint64_t> read_number_piece(std::string_view piece) {
  if (piece.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before it happens: value * 10 + digit fits exactly when value is at most
    // (max - digit) / 10, rounded down. The maximum ends in 615, so after 1844674407370955161 a
    // final 5 still fits and a final 6 is refused.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Only asks whether an identifier counts as numeric, without reading its value, so its length is
// not limited to what 64 bits hold. An empty identifier is not numeric and therefore ranks above a
// number.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::strong_ordering byte_order(std::string_view a, std::string_view b) {
  // char_traits<char>::compare orders bytes as unsigned char.
  int c = a.compare(b);
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

// Digits of any length, by value: leading zeros dropped, then the longer is larger.
std::strong_ordering numeric_order(std::string_view a, std::string_view b) {
  // For all zeros find_first_not_of gives npos, and min turns that into the whole length, so "0"
  // and "00" both become empty and tie.
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  // Without leading zeros the longer number is larger: "9" against "10" is decided by 1 < 2. At
  // equal length the byte order of digits is their numeric order.
  if (auto c = a.size() <=> b.size(); c != 0) return c;
  return byte_order(a, b);
}

// Dot-separated identifiers left to right: two numeric ones by value, a numeric one below any other,
// the rest as bytes; when one list is a prefix of the other, the shorter ranks lower. Texts that tie
// there (as "rc.01" and "rc.1") fall back to their bytes, so only identical texts are equal.
std::strong_ordering pre_release_order(std::string_view a, std::string_view b) {
  std::string_view rest_a = a;
  std::string_view rest_b = b;
  for (;;) {
    const std::size_t dot_a = rest_a.find('.');
    const std::size_t dot_b = rest_b.find('.');
    // When there is no dot left, the npos length takes the whole rest as the last identifier.
    const std::string_view piece_a = rest_a.substr(0, dot_a);
    const std::string_view piece_b = rest_b.substr(0, dot_b);
    const bool numeric_a = all_digits(piece_a);
    const bool numeric_b = all_digits(piece_b);
    std::strong_ordering c = numeric_a && numeric_b ? numeric_order(piece_a, piece_b)
                             : numeric_a            ? std::strong_ordering::less
                             : numeric_b            ? std::strong_ordering::greater
                                                    : byte_order(piece_a, piece_b);
    if (c != 0) return c;
    const bool more_a = dot_a != std::string_view::npos;
    const bool more_b = dot_b != std::string_view::npos;
    // The identifiers tie so far and one side has run out: for "rc.1" against "rc" the first is
    // "rc" on both sides, only the left has more, so it is greater.
    if (more_a != more_b) return more_a ? std::strong_ordering::greater : std::strong_ordering::less;
    if (!more_a) break;
    rest_a.remove_prefix(dot_a + 1);
    rest_b.remove_prefix(dot_b + 1);
  }
  // The defaulted operator== compares the pre-release texts, so the order may answer equal only
  // for identical texts too.
  return byte_order(a, b);
}

}  // namespace

std::strong_ordering Version::operator<=>(const Version& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  if (!pre_release && !other.pre_release) return std::strong_ordering::equal;
  if (!pre_release) return std::strong_ordering::greater;
  if (!other.pre_release) return std::strong_ordering::less;
  return pre_release_order(*pre_release, *other.pre_release);
}

std::optional<Version> parse_version(std::string_view text) {
  text = trim_white_space(text);
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  // The build part goes before the dash is looked for, since it may hold a dash itself:
  // "1.0.0+a-b" has no pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);

  Version version;
  // Only the first dash separates, so "1.0.0-rc-1" keeps "rc-1" as its pre-release.
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = text.substr(dash + 1);
    if (pre.empty()) return std::nullopt;
    version.pre_release = std::string(pre);
    text = text.substr(0, dash);
  }

  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  std::size_t index = 0;
  for (;;) {
    auto dot = text.find('.');
    auto piece = text.substr(0, dot);
    if (index == 3) return std::nullopt;  // a fourth piece
    auto number = read_number_piece(piece);
    if (!number) return std::nullopt;
    *fields[index++] = *number;
    if (dot == std::string_view::npos) break;
    text = text.substr(dot + 1);
  }
  if (index != 3) return std::nullopt;
  return version;
}

// Gives the normal form, not the text that was read: "v01.2.3+b" comes back as "1.2.3".
std::string version_text(const Version& version) {
  auto text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
  if (version.pre_release) text += "-" + *version.pre_release;
  return text;
}

std::string not_a_version_message(std::string_view text) {
  return "`" + cut_for_quote(text) + "` is not a version this browser understands";
}

// There are three outcomes: an error, a success holding a version, and a success holding none. The
// last occurs only with allow_null, so callers that pass false may use the value of a success
// directly.
Result<std::optional<Version>> read_version_json(const Json& value, bool allow_null) {
  if (allow_null && value.is_null()) return std::optional<Version>{};
  if (!value.is_string()) return error(invalid_type(value, allow_null ? "option" : "a string"));
  const auto& text = value.get_ref<const std::string&>();
  auto version = parse_version(text);
  if (!version) return error(not_a_version_message(text));
  return std::optional<Version>(std::move(*version));
}

Json version_json(const std::optional<Version>& version) {
  if (!version) return Json(nullptr);
  return Json(version_text(*version));
}

}  // namespace qv::update
