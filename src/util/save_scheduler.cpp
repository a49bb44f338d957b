/*
 * Keeps one slot per file and lets each slot have at most one job queued or running. save stores
 * the snapshot in the slot and posts a job; run_one takes the snapshot out, renders and writes it
 * with no lock held, then posts itself again or marks the file idle, which is what flush waits
 * for. lock_ guards the slots and scheduled_, queue_lock_ guards the job queue and stopping_, and
 * neither is taken while the other is held.
 */
#include "util/save_scheduler.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "util/log.h"

namespace qv {
namespace {

std::string key_of(const std::filesystem::path& target) {
  return std::filesystem::absolute(target).lexically_normal().string();
}

Status atomic_write(const std::filesystem::path& target, std::string_view bytes, WriteGeneration generation) {
  return write_json_atomically(target, bytes, generation);
}

}  // namespace

SaveScheduler::SaveScheduler() = default;

SaveScheduler::SaveScheduler(Executor executor) : executor_(std::move(executor)) {}

SaveScheduler::~SaveScheduler() {
  flush();
  {
    std::lock_guard guard(queue_lock_);
    stopping_ = true;
  }
  queue_wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void SaveScheduler::save(const std::filesystem::path& target, WriteGeneration generation, Render render) {
  save(target, generation, std::move(render), atomic_write);
}

void SaveScheduler::save(const std::filesystem::path& target, WriteGeneration generation, Render render, Write write) {
  auto key = key_of(target);
  auto waiter = WriteWaitScope::current();
  // Counted before the slot knows the waiter, so a write that ends at once cannot end this save
  // before it was added.
  if (waiter) waiter->add();
  bool post_job = false;
  bool already_written = false;
  {
    std::lock_guard guard(lock_);
    auto& slot = files_[key];
    if (waiter) {
      // When a write this new has already ended, no later one need come to release the waiter.
      // With ended at 5, generation 4 is finished at once and 6 waits.
      already_written = generation <= slot.ended;
      if (!already_written) slot.waiters.push_back(Waiting{generation, waiter});
    }
    // Older than the newest accepted: a newer copy is already waiting, running or written.
    if (generation >= slot.newest) {
      slot.target = target;
      slot.newest = generation;
      slot.waiting = Snapshot{generation, std::move(render), std::move(write)};
      // A running job picks the snapshot up when its write ends.
      if (!slot.scheduled) {
        slot.scheduled = true;
        ++scheduled_;
        post_job = true;
      }
    }
  }
  if (already_written) waiter->end_one();
  if (post_job) post([this, key] { run_one(key); });
}

// Writes the file's waiting snapshot, then either queues itself again behind the other files' jobs (when a
// newer snapshot arrived meanwhile) or marks the file idle.
void SaveScheduler::run_one(const std::string& key) {
  std::optional<Snapshot> snapshot;
  std::filesystem::path target;
  {
    std::lock_guard guard(lock_);
    auto& slot = files_[key];
    snapshot = std::move(slot.waiting);
    slot.waiting.reset();
    target = slot.target;
  }
  bool failed = false;
  if (snapshot) {
    // Runs without lock_, so save can leave a newer snapshot in the slot during a slow write.
    auto bytes = snapshot->render();
    auto written = snapshot->write(target, bytes, snapshot->generation);
    if (!written) {
      failed = true;
      std::lock_guard guard(lock_);
      auto& slot = files_[key];
      if (!slot.failing)
        log_line("could not save " + target.string() + " (" + written.error() + "); the next change saves it again");
      slot.failing = true;
    }
  }
  bool again = false;
  std::vector<Waiting> ended;
  {
    std::lock_guard guard(lock_);
    auto& slot = files_[key];
    if (snapshot && !failed) slot.failing = false;
    if (snapshot) {
      // A failed write counts as ended too, so its waiters are released instead of hanging until
      // the next change.
      slot.ended = std::max(slot.ended, snapshot->generation);
      // Gathers the waiters this write did not cover at the front and takes out the rest: with
      // ended at 7, those for 5 and 7 leave and 9 stays.
      auto still = std::partition(slot.waiters.begin(), slot.waiters.end(),
                                  [&](const Waiting& waiting) { return waiting.generation > slot.ended; });
      ended.assign(std::make_move_iterator(still), std::make_move_iterator(slot.waiters.end()));
      slot.waiters.erase(still, slot.waiters.end());
    }
    // Checked and cleared under one lock: save either finds the job still scheduled and its
    // snapshot is seen here, or finds the file idle and posts a new job.
    again = slot.waiting.has_value();
    if (!again) {
      slot.scheduled = false;
      --scheduled_;
    }
  }
  for (auto& waiting : ended) waiting.waiter->end_one();
  if (again) {
    post([this, key] { run_one(key); });
  } else {
    settled_.notify_all();
  }
}

void SaveScheduler::flush() {
  std::unique_lock guard(lock_);
  settled_.wait(guard, [this] { return scheduled_ == 0; });
}

void SaveScheduler::post(std::function<void()> job) {
  if (executor_) {
    executor_(std::move(job));
    return;
  }
  {
    std::lock_guard guard(queue_lock_);
    queue_.push_back(std::move(job));
    if (!writer_.joinable()) writer_ = std::thread([this] { writer_loop(); });
  }
  queue_wake_.notify_one();
}

void SaveScheduler::writer_loop() {
  std::unique_lock guard(queue_lock_);
  while (true) {
    queue_wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left
    auto job = std::move(queue_.front());
    queue_.pop_front();
    // Released while the job runs, because run_one may post itself again and that takes
    // queue_lock_.
    guard.unlock();
    job();
    guard.lock();
  }
}

}  // namespace qv
