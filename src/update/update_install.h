// Installing the offered release: fetch and verify the manifest again, repeat the choice, download the
// executable, check its digest and signature, swap it in, start it and end this process.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/http/http_client.h"
#include "platform/shell.h"
#include "update/update_check.h"
#include "update/update_state.h"
#include "util/result.h"

namespace qv::update {

// The downloaded executable is held in memory whole before it is checked; a larger answer is refused.
inline constexpr std::size_t kMaxArtifactBytes = std::size_t{1} << 30;

// Where an install puts things and how it ends this process; the real program takes the data folder,
// the running executable and the shell's exit, tests their own.
struct InstallPlaces {
  UpdateService service;
  std::filesystem::path data_folder;
  std::filesystem::path executable;
  std::function<Status(const std::filesystem::path&)> relaunch;
  std::function<void()> request_exit;
};

// The whole install. Answers the state after the exit has been requested, or the error text; a second
// install while one runs is refused.
Result<UpdateState> install_update(platform::Shell& shell, platform::http::HttpClient& client,
                                   const InstallPlaces& places);

// The install with the real client, data folder, executable and exit.
Result<UpdateState> install_update(platform::Shell& shell);

}  // namespace qv::update
