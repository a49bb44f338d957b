// The one writer of profile files: the whole document goes to "<name>.tmp" beside the target, is
// flushed to disk and renamed over the target, and the folder is flushed, so a reader finds either
// the previous document or the new one, never half of one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "util/result.h"

namespace qv {

// A ticket that orders the writes of one target. Writers that serialise a copy under their own lock
// and write after releasing it take the ticket while still holding the lock: a write whose ticket is
// older than the last one written for that path is skipped, so an older copy never replaces a newer one.
using WriteGeneration = std::uint64_t;
WriteGeneration next_write_generation(const std::filesystem::path& target);

// Writes `bytes` to `target` atomically (see above). Missing parent folders are created with mode 0700;
// the file is written with mode 0600. Returns the failure of the step that failed; the target is then
// unchanged and no temporary file is left behind. Writes to one path are serialised.
Status write_json_atomically(const std::filesystem::path& target, std::string_view bytes);
Status write_json_atomically(const std::filesystem::path& target, std::string_view bytes, WriteGeneration generation);

// The same for a file that is not a profile document: the temporary file is "<name>.tmp".
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// The temporary path: the extension replaced by "json.tmp" ("settings.json" -> "settings.json.tmp").
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Removes the temporary files that writes of `names` (files of `folder`) left behind when the process
// ended mid-write: only those exact names, only files and links (a link itself, never what it names).
// For a start, before anything of it writes.
void remove_stale_temporaries(const std::filesystem::path& folder, std::span<const std::string_view> names);

}  // namespace qv
