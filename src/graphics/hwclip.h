// Projection and clipping for the hardware back ends.
//
// The back ends draw screen-space HWVertex records and clip nothing, so
// everything that may straddle the screen or the near plane passes through
// here. Each vertex gets an outcode byte against the clip viewport; lists
// whose primitives lie wholly inside go out as list calls, primitives that
// straddle an edge are clipped and leave as fans of single triangles
// (hwdrawtriangle) or single lines (hwdrawline), and primitives wholly
// outside one edge are dropped.
//
// Outcodes compare the floats' bit patterns as signed integers: that orders
// non-negative floats correctly and puts every negative value, -0.0
// included, below 0. The edge tests are strict, so a vertex exactly on an
// edge is inside.
//
// Texture coordinates are interpolated as u/z and v/z; screen x, y, depth
// and those are linear in 1/z along a line in space, so the crossing found
// on 1/z places the new vertex exactly.
//
// Main thread only; the work areas are static.
#pragma once

#include <cstdint>

#include "graphics/backend.h"
#include "graphics/object.h"

inline constexpr uint8_t OUT_NEAR = 0x01;    // 1/z at or above the near value, or negative
inline constexpr uint8_t OUT_FAR = 0x02;     // beyond the far value (never computed here)
inline constexpr uint8_t OUT_TOP = 0x04;     // y < 0
inline constexpr uint8_t OUT_BOTTOM = 0x08;  // y > height
inline constexpr uint8_t OUT_LEFT = 0x10;    // x < 0
inline constexpr uint8_t OUT_RIGHT = 0x20;   // x > width

struct ClipViewport {
  float width = 640.0f, height = 480.0f;
  float nearoow = 1.0f;     // near limit as 1/z
  float faroow = 0.00005f;  // far limit as 1/z
};
extern ClipViewport clipviewport;

// Sets the viewport (the scene set-up gives 640, 480, 1.0, 0.00005).
void setclipviewport(float width, float height, float nearoow, float faroow);
// How new vertices on a clip edge get their colour: 0 the edge's first
// vertex's colour, 2 an interpolated grey level, 3 all four bytes
// interpolated, 4 alpha interpolated with the first vertex's red, green and
// blue. Any other format draws no clipped triangle.
void setclipformat(int32_t format);
int32_t getclipformat();

void vertexoutcode(const HWVertex* vertex, uint8_t* outcode);
uint8_t vertexoutcode(const HWVertex& vertex);

// Projects the instance's camera-space points into its hardware list's
// vertices (x, y, depth, 1/z) and outcodes, and copies both to each point's
// clones. A z of exactly 0 is replaced by 0.001 in the point itself.
void hwprojectinstance(OriInstance* instance);

// One quad, outcoded here: drawn whole, as two triangles or clipped.
void drawquad3d(const HWVertex* a, const HWVertex* b, const HWVertex* c, const HWVertex* d);
// Lists with their outcode bytes (one per vertex): count quads of 4
// indices, triangles of 3, lines of 2. Unclipped triangles go out in list
// calls of at most 66; straddling ones are clipped one by one.
void drawquadlist3d(int32_t count, const HWVertex* vertices, const int32_t* indices, const uint8_t* outcodes);
void drawtrianglelist3d(int32_t count, const HWVertex* vertices, const int32_t* indices, const uint8_t* outcodes);
void drawlinelist3d(int32_t count, const HWVertex* vertices, const int32_t* indices, const uint8_t* outcodes);
// Clips one triangle against the planes in `planes` (the OR of its
// outcodes) and draws what is left as a fan. 0 when drawn, -1 when nothing
// is left or the clip format is unknown.
int32_t clippolygon(const HWVertex* a, const HWVertex* b, const HWVertex* c, uint8_t oa, uint8_t ob, uint8_t oc,
                    uint8_t planes);
// Clips one line and draws what is left.
void drawline3d(const HWVertex* a, const HWVertex* b, uint8_t oa, uint8_t ob);

// Viewport and format back to their defaults.
void resethwclip();
