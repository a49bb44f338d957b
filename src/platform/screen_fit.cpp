/*
 * Fits a window into an area by treating each axis separately.
 */
#include "platform/screen_fit.h"

#include <algorithm>

namespace qv::platform {
namespace {

int fit_span(int wanted, int length, int area_start, int area_length) {
  // The start edge is applied last and wins: length 1500 in 0..1400 gives -100, then 0.
  return std::max(std::min(wanted, area_start + area_length - length), area_start);
}

}  // namespace

ScreenPoint fit_window_in(ScreenPoint wanted, Size size, const ScreenArea& area) {
  return {fit_span(wanted.x, size.width, area.x, area.width), fit_span(wanted.y, size.height, area.y, area.height)};
}

}  // namespace qv::platform
