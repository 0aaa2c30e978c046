// 2-D primitives on the current window, and the screen capture.
//
// Everything draws into `currentwindow` at its depth (4, 8, 15, 16, 24 or 32
// bits) with raw pixel values of that depth, and never writes outside the
// clip rectangle [clipx0, clipx1) x [clipy0, clipy1). At 4 bits the even
// column is the low nibble of its byte.
#pragma once

#include <cstdint>

// The fill row operations (source ignored; the fill pattern is set by
// fillrect): n pixels from dst. fillrow4 starts at an even column.
void fillrow4(const uint8_t* src, uint8_t* dst, int32_t count);
void fillrow8(const uint8_t* src, uint8_t* dst, int32_t count);
void fillrow16(const uint8_t* src, uint8_t* dst, int32_t count);
void fillrow24(const uint8_t* src, uint8_t* dst, int32_t count);
void fillrow32(const uint8_t* src, uint8_t* dst, int32_t count);

void fillrect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value);
void clearwindow(uint32_t value);
// Outline with both corners included, in either corner order.
void drawbox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value);
void putpixel(int32_t x, int32_t y, uint32_t value);
// 0 outside the clip rectangle.
uint32_t getpixel(int32_t x, int32_t y);
// Clipped line. At depths other than 8, 15 and 16 it stops after 1999 pixels.
void drawline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value);
inline constexpr int32_t LINE_MAXPIXELS = 1999;

// a + (b - a) * t, t in 16.16, rounded by the bit below the point.
int32_t lerp1616(int32_t a, int32_t b, int32_t t);
// 1 when (x, y) lies inside or on the convex polygon of n {x, y} points.
int32_t pointinpoly(int32_t x, int32_t y, int32_t n, const int32_t* points);
// 2^32 / (4i) + 1 for i = 1..1024 (recip4a) and, filled once, 1..1023
// (recip4b); entry 0 is 0.
extern uint32_t recip4a[1025];
extern uint32_t recip4b[1024];
void buildrecip4();
void initrecip4();

// Writes the current clip rectangle as a TGA file: the bytes written, 0 when
// writing failed, -1 when memory is short. The window is released while the
// file is written and selected again afterwards.
int32_t savescreen(const char* name);
