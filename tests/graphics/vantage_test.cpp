// Vantages and lights: slots, placement, and the projected-texture draw.
#include "graphics/vantage.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/backend.h"
#include "graphics/hwclip.h"
#include "graphics/hwprims.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "recording_backend.h"
#include "raster_fixture.h"

namespace {

using gfxtest::RasterTest;

// The vantage and light slots live outside the fixture object, so they are freed on both sides of
// a test; leftovers from an earlier test would otherwise use up slots that FourSlotsOfEachThenNone
// counts.
class Vantages : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    freeallvantages();
  }
  void TearDown() override {
    freeallvantages();
    RasterTest::TearDown();
  }
  // A 640 x 480 window and a view whose float scale is the light's own 800,
  // with a vantage at the camera looking the same way.
  Lite* scene() {
    select(640, 480, 8);
    setviewfov(0.7f, 640, 480);
    // setviewfov writes the float scales itself, so the override has to come after it.
    view.fscale = view.fscaley = 800.0f;
    Vantage* v = NewVantage();
    const float origin[3] = {0, 0, 0};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // No vantage is passed: the call reaches v through the slots, so v has to exist by now.
    vantagelookat(origin, identity);
    shape = gfxtest::makeshape(SHAPE_8, 16, 16, std::vector<uint8_t>(256, 7));
    return NewLite(v);
  }
  // gtest does not call this by itself; tests that use scene() call it as their last step. The
  // null check and the reset to null make a repeated call harmless.
  void TearDownShape() {
    if (shape != nullptr) freeblock(shape);
    shape = nullptr;
  }
  uint8_t* shape = nullptr;
};

// A square 200 units wide at depth 1000: screen x and y 240..400.
const float kSquare[] = {-100, 100, 1000, 100, 100, 1000, 100, -100, 1000, -100, -100, 1000};

TEST_F(Vantages, FourSlotsOfEachThenNone) {
  std::vector<Vantage*> got;
  for (int32_t i = 0; i < VANTAGES; ++i) got.push_back(NewVantage());
  for (Vantage* v : got) EXPECT_NE(v, nullptr);
  EXPECT_EQ(NewVantage(), nullptr);
  // All the lights hang on one vantage, so the limit reached here is that of the light slots and
  // not one light per vantage.
  for (int32_t i = 0; i < LITES; ++i) EXPECT_NE(NewLite(got[0]), nullptr);
  EXPECT_EQ(NewLite(got[0]), nullptr);
  freeallvantages();
  EXPECT_NE(NewVantage(), nullptr);
}

TEST_F(Vantages, NewLiteAndItsSize) {
  Vantage* v = NewVantage();
  Lite* l = NewLite(v);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->vantage, v);
  // x 220 is the centred (640 - 200) / 2, but y 100 is not the 140 that centring in 480 would
  // give. setlitesize centres both ways and truncates: 539 / 2 gives 269 and 429 / 2 gives 214.
  EXPECT_EQ(l->x, 220);
  EXPECT_EQ(l->y, 100);
  EXPECT_EQ(l->width, 200);
  EXPECT_EQ(l->height, 200);
  setlitesize(l, 101, 51);
  EXPECT_EQ(l->x, (640 - 101) / 2);
  EXPECT_EQ(l->y, (480 - 51) / 2);
  EXPECT_EQ(l->width, 101);
}

TEST_F(Vantages, AimTurnsTheHeadingAndPitchTowardTheTarget) {
  Vantage* v = NewVantage();
  const float ahead[3] = {0, 0, 500};
  aimvantage(v, ahead);
  EXPECT_EQ(v->heading, 0);
  EXPECT_EQ(v->pitch, 0);
  const float right[3] = {500, 0, 0};
  aimvantage(v, right);
  // A right angle is 0x4000, so a full turn is 0x10000. Heading falls toward +x, while pitch rises
  // toward +y.
  EXPECT_EQ(v->heading, -0x4000);
  const float up[3] = {0, 500, 0};
  aimvantage(v, up);
  EXPECT_EQ(v->pitch, 0x4000);
}

