#include "platform/file_dialog.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/shell.h"

namespace qv::platform {
namespace {

struct DialogWait {
  std::mutex lock;
  std::condition_variable answered;
  std::optional<FileDialogAnswer> answer;

  void give(FileDialogAnswer given) {
    std::lock_guard guard(lock);
    if (!answer) answer = std::move(given);
    answered.notify_all();
  }
};

// Held by the main-thread job and then by the dialog's callback: when the last holder goes away without
// an answer (the job dropped unrun, the callback destroyed uncalled), the request counts as dropped.
struct AnswerSlot {
  explicit AnswerSlot(std::shared_ptr<DialogWait> waiting) : wait(std::move(waiting)) {}
  AnswerSlot(const AnswerSlot&) = delete;
  AnswerSlot& operator=(const AnswerSlot&) = delete;
  ~AnswerSlot() { wait->give(FileDialogAnswer::dropped()); }
  std::shared_ptr<DialogWait> wait;
};

}  // namespace

Result<std::optional<std::string>> wait_for_file_dialog(Shell& shell, FileDialogRequest request) {
  if (shell.is_main_thread()) return error("a file dialog cannot be awaited on the main thread");
  auto wait = std::make_shared<DialogWait>();
  {
    auto slot = std::make_shared<AnswerSlot>(wait);
    shell.run_on_main([&shell, slot, request = std::move(request)]() mutable {
      shell.show_file_dialog(request, [slot](FileDialogAnswer answer) { slot->wait->give(std::move(answer)); });
    });
  }
  std::unique_lock guard(wait->lock);
  wait->answered.wait(guard, [&] { return wait->answer.has_value(); });
  switch (wait->answer->kind) {
    case FileDialogAnswer::Kind::Chosen: return std::optional<std::string>(wait->answer->path);
    case FileDialogAnswer::Kind::Cancelled: return std::optional<std::string>();
    case FileDialogAnswer::Kind::Dropped: break;
  }
  return error("the file dialog closed without an answer");
}

}  // namespace qv::platform
