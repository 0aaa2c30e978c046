#include "gui/polyfill.h"

#include <algorithm>
#include <cstring>

#include "cmn/memory.h"
#include "graphics/blends.h"
#include "graphics/palette.h"
#include "graphics/polyfill.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"

namespace {

// Channel masks for two pixels in one 32-bit word (the first pixel in the
// low half): the first mask holds red and blue of the first pixel and green
// of the second, the other mask the rest. Every channel so isolated has
// five spare bits above it, room for a product with a level up to 32.
struct BlendMasks {
  uint32_t even;
  uint32_t odd;
};
constexpr BlendMasks kMasks565{0x07E0F81Fu, 0xF81F07E0u};
constexpr BlendMasks kMasks555{0x03E07C1Fu, 0x7C1F03E0u};

// Both pixels of word d blended towards the pixels of word s at level
// (1..31) of 32. The odd mask's top channel would overflow a product, so
// that half is shifted down first and lands back in place when the sum is
// divided by 32.
uint32_t blendword(uint32_t s, uint32_t d, uint32_t level, const BlendMasks& m) {
  const uint32_t inv = 32 - level;
  const uint32_t even = (((s & m.even) * level + (d & m.even) * inv) >> 5) & m.even;
  const uint32_t odd = (((s & m.odd) >> 5) * level + ((d & m.odd) >> 5) * inv) & m.odd;
  return even | odd;
}

uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// One row of count pixels from p: a first pixel off a 4-byte boundary and
// a last pixel of an odd remainder singly, the rest two at a time.
void blendrow(uint8_t* p, int32_t count, uint32_t pixel, uint32_t level, const BlendMasks& m) {
  const uint32_t pair = pixel | pixel << 16;
  if (count > 0 && (reinterpret_cast<uintptr_t>(p) & 3u) != 0) {
    store16(p, static_cast<uint16_t>(blendword(pixel, load16(p), level, m)));
    p += 2;
    --count;
  }
  for (; count >= 2; count -= 2, p += 4) store32(p, blendword(pair, load32(p), level, m));
  if (count == 1) store16(p, static_cast<uint16_t>(blendword(pixel, load16(p), level, m)));
}

bool haspixels(const WIND& w) { return w.pixelbase != nullptr && w.rowtable != nullptr && w.columntable != nullptr; }

}  // namespace

int32_t POLYFillAlpha(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  const uint32_t alpha = colour >> 24;
  if (alpha == 0) return 1;
  const uint32_t level = (alpha + 1) / 8;
  const uint32_t pixel = rgbtopixel(colour & 0xFFFFFFu) & 0xFFFFu;
  return POLYFillBlend(x, y, w, h, level << 16 | pixel);
}

int32_t POLYFillBlend(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value) {
  const WIND& win = currentwindow;
  const uint32_t level = value >> 16;
  uint32_t pixel = value & 0xFFFFu;
  if (!haspixels(win) || (win.depth != 15 && win.depth != 16) || level < 1) return 1;
  const int64_t x0 = std::max<int64_t>(x, win.clipx0), y0 = std::max<int64_t>(y, win.clipy0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + w, win.clipx1), y1 = std::min<int64_t>(int64_t{y} + h, win.clipy1);
  if (x1 - x0 <= 0 || y1 - y0 <= 0) return 0;
  const auto cx = static_cast<int32_t>(x0), cy = static_cast<int32_t>(y0);
  const auto cw = static_cast<int32_t>(x1 - x0), ch = static_cast<int32_t>(y1 - y0);
  if (level >= 32) {
    fillrect(cx, cy, cw, ch, pixel);
    return 0;
  }
  const BlendMasks& masks = win.depth == 16 ? kMasks565 : kMasks555;
  if (win.depth == 15) pixel &= 0x7FFFu;
  for (int32_t row = cy; row < cy + ch; ++row) {
    blendrow(win.pixelbase + win.rowtable[row] + win.columntable[cx], cw, pixel, level, masks);
  }
  return 0;
}

int32_t POLYDrawFunky(uint32_t colour, int32_t count, const int32_t* points, int32_t level) {
  if (points == nullptr || count < 3 || count > POLY_FUNKY_MAXPOINTS) return 1;
  int32_t minx = points[0], miny = points[1], maxx = points[0], maxy = points[1];
  for (int32_t i = 1; i < count; ++i) {
    minx = std::min(minx, points[2 * i]);
    maxx = std::max(maxx, points[2 * i]);
    miny = std::min(miny, points[2 * i + 1]);
    maxy = std::max(maxy, points[2 * i + 1]);
  }
  // The window holds the far edge too: a polygon from 10 to 20 covers 11
  // columns.
  const int64_t width = int64_t{maxx} - minx + 1, height = int64_t{maxy} - miny + 1;
  if (width > 640 * 4 || height > 480 * 4) return 1;
  int32_t moved[2 * POLY_FUNKY_MAXPOINTS];
  for (int32_t i = 0; i < count; ++i) {
    moved[2 * i] = points[2 * i] - minx;
    moved[2 * i + 1] = points[2 * i + 1] - miny;
  }
  WIND* temp = createwindowsimple(static_cast<int32_t>(width), static_cast<int32_t>(height), 0, memdefaultflags);
  if (temp == nullptr) return 1;
  WindowState saved;
  savewindowstate(&saved);
  if (setwindow(temp) == 1) {
    clearwindow(0);
    drawpoly(rgbtopixel(colour & 0xFFFFFFu), count, moved, 0, SPAN_SOLID);
  }
  restorewindowstate(&saved);
  putshapefade(temp->pixelbase, minx, miny, level);
  freewindow(temp);
  return 0;
}

int32_t POLYReplaceColour(uint8_t* shape, uint32_t from, uint32_t to, int32_t convert) {
  if (shape == nullptr) return 0;
  const uint8_t type = shapetype(shape);
  if ((type & SHAPE_PACKED) != 0) return 0;
  const int32_t bits = type == SHAPE_8 ? 8 : type == SHAPE_15 || type == SHAPE_16 ? 16 : type == SHAPE_32 ? 32 : 0;
  if (bits == 0) return 0;
  if (convert != 0) {
    from = rgbtopixel(from & 0xFFFFFFu);
    to = rgbtopixel(to & 0xFFFFFFu);
  }
  const int32_t width = shapewidth(shape), height = shapeheight(shape), rowbytes = shaperowbytes(shape);
  int32_t replaced = 0;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = shapepixels(shape) + static_cast<int64_t>(y) * rowbytes;
    for (int32_t x = 0; x < width; ++x) {
      if (bits == 8) {
        if (row[x] == (from & 0xFFu)) row[x] = static_cast<uint8_t>(to), ++replaced;
      } else if (bits == 16) {
        if (load16(row + 2 * x) == (from & 0xFFFFu)) store16(row + 2 * x, static_cast<uint16_t>(to)), ++replaced;
      } else if (load32(row + 4 * x) == from) {
        store32(row + 4 * x, to), ++replaced;
      }
    }
  }
  return replaced;
}
