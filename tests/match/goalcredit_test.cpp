// Goal credit and shots on goal: tie-breaking and tying goals, power-play,
// short-handed and empty-net goals, the quick goal after a post, a goal
// in replay playback, and the faults of an empty carrier chain.
#include "match/goalcredit.h"

#include "ai/anim.h"
#include "arena/arena_testseam.h"
#include "arena/arenaparts.h"
#include "arena/sceneparts.h"
#include "cmn/timer.h"
#include "match/random.h"
#include "match_fixture.h"

#include <string>

namespace {

// Each test sets up a finished goal or shot, calls EVGoalScored or EVShotOnGoal once or twice, and
// reads the outcome from the scoreboard, the game statistics, the goal cue, the event log or the
// goal lamp. SetUp gives both sides a full line-up and empties the carrier chains. The helpers
// then set the score, the puck's end and the chain, and all of that must be in place before the
// call. Chain entries are roster slots of the scoring side, not object indexes: 5 in the away
// chain credits stats.players[1][5], although the away skater with that slot is object 11.
class GoalCredit : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    LUInitObjects();
    GoalCueResetState();
    // Home (0-5) attacks +z, away (6-11) attacks -z; the goalies play
    // slot 18, the skaters slots 1-5.
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      o.position = static_cast<int16_t>(n % 6);
      o.rosterslot = static_cast<uint8_t>(n % 6 == 0 ? 18 : n % 6);
      o.flags1 = static_cast<uint8_t>(n < 6 ? kObjDefendsMinusZ : kObjAway);
    }
    // The chains are emptied with -1 because 0 is a valid roster slot.
    for (TeamInGame& t : teamingame)
      for (int16_t& c : t.carrierchain) c = -1;
    // 754 seconds are 12 * 60 + 34, which a logged goal must show as 12 minutes and 34 seconds.
    matchstate.secondsleft = 754;
    matchstate.periodcount = 1;
    matchstate.period = 1;
    // The clock starts well above zero so that a test can put the last post 7500 units back
    // without a negative time.
    ANSetClock(1000000);
  }
  // The sign of z decides who scored: the home side attacks +z, so a puck at +4300 is a home goal
  // and one at -4300 an away goal.
  void puckin(int side) { gameobjects[kPuck].z = side == 0 ? 4300.0f : -4300.0f; }
  void chain(int side, int a, int b, int c) {
    teamingame[side].carrierchain[0] = static_cast<int16_t>(a);
    teamingame[side].carrierchain[1] = static_cast<int16_t>(b);
    teamingame[side].carrierchain[2] = static_cast<int16_t>(c);
  }
  // A side's goals are kept in three places: the scoreboard, its own goalsfor and the other side's
  // goalsagainst. All are set together so that a goal raises each from the same base; after
  // scores(1, 1) a home goal must bring all three to 2.
  void scores(int home, int away) {
    teamingame[0].score = static_cast<int16_t>(home);
    teamingame[1].score = static_cast<int16_t>(away);
    stats.teams[0].goalsfor = stats.teams[1].goalsagainst = static_cast<int16_t>(home);
    stats.teams[1].goalsfor = stats.teams[0].goalsagainst = static_cast<int16_t>(away);
  }
  // Needs at least one logged event; with a count of 0 the index would be -1.
  const GameEvent& lastevent() const { return stats.eventlog.events[stats.eventlog.count - 1]; }
};

