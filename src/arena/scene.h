// The 3-D scene of a match: the table of scene objects (everything drawn in
// depth order with a callback of its own: players, puck, nets, penalty-box
// sitters, particle bursts, the resurfacer), the four view slots, the scene
// parameter block, the view mode, and the set-up and tear-down of the whole
// 3-D presentation (back end, palette ranges, arena, player models, cameras).
//
// Per match: the set-up fills a parameter block from the template
// (RMSceneTemplate, RMSetSceneWord), calls RMInit3DScene, then RMOpenMainView
// once the replay ring is allocated; every frame the frame drawing
// (framedraw.h) walks the tables kept here; RMShutdown3DScene ends it and
// empties the table, so that nothing walks objects whose owners freed them.
// Modules that entered objects forget their ids when they free them.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "arena/arena.h"

struct WIND;

inline constexpr int32_t RM_MAXOBJECTS = 40;
inline constexpr int32_t RM_VIEWS = 4;
inline constexpr int32_t RM_PARAMWORDS = 19;

// What RMAddObject answers when the table is full: no object has it.
inline constexpr int32_t RM_NOOBJECT = -1;

// Object types.
inline constexpr int32_t RMT_ARENA = 0;   // arena parts (goal nets)
inline constexpr int32_t RMT_PLAYER = 1;  // player models
inline constexpr int32_t RMT_PUCK = 2;
inline constexpr int32_t RMT_SITTER = 3;  // penalty-box sitters
inline constexpr int32_t RMT_EFFECT = 4;  // particle bursts, the resurfacer

// View slot flags: slot 0 is the main view (RMV_USED), slots 1-3 extra
// viewports (RMV_USED | RMV_BORDERED), drawn inside a 2-pixel frame.
inline constexpr int32_t RMV_USED = 1;
inline constexpr int32_t RMV_BORDERED = 2;

// Words of the parameter block.
inline constexpr int32_t RMP_DISPLAYW = 0, RMP_DISPLAYH = 1;
inline constexpr int32_t RMP_VIEWW = 2, RMP_VIEWH = 3;
inline constexpr int32_t RMP_VIEWX = 4, RMP_VIEWY = 5;
inline constexpr int32_t RMP_VISIBLEW = 6, RMP_VISIBLEH = 7;
inline constexpr int32_t RMP_ZOOM = 8, RMP_SHOW = 9;
inline constexpr int32_t RMP_MODELS = 11;
inline constexpr int32_t RMP_UNIFORM0 = 12, RMP_UNIFORM1 = 13;
inline constexpr int32_t RMP_MASK0 = 14, RMP_MASK1 = 15;
inline constexpr int32_t RMP_ARENA = 16, RMP_ARENAVALUE = 17;
inline constexpr int32_t RMP_DEVICE = 18;

using SceneDepthFunc = int32_t (*)(void* user);
using SceneDrawFunc = void (*)(void* user);

struct SceneObject {
  char name[8] = {};  // not terminated when 8 characters long
  int32_t id = 0;
  int32_t type = 0;
  const float* position = nullptr;  // x, y, z; null for objects drawn with every box
  SceneDepthFunc depth = nullptr;
  SceneDrawFunc draw = nullptr;
  void* user = nullptr;
};

struct SceneView {
  int32_t window = -1;  // display-manager slot
  int32_t flags = 0;
};

struct SceneState {
  SceneObject objects[RM_MAXOBJECTS];
  SceneObject* draworder[RM_MAXOBJECTS] = {};
  int32_t keys[RM_MAXOBJECTS] = {};
  int32_t count = 0;
  SceneView views[RM_VIEWS];
  int32_t extraviews = 0;
  int32_t params[RM_PARAMWORDS] = {};  // the block in use (copied at set-up)
  int32_t viewmode = 1;
  int32_t noheads = 0;      // mode 0
  int32_t replaylabel = 0;  // modes 2, 3
  int32_t nonameplate = 0;  // modes 2, 3
  int32_t crowdstill = 0;   // mode 3
  int32_t renderrange = -1, icerange = -1, marksrange = -1;
  float puckpos[3] = {};    // the point all four cameras follow
  int32_t savedmode = 0;    // display mode saved on the "Rush" path
  int32_t lastframe = -1;   // timer tick of the last drawn frame; -1 none
  int32_t up = 0;           // set up and not yet torn down
};
extern SceneState scene;

// The template of the parameter block (word 18 from RMSetSceneWord).
const int32_t* RMSceneTemplate();

// Enters an object at the end of the table and of the draw order; its id, or
// RM_NOOBJECT when the table is full (nothing stored). The name is copied
// (at most 8 characters).
int32_t RMAddObject(const char* name, const float* position, SceneDepthFunc depth, SceneDrawFunc draw,
                    int32_t type, void* user);
// Takes the object out; later objects move down, the draw order becomes the
// table order. An unknown id (RM_NOOBJECT included) changes nothing.
void RMRemoveObject(int32_t id);
// The object with this id, null when none.
SceneObject* RMFindObject(int32_t id);

// The back-end start of the set-up (device: the "3D Accelerator" value).
void RMStartBackEnd(int32_t device);

// An extra viewport: its slot (1-3), or 0 when all three are in use or its
// window cannot be made (then nothing changes).
int32_t RMOpenViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// Closes the slot's viewport; a slot that is not open is ignored.
void RMCloseViewport(int32_t slot);
void RMCloseAllViewports();

// Only with a back end: the 640 x 480 window to the screen, shown.
void RMShowBitmap3D(WIND* window);
// The point in camera space of the view being drawn (out); with screen
// given, also projected. 1 when it lies beyond the near distance.
int32_t RMPointInFront(const float* point, float* out, int32_t* screen);
// Draws, in draw order, every object with x0 < x <= x1 and z0 < z <= z1,
// and with all set every object without a position.
void RMDrawObjectsInBox(int32_t all, float x0, float x1, float z0, float z1);

// Back to the state of a program that has run no match (tests and the
// match-wide reset); the id counter keeps counting.
void RMResetState();
