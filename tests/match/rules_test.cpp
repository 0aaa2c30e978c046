// Stoppages: the face-off spot of each kind of call, the holds and the
// delayed call, the order the queue is served in, and the whistle's filters
// (full queue, one penalty per player, the third major, calls without a
// player).
#include "match/rules.h"

#include "ai/objectives.h"
#include "arena/present.h"
#include "match/gameflow.h"
#include "match/matchlines.h"
#include "match/plaingame.h"
#include "match/playgame.h"
#include "match/setup.h"
#include "shell/gameinfo.h"

#include "match_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class Stoppages : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    // Plain rosters: forwards in slots 0-11, defencemen 12-17; their
    // position lists tell the penalty rules who could replace a player.
    block = std::make_unique<db::GameInfo>();
    PGBuildPlainGame(*block, 1, 2, 0, 1);
    for (int side = 0; side < 2; ++side)
      teamlinks[side].teamblock = reinterpret_cast<uint8_t*>(&block->game.side[side]);
    LINEBuildLists();
    LUInitObjects();
    // Home players 0-5 attack +z (defend -z), away players 6-11 attack -z.
    for (int n = 0; n < 12; ++n) {
      gameobjects[n].position = static_cast<int16_t>(n % 6);
      gameobjects[n].rosterslot = static_cast<uint8_t>(n % 6 + 3);
    }
    matchstate.delayedcall = -1;
    matchstate.refsignalhold = -1;
    // The clock mid-period: a stoppage that ends at 0:00 ends the period.
    matchstate.secondsleft = 600;
    evannouncehold = -1;
    putpuck(0, 0);
    gameobjects[kPuck].carrier = -1;
    AISetObjective(&gameobjects[kPuck], kObjPNorm);
    AISetObjective(&gameobjects[kReferee], kObjRefNorm);
    served.clear();
    matchparts.RULServePenalty = [](int index) {
      served.push_back(matchstate.whistlequeue[index].type);
      for (int i = index; i < kWhistleQueueSize - 1; ++i)
        matchstate.whistlequeue[i] = matchstate.whistlequeue[i + 1];
      matchstate.whistlequeue[kWhistleQueueSize - 1] = WhistleEntry{};
    };
  }

  static void putpuck(int32_t x, int32_t z) {
    GameObject& p = gameobjects[kPuck];
    p.ix = x;
    p.iz = z;
  }
  static bool dead() { return (matchstate.playflags & kPlayStopped) != 0; }
  static int queued() { return RULQueueCount(); }
  static GameObject* player(int n) { return &gameobjects[n]; }

  static inline std::vector<int> served;
  std::unique_ptr<db::GameInfo> block;
};

// ---- the face-off spot ------------------------------------------------------------------

struct SpotCase {
  const char* name;
  int type;
  int offender;          // object index; -1 a call without a player
  int32_t puckx, puckz;  // puck position at the call
  int16_t holderx, holderz;  // last possession point
  int16_t spotx, spotz;
};

class FaceoffSpot : public Stoppages, public ::testing::WithParamInterface<SpotCase> {};

TEST_P(FaceoffSpot, IsChosenByTheCallAndSnappedToADot) {
  const SpotCase& c = GetParam();
  putpuck(c.puckx, c.puckz);
  matchstate.holderx = c.holderx;
  matchstate.holderz = c.holderz;
  RULWhistle(c.offender >= 0 ? player(c.offender) : nullptr, c.type, 0);
  RULWatchQueue();
  EXPECT_TRUE(dead());
  EXPECT_TRUE(matchstate.playflags & kPlayFaceoffPending);
  EXPECT_EQ(v(matchstate.faceoffx), c.spotx);
  EXPECT_EQ(v(matchstate.faceoffz), c.spotz);
}

