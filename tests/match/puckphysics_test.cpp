// The puck against the boards, the glass and the goals.
#include "ai/rootmotion.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "cmn/threads.h"
#include "arena/arena_testseam.h"
#include "match/rules.h"
#include "puck_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool arenacalled(const std::string& prefix) {
  // rfind with start position 0 can match at the front of the string alone, which makes it a
  // prefix test.
  for (const std::string& s : arenacalls())
    if (s.rfind(prefix, 0) == 0) return true;
  return false;
}

// ---- PKBounce -----------------------------------------------------------------------

struct BounceCase {
  const char* name;
  float x, y, z;
  float vx, vy, vz;
  // Direction from the rink out through the boards, as a 16-bit angle with 65536 to the turn: 0 is
  // +z, 0x4000 is +x, 0x8000 is -z, 0xC000 is -x, and 0x2000 points into the corner between +z and
  // +x.
  int32_t n;
  // 1 when the puck bounced, 0 when it left play or was already moving away.
  int result;
  // Speed has its own column because it need not be the length of the velocity: after a glass hit
  // it is 50 while vx is -60 or -102.
  float evx, evy, evz, espeed;
  int whistle;  // stoppage type, 0 none
  bool spins;
};

class PuckBounce : public PuckTest, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(PuckBounce, ReflectsDampsOrLeavesPlay) {
  const BounceCase& k = GetParam();
  GameObject& puck = gameobjects[kPuck];
  // The start is set one step back so that the move ends at the case's point. The vertical
  // velocity is written afterwards, to keep y at the height under test.
  moved(puck, k.x - k.vx, k.y, k.z - k.vz, k.vx, 0.0f, k.vz);
  puck.vy = k.vy;
  // Both are given values other than zero so that the clearing after a bounce can be seen.
  PKSetPassTracker(0, 7);
  matchstate.onetimerrequest = 3;

  EXPECT_EQ(PKBounce(&puck, k.n), k.result);
  EXPECT_NEAR(puck.vx, k.evx, 0.05f);
  EXPECT_NEAR(puck.vy, k.evy, 0.001f);
  EXPECT_NEAR(puck.vz, k.evz, 0.05f);
  EXPECT_NEAR(puck.speed, k.espeed, 0.05f);
  // The whistle list is checked for size before it is indexed, and cases without a whistle must
  // leave it empty.
  if (k.whistle) {
    ASSERT_EQ(puckcalls.whistles.size(), 1u);
    EXPECT_EQ(puckcalls.whistles[0], std::make_pair(int{kPuck}, k.whistle));
  } else {
    EXPECT_TRUE(puckcalls.whistles.empty());
  }
  const int32_t spin = PAPuckSpinRate();
  if (k.spins) {
    // A glass hit sets the puck spinning at a negative rate within this range; the board cases and
    // the exits leave the rate at 0.
    EXPECT_LE(spin, -2730);
    EXPECT_GE(spin, -5462);
  } else {
    EXPECT_EQ(spin, 0);
  }
  if (k.result == 1) {
    // A bounce points the heading along the new velocity and forgets the passes.
    const int16_t heading = static_cast<int16_t>(
        fixatan2(static_cast<int32_t>(puck.vx * 65536.0f), static_cast<int32_t>(puck.vz * 65536.0f)));
    EXPECT_EQ(v(puck.direction), heading);
    EXPECT_EQ(PKPassTracker(0), 0);
    EXPECT_EQ(v(matchstate.onetimerrequest), 0);
  }
}

// Boards return a quarter of the speed into them and keep 0.985 along them: 100 and 50 become -25
// and 49.25. Glass returns 0.6 and halves the vertical speed, so 100 and 4 become -60 and 2. Which
// one applies, or whether the puck is out, depends on height: 200 hits the side glass but clears
// the bench stretch, whose top is 168, and 700 clears the end glass at 672.
INSTANTIATE_TEST_SUITE_P(
    Table, PuckBounce,
    ::testing::Values(
        BounceCase{"SideBoardsAtBoardHeight", 2020, 0, 0, 100, 0, 50, 0x4000, 1, -25, 0, 49.25f, 55.23f, 0, false},
        BounceCase{"EndBoardsAtBoardHeight", 0, 0, -4780, 30, 0, -80, 0x8000, 1, 29.55f, 0, 20, 35.68f, 0, false},
        BounceCase{"CornerBoardsAtBoardHeight", 1700, 0, 4450, 60, 0, 60, 0x2000, 1, -15, 0, -15, 21.21f, 0, false},
        BounceCase{"SideGlass", 2020, 200, 0, 100, 4, 0, 0x4000, 1, -60, 2, 0, 50, 0, true},
        BounceCase{"SideGlassFast", 2020, 200, 0, 170, 0, 0, 0x4000, 1, -102, 0, 0, 50, 0, true},
        BounceCase{"EndGlass", 0, 600, 4780, 0, 0, 100, 0, 1, 0, 0, -60, 50, 0, true},
        BounceCase{"OverTheSideGlass", 2020, 420, 0, 100, 0, 0, 0x4000, 0, 100, 0, 0, 100, kStopPuckOut, false},
        BounceCase{"OverTheBenchStretch", -2020, 200, 0, -100, 0, 0, 0xC000, 0, -100, 0, 0, 100, kStopPuckOut, false},
        BounceCase{"OverTheEndGlass", 0, 700, 4780, 0, 0, 100, 0, 0, 0, 0, 100, 100, kStopPuckOut, false},
        BounceCase{"MovingAway", 2020, 0, 0, -10, 0, 0, 0x4000, 0, -10, 0, 0, 9.9f, 0, false}),
    [](const ::testing::TestParamInfo<BounceCase>& info) { return std::string(info.param.name); });

