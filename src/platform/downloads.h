// Downloads as the engine runs them and the core follows them. The engine starts a download on its
// own (a response it cannot show, a link with `download`); the shell tells the installed listener,
// on the main thread, when the engine needs a destination and when the download ends. Between the
// two the core asks for the byte counts and may cancel. The engine writes the file itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qv::platform {

// The engine's download object, as a number that no other download of this process gets.
using DownloadHandle = std::uint64_t;

struct DownloadRequest {
  DownloadHandle handle = 0;
  std::string url;             // the address the engine downloads from
  std::string suggested_name;  // from the response or the address; outside input, never a path to trust
  std::string view_label;      // the content view whose page started it; empty when none is known
};

struct DownloadBytes {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;  // none while the engine does not know the length
};

enum class DownloadErrorKind { Network, Destination, NoSpace, Cancelled, Other };

struct DownloadError {
  DownloadErrorKind kind = DownloadErrorKind::Other;
  std::string message;  // the engine's own words, for the log
};

// Called on the main thread, in the engine's order: destination first, then exactly one of finished
// or failed (a cancel ends as failed with kind Cancelled).
class DownloadListener {
 public:
  virtual ~DownloadListener() = default;
  // Answers the full path to save at; none cancels the download before anything is written.
  virtual std::optional<std::filesystem::path> on_download_destination(const DownloadRequest& request) = 0;
  virtual void on_download_finished(DownloadHandle handle, DownloadBytes bytes) = 0;
  virtual void on_download_failed(DownloadHandle handle, const DownloadError& failure) = 0;
};

}  // namespace qv::platform