INSTANTIATE_TEST_SUITE_P(
    EachKindOfCall, FaceoffSpot,
    ::testing::Values(
        // A goal faces off at centre ice wherever the puck is.
        SpotCase{"goal", kStopGoal, 3, 150, 4300, 0, 0, 0, 0},
        // Offside at z = 100: onto the +1412 line, then out of the home
        // side's attacking zone to the neutral-zone dot.
        SpotCase{"offside_neutral_home", kStopOffside, 3, 100, 100, 0, 0, 1056, 1152},
        SpotCase{"offside_neutral_away", kStopOffside, 9, -100, -100, 0, 0, -1056, -1152},
        // Offside deep in the away side's attacking zone... the spot moves out.
        SpotCase{"offside_away_deep", kStopOffside, 9, 300, -1800, 0, 0, 1056, -1152},
        // Icing: the end-zone dot of the offender's own end, on the puck's side.
        SpotCase{"icing_home", kStopIcing, 2, -300, 3000, 0, 0, -1056, -3312},
        SpotCase{"icing_home_right", kStopIcing, 2, 300, 3000, 0, 0, 1056, -3312},
        SpotCase{"icing_away", kStopIcing, 8, 300, -3000, 0, 0, 1056, 3312},
        // Two-line pass: where the passer last had the puck.
        SpotCase{"two_line", kStopTwoLine, 4, 0, 3000, 500, -700, 500, -700},
        // Puck out of play (no player touched it): the last possession point,
        // snapped to the nearer end-zone dot or kept in the neutral zone.
        SpotCase{"out_defending_zone", kStopPuckOut, -1, 0, 0, -1900, -2600, -1056, -3312},
        SpotCase{"out_neutral_zone", kStopPuckOut, -1, 0, 0, 700, 400, 700, 400},
        SpotCase{"out_attacking_zone", kStopPuckOut, -1, 0, 0, 1500, 2400, 1056, 3312},
        // A goalie cover in front of the home goal: the end-zone dot (his
        // own zone, so it stays).
        SpotCase{"goalie_cover", kStopGoalieCover, 0, 40, -4000, 0, 0, 1056, -3312}),
    [](const ::testing::TestParamInfo<SpotCase>& info) { return std::string(info.param.name); });

TEST_F(Stoppages, AfterAPenaltyShotTheFaceoffIsWhereTheOneBeforeItWouldHaveBeen) {
  matchstate.penshottaken = 1;
  matchstate.savedfaceoffx = -1056;
  matchstate.savedfaceoffz = 1152;
  putpuck(0, 4000);
  RULWhistle(nullptr, kStopNoReferee, 0);
  RULWatchQueue();
  EXPECT_EQ(v(matchstate.faceoffx), -1056);
  EXPECT_EQ(v(matchstate.faceoffz), 1152);
}

TEST_F(Stoppages, TheFirstCallOfAStoppageChoosesTheSpot) {
  putpuck(600, 600);
  RULWhistle(player(9), kStopOffside, 0);  // the away side attacks -z
  RULWatchQueue();
  putpuck(-2000, -4000);
  RULWhistle(player(0), kStopGoalieCover, 0);
  RULWatchQueue();
  EXPECT_EQ(v(matchstate.faceoffx), 600);
  EXPECT_EQ(v(matchstate.faceoffz), 1412);
}

// ---- timing ---------------------------------------------------------------------------

// Ticks of RULPenaltyTick until the queue is first served (the referee sent
// to act a stoppage out, or a penalty handed to the penalty rules).
template <class Served>
int ticksuntil(Served served, int limit = 1000) {
  for (int t = 1; t <= limit; ++t) {
    RULPenaltyTick();
    if (served()) return t;
  }
  return -1;
}
int ticksuntilserved(int limit = 1000) {
  return ticksuntil([] { return AITopObjective(&gameobjects[kReferee]) != kObjRefNorm; }, limit);
}

TEST_F(Stoppages, APlainStoppageIsHeldSixSecondsThenServed) {
  RULWhistle(player(2), kStopPuckOut, 0);
  const int ticks = ticksuntilserved();
  // Noticed on the first tick (hold 180), served once it falls below 0.
  EXPECT_EQ(ticks, 182);
  EXPECT_EQ(v(matchstate.stoppagetype), kStopPuckOut);
  EXPECT_EQ(v(matchstate.stoppagework), 1);
  EXPECT_EQ(AITopObjective(&gameobjects[kReferee]), kObjRefCallPen);
  EXPECT_EQ(GFIsPlayLive(), 0);
  EXPECT_EQ(queued(), 0);
}

