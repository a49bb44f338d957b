/*
 * Draws random bytes from the kernel, or from a replacement source when one is installed;
 * random_bytes goes through fill_random, which picks the source on each call.
 */
#include "util/crypto/random.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>

namespace qv::crypto {

namespace {
std::atomic<RandomSource> g_source{nullptr};
}  // namespace

bool system_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

void set_random_source_for_testing(RandomSource source) { g_source.store(source); }

bool fill_random(std::span<std::uint8_t> out) {
  // Loaded once, so the null test and the call see the same pointer even if it is swapped in
  // between.
  RandomSource source = g_source.load();
  return source != nullptr ? source(out) : system_random(out);
}

std::optional<std::vector<std::uint8_t>> random_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (!fill_random(bytes)) return std::nullopt;
  return bytes;
}

}  // namespace qv::crypto
