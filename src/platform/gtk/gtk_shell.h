// Internal to the gtk backend: the shell and its windows.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/application.h"
#include "platform/gtk/button_release_watch.h"
#include "platform/gtk/gtk_content_view.h"
#include "platform/handed_answers.h"
#include "platform/shell.h"
#include "platform/window_state.h"

namespace qv::platform::gtk {

class GtkShell;

// Where the last primary-button press on the chrome happened and what became of it, for "start dragging".
struct LastPress {
  GdkDevice* device = nullptr;
  int button = 0;
  double x = 0, y = 0;  // in surface coordinates
  guint32 time = 0;
  guint32 latest_time = 0;   // of the latest motion with the button held
  bool held = false;         // the button is still down
  bool moved = false;        // the pointer has gone past the drag threshold since the press
  bool move_wanted = false;  // the chrome asked to move the window on this press
};

class GtkBrowserWindow : public Window {
 public:
  GtkBrowserWindow(GtkShell& shell, const WindowConfig& config);
  ~GtkBrowserWindow() override;

  const std::string& label() const override { return label_; }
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
  void remember_chrome_height(double height) override;
  Status set_size(Size size) override;
  void start_dragging() override;
  // Hands the pointer to the window manager's move, from the last press.
  void begin_move();
  void toggle_maximize() override;
  void minimize() override;
  Status popup_menu(const std::vector<MenuItem>& items) override;
  std::optional<std::vector<MenuItem>> open_menu() const override;
  Status choose_open_menu_item(const std::string& label) override;
  void evaluate_in_chrome(const std::string& script, std::function<void(Result<Json>)> done) override;
  void add_event_listener(EventListener listener) override;
  void watch_button_release(std::function<void(const ButtonRelease&)> released) override;
  void stop_button_release_watch() override;
  bool primary_button_held() const override;

  GtkWindow* gtk_window() const { return window_; }
  GtkOverlay* overlay() const { return GTK_OVERLAY(overlay_); }
  WebKitWebView* chrome_view() const { return chrome_view_; }
  // The chrome's web process has ended and its view waits to be replaced.
  bool chrome_process_ended() const { return chrome_process_ended_; }
  void deliver_event(const std::string& event, const Json& payload);
  void notify(const WindowEvent& event);
  void remember_state();
  // The window has gone from the application (destroyed): tell the listeners, then forget it.
  void on_removed();
  // The chrome has reported ready (`responsive`), or failed to load or took too long (not): a pending
  // show happens now.
  void on_chrome_ready(bool responsive);
  // The engine's own menu (a text field's edit menu) has opened on the chrome with these items, or has
  // closed (none).
  void on_engine_menu_shown(std::vector<MenuItem> items) { engine_menu_items_ = std::move(items); }

  LastPress last_press;
  // The number of the person's last press anywhere in the window (a key, a button or a touch).
  std::uint64_t input_serial() const { return input_serial_; }

 private:
  void watch_chrome_start();
  void on_chrome_mounted();
  void install_chrome_view();
  void restart_chrome();
  void replace_chrome_view();
  void paint_backdrop(const std::string& colour);

