// 2-D primitives and the screen capture.
#include "graphics/primitives.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cmn/memory.h"
#include "cmn/wholefile.h"
#include "graphics/palette.h"
#include "graphics/pixelio.h"
#include "graphics/windows.h"

uint32_t recip4a[1025];
uint32_t recip4b[1024];

namespace {

// The 32-bit pattern the fill row operations write, set by fillrect.
uint32_t fillpattern = 0;
bool recip4bready = false;

// Makes no checks of its own: callers must have passed drawable() and hold a column and row inside
// the clip rectangle, because both index the tables directly.
uint8_t* pixeladdress(int32_t x, int32_t y) {
  const WIND& w = currentwindow;
  return w.pixelbase + w.rowtable[y] + w.columntable[x];
}

bool drawable() {
  const WIND& w = currentwindow;
  return w.pixelbase != nullptr && w.rowtable != nullptr && w.columntable != nullptr;
}

bool inclip(int32_t x, int32_t y) {
  const WIND& w = currentwindow;
  return x >= w.clipx0 && x < w.clipx1 && y >= w.clipy0 && y < w.clipy1;
}

// Repeats the pixel through 32 bits so that a fill can store whole bytes: the 4-bit value 5
// becomes 0x55555555. Values of 24 and 32 bits pass unchanged.
uint32_t patternfor(int32_t depth, uint32_t value) {
  switch (depth) {
    case 4: return (value & 15) * 0x11111111u;
    case 8: return (value & 255) * 0x01010101u;
    case 15:
    case 16: return (value & 0xFFFF) * 0x10001u;
    default: return value;
  }
}

int32_t storedbytes(int32_t depth) { return depth == 15 ? 2 : (depth + 7) / 8; }

}  // namespace

// ---- Fills ------------------------------------------------------------------------------

void fillrow4(const uint8_t*, uint8_t* dst, int32_t count) {
  // Each byte holds two pixels. With an odd count the last pixel is an even column, so only the
  // low nibble of the final byte changes and its right neighbour in the high nibble is kept.
  std::memset(dst, static_cast<int>(fillpattern & 0xFF), static_cast<size_t>(count / 2));
  if (count & 1) dst[count / 2] = static_cast<uint8_t>((dst[count / 2] & 0xF0) | (fillpattern & 0x0F));
}

void fillrow8(const uint8_t*, uint8_t* dst, int32_t count) {
  std::memset(dst, static_cast<int>(fillpattern & 0xFF), static_cast<size_t>(count));
}

void fillrow16(const uint8_t*, uint8_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i) st16(dst + 2 * i, fillpattern);
}

void fillrow24(const uint8_t*, uint8_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // Three-byte pixels do not repeat evenly within a 32-bit pattern, so the bytes are stored
    // singly, lowest first, as putpixel does.
    dst[3 * i] = static_cast<uint8_t>(fillpattern);
    dst[3 * i + 1] = static_cast<uint8_t>(fillpattern >> 8);
    dst[3 * i + 2] = static_cast<uint8_t>(fillpattern >> 16);
  }
}

void fillrow32(const uint8_t*, uint8_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i) st32(dst + 4 * i, fillpattern);
}

void fillrect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value) {
  if (!drawable()) return;
  const WIND& win = currentwindow;
  // The far edges are taken before x and y are moved to the clip edge; otherwise the rectangle
  // would shift instead of being cut. With x = -5, w = 10 and a clip edge at 0, x1 is 5 and five
  // columns remain. The 64-bit sum keeps a large x + w from overflowing.
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + w, win.clipx1);
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + h, win.clipy1);
  x = std::max(x, win.clipx0);
  y = std::max(y, win.clipy0);
  // Also drops zero and negative widths and heights.
  if (x1 <= x || y1 <= y) return;
  const auto count = static_cast<int32_t>(x1 - x);
  // The row operations take their colour from this shared variable, so it must be set before the
  // first row.
  fillpattern = patternfor(win.depth, value);
  for (int32_t row = y; row < y1; ++row) {
    switch (win.depth) {
      case 4: {
        // An odd first column shares its byte with the pixel to its left.
        int32_t col = x, n = count;
        if (col & 1) {
          putpixel(col, row, value);
          ++col;
          --n;
        }
        // Nothing is left here when the rectangle was a single odd column.
        if (n > 0) fillrow4(nullptr, pixeladdress(col, row), n);
        break;
      }
      case 8: fillrow8(nullptr, pixeladdress(x, row), count); break;
      case 15:
      case 16: fillrow16(nullptr, pixeladdress(x, row), count); break;
      case 24: fillrow24(nullptr, pixeladdress(x, row), count); break;
      case 32: fillrow32(nullptr, pixeladdress(x, row), count); break;
      default: return;
    }
  }
}

