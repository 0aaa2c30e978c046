// The goal road from a fixture: a goal that counts (score, log, whistle,
// celebrations, coach) and the goals that are disallowed; the shot credit;
// the goal-mouth and crease tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/goalrules.h"
#include "ai/objectives.h"
#include "match/gamestats.h"
#include "match/goalcredit.h"
#include "match/linerules.h"
#include "match/match.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/rules.h"

namespace {

// The records are packed: read fields by value.
template <class T>
T v(T x) {
  // EXPECT_EQ binds its arguments to references, which a packed field may not allow because it can
  // be misaligned. Passing through here gives it a copy.
  return x;
}

// The hooks set in SetUp capture nothing, so they record in these globals, which have to be
// cleared before each test. An entry is the whistle type and the player's index, as in "7 6", with
// -1 for no player.
std::vector<std::string> whistles;
int penaltyshotends = 0;

class GoalRoad : public ::testing::Test {
 protected:
  GameStatsPart stats{};
  void SetUp() override {
    MatchResetAll();
    gamestats = &stats;
    LUInitObjects();
    whistles.clear();
    penaltyshotends = 0;
    matchparts.RULWhistle = [](GameObject* p, int type, int) {
      whistles.push_back(std::to_string(type) + " " + std::to_string(p ? p->index : -1));
      // The hook also stops play, the state in which RULGoalScored does nothing, so a second goal
      // in the same test would not count.
      matchstate.playflags |= kPlayStopped;
    };
    matchparts.RULPenaltyShotEnd = [] { ++penaltyshotends; };
    // Objects 0 to 5 are the home side defending -z and 6 to 11 the away side; 0 and 6 are the
    // goalies. Skater n has roster slot n % 6, so object 4's goals are found in players[0][4].
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      o.position = static_cast<int16_t>(n % 6);
      o.rosterslot = static_cast<uint8_t>(n % 6 == 0 ? 18 : n % 6);
      o.flags1 = static_cast<uint8_t>(n < 6 ? kObjDefendsMinusZ : kObjAway);
      // With the index at 0, code 0 is the top of the objective stack.
      o.objindex = 0;
      o.objcodes[0] = static_cast<int8_t>(n % 6 == 0 ? kObjGoalie : 11);
    }
    // -1 marks an empty place in the chain. The home side then gets 4 as its last carrier and 2
    // before him, which become the scorer and the assist.
    for (TeamInGame& t : teamingame)
      for (int16_t& c : t.carrierchain) c = -1;
    teamingame[0].carrierchain[0] = 4;
    teamingame[0].carrierchain[1] = 2;
    matchstate.lastholder = 4;
    matchstate.playflags = 0;
    matchstate.penshooter = -1;
    GameObject& puck = gameobjects[kPuck];
    // This is past the +z goal line at 4272, in the net the away side defends, so a goal here
    // belongs to the home side.
    puck.z = 4300.0f;
    puck.x = 10.0f;
    AISetObjective(&puck, kObjPNorm);
    // A shot has to be pending before AICreditShotOnGoal will credit one, and the credit uses the
    // flag up.
    matchstate.situationflags |= kSitShotInFlight;
    playsettings.currentmode = kModeExhibition;
  }
  void TearDown() override { MatchResetAll(); }
  static int top(int n) { return AITopObjective(&gameobjects[n]); }
};

