/*
 * Checks how a wanted window position is corrected so that the window lies within a screen area,
 * with each axis handled on its own.
 */
#include "platform/screen_fit.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

TEST(FitWindowIn, MovesAWindowPastAnEdgeBackWhollyOntoTheArea) {
  struct Case {
    const char* name;
    ScreenPoint wanted;
    Size size;
    ScreenArea area;
    ScreenPoint placed;
  };
  const Case cases[] = {
      {"fits where wanted", {100, 200}, {1100, 720}, {0, 0, 2300, 1500}, {100, 200}},
      {"past the right edge", {1900, 300}, {1100, 720}, {0, 0, 2300, 1500}, {1200, 300}},
      {"past the bottom edge", {100, 1200}, {1100, 720}, {0, 0, 2300, 1500}, {100, 780}},
      {"past both", {2250, 1450}, {1100, 720}, {0, 0, 2300, 1500}, {1200, 780}},
      {"left of and above an area below a top panel", {-50, -20}, {1100, 720}, {0, 30, 2300, 1470}, {0, 30}},
      {"a second monitor's area", {3900, 100}, {1100, 720}, {2300, 0, 1920, 1080}, {3120, 100}},
      {"wider and taller than the area: its start edges", {500, 400}, {1100, 720}, {0, 24, 1024, 600}, {0, 24}},
  };
  for (const auto& c : cases) {
    // Past the right edge, 1900 + 1100 exceeds 2300, so x becomes 2300 - 1100 = 1200. On the
    // second monitor the area's own start counts: 2300 + 1920 - 1100 = 3120. When the window is
    // larger than the area, the start edge wins.
    EXPECT_EQ(fit_window_in(c.wanted, c.size, c.area), c.placed) << c.name;
  }
}

}  // namespace
}  // namespace qv::platform
