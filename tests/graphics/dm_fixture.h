// Shared set-up of the display-manager tests: a memory window standing for
// the front page (8 bits, or 16 when the frame is composed in the back
// window), helpers that fill a display-manager window and read the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "graphics/blends.h"
#include "graphics/dispmgr.h"
#include "graphics/overlays.h"
#include "graphics/palmanager.h"
#include "graphics/view.h"
#include "graphics_fixture.h"
#include "recording_backend.h"

namespace gfxtest {

class DisplayManagerTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    PAInit();
    resetblends();
    resetview();
  }
  void TearDown() override {
    resetdisplaymanager();
    *getfrontpage() = WIND{};
    if (front_ != nullptr) freewindow(front_);
    removerecorder();
    PAInit();
    resetblends();
    resetview();
    GraphicsTest::TearDown();
  }
  // The front page: a memory window of that size and depth, filled.
  void screen(int32_t width, int32_t height, int32_t depth, uint8_t fill = 0) {
    front_ = createwindowsimple(width, height, depth, MEM_VMM);
    ASSERT_NE(front_, nullptr);
    std::memset(front_->pixelbase + 16, fill, static_cast<size_t>(front_->pitch) * static_cast<size_t>(height));
    *getfrontpage() = *front_;
  }
  uint8_t at(int32_t x, int32_t y) const { return front_->pixelbase[front_->rowtable[y] + x]; }
  uint16_t at16(int32_t x, int32_t y) const {
    const uint8_t* p = front_->pixelbase + front_->rowtable[y] + 2 * x;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  // Every pixel of the slot's visible area from fn(x, y).
  static void fill(int32_t slot, const std::function<uint8_t(int32_t, int32_t)>& fn) {
    const DMWindow& d = displaymanager.slots[slot];
    for (int32_t y = 0; y < d.visibleheight; ++y)
      for (int32_t x = 0; x < d.visiblewidth; ++x) d.window->pixelbase[d.window->rowtable[y] + x] = fn(x, y);
  }
  // An 8-bit bitmap of the rows given (all of one width).
  static uint8_t* bitmap(const std::vector<std::vector<uint8_t>>& rows) {
    const auto w = static_cast<int32_t>(rows[0].size()), h = static_cast<int32_t>(rows.size());
    std::vector<uint8_t> pixels;
    for (const auto& r : rows) pixels.insert(pixels.end(), r.begin(), r.end());
    return makeshape(SHAPE_8, w, h, pixels);
  }
  static uint8_t* solid(int32_t w, int32_t h, uint8_t value) {
    return makeshape(SHAPE_8, w, h, std::vector<uint8_t>(static_cast<size_t>(w * h), value));
  }

  WIND* front_ = nullptr;
};

}  // namespace gfxtest
