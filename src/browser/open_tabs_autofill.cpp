#include "browser/open_tabs_autofill.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "browser/browser_state.h"
#include "browser/tab_view.h"
#include "store/open_tabs_autofill.h"

namespace qv::browser {

void apply_autofill_to_open_tabs(platform::Shell& shell, bool enabled) {
  auto& state = shell.state<BrowserState>();
  // Under the windows lock: every tab's label, and the windows whose tabs had detected fields to drop.
  std::vector<std::string> tab_labels;
  std::set<std::string> windows_with_cleared_fields;
  state.windows.with([&](std::vector<BrowserWindow>& windows) {
    for (auto& window : windows) {
      for (auto& tab : window.tabs) {
        tab_labels.push_back(tab.label);
        if (!tab.autofill.empty()) {
          tab.autofill.clear();
          windows_with_cleared_fields.insert(window.label);
        }
      }
    }
  });
  const std::string script = std::string("window.__quorvaneSetAutofill && window.__quorvaneSetAutofill(") +
                             (enabled ? "true" : "false") + ")";
  for (const auto& label : tab_labels) {
    // A discarded tab has no web view and gets no script; a failure reaches no one.
    if (platform::ContentView* view = shell.content_view(label))
      view->evaluate_in_page_scripts(script, [](Result<Json>) {});
  }
  for (const auto& window_label : windows_with_cleared_fields) emit_tabs_changed(shell, state, window_label);
}

void place_open_tabs_autofill(platform::Shell& shell) {
  shell.manage(std::make_shared<store::OpenTabsAutofill>(store::OpenTabsAutofill{apply_autofill_to_open_tabs}));
}

}  // namespace qv::browser