TEST_F(PuckTest, FastGlassHitStartsAGlassImpact) {
  GameObject& puck = gameobjects[kPuck];
  moved(puck, 1850, 200, 0, 170, 0, 0);
  // The shake starts at the present tick, so that it fades from there.
  const int32_t kept = timerticks.load();
  // A known tick value is stored so that it can be recognised as the last number of the recorded
  // call. The old value goes back afterwards, since the timer is shared with other tests.
  timerticks.store(4567);
  ASSERT_EQ(PKBounce(&puck, 0x4000), 1);
  timerticks.store(kept);
  EXPECT_TRUE(arenacalled("ARENAGlassImpact 2020 200 0 17 4567"));
}

// With play already stopped the puck leaving the rink blows nothing, but it still ends a penalty
// shot.
TEST_F(PuckTest, PuckOverTheGlassWhileStoppedBlowsNoWhistle) {
  GameObject& puck = gameobjects[kPuck];
  matchstate.playflags = kPlayStopped;
  moved(puck, 1920, 420, 0, 100, 0, 0);
  EXPECT_EQ(PKBounce(&puck, 0x4000), 0);
  EXPECT_TRUE(puckcalls.whistles.empty());
  EXPECT_EQ(puckcalls.penaltyshotends, 1);
}

TEST_F(PuckTest, GoalieLiftingThePuckOverTheGlassDrawsPenalty27First) {
  // Penalties always called (frequency 5) and enough players to spare him.
  rulesoptions = 5;
  // The list ends with -1 and is static because the caller reads it after the lambda has returned.
  matchparts.LINEPositionList = [](int, int) -> const int8_t* {
    static const int8_t list[] = {0, 1, 2, 3, 4, 5, 6, -1};
    return list;
  };
  for (int slot = 0; slot < 7; ++slot) teamingame[0].rosterstate[slot] = kRosterOnIce;
  GameObject& goalie = gameobjects[0];
  goalie.position = 0;
  goalie.rosterslot = 18;
  matchstate.lastholder = 0;
  // Pass states 1, 2 and 5 add the penalty and 3 does not. The penalty must be whistled before the
  // stoppage. Both name object 0, the last holder, where the puck itself is named if nobody held
  // it.
  for (int pass : {1, 2, 5, 3}) {
    puckcalls = PuckCalls{};
    GameObject& puck = gameobjects[kPuck];
    puck.passstate = static_cast<int16_t>(pass);
    moved(puck, 1920, 420, 0, 100, 0, 0);
    EXPECT_EQ(PKBounce(&puck, 0x4000), 0);
    if (pass == 3) {
      ASSERT_EQ(puckcalls.whistles.size(), 1u) << pass;
    } else {
      ASSERT_EQ(puckcalls.whistles.size(), 2u) << pass;
      EXPECT_EQ(puckcalls.whistles[0], std::make_pair(0, 27)) << pass;
    }
    EXPECT_EQ(puckcalls.whistles.back(), std::make_pair(0, int{kStopPuckOut})) << pass;
  }
}

// At one break in fifty, 400 tries would all miss with a chance of about 3 in 10,000.
TEST_F(PuckTest, GlassBreaksOnceInFiftyAtSpeedAndStopsPlay) {
  pkforceglassbreak = 1;
  // Draw until the forced check breaks the glass (the forced speed is 210).
  int breaks = 0;
  for (int i = 0; i < 400 && !breaks; ++i) {
    GameObject& puck = gameobjects[kPuck];
    moved(puck, 1920, 200, 0, 100, 0, 0);
    // Set again before the bounce so that the forced check is armed for this try as well.
    pkforceglassbreak = 1;
    // At height 200 the puck is below the side glass top of 408, so a result of 0 here means a
    // break and not a puck over the glass.
    if (PKBounce(&puck, 0x4000) == 0) breaks = 1;
  }
  ASSERT_EQ(breaks, 1);
  EXPECT_EQ(v(matchstate.puckwork55), 1);
  EXPECT_TRUE(played("AUDSFXPlayAux 39 "));
  EXPECT_TRUE(arenacalled("ARENAGlassHit "));
  EXPECT_EQ(puckcalls.whistles.back(), std::make_pair(int{kPuck}, int{kStopPuckOut}));
}

