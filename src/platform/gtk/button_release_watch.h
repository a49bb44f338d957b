// Follows the pointer's primary button from one window until it is let go. A drag that a web page
// starts holds the button until its end, and the engine says nothing of an end outside the program's
// windows; so the button is read from the system a few times a second. So is Escape, which calls the
// drag off and which the system's drag does not always hear.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/window.h"

namespace qv::platform::gtk {

// Where the button was let go: the release as the core sees it, less the window's label, and the
// program's topmost window under the pointer (none when there is none).
struct ReleaseSeen {
  ButtonRelease release;
  GtkWindow* topmost = nullptr;
};

class ButtonReleaseWatch {
 public:
  ButtonReleaseWatch(GtkApplication* application, GtkWindow* window) : application_(application), window_(window) {}
  ~ButtonReleaseWatch();
  ButtonReleaseWatch(const ButtonReleaseWatch&) = delete;
  ButtonReleaseWatch& operator=(const ButtonReleaseWatch&) = delete;

  // Reports once, on the main thread, where the button is next let go, or that Escape was pressed
  // first; replaces an earlier watch.
  void start(std::function<void(const ReleaseSeen&)> released);
  // Ends the watch without a report.
  void stop();

 private:
  static gboolean poll(gpointer data);
  ReleaseSeen release_at(int x, int y) const;  // in the display's pixels

  GtkApplication* application_;
  GtkWindow* window_;
  guint source_ = 0;
  std::function<void(const ReleaseSeen&)> released_;
};

}  // namespace qv::platform::gtk
