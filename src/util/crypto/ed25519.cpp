#include "util/crypto/ed25519.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

#include "util/log.h"

namespace qv::crypto {

namespace {

struct BnFree {
  void operator()(BIGNUM* number) const { BN_free(number); }
};
struct BnCtxFree {
  void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn new_bn() {
  Bn number(BN_new());
  if (!number) fatal("quorvane: out of memory in libcrypto");
  return number;
}

Bn bn_from_decimal(const char* text) {
  BIGNUM* number = nullptr;
  if (BN_dec2bn(&number, text) == 0) fatal("quorvane: could not set up an ed25519 constant");
  return Bn(number);
}

}  // namespace

bool is_ed25519_public_key(Ed25519PublicKey key) {
  // y is the little-endian value of the 255 low bits; the top bit is the sign of x.
  std::array<std::uint8_t, 32> y_bytes;
  std::copy(key.begin(), key.end(), y_bytes.begin());
  bool x_negative = (y_bytes[31] & 0x80) != 0;
  y_bytes[31] &= 0x7f;

  std::unique_ptr<BN_CTX, BnCtxFree> context(BN_CTX_new());
  if (!context) fatal("quorvane: out of memory in libcrypto");
  BN_CTX* ctx = context.get();
  // p = 2^255 - 19; d = -121665 / 121666 mod p.
  Bn p = bn_from_decimal("57896044618658097711785492504343953926634992332820282019728792003956564819949");
  Bn d = bn_from_decimal("37095705934669439343138083508754565189542113879843219016388785533085940283555");
  Bn y = new_bn();
  if (BN_lebin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), y.get()) == nullptr) return false;
  if (BN_cmp(y.get(), p.get()) >= 0) return false;

  // x^2 = (y^2 - 1) / (d y^2 + 1). The denominator is never zero for this curve.
  Bn y2 = new_bn(), u = new_bn(), v = new_bn(), v_inverse = new_bn(), x2 = new_bn(), x = new_bn();
  bool computed = BN_mod_sqr(y2.get(), y.get(), p.get(), ctx) == 1 &&
                  BN_mod_sub(u.get(), y2.get(), BN_value_one(), p.get(), ctx) == 1 &&
                  BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx) == 1 &&
                  BN_mod_add(v.get(), v.get(), BN_value_one(), p.get(), ctx) == 1 &&
                  BN_mod_inverse(v_inverse.get(), v.get(), p.get(), ctx) != nullptr &&
                  BN_mod_mul(x2.get(), u.get(), v_inverse.get(), p.get(), ctx) == 1;
  if (!computed) return false;
  if (BN_is_zero(x2.get())) return !x_negative;  // x = 0 has no negative twin.
  // BN_mod_sqrt fails (and checks its answer) when x2 is not a square: no point has this y.
  if (BN_mod_sqrt(x.get(), x2.get(), p.get(), ctx) == nullptr) {
    ERR_clear_error();  // leave the thread's error queue clean for the next libcrypto user
    return false;
  }
  return true;
}

bool verify_ed25519(Ed25519PublicKey key, std::span<const std::uint8_t> message, Ed25519Signature signature) {
  if (!is_ed25519_public_key(key)) return false;
  std::unique_ptr<EVP_PKEY, PkeyFree> public_key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  if (!public_key) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
  if (!context) fatal("quorvane: out of memory in libcrypto");
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, public_key.get()) != 1) return false;
  // OpenSSL verifies plain Ed25519: S must be below the group order, and the comparison is of the
  // encoded point [S]B - [k]A against R's bytes.
  bool valid = EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
  ERR_clear_error();
  return valid;
}

bool verify_ed25519(Ed25519PublicKey key, std::string_view message, Ed25519Signature signature) {
  return verify_ed25519(key, std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()),
                        signature);
}

}  // namespace qv::crypto
