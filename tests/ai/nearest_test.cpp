// The nearest player: the hand-over, the fan-out while the own goalie
// holds the puck, the dump-in chase counter, the chase range and the
// penalty-kill and rearmost-defender refusals.
#include <gtest/gtest.h>

#include "ai/ai.h"
#include "ai/aizones.h"
#include "ai/movementutil.h"
#include "ai/nearest.h"
#include "ai/objectives.h"
#include "ai/teamai.h"
#include "match/random.h"
#include "movement_fixture.h"

namespace {

using animfx::MovementTest;

// The home side attacks +z; the away skaters stand in their own end.
class Nearest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    computersides();
    for (int n = 0; n < 12; ++n) {
      GameObject& p = gameobjects[n];
      p.acting = p.position;
      p.countdown = 0;
      p.objwork1 = 0;
    }
    place(gameobjects[0], 0, -4200, 0);
    place(gameobjects[1], -1800, -2500, 0);
    place(gameobjects[2], 1800, -2500, 0);
    place(gameobjects[3], -1500, 200, 0);
    place(gameobjects[4], 0, -600, 0);
    place(gameobjects[5], 1500, 200, 0);
    place(gameobjects[6], 0, 4200, 0x8000);
    for (int n = 7; n < 12; ++n) place(gameobjects[n], -2000.0f + 800.0f * static_cast<float>(n - 7), 3000, 0x8000);
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = -1;
    puck.x = -1300;
    puck.z = 300;
    puck.ix = -1300;
    puck.iz = 300;
    puck.ivx = puck.ivz = 0;
    puck.speed = 0.0f;
    teamingame[0].onice = teamingame[1].onice = 6;
    matchstate.playflags = 0;
    matchstate.passreceiver = -1;
    matchstate.work28 = -1;
    rulesoptions = 0;
    teamanalysis.rearmost[0] = teamanalysis.rearmost[1] = -1;
    for (int side = 0; side < 2; ++side) {
      AITeamRecord(side).defence = 3;
      AITeamRecord(side).penaltykill = 3;
      AITeamRecord(side).checklevel = 3;
    }
    AIDeflectionPlay().flag = 0;
    matchstate.randomstate = 4242;
  }
  // Objective 10 over his positional objective.
  static void makenearest(GameObject& p) {
    AISetObjective(&p, 5);
    AIPushObjective(&p, kObjNearest);
  }
};

TEST_F(Nearest, HandsOverToTheMateNearestThePuckEightTicksAhead) {
  GameObject& c = gameobjects[4];
  makenearest(c);
  // The puck rolls toward the RW: 8 ticks ahead it is nearer him than the
  // LW who stands next to it now.
  GameObject& puck = gameobjects[kPuck];
  puck.ivx = 2400 * 8192;  // 2400 units in 8 ticks toward +x
  AISetObjective(&gameobjects[5], 4);
  AISetObjective(&gameobjects[3], 4);
  gameobjects[5].flags1 |= kObjPuckOrReceiving;
  AIObjNearest(&c);
  EXPECT_EQ(AITopObjective(&gameobjects[5]), kObjNearest);
  EXPECT_EQ(gameobjects[5].flags1 & kObjPuckOrReceiving, 0);
  EXPECT_EQ(AITopObjective(&c), 5) << "he went back to his own objective";
  EXPECT_EQ(AITopObjective(&gameobjects[3]), 4);
  EXPECT_EQ(animfx::v(teamingame[0].nearestword), 4) << "entered as the side's nearest player";
  // (1500 - 1100) / 4 and (200 - 300) / 4, squared and summed.
  EXPECT_EQ(animfx::v(teamingame[0].chasedist), 10625);
}

TEST_F(Nearest, NoHandOverWhenHeIsBestPlaced) {
  GameObject& lw = gameobjects[3];
  makenearest(lw);
  AIObjNearest(&lw);
  EXPECT_EQ(AITopObjective(&lw), kObjNearest);
}

// The own goalie holds the puck: a forward fans out to (±1020, 3696
// toward his own goal) on his side.
struct FanCase {
  const char* name;
  int object;
  bool away;
  int32_t tx, tz;
};

class FanOut : public Nearest, public ::testing::WithParamInterface<FanCase> {};

