// Players on and off the ice: the bench change and its exchange, the step
// onto the ice, the ejected player, the way to the penalty box (seated by
// 400 ticks at the latest), serving and the way back, the pre-game row and
// the pulled goalie at a stoppage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/actions.h"
#include "ai/aiservices.h"
#include "ai/ai.h"
#include "ai/benchbox.h"
#include "ai/goaliestate.h"
#include "ai/objectives.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/doors.h"
#include "cmn/maths.h"
#include "fixtures/random_seed.h"
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/penaltybox.h"
#include "match/playgame.h"
#include "match/random.h"
#include "movement_fixture.h"
#include "sound/commentary.h"
#include "sound/commentary_testseam.h"
#include "sound/audio_testseam.h"

namespace {

using animfx::MovementTest;
using testutil::seedfor;

// Calls the match table was asked for, recorded by the test's own entries.
std::vector<std::string> asked;

// Matches a whole recorded call, so the arguments count too: "assign 3 10" is not found by
// searching for "assign 3 1".
bool has(const std::vector<std::string>& calls, const std::string& text) {
  return std::find(calls.begin(), calls.end(), text) != calls.end();
}
// Counts by prefix, which lets a caller leave out the arguments. rfind with start position 0 can
// match at the beginning of the string and nowhere else, so text further along a call does not
// count.
int count(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}
// The trailing space closes the number: id 41 does not match a call recorded for 410.
bool effectplayed(int id) {
  const std::string prefix = "AUDSFXPlayAux " + std::to_string(id) + " ";
  return count(sfxcalls(), prefix) > 0;
}

class BenchBox : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    computersides();
    asked.clear();
    matchparts.LUAssignRosterPlayer = [](GameObject* o, int slot) {
      asked.push_back("assign " + std::to_string(o->index) + " " + std::to_string(slot));
    };
    matchparts.LINERemovePlayer = [](int side, int slot) {
      asked.push_back("lineremove " + std::to_string(side) + " " + std::to_string(slot));
    };
    // This one also clears the carrier, so that the handler under test goes on with a puck nobody
    // holds, besides leaving its mark in the log.
    matchparts.PUCKMakeLoose = [] {
      asked.push_back("loose");
      gameobjects[kPuck].carrier = -1;
    };
    matchstate.playflags = 0;
    matchstate.situationflags = 0;
    playsettings.currentmode = kModeExhibition;
    // -1 in inslot and inposition means no change is waiting for the player. A value left there
    // would make the bench handler start an exchange the test did not ask for.
    for (int n = 0; n < 12; ++n) {
      GameObject& p = gameobjects[n];
      p.inslot = -1;
      p.inposition = -1;
      p.flags2 = 0;
      p.flags3 = 0;
      p.controller = -1;
    }
    gameobjects[kPuck].carrier = -1;
    PBOXClear();
    ARENADoorsResetState();
    // The logs are emptied after the box and door resets, so that nothing these calls may record
    // counts in a test that expects an exact number of door calls.
    arenacalls().clear();
    sfxcalls().clear();
  }
  void TearDown() override {
    // The whole table goes back to its defaults, otherwise the recording entries would stay in
    // place for tests that run later in the same program.
    matchparts = matchpartsdefaults;
    MovementTest::TearDown();
  }
  static int top(const GameObject& o) { return AITopObjective(&o); }
  // Moves a player without touching his steering target.
  static void moveto(GameObject& o, float x, float z) {
    // The float position is set before the sync call, which has to see the new values; the other
    // order would leave the integer position one move behind.
    o.x = x;
    o.z = z;
    ACTSyncIntPos(&o);
  }
  // Stands in for the end of an animation: handlers that wait for the busy flag go on at their
  // next call. The cast is needed because the & is done in int.
  static void notbusy(GameObject& o) { o.flags1 = static_cast<uint8_t>(o.flags1 & ~kObjBusy); }
};

// ---- the table ------------------------------------------------------------------------

TEST(BenchBoxTable, HandlersInTheirSlots) {
  struct C {
    int code;
    AIObjectiveHandler handler;
  };
  // The codes are written as numbers, so the check ties each handler to its exact place in the
  // default table. The first element's type is enough for the compiler to deduce the list.
  for (const C& c : {C{18, AIObjPenalty}, C{19, AIObjDoPen}, C{20, AIObjEPen}, C{22, AIObjEBen}, C{23, AIObjBench},
                     C{26, AIObjGameMiscon}, C{27, AIObjBreakaway}})
    EXPECT_EQ(objectivetabledefaults[static_cast<size_t>(c.code)], c.handler) << c.code;
}

// ---- the bench door ------------------------------------------------------------------------

TEST_F(BenchBox, BenchDoorTargetBySideAndDraw) {
  // The draw of 0 to 4 picks one of five places, 144 apart in z. Home runs from -418 (draw 0) to
  // -418 - 576 = -994 (draw 4), away from 1412 - 418 = 994 down to 418, so the two benches mirror
  // each other about z = 0.
  for (int side = 0; side < 2; ++side) {
    for (int32_t r : {0, 4}) {
      GameObject& p = gameobjects[side * 6 + 2];
      matchstate.randomstate = seedfor(5, r);
      // The hold flag is set beforehand, so that the last check shows the call clears it; a held
      // player would not set off for his new target.
      objsteering[p.index].flags28 = kSteerHold;
      AIBenchDoorTarget(&p, 120.0f);
      const ObjSteering& st = objsteering[p.index];
      EXPECT_EQ(animfx::v(st.tx), -1896);
      EXPECT_EQ(animfx::v(st.tz), (side ? 1412 : 0) - 418 - 144 * r) << side << " " << r;
      // Headings are 16-bit fractions of a turn. 0xC000 is three quarters, which is -16384 as
      // int16_t, hence the cast on the expected value.
      EXPECT_EQ(animfx::v(st.headingtarget), static_cast<int16_t>(0xC000));
      EXPECT_FLOAT_EQ(animfx::v(st.approachspeed), 120.0f);
      EXPECT_FLOAT_EQ(animfx::v(st.targetspeed), 0.0f);
      EXPECT_EQ(animfx::v(st.flags28 & kSteerHold), 0);
    }
  }
}

