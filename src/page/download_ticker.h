// The download progress ticker: a thread that wakes every 250 ms and, while a download is live, has
// the progress poll run on the main thread.
#pragma once

#include <memory>

#include "platform/shell.h"

namespace qv::page {

class LiveDownloads;

// Starts the ticker thread once per process; later calls do nothing. A thread that cannot be started
// ends the process with "failed to spawn thread".
void start_download_ticker(platform::Shell& shell);

// Lets the ticker reach `downloads` for as long as they exist.
void add_download_tick_target(const std::shared_ptr<LiveDownloads>& downloads);

}  // namespace qv::page