TEST_F(GoalCredit, HomeGoalFromATieGoesAheadAndSetsTheGoaliesOfRecord) {
  scores(1, 1);
  puckin(0);
  chain(0, 4, 3, 2);
  // Another skater holds the go-ahead bit beforehand, so the test also shows that a new go-ahead
  // goal takes it away from him.
  stats.players[0][5].packed |= kPGSGoAheadGoal;
  const uint32_t seed = matchstate.randomstate;
  EVGoalScored();
  EXPECT_EQ(v(teamingame[0].score), 2);
  EXPECT_EQ(v(stats.teams[0].goalsfor), 2);
  EXPECT_EQ(v(stats.teams[1].goalsagainst), 2);
  EXPECT_EQ(v(stats.players[0][4].skater.goals), 1);
  EXPECT_TRUE(v(stats.players[0][4].packed) & kPGSGoAheadGoal);
  EXPECT_FALSE(v(stats.players[0][5].packed) & kPGSGoAheadGoal);
  EXPECT_EQ(v(stats.players[0][3].skater.assists), 1);
  EXPECT_EQ(v(stats.players[0][2].skater.assists), 1);
  EXPECT_EQ(v(stats.players[0][18].goalie.ofrecord), 1);
  EXPECT_EQ(v(stats.players[1][18].goalie.ofrecord), 1);
  EXPECT_EQ(v(stats.players[1][18].goalsagainst), 1);
  EXPECT_EQ(v(goalcue.code), 0x5002);
  EXPECT_EQ(v(goalcue.intensity), 4097);
  EXPECT_EQ(v(matchstate.randomstate), seed) << "a home goal draws nothing";
  // Even strength: everybody on the ice gets his plus or minus.
  EXPECT_EQ(v(stats.players[0][1].plusminus), 1);
  // Slot 3 of the away side is object 9, on the ice at position 3, so he gets the minus for a goal
  // he had no other part in.
  EXPECT_EQ(v(stats.players[1][3].plusminus), -1);
  EXPECT_EQ(v(stats.players[0][18].goalieassists), 0) << "goalies get no plus/minus";
  const GameEvent& e = lastevent();
  EXPECT_EQ(v(e.kind), kEventGoal);
  EXPECT_EQ(v(e.who.side), 0);
  EXPECT_EQ(v(e.who.player), 4);
  EXPECT_EQ(v(e.assist1), 3);
  EXPECT_EQ(v(e.assist2), 2);
  EXPECT_EQ(v(e.minutes), 12);
  EXPECT_EQ(v(e.seconds), 34);
}

// From 2-1 the away goal makes it 2-2. The old tying bit sits on a home player, which shows that
// the clearing reaches the roster of the side that did not score.
TEST_F(GoalCredit, AwayGoalThatTiesClearsTheOthersBits) {
  scores(2, 1);
  puckin(1);
  chain(1, 5, -1, -1);
  stats.players[0][2].packed |= kPGSTyingGoal;
  const uint32_t seed = matchstate.randomstate;
  EVGoalScored();
  EXPECT_EQ(v(teamingame[1].score), 2);
  EXPECT_TRUE(v(stats.players[1][5].packed) & kPGSTyingGoal);
  EXPECT_FALSE(v(stats.players[0][2].packed) & kPGSTyingGoal);
  EXPECT_EQ(v(goalcue.code), 0x5000);
  EXPECT_EQ(v(stats.players[0][18].goalie.ofrecord), 1) << "set again after the tying goal";
  EXPECT_EQ(v(matchstate.randomstate), GMRandomStep(seed)) << "the away crowd's one draw";
  const GameEvent& e = lastevent();
  // An assist that is -1 in the chain is logged as 255.
  EXPECT_EQ(v(e.assist1), 255);
  EXPECT_EQ(v(e.assist2), 255);
}

// Taking object 7 off the ice leaves five home skaters against four. The goal then counts for the
// scorer and both sides as a power-play goal, while skaters on the ice of both sides keep a
// plus/minus of 0.
TEST_F(GoalCredit, PowerPlayGoalChangesNoPlusMinus) {
  scores(0, 0);
  puckin(0);
  chain(0, 4, 3, -1);
  gameobjects[7].position = -1;  // away a man short
  EVGoalScored();
  EXPECT_EQ(v(goalcue.strength), 1);
  EXPECT_EQ(v(goalcue.code), 0x5004);
  EXPECT_EQ(v(stats.players[0][4].ppgoals), 1);
  EXPECT_EQ(v(stats.teams[0].ppgoalsfor), 1);
  EXPECT_EQ(v(stats.teams[1].ppgoalsagainst), 1);
  EXPECT_EQ(v(stats.players[0][1].plusminus), 0);
  EXPECT_EQ(v(stats.players[1][3].plusminus), 0);
  EXPECT_EQ(lastevent().kind, kEventGoal | kGoalPowerPlay);
}

