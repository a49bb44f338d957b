/*
 * Converts bytes to Base64 text and back for two alphabets that share one encoder and one decoder.
 * Encoding takes three bytes at a time as a 24-bit group and looks up four 6-bit values; decoding
 * collects four characters into such a group through a table built at compile time. The public
 * functions choose the alphabet and deal with padding, so decode_unpadded never meets a valid "=".
 * Refused text gives an empty optional, which differs from the empty vector that empty text gives.
 */
#include "util/crypto/base64.h"

#include <array>

namespace qv::crypto {

namespace {

constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::int8_t kNotInAlphabet = -1;

using DecodeTable = std::array<std::int8_t, 256>;

constexpr DecodeTable make_decode_table(std::string_view alphabet) {
  DecodeTable table{};
  // Zero cannot mark a missing character, because it is the value of "A".
  for (auto& entry : table) entry = kNotInAlphabet;
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<std::uint8_t>(alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr DecodeTable kStandardTable = make_decode_table(kStandard);
constexpr DecodeTable kUrlSafeTable = make_decode_table(kUrlSafe);

std::string encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
  std::string text;
  // Rounds up to whole groups: 32 bytes reserve 34 / 3 * 4 = 44 characters, one more than the
  // unpadded form uses.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
    std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text.push_back(alphabet[(group >> 18) & 63]);
    text.push_back(alphabet[(group >> 12) & 63]);
    text.push_back(alphabet[(group >> 6) & 63]);
    text.push_back(alphabet[group & 63]);
  }
  std::size_t rest = bytes.size() - i;
  // One byte fills two characters, the second with four zero bits at its end: "M" gives 19 and 16,
  // so "TQ" and then "==". Two bytes fill three characters with two zero bits: "Ma" gives "TWE=".
  if (rest == 1) {
    std::uint32_t group = bytes[i] << 16;
    text.push_back(alphabet[(group >> 18) & 63]);
    text.push_back(alphabet[(group >> 12) & 63]);
    if (pad) text += "==";
  } else if (rest == 2) {
    std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8);
    text.push_back(alphabet[(group >> 18) & 63]);
    text.push_back(alphabet[(group >> 12) & 63]);
    text.push_back(alphabet[(group >> 6) & 63]);
    if (pad) text += "=";
  }
  return text;
}

// Decodes characters of one alphabet with no padding. A final group of two or three characters
// carries one or two bytes; its unused low bits must be zero so each byte string has one spelling.
std::optional<std::vector<std::uint8_t>> decode_unpadded(std::string_view text, const DecodeTable& table) {
  // A single character left over carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int filled = 0;
  for (char c : text) {
    // The cast keeps bytes from 0x80 up from becoming a negative index where char is signed.
    std::int8_t value = table[static_cast<std::uint8_t>(c)];
    if (value == kNotInAlphabet) return std::nullopt;
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (++filled == 4) {
      // The casts keep the low eight bits of each shifted value, so no masks are needed.
      bytes.push_back(static_cast<std::uint8_t>(group >> 16));
      bytes.push_back(static_cast<std::uint8_t>(group >> 8));
      bytes.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      filled = 0;
    }
  }
  // "TQ" leaves the 12 bits 0x4D0: the low four are zero and the shift by 4 gives 0x4D. "TR" would
  // give the same byte but has a low bit set, so it is refused.
  if (filled == 2) {
    if ((group & 0x0f) != 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (filled == 3) {
    // Three characters hold 18 bits: two bytes and two unused bits, which is why the shifts are 10
    // and 2.
    if ((group & 0x03) != 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(group >> 10));
    bytes.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return bytes;
}

// A view of the caller's characters, not a copy, so it must not outlive them.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) { return encode(bytes, kStandard, true); }
std::string base64_encode(std::string_view bytes) { return base64_encode(as_bytes(bytes)); }

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Needed before the padding is stripped: "TQ" without its "==" would otherwise pass, as
  // decode_unpadded accepts that length.
  if (text.size() % 4 != 0) return std::nullopt;
  // At most two are counted, so in "====" the other two stay in the text and the table refuses
  // them.
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // The padding completes the last group: "xx==" or "xxx=". Any other "=" is refused by the table.
  return decode_unpadded(text.substr(0, text.size() - padding), kStandardTable);
}

std::string base64url_encode_unpadded(std::span<const std::uint8_t> bytes) { return encode(bytes, kUrlSafe, false); }
std::string base64url_encode_unpadded(std::string_view bytes) { return base64url_encode_unpadded(as_bytes(bytes)); }

std::optional<std::vector<std::uint8_t>> base64url_decode_unpadded(std::string_view text) {
  return decode_unpadded(text, kUrlSafeTable);
}

}  // namespace qv::crypto
