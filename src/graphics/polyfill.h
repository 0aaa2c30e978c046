// Polygon fillers of the software rasteriser: the flat filler (one pixel
// value, solid or shading through the translucency table) and the affine
// texture filler with eight span modes, writing into the locked current
// window (windows.h).
//
// Both find the top vertex, clip against the clip-rectangle edges the
// polygon's bounding box crosses (polyclip.h), walk a forward and a
// backward chain of edges down from the top vertex and hand each line to a
// span routine. Edge positions and texture coordinates are carried as
// 16.16 values rounded to nearest; steps come from a 1024-entry reciprocal
// table (longer edges and spans divide directly).
//
// The span rule (f the left chain's x, s the right chain's, both 16.16):
// s >= f draws (s - floor(f)) >> 16 pixels from f's pixel; s < f draws
// max((f - floor(s)) >> 16, 1) pixels from s's pixel. Lines and spans are
// kept inside the clip rectangle.
//
// Texture coordinates come from files: the filler clamps them into the
// shape at set-up and keeps every span's last texel inside it, so no read
// leaves the shape; coordinates already inside draw exactly.
//
// Main thread only: the fill state and the work buffers are global.
#pragma once

#include <cstdint>

// Span writers of the flat filler.
inline constexpr int32_t SPAN_SOLID = 0;  // 8, 15/16 and 32 bits
inline constexpr int32_t SPAN_REMAP = 1;  // 8 bits: destination through the translucency table

// Texture span modes (8-bit window / 15-16-bit window):
//  0 written / written
//  1 255 skipped / 0 skipped
//  2 255 skipped, 254 shades the destination / 0 skipped
//  3 the filtered sampler of the texture's format / 0 skipped
//  4 through shaperemaptable / written
//  5 through shaperemaptable, 255 after it skipped / 0 skipped
//  6 as 5, and 254 shades / 0 skipped
//  7 destination = blend table[texel][destination] / 0 skipped
inline constexpr int32_t TEXMODES = 8;

// Table builders (run on first use by the fillers; callable directly).
void initreciprocals();
void inittextables();
// A row-offset table of rows entries for rows of rowbytes bytes (the custom
// table: rebuilt for a new row size, grown for more rows).
const int32_t* buildrowtable(int32_t rowbytes, int32_t rows);
const int32_t* buildshaperowtable(const uint8_t* shape);
// Entry n of the reciprocal table (1 for 0); beyond the table, 1 / n.
float reciprocal(int32_t n);
// The row table of row size 2^i (i = 0..9): 4 x 2^i + 2 entries.
const int32_t* powerrowtable(int32_t i);

// Makes the shape's texels and a row table current for the span routines.
// 0 for a shape without texels.
int32_t selecttexture(const uint8_t* shape);
// The current texture's row table and texel base (after selecttexture).
const int32_t* currentrowtable();
const uint8_t* currenttexels();

// Returns 0 when nothing is drawn. points: n pairs of screen coordinates.
// hint: > 0 forward chain is the left one, < 0 the right one, 0 computed
// from the first non-zero cross product of consecutive points.
int32_t drawpoly(uint32_t pixel, int32_t n, const int32_t* points, int32_t hint, int32_t writer);
int32_t drawpolylist(uint32_t pixel, int32_t n, const int32_t* const* list, int32_t hint, int32_t writer);

// uvs: n pairs of 16.16 texture coordinates. A hint of 0 is computed,
// otherwise its sign gives the orientation. A shape of another type than
// the window's is drawn from a converted copy.
int32_t drawpolytex(const uint8_t* shape, int32_t n, const int32_t* uvs, const int32_t* points, int32_t hint,
                    int32_t mode);
int32_t drawpolytexlist(const uint8_t* shape, int32_t n, const int32_t* uvs, const int32_t* const* list,
                        int32_t hint, int32_t mode);
// The whole shape on four points: corners (0, 0), (w x 65536 - 1, 0),
// (w x 65536 - 1, h x 65536 - 1), (0, h x 65536 - 1).
int32_t drawshapequad(const uint8_t* shape, const int32_t* points, int32_t hint, int32_t mode);

float lerpf(float a, float b, float t);

// The 8-bit opaque texture span (mode 0) of the current texture: count
// texels from (u, v) stepping by (du, dv), written at dst. The perspective
// mapper draws its lines with it.
void texspan8(int32_t u, int32_t v, int32_t du, int32_t dv, uint8_t* dst, int32_t count);

// Forgets the built tables and the fill state (tests).
void resetpolyfill();
