/*
 * Turns a window's inner size and the sizes its chrome reports into one rectangle, and places the
 * window's tab web views on it. The setters clean a reported size, store it in the window's record
 * and then call relayout_window, which reads the record back through content_bounds, so a size has
 * to be stored before the layout runs. The arithmetic stays in fractional doubles until
 * content_rect rounds the edges. Records are shared state, read and written inside
 * state.windows.with, while the views are moved after that call has returned.
 */
#include "browser/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qv::browser {
namespace {

// Rounds halves up (the engine's pixel snapping), saturating to the int range; not-a-number gives 0.
int round_edge(double value) {
  // Not-a-number and out-of-range values are dealt with before the cast, since converting them to
  // int is undefined. Taking the floor of value + 0.5 sends 2.5 to 3 and -2.5 to -2, so halves go
  // up on both sides of zero.
  if (std::isnan(value)) return 0;
  double rounded = std::floor(value + 0.5);
  if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(rounded);
}

template <class Store>
void set_layout_size(platform::Shell& shell, BrowserState& state, std::string_view window_label, double value,
                     Store store) {
  double size = sanitize_layout_size(value);
  // The windows lock is let go before relayout_window, which takes it again to read the size just
  // stored.
  state.windows.with([&](std::vector<BrowserWindow>& windows) { store(window_record(windows, window_label), size); });
  relayout_window(shell, state, window_label);
}

}  // namespace

ContentBounds compute_content_bounds(double width, double height, double scale, const LayoutSizes& sizes) {
  double s = (std::isfinite(scale) && scale > 0.0) ? scale : 1.0;
  ContentBounds bounds;
  bounds.sizes = sizes;
  bounds.scale = s;
  bounds.x = kContentInset;
  bounds.y = sizes.chrome_height + kContentInset;
  // With a width of 1200, a scale of 1 and a panel of 300 this gives 1200 - 300 - 16 = 884. A
  // window of 200 with the same panel would give -116, which the minimum raises to 1.
  bounds.width = std::max(width / s - sizes.panel_width - 2 * kContentInset, kMinimumContentSize);
  bounds.height =
      std::max(height / s - sizes.chrome_height - sizes.find_height - 2 * kContentInset, kMinimumContentSize);
  return bounds;
}

// Example: y 96.5 and height 655.5 put the bottom edge at 752. The top rounds to 97, so the height
// becomes 655; rounding the height by itself would give 656 and push the bottom one pixel too far.
platform::Rect content_rect(const ContentBounds& bounds) {
  int left = round_edge(bounds.x);
  int top = round_edge(bounds.y);
  // In 64 bits, so a saturated edge cannot overflow the subtraction.
  long long right = round_edge(bounds.x + bounds.width);
  long long bottom = round_edge(bounds.y + bounds.height);
  // Edges that round together or cross still give a size of 1. Edges saturated at opposite ends of
  // the int range lie further apart than an int can hold, so the size is capped before the cast.
  auto extent = [](long long from, long long to) {
    long long size = std::max(to - from, 1LL);
    return static_cast<int>(std::min<long long>(size, std::numeric_limits<int>::max()));
  };
  return platform::Rect{left, top, extent(left, right), extent(top, bottom)};
}

int corner_radius_px(double scale) { return round_edge(scale * kCornerRadius); }

double sanitize_layout_size(double value) { return value > 0.0 ? value : 0.0; }

ContentBounds content_bounds(const platform::Window& window, BrowserState& state, std::string_view window_label) {
  platform::Size size = window.inner_size();
  LayoutSizes sizes = state.windows.with([&](std::vector<BrowserWindow>& windows) {
    const auto& record = window_record(windows, window_label);
    // Until the chrome reports its height, the one it had when this window was last open, or else the
    // bars' default height: a restored tab's page loads while the chrome still loads, and sees the
    // viewport it will keep.
    double kept = sanitize_layout_size(window.remembered_chrome_height());
    // A height the chrome has reported wins even when it is 0, because value_or looks at whether
    // the optional is set and not at its value. The remembered height counts only when it is above
    // 0.
    double chrome_height = record.chrome_height.value_or(kept > 0.0 ? kept : kDefaultChromeHeight);
    return LayoutSizes{chrome_height, record.panel_width, record.find_height};
  });
  return compute_content_bounds(size.width, size.height, 1.0, sizes);
}

void apply_content_bounds(platform::ContentView& view, const ContentBounds& bounds) {
  view.set_bounds(content_rect(bounds));
}

void relayout_window(platform::Shell& shell, BrowserState& state, std::string_view window_label) {
  platform::Window* window = shell.window(window_label);
  if (window == nullptr) return;
  ContentBounds bounds = content_bounds(*window, state, window_label);
  // The labels are copied so that the views can be looked up and moved without holding the lock. A
  // label with no web view, as for a tab the chrome draws itself, is skipped below.
  auto labels = state.windows.with([&](std::vector<BrowserWindow>& windows) {
    std::vector<std::string> tab_labels;
    for (const auto& tab : window_record(windows, window_label).tabs) tab_labels.push_back(tab.label);
    return tab_labels;
  });
  for (const auto& label : labels) {
    if (platform::ContentView* view = shell.content_view(label)) apply_content_bounds(*view, bounds);
  }
}

Status set_chrome_height(platform::Shell& shell, BrowserState& state, std::string_view window_label, double height) {
  // The chrome region lies inside its window: a taller one would reach the engine as a size it cannot lay out.
  if (platform::Window* window = shell.window(window_label); window != nullptr) {
    // This test precedes the store, so a refusal leaves both the record and the remembered height
    // alone. Not-a-number compares false here and is stored as 0. Without a native window there is
    // no limit to test: the size still goes into the record, but nothing is laid out or
    // remembered.
    int inner = window->inner_size().height;
    if (height > inner) {
      return error("the chrome height " + Json(height).dump() + " is outside the window (at most " +
                   std::to_string(inner) + ")");
    }
  }
  set_layout_size(shell, state, window_label, height,
                  [](BrowserWindow& record, double size) { record.chrome_height = size; });
  if (platform::Window* window = shell.window(window_label))
    window->remember_chrome_height(sanitize_layout_size(height));
  return ok_status();
}

// The width is not checked against the window; a panel wider than the window leaves the page at
// the minimum width from compute_content_bounds.
void set_panel_width(platform::Shell& shell, BrowserState& state, std::string_view window_label, double width) {
  set_layout_size(shell, state, window_label, width,
                  [](BrowserWindow& record, double size) { record.panel_width = size; });
}

// The find bar takes its height from the bottom of the page, so the page's top edge stays where it
// was.
void set_find_height(platform::Shell& shell, BrowserState& state, std::string_view window_label, double height) {
  set_layout_size(shell, state, window_label, height,
                  [](BrowserWindow& record, double size) { record.find_height = size; });
}

}  // namespace qv::browser
