// An in-process shell for unit tests: records what the core asks of it and lets a test drive what
// the real shell would deliver (window events, queued main-thread jobs). Like the real shell, it
// queues every main-thread job (the test runs them: run_pending_main_jobs, settle), answers
// evaluations through those jobs, and ends the process when a main-thread-only method is called from
// another thread. The thread that creates the shell is its main thread.
//
// What reaches a window's chrome comes in the real shell's order: an event emitted on the main thread
// at once, one emitted on a worker through the main loop (so after any the main thread emits
// meanwhile); a chrome listens only once its page has loaded, through the main loop after the window
// is made, and what is sent to it before is lost. A window is shown, and takes the focus, through the
// main loop too.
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

class SimShell;

class SimWindow : public Window {
 public:
  SimWindow(SimShell& shell, WindowConfig config)
      : shell_(shell), config_(std::move(config)), visible_(config_.visible) {}

  const std::string& label() const override { return config_.label; }
  Status show() override;
  void hide() override;
  void focus() override;
  void focus_chrome() override;
  void close() override;
  bool is_visible() const override;
  bool is_focused() const override;
  bool is_maximized() const override;
  Result<bool> is_fullscreen() const override;
  Status set_fullscreen(bool fullscreen) override;
  void set_title(const std::string& title) override;
  Size inner_size() const override;
  double remembered_chrome_height() const override { return chrome_height_; }
  void remember_chrome_height(double height) override { chrome_height_ = height; }
  Status set_size(Size size) override;
  void start_dragging() override;
  void toggle_maximize() override;
  void minimize() override;
  Status popup_menu(const std::vector<MenuItem>& items) override;
  std::optional<std::vector<MenuItem>> open_menu() const override;
  Status choose_open_menu_item(const std::string& label) override;
  // The answer arrives through the main loop, as the engine's does.
  void evaluate_in_chrome(const std::string& script, std::function<void(Result<Json>)> done) override;
  void add_event_listener(EventListener listener) override;
  void watch_button_release(std::function<void(const ButtonRelease&)> released) override;
  void stop_button_release_watch() override;
  bool primary_button_held() const override { return button_held_; }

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
  // Menus popped up over this window, oldest first; the next popup fails with `message`.
  const std::vector<std::vector<MenuItem>>& menus() const { return menus_; }
  void fail_next_menu(std::string message) { menu_failure_ = std::move(message); }
  // The user picks the item `id` of the menu shown last: its identifier reaches the menu handler
  // through the main loop, as the engine's menus deliver it.
  void choose_menu_item(const std::string& id);
  // The user dismisses the open menu without choosing.
  void dismiss_menu() { menu_open_ = false; }
  // Whether a watch of the button's release waits; the user lets the button go (the watch reports
  // through the main loop, as the real one does).
  bool watching_button() const { return static_cast<bool>(release_watch_); }
  void press_button() { button_held_ = true; }  // held until release_button
  void release_button(ButtonRelease release);
  bool chrome_listens() const { return chrome_listens_; }
  // The events this window's chrome received, in the order they arrived.
  const std::vector<EmittedEvent>& received_events() const { return received_; }

 private:
  friend class SimShell;
  SimShell& shell_;
  WindowConfig config_;
  std::vector<std::vector<MenuItem>> menus_;
  std::string menu_failure_;
  bool menu_open_ = false;
  bool visible_;
  bool focused_ = false;
  bool maximized_ = false;
  bool fullscreen_ = false;
  bool closed_ = false;
  bool chrome_listens_ = false;
  bool show_pending_ = false;
  bool button_held_ = false;
  Size size_{1100, 720};
  double chrome_height_ = 0.0;
  std::string show_failure_;
  std::string fullscreen_failure_;
  Result<Json> evaluation_result_ = Json(nullptr);
  std::vector<std::string> operations_;
  std::vector<EventListener> listeners_;
  std::vector<EmittedEvent> received_;
  std::function<void(SimWindow&)> on_closed_;
  std::function<void(const ButtonRelease&)> release_watch_;
};

class SimShell : public Shell {
 public:
  SimShell();
  ~SimShell() override;

  Window* window(std::string_view label) override;
  std::vector<Window*> windows() override;
  Result<Window*> create_window(const WindowConfig& config) override;
  Result<ContentView*> create_content_view(const ContentViewConfig& config, ContentViewListener& listener) override;
  ContentView* content_view(std::string_view label) override;
  void destroy_content_view(std::string_view label) override;
  Status move_content_view(std::string_view label, std::string_view window_label) override;
  Status open_uri_with_system(const std::string& uri) override;
  Status write_clipboard_text(const std::string& text) override;
  std::optional<DownloadBytes> download_bytes(DownloadHandle handle) override;
  void cancel_download(DownloadHandle handle) override;
  std::optional<std::filesystem::path> system_download_folder() override { return system_download_folder_; }
  Status open_path_with_system(const std::filesystem::path& path) override;
  void reveal_path_with_system(const std::filesystem::path& path, std::function<void(Status)> done) override;
  void run_on_main(std::function<void()> job) override;
  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  void request_exit() override;

