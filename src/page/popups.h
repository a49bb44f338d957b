// New windows a page asks for. The engine never opens one of its own: a request with a window size
// becomes a browser window of kind Popup in the opener's session and profile, sized within fixed
// bounds; every other request, and every link the content script took over, becomes a tab of the
// opener's window through the chrome's "popup-requested".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "page/navigation_policy.h"
#include "platform/content_view.h"
#include "platform/shell.h"
#include "platform/window.h"

namespace qv::page {

// The size of a popup window: width within 240..1440 and height within 160..1080; a dimension the page
// did not give, or that is not a finite number, is the lower bound.
//   (100, 5000) -> 240 x 1080
platform::Size clamp_popup_size(std::optional<double> width, std::optional<double> height);

struct PopupRequest {
  TabHookContext opener;
  std::string url;
  std::optional<platform::Size> size;  // clamped; none: the page asked for no size
};

// The new-window hook: one "[POPUP] {} {}" line ("window" or "tab", and the address as the log may show
// it; none from a private window) and one task that opens the popup. Main thread; never waits.
void on_new_window(const TabHookContext& context, const platform::NewWindowRequest& request);

// The task: a sized request opens a Popup window with one tab at the address and gives it the size;
// an unsized one emits "popup-requested" to the opener's window with the opener tab's newest visit.
// A popup that cannot be opened is one stderr line. Any thread but the main one.
void open_requested_popup(const PopupRequest& request);

// Emits "popup-requested" {url, predecessorVisitId} to the window from a worker; a failure reaches no one.
void spawn_link_open_task(platform::Shell& shell, std::string window_label, std::string url,
                          std::optional<std::uint64_t> predecessor_visit);

}  // namespace qv::page
