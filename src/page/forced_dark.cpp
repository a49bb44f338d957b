/*
 * Hops to a worker and from there to the main thread, carrying the label rather than a view
 * pointer, since the view is looked up only when the task finally runs there.
 */
#include "page/forced_dark.h"

#include "util/log.h"

namespace qv::page {

void spawn_force_dark(platform::Shell& shell, std::string view_label) {
  shell.workers().post([&shell, view_label = std::move(view_label)] {
    shell.run_on_main([&shell, view_label] {
      // A view closed meanwhile needs nothing.
      platform::ContentView* view = shell.content_view(view_label);
      if (view == nullptr) return;
      if (auto forced = view->force_dark_color_scheme(); !forced) {
        log_line("quorvane: could not force dark for a page: " + forced.error());
      }
    });
  });
}

}  // namespace qv::page
