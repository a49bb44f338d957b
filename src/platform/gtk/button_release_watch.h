// Follows the pointer's primary button from one window until it is let go. A drag that a web page
// starts holds the button until its end, and the engine says nothing of an end outside the program's
// windows; so the button is read from the system a few times a second.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/window.h"

namespace qv::platform::gtk {

class ButtonReleaseWatch {
 public:
  ButtonReleaseWatch(GtkApplication* application, GtkWindow* window) : application_(application), window_(window) {}
  ~ButtonReleaseWatch();
  ButtonReleaseWatch(const ButtonReleaseWatch&) = delete;
  ButtonReleaseWatch& operator=(const ButtonReleaseWatch&) = delete;

  // Reports once, on the main thread, where the button is next let go; replaces an earlier watch.
  void start(std::function<void(const ButtonRelease&)> released);

 private:
  static gboolean poll(gpointer data);
  ButtonRelease release_at(int x, int y) const;  // in the display's pixels

  GtkApplication* application_;
  GtkWindow* window_;
  guint source_ = 0;
  std::function<void(const ButtonRelease&)> released_;
};

}  // namespace qv::platform::gtk
