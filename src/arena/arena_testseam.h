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
