// A tab's content web view as the core sees it, and the engine events it reports. Content views
// never get the chrome's invoke channel; what their pages post arrives as untrusted page messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/permission_request.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::platform {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// Where a content view keeps its engine data: a persistent folder pair per session, or nothing at all
// (private windows, and any tab whose profile is unknown).
struct ContentStorage {
  bool ephemeral = true;
  std::filesystem::path data_folder;   // <data folder>/profiles/<session>
  std::filesystem::path cache_folder;  // <cache home>/<application id>/<session>
  bool operator==(const ContentStorage&) const = default;
};

struct ContentViewConfig {
  std::string label;         // "tab-{}"
  std::string window_label;  // the window the view is a child of
  ContentStorage storage;
  double zoom = 1.0;
  bool muted = false;
  bool private_window = false;
  std::string url;  // first address; empty: none
  // Scripts injected into every frame at document creation, in this order, in the page scripts' own
  // isolated world (the page cannot read them or post as them).
  std::vector<std::string> frame_scripts;
  // Scripts injected the same way into the main frame only, after those above.
  std::vector<std::string> page_scripts;
  // Scripts injected the same way into the page's own world, after those above: what they define the
  // page's scripts see, so they carry nothing of the browser's.
  std::vector<std::string> page_world_scripts;
  // Style sheets every frame's document gets at the user's level from its creation: rules that are
  // there before the first layout cost the page nothing when something starts using them.
  std::vector<std::string> frame_style_sheets;
};

// The engine's failure of a load, as the engine reports it; the core maps it to its own words.
struct LoadError {
  std::string domain;  // "network", "policy", "tls", "gio", "download", ...
  int code = 0;
  std::string message;
  bool cancelled = false;  // the load was stopped, refused by our own policy, or became a download
};

struct NavigationRequest {
  std::string url;
  bool main_frame = true;
  bool user_gesture = false;
  bool new_window = false;  // the page asked for a new window (window.open, target=_blank)
};

enum class NavigationDecision { Allow, Deny };

// A page asked for a new window: a script's window.open (the engine lets one through only with a user
// gesture) or a link opened in a new window with a modifier or the middle button. The engine never
// opens a window of its own for it.
struct NewWindowRequest {
  std::string url;
  // The window size the page asked for, in logical pixels, when it asked for one.
  std::optional<double> width;
  std::optional<double> height;
  // The user's input in the view (a press of a button, a key or a touch) the request came after,
  // numbered per view from 1; 0 when not known.
  std::uint64_t gesture = 0;
  bool has_size() const { return width.has_value() || height.has_value(); }
};

// Engine events of one content view, delivered on the main thread, in the engine's order. A navigation
// reports its new address first (already inside navigate()), then load started, committed and
// finished; the title may come before or after finished. A load that fails before it commits reports
// the new address, load started, the previous address again, load failed, then load finished.
class ContentViewListener {
 public:
  virtual ~ContentViewListener() = default;
  virtual NavigationDecision on_navigation_requested(const std::string& view_label,
                                                     const NavigationRequest& request) = 0;
  // `url` is the address the load was asked for, which the view's own address may not show yet.
  virtual void on_load_started(const std::string& view_label, const std::string& url) = 0;
  virtual void on_load_committed(const std::string& view_label, const std::string& url) = 0;
  virtual void on_load_finished(const std::string& view_label, const std::string& url) = 0;
  virtual void on_load_failed(const std::string& view_label, const std::string& url, const LoadError& error) = 0;
  virtual void on_address_changed(const std::string& view_label, const std::string& url) = 0;
  virtual void on_title_changed(const std::string& view_label, const std::string& title) = 0;
  virtual void on_favicon_changed(const std::string& view_label, const std::optional<std::string>& favicon_url) = 0;
  virtual void on_audio_changed(const std::string& view_label, bool playing) = 0;
  // `message` is the text a page script posted; a message that is not a text is never delivered.
  virtual void on_page_message(const std::string& view_label, const std::string& message) = 0;
  virtual void on_web_process_crashed(const std::string& view_label) = 0;
  // A page asks for a capability. The listener answers now or keeps the request to answer later; one
  // that is never answered is denied. By default: denied at once.
  virtual void on_permission_requested(const std::string& view_label, std::shared_ptr<PermissionRequest> request) {
    (void)view_label;
    request->deny();
  }
  // Whether the page about to load at `url` may start media by itself. By default: yes.
  virtual bool autoplay_allowed(const std::string& view_label, const std::string& url) {
    (void)view_label;
    (void)url;
    return true;
  }
  // The main frame's load of `url` (the address the load started with) was answered with something the
  // engine does not show, and became a download; the view stays on the page it showed, if any. By
  // default: nothing.
  virtual void on_navigation_became_download(const std::string& view_label, const std::string& url) {
    (void)view_label;
    (void)url;
  }
  // A page asks for a new window (window.open, a link with a target). By default: nothing opens.
  virtual void on_new_window_requested(const std::string& view_label, const NewWindowRequest& request) {
    (void)view_label;
    (void)request;
  }
};

// Main thread only, every method (see shell.h).
class ContentView {
 public:
  virtual ~ContentView() = default;
  virtual const std::string& label() const = 0;
  virtual const ContentViewConfig& config() const = 0;
  virtual void navigate(const std::string& url) = 0;
  virtual void reload() = 0;
  virtual void stop() = 0;
  virtual void go_back() = 0;
  virtual void go_forward() = 0;
  virtual bool can_go_back() const = 0;
  virtual bool can_go_forward() const = 0;
  // The address the engine shows now (empty before the first navigation).
  virtual std::string current_url() const = 0;
  virtual bool is_loading() const = 0;
  virtual void set_bounds(Rect bounds) = 0;
  virtual Rect bounds() const = 0;
  virtual void set_visible(bool visible) = 0;
  virtual bool is_visible() const = 0;
  virtual void focus() = 0;
  virtual void set_zoom(double zoom) = 0;
  virtual void set_muted(bool muted) = 0;
  // Runs `script` in the page's own world; the result arrives as JSON on the main thread, later: never
  // inside this call.
  virtual void evaluate(const std::string& script, std::function<void(Result<Json>)> done) = 0;
  // The same in the page scripts' isolated world, where the program's own page scripts live.
  virtual void evaluate_in_page_scripts(const std::string& script, std::function<void(Result<Json>)> done) = 0;

  // The engine's developer tools for the page: opened when closed, closed when open.
  virtual void toggle_inspector() = 0;
  virtual bool inspector_open() const = 0;
  // Has the page print itself, which shows the engine's print dialog.
  virtual Status print() = 0;
  // Forgets what the engine itself remembers of the origin's permission of `kind` (a kind's stored
  // name, "notifications"), so that the next request of the page reaches the listener. Engines that
  // remember nothing of the kind do nothing.
  virtual void reset_permission(const std::string& origin, const std::string& kind) {
    (void)origin;
    (void)kind;
  }
  // Makes the page's style sheets see a user who prefers the dark colour scheme; the engine's error
  // when it cannot.
  virtual Status force_dark_color_scheme() { return error("this engine cannot force a colour scheme"); }
};

}  // namespace qv::platform
