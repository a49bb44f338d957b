/*
 * Fills a buffer from the system's random source until it holds the requested count, then spells
 * each byte as two hex digits.
 */
#include "util/random_hex.h"

#include <sys/random.h>

#include <cerrno>
#include <vector>

#include "util/log.h"

namespace qv {

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> random(bytes);
  std::size_t filled = 0;
  while (filled < bytes) {
    ssize_t n = getrandom(random.data() + filled, bytes - filled, 0);
    if (n < 0) {
      // A signal that interrupts the call is no failure; the same request is made again.
      if (errno == EINTR) continue;
      fatal("quorvane: the system random source failed");
    }
    filled += static_cast<std::size_t>(n);
  }
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : random) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

}  // namespace qv
