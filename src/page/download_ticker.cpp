#include "page/download_ticker.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "page/downloads.h"
#include "util/log.h"

namespace qv::page {
namespace {

std::atomic<bool> ticker_started{false};

struct TickTargets {
  std::mutex lock;
  std::vector<std::weak_ptr<LiveDownloads>> list;
};

// Never destroyed: the ticker thread runs until the process ends, also while static objects are being
// destroyed at exit.
TickTargets& tick_targets() {
  static auto* targets = new TickTargets();
  return *targets;
}

// One tick: each set of live downloads that has a transfer running gets a poll queued on its main
// thread. Idle ones are left alone, so an idle browser does not wake its chrome four times a second.
void download_progress_tick() {
  auto& targets = tick_targets();
  std::lock_guard guard(targets.lock);
  std::erase_if(targets.list, [](const std::weak_ptr<LiveDownloads>& target) { return target.expired(); });
  for (const auto& target : targets.list) {
    auto downloads = target.lock();
    if (!downloads || !downloads->has_live()) continue;
    downloads->shell().run_on_main([weak = target] {
      if (auto alive = weak.lock()) alive->poll();
    });
  }
}

}  // namespace

void add_download_tick_target(const std::shared_ptr<LiveDownloads>& downloads) {
  auto& targets = tick_targets();
  std::lock_guard guard(targets.lock);
  targets.list.push_back(downloads);
}

void start_download_ticker(platform::Shell&) {
  if (ticker_started.exchange(true)) return;
  try {
    std::thread([] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        download_progress_tick();
      }
    }).detach();
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
}

}  // namespace qv::page
