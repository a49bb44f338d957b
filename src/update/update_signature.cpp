/*
 * Checks a Base64 Ed25519 signature over a message's bytes. Both verify_update_signature overloads
 * end in verify_signature_with_key with the build's key, while a caller with its own key enters
 * there directly. The key is decoded and checked before the signature is looked at, so a bad key
 * is the first thing reported.
 */
#include "update/update_signature.h"

#include <algorithm>
#include <array>

#include "update/update_settings.h"
#include "util/crypto/base64.h"
#include "util/crypto/ed25519.h"
#include "util/white_space.h"

namespace qv::update {
namespace {

// Precedes the key in its longer form: 12 header bytes and 32 key bytes make the 44 tested below.
constexpr std::array<std::uint8_t, 12> kSpkiHeader = {0x30, 0x2A, 0x30, 0x05, 0x06, 0x03,
                                                      0x2B, 0x65, 0x70, 0x03, 0x21, 0x00};

}  // namespace

Status verify_signature_with_key(std::string_view key_text, std::span<const std::uint8_t> message,
                                 std::string_view signature_text) {
  auto key_bytes = crypto::base64_decode(trim_white_space(key_text));
  if (!key_bytes) return error("the update key is not valid base64");
  std::array<std::uint8_t, 32> key{};
  if (key_bytes->size() == 44) {
    if (!std::equal(kSpkiHeader.begin(), kSpkiHeader.end(), key_bytes->begin())) {
      return error("the update key is 44 bytes but not an Ed25519 SPKI key");
    }
    std::copy(key_bytes->begin() + 12, key_bytes->end(), key.begin());
  } else if (key_bytes->size() == 32) {
    std::copy(key_bytes->begin(), key_bytes->end(), key.begin());
  } else {
    return error("the update key is " + std::to_string(key_bytes->size()) + " bytes, not 32");
  }
  if (!crypto::is_ed25519_public_key(key)) {
    return error("the update key is unusable: the bytes are not the encoding of a curve point");
  }
  auto signature = crypto::base64_decode(trim_white_space(signature_text));
  if (!signature) return error("the signature is not valid base64");
  // Must come before the fixed-size span is built, which takes 64 bytes on trust and would read
  // past a shorter buffer.
  if (signature->size() != 64) return error("the signature is not an Ed25519 signature");
  if (!crypto::verify_ed25519(key, message, std::span<const std::uint8_t, 64>(signature->data(), 64))) {
    return error("the signature does not verify");
  }
  return ok_status();
}

Status verify_update_signature(std::span<const std::uint8_t> message, std::string_view signature_text) {
  return verify_signature_with_key(update_key_text(), message, signature_text);
}

Status verify_update_signature(std::string_view message, std::string_view signature_text) {
  // The explicit byte span selects the other overload; passing the text itself would call this
  // function again.
  return verify_update_signature(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(message.data()),
                                                               message.size()),
                                 signature_text);
}

}  // namespace qv::update
