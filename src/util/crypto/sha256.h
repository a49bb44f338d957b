// SHA-256 (FIPS 180-4), one-shot and streaming, through OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "util/result.h"

namespace qv::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
Sha256Digest sha256(std::string_view bytes);

// A digest fed in pieces, for inputs too large to hold in memory. `update` may be called any number
// of times (also with nothing); `finish` answers the digest of everything fed so far and resets the
// hasher, so the same object can hash another input.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view bytes);
  Sha256Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of a whole file, read in chunks of `chunk_size` bytes so the file is never held in
// memory. Fails with a short phrase naming the file when it cannot be opened or read.
Result<Sha256Digest> sha256_file(const std::filesystem::path& path, std::size_t chunk_size = 1 << 16);

// 64 lower-case hexadecimal digits, two per byte, in byte order.
std::string to_hex(const Sha256Digest& digest);
// Any byte string as lower-case hexadecimal, two digits per byte.
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace qv::crypto
