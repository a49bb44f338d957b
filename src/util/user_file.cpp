/*
 * Replaces a file through a temporary sibling: the bytes are written, flushed and closed under the
 * temporary name, and a rename then puts them in place. The destination keeps its old contents
 * until that rename, and a failure after the temporary file exists removes it again.
 */
#include "util/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace qv {
namespace {

// The current file-creation mask, read without changing it.
mode_t creation_mask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The kernel prints the mask in octal, hence base 8: "0022" becomes 022, and a new file then
    // gets 0666 & ~022 = 0644.
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

std::string system_error(int number) { return std::strerror(number); }

}  // namespace

Status write_whole_file(const std::filesystem::path& target, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::path file = target;
  if (std::filesystem::is_symlink(file, ec)) {
    auto resolved = std::filesystem::canonical(file, ec);
    if (!ec) file = resolved;
  }
  std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  mode_t mode = 0666 & ~creation_mask();
  struct stat existing {};
  if (::stat(file.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return error(system_error(EISDIR));
    mode = existing.st_mode & 07777;
  }

  // The temporary file shares the folder because rename cannot cross file systems. mkostemp fills
  // in the X's in place, so `pattern` afterwards holds the real name.
  std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return error(system_error(errno));
  // `number` is passed by value, so the errno survives close and unlink.
  auto fail = [&](int number) {
    ::close(fd);
    ::unlink(pattern.c_str());
    return error(system_error(number));
  };
  // mkostemp creates the file with mode 0600, and fchmod ignores the umask, so `mode` already has
  // it applied.
  if (::fchmod(fd, mode) != 0) return fail(errno);
  for (std::size_t written = 0; written < bytes.size();) {
    // write may take fewer bytes than offered, so the loop goes on from `written`.
    ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (step < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<std::size_t>(step);
  }
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    int number = errno;
    ::unlink(pattern.c_str());
    return error(system_error(number));
  }
  if (::rename(pattern.c_str(), file.c_str()) != 0) {
    int number = errno;
    ::unlink(pattern.c_str());
    return error(system_error(number));
  }
  return ok_status();
}

}  // namespace qv