TEST_F(Vantages, LookAtTakesThePositionIntoTheCamerasFrame) {
  Vantage* v = NewVantage();
  const float pos[3] = {10, 20, 30};
  setvantagepos(v, pos);
  v->leftx = 5;
  const float cam[3] = {1, 2, 3};
  const float swapxz[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
  vantagelookat(cam, swapxz);
  // The camera is subtracted first, giving 9, 18, 27; the matrix then swaps x and z.
  EXPECT_FLOAT_EQ(v->camerapos[0], 27.0f);
  EXPECT_FLOAT_EQ(v->camerapos[1], 18.0f);
  EXPECT_FLOAT_EQ(v->camerapos[2], 9.0f);
  // The extremes restart inverted, left far above right, so that the next polygon drawn replaces
  // both. The 5 stored above must not survive.
  EXPECT_EQ(v->leftx, 9999);
  EXPECT_EQ(v->rightx, -9999);
}

TEST_F(Vantages, PointBehindTheNearPlaneDrawsNothingAndKeepsTheScales) {
  Lite* l = scene();
  l->x = 0;
  l->y = 0;
  l->width = 640;
  l->height = 480;
  // These differ from each other and from the light's 800, so a scale that is swapped or not put
  // back shows up on both paths, the early refusal and the full draw.
  view.fscale = 500.0f;
  view.fscaley = 510.0f;
  float square[12];
  std::copy(kSquare, kSquare + 12, square);
  // Index 5 is the z of the second point. One point nearer than the near plane drops the whole
  // polygon; it is not cut at the plane.
  square[5] = view.nearz - 1.0f;
  drawobjectclipped(shape, l, 4, square);
  EXPECT_TRUE(changed().empty());
  EXPECT_FLOAT_EQ(view.fscale, 500.0f);
  EXPECT_FLOAT_EQ(view.fscaley, 510.0f);
  drawobjectclipped(shape, l, 4, kSquare);
  EXPECT_FALSE(changed().empty());
  EXPECT_FLOAT_EQ(view.fscale, 500.0f);
  EXPECT_FLOAT_EQ(view.fscaley, 510.0f);
  TearDownShape();
}

TEST_F(Vantages, PolygonInsideTheWindowIsDrawnWhole) {
  Lite* l = scene();
  l->x = 0;
  l->y = 0;
  l->width = 640;
  l->height = 480;
  drawobjectclipped(shape, l, 4, kSquare);
  EXPECT_EQ(gfxtest::windowpixel(250, 300), 7u);
  EXPECT_EQ(gfxtest::windowpixel(390, 250), 7u);
  // 100 x 800 / 1000 is 80, so the edges fall at 320 - 80 and 320 + 80; one pixel is left for
  // rounding.
  EXPECT_LE(l->vantage->leftx, 241);
  EXPECT_GE(l->vantage->rightx, 399);
  TearDownShape();
}

TEST_F(Vantages, PolygonCrossingTheWindowsLeftEdgeIsCutThere) {
  Lite* l = scene();
  l->x = 300;
  l->y = 0;
  l->width = 300;
  l->height = 480;
  drawobjectclipped(shape, l, 4, kSquare);
  const auto lit = changed();
  ASSERT_FALSE(lit.empty());
  for (const auto& [x, y] : lit) EXPECT_GE(x, 299) << y;
  EXPECT_EQ(gfxtest::windowpixel(350, 300), 7u);
  EXPECT_EQ(gfxtest::windowpixel(260, 300), 0u);
  TearDownShape();
}

TEST_F(Vantages, WithABackEndThePolygonIsATexturedFanAndTheWindowIsUntouched) {
  Lite* l = scene();
  l->x = 300;
  l->y = 0;
  l->width = 300;
  l->height = 480;
  gfxtest::installrecorder();
  resethwprims();
  resethwclip();
  TXPReset(active3d);
  ASSERT_GE(TXPCreatePage("light", 0), 0);
  drawobjectclipped(shape, l, 4, kSquare);
  EXPECT_TRUE(changed().empty());
  const auto lists = gfxtest::callsof("hwdrawtrianglelist");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]->args[0], 2);  // the square cut at x 300: still four points
  for (const HWVertex& v : lists[0]->vertices) {
    EXPECT_GE(v.x, 299.0f);
    EXPECT_EQ(v.colour, 0x40FFFFFFu);
    EXPECT_FLOAT_EQ(v.oow, 1.0f / 1000.0f);
    EXPECT_FLOAT_EQ(v.depth, 920.0f / 64000.0f);
  }
  // The extremes are recorded on this path too, although no window pixel was written.
  EXPECT_GE(l->vantage->rightx, 399);
  TXPReset(nullptr);
  gfxtest::removerecorder();
  resethwprims();
  TearDownShape();
}

TEST_F(Vantages, PolygonMissingTheWindowDrawsNothing) {
  Lite* l = scene();
  // The light's window starts at 500, past the square's right edge at 400.
  l->x = 500;
  l->y = 0;
  l->width = 100;
  l->height = 100;
  drawobjectclipped(shape, l, 4, kSquare);
  EXPECT_TRUE(changed().empty());
  TearDownShape();
}

TEST_F(Vantages, LinesRunFromTheVantageToItsLitExtremesOnlyWhenSet) {
  select(640, 480, 8);
  setviewfov(0.7f, 640, 480);
  Vantage* v = NewVantage();
  const float pos[3] = {0, 0, 1000};
  setvantagepos(v, pos);
  const float origin[3] = {0, 0, 0};
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  vantagelookat(origin, identity);
  Lite* l = NewLite(v);
  drawvantagelines(l);
  // vantagelookat has just reset the extremes to 9999 and -9999, which count as not set.
  EXPECT_TRUE(changed().empty());
  // Only the left extreme is set. The vantage projects to the centre, 320, 240, so the one line
  // covers x 100 to 320 on row 240; a line toward the unset right extreme would leave that range.
  v->leftx = 100;
  v->lefty = 240;
  drawvantagelines(l);
  const auto lit = changed();
  EXPECT_FALSE(lit.empty());
  for (const auto& [x, y] : lit) {
    EXPECT_LE(x, 320);
    EXPECT_GE(x, 100);
    EXPECT_EQ(y, 240);
  }
}

}  // namespace