// The counterpart without the forced check: at speed 150 the glass holds through 200 hits and the
// break marker stays 0.
TEST_F(PuckTest, SlowGlassNeverBreaks) {
  for (int i = 0; i < 200; ++i) {
    GameObject& puck = gameobjects[kPuck];
    moved(puck, 1920, 200, 0, 150, 0, 0);
    EXPECT_EQ(PKBounce(&puck, 0x4000), 1);
  }
  EXPECT_EQ(v(matchstate.puckwork55), 0);
}

// ---- boards in the tick ---------------------------------------------------------------

TEST_F(PuckTest, StraightBoardsPutThePuckBackInsideWithTheRestOfItsMove) {
  GameObject& puck = gameobjects[kPuck];
  // The puck's centre may go no further than 2028, which is 2040 less its radius of 12. This move
  // ends at 2090 and so crosses that line.
  moved(puck, 1990, 0, 0, 100, 0, 50);
  ASSERT_EQ(PKStraightBoards(&puck), 1);
  // Contact at x = 2028 a fraction t = 0.62 of a tick ago.
  EXPECT_NEAR(puck.vx, -25.0f, 0.01f);
  EXPECT_LE(v(puck.x), 2028.0f);
  // The expected point works out at x = 2028 - 9.5 = 2018.5 and z = 50 - 31 + 18.7 = 37.7.
  EXPECT_NEAR(puck.x, 2028.0f + 0.38f * -25.0f, 0.05f);
  EXPECT_NEAR(puck.z, 50.0f - 0.62f * 50.0f + 0.38f * 49.25f, 0.05f);
  EXPECT_TRUE(played("AUDSFXPlayAux 13 "));
}

// A carried puck goes with its carrier, so it is moved from 2040 back to 2028 but keeps its
// velocity; reversing it would tear it off the stick.
TEST_F(PuckTest, CarriedPuckIsPutOnTheBoardsNotBounced) {
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = 3;
  moved(puck, 2000, 0, 0, 40, 0, 0);
  ASSERT_EQ(PKStraightBoards(&puck), 1);
  EXPECT_EQ(v(puck.x), 2028.0f);
  EXPECT_EQ(v(puck.vx), 40.0f);
}

TEST_F(PuckTest, CornerBouncePutsThePuckOnTheArcSide) {
  GameObject& puck = gameobjects[kPuck];
  // Heading straight out of the corner centre along 45 degrees.
  const float d = 940.0f / std::sqrt(2.0f);
  // Measured from the corner centre at (1080, 3840), the path runs from radius 911.7 to 954.1 and
  // so crosses the arc of 948. It is purely outward, so the boards' factor of a quarter applies to
  // the whole velocity.
  moved(puck, 1080 + d - 20, 0, 3840 + d - 20, 30, 0, 30);
  ASSERT_EQ(PKCornerBoards(&puck), 1);
  EXPECT_LT(v(puck.vx), 0.0f);
  EXPECT_LT(v(puck.vz), 0.0f);
  EXPECT_NEAR(puck.vx, -0.25f * 30.0f, 0.2f);
  EXPECT_LE(std::abs(puck.x), 2028.0f);
  EXPECT_LE(std::abs(puck.z), 4788.0f);
  EXPECT_TRUE(finite(puck));
}

// Each case lacks the movement that a crossing time would be divided by. The functions have to
// notice this and report a miss, or in the post's case still give finite numbers.
TEST_F(PuckTest, DegeneratePathsAreMissesNotNaNs) {
  GameObject& puck = gameobjects[kPuck];
  // Beyond the side boards with no x velocity: not handled, nothing moves.
  moved(puck, 2040, 0, 0, 0, 0, 0);
  puck.startx = 2040;
  EXPECT_EQ(PKStraightBoards(&puck), 0);
  EXPECT_EQ(v(puck.x), 2040.0f);
  // Beyond the end boards with no z velocity.
  moved(puck, 0, 0, 4795, 0, 0, 0);
  // The z direction needs the same check as x, since the end boards work with the z velocity.
  EXPECT_EQ(PKStraightBoards(&puck), 0);
  // A corner path of zero length.
  moved(puck, 1800, 0, 4700, 0, 0, 0);
  // The point lies about 1120 from the corner centre, well outside the arc, so the miss comes from
  // the zero length and not from the place.
  EXPECT_EQ(PKCornerBoards(&puck), 0);
  EXPECT_TRUE(finite(puck));
  // A net path without movement.
  PKShellContact c{};
  EXPECT_EQ(PKNetShellPath(10, 4300, 10, 4300, 4320, 0, &c), 0);
  // A post line with zero velocity: the touching points, never NaN.
  moved(puck, 150, 0, 4270, 0, 0, 0);
  PKPostHit(&puck, 148.75f, 4272.0f);
  EXPECT_TRUE(finite(puck));
  // Zero vectors stay zero.
  float z0[3] = {0, 5, 0};
  // The middle component is set so that a length taken over all three would not be zero. The
  // functions work on x and z, so the vector still has no direction to grow in.
  PKVecGrow12(z0);
  PKVecShrink12(z0);
  EXPECT_EQ(z0[0], 0.0f);
  EXPECT_EQ(z0[2], 0.0f);
}

