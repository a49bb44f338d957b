/*
 * Looks for a GPU render node once per process, and from that answer decides whether to set
 * WebKit's CPU painting variable, leaving a value already in the environment alone.
 */
#include "platform/gtk/software_drawing.h"

#include <glib.h>

#include <filesystem>
#include <string_view>

namespace qv::platform::gtk {

bool draws_without_gpu() {
  static const bool without = [] {
    std::error_code error;
    // With the error code passed, a missing folder gives an empty listing instead of an exception,
    // so the answer is true.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
      if (std::string_view(entry.path().filename().c_str()).starts_with("renderD")) return false;
    }
    return true;
  }();
  return without;
}

void paint_in_memory_without_gpu() {
  if (draws_without_gpu()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

}  // namespace qv::platform::gtk
