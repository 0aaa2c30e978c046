// The perspective floor mapper (line depths, the mapper, drawtexrect) and
// the filtered quad fill.
#include "graphics/floormap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/view.h"
#include "raster_fixture.h"

namespace {

using gfxtest::RasterTest;

class Floor : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    resetfloormap();
  }
  void TearDown() override {
    resetfloormap();
    RasterTest::TearDown();
  }
  static bool untouched() {
    for (int32_t y = 0; y < 480; ++y) {
      if (floorlinedepth(y) != FLOOR_DEFAULT_DEPTH) return false;
    }
    return true;
  }
};

TEST_F(Floor, DepthsStartAt1000) {
  EXPECT_FLOAT_EQ(floorlinedepth(0), 1000.0f);
  EXPECT_FLOAT_EQ(floorlinedepth(LINE_TABLE - 1), 1000.0f);
  EXPECT_FLOAT_EQ(floorlinedepth(LINE_TABLE), 0.0f);
}

TEST_F(Floor, FarEndLowerOnTheScreenLeavesTheDepths) {
  select(640, 480, 8);
  const float view3[] = {0, -10, 100, 0, -10, 200, 10, -10, 150};
  const int32_t screen[] = {320, 50, 320, 60, 330, 55};
  setfloordepth(3, view3, screen);
  EXPECT_TRUE(untouched());
}

TEST_F(Floor, PolygonOnOrBehindTheNearPlaneLeavesTheDepths) {
  select(640, 480, 8);
  const float view3[] = {0, -10, 50, 0, -10, 20, 10, -10, -5};
  const int32_t screen[] = {320, 200, 320, 100, 330, 150};
  setfloordepth(3, view3, screen);
  EXPECT_TRUE(untouched());
}

TEST_F(Floor, DepthsRunLinearlyInReciprocalFromNearToFar) {
  select(640, 480, 8);
  const float view3[] = {0, -10, 100, 0, -10, 200, 10, -10, 150};
  const int32_t screen[] = {320, 100, 320, 50, 330, 75};
  setfloordepth(3, view3, screen);
  const double step = (1.0 / 200 - 1.0 / 100) / 51.0;
  EXPECT_NEAR(floorlinedepth(100), 100.0, 1e-3);
  EXPECT_NEAR(floorlinedepth(75), 1.0 / (0.01 + 25 * step), 1e-3);
  EXPECT_NEAR(floorlinedepth(50), 1.0 / (0.01 + 50 * step), 1e-3);
  EXPECT_FLOAT_EQ(floorlinedepth(49), 1000.0f);
  EXPECT_FLOAT_EQ(floorlinedepth(101), 1000.0f);
}

TEST_F(Floor, DepthsAreWrittenOnlyInsideTheClipRectangle) {
  select(640, 480, 8);
  setcliprect(0, 60, 640, 90);
  const float view3[] = {0, -10, 100, 0, -10, 200, 10, -10, 150};
  const int32_t screen[] = {320, 100, 320, 50, 330, 75};
  setfloordepth(3, view3, screen);
  const double step = (1.0 / 200 - 1.0 / 100) / 51.0;
  EXPECT_FLOAT_EQ(floorlinedepth(90), 1000.0f);
  EXPECT_NEAR(floorlinedepth(89), 1.0 / (0.01 + 11 * step), 1e-3);
  EXPECT_NEAR(floorlinedepth(60), 1.0 / (0.01 + 40 * step), 1e-3);
  EXPECT_FLOAT_EQ(floorlinedepth(59), 1000.0f);
}

// An 8 x 8 shape whose texel (x, y) is x + 8 y + 1.
uint8_t* gridshape(int32_t size) {
  std::vector<uint8_t> rows(static_cast<size_t>(size * size));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i + 1);
  return gfxtest::makeshape(SHAPE_8, size, size, rows);
}