TEST_P(FanOut, ToTheWing) {
  const FanCase& f = GetParam();
  GameObject& g = gameobjects[f.away ? 6 : 0];
  GameObject& p = gameobjects[f.object];
  gameobjects[kPuck].carrier = static_cast<int8_t>(g.index);
  gameobjects[kPuck].x = g.x;
  gameobjects[kPuck].z = g.z;
  gameobjects[kPuck].ix = g.ix;
  gameobjects[kPuck].iz = g.iz;
  makenearest(p);
  AIObjNearest(&p);
  EXPECT_EQ(animfx::v(objsteering[p.index].tx), f.tx);
  EXPECT_EQ(animfx::v(objsteering[p.index].tz), f.tz);
  EXPECT_FLOAT_EQ(animfx::v(objsteering[p.index].targetspeed), 25.0f);
  EXPECT_FLOAT_EQ(animfx::v(objsteering[p.index].approachspeed), 100.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, FanOut,
                         ::testing::Values(FanCase{"HomeLeftWing", 3, false, -1020, -3696},
                                           FanCase{"HomeRightWing", 5, false, 1020, -3696},
                                           FanCase{"AwayLeftWing", 9, true, -1020, 3696},
                                           FanCase{"AwayRightWing", 11, true, 1020, 3696}),
                         [](const auto& info) { return std::string(info.param.name); });

// A loose puck right after a dump-in: the chase counter is 1000 (and he
// chases: the counter stays).
TEST_F(Nearest, DumpInSetsTheChaseCounterTo1000) {
  GameObject& rw = gameobjects[5];
  place(rw, 1700, 200, 0);
  GameObject& puck = gameobjects[kPuck];
  puck.x = 2000;
  puck.ix = 2000;
  AIDeflectionPlay().flag = 1;
  AIDeflectionPlay().countdown = 100;
  makenearest(rw);
  AIObjNearest(&rw);
  EXPECT_EQ(animfx::v(rw.arrival), 1000);
  EXPECT_GT(animfx::v(objsteering[5].tx), 1700) << "he goes for the puck";
}

TEST(ChaseRange, OnlyTheSignOfNCounts) {
  EXPECT_EQ(AIChaseRange(10, 2), 10);
  EXPECT_EQ(AIChaseRange(10, 0), 10);
  EXPECT_EQ(AIChaseRange(10, -1), 5);
  EXPECT_EQ(AIChaseRange(10, -7), 5);
  EXPECT_EQ(AIChaseRange(15, -3), 2);
  EXPECT_EQ(AIChaseRange(20, 0), 5) << "a stored rating above 15 counts as 15";
  EXPECT_EQ(AIChaseRange(0, -1), 10);
}

// The refusals of the chase: penalty kill 0 keeps him in a box in front of
// the net, penalty kill 1 and 2 within reach, the last defender stays back.
struct ChaseCase {
  const char* name;
  int pk;            // the home penalty-kill strategy while short-handed; -1 even strength
  int level;         // checking level (stored; clamped to 1..5)
  int object;        // the home player asked
  float px, pz;      // the puck (loose unless carried)
  int carrier;       // -1 loose
  bool rearmost;     // he is the home side's rearmost skater
  int result;
};

class MayChase : public Nearest, public ::testing::WithParamInterface<ChaseCase> {};

TEST_P(MayChase, Result) {
  const ChaseCase& c = GetParam();
  if (c.pk >= 0) {
    gameobjects[1].position = -1;
    teamingame[0].onice = 5;
    AITeamRecord(0).penaltykill = c.pk;
  }
  AITeamRecord(0).checklevel = c.level;
  GameObject& puck = gameobjects[kPuck];
  puck.x = c.px;
  puck.z = c.pz;
  puck.ix = static_cast<int32_t>(c.px);
  puck.iz = static_cast<int32_t>(c.pz);
  puck.carrier = static_cast<int8_t>(c.carrier);
  if (c.carrier >= 0) place(gameobjects[c.carrier], c.px, c.pz - 30.0f, 0x8000);
  if (c.rearmost) teamanalysis.rearmost[0] = static_cast<int8_t>(c.object);
  GameObject& p = gameobjects[c.object];
  EXPECT_EQ(AINearestMayChase(&p, static_cast<int32_t>(c.px), 0), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MayChase,
    ::testing::Values(
        ChaseCase{"EvenStrengthForward", -1, 3, 3, -1300, 300, -1, false, 1},
        ChaseCase{"PK0InsideTheBox", 0, 3, 3, 500, -3500, -1, false, 1},
        ChaseCase{"PK0TooWide", 0, 3, 3, 913, -3500, -1, false, 0},
        ChaseCase{"PK0WideEnoughAtLevel5", 0, 5, 3, 913, -3500, -1, false, 1},
        ChaseCase{"PK0LevelAbove5Clamped", 0, 9, 3, 913, -3500, -1, false, 1},
        ChaseCase{"PK0TooShallow", 0, 3, 3, 0, -2300, -1, false, 0},
        ChaseCase{"PK0TooDeep", 0, 3, 3, 0, -4250, -1, false, 0},
        ChaseCase{"PK1NeutralZone", 1, 3, 3, -1300, 300, -1, false, 0},
        ChaseCase{"PK2InHisZone", 2, 3, 3, -1300, -2000, -1, false, 1},
        ChaseCase{"AtTheOpposingGoalie", -1, 3, 3, 0, 4150, 6, false, 0},
        ChaseCase{"RearmostDefenderStaysBack", -1, 3, 2, 0, -1000, 8, true, 0},
        ChaseCase{"RearmostDefenderNearThePuck", -1, 3, 2, 1700, -2300, 8, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Nearest, CarrierInSlot) {
  GameObject& p = gameobjects[3];
  place(p, 959, 1413, 0);
  EXPECT_EQ(AICarrierInSlot(&p), 1);
  place(p, 960, 1413, 0);
  EXPECT_EQ(AICarrierInSlot(&p), 0);
  place(p, 0, 1412, 0);
  EXPECT_EQ(AICarrierInSlot(&p), 0);
  GameObject& a = gameobjects[8];  // attacks -z
  place(a, 0, -2000, 0);
  EXPECT_EQ(AICarrierInSlot(&a), 1);
}

}  // namespace
