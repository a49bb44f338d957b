// Threads for work that must not run on the main thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::platform {

// A pool of threads that run queued jobs in order of arrival. A fixed pool creates its threads on the
// first job and never shuts down; a growing pool (for blocking jobs: dialogs awaited, the credential
// store, HTTP) starts a new thread whenever every thread is busy, so no job waits behind another.
class WorkerPool {
 public:
  enum class Kind { Fixed, Growing };
  WorkerPool(Kind kind, std::size_t fixed_size);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> job);

  // Runs every queued job and waits until all threads are idle (tests only).
  void drain_for_testing();
  // Whether no job is queued or running (tests only).
  bool idle_for_testing();

 private:
  void worker_loop();

  Kind kind_;
  std::size_t fixed_size_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_threads_ = 0;
  std::size_t busy_ = 0;
  bool stopping_ = false;
};

}  // namespace qv::platform