TEST_F(Floor, TexRectMapsItsCornersToTheLastTexelButOne) {
  // At the default depth the mapper is affine: corners (w - 1) x 65536 - 1
  // reach texel 6 of 8, not 7.
  select(16, 16, 8);
  uint8_t* shape = gridshape(8);
  const int32_t screen[] = {0, 0, 8, 0, 8, 8, 0, 8};
  const float view3[] = {0, 0, 1000, 1, 0, 1000, 1, 1, 1000, 0, 1, 1000};
  EXPECT_EQ(drawtexrect(shape, screen, view3, 0), 1);
  EXPECT_EQ(gfxtest::windowpixel(0, 0), 1u);
  EXPECT_EQ(gfxtest::windowpixel(7, 0), 7u);
  EXPECT_EQ(gfxtest::windowpixel(0, 7), 1u + 6 * 8);
  EXPECT_EQ(gfxtest::windowpixel(7, 7), 7u + 6 * 8);
  EXPECT_EQ(changed(), rect(0, 0, 8, 8));
  freeblock(shape);
}

TEST_F(Floor, MapperDrawsOnlyEightBitWindows) {
  select(16, 16, 16);
  uint8_t* shape = gridshape(8);
  const int32_t screen[] = {0, 0, 8, 0, 8, 8, 0, 8};
  const float view3[] = {0, 0, 1000, 1, 0, 1000, 1, 1, 1000, 0, 1, 1000};
  EXPECT_EQ(drawtexrect(shape, screen, view3, 0), 0);
  EXPECT_TRUE(changed().empty());
  freeblock(shape);
}

TEST_F(Floor, FloorWithoutRollMatchesAPerPixelPerspectiveReference) {
  // The line depths step 1 / z over l - f + 1 lines for a polygon spanning
  // l - f, so the far lines lag the exact depth by up to a line: the scene
  // keeps a line under half a texel of depth.
  select(256, 256, 8);
  setviewfov(0.7f, 256, 256);
  const int32_t size = 8;
  uint8_t* shape = gridshape(size);
  // The floor y = -50 from z = 100 to 200, x from -100 to 100.
  const float view3[] = {-100, -50, 100, 100, -50, 100, 100, -50, 200, -100, -50, 200};
  int32_t screen[8];
  projectpoints(4, view3, screen);
  const int32_t m = size * 65536 - 1;
  const int32_t uvs[] = {0, 0, m, 0, m, m, 0, m};
  setfloordepth(4, view3, screen);
  ASSERT_EQ(drawpolypersp(shape, 4, uvs, screen, view3, 0), 1);
  int32_t checked = 0;
  for (const auto& [x, y] : changed()) {
    const uint32_t t = gfxtest::windowpixel(x, y) - 1;
    const double tu = t % size;
    const double tv = t / size;
    // The ray through the pixel meets the floor at depth z.
    const double z = 50.0 * view.fscale / (y - static_cast<double>(view.fcentrey));
    const double xw = (x - static_cast<double>(view.fcentrex)) * z / view.fscale;
    const double ru = (xw + 100.0) / 200.0 * size;
    const double rv = (z - 100.0) / 100.0 * size;
    EXPECT_LE(std::fabs(tu - std::clamp(std::floor(ru), 0.0, size - 1.0)), 1.0) << x << "," << y;
    EXPECT_LE(std::fabs(tv - std::clamp(std::floor(rv), 0.0, size - 1.0)), 1.0) << x << "," << y;
    ++checked;
  }
  EXPECT_GT(checked, 300);
  freeblock(shape);
}

TEST_F(Floor, MapperClipsAtTheNearPlaneAndTheWindow) {
  select(64, 64, 8);
  setviewfov(0.7f, 64, 64);
  uint8_t* shape = gridshape(16);
  // Half of the floor lies behind the camera: clipped, not wrapped.
  const float view3[] = {-100, -50, -100, 100, -50, -100, 100, -50, 400, -100, -50, 400};
  int32_t screen[8] = {};
  projectpoints(4, view3, screen);
  const int32_t m = 16 * 65536 - 1;
  const int32_t uvs[] = {0, 0, m, 0, m, m, 0, m};
  setfloordepth(4, view3, screen);
  EXPECT_EQ(drawpolypersp(shape, 4, uvs, screen, view3, 0), 1);
  for (const auto& [x, y] : changed()) EXPECT_GT(y, 32) << x;
  freeblock(shape);
}