TEST_F(Stoppages, AShootoutHoldsEightyTicks) {
  playsettings.currentmode = kModeShootout;
  RULWhistle(player(2), kStopGoalieCover, 0);
  EXPECT_EQ(ticksuntilserved(), 82);
}

TEST_F(Stoppages, AGoalSendsTheRefereeToPointAtTheGoal) {
  RULWhistle(player(4), kStopGoal, 0);
  ticksuntilserved();
  EXPECT_EQ(AITopObjective(&gameobjects[kReferee]), kObjRefPointGoalCode);
}

TEST_F(Stoppages, TheReplayPausesSixtyFourTicksAfterTheCallIsNoticed) {
  RULWhistle(player(2), kStopPuckOut, 0);
  for (int t = 0; t < 64; ++t) {
    RULPenaltyTick();
    EXPECT_FALSE(matchstate.situationflags & kSitReplayPaused) << t;
  }
  RULPenaltyTick();
  EXPECT_TRUE(matchstate.situationflags & kSitReplayPaused);
}

TEST_F(Stoppages, ADelayedCallWaitsWithTheArmRaisedUntilATeamMateTouchesThePuck) {
  rulesoptions = 5;  // every penalty that reaches the roll is called
  gameobjects[kPuck].carrier = 8;  // the away side has the puck
  RULWhistle(player(3), 20, kSevMinor);
  for (int t = 0; t < 300; ++t) RULPenaltyTick();
  EXPECT_FALSE(dead());
  EXPECT_TRUE(matchstate.playflags & kPlayDelayedCall);
  EXPECT_EQ(gameobjects[kReferee].flags3, 0x02);  // only his arm is raised
  EXPECT_FALSE(matchstate.whistlequeue[0].object & kWhistleNoticed);

  // A team-mate of the offender takes the puck: the whistle, and the hold
  // starts counting after the 40-tick pre-hold delay.
  gameobjects[kPuck].carrier = 1;
  const int ticks = ticksuntil([] { return !served.empty(); });
  EXPECT_TRUE(dead());
  EXPECT_EQ(ticks, 182 + 40);
  EXPECT_EQ(served, std::vector<int>{20});
  EXPECT_FALSE(matchstate.playflags & kPlayDelayedCall);
}

TEST_F(Stoppages, AnOffendersTeamMateWithThePuckStopsPlayAtOnceWithTheArmRaised) {
  gameobjects[kPuck].carrier = 4;
  RULWhistle(player(3), 20, kSevMinor);
  RULWatchQueue();
  EXPECT_TRUE(dead());
  EXPECT_EQ(gameobjects[kReferee].flags3, 0x02);
  EXPECT_EQ(v(matchstate.penaltywork239), kDelayedPreHold);
  EXPECT_TRUE(matchstate.whistlequeue[0].object & kWhistleNoticed);
}

TEST_F(Stoppages, TheQueueIsServedLastCallFirst) {
  RULWhistle(player(6), kStopGoalieCover, 0);
  RULWhistle(player(2), kStopPuckOut, 0);
  ticksuntilserved();
  // The most recent call's referee sequence comes first.
  EXPECT_EQ(v(matchstate.stoppagetype), kStopPuckOut);
  EXPECT_EQ(queued(), 1);
  // Once his sequence has moved on, the next tick serves the earlier call.
  AISetObjective(&gameobjects[kReferee], kObjRefFaceoff);
  RULPenaltyTick();
  EXPECT_EQ(v(matchstate.stoppagetype), kStopGoalieCover);
  EXPECT_EQ(queued(), 0);
}

