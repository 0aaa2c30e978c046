// Penalties: the team strengths a set of served penalties gives, a penalty
// run second by second to its end, the scapegoat of a goalie's penalty, the
// infraction judgment, the roll's range and the release on a power-play
// goal.
#include "match/penalties.h"

#include "ai/objectives.h"
#include "match/matchlines.h"
#include "match/plaingame.h"
#include "match/random.h"
#include "match/rules.h"
#include "match/setup.h"
#include "match/linerules.h"
#include "match/matchparts.h"
#include "sound/audio_testseam.h"

#include "match_fixture.h"
#include "shell/gameinfo.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Object 0 and 6 are the goalies (roster slot 18); objects 1-5 and 7-11 the
// skaters on roster slots 0-4. Everyone else of the roster is on the bench.
class Penalties : public MatchTest {
 protected:
  // Builds on MatchTest a full-strength game between two plain teams: rosters and lines first,
  // then the objects, then the fields set by hand. The hand-set fields come last because
  // LINEBuildLists and LUInitObjects run over the same match state. Tests rely on empty box lists,
  // a loose puck and six players a side.
  void SetUp() override {
    MatchTest::SetUp();
    // Plain rosters (forwards in slots 0-11, defencemen 12-17): their
    // position lists tell the rules whether a team can spare a player.
    block = std::make_unique<db::GameInfo>();
    PGBuildPlainGame(*block, 1, 2, 0, 1);
    // teamlinks keeps raw pointers into block, which the fixture owns. The block must therefore
    // stay alive for as long as a test calls rules that look up rosters, and replacing it means
    // setting both pointers again.
    for (int side = 0; side < 2; ++side)
      teamlinks[side].teamblock = reinterpret_cast<uint8_t*>(&block->game.side[side]);
    LINEBuildLists();
    LUInitObjects();
    for (int side = 0; side < 2; ++side) {
      TeamInGame& t = teamingame[side];
      for (int slot = 0; slot < 20; ++slot) t.rosterstate[slot] = kRosterBench;
      // 255 is the end mark of a box list, so filling the list with it makes the box empty.
      // boxlist() stops at the first one.
      for (uint8_t& b : RULBoxList(t)) b = 255;
      t.onice = 6;
    }
    // Object n belongs to team n / 6 and has position n % 6. Object 8, for example, is on team 1
    // at position 2 and roster slot 1. The goalies have remainder 0 and take slot 18 instead. Many
    // expectations below depend on skater n sitting on slot n % 6 - 1.
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      o.position = static_cast<int16_t>(n % 6);
      o.rosterslot = static_cast<uint8_t>(n % 6 == 0 ? 18 : n % 6 - 1);
      teamingame[n / 6].rosterstate[o.rosterslot] = kRosterOnIce;
    }
    teamingame[0].goalie = 0;
    teamingame[1].goalie = 6;
    matchstate.delayedcall = -1;
    matchstate.refsignalhold = -1;
    evannouncehold = -1;
    AISetObjective(&gameobjects[kPuck], kObjPNorm);
    AISetObjective(&gameobjects[kReferee], kObjRefNorm);
    gameobjects[kPuck].carrier = -1;
  }

  // Reads the roster state through the object's present roster slot, not through a fixed player.
  // Once another player may have taken over the object, a test has to read rosterstate by slot
  // instead, as the test with three in the box does.
  static int16_t state(int n) {
    return teamingame[n / 6].rosterstate[gameobjects[n].rosterslot];
  }
  static int16_t onice(int side) { return teamingame[side].onice; }
  static std::vector<int> boxlist(int side) {
    // Copies the roster slots up to the first 255, in serving order, so a test can compare the
    // whole list at once.
    std::vector<int> out;
    for (uint8_t b : RULBoxList(teamingame[side])) {
      if (b == 255) break;
      out.push_back(b);
    }
    return out;
  }
  // Queues the calls of one stoppage (noticed, as the watch leaves them)
  // and serves them the way the queue service does: the last call first.
  static void servestoppage(const std::vector<std::pair<int, int>>& calls, int type = 16) {
    // Entries are written from index 0, over whatever the queue held, so the queue should be empty
    // beforehand. The loop further down ends only because RULServePenalty takes its entry off the
    // queue, even for a severity that gives no time.
    int i = 0;
    for (auto [object, severity] : calls) {
      WhistleEntry& e = matchstate.whistlequeue[i++];
      e.type = static_cast<uint8_t>(type);
      // The object number and the noticed flag share one byte. Code that compares object numbers
      // has to allow for the flag, and a test that queues a call by hand has to set it where the
      // watch would have done so.
      e.object = static_cast<uint8_t>(object | kWhistleNoticed);
      e.severity = static_cast<uint8_t>(severity);
    }
    while (RULQueueCount() > 0) RULServePenalty(RULQueueCount() - 1);
    // The recount comes after the last call is served, so that it sees the penalties of both teams
    // together. It also takes off the kPenNew bit; without it a minor would still read 120 |
    // kPenNew.
    RULRecountStrengths();
  }
  // Clears the stopped bit alone and keeps the other play flags, since the penalty clock does not
  // run while that bit is set.
  static void live() { matchstate.playflags = static_cast<uint8_t>(matchstate.playflags & ~kPlayStopped); }
  // Runs the penalty clock for that many game seconds of live play.
  static void seconds(int n) {
    // One game second is 16 ticks. With secondpulse at 15 beforehand the pulse falls on the 16th
    // call, so seconds(n) takes exactly n seconds off a running penalty and ends right on a pulse.
    for (int i = 0; i < n * 16; ++i) RULPenaltyClock();
  }

  std::unique_ptr<db::GameInfo> block;
};

// ---- strengths ------------------------------------------------------------------------

struct StrengthCase {
  const char* name;
  std::vector<std::pair<int, int>> calls;  // object, severity, in call order
  // These are onice counts, which include the goalie: a full team is 6 and the lowest a team falls
  // to through penalties here is 4.
  int home, away;                         // skaters after the stoppage
  int16_t firststate;                     // roster state of the first call's server
};

class Strengths : public Penalties, public ::testing::WithParamInterface<StrengthCase> {};

// Serves the row's calls as one stoppage, then checks both strengths and what became of the first
// offender. The state is read after the recount, so it carries the kind of penalty but not the bit
// for a new one.
TEST_P(Strengths, FollowTheServedPenalties) {
  const StrengthCase& c = GetParam();
  servestoppage(c.calls);
  EXPECT_EQ(onice(0), c.home);
  EXPECT_EQ(onice(1), c.away);
  EXPECT_EQ(state(c.calls[0].first), c.firststate);
}