TEST_F(Floor, FilteredQuadFillsItsInteriorAndStaysInTheClipRectangle) {
  select(64, 64, 32);
  uint8_t* shape = gfxtest::makeshape(SHAPE_32, 4, 4, std::vector<uint8_t>(64, 0xFF));
  setcliprect(0, 0, 30, 64);
  const int32_t screen[] = {10, 10, 40, 10, 40, 40, 10, 40};
  EXPECT_EQ(drawshapepoly(shape, screen), 1);
  for (const auto& [x, y] : changed()) {
    EXPECT_GE(x, 10);
    EXPECT_LT(x, 30);
    EXPECT_GE(y, 10);
    EXPECT_LE(y, 40);
  }
  // The samplers truncate each weighted term: white comes out as 0xFCFCFCFC.
  EXPECT_EQ(gfxtest::windowpixel(20, 20), 0xFCFCFCFCu);
  freeblock(shape);
}

TEST_F(Floor, TablesCoverWindowsTallerAndWiderThanTheScreen) {
  // Line depths past 480, spans past 640 pixels, quad lines past 768.
  select(1400, 1100, 8);
  setviewfov(0.7f, 1400, 1100);
  uint8_t* shape = gridshape(8);
  const float view3[] = {-60, -60, 100, 60, -60, 100, 60, -60, 300, -60, -60, 300};
  int32_t screen[8];
  projectpoints(4, view3, screen);
  ASSERT_GT(screen[1], 1000);
  setfloordepth(4, view3, screen);
  EXPECT_NEAR(floorlinedepth(screen[1]), 100.0, 1.0);
  const int32_t m = 8 * 65536 - 1;
  const int32_t uvs[] = {0, 0, m, 0, m, m, 0, m};
  EXPECT_EQ(drawpolypersp(shape, 4, uvs, screen, view3, 0), 1);
  // The nearest line spans more than 640 pixels and runs across the texture.
  const int32_t y = screen[1] - 1;
  int32_t first = -1, last = -1;
  for (int32_t x = 0; x < 1400; ++x) {
    if (gfxtest::windowpixel(x, y) == 0) continue;
    if (first < 0) first = x;
    last = x;
  }
  ASSERT_GT(last - first, 640);
  EXPECT_EQ(gfxtest::windowpixel(first, y) - 1, 0u);  // texel (0, 0) at the near left corner
  EXPECT_EQ(gfxtest::windowpixel(last, y) - 1, 7u);  // texel (7, 0) at the near right corner
  freeblock(shape);
  select(64, 1100, 32);
  uint8_t* white = gfxtest::makeshape(SHAPE_32, 4, 4, std::vector<uint8_t>(64, 0xFF));
  const int32_t quad[] = {10, 700, 40, 700, 40, 1000, 10, 1000};
  EXPECT_EQ(drawshapepoly(white, quad), 1);
  EXPECT_NE(gfxtest::windowpixel(20, 990), 0u);
  freeblock(white);
}

TEST_F(Floor, FilteredQuadOutsideTheWindowDrawsNothing) {
  select(64, 64, 32);
  uint8_t* shape = gfxtest::makeshape(SHAPE_32, 4, 4, std::vector<uint8_t>(64, 0xFF));
  const int32_t screen[] = {100, 10, 140, 10, 140, 40, 100, 40};
  EXPECT_EQ(drawshapepoly(shape, screen), 0);
  EXPECT_TRUE(changed().empty());
  freeblock(shape);
}

}  // namespace
