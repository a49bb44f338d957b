/*
 * Turns host text into its serialised form, or into nothing when the host is invalid. parse_host
 * picks one of three routes: bracketed text goes through the IPv6 parser and serialiser, an opaque
 * host is only checked and percent-encoded, and other text is unescaped, passed to domain_to_ascii
 * and then tested for a numeric last label. That test sees the mapped ASCII form, so digits
 * written as escapes count too. Once the last label is a number, the host must parse as IPv4 and
 * cannot fall back to being a domain.
 */
#include "util/url/host.h"

#include <vector>

#include "util/url/code_points.h"

namespace qv::url {
namespace {

bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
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
    case '|': return true;
    default: return false;
  }
}

// Returns at least one part even for empty text, so callers may use back() unchecked. "1.2." gives
// "1", "2" and "". The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// One dot-separated part of an IPv4 address: decimal, "0x" hex or "0" octal. Values beyond 2^32
// saturate (they fail the range check anyway).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // A bare "0x" has no digits left here and counts as 0.
  std::uint64_t value = 0;
  for (char c : input) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    // Refuses hex letters in decimal parts and 8 or 9 in octal ones, so "09" is no number.
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Clamping after each digit keeps the next multiplication, by 16 at most, far inside 64 bits.
    // 2^40 is still above the largest limit in parse_ipv4, 2^32.
    if (value > (std::uint64_t{1} << 40)) value = std::uint64_t{1} << 40;
  }
  return value;
}

// Whether the last label of `domain` is a number, which makes the whole host an IPv4 address
// (or invalid).
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_on_dots(domain);
  // One trailing dot is ignored, so "1.2.3.4." still counts as ending in a number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_opaque_host(std::u32string_view input) {
  std::string out;
  for (char32_t c : input) {
    if (is_forbidden_host_code_point(c)) return std::nullopt;
    append_percent_encoded(out, c, EncodeSet::c0_control);
  }
  return out;
}

}  // namespace

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills all the bytes that the earlier ones leave. Four numbers give a limit of
  // 2^8; two, as in "0x7f.1", give 2^24, and the result is 127.0.0.1.
  std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

// `piece` is the next slot to fill and `compress` the slot just after the one "::" takes. Pieces
// after "::" are first stored right behind it and moved to the end once their number is known.
std::optional<Ipv6Address> parse_ipv6(std::u32string_view input) {
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : 0xFFFFFFFF; };
  constexpr char32_t eof = 0xFFFFFFFF;
  auto hex = [](char32_t c) -> unsigned { return is_ascii_digit(c) ? c - '0' : ascii_lower(c) - 'a' + 10; };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++piece;
  }
  while (at(pointer) != eof) {
    if (piece == 8) return std::nullopt;
    if (at(pointer) == ':') {
      // A second "::" would leave the length of each gap undecided.
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    // Four digits at most keep the value within 16 bits. A fifth digit is neither ":" nor the end,
    // so it is refused below.
    while (length < 4 && is_ascii_hex_digit(at(pointer))) {
      value = value * 16 + hex(at(pointer));
      ++pointer, ++length;
    }
    if (at(pointer) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits before the first "." were read as hex, so they are read again as decimal.
      pointer -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != eof) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) ++pointer;
          else return std::nullopt;
        }
        if (!is_ascii_digit(at(pointer))) return std::nullopt;
        while (is_ascii_digit(at(pointer))) {
          unsigned number = at(pointer) - '0';
          // A zero followed by another digit is refused, so "01" fails here, while parse_ipv4
          // would read it as octal.
          if (!ipv4_piece) ipv4_piece = number;
          else if (*ipv4_piece == 0) return std::nullopt;
          else ipv4_piece = *ipv4_piece * 10 + number;
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two numbers share a piece, the first moving into the high byte: 192.168 gives 0xC0A8.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A single trailing colon, as in "1:", is refused. "1::" passes because its second colon is
      // still to be read.
      if (at(pointer) == eof) return std::nullopt;
    } else if (at(pointer) != eof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // For "1::2" the pieces sit in slots 0 and 2, `piece` is 3 and `compress` 2, so one swap moves
    // the 2 into slot 7 and leaves zeros between.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece, --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is written "::".
  std::optional<std::size_t> compress;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > best_length) best_length = run, compress = i;
    i += run == 0 ? 1 : run;
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // A piece before the run has already written its own colon, so one more completes the "::".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned digit = (address[i] >> shift) & 0xF;
      if (!piece.empty() || digit != 0 || shift == 0) piece.push_back(hex[digit]);
    }
    out += piece;
    if (i != 7) out.push_back(':');
  }
  return out;
}

std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return "[" + serialize_ipv6(*address) + "]";
  }
  // Brackets are handled before this, so opaque hosts can be IPv6 addresses too.
  if (is_opaque) return parse_opaque_host(input);

  std::string domain = encode_utf8(input);
  // Decoding changes nothing in ASCII without escapes, the usual host; a long one is spared two copies.
  if (!is_ascii(domain) || domain.find('%') != std::string::npos) {
    domain = encode_utf8(decode_utf8(percent_decode_bytes(domain)));
  }
  auto ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return std::nullopt;
  if (ends_in_a_number(*ascii_domain)) {
    auto address = parse_ipv4(*ascii_domain);
    if (!address) return std::nullopt;
    return serialize_ipv4(*address);
  }
  return ascii_domain;
}

}  // namespace qv::url
