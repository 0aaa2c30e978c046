// Drawing and presenting a frame of the match (SCNDrawFrame, SCNPresentFrame
// and SCNFrameHook are declared in arena/arena.h): for every open view the
// camera is set up and the arena passes, the depth-sorted scene objects,
// the shadows and the scoreboard are drawn in an order that depends on where
// the camera stands; a back end draws only the first open view.
//
// A headless match draws nothing unless frames are asked for
// (scndrawframes), so that whole-match tests stay fast; drawing never
// changes the match. A scripted headless run may switch the frames off
// for stretches nobody sees (plat::display_scene_frames).
//
// Main thread only.
#pragma once

#include <cstdint>

// The camera of the view being drawn: what the arena passes, the player
// models and the projection read.
struct SceneCamera {
  float position[3] = {};
  float pitch = 0.0f, heading = 0.0f;  // radians
  float fifth = 0.0f;                  // passed to the camera, not read here
  float fov = 0.0f;                    // radians, the half-angle the projection takes
  float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};      // world to camera (row vector times matrix)
  float transposed[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // camera to world
};
extern SceneCamera scenecamera;

// The rink box of the scene objects and the camera height and rink
// half-width that decide the order of passes.
inline constexpr float kRinkHalfWidth = 2040.0f;
inline constexpr float kRinkHalfLength = 4800.0f;
inline constexpr float kScoreboardHeight = 680.0f;

// Nonzero: SCNDrawFrame draws and SCNPresentFrame presents. 0 by default.
extern int32_t scndrawframes;

// Elapsed timer ticks between two drawn frames (wrap-safe); the first
// frame after a set-up (last = -1) counts as one tick; never negative.
int32_t SCNElapsed(int32_t now, int32_t last);

// Called after every frame presented while frames are drawn, with the count
// of frames presented (the match runner writes frames out); null for none.
using SCNFrameObserver = void (*)(int32_t frame);
void SCNSetFrameObserver(SCNFrameObserver observer);

// Frames presented so far in this run.
int32_t SCNFramesPresented();

// Back to the state before any match (the arena's reset calls it).
void SCNResetState();

// ---- time per pass -----------------------------------------------------------------

// The passes a drawn and presented frame's time is split into: the camera,
// projection and sort of the scene (setup); the ice through the floor
// mapper, with the clearing of the view (ice); the painted lines and edges
// of the rink and boards (lines); the crowd and the roof (crowd); the boards,
// benches, lamps and nets (boards); the faces drawn by remapping what lies
// behind them, the glass above all (glass); the scene's objects and the
// players' shadows (players); the puck and its shadow (puck); the
// scoreboard (scoreboard); the name plate, arrows and the extra views'
// overlay (overlays); the display manager's present, overlays composed and
// the 8-bit view converted to the screen (present); the arena's and the
// particles' frame update (update).
enum SCNPass : int32_t {
  SCNP_SETUP,
  SCNP_ICE,
  SCNP_LINES,
  SCNP_CROWD,
  SCNP_BOARDS,
  SCNP_GLASS,
  SCNP_PLAYERS,
  SCNP_PUCK,
  SCNP_SCOREBOARD,
  SCNP_OVERLAYS,
  SCNP_PRESENT,
  SCNP_UPDATE,
  SCNP_COUNT
};

// The name of a pass ("ice", ...); "?" out of range.
const char* SCNPassName(int32_t pass);

// Nanoseconds spent in each pass, not counting the passes it entered (the
// sum over the passes is the time inside them), and how often each was
// entered. Filled by the frames drawn while it is handed in.
struct SCNPassTimes {
  int64_t ns[SCNP_COUNT] = {};
  int64_t entered[SCNP_COUNT] = {};
};

// The record the passes add to (the frame benchmark hands one in); null, the
// default and after a reset, times nothing: a pass then costs one pointer
// test, and nothing is ever allocated.
void SCNSetPassTimes(SCNPassTimes* times);
extern SCNPassTimes* scnpasstimes;

// The clock the passes are read from, in nanoseconds: the steady clock, or
// the one handed in (tests pin the times with their own); null gives the
// steady clock back.
using SCNPassClock = int64_t (*)();
void SCNSetPassClock(SCNPassClock clock);

// Times the rest of its scope as PASS; the pass running before is paused
// meanwhile and resumed at the end of the scope.
class SCNPassScope {
 public:
  explicit SCNPassScope(int32_t pass) {
    if (scnpasstimes != nullptr) enter(pass);
  }
  ~SCNPassScope() {
    if (active_) leave();
  }
  SCNPassScope(const SCNPassScope&) = delete;
  SCNPassScope& operator=(const SCNPassScope&) = delete;

 private:
  void enter(int32_t pass);
  void leave();
  bool active_ = false;
  int32_t previous_ = -1;
  uint32_t epoch_ = 0;
};
