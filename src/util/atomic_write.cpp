/*
 * Replaces files whole by writing a temporary file, flushing it and renaming it over the target,
 * with writers of one path taking turns. Each path has a PathSlot, found through slot_for, that
 * holds its lock and its ticket counters. A JSON write takes a ticket, waits for the path's lock
 * and gives way if a newer ticket has already been written. Both public writers end in
 * write_locked, which must run with the path's write_lock held because the temporary name is the
 * same for each write of that kind.
 */
#include "util/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace qv {
namespace {

// The counters have different locks so that taking a ticket never waits for a disk write in
// progress. This matters to callers that take one while holding a lock of their own.
struct PathSlot {
  std::mutex write_lock;
  WriteGeneration issued = 0;   // guarded by registry_lock
  WriteGeneration written = 0;  // guarded by write_lock
};

std::mutex registry_lock;

// Entries are never erased and each slot lives behind a pointer, so the reference stays valid
// after registry_lock is released. The key is the absolute, tidied path, so "a/../b.json" and
// "b.json" share a slot; links are not resolved.
PathSlot& slot_for(const std::filesystem::path& target) {
  static std::map<std::string, std::unique_ptr<PathSlot>> slots;
  std::lock_guard guard(registry_lock);
  auto& slot = slots[std::filesystem::absolute(target).lexically_normal().string()];
  if (!slot) slot = std::make_unique<PathSlot>();
  return *slot;
}

// Reads errno, so it has to run before a close or unlink can replace it; the failure paths below
// build their text first.
std::string errno_text(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

Status create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return ok_status();
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return ok_status();
  // The parent's result is not needed: if it could not be made, the mkdir below fails and reports.
  // EEXIST is accepted because another thread or process may create the folder in between.
  create_folders(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return error(errno_text("could not create", folder));
  return ok_status();
}

Status write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  // O_NOFOLLOW makes a link at the temporary name fail the open instead of being written through.
  // The mode given here counts only for a new file, hence the fchmod for one that was left over.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return error(errno_text("could not open", path));
  ::fchmod(fd, 0600);
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  // A write may take fewer bytes than asked: if 4 of 10 are taken, the next round offers the
  // remaining 6. An interrupted call is simply repeated.
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto failure = errno_text("could not write", path);
      ::close(fd);
      return error(failure);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // The content must reach the disk before the rename, or a power loss could leave the new name on
  // incomplete data.
  if (::fsync(fd) != 0) {
    auto failure = errno_text("could not flush", path);
    ::close(fd);
    return error(failure);
  }
  if (::close(fd) != 0) return error(errno_text("could not close", path));
  return ok_status();
}

// Makes the rename itself durable. It reports no failure, since by then the target already holds
// the new document.
void flush_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Status write_locked(const std::filesystem::path& target, std::string_view bytes,
                    const std::filesystem::path& temporary) {
  if (auto made = create_folders(target.parent_path()); !made) return made;
  if (auto written = write_whole_file(temporary, bytes); !written) {
    ::unlink(temporary.c_str());
    return written;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    auto failure = errno_text("could not rename", temporary);
    ::unlink(temporary.c_str());
    return error(failure);
  }
  flush_folder(target.parent_path());
  return ok_status();
}

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  auto temporary = target;
  temporary.replace_extension("json.tmp");
  return temporary;
}

void remove_stale_temporaries(const std::filesystem::path& folder, std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    auto temporary = temporary_path_for(folder / name);
    struct stat facts {};
    if (::lstat(temporary.c_str(), &facts) != 0) continue;
    if (S_ISREG(facts.st_mode) || S_ISLNK(facts.st_mode)) ::unlink(temporary.c_str());
  }
}

WriteGeneration next_write_generation(const std::filesystem::path& target) {
  auto& slot = slot_for(target);
  // slot_for has released registry_lock by now; the mutex is not recursive, so the two uses cannot
  // be nested.
  std::lock_guard guard(registry_lock);
  return ++slot.issued;
}

Status write_json_atomically(const std::filesystem::path& target, std::string_view bytes) {
  return write_json_atomically(target, bytes, next_write_generation(target));
}

Status write_json_atomically(const std::filesystem::path& target, std::string_view bytes, WriteGeneration generation) {
  auto& slot = slot_for(target);
  std::lock_guard guard(slot.write_lock);
  // If tickets 5 and 6 are out and 6 lands first, 5 ends here with success and writes nothing.
  if (generation < slot.written) return ok_status();  // a newer copy is already on disk
  auto status = write_locked(target, bytes, temporary_path_for(target));
  // Recorded only on success, so a failed newer write does not block an older one that is still
  // waiting.
  if (status) slot.written = generation;
  return status;
}

// Takes no ticket: calls for one path are kept apart by the lock, and the last to get it wins.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  auto& slot = slot_for(target);
  std::lock_guard guard(slot.write_lock);
  auto temporary = target;
  temporary += ".tmp";
  return write_locked(target, bytes, temporary);
}

}  // namespace qv
