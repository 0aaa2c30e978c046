// The goalie's idle look: when it may start, what the draws choose, how the
// reach angle and look offset step toward their poses and hold, and how an
// interrupted movement returns to centre.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/actions.h"
#include "ai/goaliemove.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "match/random.h"
#include "movement_fixture.h"

namespace animfx {
namespace {

// The goalie of the -z end in his crease stance, play dead, nothing moving.
class GoalieLook : public MovementTest {
 protected:
  // Object 0 again, so the reach angle is in objmotion[0] and the look offset in objsteering[0].
  GameObject& g = gameobjects[0];
  void SetUp() override {
    MovementTest::SetUp();
    g.flags1 |= kObjDefendsMinusZ;
    place(g, 0.0f, -4200.0f, 0);
    PAPlayAnim(&g, 1294, kAnimLoop, 1.0f, 0, 0, 1);
    gameobjects[kPuck].carrier = -1;
    gameobjects[kPuck].z = 0.0f;
    // Dead play lets a look start wherever the puck is. Tests of live play clear this and place
    // the puck.
    matchstate.playflags = kPlayStopped;
    std::memset(matchstate.goaliestate, 0, sizeof matchstate.goaliestate);
    objmotion[0].reachangle = 0;
    objsteering[0].lookoffset = 0;
    // A fixed clock lets the tests write out the timer values, such as 100000 + 1000 + 7000.
    ANSetClock(100000);
  }
  // This is a reference, so tests both set and read the stored byte. The challenge bit shares it
  // with the look bits and has to survive every change to them.
  uint8_t& look() { return GKStateOf(g)[kGoalieFlags1]; }
  // Passing the script by std::ref keeps the caller's own object in use, so its record of the
  // limits asked for can be checked afterwards.
  int32_t tick(Script& s) { return GKIdleLookWith(&g, std::ref(s)); }
};

struct AllowedCase {
  const char* name;
  bool dead;
  float puckz;
  int32_t anim;
  bool starts;
};

class GoalieLookAllowed : public GoalieLook, public ::testing::WithParamInterface<AllowedCase> {};

TEST_P(GoalieLookAllowed, StartsOnlyWhenQuietInAPlainStance) {
  const AllowedCase& c = GetParam();
  matchstate.playflags = c.dead ? kPlayStopped : 0;
  gameobjects[kPuck].z = c.puckz;
  PAPlayAnim(&g, c.anim, kAnimLoop, 1.0f, 0, 0, 1);
  // Draw by draw: 0 of 100 looks, 0 of 2 looks right, 0 of 100 moves the stick, and 99 puts it out
  // without a further draw.
  Script s{{0, 0, 0, 99}, {}, 0};  // look right, stick out
  EXPECT_EQ(tick(s), c.starts ? 1 : 0);
  EXPECT_EQ(look(), c.starts ? kLookRight | kLookStickOut : 0);
  // When a look is not allowed the function takes no draw at all, so it leaves the random sequence
  // as it was.
  EXPECT_EQ(s.asked.empty(), !c.starts);
}

// In live play the puck must be at least 1412 into the other half: 1412 starts a look and 1411
// does not. In dead play the puck's place does not matter, but the stance does, and a shuffle
// refuses the look.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieLookAllowed,
    ::testing::Values(AllowedCase{"DeadPlay", true, -3000.0f, 1294, true},
                      AllowedCase{"LivePuckFarInTheOtherHalf", false, 1412.0f, 1294, true},
                      AllowedCase{"LivePuckNearCentre", false, 1411.0f, 1294, false},
                      AllowedCase{"LivePuckInHisHalf", false, -1412.0f, 1294, false},
                      AllowedCase{"LivePuckAtHisGoal", false, -4000.0f, 1295, false},
                      AllowedCase{"DeadButShuffling", true, 0.0f, 1285, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The distances are taken from the goalie's own end: a puck at -2000 is in the far half for the
// goalie at +4200. The draws give a look to the left, no stick movement and no change of speed.
TEST_F(GoalieLook, TheOtherEndsGoalieLooksWhenThePuckIsAtMinusZ) {
  GameObject& other = gameobjects[6];
  other.flags1 = static_cast<uint8_t>(other.flags1 & ~kObjDefendsMinusZ);
  place(other, 0.0f, 4200.0f, 0x8000);
  PAPlayAnim(&other, 1294, kAnimLoop, 1.0f, 0, 0, 1);
  matchstate.playflags = 0;
  gameobjects[kPuck].z = -2000.0f;
  Script s{{0, 1, 30, 50}, {}, 0};
  EXPECT_EQ(GKIdleLookWith(&other, std::ref(s)), 1);
  EXPECT_EQ(GKStateOf(other)[kGoalieFlags1], kLookLeft);
}

// A row holds the draws to hand out, the look bits they must give, and the limits that must be
// asked for, in order.
struct StartCase {
  const char* name;
  std::vector<int32_t> draws;
  uint8_t want;
  std::vector<int32_t> asked;
};

class GoalieLookStart : public GoalieLook, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GoalieLookStart, TheDrawsChooseTheMovement) {
  const StartCase& c = GetParam();
  // The challenge bit is set beforehand to show that choosing adds bits and does not overwrite the
  // byte.
  look() = kGoalieChallenge;
  Script s{c.draws, {}, 0};
  tick(s);
  EXPECT_EQ(look(), kGoalieChallenge | c.want);
  EXPECT_EQ(s.asked, c.asked);
  // Choosing moves nothing yet.
  EXPECT_EQ(int32_t{objmotion[0].reachangle}, 0);
  EXPECT_EQ(int32_t{objsteering[0].lookoffset}, 0);
}

// A first draw below 60 looks and a draw of 2 picks the side. The next draw moves the stick when
// below 30; then 30 puts it out directly, while 29 leaves in or out to an even draw. Without a
// stick movement a draw below 50 changes the speed, and the last one makes it fast below 30 and
// slow otherwise. So 0, 1, 30, 0, 30 is left and slow.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieLookStart,
    ::testing::Values(
        StartCase{"RightAndStickOut", {59, 0, 29, 30}, kLookRight | kLookStickOut, {100, 2, 100, 100}},
        StartCase{"LeftStickInByTheEvenChance", {0, 1, 0, 29, 1}, kLookLeft | kLookStickIn, {100, 2, 100, 100, 2}},
        StartCase{"StickOutByTheEvenChance", {60, 0, 0, 0}, kLookStickOut, {100, 100, 100, 2}},
        StartCase{"OnlyFast", {60, 30, 49, 29}, kLookFast, {100, 100, 100, 100}},
        StartCase{"LeftSlow", {0, 1, 30, 0, 30}, kLookLeft | kLookSlow, {100, 2, 100, 100, 100}},
        StartCase{"Nothing", {60, 30, 50}, 0, {100, 100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// A row gives the look bits and the two angles before a single tick, then the two angles after it.
struct StepCase {
  const char* name;
  uint8_t look;
  int16_t reach, offset;
  int16_t wantreach, wantoffset;
};

class GoalieLookStep : public GoalieLook, public ::testing::WithParamInterface<StepCase> {};

TEST_P(GoalieLookStep, OneStepTowardThePose) {
  const StepCase& c = GetParam();
  look() = c.look;
  objmotion[0].reachangle = c.reach;
  objsteering[0].lookoffset = c.offset;
  Script s;
  EXPECT_EQ(tick(s), 1);
  EXPECT_EQ(int32_t{objmotion[0].reachangle}, c.wantreach);
  EXPECT_EQ(int32_t{objsteering[0].lookoffset}, c.wantoffset);
  // The active flag has to follow the reach angle: set while it is not zero, and cleared when a
  // return lands on zero.
  EXPECT_EQ((objmotion[0].flags1 & kMotion1ReachActive) != 0, c.wantreach != 0);
}

// A step is 1456 when fast, 364 plain and 182 slow, or 8, 2 and 1 degrees. It is cut off at the
// limit: 8000 + 1456 would be 9456 and becomes 9102, and -8000 - 364 becomes -8192. The look
// offset stops at 12379 in the same way. Toward the centre it stops at 0, so -700 + 1456 does not
// overshoot.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieLookStep,
    ::testing::Values(StepCase{"StickOutFast", kLookStickOut | kLookFast, 0, 0, 1456, 0},
                      StepCase{"StickOutPlain", kLookStickOut, 0, 0, 364, 0},
                      StepCase{"StickOutSlow", kLookStickOut | kLookSlow, 0, 0, 182, 0},
                      StepCase{"StickOutLandsOnItsLimit", kLookStickOut | kLookFast, 8000, 0, 9102, 0},
                      StepCase{"StickIn", kLookStickIn | kLookFast, 0, 0, -1456, 0},
                      StepCase{"StickInLandsOnItsLimit", kLookStickIn, -8000, 0, -8192, 0},
                      StepCase{"LookRightTurnsDown", kLookRight, 0, 0, 0, -364},
                      StepCase{"LookLeftTurnsUp", kLookLeft | kLookFast, 0, 12000, 0, 12379},
                      StepCase{"CentreEndsExactlyAtZero", kLookCentre | kLookFast, 1000, -700, 0, 0},
                      StepCase{"CentreFromBothSides", kLookCentre, -5000, 5000, -4636, 4636}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoalieLook, MovingSetsTheHoldTimer) {
  look() = kLookStickOut;
  Script plain{{7}, {}, 0};
  tick(plain);
  // A moving tick sets the timer to the clock plus 1000 plus 1000 for each point of a draw of 15;
  // the draw of 7 gives 108000. A fast movement skips the draw and gets only the 1000.
  EXPECT_EQ(GKLong(GKStateOf(g), kGoalieLookTimer), 100000 + 1000 + 7000);
  EXPECT_EQ(plain.asked, (std::vector<int32_t>{15}));
  // The reach angle is 364 after the first tick, still far from 9102, so the second tick moves too
  // and sets the timer again.
  look() = kLookStickOut | kLookFast;
  Script fast;
  tick(fast);
  EXPECT_EQ(GKLong(GKStateOf(g), kGoalieLookTimer), 101000);
  EXPECT_TRUE(fast.asked.empty());
}

TEST_F(GoalieLook, HoldsThePoseUntilTheTimerThenEnds) {
  look() = kGoalieChallenge | kLookStickOut | kLookRight | kLookFast;
  // Both angles already stand at their limits, so the tick has nothing left to move and the timer
  // decides.
  objmotion[0].reachangle = 9102;
  objsteering[0].lookoffset = -12379;
  GKSetLong(GKStateOf(g), kGoalieLookTimer, 100000);
  Script hold;
  EXPECT_EQ(tick(hold), 1);  // the clock has not passed the timer
  EXPECT_EQ(look(), kGoalieChallenge | kLookStickOut | kLookRight | kLookFast);
  ANSetClock(100001);
  Script back{{0}, {}, 0};
  EXPECT_EQ(tick(back), 1);
  // The pose ends one unit after the timer. The draw of 0 picks the return to the centre, which
  // drops the stick, look and fast bits but keeps the challenge bit.
  EXPECT_EQ(look(), kGoalieChallenge | kLookCentre);
  EXPECT_EQ(GKLong(GKStateOf(g), kGoalieLookTimer), 0);
  EXPECT_EQ(back.asked, (std::vector<int32_t>{2}));
}

TEST_F(GoalieLook, EndingAwayFromCentreMayStayThere) {
  look() = kLookStickOut | kLookFast;
  objmotion[0].reachangle = 9102;
  ANSetClock(100001);
  GKSetLong(GKStateOf(g), kGoalieLookTimer, 100000);
  // The other outcome of the same even draw: the look bits go, the tick reports no movement, and
  // the stick stays where it was.
  Script stay{{1}, {}, 0};
  EXPECT_EQ(tick(stay), 0);
  EXPECT_EQ(look(), 0);
  EXPECT_EQ(int32_t{objmotion[0].reachangle}, 9102);
}

// Both angles are zero from the set-up, so the return is complete. There is nowhere to return to,
// and the even draw is not taken.
TEST_F(GoalieLook, ReturningToCentreEndsWithoutAnotherReturn) {
  look() = kLookCentre | kLookFast;
  GKSetLong(GKStateOf(g), kGoalieLookTimer, 0);
  Script s;
  EXPECT_EQ(tick(s), 0);
  EXPECT_EQ(look(), 0);
  EXPECT_TRUE(s.asked.empty());
}

TEST_F(GoalieLook, LivePlayInHisHalfTurnsAMovementIntoAFastReturn) {
  look() = kGoalieChallenge | kLookStickIn | kLookLeft | kLookSlow;
  objmotion[0].reachangle = -8192;
  objsteering[0].lookoffset = 12379;
  matchstate.playflags = 0;
  gameobjects[kPuck].z = -3000.0f;
  Script s;
  EXPECT_EQ(tick(s), 1);
  EXPECT_EQ(look(), kGoalieChallenge | kLookCentre | kLookFast);
  // The switch and the first fast step happen in the same call: -8192 becomes -6736, and 12379
  // becomes 10923. The slow bit is gone by then, so the step is 1456 and not 182.
  EXPECT_EQ(int32_t{objmotion[0].reachangle}, -8192 + 1456);
  EXPECT_EQ(int32_t{objsteering[0].lookoffset}, 12379 - 1456);
}

// Whatever the generator draws, he never starts looking around while the
// puck is live in his own half.
TEST_F(GoalieLook, NeverStartsInHisOwnHalfInLivePlay) {
  matchstate.playflags = 0;
  // A fixed seed makes the run repeat exactly.
  matchstate.randomstate = 1234;
  for (int t = 0; t < 400; ++t) {
    // The puck goes from -100 to -4090 over the 400 ticks, so it covers most of his half and does
    // not leave it.
    gameobjects[kPuck].z = -100.0f - 10.0f * static_cast<float>(t);
    ANSetClock(100000 + 333 * t);
    EXPECT_EQ(GKIdleLook(&g), 0);
  }
  EXPECT_EQ(look(), 0);
  EXPECT_EQ(int32_t{objmotion[0].reachangle}, 0);
  EXPECT_EQ(int32_t{objsteering[0].lookoffset}, 0);
}

// Played out on the match generator in dead play, every movement stays
// within its limits and comes back to rest.
TEST_F(GoalieLook, MovementsStayWithinTheirLimits) {
  matchstate.randomstate = 99;
  int moving = 0;
  for (int t = 0; t < 3000; ++t) {
    ANSetClock(100000 + 333 * t);
    // The function returns 1 while a movement is under way, so this counts the moving ticks. The
    // check after the loop needs at least one, since limits would hold trivially if he stood still
    // throughout.
    moving += GKIdleLook(&g);
    const int32_t reach = objmotion[0].reachangle;
    const int32_t offset = objsteering[0].lookoffset;
    EXPECT_GE(reach, -8192);
    // The limits of the stick differ by direction: 9102 out and 8192 in. The look is the same to
    // both sides.
    EXPECT_LE(reach, 9102);
    EXPECT_LE(std::abs(offset), 12379);
  }
  EXPECT_GT(moving, 0);
}

}  // namespace
}  // namespace animfx
