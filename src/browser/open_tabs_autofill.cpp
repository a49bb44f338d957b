#include "browser/open_tabs_autofill.h"

#include <optional>
#include <string>
#include <vector>

#include "browser/tab_view.h"

namespace qv::browser {

void apply_autofill_to_open_tabs(platform::Shell& shell, BrowserState& state, bool enabled) {
  std::vector<std::string> tab_labels;
  state.windows.with([&](std::vector<BrowserWindow>& windows) {
    for (const auto& window : windows) {
      for (const auto& tab : window.tabs) tab_labels.push_back(tab.label);
    }
  });
  const std::string script = std::string("window.__quorvaneSetAutofill && window.__quorvaneSetAutofill(") +
                             (enabled ? "true" : "false") + ")";
  for (const auto& label : tab_labels) {
    // A discarded tab has no web view and gets no script; a failure reaches no one.
    if (platform::ContentView* view = shell.content_view(label))
      view->evaluate_in_page_scripts(script, [](Result<Json>) {});
    // Each tab whose detected fields are dropped is announced on its own, to the window holding it now.
    auto emptied_in = state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<std::string> {
      for (auto& window : windows) {
        for (auto& tab : window.tabs) {
          if (tab.label != label) continue;
          if (tab.autofill.empty()) return std::nullopt;
          tab.autofill.clear();
          return window.label;
        }
      }
      return std::nullopt;
    });
    if (emptied_in) emit_tabs_changed(shell, state, *emptied_in);
  }
}

}  // namespace qv::browser
