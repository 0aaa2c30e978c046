// Movement states: the state by the turn, the decision over a table of
// situations, the board and follow geometry, the interrupt windows.
#include <string>

#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/skating.h"
#include "movement_fixture.h"

namespace animfx {
namespace {

// A skater at the centre of the rink (room on every side).
class Movement : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    // The same index 3 is written out in the steering and motion accesses below, so all of them
    // must change together.
    o = &gameobjects[3];
    place(*o, 0.0f, 0.0f, 0);
    objsteering[3].speedlimit = 4.0f;
    AISetObjective(o, 4);
  }
  // Steering target at distance d in direction dir from the skater.
  void target(float d, int32_t dir) {
    // The sine goes to x and the cosine to z: heading 0 points to +z, 0x4000 to +x and 0x8000 to
    // -z. From the centre, target(500, 0x8000) gives (0, -500).
    float s, c;
    fixsincosf(dir, s, c);
    objsteering[3].tx = static_cast<int32_t>(std::lround(o->x + d * s));
    objsteering[3].tz = static_cast<int32_t>(std::lround(o->z + d * c));
  }
  // Returned by reference, so tests can both preset the motion record and read what a routine left
  // in it.
  MotionRecord& m() { return objmotion[3]; }
  GameObject* o = nullptr;
};

// ---- the state by the turn -------------------------------------------------------------

struct ByTurnCase {
  // Becomes part of the gtest test name, so it must be unique within its table and hold only
  // letters, digits and underscores.
  const char* name;
  int32_t turn;  // desired heading - heading
  int32_t kind;  // motion kind
  // A movement state, not a motion kind, although turning and shuffling use 3 and 10 in both
  // numberings.
  int32_t state;
};
class StateByTurn : public Movement, public ::testing::WithParamInterface<ByTurnCase> {};

TEST_P(StateByTurn, TurnsOrShuffles) {
  // SetUp leaves the skater at heading 0, so the wanted heading is itself the turn.
  o->wantheading = static_cast<int16_t>(GetParam().turn);
  m().motionkind = GetParam().kind;
  EXPECT_EQ(PAStateByTurn(o), GetParam().state);
}

