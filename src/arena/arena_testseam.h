// Tests only: what the arena presentation (arena_standin.cpp, pmmodels.cpp,
// replay.cpp, replaymenu_standin.cpp) were asked and the state they keep,
// and the few setters tests use to arrange a scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arena/arena.h"

// Recorded calls of the arena and replay stand-ins, oldest first, e.g.
// "PMSetGloveState 0x... 1 2" or "RPAllocRing 80000".
std::vector<std::string>& arenacalls();

// Whether the scene's player models are up.
bool RMSceneUp();
// Sets the camera heading that CAMGetHeading returns.
void CAMSetHeading(float radians);

// Sets or clears the playback flag that RPInPlayback returns, without a
// ring or a live copy (tests of the parts that test the flag). The real
// switch is RPSetPlayback (int32_t); a bool argument is refused so that no
// test reaches it by mistake.
void RPForcePlayback(bool on);
void RPSetPlayback(bool on) = delete;
// Events recorded since RPInit and the bytes of the last one.
int32_t RPRecordedEvents();
std::vector<uint8_t> RPLastEvent();

// The ring and its keyframe table as they stand.
struct RPKeySlot {
  int32_t position;  // offset of the keyframe event in the ring
  int32_t time;
};
struct RPRingView {
  const uint8_t* ring;
  int32_t size;
  int32_t writeposition;
  int32_t oldest;
  int32_t count;
  const RPKeySlot* slots;  // 10
  int32_t lastevent;       // time of the last written event
  int32_t nextkeyframe;
  bool restarted;
};
RPRingView RPRing();
// The ring's writers, called directly by the ring tests.
void RPRingWrite(int32_t length, const uint8_t* data, int32_t headeronly);
void RPWriteEvent(uint8_t* event);
void RPWriteKeyframe();
// The player's steps.
int32_t RPReadInput(uint8_t* event);
int32_t RPRestoreAt(int32_t t);
int32_t RPSkipToKeyframe();
// The remainder of timer ticks RPUpdateTarget carries at normal speed.
int32_t RPCarriedTicks();
void RPSetSpeed(int32_t speed);
void RPSetPlaybackTime(int32_t t);
// Called with the animation clock after every tick recorded live and every
// keyframe written, and in playback after every tick re-run (fed or
// seeked) and every keyframe restored behind the end of a stretch; null
// turns it off.
using RPTickObserver = void (*)(int32_t clock, bool playback);
void RPSetTickObserver(RPTickObserver observer);

// The registered blocks: their total size, a copy of them in registration
// order, and a restore of such a copy (the hooks run after it). The restore
// answers 1, or 0 with nothing changed when the size differs or a hook
// refuses the restored state.
int32_t RPRegisteredBytes();
int32_t RPRegisteredBlocks();
std::vector<uint8_t> RPSnapshotState();
int32_t RPRestoreState(const std::vector<uint8_t>& image);

// What the placement calls left: the sitter pose and the nets.
const std::vector<float>& PMSitterPose();
struct ArenaPlaced {
  float x, y, z;
  float ox, oy, oz;  // the puck's tracking offset
  int16_t angle;     // a net's heading
};
const ArenaPlaced& ARENANetPlaced(int32_t net);
