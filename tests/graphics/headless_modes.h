// The headless display's mode list for the 3-D back-end tests.
#pragma once

#include <utility>
#include <vector>

#include "platform/display.h"

// The display offers 5:6:5 modes only, so that the frames read back are
// 5:6:5 (the device cannot be asked for one 16-bit layout over the other).
inline void offer565modes() {
  std::vector<plat::DisplayModeDesc> modes;
  for (auto [w, h] : {std::pair{640, 480}, std::pair{800, 600}}) {
    plat::DisplayModeDesc m;
    m.width = w;
    m.height = h;
    m.bpp = 16;
    m.depth = 16;
    modes.push_back(m);
  }
  plat::headless_display_modes(modes);
}