// The same draw is forced in both passes, so the target z stays at -562 and the approach speed
// alone tells live play (120) from a stoppage (50).
TEST_F(BenchBox, BenchApproachIsSlowerWhilePlayIsDead) {
  for (bool dead : {false, true}) {
    GameObject& p = gameobjects[3];
    matchstate.playflags = dead ? kPlayStopped : 0;
    matchstate.randomstate = seedfor(5, 1);
    AISetObjective(&p, kObjBench);
    AIObjBench(&p);
    EXPECT_FLOAT_EQ(animfx::v(objsteering[3].approachspeed), dead ? 50.0f : 120.0f) << dead;
    EXPECT_EQ(animfx::v(objsteering[3].tz), -418 - 144);
  }
}

// ---- the bench change -----------------------------------------------------------------------

// Player 3 (roster slot 3) skates off; roster slot 10 comes on as the left
// wing.
struct ExchangeCase {
  const char* name;
  // The value stored for roster slot 3 before the exchange, with the value expected there
  // afterwards below it.
  int16_t before;  // the leaving slot's roster state
  int16_t after;
};

class BenchExchange : public BenchBox, public ::testing::WithParamInterface<ExchangeCase> {};

// Walks the whole change in order: entry sets the target, arrival seats him, the busy flag holds
// the exchange back, and the call after that swaps the roster slot. The same object stays in the
// world throughout; what changes is the roster slot and position it stands for.
TEST_P(BenchExchange, SeatedPlayerHandsTheObjectOn) {
  const ExchangeCase& c = GetParam();
  GameObject& p = gameobjects[3];
  p.rosterslot = 3;
  p.position = 5;
  p.inslot = 10;
  p.inposition = 3;
  teamingame[0].rosterstate[3] = c.before;
  matchstate.randomstate = seedfor(5, 2);
  AISetObjective(&p, kObjBench);
  AIObjBench(&p);  // entry: to the door
  EXPECT_EQ(top(p), kObjBench);
  // Draw 2 gives -418 - 2 * 144 = -706, and the seat below is checked against the same z.
  EXPECT_EQ(animfx::v(objsteering[3].tz), -418 - 288);
  EXPECT_FALSE(animfx::v(p.flags3 & kObjFlags3Benched)) << "not there yet";

  moveto(p, -1896.0f + 140.0f, static_cast<float>(-418 - 288 - 90));
  AIObjBench(&p);  // within 144 in x and 96 in z: he sits
  EXPECT_TRUE(animfx::v(p.flags3 & kObjFlags3Benched));
  EXPECT_TRUE(animfx::v(p.flags1 & kObjFlags1OffIce));
  EXPECT_TRUE(animfx::v(p.flags1 & kObjBusy));
  // Sitting down snaps him to the seat, 28.8 beyond the door's x of -1896, and takes z back from
  // -796 to the door's -706, whatever spot within reach he arrived at.
  EXPECT_FLOAT_EQ(animfx::v(p.x), -1924.8f);
  EXPECT_FLOAT_EQ(animfx::v(p.z), static_cast<float>(-418 - 288));
  EXPECT_EQ(animfx::v(p.facing), static_cast<int16_t>(0xC000));
  EXPECT_EQ(head(p), 514);

  // With the busy flag still set the call must not swap him. Clearing it by hand then lets the
  // next call do the exchange.
  AIObjBench(&p);  // busy sitting down: nothing
  EXPECT_TRUE(asked.empty());
  notbusy(p);
  AIObjBench(&p);
  EXPECT_EQ(animfx::v(teamingame[0].rosterstate[3]), c.after);
  // The object index stays 3 while the roster slot becomes 10. The leaving slot's state is written
  // under the old number, 3, so it has to be settled against the slot he had before the
  // assignment.
  EXPECT_TRUE(has(asked, "assign 3 10"));
  EXPECT_EQ(animfx::v(p.position), 3);
  EXPECT_EQ(animfx::v(p.inslot), -1);
  EXPECT_EQ(animfx::v(p.inposition), -1);
  EXPECT_EQ(animfx::v(p.flags3 & kObjFlags3ChangeBits), 0);
  EXPECT_EQ(top(p), defaultobjectivebyposition[3]) << "play is live: no face-off to go to";
}

// Two of the states turn into kRosterBench: 0 and kRosterOnIce. Injured, ejected and a remaining
// penalty (120 here) must come through unchanged, or the change would make a player available who
// is not.
INSTANTIATE_TEST_SUITE_P(RosterStates, BenchExchange,
                         ::testing::Values(ExchangeCase{"NotYetOn", 0, kRosterBench},
                                           ExchangeCase{"OnTheIce", kRosterOnIce, kRosterBench},
                                           ExchangeCase{"Injured", kRosterInjured, kRosterInjured},
                                           ExchangeCase{"Ejected", kRosterEjected, kRosterEjected},
                                           ExchangeCase{"StillServing", 120, 120}),
                         [](const ::testing::TestParamInfo<ExchangeCase>& i) { return std::string(i.param.name); });

