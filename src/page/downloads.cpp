#include "page/downloads.h"

#include <algorithm>
#include <future>
#include <limits>
#include <system_error>

#include "browser/browser_state.h"
#include "browser/main_thread.h"
#include "page/download_folder.h"
#include "page/download_ticker.h"
#include "store/downloads.h"
#include "store/settings.h"
#include "util/environment.h"
#include "util/log.h"
#include "util/text.h"

namespace qv::page {

void emit_downloads_changed(platform::Shell& shell) { shell.emit_all("downloads-changed", Json(nullptr)); }

namespace {

// Removes a download's file and the engine's part beside it; a file that is gone already, or cannot be
// removed, is left.
void remove_download_files_now(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  std::filesystem::remove(platform::partial_download_path(path), ignored);
}

// The same, off the main thread.
void remove_download_files(platform::Shell& shell, std::filesystem::path path) {
  shell.workers().post([path = std::move(path)] { remove_download_files_now(path); });
}

std::optional<store::Download> find_record(store::Store& store, std::uint64_t id) {
  for (auto& record : store::snapshot_downloads(store)) {
    if (record.id == id) return record;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> home_folder() {
  auto home = env_var("HOME");
  if (!home || home->empty()) return std::nullopt;
  return std::filesystem::path(*home);
}

}  // namespace

std::optional<std::string> download_failure_text(platform::DownloadErrorKind kind) {
  switch (kind) {
    case platform::DownloadErrorKind::Network: return "the connection was lost";
    case platform::DownloadErrorKind::Destination: return "the destination is not writable";
    case platform::DownloadErrorKind::NoSpace: return "not enough disk space";
    case platform::DownloadErrorKind::Cancelled: return "the transfer stopped";
    case platform::DownloadErrorKind::Other: break;
  }
  return std::nullopt;
}

// Whether the page that started a download belongs to a window that keeps records. A download whose
// view or window is unknown keeps none, like a private window's.
bool LiveDownloads::keeps_records(const std::string& view_label) const {
  if (view_label.empty()) return false;
  auto window = browser::window_of_tab(browser_, view_label);
  return window.ok() && browser::tab_keeps_records(browser_, *window);
}

bool LiveDownloads::path_in_use(const std::filesystem::path& path) const {
  for (const auto& [handle, live] : live_) {
    if (live.path == path) return true;
  }
  // Anything there, a dangling link included, or a path that cannot be checked, counts as taken.
  std::error_code failure;
  return std::filesystem::symlink_status(path, failure).type() != std::filesystem::file_type::not_found;
}

std::optional<std::filesystem::path> LiveDownloads::on_download_destination(const platform::DownloadRequest& request) {
  assert_on_main_thread(shell_);
  bool recorded = keeps_records(request.view_label);
  std::string name = safe_download_name(request.suggested_name);
  std::string url = is_valid_utf8(request.url) ? request.url : std::string("(address not shown)");

  auto folder = download_folder({store::store_download_dir(store_), shell_.system_download_folder(), home_folder()});
  if (!folder) {
    log_line("[DOWNLOAD] no folder to save to: " + folder.error());
    if (recorded) {
      auto id = store::add_download(store_, url, name, "");
      store::mark_download_failed(store_, id, download_failure_text(platform::DownloadErrorKind::Destination));
      emit_downloads_changed(shell_);
    }
    return std::nullopt;
  }
  auto path = free_download_path(*folder, name,
                                 [this](const std::filesystem::path& candidate) { return path_in_use(candidate); });

  Live live;
  live.path = path;
  live.last_sample_at = std::chrono::steady_clock::now();
  if (recorded) live.id = store::add_download(store_, url, path.filename().string(), path.string());
  live_[request.handle] = std::move(live);
  live_count_ = live_.size();
  return path;
}

void LiveDownloads::on_download_finished(platform::DownloadHandle handle, platform::DownloadBytes bytes) {
  assert_on_main_thread(shell_);
  auto found = live_.find(handle);
  if (found == live_.end()) return;
  Live live = found->second;
  forget(handle);
  if (!platform::arrived_whole(bytes)) {
    // The engine renamed the part to the real name as if it were whole; nobody must take it for the file.
    log_line("[DOWNLOAD] cut off after " + std::to_string(bytes.received) + " of " + std::to_string(*bytes.total) +
             " bytes");
    remove_download_files(shell_, live.path);
    if (!live.id) return;
    // The record keeps how far it got, also when it ended before a progress tick saw it.
    store::write_download_progress(store_,
                                   {store::DownloadProgress{*live.id, bytes.received, bytes.total, std::nullopt}});
    store::mark_download_failed(store_, *live.id, download_failure_text(platform::DownloadErrorKind::Network));
    emit_downloads_changed(shell_);
    return;
  }
  // A download that ends whole is done, also when its window has closed meanwhile. A private
  // window's download has no record and tells no one.
  if (!live.id) return;
  store::mark_download_done(store_, *live.id, bytes.received, bytes.total);
  emit_downloads_changed(shell_);
}

void LiveDownloads::on_download_failed(platform::DownloadHandle handle, const platform::DownloadError& failure) {
  assert_on_main_thread(shell_);
  auto found = live_.find(handle);
  if (found == live_.end()) return;
  Live live = found->second;
  forget(handle);
  if (live.cancelled) {
    // The engine may have written more after the cancel was asked for: remove what it left.
    remove_download_files(shell_, live.path);
  }
  if (!live.id) return;
  if (!live.cancelled) {
    if (failure.kind != platform::DownloadErrorKind::Cancelled) {
      log_line("[DOWNLOAD] failed: " + cut_for_quote(failure.message));
    }
    store::mark_download_failed(store_, *live.id, download_failure_text(failure.kind));
  }
  emit_downloads_changed(shell_);
}

void LiveDownloads::forget(platform::DownloadHandle handle) {
  live_.erase(handle);
  live_count_ = live_.size();
}

void LiveDownloads::poll(std::chrono::steady_clock::time_point now) {
  assert_on_main_thread(shell_);
  std::vector<store::DownloadProgress> figures;
  for (auto& [handle, live] : live_) {
    if (!live.id || live.cancelled) continue;
    auto bytes = shell_.download_bytes(handle);
    if (!bytes) continue;
    store::DownloadProgress progress{*live.id, bytes->received, bytes->total, std::nullopt};
    std::chrono::duration<double> elapsed = now > live.last_sample_at ? now - live.last_sample_at
                                                                      : std::chrono::steady_clock::duration::zero();
    std::uint64_t previous = live.last_bytes;
    live.last_bytes = bytes->received;
    live.last_sample_at = now;
    if (bytes->received > previous && elapsed.count() >= 0.2) {
      double speed = static_cast<double>(bytes->received - previous) / elapsed.count();
      constexpr auto kLargest = std::numeric_limits<std::uint64_t>::max();
      progress.speed = speed >= static_cast<double>(kLargest) ? kLargest : static_cast<std::uint64_t>(speed);
    }
    figures.push_back(progress);
  }
  store::write_download_progress(store_, figures);
  // Private windows' downloads alone have nothing to show.
  bool recorded =
      std::any_of(live_.begin(), live_.end(), [](const auto& entry) { return entry.second.id.has_value(); });
  if (recorded) emit_downloads_changed(shell_);
}

Result<std::optional<std::filesystem::path>> LiveDownloads::control(std::uint64_t id, std::string_view action) {
  assert_on_main_thread(shell_);
  auto found = live_.end();
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    if (it->second.id == id && !it->second.cancelled) found = it;
  }
  if (action == "pause" || action == "resume") {
    if (found == live_.end()) return error(std::string(kNoLongerRunning));
    return error(std::string(action == "pause" ? kPauseUnsupported : kResumeUnsupported));
  }
  // Cancel: only this run's live download loses its file; a record left by an earlier run, or one
  // that has ended, keeps whatever is at its path.
  std::optional<std::filesystem::path> partial;
  if (found != live_.end()) {
    found->second.cancelled = true;
    partial = found->second.path;
    shell_.cancel_download(found->first);
  }
  store::set_download_state(store_, id, store::DownloadState::Cancelled);
  return partial;
}

Result<Json> control_download(LiveDownloads& downloads, std::uint64_t id, const std::string& action) {
  if (!find_record(downloads.store(), id)) return error(std::string(kUnknownDownload));
  platform::Shell& shell = downloads.shell();
  auto stepped =
      browser::run_on_main_and_wait(shell, [&downloads, id, action] { return downloads.control(id, action); });
  if (!stepped) return error("the program is closing");
  if (!*stepped) return error(stepped->error());
  if (auto partial = **stepped) remove_download_files_now(*partial);
  emit_downloads_changed(shell);
  return Json(nullptr);
}

Result<Json> open_download(platform::Shell& shell, store::Store& store, std::uint64_t id) {
  auto record = find_record(store, id);
  if (!record) return error(std::string(kUnknownDownloadId));
  if (record->state != store::DownloadState::Done) return error(std::string(kNotFinished));
  std::error_code failure;
  if (record->path.empty() || !std::filesystem::exists(record->path, failure)) return error(std::string(kFileMoved));
  if (auto opened = shell.open_path_with_system(record->path); !opened) return error(opened.error());
  return Json(nullptr);
}

Result<Json> reveal_download(platform::Shell& shell, store::Store& store, std::uint64_t id) {
  auto record = find_record(store, id);
  if (!record) return error(std::string(kUnknownDownloadId));
  // The answer waits for the file manager's, so a reveal that shows nothing can say so.
  auto promise = std::make_shared<std::promise<Status>>();
  auto answer = promise->get_future();
  shell.run_on_main([&shell, path = std::filesystem::path(record->path), promise = std::move(promise)] {
    shell.reveal_path_with_system(path, [promise](Status shown) { promise->set_value(std::move(shown)); });
  });
  try {
    if (auto shown = answer.get(); !shown) return error(shown.error());
  } catch (const std::future_error&) {
    return error("the program is closing");
  }
  return Json(nullptr);
}

Result<Json> pick_download_dir(platform::Shell& shell, store::Store& store) {
  platform::FileDialogRequest request;
  request.mode = platform::FileDialogRequest::Mode::Folder;
  // The picker starts in the folder chosen before, if any.
  request.folder = store::store_download_dir(store).value_or("");
  auto picked = platform::wait_for_file_dialog(shell, std::move(request));
  if (!picked) return error(picked.error());
  if (*picked) return json_or_null(store::set_download_dir(store, **picked));
  return json_or_null(store::store_download_dir(store));
}

void clear_interrupted_leftovers(platform::Shell& shell, store::Store& store) {
  bool changed = false;
  for (const auto& record : store::interrupted_downloads_with_paths(store)) {
    std::filesystem::path path(record.path);
    // Only plain files go: a link, a folder or anything else found under these names is not ours.
    std::error_code failure;
    auto partial = platform::partial_download_path(path);
    if (std::filesystem::symlink_status(partial, failure).type() == std::filesystem::file_type::regular) {
      std::filesystem::remove(partial, failure);
    }
    auto placeholder = std::filesystem::symlink_status(path, failure);
    if (placeholder.type() == std::filesystem::file_type::regular && std::filesystem::file_size(path, failure) == 0 &&
        !failure) {
      std::filesystem::remove(path, failure);
    }
    if (std::filesystem::symlink_status(path, failure).type() == std::filesystem::file_type::not_found) {
      changed = store::clear_download_path(store, record.id, record.path) || changed;
    }
  }
  if (changed) emit_downloads_changed(shell);
}

LiveDownloads& install_live_downloads(platform::Shell& shell, store::Store& store, browser::BrowserState& browser) {
  auto live = std::make_shared<LiveDownloads>(shell, store, browser);
  shell.manage(live);
  shell.set_download_listener(live.get());
  add_download_tick_target(live);
  shell.workers().post([&shell, &store] { clear_interrupted_leftovers(shell, store); });
  return *live;
}

}  // namespace qv::page
