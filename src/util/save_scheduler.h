// Writes files off the thread that changed them. A change hands over a snapshot of the whole file (a
// function that renders the bytes from a copy taken under the owner's lock) together with the write
// ticket taken under that same lock. Per file, at most one write runs and one snapshot waits: a newer
// snapshot replaces the waiting one, and one older than the newest accepted is dropped, so a burst of
// changes costs two writes and an older copy never lands last.
//
// The writes run on the scheduler's own writer thread, started with the first save; tests may hand it
// an executor instead. Nothing waits on a timer: a file's next write starts as soon as its previous one
// ends, so a killed process loses only the changes of the write or two still on their way.
//
// A failed write writes one line to stderr (one per run of failures of that file); the next change of
// the file writes the whole file again.
//
// A save made while a WriteWaiter is current on the calling thread (write_waits.h) is counted against
// it until a write of that snapshot or a newer one of the same file has ended, so the change's answer
// can wait for the disk without anything blocking.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "util/atomic_write.h"
#include "util/result.h"
#include "util/write_waits.h"

namespace qv {

class SaveScheduler {
 public:
  using Render = std::function<std::string()>;
  using Write =
      std::function<Status(const std::filesystem::path& target, std::string_view bytes, WriteGeneration generation)>;
  using Executor = std::function<void(std::function<void()>)>;

  // Writes on a writer thread of its own, started on the first save.
  SaveScheduler();
  // Writes on `executor`, which runs each job it is given once, in any thread (tests).
  explicit SaveScheduler(Executor executor);
  // Flushes, then ends the writer thread.
  ~SaveScheduler();
  SaveScheduler(const SaveScheduler&) = delete;
  SaveScheduler& operator=(const SaveScheduler&) = delete;

  // Queues the file's snapshot. `write` defaults to the atomic write. Never blocks on a write.
  void save(const std::filesystem::path& target, WriteGeneration generation, Render render);
  void save(const std::filesystem::path& target, WriteGeneration generation, Render render, Write write);

  // Waits until every snapshot accepted so far has been written (or has failed). The executor must
  // make progress meanwhile; the writer thread always does.
  void flush();

 private:
  struct Snapshot {
    WriteGeneration generation = 0;
    Render render;
    Write write;
  };
  struct Waiting {
    WriteGeneration generation = 0;
    std::shared_ptr<WriteWaiter> waiter;
  };
  struct FileSlot {
    std::filesystem::path target;
    WriteGeneration newest = 0;       // the newest generation accepted
    WriteGeneration ended = 0;        // the newest generation whose write has ended
    std::vector<Waiting> waiters;     // changes whose answers wait for a write of their generation
    std::optional<Snapshot> waiting;  // replaced by newer snapshots
    bool scheduled = false;           // a job of this file is queued or running
    bool failing = false;             // the last write failed (its line was written)
  };

  void run_one(const std::string& key);
  void post(std::function<void()> job);
  void writer_loop();

  Executor executor_;
  std::mutex lock_;
  std::condition_variable settled_;
  std::map<std::string, FileSlot> files_;
  std::size_t scheduled_ = 0;  // files with a job queued or running

  // The own writer thread, when no executor was given.
  std::mutex queue_lock_;
  std::condition_variable queue_wake_;
  std::deque<std::function<void()>> queue_;
  std::thread writer_;
  bool stopping_ = false;
};

}  // namespace qv
