// Antialiased lines and polygon edges in 8-bit pictures.
//
// An "AALIAS" table (makeaaliastable) holds, for one colour, 16 levels of
// blending it over every palette index: level k maps a background index to
// the index nearest to that background moved k/16 of the way to the colour.
// The wedge line (aaline: its width changes linearly from end to end), the
// one-sided wedge (aalineclip) and the polygon fill (aapolyfill) write
// palette indices through those levels, so they draw only into 8-bit
// windows; at any other depth they draw nothing.
//
// Coordinates and widths are 16.16 pixels. Drawing is bounded by the
// antialiasing clip bounds, which the caller sets from the window's clip
// rectangle (aaclipfromwindow) before drawing, and never leaves the window's
// clip rectangle: rows that straddle a bound go through the pixel read and
// write of the primitives, rows wholly inside are written directly.
#pragma once

#include <cstdint>

// Layout of the table block.
inline constexpr int32_t AALIAS_SIZE = 4100;
inline constexpr int32_t AALIAS_LEVELS = 4;  // level k (1..16) at 4 + (k - 1) x 256

// The bounds: first pixel in and first pixel out on each axis, 16.16.
extern int32_t aaclipx0, aaclipy0, aaclipx1, aaclipy1;
void aaclipfromwindow();

// A new block "AALIAS" for the colour over the background palette (256 RGB
// triples); none when the allocation fails.
uint8_t* makeaaliastable(int32_t red, int32_t green, int32_t blue, const uint8_t* palette, uint32_t flags);

void aaline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* table, int32_t w0, int32_t w1);
// The span lies on one side of the line, e wide at the first end and f at
// the second: side 1 on the left of the direction from the first end to
// the second (y growing downwards), side 0 on its right.
void aalineclip(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* table, int32_t e, int32_t f,
                int32_t side);
// Arms (either argument non-zero) a one-shot limit: the next aalineclip, when
// it is y-major and drawn downwards, draws only between its ends' rows.
void aalineextent(const void* pointer, int32_t value);
// points: 16.16 x, y pairs; indices: n indices into points.
void aapolyfill(const int32_t* points, int32_t n, const int32_t* indices, const uint8_t* table);

// Bounds to the whole 16.16 range and the limit disarmed (tests).
void resetaalines();