// Benched is set by hand, so a single call reaches the exchange without the walk. The face-off
// objective lies on top of the new position's default one: popping it shows
// defaultobjectivebyposition[1] underneath.
TEST_F(BenchBox, ExchangeWhilePlayIsDeadGoesToTheFaceoff) {
  GameObject& p = gameobjects[8];
  p.rosterslot = 8;
  p.position = 2;
  p.inslot = 4;
  p.inposition = 1;
  matchstate.playflags = kPlayStopped;
  AISetObjective(&p, kObjBench);
  p.flags3 = kObjFlags3Benched;
  p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjEntered);
  AIObjBench(&p);
  EXPECT_TRUE(has(asked, "assign 8 4"));
  EXPECT_EQ(animfx::v(p.position), 1);
  EXPECT_EQ(top(p), kObjGotoFaceoff);
  AIPopObjective(&p);
  EXPECT_EQ(top(p), defaultobjectivebyposition[1]);
}

// The mismatch blocks the position and nothing else: roster slot 19 is still assigned, while
// position 0 stays in place of the 4 that was asked for.
TEST_F(BenchBox, GoalieSlotTakesOnlyTheGoaliePosition) {
  GameObject& p = gameobjects[0];
  p.rosterslot = 18;
  p.position = 0;
  p.inslot = 19;
  p.inposition = 4;  // does not fit a goalie's slot
  AISetObjective(&p, kObjBench);
  p.flags3 = kObjFlags3Benched;
  AIObjBench(&p);
  EXPECT_EQ(animfx::v(p.position), 0);
  EXPECT_TRUE(has(asked, "assign 0 19"));
}

// The puck is let go on the first call, before he has gone anywhere. The countdown of 120 and the
// ignore flag go with it, so that he does not pick the same puck up again at once.
TEST_F(BenchBox, CarrierDropsThePuckOnHisWayOff) {
  GameObject& p = gameobjects[4];
  gameobjects[kPuck].carrier = 4;
  AISetObjective(&p, kObjBench);
  AIObjBench(&p);
  EXPECT_TRUE(has(asked, "loose"));
  EXPECT_EQ(animfx::v(p.countdown), 120);
  EXPECT_TRUE(animfx::v(objmotion[4].flags1 & kMotion1IgnorePuck));
}

// A change is called off by naming the player's own roster slot as the incoming one (2 for slot
// 2). He then goes back to play without being assigned, but still takes the position waiting for
// him, here 1 instead of 2.
TEST_F(BenchBox, CalledOffChangeReturnsHimToPlay) {
  GameObject& p = gameobjects[2];
  p.rosterslot = 2;
  p.position = 2;
  AISetObjective(&p, kObjBench);
  AIObjBench(&p);
  p.flags2 = kObjFlags2Leaving;
  p.inslot = 2;
  p.inposition = 1;
  AIObjBench(&p);
  EXPECT_EQ(animfx::v(p.flags2 & kObjFlags2Leaving), 0);
  EXPECT_EQ(animfx::v(p.position), 1);
  EXPECT_EQ(animfx::v(p.inslot), -1);
  EXPECT_EQ(top(p), defaultobjectivebyposition[1]);
  EXPECT_TRUE(asked.empty()) << "nobody was assigned";
}

// The penalised flag outranks arrival at the door: he keeps the bench objective, unseated, and
// turns to the referee.
TEST_F(BenchBox, PenalisedOnTheWayOnlyStandsAndFacesTheReferee) {
  GameObject& p = gameobjects[3];
  matchstate.playflags = kPlayStopped;
  AISetObjective(&p, kObjBench);
  p.flags2 = kObjFlags2Penalised;
  moveto(p, -1896.0f, -418.0f);  // at the door already
  AIObjBench(&p);
  EXPECT_FALSE(animfx::v(p.flags3 & kObjFlags3Benched)) << "he does not sit";
  EXPECT_EQ(top(p), kObjBench);
  // The expected heading passes the x difference before the z difference, so heading 0 points
  // along +z and 0x4000 along +x. Both differences are cut to whole numbers first, as an exact
  // comparison needs.
  const GameObject& ref = gameobjects[kReferee];
  EXPECT_EQ(animfx::v(objsteering[3].headingtarget),
            static_cast<int16_t>(fixatan2(static_cast<int32_t>(ref.x - p.x), static_cast<int32_t>(ref.z - p.z))));
}

// Slot 12 and position 4 are waiting, which outside a shootout would bring an exchange. Here the
// waiting slot is dropped, the objective becomes kObjNothing and he stays marked as leaving.
TEST_F(BenchBox, ShootoutSeatKeepsTheShooterSeated) {
  playsettings.currentmode = kModeShootout;
  GameObject& p = gameobjects[9];
  p.inslot = 12;
  p.inposition = 4;
  AISetObjective(&p, kObjBench);
  p.flags3 = kObjFlags3Benched;
  AIObjBench(&p);
  EXPECT_EQ(top(p), kObjNothing);
  EXPECT_EQ(animfx::v(p.inslot), -1);
  EXPECT_EQ(animfx::v(p.arrival), -100);
  EXPECT_TRUE(animfx::v(p.flags2 & kObjFlags2Leaving));
  EXPECT_TRUE(animfx::v(objmotion[9].flags1 & kMotion1Settled));
  EXPECT_TRUE(asked.empty()) << "no exchange in a shootout";
}