  // Test controls.
  // The clipboard's content (empty before the first write); the next write fails with `message`.
  std::string clipboard_text() const;
  void fail_next_clipboard_write(std::string message);
  SimWindow* sim_window(std::string_view label);
  SimContentView* sim_content_view(std::string_view label);
  std::vector<std::string> content_view_labels() const;
  // Labels of content views destroyed so far, in order.
  const std::vector<std::string>& destroyed_content_views() const { return destroyed_views_; }
  void fail_next_content_view(std::string message) { content_view_failure_ = std::move(message); }
  // The storages the core asked to prepare a content view for, in order.
  // Runs the queued main-thread jobs (and those they queue) until none is left.
  void run_pending_main_jobs();
  // Runs the jobs queued now newest first, as jobs posted from several workers may arrive; then those
  // they queue, in order.
  void run_pending_main_jobs_newest_first();
  // Waits for the worker pools to finish and for the answers held until their changes are written,
  // running main-thread jobs meanwhile (a task may be waiting for one); use after a command. Call on
  // the main thread.
  void settle();
  // The events that reached a chrome, in the order they arrived there (once each, however many
  // chromes got one).
  std::vector<EmittedEvent> emitted_events() const;
  void clear_emitted_events();
  bool exit_requested() const { return exit_requested_; }
  // The addresses handed to the system so far.
  std::vector<std::string> opened_with_system() const;
  void fail_open_with_system(std::string message) { open_failure_ = std::move(message); }
  void fail_next_window_creation(std::string message) { creation_failure_ = std::move(message); }
  // File dialogs asked for so far, oldest first; the user answers the one shown last of those open
  // now (main thread), or the shell drops it unanswered.
  const std::vector<FileDialogRequest>& file_dialogs() const { return file_dialogs_; }
  bool file_dialog_open() const { return !open_file_dialogs_.empty(); }
  std::size_t open_file_dialog_count() const { return open_file_dialogs_.size(); }
  void answer_file_dialog(FileDialogAnswer answer);
  void drop_file_dialog();

  // Downloads, driven like the engine's: each report reaches the listener through the main loop.
  // The engine starts a download for the page of `view_label`; the destination question is queued.
  DownloadHandle start_download(std::string view_label, std::string url, std::string suggested_name,
                                std::optional<std::uint64_t> total = std::nullopt);
  // Bytes arrive (the engine counts them; nothing is reported until the core asks).
  void receive_download_bytes(DownloadHandle handle, std::uint64_t count);
  void finish_download(DownloadHandle handle);
  void fail_download(DownloadHandle handle, DownloadError failure);
  // What the listener answered for the destination (none: not asked yet, or cancelled).
  std::optional<std::filesystem::path> download_destination(DownloadHandle handle) const;
  bool download_cancel_requested(DownloadHandle handle) const;
  void set_system_download_folder(std::optional<std::filesystem::path> folder) {
    system_download_folder_ = std::move(folder);
  }
  std::vector<std::filesystem::path> opened_paths() const { return opened_paths_; }
  std::vector<std::filesystem::path> revealed_paths() const { return revealed_paths_; }
  void fail_open_path(std::string message) { open_path_failure_ = std::move(message); }
  void fail_reveal_path(std::string message) { reveal_path_failure_ = std::move(message); }

 protected:
  void deliver_event(const EmittedEvent& event) override;
  void present_file_dialog(const FileDialogRequest& request, FileDialogCallback done) override;

 private:
  friend class SimWindow;
  void deliver_to_chromes(const EmittedEvent& event);
  // The window manager shows `window` and gives it the focus, which the others lose.
  void present(SimWindow& window);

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
  bool exit_requested_ = false;
  std::string clipboard_;
  std::string clipboard_failure_;
  std::vector<FileDialogRequest> file_dialogs_;
  std::vector<FileDialogCallback> open_file_dialogs_;  // the one shown last at the back

  struct SimDownload {
    DownloadBytes bytes;
    std::optional<std::filesystem::path> destination;
    bool live = true;  // until the engine reports its end
    bool cancel_requested = false;
  };
  std::map<DownloadHandle, SimDownload> downloads_;
  DownloadHandle next_download_ = 0;
  std::optional<std::filesystem::path> system_download_folder_;
  std::vector<std::filesystem::path> opened_paths_;
  std::vector<std::filesystem::path> revealed_paths_;
  std::string open_path_failure_;
  std::string reveal_path_failure_;
};

}  // namespace qv::platform::sim