// Only the clip rectangle is filled, so a narrowed clip leaves the rest of the window as it was.
void clearwindow(uint32_t value) {
  const WIND& w = currentwindow;
  fillrect(w.clipx0, w.clipy0, w.clipx1 - w.clipx0, w.clipy1 - w.clipy0, value);
}

void drawbox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value) {
  const int32_t left = std::min(x0, x1), right = std::max(x0, x1);
  const int32_t top = std::min(y0, y1), bottom = std::max(y0, y1);
  // The sides skip the top and bottom rows. For corners (0, 0) and (3, 2) they are one pixel high
  // each, at row 1. When both corners share a row the side height is -1, which fillrect rejects.
  fillrect(left, top, right - left + 1, 1, value);
  fillrect(right, top + 1, 1, bottom - top - 1, value);
  fillrect(left, top + 1, 1, bottom - top - 1, value);
  fillrect(left, bottom, right - left + 1, 1, value);
}

// ---- Pixels and lines ----------------------------------------------------------------------

void putpixel(int32_t x, int32_t y, uint32_t value) {
  if (!drawable() || !inclip(x, y)) return;
  uint8_t* p = pixeladdress(x, y);
  switch (currentwindow.depth) {
    case 4:
      *p = (x & 1) ? static_cast<uint8_t>((*p & 0x0F) | (value & 15) << 4)
                   : static_cast<uint8_t>((*p & 0xF0) | (value & 15));
      break;
    case 8: *p = static_cast<uint8_t>(value); break;
    case 15:
    case 16: st16(p, value); break;
    case 24:
      p[0] = static_cast<uint8_t>(value);
      p[1] = static_cast<uint8_t>(value >> 8);
      p[2] = static_cast<uint8_t>(value >> 16);
      break;
    case 32: st32(p, value); break;
    default: break;
  }
}

uint32_t getpixel(int32_t x, int32_t y) {
  // A result of 0 can therefore also be a real pixel of value 0; callers that must tell them apart
  // have to test the position themselves.
  if (!drawable() || !inclip(x, y)) return 0;
  const uint8_t* p = pixeladdress(x, y);
  switch (currentwindow.depth) {
    case 4: return (x & 1) ? *p >> 4 : *p & 15u;
    case 8: return *p;
    case 15:
    case 16: return ld16(p);
    case 24: return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
    case 32: return ld32(p);
    default: return 0;
  }
}

void drawline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value) {
  // clipline rewrites the end points in place. The direct branch of plot below has no clip test of
  // its own, so it depends on these points lying inside the clip rectangle.
  if (!drawable() || clipline(&x0, &y0, &x1, &y1) == 0) return;
  const int32_t depth = currentwindow.depth;
  const bool direct = depth == 8 || depth == 15 || depth == 16;
  int32_t left = 0;  // pixels still allowed through putpixel
  left = direct ? INT32_MAX : LINE_MAXPIXELS;
  auto plot = [&](int32_t x, int32_t y) {
    if (direct) {
      uint8_t* p = pixeladdress(x, y);
      if (depth == 8) {
        *p = static_cast<uint8_t>(value);
      } else {
        st16(p, value);
      }
    } else {
      putpixel(x, y, value);
    }
    // False once the allowance is used up: with 1999 the 1999th pixel is still drawn, then the
    // line ends.
    return --left > 0;
  };
  const int32_t adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
  // Steps along the longer axis so that the line has no holes; exact diagonals and single points
  // take the other branch.
  if (ady < adx) {
    // Stepping always runs left to right, so swapped end points give the same pixels.
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int32_t ystep = y1 > y0 ? 1 : -1;
    // Starting at half the length centres the steps. From (0, 0) to (4, 2) the error starts at 2
    // and goes below 0 after x = 1 and x = 3, giving rows 0, 0, 1, 1, 2.
    int32_t error = adx / 2;
    for (int32_t x = x0, y = y0; x <= x1; ++x) {
      if (!plot(x, y)) return;
      error -= ady;
      if (error < 0) {
        y += ystep;
        error += adx;
      }
    }
  } else {
    if (y1 < y0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int32_t xstep = x1 > x0 ? 1 : -1;
    // For a single point both distances are 0, the error stays 0 and one pixel is drawn.
    int32_t error = ady / 2;
    for (int32_t y = y0, x = x0; y <= y1; ++y) {
      if (!plot(x, y)) return;
      error -= adx;
      if (error < 0) {
        x += xstep;
        error += ady;
      }
    }
  }
}

// ---- Arithmetic and geometry ------------------------------------------------------------------

int32_t lerp1616(int32_t a, int32_t b, int32_t t) {
  // The product needs 64 bits. Exact halves round upward: from 0 to 1 at t = 0x8000 gives 1, while
  // from 0 to -1 gives 0.
  const int64_t product = (static_cast<int64_t>(b) - a) * t;
  return static_cast<int32_t>(a + ((product + 0x8000) >> 16));
}

int32_t pointinpoly(int32_t x, int32_t y, int32_t n, const int32_t* points) {
  if (points == nullptr || n <= 0) return 0;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t xi = points[2 * i], yi = points[2 * i + 1];
    const int32_t j = (i + 1) % n;
    const int64_t xj = points[2 * j], yj = points[2 * j + 1];
    // The sign tells on which side of the edge from i to j the point lies; 0 is on its line and
    // passes. Only one winding works: (0,0), (4,0), (4,4), (0,4) accepts (1, 1), but the same
    // points in reverse order reject it.
    const int64_t cross = (y - yj) * (xi - xj) - (x - xj) * (yi - yj);
    if (cross > 0) return 0;
  }
  return 1;
}

