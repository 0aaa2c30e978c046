// Helpers of the widget tests: drawing onto a cleared back page, a digest
// of a rectangle of it, and small 8-bit shapes built in memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "gui_fixture.h"

namespace widgettest {

inline void clearback() {
  setbackpage();
  clearwindow(0);
  releasewindow();
}

// FNV-1a over the back page's 16-bit pixels of the rectangle, row by row:
// a golden image in one number.
inline uint32_t backdigest(int32_t x0, int32_t y0, int32_t w, int32_t h) {
  uint32_t hash = 2166136261u;
  for (int32_t y = y0; y < y0 + h; ++y) {
    for (int32_t x = x0; x < x0 + w; ++x) {
      const uint32_t v = guitest::backpixel(x, y);
      hash = (hash ^ (v & 0xFF)) * 16777619u;
      hash = (hash ^ (v >> 8)) * 16777619u;
    }
  }
  return hash;
}

// An unpacked 8-bit shape of w x h whose every pixel is value, without a
// palette (index 255 see-through).
struct Shape8 {
  std::vector<uint8_t> bytes;
  Shape8(int32_t w, int32_t h, uint8_t value) : bytes(SHAPE_HEADER + static_cast<size_t>(shaperowbytesof(SHAPE_8, w) * h)) {
    bytes[0] = SHAPE_8;
    bytes[4] = static_cast<uint8_t>(w);
    bytes[5] = static_cast<uint8_t>(w >> 8);
    bytes[6] = static_cast<uint8_t>(h);
    bytes[7] = static_cast<uint8_t>(h >> 8);
    std::memset(bytes.data() + SHAPE_HEADER, value, bytes.size() - SHAPE_HEADER);
  }
  uint8_t* data() { return bytes.data(); }
};

// The 32-bit pixel (x, y) of a window's shape.
inline uint32_t pixel32(const uint8_t* shape, int32_t x, int32_t y) {
  const uint8_t* p = shapepixels(shape) + static_cast<int64_t>(y) * shaperowbytes(shape) + 4 * x;
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace widgettest
