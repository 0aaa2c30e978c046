// The arena presentation services the match engine calls: player models
// (gloves, controller markers), the puck flare and the presentation's copy of
// the puck's last touch, the 3-D scene and its configuration, crowd and fade
// palettes, points of the arena model, the camera heading, and drawing and
// presenting a frame.
//
// Where each prefix lives (files of src/arena/):
//   PM*        player models: this header, sceneparts.h, present.h and
//              pmodel.h; pmmodels.cpp (table, set-up, sitters), pmodel.cpp,
//              pmbody.cpp, pmdraw.cpp, pmscene.cpp, faces.cpp, rsprite.cpp
//   ARENA*     the arena: this header, sceneparts.h, doors.h and arenaparts.h;
//              arenaload.cpp (loading, doors, nets, seats), arenasections.cpp,
//              arenapalettes.cpp, arenaglass.cpp (glass, lamp, per frame),
//              arenapuck.cpp (puckinnet), arenadraw.cpp (the passes)
//   RM*        the 3-D scene manager: this header and scene.h; scene.cpp
//   CAM*, CM*, CCD*  cameras, their smoothing and the camera cut files:
//              cameras.h and sceneparts.h; camsmooth.cpp, cameras.cpp,
//              camslots.cpp, camcuts.cpp, camshots.cpp (named shots); the
//              target indicator in camindicator.cpp
//              (CAMGetHeading: framedraw.cpp)
//   SCN*       drawing and presenting a frame: this header and framedraw.h;
//              framedraw.cpp
//   ARENA*, PM*, RINK*, SB*, PART*, AIC* called by the scene and the frame
//              drawing: sceneparts.h; the resets in sceneparts.cpp and
//              arena_standin.cpp
//   RP*, RPM*  replays, highlights, saved games and the replay menu:
//              replay.h; stand-ins in replay_standin.cpp
//   INT*, FADE* the start-up intro, the attract demo and the crossfade:
//              intro.h, intro.cpp
//   MOV*       the movie player: movie.h, movie.cpp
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
  float position[3] = {};              // x, y, z as the scene object reads them
  // What replays and saved files keep of a model besides position, heading
  // and scale (arena/pmodel.h packs them into its 55-byte record).
  int32_t number = 0;                  // shirt number
  char name[20] = {};                  // upper case, plain capitals, terminated
  uint8_t lefthanded = 0;
  uint8_t hands[2] = {};               // gloves off (fists) when hands[0] is set
  uint8_t visor = 0;
  uint8_t goalie = 0;
  uint8_t side = 0;                    // uniform slot: 0 home, 1 away, 2 referee
  uint8_t facedetail = 0, expression = 0, eyesclosed = 0;
  uint8_t linked = 255;                // the grappling partner, 255 none
  // Controller indicator (slot 0-11, -1 none) and kind flags.
  int32_t indicatorslot = -1;
  int32_t indicatoron = 0;
  int32_t referee = 0, sitter = 0, cup = 0;
  int32_t facedirty = 1;
  int32_t nextblink = 0;
};
// The scene's player models: 0-12 the players and the referee (RMInit3DScene
// installs them in the match's playermodels and the shut-down takes them
// out), 13 and 14 the home and away penalty-box sitters; null beyond.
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

// The presentation's copy of the puck physics' net tracker: the net holding
// the puck (0 the +z net at "goal0", 1 the -z net at "goal1"; -1 none). That
// net draws the puck inside it.
extern int32_t puckinnet;

// ---- the 3-D scene ------------------------------------------------------------

// The back-end device (word 18 of the scene parameter block's template).
void RMSetSceneWord(int32_t device);
// Builds the scene for a match from a 19-word parameter block (arena/scene.h
// names its words; copied, the caller's may go; null: the template). The
// player models share the skeleton "player.4db" of "PLYRCOMN.VIV", loaded
// here; the shut-down frees it and empties the scene table.
void RMInit3DScene(const int32_t* params);
void RMShutdown3DScene();
// The skeleton of player model n (all models share one); null while the
// scene is down or when the skeleton could not be loaded.
const Skeleton* PMModelSkeleton(int32_t model);
void RMOpenMainView();
// View mode 0 no heads, 1 normal play, 2 replay, 3 replay with a still crowd.
void RMSetViewMode(int32_t mode);

// Presentation words the match writes and the frame drawing reads: a player
// knocked over the boards (the off-rink boxes are drawn), the scoreboard
// shown, the arena background drawn, the roof drawn, the arena's shade
// factor (16.16). (The net holding the puck is puckinnet above.)
extern int32_t SCNOverBoards;
extern int32_t scoreboardshown;
extern int32_t arenabackground;
extern int32_t roofflag;
extern int32_t arenashadefactor;
// Graphic detail switches, copied from the settings at every scene set-up
// (all on with a back end).
inline constexpr int32_t GD_ICETEXTURE = 1;
inline constexpr int32_t GD_ICELOGOS = 2;
inline constexpr int32_t GD_CROWD = 3;
inline constexpr int32_t GD_CROWD2 = 4;
inline constexpr int32_t GD_BOARDADS = 5;
inline constexpr int32_t GD_GLASS = 6;
inline constexpr int32_t GD_NAMES = 7;
inline constexpr int32_t GD_BENCHES = 8;
inline constexpr int32_t GD_REFLECTIONS = 9;
inline constexpr int32_t GD_CENTRECIRCLE = 10;
inline constexpr int32_t GD_PLAYERDETAIL = 11;
inline constexpr int32_t GD_COUNT = 12;
extern int32_t GraphicDetails[GD_COUNT];

// Crowd, board and flag palette ramps from arenashadefactor; every palette
// range faded to normal at once.
void ARENACrowdPalettes();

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

// The main view's camera heading in radians, as the last drawn frame left
// it (read by the controller sampler to turn directions to the screen).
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
