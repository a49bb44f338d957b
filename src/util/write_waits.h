// A change is answered once it is on disk. While a command runs, every write it hands to a save
// scheduler is counted against the command's WriteWaiter (made current on the thread by a
// WriteWaitScope); the answer goes out when each of those writes has ended. The writes themselves stay
// on the schedulers' threads: nothing here blocks, and a burst of changes still shares one write.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace qv {

class WriteWaiter {
 public:
  WriteWaiter() = default;
  WriteWaiter(const WriteWaiter&) = delete;
  WriteWaiter& operator=(const WriteWaiter&) = delete;

  // One more write to wait for.
  void add();
  // One of them has ended, written or failed (a failed write is logged by its scheduler and written
  // again with the next change; the change itself stays in memory).
  void end_one();
  // Runs `done` once no write is outstanding: at once on this thread when none is, else on the thread
  // that ends the last one. Call once, after the writes were added.
  void when_written(std::function<void()> done);

 private:
  std::mutex lock_;
  std::size_t outstanding_ = 0;
  std::function<void()> done_;
};

// Makes `waiter` the one that this thread's writes are counted against, until the scope ends (then
// the one before it is current again). A null waiter counts nothing.
class WriteWaitScope {
 public:
  explicit WriteWaitScope(std::shared_ptr<WriteWaiter> waiter);
  ~WriteWaitScope();
  WriteWaitScope(const WriteWaitScope&) = delete;
  WriteWaitScope& operator=(const WriteWaitScope&) = delete;

  // The waiter of this thread now, or null.
  static std::shared_ptr<WriteWaiter> current();

 private:
  std::shared_ptr<WriteWaiter> previous_;
};

// Writes counted against a waiter and not yet ended, in the whole process (tests settle on zero).
std::size_t writes_awaited();

}  // namespace qv
