/*
 * Plays the desktop shell for tests: windows, content views, dialogs, clipboard and the main loop
 * are plain state that a test sets and reads. Work the real platform would do later is queued with
 * run_on_main and waits until a test runs the jobs or calls settle. Windows reach back into the
 * shell for this queue, for focus changes through present and for menu events. Most state belongs
 * to the main thread; lock_ guards the job queue, the opened URIs and the delivered events, which
 * other threads may touch.
 */
#include "platform/sim/sim_shell.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "util/write_waits.h"

namespace qv::platform::sim {

Status SimWindow::show() {
  assert_on_main_thread(shell_);
  // An arranged failure is used up by one call, before the show is recorded or queued.
  if (!show_failure_.empty()) {
    auto message = std::move(show_failure_);
    show_failure_.clear();
    return error(message);
  }
  operations_.push_back("show");
  // Calls made while a show is waiting share its job: two in a row are recorded twice but present
  // the window once.
  if (show_pending_) return ok_status();
  show_pending_ = true;
  shell_.run_on_main([this] {
    // hide clears show_pending_ to call off a waiting show, so the flag is checked again when the
    // job runs. After show, hide, show two jobs are queued; the first presents the window and
    // clears the flag, and the second does nothing.
    if (show_pending_ && !closed_) shell_.present(*this);
  });
  return ok_status();
}

void SimWindow::hide() {
  assert_on_main_thread(shell_);
  show_pending_ = false;
  visible_ = false;
}

void SimWindow::focus() {
  assert_on_main_thread(shell_);
  if (show_pending_) return;  // focused when it is shown
  // present also makes the window visible, so focusing a hidden window shows it.
  shell_.run_on_main([this] {
    if (!closed_) shell_.present(*this);
  });
}

void SimWindow::focus_chrome() {
  assert_on_main_thread(shell_);
  operations_.push_back("focus_chrome");
}

bool SimWindow::is_visible() const {
  assert_on_main_thread(shell_);
  return visible_;
}

bool SimWindow::is_focused() const {
  assert_on_main_thread(shell_);
  return focused_;
}

bool SimWindow::is_maximized() const {
  assert_on_main_thread(shell_);
  return maximized_;
}

Result<bool> SimWindow::is_fullscreen() const {
  assert_on_main_thread(shell_);
  return fullscreen_;
}

void SimWindow::set_title(const std::string& title) {
  assert_on_main_thread(shell_);
  config_.title = title;
}

Size SimWindow::inner_size() const {
  assert_on_main_thread(shell_);
  return size_;
}

Status SimWindow::set_size(Size size) {
  assert_on_main_thread(shell_);
  operations_.push_back("set_size " + std::to_string(size.width) + "x" + std::to_string(size.height));
  // Resized reaches the listeners before this call returns, even when the size is the same as
  // before.
  simulate_resize(size);
  return ok_status();
}

void SimWindow::start_dragging() {
  assert_on_main_thread(shell_);
  operations_.push_back("start_dragging");
}

void SimWindow::toggle_maximize() {
  assert_on_main_thread(shell_);
  maximized_ = !maximized_;
  operations_.push_back("toggle_maximize");
}

void SimWindow::minimize() {
  assert_on_main_thread(shell_);
  operations_.push_back("minimize");
}

void SimWindow::add_event_listener(EventListener listener) {
  assert_on_main_thread(shell_);
  listeners_.push_back(std::move(listener));
}

void SimWindow::close() {
  assert_on_main_thread(shell_);
  if (closed_) return;
  // The order matters to listeners. CloseRequested comes while the window can still be found by
  // its label; by the time of Destroyed, closed_ is set and sim_window skips it. on_closed_ runs
  // last, after the listeners have heard both events.
  simulate_event(WindowEventKind::CloseRequested);
  closed_ = true;
  visible_ = false;
  focused_ = false;
  simulate_event(WindowEventKind::Destroyed);
  if (on_closed_) on_closed_(*this);
}

Status SimWindow::set_fullscreen(bool fullscreen) {
  assert_on_main_thread(shell_);
  // Stays set after a failed call, unlike the show and menu failures, and leaves fullscreen_ as it
  // was.
  if (!fullscreen_failure_.empty()) return error(fullscreen_failure_);
  fullscreen_ = fullscreen;
  return ok_status();
}

Status SimWindow::popup_menu(const std::vector<MenuItem>& items) {
  assert_on_main_thread(shell_);
  if (!menu_failure_.empty()) return error(std::exchange(menu_failure_, {}));
  operations_.push_back("popup_menu");
  // Menus are kept after they close, as a record; menu_open_ tells whether the last one is still
  // showing.
  menus_.push_back(items);
  menu_open_ = true;
  return ok_status();
}

std::optional<std::vector<MenuItem>> SimWindow::open_menu() const {
  if (!menu_open_ || menus_.empty()) return std::nullopt;
  return menus_.back();
}

Status SimWindow::choose_open_menu_item(const std::string& label) {
  assert_on_main_thread(shell_);
  if (!menu_open_ || menus_.empty()) return error("no menu is open");
  for (const MenuItem& item : menus_.back()) {
    // Picks the first item with this label and passes on its id, which is what the menu event
    // carries. Without a match the menu stays open.
    if (!item.is_separator() && item.label == label) {
      choose_menu_item(item.id);
      return ok_status();
    }
  }
  return error("the open menu has no item labelled " + label);
}

void SimWindow::choose_menu_item(const std::string& id) {
  // The menu closes at once, but the event waits for the main loop. The id is not looked up in the
  // menu here, so a direct caller can send one that no item has.
  menu_open_ = false;
  shell_.run_on_main([this, id] { shell_.deliver_menu_event(label(), id); });
}

void SimWindow::evaluate_in_chrome(const std::string& script, std::function<void(Result<Json>)> done) {
  assert_on_main_thread(shell_);
  operations_.push_back("evaluate: " + script);
  shell_.run_on_main([done = std::move(done), result = evaluation_result_] { done(result); });
}

void SimWindow::watch_button_release(std::function<void(const ButtonRelease&)> released) {
  assert_on_main_thread(shell_);
  // There is one watch at a time; a new one replaces the last.
  release_watch_ = std::move(released);
}

void SimWindow::stop_button_release_watch() {
  assert_on_main_thread(shell_);
  release_watch_ = nullptr;
}

void SimWindow::release_button(ButtonRelease release) {
  button_held_ = false;
  // A watch hears one release. It is taken out before the job is queued and the job owns it, so
  // stop_button_release_watch no longer calls it off after this point.
  auto watch = std::exchange(release_watch_, nullptr);
  if (watch) shell_.run_on_main([watch = std::move(watch), release] { watch(release); });
}

void SimWindow::simulate_resize(Size size) {
  size_ = size;
  for (auto& listener : listeners_) listener(WindowEvent{WindowEventKind::Resized, size});
}

void SimWindow::simulate_event(WindowEventKind kind) {
  // Works on a copy because a handler may call add_event_listener, and growing listeners_ would
  // invalidate the loop. A listener added this way hears the next event, not this one.
  auto listeners = listeners_;
  for (auto& listener : listeners) listener(WindowEvent{kind, size_});
}

// The thread that builds the shell becomes its main thread.
SimShell::SimShell() : main_thread_(std::this_thread::get_id()) {}

SimShell::~SimShell() {
  // Both pools are drained while the shell's members still exist, since a job may end by calling
  // run_on_main, which needs lock_ and main_jobs_.
  workers().drain_for_testing();
  blocking_jobs().drain_for_testing();
}

Window* SimShell::window(std::string_view label) {
  assert_on_main_thread(*this);
  return sim_window(label);
}

ContentView* SimShell::content_view(std::string_view label) {
  assert_on_main_thread(*this);
  return sim_content_view(label);
}

void SimShell::request_exit() {
  assert_on_main_thread(*this);
  exit_requested_ = true;
}

SimWindow* SimShell::sim_window(std::string_view label) {
  for (auto& window : windows_) {
    // Closed windows stay in the list and are passed over, so their labels can be used again.
    if (!window->closed() && window->label() == label) return window.get();
  }
  return nullptr;
}

std::vector<Window*> SimShell::windows() {
  assert_on_main_thread(*this);
  std::vector<Window*> open;
  for (auto& window : windows_) {
    if (!window->closed()) open.push_back(window.get());
  }
  return open;
}

Result<Window*> SimShell::create_window(const WindowConfig& config) {
  assert_on_main_thread(*this);
  if (!creation_failure_.empty()) {
    auto message = std::move(creation_failure_);
    creation_failure_.clear();
    return error(message);
  }
  if (sim_window(config.label) != nullptr) return error("a window with label `" + config.label + "` already exists");
  // Each window has its own allocation, so the pointers held by queued jobs and callers stay valid
  // when windows_ grows.
  windows_.push_back(std::make_unique<SimWindow>(*this, config));
  SimWindow* window = windows_.back().get();
  // Set directly rather than through simulate_resize, so the starting size raises no Resized
  // event.
  window->size_ = Size{config.width, config.height};
  // The chrome's page loads, and then listens, once the caller has returned to the main loop.
  run_on_main([window] { window->chrome_listens_ = !window->closed_; });
  return static_cast<Window*>(window);
}

Result<ContentView*> SimShell::create_content_view(const ContentViewConfig& config, ContentViewListener& listener) {
  assert_on_main_thread(*this);
  if (!content_view_failure_.empty()) {
    auto message = std::move(content_view_failure_);
    content_view_failure_.clear();
    return error(message);
  }
  // Checked after the arranged failure, which is used up even if the window or label would have
  // been refused too.
  if (sim_window(config.window_label) == nullptr) return error("window unavailable");
  if (sim_content_view(config.label) != nullptr)
    return error("a web view labelled `" + config.label + "` already exists");
  content_views_.push_back(std::make_unique<SimContentView>(*this, config, listener));
  return static_cast<ContentView*>(content_views_.back().get());
}

SimContentView* SimShell::sim_content_view(std::string_view label) {
  for (auto& view : content_views_) {
    if (view->label() == label) return view.get();
  }
  return nullptr;
}

std::vector<std::string> SimShell::content_view_labels() const {
  std::vector<std::string> labels;
  for (const auto& view : content_views_) labels.push_back(view->label());
  return labels;
}

void SimShell::destroy_content_view(std::string_view label) {
  assert_on_main_thread(*this);
  for (auto it = content_views_.begin(); it != content_views_.end(); ++it) {
    if ((*it)->label() == label) {
      // The label is copied before the erase, because the caller's string_view may point into the
      // view's own label.
      destroyed_views_.emplace_back(label);
      content_views_.erase(it);
      return;
    }
  }
}

Status SimShell::move_content_view(std::string_view label, std::string_view window_label) {
  assert_on_main_thread(*this);
  SimContentView* view = sim_content_view(label);
  if (view == nullptr) return error("unknown web view `" + std::string(label) + "`");
  if (sim_window(window_label) == nullptr) return error("no window labelled `" + std::string(window_label) + "`");
  // Only the view's window label changes; its page, history and pending navigation carry on.
  view->set_window_label(std::string(window_label));
  return ok_status();
}

Status SimShell::open_uri_with_system(const std::string& uri) {
  // Takes the lock instead of asserting the main thread, so any thread may call it.
  std::lock_guard guard(lock_);
  if (!open_failure_.empty()) return error(open_failure_);
  opened_.push_back(uri);
  return ok_status();
}

Status SimShell::write_clipboard_text(const std::string& text) {
  assert_on_main_thread(*this);
  // Fails one write and leaves the earlier text on the clipboard.
  if (!clipboard_failure_.empty()) return error(std::exchange(clipboard_failure_, {}));
  clipboard_ = text;
  return ok_status();
}

std::string SimShell::clipboard_text() const { return clipboard_; }

void SimShell::fail_next_clipboard_write(std::string message) { clipboard_failure_ = std::move(message); }

void SimShell::present_file_dialog(const FileDialogRequest& request, FileDialogCallback done) {
  // The request stays in file_dialogs_ as a record, while the callback waits in open_file_dialogs_
  // until it is answered or dropped.
  file_dialogs_.push_back(request);
  open_file_dialogs_.push_back(std::move(done));
}

void SimShell::answer_file_dialog(FileDialogAnswer answer) {
  assert_on_main_thread(*this);
  if (open_file_dialogs_.empty()) return;
  // Answers the newest open dialog. The callback is taken off the stack before it runs, so it can
  // open another dialog without that one being popped in its place.
  auto done = std::move(open_file_dialogs_.back());
  open_file_dialogs_.pop_back();
  if (done) done(std::move(answer));
}

void SimShell::drop_file_dialog() {
  // The newest dialog goes away without an answer: its callback is destroyed and not called.
  if (!open_file_dialogs_.empty()) open_file_dialogs_.pop_back();
}

std::vector<std::string> SimShell::opened_with_system() const {
  std::lock_guard guard(lock_);
  return opened_;
}

void SimShell::run_on_main(std::function<void()> job) {
  {
    std::lock_guard guard(lock_);
    // Only queues, even on the main thread, so a job doesn't run inside the call that asked for
    // it.
    main_jobs_.push_back(std::move(job));
  }
}

void SimShell::run_pending_main_jobs() {
  assert_on_main_thread(*this);
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard guard(lock_);
      if (main_jobs_.empty()) return;
      // The job is taken out under the lock but runs after its release, since it may call
      // run_on_main and lock again. Jobs queued by jobs run in this same loop, which returns once
      // the queue is empty.
      job = std::move(main_jobs_.front());
      main_jobs_.pop_front();
    }
    job();
  }
}

