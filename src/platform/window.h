// A native browser window as the core sees it: one chrome web view, and later the tabs' web views.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace qv::platform {

// A point on the screen, in the desktop's logical pixels.
struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// What the shell creates a window from: the configured window "main" and its copies.
struct WindowConfig {
  std::string label;
  std::string title = "Quorvane";
  int width = 1100;
  int height = 720;
  int min_width = 1100;
  int min_height = 720;
  bool visible = false;
  bool decorations = false;
  bool resizable = true;
  bool file_drop = false;
  bool remember_state = true;  // its size is kept for the next window of its label (never a private one's)
  // Where the window's top-left corner goes on the screen; none: where the window manager puts it.
  std::optional<ScreenPoint> position;
  std::string page = "index.html";
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

enum class WindowEventKind { Resized, Focused, Blurred, CloseRequested, Destroyed };

struct WindowEvent {
  WindowEventKind kind;
  Size size;  // for Resized: the new inner size in logical pixels
};

// Where the pointer's primary button was let go.
struct ButtonRelease {
  std::optional<ScreenPoint> at;  // none when the system does not say
  bool over_own_window = false;   // over a window of this program, whatever covers it
  // The label of the program's topmost window under the pointer (empty when none is known), and the
  // pointer's place in it, from its top-left corner.
  std::string window;
  ScreenPoint in_window;
  // The person pressed Escape with the button still held: the drag was called off, and nothing else
  // is known. Reported at once, not at the release.
  bool cancelled = false;
};

// One entry of a native menu: an item with its identifier and plain-text label, or a separator
// (empty identifier). Every item is enabled and has no accelerator.
struct MenuItem {
  std::string id;
  std::string label;
  bool is_separator() const { return id.empty(); }
  bool operator==(const MenuItem&) const = default;
};

// Main thread only, every method (see shell.h).
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  virtual Status show() = 0;  // shows and focuses
  virtual void hide() = 0;
  virtual void focus() = 0;
  // Moves the keyboard focus inside the window to its chrome web view (away from a tab's page), so
  // the keys that follow reach what the chrome focused.
  virtual void focus_chrome() {}
  // Closes as if the user closed it: the close and destroy handling run.
  virtual void close() = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_maximized() const = 0;
  virtual Result<bool> is_fullscreen() const = 0;
  virtual Status set_fullscreen(bool fullscreen) = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual Size inner_size() const = 0;
  // The height of the chrome's own bars in this window, as the chrome last reported it, kept from one
  // run to the next; 0 when none is known. Until the chrome of a new window reports its height, its
  // tabs are laid out with this one.
  virtual double remembered_chrome_height() const { return 0.0; }
  virtual void remember_chrome_height(double height) { (void)height; }
  // Gives the window this inner size in logical pixels, lowering its smallest size to it where needed
  // (a popup may be smaller than a browser window). The size arrives as a Resized event.
  virtual Status set_size(Size size) {
    (void)size;
    return error("this window cannot be resized");
  }

  // The four operations the chrome's own window buttons use.
  virtual void start_dragging() = 0;
  virtual void toggle_maximize() = 0;
  virtual void minimize() = 0;

  // Reports once, later, where the pointer's primary button is next let go, or that Escape was pressed
  // before; a later watch replaces this one. A drag that the chrome's page starts carries the tab with the button held,
  // and the engine tells nobody where such a drag ends outside the program's windows. The default never reports.
  virtual void watch_button_release(std::function<void(const ButtonRelease&)> released) { (void)released; }
  // Ends the watch without a report.
  virtual void stop_button_release_watch() {}
  // Whether the pointer's primary button is held now; false when the system does not say.
  virtual bool primary_button_held() const { return false; }

  // Pops a native menu up over the window at the pointer. The chosen item's identifier later goes to
  // the shell's menu-event handler, on the main thread; a dismissed menu sends nothing.
  virtual Status popup_menu(const std::vector<MenuItem>& items) = 0;
  // The menu open over the window now, if any (automation); picking one of its items by label as a
  // click would.
  virtual std::optional<std::vector<MenuItem>> open_menu() const = 0;
  virtual Status choose_open_menu_item(const std::string& label) = 0;

  // Evaluates `script` in the window's chrome web view; a promise is awaited. The result arrives as
  // JSON on the main thread, later: never inside this call.
  virtual void evaluate_in_chrome(const std::string& script, std::function<void(Result<Json>)> done) = 0;

  // Listeners for the window's own events, called on the main thread for the life of the window.
  using EventListener = std::function<void(const WindowEvent&)>;
  virtual void add_event_listener(EventListener listener) = 0;
};

}  // namespace qv::platform