// Grow adds 12 to the length in the x-z plane: (30, 40) has length 50, becomes 62, and is scaled
// by 1.24 to (37.2, 49.6). Shrink takes 12 off but stops at zero: (6, 8) has length 10 and must
// not turn round. The height stays as it was.
TEST_F(PuckTest, VectorsGrowAndShrinkByTwelve) {
  float a[3] = {30, 1, 40};
  PKVecGrow12(a);
  EXPECT_NEAR(a[0], 37.2f, 1e-4f);
  EXPECT_NEAR(a[2], 49.6f, 1e-4f);
  EXPECT_EQ(a[1], 1.0f);
  float b[3] = {6, 0, 8};
  PKVecShrink12(b);
  EXPECT_EQ(b[0], 0.0f);
  EXPECT_EQ(b[2], 0.0f);
}

TEST_F(PuckTest, KeepInRinkPullsBackOntoBoundaryAndArc) {
  GameObject& puck = gameobjects[kPuck];
  // The move ends at 2040, outside the limit of 2028.
  moved(puck, 2000, 0, 0, 40, 0, 0);
  PKKeepInRink(&puck);
  EXPECT_EQ(v(puck.x), 2028.0f);
  EXPECT_TRUE(objmotion[kPuck].flags1 & kMotionBoardContact);
  // In a corner: radially onto the circle of radius 948.
  objmotion[kPuck].flags1 = 0;
  // This move ends 1000 from the corner centre straight along z, so pulling it back radially
  // changes z alone.
  moved(puck, 1080, 0, 3840 + 900, 0, 0, 100);
  PKKeepInRink(&puck);
  EXPECT_NEAR(puck.z - 3840.0f, 948.0f, 0.01f);
  EXPECT_TRUE(objmotion[kPuck].flags1 & kMotionBoardContact);
  // Objective 1 is left alone.
  moved(puck, 2000, 0, 0, 40, 0, 0);
  // With objective 1 on top the same move is left at 2040, beyond the limit.
  puck.objcodes[0] = 1;
  PKKeepInRink(&puck);
  EXPECT_EQ(v(puck.x), 2040.0f);
}

TEST_F(PuckTest, StoppedPlayPuckStopsAtTheArenaWalls) {
  GameObject& puck = gameobjects[kPuck];
  matchstate.playflags = kPlayStopped;
  // The move ends at x 2800, and the puck is set on the wall line at 3000, brought down from
  // height 300 to the floor and stopped.
  moved(puck, 2700, 300, 0, 100, 0, 0);
  PKOuterWalls(&puck);
  EXPECT_EQ(v(puck.x), 3000.0f);
  EXPECT_EQ(v(puck.y), 0.0f);
  EXPECT_EQ(v(puck.speed), 0.0f);
  EXPECT_TRUE(played("AUDSFXPlayAux 36 100 3000 0"));
  EXPECT_TRUE(played("AUDSFXRandomMutter 7"));
  // The end wall is handled in the same way: a move ending at -5530 is set to -5760.
  moved(puck, 0, 0, -5500, 0, 0, -30);
  PKOuterWalls(&puck);
  EXPECT_EQ(v(puck.z), -5760.0f);
}

// Below a small speed and height the puck must not be left standing on edge, so its spin ends at
// the nearer flat angle. 0x9000 is close to half a turn and becomes 0x8000, which reads as -32768
// in 16 bits; 0x3000 is under a quarter turn and becomes 0.
TEST_F(PuckTest, SlowLowPuckLandsFlatInsteadOfSpinning) {
  GameObject& puck = gameobjects[kPuck];
  PASetPuckSpinRate(-3000);
  PASetPuckSpinAngle(0x9000);
  puck.speed = 9.0f;
  puck.y = 0.5f;
  PKSetSpin(&puck);
  EXPECT_EQ(PAPuckSpinRate(), 0);
  EXPECT_EQ(PAPuckSpinAngle(), -32768);
  EXPECT_EQ(PKPuckTilt2(), 0);
  PASetPuckSpinAngle(0x3000);
  PKStopSpin(&puck);
  EXPECT_EQ(PAPuckSpinAngle(), 0);
}

TEST_F(PuckTest, ReleaseWindowsOfTheShotTable) {
  int32_t first = 0, last = 0;
  ACTShotReleaseWindow(261, &first, &last);
  // Frames at the nominal rate of one frame a game tick (no bank loaded).
  EXPECT_EQ(first, 21);
  EXPECT_EQ(last, 30);
  EXPECT_EQ(ACTShotReleaseEnd(1543), 2);
  // An animation without an entry in the table gives -1, so a caller can tell it from a window
  // ending at frame 0.
  EXPECT_EQ(ACTShotReleaseEnd(1), -1);
  EXPECT_EQ(PKBoundaryHeight(100, 3840), 672);
  // The low stretch of 168 exists on the -x side alone and ends before z 1440; across the rink at
  // the same z the height is 408.
  EXPECT_EQ(PKBoundaryHeight(-10, 1439), 168);
  EXPECT_EQ(PKBoundaryHeight(10, 1439), 408);
  EXPECT_EQ(PKBoundaryHeight(-10, 1440), 408);
}

