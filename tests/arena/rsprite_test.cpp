// The render-to-sprite cache: the lookup's reach and scale rules and its
// tie rule, least-recently-used replacement, rendering into a picture
// (reduction, hot spot, projection moved and put back, thin and non-finite
// boxes) and the scaled drawing with its size limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "arena/rsprite.h"
#include "cmn/maths.h"
#include "graphics/graphics_fixture.h"
#include "graphics/primitives.h"
#include "graphics/view.h"
#include "graphics/windows.h"

namespace {

class RSpriteTest : public gfxtest::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    resetview();
    // Half-angle of 45 degrees over 640 pixels: projection scale 320, so a
    // model at depth 320 is drawn at scale 1.
    setviewfov(std::atan(1.0f), 640, 480);
    ASSERT_EQ(RSInit(), 1);
  }
  void TearDown() override {
    RSResetState();
    resetview();
    GraphicsTest::TearDown();
  }
  // A slot made for key at (x, y), as seen at depth (not reduced).
  static int32_t made(int32_t key, int32_t x, int32_t y, float depth = 320.0f) {
    const int32_t slot = RSAlloc(key, x, y);
    float points[4] = {0, 0, 9, 9};
    const float anchor[2] = {4, 4};
    EXPECT_EQ(RSBeginRender(slot, anchor, depth, 2, points), 1);
    RSEndRender();
    return slot;
  }
};

struct ReachCase {
  const char* name;
  int32_t dx, dy;
  float scale;  // the projection scale of the lookup (the picture was made at 1)
  bool hit;
};

