// The downloads list: records enter when a download starts, change as it runs and ends, and leave
// through the chrome's removal, a clear, or the 500-record limit. Every operation takes the downloads
// lock once, changes the list, and hands a copy to the save scheduler while still holding it, so
// "downloads.json" receives the changes in the order they were made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::store {

inline constexpr std::size_t kDownloadsCap = 500;

// Appends a running record with the next identifier and keeps the newest 500. Answers the identifier.
std::uint64_t add_download(Store& store, const std::string& url, const std::string& file_name, const std::string& path);

std::vector<Download> snapshot_downloads(Store& store);

bool is_final(DownloadState state);

// Moves a live record to `state` ("running" also clears the failure and end time; "cancelled" sets the
// end time). A final record, a missing one, or one already in `state` is left alone and not written.
void set_download_state(Store& store, std::uint64_t id, DownloadState state);

// The engine finished the file: a live record becomes done with the engine's final count, its speed
// gone. Answers whether the record changed.
bool mark_download_done(Store& store, std::uint64_t id, std::uint64_t received, std::optional<std::uint64_t> total);

// The transfer stopped: a live record becomes failed with `failure` (none: no reason known). A final
// record keeps its state and its text. Answers whether the record changed.
bool mark_download_failed(Store& store, std::uint64_t id, std::optional<std::string> failure);

// The records that an earlier run left unfinished and that still name a file: what their transfers
// left on disk is for the caller to clear away.
std::vector<Download> interrupted_downloads_with_paths(Store& store);

// Record `id` no longer has a file: its path is cleared, if it is still `path`. Answers whether it was.
bool clear_download_path(Store& store, std::uint64_t id, const std::string& path);

struct DownloadProgress {
  std::uint64_t id = 0;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;  // none: keep the record's
  std::optional<std::uint64_t> speed;  // none: keep the record's
};

// Writes one tick's figures into their records (those still in the list) and saves once when any was.
void write_download_progress(Store& store, const std::vector<DownloadProgress>& progress);

// The chrome's commands on the list.
Result<Json> get_downloads(Store& store);
Result<Json> remove_download(Store& store, std::uint64_t id);
// Empties the list; the caller tells the chromes.
void clear_downloads(Store& store);

// The download folder setting: blank text (white space only) is stored as none; other text unchanged.
std::optional<std::string> set_download_dir(Store& store, std::optional<std::string> folder);
Result<Json> get_download_dir(Store& store);
Result<Json> clear_download_dir(Store& store);

}  // namespace qv::store
