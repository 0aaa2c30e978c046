// The goalie's skating: his acceleration by rating and skill level, the
// per-axis velocity step, the two steerings on a goalie in his crease, his
// root motion while he stands up from the butterfly, and the recovery test.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/goaliemove.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "ai/skating.h"
#include "movement_fixture.h"

namespace animfx {
namespace {

// All three points fit (rating + 20) / 35 + 2.5: 15 gives 1 + 2.5 = 3.5 and 50 gives 2 + 2.5 =
// 4.5. The rating of 0 shows that the line goes on below 15, to about 3.07, instead of falling to
// nothing.
TEST(GoalieAcceleration, FollowsHisRating) {
  EXPECT_FLOAT_EQ(GKAcceleration(15), 3.5f);
  EXPECT_FLOAT_EQ(GKAcceleration(50), 4.5f);
  EXPECT_FLOAT_EQ(GKAcceleration(0), 20.0f / 35.0f + 2.5f);
}

// The humans flag changes the factor only at level 2 in these cases: 2/3 against computers, 1
// against people. At level 0 the half applies either way.
struct SkillCase {
  const char* name;
  int32_t level;
  bool humans;
  float factor;
};

class GoalieSkillAcceleration : public ::testing::TestWithParam<SkillCase> {};

TEST_P(GoalieSkillAcceleration, ScalesBySkill) {
  const SkillCase& c = GetParam();
  EXPECT_FLOAT_EQ(GKSkillAcceleration(3.0f, c.level, c.humans), 3.0f * c.factor);
}

INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieSkillAcceleration,
    ::testing::Values(SkillCase{"LevelZeroHalf", 0, false, 0.5f}, SkillCase{"LevelZeroAgainstPeople", 0, true, 0.5f},
                      SkillCase{"LevelOneWhole", 1, false, 1.0f}, SkillCase{"LevelTwoComputers", 2, false, 2.0f / 3.0f},
                      SkillCase{"LevelTwoPeople", 2, true, 1.0f}, SkillCase{"LevelThreeComputers", 3, false, 2.0f / 3.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Here v is the velocity on one axis, d the signed distance still to go on it, a the acceleration
// for the tick, and want the velocity after the step.
struct AxisCase {
  const char* name;
  float v, d, a, want;
};

class GoalieAxisStep : public ::testing::TestWithParam<AxisCase> {};

TEST_P(GoalieAxisStep, MovesTheVelocityTowardTheTarget) {
  const AxisCase& c = GetParam();
  EXPECT_FLOAT_EQ(GKAxisStep(c.v, c.d, c.a), c.want);
}

// A plain step changes v by a at most. BrakesNearTheTarget drops from 20 to 13, more than a,
// because the gap is under 32 and v is above 4a = 12. The two NoBrake cases sit exactly on those
// limits: at d = 32 the drop is only 3, and at v = 12 the result is 10, the distance left, not 9.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieAxisStep,
    ::testing::Values(AxisCase{"FromRest", 0.0f, 100.0f, 3.0f, 3.0f}, AxisCase{"Speeding", 10.0f, 100.0f, 3.0f, 13.0f},
                      AxisCase{"WouldOvershoot", 10.0f, 20.0f, 3.0f, 7.0f},
                      AxisCase{"BrakesNearTheTarget", 20.0f, 10.0f, 3.0f, 13.0f},
                      AxisCase{"NoBrakeAt32", 20.0f, 32.0f, 3.0f, 17.0f},
                      AxisCase{"NoBrakeAtFourA", 12.0f, 10.0f, 3.0f, 10.0f},
                      AxisCase{"Negative", -5.0f, -100.0f, 3.0f, -8.0f},
                      AxisCase{"TurningBack", -10.0f, 20.0f, 3.0f, -7.0f},
                      AxisCase{"CloseGapBrakesToRest", 1.0f, 2.0f, 3.0f, 0.0f},
                      AxisCase{"AtRestOnTarget", 0.0f, 0.0f, 3.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The goalie of the -z end at rest in his crease, his target 300 to his
// right, rating 2 of 15 (A = 3.5), facing up the rink.
class GoalieSteer : public MovementTest {
 protected:
  GameObject& g = gameobjects[0];
  // The steerings write their result here. A test that steers twice reuses it, so its later checks
  // read the last call's values.
  AnimRootStep step{0, 0, 0.0f};
  void SetUp() override {
    MovementTest::SetUp();
    g.flags1 |= kObjDefendsMinusZ;
    place(g, 0.0f, -4000.0f, 0);
    // GKAcceleration(15) is 3.5, the base of the speeds expected below. Rating 1, set to 5 on the
    // next line, matters only to the recovery tests.
    g.ratings[2] = 15;
    g.ratings[1] = 5;
    g.speed = 0.0f;
    g.vx = g.vz = 0.0f;
    ObjSteering& st = objsteering[0];
    // The target differs from his place on x alone, so the z axis adds nothing and the step's
    // speed is the x velocity by itself.
    st.tx = 300;
    st.tz = -4000;
    st.headingtarget = 0;
    st.flags28 = 0;
    st.approachspeed = 50.0f;
    objmotion[0].targetdistance = 300.0f;
    // With a countdown running the steering's own speed would stand and the per-axis step would be
    // skipped, so it has to start at 0.
    objmotion[0].countdown = 0.0f;
    std::memset(matchstate.goaliestate, 0, sizeof matchstate.goaliestate);
    matchstate.homectrls = matchstate.awayctrls = 0;
    setskill(1);
    matchstate.playflags = 0;
  }
  static void setskill(uint32_t level) {
    // The level occupies three bits from bit 25. The old value is cleared first, or its bits would
    // mix with the new level; the level must fit in 0 to 7.
    rulesoptions = (rulesoptions & ~(7u << 25)) | (level << 25);
  }
};

struct LevelCase {
  const char* name;
  uint32_t level;
  bool humans;
  float speed;
};

class GoalieSteerLevels : public GoalieSteer, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(GoalieSteerLevels, AcceleratesBySkillLevel) {
  const LevelCase& c = GetParam();
  setskill(c.level);
  // Object 0 plays for the home side, so the away controllers are the people he faces.
  matchstate.awayctrls = c.humans ? 1 : 0;
  GKAutoSteer(&g, &step);
  EXPECT_FLOAT_EQ(step.speed, c.speed);
  // 0x4000 is a quarter turn, the bearing of a target straight to his right while he faces heading
  // 0. He already has his target heading, so no turn is added.
  EXPECT_EQ(step.direction, 0x4000);
  EXPECT_EQ(step.turn, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieSteerLevels,
    ::testing::Values(LevelCase{"LevelOne", 1, false, 3.5f - 0.2f}, LevelCase{"LevelZeroHalf", 0, false, 1.75f - 0.2f},
                      LevelCase{"LevelTwoTwoThirds", 2, false, 3.5f * 2.0f / 3.0f - 0.2f},
                      LevelCase{"LevelFourTwoThirds", 4, false, 3.5f * 2.0f / 3.0f - 0.2f},
                      // Against a person the steering's own speed stands:
                      // S + A, no per-axis step and no 0.2 taken off.
                      LevelCase{"LevelTwoAgainstAPerson", 2, true, 3.5f},
                      LevelCase{"LevelOneAgainstAPerson", 1, true, 3.5f - 0.2f}),
    [](const auto& info) { return std::string(info.param.name); });

// A controller on his own side leaves the level 2 factor at 2/3, giving about 2.13. Had it counted
// as an opponent, the speed would be 3.5.
TEST_F(GoalieSteer, OnlyTheOpponentsControllersCount) {
  setskill(2);
  matchstate.homectrls = 1;  // his own side
  GKAutoSteer(&g, &step);
  EXPECT_FLOAT_EQ(step.speed, 3.5f * 2.0f / 3.0f - 0.2f);
}

TEST_F(GoalieSteer, HurryDoublesTheStep) {
  GKSetControlBits(g, kGoalieHurry, true);
  GKAutoSteer(&g, &step);
  EXPECT_FLOAT_EQ(step.speed, 7.0f - 0.2f);
}

TEST_F(GoalieSteer, TheStepIsCappedAt32) {
  g.vx = 40.0f;
  // The far target keeps braking out of the result: 40 + 3.5 = 43.5 is cut to 32, and the 0.2
  // comes off after the cap.
  objsteering[0].tx = 5000;
  GKAutoSteer(&g, &step);
  EXPECT_FLOAT_EQ(step.speed, 32.0f - 0.2f);
  GKSetControlBits(g, kGoalieHurry, true);
  GKAutoSteer(&g, &step);
  // Hurry doubles the gain, so 40 + 7 = 47. The limit is then AISpeedScale() in place of 32.
  EXPECT_FLOAT_EQ(step.speed, std::min(47.0f, AISpeedScale()) - 0.2f);
}

TEST_F(GoalieSteer, HoldingHisPlaceBrakes) {
  g.speed = 10.0f;
  g.vx = 10.0f;
  // The hold flag with an approach speed of 0 makes him brake: the speed falls from 10 to 8 and
  // the direction is straight ahead, though the target is still 300 away.
  objsteering[0].flags28 = kSteerHold;
  objsteering[0].approachspeed = 0.0f;
  GKAutoSteer(&g, &step);
  EXPECT_EQ(step.direction, 0);
  EXPECT_FLOAT_EQ(step.speed, 8.0f);
  // Without braking he is not holding.
  GKSetControlBits(g, kGoalieNoBrake, true);
  GKAutoSteer(&g, &step);
  EXPECT_FLOAT_EQ(step.speed, 13.5f - 0.2f);
}

TEST_F(GoalieSteer, ARunningCountdownKeepsTheSteeringsSpeed) {
  objmotion[0].countdown = 3.0f;
  GKAutoSteer(&g, &step);
  EXPECT_FLOAT_EQ(step.speed, 3.5f);
  // Slow and close: D when it exceeds 2.5, else 2.5.
  g.speed = 2.0f;
  objmotion[0].targetdistance = 4.0f;
  GKAutoSteer(&g, &step);
  EXPECT_FLOAT_EQ(step.speed, 4.0f);
  objmotion[0].targetdistance = 2.2f;
  GKAutoSteer(&g, &step);
  EXPECT_FLOAT_EQ(step.speed, 2.5f);
  // Close and already faster: under 48 to go he starts from 0.
  g.speed = 10.0f;
  objmotion[0].targetdistance = 6.0f;
  GKAutoSteer(&g, &step);
  EXPECT_FLOAT_EQ(step.speed, 0.0f);
}

TEST_F(GoalieSteer, TurnsTowardTheHeadingTargetByTheLimit) {
  // An eighth of a turn is more than he may turn in one tick, so the turn is cut to the limit.
  objsteering[0].headingtarget = 0x2000;
  objmotion[0].countdown = 3.0f;
  GKAutoSteer(&g, &step);
  const int32_t limit = PATurnRate(655, &g);
  EXPECT_EQ(step.turn, limit);
  // The direction is measured from his heading after the turn, so the turn already made is taken
  // off the quarter turn to the target.
  EXPECT_EQ(step.direction, 0x4000 - limit);
}

// A person's goalie at level 2 against a person: the manual steering's
// values stand, so each of its rules shows.
TEST_F(GoalieSteer, ManualSteeringRules) {
  setskill(2);
  matchstate.awayctrls = 1;
  g.speed = 10.0f;
  objmotion[0].targetdistance = 8.0f;
  GKManualSteer(&g, &step);
  // S + A would be 13.5, past the 8 left to go, so the speed is held to the distance. At 12 he
  // gains only 2.5, and far away the full 3.5.
  EXPECT_FLOAT_EQ(step.speed, 8.0f);
  objmotion[0].targetdistance = 12.0f;
  GKManualSteer(&g, &step);
  EXPECT_FLOAT_EQ(step.speed, 12.5f);
  objsteering[0].lookoffset = 0;
  objmotion[0].targetdistance = 300.0f;
  GKManualSteer(&g, &step);
  EXPECT_FLOAT_EQ(step.speed, 13.5f);
  // The look offset was cleared before this call, so the quarter turn toward the target must have
  // been written by it.
  EXPECT_EQ(int32_t{objsteering[0].lookoffset}, 0x4000);
}

TEST_F(GoalieSteer, RootMotionSteersWhileStandingUpFromTheButterfly) {
  PAPlayAnim(&g, 2058, 0, 1.0f, 0, 0, 1);
  // A leftover slide speed and an empty step show what the steering does: the offset is dropped,
  // the adds flag is set, and he moves sideways only.
  objmotion[0].speedoffset = 6.0f;
  objmotion[0].flags4 = 0;
  step = AnimRootStep{0, 0, 0.0f};
  GKRootMotion(&g, &step);
  EXPECT_FLOAT_EQ(objmotion[0].speedoffset, 0.0f);
  EXPECT_NE(objmotion[0].flags4 & kMotion4OffsetAdds, 0);
  EXPECT_GT(g.x, 0.0f);  // moved toward the target on his right
  EXPECT_NEAR(g.z, -4000.0f, 0.01f);
}

TEST_F(GoalieSteer, BusyOnTheButterflyHeSlides) {
  // Unlike the test above, the sixth argument is 1 and he is busy. The steering is then left out
  // and the offset of 6 stays, carrying him along glide heading 0, toward +z.
  PAPlayAnim(&g, 2058, 0, 1.0f, 0, 1, 1);
  objmotion[0].speedoffset = 6.0f;
  objmotion[0].flags4 = 0;
  objmotion[0].glideheading = 0;
  step = AnimRootStep{0, 0, 0.0f};
  GKRootMotion(&g, &step);
  EXPECT_FLOAT_EQ(objmotion[0].speedoffset, 6.0f);
  EXPECT_GT(g.z, -4000.0f);  // the slide carries him up the rink
}

// ---- the recovery test --------------------------------------------------------

class GoalieRecovery : public GoalieSteer {
 protected:
  ANIMSTAT* head = nullptr;
  void SetUp() override {
    GoalieSteer::SetUp();
    // The factor of 1.5 differs from normal speed, so a reset to 1.0 can be seen.
    PAPlayAnim(&g, 2058, 0, 1.5f, 0, 1, 1);
    head = movement::headof(&g);
    ASSERT_NE(head, nullptr);
  }
  uint8_t saveflags() { return GKStateOf(g)[kGoalieFlags2]; }
};

TEST_F(GoalieRecovery, EventZeroEndsTheSlowPlayAndTheSlide) {
  head->eventword = 0x01;
  objmotion[0].speedoffset = 5.0f;
  objmotion[0].flags4 = 0;
  Script s;
  // std::ref passes the script itself rather than a copy, so the draws it records can be read
  // afterwards. Bit 0 alone must ask for none.
  GKSaveEventsWith(head, &g, std::ref(s));
  EXPECT_FLOAT_EQ(objmotion[0].timefactor, 1.0f);
  EXPECT_FLOAT_EQ(objmotion[0].speedoffset, 0.0f);
  EXPECT_NE(objmotion[0].flags4 & kMotion4OffsetAdds, 0);
  EXPECT_TRUE(movement::busy(&g));
  EXPECT_TRUE(s.asked.empty());
}

// A recovery that is allowed but fails its draw leaves the recovery flag set, so stillallowed is
// true only when he was not freed.
struct RecoveryCase {
  const char* name;
  uint16_t events;
  uint32_t level;
  int32_t draw;
  bool freed;
  bool stillallowed;
};

class GoalieRecoveryCases : public GoalieRecovery, public ::testing::WithParamInterface<RecoveryCase> {};

// Rating 1 of 5: the chance is 4 x 5 + 35 = 55 in 100.
TEST_P(GoalieRecoveryCases, MayFreeHimToReactAgain) {
  const RecoveryCase& c = GetParam();
  setskill(c.level);
  head->eventword = c.events;
  Script s{{c.draw}, {}, 0};
  GKSaveEventsWith(head, &g, std::ref(s));
  EXPECT_EQ(!movement::busy(&g), c.freed);
  EXPECT_EQ((saveflags() & kGoalieRecovery) != 0, c.stillallowed);
}

// A draw frees him when it is below the chance of 55: 54 does, 55 does not. Level 2 frees him even
// on 99. Without an event, a draw of 0 changes nothing, since no recovery was allowed.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieRecoveryCases,
    ::testing::Values(RecoveryCase{"NoEventNoRecovery", 0x00, 1, 0, false, false},
                      RecoveryCase{"Bit4WithinTheChance", 0x10, 1, 54, true, false},
                      RecoveryCase{"Bit5OutsideTheChance", 0x20, 1, 55, false, true},
                      RecoveryCase{"LevelTwoAlways", 0x10, 2, 99, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoalieRecovery, AnAllowedRecoveryIsTriedAgainEveryCall) {
  GKStateOf(g)[kGoalieFlags2] = kGoalieRecovery;
  // No event is set, so only the flag stored by an earlier call can start the attempt. The draw of
  // 80 misses 55 and keeps the flag; 10 succeeds and clears it.
  head->eventword = 0;
  Script miss{{80}, {}, 0};
  GKSaveEventsWith(head, &g, std::ref(miss));
  EXPECT_TRUE(movement::busy(&g));
  Script hit{{10}, {}, 0};
  GKSaveEventsWith(head, &g, std::ref(hit));
  EXPECT_FALSE(movement::busy(&g));
  EXPECT_EQ(saveflags(), 0);
}

}  // namespace
}  // namespace animfx
