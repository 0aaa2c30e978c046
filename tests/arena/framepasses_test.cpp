// The time of a frame split by pass (SCNPassTimes): scopes charge the pass
// they name and pause the one they interrupt, a record handed in is the only
// thing they write to, a drawn frame enters the passes of what it shows,
// and timing a frame changes none of its pixels. With the same arranged
// scene: the puck's shadow disc on the ice with "Reflections", and the
// coloured ring at the feet of the player a controller holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arena/arena_internal.h"
#include "arena/camera_shots.h"
#include "arena/cameras.h"
#include "arena/framedraw.h"
#include "arena/pmodel.h"
#include "arena/sceneparts.h"
#include "arena_archive.h"
#include "graphics/dispmgr.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

int64_t sum(const SCNPassTimes& t) {
  int64_t n = 0;
  for (int64_t v : t.ns) n += v;
  return n;
}

int64_t steadyns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A clock the test moves by hand.
int64_t fakenow = 0;
int64_t fakeclock() { return fakenow; }
// A clock that leaps a day at every reading.
int64_t leapingclock() { return fakenow += 86400LL * 1000000000LL; }

class PassTimes : public ::testing::Test {
 protected:
  void TearDown() override {
    SCNSetPassTimes(nullptr);
    SCNSetPassClock(nullptr);
  }
};

// Each stretch goes to the pass innermost at the time: an inner pass pauses
// the outer one, and its end resumes it; time outside every pass goes to
// none.
TEST_F(PassTimes, EachStretchIsChargedToTheInnermostPass) {
  SCNPassTimes t;
  SCNSetPassClock(fakeclock);
  SCNSetPassTimes(&t);
  fakenow = 1000;
  {
    SCNPassScope boards(SCNP_BOARDS);
    fakenow = 1030;
    {
      SCNPassScope glass(SCNP_GLASS);
      fakenow = 1080;
      {
        SCNPassScope lines(SCNP_LINES);
        fakenow = 1085;
      }
      fakenow = 1100;
    }
    fakenow = 1120;
    {
      SCNPassScope glass(SCNP_GLASS);
      fakenow = 1127;
    }
    fakenow = 1200;
  }
  fakenow = 5000;  // outside every pass
  {
    SCNPassScope ice(SCNP_ICE);
    fakenow = 5300;
  }
  EXPECT_EQ(t.ns[SCNP_BOARDS], 30 + 20 + 73);
  EXPECT_EQ(t.ns[SCNP_GLASS], 50 + 15 + 7);
  EXPECT_EQ(t.ns[SCNP_LINES], 5);
  EXPECT_EQ(t.ns[SCNP_ICE], 300);
  EXPECT_EQ(t.entered[SCNP_GLASS], 2);
  EXPECT_EQ(sum(t), 200 + 300);
}

TEST_F(PassTimes, EveryPassHasItsNameAndOthersNone) {
  const char* names[SCNP_COUNT] = {"setup",   "ice",  "lines",      "crowd",    "boards",  "glass",
                                   "players", "puck", "scoreboard", "overlays", "present", "update"};
  for (int32_t p = 0; p < SCNP_COUNT; ++p) EXPECT_STREQ(SCNPassName(p), names[p]) << p;
  EXPECT_STREQ(SCNPassName(-1), "?");
  EXPECT_STREQ(SCNPassName(SCNP_COUNT), "?");
}

TEST_F(PassTimes, NestedScopesChargeEachPassOnlyItsOwnStretch) {
  SCNPassTimes t;
  SCNSetPassTimes(&t);
  const int64_t before = steadyns();
  {
    SCNPassScope outer(SCNP_BOARDS);
    {
      SCNPassScope inner(SCNP_GLASS);
      SCNPassScope again(SCNP_GLASS);
    }
    SCNPassScope lines(SCNP_LINES);
  }
  const int64_t after = steadyns();
  EXPECT_EQ(t.entered[SCNP_BOARDS], 1);
  EXPECT_EQ(t.entered[SCNP_GLASS], 2);
  EXPECT_EQ(t.entered[SCNP_LINES], 1);
  for (int32_t p = 0; p < SCNP_COUNT; ++p) {
    EXPECT_GE(t.ns[p], 0) << SCNPassName(p);
    if (p != SCNP_BOARDS && p != SCNP_GLASS && p != SCNP_LINES) {
      EXPECT_EQ(t.ns[p], 0) << SCNPassName(p);
      EXPECT_EQ(t.entered[p], 0) << SCNPassName(p);
    }
  }
  // Exclusive times: the stretches do not overlap, so together they fit in
  // the time around the outermost scope.
  EXPECT_LE(sum(t), after - before);
}