// ---- the goals ------------------------------------------------------------------------

struct MouthCase {
  const char* name;
  float x0, y0, z0;
  float vx, vy, vz;
  int result;
  int goals;
  int posts;
  // Expected value of the net tracker: 0 once the puck is in the +z net, -1 when it is in neither.
  // The -z net uses 1.
  int32_t tracker;
};

class GoalMouth : public PuckTest, public ::testing::WithParamInterface<MouthCase> {};

// A goal returns 0, because the puck flies on unhindered; 1 means a contact changed its path. The
// tracker is kept in two places, matchstate.lasttouch and puckinnet, and both must agree.
TEST_P(GoalMouth, CrossingsOfTheScoringPlane) {
  const MouthCase& k = GetParam();
  GameObject& puck = gameobjects[kPuck];
  moved(puck, k.x0, k.y0, k.z0, k.vx, k.vy, k.vz);
  EXPECT_EQ(PKGoalMouth(&puck, &gameobjects[kNetPlusZ]), k.result);
  EXPECT_EQ(static_cast<int>(puckcalls.goals.size()), k.goals);
  if (k.goals) {
    EXPECT_EQ(puckcalls.goals[0], kNetPlusZ);
  }
  EXPECT_EQ(puckcalls.postcalls, k.posts);
  EXPECT_EQ(v(matchstate.lasttouch), k.tracker);
  EXPECT_EQ(puckinnet, k.tracker);
  EXPECT_TRUE(finite(puck));
}

// The plane is z 4272 and the post stands at x 148.75 with a touching distance of 4.75. So 143 is
// just inside, 150 hits the post, and 160 passes it and meets the side of the net. The crossbar is
// at 192, so a puck at 250 goes over.
INSTANTIATE_TEST_SUITE_P(
    Table, GoalMouth,
    ::testing::Values(MouthCase{"InsideTheMouth", 143, 100, 4250, 0, 0, 60, 0, 1, 0, 0},
                      MouthCase{"AtThePostBand", 150, 100, 4250, 0, 0, 60, 1, 0, 1, -1},
                      MouthCase{"BesideTheGoalMeetsTheShell", 160, 20, 4180, 0, 0, 120, 1, 0, 0, -1},
                      MouthCase{"FarBesideTheGoal", 400, 20, 4250, 0, 0, 60, 0, 0, 0, -1},
                      MouthCase{"OverTheCrossbar", 100, 250, 4250, 0, 0, 60, 0, 0, 0, -1},
                      MouthCase{"OtherHalfIsNotTested", 100, 20, -4250, 0, 0, 60, 0, 0, 0, -1}),
    [](const ::testing::TestParamInfo<MouthCase>& info) { return std::string(info.param.name); });

TEST_F(PuckTest, PostHitBouncesBackAtAThirdOfTheSpeed) {
  GameObject& puck = gameobjects[kPuck];
  moved(puck, 150, 100, 4250, 0, 0, 60);
  ASSERT_EQ(PKGoalMouth(&puck, &gameobjects[kNetPlusZ]), 1);
  // The factor is 0.3: 60 becomes 18.
  EXPECT_NEAR(puck.speed, 18.0f, 0.01f);
  EXPECT_LT(v(puck.vz), 0.0f);
  // Contact is where the centres are 4.75 apart, and 22.5625 is the square of that. With 1.25
  // between them in x, the puck stops 4.58 short of the plane.
  EXPECT_NEAR(puck.z, 4272.0f - std::sqrt(22.5625f - 1.25f * 1.25f), 0.01f);
  EXPECT_TRUE(played("AUDSFXPlayAux 15 "));
  EXPECT_NE(PAPuckSpinRate(), 0);
}

// The bounce is worked out in y and z: the puck comes in 2 below the bar, so part of the rebound
// is vertical. The total is 18, but speed counts the horizontal part alone.
TEST_F(PuckTest, CrossbarHitReflectsInTheHeightPlane) {
  GameObject& puck = gameobjects[kPuck];
  moved(puck, 0, 190, 4250, 0, 0, 60);
  puck.vy = 0.0f;
  ASSERT_EQ(PKCrossbarHit(&puck, 192.0f, 4272.0f), 1);
  EXPECT_LT(v(puck.vz), 0.0f);
  EXPECT_NEAR(std::sqrt(puck.vy * puck.vy + puck.vz * puck.vz), 18.0f, 0.01f);
  EXPECT_NEAR(puck.speed, std::abs(puck.vz), 0.01f);
  // A line that misses changes nothing.
  moved(puck, 0, 100, 4250, 0, 0, 60);
  puck.vy = 1.0f;
  EXPECT_EQ(PKCrossbarHit(&puck, 192.0f, 4272.0f), 0);
  EXPECT_EQ(v(puck.y), 100.0f);
  EXPECT_EQ(v(puck.vz), 60.0f);
}

