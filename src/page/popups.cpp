/*
 * Routes a page's wish for a new window either to a real browser window or to the opener's chrome.
 * on_new_window settles the size and the log line in the hook and leaves the rest to a worker,
 * where open_requested_popup picks the route by whether a size is present. Links taken over
 * elsewhere enter through spawn_link_open_task and share the chrome route. The window route waits
 * for a main-thread job, so it would block itself if run there.
 */
#include "page/popups.h"

#include <algorithm>
#include <cmath>

#include "browser/browser_state.h"
#include "browser/main_thread.h"
#include "browser/windows.h"
#include "store/history.h"
#include "store/store.h"
#include "util/json.h"
#include "util/log.h"
#include "util/text.h"

namespace qv::page {
namespace {

struct Bounds {
  double lowest;
  double highest;
};
constexpr Bounds kWidth{240, 1440};
constexpr Bounds kHeight{160, 1080};

int clamp_dimension(std::optional<double> asked, Bounds bounds) {
  // Tested before the clamp: plus infinity would otherwise end at the upper bound, and NaN, which
  // compares false with both bounds, would reach lround.
  if (!asked || !std::isfinite(*asked)) return static_cast<int>(bounds.lowest);
  // Clamped first, so lround gets a value that fits; 1e300 would not. Halves round away from zero:
  // 700.5 gives 701.
  return static_cast<int>(std::lround(std::min(std::max(*asked, bounds.lowest), bounds.highest)));
}

struct OpenerWindow {
  browser::SessionId session;
  browser::ProfileId profile;
  std::uint64_t number;
};

Result<OpenerWindow> opener_window(browser::BrowserState& state, const std::string& window_label) {
  // The values are copied out, so they stay usable if the window is unregistered afterwards.
  return state.window_manager.with([&](browser::WindowManager& manager) -> Result<OpenerWindow> {
    for (const auto& window : manager.registered) {
      if (window.label == window_label) return OpenerWindow{window.session, window.profile, window.number};
    }
    return error("the window manager has no profile yet");
  });
}

void emit_popup_requested(platform::Shell& shell, const std::string& window_label, const std::string& url,
                          std::optional<std::uint64_t> predecessor_visit) {
  Json payload = Json::object();
  payload["url"] = url;
  payload["predecessorVisitId"] = json_or_null(predecessor_visit);
  shell.emit_to(window_label, "popup-requested", payload);
}

Status open_popup_window(const PopupRequest& request, platform::Size size) {
  platform::Shell& shell = *request.opener.shell;
  auto opener = opener_window(*request.opener.browser, request.opener.window_label);
  if (!opener) return error(opener.error());
  browser::OpenWindowRequest window{
      .session = opener->session,
      .profile = opener->profile,
      .opener = browser::WindowOpener{request.opener.tab_label, opener->number},
      .minimal_chrome = true,
      .kind = browser::WindowKind::Popup,
      .size = size,
  };
  browser::RestorableTab tab;
  tab.url = request.url;
  tab.active = true;
  auto label = browser::open_browser_window(parts_of(request.opener).window_parts(), window, {tab});
  if (!label) return error(label.error());
  // The size already went with the open request and is set once more on the window itself. The
  // window is looked up by its label inside the job, since it may have closed in between. The
  // outcome is not used: the popup counts as opened whatever the resize does.
  browser::run_on_main_and_wait(shell, [&shell, label = *label, size] {
    // A window gone already, or one that cannot take the size, stays as it is.
    if (platform::Window* opened = shell.window(label)) (void)opened->set_size(size);
    return true;
  });
  return ok_status();
}

}  // namespace

platform::Size clamp_popup_size(std::optional<double> width, std::optional<double> height) {
  return platform::Size{clamp_dimension(width, kWidth), clamp_dimension(height, kHeight)};
}

void on_new_window(const TabHookContext& context, const platform::NewWindowRequest& request) {
  // Holds its own copies of the context and the address, because the worker may run after the
  // hook's arguments are gone.
  PopupRequest popup{context, request.url, std::nullopt};
  if (request.has_size()) popup.size = clamp_popup_size(request.width, request.height);
  log_page_address(*context.browser, context.window_label, popup.size ? "[POPUP] window" : "[POPUP] tab", request.url);
  context.shell->workers().post([popup = std::move(popup)] { open_requested_popup(popup); });
}

void open_requested_popup(const PopupRequest& request) {
  platform::Shell& shell = *request.opener.shell;
  if (request.size) {
    if (auto opened = open_popup_window(request, *request.size); !opened) {
      // Like the "[POPUP]" line, the failure shows the address without its query or sign-in parts.
      log_line("quorvane: could not open a popup for `" + address_for_log(request.url) + "`: " + opened.error());
    }
    // A sized request ends here even after a failure; it is not turned into a tab instead.
    return;
  }
  // Read on the worker just before the event goes out, which keeps store access out of the hook.
  auto visit = store::latest_visit_of_tab(*request.opener.store, request.opener.tab_label);
  emit_popup_requested(shell, request.opener.window_label, request.url, visit);
}

void spawn_link_open_task(platform::Shell& shell, std::string window_label, std::string url,
                          std::optional<std::uint64_t> predecessor_visit) {
  // The texts move into the job because it outlives this call; the shell is only referenced and
  // must outlive the job.
  shell.workers().post([&shell, window_label = std::move(window_label), url = std::move(url), predecessor_visit] {
    emit_popup_requested(shell, window_label, url, predecessor_visit);
  });
}

}  // namespace qv::page
