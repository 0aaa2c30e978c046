// The named shots a view can be pinned to in place of its camera: the match
// runner's --shot picks one for the main view, tests pick them to arrange a
// scene. A fixed shot stands at a point of its own, or follows the puck
// along some axes, and aims at the puck: "broadcast", "behind-minus-net",
// "behind-plus-net", "bench-low", "glass-plus-x", "rafters", "inset" (the
// close shot of the 150 x 100 inset views), and "scoreboard", which aims at
// the scoreboard's camera target instead of the puck. The shot "camera" gives the
// view back to its camera as the game drives it; "cam2" ... "cam9" also
// select game camera mode 2-9 on the puck at the view's first frame.
// Lives in camshots.cpp.
#pragma once

#include <cstdint>

// Fixed shots and camera shots together.
int32_t CAMShotCount();
// The shot's name, null outside 0..count-1.
const char* CAMShotName(int32_t shot);
// The shot of that name, -1 when none.
int32_t CAMFindShot(const char* name);
// The camera slot (0-3) shows the shot from now on; 0 for a bad slot or
// shot (nothing changes); the choice outlasts CAMInit. The arena's reset
// gives every slot back to its camera (the shot "camera").
int32_t CAMSetShot(int32_t slot, int32_t shot);
// The slot's camera stands at the point (aimed as its shot aims) until a
// null point gives it back to its shot; 0 for a bad slot.
int32_t CAMSetFixed(int32_t slot, const float* position);

// For the camera slots: the view of a slot pinned to a fixed shot (true),
// false when the slot shows its camera; the camera mode a camera shot pins
// the slot to (-1 none); back to the reset's shots.
bool CAMShotView(int32_t slot, float* position, float* pitch, float* heading, float* fifth, float* fov);
int32_t CAMShotMode(int32_t slot);
// Whether the slot's view stands at a fixed shot or point (not its camera).
bool CAMShotPinned(int32_t slot);
void CAMShotsResetState();
