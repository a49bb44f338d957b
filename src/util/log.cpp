/*
 * Builds the line with its end in memory, then writes it to stderr, looping when write takes only
 * part; a failed write drops the rest.
 */
#include "util/log.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qv {

void log_line(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n <= 0) return;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

void fatal(std::string_view message) {
  log_line(message);
  std::abort();
}

}  // namespace qv
