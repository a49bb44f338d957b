// The simulated engine's downloads: the same reports in the same order as the real engine's, each
// delivered to the listener through the main loop.
#include <system_error>

#include "platform/sim/sim_shell.h"

namespace qv::platform::sim {

// Hands out the handle at once and asks for the destination from a main-loop job. A
// finish_download called right after is queued behind that job, so in normal queue order the
// listener is asked before it hears of the end.
DownloadHandle SimShell::start_download(std::string view_label, std::string url, std::string suggested_name,
                                        std::optional<std::uint64_t> total) {
  DownloadHandle handle = ++next_download_;
  downloads_[handle].bytes.total = total;
  run_on_main([this, handle,
               request = DownloadRequest{handle, std::move(url), std::move(suggested_name), std::move(view_label)}] {
    auto& download = downloads_[handle];
    // Looked up when the job runs, so a listener set after the start still gets the question.
    // Without a listener the download has no destination.
    DownloadListener* listener = download_listener();
    auto destination = listener != nullptr ? listener->on_download_destination(request) : std::nullopt;
    if (!destination) {
      // The engine cancels a download without a destination and reports it as cancelled.
      cancel_download(handle);
      return;
    }
    download.destination = std::move(destination);
  });
  return handle;
}

void SimShell::receive_download_bytes(DownloadHandle handle, std::uint64_t count) {
  // Raises no report. The finish job reads the counter when it runs: 10 bytes, finish_download,
  // then 5 more before the loop runs are reported as 15.
  downloads_[handle].bytes.received += count;
}

void SimShell::finish_download(DownloadHandle handle) {
  run_on_main([this, handle] {
    auto& download = downloads_[handle];
    // The first end to run clears `live`, and others still queued return here, so a download ends
    // with one report.
    if (!download.live) return;
    download.live = false;
    if (DownloadListener* listener = download_listener()) listener->on_download_finished(handle, download.bytes);
  });
}

void SimShell::fail_download(DownloadHandle handle, DownloadError failure) {
  run_on_main([this, handle, failure = std::move(failure)] {
    auto& download = downloads_[handle];
    if (!download.live) return;
    download.live = false;
    if (DownloadListener* listener = download_listener()) listener->on_download_failed(handle, failure);
  });
}

std::optional<DownloadBytes> SimShell::download_bytes(DownloadHandle handle) {
  assert_on_main_thread(*this);
  auto found = downloads_.find(handle);
  // An ended download answers like an unknown one, though its entry stays in the map.
  if (found == downloads_.end() || !found->second.live) return std::nullopt;
  return found->second.bytes;
}

void SimShell::cancel_download(DownloadHandle handle) {
  assert_on_main_thread(*this);
  auto found = downloads_.find(handle);
  if (found == downloads_.end() || !found->second.live) return;
  // `live` stays true until the failure job runs. A finish queued earlier therefore still wins,
  // and a second cancel queues another failure that fail_download drops.
  found->second.cancel_requested = true;
  fail_download(handle, DownloadError{DownloadErrorKind::Cancelled, "the download was cancelled"});
}

std::optional<std::filesystem::path> SimShell::download_destination(DownloadHandle handle) const {
  auto found = downloads_.find(handle);
  return found == downloads_.end() ? std::nullopt : found->second.destination;
}

bool SimShell::download_cancel_requested(DownloadHandle handle) const {
  auto found = downloads_.find(handle);
  return found != downloads_.end() && found->second.cancel_requested;
}

Status SimShell::open_path_with_system(const std::filesystem::path& path) {
  assert_on_main_thread(*this);
  if (!open_path_failure_.empty()) return error(open_path_failure_);
  opened_paths_.push_back(path);
  return ok_status();
}

// Answers through the main loop, as the real file manager's answer arrives.
void SimShell::reveal_path_with_system(const std::filesystem::path& path, std::function<void(Status)> done) {
  assert_on_main_thread(*this);
  Status shown = ok_status();
  std::error_code failure;
  if (path.empty()) {
    shown = error("cannot make an empty path absolute");
  } else if (!std::filesystem::exists(path, failure)) {
    shown = error("path doesn't exist");
  } else if (!reveal_path_failure_.empty()) {
    shown = error(reveal_path_failure_);
  } else {
    revealed_paths_.push_back(path);
  }
  // The outcome is settled during the call and only its delivery waits.
  run_on_main([done = std::move(done), shown = std::move(shown)] { done(shown); });
}

}  // namespace qv::platform::sim
