// The on-ice indicator: the generated cross loads, its points survive a
// scaled draw, a model beyond the save area is refused, and the line and
// text rules (the near distance, the 200-pixel margin, both paths).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arenaview_fixture.h"
#include "arena/aicons.h"
#include "arena/arena.h"
#include "arena/cameras.h"
#include "arena/camindicator.h"
#include "arena/framedraw.h"
#include "arena/sceneparts.h"
#include "cmn/maths.h"
#include "graphics/fonts.h"
#include "graphics/graphics_fixture.h"
#include "graphics/object_fixture.h"
#include "graphics/palette.h"
#include "graphics/recording_backend.h"
#include "graphics/rowpool.h"
#include "graphics/swprims.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "mkdata/aicons_writer.h"
#include "mkdata/ori_writer.h"

namespace {

class AiconsTest : public arenatest::ArenaViewTest {
 protected:
  void SetUp() override {
    ArenaViewTest::SetUp();
    if (HasFatalFailure()) return;
    fill(0);
    const float origin[3] = {0, 0, 0};
    setcamerapos(origin);  // looking along +z
    // Palette: 0 black, 1 green, 2 red, the rest white; all may be matched.
    uint8_t rgb[256 * 3];
    std::memset(rgb, 255, sizeof rgb);
    const uint8_t firsts[9] = {0, 0, 0, 0, 170, 0, 170, 0, 0};
    std::memcpy(rgb, firsts, 9);
    setpalette(0, 256, rgb);
    for (uint8_t& u : paletteinuse) u = 1;
  }
  void TearDown() override {
    AICResetState();
    ArenaViewTest::TearDown();
  }
  void writecross(const mkdata::OriModel& m = mkdata::aicons_cross_model()) {
    writemodel("cross", m);
  }
  // The x of a point at depth z whose screen x is about sx.
  static float worldx(float sx, float z) {
    float x = 0.0f;
    const float step = sx < view.fcentrex ? -1.0f : 1.0f;
    for (int32_t i = 0; i < 100000; ++i, x += step) {
      const float p[3] = {x, 0.0f, z};
      int32_t s[2];
      projectpoint(p, s);
      if ((step < 0 && s[0] <= sx) || (step > 0 && s[0] >= sx)) return x;
    }
    return x;
  }
};

TEST_F(AiconsTest, TheGeneratedCrossLoadsIntoEverySlot) {
  writecross();
  AICLoad();
  ASSERT_NE(aicons.instance, nullptr);
  EXPECT_LE(aicons.instance->pointcount, AIC_MAXPOINTS);
  for (OriInstance* slot : aicons.slots) EXPECT_EQ(slot, aicons.instance);
  AICFree();
  EXPECT_EQ(aicons.instance, nullptr);
  EXPECT_EQ(aicons.model, nullptr);
}

TEST_F(AiconsTest, AModelBeyondTheSaveAreaIsRefused) {
  mkdata::OriModel big = mkdata::aicons_cross_model();
  while (big.points.size() <= static_cast<size_t>(AIC_MAXPOINTS)) big.points.push_back({0, 0, 0});
  writecross(big);
  AICLoad();
  EXPECT_EQ(aicons.instance, nullptr);
  EXPECT_EQ(aicons.model, nullptr);
  const float p[3] = {0, 0, 1000};
  AICDraw1(0, p, 2.0f, 0xFF00AA00);  // nothing to draw, nothing touched
  EXPECT_EQ(count(0), 640 * 480);
}

class AiconsScale : public AiconsTest, public ::testing::WithParamInterface<float> {};
TEST_P(AiconsScale, PointsAreTheSameAfterADraw) {
  writecross();
  AICLoad();
  ASSERT_NE(aicons.instance, nullptr);
  const int32_t n = aicons.instance->pointcount * 3;
  const std::vector<float> before(aicons.instance->sourcepoints, aicons.instance->sourcepoints + n);
  const float p[3] = {30.0f, -200.0f, 800.0f};
  AICDraw2(0x2000, p, GetParam(), 0xFFAA0000);
  const std::vector<float> after(aicons.instance->sourcepoints, aicons.instance->sourcepoints + n);
  EXPECT_EQ(before, after);
  // The draw used the scaled points: the instance's position is lifted
  // and its matrix turned.
  EXPECT_FLOAT_EQ(aicons.instance->position[1], -200.0f + AIC_LIFT);
  EXPECT_FLOAT_EQ(aicons.instance->position[0], 30.0f);
}
INSTANTIATE_TEST_SUITE_P(Scales, AiconsScale, ::testing::Values(0.0f, 0.5f, 1.0f, 1.5f, 7.25f),
                         [](const ::testing::TestParamInfo<float>& i) { return "x" + std::to_string(i.index); });

TEST_F(AiconsTest, TheCrossIsDrawnLargerWhenScaled) {
  writecross();
  AICLoad();
  ASSERT_NE(aicons.instance, nullptr);
  const float p[3] = {0.0f, -300.0f, 900.0f};
  // Looking down a little so that the flat cross shows.
  Matrix tilt{};
  rotxmatrix(tilt, -0x0C00);
  setcameramatrix(tilt.m);
  AICDraw1(0, p, 1.0f, 0xFF00AA00);
  const int32_t small = 640 * 480 - count(0);
  fill(0);
  AICDraw1(0, p, 2.0f, 0xFF00AA00);
  const int32_t large = 640 * 480 - count(0);
  EXPECT_GT(small, 0);
  EXPECT_GT(large, 3 * small);
}

struct DepthCase {
  const char* name;
  float z;
  int32_t drawn;
};
const DepthCase kDepths[] = {{"z99", 99.0f, 0}, {"z99_9", 99.9f, 0}, {"z100", 100.0f, 1}, {"z500", 500.0f, 1}};
class AiconsDepth : public AiconsTest, public ::testing::WithParamInterface<DepthCase> {};
TEST_P(AiconsDepth, TheNearDistanceRule) {
  const float a[3] = {0.0f, 10.0f, GetParam().z};
  const float b[3] = {20.0f, -10.0f, 400.0f};
  EXPECT_EQ(AICDrawLine(a, b, 0x00AA00), GetParam().drawn);
  EXPECT_EQ(AICDrawLine(b, a, 0x00AA00), GetParam().drawn);
  EXPECT_EQ(640 * 480 - count(0) > 0, GetParam().drawn == 1);
  // No font: printat only places the cursor (earlier tests' text state is
  // put aside, not freed).
  const TextState saved = textstate;
  textstate = TextState{};
  textstate.cursorx = textstate.cursory = -7;
  EXPECT_EQ(AICDrawText(a, "C"), GetParam().drawn);
  if (GetParam().drawn) {
    int32_t s[2];
    projectpoint(a, s);
    EXPECT_EQ(textstate.cursorx, s[0]);
    EXPECT_EQ(textstate.cursory, s[1]);
  } else {
    EXPECT_EQ(textstate.cursorx, -7);
  }
  textstate = saved;
}
INSTANTIATE_TEST_SUITE_P(Table, AiconsDepth, ::testing::ValuesIn(kDepths),
                         [](const ::testing::TestParamInfo<DepthCase>& i) { return std::string(i.param.name); });

TEST_F(AiconsTest, ALineFarOffTheScreenIsNotDrawnAtAll) {
  const float z = 1000.0f;
  const float inside[3] = {0.0f, 0.0f, z};
  const float far[3] = {worldx(-250.0f, z), 0.0f, z};
  const float near[3] = {worldx(-150.0f, z), 0.0f, z};
  int32_t s[2];
  projectpoint(far, s);
  ASSERT_LE(s[0], -250);
  ASSERT_GE(s[0], -260);
  EXPECT_EQ(AICDrawLine(inside, far, 0x00AA00), 0);
  EXPECT_EQ(count(0), 640 * 480);
  // Within the margin the line is drawn, clipped to the window, in the
  // closest palette colour.
  EXPECT_EQ(AICDrawLine(inside, near, 0x00AA00), 1);
  int32_t c[2];
  projectpoint(inside, c);
  EXPECT_GT(count(1), c[0] - 2);
  EXPECT_EQ(gfxtest::windowpixel(0, c[1]), 1u);
  EXPECT_EQ(AICDrawLine(inside, near, 0xB00000), 1);
  EXPECT_EQ(gfxtest::windowpixel(0, c[1]), 2u);
}

TEST_F(AiconsTest, TheBackEndLineHasNoDepthTest) {
  gfxtest::installrecorder();
  const float a[3] = {-50.0f, 0.0f, 600.0f};
  const float b[3] = {50.0f, 20.0f, 700.0f};
  ASSERT_EQ(AICDrawLine(a, b, 0x00AA00), 1);
  EXPECT_EQ(gfxtest::slotnames(), (std::vector<std::string>{"hwsetstate", "hwdrawline", "hwsetstate"}));
  const auto states = gfxtest::callsof("hwsetstate");
  EXPECT_EQ(states[0]->args, (std::vector<int64_t>{HWSTATE_DEPTH, 0}));
  EXPECT_EQ(states[1]->args, (std::vector<int64_t>{HWSTATE_DEPTH, 1}));
  const auto line = gfxtest::callsof("hwdrawline");
  ASSERT_EQ(line[0]->vertices.size(), 2u);
  int32_t sa[2];
  float ca[3] = {a[0], a[1], a[2]};
  projectpoint(ca, sa);
  EXPECT_FLOAT_EQ(line[0]->vertices[0].x, static_cast<float>(sa[0]));
  EXPECT_EQ(line[0]->vertices[0].colour, 0xFF00AA00u);
  EXPECT_EQ(line[0]->vertices[1].colour, 0xFF00AA00u);
  EXPECT_FLOAT_EQ(line[0]->vertices[0].depth, 0.0f);
}

// The camera target indicator draws the cross through controller slot 1
// under the user point, on the ice, in red for a free look point; nothing
// while it is hidden or closer than 50 units in front of the eye.
TEST_F(AiconsTest, TheCameraTargetIndicatorDrawsTheCrossOnTheIce) {
  writecross();
  AICLoad();
  ASSERT_NE(aicons.instance, nullptr);
  const float eye[3] = {0.0f, 300.0f, 0.0f};
  Matrix tilt{};
  rotxmatrix(tilt, -0x0C00);  // looking down a little
  setcamerapos(eye);
  setcameramatrix(tilt.m);
  const SceneCamera saved = scenecamera;
  std::memcpy(scenecamera.position, eye, sizeof eye);
  std::memcpy(scenecamera.matrix, tilt.m, sizeof scenecamera.matrix);
  struct Case {
    const char* name;
    bool shown;
    float z;
    bool drawn;
  };
  const Case cases[] = {{"hidden", false, 900.0f, false},
                        {"shown", true, 900.0f, true},
                        {"behind the eye", true, -900.0f, false}};
  for (const Case& c : cases) {
    if (c.shown) CAMIndicatorShow();
    else CAMIndicatorHide();
    float* user = CAMUserPoint();
    user[0] = 0.0f;
    user[1] = 250.0f;  // an elevated look point: the ring still lies on the ice
    user[2] = c.z;
    fill(0);
    CAMIndicatorDraw();
    EXPECT_EQ(count(1), 0) << c.name << ": no green for a free look point";
    if (c.drawn) {
      EXPECT_GT(count(2), 20) << c.name;
      EXPECT_EQ(count(2), 640 * 480 - count(0)) << c.name << ": only the red cross";
      EXPECT_FLOAT_EQ(aicons.instance->position[1], AIC_LIFT) << c.name;
      EXPECT_FLOAT_EQ(aicons.instance->position[2], c.z) << c.name;
    } else {
      EXPECT_EQ(count(0), 640 * 480) << c.name;
    }
  }
  scenecamera = saved;
  CAMIndicatorResetState();
  CAMResetState();
}

}  // namespace
