// The goalie's reaction on the generated banks: a shot at his goal starts a
// save on the way, nothing while he cannot or need not react, a loose puck
// in front of him is covered, his positioning looks at a challenged
// carrier.
#include <cmath>
#include <cstring>
#include <string>

#include "ai/goaliemove.h"
#include "ai/goaliesave.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "movement_fixture.h"

namespace animfx {
namespace {

class GoalieReact : public MovementTest {
 protected:
  GameObject& g = gameobjects[0];
  GameObject& puck = gameobjects[kPuck];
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
    matchstate.shootoutcounter = -1;
    matchstate.penshotlive = 0;
    matchstate.lastholder = -1;
    puck.carrier = -1;
    shoot(0.0f, 50.0f, -3272.0f, 0.0f, -25.0f);
  }
  void shoot(float x, float y, float z, float vx, float vz) {
    puck.x = x, puck.y = y, puck.z = z;
    puck.vx = vx, puck.vy = 0.0f, puck.vz = vz;
    puck.speed = std::hypot(vx, vz);
  }
  // Runs the reaction as the puck travels; the save started, or 0.
  int32_t react(int32_t ticks) {
    for (int32_t t = 0; t < ticks; ++t) {
      GKReactToShot(&g);
      if (movement::busy(&g)) return movement::headid(&g);
      puck.x += puck.vx;
      puck.z += puck.vz;
    }
    return 0;
  }
};

TEST_F(GoalieReact, AShotAtHisGoalStartsASaveOnTheWay) {
  const int32_t id = react(40);
  EXPECT_NE(id, 0);
  EXPECT_EQ(movement::kindof(id) == 57 || movement::kindof(id) == 58 || movement::kindof(id) == 59 ||
                movement::kindof(id) == 71,
            true)
      << id;
}

TEST_F(GoalieReact, AShotWideOfTheMouthStartsNone) {
  shoot(400.0f, 50.0f, -3272.0f, 0.0f, -25.0f);  // crosses the line 400 out
  EXPECT_EQ(react(40), 0);
}

TEST_F(GoalieReact, NothingWhenHeNeedNotOrCannotReact) {
  matchstate.playflags = kPlayStopped;
  EXPECT_EQ(react(40), 0);
  restart();
  puck.carrier = 3;  // his own side
  EXPECT_EQ(react(40), 0);
  restart();
  shoot(0.0f, 50.0f, 500.0f, 0.0f, -25.0f);  // in the other half
  GKReactToShot(&g);
  EXPECT_EQ(movement::headid(&g), 1294);
  restart();
  PAPlayAnim(&g, 1549, 0, 1.0f, 0, 1, 1);  // busy covering
  GKReactToShot(&g);
  EXPECT_EQ(movement::headid(&g), 1549);
}

TEST_F(GoalieReact, ALoosePuckAtHisFeetIsCovered) {
  shoot(0.0f, 0.0f, -4120.0f, 0.0f, 0.0f);
  GKReactToShot(&g);
  EXPECT_EQ(movement::headid(&g), 1549);
  EXPECT_TRUE(movement::busy(&g));
}

TEST_F(GoalieReact, HeTurnsTowardALoosePuckBesideHim) {
  // 120 away at 45 degrees to his right: within 144 and 60 degrees.
  shoot(84.85f, 0.0f, -4200.0f + 84.85f, 0.0f, 0.0f);
  EXPECT_EQ(GKLoosePuck(&g), 1549);
  EXPECT_NEAR(static_cast<int32_t>(g.facing), 8192, 200);
  EXPECT_EQ(int32_t{objsteering[0].headingtarget}, int32_t{g.facing});
}

TEST_F(GoalieReact, ARollingOrFarPuckIsNotCovered) {
  shoot(0.0f, 0.0f, -4120.0f, 0.0f, 12.5f);
  EXPECT_EQ(GKLoosePuck(&g), 0);
  shoot(0.0f, 0.0f, -4000.0f, 0.0f, 0.0f);  // 200 away, may not leave
  EXPECT_EQ(GKLoosePuck(&g), 0);
  EXPECT_EQ(movement::headid(&g), 1294);
}

TEST_F(GoalieReact, HisPositioningLooksAtAChallengedCarrier) {
  GameObject& carrier = gameobjects[8];
  place(carrier, 300.0f, -3500.0f, 0x8000);
  puck.carrier = 8;
  puck.x = 310.0f;
  puck.z = -3440.0f;
  int32_t x = 0, z = 0;
  GKReactTarget(&g, &x, &z);
  EXPECT_EQ(x, 310);
  EXPECT_EQ(z, -3440);
  GKStateOf(g)[kGoalieFlags1] = kGoalieChallenge;
  GKReactTarget(&g, &x, &z);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(z, -3500);
}

TEST_F(GoalieReact, NoReturnToTheMiddleFromTheMiddle) {
  puck.carrier = 8;
  place(gameobjects[8], 0.0f, -3700.0f, 0x8000);
  GKStateOf(g)[kGoalieFlags2] = kGoalieArmed;
  place(g, 95.0f, -4200.0f, 0);
  PAPlayAnim(&g, 1807, kAnimLoop, 1.0f, 0, 0, 1);
  EXPECT_EQ(GKReturnToCentre(&g), 0);
}

}  // namespace
}  // namespace animfx

