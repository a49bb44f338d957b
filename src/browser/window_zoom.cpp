/*
 * Keeps an optional zoom level in each window's record and pushes the resulting level into the
 * native tab views as a second step. zoom_window writes the record through next_zoom, then has
 * apply_window_zoom read it back on the main thread; apply_default_zoom serves the windows that
 * hold no level. The default is fetched before the windows state is entered, and tab labels are
 * copied out of it, so neither the settings nor the shell is called while that state is held.
 */
#include "browser/window_zoom.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "store/settings.h"

namespace qv::browser {
namespace {

constexpr double kZoomStep = 1.1;
constexpr double kLeastZoom = 0.25;
constexpr double kGreatestZoom = 5.0;

void zoom_views(platform::Shell& shell, const std::vector<std::string>& view_labels, double zoom) {
  for (const auto& label : view_labels) {
    // A label without a view is skipped, so one such tab does not keep the others from being
    // zoomed.
    if (platform::ContentView* view = shell.content_view(label)) view->set_zoom(zoom);
  }
}

std::vector<std::string> view_labels_of(const BrowserWindow& record) {
  std::vector<std::string> labels;
  labels.reserve(record.tabs.size());
  for (const auto& tab : record.tabs) labels.push_back(tab.label);
  return labels;
}

}  // namespace

std::optional<ZoomDirection> zoom_direction_from_word(std::string_view word) {
  if (word == "in") return ZoomDirection::In;
  if (word == "out") return ZoomDirection::Out;
  if (word == "reset") return ZoomDirection::Reset;
  return std::nullopt;
}

std::optional<double> next_zoom(double current, ZoomDirection direction) {
  if (direction == ZoomDirection::Reset) return std::nullopt;
  double zoom = direction == ZoomDirection::In ? current * kZoomStep : current / kZoomStep;
  // Clamping comes before rounding; both bounds have two decimals, so rounding cannot leave the
  // range. "in" from 4.8 gives 5.28, held at 5.0; "out" from 0.26 gives about 0.236, raised to
  // 0.25.
  zoom = std::clamp(zoom, kLeastZoom, kGreatestZoom);
  return std::round(zoom * 100.0) / 100.0;
}

double window_zoom(const BrowserParts& parts, std::string_view window_label) {
  const double default_zoom = store::store_default_zoom(parts.store);
  return parts.state.windows.with([&](std::vector<BrowserWindow>& windows) {
    return window_record(windows, window_label).zoom.value_or(default_zoom);
  });
}

double zoom_window(const BrowserParts& parts, std::string_view window_label, ZoomDirection direction) {
  const double default_zoom = store::store_default_zoom(parts.store);
  double zoom = parts.state.windows.with([&](std::vector<BrowserWindow>& windows) {
    auto& record = window_record(windows, window_label);
    // A reset empties the level here, and the return below then answers the default. A first press
    // starts from the default: 1.0 becomes 1.1, then 1.21, then 1.33.
    record.zoom = next_zoom(record.zoom.value_or(default_zoom), direction);
    return record.zoom.value_or(default_zoom);
  });
  platform::Shell& shell = parts.shell;
  if (shell.is_main_thread()) {
    apply_window_zoom(parts, window_label);
  } else {
    // Not the level computed above: an older press's job may run after a newer one's.
    shell.run_on_main([parts, label = std::string(window_label)] { apply_window_zoom(parts, label); });
  }
  return zoom;
}

void apply_window_zoom(const BrowserParts& parts, std::string_view window_label) {
  const double default_zoom = store::store_default_zoom(parts.store);
  struct Plan {
    double zoom;
    std::vector<std::string> view_labels;
  };
  // A window closed before a job of its last press ran has no record left, and gets none back.
  auto plan = parts.state.windows.with([&](std::vector<BrowserWindow>& windows) -> std::optional<Plan> {
    for (const auto& record : windows) {
      if (record.label == window_label) return Plan{record.zoom.value_or(default_zoom), view_labels_of(record)};
    }
    return std::nullopt;
  });
  if (plan) zoom_views(parts.shell, plan->view_labels, plan->zoom);
}

void apply_default_zoom(const BrowserParts& parts) {
  const double default_zoom = store::store_default_zoom(parts.store);
  auto view_labels = parts.state.windows.with([](std::vector<BrowserWindow>& windows) {
    std::vector<std::string> labels;
    for (const auto& record : windows) {
      // A level of its own is kept even when it happens to equal the old default.
      if (record.zoom) continue;
      auto of_window = view_labels_of(record);
      labels.insert(labels.end(), of_window.begin(), of_window.end());
    }
    return labels;
  });
  zoom_views(parts.shell, view_labels, default_zoom);
}

}  // namespace qv::browser
