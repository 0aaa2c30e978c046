// Tests only: what the arena presentation's stand-ins (arena_standin.cpp,
// replay_standin.cpp, intro_standin.cpp) were asked and the state they keep,
// and the few setters tests use to arrange a scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arena/arena.h"

// Recorded calls of the arena and replay stand-ins, oldest first, e.g.
// "PMSetGloveState 0x... 1 2" or "RPAllocRing 80000 65536".
std::vector<std::string>& arenacalls();
// Recorded calls of the intro and movie stand-in, e.g. "MOVPlay 353 1 3 -1 -1".
std::vector<std::string>& introcalls();

// The scene configuration last built, and whether the scene is up.
const SceneConfig& RMSceneConfig();
bool RMSceneUp();
// Sets the camera heading that CAMGetHeading returns.
void CAMSetHeading(float radians);
// Frames presented so far.
int32_t SCNFramesPresented();

// Sets or clears the playback flag that RPInPlayback returns.
void RPSetPlayback(bool on);
// Events recorded since RPInit and the bytes of the last one.
int32_t RPRecordedEvents();
std::vector<uint8_t> RPLastEvent();

// The registered blocks: their total size, a copy of them in registration
// order, and a restore of such a copy (the hooks run after it). The restore
// answers 1, or 0 with nothing changed when the size differs or a hook
// refuses the restored state.
int32_t RPRegisteredBytes();
int32_t RPRegisteredBlocks();
std::vector<uint8_t> RPSnapshotState();
int32_t RPRestoreState(const std::vector<uint8_t>& image);

// What the placement calls left: the sitter pose, the puck and the nets.
const std::vector<float>& PMSitterPose();
struct ArenaPlaced {
  float x, y, z;
  float ox, oy, oz;  // the puck's tracking offset
  int16_t angle;     // a net's heading
};
const ArenaPlaced& RMPuckPlaced();
const ArenaPlaced& ARENANetPlaced(int32_t net);