TEST_F(Stoppages, WhilePenaltiesAreServedAPlainCallIsDroppedAndThePenaltyServed) {
  gameobjects[kPuck].carrier = 8;
  RULWhistle(player(3), 20, kSevMinor);    // a delayed minor ...
  RULWhistle(player(9), kStopOffside, 0);  // ... then an offside stops play
  gfvars.presentationdone = 0;
  const int ticks = ticksuntil([] { return !served.empty(); });
  // The assessed penalty tells the game flow its presentation is done.
  EXPECT_EQ(gfvars.presentationdone, 1);
  // The minor is noticed a tick after the offside, which raises the hold
  // to 180 again.
  EXPECT_EQ(ticks, 183);
  EXPECT_EQ(v(matchstate.penaltystoppage), 1);
  EXPECT_EQ(served, std::vector<int>{20});
  EXPECT_EQ(queued(), 0);
  EXPECT_EQ(AITopObjective(&gameobjects[kReferee]), kObjRefNorm);
  EXPECT_EQ(evannouncehold, 800);  // the penalty was announced
  // ... and written into the game event log once: home player 3 (roster
  // slot 6), type 20 as 20 - 12 with no duration class for a minor.
  ASSERT_EQ(v(stats.eventlog.count), 1);
  const GameEvent& e = stats.eventlog.events[0];
  EXPECT_EQ(e.kind, kEventPenalty);
  EXPECT_EQ(e.who.side, 0);
  EXPECT_EQ(e.who.player, 6);
  EXPECT_EQ(e.code, 0x08);
  EXPECT_EQ(e.pflags, 0);
}

TEST_F(Stoppages, APlainCallWritesNoPenaltyRecord) {
  RULWhistle(player(9), kStopOffside, 0);
  ticksuntilserved();
  EXPECT_EQ(v(stats.eventlog.count), 0);
}

TEST_F(Stoppages, APenaltyShotIsServedAfterEverythingElse) {
  RULWhistle(player(3), kStopPuckOut, 0);
  RULWhistle(player(4), 21, kSevMinor);
  RULWhistle(player(9), kStopPenaltyShot, kSevMinor);
  EXPECT_EQ(matchstate.whistlequeue[0].type, kStopPenaltyShot);
  EXPECT_EQ(matchstate.whistlequeue[1].type, 21);
  EXPECT_EQ(matchstate.whistlequeue[2].type, kStopPuckOut);
}

TEST_F(Stoppages, AFullQueueDropsTheNewCall) {
  for (int i = 0; i < kWhistleQueueSize; ++i) RULWhistle(nullptr, kStopPuckOut, 0);
  EXPECT_EQ(queued(), kWhistleQueueSize);
  RULWhistle(player(2), kStopGoal, 0);
  EXPECT_EQ(queued(), kWhistleQueueSize);
  for (const WhistleEntry& e : matchstate.whistlequeue) EXPECT_EQ(e.type, kStopPuckOut);
}

TEST_F(Stoppages, APlayerTakesOnePenaltyPerStoppage) {
  static std::vector<int> told;
  told.clear();
  matchparts.EVPenaltySpeech = [](GameObject* p, int type) { told.push_back(p->index * 100 + type); };
  RULWhistle(player(3), 20, kSevMinor);
  RULWhistle(player(3), 22, kSevMinor);
  EXPECT_EQ(queued(), 1);
  EXPECT_EQ(matchstate.whistlequeue[0].type, 20);
  RULWhistle(player(4), 22, kSevMinor);
  EXPECT_EQ(queued(), 2);
  // The commentary hears of each penalty kept, not of the one dropped.
  EXPECT_EQ(told, (std::vector<int>{320, 422}));
}

TEST_F(Stoppages, TheThirdMajorIsAGameMisconduct) {
  GameObject* p = player(2);  // roster slot 5
  for (int call = 1; call <= 3; ++call) {
    p->flags2 = 0;
    LUClearPenaltyQueue();
    RULWhistle(p, 20, kSevMajor);
    EXPECT_EQ(teamingame[0].slotvalues[5], call);
    EXPECT_EQ((matchstate.whistlequeue[0].severity & kSevMisconduct) != 0, call == 3) << call;
  }
  // Fighting majors (29) count but never eject by themselves.
  p->flags2 = 0;
  LUClearPenaltyQueue();
  RULWhistle(p, 29, kSevMajor);
  EXPECT_EQ(teamingame[0].slotvalues[5], 4);
  EXPECT_FALSE(matchstate.whistlequeue[0].severity & kSevMisconduct);
}

TEST_F(Stoppages, ACallWithoutAPlayerNamesThePuckAndIndexesNoPlayer) {
  RULWhistle(nullptr, kStopPeriodEnd, 0);
  EXPECT_EQ(RULEntryObject(matchstate.whistlequeue[0].object), kWhistleNoPlayer);
  // A penalty against nobody is not kept.
  RULWhistle(nullptr, 20, kSevMinor);
  EXPECT_EQ(queued(), 1);
  // The spot's attacking-zone move looks at player entries only: a period
  // end with the puck deep in a zone keeps the end-zone dot.
  putpuck(0, 3000);
  RULWatchQueue();
  EXPECT_EQ(v(matchstate.faceoffz), 3312);
}

