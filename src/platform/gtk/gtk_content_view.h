// Internal to the gtk backend: a tab's WebKit web view, stacked over the chrome in its window.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/content_view.h"
#include "platform/gtk/folding_hold.h"
#include "platform/gtk/remap_redraw.h"

namespace qv::platform::gtk {

class GtkShell;

class GtkContentView : public ContentView {
 public:
  GtkContentView(GtkShell& shell, ContentViewConfig config, ContentViewListener& listener,
                 WebKitNetworkSession* session, WebKitWebContext* context);
  ~GtkContentView() override;

  const std::string& label() const override { return config_.label; }
  const ContentViewConfig& config() const override { return config_; }
  void navigate(const std::string& url) override;
  void reload() override;
  void stop() override;
  void go_back() override;
  void go_forward() override;
  bool can_go_back() const override;
  bool can_go_forward() const override;
  std::string current_url() const override;
  bool is_loading() const override;
  void set_bounds(Rect bounds) override;
  Rect bounds() const override { return bounds_; }
  void set_visible(bool visible) override;
  bool is_visible() const override;
  void focus() override;
  void set_zoom(double zoom) override;
  void set_muted(bool muted) override;
  void evaluate(const std::string& script, std::function<void(Result<Json>)> done) override;
  void evaluate_in_page_scripts(const std::string& script, std::function<void(Result<Json>)> done) override;
  void toggle_inspector() override;
  bool inspector_open() const override;
  Status print() override;
  void reset_permission(const std::string& origin, const std::string& kind) override;  // gtk_permissions.cpp
  Status force_dark_color_scheme() override;

  // The widget placed in the window's overlay: a rounded frame holding the web view.
  GtkWidget* frame() const { return frame_; }
  WebKitWebView* web_view() const { return view_; }
  void set_window_label(std::string label) {
    config_.window_label = std::move(label);
    focus_on_commit_.reset();
  }
  ContentViewListener& listener() { return listener_; }
  // The address of the last navigation the policy let through, until a load start takes it.
  void set_requested_url(std::string url) { requested_url_ = std::move(url); }
  std::string take_requested_url() { return std::exchange(requested_url_, std::string()); }
  // The address the main frame's current load started with.
  void set_main_load_url(std::string url) { main_load_url_ = std::move(url); }
  const std::string& main_load_url() const { return main_load_url_; }
  // A main-frame load that became a download: noted when the response is turned into a download and
  // taken once the download has its destination (and its record), so that the tab is put back only
  // after the download no longer needs the view to be known.
  void note_main_frame_download(std::string url) { main_frame_download_ = std::move(url); }
  std::optional<std::string> take_main_frame_download() { return std::exchange(main_frame_download_, std::nullopt); }
  // The main frame's load has committed a document.
  void on_committed();
  // Shows the view now when it waits for the next frame (before it moves to another window).
  void flush_pending_show();
  // Expires when the view is destroyed: for engine callbacks that may outlive it.
  std::weak_ptr<bool> alive() const { return alive_; }
  // The number of the user's last press in the view (a button, a key or a touch), 0 before any.
  std::uint64_t input_serial() const { return input_serial_; }

 private:
  GtkShell& shell_;
  ContentViewConfig config_;
  ContentViewListener& listener_;
  GtkWidget* frame_ = nullptr;
  WebKitWebView* view_ = nullptr;
  Rect bounds_;
  std::string requested_url_;
  std::string main_load_url_;
  std::optional<std::string> main_frame_download_;
  void connect_engine_signals();
  void build_frame();
  static gboolean on_input_event(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer data);
  void show_now();
  void cancel_pending_show();
  void hide_now();
  // The engine's first page, and its first scripts, see the viewport the view has when its load
  // starts: a view's first load waits until the window has laid the view out (or a short while once
  // the window is on screen, for a window that never lays out, such as a minimized one). A window not
  // on screen yet whose size and bars are known lays the view out at once (size_before_window_shows).
  static void allocate_frame(GtkWidget* frame, int width, int height, int baseline);
  void on_sized(int width, int height);
  bool size_before_window_shows();
  void start_pending_load();
  void clear_size_wait();

  bool sized_ = false;
  std::string pending_url_;
  guint pending_load_source_ = 0;  // the idle that starts the pending load once the view has its size
  guint size_wait_timeout_ = 0;    // starts it anyway when no layout comes
  guint size_waited_ms_ = 0;
  bool size_wait_on_screen_ = false;

  bool wanted_visible_ = false;
  guint show_tick_ = 0;  // the frame callback that shows the view, on `show_tick_parent_`
  GtkWidget* show_tick_parent_ = nullptr;
  bool focus_on_show_ = false;
  // A view whose first page has not committed holds no document to take keys: a shortcut pressed in
  // it (Ctrl+L or Ctrl+W while a new tab's first page is slow to answer) would be lost. The focus it
  // is given then waits for that commit, and is dropped if the person pressed a key or a button in
  // the window meanwhile (the window's input serial when the focus was given, here).
  bool has_document_ = false;
  std::optional<std::uint64_t> focus_on_commit_;
  std::uint64_t window_input_serial() const;
  std::unique_ptr<RemapRedraw> remap_redraw_;
  std::unique_ptr<FoldingHold> folding_hold_;
  std::uint64_t input_serial_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qv::platform::gtk
