// Antialiased wedge lines, one-sided lines and polygon fills in 8-bit windows.
#include "graphics/aalines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "golden_image.h"
#include "graphics_fixture.h"

namespace {

using gfxtest::GraphicsTest;
using gfxtest::windowpixel;

constexpr int32_t P = 0x10000;  // one pixel in 16.16

class AALines : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    resetaalines();
    // A grey ramp, every entry usable: level k of index p is the index of
    // p moved k/16 of the way to the colour.
    for (int32_t i = 0; i < 256; ++i) {
      currentpalette[i] = 0xFF000000u | static_cast<uint32_t>(i) * 0x010101u;
      paletteinuse[i] = 1;
      grey_[3 * i] = grey_[3 * i + 1] = grey_[3 * i + 2] = static_cast<uint8_t>(i);
    }
    white_ = makeaaliastable(255, 255, 255, grey_, MEM_VMM);
    ASSERT_NE(white_, nullptr);
  }
  void TearDown() override {
    resetaalines();
    GraphicsTest::TearDown();
  }
  WIND* select(int32_t width, int32_t height, int32_t depth = 8) {
    WIND* w = createwindowsimple(width, height, depth, MEM_VMM);
    EXPECT_NE(w, nullptr);
    std::memset(w->pixelbase + 16, 0, static_cast<size_t>(w->pitch) * static_cast<size_t>(height));
    EXPECT_EQ(setwindow(w), 1);
    aaclipfromwindow();
    return w;
  }
  static int32_t count_lit() {
    int32_t n = 0;
    for (int32_t y = 0; y < currentwindow.height; ++y)
      for (int32_t x = 0; x < currentwindow.width; ++x) n += windowpixel(x, y) != 0;
    return n;
  }
  uint8_t grey_[768];
  uint8_t* white_ = nullptr;
};

TEST_F(AALines, TableHoldsTheColourAndSixteenLevels) {
  EXPECT_EQ(white_[0], 255);
  EXPECT_EQ(white_[1], 255);
  // Level 8 of black: 255 x 8 x 4096 / 65536 rounded = 128; level 2 = 32;
  // level 16 of any index is the colour.
  EXPECT_EQ(white_[AALIAS_LEVELS + 7 * 256 + 0], 128);
  EXPECT_EQ(white_[AALIAS_LEVELS + 1 * 256 + 0], 32);
  EXPECT_EQ(white_[AALIAS_LEVELS + 15 * 256 + 77], 255);
  // Moving down (black colour) rounds at bit 15 of a negative step too.
  uint8_t* black = makeaaliastable(0, 0, 0, grey_, MEM_VMM);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black[0], 0);
  EXPECT_EQ(black[AALIAS_LEVELS + 7 * 256 + 255], 128);  // 255 - 127.5, the step rounded up at bit 15
}

TEST_F(AALines, LineShorterThanAPixelBothWaysDrawsNothing) {
  select(32, 32);
  aaline(10 * P, 10 * P, 10 * P + P / 2, 10 * P + P / 2, white_, P, P);
  EXPECT_EQ(count_lit(), 0);
}

TEST_F(AALines, VerticalLineOnABoundaryHalfCoversTwoPixels) {
  select(32, 12);
  aaline(10 * P, 2 * P, 10 * P, 8 * P, white_, P, P);
  for (int32_t y = 2; y < 8; ++y) {
    EXPECT_EQ(windowpixel(9, y), 128u) << y;
    EXPECT_EQ(windowpixel(10, y), 128u) << y;
  }
  EXPECT_EQ(count_lit(), 12);
}

TEST_F(AALines, VerticalLineOnAPixelMiddleCoversItWholly) {
  select(32, 12);
  aaline(10 * P + P / 2, 2 * P, 10 * P + P / 2, 8 * P, white_, P, P);
  for (int32_t y = 2; y < 8; ++y) EXPECT_EQ(windowpixel(10, y), 255u) << y;
  EXPECT_EQ(count_lit(), 6);
}

