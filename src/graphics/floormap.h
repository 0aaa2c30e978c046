// The perspective floor mapper and the filtered quad fill.
//
// The floor mapper draws textured polygons lying in a floor-like plane (the
// ice, its logos, the arena's advertising) into 8-bit windows: instead of a
// division per pixel it takes one camera-space depth per screen line from
// the line-depth table that setfloordepth prepared for the plane, and is
// affine along each line. It is exact for planes whose depth is constant
// along each screen line (a floor seen by a camera without roll).
//
// The filtered quad fill draws a four-point polygon through per-line tables
// into the filtered samplers (smooth.h): scaled and rotated shapes.
//
// Both clip against the current window's clip rectangle. The per-line
// tables cover every line a window can have (LINE_TABLE lines), so no
// screen line indexes past them; spans wider than the perspective
// reciprocal table divide directly.
//
// Main thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t LINE_TABLE = 8192;  // the tallest window
inline constexpr float FLOOR_DEFAULT_DEPTH = 1000.0f;

// The depth of screen line y (FLOOR_DEFAULT_DEPTH until set; 0 outside the table).
float floorlinedepth(int32_t y);
// Fills the line depths for one floor-like polygon of n view points and
// their screen points. Leaves them alone when the polygon lies on or behind
// the near plane, or when its far end is not higher on the screen than its
// near point.
void setfloordepth(int32_t n, const float* viewpoints, const int32_t* screenpoints);
// The perspective mapper (8-bit windows, opaque). uvs: n pairs of 16.16.
// Returns 0 when nothing is drawn.
int32_t drawpolypersp(const uint8_t* shape, int32_t n, const int32_t* uvs, const int32_t* screenpoints,
                      const float* viewpoints, int32_t hint);
// The whole shape through the perspective mapper: corners (0, 0),
// ((w - 1) x 65536 - 1, 0), ((w - 1) x 65536 - 1, (h - 1) x 65536 - 1),
// (0, (h - 1) x 65536 - 1).
int32_t drawtexrect(const uint8_t* shape, const int32_t* screenpoints, const float* viewpoints, int32_t hint);
// The filtered quad fill: four texture pairs (16.16) on four screen points.
// 8- and 32-bit shapes are sampled as they are, others from a 32-bit copy.
int32_t drawquadfiltered(const uint8_t* shape, const int32_t* uvs, const int32_t* screenpoints);
// The shape mapped onto the quadrilateral through drawquadfiltered, texture
// corners (0, 0), (w - 1, 0), (w - 1, h - 1), (0, h - 1) in 16.16.
int32_t drawshapepoly(const uint8_t* shape, const int32_t* screenpoints);

// Line depths back to FLOOR_DEFAULT_DEPTH (tests, engine reset).
void resetfloormap();
