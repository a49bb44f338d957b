// Where a window goes on the screen so that a person can reach all of it.
#pragma once

#include "platform/window.h"

namespace qv::platform {

// A part of the screen, in the desktop's logical pixels: a monitor less the desktop's panels.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The corner nearest to `wanted` at which a window of `size` lies wholly inside `area`. A window wider
// or taller than the area starts at its left or top edge, so its title bar and the start of its strip
// stay in reach. In an area 1400 wide, a window 1100 wide wanted at x = 1200 goes to x = 300.
ScreenPoint fit_window_in(ScreenPoint wanted, Size size, const ScreenArea& area);

}  // namespace qv::platform
