// The save choice: mistake chances and the time factor as tables, and on the
// generated banks the forced picks, a save for every shot across the goal
// mouth, and no save for a puck no entry reaches.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/animload.h"
#include "ai/animtables.h"
#include "ai/goaliesave.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "movement_fixture.h"

namespace animfx {
namespace {

struct MistakeCase {
  const char* name;
  int32_t skill, rating, chance;
};

class GoalieMistake : public ::testing::TestWithParam<MistakeCase> {};

TEST_P(GoalieMistake, ChanceBySkillAndRating) {
  const MistakeCase& c = GetParam();
  EXPECT_EQ(GKMistakeChance(c.skill, c.rating), c.chance);
}

INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieMistake,
    ::testing::Values(MistakeCase{"LevelZeroUnrated", 0, 0, 30}, MistakeCase{"LevelZeroRated10", 0, 10, 10},
                      MistakeCase{"LevelOneRated10", 1, 10, 2}, MistakeCase{"LevelOneUnrated", 1, 0, 7},
                      MistakeCase{"LevelTwoUnrated", 2, 0, 3}, MistakeCase{"LevelThreeUnrated", 3, 0, 1},
                      MistakeCase{"RatedAbove15NeverErrs", 1, 20, -2}),
    [](const auto& info) { return std::string(info.param.name); });

struct FactorCase {
  const char* name;
  float t, c;
  int32_t skill;
  bool recovery;
  float k;
};

class GoalieTimeFactor : public ::testing::TestWithParam<FactorCase> {};

TEST_P(GoalieTimeFactor, WithinItsBounds) {
  const FactorCase& c = GetParam();
  EXPECT_FLOAT_EQ(GKTimeFactor(c.t, c.c, c.skill, c.recovery), c.k);
}

INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieTimeFactor,
    ::testing::Values(FactorCase{"PuckFirst", 8.0f, 10.0f, 1, false, 0.8f},
                      FactorCase{"PuckMuchFirstFloorsAt06", 3.0f, 10.0f, 1, false, 0.6f},
                      FactorCase{"PuckLaterSlowsTheSave", 12.5f, 10.0f, 1, false, 1.25f},
                      FactorCase{"PuckMuchLaterCapsAt2", 30.0f, 10.0f, 1, false, 2.0f},
                      FactorCase{"LevelZeroSlowsForALatePuck", 15.0f, 10.0f, 0, false, 1.5f},
                      FactorCase{"RecoveryNeverSlows", 12.5f, 10.0f, 2, true, 1.0f},
                      FactorCase{"LevelZeroNeverBelowOne", 8.0f, 10.0f, 0, false, 1.0f},
                      FactorCase{"OnTime", 10.0f, 10.0f, 3, false, 1.0f},
                      FactorCase{"NoCatchFrame", 5.0f, 0.0f, 1, false, 1.0f},
                      FactorCase{"ArrivedAlready", 0.0f, 4.0f, 1, false, 0.6f},
                      FactorCase{"RecoveryBelowLevelTwoUnchanged", 8.0f, 10.0f, 1, true, 1.0f},
                      FactorCase{"RecoveryAtLevelTwo", 8.0f, 10.0f, 2, true, 0.8f},
                      FactorCase{"RecoveryAtLevelThreeUnchanged", 8.0f, 10.0f, 3, true, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The goalie of the -z end in his crease stance, 72 off his goal line,
// facing up the rink; level 1; a draw that never errs.
class GoalieSaveChoice : public MovementTest {
 protected:
  GameObject& g = gameobjects[0];
  GameObject& puck = gameobjects[kPuck];
  std::function<int32_t(int32_t)> sure = [](int32_t n) { return n > 0 ? n - 1 : 0; };
  void SetUp() override {
    MovementTest::SetUp();
    g.flags1 |= kObjDefendsMinusZ;
    place(g, 0.0f, -4200.0f, 0);
    PAPlayAnim(&g, 1294, kAnimLoop, 1.0f, 0, 0, 1);
    for (uint8_t& r : g.ratings) r = 10;
    g.ratings[14] = 0;
    std::memset(matchstate.goaliestate, 0, sizeof matchstate.goaliestate);
    rulesoptions = (rulesoptions & ~(7u << 25)) | (1u << 25);
    matchstate.playflags = 0;
    puck.carrier = -1;
  }
  // A puck at (x, y, z) moving at (vx, 0, vz).
  void shot(float x, float y, float z, float vx, float vz) {
    puck.x = x, puck.y = y, puck.z = z;
    puck.vx = vx, puck.vy = 0.0f, puck.vz = vz;
    puck.speed = std::hypot(vx, vz);
  }
};

struct ForcedCase {
  const char* name;
  float height;
  int32_t want;
};

class GoalieForcedPick : public GoalieSaveChoice, public ::testing::WithParamInterface<ForcedCase> {};

TEST_P(GoalieForcedPick, AShotStraightAtHimByHeight) {
  const ForcedCase& c = GetParam();
  shot(0.0f, c.height, -3900.0f, 0.0f, -20.0f);
  EXPECT_EQ(GKStartSaveWith(&g, 1, sure), c.want);
  EXPECT_EQ(movement::headid(&g), c.want);
  EXPECT_TRUE(movement::busy(&g));
}

INSTANTIATE_TEST_SUITE_P(Goalie, GoalieForcedPick,
                         ::testing::Values(ForcedCase{"High", 153.0f, 1817}, ForcedCase{"Mid", 152.0f, 2058},
                                           ForcedCase{"Low", 21.0f, 2058}, ForcedCase{"OnTheIce", 20.0f, 1827}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoalieSaveChoice, ACarrierOnTopOfHimForcesThePokeSave) {
  puck.carrier = 8;
  shot(30.0f, 0.0f, -4130.0f, 0.0f, 0.0f);
  EXPECT_EQ(GKStartSaveWith(&g, 0, sure), 1816);
  PAPlayAnim(&g, 2064, kAnimLoop, 1.0f, 0, 0, 1);
  g.flags1 = static_cast<uint8_t>(g.flags1 & ~kObjBusy);
  auto first = [](int32_t) { return 0; };
  EXPECT_EQ(GKStartSaveWith(&g, 0, first), 2053);
}

TEST_F(GoalieSaveChoice, ACarriedPuckFarOutNeedsHimArmed) {
  puck.carrier = 8;
  shot(0.0f, 0.0f, -3800.0f, 0.0f, -20.0f);
  EXPECT_EQ(GKStartSaveWith(&g, 0, sure), 0);
}

TEST_F(GoalieSaveChoice, NoSaveFromARecoveryOrAGetUp) {
  PAPlayAnim(&g, 2306, 0, 1.0f, 0, 0, 1);
  shot(0.0f, 0.0f, -3900.0f, 0.0f, -20.0f);
  EXPECT_EQ(GKStartSaveWith(&g, 1, sure), 0);
}

TEST_F(GoalieSaveChoice, APuckNoEntryReachesStartsNothingUnlessForced) {
  // Far over his head and 200 to his side (no forced pick): every entry's
  // error is above 384.
  shot(200.0f, 420.0f, -3900.0f, 0.0f, -20.0f);
  g.flags1 = static_cast<uint8_t>(g.flags1 & ~kObjBusy);
  for (int32_t tick = 0; tick < 20; ++tick) {
    ASSERT_EQ(GKStartSaveWith(&g, 0, sure), 0) << tick;
    puck.z += puck.vz;
  }
  EXPECT_NE(GKStartSaveWith(&g, 1, sure), 0);
}

// Shots from 1000 out at 25 a tick to points across the goal mouth and up
// to 180 high: ticking the puck along as the reaction would, a save starts
// on the way for every one of them, from his crease stance's list.
TEST_F(GoalieSaveChoice, EveryShotAcrossTheMouthGetsASave) {
  int32_t shots = 0;
  for (float x = -144.0f; x <= 144.0f; x += 48.0f) {
    for (float y = 0.0f; y <= 180.0f; y += 45.0f) {
      restart();
      const float fromx = 0.6f * x, fromz = -3272.0f;
      const float ticks = 1000.0f / 25.0f;
      shot(fromx, y, fromz, (x - fromx) / ticks, -25.0f);
      int32_t started = 0;
      for (int32_t tick = 0; tick < 40 && started == 0; ++tick) {
        started = GKStartSaveWith(&g, 0, sure);
        puck.x += puck.vx;
        puck.z += puck.vz;
      }
      ++shots;
      EXPECT_NE(started, 0) << "x " << x << " height " << y;
      bool inlist3 = false;
      for (int32_t r = ANSaveGroupStart(3); r < kSaveRecords; ++r) inlist3 |= SaveAnimTable[r].id == started;
      EXPECT_TRUE(inlist3) << started;
    }
  }
  EXPECT_EQ(shots, 35);
}

}  // namespace
}  // namespace animfx
