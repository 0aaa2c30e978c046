// The animation pickers over a table of situations, each row for a
// right-handed and a left-handed player; the choosers' root-motion values;
// the steering harness.
#include <string>

#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/skatetest.h"
#include "ai/skating.h"
#include "match/random.h"
#include "movement_fixture.h"

namespace animfx {
namespace {

// Chooses the object slot and whether it is human-controlled: setup() maps the goalies to object
// 0, the referee to kReferee, and both Skater and Human to object 3 through its default branch.
enum class Who { Skater, Human, Referee, Goalie, HumanGoalie };
// Names the picker a row exercises. A new enumerator also needs a case in Pickers::pick, which
// otherwise falls through to -1 and fails the row.
enum class Pick {
  Skate, Stop, HockeyStop, Turn, HardTurn, SlowTurn, Glide, Backward, TurnBackRight, TurnBackLeft,
  TurnFwdRight, BackwardTurn, BackToForward
};

// Situation bits.
constexpr uint32_t kBack = 1, kHold = 2, kStopped = 4, kSignal = 8, kPuck = 16, kTrophy = 32, kSharpBit = 64,
                   kApproach = 128, kSense1 = 256, kSenseM1 = 512, kTired = 1024, kDesired = 2048, kBearer = 4096;

// One row of the tables below. Rows are brace-initialised by position, so reordering or inserting
// a field silently shifts the values of the rows. The name becomes part of the gtest name, so it
// must be unique within its suite and hold only letters, digits and underscores.
struct PickCase {
  const char* name;
  Who who;
  Pick pick;
  // Stored as a signed 16-bit value in setup(), so it must stay within -0x8000 to 0x7FFF. The rows
  // use positive errors for right and negative for left.
  int32_t e;     // heading error
  float v;       // speed
  float d;       // target distance (and the target straight ahead at it)
  // An OR of the situation bits above. setup() only ever sets state from them, so a bit left out
  // means whatever the fresh fixture holds.
  uint32_t bits;
  int32_t head;  // animation playing before (0: skate 1)
  // Expected animation ids for the two hands. Side-dependent moves swap them: an error of 0x1000
  // in the hockey stop gives 17 and 18, and -0x1000 gives 18 and 17. Referee rows carry the same
  // id twice.
  int32_t right, lefty;
};

class Pickers : public MovementTest, public ::testing::WithParamInterface<PickCase> {
 protected:
  // Builds the situation by writing the steering and motion records directly instead of running
  // the steering, so a picker sees exactly the numbers in the row. It relies on gtest giving each
  // case a new fixture, as nothing here is undone afterwards.
  GameObject* setup(const PickCase& c, bool lefthanded) {
    GameObject* o = nullptr;
    switch (c.who) {
      case Who::Referee: o = &gameobjects[kReferee]; break;
      case Who::Goalie:
      case Who::HumanGoalie: o = &gameobjects[0]; break;
      default: o = &gameobjects[3]; break;
    }
    // At the origin with facing 0, a target on the z axis lies straight ahead for a positive
    // distance and straight behind for a negative one.
    place(*o, 0.0f, 0.0f, 0);
    // Objective 32 makes the object the trophy bearer. With kTrophy set the bearer's skate is
    // 3073, while the stop of a player on objective 4 is 3078.
    AISetObjective(o, c.bits & kBearer ? 32 : 4);
    // The rating is written only for objects below index 12, so for an object above that the
    // left-handed run has the same setup as the right-handed one.
    if (lefthanded && o->index < 12) o->ratings[14] = 1;
    if (c.who == Who::Human || c.who == Who::HumanGoalie) {
      // The flag and humanplayer are set together so that the object's own state and the global
      // index agree on who is controlled.
      o->flags1 |= kObjHuman;
      humanplayer = static_cast<int16_t>(o->index);
    }
    // The skate picker looks at the animation already playing, so it has to be started before the
    // pick: at speed 20, coming from 8 gives 8 but coming from 13 gives 14.
    if (c.head) PAPlayAnim(o, c.head, kAnimLoop, 1.0f, 0, 0, 1);
    ObjSteering& st = objsteering[o->index];
    MotionRecord& m = objmotion[o->index];
    if (c.bits & kBack) st.flags33 |= kSteerBackward;
    if (c.bits & kHold) st.flags28 |= kSteerHold;
    if (c.bits & kPuck) st.flags29 |= kSteerNearPuck;
    if (c.bits & kApproach) st.approachspeed = 100.0f;
    // Separates the two slow ways straight back: with this value the backward picker takes 38,
    // without it 577.
    if (c.bits & kDesired) st.aiwork8 = 10.0f;
    if (c.bits & kSense1) st.aiwork44 = 1;
    // 0xFF is the byte pattern of -1, the opposite sense to the 1 above. The backward turn rows
    // show that the sense wins over the error: 0x1000 gives 50 when free but 51 with sense 1.
    if (c.bits & kSenseM1) st.aiwork44 = 0xFF;
    if (c.bits & kSignal) o->flags3 |= 0x02;
    if (c.bits & kStopped) matchstate.playflags |= kPlayStopped;
    if (c.bits & kTrophy) matchstate.playflags |= kPlayTrophy;
    if (c.bits & kSharpBit) m.flags2 |= kMotion2SharpTurn;
    // Low energy changes the stride that follows 9: a rested skater stays on 9, a tired one goes
    // to 12, or to 13 near the puck.
    if (c.bits & kTired) teamingame[0].energy[o->rosterslot] = 1000;
    // The target position and the stored distance are kept in step. For rows with the target
    // behind, both are negative, so targetdistance acts as a signed value there.
    st.tz = static_cast<int32_t>(c.d);
    m.headingerror = static_cast<int16_t>(c.e);
    m.targetdistance = c.d;
    o->speed = c.v;
    return o;
  }
  // Calls one picker and returns its id without starting the animation. The second argument of the
  // two turn pickers is the side, 1 for right and 0 for left.
  static int32_t pick(Pick p, GameObject* o) {
    switch (p) {
      case Pick::Skate: return PASkateAnim(o);
      case Pick::Stop: return PAStopAnim(o);
      case Pick::HockeyStop: return PAHockeyStopAnim(o);
      case Pick::Turn: return PATurnAnim(o);
      case Pick::HardTurn: return PAHardTurnAnim(o);
      case Pick::SlowTurn: return PASlowTurnAnim(o);
      case Pick::Glide: return PAGlideAnim(o);
      case Pick::Backward: return PABackwardAnim(o);
      case Pick::TurnBackRight: return PATurnBackwardAnim(o, 1);
      case Pick::TurnBackLeft: return PATurnBackwardAnim(o, 0);
      case Pick::TurnFwdRight: return PATurnForwardAnim(o, 1);
      case Pick::BackwardTurn: return PABackwardTurnAnim(o);
      case Pick::BackToForward: return PABackwardToForwardAnim(o);
    }
    // Reached only for a value outside the enum. No row expects -1, so such a case fails instead
    // of passing by chance.
    return -1;
  }
};

// Runs for the rows of every suite instantiated below. Setup has to finish before the pick, which
// the nested call guarantees.
TEST_P(Pickers, RightHanded) {
  const PickCase& c = GetParam();
  EXPECT_EQ(pick(c.pick, setup(c, false)), c.right);
}

// Same row with only the handedness rating changed, so a difference between the two tests comes
// from that rating alone. Moves without a side expect the same id again.
TEST_P(Pickers, LeftHandedTakesTheOtherSide) {
  const PickCase& c = GetParam();
  EXPECT_EQ(pick(c.pick, setup(c, true)), c.lefty);
}

using W = Who;
using P = Pick;

// Several rows sit on either side of a speed limit. A human takes 271 at speed 30 and 316 at 31,
// but one already on 271 still keeps it at 36, so the choice has hysteresis and does not flicker
// around the limit.
INSTANTIATE_TEST_SUITE_P(
    Skate, Pickers,
    ::testing::Values(
        PickCase{"SkaterAfterStride8KeepsStyle1", W::Skater, P::Skate, 0, 20, 2000, 0, 8, 8, 8},
        PickCase{"SkaterAfterStride8FastTakes11", W::Skater, P::Skate, 0, 40, 2000, 0, 8, 11, 11},
        PickCase{"SkaterAfterStride13TakesStyle0", W::Skater, P::Skate, 0, 20, 2000, 0, 13, 14, 14},
        PickCase{"SkaterAfterStride9TakesStyle3", W::Skater, P::Skate, 0, 20, 2000, 0, 9, 9, 9},
        PickCase{"TiredAfterStride9", W::Skater, P::Skate, 0, 20, 2000, kTired, 9, 12, 12},
        PickCase{"TiredNearThePuck", W::Skater, P::Skate, 0, 20, 2000, kTired | kPuck, 9, 13, 13},
        PickCase{"Backward", W::Skater, P::Skate, 0, 20, 2000, kBack, 0, 61, 61},
        PickCase{"BackwardFast", W::Skater, P::Skate, 0, 36, 2000, kBack, 0, 62, 62},
        PickCase{"HeldStanding", W::Skater, P::Skate, 0, 0.5f, 2000, kHold, 0, 61, 61},
        PickCase{"HumanSlow", W::Human, P::Skate, 0, 30, 2000, 0, 0, 271, 271},
        PickCase{"HumanFastInTheOpen", W::Human, P::Skate, 0, 31, 2000, 0, 0, 316, 316},
        PickCase{"HumanOn271KeepsItTo36", W::Human, P::Skate, 0, 36, 2000, 0, 271, 271, 271},
        PickCase{"StoppedKeeps563", W::Skater, P::Skate, 0, 10, 2000, kStopped, 563, 563, 563},
        PickCase{"RefereeArmDown", W::Referee, P::Skate, 0, 10, 2000, 0, 0, 3337, 3337},
        PickCase{"RefereeArmUp", W::Referee, P::Skate, 0, 10, 2000, kSignal, 0, 3338, 3338},
        PickCase{"RefereeBackward", W::Referee, P::Skate, 0, 10, 2000, kBack | kSignal, 0, 3384, 3384},
        PickCase{"GoalieWhilePlayRuns", W::Goalie, P::Skate, 0, 10, 2000, 0, 0, 1299, 1299},
        PickCase{"HumanGoalie", W::HumanGoalie, P::Skate, 0, 10, 2000, 0, 0, 1553, 1553},
        PickCase{"TrophyBearer", W::Skater, P::Skate, 0, 10, 2000, kTrophy | kBearer, 0, 3073, 3073}),
    [](const auto& info) { return std::string(info.param.name); });

// Error, speed and distance are zero in all these rows, so the result depends only on who stops
// and on the bits. Near the puck, for example, a running stop is 270, and 275 once play is
// stopped.
INSTANTIATE_TEST_SUITE_P(
    Stop, Pickers,
    ::testing::Values(PickCase{"SlowApproach", W::Skater, P::Stop, 0, 0, 0, 0, 0, 2, 2},
                      PickCase{"Running", W::Skater, P::Stop, 0, 0, 0, kApproach, 0, 1, 1},
                      PickCase{"Backward", W::Skater, P::Stop, 0, 0, 0, kBack, 0, 52, 52},
                      PickCase{"HumanBackward", W::Human, P::Stop, 0, 0, 0, kBack, 0, 276, 276},
                      PickCase{"PuckRunning", W::Skater, P::Stop, 0, 0, 0, kPuck | kApproach, 0, 270, 270},
                      PickCase{"PuckStopped", W::Skater, P::Stop, 0, 0, 0, kPuck | kApproach | kStopped, 0, 275, 275},
                      PickCase{"RefereeRunning", W::Referee, P::Stop, 0, 0, 0, 0, 0, 3331, 3331},
                      PickCase{"RefereeRunningArmUp", W::Referee, P::Stop, 0, 0, 0, kSignal, 0, 3332, 3332},
                      PickCase{"RefereeStopped", W::Referee, P::Stop, 0, 0, 0, kStopped, 0, 3329, 3329},
                      PickCase{"RefereeSharp", W::Referee, P::Stop, 0, 0, 0, kSharpBit, 0, 3369, 3369},
                      PickCase{"TrophyOther", W::Skater, P::Stop, 0, 0, 0, kTrophy, 0, 3078, 3078}),
    [](const auto& info) { return std::string(info.param.name); });

// The size of the error picks the kind of stop and its sign picks the side. For a right-hander at
// speed 20, 0x1000 gives 17, 0x5000 gives 21 and 0x7000 gives 23, while speed 40 turns the first
// into 19.
INSTANTIATE_TEST_SUITE_P(
    HockeyStop, Pickers,
    ::testing::Values(PickCase{"Right", W::Skater, P::HockeyStop, 0x1000, 20, 1000, 0, 0, 17, 18},
                      PickCase{"Left", W::Skater, P::HockeyStop, -0x1000, 20, 1000, 0, 0, 18, 17},
                      PickCase{"Fast", W::Skater, P::HockeyStop, 0x1000, 40, 1000, 0, 0, 19, 20},
                      PickCase{"Wide", W::Skater, P::HockeyStop, 0x5000, 20, 1000, 0, 0, 21, 22},
                      PickCase{"Reverse", W::Skater, P::HockeyStop, 0x7000, 20, 1000, 0, 0, 23, 24},
                      PickCase{"Stopped", W::Skater, P::HockeyStop, 0x1000, 20, 1000, kStopped, 0, 550, 550},
                      PickCase{"Backward", W::Skater, P::HockeyStop, 0x1000, 20, 1000, kBack, 0, 55, 55},
                      PickCase{"BackwardTurning", W::Skater, P::HockeyStop, 0x3000, 20, 1000, kBack, 0, 56, 57},
                      PickCase{"Puck", W::Skater, P::HockeyStop, 0x1000, 20, 1000, kPuck, 0, 291, 292},
                      PickCase{"Referee", W::Referee, P::HockeyStop, 0x1000, 20, 1000, 0, 0, 3343, 3343},
                      PickCase{"RefereeLeftArmUp", W::Referee, P::HockeyStop, -0x1000, 20, 1000, kSignal, 0, 3346, 3346},
                      PickCase{"RefereeBackward", W::Referee, P::HockeyStop, 0x1000, 20, 1000, kBack, 0, 3375, 3375},
                      PickCase{"Goalie", W::Goalie, P::HockeyStop, 0x1000, 20, 1000, 0, 0, 1300, 1300},
                      PickCase{"HumanGoalie", W::HumanGoalie, P::HockeyStop, 0x1000, 20, 1000, 0, 0, 1554, 1554}),
    [](const auto& info) { return std::string(info.param.name); });

// A turn can be sharp by angle or by lack of room. 0x7000 is sharp at distance 1000, and 0x3000 is
// sharp at speed 20 with only 100 to go. The hard and slow turn pickers share this table.
INSTANTIATE_TEST_SUITE_P(
    Turn, Pickers,
    ::testing::Values(PickCase{"SharpRight", W::Skater, P::Turn, 0x7000, 20, 1000, 0, 0, 5, 6},
                      PickCase{"SharpLeft", W::Skater, P::Turn, -0x7000, 20, 1000, 0, 0, 6, 5},
                      PickCase{"GentleRight", W::Skater, P::Turn, 0x1000, 8, 1000, 0, 0, 15, 16},
                      PickCase{"GentleLeft", W::Skater, P::Turn, -0x1000, 8, 1000, 0, 0, 16, 15},
                      PickCase{"SharpAtSpeedNear", W::Skater, P::Turn, 0x3000, 20, 100, 0, 0, 5, 6},
                      PickCase{"BackwardSharp", W::Skater, P::Turn, 0x7000, 20, 1000, kBack, 0, 54, 53},
                      PickCase{"BackwardGentle", W::Skater, P::Turn, 0x1000, 8, 1000, kBack, 0, 63, 64},
                      PickCase{"PuckSharp", W::Skater, P::Turn, 0x7000, 20, 1000, kPuck, 0, 273, 274},
                      PickCase{"PuckGentle", W::Skater, P::Turn, 0x1000, 8, 1000, kPuck, 0, 296, 297},
                      PickCase{"StoppedWide", W::Skater, P::Turn, 0x3000, 10, 1000, kStopped, 0, 559, 560},
                      PickCase{"RefereeSharpArmUp", W::Referee, P::Turn, 0x7000, 20, 1000, kSignal, 0, 3334, 3334},
                      PickCase{"RefereeSharpLeft", W::Referee, P::Turn, -0x7000, 20, 1000, 0, 0, 3335, 3335},
                      PickCase{"RefereeGentle", W::Referee, P::Turn, 0x1000, 8, 1000, 0, 0, 3339, 3339},
                      PickCase{"RefereeBackwardSharp", W::Referee, P::Turn, 0x7000, 20, 1000, kBack, 0, 3371, 3371},
                      PickCase{"Goalie", W::Goalie, P::Turn, 0x1000, 8, 1000, 0, 0, 1302, 1303},
                      PickCase{"HumanGoalie", W::HumanGoalie, P::Turn, -0x1000, 8, 1000, 0, 0, 1559, 1558},
                      PickCase{"Hard", W::Skater, P::HardTurn, 0x7000, 30, 1000, 0, 0, 42, 43},
                      PickCase{"HardPuck", W::Skater, P::HardTurn, -0x7000, 30, 1000, kPuck, 0, 299, 298},
                      PickCase{"Slow", W::Skater, P::SlowTurn, 0x1000, 0, 100, 0, 0, 30, 31},
                      PickCase{"SlowWide", W::Skater, P::SlowTurn, 0x5000, 0, 100, 0, 0, 32, 33},
                      PickCase{"SlowReferee", W::Referee, P::SlowTurn, 0x5000, 0, 100, 0, 0, 3357, 3357}),
    [](const auto& info) { return std::string(info.param.name); });

// Without an error the glide has one centre animation for both hands, 25. An error adds a side
// and, when larger, a wider pair: 0x1000 gives 26 or 27, and -0x3000 gives 29 or 28.
INSTANTIATE_TEST_SUITE_P(
    Glide, Pickers,
    ::testing::Values(PickCase{"Straight", W::Skater, P::Glide, 0, 5, 1000, 0, 0, 25, 25},
                      PickCase{"Turning", W::Skater, P::Glide, 0x1000, 5, 1000, 0, 0, 26, 27},
                      PickCase{"Wide", W::Skater, P::Glide, -0x3000, 5, 1000, 0, 0, 29, 28},
                      PickCase{"Backward", W::Skater, P::Glide, 0, 5, 1000, kBack, 0, 58, 58},
                      PickCase{"BackwardTurning", W::Skater, P::Glide, 0x1000, 5, 1000, kBack, 0, 59, 60},
                      PickCase{"Puck", W::Skater, P::Glide, -0x1000, 5, 1000, kPuck, 0, 281, 280},
                      PickCase{"Referee", W::Referee, P::Glide, 0, 5, 1000, 0, 0, 3347, 3347},
                      PickCase{"RefereeBackwardArmUp", W::Referee, P::Glide, 0, 5, 1000, kBack | kSignal, 0, 3378, 3378},
                      PickCase{"Goalie", W::Goalie, P::Glide, 0, 5, 1000, 0, 0, 1298, 1298},
                      PickCase{"HumanGoalie", W::HumanGoalie, P::Glide, 0, 5, 1000, 0, 0, 1551, 1551}),
    [](const auto& info) { return std::string(info.param.name); });

// Backward moves: the target straight behind (d negative), ahead, or
// across.
INSTANTIATE_TEST_SUITE_P(
    Backward, Pickers,
    ::testing::Values(PickCase{"StraightBack", W::Skater, P::Backward, 0, 0, -500, kDesired, 0, 38, 38},
                      PickCase{"StraightBackHeld", W::Skater, P::Backward, 0, 0, -500, kHold, 0, 579, 579},
                      PickCase{"StraightBackSlow", W::Skater, P::Backward, 0, 0, -500, 0, 0, 577, 577},
                      PickCase{"RefereeTakesTheSkatersShuffle", W::Referee, P::Backward, 0, 0, -500, kHold, 0, 577, 577},
                      PickCase{"GoalieShufflesStraight", W::Goalie, P::Backward, 0, 0, -500, 0, 0, 1285, 1286},
                      PickCase{"ToBackwardRight", W::Skater, P::TurnBackRight, 0, 10, 500, 0, 0, 44, 45},
                      PickCase{"ToBackwardLeft", W::Skater, P::TurnBackLeft, 0, 10, 500, 0, 0, 45, 44},
                      PickCase{"ToBackwardReferee", W::Referee, P::TurnBackRight, 0, 10, 500, kSignal, 0, 3362, 3362},
                      PickCase{"ToForward", W::Skater, P::TurnFwdRight, 0, 10, 500, 0, 0, 46, 47},
                      PickCase{"ToForwardPuck", W::Skater, P::TurnFwdRight, 0, 10, 500, kPuck, 0, 288, 289},
                      PickCase{"ToForwardStopped", W::Skater, P::TurnFwdRight, 0, 10, 500, kStopped, 0, 561, 562},
                      PickCase{"BackwardTurnRight", W::Skater, P::BackwardTurn, 0x1000, 10, 500, 0, 0, 50, 51},
                      PickCase{"BackwardTurnLeft", W::Skater, P::BackwardTurn, -0x1000, 10, 500, 0, 0, 51, 50},
                      PickCase{"BackwardTurnSensePlus", W::Skater, P::BackwardTurn, 0x1000, 10, 500, kSense1, 0, 51, 50},
                      PickCase{"BackwardTurnSenseMinus", W::Skater, P::BackwardTurn, -0x1000, 10, 500, kSenseM1, 0, 50, 51},
                      PickCase{"BackToForwardSensePlus", W::Skater, P::BackToForward, 0, 10, 500, kSense1, 0, 48, 49},
                      PickCase{"BackToForwardSenseMinus", W::Skater, P::BackToForward, 0, 10, 500, kSenseM1, 0, 49, 48},
                      PickCase{"BackToForwardFree", W::Skater, P::BackToForward, 0, 10, 500, 0, 0, 48, 49},
                      PickCase{"BackToForwardPuck", W::Skater, P::BackToForward, 0, 10, 500, kPuck | kSense1, 0, 286, 287}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the choosers' root motion --------------------------------------------------------------

class Choosers : public MovementTest {
 protected:
  // The base set-up must run first, since placing the object and giving it an objective work on
  // the shared arrays the base fixture prepares.
  void SetUp() override {
    MovementTest::SetUp();
    o = &gameobjects[3];
    place(*o, 0.0f, 0.0f, 0);
    AISetObjective(o, 4);
  }
  // Fixed to index 3 to match the object chosen in SetUp. The tests also index objsteering and
  // animchaincells with 3, so a change of object has to touch them all.
  MotionRecord& m() { return objmotion[3]; }
  // Points into the global object array and is not owned. It is null until SetUp has run.
  GameObject* o = nullptr;
};

TEST_F(Choosers, AHockeyStopScalesToTheSpeedAndTurnsATenthOfTheErrorATick) {
  o->speed = 15.0f;
  m().targetdistance = 1000.0f;
  m().headingerror = 0x1000;
  // The object faces 0, so an error of 0x1000 and a target heading of 0x1000 describe the same
  // situation.
  m().headingtarget = 0x1000;
  PAStartHockeyStop(o);
  ASSERT_EQ(head(*o), 17);
  const float nominal = ANInfoNominalSpeed(17);
  // Makes sure the scale below really slows the animation. With a nominal speed of 15 or less it
  // would be 1 or more and the case would prove something else.
  ASSERT_GT(nominal, 15.0f);
  EXPECT_FLOAT_EQ(v(m().rootscale), 15.0f / nominal);
  EXPECT_FLOAT_EQ(v(m().timefactor), 15.0f / nominal * 0.75f);
  // Integer division drops the remainder: 4096 / 10 gives 409 a tick.
  EXPECT_EQ(v(m().turnpertick), 0x1000 / 10);
  EXPECT_EQ(v(m().targetdirection), 0x1000);
  EXPECT_EQ(v(m().motionkind), 4);
  EXPECT_FALSE(m().flags2 & kMotion2SharpTurn);
}

TEST_F(Choosers, ASharpHockeyStopSetsTheBitAndNoTurn) {
  o->speed = 15.0f;
  m().targetdistance = 1000.0f;
  // 24577 is 0x6001, just past 0x6000. At this size the animation is expected to do the turning
  // itself, so no turn per tick is added on top.
  m().headingerror = 24577;
  PAStartHockeyStop(o);
  EXPECT_TRUE(m().flags2 & kMotion2SharpTurn);
  EXPECT_EQ(v(m().turnpertick), 0);
}

TEST_F(Choosers, AStopWithoutNominalSpeedIsNeverDividedBy) {
  // The table is indexed by global index, not by animation id, hence the conversion. A zero here
  // would make speed / nominal infinite if it were used.
  AnimInfoTable[static_cast<size_t>(ANGlobalIndex(17))].nominalspeed = 0.0f;
  o->speed = 15.0f;
  m().targetdistance = 1000.0f;
  m().headingerror = 0x1000;
  PAStartHockeyStop(o);
  ASSERT_EQ(head(*o), 17);
  // Without a nominal speed the scale falls back to 1, and the time factor to 1 * 0.75. The ratio
  // distance likewise becomes the plain summed step.
  EXPECT_FLOAT_EQ(v(m().rootscale), 1.0f);
  EXPECT_FLOAT_EQ(v(m().timefactor), 0.75f);
  EXPECT_FLOAT_EQ(PAAnimRatioDistance(o), AnimInfoTable[static_cast<size_t>(ANGlobalIndex(17))].summedstep);
}

TEST_F(Choosers, NearOrSlowTheHockeyStopIsAStop) {
  // Speed 5 with 1000 still to go is the slow case: the call ends as motion kind 1, the plain
  // stop, instead of kind 4.
  o->speed = 5.0f;
  m().targetdistance = 1000.0f;
  PAStartHockeyStop(o);
  EXPECT_EQ(v(m().motionkind), 1);
}

TEST_F(Choosers, AHardTurnTakesTheExcessSpeedAsOffset) {
  o->speed = 35.0f;
  m().headingerror = 0x7000;
  PAStartHardTurn(o);
  ASSERT_EQ(head(*o), 42);
  // Above the animation's own speed, the surplus is carried as an offset and the root motion stays
  // unscaled. Below it the offset is zero and the root motion and the playback rate are both
  // scaled by speed / nominal.
  EXPECT_FLOAT_EQ(v(m().speedoffset), 35.0f - ANInfoNominalSpeed(42));
  EXPECT_FLOAT_EQ(v(m().rootscale), 1.0f);
  // Slower than the turn: no offset, slowed down to the speed.
  o->speed = 20.0f;
  // Turning the other way makes 43 the new head, so the values checked next must come from the
  // second call and not from the turn already playing.
  m().headingerror = -0x7000;
  PAStartHardTurn(o);
  ASSERT_EQ(head(*o), 43);
  EXPECT_FLOAT_EQ(v(m().speedoffset), 0.0f);
  EXPECT_FLOAT_EQ(v(m().rootscale), 20.0f / ANInfoNominalSpeed(43));
  EXPECT_FLOAT_EQ(v(m().timefactor), 20.0f / ANInfoNominalSpeed(43));
}

TEST_F(Choosers, ATurnCycleWithoutTurnGivesNoSharpTurnByDistance) {
  o->speed = 20.0f;
  m().targetdistance = 100.0f;
  m().headingerror = 0x3000;
  EXPECT_EQ(PATurnAnim(o), 5);
  // The entry for 16 is cleared although the gentle turn picked is 15: the distance test reads the
  // turn of 16. With no turn per cycle there is no turning distance to compare, so 0x3000 at
  // distance 100 falls back from sharp to gentle.
  AnimInfoTable[static_cast<size_t>(ANGlobalIndex(16))].summedturn = 0;
  EXPECT_EQ(PATurnAnim(o), 15);
}

TEST_F(Choosers, ASmallSlowTurnIsAbsorbedIntoTheHeading) {
  // Small enough to skip an animation: the facing goes straight from 0 to 600 and the head stays
  // on 1. An error of 4096 further down starts the turn at half rate.
  m().headingerror = 600;
  PAPlayAnim(o, 1, kAnimLoop, 1.0f, 0, 0, 1);
  PAStartSlowTurn(o);
  EXPECT_EQ(v(o->facing), 600);
  EXPECT_EQ(head(*o), 1);
  m().headingerror = 0x1000;
  PAStartSlowTurn(o);
  EXPECT_EQ(head(*o), 30);
  EXPECT_FLOAT_EQ(v(m().timefactor), 0.5f);
}

TEST_F(Choosers, AGlideGlidesAlongTheHeadingAndTurnsToTheTarget) {
  o->speed = 6.0f;
  o->facing = 0x0100;
  // Heading and target coincide, so the turn checked at the end comes only from the animation's
  // own rotation.
  m().headingerror = 0;
  m().headingtarget = 0x0100;
  PAStartGlide(o);
  ASSERT_EQ(head(*o), 25);
  EXPECT_FLOAT_EQ(v(m().speedoffset), 6.0f);
  EXPECT_EQ(v(m().glideheading), 0x0100);
  EXPECT_FALSE(m().flags4 & kMotion4OffsetAdds);
  EXPECT_FLOAT_EQ(v(m().rootscale), 1.5f);
  EXPECT_EQ(ANState(animchaincells[3])->frame, 2);
  // Read as signed 16-bit so that a turn to the other side comes out negative.
  const int32_t turn = static_cast<int16_t>(AnimInfoTable[static_cast<size_t>(ANGlobalIndex(25))].summedturn);
  // Target heading minus the animation's turn minus the facing, spread over ten ticks. As target
  // and facing cancel out, this is -turn / 10: an animation turning by 50 would be countered with
  // -5 a tick.
  EXPECT_EQ(v(m().turnpertick), static_cast<int16_t>((0x0100 - turn - 0x0100) / 10));
}

TEST_F(Choosers, AGlideAtSkatingSpeedSkatesOn) {
  // Speed 6 still glides in the test before. At 10 the same call starts a stride instead (motion
  // kind 2) and lifts the speed to 12.2.
  o->speed = 10.0f;
  PAStartGlide(o);
  EXPECT_FLOAT_EQ(v(o->speed), 12.2f);
  EXPECT_EQ(v(m().motionkind), 2);
}

TEST_F(Choosers, StridesWhilePlayIsStoppedDrawATimeFactor) {
  matchstate.playflags |= kPlayStopped;
  // Kept so that the generator can be rewound after the call and the draw repeated. The time
  // factor must stay the first number drawn in PAStartSkate, or the replayed value no longer
  // matches.
  const uint32_t seed = matchstate.randomstate;
  PAStartSkate(o);
  const int32_t id = head(*o);
  ASSERT_TRUE(id == 563 || id == 564);
  matchstate.randomstate = seed;
  // A draw of 20 gives (80 + 20) * 0.01, that is 1.0.
  const float expected = static_cast<float>(80 + GMRandom(40)) * 0.01f;
  EXPECT_FLOAT_EQ(v(m().timefactor), expected);
  EXPECT_FALSE(ANState(animchaincells[3])->flags & kAnimLoop);
}

TEST_F(Choosers, AStrideFollowsThePhaseOfTheStrideBefore) {
  PAPlayAnim(o, 8, kAnimLoop, 1.0f, 9, 0, 1);  // phase 0x8000
  o->speed = 40.0f;
  PAStartSkate(o);
  ASSERT_EQ(head(*o), 11);
  // The new stride starts at the frame of 11 that has the same phase as frame 9 of stride 8, not
  // at its first frame, so the legs carry on through the change.
  EXPECT_EQ(ANState(animchaincells[3])->frame, PAFramePhase(11, 0x8000, 1));
}

TEST_F(Choosers, TheTurnToBackwardIsBusyAndHolds) {
  m().headingerror = 0x4000;
  PAStartTurnBackward(o, 1);
  EXPECT_EQ(head(*o), 44);
  EXPECT_TRUE(o->flags1 & kObjBusy);
  EXPECT_TRUE(objsteering[3].flags28 & kSteerHold);
  EXPECT_TRUE(objsteering[3].flags33 & kSteerBackward);
  EXPECT_TRUE(m().flags3 & kMotion3NoLook);
  // The error is spread over twenty ticks here, not ten: 16384 / 20 gives 819.
  EXPECT_EQ(v(m().turnpertick), 0x4000 / 20);
  // Runs on the state left by the first turn, so the cleared flags below show that going forward
  // undoes what going backward set.
  PAStartTurnForward(o, 0);
  EXPECT_EQ(head(*o), 47);
  EXPECT_FALSE(objsteering[3].flags28 & kSteerHold);
  EXPECT_FALSE(objsteering[3].flags33 & kSteerBackward);
}

TEST_F(Choosers, TheHeadAlreadyPlayingIsKept) {
  // Started at frame 4 without looping. An error of 0x5000 picks this same stop, 21, so the
  // chooser finds its choice already playing.
  PAPlayAnim(o, 21, 0, 1.0f, 4, 0, 1);
  objmotion[3].headingerror = 0x5000;
  o->speed = 20.0f;
  m().targetdistance = 1000.0f;
  const ANIMSTAT* before = ANState(animchaincells[3]);
  PAStartHockeyStop(o);
  // The same state object with its frame unchanged shows that the animation was not restarted,
  // which would make it jump back.
  EXPECT_EQ(ANState(animchaincells[3]), before);
  EXPECT_EQ(before->frame, 4);
}

TEST_F(Choosers, ChooseLocomotionByState) {
  // States 6 and 11 return 0, meaning nothing was chosen, while state 1 returns 1 and starts the
  // stop.
  m().movementstate = 6;
  EXPECT_EQ(PAChooseLocomotion(o), 0);
  m().movementstate = 11;
  EXPECT_EQ(PAChooseLocomotion(o), 0);
  m().movementstate = 1;
  EXPECT_EQ(PAChooseLocomotion(o), 1);
  EXPECT_EQ(v(m().motionkind), 1);
  // A forced idle object off objective 14 keeps what it plays.
  m().movementstate = 0;
  m().flags3 |= kMotion3ForcedIdle;
  EXPECT_EQ(PAChooseLocomotion(o), 0);
}

TEST_F(Choosers, TheGlideReachAndTheTurnToBackwardOnTheTurnSide) {
  m().headingerror = 0;
  const AnimDesc* d = ANDescriptor(25);
  ASSERT_NE(d, nullptr);
  // The speed is added once per frame on top of the animation's own step: 20 frames at speed 5
  // with a summed step of 30 would reach 130.
  EXPECT_FLOAT_EQ(PAGlideReach(o, 5.0f),
                  static_cast<float>(d->frames) * 5.0f + AnimInfoTable[static_cast<size_t>(ANGlobalIndex(25))].summedstep);
  // The steering heading lies to his left: the left turn (45).
  o->ifacing = 0;
  objsteering[3].headingtarget = -0x2000;
  PAStartTurnBackwardSide(o);
  EXPECT_EQ(head(*o), 45);
}

// ---- the steering harness ------------------------------------------------------------------------

class Harness : public MovementTest {
 protected:
  // Places the skater, then sets the objective, then runs the whole script. Positions are
  // collected only if a vector is passed. Neither the random state nor the clock is reset here, so
  // a caller that wants a repeat must do it.
  std::vector<SkateLegResult> run(std::vector<float>* positions = nullptr) {
    GameObject* s = SkateTestPlace();
    AISetObjective(s, kObjNearest);
    return SkateTestRun(s, SkateTestScript(), positions);
  }
  // Tells whether a motion kind occurred at some point in the leg, regardless of when or how
  // often.
  static bool has(const SkateLegResult& r, int32_t kind) {
    return std::find(r.kinds.begin(), r.kinds.end(), kind) != r.kinds.end();
  }
};

TEST_F(Harness, EveryTargetIsReachedInItsBudgetWithinTheSpeedCaps) {
  const std::vector<SkateLegResult> results = run();
  // Without this check an empty result would skip the loop and pass.
  ASSERT_EQ(results.size(), SkateTestScript().size());
  for (const SkateLegResult& r : results) {
    EXPECT_TRUE(r.reached) << r.name << "\n" << SkateTestReport(results);
    EXPECT_TRUE(r.finite) << r.name;
    // The small margin absorbs float rounding at the cap.
    EXPECT_LE(r.topspeed, r.speedcap + 1e-3f) << r.name;
  }
}

TEST_F(Harness, EachLegGoesThroughTheMotionsOfItsKind) {
  const std::vector<SkateLegResult> r = run();
  // The legs are addressed by position below, so this has to stop the test before indexing.
  // Reordering the script means reordering these checks.
  ASSERT_EQ(r.size(), 5u);
  const std::string report = SkateTestReport(r);
  EXPECT_TRUE(has(r[0], 2)) << report;                    // skates up the ice
  EXPECT_TRUE(has(r[1], 3) || has(r[1], 4)) << report;    // turns or stops to come back
  // Takes the last kind recorded, so the leg needs at least one entry.
  EXPECT_EQ(r[2].kinds.back(), 1) << report;              // ends standing
  EXPECT_TRUE(has(r[2], 4) || has(r[2], 5) || has(r[2], 1)) << report;
  EXPECT_GT(r[3].backwardticks, 0) << report;              // the retreat skated backward
  EXPECT_TRUE(has(r[4], 9)) << report;                    // glides off from a stand
}

TEST_F(Harness, TheSameRunTwiceGivesTheSamePositions) {
  std::vector<float> first, second;
  const uint32_t seed = matchstate.randomstate;
  run(&first);
  // Random state and clock both feed the run, so both go back to their starting values before the
  // second one.
  matchstate.randomstate = seed;
  ANSetClock(0);
  run(&second);
  // Two empty vectors would compare equal, so the run must have recorded something.
  ASSERT_FALSE(first.empty());
  // Compares the floats exactly, without tolerance: the run has to be deterministic, not merely
  // close.
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace animfx