class RSpriteReach : public RSpriteTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(RSpriteReach, LookupHitsWithinReachAndScale) {
  const ReachCase& c = GetParam();
  const int32_t slot = made(7, 100, -200);
  EXPECT_FLOAT_EQ(RSGetSlot(slot)->maxscale, 1.25f);
  EXPECT_EQ(RSLookup(7, 100 + c.dx, -200 + c.dy, c.scale), c.hit ? slot : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RSpriteReach,
    ::testing::Values(ReachCase{"same_place", 0, 0, 1.0f, true}, ReachCase{"x_at_1608", 1608, 0, 1.0f, true},
                      ReachCase{"x_at_1609", 1609, 0, 1.0f, false}, ReachCase{"y_at_minus_1608", 0, -1608, 1.0f, true},
                      ReachCase{"y_at_minus_1609", 0, -1609, 1.0f, false},
                      ReachCase{"both_at_1608", 1608, 1608, 1.0f, true},
                      ReachCase{"scale_1_25", 0, 0, 1.25f, true}, ReachCase{"scale_1_26", 0, 0, 1.26f, false},
                      ReachCase{"smaller_scale", 0, 0, 0.2f, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RSpriteTest, LookupNeedsTheKeyAndMissesAfterInvalidate) {
  const int32_t slot = made(3, 0, 0);
  EXPECT_EQ(RSLookup(4, 0, 0, 1.0f), -1);
  EXPECT_EQ(RSLookup(3, 0, 0, 1.0f), slot);
  RSInvalidate();
  EXPECT_EQ(RSLookup(3, 0, 0, 1.0f), -1);
  EXPECT_EQ(RSLookup(-1, 0, 0, 1.0f), -1);  // a free slot is never found
}

TEST_F(RSpriteTest, LookupPrefersTheNearerAndLaterOnTies) {
  const int32_t far = made(1, 400, 400);
  const int32_t near = made(1, 100, 100);
  const int32_t tie = made(1, -100, 100);  // as near as the second on both axes
  const int32_t mixed = made(1, 0, 300);   // nearer on x, farther on y: never replaces
  ASSERT_EQ(far, 0);
  ASSERT_EQ(mixed, 3);
  EXPECT_EQ(RSLookup(1, 0, 0, 1.0f), tie);
  EXPECT_NE(RSLookup(1, 0, 0, 1.0f), near);
  // Only the far one in reach of this point.
  EXPECT_EQ(RSLookup(1, 1900, 1900, 1.0f), far);
}

TEST_F(RSpriteTest, AllocationTakesTheLeastRecentlyUsed) {
  // Fresh slots are taken in order.
  for (int32_t i = 0; i < RS_SLOTS; ++i) EXPECT_EQ(made(100 + i, 10 * i, 0), i);
  // A hit on slot 0 makes slot 1 the oldest.
  EXPECT_EQ(RSLookup(100, 0, 0, 1.0f), 0);
  EXPECT_EQ(RSAlloc(200, 5, 6), 1);
  EXPECT_EQ(RSGetSlot(1)->key, 200);
  EXPECT_EQ(RSGetSlot(1)->x, 5);
  EXPECT_EQ(RSGetSlot(1)->y, 6);
  EXPECT_EQ(RSAlloc(201, 0, 0), 2);
  // Twelve allocations, one hit, two more allocations: stamp 15.
  EXPECT_EQ(RSGetSlot(2)->lastuse, 15);
  EXPECT_EQ(RSLookup(101, 10, 0, 1.0f), -1);  // slot 1 now shows another key
}

TEST_F(RSpriteTest, RenderingABoxThatFitsKeepsItsSize) {
  const int32_t slot = RSAlloc(9, 0, 0);
  // Three points spanning x 100.5..129.5 and y 200..219: 30 x 20 pixels.
  float points[6] = {100.5f, 200.0f, 129.5f, 219.0f, 110.0f, 205.0f};
  const float anchor[2] = {115.0f, 219.0f};
  const ViewState before = view;
  ASSERT_EQ(RSBeginRender(slot, anchor, 640.0f, 3, points), 1);
  const RSSlot* s = RSGetSlot(slot);
  EXPECT_EQ(shapewidth(s->picture), 30);
  EXPECT_EQ(shapeheight(s->picture), 20);
  EXPECT_EQ(shapetype(s->picture), SHAPE_8);
  EXPECT_EQ(shapecentrex(s->picture), 14);
  EXPECT_EQ(shapecentrey(s->picture), 19);
  EXPECT_FLOAT_EQ(s->scale, 2.0f);  // projection scale 0.5 at depth 640
  EXPECT_FLOAT_EQ(s->maxscale, 0.625f);
  EXPECT_EQ(s->widthfactor, (464 << 16) / 30);
  EXPECT_FLOAT_EQ(points[0], 0.0f);
  EXPECT_FLOAT_EQ(points[3], 19.0f);
  EXPECT_FLOAT_EQ(points[4], 9.5f);
  // The projection centre moved with the box; the picture is the target,
  // cleared to the background value.
  EXPECT_FLOAT_EQ(view.fcentrex, before.fcentrex - 100.5f);
  EXPECT_FLOAT_EQ(view.fcentrey, before.fcentrey - 200.0f);
  EXPECT_FLOAT_EQ(view.fscale, before.fscale);
  EXPECT_EQ(currentwindow.width, 30);
  EXPECT_EQ(currentwindow.height, 20);
  EXPECT_EQ(gfxtest::windowpixel(0, 0), 255u);
  EXPECT_EQ(gfxtest::windowpixel(29, 19), 255u);
  fillrect(2, 3, 4, 5, 17);
  RSEndRender();
  EXPECT_EQ(view.fcentrex, before.fcentrex);
  EXPECT_EQ(view.fcentrey, before.fcentrey);
  EXPECT_EQ(view.fscale, before.fscale);
  EXPECT_EQ(shapepixels(s->picture)[3 * 30 + 2], 17);
  EXPECT_EQ(shapepixels(s->picture)[0], 255);
}

TEST_F(RSpriteTest, AModelOf128By128IsReducedToHalf) {
  const int32_t slot = RSAlloc(2, 0, 0);
  float points[4] = {10.0f, 20.0f, 137.0f, 147.0f};  // 128 x 128
  const float anchor[2] = {74.0f, 147.0f};
  const ViewState before = view;
  const ViewProjection projection = viewprojection;
  ASSERT_EQ(RSBeginRender(slot, anchor, 320.0f, 2, points), 1);
  const RSSlot* s = RSGetSlot(slot);
  EXPECT_EQ(shapewidth(s->picture), 64);
  EXPECT_EQ(shapeheight(s->picture), 64);
  EXPECT_EQ(shapecentrex(s->picture), 32);
  EXPECT_EQ(shapecentrey(s->picture), 63);
  EXPECT_FLOAT_EQ(points[2], 63.5f);
  EXPECT_FLOAT_EQ(points[3], 63.5f);
  EXPECT_FLOAT_EQ(view.fscale, before.fscale * 0.5f);
  EXPECT_FLOAT_EQ(view.fscaley, before.fscaley * 0.5f);
  EXPECT_FLOAT_EQ(viewprojection.k, projection.k * 0.5f);
  EXPECT_FLOAT_EQ(view.fcentrex, (before.fcentrex - 10.0f) * 0.5f);
  EXPECT_EQ(s->maxscale, RS_ANYSCALE);
  EXPECT_FLOAT_EQ(s->scale, 1.0f);
  RSEndRender();
  EXPECT_EQ(viewprojection.k, projection.k);
  // A reduced picture is reused at any scale.
  EXPECT_EQ(RSLookup(2, 0, 0, 1000.0f), slot);
}

TEST_F(RSpriteTest, ExactlyTheWholeSpaceIsNotReduced) {
  const int32_t slot = RSAlloc(2, 0, 0);
  float points[4] = {0.0f, 0.0f, 63.0f, 63.0f};  // 64 x 64
  const float anchor[2] = {0.0f, 0.0f};
  ASSERT_EQ(RSBeginRender(slot, anchor, 320.0f, 2, points), 1);
  EXPECT_EQ(shapewidth(RSGetSlot(slot)->picture), 64);
  EXPECT_EQ(shapeheight(RSGetSlot(slot)->picture), 64);
  EXPECT_FLOAT_EQ(RSGetSlot(slot)->maxscale, 1.25f);
  EXPECT_FLOAT_EQ(points[2], 63.0f);
  RSEndRender();
}

TEST_F(RSpriteTest, AThinBoxStillGivesAPictureOfOneColumn) {
  const int32_t slot = RSAlloc(2, 0, 0);
  float points[4] = {50.0f, 0.0f, 50.0f, 4999.0f};  // 1 x 5000
  const float anchor[2] = {50.0f, 0.0f};
  ASSERT_EQ(RSBeginRender(slot, anchor, 320.0f, 2, points), 1);
  EXPECT_EQ(shapewidth(RSGetSlot(slot)->picture), 1);
  EXPECT_EQ(shapeheight(RSGetSlot(slot)->picture), 4096);
  EXPECT_EQ(RSGetSlot(slot)->widthfactor, 464 << 16);
  RSEndRender();
}

TEST_F(RSpriteTest, NonFinitePointsOrDepthMakeNoPicture) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const int32_t slot = RSAlloc(2, 0, 0);
  const float anchor[2] = {0.0f, 0.0f};
  const WIND before = currentwindow;
  const ViewState viewbefore = view;
  for (float bad : {nan, inf, -inf}) {
    float points[4] = {0.0f, 0.0f, bad, 10.0f};
    EXPECT_EQ(RSBeginRender(slot, anchor, 320.0f, 2, points), 0);
    EXPECT_EQ(std::memcmp(&points[2], &bad, sizeof bad), 0) << "points are left alone";
  }
  float points[4] = {0.0f, 0.0f, 10.0f, 10.0f};
  EXPECT_EQ(RSBeginRender(slot, anchor, nan, 2, points), 0);
  EXPECT_EQ(RSBeginRender(slot, anchor, 0.0f, 2, points), 0);
  EXPECT_EQ(RSBeginRender(slot, anchor, 320.0f, 0, points), 0);
  EXPECT_EQ(RSBeginRender(RS_SLOTS, anchor, 320.0f, 2, points), 0);
  EXPECT_EQ(RSBeginRender(-1, anchor, 320.0f, 2, points), 0);
  EXPECT_EQ(currentwindow.pixelbase, before.pixelbase);
  EXPECT_EQ(view.fcentrex, viewbefore.fcentrex);
  RSEndRender();  // nothing open: harmless
  EXPECT_EQ(currentwindow.pixelbase, before.pixelbase);
}

TEST_F(RSpriteTest, DrawScalesThePictureAndStopsAboveFour) {
  WIND* screen = select(200, 200, 8);
  ASSERT_NE(screen, nullptr);
  const int32_t slot = RSAlloc(5, 0, 0);
  float points[4] = {0.0f, 0.0f, 9.0f, 9.0f};  // 10 x 10 at depth 640: scale 2
  const float anchor[2] = {5.0f, 5.0f};
  ASSERT_EQ(RSBeginRender(slot, anchor, 640.0f, 2, points), 1);
  fillrect(0, 0, 10, 10, 40);
  RSEndRender();
  ASSERT_EQ(currentwindow.pixelbase, screen->pixelbase);
  const int32_t at[2] = {100, 100};
  // At depth 640 again: drawn 10 x 10 around (100, 100).
  EXPECT_EQ(RSDraw(slot, at, 640.0f), 1);
  EXPECT_EQ(gfxtest::windowpixel(95, 95), 40u);
  EXPECT_EQ(gfxtest::windowpixel(104, 104), 40u);
  EXPECT_EQ(gfxtest::windowpixel(94, 100), 0u);
  EXPECT_EQ(gfxtest::windowpixel(105, 100), 0u);
  // At depth 320 twice the size.
  EXPECT_EQ(RSDraw(slot, at, 320.0f), 1);
  EXPECT_EQ(gfxtest::windowpixel(90, 90), 40u);
  EXPECT_EQ(gfxtest::windowpixel(89, 100), 0u);
  // Four times is the limit; beyond it nothing is drawn.
  EXPECT_EQ(RSDraw(slot, at, 160.0f), 1);
  EXPECT_EQ(gfxtest::windowpixel(80, 100), 40u);
  const int32_t other[2] = {30, 30};
  EXPECT_EQ(RSDraw(slot, other, 159.0f), 0);
  EXPECT_EQ(gfxtest::windowpixel(30, 30), 0u);
  RSInvalidate();
  EXPECT_EQ(RSDraw(slot, at, 640.0f), 0);
}

TEST(RSpriteNoInit, EveryCallFindsNothingBeforeInit) {
  RSResetState();
  EXPECT_EQ(RSReady(), 0);
  EXPECT_EQ(RSLookup(0, 0, 0, 1.0f), -1);
  EXPECT_EQ(RSAlloc(0, 0, 0), -1);
  const int32_t at[2] = {0, 0};
  EXPECT_EQ(RSDraw(0, at, 100.0f), 0);
  RSInvalidate();
  EXPECT_EQ(RSGetSlot(0), nullptr);
}

}  // namespace
