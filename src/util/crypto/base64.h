// Base64 (RFC 4648): the standard alphabet with padding, and the URL-safe alphabet without padding.
// Both decoders are strict: they accept exactly the texts their encoder produces and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::crypto {

// Standard alphabet ("+", "/"), "=" padding to a multiple of four characters.
std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// Decodes standard Base64. None when the text is not canonical: a length that is not a multiple of
// four, a character outside the alphabet (white space, line breaks and "-"/"_" included), "=" anywhere
// but in the one or two final places, or low bits of the last data character that carry no data but
// are not zero. The empty text decodes to no bytes.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// URL-safe alphabet ("-", "_"), no padding: 32 bytes give 43 characters.
std::string base64url_encode_unpadded(std::span<const std::uint8_t> bytes);
std::string base64url_encode_unpadded(std::string_view bytes);

// Decodes unpadded Base64url. None for a character outside the URL-safe alphabet ("=" included), a
// length that leaves one character over (length % 4 == 1), or non-zero unused bits in the last one.
std::optional<std::vector<std::uint8_t>> base64url_decode_unpadded(std::string_view text);

}  // namespace qv::crypto
