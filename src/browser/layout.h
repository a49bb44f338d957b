// Where a window's tab web views lie: below the chrome, left of the side panel, above the find bar,
// inset by the frame gap on every side, so the page sits inside the frame the chrome draws around it.
//
// Sizes the chrome reports are CSS pixels, kept as fractional logical pixels. A web view can only be
// placed on whole logical pixels, and the chrome's engine paints its frame with each edge rounded to
// the nearest whole pixel (halves up). So the page's rectangle is made the same way: each of its four
// edges is rounded on its own (never the width or height), and page and frame line up whatever the
// fractions are.
#pragma once

#include <string_view>

#include "browser/browser_state.h"
#include "platform/content_view.h"
#include "platform/shell.h"
#include "platform/window.h"

namespace qv::browser {

inline constexpr double kContentInset = 8.0;        // logical pixels on every side
inline constexpr double kMinimumContentSize = 1.0;  // logical pixels
inline constexpr double kCornerRadius = 10.0;       // logical pixels
// The height of the chrome's bars as a new window draws them: the tab strip (40) and the toolbar (48),
// the bookmark bar hidden. A window whose chrome has not reported its height yet, and that kept none
// from an earlier run, places its tabs with it.
inline constexpr double kDefaultChromeHeight = 88.0;  // logical pixels

struct LayoutSizes {
  double chrome_height = 0.0;
  double panel_width = 0.0;
  double find_height = 0.0;
};

// The content area of a window, in logical pixels (fractions kept).
struct ContentBounds {
  double x = 0.0;
  double y = 0.0;
  double width = kMinimumContentSize;
  double height = kMinimumContentSize;
  LayoutSizes sizes;
  double scale = 1.0;  // device pixels per logical pixel
};

// The content area of a window whose inner size is `width` x `height` device pixels at `scale`:
// x 8, y chrome + 8, width W/s - panel - 16, height H/s - chrome - find - 16, each at least 1.
// A scale that is not a positive finite number counts as 1.
ContentBounds compute_content_bounds(double width, double height, double scale, const LayoutSizes& sizes);

// The whole-pixel rectangle a web view takes for `bounds`: each edge rounded to the nearest logical
// pixel, halves up (see above); width and height at least 1. Values beyond the int range saturate.
platform::Rect content_rect(const ContentBounds& bounds);

// The corner radius in device pixels, round(scale x 10), for a backend that clips in device pixels.
int corner_radius_px(double scale);

// Stores the larger of `value` and 0 (not-a-number counts as 0).
double sanitize_layout_size(double value);

// The content area of the native window `window`, labelled `window_label`, from its inner size and
// the layout sizes of its record. The shell reports inner sizes in logical pixels, so the scale is 1.
ContentBounds content_bounds(const platform::Window& window, BrowserState& state, std::string_view window_label);

// Places one web view on the content area. The backend rounds the view's corners itself.
void apply_content_bounds(platform::ContentView& view, const ContentBounds& bounds);

// Places every tab web view of the window, hidden ones too; nothing when the window is gone. Main thread.
void relayout_window(platform::Shell& shell, BrowserState& state, std::string_view window_label);

// The layout commands: store the size the chrome reports for the window and lay it out again. Main thread.
// A chrome height taller than the window's inner height is refused and changes nothing.
Status set_chrome_height(platform::Shell& shell, BrowserState& state, std::string_view window_label, double height);
void set_panel_width(platform::Shell& shell, BrowserState& state, std::string_view window_label, double width);
void set_find_height(platform::Shell& shell, BrowserState& state, std::string_view window_label, double height);

}  // namespace qv::browser