TEST_F(PuckTest, PuckComingDownSlowOnTheRoofStopsPlay) {
  GameObject& puck = gameobjects[kPuck];
  moved(puck, 0, 200, 4350, 0, -10, 2);
  // Replaces the -10 that moved() stored, so the puck crosses the roof within the tick but counts
  // as coming down slowly. It is then laid on top, stopped and whistled out.
  puck.vy = -2.0f;
  EXPECT_EQ(PKGoalMouth(&puck, &gameobjects[kNetPlusZ]), 1);
  EXPECT_GE(v(puck.y), 193.0f);
  EXPECT_EQ(v(puck.speed), 0.0f);
  ASSERT_EQ(puckcalls.whistles.size(), 1u);
  EXPECT_EQ(puckcalls.whistles[0], std::make_pair(int{kPuck}, int{kStopPuckOut}));
  // A fast one rebounds without a whistle.
  puckcalls = PuckCalls{};
  // Here the -20 from moved() stands, fast enough for the puck to jump up again and stay in play.
  moved(puck, 0, 200, 4350, 0, -20, 2);
  EXPECT_EQ(PKGoalMouth(&puck, &gameobjects[kNetPlusZ]), 1);
  EXPECT_TRUE(puckcalls.whistles.empty());
  EXPECT_GT(v(puck.vy), 4.0f);
}

TEST_F(PuckTest, PuckBackOutThroughTheMouthClearsTheTracker) {
  GameObject& puck = gameobjects[kPuck];
  PKSetNetTracker(0);
  // The path goes from 4320 to 4260, through the plane from inside, so the tracker set above must
  // go back to -1 without a contact.
  moved(puck, 0, 0, 4320, 0, 0, -60);
  EXPECT_EQ(PKGoalMouth(&puck, &gameobjects[kNetPlusZ]), 0);
  EXPECT_EQ(v(matchstate.lasttouch), -1);
  EXPECT_EQ(puckinnet, -1);
}

// Goes through PKNets instead of naming the net, so it also checks that the puck reaches the net
// in its own half.
TEST_F(PuckTest, GoalIntoTheMinusNetSetsTrackerOne) {
  GameObject& puck = gameobjects[kPuck];
  moved(puck, -20, 0, -4250, 0, 0, -60);
  EXPECT_EQ(PKNets(&puck), 0);
  ASSERT_EQ(puckcalls.goals.size(), 1u);
  EXPECT_EQ(puckcalls.goals[0], kNetMinusZ);
  EXPECT_EQ(v(matchstate.lasttouch), 1);
}

TEST_F(PuckTest, CarriedPuckOnlyMeetsTheNetItsCarrierAttacks) {
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = 2;
  // Without the flag the carrier attacks -z, so the puck he carries over the +z line is no goal.
  // With kObjDefendsMinusZ set, the same move is one.
  gameobjects[2].flags1 = 0;  // attacks the -z goal
  moved(puck, 100, 0, 4250, 0, 0, 60);
  EXPECT_EQ(PKGoalMouth(&puck, &gameobjects[kNetPlusZ]), 0);
  EXPECT_TRUE(puckcalls.goals.empty());
  gameobjects[2].flags1 = kObjDefendsMinusZ;
  // The move is set up afresh so that the second call starts from the same path whatever the first
  // one did to the puck.
  moved(puck, 100, 0, 4250, 0, 0, 60);
  PKGoalMouth(&puck, &gameobjects[kNetPlusZ]);
  EXPECT_EQ(puckcalls.goals.size(), 1u);
}

// The tracker tells the net code that the puck is inside, so the shell holds it in instead of
// pushing it out. The puck must stay between the goal line and 4448 and must not score again.
TEST_F(PuckTest, ScoredPuckStaysInTheNetWhilePlayIsStopped) {
  GameObject& puck = gameobjects[kPuck];
  matchstate.playflags = kPlayStopped;
  PKSetNetTracker(0);
  moved(puck, 40, 0, 4380, 8, 0, 10);
  int contacts = 0;
  for (int tick = 0; tick < 120; ++tick) {
    // The step moves the puck and the update then corrects it against the net; the order matches
    // how a move has to exist before it can be tested.
    PAPhysicsStep(&puck);
    PKUpdate();
    if (objmotion[kPuck].flags1 & kMotionNetContact) ++contacts;
    ASSERT_GT(v(puck.z), 4272.0f) << tick;
    ASSERT_LT(v(puck.z), 4448.0f) << tick;
    ASSERT_LT(std::abs(puck.x), 200.0f) << tick;
    ASSERT_EQ(v(matchstate.lasttouch), 0) << tick;
  }
  // Without a contact the bounds above would prove nothing about the net.
  EXPECT_GT(contacts, 0);
  EXPECT_TRUE(puckcalls.goals.empty());
}

// The same tracker survives while play is stopped, as the test above shows; in live play the
// update drops it even though the puck lies inside the net.
TEST_F(PuckTest, LivePlayClearsTheTrackerEveryTick) {
  PKSetNetTracker(0);
  GameObject& puck = gameobjects[kPuck];
  moved(puck, 0, 0, 4380, 0, 0, 0);
  PKUpdate();
  EXPECT_EQ(v(matchstate.lasttouch), -1);
  EXPECT_EQ(puckinnet, -1);
}

