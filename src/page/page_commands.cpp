/*
 * Both commands take one path: from the tab's id to its window, to the label of its web view, and
 * to the view itself, with the first step that fails supplying the error. The last step runs on
 * the main thread while the caller waits for its result.
 */
#include "page/page_commands.h"

#include <functional>
#include <string>

#include "browser/browser_state.h"
#include "browser/main_thread.h"

namespace qv::page {
namespace {

// Runs `work` on the content web view of `tab_id` on the main thread; `no_view` when the tab has none.
Status with_tab_view(const browser::BrowserParts& parts, std::string_view tab_id, std::string_view no_view,
                     std::function<Status(platform::ContentView&)> work) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto window = browser::window_of_tab(state, tab_id);
  if (!window) return error(window.error());
  auto label = browser::tab_webview_of(state, *window, tab_id);
  if (!label) return error(label.error());
  // `work` is captured by reference, so this call must not return while the task could still run.
  // The view is looked up by its label inside the task, as it may have closed since the label was
  // read.
  auto done =
      browser::run_on_main_and_wait(shell, [&shell, label = *label, no_view = std::string(no_view), &work]() -> Status {
        platform::ContentView* view = shell.content_view(label);
        if (view == nullptr) return error(no_view);
        return work(*view);
      });
  // Two results are nested here: the outer one says whether the task ran at all, the inner one is
  // the status of `work`.
  if (!done) return error("the program is closing");
  return *done;
}

}  // namespace

Status toggle_devtools(const browser::BrowserParts& parts, std::string_view tab_id) {
  return with_tab_view(parts, tab_id, "this page has nothing to inspect", [](platform::ContentView& view) {
    view.toggle_inspector();
    return ok_status();
  });
}

Status print_tab(const browser::BrowserParts& parts, std::string_view tab_id) {
  return with_tab_view(parts, tab_id, "this page cannot be printed",
                       [](platform::ContentView& view) { return view.print(); });
}

}  // namespace qv::page
