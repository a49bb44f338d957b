/*
 * Runs posted jobs on threads that are started on demand; one lock guards the queue and the
 * counters, and is released while a job runs.
 */
#include "platform/worker_pool.h"

namespace qv::platform {

WorkerPool::WorkerPool(Kind kind, std::size_t fixed_size)
    : kind_(kind), fixed_size_(fixed_size == 0 ? 1 : fixed_size) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void WorkerPool::post(std::function<void()> job) {
  std::lock_guard guard(lock_);
  jobs_.push_back(std::move(job));
  // Compares with the queue length because a woken thread still counts as idle until it runs: with
  // one idle thread, a second quick post sees 1 < 2 and starts another.
  bool need_thread = kind_ == Kind::Fixed ? threads_.size() < fixed_size_ : idle_threads_ < jobs_.size();
  if (need_thread) threads_.emplace_back([this] { worker_loop(); });
  wake_.notify_one();
}

void WorkerPool::worker_loop() {
  std::unique_lock guard(lock_);
  for (;;) {
    ++idle_threads_;
    wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
    --idle_threads_;
    // Jobs queued before the stop still run before the threads end.
    if (stopping_ && jobs_.empty()) return;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    ++busy_;
    guard.unlock();
    job();
    guard.lock();
    --busy_;
    if (busy_ == 0 && jobs_.empty()) idle_.notify_all();
  }
}

bool WorkerPool::idle_for_testing() {
  std::lock_guard guard(lock_);
  return busy_ == 0 && jobs_.empty();
}

void WorkerPool::drain_for_testing() {
  std::unique_lock guard(lock_);
  idle_.wait(guard, [this] { return busy_ == 0 && jobs_.empty(); });
}

}  // namespace qv::platform
