// An in-process shell for unit tests: records what the core asks of it and lets a test drive what
// the real shell would deliver (window events, queued main-thread jobs).
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.h"
#include "platform/sim/sim_content_view.h"

namespace qv::platform::sim {

class SimWindow : public Window {
 public:
  explicit SimWindow(WindowConfig config) : config_(std::move(config)), visible_(config_.visible) {}

  const std::string& label() const override { return config_.label; }
  Status show() override;
  void hide() override { visible_ = false; }
  void focus() override { focused_ = true; }
  void close() override;
  bool is_visible() const override { return visible_; }
  bool is_focused() const override { return focused_; }
  bool is_maximized() const override { return maximized_; }
  Result<bool> is_fullscreen() const override { return fullscreen_; }
  Status set_fullscreen(bool fullscreen) override;
  void set_title(const std::string& title) override { config_.title = title; }
  Size inner_size() const override { return size_; }
  void start_dragging() override { operations_.push_back("start_dragging"); }
  void toggle_maximize() override { maximized_ = !maximized_; operations_.push_back("toggle_maximize"); }
  void minimize() override { operations_.push_back("minimize"); }
  void evaluate_in_chrome(const std::string& script, std::function<void(Result<Json>)> done) override;
  void add_event_listener(EventListener listener) override { listeners_.push_back(std::move(listener)); }

  // Test controls.
  const WindowConfig& config() const { return config_; }
  const std::vector<std::string>& operations() const { return operations_; }
  bool closed() const { return closed_; }
  void fail_next_show(std::string message) { show_failure_ = std::move(message); }
  void fail_fullscreen(std::string message) { fullscreen_failure_ = std::move(message); }
  void simulate_resize(Size size);
  void simulate_event(WindowEventKind kind);
  // The answer that evaluate_in_chrome gives (default: null).
  void set_evaluation_result(Result<Json> result) { evaluation_result_ = std::move(result); }

 private:
  friend class SimShell;
  WindowConfig config_;
  bool visible_;
  bool focused_ = false;
  bool maximized_ = false;
  bool fullscreen_ = false;
  bool closed_ = false;
  Size size_{1100, 720};
  std::string show_failure_;
  std::string fullscreen_failure_;
  Result<Json> evaluation_result_ = Json(nullptr);
  std::vector<std::string> operations_;
  std::vector<EventListener> listeners_;
  std::function<void(SimWindow&)> on_closed_;
};

class SimShell : public Shell {
 public:
  SimShell();
  ~SimShell() override;

  Window* window(std::string_view label) override;
  std::vector<Window*> windows() override;
  Result<Window*> create_window(const WindowConfig& config) override;
  Result<ContentView*> create_content_view(const ContentViewConfig& config, ContentViewListener& listener) override;
  ContentView* content_view(std::string_view label) override { return sim_content_view(label); }
  void destroy_content_view(std::string_view label) override;
  Status move_content_view(std::string_view label, std::string_view window_label) override;
  void prepare_content_view(const ContentStorage& storage) override;
  Status open_uri_with_system(const std::string& uri) override;
  void run_on_main(std::function<void()> job) override;
  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  void request_exit() override { exit_requested_ = true; }

  // Test controls.
  SimWindow* sim_window(std::string_view label);
  SimContentView* sim_content_view(std::string_view label);
  std::vector<std::string> content_view_labels() const;
  // Labels of content views destroyed so far, in order.
  const std::vector<std::string>& destroyed_content_views() const { return destroyed_views_; }
  void fail_next_content_view(std::string message) { content_view_failure_ = std::move(message); }
  // The storages the core asked to prepare a content view for, in order.
  std::vector<ContentStorage> prepared_content_views() const;
  // Runs the queued main-thread jobs (and those they queue) until none is left.
  void run_pending_main_jobs();
  // Waits for the worker pools to finish, running main-thread jobs meanwhile (a task may be waiting for
  // one); use after an async command. Call on the main thread.
  void settle();
  std::vector<EmittedEvent> emitted_events() const;
  void clear_emitted_events();
  bool exit_requested() const { return exit_requested_; }
  // The addresses handed to the system so far.
  std::vector<std::string> opened_with_system() const;
  void fail_open_with_system(std::string message) { open_failure_ = std::move(message); }
  void fail_next_window_creation(std::string message) { creation_failure_ = std::move(message); }

 protected:
  void deliver_event(const EmittedEvent& event) override;

 private:
  std::thread::id main_thread_;
  mutable std::mutex lock_;
  std::deque<std::function<void()>> main_jobs_;
  std::vector<EmittedEvent> delivered_;
  std::vector<std::unique_ptr<SimWindow>> windows_;
  std::string creation_failure_;
  std::string content_view_failure_;
  std::string open_failure_;
  std::vector<std::string> opened_;
  std::vector<std::unique_ptr<SimContentView>> content_views_;
  std::vector<std::string> destroyed_views_;
  std::vector<ContentStorage> prepared_;
  bool exit_requested_ = false;
};

}  // namespace qv::platform::sim
