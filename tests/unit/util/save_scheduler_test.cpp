/*
 * Tests how saves of the same file are queued, merged and written in order. Most tests swap the
 * writer thread for a ManualExecutor, so save() only queues a job and the test decides when it
 * runs. A WriteLog takes the place of the disk and can make new saves from inside a write, which
 * gives exact control over what overlaps. The number passed to save() orders the copies of a file,
 * the higher being the newer. HeldAnswer shows when the saves made in a scope have ended. The last
 * two tests use the real thread and real files, with flush() as the meeting point.
 */
#include "util/save_scheduler.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "util/write_waits.h"

namespace qv {
namespace {

using qv::testing::read_text;
using qv::testing::TempFolder;

// An executor that keeps the jobs until the test runs them, one at a time.
struct ManualExecutor {
  std::deque<std::function<void()>> jobs;
  SaveScheduler::Executor executor() {
    // The lambda keeps a pointer to this object, so the executor has to outlive the scheduler; the
    // tests declare it first for that reason.
    return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
  }
  bool run_next() {
    if (jobs.empty()) return false;
    // The job leaves the queue before it runs, because running it may queue another one.
    auto job = std::move(jobs.front());
    jobs.pop_front();
    job();
    return true;
  }
  void run_all() {
    // Also runs the jobs that are queued by the jobs it runs, and ends when the queue is empty.
    while (run_next()) {
    }
  }
};

// The writes a test's write function saw, as "<file>:<text>".
struct WriteLog {
  std::vector<std::string> writes;
  std::function<void(const std::string&)> during_write;  // runs inside the write (a change arriving then)
  // Goes up on entry and down on exit, so a write started inside another would raise
  // most_in_flight to 2.
  int in_flight = 0;
  int most_in_flight = 0;

