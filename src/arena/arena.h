// The arena presentation services the match engine calls: player models
// (gloves, controller markers), the puck flare and the presentation's copy of
// the puck's last touch, the 3-D scene and its configuration, crowd and fade
// palettes, points of the arena model, the camera heading, and drawing and
// presenting a frame.
//
// Where each prefix lives (files of src/arena/):
//   PM*        player models: this header; stand-ins in arena_standin.cpp
//   ARENA*     the arena: flare, palettes, points (and arenalasttouch): this
//              header; arena_standin.cpp
//   RM*        the 3-D scene manager: this header; arena_standin.cpp
//   CAM*       cameras: this header; arena_standin.cpp
//   SCN*       drawing and presenting a frame: this header; arena_standin.cpp
//   RP*, RPM*  replays, highlights, saved games and the replay menu:
//              replay.h; stand-ins in replay_standin.cpp
//   INT*, MOV* the start-up intro and the movie player: intro.h; stand-ins in
//              intro_standin.cpp
//   Tests watch the stand-ins through arena_testseam.h.
//
// This header is permanent. Until the arena presentation is built its bodies
// are stand-ins (arena_standin.cpp): calls are recorded for tests
// (arena/arena_testseam.h) and the few effects the callers rely on (the
// scene's state, the arena's points, a presented frame letting a timer tick
// pass) are carried out.
#pragma once

#include <cstdint>

struct Skeleton;

// Pose values a player model holds (the skeleton's pose values, at most 80).
inline constexpr int32_t kModelPoseValues = 80;

// A player model of the 3-D scene (owned by the scene). The animation
// player writes its pose; the frame loop places it.
struct PlayerModel {
  float pose[kModelPoseValues] = {};
  const Skeleton* skeleton = nullptr;  // the shared player skeleton
  float bodyscale = 1.0f;              // multiplies every decoded animation value
  uint8_t stickinhands = 1;
  uint8_t fullbody = 1;
  uint32_t handpose = 0;               // hand-pose word, cleared at every period start
  float x = 0.0f, y = 0.0f, z = 0.0f;  // display position
  int16_t heading = 0;                 // display heading
};
// The scene's 13 player models (objects 0-12); RMInit3DScene installs them
// in the match's playermodels and the shut-down takes them out.
PlayerModel* PMModel(int32_t n);
// Display position and heading of a model.
void PMSetPosition(PlayerModel* model, float x, float y, float z);
void PMSetHeading(PlayerModel* model, int16_t heading);
// The seated pose of the penalty-box models (copied; count values).
void PMSetSitterPose(const float* pose, int32_t count);
// The scene's puck: position and the tracking point's offset.
void RMSetPuckPos(float x, float y, float z, float ox, float oy, float oz);
// The two nets of the arena model: position and heading.
void ARENASetNetPos(int32_t net, float x, float y, float z);
void ARENASetNetAngle(int32_t net, int16_t angle);

// Glove state of a hand (0 left, 1 right) of a model.
void PMSetGloveState(PlayerModel* model, int hand, int state);
// Controller indicator under a player's model.
void PMSetMarkerColour(PlayerModel* model, int slot, int carrier);
// Clears the per-model word of each of the 13 player models.
void PMClearModelWords();

// Draw, or stop drawing, the puck flare.
void ARENAFlareOn();
void ARENAFlareOff();

// A moving object meets the glass at its position (strength 1.7 and a
// value of the glass module); a breaking glass shakes (strength).
void ARENAGlassImpact(float x, float y, float z, float strength, int32_t value);
void ARENAGlassHit(float x, float y, float z, float strength);
// Glass shakes and breaks of the period end: the shard effect stops.
void ARENAGlassReset();
// The trophy model carried by a player model (the ceremony's bearer).
void PMLoadCup(PlayerModel* model);

// The presentation's copy of the puck's last-touch value (-1 none).
extern int32_t arenalasttouch;

// ---- the 3-D scene ------------------------------------------------------------

// Scene configuration built by the match set-up from the settings.
struct SceneConfig {
  int32_t width = 640;
  int32_t height = 480;
  int32_t accelerator = 0;   // "3D Accelerator"
  int32_t interlace = 0;     // 0 none, 1 interlaced, 2 alternate lines
  int32_t camera = 0;
  int32_t detail = 0;        // detail switch bits (crowd, ice, boards, ...)
  int32_t playerdetail = 0;
  int32_t uniform[2] = {0, 0};  // home, away
  int32_t arena = 0;            // 0-28
  int32_t viewx = 0, viewy = 0, vieww = 640, viewh = 480;
};

void RMSetSceneWord(int32_t value);
// Builds the scene from the configuration (copied; the caller's may go).
// The player models share the skeleton "player.4db" of "PLYRCOMN.VIV",
// loaded here; the shut-down frees it.
void RMInit3DScene(const SceneConfig* config);
void RMShutdown3DScene();
// The skeleton of player model n (all models share one); null while the
// scene is down or when the skeleton could not be loaded.
const Skeleton* PMModelSkeleton(int32_t model);
void RMOpenMainView();
void RMSetViewMode(int32_t mode);

// Crowd, board and flag palette ramps (16.16 factor); every palette range
// faded to normal at once.
void ARENACrowdPalettes(int32_t factor);
void ARENAFadeAllNormal();

// A point of the arena model.
struct ArenaPoint {
  float x, y, z;
};
// Arena items of a side: 0-2 the penalty-box seats (item 2 by the box
// door), 3 the bench door. The penalty boxes lie along the +x boards, the
// home box on the -z side of centre; the benches along the -x boards.
inline constexpr int kArenaItems = 4;
inline constexpr int kArenaBenchDoor = 3;
// The point out of sight given for any other item or side.
inline constexpr ArenaPoint kArenaFarPoint = {-2280.0f, 0.0f, 19200.0f};
ArenaPoint ARENAItemPos(int side, int item);

// The active camera's heading in radians (read by the controller sampler
// to turn directions to the screen).
float CAMGetHeading();

// Frame drawing: the per-frame hook, drawing for a timer tick, and
// presenting (which waits for the next display refresh: in stepped time
// the clock moves on to the next timer tick).
void SCNFrameHook();
void SCNDrawFrame(int32_t tick);
void SCNPresentFrame();

// Back to the state before any match: no scene, the camera heading 0, no
// last touch (the match-wide reset calls it).
void ARENAResetState();