TEST_F(GoalCredit, ShortHandedGoalCountsPlusMinus) {
  scores(0, 0);
  puckin(0);
  chain(0, 4, -1, -1);
  gameobjects[1].position = -1;  // home a man short
  EVGoalScored();
  EXPECT_EQ(v(goalcue.strength), 2);
  EXPECT_EQ(v(goalcue.code), 0x5003);
  EXPECT_EQ(v(stats.players[0][4].shgoals), 1);
  EXPECT_EQ(v(stats.teams[0].shgoalsfor), 1);
  EXPECT_EQ(v(stats.teams[1].shgoalsagainst), 1);
  EXPECT_EQ(v(stats.players[0][4].plusminus), 1);
  // Slot 1 belongs to the skater whose position was set to -1; he gets no plus although his side
  // scored.
  EXPECT_EQ(v(stats.players[0][1].plusminus), 0) << "off the ice";
  EXPECT_EQ(v(stats.players[1][2].plusminus), -1);
}

TEST_F(GoalCredit, EmptyNetGoalCountsOnceOnThePulledGoalie) {
  scores(3, 2);
  puckin(0);
  chain(0, 4, -1, -1);
  // Object 6 was the only away object at position 0, so moving it to position 6 leaves that side
  // without a goalie. Its slot changes too, and the goal can reach slot 18 only through
  // pulledgoalie.
  gameobjects[6].position = 6;  // an extra attacker in place of the goalie
  gameobjects[6].rosterslot = 12;
  matchstate.pulledgoalie[1] = 18;
  EVGoalScored();
  EXPECT_EQ(v(goalcue.strength & 4), 4);
  EXPECT_EQ(v(goalcue.code), 53);
  EXPECT_EQ(v(goalcue.flags), 0x80);
  EXPECT_EQ(v(stats.players[1][18].engoalsagainst), 1);
  EXPECT_EQ(v(stats.teams[1].engoalsagainst), 1);
  EXPECT_EQ(v(stats.teams[0].engoalsfor), 1);
  // The goal against shows up in engoalsagainst alone; the ordinary goalsagainst of slots 18 and
  // 19 stays 0.
  for (int s = 18; s < 20; ++s) EXPECT_EQ(v(stats.players[1][s].goalsagainst), 0) << s;
}

// The limit is exclusive: a post 7499 clock units ago still changes the code, one exactly 7500 ago
// does not.
TEST_F(GoalCredit, QuickGoalAfterAPostReplacesTheCode) {
  scores(0, 0);
  puckin(0);
  chain(0, 4, -1, -1);
  goalcue.lastpost = ANGetClock() - 7499;
  EVGoalScored();
  EXPECT_EQ(v(goalcue.code), 0x5005);
  goalcue.lastpost = ANGetClock() - 7500;
  EVGoalScored();
  EXPECT_EQ(v(goalcue.code), 0x5001);
}

TEST_F(GoalCredit, GoalInPlaybackRaisesOnlyTheScore) {
  scores(1, 1);
  puckin(1);
  chain(1, 5, 4, 3);
  const uint32_t seed = matchstate.randomstate;
  // The copy is taken after scores(), which itself writes to the statistics; taken earlier, it
  // would differ for that reason alone.
  const GameStatsPart before = stats;
  RPForcePlayback(true);
  EVGoalScored();
  RPForcePlayback(false);
  EXPECT_EQ(v(teamingame[1].score), 2);
  EXPECT_EQ(std::memcmp(&before, &stats, sizeof stats), 0);
  EXPECT_EQ(v(matchstate.randomstate), GMRandomStep(seed)) << "the same draws as the live goal";
}

