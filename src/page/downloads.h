// The live side of downloads: which engine download belongs to which record, the destination rule
// at start, the end states, the progress poll and the commands that act on a download. Live
// downloads are keyed by the engine's download object, never by address, so two downloads of one
// address never settle each other's records. Everything here runs on the main thread except the
// commands' own tasks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "browser/browser_state.h"
#include "platform/shell.h"
#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::page {

inline constexpr std::string_view kNoLongerRunning = "that download is no longer running";
inline constexpr std::string_view kUnknownDownload = "unknown download";
inline constexpr std::string_view kUnknownDownloadId = "unknown download id";
inline constexpr std::string_view kFileMoved = "that file is no longer where it was saved";
inline constexpr std::string_view kNotFinished = "only a finished download can be opened";
// The engine cannot pause or resume a transfer; these are its answers.
inline constexpr std::string_view kPauseUnsupported = "this engine cannot pause a download";
inline constexpr std::string_view kResumeUnsupported = "this engine cannot resume a download";

// The text a failed record carries for the engine's reason; none when the engine gives no reason.
std::optional<std::string> download_failure_text(platform::DownloadErrorKind kind);

class LiveDownloads : public platform::DownloadListener {
 public:
  // The records go into `store`; `browser` says which window a download's page is in (a private
  // window's downloads keep no record).
  LiveDownloads(platform::Shell& shell, store::Store& store, browser::BrowserState& browser)
      : shell_(shell), store_(store), browser_(browser) {}

  std::optional<std::filesystem::path> on_download_destination(const platform::DownloadRequest& request) override;
  void on_download_finished(platform::DownloadHandle handle, platform::DownloadBytes bytes) override;
  void on_download_failed(platform::DownloadHandle handle, const platform::DownloadError& failure) override;

  // One progress tick: the byte counts and speed of every live download with a record go into the
  // records (one write), then "downloads-changed" goes to every chrome.
  void poll(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

  // The action step of "control_download" for the record `id` (main thread). A cancel answers the
  // partial file that this run's live download was writing, for the caller to delete off the main
  // thread; none when there is none.
  Result<std::optional<std::filesystem::path>> control(std::uint64_t id, std::string_view action);

  // Whether any download is live: the ticker polls only then. Any thread.
  bool has_live() const { return live_count_.load() > 0; }
  platform::Shell& shell() { return shell_; }
  store::Store& store() { return store_; }

 private:
  struct Live {
    std::optional<std::uint64_t> id;  // none: a private window's download, which keeps no record
    std::filesystem::path path;
    std::uint64_t last_bytes = 0;
    std::chrono::steady_clock::time_point last_sample_at;
    bool cancelled = false;
  };

  void forget(platform::DownloadHandle handle);
  bool path_in_use(const std::filesystem::path& path) const;
  bool keeps_records(const std::string& view_label) const;

  platform::Shell& shell_;
  store::Store& store_;
  browser::BrowserState& browser_;
  std::map<platform::DownloadHandle, Live> live_;
  std::atomic<std::size_t> live_count_{0};
};

// Tells every chrome that the download list changed ("downloads-changed").
void emit_downloads_changed(platform::Shell& shell);

// The commands, on the records of `store`. "control_download" and "reveal_download" run in a task and
// wait for their step on the main thread; the others run on the main thread.
Result<Json> control_download(LiveDownloads& downloads, std::uint64_t id, const std::string& action);
Result<Json> open_download(platform::Shell& shell, store::Store& store, std::uint64_t id);
Result<Json> reveal_download(platform::Shell& shell, store::Store& store, std::uint64_t id);
// Runs in a task: opens the folder picker and waits for it. A chosen folder is
// stored and answered; a dismissed picker answers the folder set before (or null).
Result<Json> pick_download_dir(platform::Shell& shell, store::Store& store);

// Clears away what downloads cut short by an earlier run's end left on disk: the engine's part and
// the empty file that held the name. A file with content at the name is kept. A record whose file is
// then gone keeps no path. Touches files: never on the main thread.
void clear_interrupted_leftovers(platform::Shell& shell, store::Store& store);

// Places the live downloads of `store` and `browser` in the shell's managed state, installs them as its
// download listener and lets the progress ticker reach them. Answers the live downloads.
LiveDownloads& install_live_downloads(platform::Shell& shell, store::Store& store, browser::BrowserState& browser);

}  // namespace qv::page