  GtkShell& shell_;
  std::uint64_t input_serial_ = 0;
  std::string label_;
  bool remember_state_ = true;  // false for a private window: nothing of it outlives the session
  WindowConfig chrome_config_;  // what its chrome view is made from, again when it is replaced
  double chrome_height_ = 0.0;
  GtkWindow* window_ = nullptr;
  GtkWidget* overlay_ = nullptr;
  bool menu_actions_installed_ = false;
  void close_open_menu();
  GtkWidget* open_popover_ = nullptr;  // the menu on screen, with its items
  std::vector<MenuItem> open_items_;
  std::vector<MenuItem> engine_menu_items_;  // the engine's menu on screen, when it is open
  WebKitWebView* chrome_view_ = nullptr;
  std::vector<EventListener> listeners_;
  // A window is mapped only once its chrome has something to draw, so it never shows an empty frame.
  // Until then show() leaves the window pending (visible to the program, not yet on screen).
  bool chrome_ready_ = false;
  bool show_pending_ = false;
  guint reveal_timeout_ = 0;
  guint settle_timeout_ = 0;
  guint realize_idle_ = 0;
  guint chrome_restart_timeout_ = 0;
  gint64 chrome_restarted_at_ = 0;  // monotonic microseconds; 0 before any restart
  bool chrome_process_ended_ = false;
  GtkCssProvider* backdrop_css_ = nullptr;
  std::unique_ptr<ButtonReleaseWatch> release_watch_;
  std::optional<ScreenPoint> pending_position_;  // where the window goes when it first shows
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class GtkShell : public Shell {
 public:
  GtkShell(ApplicationConfig config, ApplicationHooks hooks);
  ~GtkShell() override;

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
  std::optional<std::filesystem::path> system_download_folder() override;
  Status open_path_with_system(const std::filesystem::path& path) override;
  void reveal_path_with_system(const std::filesystem::path& path, std::function<void(Status)> done) override;
  void run_on_main(std::function<void()> job) override;
  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  void request_exit() override;
  std::vector<MainLoopLateness> take_main_loop_lateness() override;

  int run();

  // Used by the windows and the chrome views.
  const ApplicationConfig& config() const { return config_; }
  const ApplicationHooks& hooks() const { return hooks_; }
  const std::string& invoke_key() const { return invoke_key_; }
  HandedAnswers& handed_answers() { return handed_answers_; }
  GtkApplication* application() const { return application_; }
  WebKitWebContext* chrome_context() const { return chrome_context_; }
  WebKitNetworkSession* chrome_session() const { return chrome_session_; }
  WindowStateFile& window_state() { return window_state_; }
  // The chrome view of any open window whose web process runs, or null: new chrome views share its
  // web process.
  WebKitWebView* any_chrome_view() const;
  void forget_window(const std::string& label);
  void on_last_window_gone();
  void on_window_removed(GtkWindow* window);
  // The engine's download signals (gtk_downloads.cpp).
  void on_download_started(WebKitDownload* download);
  void on_download_destination(DownloadHandle handle, WebKitDownload* download, const char* suggested_name);
  void on_download_ended(DownloadHandle handle, const GError* failure);

 protected:
  void deliver_event(const EmittedEvent& event) override;
  void present_file_dialog(const FileDialogRequest& request, FileDialogCallback done) override;

 private:
  void on_activate();
  WebKitNetworkSession* content_session(const ContentStorage& storage);
  void watch_downloads(WebKitNetworkSession* session);
  WebKitWebContext* content_context();
  void fire_exit_requested();

  ApplicationConfig config_;
  ApplicationHooks hooks_;
  std::thread::id main_thread_;
  std::string invoke_key_;
  HandedAnswers handed_answers_;
  GtkApplication* application_ = nullptr;
  WebKitWebContext* chrome_context_ = nullptr;
  WebKitNetworkSession* chrome_session_ = nullptr;
  WindowStateFile window_state_;
  std::map<std::string, std::unique_ptr<GtkBrowserWindow>, std::less<>> windows_;
  std::map<std::string, std::unique_ptr<GtkContentView>, std::less<>> content_views_;
  WebKitWebContext* content_context_ = nullptr;
  WebKitNetworkSession* ephemeral_session_ = nullptr;
  std::map<std::string, WebKitNetworkSession*> persistent_sessions_;
  std::map<DownloadHandle, WebKitDownload*> downloads_;  // live ones, each with a reference of ours
  DownloadHandle next_download_ = 0;
  // A web view that loaded nothing but started a page process for the next content view of its storage.
  // The lateness probe: its timer, when it last ran, and the runs not yet taken.
  guint lateness_timer_ = 0;
  std::int64_t lateness_last_us_ = 0;
  std::vector<MainLoopLateness> lateness_;
  bool activated_ = false;
  bool exit_requested_fired_ = false;
};

// The chrome web view of a window: the application's scheme, the bridge script and the invoke channel.
WebKitWebView* create_chrome_view(GtkShell& shell, GtkBrowserWindow& window, const WindowConfig& config);
// Registers the application's scheme on the chrome context (once).
void register_app_scheme(GtkShell& shell, WebKitWebContext* context);

// Drops every file dialog still showing, unanswered (the program is ending). Main thread.
void drop_file_dialogs();

// Serves the automation socket at `path` on the main loop.
void start_automation_socket(GtkShell& shell, const std::filesystem::path& path);

}  // namespace qv::platform::gtk
