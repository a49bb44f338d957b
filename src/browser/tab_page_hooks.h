// What the page layer gives every tab's content web view: the listener its engine events go to and the
// scripts its documents get. That layer sits above this one: its hooks are made when the application
// starts and handed to the tab code (BrowserParts), which builds every view with them.
#pragma once

#include <string>
#include <vector>

#include "platform/content_view.h"

namespace qv::browser {

class TabPageHooks : public platform::ContentViewListener {
 public:
  // The scripts every frame's document of a tab gets at creation, in injection order, before those
  // below; an empty one is not injected. None by default.
  virtual std::vector<std::string> frame_scripts(bool private_window) const {
    (void)private_window;
    return {};
  }
  // The scripts a tab's top documents get at creation, in injection order; an empty one is not injected.
  virtual std::vector<std::string> page_scripts(bool private_window) const = 0;
  // Style sheets every frame's document gets at creation; none by default.
  virtual std::vector<std::string> frame_style_sheets() const { return {}; }
  // Scripts for the page's own world, injected after those above; none by default.
  virtual std::vector<std::string> page_world_scripts(bool private_window) const {
    (void)private_window;
    return {};
  }
};

}  // namespace qv::browser
