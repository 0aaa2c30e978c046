// The goalie's shuffle and stance pickers: the shuffle by move angle, mirror
// and speed at and around its two angle limits; the stance for each
// situation; the transition into it; and, on the generated banks, that every
// id the pickers give is an animation of the kind its role needs.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/goaliemove.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "match/matchparts.h"
#include "match/rules.h"
#include "movement_fixture.h"

namespace animfx {
namespace {

// The angle is passed as 32 bits, so that a row can hold a value outside the 16-bit range.
struct ShuffleCase {
  const char* name;
  int32_t moveangle;
  bool mirrored;
  float speed;
  int32_t want;
};

class ShuffleChoice : public ::testing::TestWithParam<ShuffleCase> {};

TEST_P(ShuffleChoice, PicksTheShuffle) {
  const ShuffleCase& c = GetParam();
  EXPECT_EQ(GKShuffleChoice(c.moveangle, c.mirrored, c.speed), c.want);
}

// Below 9102, about 50 degrees, he shuffles forward with 1285 or 1286. From 9102 to 23665, about
// 130 degrees, speed decides: up to 15 gives 1281 or 1282, above it 1283 or 1284. Beyond that come
// 1287 and 1288. The higher id of a pair is for angles above zero, so 0 gives 1285, and mirroring
// swaps the pair. The last row, 65536 - 9102, wraps to -9102 and gives 1281.
INSTANTIATE_TEST_SUITE_P(
    Goalie, ShuffleChoice,
    ::testing::Values(ShuffleCase{"StraightAhead", 0, false, 0.0f, 1285},
                      ShuffleCase{"StraightAheadMirrored", 0, true, 0.0f, 1286},
                      ShuffleCase{"JustInsideForwardRight", 9101, false, 30.0f, 1286},
                      ShuffleCase{"JustInsideForwardLeft", -9101, false, 30.0f, 1285},
                      ShuffleCase{"ForwardLimitTakesSpeedRuleSlow", 9102, false, 10.0f, 1282},
                      ShuffleCase{"ForwardLimitMirroredSlow", 9102, true, 10.0f, 1281},
                      ShuffleCase{"NegativeForwardLimitSlow", -9102, false, 10.0f, 1281},
                      ShuffleCase{"SpeedFifteenIsStillSlow", 9102, false, 15.0f, 1282},
                      ShuffleCase{"AboveFifteenIsFast", 9102, false, 15.5f, 1284},
                      ShuffleCase{"FastLeft", -9102, false, 20.0f, 1283},
                      ShuffleCase{"FastMirrored", 16384, true, 20.0f, 1283},
                      ShuffleCase{"BackLimitTakesSpeedRuleFast", 23665, false, 20.0f, 1284},
                      ShuffleCase{"BackLimitTakesSpeedRuleSlow", 23665, false, 5.0f, 1282},
                      ShuffleCase{"JustBeyondBackLimit", 23666, false, 5.0f, 1288},
                      ShuffleCase{"JustBeyondBackLimitLeft", -23666, false, 5.0f, 1287},
                      ShuffleCase{"JustBeyondBackLimitMirrored", 23666, true, 5.0f, 1287},
                      ShuffleCase{"StraightBack", -32768, false, 5.0f, 1287},
                      ShuffleCase{"AngleWrapsToSixteenBits", 65536 - 9102, false, 10.0f, 1281}),
    [](const auto& info) { return std::string(info.param.name); });

// The goalie defending the goal at -4272, standing in his crease in live
// play with the puck loose in his half: the plain stance 1294.
GKStanceSituation crease() {
  // The rows start from the struct's defaults and set only what the plain stance needs.
  GKStanceSituation s;
  s.defendsminusz = true;
  s.x = 0.0f;
  s.z = -4200.0f;
  s.puckloose = true;
  s.puckz = -3000.0f;
  // This agrees with the two z values, -3000 and -4200. It is also above 864, the farthest puck
  // distance at which a save stance is kept.
  s.puckdistance = 1200.0f;
  s.current = 1294;
  // At 200 a save stance is not kept, so a row that wants one kept has to lower this.
  s.targetdistance = 200.0f;
  return s;
}

// The last field says whether the choice must ask its caller to drop the request to play the puck.
struct StanceCase {
  const char* name;
  GKStanceSituation s;
  int32_t want;
  bool clearsplaypuck;
};

// A row is the crease situation with a few fields changed, so that its lambda shows just what
// matters for the case.
template <typename F>
GKStanceSituation with(F change) {
  GKStanceSituation s = crease();
  change(s);
  return s;
}

class StanceChoice : public ::testing::TestWithParam<StanceCase> {};

TEST_P(StanceChoice, PicksTheStance) {
  const StanceCase& c = GetParam();
  // The flag starts as the opposite of what is wanted. The choice must therefore write it in both
  // cases, and leaving it alone fails the row.
  bool clear = !c.clearsplaypuck;
  EXPECT_EQ(GKStanceChoice(c.s, &clear), c.want);
  EXPECT_EQ(clear, c.clearsplaypuck);
}

// The flag is optional: a caller that does not need it may pass null and still gets the stance.
TEST(StanceChoiceNoOut, AcceptsANullClearFlag) { EXPECT_EQ(GKStanceChoice(crease(), nullptr), 1294); }

using S = GKStanceSituation;

// Rows combine conditions to fix their order: a face-off set-up wins over carrying the puck. A
// save stance is still kept at target distance 87, move angle 8191, the puck on the line at -4272
// and 864 away. A post stance needs x between 120 and 168, both excluded, and less than 28 to the
// goal line: -4262 is 10 away and passes, -4244 is 28 away and fails. The left post gives 1292,
// and either mirroring or defending the other end turns that into 1293.
INSTANTIATE_TEST_SUITE_P(
    Goalie, StanceChoice,
    ::testing::Values(
        StanceCase{"InTheCrease", crease(), 1294, true},
        StanceCase{"FaceoffSetUpBeatsAll", with([](S& s) { s.faceoffsetup = true, s.carries = true; }), 1295, false},
        StanceCase{"CarriesWithoutHolding", with([](S& s) { s.carries = true; }), 1556, false},
        StanceCase{"HoldingFallsThrough",
                   with([](S& s) { s.carries = s.holds = s.owncarries = true, s.puckloose = false; }), 1295, true},
        StanceCase{"DeadAndFast", with([](S& s) { s.playdead = true, s.speed = 12.5f; }), 1557, false},
        StanceCase{"DeadAtTwelveIsNotFast", with([](S& s) { s.playdead = true, s.speed = 12.0f; }), 1291, false},
        StanceCase{"DeadAfterButterfly", with([](S& s) { s.playdead = true, s.current = 2064; }), 2065, false},
        StanceCase{"PlayingThePuckGoesOn", with([](S& s) { s.current = 2314; }), 2314, false},
        StanceCase{"PlayingThePuckEndsOutOfNet", with([](S& s) { s.current = 2314, s.outofnet = true; }), 1294, true},
        StanceCase{"PlayingThePuckEndsWhenCarried", with([](S& s) { s.current = 2314, s.puckloose = false; }), 1294,
                   true},
        StanceCase{"PuckInTheOtherHalf", with([](S& s) { s.puckinotherhalf = true; }), 1295, true},
        StanceCase{"OwnSideCarries", with([](S& s) { s.owncarries = true, s.puckloose = false; }), 1295, true},
        StanceCase{"SaveStanceKept",
                   with([](S& s) { s.current = 1807, s.targetdistance = 87.0f, s.moveangle = 8191, s.puckz = -4272.0f,
                                   s.puckdistance = 864.0f; }),
                   1807, true},
        StanceCase{"SaveStanceEndsAtDistance88", with([](S& s) { s.current = 2058, s.targetdistance = 88.0f; }),
                   1294, true},
        StanceCase{"SaveStanceEndsWhenMovingSideways",
                   with([](S& s) { s.current = 2064, s.targetdistance = 0.0f, s.moveangle = -8192,
                                   s.puckdistance = 100.0f; }),
                   1294, true},
        StanceCase{"SaveStanceEndsWithPuckBehindLine",
                   with([](S& s) { s.current = 1795, s.targetdistance = 0.0f, s.puckz = -4273.0f,
                                   s.puckdistance = 100.0f; }),
                   1294, true},
        StanceCase{"SaveStanceEndsWithPuckFar",
                   with([](S& s) { s.current = 1796, s.targetdistance = 0.0f, s.puckdistance = 865.0f; }), 1294,
                   true},
        StanceCase{"LeftPost", with([](S& s) { s.x = -150.0f, s.z = -4262.0f; }), 1292, true},
        StanceCase{"RightPost", with([](S& s) { s.x = 150.0f, s.z = -4262.0f; }), 1293, true},
        StanceCase{"LeftPostMirrored", with([](S& s) { s.x = -150.0f, s.z = -4262.0f, s.mirrored = true; }), 1293,
                   true},
        StanceCase{"LeftPostOtherEnd",
                   with([](S& s) { s.defendsminusz = false, s.x = -150.0f, s.z = 4262.0f, s.puckz = 3000.0f; }), 1293,
                   true},
        StanceCase{"PostNeedsXAbove120", with([](S& s) { s.x = 120.0f, s.z = -4262.0f; }), 1294, true},
        StanceCase{"PostNeedsXBelow168", with([](S& s) { s.x = 168.0f, s.z = -4262.0f; }), 1294, true},
        StanceCase{"PostNeedsLineWithin28", with([](S& s) { s.x = 150.0f, s.z = -4244.0f; }), 1294, true},
        StanceCase{"BeyondHisGoalLine", with([](S& s) { s.z = -4273.0f; }), 1557, false},
        StanceCase{"OutOfHisCrease", with([](S& s) { s.x = 0.0f, s.z = -3400.0f; }), 1557, false},
        StanceCase{"OutOfHisCreaseHurrying", with([](S& s) { s.z = -3400.0f, s.hurry = true; }), 1295, false},
        StanceCase{"AtTheOtherGoal", with([](S& s) { s.z = 4200.0f; }), 1557, false},
        StanceCase{"OnTheBench", with([](S& s) { s.bench = true; }), 1557, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The row lists the scripted draws and the limits that must be asked for, so it checks the number
// and order of the draws as well as the id.
struct IdleCase {
  const char* name;
  bool holds;
  float speed, x, z;
  std::vector<int32_t> draws;
  int32_t want;
  std::vector<int32_t> asked;
};

class IdleChoice : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleChoice, PicksTheAmbient) {
  const IdleCase& c = GetParam();
  Script script{c.draws, {}, 0};
  // The 0 and false are the move angle and the mirror flag. That is why a goalie who is too fast
  // for an ambient gets shuffle 1285, as for straight ahead.
  EXPECT_EQ(GKIdleChoiceFor(c.holds, c.speed, 0, false, c.x, c.z, std::ref(script)), c.want);
  EXPECT_EQ(script.asked, c.asked);
}

// Holding the puck comes first, even at speed 9, and adds a draw of 4 to 2561. Otherwise a speed
// above 5 shuffles without a draw. On the goal line, with x within 32 and z strictly between 4176
// and 4224 at either end, a draw below 30 picks one of three goal-line ambients. A draw of 30
// falls through to the general draw of 7, which is also the only draw off the line.
INSTANTIATE_TEST_SUITE_P(
    Goalie, IdleChoice,
    ::testing::Values(IdleCase{"HoldingFirst", true, 0.0f, 0.0f, -4200.0f, {0}, 2561, {4}},
                      IdleCase{"HoldingLast", true, 9.0f, 0.0f, -4200.0f, {3}, 2564, {4}},
                      IdleCase{"MovingShuffles", false, 5.5f, 0.0f, -4200.0f, {}, 1285, {}},
                      IdleCase{"SpeedFiveStillIdles", false, 5.0f, 200.0f, -4000.0f, {6}, 2565, {7}},
                      IdleCase{"GoalLineFirst", false, 0.0f, 31.0f, -4200.0f, {29, 0}, 2568, {100, 3}},
                      IdleCase{"GoalLineLast", false, 0.0f, -31.0f, 4200.0f, {0, 2}, 2571, {100, 3}},
                      IdleCase{"GoalLineMissed", false, 0.0f, 0.0f, -4200.0f, {30, 1}, 2567, {100, 7}},
                      IdleCase{"XOf32IsOffTheLine", false, 0.0f, 32.0f, -4200.0f, {2}, 2572, {7}},
                      IdleCase{"Z4176IsOffTheLine", false, 0.0f, 0.0f, -4176.0f, {3}, 2573, {7}},
                      IdleCase{"Z4224IsOffTheLine", false, 0.0f, 0.0f, 4224.0f, {4}, 2569, {7}}),
    [](const auto& info) { return std::string(info.param.name); });

// The loop goes through every value of the first draw, so the count is exact and not a matter of
// luck. A second draw of 1 gives 2567 from the general list, which is not among the three ids
// counted.
TEST(IdleChoiceOnTheLine, PicksAGoalLineAmbientThirtyTimesInAHundred) {
  int goalline = 0;
  for (int32_t d = 0; d < 100; ++d) {
    Script script{{d, 1}, {}, 0};
    const int32_t id = GKIdleChoiceFor(false, 0.0f, 0, false, 0.0f, -4200.0f, std::ref(script));
    if (id == 2568 || id == 2574 || id == 2571) ++goalline;
  }
  EXPECT_EQ(goalline, 30);
}

// Periods count from 0, so 2 is the third period and 3 is overtime. The scores are the goalie's
// own side first.
struct ReactionCase {
  const char* name;
  int32_t period, own, other, chance;
};

class GoalReactionChance : public ::testing::TestWithParam<ReactionCase> {};

TEST_P(GoalReactionChance, IsTheTablesChance) {
  const ReactionCase& c = GetParam();
  EXPECT_EQ(GKGoalReactionChance(c.period, c.own, c.other), c.chance);
}

// With exactly one goal of his own the period decides from the second period on: 50, 75, then 100,
// so 1 to 9 in overtime still gives 100. In the first period and for other scores the difference
// decides: level gives 100, one behind 125, two behind 75, three behind 50 and four behind 25. One
// ahead gives 75.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalReactionChance,
    ::testing::Values(ReactionCase{"OneGoalFirstPeriodByDifference", 0, 1, 0, 75},
                      ReactionCase{"OneGoalSecondPeriod", 1, 1, 4, 50},
                      ReactionCase{"OneGoalThirdPeriod", 2, 1, 0, 75},
                      ReactionCase{"OneGoalOvertime", 3, 1, 9, 100},
                      ReactionCase{"JustBehind", 1, 0, 1, 125},
                      ReactionCase{"Level", 1, 2, 2, 100},
                      ReactionCase{"TwoBehind", 1, 0, 3, 75},
                      ReactionCase{"ThreeBehind", 1, 0, 4, 50},
                      ReactionCase{"FourBehind", 1, 0, 5, 25},
                      ReactionCase{"FarAhead", 1, 5, 0, 25}),
    [](const auto& info) { return std::string(info.param.name); });

// The side is five goals behind, where the difference alone would make a reaction unlikely. The
// one-goal rule gives at least the highest draw, 99, so even that reacts. The second draw, 4,
// picks 2586.
TEST(GoalReaction, OneGoalFromPeriodThreeAlwaysReacts) {
  for (int32_t period : {3, 4}) {
    for (int32_t d = 0; d < 100; ++d) {
      Script script{{d, 4}, {}, 0};
      EXPECT_EQ(GKGoalReactionFor(period, 1, 6, std::ref(script)), 2586) << period << " " << d;
    }
  }
}

// The chance at 0 to 5 is 25. A draw of 25 still reacts and 26 does not. The second draw, which
// picks one of five animations, is taken only after the first has passed.
TEST(GoalReaction, ReactsWhenTheDrawIsAtMostTheChance) {
  Script at{{25, 0}, {}, 0};
  EXPECT_EQ(GKGoalReactionFor(1, 0, 5, std::ref(at)), 2581);
  EXPECT_EQ(at.asked, (std::vector<int32_t>{100, 5}));
  Script above{{26, 0}, {}, 0};
  EXPECT_EQ(GKGoalReactionFor(1, 0, 5, std::ref(above)), 0);
  EXPECT_EQ(above.asked, (std::vector<int32_t>{100}));
}

// The wanted value is the animation to play between the two, or 0 when the stance can start
// directly. The roll counts only when leaving 1291.
struct TransitionCase {
  const char* name;
  int32_t current, stance;
  bool shootout;
  int32_t roll, want;
};

class StanceTransition : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(StanceTransition, LeadsIntoTheStance) {
  const TransitionCase& c = GetParam();
  EXPECT_EQ(GKStanceTransition(c.current, c.stance, c.shootout, c.roll), c.want);
}

// Leaving 1291 gives 2575 plus the roll, except in a shootout, where a roll of 2 still gives 2575.
// From some others the target matters as well: 2064 goes by 2062 to the dead butterfly 2065 but by
// 2059 to 1294. Stance 1295 needs nothing in between.
INSTANTIATE_TEST_SUITE_P(
    Goalie, StanceTransition,
    ::testing::Values(TransitionCase{"FromDeadStanceFirst", 1291, 1291, false, 0, 2575},
                      TransitionCase{"FromDeadStanceSecond", 1291, 1291, false, 1, 2576},
                      TransitionCase{"FromDeadStanceThird", 1291, 1294, false, 2, 2577},
                      TransitionCase{"FromDeadStanceInShootout", 1291, 1291, true, 2, 2575},
                      TransitionCase{"CreaseToDead", 1294, 1291, false, 0, 2578},
                      TransitionCase{"CreaseStays", 1294, 1294, false, 0, 0},
                      TransitionCase{"Save1807", 1807, 1294, false, 0, 1793},
                      TransitionCase{"Save1808", 1808, 1294, false, 0, 1794},
                      TransitionCase{"ButterflyToDead", 2064, 2065, false, 0, 2062},
                      TransitionCase{"ButterflyUp", 2064, 1294, false, 0, 2059},
                      TransitionCase{"DeadButterflyUp", 2065, 1291, false, 0, 2063},
                      TransitionCase{"Action2313", 2313, 1294, false, 0, 2312},
                      TransitionCase{"PlayingThePuck", 2314, 1294, false, 0, 2587},
                      TransitionCase{"Ambient2585", 2585, 1294, false, 0, 2579},
                      TransitionCase{"OtherStance", 1295, 1294, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// On the generated banks: each pick is an animation of its role's kind, and
// the goalie's object-level picker reads his move angle, mirror and speed.
class GoalieBanks : public MovementTest {};

// The pickers return bare ids, so this ties them to the banks: shuffles must be of kind 50 and
// plain stances of kind 51. For the other ids it is enough that an animation exists.
TEST_F(GoalieBanks, ShufflesAndStancesHaveTheirKinds) {
  for (int32_t id = 1281; id <= 1288; ++id) EXPECT_EQ(movement::kindof(id), 50) << id;
  // The stances the choice gives are plain (1289 and 1290 are save stances).
  for (int32_t id = 1291; id <= 1295; ++id) EXPECT_EQ(movement::kindof(id), 51) << id;
  for (int32_t id : {1556, 1557}) EXPECT_NE(ANInfo(id), nullptr) << id;
  for (int32_t id : {2575, 2576, 2577, 2578, 1793, 1794, 2062, 2059, 2063, 2312, 2587, 2579})
    EXPECT_NE(ANInfo(id), nullptr) << id;
}

TEST_F(GoalieBanks, MoveAnimReadsTheGoaliesMotion) {
  GameObject& g = gameobjects[0];
  // Without this the backward picker below could be tested on a skater and fail for a reason that
  // has nothing to do with the shuffle.
  ASSERT_TRUE(movement::isgoalie(&g));
  // 20000 lies between the angle limits 9102 and 23665, so speed decides: 20 is above 15 and gives
  // the fast 1284.
  objmotion[0].moveerror = 20000;
  g.speed = 20.0f;
  EXPECT_EQ(GKMoveAnim(&g), 1284);
  EXPECT_EQ(PABackwardAnim(&g), 1284);
  g.ratings[14] = 1;  // left-handed: his animations play mirrored
  EXPECT_EQ(GKMoveAnim(&g), 1283);
  g.speed = 3.0f;
  EXPECT_EQ(GKMoveAnim(&g), 1281);
  // -30000 is beyond the back limit, where speed no longer counts. Its left shuffle is 1287, and
  // mirroring, still on from above, makes it 1288.
  objmotion[0].moveerror = -30000;
  EXPECT_EQ(PABackwardAnim(&g), 1288);
}

// The goalie of the -z end in his crease, playing the crease stance, the
// puck loose out front.
class GoalieStance : public MovementTest {
 protected:
  GameObject& g = gameobjects[0];
  void SetUp() override {
    MovementTest::SetUp();
    g.flags1 |= kObjDefendsMinusZ;
    place(g, 0.0f, -4200.0f, 0);
    // The keeper leaves the stance to its caller above a speed of 5, so he has to stand still for
    // the branches below.
    g.speed = 0.0f;
    PAPlayAnim(&g, 1294, kAnimLoop, 1.0f, 0, 0, 1);
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = -1;
    puck.x = 0.0f;
    puck.z = -3000.0f;
    matchstate.playflags = 0;
    // Zero already means a shootout is on, as a test below uses it, so -1 is needed for ordinary
    // play.
    matchstate.shootoutcounter = -1;
    matchstate.penshotlive = 0;
    matchstate.icingstate = 0;
    matchstate.stoppagetype = 0;
    // This also zeroes the stance timer, so an ambient is already due unless a test moves the
    // timer ahead.
    std::memset(matchstate.goaliestate, 0, sizeof matchstate.goaliestate);
  }
  uint8_t* state() { return GKStateOf(g); }
};

TEST_F(GoalieStance, AWhistleStartsTheStepDown) {
  matchstate.playflags |= kPlayStopped;
  // Dead play asks for stance 1291, and the way there from 1294 is 2578. The call starts that
  // transition itself and also returns its id, leaving him free.
  EXPECT_EQ(GKStanceAnim(&g), 2578);
  EXPECT_EQ(movement::headid(&g), 2578);
  EXPECT_FALSE(movement::busy(&g));
}

// The stop animation's choice starts the step-down itself: the stop leaves
// it running as started (no loop), so that it ends and leads into the dead
// stance instead of holding the goalie in it for good.
TEST_F(GoalieStance, AWhistleStopLeavesTheStepDownToEnd) {
  matchstate.playflags |= kPlayStopped;
  // No countdown is left running, so the stop is free to choose a new animation.
  g.countdown = 0;
  PAStop(&g);
  // The head is read from the chain directly, because the flags it was started with matter here
  // and not only its id.
  const ANIMSTAT* head = ANState(animchaincells[0]);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->animid, 2578);
  EXPECT_EQ(head->flags & kAnimLoop, 0) << "the step-down was started again as a loop";
  EXPECT_EQ(head->flags & kAnimCallEveryFrame, 0);
}

TEST_F(GoalieStance, AtThePostTheCallerStartsThePostStance) {
  // He stands 10 from the goal line and 150 to the left, which is the left post. No transition
  // leads there from 1294, so the picker only returns 1292 and leaves the old stance running.
  place(g, -150.0f, -4262.0f, 0);
  GKStateOf(g)[kGoalieFlags0] = 0x02;  // play-the-puck request
  EXPECT_EQ(GKStanceAnim(&g), 1292);
  EXPECT_EQ(movement::headid(&g), 1294);
  // The request to play the puck is dropped as part of choosing this stance.
  EXPECT_EQ(GKStateOf(g)[kGoalieFlags0], 0);
  // The stop makes the same choice and then starts it, which is the caller's share of the work.
  PAStop(&g);
  EXPECT_EQ(movement::headid(&g), 1292);
}

TEST_F(GoalieStance, FaceoffSetUpGivesTheReadyStance) {
  // Both flags are set, to show that the pending face-off wins over the dead stance that stopped
  // play alone would give.
  matchstate.playflags |= kPlayStopped | kPlayFaceoffPending;
  EXPECT_EQ(GKStanceAnim(&g), 1295);
  EXPECT_EQ(movement::headid(&g), 1294);
}

TEST_F(GoalieStance, InAShootoutTheDeadStanceAlwaysLeavesBy2575) {
  matchstate.playflags |= kPlayStopped;
  PAPlayAnim(&g, 1291, kAnimLoop, 1.0f, 0, 0, 1);
  // The counter leaving -1 is enough to turn on the shootout rule, which fixes the first of the
  // three ways out.
  matchstate.shootoutcounter = 0;
  EXPECT_EQ(GKStanceAnim(&g), 2575);
  EXPECT_EQ(movement::headid(&g), 2575);
}

TEST_F(GoalieStance, TheDeadStanceLeavesByOneOfThree) {
  matchstate.playflags |= kPlayStopped;
  PAPlayAnim(&g, 1291, kAnimLoop, 1.0f, 0, 0, 1);
  const int32_t id = GKStanceAnim(&g);
  // The choice comes from the match generator here, so the test accepts any of the three. What
  // matters is that the id returned is also the one that was started.
  EXPECT_TRUE(id == 2575 || id == 2576 || id == 2577) << id;
  EXPECT_EQ(movement::headid(&g), id);
}


// ---- keeping a stance when he stands ----------------------------------------------

// The draws of the keeper, from a script, so each branch can be chosen.
int32_t keep(GameObject& g, Script& script) { return GKKeepStanceWith(&g, std::ref(script)); }

TEST_F(GoalieStance, AnUnfinishedShuffleGoesOnAndPAStopStartsNothing) {
  // Started without the loop flag and not yet finished, which is the state the keeper lets run on.
  PAPlayAnim(&g, 1285, 0, 1.0f, 0, 0, 1);
  Script script;
  // The keeper returns 1 when he already has what he needs, and its caller must then start
  // nothing. With 0 the caller chooses a stance.
  EXPECT_EQ(keep(g, script), 1);
  // The bit is set by hand, so that its being clear afterwards shows that the stop still does its
  // own bookkeeping when the animation is kept.
  objmotion[0].flags2 = 0x08;
  PAStop(&g);
  EXPECT_EQ(movement::headid(&g), 1285);
  EXPECT_EQ(objmotion[0].flags2 & 0x08, 0);
  EXPECT_EQ(objmotion[0].motionkind, 1);
  EXPECT_TRUE(script.asked.empty());
}

TEST_F(GoalieStance, AMovementCountdownLetsTheShuffleBeReplaced) {
  PAPlayAnim(&g, 1285, 0, 1.0f, 0, 0, 1);
  // The shuffle is the one that was kept in the test above. The countdown is what lets it be
  // replaced.
  objmotion[0].countdown = 5.0f;
  GKSetLong(state(), kGoalieStanceTimer, ANGetClock() + 1);  // no ambient yet
  Script script;
  EXPECT_EQ(keep(g, script), 0);
}

TEST_F(GoalieStance, AnUnfinishedPlainStanceIsKeptOnlyWhileBusy) {
  // A timer ahead of the clock shuts off the ambients. The result then comes from the branch under
  // test, and no draw is needed. Many of the tests below start this way.
  GKSetLong(state(), kGoalieStanceTimer, ANGetClock() + 1);
  Script script;
  EXPECT_EQ(keep(g, script), 0);
  // The same stance that was given up a moment ago is now kept, so the busy flag alone makes the
  // difference.
  g.flags1 |= kObjBusy;
  EXPECT_EQ(keep(g, script), 1);
}

// Controlafter shows which request bits must be left once the keeper has taken its own.
struct StopSideCase {
  const char* name;
  uint8_t control;
  int32_t want;        // started animation, 0 none
  uint8_t controlafter;
};

class GoalieStopSide : public GoalieStance, public ::testing::WithParamInterface<StopSideCase> {};

TEST_P(GoalieStopSide, HurriedRequestsStartTheirStance) {
  const StopSideCase& c = GetParam();
  GKSetLong(state(), kGoalieStanceTimer, ANGetClock() + 1);
  state()[kGoalieFlags0] = c.control;
  Script script;
  // The return value and the running animation must agree: 1 with the new stance, or 0 with 1294
  // untouched.
  EXPECT_EQ(keep(g, script), c.want ? 1 : 0);
  EXPECT_EQ(movement::headid(&g), c.want ? c.want : 1294);
  EXPECT_EQ(state()[kGoalieFlags0], c.controlafter);
}

// Bit 0 is the hurry, and without it bits 2 and 3 neither start anything nor are cleared. Bit 3
// comes before bit 2: 0x0D starts 1548 and leaves 0x05, which is the state that would start 1547
// next. The hurry bit itself stays set.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieStopSide,
    ::testing::Values(StopSideCase{"Bit3Starts1548", 0x09, 1548, 0x01},
                      StopSideCase{"Bit2Starts1547", 0x05, 1547, 0x01},
                      StopSideCase{"Bit3First", 0x0D, 1548, 0x05},
                      StopSideCase{"NothingWithoutHurry", 0x0C, 0, 0x0C}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoalieStance, ThePlayThePuckRequestStarts2588WhileAnIcingWaits) {
  GKSetLong(state(), kGoalieStanceTimer, ANGetClock() + 1);
  // The icing is what makes the request count. The next test makes the same request without it and
  // gets nothing.
  matchstate.icingstate = 0x04;
  state()[kGoalieFlags0] = kGoaliePlayPuck;
  Script script;
  EXPECT_EQ(keep(g, script), 1);
  EXPECT_EQ(movement::headid(&g), 2588);
}

TEST_F(GoalieStance, ThePlayThePuckRequestLapsesWithoutAnIcing) {
  GKSetLong(state(), kGoalieStanceTimer, ANGetClock() + 1);
  state()[kGoalieFlags0] = kGoaliePlayPuck;
  Script script;
  EXPECT_EQ(keep(g, script), 0);
  // A request that cannot be met is cleared and not kept for later, so an icing that starts
  // afterwards finds none.
  EXPECT_EQ(state()[kGoalieFlags0], 0);
  matchstate.icingstate = 0x04;
  // Now the icing waits but a stoppage type is set, and that also makes the request lapse. The
  // request is set again because the first call cleared it.
  matchstate.stoppagetype = 3;
  state()[kGoalieFlags0] = kGoaliePlayPuck;
  EXPECT_EQ(keep(g, script), 0);
  EXPECT_EQ(state()[kGoalieFlags0], 0);
}

// These rows set no request: the state of the icing and the puck's place make him go by himself.
// Chase and lock are the two things in his own state that hold him back.
struct IcedPuckCase {
  const char* name;
  uint8_t icing;
  float puckz;
  int16_t chase;
  uint8_t lock;
  bool plays;
};

class GoalieIcedPuck : public GoalieStance, public ::testing::WithParamInterface<IcedPuckCase> {};

// He defends -z: the other side's icing attacks -z (side bit clear).
TEST_P(GoalieIcedPuck, PlaysTheOtherSidesIcedPuckBehindHisLine) {
  const IcedPuckCase& c = GetParam();
  GKSetLong(state(), kGoalieStanceTimer, ANGetClock() + 1);
  matchstate.icingstate = c.icing;
  gameobjects[kPuck].z = c.puckz;
  gameobjects[kPuck].x = 400.0f;
  // A word other than zero means that he is already out of his net.
  GKSetWord(state(), kGoalieChaseWord, c.chase);
  state()[kGoalieObjFlags] = c.lock;
  Script script;
  EXPECT_EQ(keep(g, script), c.plays ? 1 : 0);
  EXPECT_EQ(movement::headid(&g), c.plays ? 2588 : 1294);
}

// He goes only with bits 0 and 2 set and the side bit 1 clear, which is 0x05. 0x07 has the side
// bit, while 0x04 and 0x01 each lack one of the other two. The puck must be beyond the goal line
// at -4272: -4300 is, and a puck exactly on the line is not.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieIcedPuck,
    ::testing::Values(IcedPuckCase{"Plays", 0x05, -4300.0f, 0, 0, true},
                      IcedPuckCase{"OwnSidesIcing", 0x07, -4300.0f, 0, 0, false},
                      IcedPuckCase{"NotYetCrossed", 0x04, -4300.0f, 0, 0, false},
                      IcedPuckCase{"NotArmed", 0x01, -4300.0f, 0, 0, false},
                      IcedPuckCase{"OnTheGoalLine", 0x05, -4272.0f, 0, 0, false},
                      IcedPuckCase{"OutOfHisNet", 0x05, -4300.0f, 1, 0, false},
                      IcedPuckCase{"Locked", 0x05, -4300.0f, 0, kGoaliePlayPuckLock, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoalieStance, MovingFasterThanFiveLeavesTheStanceToTheCaller) {
  GKSetWord(state(), kGoaliePendingStance, 2581);
  // The limit is 5, the same above which the idle choice shuffles instead of starting an ambient.
  g.speed = 5.5f;
  Script script;
  EXPECT_EQ(keep(g, script), 0);
  // The pending stance must stay stored, so that it can start once he is slow enough.
  EXPECT_EQ(GKWord(state(), kGoaliePendingStance), 2581);
}

TEST_F(GoalieStance, APendingStanceStartsAndHoldsOffAmbientsThreeSeconds) {
  ANSetClock(50000);
  GKSetWord(state(), kGoaliePendingStance, 2581);
  Script script;
  EXPECT_EQ(keep(g, script), 1);
  EXPECT_EQ(movement::headid(&g), 2581);
  EXPECT_EQ(GKWord(state(), kGoaliePendingStance), 0);
  // Three seconds are 30000 on this clock, so it runs at 10000 units a second. The timer stops an
  // ambient from cutting into the stance that has just started, which is also cleared from the
  // state so that it starts once.
  EXPECT_EQ(GKLong(state(), kGoalieStanceTimer), 80000);
  EXPECT_TRUE(script.asked.empty());
}

TEST_F(GoalieStance, BeforeTheStanceTimerNothingStarts) {
  ANSetClock(50000);
  // One unit before the timer he does nothing and takes no draw. The next test sets the timer
  // equal to the clock, and that already counts as due.
  GKSetLong(state(), kGoalieStanceTimer, 50001);
  Script script;
  EXPECT_EQ(keep(g, script), 0);
  EXPECT_TRUE(script.asked.empty());
}

TEST_F(GoalieStance, HalfTheTimeTheTimerIsSetAndNothingStarts) {
  ANSetClock(50000);
  GKSetLong(state(), kGoalieStanceTimer, 50000);
  Script script{{0, 9}, {}, 0};
  EXPECT_EQ(keep(g, script), 0);
  // The first draw, 0 of 2, only sets the timer again. The second adds 9 times 1750 to the fixed
  // 12500, giving 78250. With draws from 0 to 9 the wait is 1.25 to about 2.8 seconds.
  EXPECT_EQ(GKLong(state(), kGoalieStanceTimer), 50000 + 9 * 1750 + 12500);
  EXPECT_EQ(script.asked, (std::vector<int32_t>{2, 10}));
}

// In live play he watches (2580 first of seven) only while his side carries
// the puck far in the other half and nobody controls him.
TEST_F(GoalieStance, InLivePlayHeWatchesHisSideAttack) {
  // Carrier 3 is on his side, and 1413 is just past the limit of 1412, which is not far enough in
  // the rows below.
  gameobjects[kPuck].carrier = 3;
  gameobjects[kPuck].z = 1413.0f;
  // The 1 lets an ambient start, and the 0 takes the first of seven.
  Script script{{1, 0}, {}, 0};
  EXPECT_EQ(keep(g, script), 1);
  EXPECT_EQ(movement::headid(&g), 2580);
  EXPECT_EQ(script.asked, (std::vector<int32_t>{2, 7}));
}

// The starting point is the watching case above. A row changes one of its conditions.
struct WatchCase {
  const char* name;
  int8_t carrier;
  float puckz, x, z;
  bool human;
};

class GoalieNoWatch : public GoalieStance, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(GoalieNoWatch, NoAmbientStarts) {
  const WatchCase& c = GetParam();
  gameobjects[kPuck].carrier = c.carrier;
  gameobjects[kPuck].z = c.puckz;
  place(g, c.x, c.z, 0);
  if (c.human) g.flags1 |= kObjHuman;
  // These are the draws that start 2580 above, so only the changed condition can hold him back.
  Script script{{1, 0}, {}, 0};
  EXPECT_EQ(keep(g, script), 0);
  EXPECT_EQ(movement::headid(&g), 1294);
}

// 1412 is one short of the puck distance that worked. At -3980 he is too far out from his goal,
// and at -4280 he is beyond his line at -4272. A loose puck does not count as his side's attack,
// and a person controlling him rules the ambient out too.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieNoWatch,
    ::testing::Values(WatchCase{"PuckNotFarEnough", 3, 1412.0f, 0.0f, -4200.0f, false},
                      WatchCase{"OtherSideCarries", 8, 3000.0f, 0.0f, -4200.0f, false},
                      WatchCase{"Loose", -1, 3000.0f, 0.0f, -4200.0f, false},
                      WatchCase{"PersonControlsHim", 3, 3000.0f, 0.0f, -4200.0f, true},
                      WatchCase{"AwayFromHisGoal", 3, 3000.0f, 0.0f, -3980.0f, false},
                      WatchCase{"BehindHisLine", 3, 3000.0f, 0.0f, -4280.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoalieStance, InDeadPlayHeTakesTheIdleChoice) {
  matchstate.playflags |= kPlayStopped;
  place(g, 0.0f, -4200.0f, 0);
  // His place on the goal line costs the extra draw of 100. Since 30 just misses, the general draw
  // of 7 follows, and its 2 gives 2572.
  Script script{{1, 30, 2}, {}, 0};  // ambient; on the line but missed; 2572
  EXPECT_EQ(keep(g, script), 1);
  EXPECT_EQ(movement::headid(&g), 2572);
  EXPECT_EQ(script.asked, (std::vector<int32_t>{2, 100, 7}));
}

TEST_F(GoalieStance, HeStaysReadyWhileTheRefereeDropsThePuck) {
  matchstate.playflags |= kPlayStopped | kPlayFaceoffPending;
  GameObject& ref = gameobjects[kReferee];
  // The index is set to 0 along with the first code, so that 51 is the code in force for the
  // referee.
  ref.objindex = 0;
  ref.objcodes[0] = 51;
  // With the drop at most 90 away he stays ready although play is dead. At 91 the same situation
  // lets an ambient start, so the limit itself belongs to the waiting time.
  gameobjects[kPuck].countdown = 90;
  Script ready{{1}, {}, 0};
  EXPECT_EQ(keep(g, ready), 0);
  gameobjects[kPuck].countdown = 91;
  Script script{{1, 30, 2}, {}, 0};
  EXPECT_EQ(keep(g, script), 1);
  EXPECT_EQ(movement::headid(&g), 2572);
}

TEST_F(GoalieStance, TheGoalReactionQueuesAStanceThatTheNextStopStarts) {
  // Period 3 with one goal of his own gives a chance that every draw meets, so a reaction is
  // certain whatever the match generator yields.
  matchstate.period = 3;
  // Scores are kept by side, so his side is looked up to put the single goal on the right team.
  const int side = GOSide(g);
  teamingame[side].score = 1;
  teamingame[1 - side].score = 4;
  GKGoalReaction(&g);
  // The reaction is only stored here. It starts at the next stop, which is why the id is read now
  // and compared with the running animation at the end.
  const int16_t pending = GKWord(state(), kGoaliePendingStance);
  EXPECT_TRUE(pending == 2581 || pending == 2582 || pending == 2583 || pending == 2567 || pending == 2586)
      << pending;
  matchstate.playflags |= kPlayStopped;
  PAStop(&g);
  EXPECT_EQ(movement::headid(&g), pending);
}

TEST_F(GoalieStance, AGoalMakesTheGoalieOfThatEndReact) {
  GameObject& other = gameobjects[6];
  other.flags1 = static_cast<uint8_t>(other.flags1 & ~kObjDefendsMinusZ);
  matchstate.period = 3;
  // Together with period 3, one goal for this side makes its goalie's reaction certain, so a
  // pending stance of zero would mean that he was not asked.
  teamingame[GOSide(g)].score = 1;
  // The puck is beyond the line at -4272, so the goal was scored at the end that g defends. The
  // goalie of the other end must be left with nothing pending.
  gameobjects[kPuck].z = -4300.0f;
  matchparts.RULGoalScored(&gameobjects[15]);
  EXPECT_NE(GKWord(GKStateOf(g), kGoaliePendingStance), 0);
  EXPECT_EQ(GKWord(GKStateOf(other), kGoaliePendingStance), 0);
}

// The stances the keeper starts by bare id must be in the banks, since ANInfo gives null for an id
// without an animation.
TEST_F(GoalieBanks, KeptStancesExist) {
  for (int32_t id : {1547, 1548, 2588, 2580, 2581, 2582, 2583, 2586}) EXPECT_NE(ANInfo(id), nullptr) << id;
}

}  // namespace
}  // namespace animfx