// A shootout's goalie sent off from his net (the shooter's side) keeps his
// goal flags current on the way: the near-goal flag his objective left set
// would hold his skating to a stop there for good. Behind his goal line
// beside the net the flag still holds (he goes round the net).
TEST_F(BenchBox, AShootoutGoalieOnHisWayOffKeepsHisGoalFlagsCurrent) {
  playsettings.currentmode = kModeShootout;
  struct Case {
    const char* name;
    float x, z;  // home defends -z (computersides)
    bool neargoal;
  };
  const Case cases[] = {{"InHisCrease", 0.0f, -4176.0f, false},
                        {"OutOfHisZone", -600.0f, -2000.0f, false},
                        {"BehindTheNetBesideIt", 400.0f, -4400.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& g = gameobjects[5];
    // Position 0 is what makes him a goalie here: object 5 is not the usual goalie's place of the
    // home side.
    g.position = 0;
    moveto(g, c.x, c.z);
    // Both flags start set in each case, so a flag found clear afterwards was cleared by the
    // handler. The crease flag has to go even in the first case, where he still stands in front of
    // his net.
    GKStateOf(g)[kGoalieFlags0] = kGoalieNearGoal | kGoalieInCrease;
    AISetObjective(&g, kObjBench);
    notbusy(g);
    AIObjBench(&g);
    EXPECT_EQ((GKControlByte(g) & kGoalieNearGoal) != 0, c.neargoal);
    EXPECT_EQ(GKControlByte(g) & kGoalieInCrease, 0);
    EXPECT_EQ(top(g), kObjBench);
  }
}

// ---- the pulled goalie ------------------------------------------------------------------------

struct PulledCase {
  const char* name;
  int side;
  int period;
  int seconds;
  int controllers;
  int behind;    // goals the side trails by
  int faceoffz;  // mirrored for the side: positive in the half it attacks
  int expected;
};

class KeepPulled : public BenchBox, public ::testing::WithParamInterface<PulledCase> {};

// The side's own score is fixed at 1 and the other's follows from the deficit: behind = 2 gives 1
// to 3, and behind = -1 gives 1 to 0, a lead. A face-off spot of 2000 becomes -2000 for the away
// side, which attacks the other way.
TEST_P(KeepPulled, ByPeriodClockScoreControllersAndSpot) {
  const PulledCase& c = GetParam();
  matchstate.period = static_cast<int16_t>(c.period);
  matchstate.secondsleft = static_cast<int16_t>(c.seconds);
  (c.side ? matchstate.awayctrls : matchstate.homectrls) = static_cast<int16_t>(c.controllers);
  teamingame[c.side].score = 1;
  teamingame[1 - c.side].score = static_cast<int16_t>(1 + c.behind);
  // Home attacks +z, away -z (computersides).
  matchstate.faceoffz = static_cast<int16_t>(c.side ? -c.faceoffz : c.faceoffz);
  EXPECT_EQ(AIKeepGoaliePulled(c.side), c.expected);
}

// The rows sit on the limits. 60 seconds keeps him off and 61 does not; a deficit of 1 or 2
// counts, 0 and 3 do not; z = 0 belongs to the attacking half. Periods count from 0, so 2 is the
// third, and both its neighbours say no.
INSTANTIATE_TEST_SUITE_P(
    Table, KeepPulled,
    ::testing::Values(PulledCase{"HomeDownOneAttackingHalf", 0, 2, 60, 0, 1, 1412, 1},
                      PulledCase{"AwayDownTwoAttackingHalf", 1, 2, 30, 0, 2, 2000, 1},
                      PulledCase{"CentreIceCounts", 0, 2, 10, 0, 1, 0, 1},
                      PulledCase{"OwnHalf", 0, 2, 60, 0, 1, -1412, 0},
                      PulledCase{"AwayOwnHalf", 1, 2, 60, 0, 1, -2000, 0},
                      PulledCase{"MoreThanAMinute", 0, 2, 61, 0, 1, 1412, 0},
                      PulledCase{"SecondPeriod", 0, 1, 30, 0, 1, 1412, 0},
                      PulledCase{"Overtime", 0, 3, 30, 0, 1, 1412, 0},
                      PulledCase{"HumanSide", 0, 2, 30, 1, 1, 1412, 0},
                      PulledCase{"Level", 0, 2, 30, 0, 0, 1412, 0},
                      PulledCase{"DownThree", 0, 2, 30, 0, 3, 1412, 0},
                      PulledCase{"Leading", 0, 2, 30, 0, -1, 1412, 0}),
    [](const ::testing::TestParamInfo<PulledCase>& i) { return std::string(i.param.name); });

// Period, clock and score meet the conditions for staying off in both passes. The spot decides:
// 1412 is in the half home attacks, -1412 in its own. When he returns, the waiting change must be
// cleared too, or it would still be there to carry out later.
TEST_F(BenchBox, PulledGoalieReturnsAtAStoppageUnlessKept) {
  for (bool kept : {false, true}) {
    GameObject& g = gameobjects[0];
    g.position = 0;
    g.inslot = 12;
    g.inposition = 6;
    matchstate.playflags = kPlayStopped;
    teamingame[0].linestate = static_cast<int16_t>(0xFF00);
    matchstate.period = 2;
    matchstate.secondsleft = 40;
    teamingame[0].score = 0;
    teamingame[1].score = 1;
    matchstate.faceoffz = static_cast<int16_t>(kept ? 1412 : -1412);
    AISetObjective(&g, kObjBench);
    g.flags1 = static_cast<uint8_t>(g.flags1 & ~kObjEntered);
    AIObjBench(&g);
    if (kept) {
      EXPECT_EQ(top(g), kObjBench);
      EXPECT_EQ(animfx::v(g.inslot), 12);
    } else {
      EXPECT_EQ(top(g), kObjGotoFaceoff);
      EXPECT_EQ(animfx::v(g.inslot), -1);
      EXPECT_EQ(animfx::v(g.inposition), -1);
      AIPopObjective(&g);
      EXPECT_EQ(top(g), kObjGoalie);
    }
  }
}

// ---- onto the ice ------------------------------------------------------------------------

TEST_F(BenchBox, StepOntoTheIceFromTheDoor) {
  struct C {
    int index;
    float z;
  };
  // The z of each start follows from the index: home -144 * (index + 1), so object 4 gives -720,
  // and away 144 * (index - 5), so object 11 gives 864. With a z of his own, no two players step
  // on at the same spot.
  for (const C& c : {C{0, -144.0f}, C{4, -720.0f}, C{6, 144.0f}, C{11, 864.0f}}) {
    GameObject& p = gameobjects[c.index];
    p.position = 3;
    // The flags are set beforehand so that their clearing can be seen. Bit 4 goes on the first
    // call, while the off-ice, leaving and away flags last until the second.
    p.flags1 |= kObjFlags1OffIce | kObjFlags1Bit4;
    p.flags2 = kObjFlags2Leaving | kObjFlags2AwayFromPlay;
    AISetObjective(&p, kObjWingD);
    // The step onto the ice is pushed over the wing's objective, so when it ends he falls back to
    // what he is to do in play.
    AIPushObjective(&p, kObjEBen);
    AIObjEBen(&p);
    EXPECT_FLOAT_EQ(animfx::v(p.x), -2184.0f) << c.index;
    EXPECT_FLOAT_EQ(animfx::v(p.z), c.z) << c.index;
    EXPECT_EQ(animfx::v(p.facing), 0x4000);
    // The target lies 864 straight ahead in x (-2184 to -1320) at the same z, so he crosses at a
    // right angle to the bench.
    EXPECT_EQ(animfx::v(objsteering[c.index].tx), -1320);
    EXPECT_EQ(animfx::v(objsteering[c.index].tz), static_cast<int32_t>(c.z));
    EXPECT_FLOAT_EQ(animfx::v(objsteering[c.index].targetspeed), 50.0f);
    EXPECT_FLOAT_EQ(animfx::v(objsteering[c.index].approachspeed), 100.0f);
    EXPECT_EQ(animfx::v(p.flags1 & kObjFlags1Bit4), 0);
    EXPECT_EQ(head(p), 513);
    EXPECT_EQ(top(p), kObjEBen);

    AIObjEBen(&p);  // the next tick
    EXPECT_EQ(animfx::v(p.flags1 & kObjFlags1OffIce), 0);
    EXPECT_EQ(animfx::v(p.flags2 & (kObjFlags2Leaving | kObjFlags2AwayFromPlay)), 0);
    EXPECT_EQ(top(p), kObjWingD);
  }
}

TEST_F(BenchBox, ExtraAttackerIsAnnounced) {
  // Stepping on as the extra attacker posts the commentary's cue 37.
  for (int position : {6, 4}) {
    // The log is emptied on each pass, otherwise the cue from position 6 would still be found when
    // position 4 is checked.
    commentarycalls().clear();
    GameObject& p = gameobjects[5];
    p.position = static_cast<int16_t>(position);
    AIPushObjective(&p, kObjEBen);
    AIObjEBen(&p);
    AIObjEBen(&p);
    EXPECT_EQ(has(commentarycalls(), "PBPEvent 37"), position == 6) << position;
  }
}

TEST_F(BenchBox, SteppingOnTakesAFreeControllerOfHisSide) {
  // The home side has one controller (slot 2, free) and five skaters.
  matchstate.homectrls = 1;
  // A slot can be taken when it is in use and its object is -1. Both parts are set up here, and
  // the two handler calls that follow are the entry and the step that completes it.
  matchstate.ctrlslotstate[2] = 1;
  matchstate.ctrlobject[2] = -1;
  GameObject& p = gameobjects[4];
  AIPushObjective(&p, kObjEBen);
  AIObjEBen(&p);
  AIObjEBen(&p);
  EXPECT_EQ(animfx::v(p.controller), 2);
  EXPECT_TRUE(animfx::v(p.flags1 & kObjHuman));

  // A goalie only when his side plays its goalie by hand.
  for (bool manual : {false, true}) {
    // Object 6 is used for both passes, so his controller, his human flag and the slot's object
    // are put back each time; otherwise the second pass would start from the result of the first.
    GameObject& g = gameobjects[6];
    g.position = 0;
    g.controller = -1;
    g.flags1 = static_cast<uint8_t>(g.flags1 & ~kObjHuman);
    matchstate.awayctrls = 1;
    matchstate.ctrlslotstate[7] = 2;
    matchstate.ctrlobject[7] = -1;
    rulesoptions = manual ? kRulesManualGoalieAway : 0;
    AIPushObjective(&g, kObjEBen);
    AIObjEBen(&g);
    AIObjEBen(&g);
    EXPECT_EQ(animfx::v(g.controller), manual ? 7 : -1) << manual;
  }
  // The rules options are global and not among the values this fixture's own SetUp resets, so the
  // manual goalie bit is taken out again here.
  rulesoptions = 0;
}

// ---- the ejected player ------------------------------------------------------------------------

TEST_F(BenchBox, EjectedPlayerLeavesEveryUnit) {
  // An away player with draw 3 heads for z = 1412 - 418 - 432 = 562. The period is set to 1
  // because leaving the lines depends on the game still going on.
  GameObject& p = gameobjects[7];
  p.rosterslot = 7;
  p.flags2 = kObjFlags2Penalised;
  matchstate.period = 1;
  matchstate.randomstate = seedfor(5, 3);
  AISetObjective(&p, 26);
  AIObjGameMiscon(&p);
  EXPECT_TRUE(animfx::v(p.flags2 & kObjFlags2Leaving));
  EXPECT_EQ(animfx::v(objsteering[7].tx), -1896);
  EXPECT_EQ(animfx::v(objsteering[7].tz), 1412 - 418 - 3 * 144);
  EXPECT_FLOAT_EQ(animfx::v(objsteering[7].approachspeed), 50.0f);

  // 100 off in x would be enough for an ordinary bench change, which allows 144, but it is not
  // enough here. 90 in both x and z is.
  moveto(p, -1896.0f + 100.0f, static_cast<float>(objsteering[7].tz));
  AIObjGameMiscon(&p);
  EXPECT_FALSE(animfx::v(p.flags3 & kObjFlags3Benched)) << "96 in x is the limit here";
  moveto(p, -1896.0f + 90.0f, static_cast<float>(objsteering[7].tz) - 90.0f);
  AIObjGameMiscon(&p);
  EXPECT_TRUE(animfx::v(p.flags3 & kObjFlags3Benched));
  EXPECT_EQ(head(p), 514);

  // Unlike the ordinary change, this one does not wait for the busy flag: the very next call takes
  // him out of the lines and on to the pre-game row. There he stands at 7 * 480 - 2880 = 480.
  AIObjGameMiscon(&p);
  EXPECT_TRUE(has(asked, "lineremove 1 7"));
  EXPECT_EQ(animfx::v(p.flags2 & kObjFlags2Penalised), 0);
  EXPECT_EQ(top(p), kObjInitPer);
  EXPECT_FLOAT_EQ(animfx::v(p.x), -3000.0f) << "in the pre-game row";
  EXPECT_FLOAT_EQ(animfx::v(p.z), 7 * 480.0f - 2880.0f);
}

TEST_F(BenchBox, EjectionAtTheEndOfTheGameTouchesNoLine) {
  struct C {
    int period;
    uint8_t playflags;
  };
  // Each row meets one of the two conditions alone: period 4 without the game-over flag, and the
  // flag in period 2. Either must be enough to leave the lines untouched.
  for (const C& c : {C{4, 0}, C{2, kPlayGameOver}}) {
    asked.clear();
    GameObject& p = gameobjects[2];
    matchstate.period = static_cast<int16_t>(c.period);
    matchstate.playflags = c.playflags;
    AISetObjective(&p, 26);
    p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjEntered);
    p.flags3 = kObjFlags3Benched;
    AIObjGameMiscon(&p);
    EXPECT_EQ(count(asked, "lineremove"), 0) << c.period;
    EXPECT_EQ(top(p), kObjInitPer);
  }
}

