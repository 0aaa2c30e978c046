// Tests only: the replay menu's strip and clock box shown without a match
// in playback, so that a test can look at how they are drawn.
#pragma once

#include <cstdint>

// Builds the strip and the clock box over the given shape file (the menu's
// "REPLAY.FSH", remapped into the render range as the menu remaps it; the
// menu owns the block from now on) and shows them as the home menu with the
// exit button in focus: camera mode (2-9) and the first target in the
// labels, the clock from the match state. No camera, process or playback
// changes.
void RPMShowStrip(uint8_t* shapes, int32_t mode);
// Takes the strip and clock box down again and frees the shape file.
void RPMHideStrip();
