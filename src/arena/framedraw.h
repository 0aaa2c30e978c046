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
