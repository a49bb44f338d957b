/*
 * Turns the downloads list into JSON and back, and settles the records an earlier run left
 * unfinished. Loading takes two steps: read_downloads_file restores the states as they were saved,
 * then mark_interrupted_downloads turns the live ones into failures. The state travels as a word,
 * and kStateWords serves both directions.
 */
#include "store/downloads_file.h"

#include <array>

#include "store/field_reader.h"

namespace qv::store {
namespace {

// A word's position is its DownloadState value: "done" sits at index 3 and Done is 3. Reordering
// the enum or this array alone would load saved records with the wrong state, and a new state
// needs a word here because download_state_word indexes without a range check.
constexpr std::array<std::string_view, 5> kStateWords = {"running", "paused", "cancelled", "done", "failed"};

Result<Download> read_download(const Json& value) {
  FieldReader reader(value, "struct Download");
  Download download;
  download.id = reader.u64("id");
  download.url = reader.text("url");
  download.fileName = reader.text("fileName");
  download.path = reader.text("path");
  download.startedAt = reader.u64("startedAt");
  download.finishedAt = reader.optional_u64("finishedAt");
  auto word = reader.text("state");
  download.received = reader.optional_u64("received");
  download.total = reader.optional_u64("total");
  download.speed = reader.optional_u64("speed");
  download.failure = reader.optional_text("failure");
  // Checked before the state word is looked up: after a failed read the word may be empty, and an
  // unknown-variant error would hide the real cause.
  if (!reader.ok()) return error(reader.failure());
  bool known = false;
  for (std::size_t i = 0; i < kStateWords.size(); ++i) {
    if (kStateWords[i] == word) {
      download.state = static_cast<DownloadState>(i);
      known = true;
    }
  }
  // These words only feed the error message and must be kept equal to kStateWords by hand.
  if (!known) return error(unknown_variant(word, {"running", "paused", "cancelled", "done", "failed"}));
  return download;
}

}  // namespace

std::string_view download_state_word(DownloadState state) { return kStateWords[static_cast<std::size_t>(state)]; }

Result<DownloadsFile> read_downloads_file(const Json& value) {
  FieldReader file(value, "struct DownloadsFile");
  DownloadsFile downloads;
  downloads.next_id = file.u64("next_id");
  downloads.items = file.records<Download>("items", read_download);
  return finish(file, std::move(downloads));
}

std::size_t mark_interrupted_downloads(DownloadsFile& downloads) {
  std::size_t changed = 0;
  for (auto& download : downloads.items) {
    // Final records are skipped, so a second call changes nothing and returns 0. finishedAt isn't
    // set for the others, so an interrupted record can be final without an end time.
    if (download.state != DownloadState::Running && download.state != DownloadState::Paused) continue;
    download.state = DownloadState::Failed;
    download.failure = std::string(kTransferInterrupted);
    ++changed;
  }
  return changed;
}

Json download_json(const Download& download) {
  Json object = Json::object();
  object["id"] = download.id;
  object["url"] = download.url;
  object["fileName"] = download.fileName;
  object["path"] = download.path;
  object["startedAt"] = download.startedAt;
  // None is written as null, which optional_u64 and optional_text read back as none.
  object["finishedAt"] = json_or_null(download.finishedAt);
  object["state"] = std::string(download_state_word(download.state));
  object["received"] = json_or_null(download.received);
  object["total"] = json_or_null(download.total);
  object["speed"] = json_or_null(download.speed);
  object["failure"] = json_or_null(download.failure);
  return object;
}

std::string downloads_file_text(const DownloadsFile& downloads) {
  Json items = Json::array();
  for (const auto& download : downloads.items) items.push_back(download_json(download));
  Json object = Json::object();
  object["next_id"] = downloads.next_id;
  object["items"] = std::move(items);
  return to_compact_text(object);
}

}  // namespace qv::store