// Follows one goal through its effects: score, shot, goal log, whistle, celebrations and coach
// counts. The goalies' objectives are not checked, which is why the loops start at 1 and 7.
TEST_F(GoalRoad, AGoalThatCountsRunsTheWholeRoad) {
  teamingame[1].coachcounta = 3;
  teamingame[1].coachcountb = 3;
  RULGoalScored(nullptr);
  EXPECT_EQ(v(teamingame[0].score), 1);
  EXPECT_EQ(v(stats.teams[0].shots), 1) << "the goal is a shot";
  EXPECT_EQ(v(stats.players[0][4].skater.goals), 1);
  EXPECT_EQ(v(stats.eventlog.count), 1);
  EXPECT_EQ(v(stats.eventlog.events[0].who.player), 4);
  EXPECT_EQ(v(stats.eventlog.events[0].assist1), 2);
  EXPECT_EQ(v(matchstate.lastshooter), 4);
  ASSERT_EQ(whistles.size(), 1u);
  EXPECT_EQ(whistles[0], "7 6") << "the goal whistle on the side scored on";
  for (int n = 1; n < 6; ++n) EXPECT_EQ(top(n), kObjScore) << n;
  for (int n = 7; n < 12; ++n) EXPECT_NE(top(n), kObjScore) << n;
  EXPECT_EQ(top(kReferee), kObjRefNorm);
  EXPECT_EQ(v(teamingame[1].coachcounta), 3) << "d = 1: the away side's count A stays";
  EXPECT_EQ(v(teamingame[1].coachcountb), 2) << "d >= 0 lowers the away side's count B";
}

TEST_F(GoalRoad, NothingWhilePlayIsDead) {
  matchstate.playflags |= kPlayStopped;
  RULGoalScored(nullptr);
  EXPECT_EQ(v(teamingame[0].score), 0);
  EXPECT_TRUE(whistles.empty());
}

// The clock's call (the end of a period or of the game) is queued on the
// tick the clock reaches 0:00 and noticed on the next; a puck crossing the
// line in between crossed it after the horn. No goal, no shot, and the call
// stays in the queue for the watch to notice.
class AfterTheHorn : public GoalRoad, public ::testing::WithParamInterface<int> {};

TEST_P(AfterTheHorn, NoGoalAndTheClocksCallStays) {
  const int type = GetParam();
  // The call names no player. It sits in the first place of the queue while playflags is still
  // clear, so the queue alone must hold the goal back.
  matchstate.whistlequeue[0] = WhistleEntry{static_cast<uint8_t>(type), kWhistleNoPlayer, 0};
  RULGoalScored(nullptr);
  EXPECT_EQ(v(teamingame[0].score), 0);
  EXPECT_EQ(v(stats.teams[0].shots), 0);
  EXPECT_EQ(v(stats.eventlog.count), 0);
  EXPECT_TRUE(whistles.empty());
  EXPECT_EQ(v(matchstate.whistlequeue[0].type), type);
  // A disallowed goal would leave the puck with the nothing objective. After the horn the puck is
  // left as it was.
  EXPECT_NE(top(kPuck), kObjPuckNothing);
}

INSTANTIATE_TEST_SUITE_P(Calls, AfterTheHorn, ::testing::Values(kStopPeriodEnd, kStopGameEnd),
                         [](const auto& info) { return info.param == kStopPeriodEnd ? "PeriodEnd" : "GameEnd"; });

// Another plain stoppage waiting in the queue (an icing called a tick
// before) does not keep a goal from counting while play is still live.
TEST_F(GoalRoad, AnotherQueuedStoppageDoesNotStopTheGoal) {
  matchstate.whistlequeue[0] = WhistleEntry{kStopIcing, 8, 0};
  RULGoalScored(nullptr);
  EXPECT_EQ(v(teamingame[0].score), 1);
}

TEST_F(GoalRoad, ABenchWaiterStepsOnCelebratesAndGoesBackToWait) {
  gameobjects[3].objcodes[0] = static_cast<int8_t>(kObjPenShotWait);
  RULGoalScored(nullptr);
  // The stack grows down: from the top, eben (he steps on), score, then
  // benwait over the wait he had.
  const GameObject& o = gameobjects[3];
  std::vector<int> fromtop;
  // The stack is a ring of eight, so the index wraps with & 7. Three pushes from index 0 go to 7,
  // 6 and 5; reading up from 5 visits 5, 6, 7 and 0, where the old wait still lies.
  for (int k = 0; k < 4; ++k) fromtop.push_back(o.objcodes[(o.objindex + k) & 7]);
  EXPECT_EQ(fromtop, (std::vector<int>{kObjEBen, kObjScore, kObjBenchWait, kObjPenShotWait}));
}

