// Blended blits, the single-pixel blends and the translucency table.
//
// Blended drawing lays 0xAARRGGBB colours with premultiplied channels over
// the current window: result = source + destination x (255 - alpha) / 256
// per channel. The blits run through the shape blit core (blit.h) with their
// own row-operation records, which ask for 32-bit rows, so any shape reaches
// the rows as 0xAARRGGBB colours. 4-bit windows take no blended drawing.
//
// Channel sums are stored as bytes: with a premultiplied source they stay
// within 255; a source that is not premultiplied wraps, as it always has.
#pragma once

#include <cstdint>

#include "graphics/blit.h"

// ---- row operations (32-bit source rows onto the window's depth) ----------
void alpharow4(const uint8_t* src, uint8_t* dst, int32_t count);
void alpharow8(const uint8_t* src, uint8_t* dst, int32_t count);
void alpharow15(const uint8_t* src, uint8_t* dst, int32_t count);
void alpharow16(const uint8_t* src, uint8_t* dst, int32_t count);
void alpharow24(const uint8_t* src, uint8_t* dst, int32_t count);
void alpharow32(const uint8_t* src, uint8_t* dst, int32_t count);
void faderow4(const uint8_t* src, uint8_t* dst, int32_t count);
void faderow8(const uint8_t* src, uint8_t* dst, int32_t count);
void faderow15(const uint8_t* src, uint8_t* dst, int32_t count);
void faderow16(const uint8_t* src, uint8_t* dst, int32_t count);
void faderow24(const uint8_t* src, uint8_t* dst, int32_t count);
void faderow32(const uint8_t* src, uint8_t* dst, int32_t count);
// 8-bit source rows onto 16-bit windows through the prepared palettes.
void alpharow8to16(const uint8_t* src, uint8_t* dst, int32_t count);
void faderow8to16(const uint8_t* src, uint8_t* dst, int32_t count);

extern const RowOps alphashapeops;
extern const RowOps fadeshapeops;

// ---- blits -------------------------------------------------------------------
void putshapeblend(const uint8_t* shape, int32_t x, int32_t y);
void putshapeblendpos(const uint8_t* shape);
void putshapeblendcentre(const uint8_t* shape, int32_t x, int32_t y);
// The shape weighted by level / 256 (all four channels), then composited.
// Levels run 0..256; 256 leaves the shape unchanged, anything above is 256.
void putshapefade(const uint8_t* shape, int32_t x, int32_t y, int32_t level);
void putshapefadepos(const uint8_t* shape, int32_t level);
void putshapefadecentre(const uint8_t* shape, int32_t x, int32_t y, int32_t level);

// The fade table: t[i] = i x level / 256, rebuilt only for a new level.
// Levels are clamped to 0..256 (a larger level would wrap the table).
void setfadelevel(int32_t level);
extern uint8_t fadetable[256];
// Times the fade table was built (tests: a repeated level builds nothing).
int32_t fadetablebuilds();

// ---- single pixels -------------------------------------------------------------
// Composites one colour into pixel (x, y) of the current window; nothing
// outside the clip rectangle or in windows of fewer than 8 bits.
void blendpixel(int32_t x, int32_t y, uint32_t colour);
// Composites a colour over one 8-bit pixel: the nearest palette index of
// the result (inverse colour map, else closestcolour).
void blendpixel8(uint8_t* pixel, uint32_t colour);

// ---- the translucency table ------------------------------------------------------
// One destination palette index per palette index, read by the texture
// mapper's translucent texels, the overlays and the translucent scaled
// rows. It starts as the identity.
extern uint8_t translucencytable[256];
void setremaptable(const uint8_t* table);
void getremaptable(uint8_t* out);
// Copies count bytes into the table at offset; a range that leaves the
// table is cut to it.
void patchremaptable(int32_t offset, int32_t count, const uint8_t* source);

// The fade table and its level, the translucency table, the override
// palettes: back to their state at start (tests, engine reset).
void resetblends();