TEST_F(PassTimes, APassOutOfRangeIsNotTimedAndLeavesTheRunningOneAlone) {
  SCNPassTimes t;
  SCNSetPassTimes(&t);
  {
    SCNPassScope outer(SCNP_ICE);
    SCNPassScope bad(SCNP_COUNT);
    SCNPassScope negative(-1);
  }
  EXPECT_EQ(t.entered[SCNP_ICE], 1);
  int64_t entered = 0;
  for (int64_t e : t.entered) entered += e;
  EXPECT_EQ(entered, 1);
}

TEST_F(PassTimes, WithoutARecordNothingIsTimed) {
  SCNPassTimes t;
  {
    SCNPassScope ice(SCNP_ICE);
  }
  SCNSetPassTimes(&t);
  EXPECT_EQ(sum(t), 0);
  EXPECT_EQ(t.entered[SCNP_ICE], 0);
}

TEST_F(PassTimes, AScopeOpenedUnderAnotherRecordLeavesTheNewOneAlone) {
  SCNPassTimes first, second;
  SCNSetPassTimes(&first);
  SCNSetPassClock(fakeclock);
  fakenow = 0;
  {
    SCNPassScope ice(SCNP_ICE);
    fakenow = 40;
    SCNSetPassTimes(&second);
    fakenow = 90;
  }
  // The scope's end charges nothing: not the record it was not opened
  // under, and not the one handed back.
  EXPECT_EQ(sum(second), 0);
  EXPECT_EQ(second.entered[SCNP_ICE], 0);
  EXPECT_EQ(first.entered[SCNP_ICE], 1);
  EXPECT_EQ(first.ns[SCNP_ICE], 0);
  {
    SCNPassScope crowd(SCNP_CROWD);
    fakenow = 120;
    SCNSetPassTimes(nullptr);
  }
  EXPECT_EQ(second.entered[SCNP_CROWD], 1);
  EXPECT_EQ(second.ns[SCNP_CROWD], 0);
}

class FramePasses : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    arenatest::installarena(dir_.path());
    gSettings.crowd_gfx = 1;
    int32_t block[RM_PARAMWORDS];
    std::memcpy(block, RMSceneTemplate(), sizeof block);
    RMInit3DScene(block);
    RMOpenMainView();
    ASSERT_EQ(scene.views[0].flags, RMV_USED);
    scndrawframes = 1;
    const float place[6][2] = {{0, -4100}, {-600, -1800}, {600, -1800}, {-1200, 200}, {0, 600}, {1200, 300}};
    for (int32_t n = 0; n < kPlayerModels; ++n)
      PMSetPosition(PMModel(n), n < 6 ? place[n][0] : 3500.0f, 0.0f, n < 6 ? place[n][1] : 0.0f);
    RMSetPuckPos(150.0f, 0.0f, 1300.0f, 0.0f, 20.0f, 0.0f);
    GraphicDetails[GD_GLASS] = 1;
    const float at[3] = {-600.0f, 700.0f, -3000.0f};
    CAMSetFixed(0, at);
  }
  void TearDown() override {
    SCNSetPassTimes(nullptr);
    SCNSetPassClock(nullptr);
    SceneTest::TearDown();
  }
};

TEST_F(FramePasses, ADrawnFrameEntersThePassesOfWhatItShows) {
  SCNPassTimes t;
  SCNSetPassTimes(&t);
  SCNDrawFrame(100);
  SCNSetPassTimes(nullptr);
  // Once a frame: the camera, the ice, the crowd, the frame update.
  EXPECT_EQ(t.entered[SCNP_SETUP], 1);
  EXPECT_EQ(t.entered[SCNP_ICE], 1);
  EXPECT_EQ(t.entered[SCNP_UPDATE], 1);
  EXPECT_GE(t.entered[SCNP_CROWD], 1);
  // The far and the near side of the boards, the rink's objects and the
  // shadows, the puck, the rink's and the boards' lines, the glass.
  EXPECT_GE(t.entered[SCNP_BOARDS], 2);
  EXPECT_GE(t.entered[SCNP_PLAYERS], 2);
  EXPECT_GE(t.entered[SCNP_PUCK], 1);
  EXPECT_GE(t.entered[SCNP_LINES], 2);
  EXPECT_GE(t.entered[SCNP_GLASS], 1);
  EXPECT_EQ(t.entered[SCNP_OVERLAYS], 1);
  // Not presented: no present pass.
  EXPECT_EQ(t.entered[SCNP_PRESENT], 0);
  EXPECT_EQ(t.ns[SCNP_PRESENT], 0);
}

TEST_F(FramePasses, TimingAFrameChangesNoneOfItsPixels) {
  SCNDrawFrame(100);
  const std::vector<uint8_t> plain = viewpixels();
  SCNPassTimes t;
  SCNSetPassTimes(&t);
  SCNDrawFrame(100);
  SCNSetPassTimes(nullptr);
  EXPECT_GT(t.entered[SCNP_ICE], 0);
  EXPECT_EQ(viewpixels(), plain);
}

