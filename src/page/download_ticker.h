// The download progress ticker: a thread that wakes every 250 ms and has the progress poll run on the
// main thread.
#pragma once

#include "platform/shell.h"

namespace qv::page {

// Starts the ticker thread once per process; later calls do nothing. A thread that cannot be started
// ends the process with "failed to spawn thread".
void start_download_ticker(platform::Shell& shell);

}  // namespace qv::page
