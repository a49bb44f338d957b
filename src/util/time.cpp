/*
 * Reads the system clock unless a test clock is set; one lock covers both functions, so the clock
 * can be swapped while other threads read it.
 */
#include "util/time.h"

#include <chrono>
#include <mutex>

namespace qv {
namespace {
std::mutex clock_lock;
std::function<std::uint64_t()>& test_clock() {
  static std::function<std::uint64_t()> clock;
  return clock;
}
}  // namespace

std::uint64_t now_ms() {
  {
    std::lock_guard guard(clock_lock);
    // Runs with clock_lock held, so the test clock must not call now_ms itself.
    if (test_clock()) return test_clock()();
  }
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

void set_clock_for_testing(std::function<std::uint64_t()> clock) {
  std::lock_guard guard(clock_lock);
  test_clock() = std::move(clock);
}

}  // namespace qv
