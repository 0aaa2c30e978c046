// The camera target indicator (CAMIndicatorDraw is declared in
// arena/sceneparts.h): the ring the frame drawing puts on the ice under the
// interactive camera's look point (the user point of arena/cameras.h).
// Main thread only.
#pragma once

#include <cstdint>

#include "arena/cameras.h"

struct SceneCamera;

// The user point := the target point of camera 0's shown record; ring on.
void CAMIndicatorShow();
// Ring off.
void CAMIndicatorHide();
// 1 while the ring is on.
int32_t CAMIndicatorShown();
// Green (0xFF00AA00) for the puck, the nets and the player models (ids 0,
// 1, 2, 22-34), red (0xFFAA0000) for every other id.
uint32_t CAMIndicatorColour(CameraTargetId id);
// p := the user point on the ice (y 0); 1 when it lies at least 50 units
// in front of the camera (camera-space depth), 0 when it is not drawn.
int32_t CAMIndicatorPlace(const SceneCamera& camera, const float* userpoint, float* p);
// Ring off (the arena's reset calls it).
void CAMIndicatorResetState();