TEST_F(BenchBox, EjectedHumanHandsHisControllerOn) {
  matchstate.homectrls = 1;
  matchstate.ctrlslotstate[0] = 1;
  matchstate.ctrlpenwork[0] = -1;  // no slot was sent off
  teamingame[0].onice = 6;
  GameObject& p = gameobjects[3];
  matchparts.PCTLSetSlot(&p, 0);
  // Makes sure he really is under human control first; the checks after the ejection would
  // otherwise pass without anything having been handed over.
  ASSERT_TRUE(animfx::v(p.flags1 & kObjHuman));
  AISetObjective(&p, 26);
  AIObjGameMiscon(&p);
  EXPECT_FALSE(animfx::v(p.flags1 & kObjHuman));
  EXPECT_EQ(animfx::v(p.controller), -1);
  // Which team-mate takes over is left open. The checks ask for a valid object of the home side, 0
  // to 5, other than the ejected player.
  const int16_t taker = matchstate.ctrlobject[0];
  ASSERT_GE(taker, 0);
  EXPECT_NE(taker, 3);
  EXPECT_LT(taker, 6) << "a team-mate";
}

// ---- the penalty box ------------------------------------------------------------------------

TEST_F(BenchBox, PenaltyEntryHeadsForTheBox) {
  for (int side = 0; side < 2; ++side) {
    GameObject& p = gameobjects[side * 6 + 3];
    p.flags2 = kObjFlags2Penalised;
    // A leftover 77 must be set to 0 on entry, since this field counts the ticks on the way.
    // Carried over, it would seat him 77 ticks early.
    p.objwork1 = 77;
    AISetObjective(&p, 18);
    AIObjPenalty(&p);
    const ObjSteering& st = objsteering[p.index];
    EXPECT_EQ(animfx::v(st.tx), 1746);
    EXPECT_EQ(animfx::v(st.tz), side ? 420 : -410);
    EXPECT_EQ(animfx::v(st.headingtarget), 0x4000);
    EXPECT_FLOAT_EQ(animfx::v(st.approachspeed), 50.0f);
    EXPECT_EQ(animfx::v(p.objwork1), 0);
    EXPECT_EQ(animfx::v(p.flags2 & (kObjFlags2Leaving | kObjFlags2AwayFromPlay)),
              kObjFlags2Leaving | kObjFlags2AwayFromPlay);
    EXPECT_TRUE(animfx::v(p.flags1 & kObjBusy)) << "the frustration animation";
    EXPECT_EQ(PBOXFind(side, p.rosterslot), -1) << "not in the queue before he sits";
  }
}

