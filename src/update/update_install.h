// Installing the offered release: fetch and verify the manifest again, repeat the choice, download the
// executable, check its digest and signature, swap it in, start it and end this process.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/http/http_client.h"
#include "platform/shell.h"
#include "update/update_check.h"
#include "update/update_state.h"
#include "util/result.h"

namespace qv::update {

// The downloaded executable is held in memory whole before it is checked; a larger answer, or one larger
// than the manifest declares, is refused.
inline constexpr std::size_t kMaxArtifactBytes = std::size_t{1} << 30;

// A download slower than this for the stall period is given up, so a trickling server cannot hold an
// install (and every retry) for good. The period is settable through the environment.
inline constexpr long kArtifactMinBytesPerSecond = 1024;
inline constexpr std::chrono::seconds kArtifactStallPeriod{30};
inline constexpr const char* kStallSecondsVariable = "QUORVANE_UPDATE_STALL_SECONDS";

// The stall limit of this run: the environment's whole seconds (1 to 3600) when given, else the default.
platform::http::StallLimit artifact_stall_limit();

// Where an install puts things and how it ends this process; the real program takes the data folder,
// the running executable and the shell's exit, tests their own.
struct InstallPlaces {
  UpdateService service;
  std::filesystem::path data_folder;
  std::filesystem::path executable;
  std::function<Status(const std::filesystem::path&)> relaunch;
  std::function<void()> request_exit;
  platform::http::StallLimit stall{kArtifactMinBytesPerSecond, kArtifactStallPeriod};
};

// The whole install. Answers the state after the exit has been requested, or the error text; a second
// install while one runs is refused. A failed download is also kept as the runtime's status (and
// "update-changed" goes out), so the card shows it however it asks. A failure after the download
// removes the files this attempt made.
Result<UpdateState> install_update(const UpdateParts& parts, platform::http::HttpClient& client,
                                   const InstallPlaces& places);

// The install with the real client, data folder, executable and exit.
Result<UpdateState> install_update(const UpdateParts& parts);

}  // namespace qv::update
