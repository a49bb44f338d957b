#include "page/download_ticker.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "util/log.h"

namespace qv::page {
namespace {

std::atomic<bool> ticker_started{false};

// One poll of live downloads. No download runs yet, so there is nothing to poll and nothing is queued
// to the main thread.
void download_progress_tick(platform::Shell&) {}

}  // namespace

void start_download_ticker(platform::Shell& shell) {
  if (ticker_started.exchange(true)) return;
  try {
    std::thread([&shell] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        download_progress_tick(shell);
      }
    }).detach();
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
}

}  // namespace qv::page