TEST_F(AALines, WedgeNarrowsLinearlyToAPoint) {
  select(40, 20);
  aaline(20 * P, 0, 20 * P, 16 * P, white_, 4 * P, 0);
  // Row 0: 18..21 full; row 8: 19..20 full; row 15: 19.875..20.125, two
  // pixels at level 2 each.
  for (int32_t x = 18; x <= 21; ++x) EXPECT_EQ(windowpixel(x, 0), 255u);
  EXPECT_EQ(windowpixel(17, 0), 0u);
  EXPECT_EQ(windowpixel(22, 0), 0u);
  EXPECT_EQ(windowpixel(18, 8), 0u);
  EXPECT_EQ(windowpixel(19, 8), 255u);
  EXPECT_EQ(windowpixel(20, 8), 255u);
  EXPECT_EQ(windowpixel(21, 8), 0u);
  EXPECT_EQ(windowpixel(19, 15), 32u);
  EXPECT_EQ(windowpixel(20, 15), 32u);
  EXPECT_EQ(windowpixel(20, 16), 0u);
  // Each row is no wider than the one above it.
  int32_t previous = 40;
  for (int32_t y = 0; y < 16; ++y) {
    int32_t full = 0;
    for (int32_t x = 0; x < 40; ++x) full += windowpixel(x, y) == 255;
    EXPECT_LE(full, previous) << y;
    previous = full;
  }
}

TEST_F(AALines, XMajorLinesDrawInColumns) {
  select(40, 12);
  aaline(2 * P, 5 * P, 30 * P, 5 * P, white_, P, P);
  for (int32_t x = 2; x < 30; ++x) {
    EXPECT_EQ(windowpixel(x, 4), 128u) << x;
    EXPECT_EQ(windowpixel(x, 5), 128u) << x;
  }
  EXPECT_EQ(count_lit(), 2 * 28);
}

TEST_F(AALines, BoundsAndTheClipRectangleLimitTheLine) {
  select(40, 40);
  aaclipx0 = 0;
  aaclipy0 = 0;
  aaclipx1 = 16 * P;
  aaclipy1 = 10 * P;
  aaline(0, 0, 30 * P, 30 * P, white_, 3 * P, 3 * P);  // diagonal, leaves the bounds
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      if (x >= 16 || y >= 10) {
        ASSERT_EQ(windowpixel(x, y), 0u) << x << "," << y;
      }
    }
  EXPECT_GT(count_lit(), 10);
  // Bounds wider than the window's clip rectangle: the rectangle still holds.
  select(20, 20);
  resetaalines();
  setcliprect(5, 5, 15, 15);
  aaline(-10 * P, 10 * P, 40 * P, 10 * P, white_, 8 * P, 8 * P);
  resetcliprect();
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      if (x < 5 || x >= 15 || y < 5 || y >= 15) {
        ASSERT_EQ(windowpixel(x, y), 0u) << x << "," << y;
      }
    }
  EXPECT_EQ(windowpixel(10, 10), 255u);
}

TEST_F(AALines, OneSidedLineKeepsItsSpanOnTheChosenSide) {
  struct Case {
    int32_t fromy, toy, side, first;  // first pixel of the two-pixel span
  };
  for (const Case c : {Case{0, 8, 1, 10}, Case{0, 8, 0, 8}, Case{8, 0, 1, 8}, Case{8, 0, 0, 10}}) {
    select(24, 10);
    aalineclip(10 * P, c.fromy * P, 10 * P, c.toy * P, white_, 2 * P, 2 * P, c.side);
    for (int32_t x = 0; x < 24; ++x) {
      const uint32_t expected = x == c.first || x == c.first + 1 ? 255u : 0u;
      EXPECT_EQ(windowpixel(x, 4), expected) << c.fromy << "->" << c.toy << " side " << c.side << " x " << x;
    }
  }
  // Horizontal, walking right: the left hand points up.
  select(24, 10);
  aalineclip(2 * P, 5 * P, 20 * P, 5 * P, white_, P, P, 1);
  EXPECT_EQ(windowpixel(10, 4), 255u);
  EXPECT_EQ(windowpixel(10, 5), 0u);
}

TEST_F(AALines, ArmedExtentIsUsedOnceAndRestoresTheClip) {
  select(24, 24);
  aalineextent(nullptr, 1);
  aalineclip(10 * P, 4 * P, 12 * P, 20 * P, white_, 2 * P, 2 * P, 1);
  EXPECT_EQ(currentwindow.clipy0, 0);
  EXPECT_EQ(currentwindow.clipy1, 24);
  EXPECT_EQ(aaclipy0, 0);
  EXPECT_EQ(aaclipy1, 24 * P);
  EXPECT_EQ(windowpixel(10, 3), 0u);
  EXPECT_NE(windowpixel(11, 10), 0u);
}