void buildrecip4() {
  recip4a[0] = 0;
  // The + 1 makes up for the truncated division. Entry 3 is 357913942, and 12 times it just passes
  // 2^32, so the high word of the product is 1 = 12 / 12; without the + 1 it would be 0.
  for (uint32_t i = 1; i <= 1024; ++i) recip4a[i] = static_cast<uint32_t>((uint64_t{1} << 32) / (4 * i) + 1);
}

void initrecip4() {
  // Later calls return at once, unlike buildrecip4, which refills its table each time.
  if (recip4bready) return;
  recip4bready = true;
  recip4b[0] = 0;
  for (uint32_t i = 1; i < 1024; ++i) recip4b[i] = static_cast<uint32_t>((uint64_t{1} << 32) / (4 * i) + 1);
}

// ---- Screen capture -------------------------------------------------------------------------

int32_t savescreen(const char* name) {
  const WIND& w = currentwindow;
  const int32_t depth = w.depth;
  const int32_t width = std::max(0, w.clipx1 - w.clipx0);
  const int32_t height = std::max(0, w.clipy1 - w.clipy0);
  // Depths up to 8 are widened to one byte per pixel, so a 4-bit window is saved as 8-bit indices.
  const int32_t bytes = depth <= 8 ? 1 : storedbytes(depth);
  const bool mapped = depth >= 1 && depth <= 8;
  // 786 is the 18-byte TGA header plus 256 palette entries of 3 bytes.
  const int32_t headersize = mapped ? 786 : 18;
  const int64_t size = static_cast<int64_t>(width) * height * bytes + headersize;
  // The allocation and the file write both take the size as 32 bits, so a larger image is refused
  // before anything is allocated.
  if (size > INT32_MAX) return -1;
  auto* image = static_cast<uint8_t*>(galloc(static_cast<int32_t>(size)));
  if (image == nullptr) return -1;
  // Only the header needs clearing, for the fields not set below; the palette and pixel loops
  // write every byte after it.
  std::memset(image, 0, static_cast<size_t>(headersize));
  auto put16 = [&](int32_t at, int32_t v) {
    image[at] = static_cast<uint8_t>(v);
    image[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  image[1] = mapped ? 1 : 0;
  image[2] = mapped ? 1 : 2;
  put16(5, mapped ? 256 : 0);
  image[7] = mapped ? 24 : 0;
  put16(8, w.clipx0);
  // Counts the origin from the bottom of the window: a height of 480 with clipy1 at 400 gives 80.
  put16(10, w.height - w.clipy1);
  put16(12, width);
  put16(14, height);
  image[16] = static_cast<uint8_t>(bytes * 8);
  // Bit 5 of the TGA descriptor marks rows stored top to bottom, matching the order of the pixel
  // loop.
  image[17] = 0x20;
  uint8_t* out = image + 18;
  if (mapped) {
    for (int32_t i = 0; i < 256; ++i) {
      const uint32_t c = currentpalette[i];
      *out++ = static_cast<uint8_t>(c);
      *out++ = static_cast<uint8_t>(c >> 8);
      *out++ = static_cast<uint8_t>(c >> 16);
    }
  }
  for (int32_t y = w.clipy0; y < w.clipy1; ++y) {
    for (int32_t x = w.clipx0; x < w.clipx1; ++x) {
      // For 5:6:5 pixels, red and green then move down one bit and green loses its lowest, so
      // 0xFFFF is stored as 0x7FFF.
      uint32_t v = getpixel(x, y);
      // Image files keep 16-bit pixels as 5:5:5.
      if (depth == 16) v = ((v >> 1) & 0x7FE0) | (v & 0x1F);
      for (int32_t b = 0; b < bytes; ++b) *out++ = static_cast<uint8_t>(v >> (8 * b));
    }
  }
  WindowState state;
  savewindowstate(&state);
  // The image is complete by now, so no pixel is read after the window is released.
  releasewindow();
  // The result is held back so that the window is restored and the image freed even when writing
  // fails.
  const int32_t written = savefile0(name, image, static_cast<int32_t>(size));
  restorewindowstate(&state);
  gfree(image);
  return written;
}