TEST_F(PuckTest, ShellRepelsFromOutsideWhileNoPuckIsHeld) {
  GameObject& puck = gameobjects[kPuck];
  // Behind the net, moving at it.
  moved(puck, 0, 0, 4480, 0, 0, -40);
  ASSERT_EQ(PKGoalMouth(&puck, &gameobjects[kNetPlusZ]), 1);
  EXPECT_GT(v(puck.vz), 0.0f);
  // The back of the shell is 110 behind 4320, at 4430. The move ends at 4440 and the puck must
  // still be beyond that line, now heading away.
  EXPECT_GT(v(puck.z), 4320.0f + 110.0f);
  EXPECT_TRUE(objmotion[kPuck].flags1 & kMotionNetContact);
}

TEST_F(PuckTest, KnockedNetIsTestedInItsOwnFrame) {
  GameObject& puck = gameobjects[kPuck];
  matchstate.playflags = kPlayStopped;
  // The +z net pushed 300 to the side and turned a quarter.
  placenet(kNetPlusZ, 300.0f, 4272.0f, static_cast<int16_t>(0xC000));
  // Into its mouth, which now faces -x: sets the tracker, scores nothing.
  moved(puck, 250, 0, 4200, 80, 0, 0);
  // The path runs along +x from 250 to 330 past the net's new place at 300. At z 4200 it does not
  // reach 4272, so a test in the home frame would see nothing.
  PKGoalMouthMoved(&puck, &gameobjects[kNetPlusZ]);
  EXPECT_TRUE(puckcalls.goals.empty());
  EXPECT_EQ(v(matchstate.lasttouch), 0);
  EXPECT_TRUE(finite(puck));
}

// With the referee carrying, the update returns before the boards, so 2200 stays. After a puck-out
// stoppage the boards are skipped but the outer walls still work; otherwise the puck would be
// pulled back to 2028.
TEST_F(PuckTest, UpdateStopsForTheRefereeAndSkipsBoardsAfterPuckOut) {
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = kReferee;
  moved(puck, 2100, 0, 0, 100, 0, 0);
  PKUpdate();
  EXPECT_EQ(v(puck.x), 2200.0f);
  puck.carrier = -1;
  matchstate.stoppagetype = kStopPuckOut;
  matchstate.playflags = kPlayStopped;
  moved(puck, 2700, 0, 0, 100, 0, 0);
  PKUpdate();
  EXPECT_EQ(v(puck.x), 3000.0f);
  EXPECT_EQ(v(puck.ix), 3000);
}

// A puck that hits the boards is no longer a shot in flight. The integer position must follow the
// corrected float position, not the one before the bounce.
TEST_F(PuckTest, UpdateBouncesAndClearsTheShotFlag) {
  GameObject& puck = gameobjects[kPuck];
  matchstate.situationflags = kSitShotInFlight;
  moved(puck, 1990, 0, 0, 100, 0, 50);
  PKUpdate();
  EXPECT_LT(v(puck.vx), 0.0f);
  EXPECT_EQ(matchstate.situationflags & kSitShotInFlight, 0);
  EXPECT_EQ(v(puck.ix), static_cast<int32_t>(std::lround(puck.x)));
}

// ---- helpers --------------------------------------------------------------------------

TEST_F(PuckTest, InNetAreaAndInReach) {
  struct P {
    float x, z;
    int in;
  };
  for (const P& p : {P{0, -4330, 1}, P{195, -4330, 0}, P{0, -4200, 0}, P{0, -4460, 0}, P{0, 4330, 1},
                     P{100, 4280, 1}, P{199, 4330, 0}}) {
    GameObject& o = gameobjects[3];
    o.x = p.x;
    o.z = p.z;
    EXPECT_EQ(PKInNetArea(&o), v(p.in)) << p.x << " " << p.z;
  }
  GameObject& o = gameobjects[4];
  // Reach ends between 143 and 144 and, to either side, between 10011 and 10012, about 55 degrees
  // from where the player faces.
  o.puckdist = 143;
  o.facing = 0;
  o.puckangle = 10011;
  EXPECT_EQ(PKInReach(&o), 1);
  o.puckangle = 10012;
  EXPECT_EQ(PKInReach(&o), 0);
  o.puckangle = -10011;
  EXPECT_EQ(PKInReach(&o), 1);
  o.puckangle = 0;
  o.puckdist = 144;
  EXPECT_EQ(PKInReach(&o), 0);
}

TEST_F(PuckTest, PuckGoesOnTheCarriersStick) {
  GameObject& p = gameobjects[5];
  p.x = 100;
  p.z = 200;
  p.vx = 3;
  p.vz = 4;
  p.facing = 0x4000;
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = 5;
  puck.y = 50;
  puck.vy = 2;
  PKAttachToStick();
  // The "puck" point stands in 96 ahead and 24 to the side.
  EXPECT_NEAR(puck.x, 100.0f + 96.0f, 0.01f);
  EXPECT_NEAR(puck.z, 200.0f - 24.0f, 0.01f);
  EXPECT_EQ(v(puck.y), 0.0f);
  EXPECT_EQ(v(puck.vx), 3.0f);
  EXPECT_EQ(v(puck.vz), 4.0f);
  EXPECT_EQ(v(puck.vy), 0.0f);
  EXPECT_EQ(v(puck.ix), 196);
}

}  // namespace

