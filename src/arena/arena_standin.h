// Stand-in for the presentation services the match engine calls: the glove
// states of a player model, the puck flare, the presentation's copy of the
// puck's last touch, and the replay playback flag.
//
// The real arena presentation and replay player replace this file in place.
// Until then calls are recorded (arenacalls()) so that match code and its
// tests can see them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A player model of the 3-D scene (owned by the scene; opaque to the match).
struct PlayerModel;

// Glove state of a hand (0 left, 1 right) of a model.
void PMSetGloveState(PlayerModel* model, int hand, int state);

// Draw, or stop drawing, the puck flare.
void ARENAFlareOn();
void ARENAFlareOff();

// The presentation's copy of the puck's last-touch value (-1 none).
extern int32_t arenalasttouch;

// True while a replay re-runs game ticks: statistics, the event log,
// commentary, crowd and announcer calls do nothing then.
bool RPInPlayback();
void RPSetPlayback(bool on);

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
void RMInit3DScene(const SceneConfig* config);
void RMShutdown3DScene();
void RMOpenMainView();
void RMSetViewMode(int32_t mode);
// Clears the per-model word of each of the 13 player models.
void PMClearModelWords();
// The scene configuration last built (for the tear-down and tests).
const SceneConfig& RMSceneConfig();
bool RMSceneUp();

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

// Controller indicator under a player's model.
void PMSetMarkerColour(PlayerModel* model, int slot, int carrier);

// The active camera's heading in radians (read by the controller sampler
// to turn directions to the screen).
float CAMGetHeading();
void CAMSetHeading(float radians);

// Frame drawing: the per-frame hook, drawing for a timer tick, and
// presenting (which waits for the next display refresh: in stepped time
// the clock moves on to the next timer tick).
void SCNFrameHook();
void SCNDrawFrame(int32_t tick);
void SCNPresentFrame();
int32_t SCNFramesPresented();

// ---- replays --------------------------------------------------------------------

struct TickInput;

// Signature word of a highlight's game block.
inline constexpr uint32_t kHighlightSignature = 0x484C4954;

void RPInit();
void RPRegisterGameState();
void RPAllocRing(int32_t size, int32_t keyframestep);
void RPFree();
bool RPHasReplay();
void RPEnterPlayback();
void RPLeavePlayback();
void RPUpdateTarget();
// Next recorded tick input while playback has not reached its target.
int RPFeedTick(TickInput* record);
bool RPIsNormalSpeed();
bool RPIsRecording();
void RPStartRecording();
void RPStopRecording();
// Space for the event being recorded (at least 32 bytes), then the record.
uint8_t* RPRecordBuffer();
void RPRecordTick();
// Events recorded since RPInit and the bytes of the last one.
int32_t RPRecordedEvents();
std::vector<uint8_t> RPLastEvent();
// Saved games and highlights.
int RPLoadHighlight(const char* path);
int RPResumeGame(const char* path);
// The replay menu.
bool RPMIsOpen();
int RPMOpen(intptr_t argument);
// The replay camera key installed as the control layer's camera-key
// operation.
void RPCameraKey(int32_t key);

// Recorded calls, oldest first, e.g. "PMSetGloveState 0x... 1 2".
std::vector<std::string>& arenacalls();
