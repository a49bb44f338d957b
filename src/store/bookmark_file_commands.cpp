/*
 * Carries bookmarks between the store and files on disk. An import reads the whole file into
 * memory, parses it and only then merges it, so a failure in reading or parsing leaves the store
 * as it was. An export copies the bookmarks out of the store, turns them into text and then
 * writes. The functions that take a path from the caller demand an absolute one, while the
 * found-file import accepts just what a new scan lists.
 */
#include "store/bookmark_file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "store/bookmark_import.h"
#include "store/browser_bookmarks.h"
#include "util/text.h"
#include "util/user_file.h"

namespace qv::store {
namespace {

namespace fs = std::filesystem;

// Reads errno, so call it right after the failing call, before close or another call can change
// it.
std::string system_failure(std::string_view what, const fs::path& path) {
  return std::string(what) + " " + cut_for_quote(path.string()) + ": " + std::strerror(errno);
}

std::string too_large_to_import() {
  // Shifting by 20 turns bytes into MiB: 67108864 >> 20 gives 64.
  return "this file is larger than " + std::to_string(kMaxImportFileBytes >> 20) +
         " MiB; a bookmarks file this large is not imported";
}

Status require_absolute(const fs::path& path) {
  if (!path.is_absolute()) return error("the path must be absolute: " + cut_for_quote(path.string()));
  return ok_status();
}

// The whole content of a regular file (links are followed to one); the reader checks its encoding.
Result<std::string> read_bookmarks_text(const fs::path& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the regular-file check
  // below then turns it away.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return error(system_failure("could not open", path));
  struct stat facts {};
  if (::fstat(fd, &facts) != 0) {
    auto failure = system_failure("could not read", path);
    ::close(fd);
    return error(failure);
  }
  if (!S_ISREG(facts.st_mode)) {
    ::close(fd);
    return error("not a regular file: " + cut_for_quote(path.string()));
  }
  // Checked before the reserve below, so that memory for an oversized file is not asked for first.
  if (static_cast<std::uint64_t>(facts.st_size) > kMaxImportFileBytes) {
    ::close(fd);
    return error(too_large_to_import());
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(facts.st_size));
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // A signal interrupted the read before data came, so it is tried again.
      if (errno == EINTR) continue;
      auto failure = system_failure("could not read", path);
      ::close(fd);
      return error(failure);
    }
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kMaxImportFileBytes) {  // it grew while it was read
      ::close(fd);
      return error(too_large_to_import());
    }
  }
  ::close(fd);
  return text;
}

Result<std::uint64_t> import_file(Store& store, const fs::path& path) {
  auto text = read_bookmarks_text(path);
  if (!text) return error(text.error());
  auto entries = parse_bookmarks_file(*text);
  if (!entries) return error(entries.error());
  return import_bookmark_entries(store, *entries);
}

Result<std::uint64_t> export_file(Store& store, const fs::path& path) {
  std::error_code failure;
  auto target = fs::status(path, failure);
  // A target that does not exist yet passes; one that is there, after following links, must be a
  // regular file.
  if (fs::exists(target) && !fs::is_regular_file(target)) {
    return error("not a regular file: " + cut_for_quote(path.string()));
  }
  fs::path folder = path.parent_path();
  if (!fs::is_directory(folder, failure)) {
    // is_directory need not leave a fitting errno, so one is set for the message built from it.
    errno = ENOENT;
    return error(system_failure("could not write", path));
  }
  std::vector<ImportEntry> entries = export_bookmark_entries(store);
  auto document = write_import_document(entries);
  if (!document) return error(document.error());
  if (auto written = write_whole_file(path, *document); !written) {
    return error("could not write " + cut_for_quote(path.string()) + ": " + written.error());
  }
  return static_cast<std::uint64_t>(entries.size());
}

}  // namespace

Result<std::uint64_t> import_bookmarks_from_file(Store& store, std::string_view path) {
  fs::path file(path);
  if (auto absolute = require_absolute(file); !absolute) return error(absolute.error());
  return import_file(store, file);
}

Result<std::uint64_t> export_bookmarks_to_file(Store& store, std::string_view path) {
  fs::path file(path);
  if (auto absolute = require_absolute(file); !absolute) return error(absolute.error());
  return export_file(store, file);
}

Result<std::uint64_t> import_found_bookmarks(Store& store, std::string_view path) {
  for (const FoundBookmarksFile& found : scan_browser_bookmarks()) {
    if (found.path == path) return import_file(store, fs::path(found.path));
  }
  return error("that bookmarks file was not among the ones found");
}

}  // namespace qv::store
