/*
 * Draws a shape stretched, shrunk or mirrored into currentwindow by picking one source pixel for
 * each destination pixel. putshapescaled clips the rectangle, chooses a row operation or converts
 * the shape to the window's type, builds a table of source columns and then runs the row operation
 * once a row. The row operations do no clipping and read their source through file-level pointers,
 * so setscaledsource must come before them. Those pointers, the column table and the palette are
 * shared by all calls, so two blits must not overlap in time.
 */
#include "graphics/scaledblit.h"

#include <algorithm>
#include <cstring>

#include "cmn/memory.h"
#include "graphics/blends.h"
#include "graphics/convert.h"
#include "graphics/palette.h"
#include "graphics/pixelio.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"

// Overwritten by putshapescaled whenever it draws an 8-bit shape into a 16-bit window; a caller
// running the 8-to-16 rows itself has to fill it first.
uint16_t scalepalette16[256];

namespace {

// Borrowed pointers, null until setscaledsource; the rows use them without a test.
const uint8_t* g_first = nullptr;
const int32_t* g_columns = nullptr;
const uint8_t* const* g_blendtables = nullptr;
int32_t g_columntable[SCALE_COLUMNS];

inline uint8_t* dstat(int32_t offset) { return currentwindow.pixelbase + offset; }
inline const uint8_t* src8(int32_t row, int32_t i) { return g_first + row + g_columns[i]; }
// The row offset is already in bytes, while a column entry counts pixels, so only the entry is
// scaled, in 64 bits to keep the product from overflowing.
inline const uint8_t* src16(int32_t row, int32_t i) { return g_first + row + 2 * static_cast<int64_t>(g_columns[i]); }
inline const uint8_t* src32(int32_t row, int32_t i) { return g_first + row + 4 * static_cast<int64_t>(g_columns[i]); }

// The callback gets the source value and the destination address and decides itself whether to
// write, which is how skipped pixels keep what was there.
template <typename Pixel>
void each8(int32_t dst, int32_t src, int32_t n, Pixel pixel) {
  uint8_t* d = dstat(dst);
  for (int32_t i = 0; i < n; ++i) pixel(*src8(src, i), d + i);
}
template <typename Pixel>
void each8to16(int32_t dst, int32_t src, int32_t n, Pixel pixel) {
  uint8_t* d = dstat(dst);
  for (int32_t i = 0; i < n; ++i) pixel(*src8(src, i), d + 2 * i);
}

}  // namespace

// With u0 = 0xC000 (0.75) and du = 0x18000 (1.5), as for 6 source pixels drawn on 4, the positions
// 0.75, 2.25, 3.75, 5.25 give columns 0, 2, 3, 5.
void buildsteptable(int32_t* table, int32_t u0, int32_t v0, int32_t du, int32_t dv, int32_t stride, int32_t count) {
  if (table == nullptr || count < 1 || count > 0x7FFFFFFE) return;
  // Unsigned sums make the wrap at 32 bits well defined; signed overflow would not be.
  auto u = static_cast<uint32_t>(u0), v = static_cast<uint32_t>(v0);
  for (int32_t i = 0; i < count; ++i) {
    // Cast back to signed before the shift so that a negative position rounds down: -0.5 gives -1,
    // not 0.
    const int32_t row = static_cast<int32_t>(v) >> 16, column = static_cast<int32_t>(u) >> 16;
    table[i] = static_cast<int32_t>(static_cast<uint32_t>(stride) * static_cast<uint32_t>(row) + static_cast<uint32_t>(column));
    u += static_cast<uint32_t>(du);
    v += static_cast<uint32_t>(dv);
  }
}

// Keeps the pointers only, so the pixels and the table must outlive the rows drawn from them.
void setscaledsource(const uint8_t* firstpixel, const int32_t* columns) {
  g_first = firstpixel;
  g_columns = columns;
}
void setblendtables(const uint8_t* const* tables) { g_blendtables = tables; }
const uint8_t* const* getblendtables() { return g_blendtables; }

// ---- row operations -----------------------------------------------------------------

