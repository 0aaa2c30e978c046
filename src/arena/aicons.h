// On-ice indicator icons: a small cross model lying on the ice, drawn at any
// rink position in any colour, size and rotation (the camera tuning overlay
// shows its target with it), a line between two world points and a text
// label at a world point, drawn over the scene. Four drawing entries, one
// per controller slot, share the one instance.
//
// Content: the model "cross" in "aicons.viv", at most AIC_MAXPOINTS points
// (a larger model is refused: its points could not be saved and restored
// around a scaled draw). Main thread only.
#pragma once

#include <cstdint>

#include "graphics/object.h"

inline constexpr int32_t AIC_MAXPOINTS = 200;
inline constexpr int32_t AIC_SLOTS = 4;
// Points nearer the camera than this draw no line and no text.
inline constexpr float AIC_NEARZ = 100.0f;
// A line end farther than this outside the screen draws no line.
inline constexpr int32_t AIC_MARGIN = 200;
// The cross floats this far above the point given.
inline constexpr float AIC_LIFT = 5.0f;

struct AiconsState {
  OriHeader* model = nullptr;
  OriInstance* instance = nullptr;
  OriInstance* slots[AIC_SLOTS] = {};
  float saved[AIC_MAXPOINTS * 3] = {};
};
extern AiconsState aicons;

void AICLoad();
void AICFree();
// The indicator at p (x, y, z) turned by angle (16-bit turns) about the
// vertical, its points scaled by s, material 0 in colour (0xAARRGGBB).
void AICDraw(OriInstance* instance, int32_t angle, const float* p, float s, uint32_t colour);
void AICDraw1(int32_t angle, const float* p, float s, uint32_t colour);
void AICDraw2(int32_t angle, const float* p, float s, uint32_t colour);
void AICDraw3(int32_t angle, const float* p, float s, uint32_t colour);
void AICDraw4(int32_t angle, const float* p, float s, uint32_t colour);
// A line between the screen positions of two world points (colour
// 0xRRGGBB); 1 when it was drawn.
int32_t AICDrawLine(const float* a, const float* b, uint32_t colour);
// The text at the point's screen position; 1 when it was printed.
int32_t AICDrawText(const float* point, const char* text);
void AICResetState();
