// Shared set-up of the software rasteriser's tests: a selected memory
// window of a given size and depth, cleared, with helpers that read back
// which pixels were written.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "graphics/polyfill.h"
#include "graphics/view.h"
#include "graphics_fixture.h"

namespace gfxtest {

using PixelSet = std::set<std::pair<int32_t, int32_t>>;

class RasterTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    resetpolyfill();
    resetview();
  }
  void TearDown() override {
    resetpolyfill();
    resetview();
    GraphicsTest::TearDown();
  }
  // A window of the size and depth, filled with value and selected.
  WIND* select(int32_t width, int32_t height, int32_t depth, uint32_t value = 0) {
    WIND* w = createwindowsimple(width, height, depth, MEM_VMM);
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return nullptr;
    EXPECT_EQ(setwindow(w), 1);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) put(x, y, value);
    return w;
  }
  static void put(int32_t x, int32_t y, uint32_t value) {
    const WIND& w = currentwindow;
    uint8_t* p = w.pixelbase + w.rowtable[y] + w.columntable[x];
    const int32_t bytes = w.depth == 8 ? 1 : w.depth == 32 ? 4 : 2;
    std::memcpy(p, &value, static_cast<size_t>(bytes));
  }
  // Every pixel of the current window that differs from value.
  static PixelSet changed(uint32_t value = 0) {
    PixelSet out;
    for (int32_t y = 0; y < currentwindow.height; ++y)
      for (int32_t x = 0; x < currentwindow.width; ++x)
        if (windowpixel(x, y) != value) out.emplace(x, y);
    return out;
  }
  static PixelSet rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    PixelSet out;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) out.emplace(x, y);
    return out;
  }
};

}  // namespace gfxtest