void scalerow(int32_t dst, int32_t src, int32_t n) {
  uint8_t* d = dstat(dst);
  const int32_t depth = currentwindow.depth;
  if (depth <= 8) {
    for (int32_t i = 0; i < n; ++i) {
      if (const uint8_t s = *src8(src, i); s != 255) d[i] = s;
    }
  } else if (depth <= 16) {
    for (int32_t i = 0; i < n; ++i) {
      if (const uint16_t s = ld16(src16(src, i)); s != 0) st16(d + 2 * i, s);
    }
  } else {
    for (int32_t i = 0; i < n; ++i) {
      if (const uint32_t s = ld32(src32(src, i)); s != 0) st32(d + 4 * i, s);
    }
  }
}
void scalerow8to16(int32_t dst, int32_t src, int32_t n) {
  each8to16(dst, src, n, [](uint8_t s, uint8_t* d) {
    if (s != 255) st16(d, scalepalette16[s]);
  });
}
void scalerow8to16opaque(int32_t dst, int32_t src, int32_t n) {
  each8to16(dst, src, n, [](uint8_t s, uint8_t* d) { st16(d, scalepalette16[s]); });
}
void scalerow8to16shade(int32_t dst, int32_t src, int32_t n) {
  each8to16(dst, src, n, [](uint8_t s, uint8_t* d) {
    const uint32_t p = ld16(d);
    if (s <= 252) {
      st16(d, scalepalette16[s]);
    } else if (s == 253) {
      // The mask clears the bits that the shift moves into the neighbouring channel, leaving a
      // quarter of each 5-6-5 channel to subtract. 0xFFFF becomes 0xC618: 31, 63, 31 turn into 24,
      // 48, 24.
      st16(d, p - ((p >> 2) & 0x39E7));  // three quarters
    } else if (s == 254) {
      st16(d, (p >> 1) & 0x7BEF);  // half
    }
  });
}
void scalerowremap(int32_t dst, int32_t src, int32_t n) {
  each8(dst, src, n, [](uint8_t s, uint8_t* d) {
    // The test is on the remapped value: a source 255 is drawn when the table maps it to something
    // else.
    if (const uint8_t r = shaperemaptable[s]; r != 255) *d = r;
  });
}
void scalerowremapopaque(int32_t dst, int32_t src, int32_t n) {
  each8(dst, src, n, [](uint8_t s, uint8_t* d) { *d = shaperemaptable[s]; });
}
void scalerowtranslucent(int32_t dst, int32_t src, int32_t n) {
  each8(dst, src, n, [](uint8_t s, uint8_t* d) {
    if (s < 254) {
      *d = s;
    } else if (s == 254) {
      *d = translucencytable[*d];
    }
  });
}
void scalerowremaptranslucent(int32_t dst, int32_t src, int32_t n) {
  each8(dst, src, n, [](uint8_t s, uint8_t* d) {
    const uint8_t r = shaperemaptable[s];
    if (r < 254) {
      *d = r;
    } else if (r == 254) {
      *d = translucencytable[*d];
    }
  });
}
void scalerowblend(int32_t dst, int32_t src, int32_t n) {
  if (g_blendtables == nullptr) return;
  each8(dst, src, n, [](uint8_t s, uint8_t* d) {
    // A null table leaves the pixels of that source value untouched.
    if (const uint8_t* t = g_blendtables[s]) *d = t[*d];
  });
}
void scalerowopaque(int32_t dst, int32_t src, int32_t n) {
  each8(dst, src, n, [](uint8_t s, uint8_t* d) { *d = s; });
}
void scalerowopaque4(int32_t dst, int32_t src, int32_t n) {
  uint8_t* d = dstat(dst);
  for (int32_t i = 0; i < n; ++i) std::memcpy(d + 2 * i, src16(src, i), 2);
}
void scalerowopaque8(int32_t dst, int32_t src, int32_t n) {
  uint8_t* d = dstat(dst);
  for (int32_t i = 0; i < n; ++i) std::memcpy(d + 4 * i, src32(src, i), 4);
}

// ---- the blit ---------------------------------------------------------------------------

