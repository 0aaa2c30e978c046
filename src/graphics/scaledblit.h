// Scaled blits: a shape stretched or shrunk to any size with nearest
// samples, mirrored for a negative size, transparent pixels skipped.
//
// The blit works through its own source-column table (entry i: the source
// pixel read for destination column i, built once a call by
// buildsteptable) and its own row operations, which take (destination
// offset from the window's pixel base, source row offset from the shape's
// first pixel, pixel count) and read the source set by setscaledsource.
// Rows wider than the column table are drawn in pieces.
//
// 4- and 24-bit windows take no scaled drawing: the rows would write whole
// bytes or 4-byte pixels into them.
#pragma once

#include <cstdint>

inline constexpr int32_t SCALE_COLUMNS = 1552;  // entries of the column table

using ScaledRowOp = void (*)(int32_t dstoffset, int32_t srcoffset, int32_t count);

// Entry i = stride x ((v0 + i dv) >> 16) + ((u0 + i du) >> 16); a count
// outside 1..0x7FFFFFFE fills nothing. Positions wrap at 32 bits.
void buildsteptable(int32_t* table, int32_t u0, int32_t v0, int32_t du, int32_t dv, int32_t stride, int32_t count);

// The rows' source: the shape's first pixel and the column table.
void setscaledsource(const uint8_t* firstpixel, const int32_t* columns);
// 256 pointers to 256-byte tables for scalerowblend: table[source][destination].
void setblendtables(const uint8_t* const* tables);
// The tables set last (none at first); the texture filler's span mode 7 reads them too.
const uint8_t* const* getblendtables();
// The 16-bit conversion palette of the 8-to-16 rows (256 entries).
extern uint16_t scalepalette16[256];

// By window depth: 8-bit pixels (255 skipped) up to 8 bits, 16-bit (0
// skipped) at 15 and 16, 32-bit (0 skipped) above.
void scalerow(int32_t dstoffset, int32_t srcoffset, int32_t count);
void scalerow8to16(int32_t dstoffset, int32_t srcoffset, int32_t count);        // 255 skipped
void scalerow8to16opaque(int32_t dstoffset, int32_t srcoffset, int32_t count);  // nothing skipped
// 0..252 through the palette, 253 darkens to three quarters, 254 halves, 255 skipped.
void scalerow8to16shade(int32_t dstoffset, int32_t srcoffset, int32_t count);
void scalerowremap(int32_t dstoffset, int32_t srcoffset, int32_t count);  // remapped 255 skipped
void scalerowremapopaque(int32_t dstoffset, int32_t srcoffset, int32_t count);
// Below 254 written, 254 replaces the pixel by its translucency-table entry, 255 skipped.
void scalerowtranslucent(int32_t dstoffset, int32_t srcoffset, int32_t count);
void scalerowremaptranslucent(int32_t dstoffset, int32_t srcoffset, int32_t count);
void scalerowblend(int32_t dstoffset, int32_t srcoffset, int32_t count);
// Opaque copies: 8-bit (scalerowopaque), 16-bit (scalerowopaque4) and
// 32-bit (scalerowopaque8) pixels.
void scalerowopaque(int32_t dstoffset, int32_t srcoffset, int32_t count);
void scalerowopaque4(int32_t dstoffset, int32_t srcoffset, int32_t count);
void scalerowopaque8(int32_t dstoffset, int32_t srcoffset, int32_t count);

// The shape in the rectangle of |w| x |h| pixels at (x, y); a negative w
// mirrors left-right, a negative h top-bottom; a size of 0 draws nothing.
// Every destination pixel samples the source at its own centre.
void putshapescaled(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h);
void putshapescaledwh(int32_t w, int32_t h, const uint8_t* shape, int32_t x, int32_t y);
void putshapescaledpos(const uint8_t* shape, int32_t w, int32_t h);
void putshapescaledposwh(int32_t w, int32_t h, const uint8_t* shape);
// Scaled so that the shape's centre point lands on (x, y).
void putshapescaledcentre(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h);
void putshapescaledcentrewh(int32_t w, int32_t h, const uint8_t* shape, int32_t x, int32_t y);
