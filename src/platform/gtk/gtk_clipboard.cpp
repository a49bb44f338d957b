// The shell's clipboard.
#include "platform/gtk/gtk_shell.h"

namespace qv::platform::gtk {

// The text is handed over as a C string, so it ends at its first null byte. Without a display the
// caller gets an error.
Status GtkShell::write_clipboard_text(const std::string& text) {
  assert_on_main_thread(*this);
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return error("there is no display to hold the clipboard");
  gdk_clipboard_set_text(gdk_display_get_clipboard(display), text.c_str());
  return ok_status();
}

}  // namespace qv::platform::gtk
