// Running shell work on the main thread from wherever an operation runs.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/shell.h"
#include "util/write_waits.h"

namespace qv::browser {

// Runs `job` on the main thread and answers its result: inline when already there, else queued and
// awaited (a worker may wait for the main thread; the main thread never waits for a worker). None when
// the shell dropped the job without running it (the loop was ending). Files the job changes count
// toward the calling command's answer as if the caller had changed them.
template <class Job>
auto run_on_main_and_wait(platform::Shell& shell, Job job) -> std::optional<std::invoke_result_t<Job&>> {
  using Answer = std::invoke_result_t<Job&>;
  if (shell.is_main_thread()) return job();
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answer = promise->get_future();
  // The job owns the promise alone, so a job destroyed unrun breaks it instead of leaving us waiting.
  shell.run_on_main([promise = std::move(promise), job = std::move(job), waiter = WriteWaitScope::current()]() mutable {
    WriteWaitScope counting(std::move(waiter));
    promise->set_value(job());
  });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // broken promise: the job was destroyed unrun
  }
}

}  // namespace qv::browser