TEST_F(Stoppages, NoCallIsQueuedWhilePenaltiesAreServed) {
  matchstate.penaltystoppage = 1;
  RULWhistle(player(2), kStopPuckOut, 0);
  EXPECT_EQ(queued(), 0);
}

TEST_F(Stoppages, AnUnnoticedCallForAPlayerWhoLeftTheIceIsDiscarded) {
  RULWhistle(player(3), 20, kSevMinor);
  matchstate.playflags = kPlayStopped | kPlayFaceoffPending;
  matchstate.refsignalhold = -1;
  player(3)->position = -1;
  gfvars.presentationdone = 0;
  RULServeQueue();
  EXPECT_EQ(queued(), 0);
  EXPECT_TRUE(served.empty());
  EXPECT_EQ(gfvars.presentationdone, 0) << "a discarded call is no penalty assessed";
}

// ---- the call filter -------------------------------------------------------------------

TEST_F(Stoppages, TheCallFilterFollowsTheRulesAndTheFrequency) {
  struct Case {
    const char* what;
    uint32_t rules;
    bool dead;
    int type;
    int severity;
    int queued;
  } const cases[] = {
      {"icing always", 0, false, kStopIcing, 0, 1},
      {"offside off", 0, false, kStopOffside, 0, 0},
      {"offside on", kRulesOffside, false, kStopOffside, 0, 1},
      {"two-line off", 0, false, kStopTwoLine, 0, 0},
      {"two-line on", kRulesTwoLine, false, kStopTwoLine, 0, 1},
      {"frequency 0", 0, false, 20, kSevMinor, 0},
      {"frequency 5", 5, false, 20, kSevMinor, 1},
      {"dead play", 5, true, 20, kSevMinor, 0},
  };
  for (const Case& c : cases) {
    LUClearPenaltyQueue();
    player(3)->flags2 = 0;
    rulesoptions = c.rules;
    matchstate.playflags = c.dead ? kPlayStopped : 0;
    // Enough defencemen and forwards on the bench to spare him.
    for (int slot = 0; slot < 20; ++slot) teamingame[0].rosterstate[slot] = kRosterBench;
    RULCallPenalty(player(3), c.type, c.severity);
    EXPECT_EQ(queued(), c.queued) << c.what;
  }
}

TEST_F(Stoppages, ASideShortOfSkatersOfHisKindIsNotPenalised) {
  rulesoptions = 5;
  for (int slot = 0; slot < 20; ++slot) teamingame[0].rosterstate[slot] = kRosterOut;
  for (int slot : {12, 13, 14}) teamingame[0].rosterstate[slot] = kRosterBench;
  player(3)->rosterslot = 12;  // a defenceman: only 3 available, more than 2
  EXPECT_EQ(RULPenaltyEligible(player(3)), 1);
  teamingame[0].rosterstate[14] = kRosterInjured;
  EXPECT_EQ(RULPenaltyEligible(player(3)), 0);
  RULCallPenalty(player(3), 20, kSevMinor);
  EXPECT_EQ(queued(), 0);
}

TEST_F(Stoppages, TheStoppageEndsWithThePucksFaceoffSetUp) {
  RULWhistle(player(2), kStopPuckOut, 0);
  ticksuntilserved();
  // The referee's sequence done: the queue is empty and nothing announced.
  RULPenaltyTick();
  EXPECT_FALSE(matchstate.playflags & kPlayFaceoffPending);
  EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), kObjPFaceof);
}

TEST_F(Stoppages, TheRefereesEyesCloseWhenNoPenaltiesAreCalled) {
  rulesoptions = 0;
  RULRefereeEyes();
  rulesoptions = 3;
  RULRefereeEyes();
  // One call only: with frequency 0.
  int closed = 0;
  for (const std::string& s : presentcalls()) closed += s == "PMSetEyesClosed 1";
  EXPECT_EQ(closed, 1);
}

}  // namespace
