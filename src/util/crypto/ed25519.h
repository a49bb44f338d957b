// Ed25519 signature verification (RFC 8032, plain: no context, no prehash) through OpenSSL's libcrypto.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qv::crypto {

using Ed25519PublicKey = std::span<const std::uint8_t, 32>;
using Ed25519Signature = std::span<const std::uint8_t, 64>;

// Whether 32 bytes are the canonical compressed encoding of a point of Edwards25519 (RFC 8032,
// 5.1.3): y below the field prime and x recoverable from y with the sign bit given. Points of small
// order are accepted; this says only that the bytes decode.
bool is_ed25519_public_key(Ed25519PublicKey key);

// Whether `signature` (R followed by S) is a valid signature of `message` under the raw public key.
// False for a key that does not decode, a non-canonical S, or any mismatch.
bool verify_ed25519(Ed25519PublicKey key, std::span<const std::uint8_t> message, Ed25519Signature signature);
bool verify_ed25519(Ed25519PublicKey key, std::string_view message, Ed25519Signature signature);

}  // namespace qv::crypto