namespace {

TEST_F(PuckTest, ReleaseWindowOfTheShotBeingPlayed) {
  initthreads();
  // The memory manager is set up once per process, so this is skipped if another test has done it
  // already.
  if (lowmemadr == nullptr) {
    ASSERT_GT(initmemman(700, 8 << 20, 0), 0);
  }
  ANInit(62, MEM_VMM);
  GameObject& p = gameobjects[5];
  p.facing = 0;
  ANIMSTAT* head = ANInsertAfter(nullptr);
  ASSERT_NE(head, nullptr);
  // Links the chain to object 5, which is where the code under test looks for the player's
  // animation.
  animchaincells[5] = ANLink(head);
  struct C {
    int32_t id;
    int16_t frame;
    int in;
  };
  // 261 releases in frames 21-30, 290 in 5-8; 270 has no window.
  for (const C& c : {C{261, 29, 1}, C{261, 30, 0}, C{290, 7, 1}, C{290, 8, 0}, C{270, 0, 0}, C{1540, 0, 0}}) {
    head->animid = c.id;
    head->frame = c.frame;
    // The frame that ends a window is already outside it: 29 counts for 261, and 30 does not.
    EXPECT_EQ(PKInReleaseWindow(&p), c.in) << c.id << " " << c.frame;
  }
  // A shot layered under another animation still counts.
  head->animid = 8;
  ANIMSTAT* layer = ANInsertAfter(head);
  ASSERT_NE(layer, nullptr);
  // At frame 3 the shot has not released yet and still counts, so the test covers the time from
  // the start of the shot up to the end of its window.
  layer->animid = 262;
  layer->frame = 3;
  EXPECT_EQ(PKInReleaseWindow(&p), 1);
  // Before the release the carrier's puck sits on the heel of his stick
  // (a skater; the head's id 8 would otherwise put it at the "puck" point).
  p.position = 3;
  gameobjects[kPuck].carrier = 5;
  PKAttachToStick();
  EXPECT_NEAR(v(gameobjects[kPuck].z), 36.0f, 0.01f);
  // By frame 27 the puck has moved from 36 ahead to the usual 96.
  layer->frame = 27;
  PKAttachToStick();
  EXPECT_NEAR(v(gameobjects[kPuck].z), 96.0f, 0.01f);
  // The link is cleared before the animation pool is shut down, so object 5 does not keep pointing
  // into it.
  animchaincells[5] = 0;
  ANShutdown();
}

}  // namespace

namespace {

// Loose pucks shot along the ice in many directions from many places stay
// inside the boards and finite for a long ricochet, through the corners,
// the straight boards and round the nets.
TEST_F(PuckTest, RicochetsOnTheIceStayInsideTheBoards) {
  uint32_t seed = 12345;
  // A private generator keeps the shots the same on every run and leaves the match's random state
  // alone. The low 8 bits are dropped because in a generator of this kind they repeat after short
  // cycles.
  const auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
  };
  int nethits = 0;
  for (int shot = 0; shot < 60; ++shot) {
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = -1;
    // Starts lie between -1800 and 1799 in x and -4200 and 4199 in z, within the boards, and
    // speeds run from 40 to 199.
    puck.x = static_cast<float>(next(3600) - 1800);
    puck.z = static_cast<float>(next(8400) - 4200);
    puck.y = 0.0f;
    puck.vy = 0.0f;
    puck.starty = 0.0f;
    puck.speed = static_cast<float>(40 + next(160));
    puck.direction = static_cast<int16_t>(next(65536));
    for (int tick = 0; tick < 200; ++tick) {
      PAPhysicsStep(&puck);
      PKUpdate();
      nethits += (objmotion[kPuck].flags1 & kMotionNetContact) ? 1 : 0;
      ASSERT_TRUE(finite(puck)) << shot << " " << tick;
      // The limits are the puck's own, 2028 and 4788, with half a unit to spare for rounding.
      ASSERT_LE(std::abs(puck.x), 2028.5f) << shot << " " << tick;
      ASSERT_LE(std::abs(puck.z), 4788.5f) << shot << " " << tick;
      ASSERT_EQ(v(puck.y), 0.0f);
    }
  }
  // The boards' effects (13 on the ice) and the nets' contacts happened.
  EXPECT_GT(std::count_if(sfxcalls().begin(), sfxcalls().end(),
                          [](const std::string& s) { return s.rfind("AUDSFXPlayAux 13 ", 0) == 0; }),
            10);
  // Together with the count of board sounds this shows that the shots did meet both boards and
  // nets, so the bounds were really tested.
  EXPECT_GT(nethits, 0);
}

}  // namespace
