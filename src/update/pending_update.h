// The hand-over between an install and the next start: the record "updates/pending-update.json", the
// swap of the executable, the start of the new one, and the completion at the next start.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "update/version.h"
#include "util/result.h"

namespace qv::update {

// The environment value an install gives the process it starts: the old process's id. The new process
// waits for the old one to let go of the single-instance lock before it takes over.
inline constexpr const char* kRelaunchVariable = "QUORVANE_UPDATE_RELAUNCH";

struct PendingUpdate {
  Version version;
  std::string sha256;        // of the new executable, 64 lower-case hex digits
  std::string old_path;      // where the previous executable was moved
  std::string pending_path;  // where the download was stored
};

// Compact JSON, members in the order version, sha256, old_path, pending_path.
std::string write_pending_update_text(const PendingUpdate& record);
// An object with all four members (others skipped, none twice) or an array of exactly four values.
Result<PendingUpdate> read_pending_update(std::string_view text);

// Writes a new file (whatever stood at `path` is replaced, a link included) with `mode`, flushed to the
// disk before it answers; a failed write leaves no file.
Status write_file_durably(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Writes "pending-update.tmp" beside the record, flushed, renames it over the record and flushes the folder.
Status write_pending_update(const std::filesystem::path& record_path, const PendingUpdate& record);

// Gives the executable its second name `old_path`, then renames the download (which must lie in the
// same folder) over the executable and flushes the folder; when that rename fails the first step is
// undone.
Status swap_executable(const std::filesystem::path& executable, const std::filesystem::path& download,
                       const std::filesystem::path& old_path);

// Starts the executable with no arguments, this process's environment (plus the relaunch value) and
// working folder; never waits for it.
Status relaunch_executable(const std::filesystem::path& executable);

// After a failed relaunch: renames the previous executable back over the new one.
void restore_previous_executable(const std::filesystem::path& executable, const std::filesystem::path& old_path);

// The file names an install of ours uses.
std::filesystem::path updates_folder(const std::filesystem::path& data_folder);
std::filesystem::path pending_record_path(const std::filesystem::path& data_folder);
// Where earlier builds kept the download; the hand-over still removes one they left.
std::filesystem::path download_path(const std::filesystem::path& data_folder, const Version& version);
// Where the download is staged: beside the executable, so the swap is a rename within one file system.
std::filesystem::path staged_executable_path(const std::filesystem::path& executable, const Version& version);
std::filesystem::path old_executable_path(const std::filesystem::path& executable);

// Whether a version's text may name a file: ASCII letters, digits, ".", "-" and "_" only.
bool version_names_a_file(const Version& version);

// At start: when the record names the running executable (by digest), records the installed version and
// digest through `record_installed` and removes what the install left behind, but only the exact files
// an install of ours makes (the ".old" and the staged download beside the executable, the record), each only as a
// regular file, never a folder or through a link. Any failure stops silently.
void complete_pending_update(const std::filesystem::path& data_folder, const std::filesystem::path& executable,
                             const std::function<void(const Version&, const std::string&)>& record_installed);

}  // namespace qv::update
