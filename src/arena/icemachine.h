// The ice-resurfacing machine: between periods it comes in through the
// resurfacer gate (doors 6 and 7) and drives laps of the rink along a path
// of segments taken from the track model, turning one way only, its roller
// texture cycling through three pictures. It is a scene object of type 4;
// the cameras may aim at its camera point.
//
// Content ("arena.viv"): the model "frostel" or "frostel2" and the shape
// file of the same name (parts "stuff" and "shadow", the roller material
// "TR00", the roller pictures "TR01".."TR03"); the track "frotrack" whose
// part "frospath" lists the path segments as faces (first vertex the
// start, second the end). Segments 0 and 1 bring the machine in; the laps
// run from segment 2 to n - 2 (segment n - 1 is never driven), the end of
// segment n - 2 being the start of segment 2. A track of fewer than 5
// segments makes no machine.
//
// ARENAResurfacerStart and ARENAResurfacerFree (arena/present.h) are the
// game flow's names for ICEMInit and ICEMFree. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/object.h"

inline constexpr int32_t ICEM_MINSEGMENTS = 5;
inline constexpr int32_t ICEM_MAXSEGMENTS = 256;
inline constexpr int32_t ICEM_LAPSTART = 2;
inline constexpr int32_t ICEM_TURNTICKS = 720;  // timer ticks for a full turn
inline constexpr float ICEM_SPEED = 3.0f;       // units a timer tick
inline constexpr int32_t ICEM_MINTICKS = 2;     // the least a move covers
inline constexpr float ICEM_CAMERAHEIGHT = 300.0f;
inline constexpr int32_t ICEM_GATEDOORS[2] = {7, 6};
inline constexpr int32_t ICEM_ROLLERS = 3;

struct IceMachineState {
  int32_t active = 0;
  int32_t backend = 0;
  OriHeader* model = nullptr;
  uint8_t* shapes = nullptr;
  OriInstance* instance = nullptr;
  int32_t object = -1;
  int32_t stuff = -1, shadow = -1;
  int32_t stuffcount = 0;
  const int32_t* stufflist = nullptr;
  int32_t roller = -1;
  uint8_t* rollers[ICEM_ROLLERS] = {};
  int32_t nextroller = 0;
  OriHeader* track = nullptr;
  int32_t segments = 0;
  float starts[ICEM_MAXSEGMENTS][2] = {};  // x, z of each segment's start
  float ends[ICEM_MAXSEGMENTS][2] = {};
  int32_t segment = 0;
  float position[3] = {};
  float target[3] = {};
  int32_t heading = 0;
  int32_t targetheading = 0;
  int32_t lasttime = 0;
  float camerapoint[3] = {};
  int32_t arenapage = -1;  // the arena's texture page, when it has one
  int32_t snaps = 0;       // times a step brought it no nearer (tests)
};
extern IceMachineState icemachine;

void ICEMSetArenaPage(int32_t page);
void ICEMInit(int32_t now);
void ICEMFree();
void ICEMUpdate(int32_t now);
int32_t ICEMDepth(void* instance);
void ICEMDraw(void* instance);
// The heading from a point to a target (16-bit turns), -0x8000 as +0x8000.
int32_t ICEMHeadingTo(float x, float z, float tx, float tz);
void ICEMResetState();
