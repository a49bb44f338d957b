/*
 * Fills the application context with fixed values: one window configuration and one link scheme.
 */
#include "context/app_context.h"

namespace qv::context {

platform::WindowConfig main_window_config() {
  platform::WindowConfig config;
  config.label = "main";
  config.title = std::string(kProductName);
  config.width = 1100;
  config.height = 720;
  // Equal to the starting size, so the window can grow but not shrink below it.
  config.min_width = 1100;
  config.min_height = 720;
  // open_browser_window turns this on in its own copies.
  config.visible = false;
  config.decorations = false;
  config.resizable = true;
  config.file_drop = false;
  config.page = "index.html";
  return config;
}

AppContext make_app_context() {
  AppContext context;
  context.windows.push_back(main_window_config());
  context.link_schemes.emplace_back(kLinkScheme);
  return context;
}

}  // namespace qv::context
