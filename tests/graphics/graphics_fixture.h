// Shared set-up of the graphics tests: a memory manager, the engine's
// default allocation flags, a fresh row pool, the default palette, and
// helpers that build shapes in named blocks (the attachment finders bound
// their walks by the block that holds a shape).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cmn/memory.h"
#include "graphics/palette.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"

namespace gfxtest {

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(initmemman(700, 64 << 20, 0), 0);
    savedflags_ = memdefaultflags;
    memdefaultflags = MEM_VMM;
    resetwindows();
    resetpalette();
    ASSERT_EQ(initrow(), 1);
  }
  void TearDown() override {
    resetwindows();
    resetpalette();
    memdefaultflags = savedflags_;
    restorememman();
  }
  // A window of the size and depth, zero-filled and selected; its block
  // goes with the memory manager at the end of the test.
  static WIND* select(int32_t width, int32_t height, int32_t depth) {
    WIND* w = createwindowsimple(width, height, depth, MEM_VMM);
    EXPECT_NE(w, nullptr);
    std::memset(w->pixelbase + 16, 0, static_cast<size_t>(w->pitch) * static_cast<size_t>(height));
    EXPECT_EQ(setwindow(w), 1);
    return w;
  }

 private:
  uint32_t savedflags_ = 0;
};

// A shape of the given type in its own block: header, then the rows as
// given (zero-filled to the shape's size), then any extra bytes.
inline uint8_t* makeshape(uint8_t type, int32_t width, int32_t height, const std::vector<uint8_t>& rows = {},
                          const std::vector<uint8_t>& extra = {}) {
  const int32_t rowbytes = shaperowbytesof(type, width) * height;
  const int32_t size = SHAPE_HEADER + rowbytes + static_cast<int32_t>(extra.size());
  auto* s = static_cast<uint8_t*>(allocblock("testshape", size, MEM_VMM));
  std::memset(s, 0, static_cast<size_t>(size));
  s[0] = type;
  s[4] = static_cast<uint8_t>(width);
  s[5] = static_cast<uint8_t>(width >> 8);
  s[6] = static_cast<uint8_t>(height);
  s[7] = static_cast<uint8_t>(height >> 8);
  if (!rows.empty()) std::memcpy(s + SHAPE_HEADER, rows.data(), std::min<size_t>(rows.size(), static_cast<size_t>(rowbytes)));
  if (!extra.empty()) std::memcpy(s + SHAPE_HEADER + rowbytes, extra.data(), extra.size());
  return s;
}

// Links the block at offset from to the block at offset to (both from s).
inline void setlink(uint8_t* s, int32_t from, int32_t to) {
  const int32_t link = to - from;
  s[from + 1] = static_cast<uint8_t>(link);
  s[from + 2] = static_cast<uint8_t>(link >> 8);
  s[from + 3] = static_cast<uint8_t>(link >> 16);
}

inline uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Pixel x of row y of the current window, as the window stores it.
inline uint32_t windowpixel(int32_t x, int32_t y) {
  const WIND& w = currentwindow;
  const uint8_t* p = w.pixelbase + w.rowtable[y] + w.columntable[x];
  switch (w.depth) {
    case 4: return (x & 1) ? *p >> 4 : *p & 15;
    case 8: return *p;
    case 15:
    case 16: return rd16(p);
    case 24: return p[0] | p[1] << 8 | p[2] << 16;
    case 32: return rd32(p);
    default: return 0;
  }
}

}  // namespace gfxtest
