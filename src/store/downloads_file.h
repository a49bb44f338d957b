// The downloads list as the profile stores it in "downloads.json". Downloads themselves are run by the
// page layer; the store keeps the records and reads the file at start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace qv::store {

// Stored as "running", "paused", "cancelled", "done", "failed". The last three are final.
enum class DownloadState { Running = 0, Paused = 1, Cancelled = 2, Done = 3, Failed = 4 };

std::string_view download_state_word(DownloadState state);

// One record; the JSON keys are the field names (camelCase), in this order.
struct Download {
  std::uint64_t id = 0;
  std::string url;
  std::string fileName;
  std::string path;
  std::uint64_t startedAt = 0;
  std::optional<std::uint64_t> finishedAt;
  DownloadState state = DownloadState::Running;
  std::optional<std::uint64_t> received;
  std::optional<std::uint64_t> total;
  std::optional<std::uint64_t> speed;
  std::optional<std::string> failure;

  bool operator==(const Download&) const = default;
};

struct DownloadsFile {
  std::uint64_t next_id = 0;    // the identifier given last
  std::vector<Download> items;  // oldest first
};

// The failure text of a record that an earlier run left running or paused.
inline constexpr std::string_view kTransferInterrupted = "the transfer was interrupted";

// Reads a parsed "downloads.json": "next_id" and "items" required; in each record "id", "url",
// "fileName", "path", "startedAt" and "state" required, the other five missing or null mean none.
Result<DownloadsFile> read_downloads_file(const Json& value);

// No download of an earlier run is live in this one: records left running or paused become failed with
// kTransferInterrupted. Returns how many changed. Called once when the store loads.
std::size_t mark_interrupted_downloads(DownloadsFile& downloads);

Json download_json(const Download& download);
// The compact file text: {"next_id":N,"items":[...]} with all eleven keys of every record.
std::string downloads_file_text(const DownloadsFile& downloads);

}  // namespace qv::store
