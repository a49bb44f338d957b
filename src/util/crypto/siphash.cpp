/*
 * Computes a keyed 64-bit hash of a single integer with libcrypto's SIPHASH MAC. The key halves
 * and the value are laid out as little-endian bytes and the digest is folded back in the same
 * order, so the result does not depend on the host's byte order. Each call fetches the algorithm
 * and builds its own context, so calls share no state.
 */
#include "util/crypto/siphash.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <memory>

#include "util/log.h"

namespace qv::crypto {
namespace {

struct MacFree {
  void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacContextFree {
  void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};

// Shifting, unlike copying memory, gives the same order on every host: 0x0102 becomes 02 01 and
// six zero bytes.
std::array<unsigned char, 8> little_endian(std::uint64_t value) {
  std::array<unsigned char, 8> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  return bytes;
}

// libcrypto failing to hash eight bytes in memory means the library itself is broken; no caller
// could recover.
void require(int openssl_result, const char* what) {
  if (openssl_result != 1) fatal(std::string("quorvane: siphash ") + what + " failed in libcrypto");
}

}  // namespace

std::uint64_t siphash13_u64(SipKey key, std::uint64_t value) {
  std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "SIPHASH", nullptr));
  if (!mac) fatal("quorvane: siphash is not available in libcrypto");
  std::unique_ptr<EVP_MAC_CTX, MacContextFree> context(EVP_MAC_CTX_new(mac.get()));
  if (!context) fatal("quorvane: siphash context could not be allocated");

  std::array<unsigned char, 16> key_bytes{};
  auto low = little_endian(key.k0);
  auto high = little_endian(key.k1);
  std::copy(low.begin(), low.end(), key_bytes.begin());
  std::copy(high.begin(), high.end(), key_bytes.begin() + 8);

  // The params array points at these three variables, so they must stay alive until EVP_MAC_init
  // has read them. Left unset, OpenSSL would use 2 and 4 rounds and a 16-byte digest.
  std::size_t size = 8;
  unsigned int compression_rounds = 1;
  unsigned int finalisation_rounds = 3;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &compression_rounds),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &finalisation_rounds),
      OSSL_PARAM_construct_end(),
  };
  require(EVP_MAC_init(context.get(), key_bytes.data(), key_bytes.size(), params), "init");
  auto message = little_endian(value);
  require(EVP_MAC_update(context.get(), message.data(), message.size()), "update");
  std::array<unsigned char, 8> digest{};
  std::size_t written = 0;
  require(EVP_MAC_final(context.get(), digest.data(), &written, digest.size()), "final");
  if (written != digest.size()) fatal("quorvane: siphash gave a digest of the wrong size");

  std::uint64_t result = 0;
  // Undoes little_endian. Each byte is widened before the shift, since shifts of 32 bits or more
  // do not fit an int.
  for (std::size_t i = 0; i < digest.size(); ++i) result |= static_cast<std::uint64_t>(digest[i]) << (8 * i);
  return result;
}

}  // namespace qv::crypto
