// An Ed25519 key pair made when a test runs, so no private key is ever stored: it signs like the
// update service and gives its public half as the Base64 SubjectPublicKeyInfo text the program reads.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/crypto/base64.h"

namespace qv::update::testing {

class SigningKey {
 public:
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {
    if (!key_) throw std::runtime_error("Ed25519 key generation failed");
  }

  // 60 characters: the DER SubjectPublicKeyInfo in standard Base64.
  std::string public_key_text() const {
    unsigned char* der = nullptr;
    int length = i2d_PUBKEY(key_.get(), &der);
    std::string text = crypto::base64_encode(std::string_view(reinterpret_cast<char*>(der), length));
    OPENSSL_free(der);
    return text;
  }

  std::vector<std::uint8_t> signature_bytes(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::vector<std::uint8_t> signature(64);
    std::size_t length = signature.size();
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      throw std::runtime_error("Ed25519 signing failed");
    }
    return signature;
  }

  // The Base64 signature text over `message`.
  std::string sign(std::string_view message) const { return crypto::base64_encode(signature_bytes(message)); }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

}  // namespace qv::update::testing