// The entry call sets the counter to 0 and is not itself counted. The loop then makes 399 calls,
// and the one after it is the 400th. He is put back far away before each call in the loop, so
// distance cannot be what seats him, and the busy flag left from entry does not stop the count.
TEST_F(BenchBox, PenalisedPlayerIsSeatedAfter400TicksAtTheLatest) {
  GameObject& p = gameobjects[2];
  p.rosterslot = 2;
  teamingame[0].onice = 6;
  AISetObjective(&p, 18);
  AIObjPenalty(&p);
  for (int t = 1; t < 400; ++t) {
    moveto(p, -1500.0f, 2000.0f);  // held far from the box
    AIObjPenalty(&p);
  }
  EXPECT_EQ(top(p), 18) << "399 ticks: still on his way";
  AIObjPenalty(&p);
  EXPECT_EQ(top(p), kObjDoPen);
  EXPECT_FLOAT_EQ(animfx::v(p.x), 1986.0f);
  EXPECT_FLOAT_EQ(animfx::v(p.z), -410.0f);
  EXPECT_EQ(animfx::v(p.facing), 0x4000);
  EXPECT_EQ(head(p), 515);
  EXPECT_EQ(animfx::v(teamingame[0].onice), 5);
  EXPECT_EQ(PBOXFind(0, 2), 0);
  EXPECT_EQ(ARENADoorOpen(ARENABoxDoor(0)), 1);
  EXPECT_TRUE(effectplayed(41));
}

