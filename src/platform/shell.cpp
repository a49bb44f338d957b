/*
 * The backend-independent half of the shell. An emitted event goes to the observers first, then to
 * the backend's deliver_event; a file dialog takes an armed answer if there is one, else the
 * backend presents it. Observers and armed answer have a mutex each, while the menu handler is
 * confined to the main thread instead.
 */
#include "platform/shell.h"

#include <thread>
#include <utility>

#include "util/log.h"

namespace qv::platform {

// hardware_concurrency may return 0 when the count is unknown; the pool still gets two.
Shell::Shell()
    : workers_(WorkerPool::Kind::Fixed, std::max(2u, std::thread::hardware_concurrency())),
      blocking_jobs_(WorkerPool::Kind::Growing, 1) {}

Shell::~Shell() = default;

void Shell::emit_all(std::string_view event, const Json& payload) {
  EmittedEvent emitted{"*", std::string(event), payload};
  record(emitted);
  deliver_event(emitted);
}

void Shell::emit_to(std::string_view window_label, std::string_view event, const Json& payload) {
  EmittedEvent emitted{std::string(window_label), std::string(event), payload};
  record(emitted);
  deliver_event(emitted);
}

void Shell::add_event_observer(std::function<void(const EmittedEvent&)> observer) {
  std::lock_guard guard(observers_lock_);
  observers_.push_back(std::move(observer));
}

void Shell::set_menu_event_handler(MenuEventHandler handler) {
  assert_on_main_thread(*this);
  menu_event_handler_ = std::move(handler);
}

void Shell::deliver_menu_event(const std::string& window_label, const std::string& id) {
  assert_on_main_thread(*this);
  if (menu_event_handler_) menu_event_handler_(window_label, id);
}

void Shell::show_file_dialog(const FileDialogRequest& request, FileDialogCallback done) {
  assert_on_main_thread(*this);
  std::optional<FileDialogAnswer> armed;
  {
    std::lock_guard guard(armed_dialog_lock_);
    // Swapping with an empty optional uses the answer up, so it serves one dialog.
    armed.swap(armed_dialog_);
  }
  if (armed) {
    // Runs before this call returns, with the lock released, so the callback may arm the next
    // answer.
    done(std::move(*armed));
    return;
  }
  present_file_dialog(request, std::move(done));
}

void Shell::arm_next_file_dialog(FileDialogAnswer answer) {
  std::lock_guard guard(armed_dialog_lock_);
  armed_dialog_ = std::move(answer);
}

void Shell::record(const EmittedEvent& event) {
  // Calling a copy outside the lock lets an observer add another without deadlock; the new one
  // first sees the next event.
  std::vector<std::function<void(const EmittedEvent&)>> observers;
  {
    std::lock_guard guard(observers_lock_);
    observers = observers_;
  }
  for (auto& observer : observers) observer(event);
}

void assert_on_main_thread(const Shell& shell) {
  if (!shell.is_main_thread()) fatal("quorvane: a main-thread operation ran on another thread");
}

}  // namespace qv::platform