namespace animfx {
namespace {

// The long wind-up: a carrier of the other side winding up a shot (kind 23)
// within 864 of a goalie in his crease stance, not challenging, sends him
// down into the butterfly 2058 in time (every frame, not busy).
struct WindUpCase {
  const char* name;
  float puckdistance;
  int32_t stance;
  bool challenger;
  int32_t carrieranim;  // 0: a kind-23 wind-up
  bool down;
};

class GoalieWindUp : public MovementTest, public ::testing::WithParamInterface<WindUpCase> {};

TEST_P(GoalieWindUp, StartsTheButterflyInTime) {
  const WindUpCase& c = GetParam();
  GameObject& g = gameobjects[0];
  GameObject& carrier = gameobjects[8];
  GameObject& puck = gameobjects[kPuck];
  g.flags1 |= kObjDefendsMinusZ;
  place(g, 0.0f, -4200.0f, 0);
  PAPlayAnim(&g, c.stance, kAnimLoop, 1.0f, 0, 0, 1);
  std::memset(matchstate.goaliestate, 0, sizeof matchstate.goaliestate);
  if (c.challenger) GKStateOf(g)[kGoalieFlags1] = kGoalieChallenge;
  matchstate.playflags = 0;
  matchstate.lastholder = -1;
  place(carrier, 0.0f, -4200.0f + c.puckdistance + 20.0f, 0x8000);
  const int32_t windup = 261;  // a shot with a long wind-up
  ASSERT_EQ(movement::kindof(windup), 23);
  PAPlayAnim(&carrier, c.carrieranim ? c.carrieranim : windup, 0, 1.0f, 0, 0, 1);
  puck.carrier = 8;
  puck.x = 0.0f, puck.y = 0.0f, puck.z = -4200.0f + c.puckdistance;
  puck.vx = puck.vy = puck.vz = 0.0f;
  puck.speed = 0.0f;
  GKReactToShot(&g);
  EXPECT_EQ(movement::headid(&g) == 2058, c.down);
  EXPECT_FALSE(movement::busy(&g));
}

INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieWindUp,
    ::testing::Values(WindUpCase{"Within864", 864.0f, 1294, false, 0, true},
                      WindUpCase{"Beyond864", 865.0f, 1294, false, 0, false},
                      WindUpCase{"AChallengerStaysUp", 500.0f, 1294, true, 0, false},
                      WindUpCase{"NotFromAnotherStance", 500.0f, 1289, false, 0, false},
                      WindUpCase{"NotAgainstAPlainSkate", 500.0f, 1294, false, 1, false}),
    [](const ::testing::TestParamInfo<WindUpCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace animfx