TEST_F(BenchBox, RestoredCounterBeyondTheLimitSeatsAtOnce) {
  GameObject& p = gameobjects[9];
  AISetObjective(&p, 18);
  AIObjPenalty(&p);
  // This is the largest int32_t value, where one more count would overflow. The handler has to
  // seat him from here instead of wrapping round to a negative count and walking on.
  p.objwork1 = 0x7FFFFFFF;  // as a damaged stored block may hold it
  AIObjPenalty(&p);
  EXPECT_EQ(top(p), kObjDoPen);
}

TEST_F(BenchBox, PenaltyWalkApproachThenSeat) {
  GameObject& p = gameobjects[8];
  p.rosterslot = 8;
  AISetObjective(&p, 18);
  AIObjPenalty(&p);
  notbusy(p);
  // 140 off in x and 90 in z is close enough to the approach point. This first arrival marks him
  // off the ice and moves the target on; reaching the seat's surroundings in the second step is
  // what ends the objective and puts him in the queue.
  moveto(p, 1746.0f - 140.0f, 420.0f + 90.0f);
  AIObjPenalty(&p);
  EXPECT_EQ(animfx::v(objsteering[8].tx), 1986) << "at the approach point the target moves to the seat";
  EXPECT_TRUE(animfx::v(p.flags1 & kObjFlags1OffIce));
  EXPECT_EQ(top(p), 18);
  moveto(p, 1986.0f - 90.0f, 420.0f);
  AIObjPenalty(&p);
  EXPECT_EQ(top(p), kObjDoPen);
  EXPECT_EQ(PBOXFind(1, 8), 0);
}

// Place 0 holds him after both calls and place 1 is still empty, so entering again finds the
// existing entry and does not add another.
TEST_F(BenchBox, BoxQueueEntryIsMadeOnce) {
  GameObject& p = gameobjects[1];
  p.rosterslot = 1;
  AISetObjective(&p, 18);
  AIEnterBox(&p);
  AIEnterBox(&p);
  EXPECT_EQ(PBOXFind(0, 1), 0);
  EXPECT_EQ(PBOXEntry(0, 1).object, kBoxNone) << "no second entry behind the first";
}

// 6 becomes 5 and 5 becomes 4, while 4 and 3 stay as they are. The count is set afresh on each
// pass and drops even though the same player entered the box the pass before.
TEST_F(BenchBox, OnIceCountIsNotLoweredBelowFour) {
  for (int16_t onice : {6, 5, 4, 3}) {
    GameObject& p = gameobjects[3];
    teamingame[0].onice = onice;
    AIEnterBox(&p);
    EXPECT_EQ(animfx::v(teamingame[0].onice), onice > 4 ? onice - 1 : onice) << onice;
  }
}

TEST_F(BenchBox, ServingClosesTheDoorOnceAndCountsHim) {
  GameObject& p = gameobjects[10];
  // Starting from 1 shows that the count is raised by one, not set to a fixed value.
  matchstate.boxcount[1] = 1;
  AISetObjective(&p, 18);
  AIEnterBox(&p);
  AIObjDoPen(&p);
  EXPECT_EQ(animfx::v(matchstate.boxcount[1]), 1) << "busy sitting down";
  notbusy(p);
  AIObjDoPen(&p);
  EXPECT_EQ(animfx::v(matchstate.boxcount[1]), 2);
  EXPECT_EQ(animfx::v(p.position), -1);
  EXPECT_EQ(ARENADoorOpen(ARENABoxDoor(1)), 0);
  EXPECT_TRUE(effectplayed(42));
  AIObjDoPen(&p);
  AIObjDoPen(&p);
  EXPECT_EQ(animfx::v(matchstate.boxcount[1]), 2) << "counted once";
  // The two extra calls at the end must not repeat the one-time work, neither the counting nor the
  // closing of the door.
  EXPECT_EQ(count(arenacalls(), "ARENASetDoor 1 0"), 1);
}

TEST_F(BenchBox, BoxCountStaysWithinTheQueue) {
  GameObject& p = gameobjects[4];
  // The count starts at its upper limit, and serving must leave it there instead of going to
  // kBoxSeats + 1.
  matchstate.boxcount[0] = kBoxSeats;
  AISetObjective(&p, kObjDoPen);
  AIObjDoPen(&p);
  EXPECT_EQ(animfx::v(matchstate.boxcount[0]), kBoxSeats);
}

