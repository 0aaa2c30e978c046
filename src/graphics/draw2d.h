// 2-D drawing on either path: flat elements of a match frame (lines,
// rectangles, polygons, sprites, shadows) in screen coordinates, drawn into
// the current window by the software primitives or built into HWVertex
// records for the active back end (active3d set).
//
// Every back-end path rejects its element when a point lies outside the
// screen bounds: x from -1000 to the display width + 1000, y likewise with
// the height. Float arguments are checked before any conversion to an
// integer: a coordinate that is not a number (or infinite) draws nothing on
// either path.
//
// Depths follow the sprite's rule: an element at depth z has 1/z = 1 / z
// and the depth field z / 64000. Back-end elements are drawn two-sided.
//
// Main thread only.
#pragma once

#include <cstdint>

// Polygons of more points than this draw nothing on either path (the
// vertex and clip buffers are fixed).
inline constexpr int32_t HW2D_MAXPOINTS = 64;
inline constexpr float HW2D_BOUNDS = 1000.0f;

// Points are {x, y} pairs of screen pixels. Colours are 0xRRGGBB: software
// draws the palette index nearest to them, the back end draws them opaque.
void HW2DLine(const int32_t* a, const int32_t* b, uint32_t colour);
void HW2DRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
// Software: drawpoly(colour, n, points, mode, table), so colour is a pixel
// value, mode the orientation hint and table the span writer. Back end: the
// colour word as given (0xAARRGGBB), a fan-ordered triangle list at depth 5
// through the clipping list draw. Fewer than 3 or more than
// HW2D_MAXPOINTS points draw nothing.
void HW2DPolygon(uint32_t colour, int32_t n, const int32_t* points, int32_t mode, int32_t table);
// Back end only: the shape's texture page on a fan of n screen points;
// shapepoints are 16.16 shape pixels, depths the camera-space points (x, y,
// z per point), whose z gives 1/z and the depth (z - 80) / 64000.
void HW2DTexturedFan(const uint8_t* shape, int32_t n, const int32_t* screenpoints, const int32_t* shapepoints,
                     const float* depths);
// The shape over w x h pixels at (x, y). Software: putshapescaled with the
// height times the projection's aspect ratio, all rounded. Back end: a
// textured quad at depth z (z > 0).
void HW2DSprite(const uint8_t* shape, float x, float y, float w, float h, float z);
// Back end only (software returns 0): the shape on the quad of the four
// {x, y} points at depth (z - 20) / 64000. 1 when drawn.
int32_t HW2DShadow(const uint8_t* shape, const float* points, float z);
