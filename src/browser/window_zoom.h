// The window-wide zoom of tab web views (zoom_window, get_zoom) and how it meets the default zoom
// setting.
//
// A window that never zoomed, or whose zoom was reset, holds no level of its own and follows the
// default zoom setting; a press of "in" or "out" gives it a level of its own, computed from the level
// its views show. So with a default of 1.25: "in" gives 1.38, "out" then 1.25, "reset" follows the
// default again, and get_zoom answers the level the views show at every step.
#pragma once

#include <optional>
#include <string_view>

#include "browser/browser_parts.h"
#include "browser/browser_state.h"

namespace qv::browser {

enum class ZoomDirection { In, Out, Reset };
// "in", "out", "reset"; none for any other word.
std::optional<ZoomDirection> zoom_direction_from_word(std::string_view word);

// "in" multiplies by 1.1 and "out" divides by it, clamped to 0.25..5.0 and rounded to two decimals
// (halves away from zero); "reset" gives none: the window follows the default zoom setting again.
std::optional<double> next_zoom(double current, ZoomDirection direction);

// The level the window's tab web views show: the window's own, else the default zoom setting. Any
// thread; takes the settings lock, then the windows lock, one at a time.
double window_zoom(const BrowserParts& parts, std::string_view window_label);

// Changes the window's zoom and answers the level its views now show. The views are zoomed on the
// main thread (inline there, else by a job that is not waited for); the job applies the level the
// window holds when it runs, so jobs of quick presses that run in another order still leave every view
// at the last level. Views that fail to zoom are ignored. Any thread.
double zoom_window(const BrowserParts& parts, std::string_view window_label, ZoomDirection direction);

// Gives every tab web view of the window the level window_zoom answers. Main thread.
void apply_window_zoom(const BrowserParts& parts, std::string_view window_label);

// After the default zoom setting changed: the web views of every window without a level of its own
// take the new default. Main thread.
void apply_default_zoom(const BrowserParts& parts);

}  // namespace qv::browser
