#include "update/pending_update.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "util/crypto/sha256.h"
#include "util/environment.h"
#include "util/json.h"

extern char** environ;

namespace qv::update {
namespace {

std::string system_error_text(int code) { return std::strerror(code); }

Status rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return error(system_error_text(errno));
  return ok_status();
}

// Flushes a folder's entries (a rename or a new file in it) to the disk.
Status sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error(system_error_text(errno));
  int failure = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot flush a folder; their renames are then as durable as they get.
  if (failure != 0 && failure != EINVAL && failure != EROFS) return error(system_error_text(failure));
  return ok_status();
}

// Removes `path` only when it is a regular file itself (not a link, not a folder).
void remove_regular_file(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

}  // namespace

Status write_file_durably(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  // A fresh file, never one already there or a link put in its place.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return error(system_error_text(errno));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return error(system_error_text(errno));
  int failure = 0;
  for (std::size_t written = 0; written < bytes.size() && failure == 0;) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno != EINTR) failure = errno;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  // The creation mask does not decide an executable's mode: it keeps the one it replaces.
  if (failure == 0 && ::fchmod(fd, mode) != 0) failure = errno;
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(path.c_str());
    return error(system_error_text(failure));
  }
  return ok_status();
}

std::string write_pending_update_text(const PendingUpdate& record) {
  Json out = Json::object();
  out["version"] = version_text(record.version);
  out["sha256"] = record.sha256;
  out["old_path"] = record.old_path;
  out["pending_path"] = record.pending_path;
  return to_compact_text(out);
}

Result<PendingUpdate> read_pending_update(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return Error{parsed.error()};
  const Json* members[4] = {};
  static constexpr std::string_view kNames[4] = {"version", "sha256", "old_path", "pending_path"};
  if (parsed->is_object()) {
    for (int i = 0; i < 4; ++i) {
      auto found = parsed->find(std::string(kNames[i]));
      if (found == parsed->end()) return error(missing_field(kNames[i]));
      members[i] = &*found;
    }
  } else if (parsed->is_array()) {
    if (parsed->size() != 4) {
      return error("invalid length " + std::to_string(parsed->size()) +
                   ", expected struct PendingUpdate with 4 elements");
    }
    for (int i = 0; i < 4; ++i) members[i] = &(*parsed)[static_cast<std::size_t>(i)];
  } else {
    return error(invalid_type(*parsed, "struct PendingUpdate"));
  }
  auto version = read_version_json(*members[0], false);
  if (!version) return Error{version.error()};
  PendingUpdate record{std::move(**version), {}, {}, {}};
  std::string* texts[3] = {&record.sha256, &record.old_path, &record.pending_path};
  for (int i = 0; i < 3; ++i) {
    auto value = read_string(*members[i + 1]);
    if (!value) return Error{value.error()};
    *texts[i] = std::move(*value);
  }
  return record;
}

Status write_pending_update(const std::filesystem::path& record_path, const PendingUpdate& record) {
  std::error_code ec;
  std::filesystem::create_directories(record_path.parent_path(), ec);
  if (ec) return error(ec.message());
  std::filesystem::path temporary = record_path;
  temporary.replace_extension("tmp");
  if (auto written = write_file_durably(temporary, write_pending_update_text(record), 0600); !written) return written;
  if (auto renamed = rename_replacing(temporary, record_path); !renamed) {
    ::unlink(temporary.c_str());
    return renamed;
  }
  return sync_folder(record_path.parent_path());
}

Status swap_executable(const std::filesystem::path& executable, const std::filesystem::path& download,
                       const std::filesystem::path& old_path) {
  // The previous executable gets a second name first, so the executable's path never stands empty: the
  // one rename that follows replaces it at once. Where the file system has no hard links, it moves.
  if (::unlink(old_path.c_str()) != 0 && errno != ENOENT) return error(system_error_text(errno));
  const bool linked = ::link(executable.c_str(), old_path.c_str()) == 0;
  if (!linked) {
    if (auto moved = rename_replacing(executable, old_path); !moved) return moved;
  }
  if (auto placed = rename_replacing(download, executable); !placed) {
    if (linked) {
      ::unlink(old_path.c_str());
    } else {
      ::rename(old_path.c_str(), executable.c_str());
    }
    return placed;
  }
  // The swap has happened whatever the flush says: undoing it now would lose more than it saves.
  (void)sync_folder(executable.parent_path());
  return ok_status();
}

Status relaunch_executable(const std::filesystem::path& executable) {
  std::vector<std::string> environment;
  const std::string marker = std::string(kRelaunchVariable) + "=";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, marker.c_str(), marker.size()) != 0) environment.emplace_back(*entry);
  }
  environment.push_back(marker + std::to_string(::getpid()));
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = executable.string();
  char* argv[] = {program.data(), nullptr};
  pid_t child = 0;
  int failure = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data());
  if (failure != 0) return error(system_error_text(failure));
  return ok_status();
}

void restore_previous_executable(const std::filesystem::path& executable, const std::filesystem::path& old_path) {
  // One rename replaces the new executable, so the path never stands empty.
  if (::rename(old_path.c_str(), executable.c_str()) == 0) (void)sync_folder(executable.parent_path());
}

std::filesystem::path updates_folder(const std::filesystem::path& data_folder) { return data_folder / "updates"; }

std::filesystem::path pending_record_path(const std::filesystem::path& data_folder) {
  return updates_folder(data_folder) / "pending-update.json";
}

std::filesystem::path download_path(const std::filesystem::path& data_folder, const Version& version) {
  return updates_folder(data_folder) / ("quorvane-" + version_text(version) + ".new");
}

std::filesystem::path staged_executable_path(const std::filesystem::path& executable, const Version& version) {
  return executable.parent_path() / ("quorvane-" + version_text(version) + ".new");
}

std::filesystem::path old_executable_path(const std::filesystem::path& executable) {
  return executable.parent_path() / (executable.filename().string() + ".old");
}

bool version_names_a_file(const Version& version) {
  for (char c : version_text(version)) {
    bool safe = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
                c == '_';
    if (!safe) return false;
  }
  return true;
}

void complete_pending_update(const std::filesystem::path& data_folder, const std::filesystem::path& executable,
                             const std::function<void(const Version&, const std::string&)>& record_installed) {
  const std::filesystem::path record_path = pending_record_path(data_folder);
  struct stat info {};
  if (::lstat(record_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  auto text = read_file(record_path);
  if (!text) return;
  auto record = read_pending_update(*text);
  if (!record) return;
  if (executable.empty()) return;
  auto digest = crypto::sha256_file(executable);
  if (!digest) return;
  if (crypto::to_hex(*digest) != record->sha256) return;
  record_installed(record->version, record->sha256);
  // Only the files an install of ours leaves, whatever else the record names.
  const std::filesystem::path expected_old = old_executable_path(executable);
  if (std::filesystem::path(record->old_path) == expected_old) remove_regular_file(expected_old);
  remove_regular_file(record_path);
  if (version_names_a_file(record->version)) {
    // Beside the executable, or (an install by an earlier build) in the updates folder.
    const std::filesystem::path pending(record->pending_path);
    if (pending == staged_executable_path(executable, record->version) ||
        pending == download_path(data_folder, record->version)) {
      remove_regular_file(pending);
    }
  }
}

}  // namespace qv::update
