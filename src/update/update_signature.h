// Trust in the update service: one compiled-in Ed25519 key checks the manifest and every artifact.
#pragma once

#include <span>
#include <string_view>

#include "util/result.h"

namespace qv::update {

// Checks the Base64 signature text over `message` with the key text (standard Base64 of the 44-byte
// Ed25519 SubjectPublicKeyInfo, or of the bare 32-byte key). White space around either text is
// ignored; anything else answers one short sentence ("the signature does not verify", ...). The key is
// read before the signature, so a bad key is reported first.
Status verify_signature_with_key(std::string_view key_text, std::span<const std::uint8_t> message,
                                 std::string_view signature_text);

// The same with the update key this program was built with.
Status verify_update_signature(std::span<const std::uint8_t> message, std::string_view signature_text);
Status verify_update_signature(std::string_view message, std::string_view signature_text);

}  // namespace qv::update