void putshapescaled(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h) {
  // A packed shape has no fixed row offsets to sample from, and a zero size would divide by zero
  // below.
  if (shape == nullptr || w == 0 || h == 0 || (shapetype(shape) & SHAPE_PACKED) != 0) return;
  const WIND& win = currentwindow;
  if (win.pixelbase == nullptr || win.rowtable == nullptr || win.columntable == nullptr) return;
  if (win.depth != 8 && win.depth != 15 && win.depth != 16 && win.depth != 32) return;
  // Widened before negating, since the most negative 32-bit size has no positive 32-bit
  // counterpart.
  const int64_t aw = w < 0 ? -static_cast<int64_t>(w) : w, ah = h < 0 ? -static_cast<int64_t>(h) : h;
  if (x >= win.clipx1 || y >= win.clipy1 || x + aw <= win.clipx0 || y + ah <= win.clipy0) return;
  const int32_t W = shapewidth(shape), H = shapeheight(shape);
  if (W <= 0 || H <= 0) return;

  ScaledRowOp op = scalerow;
  const uint8_t* src = shape;
  uint8_t* temp = nullptr;
  if (shapetype(shape) != win.shapetype) {
    if (shapetype(shape) == SHAPE_8 && win.depth == 16) {
      uint16_t buffer[256];
      // The row operation reads the global palette, and the local buffer ends with this block, so
      // the entries are copied out here.
      std::memcpy(scalepalette16, getclut16ptr(shape, buffer), sizeof scalepalette16);
      op = scalerow8to16;
    } else {
      // The converted copy belongs to this call and is freed after the last row.
      temp = convshp(shape, win.shapetype, 0, 1);
      if (temp == nullptr) return;
      src = temp;
    }
  }

  // Steps in 16.16 source pixels; the first sample is a destination pixel's
  // centre, from the far edge for a mirrored size.
  const int64_t du = static_cast<int64_t>(W) * 65536 / w, dv = static_cast<int64_t>(H) * 65536 / h;
  int64_t u0 = du / 2, v0 = dv / 2;
  // For 8 source pixels at w = -4, du is -2 and u0 is -1 + 8 = 7, so the columns read are 7, 5, 3,
  // 1; at w = 4 they are 1, 3, 5, 7.
  if (w < 0) u0 += static_cast<int64_t>(W) * 65536;
  if (h < 0) v0 += static_cast<int64_t>(H) * 65536;
  int64_t left = x, top = y, right = x + aw, bottom = y + ah;
  // Each row cut off at the top advances the sample by one step, so a clipped shape shows the same
  // pixels as an unclipped one. Cutting the bottom or right only shortens the loops.
  if (top < win.clipy0) {
    v0 += dv * (win.clipy0 - top);
    top = win.clipy0;
  }
  if (left < win.clipx0) {
    u0 += du * (win.clipx0 - left);
    left = win.clipx0;
  }
  bottom = std::min<int64_t>(bottom, win.clipy1);
  right = std::min<int64_t>(right, win.clipx1);

  // Taken from src, not shape, because a converted copy can have another row size.
  const int32_t rowbytes = shaperowbytes(src);
  const auto count = static_cast<int32_t>(right - left);
  // A clipped row wider than the column table is drawn in pieces of at
  // most SCALE_COLUMNS pixels, each with its own table.
  for (int32_t done = 0; done < count; done += SCALE_COLUMNS) {
    const int32_t n = std::min(count - done, SCALE_COLUMNS);
    // Computed from the start of the whole row, so a second piece continues exactly where the
    // first stopped: 2000 pixels are drawn as 1552 and then 448.
    const int64_t u = u0 + du * done;
    // v0 and dv are 0, so the entries hold columns alone; the source row reaches the operation as
    // a byte offset.
    buildsteptable(g_columntable, static_cast<int32_t>(u), 0, static_cast<int32_t>(du), 0, W, n);
    setscaledsource(shapepixels(src), g_columntable);
    const auto column = static_cast<int32_t>(left) + done;
    int64_t v = v0;
    for (int64_t row = top; row < bottom; ++row, v += dv) {
      const int32_t dst = win.rowtable[row] + win.columntable[column];
      op(dst, static_cast<int32_t>(v >> 16) * rowbytes, n);
    }
  }
  if (temp != nullptr) freeblock(temp);
}
void putshapescaledwh(int32_t w, int32_t h, const uint8_t* shape, int32_t x, int32_t y) {
  putshapescaled(shape, x, y, w, h);
}
void putshapescaledpos(const uint8_t* shape, int32_t w, int32_t h) {
  if (shape != nullptr) putshapescaled(shape, shapeposx(shape), shapeposy(shape), w, h);
}
void putshapescaledposwh(int32_t w, int32_t h, const uint8_t* shape) { putshapescaledpos(shape, w, h); }

void putshapescaledcentre(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (shape == nullptr) return;
  const int32_t W = shapewidth(shape), H = shapeheight(shape);
  if (W <= 0 || H <= 0) return;
  // The factors keep the sign of w and h, which selects the mirrored case below.
  const int64_t fx = static_cast<int64_t>(w) * 65536 / W, fy = static_cast<int64_t>(h) * 65536 / H;
  // 16.16 products rounded at bit 15.
  auto mul = [](int64_t f, int64_t v) { return static_cast<int32_t>((f * v + 0x8000) >> 16); };
  const int32_t cx = shapecentrex(shape), cy = shapecentrey(shape);
  // With W = 10, cx = 3 and x = 100, w = 20 gives a left edge of 100 - 6 = 94. With w = -20 the
  // centre lies 7 source pixels from the left after mirroring, so the edge is 100 - 14 = 86.
  x = fx >= 0 ? x - mul(fx, cx) : x + mul(fx, W - cx);
  y = fy >= 0 ? y - mul(fy, cy) : y + mul(fy, H - cy);
  putshapescaled(shape, x, y, w, h);
}
void putshapescaledcentrewh(int32_t w, int32_t h, const uint8_t* shape, int32_t x, int32_t y) {
  putshapescaledcentre(shape, x, y, w, h);
}