TEST_F(GoalCredit, EmptyChainCreditsNoPlayerButCountsTheGoal) {
  scores(0, 0);
  puckin(0);
  // The scorer is missing and the first assist, 25, lies beyond the last roster slot, 19. Both
  // must be dropped rather than used as an index, and the cue then holds -1 for each.
  chain(0, -1, 25, -1);
  EVGoalScored();
  EXPECT_EQ(v(teamingame[0].score), 1);
  EXPECT_EQ(v(stats.teams[0].goalsfor), 1);
  EXPECT_EQ(v(goalcue.scorer), -1);
  EXPECT_EQ(v(goalcue.assist1), -1);
  for (const PlayerGameStats& e : stats.players[0]) EXPECT_EQ(v(e.skater.goals + e.skater.assists), 0);
  EXPECT_EQ(lastevent().who.player, 255);
}

// The goal lights the lamp of the scoring side's end from the current timer
// tick: still lit 600 ticks later, out one tick after that.
TEST_F(GoalCredit, TheGoalLightsTheScoringSidesLampFromTheTimerTick) {
  for (const int side : {0, 1}) {
    SCOPED_TRACE(side ? "away goal" : "home goal");
    // The lamp starts dark, so each pass sees only the light of its own goal.
    ARENAGoalLightOff();
    scores(0, 0);
    puckin(side);
    chain(side, 4, -1, -1);
    timerticks.store(5000 + side * 1000);
    EVGoalScored();
    EXPECT_EQ(ARENAGoalLightLit(side), 1);
    EXPECT_EQ(ARENAGoalLightLit(1 - side), 0);
    ARENAFrameUpdate(5600 + side * 1000);
    EXPECT_EQ(ARENAGoalLightLit(side), 1);
    ARENAFrameUpdate(5601 + side * 1000);
    EXPECT_EQ(ARENAGoalLightLit(side), 0);
  }
  // The tick counter is global and outlives the test, so it goes back to 0.
  timerticks.store(0);
}

TEST_F(GoalCredit, ShotOnGoalCountsTheShooterTheSideAndTheGoalie) {
  gameobjects[kPuck].z = 3000.0f;
  matchstate.holderz = 2000;
  EVShotOnGoal(&gameobjects[3], 0);
  EXPECT_EQ(v(stats.teams[0].shots), 1);
  EXPECT_EQ(PGSShots(stats.players[0][3]), 1);
  // The shot against is charged to slot 18 of the other side, the goalie facing the shooter.
  EXPECT_EQ(v(stats.players[1][18].shotsagainst), 1);
  EXPECT_EQ(v(stats.teams[0].shotsbyperiod[1]), 1);
  EXPECT_EQ(v(goalcue.longshot), 0);
}

// The breakaway belongs to skater 4: a shot by object 3 ends it, his own shot leaves it standing.
TEST_F(GoalCredit, AShotByAnotherClearsTheBreakaway) {
  goalcue.breakaway = 1;
  goalcue.breakawayskater = 4;
  EVShotOnGoal(&gameobjects[3], 0);
  EXPECT_EQ(v(goalcue.breakaway), 0);
  goalcue.breakaway = 1;
  EVShotOnGoal(&gameobjects[4], 0);
  EXPECT_EQ(v(goalcue.breakaway), 1);
}

TEST_F(GoalCredit, ShotInPlaybackCountsNothing) {
  const GameStatsPart before = stats;
  RPForcePlayback(true);
  EVShotOnGoal(&gameobjects[3], 0);
  RPForcePlayback(false);
  EXPECT_EQ(std::memcmp(&before, &stats, sizeof stats), 0);
}

}  // namespace