// The low part of a state is seconds: a minor is 2 x 60 = 120, a double minor 240, a major 300.
// One minor on each side costs both teams a player, while one major on each side is marked
// coincidental and leaves both at 6. A third and a fourth minor do not take a team below 4. In the
// last row the offender is ejected, yet his team still drops to 5 because a team-mate serves the
// major.
INSTANTIATE_TEST_SUITE_P(
    Table, Strengths,
    ::testing::Values(
        StrengthCase{"OneMinor", {{1, kSevMinor}}, 5, 6, 120},
        StrengthCase{"TwoMinorsOnePerTeamPlayFourOnFour", {{1, kSevMinor}, {7, kSevMinor}}, 5, 5,
                     120},
        StrengthCase{"CoincidentalMajors", {{1, kSevMajor}, {7, kSevMajor}}, 6, 6,
                     300 | kPenMajor | kPenCoincidental},
        StrengthCase{"DoubleMinor", {{2, kSevDoubleMinor}}, 5, 6, 240 | kPenDoubleMinor},
        StrengthCase{"ThreeInTheBoxLeaveFour",
                     {{1, kSevMinor}, {2, kSevMinor}, {3, kSevMinor}}, 4, 6, 120},
        StrengthCase{"FourInTheBoxNeverBelowFour",
                     {{1, kSevMinor}, {2, kSevMinor}, {3, kSevMinor}, {4, kSevMinor}}, 4, 6, 120},
        StrengthCase{"MajorWithMisconductEjectsAndAScapegoatServes",
                     {{4, kSevMajor | kSevMisconduct}}, 5, 6, kRosterEjected}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Penalties, AGameMisconductSendsThePlayerOffAndHisControllerIsKept) {
  // A controller is put on the offender so the test can see it kept in ctrlpenwork when he leaves
  // the game; otherwise the human playing him would lose his place.
  gameobjects[4].controller = 2;
  servestoppage({{4, kSevMajor | kSevMisconduct}});
  EXPECT_EQ(state(4), kRosterEjected);
  EXPECT_EQ(AITopObjective(&gameobjects[4]), 26);  // leave the game
  EXPECT_EQ(v(matchstate.ctrlpenwork[0]), 2);
  // His five minutes are served by a team-mate on the ice.
  ASSERT_EQ(boxlist(0).size(), 1u);
  // Object 4 is on roster slot 3, and an ejected player cannot sit out the time himself, so the
  // one entry in the box must be some other slot.
  EXPECT_NE(boxlist(0)[0], 3);
}

TEST_F(Penalties, ServedPlayersAreListedInServingOrderAndSentToTheBox) {
  // Object 3 is at queue index 0 and object 1 at index 1. Serving from the end puts object 1 in
  // the box first, which gives slots 0 and then 2, the reverse of the order of the calls.
  servestoppage({{3, kSevMinor}, {1, kSevMinor}});
  // The queue is served from its end: object 1 (slot 0) first.
  EXPECT_EQ(boxlist(0), (std::vector<int>{0, 2}));
  EXPECT_EQ(AITopObjective(&gameobjects[1]), 18);
  EXPECT_EQ(AITopObjective(&gameobjects[3]), 18);
  EXPECT_EQ(v(matchstate.stoppagetype), 16);
}

TEST_F(Penalties, NewPenaltiesCarryTheStoppageBitUntilTheRecount) {
  // Calls RULServePenalty directly instead of servestoppage, because that helper recounts at the
  // end and the state between the two steps could not be seen.
  matchstate.whistlequeue[0] = {16, static_cast<uint8_t>(1 | kWhistleNoticed), kSevMinor};
  RULServePenalty(0);
  EXPECT_EQ(state(1), 120 | kPenNew);
  EXPECT_EQ(RULQueueCount(), 0);
  RULRecountStrengths();
  EXPECT_EQ(state(1), 120);
}

TEST_F(Penalties, ASeverityWithoutMinutesServesNoTime) {
  // A severity with no minutes must still be taken off the queue. If it stayed there, a loop that
  // serves until the queue is empty would not end.
  matchstate.whistlequeue[0] = {16, static_cast<uint8_t>(1 | kWhistleNoticed), 0x08};
  RULServePenalty(0);
  EXPECT_EQ(state(1), kRosterOnIce);
  EXPECT_EQ(RULQueueCount(), 0);
  EXPECT_TRUE(boxlist(0).empty());
}

// Type 29 gives 7 minutes whichever of the two severities comes with it; type 16 goes by the
// severity. A misconduct added to a major leaves the 5 minutes as they are, but a misconduct
// alone, or a minor and a major together, has no entry and gives -1. Callers have to treat -1 as
// no time, not as a length.
TEST_F(Penalties, MinutesBySeverity) {
  EXPECT_EQ(RULPenaltyMinutes(16, kSevMinor), 2);
  EXPECT_EQ(RULPenaltyMinutes(16, kSevDoubleMinor), 4);
  EXPECT_EQ(RULPenaltyMinutes(16, kSevMajor), 5);
  EXPECT_EQ(RULPenaltyMinutes(16, kSevMajor | kSevMisconduct), 5);
  EXPECT_EQ(RULPenaltyMinutes(29, kSevMinor), 7);
  EXPECT_EQ(RULPenaltyMinutes(29, kSevMajor), 7);
  EXPECT_EQ(RULPenaltyMinutes(16, kSevMisconduct), -1);
  EXPECT_EQ(RULPenaltyMinutes(16, kSevMinor | kSevMajor), -1);
}

TEST_F(Penalties, AFullBoxListIsNeverWrittenPastItsEnd) {
  TeamInGame& t = teamingame[0];
  // With 20 entries and no 255 among them, a search for the end mark finds nothing and has to stop
  // at the list's length. coachcounta holds a known value so that a write running over the list
  // into it would show.
  for (int i = 0; i < 20; ++i) RULBoxList(t)[i] = 19;  // corrupt: no end marker
  t.rosterstate[19] = 100;
  t.coachcounta = 0x5A;
  matchstate.whistlequeue[0] = {16, static_cast<uint8_t>(1 | kWhistleNoticed), kSevMinor};
  RULServePenalty(0);
  EXPECT_EQ(v(t.coachcounta), 0x5A);
  EXPECT_EQ(RULBoxListCount(t), 20);
}

// ---- the clock --------------------------------------------------------------------------

TEST_F(Penalties, AMinorRunsSecondBySecondAndThePlayerComesBack) {
  // Follows one penalty from 120 down to the return. After 3 seconds it reads 117, after 116 more
  // it reads 1 with the team still at 5, and the next second brings the player back. The strength
  // changes on the second that reaches 0, not before.
  servestoppage({{1, kSevMinor}});
  // A position of -1 marks the object as free. RULReturnFromBox needs a free object on the team's
  // own side to put the player on, so without this line nobody could come back.
  gameobjects[1].position = -1;  // he sits in the box
  live();
  matchstate.secondpulse = 15;

  int pulses = 0;
  for (int tick = 0; tick < 16 * 3; ++tick) {
    RULPenaltyClock();
    if (matchstate.tickflags & kTickSecond) ++pulses;
    // Starting from 15, the second flag must be up on ticks 15, 31 and 47 and down on the ticks
    // between them. Work done once a second depends on the flag lasting a single tick.
    EXPECT_EQ(matchstate.tickflags & kTickSecond ? 1 : 0, tick % 16 == 15 ? 1 : 0) << tick;
  }
  EXPECT_EQ(pulses, 3);
  EXPECT_EQ(state(1), 117);
  // The away side has the advantage, announced once.
  EXPECT_EQ(matchstate.situationflags & (kSitPowerPlay | kSitAwayAdvantage),
            kSitPowerPlay | kSitAwayAdvantage);
  // The opportunity goes to the team with the advantage and the shorthanded count to the other.
  // Both stay at 1 after three seconds, so they are counted when the advantage starts, whereas
  // ppseconds grows with each second.
  EXPECT_EQ(v(stats.teams[1].ppopps), 1);
  EXPECT_EQ(v(stats.teams[0].timesshort), 1);
  EXPECT_EQ(v(stats.teams[1].ppseconds), 3);

  seconds(116);
  EXPECT_EQ(state(1), 1);
  EXPECT_EQ(onice(0), 5);
  seconds(1);
  // Back on the ice on the first free object, as the right wing of six.
  EXPECT_EQ(onice(0), 6);
  EXPECT_TRUE(boxlist(0).empty());
  EXPECT_EQ(v(gameobjects[1].position), 5);
  EXPECT_EQ(v(gameobjects[1].rosterslot), 0);
  // A return sets bit 0 of sideflags on both teams, not just on the one that got its player back.
  // When a return finds no free object, the bit stays clear on the team concerned.
  EXPECT_EQ(teamingame[0].sideflags & 1, 1);
  EXPECT_EQ(teamingame[1].sideflags & 1, 1);
  seconds(1);
  EXPECT_EQ(matchstate.situationflags & kSitPowerPlay, 0);
  EXPECT_EQ(v(stats.teams[1].ppopps), 1);
}

TEST_F(Penalties, TheClockStopsWhilePlayIsDead) {
  // 64 ticks would be four seconds of live play. While play is stopped the penalty must keep its
  // 120 and the second flag must stay down, or the work that hangs on that flag would run during a
  // stoppage.
  servestoppage({{1, kSevMinor}});
  matchstate.playflags = kPlayStopped;
  matchstate.secondpulse = 0;
  for (int i = 0; i < 64; ++i) RULPenaltyClock();
  EXPECT_EQ(state(1), 120);
  EXPECT_EQ(matchstate.tickflags & kTickSecond, 0);
}

TEST_F(Penalties, WithThreeInTheBoxTheFirstStaysAndTheThirdRuns) {
  // The calls are queued in reverse so that the box list comes out as slots 0, 1, 2. The first two
  // penalties run side by side while the third waits: it still reads 120 after 120 seconds and
  // reaches 119 one second later.
  servestoppage({{3, kSevMinor}, {2, kSevMinor}, {1, kSevMinor}});
  for (int n : {1, 2, 3}) gameobjects[n].position = -1;
  ASSERT_EQ(boxlist(0), (std::vector<int>{0, 1, 2}));
  live();
  matchstate.secondpulse = 15;
  seconds(120);
  // The first two ran out together; the first stays in the box while the
  // third starts, the second comes back: the team stays at four.
  EXPECT_EQ(boxlist(0), (std::vector<int>{2}));
  // kPenServed marks a player whose time is over but who has not come back on. He is off the box
  // list already, so the list alone does not tell who is still missing from the ice. The count is
  // 5, goalie included, because one player returned.
  EXPECT_EQ(v(teamingame[0].rosterstate[0]), kPenServed);
  EXPECT_EQ(v(teamingame[0].rosterstate[1]), kRosterOnIce);
  EXPECT_EQ(v(teamingame[0].rosterstate[2]), 120);
  EXPECT_EQ(onice(0), 5);
  seconds(1);
  EXPECT_EQ(v(teamingame[0].rosterstate[2]), 119);
}

// ---- the cues of a penalty running out -------------------------------------------------------

std::vector<std::string> cues;

// Swaps three cue entries of the match table for recorders that write into one log, so that the
// order between different cues can be checked too. The table holds plain function pointers, which
// a lambda can only become without captures; that is why the log is at namespace scope.
void recordcues() {
  cues.clear();
  matchparts.EVPenaltyExpiringCall = [](TeamInGame* t, int slot, int s) {
    cues.push_back("expiring " + std::to_string(TeamSide(*t)) + " " + std::to_string(slot) + " " +
                   std::to_string(s));
  };
  matchparts.EVBoxCameraCue = [](TeamInGame* t) {
    cues.push_back("boxcamera " + std::to_string(TeamSide(*t)));
  };
  matchparts.EVFullStrengthCall = [](TeamInGame* t) {
    // Writes down onice at the moment of the call. The logged value is the strength after the
    // return, which shows that the count goes up before the cue is given.
    cues.push_back("fullstrength " + std::to_string(TeamSide(*t)) + " " + std::to_string(t->onice));
  };
}

TEST_F(Penalties, AMinorsLastSecondsAreCalledAndTheGoalieBangsHisStick) {
  // The penalised side is home, so the goalie who bangs his stick is the away one, object 6. He
  // gets a position of his own, 30 and 4000, so the sound call can be traced to him.
  servestoppage({{2, kSevMinor}});
  gameobjects[2].position = -1;
  GameObject& goalie = gameobjects[6];
  goalie.x = 30.0f;
  goalie.z = 4000.0f;
  gameobjects[kPuck].iz = 0;  // loose in the neutral zone
  live();
  matchstate.secondpulse = 15;
  recordcues();
  seconds(30);
  EXPECT_TRUE(cues.empty());  // 90 seconds left: nothing yet
  seconds(84);
  // The expiring cue from 89 seconds down to 6.
  ASSERT_EQ(cues.size(), 84u);
  EXPECT_EQ(cues.front(), "expiring 0 1 89");
  EXPECT_EQ(cues.back(), "expiring 0 1 6");
  EXPECT_EQ(AUDSFXCount(), 0);
  cues.clear();
  // In the last six seconds, from 5 down to 0, the box camera follows each expiring cue and the
  // goalie bangs his stick once, which makes six sounds. The second that reaches 0 still gives
  // both cues before the return, and the full strength cue comes last.
  seconds(6);
  EXPECT_EQ(cues, (std::vector<std::string>{
                      "expiring 0 1 5", "boxcamera 0", "expiring 0 1 4", "boxcamera 0",
                      "expiring 0 1 3", "boxcamera 0", "expiring 0 1 2", "boxcamera 0",
                      "expiring 0 1 1", "boxcamera 0", "expiring 0 1 0", "boxcamera 0",
                      "fullstrength 0 6"}));
  // The power-play side's goalie, at his own position, once a second.
  ASSERT_EQ(AUDSFXCount(), 6);
  EXPECT_EQ(sfxcalls().front(), "AUDSFXPlayAux 9 100 30 4000");
  cues.clear();
  seconds(2);
  EXPECT_TRUE(cues.empty());
}

TEST_F(Penalties, WithTwoInTheBoxEachIsCalledAndComesBackOnHisOwnTime) {
  servestoppage({{2, kSevMinor}, {1, kSevMinor}});
  for (int n : {1, 2}) gameobjects[n].position = -1;
  ASSERT_EQ(boxlist(0), (std::vector<int>{0, 1}));
  // The times are written straight into the states so that the penalties end far apart, 3 against
  // 80 seconds. The box list and the count of 4 stay as the stoppage left them.
  teamingame[0].rosterstate[0] = 3;
  teamingame[0].rosterstate[1] = 80;
  ASSERT_EQ(onice(0), 4);
  live();
  matchstate.secondpulse = 15;
  recordcues();
  seconds(3);
  EXPECT_EQ(boxlist(0), (std::vector<int>{1}));
  EXPECT_EQ(onice(0), 5);
  // Each second goes through the box in list order, slot 0 before slot 1. On the third second slot
  // 0 is called at 0 and returned, and only then does slot 1 get its 77. Taking slot 0 off the
  // list during the pass must not make slot 1 miss its second. The return is cued at 5 players
  // too, not just at 6.
  EXPECT_EQ(cues, (std::vector<std::string>{
                      "expiring 0 0 2", "boxcamera 0", "expiring 0 1 79", "expiring 0 0 1",
                      "boxcamera 0", "expiring 0 1 78", "expiring 0 0 0", "boxcamera 0",
                      "fullstrength 0 5", "expiring 0 1 77"}));
  seconds(77);
  EXPECT_TRUE(boxlist(0).empty());
  EXPECT_EQ(onice(0), 6);
}

TEST_F(Penalties, AReturnWithoutAFreeObjectOfHisSideTakesNobodyElses) {
  // The home objects all have a position, so the one free object belongs to the away side. A
  // search that ran past the home objects would overwrite the away goalie; instead the return must
  // change neither the object nor the count.
  teamingame[0].onice = 5;
  gameobjects[6].position = -1;  // the away side's first object is free
  RULReturnFromBox(teamingame[0], 7);
  EXPECT_EQ(v(gameobjects[6].position), -1);
  EXPECT_EQ(v(gameobjects[6].rosterslot), 18);
  EXPECT_EQ(onice(0), 5);
  EXPECT_EQ(teamingame[0].sideflags & 1, 0);
}

TEST_F(Penalties, ACoincidentalOrFullStrengthExpiryHasNoCue) {
  recordcues();
  // Three seconds left is inside the range where both the cues and the stick bang would normally
  // come, so the silence has to come from the two conditions tested. Bit 0x80 added to the slot
  // argument marks a coincidental penalty; in the second call the team is already at 6.
  teamingame[0].rosterstate[1] = 3;
  teamingame[0].onice = 5;
  RULPenaltyExpiry(teamingame[0], 1 | 0x80);  // coincidental
  teamingame[0].onice = 6;
  RULPenaltyExpiry(teamingame[0], 1);
  EXPECT_TRUE(cues.empty());
  EXPECT_EQ(AUDSFXCount(), 0);
}

struct StickBangCase {
  const char* name;
  int carrier;  // puck carrier, -1 loose
  int32_t puckz;
  int16_t linestate;  // of the power-play side (negative: net empty)
  int16_t goalie;     // its goalie object
  bool bang;
};

class StickBang : public Penalties, public ::testing::WithParamInterface<StickBangCase> {};

// The home player of slot 1 has 3 seconds left; the away goalie (object 6)
// attacks +z, so his defensive zone is below -1412.
TEST_P(StickBang, FollowsThePuck) {
  const StickBangCase& c = GetParam();
  // The flag tells which end the goalie defends, and his zone is worked out from it. A puck at
  // -3000 counts as his zone only because the bit is set.
  gameobjects[6].flags1 = static_cast<uint8_t>(gameobjects[6].flags1 | kObjDefendsMinusZ);
  gameobjects[kPuck].carrier = static_cast<int16_t>(c.carrier);
  gameobjects[kPuck].iz = c.puckz;
  teamingame[1].linestate = c.linestate;
  teamingame[1].goalie = c.goalie;
  teamingame[0].rosterstate[1] = 3;
  teamingame[0].onice = 5;
  // Calls the expiry step for one second directly, so one bang at most can be counted. The goalie
  // who acts belongs to the team that is not serving the penalty.
  RULPenaltyExpiry(teamingame[0], 1);
  EXPECT_EQ(AUDSFXCount(), c.bang ? 1 : 0);
}

// The blue line itself still counts as outside: -1412 gives the bang and -1413 does not. In his
// own zone a loose puck or an opponent's puck keeps him quiet, but a team-mate carrying it does
// not. Having the puck himself, an empty net or no goalie object (-1, which must not be used as an
// index) also rules the bang out.
INSTANTIATE_TEST_SUITE_P(
    Table, StickBang,
    ::testing::Values(StickBangCase{"LooseInTheNeutralZone", -1, 0, 0, 6, true},
                      StickBangCase{"LooseAtHisBlueLine", -1, -1412, 0, 6, true},
                      StickBangCase{"LooseInHisZone", -1, -1413, 0, 6, false},
                      StickBangCase{"OpponentsInHisZone", 3, -3000, 0, 6, false},
                      StickBangCase{"OpponentsFarAway", 3, 3000, 0, 6, true},
                      StickBangCase{"TeamMateInHisZone", 8, -3000, 0, 6, true},
                      StickBangCase{"HeHasThePuck", 6, -4000, 0, 6, false},
                      StickBangCase{"HisNetIsEmpty", -1, 0, -256, 6, false},
                      StickBangCase{"NoGoalieObject", -1, 0, 0, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the breakaway foul ----------------------------------------------------------------------

struct BreakawayFoulCase {
  const char* name;
  int carrier;       // object carrying the puck and fouled
  int puckcarrier;   // the puck's carrier
  // Both words must be set for a foul to count: a row with copy 1 and flag 0 gives nothing, and so
  // does one with copy 0 and flag 1.
  int16_t copy, flag;
  float vz;
  int32_t z;
  int partner;       // 255 none
  int16_t speed;     // contact speed
  bool down;         // steering flag bit 0
  bool emptynet;     // the defending side's goalie is pulled
  unsigned rules;
  // 0 is no award, 1 a penalty shot and 99 the goal itself, which is given when the defending
  // goalie is pulled.
  int want;
};

class BreakawayFoul : public Penalties, public ::testing::WithParamInterface<BreakawayFoulCase> {};

// Home objects attack +z, away objects -z.
TEST_P(BreakawayFoul, GivesNothingAPenaltyShotOrTheGoal) {
  const BreakawayFoulCase& c = GetParam();
  // Only the home objects get the direction flag. That makes +z the attacking direction for
  // carrier 3 and leaves -z for carrier 9, so the signs of vz and z in a row must match its
  // carrier.
  for (int n = 0; n < 6; ++n)
    gameobjects[n].flags1 = static_cast<uint8_t>(gameobjects[n].flags1 | kObjDefendsMinusZ);
  rulesoptions = c.rules;
  GameObject& o = gameobjects[c.carrier];
  gameobjects[kPuck].carrier = static_cast<int8_t>(c.puckcarrier);
  matchstate.breakawaycopy = c.copy;
  matchstate.breakaway = c.flag;
  o.vz = c.vz;
  o.iz = c.z;
  o.partner = static_cast<uint8_t>(c.partner);
  o.work102 = c.speed;
  objsteering[c.carrier].flags33 = c.down ? 1 : 0;
  // The empty net belongs to the other team: carrier 3 is on side 0, so side 1 is marked, and
  // carrier 9 marks side 0. A negative linestate means the net is empty.
  teamingame[1 - c.carrier / 6].linestate = c.emptynet ? int16_t{-256} : int16_t{0};
  EXPECT_EQ(RULBreakawayFoul(&o), c.want);
}

// The first rows pin the contact speed: 41 is enough and 40 is not, though a carrier who was
// knocked down needs no speed. The later rows change one condition at a time from a foul that
// counts: the defending goalie as partner, skating away from the net, a z of 4225, not having the
// puck, and penalties switched off each bring the result to 0. The away rows repeat the goalie and
// the fast contact with the signs turned round.
INSTANTIATE_TEST_SUITE_P(
    Table, BreakawayFoul,
    ::testing::Values(
        BreakawayFoulCase{"FastContact", 3, 3, 1, 1, 5.0f, 3000, 255, 41, false, false, 5, 1},
        BreakawayFoulCase{"SlowContact", 3, 3, 1, 1, 5.0f, 3000, 255, 40, false, false, 5, 0},
        BreakawayFoulCase{"KnockedDown", 3, 3, 1, 1, 5.0f, 3000, 255, 0, true, false, 5, 1},
        BreakawayFoulCase{"EmptyNetAwardsTheGoal", 3, 3, 1, 1, 5.0f, 3000, 255, 0, false, true, 5,
                          99},
        BreakawayFoulCase{"TheGoalieMayStopHim", 3, 3, 1, 1, 5.0f, 3000, 6, 50, false, false, 5, 0},
        BreakawayFoulCase{"ASkaterMayNot", 3, 3, 1, 1, 5.0f, 3000, 8, 50, false, false, 5, 1},
        BreakawayFoulCase{"TheBreakawayIsOver", 3, 3, 1, 0, 5.0f, 3000, 255, 50, false, false, 5, 0},
        BreakawayFoulCase{"NoCopyWord", 3, 3, 0, 1, 5.0f, 3000, 255, 50, false, false, 5, 0},
        BreakawayFoulCase{"SkatingAway", 3, 3, 1, 1, -5.0f, 3000, 255, 50, false, false, 5, 0},
        BreakawayFoulCase{"BehindTheGoalLineArea", 3, 3, 1, 1, 5.0f, 4225, 255, 50, false, false,
                          5, 0},
        BreakawayFoulCase{"NotTheCarrier", 3, -1, 1, 1, 5.0f, 3000, 255, 50, false, false, 5, 0},
        BreakawayFoulCase{"PenaltiesOff", 3, 3, 1, 1, 5.0f, 3000, 255, 50, false, false, 0, 0},
        BreakawayFoulCase{"TheGoalieHimself", 0, 0, 1, 1, 5.0f, 3000, 255, 50, false, false, 5, 0},
        BreakawayFoulCase{"AwayCarrierAttackingMinusZ", 9, 9, 1, 1, -5.0f, -3000, 0, 50, false,
                          false, 5, 0},
        BreakawayFoulCase{"AwayCarrierFast", 9, 9, 1, 1, -5.0f, -3000, 255, 50, false, false, 5,
                          1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the penalty shot ---------------------------------------------------------------------

TEST_F(Penalties, APenaltyShotSetsUpOnceAndEndsWithTheSavedFaceoffSpot) {
  int shotcues = 0;
  // The table entry takes no captures, so the lambda reaches the local count through a static
  // pointer. The pointer is set again on each run, because the local it points to is gone once the
  // test ends. The whistle list below works the same way.
  static int* counter;
  counter = &shotcues;
  matchparts.EVPenaltyShotAwarded = [] { ++*counter; };
  std::vector<std::pair<int, int>> whistles;
  static std::vector<std::pair<int, int>>* blown;
  blown = &whistles;
  matchparts.RULWhistle = [](GameObject* p, int type, int) {
    blown->emplace_back(p ? p->index : -1, type);
  };
  MatchState& ms = matchstate;
  // Object 9 is an away skater on roster slot 9 % 6 - 1 = 2, which is what penshooteraway and
  // penshooterslot must show after the start.
  ms.penshooter = 9;
  ms.faceoffx = 600;
  ms.faceoffz = -1300;
  RULPenaltyShotStart();
  EXPECT_EQ(v(ms.penshotsetup), 1);
  EXPECT_EQ(v(ms.penshooteraway), 1);
  EXPECT_EQ(v(ms.penshooterslot), 2);
  EXPECT_EQ(v(ms.savedfaceoffx), 600);
  EXPECT_EQ(v(ms.savedfaceoffz), -1300);
  EXPECT_EQ(v(ms.faceoffx), 0);
  EXPECT_EQ(v(ms.faceoffz), 0);
  EXPECT_EQ(onice(0), 1);
  EXPECT_EQ(onice(1), 1);
  EXPECT_EQ(shotcues, 1);
  // Started again (the centre spot is the face-off spot now): nothing.
  RULPenaltyShotStart();
  // A second start that did its work again would save the centre spot 0, 0 over 600, -1300, and
  // the face-off after the shot would be in the wrong place.
  EXPECT_EQ(v(ms.savedfaceoffx), 600);
  EXPECT_EQ(shotcues, 1);

  // Setting up and going live are separate steps. Ending between them must leave the set-up alone,
  // otherwise the shot would be called off before it was taken.
  RULPenaltyShotEnd();  // not live yet: nothing
  EXPECT_EQ(v(ms.penshotsetup), 1);
  EXPECT_TRUE(whistles.empty());
  ms.penshotlive = 1;
  // A countdown other than 0 is put on the referee so the test can tell that the end clears it. He
  // is then sent to pick up the puck at the saved spot, which has moved to holderx and holderz.
  gameobjects[kReferee].countdown = 40;
  RULPenaltyShotEnd();
  EXPECT_EQ(v(ms.penshotsetup), 0);
  EXPECT_EQ(v(ms.penshotlive), 0);
  EXPECT_EQ(v(ms.penshooter), -1);
  EXPECT_EQ(whistles, (std::vector<std::pair<int, int>>{{kPuck, kStopNoReferee}}));
  EXPECT_EQ(v(ms.holderx), 600);
  EXPECT_EQ(v(ms.holderz), -1300);
  EXPECT_EQ(v(gameobjects[kReferee].countdown), 0);
  EXPECT_EQ(AITopObjective(&gameobjects[kReferee]), kObjRefPickup);
}

// ---- the scapegoat ----------------------------------------------------------------------

TEST_F(Penalties, AGoaliesPenaltyIsServedByTheLowestScoringSkater) {
  // With ratings all at 10 a skater scores 100. Object 3 loses 8 through rating 0 and comes to 92,
  // and object 4 comes to 95. The lowest score is chosen, so object 4 is next once object 3 is
  // ruled out by his called flag.
  for (int n = 1; n < 6; ++n)
    for (int r = 0; r < 16; ++r) gameobjects[n].ratings[r] = 10;
  gameobjects[3].ratings[0] = 2;   // the lowest score
  gameobjects[4].ratings[4] = 12;  // a high rating 4 lowers the score too
  gameobjects[4].ratings[1] = 9;   // 95 against 92 and 100
  EXPECT_EQ(RULChooseScapegoat(&gameobjects[0]), &gameobjects[3]);
  gameobjects[3].flags2 = 0x10;  // already called
  EXPECT_EQ(RULChooseScapegoat(&gameobjects[0]), &gameobjects[4]);

  // The flag is cleared so that object 3 can be chosen again. The goalie then stays on the ice,
  // the two minutes run on slot 2, and the team is charged them once.
  gameobjects[3].flags2 = 0;
  servestoppage({{0, kSevMinor}});
  EXPECT_EQ(state(0), kRosterOnIce);
  EXPECT_EQ(state(3), 120);
  EXPECT_EQ(boxlist(0), (std::vector<int>{2}));
  EXPECT_EQ(v(stats.teams[0].pim), 2);
}

TEST_F(Penalties, AGoaliesPenaltyWithNobodyToServeItDoesNotHangTheStoppage) {
  // The skaters keep their objects, but their roster state is no longer on the ice, so the search
  // for a server finds nobody.
  for (int n = 1; n < 6; ++n) teamingame[0].rosterstate[gameobjects[n].rosterslot] = kRosterBench;
  static int announced, held;
  announced = held = 0;
  matchparts.EVPenaltyAnnounce = [](GameObject*, int, int, int) { ++announced; };
  // The recorder passes the call on to the real function, so the hold is truly set and the later
  // ticks meet it. A recorder that only counted would change the course of the stoppage.
  matchparts.EVSetAnnouncementHold = [](int32_t ticks) {
    ++held;
    EVSetAnnouncementHold(ticks);
  };
  matchstate.playflags = kPlayStopped | kPlayFaceoffPending;
  matchstate.whistlequeue[0] = {16, static_cast<uint8_t>(0 | kWhistleNoticed), kSevMinor};
  // The first tick only sets the hold and leaves the call in the queue. Within the next three
  // ticks the call must be counted and dropped even though nobody can serve it; if it stayed, the
  // stoppage would wait on it without end.
  RULPenaltyTick();
  EXPECT_EQ(RULQueueCount(), 1);
  EXPECT_EQ(held, 1);
  EXPECT_EQ(announced, 0);
  for (int tick = 0; tick < 3; ++tick) RULPenaltyTick();
  EXPECT_EQ(RULQueueCount(), 0);
  // The queue holds the referee once, on the first try; the announcer's
  // clip comes once, when the statistics count the penalty.
  EXPECT_EQ(held, 1);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(v(stats.teams[0].pim), 2);  // counted, served by nobody
  EXPECT_EQ(state(0), kRosterOnIce);
  EXPECT_TRUE(boxlist(0).empty());
  EXPECT_EQ(v(matchstate.stoppagetype), 16);
}

// ---- the roll ----------------------------------------------------------------------------

TEST_F(Penalties, TheRollsRangeIsBuiltStepByStep) {
  GameObject& o = gameobjects[1];
  o.ratings[11] = 10;  // b = 160
  o.ix = 2000;         // far from the puck
  const uint32_t seed = 0x1234567u;
  // Puts the generator back to the same seed before each roll and works out the expected draw from
  // one step of it. The steps add up from one call to the next: 160 far from the puck, a quarter
  // of that (40) near it, four times that in period 3 (160), and four times again with the team at
  // 4 (640).
  auto roll = [&](int32_t range) {
    matchstate.randomstate = seed;
    const int r = RULCheckPenaltyRoll(&o);
    EXPECT_EQ(r, GMRandomDraw(GMRandomStep(seed), range)) << range;
  };
  roll(160);
  o.ix = gameobjects[kPuck].ix + 100;
  roll(40);
  matchstate.period = 3;
  roll(160);
  teamingame[0].onice = 4;
  roll(640);
}

// Piles up the conditions that widen the range until the product is 40960, more than the generator
// takes. The expected draw uses kGMRandomMaxRange, so a range passed on without the clamp would
// give a different result or break the generator's limit.
TEST_F(Penalties, TheRollsRangeIsClampedToTheGenerators) {
  GameObject& o = gameobjects[1];
  o.ratings[11] = 0;
  o.ix = 2000;
  o.flags1 = static_cast<uint8_t>(o.flags1 | kObjHuman);
  matchstate.period = 3;
  teamingame[0].onice = 4;
  matchstate.playflags = kPlayDelayedCall;
  gameobjects[kPuck].carrier = 7;
  matchstate.randomstate = 99;
  const int r = RULCheckPenaltyRoll(&o);  // 40960 unclamped
  EXPECT_EQ(r, GMRandomDraw(GMRandomStep(99), kGMRandomMaxRange));
}

// ---- the infraction judgment -----------------------------------------------------------

struct InfractionCase {
  const char* name;
  int32_t animid;
  int victim;           // object index (12 the referee)
  int16_t victimstate;  // roster state of the victim
  int16_t victimspeed;  // contact speed
  // The referee's condition field serves as a count of contacts. In the rows it gives a minor at
  // 3, a major at 6, a misconduct at 9 and a major with misconduct at 10, while 4 gives nothing.
  int refcounter;
  int type, severity;   // 0: no call
};

class Infractions : public Penalties, public ::testing::WithParamInterface<InfractionCase> {};

TEST_P(Infractions, GiveTheTypeAndSeverity) {
  const InfractionCase& c = GetParam();
  rulesoptions = 5;  // every call survives the frequency roll
  // The list is static because the recorder cannot capture it, so it outlives the case and must be
  // emptied before the next one.
  static std::vector<std::pair<int, int>> calls;
  calls.clear();
  matchparts.RULWhistle = [](GameObject*, int type, int severity) {
    calls.emplace_back(type, severity);
  };
  GameObject& off = gameobjects[2];
  off.partner = static_cast<uint8_t>(c.victim);
  off.ratings[11] = 20;  // the roll always gives 0
  gameobjects[kReferee].condition = static_cast<uint8_t>(c.refcounter);
  // The referee is object 12 and has no team: 12 / 6 would be 2, past the two entries of
  // teamingame. His rows leave the victim fields unused.
  if (c.victim < 12) {
    GameObject& vic = gameobjects[c.victim];
    vic.work102 = c.victimspeed;
    teamingame[c.victim / 6].rosterstate[vic.rosterslot] = c.victimstate;
  }
  // Unhurt victims pass the discipline draw: GMRandom(g) must beat rating
  // 13 (0); this seed's first draw does.
  off.work102 = 0;
  matchstate.randomstate = 7;
  // Guards the seed itself. If the generator changed and this draw became 0, the unhurt rows would
  // fail for a reason that has nothing to do with the judgment, and this line says so first.
  ASSERT_GT(GMRandomDraw(GMRandomStep(7), 100), 0);
  RULInfractionJudge(&off, c.animid);
  if (c.type == 0) {
    EXPECT_TRUE(calls.empty());
  } else {
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, c.type);
    EXPECT_EQ(calls[0].second, c.severity);
  }
}

constexpr int16_t kHurt = kRosterInjured;
constexpr int16_t kOut = kRosterOut;
constexpr int16_t kFine = kRosterOnIce;

// Most animations ask only whether the victim is hurt, but 1035 tells injured from out: a double
// minor for the first, 0x14 for the second. 1029 and 1033 give a penalty for an unhurt victim as
// well, a lighter one. At a contact speed of 44 nothing is called, and a goalie as victim gives no
// call even when hurt.
INSTANTIATE_TEST_SUITE_P(
    Table, Infractions,
    ::testing::Values(
        InfractionCase{"RefereeThirdContactMinor", 1033, 12, 0, 0, 3, 24, kSevMinor},
        InfractionCase{"RefereeSixthMajor", 1033, 12, 0, 0, 6, 24, kSevMajor},
        InfractionCase{"RefereeNinthMisconduct", 1033, 12, 0, 0, 9, 24, kSevMisconduct},
        InfractionCase{"RefereeTenthMajorAndMisconduct", 1033, 12, 0, 0, 10, 24, 0x14},
        InfractionCase{"RefereeFourthNothing", 1033, 12, 0, 0, 4, 0, 0},
        InfractionCase{"SlowVictimNothing", 1033, 8, kFine, 44, 0, 0, 0},
        InfractionCase{"Anim1029HurtVictim", 1029, 8, kHurt, 50, 0, 17, 0x14},
        InfractionCase{"Anim1029FastVictim", 1029, 8, kFine, 50, 0, 17, kSevDoubleMinor},
        InfractionCase{"Anim1032", 1032, 8, kHurt, 50, 0, 33, 0x14},
        InfractionCase{"Anim1033Hurt", 1033, 8, kOut, 50, 0, 15, 0x14},
        InfractionCase{"Anim1033Unhurt", 1033, 8, kFine, 50, 0, 15, kSevMinor},
        InfractionCase{"Anim1034Hurt", 1034, 8, kHurt, 50, 0, 16, kSevDoubleMinor},
        InfractionCase{"Anim1035Injured", 1035, 8, kHurt, 50, 0, 22, kSevDoubleMinor},
        InfractionCase{"Anim1035Out", 1035, 8, kOut, 50, 0, 22, 0x14},
        InfractionCase{"Anim1036Hurt", 1036, 8, kHurt, 50, 0, 23, kSevMajor},
        InfractionCase{"Anim1037Unhurt", 1037, 8, kFine, 50, 0, 23, kSevMinor},
        InfractionCase{"GoalieVictimNothing", 1033, 6, kHurt, 50, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a power-play goal ---------------------------------------------------------------------

struct ReleaseCase {
  const char* name;
  int severity;
  int secondsleft;
  int16_t after;  // the penalised player's state after the goal
  int onice;      // his team's skaters after the goal
};

class PowerPlayGoal : public Penalties, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(PowerPlayGoal, EndsTheFirstReleasableMinor) {
  const ReleaseCase& c = GetParam();
  servestoppage({{1, c.severity}});
  gameobjects[1].position = -1;
  const int16_t s = teamingame[0].rosterstate[0];
  // Replaces the seconds and keeps the flag bits. The flags tell the release whether it is dealing
  // with a minor, a double minor or a major, so a plain number here would turn each row into a
  // simple minor.
  teamingame[0].rosterstate[0] = static_cast<int16_t>((s & ~kPenSecondsMask) | c.secondsleft);
  // The argument is the side that scored; the player let out belongs to the other one.
  RULReleaseOnGoal(1);
  EXPECT_EQ(v(teamingame[0].rosterstate[0]), c.after);
  EXPECT_EQ(onice(0), c.onice);
}

// A goal wipes out the part of a double minor that is running. With 190 seconds left (3:10) it
// drops to 120 and the player stays; with 110 left (1:50) he is in his second minor and comes out.
// A major keeps its time.
INSTANTIATE_TEST_SUITE_P(
    Table, PowerPlayGoal,
    ::testing::Values(ReleaseCase{"MinorEnds", kSevMinor, 75, kRosterOnIce, 6},
                      ReleaseCase{"DoubleMinorWith310LeftKeeps200", kSevDoubleMinor, 190,
                                  120 | kPenDoubleMinor, 5},
                      ReleaseCase{"DoubleMinorWith150LeftEnds", kSevDoubleMinor, 110, kRosterOnIce,
                                  6},
                      ReleaseCase{"MajorStays", kSevMajor, 100, 100 | kPenMajor, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Penalties, APowerPlayGoalCancelsOneDelayedMinorOfTheShortSide) {
  teamingame[0].onice = 6;
  teamingame[1].onice = 5;  // away already short, nobody releasable in the home box
  gameobjects[3].flags2 = 0x10;
  gameobjects[8].flags2 = 0x10;
  WhistleEntry* q = matchstate.whistlequeue;
  q[0] = {16, 8, kSevMinor};  // the short side's first minor: the goal cancels it
  q[1] = {5, 13, 0};          // a plain stoppage, dropped
  q[2] = {16, 3, kSevMinor};  // the scorers' minor stays
  q[3] = {16, 9, kSevMinor};  // the short side's second minor stays
  q[4] = {16, 10, kSevMajor}; // a major always stays
  // The queue is packed in place: of five entries, the ones for objects 3, 9 and 10 move up to the
  // front in their old order. Only the cancelled player loses his called flag; if object 8 kept
  // it, he would go on being treated as a player with a penalty to come.
  RULReleaseOnGoal(0);
  ASSERT_EQ(RULQueueCount(), 3);
  EXPECT_EQ(q[0].object, 3);
  EXPECT_EQ(q[1].object, 9);
  EXPECT_EQ(q[2].object, 10);
  EXPECT_EQ(gameobjects[8].flags2 & 0x10, 0);
  EXPECT_EQ(gameobjects[3].flags2 & 0x10, 0x10);
}

TEST_F(Penalties, APowerPlayGoalThatReleasesAPlayerCancelsNoDelayedMinor) {
  servestoppage({{1, kSevMinor}});
  gameobjects[1].position = -1;
  gameobjects[3].flags2 = 0x10;
  // Here the goal could end either the penalty being served or the delayed one. The player in the
  // box comes first, and one goal pays for one penalty, so the queued minor and its flag stay.
  matchstate.whistlequeue[0] = {16, 3, kSevMinor};  // the short side's delayed minor
  RULReleaseOnGoal(1);
  EXPECT_EQ(v(teamingame[0].rosterstate[0]), kRosterOnIce);
  EXPECT_EQ(onice(0), 6);
  ASSERT_EQ(RULQueueCount(), 1);
  EXPECT_EQ(matchstate.whistlequeue[0].object, 3);
  EXPECT_EQ(gameobjects[3].flags2 & 0x10, 0x10);
}

TEST_F(Penalties, AGoalThatDecidesOvertimeEmptiesTheQueue) {
  matchstate.period = 3;
  teamingame[0].score = 3;
  teamingame[1].score = 2;
  matchstate.whistlequeue[0] = {16, 8, kSevMajor};
  matchstate.whistlequeue[1] = {16, 2, kSevMinor};
  // At 3 to 2 in period 3 the game is over, so no queued call can still be served. Even the major
  // goes, which an ordinary power-play goal would leave in the queue.
  RULReleaseOnGoal(0);
  EXPECT_EQ(RULQueueCount(), 0);
}

}  // namespace

// ---- the injury check ------------------------------------------------------------------------

// Object 2 (home, roster slot 1, a forward) takes a contact from object 8.
class Injuries : public Penalties {
 protected:
  void SetUp() override {
    Penalties::SetUp();
    live();
    // The forced word lives outside the match state and would carry over into the next test, so it
    // is cleared both here and in TearDown.
    RULForceInjury(false);
    rulesoptions = kRulesInjuries;
    matchstate.breakaway = 0;
    teamingame[0].energy[1] = 4096;
    gameobjects[2].partner = 8;
    gameobjects[2].condition = 0;
    // The three logs are static so the recorders can reach them without captures. They therefore
    // keep their contents from one test to the next and have to be emptied here.
    whistles.clear();
    removed.clear();
    cued.clear();
    matchparts.RULWhistle = [](GameObject* p, int type, int severity) {
      whistles.push_back({p ? p->index : -1, type, severity});
    };
    matchparts.LINERemovePlayer = [](int side, int slot) { removed.emplace_back(side, slot); };
    matchparts.EVInjuryCall = [](GameObject* p) { cued.push_back(p->index); };
  }
  void TearDown() override {
    RULForceInjury(false);
    Penalties::TearDown();
  }
  static bool injured() { return matchstate.injurystoppage != 0; }

  struct Whistle {
    int object, type, severity;
  };
  static inline std::vector<Whistle> whistles;
  static inline std::vector<std::pair<int, int>> removed;
  static inline std::vector<int> cued;
};

TEST_F(Injuries, AnInjuryStopsPlayFlagsThePlayerAndTakesHimOutOfHisLines) {
  gameobjects[2].condition = 100;  // came into the game injured
  // An impact of 51 is the first that counts, as 50 does nothing. With rating 100 the injury needs
  // no luck, so the test does not depend on a seed.
  RULInjuryCheck(&gameobjects[2], 51);
  EXPECT_EQ(state(2), kRosterOut);  // rating 75 or more
  EXPECT_TRUE(gameobjects[2].flags2 & 0x04);
  // The mark goes into the roster block by roster slot, 1, and not by object number, 2. The
  // neighbouring entry is checked because mixing up the two would mark player 2.
  EXPECT_EQ(block->game.side[0].player[1].injury & db::kInjuryInMatch, db::kInjuryInMatch);
  EXPECT_EQ(block->game.side[0].player[2].injury & db::kInjuryInMatch, 0);
  EXPECT_EQ(int32_t{matchstate.injurystoppage}, 16 + 2);
  ASSERT_EQ(whistles.size(), 1u);
  EXPECT_EQ(whistles[0].object, 8);  // his contact partner
  EXPECT_EQ(whistles[0].type, kStopInjury);
  EXPECT_EQ(whistles[0].severity, 0);
  EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(cued, std::vector<int>{2});
}

struct InjuryCase {
  const char* name;
  bool forced;
  uint32_t options;
  int16_t breakaway;
  int impact;
  uint8_t rating;
  int16_t energy;
  int16_t state;  // 0: not injured
};

class InjuryOdds : public Injuries, public ::testing::WithParamInterface<InjuryCase> {};

// Cases whose outcome needs no draw (forced, gated or rating 100, or an
// energy term that brings the range down to 1).
TEST_P(InjuryOdds, DecideWithoutADraw) {
  const InjuryCase& c = GetParam();
  RULForceInjury(c.forced);
  rulesoptions = c.options;
  matchstate.breakaway = c.breakaway;
  // 7 is a value none of the rows uses for breakaway, so it shows whether the copy was taken. It
  // must survive a forced injury and a switched-off option, which both leave before the odds are
  // looked at.
  matchstate.breakawaycopy = 7;
  gameobjects[2].condition = c.rating;
  teamingame[0].energy[1] = c.energy;
  RULInjuryCheck(&gameobjects[2], c.impact);
  EXPECT_EQ(injured(), c.state != 0);
  EXPECT_EQ(state(2), c.state != 0 ? c.state : kRosterOnIce);
  // The forced word is good for one check. In the forced rows it must be gone after the injury, or
  // the next contact would injure as well.
  EXPECT_FALSE(RULInjuryForced());
  // The breakaway copy is taken only on the odds' path.
  const bool odds = !c.forced && (c.options & kRulesInjuries);
  EXPECT_EQ(int16_t{matchstate.breakawaycopy}, odds ? c.breakaway : int16_t{7});
}

constexpr uint32_t kInj = kRulesInjuries;

// Forcing skips the option and the impact limit, but the rating still decides between injured (74)
// and out (75). A breakaway word of 1 blocks the injury while 2 does not. Rating 0 is spared even
// with no energy left, though the formula would give it a range of 66 - 0 - 16 = 50.
INSTANTIATE_TEST_SUITE_P(
    Table, InjuryOdds,
    ::testing::Values(
        InjuryCase{"ForcedWithoutTheOption", true, 0, 0, 0, 0, 4096, kRosterInjured},
        InjuryCase{"ForcedRating74Injured", true, 0, 0, 0, 74, 4096, kRosterInjured},
        InjuryCase{"ForcedRating75Out", true, 0, 0, 0, 75, 4096, kRosterOut},
        InjuryCase{"OptionOffNothing", false, 0, 0, 99, 100, 4096, 0},
        InjuryCase{"DuringABreakawayNothing", false, kInj, 1, 99, 100, 4096, 0},
        InjuryCase{"OtherBreakawayFlagInjures", false, kInj, 2, 99, 100, 4096, kRosterOut},
        InjuryCase{"Impact50Nothing", false, kInj, 0, 50, 100, 4096, 0},
        InjuryCase{"RatingZeroNothing", false, kInj, 0, 99, 0, 0, 0},
        InjuryCase{"Rating100AtOnce", false, kInj, 0, 51, 100, 4096, kRosterOut},
        // 66 - 60 - 4096 / 256 < 1: the range is 1, the draw always 0.
        InjuryCase{"TiredPlayerRangeOfOne", false, kInj, 0, 51, 60, 0, kRosterInjured}),
    [](const auto& info) { return std::string(info.param.name); });

struct InjuryRangeCase {
  const char* name;
  uint8_t rating;
  int16_t energy;
  int32_t range;  // 66 - rating - (4096 - energy) / 256
};

class InjuryRange : public Injuries, public ::testing::WithParamInterface<InjuryRangeCase> {};

// The draw is GMRandom of the range: a seed whose draw of that range is 0
// injures, one whose draw is not spares him.
TEST_P(InjuryRange, IsTheRatingAndEnergyTerm) {
  const InjuryRangeCase& c = GetParam();
  for (bool zero : {true, false}) {
    SCOPED_TRACE(zero);
    // The first pass leaves the player injured and a stoppage recorded, and either would keep the
    // second check from drawing, so the state is put back for each pass.
    teamingame[0].rosterstate[1] = kRosterOnIce;
    matchstate.injurystoppage = 0;
    matchstate.stoppagetype = 0;
    gameobjects[2].condition = c.rating;
    teamingame[0].energy[1] = c.energy;
    // A draw of 0 that a range one larger would not give, or a draw above
    // 0 that a range one smaller would not give: a range off by one shows.
    const int32_t other = zero ? c.range + 1 : c.range - 1;
    uint32_t s = 1;
    for (; s < (1u << 20); ++s) {
      const uint32_t st = GMRandomStep(s);
      // Looks for a seed on which the right range and its neighbour disagree about drawing 0. A
      // seed picked without that would often give the same answer for both and let an error of one
      // go unseen.
      if ((GMRandomDraw(st, c.range) == 0) == zero && (GMRandomDraw(st, other) == 0) != zero) break;
    }
    ASSERT_LT(s, 1u << 20);
    matchstate.randomstate = s;
    RULInjuryCheck(&gameobjects[2], 51);
    EXPECT_EQ(injured(), zero);
    // The state must have moved by exactly one step. A further draw would shift the results of
    // whatever uses the generator next.
    EXPECT_EQ(uint32_t{matchstate.randomstate}, GMRandomStep(s));  // one draw
  }
}

// The energy term is a whole number division. Half spent gives 2048 / 256 = 8 and so 66 - 40 - 8 =
// 18. In the last row 3796 / 256 is 14.8 and is cut to 14, giving 22; rounding up would give 21.
INSTANTIATE_TEST_SUITE_P(
    Table, InjuryRange,
    ::testing::Values(InjuryRangeCase{"RestedRating10", 10, 4096, 56},
                      InjuryRangeCase{"HalfSpentRating40", 40, 2048, 18},
                      InjuryRangeCase{"NearlySpentRating30", 30, 300, 22}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Injuries, NothingWhilePlayIsDeadOrAStoppageIsRecordedAndTheForcedWordWaits) {
  // The three checks are turned away by dead play, by a recorded stoppage and by the object being
  // the referee. None may use up the forced word, so the last call, with an impact of 0, still
  // injures.
  RULForceInjury(true);
  matchstate.playflags = kPlayStopped;
  RULInjuryCheck(&gameobjects[2], 99);
  live();
  matchstate.stoppagetype = 16;
  RULInjuryCheck(&gameobjects[2], 99);
  matchstate.stoppagetype = 0;
  RULInjuryCheck(&gameobjects[kReferee], 99);
  EXPECT_FALSE(injured());
  EXPECT_TRUE(RULInjuryForced());
  EXPECT_TRUE(whistles.empty());
  RULInjuryCheck(&gameobjects[2], 0);
  EXPECT_TRUE(injured());
}

// A called player or one his team cannot spare is not injured; the forced
// word is spent all the same.
TEST_F(Injuries, ACalledOrIndispensablePlayerIsNotInjured) {
  // The word is spent here although nobody is hurt. That differs from the test above, where the
  // check stops before it looks at the word.
  RULForceInjury(true);
  gameobjects[2].flags2 = 0x10;
  RULInjuryCheck(&gameobjects[2], 99);
  EXPECT_FALSE(injured());
  EXPECT_FALSE(RULInjuryForced());
  EXPECT_EQ(state(2), kRosterOnIce);

  gameobjects[2].flags2 = 0;
  // Forwards fill slots 0 to 11, so taking out 4 to 11 leaves slots 0 to 3, the player on slot 1
  // among them. With so few left he must stay on the ice, in his lines and unmarked in the roster
  // block.
  for (int slot = 4; slot < 12; ++slot) teamingame[0].rosterstate[slot] = kRosterOut;  // 4 forwards left
  RULForceInjury(true);
  RULInjuryCheck(&gameobjects[2], 99);
  EXPECT_FALSE(injured());
  EXPECT_EQ(state(2), kRosterOnIce);
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(block->game.side[0].player[1].injury & db::kInjuryInMatch, 0);
}