  SaveScheduler::Write write() {
    return [this](const std::filesystem::path& target, std::string_view bytes, WriteGeneration) -> Status {
      ++in_flight;
      most_in_flight = std::max(most_in_flight, in_flight);
      std::string entry = target.filename().string() + ":" + std::string(bytes);
      writes.push_back(entry);
      // Called after the entry is recorded and before in_flight drops, so a save made here meets a
      // write that has not ended.
      if (during_write) during_write(entry);
      --in_flight;
      return ok_status();
    };
  }
};

SaveScheduler::Render text(std::string value) {
  // Holds its own copy of the value, since the scheduler may ask for the text long after save()
  // has returned.
  return [value] { return value; };
}

TEST(SaveScheduler, ChangesDuringAWriteCoalesceIntoOneMoreWriteOfTheNewest) {
  ManualExecutor executor;
  SaveScheduler saves(executor.executor());
  WriteLog log;
  // Three changes arrive while the first copy is being written.
  log.during_write = [&](const std::string& entry) {
    // Only the first write brings new changes; the later one would otherwise make the same three
    // saves again.
    if (entry != "a.json:1") return;
    saves.save("a.json", 2, text("2"), log.write());
    saves.save("a.json", 3, text("3"), log.write());
    saves.save("a.json", 4, text("4"), log.write());
  };
  saves.save("a.json", 1, text("1"), log.write());
  EXPECT_TRUE(log.writes.empty());  // nothing is written on the calling thread
  executor.run_all();
  // Copies 2 and 3 are replaced while they wait, so four saves end in two writes.
  EXPECT_EQ(log.writes, (std::vector<std::string>{"a.json:1", "a.json:4"}));
  EXPECT_EQ(log.most_in_flight, 1);
}

TEST(SaveScheduler, AnOlderCopyNeverLandsLast) {
  ManualExecutor executor;
  SaveScheduler saves(executor.executor());
  WriteLog log;
  // Tickets are taken under the owner's lock, but the copies may reach the scheduler out of order.
  saves.save("a.json", 5, text("5"), log.write());
  // Copy 5 is still waiting here and must not be replaced by 4. The later save of 3 meets an empty
  // queue instead, so it can be refused only by comparing it with the number already written.
  saves.save("a.json", 4, text("4"), log.write());
  executor.run_all();
  saves.save("a.json", 3, text("3"), log.write());  // older than what is on disk already
  executor.run_all();
  EXPECT_EQ(log.writes, (std::vector<std::string>{"a.json:5"}));
}

TEST(SaveScheduler, AFileKeptBusyDoesNotHoldBackTheOthers) {
  ManualExecutor executor;
  SaveScheduler saves(executor.executor());
  WriteLog log;
  log.during_write = [&](const std::string& entry) {
    if (entry == "a.json:1") saves.save("a.json", 2, text("2"), log.write());
  };
  saves.save("a.json", 1, text("1"), log.write());
  saves.save("b.json", 1, text("1"), log.write());
  executor.run_all();
  // The newer copy of a.json waits behind b.json's first write.
  EXPECT_EQ(log.writes, (std::vector<std::string>{"a.json:1", "b.json:1", "a.json:2"}));
}

TEST(SaveScheduler, AFailedWriteIsLoggedOnceAndTheNextChangeWritesAgain) {
  ManualExecutor executor;
  SaveScheduler saves(executor.executor());
  std::vector<std::string> written;
  bool disk_full = true;
  // Captures the flag by reference, so clearing it later lets the same function succeed.
  SaveScheduler::Write write = [&](const std::filesystem::path&, std::string_view bytes, WriteGeneration) -> Status {
    if (disk_full) return error("no space left on device");
    written.emplace_back(bytes);
    return ok_status();
  };

  ::testing::internal::CaptureStderr();
  saves.save("/data/a.json", 1, text("1"), write);
  executor.run_all();
  saves.save("/data/a.json", 2, text("2"), write);
  executor.run_all();
  std::string lines = ::testing::internal::GetCapturedStderr();
  // Two writes failed in a row, but only the first one is reported.
  EXPECT_EQ(lines, "could not save /data/a.json (no space left on device); the next change saves it again\n");

  disk_full = false;
  saves.save("/data/a.json", 3, text("3"), write);
  executor.run_all();
  // The failed copies 1 and 2 are not written afterwards, since copy 3 is newer than both.
  EXPECT_EQ(written, (std::vector<std::string>{"3"}));
}

// A change's answer: counts the saves made in its scope and records when they have all ended.
struct HeldAnswer {
  std::shared_ptr<WriteWaiter> waiter = std::make_shared<WriteWaiter>();
  bool sent = false;
  void seal() {
    // Captures the address of this object, so it must not move once sealed. Sealing comes after
    // the counting scope has closed, when its saves are all known to the waiter.
    waiter->when_written([this] { sent = true; });
  }
};

TEST(SaveScheduler, AnswersWaitForTheWriteOfTheirOwnCopyAndABurstSharesOneWrite) {
  ManualExecutor executor;
  SaveScheduler saves(executor.executor());
  WriteLog log;
  // Made at full size from the start: growing the vector later would move answers whose callbacks
  // point at them.
  std::vector<HeldAnswer> answers(4);
  auto change = [&](std::size_t index) {
    {
      // Saves made while this scope lives count towards the waiter. The braces end it before
      // seal() is called.
      WriteWaitScope counting(answers[index].waiter);
      saves.save("a.json", index + 1, text(std::to_string(index + 1)), log.write());
    }
    answers[index].seal();
  };
  change(0);
  // Three more changes arrive while the first copy is being written: they wait for the next write.
  log.during_write = [&](const std::string& entry) {
    if (entry != "a.json:1") return;
    for (std::size_t index : {1, 2, 3}) change(index);
    EXPECT_FALSE(answers[0].sent);  // its write has not ended yet
  };
  EXPECT_FALSE(answers[0].sent);
  // Runs one job only, which separates the end of the first write from the write the other three
  // answers wait for.
  ASSERT_TRUE(executor.run_next());
  EXPECT_TRUE(answers[0].sent);
  EXPECT_FALSE(answers[1].sent || answers[2].sent || answers[3].sent);
  executor.run_all();
  EXPECT_TRUE(answers[1].sent && answers[2].sent && answers[3].sent);
  // Copy 4 is the newest state and covers changes 2 and 3, so its single write releases three
  // answers.
  EXPECT_EQ(log.writes, (std::vector<std::string>{"a.json:1", "a.json:4"}));
}

TEST(SaveScheduler, AnAnswerIsNeverHeldForGood) {
  struct Case {
    const char* name;
    bool write_fails;
    bool copy_older_than_written;
  };
  for (const Case& test : {Case{"a failed write", true, false}, Case{"a copy older than the file", false, true}}) {
    ManualExecutor executor;
    SaveScheduler saves(executor.executor());
    SaveScheduler::Write write = [&](const std::filesystem::path&, std::string_view, WriteGeneration) -> Status {
      if (test.write_fails) return error("no space left on device");
      return ok_status();
    };
    ::testing::internal::CaptureStderr();
    saves.save("a.json", 5, text("5"), write);
    executor.run_all();
    HeldAnswer answer;
    {
      WriteWaitScope counting(answer.waiter);
      // 4 is older than the 5 already written, so no write takes place for it; 6 is newer and
      // reaches the write, which fails. The answer has to be released on both paths.
      saves.save("a.json", test.copy_older_than_written ? 4 : 6, text("6"), write);
    }
    answer.seal();
    executor.run_all();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(answer.sent) << test.name;
    // The count of awaited writes must return to zero as well, or a wait would be left behind
    // although the answer was sent.
    EXPECT_EQ(writes_awaited(), 0u) << test.name;
  }
}

TEST(SaveScheduler, FlushWaitsForEverySaveOnTheWriterThread) {
  TempFolder folder;
  SaveScheduler saves;
  auto target = folder / "data" / "a.json";
  // The thread may merge any of these saves, so the test counts no writes and checks only that the
  // last copy is in the file. The "data" folder does not exist yet and is made by the write.
  for (WriteGeneration generation = 1; generation <= 50; ++generation) {
    saves.save(target, generation, text(std::to_string(generation)));
  }
  // Without this wait the read below would race the writer thread.
  saves.flush();
  EXPECT_EQ(read_text(target), "50");
  EXPECT_FALSE(std::filesystem::exists(folder / "data" / "a.json.tmp"));
}

TEST(SaveScheduler, TheRealWriteLeavesTheNewestCopyWhateverOrderTheCopiesArrive) {
  TempFolder folder;
  SaveScheduler saves;
  auto target = folder / "b.json";
  auto older = next_write_generation(target);
  auto newer = next_write_generation(target);
  saves.save(target, newer, text("newer"));
  // Puts the newer copy on disk before the older one is queued. Otherwise the two could meet in
  // the queue, and the order check against the written file would not be reached.
  saves.flush();
  saves.save(target, older, text("older"));
  saves.flush();
  EXPECT_EQ(read_text(target), "newer");
}

}  // namespace
}  // namespace qv