void SimShell::run_pending_main_jobs_newest_first() {
  assert_on_main_thread(*this);
  std::deque<std::function<void()>> queued;
  {
    std::lock_guard guard(lock_);
    // Takes the whole queue first, so only jobs already waiting are reversed: A, B, C run as C, B,
    // A. What they queue meanwhile runs afterwards in normal order.
    queued.swap(main_jobs_);
  }
  for (auto job = queued.rbegin(); job != queued.rend(); ++job) (*job)();
  run_pending_main_jobs();
}

void SimShell::settle() {
  // Workers may wait for a main-thread job, so main jobs keep running while the pools work.
  for (;;) {
    run_pending_main_jobs();
    // Answers held for their writes count as work still running.
    if (workers().idle_for_testing() && blocking_jobs().idle_for_testing() && writes_awaited() == 0) {
      std::lock_guard guard(lock_);
      // A worker may have queued a job after the queue was emptied above and gone idle before the
      // check. Looking again once the pools are idle catches that job, and the loop goes round
      // without sleeping.
      if (main_jobs_.empty()) return;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

std::vector<EmittedEvent> SimShell::emitted_events() const {
  std::lock_guard guard(lock_);
  return delivered_;
}

void SimShell::clear_emitted_events() {
  std::lock_guard guard(lock_);
  delivered_.clear();
}

void SimShell::deliver_event(const EmittedEvent& event) {
  // On the main thread the event is delivered at once, ahead of jobs already queued; from other
  // threads a copy waits its turn.
  if (is_main_thread()) {
    deliver_to_chromes(event);
    return;
  }
  run_on_main([this, event] { deliver_to_chromes(event); });
}

void SimShell::deliver_to_chromes(const EmittedEvent& event) {
  bool received = false;
  for (auto& window : windows_) {
    // A chrome listens only after the job queued by create_window has run, so an event sent before
    // that passes it by and is not kept for later.
    if (window->closed_ || !window->chrome_listens_) continue;
    if (event.target != "*" && event.target != window->label()) continue;
    window->received_.push_back(event);
    received = true;
  }
  // emitted_events holds what some window received: an event for "*" that reaches three windows is
  // listed once, and one that reaches none is not listed.
  if (!received) return;
  std::lock_guard guard(lock_);
  delivered_.push_back(event);
}

void SimShell::present(SimWindow& window) {
  window.show_pending_ = false;
  window.visible_ = true;
  // A window that already has the focus is only made visible and raises no event.
  if (window.focused_) return;
  for (auto& other : windows_) {
    if (other.get() == &window || !other->focused_) continue;
    // At most one window keeps the focus. The other loses it and hears Blurred before this one is
    // marked focused and hears Focused, so listeners see the loss before the gain.
    other->focused_ = false;
    other->simulate_event(WindowEventKind::Blurred);
  }
  window.focused_ = true;
  window.simulate_event(WindowEventKind::Focused);
}

}  // namespace qv::platform::sim
