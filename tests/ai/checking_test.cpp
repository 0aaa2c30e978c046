// The body-check search and shot blocking: the reluctance range, the
// referee as a candidate for human players only, the block flag shared by
// both teams and the block geometry.
#include <gtest/gtest.h>

#include "ai/aizones.h"
#include "ai/checking.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/shooting.h"
#include "ai/teamai.h"
#include "match/random.h"
#include "movement_fixture.h"

namespace {

using animfx::MovementTest;

class Checking : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    computersides();
    for (int n = 0; n < 12; ++n) {
      GameObject& p = gameobjects[n];
      p.acting = p.position;
    }
    matchstate.playflags = 0;
    rulesoptions = 0;
    teamanalysis.blockflag = 0;
    teamanalysis.rearmost[0] = teamanalysis.rearmost[1] = -1;
    teamanalysis.mostadvanced[0] = teamanalysis.mostadvanced[1] = -1;
    teamanalysis.shootingarea = 0;
    for (int side = 0; side < 2; ++side) AITeamRecord(side).checklevel = 3;
    gameobjects[kPuck].carrier = -1;
    matchstate.randomstate = 99;
  }
};

struct ReluctanceCase {
  const char* name;
  int rating, level, objective, frequency;
  float x, z;  // the home player (defends -z)
  int32_t b;
  bool slot;
};

class Reluctance : public Checking, public ::testing::WithParamInterface<ReluctanceCase> {};