TEST_F(BenchBox, ReturnFromTheBox) {
  GameObject& p = gameobjects[3];
  // Sets up a player who has served his time: queued, counted and without a position. The incoming
  // slot is his own, 3, so no exchange is due, and both waiting fields have to be cleared once he
  // is on the ice.
  p.rosterslot = 3;
  p.position = -1;
  p.inslot = 3;
  p.inposition = 3;
  PBOXAdd(&p);
  matchstate.boxcount[0] = 1;
  AISetObjective(&p, kObjWingD);
  AIPushObjective(&p, kObjEPen);
  AIObjEPen(&p);
  const ArenaPoint exit = ARENAItemPos(0, 2);
  // He starts 40 in x from the exit point, on the box's side of it, and heads for x = 840 at the
  // same z. The first call opens the door and takes him out of queue and count; the second closes
  // it and returns him to the wing's objective.
  EXPECT_FLOAT_EQ(animfx::v(p.x), exit.x + 40.0f);
  EXPECT_FLOAT_EQ(animfx::v(p.z), exit.z);
  EXPECT_EQ(animfx::v(objsteering[3].tx), 840);
  EXPECT_EQ(animfx::v(objsteering[3].tz), static_cast<int32_t>(exit.z));
  EXPECT_EQ(animfx::v(objsteering[3].headingtarget), static_cast<int16_t>(0xC000));
  EXPECT_EQ(animfx::v(p.facing), static_cast<int16_t>(0xC000));
  EXPECT_EQ(PBOXFind(0, 3), -1);
  EXPECT_EQ(animfx::v(matchstate.boxcount[0]), 0);
  EXPECT_EQ(ARENADoorOpen(ARENABoxDoor(0)), 1);
  EXPECT_TRUE(effectplayed(41));
  EXPECT_EQ(head(p), 551);
  EXPECT_TRUE(animfx::v(p.flags2 & kObjFlags2Leaving));

  AIObjEPen(&p);  // the next tick
  EXPECT_EQ(top(p), kObjWingD);
  EXPECT_EQ(animfx::v(p.inslot), -1);
  EXPECT_EQ(animfx::v(p.inposition), -1);
  EXPECT_EQ(animfx::v(p.flags1 & kObjFlags1OffIce), 0);
  EXPECT_EQ(animfx::v(p.flags2 & (kObjFlags2Leaving | kObjFlags2AwayFromPlay)), 0);
  EXPECT_EQ(ARENADoorOpen(ARENABoxDoor(0)), 0);
  EXPECT_TRUE(effectplayed(42));
}

// Going down from 0 must stay at 0, as an unsigned count would wrap to its largest value. A stored
// 200 comes out as kBoxSeats - 1, that is, limited to the queue's size first and then lowered by
// one.
TEST_F(BenchBox, LeavingAnEmptyBoxDoesNotWrapTheCount) {
  GameObject& p = gameobjects[9];
  matchstate.boxcount[1] = 0;
  AIPushObjective(&p, kObjEPen);
  AIObjEPen(&p);
  EXPECT_EQ(animfx::v(matchstate.boxcount[1]), 0);
  matchstate.boxcount[1] = 200;  // beyond the queue, as stored bytes may hold
  AIPushObjective(&p, kObjEPen);
  AIObjEPen(&p);
  EXPECT_EQ(animfx::v(matchstate.boxcount[1]), kBoxSeats - 1);
}

// The remembered slot 3 is forgotten at 6 players on the ice. At 5 the side is still short, so the
// slot is kept for the player who is yet to come back.
TEST_F(BenchBox, BackAtFullStrengthTheSentOffSlotIsForgotten) {
  for (int16_t onice : {5, 6}) {
    GameObject& p = gameobjects[2];
    matchstate.ctrlpenwork[0] = 3;
    teamingame[0].onice = onice;
    AIPushObjective(&p, kObjEPen);
    AIObjEPen(&p);
    AIObjEPen(&p);
    EXPECT_EQ(animfx::v(matchstate.ctrlpenwork[0]), onice > 5 ? -1 : 3) << onice;
  }
}

// ---- the pre-game row ------------------------------------------------------------------------

TEST_F(BenchBox, AnthemPlaceByIndex) {
  for (int n : {1, 5, 7, 11}) {  // skaters: the stance is a skater animation
    GameObject& p = gameobjects[n];
    // A speed is given first so that the check for 0 means something: a player placed while still
    // moving would slide out of the row.
    p.speed = 9.0f;
    matchstate.randomstate = seedfor(300, 100);  // the stance starts without a fidget
    AIAnthemPlace(&p);
    EXPECT_FLOAT_EQ(animfx::v(p.x), -3000.0f) << n;
    EXPECT_FLOAT_EQ(animfx::v(p.startx), -3000.0f);
    // The row is 480 apart: object 1 stands at -2400, 5 at -480, 7 at 480 and 11 at 2400. The
    // start position gets the same values as the current one.
    EXPECT_FLOAT_EQ(animfx::v(p.z), static_cast<float>(n * 480 - 2880)) << n;
    EXPECT_FLOAT_EQ(animfx::v(p.startz), animfx::v(p.z));
    EXPECT_FLOAT_EQ(animfx::v(p.speed), 0.0f);
    EXPECT_TRUE(animfx::v(p.flags1 & kObjFlags1OffIce));
    EXPECT_TRUE(animfx::v(p.flags2 & kObjFlags2AwayFromPlay));
    EXPECT_EQ(head(p), 539) << n;
    // The steering target equals his own integer position, so steering has nowhere to take him
    // until another objective sets a new target.
    EXPECT_EQ(animfx::v(objsteering[n].tx), animfx::v(p.ix)) << "he holds his place";
    EXPECT_EQ(animfx::v(objsteering[n].tz), animfx::v(p.iz));
  }
}

}  // namespace
