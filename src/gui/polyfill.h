// Translucent fills and polygons of the front end (prefix POLY).
//
// Small drawing operations on the graphics engine's current window
// (graphics/windows.h), meant for the 15- and 16-bit depths the front end
// runs at: a rectangle blended with a pixel value at one of 32 levels, the
// same with an 0xAARRGGBB colour whose alpha gives the level, a filled
// polygon laid over the window through a temporary window and a fade blit,
// and a colour replacement in a shape's pixels (used by the title item).
//
// Main thread only (the current window belongs to it). No state is kept
// between calls.
#pragma once

#include <cstdint>

// Most points POLYDrawFunky takes.
inline constexpr int32_t POLY_FUNKY_MAXPOINTS = 10;

// Blends the rectangle with the colour (0xAARRGGBB): nothing when AA is 0,
// else POLYFillBlend at level (AA + 1) / 8 (0xFF gives 32, 0x80 16, 0x06 0)
// with the colour's pixel at the current window's depth. POLYFillBlend's
// result, or 1 when AA is 0.
int32_t POLYFillAlpha(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);

// value = level << 16 | pixel. Every pixel p of the rectangle (cut to the
// clip rectangle) becomes, per channel of the 565 (16 bits) or 555 (15 bits)
// format, (pixel * level + p * (32 - level)) / 32 rounded down; level 32 or
// more fills plainly. 1 when nothing can be drawn (no window pixels, another
// depth, level 0), else 0 (also when the rectangle is clipped away).
int32_t POLYFillBlend(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value);

// A filled polygon of 3 to 10 points (pairs of x, y in screen coordinates)
// in colour (0xRRGGBB), drawn through a temporary window of the points'
// bounding box (far edges included) and laid over the current window with
// putshapefade at level (0..256). 1 when refused (bad count, no window),
// else 0.
int32_t POLYDrawFunky(uint32_t colour, int32_t count, const int32_t* points, int32_t level);

// Replaces every pixel equal to from by to in a shape of 8, 15, 16 or 32
// bits per pixel; other types (and packed shapes) are left alone. With
// convert nonzero, from and to are 0xRRGGBB colours first turned into
// pixels of the current window. 8-bit shapes use the low byte only. The
// number of pixels replaced.
int32_t POLYReplaceColour(uint8_t* shape, uint32_t from, uint32_t to, int32_t convert);
