// The breakaway: the entry, the skate-in, the deke phases and the shot.
#include <gtest/gtest.h>

#include <string>

#include "ai/ai.h"
#include "ai/breakaway.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/shooting.h"
#include "match/random.h"
#include "movement_fixture.h"

namespace {

using animfx::MovementTest;

// The home player 3 (attacking +z) carries the puck alone on the away
// goalie (object 6).
class Breakaway : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    computersides();
    c = &gameobjects[3];
    place(gameobjects[6], 0, 4200, 0x8000);
    teamingame[1].goalie = 6;
    gameobjects[6].puckdist = 5000;  // far from the puck until a test says
    matchstate.playflags = 0;
    matchstate.pendingaction = 0;
    AISetObjective(c, 3);
    AIPushObjective(c, kObjBreakaway);
    at(300, 1500);
  }
  void at(float x, float z) {
    place(*c, x, z, 0);
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = 3;
    puck.x = x;
    puck.z = z + 30.0f;
  }
  GameObject* c = nullptr;
};

TEST_F(Breakaway, EntryAimsPastTheGoalieAndChoosesTheDeke) {
  uint32_t s = GMRandomStep(matchstate.randomstate);
  const bool plus = GMRandomDraw(s, 2) != 0;
  s = GMRandomStep(s);
  const int8_t phase = GMRandomDraw(s, 100) > 70 ? -20 : -10;
  AIObjBreakaway(c);
  EXPECT_EQ(animfx::v(objsteering[3].tx), -140) << "the other side of his x";
  EXPECT_EQ(animfx::v(objsteering[3].tz), 3888);
  EXPECT_FLOAT_EQ(animfx::v(objsteering[3].aiwork8), plus ? 16384.0f : -16384.0f);
  EXPECT_FLOAT_EQ(animfx::v(objsteering[3].approachspeed), 150.0f);
  EXPECT_EQ(AIBreakawayPhase(c), phase);
  EXPECT_EQ(AITopObjective(c), kObjBreakaway) << "still skating in";
}

TEST_F(Breakaway, WithoutADekeHeShootsWithin960OfTheGoalLine) {
  AIObjBreakaway(c);
  AIBreakawayPhase(c) = -20;
  at(100, 3311);  // 4272 - 961: not yet
  AIObjBreakaway(c);
  EXPECT_EQ(AITopObjective(c), kObjBreakaway);
  at(100, 3313);
  AIObjBreakaway(c);
  EXPECT_EQ(AITopObjective(c), 17);
}

TEST_F(Breakaway, TheDekeGoesAgainstHisDriftAndBack) {
  AIObjBreakaway(c);
  AIBreakawayPhase(c) = -10;
  at(300, 3000);  // within 1440 of the goal line, |x| < 720
  c->vx = 2.0f;
  AIObjBreakaway(c);
  EXPECT_EQ(AIBreakawayPhase(c), 1);
  AIObjBreakaway(c);
  EXPECT_EQ(AIBreakawayPhase(c), 2);
  EXPECT_EQ(AIBreakawayCount(c), 3);
  EXPECT_FLOAT_EQ(AIBreakawayOffset(c), -720.0f);
  EXPECT_EQ(animfx::v(objsteering[3].tx), 300 - 720);
  for (int k = 0; k < 4; ++k) AIObjBreakaway(c);  // counts 2, 1, 0, -1
  EXPECT_EQ(AIBreakawayPhase(c), 3);
  for (int k = 0; k < 4; ++k) AIObjBreakaway(c);
  EXPECT_EQ(AIBreakawayPhase(c), 4);
  EXPECT_FLOAT_EQ(AIBreakawayOffset(c), 720.0f);
  EXPECT_EQ(animfx::v(objsteering[3].tx), 300 + 720);
  EXPECT_EQ(AITopObjective(c), kObjBreakaway) << "the goalie is more than 720 from the puck";
  EXPECT_EQ(AIBreakawayCount(c), 1) << "phase 4 counts from the tick it began";
  AIObjBreakaway(c);
  EXPECT_EQ(AITopObjective(c), kObjBreakaway);
  AIObjBreakaway(c);
  EXPECT_EQ(AITopObjective(c), 17);
}

TEST_F(Breakaway, LosingThePuckEndsIt) {
  gameobjects[kPuck].carrier = -1;
  AIObjBreakaway(c);
  EXPECT_EQ(AITopObjective(c), 3);
}

// Where he shoots: a skating-in phase within 960 of the goal line, or when
// the goalie comes within 720 of the puck; a deke phase beyond 720 of the
// line at once; without a goalie only the distances count.
struct ShotPoint {
  const char* name;
  int8_t phase;
  float x, z;
  int32_t goaliedist;  // -1: no opposing goalie
  bool shoots;
};

class BreakawayShotPoints : public Breakaway, public ::testing::WithParamInterface<ShotPoint> {};

TEST_P(BreakawayShotPoints, ShootsWhereExpected) {
  const ShotPoint& p = GetParam();
  AIObjBreakaway(c);  // the entry, far from the goal
  if (p.goaliedist < 0) teamingame[1].goalie = -1;
  else gameobjects[6].puckdist = p.goaliedist;
  AIBreakawayPhase(c) = p.phase;
  AIBreakawayCount(c) = 5;
  at(p.x, p.z);
  AIObjBreakaway(c);
  EXPECT_EQ(AITopObjective(c), p.shoots ? 17 : kObjBreakaway);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BreakawayShotPoints,
    ::testing::Values(ShotPoint{"SkatingInBeyond960", -10, 800, 3313, 5000, true},
                      ShotPoint{"SkatingInShort", -10, 800, 3000, 5000, false},
                      ShotPoint{"GoalieComesOut", -10, 800, 3000, 719, true},
                      ShotPoint{"GoalieAt720", -10, 800, 3000, 720, false},
                      ShotPoint{"DekeBeyond720", 2, 100, 3553, 5000, true},
                      ShotPoint{"DekeAt720", 2, 100, 3552, 5000, false},
                      ShotPoint{"DekeGoalieClose", 2, 100, 3400, 600, true},
                      ShotPoint{"NoGoalieShort", -10, 800, 3000, -1, false},
                      ShotPoint{"NoGoalieDekeBeyond720", 2, 100, 3600, -1, true}),
    [](const ::testing::TestParamInfo<ShotPoint>& i) { return std::string(i.param.name); });

}  // namespace