TEST_F(AALines, PolygonEdgeAtHalfAPixelGivesLevelEight) {
  select(32, 10);
  const int32_t points[] = {10 * P + P / 2, 2 * P, 20 * P, 2 * P, 20 * P, 6 * P, 10 * P + P / 2, 6 * P};
  const int32_t order[] = {0, 1, 2, 3};
  aapolyfill(points, 4, order, white_);
  for (int32_t y = 2; y < 6; ++y) {
    EXPECT_EQ(windowpixel(10, y), 128u) << y;
    for (int32_t x = 11; x < 20; ++x) EXPECT_EQ(windowpixel(x, y), 255u) << x << "," << y;
    EXPECT_EQ(windowpixel(20, y), 0u);
  }
  EXPECT_EQ(windowpixel(15, 1), 0u);
  EXPECT_EQ(windowpixel(15, 6), 0u);
}

TEST_F(AALines, PolygonPartialRowsGetFourLevelsPerQuarter) {
  select(16, 10);
  // Top at 2.5: row 2 is covered by two of its four quarter rows.
  const int32_t points[] = {4 * P, 2 * P + P / 2, 12 * P, 2 * P + P / 2, 12 * P, 6 * P, 4 * P, 6 * P};
  const int32_t order[] = {0, 1, 2, 3};
  aapolyfill(points, 4, order, white_);
  EXPECT_EQ(windowpixel(8, 2), 128u);  // level 8
  EXPECT_EQ(windowpixel(8, 3), 255u);
  EXPECT_EQ(windowpixel(8, 6), 0u);
}

TEST_F(AALines, OtherDepthsDrawNothing) {
  for (int32_t depth : {16, 32}) {
    select(24, 12, depth);
    aaline(10 * P, 2 * P, 10 * P, 8 * P, white_, 2 * P, 2 * P);
    aalineclip(10 * P, 2 * P, 10 * P, 8 * P, white_, 2 * P, 2 * P, 1);
    const int32_t points[] = {P, P, 8 * P, P, 8 * P, 8 * P};
    const int32_t order[] = {0, 1, 2};
    aapolyfill(points, 3, order, white_);
    EXPECT_EQ(count_lit(), 0) << depth;
  }
}

// Rink markings: lines, a face-off circle and a crease drawn into an 8-bit
// picture with the default palette.
TEST_F(AALines, RinkMarkingsMatchTheirImage) {
  resetpalette();
  uint8_t palette[768];
  getpalettergb(0, 256, palette);
  select(64, 48);
  clearwindow(static_cast<uint32_t>(closestcolour(0xE8F0F8)));
  uint8_t* red = makeaaliastable(200, 16, 32, palette, MEM_VMM);
  uint8_t* blue = makeaaliastable(20, 40, 200, palette, MEM_VMM);
  ASSERT_NE(red, nullptr);
  ASSERT_NE(blue, nullptr);
  aaline(32 * P, 0, 32 * P, 48 * P, red, 2 * P, 2 * P);               // centre line
  aaline(12 * P + P / 3, 0, 12 * P + P / 3, 48 * P, blue, 3 * P, 3 * P);  // blue line
  aaline(2 * P, 46 * P, 62 * P, 30 * P, red, P / 2, 3 * P);            // a wedge
  // Face-off circle: a ring of short segments, and a filled spot.
  std::vector<int32_t> spot;
  for (int32_t i = 0; i < 24; ++i) {
    const double a0 = i * 2 * std::numbers::pi / 24, a1 = (i + 1) * 2 * std::numbers::pi / 24;
    aaline(static_cast<int32_t>((46 + 10 * std::cos(a0)) * P), static_cast<int32_t>((20 + 10 * std::sin(a0)) * P),
           static_cast<int32_t>((46 + 10 * std::cos(a1)) * P), static_cast<int32_t>((20 + 10 * std::sin(a1)) * P),
           red, P, P);
    spot.push_back(static_cast<int32_t>((46 + 2.5 * std::cos(a0)) * P));
    spot.push_back(static_cast<int32_t>((20 + 2.5 * std::sin(a0)) * P));
  }
  std::vector<int32_t> order(24);
  for (int32_t i = 0; i < 24; ++i) order[i] = i;
  aapolyfill(spot.data(), 24, order.data(), red);
  // A crease: half disc against the left edge, one-sided outline.
  const int32_t crease[] = {0, 16 * P, 5 * P, 17 * P, 7 * P, 24 * P, 5 * P, 31 * P, 0, 32 * P};
  const int32_t corder[] = {0, 1, 2, 3, 4};
  aapolyfill(crease, 5, corder, blue);
  aalineclip(5 * P, 17 * P, 7 * P, 24 * P, red, P, P, 0);
  aalineclip(7 * P, 24 * P, 5 * P, 31 * P, red, P, P, 0);
  gfxtest::expectgolden("aalines_8.tga");
}

}  // namespace
