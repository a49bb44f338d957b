/*
 * Computes SHA-256 digests through libcrypto's EVP interface and writes bytes as hexadecimal. The
 * one-shot functions and the file reader feed the same streaming hasher, which owns one digest
 * context. A libcrypto failure ends the process, so only file access reports errors to the caller.
 */
#include "util/crypto/sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "util/log.h"

namespace qv::crypto {

namespace {

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// A failure of libcrypto to hash in memory means the library itself is broken (out of memory, a
// missing provider); no caller could recover, so it ends the process.
void require(int openssl_result, std::string_view what) {
  if (openssl_result != 1) fatal(std::string("quorvane: sha-256 ") + std::string(what) + " failed in libcrypto");
}

DigestContext new_sha256_context() {
  DigestContext context(EVP_MD_CTX_new());
  if (!context) fatal("quorvane: sha-256 context could not be allocated");
  require(EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr), "init");
  return context;
}

}  // namespace

// Defined here so that the header needs no OpenSSL types. The initialiser leaves a new State ready
// to take bytes.
struct Sha256::State {
  DigestContext context = new_sha256_context();
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
// The destructor and the moves are defaulted here because unique_ptr needs the complete State to
// delete it.
Sha256::~Sha256() = default;
// Moving leaves the source with a null state_, so it must be assigned another hasher before it is
// used again.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  require(EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()), "update");
}

void Sha256::update(std::string_view bytes) {
  update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  require(EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length), "final");
  if (length != digest.size()) fatal("quorvane: sha-256 produced a digest of the wrong length");
  // A finalised context takes no more data until it is initialised again.
  require(EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr), "init");
  return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finish();
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finish();
}

Result<Sha256Digest> sha256_file(const std::filesystem::path& path, std::size_t chunk_size) {
  // With an empty chunk, read < chunk.size() could never hold and the loop below would not end.
  if (chunk_size == 0) chunk_size = 1 << 16;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return error("could not open " + path.string() + ": " + std::strerror(errno));
  std::vector<std::uint8_t> chunk(chunk_size);
  Sha256 hasher;
  while (true) {
    std::size_t read = std::fread(chunk.data(), 1, chunk.size(), file.get());
    // Hashed before the end test, because the last short read still carries data. A 65536-byte
    // file with the default chunk takes two reads, 65536 and then 0 bytes, and update ignores the
    // empty one.
    hasher.update(std::span(chunk.data(), read));
    if (read < chunk.size()) {
      if (std::ferror(file.get())) return error("could not read " + path.string() + ": " + std::strerror(errno));
      break;
    }
  }
  return hasher.finish();
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // The high half comes first: 0xa5 gives "a", then "5".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

std::string to_hex(const Sha256Digest& digest) { return to_hex(std::span<const std::uint8_t>(digest)); }

}  // namespace qv::crypto