TEST_P(Reluctance, Range) {
  const ReluctanceCase& c = GetParam();
  GameObject& p = gameobjects[2];
  place(p, c.x, c.z, 0);
  p.ratings[kRatingChecking] = static_cast<uint8_t>(c.rating);
  AITeamRecord(0).checklevel = c.level;
  AISetObjective(&p, c.objective);
  rulesoptions = static_cast<uint32_t>(c.frequency);
  bool slot = false;
  EXPECT_EQ(AICheckReluctance(&p, &slot), c.b);
  EXPECT_EQ(slot, c.slot);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reluctance,
    ::testing::Values(ReluctanceCase{"Plain", 10, 3, 3, 0, 0, 0, 40, false},
                      ReluctanceCase{"ChasingIsAQuarter", 10, 3, 10, 0, 0, 0, 8, false},
                      ReluctanceCase{"PenaltiesCalled", 10, 3, 3, 2, 0, 0, 60, false},
                      ReluctanceCase{"ChasingWithPenalties", 10, 3, 10, 1, 0, 0, 12, false},
                      ReluctanceCase{"StrongCheckerAtLeastOne", 15, 5, 10, 0, 0, 0, 4, false},
                      ReluctanceCase{"LevelAboveFiveClamped", 10, 9, 3, 0, 0, 0, 32, false},
                      ReluctanceCase{"SlotAreaOfHisHalf", 10, 3, 3, 0, 900, -2000, 40, true},
                      ReluctanceCase{"InFrontOfHisNet", 10, 3, 3, 0, 500, -3700, 20, true},
                      ReluctanceCase{"OnHisCrease", 10, 3, 3, 0, 300, -3900, 10, true},
                      ReluctanceCase{"AttackingHalfNoSlot", 10, 3, 3, 0, 300, 3900, 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a human player may check the referee: in contact range of the
// referee alone, a human watches him; a computer player never looks at
// him and ends with the watch cleared.
TEST_F(Checking, TheRefereeIsACandidateForHumansOnly) {
  GameObject& p = gameobjects[2];
  place(p, 0, 0, 0);
  for (int n = 6; n < 12; ++n) place(gameobjects[n], 1800, 3500, 0x8000);
  place(gameobjects[kReferee], 0, 100, 0x8000);
  teamanalysis.rearmost[0] = 2;  // draw range 1: he always looks
  p.flags1 |= kObjHuman;
  AILookForCheck(&p);
  EXPECT_NE(animfx::v(objsteering[2].aiwork30[0]), 0);
  EXPECT_EQ(animfx::v(objsteering[2].aiwork30[1]), kReferee);
  p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjHuman);
  AILookForCheck(&p);
  EXPECT_EQ(animfx::v(objsteering[2].aiwork30[0]), 0);
  EXPECT_EQ(animfx::v(objsteering[2].aiwork30[1]), 0);
}

// An opponent in contact range who is slow: the computer player watches
// him rather than hit him.
TEST_F(Checking, ASlowOpponentInReachIsWatched) {
  GameObject& p = gameobjects[2];
  place(p, 0, 2000, 0);
  GameObject& o = gameobjects[8];  // in his own half
  place(o, 0, 2100, 0x8000);
  o.speed = 10.0f;
  teamanalysis.rearmost[0] = 2;
  AILookForCheck(&p);
  EXPECT_EQ(animfx::v(objsteering[2].aiwork30[1]), 8);
}

// ---- shot blocks ---------------------------------------------------------------------

// The away carrier (object 9) winds up a slap shot at the home goal from
// the point; the home defender (object 2) stands between him and the net.
class ShotBlock : public Checking {
 protected:
  void SetUp() override {
    Checking::SetUp();
    shooter = &gameobjects[9];
    defender = &gameobjects[2];
    place(*shooter, 300, -1600, 0x8000);
    PAPlayAnim(shooter, 261, 0, 1.0f, 0, 0, 1);
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = 9;
    puck.x = 300;
    puck.z = -1640;
    puck.ix = 300;
    puck.iz = -1640;
    puck.vx = 1.0f;
    puck.vz = -2.0f;
    place(*defender, 200, -2700, 0x8000);
  }
  GameObject* shooter = nullptr;
  GameObject* defender = nullptr;
};

TEST_F(ShotBlock, ChanceAimsThePuckAtTheGoalCentre) {
  ASSERT_EQ(AIShotBlockChance(defender), 1);
  const GameObject& puck = gameobjects[kPuck];
  // 175 a tick from (300, -1640) to (0, -4272).
  const float len = std::hypot(300.0f, 2632.0f);
  EXPECT_NEAR(animfx::v(puck.vx), -300.0f / len * 175.0f, 0.01f);
  EXPECT_NEAR(animfx::v(puck.vz), -2632.0f / len * 175.0f, 0.01f);
}

TEST_F(ShotBlock, TheBlockFlagAllowsOneAttemptPerTickForBothTeams) {
  teamanalysis.blockflag = 1;
  EXPECT_EQ(AIShotBlockChance(defender), 0);
  const float vx = gameobjects[kPuck].vx;
  AITryShotBlock(defender);
  EXPECT_EQ(animfx::v(gameobjects[kPuck].vx), vx);
  EXPECT_NE(movement::headid(defender), 1060);
  teamanalysis.blockflag = 0;
  // An attempt that finds no block leaves the puck's velocity as it was.
  AITryShotBlock(defender);
  EXPECT_EQ(animfx::v(gameobjects[kPuck].vx), vx);
  EXPECT_EQ(animfx::v(gameobjects[kPuck].vz), -2.0f);
}

struct GeometryCase {
  const char* name;
  float dx, dz;     // the defender
  float px, pz;     // the puck
  int shotanim;     // the shooter's animation
  bool inprogress;  // the shot-in-progress bit
  bool matecarries;
  int result;
};

class BlockGeometry : public ShotBlock, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(BlockGeometry, Chance) {
  const GeometryCase& g = GetParam();
  place(*defender, g.dx, g.dz, 0x8000);
  GameObject& puck = gameobjects[kPuck];
  puck.x = g.px;
  puck.z = g.pz;
  puck.ix = static_cast<int32_t>(g.px);
  puck.iz = static_cast<int32_t>(g.pz);
  place(*shooter, g.px, g.pz + 40.0f, 0x8000);
  PAPlayAnim(shooter, g.shotanim, 0, 1.0f, 0, 0, 1);
  matchstate.pendingaction = g.inprogress ? kPendingShot : 0;
  if (g.matecarries) puck.carrier = 3;
  EXPECT_EQ(AIShotBlockChance(defender), g.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockGeometry,
    ::testing::Values(GeometryCase{"InTheLine", 200, -2700, 300, -1640, 261, false, false, 1},
                      GeometryCase{"NotAShot", 200, -2700, 300, -1640, 17, false, false, 0},
                      GeometryCase{"NotAShotButOneInProgress", 200, -2700, 300, -1640, 17, true, false, 1},
                      GeometryCase{"TooCloseAlongTheRink", 200, -2300, 300, -1640, 261, false, false, 0},
                      GeometryCase{"PuckInTheNeutralZone", 200, -2700, 300, -1300, 261, false, false, 0},
                      GeometryCase{"OutsideHisZone", 200, -1000, 300, -1640, 261, false, false, 0},
                      GeometryCase{"OffToTheSide", 1900, -3500, 300, -1640, 261, false, false, 0},
                      GeometryCase{"OtherSideOfTheRink", -900, -3000, 1500, -1640, 261, false, false, 0},
                      GeometryCase{"AMateCarries", 200, -2700, 300, -1640, 261, false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Checking, InCarrierPath) {
  GameObject& c = gameobjects[9];
  place(c, 0, -1000, 0x8000);
  c.direction = static_cast<int16_t>(0x8000);
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = 9;
  puck.x = 0;
  puck.z = -1040;
  GameObject& p = gameobjects[2];
  place(p, 0, -1200, 0x8000);
  p.direction = static_cast<int16_t>(0x8000);
  EXPECT_EQ(AIInCarrierPath(&p), 1);
  p.direction = 0;  // skating the other way
  EXPECT_EQ(AIInCarrierPath(&p), 0);
  p.direction = static_cast<int16_t>(0x8000);
  place(p, 0, -1400, 0x8000);  // 360 from the puck
  p.direction = static_cast<int16_t>(0x8000);
  EXPECT_EQ(AIInCarrierPath(&p), 0);
  place(p, 100, -1200, 0x8000);  // off his line
  p.direction = static_cast<int16_t>(0x8000);
  EXPECT_EQ(AIInCarrierPath(&p), 0);
}

}  // namespace
