// Downloads as the engine runs them and the core follows them. The engine starts a download on its
// own (a response it cannot show, a link with `download`); the shell tells the installed listener,
// on the main thread, when the engine needs a destination and when the download ends. Between the
// two the core asks for the byte counts and may cancel. The engine writes the file itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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
  // The length the server announced for the file as it lands on disk; none when it announced none or
  // one that cannot be believed, or when the body is coded (compressed) and so arrives as another size.
  std::optional<std::uint64_t> total;
};

// The largest announced length that is taken as a length: no real server sends more, and the chrome's
// numbers stay exact up to it.
inline constexpr std::uint64_t kLargestAnnouncedLength = std::uint64_t{1} << 53;

// A Content-Length header's value: decimal digits alone (blanks around them allowed) from 1 to
// kLargestAnnouncedLength. A negative value, one that is not a number, a larger one, 0 and an empty
// text are unknown.
std::optional<std::uint64_t> announced_length(std::string_view header);
// The same rule for the engine's own figure, which it gives as an unsigned count also when it parsed
// a negative length or has none (all bits set).
std::optional<std::uint64_t> announced_length(std::uint64_t engine_figure);

// Whether a download that the engine calls finished arrived whole: fewer bytes than were announced
// means the connection was cut and the file is only a part.
inline bool arrived_whole(const DownloadBytes& bytes) { return !bytes.total || bytes.received >= *bytes.total; }

// The file the engine writes a download into beside its destination, and renames to the destination
// when the transfer ends whole. A run that dies mid-transfer leaves it behind, with an empty file
// under the destination's name that holds the name.
std::filesystem::path partial_download_path(const std::filesystem::path& destination);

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
