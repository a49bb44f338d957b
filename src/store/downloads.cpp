/*
 * Keeps the download records in step with what their transfers report. add_download hands out an
 * identifier, and the later calls use it to find the record again, because positions shift as old
 * records drop out. A state change aimed at a record that is gone or already final does nothing,
 * so a late report can't bring a finished download back to life. The folder functions at the end
 * work on the settings, not on the list.
 */
#include "store/downloads.h"

#include <algorithm>

#include "store/profile_writers.h"
#include "store/settings.h"
#include "util/time.h"
#include "util/white_space.h"

namespace qv::store {
namespace {

// The result points into the items vector, so use it only under the downloads lock and before
// anything is added or erased. It is null when the record has left the list, for example through
// the cap.
Download* find_record(DownloadsFile& downloads, std::uint64_t id) {
  for (auto& record : downloads.items) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

Json records_json(const std::vector<Download>& records) {
  Json items = Json::array();
  for (const auto& record : records) items.push_back(download_json(record));
  return items;
}

}  // namespace

bool is_final(DownloadState state) {
  return state == DownloadState::Cancelled || state == DownloadState::Done || state == DownloadState::Failed;
}

std::uint64_t add_download(Store& store, const std::string& url, const std::string& file_name,
                           const std::string& path) {
  return store.downloads.with([&](DownloadsFile& downloads) {
    // Incremented before use, so a counter at 0 gives the first record 1. Removing or clearing
    // records never lowers it, so a late report for a removed download can't land on a newer one.
    downloads.next_id += 1;
    Download record;
    record.id = downloads.next_id;
    record.url = url;
    record.fileName = file_name;
    record.path = path;
    record.startedAt = now_ms();
    downloads.items.push_back(std::move(record));
    // New records go to the back, so the oldest are at the front: 501 records lose the first one,
    // and 510 would lose the first ten in one go.
    if (downloads.items.size() > kDownloadsCap) {
      downloads.items.erase(downloads.items.begin(),
                            downloads.items.begin() +
                                static_cast<std::ptrdiff_t>(downloads.items.size() - kDownloadsCap));
    }
    save_downloads(store, downloads);
    return downloads.next_id;
  });
}

std::vector<Download> snapshot_downloads(Store& store) {
  return store.downloads.with([](const DownloadsFile& downloads) { return downloads.items; });
}

void set_download_state(Store& store, std::uint64_t id, DownloadState state) {
  store.downloads.with([&](DownloadsFile& downloads) {
    Download* record = find_record(downloads, id);
    if (record == nullptr || is_final(record->state) || record->state == state) return;
    record->state = state;
    if (state == DownloadState::Running) {
      record->failure.reset();
      record->finishedAt.reset();
    } else if (state == DownloadState::Cancelled) {
      // Only Cancelled gets its end time here. Done and Failed get theirs in mark_download_done
      // and mark_download_failed, which also store the final count or the failure text.
      record->finishedAt = now_ms();
    }
    save_downloads(store, downloads);
  });
}

bool mark_download_done(Store& store, std::uint64_t id, std::uint64_t received, std::optional<std::uint64_t> total) {
  return store.downloads.with([&](DownloadsFile& downloads) {
    Download* record = find_record(downloads, id);
    // The first final state wins: a completion that arrives after a cancel answers false and the
    // record stays Cancelled.
    if (record == nullptr || is_final(record->state)) return false;
    record->state = DownloadState::Done;
    record->finishedAt = now_ms();
    record->received = received;
    // Without a total, the one stored by earlier progress stays.
    if (total) record->total = total;
    record->speed.reset();
    save_downloads(store, downloads);
    return true;
  });
}

bool mark_download_failed(Store& store, std::uint64_t id, std::optional<std::string> failure) {
  return store.downloads.with([&](DownloadsFile& downloads) {
    Download* record = find_record(downloads, id);
    if (record == nullptr || is_final(record->state)) return false;
    record->state = DownloadState::Failed;
    record->finishedAt = now_ms();
    // Assigned even when it is none, so an older text never outlives a failure without a known
    // reason.
    record->failure = std::move(failure);
    save_downloads(store, downloads);
    return true;
  });
}

std::vector<Download> interrupted_downloads_with_paths(Store& store) {
  return store.downloads.with([](const DownloadsFile& downloads) {
    std::vector<Download> found;
    for (const auto& record : downloads.items) {
      // Compares with the exact text that mark_interrupted_downloads stores, so records that
      // failed with another text are left out. Changing kTransferInterrupted would also leave out
      // records already saved with the old wording. A record whose path was cleared no longer
      // shows up here.
      if (record.state == DownloadState::Failed && record.failure == kTransferInterrupted && !record.path.empty()) {
        found.push_back(record);
      }
    }
    return found;
  });
}

bool clear_download_path(Store& store, std::uint64_t id, const std::string& path) {
  return store.downloads.with([&](DownloadsFile& downloads) {
    Download* record = find_record(downloads, id);
    // The comparison guards against a caller that works from an earlier copy: if the record now
    // holds another path, nothing is cleared or saved.
    if (record == nullptr || record->path != path) return false;
    record->path.clear();
    save_downloads(store, downloads);
    return true;
  });
}

void write_download_progress(Store& store, const std::vector<DownloadProgress>& progress) {
  if (progress.empty()) return;
  store.downloads.with([&](DownloadsFile& downloads) {
    bool changed = false;
    for (const auto& figures : progress) {
      Download* record = find_record(downloads, figures.id);
      if (record == nullptr) continue;
      record->received = figures.received;
      if (figures.total) record->total = figures.total;
      if (figures.speed) record->speed = figures.speed;
      // Set for each record found, even when its figures are the same as before, so an unchanged
      // tick still saves.
      changed = true;
    }
    if (changed) save_downloads(store, downloads);
  });
}

Result<Json> get_downloads(Store& store) {
  // The JSON is built from a copy, after the lock is released.
  auto records = snapshot_downloads(store);
  return records_json(records);
}

Result<Json> remove_download(Store& store, std::uint64_t id) {
  bool removed = store.downloads.with([&](DownloadsFile& downloads) {
    auto before = downloads.items.size();
    std::erase_if(downloads.items, [&](const Download& record) { return record.id == id; });
    // An unchanged size means no record had this identifier, so the answer is false and nothing is
    // written.
    if (downloads.items.size() == before) return false;
    save_downloads(store, downloads);
    return true;
  });
  return Json(removed);
}

void clear_downloads(Store& store) {
  store.downloads.with([&](DownloadsFile& downloads) {
    // Only the records go and next_id stays. The save follows even when the list was already
    // empty.
    downloads.items.clear();
    save_downloads(store, downloads);
  });
}

std::optional<std::string> set_download_dir(Store& store, std::optional<std::string> folder) {
  // The caller gets back what was stored: "  " comes back as none, while " a " keeps its spaces.
  if (folder && is_blank(*folder)) folder.reset();
  change_settings(store, [&](SettingsFile& settings) { settings.download_dir = folder; });
  return folder;
}

Result<Json> get_download_dir(Store& store) { return json_or_null(store_download_dir(store)); }

Result<Json> clear_download_dir(Store& store) {
  set_download_dir(store, std::nullopt);
  return Json(nullptr);
}

}  // namespace qv::store
