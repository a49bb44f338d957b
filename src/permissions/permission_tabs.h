// What site permissions need to know of windows and tabs. The browser layer, which sits above this one,
// places its implementation as managed state when the application starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv::permissions {

class PermissionTabs {
 public:
  virtual ~PermissionTabs() = default;
  // The label of the window whose strip holds the tab, or none.
  virtual std::optional<std::string> window_of_tab(const std::string& tab_id) = 0;
  // The tab's address when it shows a web page; none for an unknown tab and for an internal page, a
  // route that does not exist or a failed load.
  virtual std::optional<std::string> tab_web_address(const std::string& tab_id) = 0;
  // Whether the registered window with that label belongs to a private profile (false when unknown).
  virtual bool window_is_private(const std::string& window_label) = 0;
  // Every tab of every window: windows in their order, tabs in strip order.
  virtual std::vector<std::string> tab_ids() = 0;
};

}  // namespace qv::permissions
