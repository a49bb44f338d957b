/*
 * Looks up environment variables and the base directories derived from them, and reads whole
 * regular files. Failure is answered with nullopt, so callers do not learn the cause.
 */
#include "util/environment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qv {

namespace {

std::optional<std::filesystem::path> xdg_home(const char* variable, const char* fallback) {
  // A relative value is ignored: "data" with HOME=/home/u falls through to the fallback under
  // /home/u. Calling front() needs a non-empty string, which env_var guarantees.
  if (auto value = env_var(variable); value && value->front() == '/') return std::filesystem::path(*value);
  if (auto home = env_var("HOME")) return std::filesystem::path(*home) / fallback;
  return std::nullopt;
}
}  // namespace

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> data_home() { return xdg_home("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> config_home() { return xdg_home("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> cache_home() { return xdg_home("XDG_CACHE_HOME", ".cache"); }

std::optional<std::string> read_file(const std::filesystem::path& path) {
  // Only a regular file is read: a folder or a pipe in its place counts as unreadable (and opening
  // without blocking keeps a pipe from stopping the caller).
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  // Checked on the open descriptor, so the file examined is the one read even if the path is
  // replaced meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  // The size is only a hint for the allocation; the loop reads until end of file.
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace qv