// A full turn is 65536, so 8192 is 45 degrees, 3640 about 20 and 10922 about 60. The limit depends
// on the motion under way, which keeps the choice from flickering: a turn of 8193 from kind 2
// starts turning, while a shuffler goes on shuffling up to and including 10922, and a skater
// already turning goes on down to 3640.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateByTurn,
    ::testing::Values(ByTurnCase{"Beyond8192Turns", 8193, 2, 3}, ByTurnCase{"At8192Shuffles", 8192, 2, 10},
                      ByTurnCase{"LeftBeyond8192Turns", -8193, 1, 3},
                      ByTurnCase{"TurningGoesOnFrom3640", 3640, 3, 3},
                      ByTurnCase{"TurningBelow3640Shuffles", 3639, 3, 10},
                      ByTurnCase{"ShufflingGoesOnTo10922", 10922, 10, 10},
                      ByTurnCase{"ShufflingTurnsBeyond10922", 10923, 10, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the decision ----------------------------------------------------------------------------

struct DecideCase {
  const char* name;
  float d;          // target distance
  int32_t dir;      // target direction
  // An absolute heading, separate from the direction to the target. In the short slow cases the
  // target lies straight ahead, yet 0x3000 (12288, beyond 8192) turns and 0x1000 (4096) shuffles.
  int32_t want;     // steering heading target
  float v;          // speed
  // They sit in different flag words, hold in flags28 and back in flags33; the back bit also comes
  // with a reversed direction.
  bool hold, back;  // steering bits
  // Stored in aiwork8. It decides between standing and skating on arrival: 20 units away at rest,
  // 0 gives state 1 and 3 gives state 2.
  float desired;    // desired speed
  int32_t state;
};
class Decide : public Movement, public ::testing::WithParamInterface<DecideCase> {};

// The table pairs situations around the speed and distance limits. With the target 2000 behind and
// a desired speed of 30, speed 20 stops (state 4) while speed 30, above the hard turn's nominal
// 27, turns (state 3).
TEST_P(Decide, TheStateOfTheSituation) {
  const DecideCase& c = GetParam();
  target(c.d, c.dir);
  // The cast wraps 0x8000 to -32768, which is the same half turn in 16-bit angles.
  objsteering[3].headingtarget = static_cast<int16_t>(c.want);
  objsteering[3].aiwork8 = c.desired;
  // Non-zero, since an approach speed of zero has a meaning of its own, as the follower test below
  // shows.
  objsteering[3].approachspeed = 100.0f;
  if (c.hold) objsteering[3].flags28 |= kSteerHold;
  if (c.back) {
    objsteering[3].flags33 |= kSteerBackward;
    // Only the direction is reversed; the facing stays 0, so he looks toward +z while moving
    // toward -z.
    o->direction = static_cast<int16_t>(0x8000);
  }
  o->speed = c.v;
  // The angles must come first: this call fills in the target distance and heading error for the
  // present position, and the decision is taken after it.
  PASteerAngles(o);
  PADecideState(o);
  EXPECT_EQ(m().movementstate, c.state);
}

// The nominal speed of the hard turn (skate 42) in the data is 27.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decide,
    ::testing::Values(
        // 100 units at speed 3: the state by the turn.
        DecideCase{"ShortSlowTurnBeyond8192", 100, 0, 0x3000, 3, false, false, 0, 3},
        DecideCase{"ShortSlowTurnWithin8192", 100, 0, 0x1000, 3, false, false, 0, 10},
        DecideCase{"FarAheadSkates", 2000, 0, 0, 20, false, false, 30, 2},
        DecideCase{"FarAheadFromAStandGlides", 2000, 0, 0, 3, false, false, 0, 9},
        DecideCase{"NotFarFromAStandSkates", 600, 0, 0, 3, false, false, 0, 2},
        DecideCase{"BehindAtSpeedStops", 2000, 0x8000, 0, 20, false, false, 30, 4},
        DecideCase{"BehindAtTurningSpeedTurns", 2000, 0x8000, 0, 30, false, false, 30, 3},
        DecideCase{"BehindNearTurns", 300, 0x8000, 0, 8, false, false, 0, 3},
        DecideCase{"WideSlowSkates", 2000, 0x3000, 0, 8, false, false, 10, 2},
        DecideCase{"WideFastTurns", 2000, 0x3000, 0, 15, false, false, 20, 3},
        DecideCase{"ArrivingFastSlowsDown", 150, 0, 0, 20, false, false, 0, 5},
        DecideCase{"CruisingBelowTheDesiredSpeedSlowsDown", 900, 0, 0, 25, false, false, 20, 5},
        DecideCase{"ArrivedAtRestStops", 20, 0, 0, 0, false, false, 0, 1},
        DecideCase{"ArrivedSlowerThanWantedSkates", 20, 0, 0, 0, false, false, 3, 2},
        // The hold bit: slow, the skater turns his back and skates backward.
        DecideCase{"HeldSlowBehindSkatesBackward", 500, 0x8000, 0x8000, 8, true, false, 0, 2},
        DecideCase{"HeldSlowFarGlides", 1000, 0, 0, 8, true, false, 0, 9},
        DecideCase{"HeldFastAlignedTurnsToBackward", 2000, 0, 0, 15, true, false, 30, 7},
        DecideCase{"HeldFastWrongWayNearStops", 500, 0x5000, 0, 15, true, false, 30, 4},
        DecideCase{"HeldFastWideFarTurns", 1500, 0x3000, 0, 15, true, false, 30, 3},
        DecideCase{"HeldFastBehindFarTurnsBackward", 1500, 0x5800, 0, 15, true, false, 30, 12},
        // Skating backward with the hold bit clear.
        DecideCase{"BackwardSlowFarGlides", 1000, 0, 0, 5, false, true, 0, 9},
        DecideCase{"BackwardSlowMiddleSkates", 500, 0, 0, 5, false, true, 0, 2},
        DecideCase{"BackwardFastBehindTurnsForwardAtSpeed", 1000, 0x8000, 0, 15, false, true, 0, 13},
        DecideCase{"BackwardFastNearStops", 500, 0x8000, 0, 15, false, true, 0, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The decision changes its own inputs here: it takes away the speed of 8 and sets the backward
// bit, besides choosing a state.
TEST_F(Movement, TheHeldSkaterTurningHisBackStopsAndTakesTheBackwardBit) {
  target(500.0f, 0x8000);
  objsteering[3].headingtarget = static_cast<int16_t>(0x8000);
  objsteering[3].flags28 |= kSteerHold;
  o->speed = 8.0f;
  PASteerAngles(o);
  PADecideState(o);
  EXPECT_FLOAT_EQ(v(o->speed), 0.0f);
  EXPECT_TRUE(objsteering[3].flags33 & kSteerBackward);
  // Measured from the reversed heading the target is straight ahead.
  EXPECT_EQ(v(m().headingerror), 0);
}

TEST_F(Movement, AFollowerWithoutApproachSpeedStandsAtTheFollowPoint) {
  objsteering[3].flags29 |= kSteerFollow;
  objsteering[3].targetobj = 8;
  objsteering[3].approachspeed = 0.0f;
  o->speed = 10.0f;
  PASteerAngles(o);
  PADecideState(o);
  EXPECT_EQ(m().movementstate, 1);
  // Not a measured length: object 8 stands at (600, 3000), about 3059 from the skater, and at zero
  // approach speed the follow point lies at most 960 from him.
  EXPECT_FLOAT_EQ(v(m().targetdistance), 240.0f);
  EXPECT_EQ(v(m().headingerror), 0);
}

TEST_F(Movement, AFollowerAtApproachSpeed200SteersFarAndNotSlow) {
  objsteering[3].flags29 |= kSteerFollow;
  objsteering[3].targetobj = 8;
  objsteering[3].approachspeed = 200.0f;
  objsteering[3].aiwork8 = 5.0f;
  PASteerAngles(o);
  EXPECT_FLOAT_EQ(v(m().targetdistance), 1920.0f);
  // Raised by 8 from the 5 set above. The call writes the field in place, so this has to be
  // checked before the second call.
  EXPECT_FLOAT_EQ(v(objsteering[3].aiwork8), 13.0f);
  objsteering[3].approachspeed = 100.0f;
  PASteerAngles(o);
  EXPECT_FLOAT_EQ(v(m().targetdistance), 960.0f);
}

TEST_F(Movement, APassReceiverIsForcedIdleAndDrifts) {
  AISetObjective(o, 14);
  o->speed = 3.0f;
  // Starting from a skating state shows that the update itself forces the 0.
  m().movementstate = 2;
  PAUpdateState(o);
  EXPECT_EQ(m().movementstate, 0);
  EXPECT_TRUE(m().flags3 & kMotion3ForcedIdle);
  // One update adds 0.2 to the speed of 3, so he drifts on instead of stopping.
  EXPECT_FLOAT_EQ(v(o->speed), 3.2f);
  // Objective 1 stands him still and ends the forced idle only when he
  // steers again.
  AISetObjective(o, 1);
  PAUpdateState(o);
  EXPECT_EQ(m().movementstate, 0);
  EXPECT_FLOAT_EQ(v(o->speed), 0.0f);
  AISetObjective(o, 3);
  PAUpdateState(o);
  EXPECT_FALSE(m().flags3 & kMotion3ForcedIdle);
}

// Both timers lose 1 per update and stop at zero. The wait counter goes 2, 1, 0, 0; the countdown
// goes 1.5, 0.5, 0 and does not reach -0.5.
TEST_F(Movement, TimersRunDown) {
  m().waitcounter = 2;
  m().countdown = 1.5f;
  PAUpdateState(o);
  EXPECT_EQ(v(m().waitcounter), 1);
  EXPECT_FLOAT_EQ(v(m().countdown), 0.5f);
  PAUpdateState(o);
  PAUpdateState(o);
  EXPECT_EQ(v(m().waitcounter), 0);
  EXPECT_FLOAT_EQ(v(m().countdown), 0.0f);
}

// The target is straight behind both times, yet neither turning nor stopping is chosen: distance
// alone decides, with 384 still standing and 400 already skating.
TEST_F(Movement, DuringTheTrophyCeremonyOnlyStandOrSkate) {
  matchstate.playflags |= kPlayTrophy;
  target(384.0f, 0x8000);
  PAUpdateState(o);
  EXPECT_EQ(m().movementstate, 1);
  target(400.0f, 0x8000);
  PAUpdateState(o);
  EXPECT_EQ(m().movementstate, 2);
}

// ---- boards and the follow point ------------------------------------------------------------

struct NearCase {
  const char* name;
  float x, z;
  int32_t facing;
  float vx, vz;
  // 1 when there is room to manoeuvre, 0 when there is not.
  int32_t room;
};
class NearBoards : public Movement, public ::testing::WithParamInterface<NearCase> {};

TEST_P(NearBoards, RoomToManoeuvre) {
  const NearCase& c = GetParam();
  // Only the float position is set; the integer copies ix and iz keep the centre from SetUp.
  o->x = c.x;
  o->z = c.z;
  o->facing = static_cast<int16_t>(c.facing);
  o->vx = c.vx;
  o->vz = c.vz;
  EXPECT_EQ(PANearBoards(o), c.room);
}

// Position alone does not settle the answer near a wall. At (0, 4200) a skater facing and moving
// toward -z has room, while one facing and moving toward +z has none. Likewise facing and moving
// toward +x is refused at x = 1600 but allowed at x = -1600, where it leads away from the boards.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearBoards,
    ::testing::Values(NearCase{"OpenIce", 500, 1000, 0x4000, 20, 0, 1},
                      NearCase{"Corner", 1500, 4200, 0, 0, 10, 0},
                      NearCase{"SideBand", 1200, 3000, 0x4000, 10, 0, 1}, NearCase{"BeyondBoth", 1200, 3900, 0, 0, 10, 0},
                      NearCase{"SideWallRunningAcrossAway", -1600, 0, 0x4000, 10, 2, 1},
                      NearCase{"SideWallPressingIn", 1600, 0, 0x4000, 10, 2, 0},
                      NearCase{"SideWallFacingAlong", 1600, 0, 0, 0, 10, 0},
                      NearCase{"EndWallAlongAway", 0, 4200, 0x8000, 0, -10, 1},
                      NearCase{"EndWallPressingIn", 0, 4200, 0, 2, 10, 0},
                      NearCase{"EndWallFacingAcross", 0, 4200, 0x4000, 10, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct AvoidCase {
  const char* name;
  float x, z;
  int32_t facing;
  int32_t error;    // heading error before
  int32_t after;    // heading error after
  bool stopped;     // approach speed taken away
};
class AvoidBoards : public Movement, public ::testing::WithParamInterface<AvoidCase> {};

TEST_P(AvoidBoards, TheHeadingErrorAtAWall) {
  const AvoidCase& c = GetParam();
  o->x = c.x;
  o->z = c.z;
  o->facing = static_cast<int16_t>(c.facing);
  objsteering[3].approachspeed = 100.0f;
  // Set by hand instead of through PASteerAngles, so only the correction at the wall is tested.
  m().headingerror = static_cast<int16_t>(c.error);
  PAAvoidBoards(o);
  EXPECT_EQ(v(m().headingerror), static_cast<int16_t>(c.after));
  // Compares two truth values: a case that is not stopped must keep some approach speed, though
  // not necessarily the full 100.
  EXPECT_EQ(v(objsteering[3].approachspeed) == 0.0f, c.stopped);
}

// An error of 0 can mean two things. Facing the side wall at 0x4000, he drops the turn and loses
// his approach speed; facing along it at 0, he drops the turn but keeps moving. In the case that
// turns the other way, going left from 0x2000 by 0x7000 would pass heading 0, straight at the end
// wall, so the error becomes 32585, just short of the half turn 32768.
INSTANTIATE_TEST_SUITE_P(
    Cases, AvoidBoards,
    ::testing::Values(
        AvoidCase{"OpenIceUnchanged", 0, 0, 0, 0x3000, 0x3000, false},
        AvoidCase{"FarFromTheSideWallUnchanged", 1800, 0, 0x4000, 0x1000, 0x1000, false},
        // 100 from the side wall at +x, facing it: heading on into it stops.
        AvoidCase{"IntoTheSideWallHolds", 1940, 0, 0x4000, 0x1000, 0, true},
        // A turn of 0x3000 toward it from along the wall turns along it.
        AvoidCase{"TowardTheSideWallTurnsAlong", 1940, 0, 0, 0x1000, 0, false},
        AvoidCase{"TowardTheEndWallTurnsAlong", 0, 4700, 0x4000, -0x1000, 0, false},
        // Facing the end wall half right, a turn far to the left would sweep
        // through it: nearly a half turn the other way.
        AvoidCase{"ThroughTheEndWallTurnsTheOtherWay", 0, 4700, 0x2000, -0x7000, 32585, false},
        AvoidCase{"CornerIntoTheWall", 1800, 4500, 0x2000, 0x0200, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct FollowCase {
  const char* name;
  int32_t heading;  // motion heading target
  float approach;
  float dx, dz;     // the point from the followed object
};
class FollowPoint : public Movement, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowPoint, AroundTheFollowedObject) {
  const FollowCase& c = GetParam();
  GameObject& f = gameobjects[8];
  f.x = 100.0f;
  f.z = 200.0f;
  objsteering[3].targetobj = 8;
  objsteering[3].approachspeed = c.approach;
  // The point follows the skater's motion heading target, not the facing of either object.
  m().headingtarget = static_cast<int16_t>(c.heading);
  float x = 0, z = 0;
  PAFollowPoint(o, &x, &z);
  EXPECT_FLOAT_EQ(x, 100.0f + c.dx);
  EXPECT_FLOAT_EQ(z, 200.0f + c.dz);
}

// The offset reaches 960 along z but only 240 along x, and at approach speed 200 it grows to 1920
// and 960. At 45 degrees both parts are three quarters of their full length, 180 and 720, where a
// true sine would give about 170 and 679; an exact circle function would therefore fail this case.
INSTANTIATE_TEST_SUITE_P(Cases, FollowPoint,
                         ::testing::Values(FollowCase{"Ahead", 0, 0, 0, 960},
                                           FollowCase{"Across", 0x4000, 0, 240, 0},
                                           FollowCase{"Behind", 0x8000, 0, 0, -960},
                                           FollowCase{"DiagonalThreeQuarters", 0x2000, 0, 180, 720},
                                           FollowCase{"FarAhead", 0, 200, 0, 1920},
                                           FollowCase{"FarAcrossLeft", -0x4000, 200, -960, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the interrupt windows ----------------------------------------------------------------------

struct WindowCase {
  const char* name;
  // The running animation and its frame, with the movement state now wanted.
  int32_t id, frame, state;
  bool aimed;  // the heading target matches the stored target direction
  bool allows;
};
class Windows : public Movement, public ::testing::WithParamInterface<WindowCase> {};

// The animation id and frame go in as arguments, so no animation has to be playing.
TEST_P(Windows, WhenTheHeadMayBeReplaced) {
  const WindowCase& c = GetParam();
  m().movementstate = c.state;
  m().headingtarget = 0x1234;
  // Only equality with the heading target matters; 0x1234 is an arbitrary value that differs from
  // 0.
  m().targetdirection = c.aimed ? 0x1234 : 0;
  EXPECT_EQ(PAWindowAllows(o, c.id, c.frame), c.allows);
}

// Several cases sit on both sides of a limit: stop 17 refuses at frame 19 and allows at 20. Others
// depend on the state: backward stride 36 waits for frame 30 in state 1 but gives way at frame 0
// in state 2. Glide turn 26 depends on aim, holding at frame 9 while aimed and yielding at frame 8
// when off.
INSTANTIATE_TEST_SUITE_P(
    Cases, Windows,
    ::testing::Values(WindowCase{"StopNeverEarly21", 21, 3, 2, false, false},
                      WindowCase{"StopNeverLate25", 25, 40, 2, false, false},
                      WindowCase{"TurnToBackwardNever44", 44, 20, 2, false, false},
                      WindowCase{"StrideAtOnce7", 7, 0, 4, false, true},
                      WindowCase{"StrideAtOnce14", 14, 5, 3, false, true},
                      WindowCase{"Stop17At19", 17, 19, 2, false, false},
                      WindowCase{"Stop17At20", 17, 20, 2, false, true},
                      WindowCase{"Stop19At25", 19, 25, 2, false, true},
                      WindowCase{"GlideTurn26Aimed", 26, 9, 2, true, false},
                      WindowCase{"GlideTurn26Off", 26, 8, 2, false, true},
                      WindowCase{"GlideTurn28Before10", 28, 9, 2, false, false},
                      WindowCase{"Start34At21", 34, 21, 2, false, true},
                      WindowCase{"Backward36RestingAt29", 36, 29, 1, false, false},
                      WindowCase{"Backward36RestingAt30", 36, 30, 1, false, true},
                      WindowCase{"Backward36SkatingAtOnce", 36, 0, 2, false, true},
                      WindowCase{"Backward38NeverResting", 38, 50, 5, false, false},
                      WindowCase{"Backward576SkatingAtOnce", 576, 0, 3, false, true},
                      WindowCase{"BackToForward48At15", 48, 15, 2, false, true},
                      WindowCase{"BackToForward49At18", 49, 18, 2, false, false},
                      WindowCase{"BackStop56At10", 56, 10, 2, false, true},
                      WindowCase{"PuckGlide280At12Off", 280, 12, 2, false, true},
                      WindowCase{"Wrist283At12", 283, 12, 2, false, false},
                      WindowCase{"RefereeStrideAtOnce", 3337, 0, 4, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Movement, AHockeyStopRunsToItsEndWhileAStrideIsInterruptedAtOnce) {
  PAPlayAnim(o, 21, 0, 1.0f, 0, 0, 1);
  // Kind and state are set after the animation starts, so the check meets a stop whose wanted
  // state has since become skating.
  m().motionkind = 4;
  m().movementstate = 2;
  o->speed = 15.0f;
  target(2000.0f, 0);
  PAInterruptCheck(o);  // kind 4 in state 2: re-chosen at once
  // The window table refuses to interrupt animation 21 in state 2, so this replacement comes from
  // the mismatch of kind and state and not from a window. Which animation follows is left open.
  EXPECT_NE(head(*o), 21);
  // A stop that was chosen in state 4 keeps running in state 4's windows.
  PAPlayAnim(o, 21, 0, 1.0f, 5, 0, 1);
  m().motionkind = 4;
  m().movementstate = 4;
  PAInterruptCheck(o);
  EXPECT_EQ(head(*o), 21);
  // A stride in a stop state: the stop starts at once.
  PAPlayAnim(o, 7, kAnimLoop, 1.0f, 3, 0, 1);
  m().motionkind = 2;
  m().movementstate = 1;
  PAInterruptCheck(o);
  EXPECT_NE(head(*o), 7);
}

// Same stride, motion kind and state as the last step of the test above, where the stride was
// replaced. Only the fifth and sixth arguments that start the animation differ, and with them the
// stride must stay.
TEST_F(Movement, ABusySkaterIsLeftAlone) {
  PAPlayAnim(o, 7, kAnimLoop, 1.0f, 0, 1, 1);
  m().motionkind = 2;
  m().movementstate = 1;
  PAInterruptCheck(o);
  EXPECT_EQ(head(*o), 7);
}

}  // namespace
}  // namespace animfx
