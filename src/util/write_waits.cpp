/*
 * Counts outstanding writes twice, per waiter under its lock and in one process-wide atomic, while
 * a thread-local holds the waiter that scopes install and restore.
 */
#include "util/write_waits.h"

#include <atomic>
#include <utility>

namespace qv {
namespace {

thread_local std::shared_ptr<WriteWaiter> current_waiter;
std::atomic<std::size_t> awaited{0};

}  // namespace

void WriteWaiter::add() {
  std::lock_guard guard(lock_);
  ++outstanding_;
  awaited.fetch_add(1);
}

void WriteWaiter::end_one() {
  // The callback is moved out under the lock but run after its release, so it may use this waiter
  // without deadlocking.
  std::function<void()> done;
  {
    std::lock_guard guard(lock_);
    if (outstanding_ == 0) return;
    if (--outstanding_ == 0) done = std::move(done_);
  }
  if (done) done();
  // Counted down only after the answer went out, so that "nothing awaited" means "every answer sent".
  awaited.fetch_sub(1);
}

void WriteWaiter::when_written(std::function<void()> done) {
  {
    std::lock_guard guard(lock_);
    if (outstanding_ > 0) {
      done_ = std::move(done);
      return;
    }
  }
  done();
}

// The old waiter is saved before the body installs the new one, so nested scopes unwind in order.
WriteWaitScope::WriteWaitScope(std::shared_ptr<WriteWaiter> waiter) : previous_(std::move(current_waiter)) {
  current_waiter = std::move(waiter);
}

WriteWaitScope::~WriteWaitScope() { current_waiter = std::move(previous_); }

std::shared_ptr<WriteWaiter> WriteWaitScope::current() { return current_waiter; }

std::size_t writes_awaited() { return awaited.load(); }

}  // namespace qv
