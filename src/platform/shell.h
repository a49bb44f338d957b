// The application shell as the core sees it: windows, events to chrome pages, the main thread, the
// worker pools and the managed state. Backends: gtk (the real program) and sim (unit tests).
//
// Threads: windows and content views belong to the main thread. The shell's window and content-view
// methods, and every method of Window and ContentView, are for the main thread only; each backend
// ends the process when one is called from another thread. A worker reaches them through
// run_on_main. Events, the worker pools, the managed state and run_on_main itself work from any
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content_view.h"
#include "platform/downloads.h"
#include "platform/file_dialog.h"
#include "platform/managed_state.h"
#include "platform/window.h"
#include "platform/worker_pool.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::platform {

// An event on its way to chrome pages: "*" for every chrome web view, else one window's label.
struct EmittedEvent {
  std::string target;
  std::string event;
  Json payload;
};

// One run of the main loop's lateness probe: when it ran and how late, in microseconds of the
// monotonic clock (CLOCK_MONOTONIC, the clock of Python's time.monotonic).
struct MainLoopLateness {
  std::int64_t at_us = 0;
  std::int64_t late_us = 0;
};

// One command call from a chrome page, after the shell's trust checks.
struct CommandRequest {
  std::string name;
  Json payload;                // as a rule an object; null when the page sent none
  bool bytes_payload = false;  // the page sent raw bytes instead of JSON
  std::string window_label;    // the window of the calling chrome web view
};

// Answers a call exactly once: ok with the JSON value, or failed with a JSON value (always a string here).
using CommandReply = std::function<void(bool ok, Json value)>;

enum class RunEvent { ExitRequested, Exit };

class Shell : public ManagedState {
 public:
  Shell();
  virtual ~Shell();

  virtual Window* window(std::string_view label) = 0;
  virtual std::vector<Window*> windows() = 0;
  virtual Result<Window*> create_window(const WindowConfig& config) = 0;

  // A tab's content web view, a child of its window, stacked over the chrome; hidden and with empty
  // bounds until the core places it. Engine events go to `listener` (which outlives the view).
  virtual Result<ContentView*> create_content_view(const ContentViewConfig& config, ContentViewListener& listener) = 0;
  virtual ContentView* content_view(std::string_view label) = 0;
  // Removes the view from its window and frees it; an unknown label does nothing.
  virtual void destroy_content_view(std::string_view label) = 0;
  // Moves a view into another window, keeping its page.
  virtual Status move_content_view(std::string_view label, std::string_view window_label) = 0;

  // Events go to chrome web views only, never to web pages.
  void emit_all(std::string_view event, const Json& payload);
  void emit_to(std::string_view window_label, std::string_view event, const Json& payload);
  // Observers see every emitted event (the automation socket records them).
  void add_event_observer(std::function<void(const EmittedEvent&)> observer);

  // The one handler for chosen native menu items, installed once when the application is built;
  // called on the main thread with the label of the window whose menu it was and the item's identifier.
  using MenuEventHandler = std::function<void(const std::string& window_label, const std::string& id)>;
  void set_menu_event_handler(MenuEventHandler handler);
  // Runs the handler (backends, when the user picks an item). Main thread.
  void deliver_menu_event(const std::string& window_label, const std::string& id);

  // The system clipboard: its content becomes `text` as plain text; the failure's description
  // otherwise. Main thread.
  virtual Status write_clipboard_text(const std::string& text) = 0;

  // Opens an address with the program the system associates with its scheme. Blocking: call it from a
  // worker, never the main thread. Nothing goes through a shell.
  virtual Status open_uri_with_system(const std::string& uri) = 0;

  // Shows a native file dialog; `done` gets the answer on the main thread. When a test armed an answer
  // (arm_next_file_dialog), no dialog is shown and that answer is given instead. Main thread.
  void show_file_dialog(const FileDialogRequest& request, FileDialogCallback done);
  // The next file dialog answers `answer` at once (a path, or cancelled); any thread.
  void arm_next_file_dialog(FileDialogAnswer answer);
  // Downloads. The listener is installed once at start (it outlives the shell's engine work); without
  // one the engine's downloads are cancelled. The rest are main-thread only.
  void set_download_listener(DownloadListener* listener) { download_listener_ = listener; }
  DownloadListener* download_listener() const { return download_listener_; }
  // The bytes of a live download; none when the engine no longer has it.
  virtual std::optional<DownloadBytes> download_bytes(DownloadHandle handle) = 0;
  // Asks the engine to stop a live download; it then reports the download failed as cancelled.
  virtual void cancel_download(DownloadHandle handle) = 0;
  // The user's downloads folder as the desktop names it, or none when it names none.
  virtual std::optional<std::filesystem::path> system_download_folder() = 0;
  // Opens a file with the program the system associates with it. Nothing goes through a shell.
  virtual Status open_path_with_system(const std::filesystem::path& path) = 0;
  // Shows a file selected in the file manager (or, failing that, opens its folder). The path must
  // exist. `done` is called once, on the main thread, when the file manager or the folder's program
  // has taken the request, or with the reason neither could.
  virtual void reveal_path_with_system(const std::filesystem::path& path, std::function<void(Status)> done) = 0;

  // Queues `job` to run on the main thread; safe from any thread. Always queued, also when called on
  // the main thread: the job runs once the caller has returned to the main loop, never inside this
  // call, so a caller may hold locks or be half-way through an update when it queues work. Jobs run in
  // the order they were queued. A job the loop drops unrun (the program ending) is destroyed unrun.
  virtual void run_on_main(std::function<void()> job) = 0;
  virtual bool is_main_thread() const = 0;
  // Asks the application to exit as when the last window closes: the exit handler runs. Main thread.
  virtual void request_exit() = 0;
  // For benchmarks: how late the main loop runs a timer that is due every millisecond. The first call
  // starts the timer and answers nothing; each later call answers the runs since the one before. A
  // backend without a main loop answers nothing. Main thread.
  virtual std::vector<MainLoopLateness> take_main_loop_lateness() { return {}; }

  // The pool for asynchronous commands (fixed, created on first use) and the growing pool for
  // blocking jobs that tasks wait for.
  WorkerPool& workers() { return workers_; }
  WorkerPool& blocking_jobs() { return blocking_jobs_; }

 protected:
  virtual void deliver_event(const EmittedEvent& event) = 0;
  virtual void present_file_dialog(const FileDialogRequest& request, FileDialogCallback done) = 0;

 private:
  void record(const EmittedEvent& event);

  WorkerPool workers_;
  WorkerPool blocking_jobs_;
  std::mutex observers_lock_;
  std::vector<std::function<void(const EmittedEvent&)>> observers_;
  MenuEventHandler menu_event_handler_;
  std::mutex armed_dialog_lock_;
  std::optional<FileDialogAnswer> armed_dialog_;
  DownloadListener* download_listener_ = nullptr;
};

// Ends the process when called off the main thread: for main-thread-only methods.
void assert_on_main_thread(const Shell& shell);

}  // namespace qv::platform