TEST_F(FramePasses, TheArenasResetDropsTheRecord) {
  SCNPassTimes t;
  SCNSetPassTimes(&t);
  SCNSetPassClock(leapingclock);
  SCNResetState();
  EXPECT_EQ(scnpasstimes, nullptr);
  // The steady clock is back: it moves on its own.
  SCNPassTimes later;
  SCNSetPassTimes(&later);
  const int64_t before = steadyns();
  {
    SCNPassScope ice(SCNP_ICE);
  }
  EXPECT_GE(later.ns[SCNP_ICE], 0);
  EXPECT_LE(later.ns[SCNP_ICE], steadyns() - before);
  SCNSetPassTimes(nullptr);
  EXPECT_EQ(later.entered[SCNP_ICE], 1);
  scndrawframes = 1;
  SCNDrawFrame(100);
  EXPECT_EQ(sum(t), 0);
  EXPECT_EQ(t.entered[SCNP_SETUP], 0);
}

// The puck in the air over the ice: with "Reflections" a dark disc lies on
// the ice about the point below it, and nothing else changes; without
// "Reflections", or with the puck off the ice (the flare off), none.
TEST_F(FramePasses, ThePuckCastsItsShadowDiscOnlyWithReflections) {
  struct Case {
    const char* name;
    bool puckonice;
    bool shadow;
  };
  const Case cases[] = {{"puck over the ice", true, true}, {"puck off the ice", false, false}};
  const DMWindow& d = displaymanager.slots[scene.views[0].window];
  const float below[3] = {150.0f, 0.0f, 1300.0f};
  const uint8_t dark = static_cast<uint8_t>(ARENAPixelOf(0x404040));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.puckonice) {
      ARENAFlareOn();
    } else {
      ARENAFlareOff();
    }
    GraphicDetails[GD_REFLECTIONS] = 0;
    SCNDrawFrame(100);
    const std::vector<uint8_t> plain = viewpixels();
    GraphicDetails[GD_REFLECTIONS] = 1;
    SCNDrawFrame(100);
    const std::vector<uint8_t> shadowed = viewpixels();
    ASSERT_EQ(plain.size(), shadowed.size());
    int32_t at[2] = {};
    ASSERT_EQ(RMPointInFront(below, nullptr, at), 1);
    // The pixels the reflections changed: how many, how many of them not
    // the shadow's dark, how many farther than 40 pixels from the point.
    int32_t changed = 0, notdark = 0, far = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
      if (plain[i] == shadowed[i]) continue;
      ++changed;
      notdark += shadowed[i] != dark;
      const int32_t x = static_cast<int32_t>(i % static_cast<size_t>(d.visiblewidth));
      const int32_t y = static_cast<int32_t>(i / static_cast<size_t>(d.visiblewidth));
      far += std::abs(x - at[0]) > 40 || std::abs(y - at[1]) > 40;
    }
    if (c.shadow) {
      EXPECT_GT(changed, 20);
    } else {
      EXPECT_EQ(changed, 0);
    }
    EXPECT_EQ(notdark, 0);
    EXPECT_EQ(far, 0);
  }
}

// The player a controller holds stands in the large ring of his slot's
// colour instead of his shadow; the others keep their shadows.
TEST_F(FramePasses, TheControlledPlayerStandsInHisSlotsColouredRing) {
  PlayerModel* held = PMModel(1);  // at (-600, -1800), facing the camera
  held->indicatorslot = -1;
  held->indicatoron = 0;
  SCNDrawFrame(100);
  const float feet[3] = {held->position[0], 0.0f, held->position[2]};
  int32_t at[2] = {};
  ASSERT_EQ(RMPointInFront(feet, nullptr, at), 1);
  const DMWindow& d = displaymanager.slots[scene.views[0].window];
  // Pixels of the slot's colour within 60 pixels of his feet.
  auto ringpixels = [&](uint8_t colour) {
    const std::vector<uint8_t> px = viewpixels();
    int32_t n = 0;
    for (size_t i = 0; i < px.size(); ++i) {
      const int32_t x = static_cast<int32_t>(i % static_cast<size_t>(d.visiblewidth));
      const int32_t y = static_cast<int32_t>(i / static_cast<size_t>(d.visiblewidth));
      n += px[i] == colour && std::abs(x - at[0]) <= 60 && std::abs(y - at[1]) <= 60;
    }
    return n;
  };
  const uint8_t colour = dmpaletteindex(PMMarkerRGB(3));
  const int32_t without = ringpixels(colour);
  held->indicatorslot = 3;
  SCNDrawFrame(100);
  const int32_t with = ringpixels(colour);
  EXPECT_GT(with, without + 20) << "without " << without << ", with " << with;
  held->indicatorslot = -1;
}

}  // namespace
}  // namespace scenetest