TEST_F(GoalRoad, InAShootoutOnlyTheShooterCelebrates) {
  playsettings.currentmode = kModeShootout;
  matchstate.penshooter = 4;
  RULGoalScored(nullptr);
  // One comparison covers both sides of the rule: skater 4 must have the score objective and his
  // teammates must not.
  for (int n = 1; n < 6; ++n) EXPECT_EQ(top(n) == kObjScore, n == 4) << n;
}

struct DisallowedCase {
  const char* name;
  // These functions take nothing and change the globals after SetUp has run, so a case needs to
  // set only what differs from a goal that counts.
  void (*arrange)();
  bool counts;
  int shots;  // shots credited to the home side
};

class Disallowed : public GoalRoad, public ::testing::WithParamInterface<DisallowedCase> {};

TEST_P(Disallowed, ByTheirRule) {
  const DisallowedCase& c = GetParam();
  c.arrange();
  RULGoalScored(nullptr);
  EXPECT_EQ(v(teamingame[0].score), c.counts ? 1 : 0);
  EXPECT_EQ(v(stats.teams[0].shots), c.shots);
  // A goal during the other side's penalty shot is left out here, because it ends the shot without
  // a whistle.
  if (!c.counts && !matchstate.penshotlive) {
    EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), kObjPuckNothing);
    ASSERT_FALSE(whistles.empty());
    // Type 11 on object 6 is the whistle for a goal that does not count. Only the last entry is
    // compared, so an earlier whistle would not fail the case.
    EXPECT_EQ(whistles.back(), "11 6");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Goals, Disallowed,
    ::testing::Values(
        DisallowedCase{"Offside", [] { teamingame[0].sideflags |= kSideOffside; }, false, 0},
        DisallowedCase{"DelayedOffsideTouchedByOthers",
                       [] {
                         matchstate.situationflags |= kSitOffsideSignal;
                         // Object 8 is an away player, so the puck was last held by the side that
                         // did not score while the offside signal was up.
                         matchstate.lastholder = 8;
                       },
                       false, 0},
        DisallowedCase{"DelayedPenaltyOnScorers",
                       [] {
                         matchstate.playflags |= kPlayDelayedCall;
                         // The entry's second field is the offending player. Object 2 is on the
                         // scorers' side and cancels the goal, though the shot is still credited;
                         // object 8 in the next case is an opponent, and the goal stands.
                         matchstate.whistlequeue[0] = WhistleEntry{20, 2, 0};
                       },
                       false, 1},
        DisallowedCase{"DelayedPenaltyOnTheOthers",
                       [] {
                         matchstate.playflags |= kPlayDelayedCall;
                         matchstate.whistlequeue[0] = WhistleEntry{20, 8, 0};
                       },
                       true, 1},
        DisallowedCase{"CreaseWithPenaltiesOn",
                       [] {
                         rulesoptions = 1;
                         // The player in the crease is a teammate of the scorer, not object 4
                         // himself. The same flag cancels the goal only while rulesoptions has
                         // penalties on.
                         gameobjects[2].crease = 1;
                       },
                       false, 1},
        DisallowedCase{"CreaseWithPenaltiesOff",
                       [] {
                         rulesoptions = 0;
                         gameobjects[2].crease = 1;
                       },
                       true, 1},
        // The shooter's goal stands: the blue-line watch flags his side
        // offside when he carries the puck into the zone, and the crease
        // and delayed-penalty rules are not asked during a penalty shot.
        DisallowedCase{"PenaltyShooterFlaggedOffside",
                       [] {
                         matchstate.penshotlive = 1;
                         matchstate.penshotsetup = 1;
                         matchstate.penshooteraway = 0;
                         teamingame[0].sideflags |= kSideOffside;
                       },
                       true, 1},
        DisallowedCase{"PenaltyShooterUnderADelayedOffside",
                       [] {
                         matchstate.penshotlive = 1;
                         matchstate.penshotsetup = 1;
                         matchstate.penshooteraway = 0;
                         matchstate.situationflags |= kSitOffsideSignal;
                         matchstate.lastholder = 8;
                       },
                       true, 1},
        DisallowedCase{"PenaltyShooterInTheCrease",
                       [] {
                         rulesoptions = 1;
                         matchstate.penshotlive = 1;
                         matchstate.penshotsetup = 1;
                         matchstate.penshooteraway = 0;
                         gameobjects[2].crease = 1;
                       },
                       true, 1},
        DisallowedCase{"PenaltyShotByTheOtherSide",
                       [] {
                         // The away side is taking the shot, but the puck is in the away net, so
                         // the home side gets neither a goal nor a shot.
                         matchstate.penshotlive = 1;
                         matchstate.penshooteraway = 1;
                       },
                       false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoalRoad, AGoalAgainstThePenaltyShootersSideOnlyEndsIt) {
  matchstate.penshotlive = 1;
  matchstate.penshooteraway = 1;
  RULGoalScored(nullptr);
  // The end hook runs exactly once, and play is not whistled dead by the goal road itself.
  EXPECT_EQ(penaltyshotends, 1);
  EXPECT_TRUE(whistles.empty());
}

TEST_F(GoalRoad, TheShootersOwnPenaltyShotGoalCounts) {
  matchstate.penshotlive = 1;
  matchstate.penshooteraway = 0;
  matchstate.penshotsetup = 1;
  RULGoalScored(nullptr);
  EXPECT_EQ(v(teamingame[0].score), 1);
  // A goal that counts also closes the penalty shot: both its setup and its live flag are cleared.
  EXPECT_EQ(v(matchstate.penshotsetup), 0);
  EXPECT_EQ(v(matchstate.penshotlive), 0);
}

// Reason 1 credits the shooter already stored. He must be a real player, not -1 or -2, and the
// puck must be at the end he attacks, +z for the home side.
TEST_F(GoalRoad, ShotCreditNeedsAShooterOnTheIceAtHisEnd) {
  struct Case {
    const char* name;
    int16_t shooter;
    float puckz;
    int want;
  };
  const Case cases[] = {{"Credited", 3, 3000.0f, 1},
                        {"WrongEnd", 3, -3000.0f, 0},
                        {"AfterPeriodEnd", -1, 3000.0f, 0},
                        {"AtTheTrophy", -2, 3000.0f, 0}};
  for (const Case& c : cases) {
    // SetUp runs once for the whole loop, so the counts and the pending flag are set again for
    // each case.
    stats = GameStatsPart{};
    matchstate.situationflags |= kSitShotInFlight;
    matchstate.lastshooter = c.shooter;
    gameobjects[kPuck].z = c.puckz;
    AICreditShotOnGoal(1);
    EXPECT_EQ(v(stats.teams[0].shots), c.want) << c.name;
    // The pending shot is used up even when nobody is credited, so it cannot be credited later.
    EXPECT_FALSE(matchstate.situationflags & kSitShotInFlight) << c.name;
  }
  // Reason 0 makes the last holder the shooter first.
  stats = GameStatsPart{};
  // The loop's last call cleared the flag, so it is raised again. The puck is still at z = 3000
  // from the last case, which the credit below depends on.
  matchstate.situationflags |= kSitShotInFlight;
  matchstate.lastholder = 5;
  AICreditShotOnGoal(0);
  EXPECT_EQ(v(matchstate.lastshooter), 5);
  EXPECT_EQ(v(stats.teams[0].shots), 1);
  // No shot pending: nothing.
  AICreditShotOnGoal(0);
  // The flag was used up by the call before, so the count stays at 1.
  EXPECT_EQ(v(stats.teams[0].shots), 1);
}

TEST_F(GoalRoad, AQueuedOffsideWithholdsTheCredit) {
  // Shooter, puck and pending flag match the credited case above. Only the queued offside differs,
  // so it alone withholds the shot.
  matchstate.lastshooter = 3;
  gameobjects[kPuck].z = 3000.0f;
  matchstate.whistlequeue[0] = WhistleEntry{static_cast<uint8_t>(kStopOffside), 1, 0};
  AICreditShotOnGoal(1);
  EXPECT_EQ(v(stats.teams[0].shots), 0);
}

// want is the byte left on the puck: 0 in the mouth of the +z goal, 1 in that of the -z goal, 255
// in neither.
struct MouthCase {
  const char* name;
  float x, z;
  int want;
};

class GoalMouth : public GoalRoad, public ::testing::WithParamInterface<MouthCase> {};

TEST_P(GoalMouth, ByteByGoal) {
  const MouthCase& c = GetParam();
  GameObject& puck = gameobjects[kPuck];
  puck.x = c.x;
  puck.z = c.z;
  // The radius widens the mouth, which lets the puck at x = 299 count while 310 is still too wide.
  puck.radius = 12.0f;
  AIPuckGoalMouthTest(&puck);
  EXPECT_EQ(v(puck.crease), c.want);
}

// The front edge is an arc: x = 290 is within the width, yet at z = 3990 it lies outside. Behind,
// a puck on the goal line at 4272 counts and one at 4290 does not.
INSTANTIATE_TEST_SUITE_P(
    Goals, GoalMouth,
    ::testing::Values(MouthCase{"PlusGoal", 0.0f, 4200.0f, 0}, MouthCase{"MinusGoal", 10.0f, -4100.0f, 1},
                      MouthCase{"WideOfTheMouth", 310.0f, 4200.0f, 255},
                      MouthCase{"EdgeWithRadius", 299.0f, 4272.0f, 0},
                      MouthCase{"CornerOutsideTheArc", 290.0f, 3990.0f, 255},
                      MouthCase{"InFrontOfTheMouth", 0.0f, 3960.0f, 255},
                      MouthCase{"BehindTheNet", 0.0f, 4290.0f, 255}),
    [](const auto& info) { return std::string(info.param.name); });

// He stands where AICreaseTest finds a player in the crease, so his flag would be expected to
// rise. With the puck in the same mouth it stays 0.
TEST_F(GoalRoad, AClearCreaseFlagStaysClearWhileThePuckIsInThatMouth) {
  GameObject& p = gameobjects[3];  // attacks +z
  p.x = 0.0f;
  p.z = 4200.0f;
  p.crease = 0;
  gameobjects[kPuck].crease = 0;
  AIUpdateCreaseFlag(&p);
  EXPECT_EQ(v(p.crease), 0);
}

TEST_F(GoalRoad, CreaseTestNeedsThePlayerNearTheGoal) {
  GameObject& p = gameobjects[3];
  p.x = 600.0f;
  p.z = 4200.0f;
  // The second argument picks the goal, 0 for +z and 1 for -z. He fails first by being 600 to the
  // side, then by being 672 out from the goal line.
  EXPECT_EQ(AICreaseTest(&p, 0), 0);
  p.x = 0.0f;
  p.z = 3600.0f;
  EXPECT_EQ(AICreaseTest(&p, 0), 0);
  p.z = -4200.0f;
  EXPECT_EQ(AICreaseTest(&p, 0), 0) << "the other end";
  // Without a posed model his skates stand where he stands: in the crease.
  p.z = 4200.0f;
  EXPECT_EQ(AICreaseTest(&p, 0), 1);
  // The same place tested against the -z goal must fail, so the position is judged by the goal
  // asked for and not by the nearest one.
  EXPECT_EQ(AICreaseTest(&p, 1), 0);
}

}  // namespace
