// Smooth scaled drawing: a shape drawn scaled with bilinear filtering (the
// texel samplers, samplers.h) and composited over the current window.
#pragma once

#include <cstdint>

// Draws the shape scaled to w x h at (x, y). Shapes that are not 32-bit are
// drawn from a temporary 32-bit copy. Nothing is drawn for an empty shape or
// a horizontal scale of 1 % or less; w and h below 2 count as 2, and a
// negative width runs the sampling from the far ends in both directions.
// Windows of fewer than 8 bits take no blended drawing.
void putshapesmooth(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h);

// Writes count pixels of row y of the current window from x rightward,
// sampling the shape at (u, v) in 16.16 source pixels and stepping by
// (du, dv) a pixel. smoothspan32 takes 32-bit 0xAARRGGBB shapes,
// smoothspan8 8-bit shapes seen through their palette. Samples are held
// inside the shape (a position past the last texel reads the last one), and
// pixels outside the clip rectangle are left alone. Each sample is
// composited: alpha below 16 leaves the pixel, 240 or more replaces it,
// otherwise source + destination x (255 - alpha) / 256.
void smoothspan32(const uint8_t* shape, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t x, int32_t y,
                  int32_t count);
void smoothspan8(const uint8_t* shape, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t x, int32_t y,
                 int32_t count);
