// Stoppage objectives: the bench and its seat, the released slots, the
// penalty shot's wait and start, the whistle aftermath around a penalty
// shot, the recall, the opening line's placement, controllers handed over,
// the ice cleared, the goal celebration, the opening line-up and the
// trophy lap.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ai/actions.h"
#include "ai/aiservices.h"
#include "ai/animload.h"
#include "ai/objectives.h"
#include "ai/stoppage.h"
#include "arena/arena_testseam.h"
#include "match/gameflow.h"
#include "match/matchparts.h"
#include "match/playgame.h"
#include "match/random.h"
#include "fixtures/random_seed.h"
#include "movement_fixture.h"
#include "shell/gameinfo.h"
#include "sound/audio_testseam.h"

namespace {

using animfx::MovementTest;

using testutil::seedfor;

// Needs the whole text to match, so an expected entry must spell out the object and slot numbers
// just as the recorder does.
bool has(const std::vector<std::string>& calls, const std::string& text) {
  return std::find(calls.begin(), calls.end(), text) != calls.end();
}

// Calls the match table was asked for, recorded by the test's own entries.
std::vector<std::string> asked;

class StoppageTest : public MovementTest {
 protected:
  // The recorders note a call and do nothing else, so no player is really assigned and no team
  // placed. The list is shared by all tests and has to be emptied each time.
  void SetUp() override {
    MovementTest::SetUp();
    asked.clear();
    matchparts.LUAssignRosterPlayer = [](GameObject* o, int slot) {
      asked.push_back("assign " + std::to_string(o->index) + " " + std::to_string(slot));
    };
    matchparts.LUPlaceTeam = [](int side) { asked.push_back("place " + std::to_string(side)); };
    matchparts.PCTLSetSlot = [](GameObject* o, int slot) {
      asked.push_back("slot " + std::to_string(o->index) + " " + std::to_string(slot));
    };
    for (int n = 0; n < 12; ++n) {
      gameobjects[n].flags1 = static_cast<uint8_t>(gameobjects[n].flags1 & ~kObjEntered);
      // With the links at 0, a 255 found later was written by the code under test.
      gameobjects[n].link[0] = gameobjects[n].link[1] = 0;
    }
  }
  void TearDown() override {
    // The match table is global, so the recorders must be taken out again or later tests would
    // call them.
    matchparts = matchpartsdefaults;
    MovementTest::TearDown();
  }
  // Only makes the objective current. Its set-up runs at the first call of the handler, which is
  // why tests follow this with a call before they check anything.
  static void enter(GameObject& o, int code) { AISetObjective(&o, code); }
};

// ---- the table ---------------------------------------------------------------------------

TEST(StoppageTable, HandlersInTheirSlots) {
  struct C {
    int code;
    AIObjectiveHandler handler;
  };
  // Compares the default table with the handler functions themselves; the code is printed on a
  // mismatch, as the loop would not otherwise show which entry failed.
  for (const C& c : {C{1, AIObjInitPer}, C{6, AIObjGotoFaceoff}, C{7, AIObjFaceoff}, C{8, AIObjFaceoffPlayer},
                     C{21, AIObjBenchWait}, C{24, AIObjScore}, C{25, AIObjPenShotWait}, C{30, AIObjAnthem},
                     C{32, AIObjCupBearer}, C{33, AIObjCupFollow}, C{68, AIObjPCupControl}, C{69, AIObjPOffPlay}})
    EXPECT_EQ(objectivetabledefaults[static_cast<size_t>(c.code)], c.handler) << c.code;
}

// ---- the bench ---------------------------------------------------------------------------

TEST_F(StoppageTest, BenchDoorByTheDraw) {
  for (int side = 0; side < 2; ++side) {
    for (int32_t r = 0; r < 5; ++r) {
      // Picks a generator state whose next draw out of 5 comes out as r, so each of the five doors
      // can be asked for by number.
      matchstate.randomstate = seedfor(5, r);
      // The doors are 144 apart. For the home side they run from -418 down to -994; for the away
      // side everything is moved up by 1412, so draw 2 gives 1412 - 288 - 418 = 706.
      EXPECT_EQ(AIBenchDoorZ(side), (side ? 1412 : 0) - r * 144 - 418) << side << " " << r;
    }
  }
}

TEST_F(StoppageTest, BenchSeatTakesTheFirstLeavingSlot) {
  GameObject& p = gameobjects[3];
  // The seat takes its z from the steering target, so this -700 is where the player is expected to
  // end up.
  objsteering[3].tz = -700;
  const int32_t before = head(p);
  const float x = p.x;
  EXPECT_EQ(AIBenchSeat(&p), 0);  // nothing flagged: nothing happens
  EXPECT_FALSE(p.flags2 & kObjBenchSeat);
  EXPECT_EQ(head(p), before);
  EXPECT_FLOAT_EQ(p.x, x);

  // 0x0800 marks a slot whose player is leaving. Slot 12 carries a further bit to show that the
  // search does not need the value to be 0x0800 alone and that an untouched slot keeps all its
  // bits.
  teamingame[0].rosterstate[9] = static_cast<int16_t>(0x0800);
  teamingame[0].rosterstate[12] = static_cast<int16_t>(0x0800 | 0x1000);
  teamingame[1].rosterstate[2] = static_cast<int16_t>(0x0800);
  EXPECT_EQ(AIBenchSeat(&p), 1);
  EXPECT_EQ(animfx::v(teamingame[0].rosterstate[9]), kRosterBench);
  EXPECT_EQ(animfx::v(teamingame[0].rosterstate[12]), static_cast<int16_t>(0x1800));  // only the first
  EXPECT_EQ(animfx::v(teamingame[1].rosterstate[2]), static_cast<int16_t>(0x0800));   // the other side's stays
  // The slot number is kept in arrival, where the bench wait later reads which player to bring on.
  EXPECT_EQ(animfx::v(p.arrival), 9);
  EXPECT_TRUE(p.flags2 & kObjBenchSeat);
  EXPECT_FLOAT_EQ(p.x, -1896.0f);
  EXPECT_FLOAT_EQ(p.z, -700.0f);
  EXPECT_EQ(animfx::v(p.facing), static_cast<int16_t>(0xC000));
  EXPECT_EQ(head(p), 514);
  EXPECT_TRUE(p.flags3 & kObjSeated);
}

// Two home slots are released against a count of 1, which stops at 0, while the away count goes
// from 3 to 2. A slot with penalty time left is neither released nor counted.
TEST_F(StoppageTest, ReleasedSlotsLowerTheBoxCountNotBelowZero) {
  teamingame[0].rosterstate[4] = static_cast<int16_t>(0x0800);
  teamingame[0].rosterstate[7] = static_cast<int16_t>(0x0800);
  teamingame[1].rosterstate[19] = static_cast<int16_t>(0x0800);
  teamingame[1].rosterstate[5] = 120;  // still serving
  matchstate.boxcount[0] = 1;
  matchstate.boxcount[1] = 3;
  AIReleaseLeavingSlots();
  EXPECT_EQ(animfx::v(teamingame[0].rosterstate[4]), kRosterBench);
  EXPECT_EQ(animfx::v(teamingame[0].rosterstate[7]), kRosterBench);
  EXPECT_EQ(animfx::v(teamingame[1].rosterstate[19]), kRosterBench);
  EXPECT_EQ(animfx::v(teamingame[1].rosterstate[5]), 120);
  EXPECT_EQ(animfx::v(matchstate.boxcount[0]), 0);
  EXPECT_EQ(animfx::v(matchstate.boxcount[1]), 2);
}

TEST_F(StoppageTest, BenchWaitSkatesToTheDoorAndSits) {
  GameObject& p = gameobjects[8];
  place(p, 500.0f, 500.0f, 0);
  // Draw 2 sends an away player to z 706, the figure used for the rest of the test.
  matchstate.randomstate = seedfor(5, 2);
  enter(p, kObjBenchWait);
  AIObjBenchWait(&p);
  EXPECT_EQ(animfx::v(objsteering[8].tx), -1896);
  EXPECT_EQ(animfx::v(objsteering[8].tz), 1412 - 2 * 144 - 418);
  EXPECT_EQ(animfx::v(objsteering[8].headingtarget), static_cast<int16_t>(0xC000));
  EXPECT_FLOAT_EQ(objsteering[8].approachspeed, 50.0f);
  EXPECT_FALSE(p.flags2 & kObjArrived);

  // Within 144 across and 48 along: arrived; with a leaving slot, seated.
  teamingame[1].rosterstate[6] = static_cast<int16_t>(0x0800);
  // 150 across is just outside the limit of 144 although he is exactly level with the door, so the
  // distance across alone keeps him from arriving.
  place(p, -1896.0f + 150.0f, static_cast<float>(objsteering[8].tz), 0);
  objsteering[8].tx = -1896;
  objsteering[8].tz = 706;
  AIObjBenchWait(&p);
  EXPECT_FALSE(p.flags2 & kObjArrived);
  place(p, -1896.0f + 140.0f, 706.0f + 40.0f, 0);
  // The target is written again before each call, so the distance measured does not depend on what
  // an earlier call left there.
  objsteering[8].tx = -1896;
  objsteering[8].tz = 706;
  AIObjBenchWait(&p);
  EXPECT_TRUE(p.flags2 & kObjArrived);
  EXPECT_TRUE(p.flags2 & kObjStoppage);
  EXPECT_TRUE(p.flags2 & kObjBenchSeat);
  // The released slot of his own side, noted when he sat down; the next step hands it to the
  // roster assignment.
  EXPECT_EQ(animfx::v(p.arrival), 6);

  // Seated and no longer busy: he takes the released player.
  p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjBusy);
  AIObjBenchWait(&p);
  // Exactly one call is allowed: object 8 takes slot 6. Afterwards arrival and both flags are
  // cleared, so the same slot is not assigned a second time.
  EXPECT_EQ(asked, std::vector<std::string>{"assign 8 6"});
  EXPECT_EQ(animfx::v(p.arrival), 0);
  EXPECT_FALSE(p.flags2 & (kObjArrived | kObjBenchSeat));
  EXPECT_EQ(AITopObjective(&p), kObjBenchWait);
}

TEST_F(StoppageTest, BenchSeatSlotOutsideTheRosterIsNotTaken) {
  GameObject& p = gameobjects[2];
  enter(p, kObjBenchWait);
  AIObjBenchWait(&p);
  // The roster has slots 0 to 19, so -1 and 20 are the nearest values outside it. 255 and 100000
  // check that a large number is not cut down to a valid slot.
  for (int32_t slot : {-1, 20, 255, 100000}) {
    // (The seat branch enters the bench wait again; its set-up runs on the
    // next tick.)
    p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjEntered);
    p.flags2 |= kObjBenchSeat | kObjArrived;
    p.arrival = slot;
    AIObjBenchWait(&p);
    // A bad slot is cleared along with the flags just as a good one would be. The player goes back
    // to waiting and does not try the same number again.
    EXPECT_EQ(animfx::v(p.arrival), 0) << slot;
    EXPECT_FALSE(p.flags2 & (kObjArrived | kObjBenchSeat)) << slot;
  }
  EXPECT_TRUE(asked.empty());
}

// ---- the penalty shot --------------------------------------------------------------------

TEST_F(StoppageTest, PenaltyShotWaitSeatsOnlyInPenaltyShotMode) {
  GameObject& p = gameobjects[3];
  matchstate.penshooteraway = 0;
  enter(p, kObjPenShotWait);
  AIObjPenShotWait(&p);
  // Both links at 255 mark him as placed. The send-off tests use the same mark to tell a placed
  // defender from a free one.
  EXPECT_EQ(animfx::v(p.link[0]), 255);
  EXPECT_EQ(animfx::v(p.link[1]), 255);
  EXPECT_FLOAT_EQ(objsteering[3].approachspeed, 75.0f);
  // Slot -1 takes the controller away from him while he waits.
  EXPECT_TRUE(has(asked, "slot 3 -1"));
  const int32_t tz = objsteering[3].tz;
  // 100 across and 90 along is close enough here, though the bench wait asks for 48 along. The
  // first call must still not let him arrive, because the penalty-shot mode is off.
  place(p, -1896.0f + 100.0f, static_cast<float>(tz) + 90.0f, 0);
  objsteering[3].tx = -1896;
  objsteering[3].tz = tz;
  AIObjPenShotWait(&p);
  EXPECT_FALSE(p.flags2 & kObjArrived);  // not in penalty-shot mode

  matchstate.penshotsetup = 1;
  AIObjPenShotWait(&p);
  EXPECT_TRUE(p.flags2 & kObjArrived);
  EXPECT_TRUE(p.flags1 & kObjOffIce);
  EXPECT_FLOAT_EQ(p.x, -1896.0f);
  // On arrival he is moved exactly onto the target and does not stay 90 units short of it.
  EXPECT_FLOAT_EQ(p.z, static_cast<float>(tz));
  EXPECT_EQ(head(p), 514);
  // Parking waits until he is no longer busy, so the flag is lowered by hand in place of letting
  // the sitting-down movement play out.
  p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjBusy);
  AIObjPenShotWait(&p);
  EXPECT_EQ(animfx::v(p.arrival), -100);
  EXPECT_TRUE(p.flags2 & kObjParked);
}

struct SendCase {
  const char* name;
  int object;
  int top;
  // Goes into link[1]; 255 stands for a player who already has his place.
  uint8_t link2;
  int wanttop;
  int wantbelow;  // the code under the top one (-1 not checked)
  bool links255;
};

class PenaltyShotSendTest : public StoppageTest, public ::testing::WithParamInterface<SendCase> {};

// The home side (objects 0-5) shoots; object 4 takes the shot.
TEST_P(PenaltyShotSendTest, PenaltyShotMode) {
  const SendCase c = GetParam();
  matchstate.penshotsetup = 1;
  matchstate.penshooteraway = 0;
  matchstate.penshooter = 4;
  GameObject& o = gameobjects[c.object];
  AISetObjective(&o, c.top);
  // Written after the objective, so the value is the case's own when the send-off looks at it.
  o.link[1] = c.link2;
  AISendToFaceoffOrBench();
  EXPECT_EQ(AITopObjective(&o), c.wanttop);
  if (c.links255) {
    EXPECT_EQ(animfx::v(o.link[0]), 255);
    EXPECT_EQ(animfx::v(o.link[1]), 255);
  }
}

// Who is sent where depends on the side and the mark. The shooting side waits except for the
// taker; a free defender goes to the dot, but with 255 in his link he waits. A player with the
// before-period objective is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, PenaltyShotSendTest,
    ::testing::Values(SendCase{"DefendingGoalieToHisNet", 6, 2, 0, kObjGotoFaceoff, -1, true},
                      SendCase{"ShootersGoalieWaits", 0, 2, 0, kObjPenShotWait, -1, false},
                      SendCase{"TakerToTheDot", 4, 5, 0, kObjGotoFaceoff, -1, false},
                      SendCase{"FreeDefenderToTheDot", 9, 4, 0, kObjGotoFaceoff, -1, false},
                      SendCase{"PlacedDefenderWaits", 9, 4, 255, kObjPenShotWait, -1, false},
                      SendCase{"ShootersTeamMateWaits", 3, 4, 0, kObjPenShotWait, -1, false},
                      SendCase{"OffIceBeforePeriodKeeps", 2, kObjInitPer, 255, kObjInitPer, -1, false}),
    [](const ::testing::TestParamInfo<SendCase>& i) { return std::string(i.param.name); });

TEST_F(StoppageTest, PenaltyShotModeSkipsPlayersOffTheIce) {
  matchstate.penshotsetup = 1;
  matchstate.penshooter = 4;
  GameObject& o = gameobjects[3];
  AISetObjective(&o, 4);
  // Without this flag the same object with the same objective would be sent to wait, as the team
  // mate's case above shows, so the flag alone makes the difference.
  o.flags1 |= kObjOffIce;
  AISendToFaceoffOrBench();
  EXPECT_EQ(AITopObjective(&o), 4);
}

TEST_F(StoppageTest, AfterThePenaltyShot) {
  matchstate.penshottaken = 1;
  GameObject& waiting = gameobjects[3];
  GameObject& skater = gameobjects[8];
  GameObject& goalie = gameobjects[6];
  GameObject& resting = gameobjects[0];
  AISetObjective(&waiting, kObjPenShotWait);
  AISetObjective(&skater, 4);
  AISetObjective(&goalie, 2);
  AISetObjective(&resting, kObjInitPer);
  AISendToFaceoffOrBench();
  EXPECT_EQ(AITopObjective(&waiting), kObjEBen);
  // The waiting player gets two objectives at once: the one on top has to be finished before the
  // face-off beneath it comes up, and popping it uncovers the second.
  AIPopObjective(&waiting);
  EXPECT_EQ(AITopObjective(&waiting), kObjGotoFaceoff);
  EXPECT_EQ(AITopObjective(&skater), kObjBenchWait);
  EXPECT_EQ(animfx::v(skater.link[0]), 255);
  EXPECT_EQ(animfx::v(skater.link[1]), 255);
  EXPECT_EQ(AITopObjective(&goalie), kObjGotoFaceoff);
  EXPECT_EQ(AITopObjective(&resting), kObjInitPer);

  // With line changes on, the waiting players stay where they are.
  rulesoptions = 1u << 9;
  // His objectives were replaced and popped above, so he is made to wait again. The shot still
  // counts as taken, and only the line-change option differs from the first round.
  AISetObjective(&waiting, kObjPenShotWait);
  AISendToFaceoffOrBench();
  EXPECT_EQ(AITopObjective(&waiting), kObjPenShotWait);
}

TEST_F(StoppageTest, PenaltyShotStartGivesTheTakerThePuck) {
  GameObject& t = gameobjects[4];
  // The taker starts on his steering target, so these two values are the position checked after
  // the start.
  objsteering[4].tx = 0;
  objsteering[4].tz = 144;
  t.flags1 |= kObjOffIce;
  t.countdown = 12;
  matchstate.penshooter = 4;
  matchstate.penshotsetup = 1;
  audiocalls().clear();
  AIPenShotStart();
  EXPECT_FLOAT_EQ(t.x, 0.0f);
  EXPECT_FLOAT_EQ(t.z, 144.0f);
  EXPECT_EQ(animfx::v(t.facing), static_cast<int16_t>((t.flags1 & kObjDefendsMinusZ) ? 0 : 0x8000));
  EXPECT_FALSE(t.flags1 & kObjOffIce);
  EXPECT_EQ(animfx::v(t.countdown), 0);
  EXPECT_EQ(AITopObjective(&t), 27);
  EXPECT_EQ(animfx::v(gameobjects[kPuck].carrier), 4);
  // 1000 names no player, so the word is used up by the start and a further call would begin
  // nothing, as the loop below checks.
  EXPECT_EQ(animfx::v(matchstate.penshooter), 1000);
  EXPECT_EQ(animfx::v(matchstate.penshotlive), 1);
  EXPECT_EQ(animfx::v(matchstate.penshottaken), 1);
  EXPECT_TRUE(has(audiocalls(), "CRWDReact 10"));

  // A taker word that names no player starts nothing.
  for (int16_t taker : {int16_t{-1}, int16_t{12}, int16_t{1000}}) {
    matchstate.penshooter = taker;
    matchstate.penshotlive = 0;
    AIPenShotStart();
    EXPECT_EQ(animfx::v(matchstate.penshotlive), 0) << taker;
  }
}

// ---- recall, line, controllers -----------------------------------------------------------

TEST_F(StoppageTest, FaceoffRecall) {
  GameObject& settled = gameobjects[7];
  GameObject& linked = gameobjects[8];
  GameObject& waiting = gameobjects[9];
  for (GameObject* o : {&settled, &linked, &waiting}) {
    AISetObjective(o, 4);
    o->arrival = -100;
  }
  settled.link[0] = settled.link[1] = 255;
  // Only the first link is 255 here. The recall needs both to treat a player as settled, so this
  // one keeps his objective.
  linked.link[0] = 255;
  // Comes after the loop, which gave all three the same objective, and replaces it for this player
  // only.
  AISetObjective(&waiting, kObjPenShotWait);

  matchstate.penshotsetup = 1;
  AIFaceoffRecall(1);
  EXPECT_EQ(AITopObjective(&settled), 4);  // nothing in penalty-shot mode

  matchstate.penshotsetup = 0;
  AIFaceoffRecall(1);
  EXPECT_EQ(AITopObjective(&settled), kObjGotoFaceoff);
  EXPECT_EQ(AITopObjective(&linked), 4);
  EXPECT_EQ(AITopObjective(&waiting), kObjPenShotWait);

  // A waiting player is moved only once the shot has been taken; in the call before this he stayed
  // where he was.
  matchstate.penshottaken = 1;
  AIFaceoffRecall(1);
  EXPECT_EQ(AITopObjective(&waiting), kObjInitPer);
  EXPECT_EQ(animfx::v(waiting.arrival), 0);
}

TEST_F(StoppageTest, LinePlacedOnlyBeforeTheClockFirstRuns) {
  struct C {
    int16_t period, seconds, length, sub;
    bool placed;
  };
  // The first case meets every condition and each of the others breaks one: a later period, a
  // second gone from the clock, or a countdown within the second that has already started.
  for (const C& c : {C{0, 1200, 1200, 0, true}, C{1, 1200, 1200, 0, false}, C{0, 1199, 1200, 0, false},
                     C{0, 1200, 1200, 3, false}}) {
    asked.clear();
    matchstate.period = c.period;
    matchstate.secondsleft = c.seconds;
    matchstate.periodlength = c.length;
    matchstate.tickcountdown = c.sub;
    AIPlaceLineAtStart(1);
    // Asks for one placement of side 1 and nothing else. The outcome is compared with placed, so a
    // call made when none is due fails just as a missing one does.
    EXPECT_EQ(asked == std::vector<std::string>{"place 1"}, c.placed) << c.period << " " << c.seconds << " " << c.sub;
  }
}

TEST_F(StoppageTest, ControllersToTheFirstFreePlayerOnTheIce) {
  for (int n = 0; n < 12; ++n) gameobjects[n].controller = -1;
  for (int16_t& s : matchstate.ctrlslotstate) s = 0;
  for (int16_t& o : matchstate.ctrlobject) o = -1;
  // State 1 marks a home controller and 2 an away one. Slot 2 has no player yet; slot 5 has one
  // and must keep him.
  matchstate.ctrlslotstate[2] = 2;  // away, no object
  matchstate.ctrlslotstate[5] = 1;  // home, has one
  matchstate.ctrlobject[5] = 1;
  gameobjects[1].controller = 5;
  gameobjects[6].position = -1;     // off the ice
  gameobjects[7].flags1 |= kObjHuman;
  AIReassignControllers();
  // The away search starts at object 6, passes over it because he is off the ice and over 7
  // because he is human, and settles on 8. The link is written both ways, from slot to player and
  // back.
  EXPECT_EQ(animfx::v(matchstate.ctrlobject[2]), 8);
  EXPECT_EQ(animfx::v(gameobjects[8].controller), 2);
  EXPECT_EQ(animfx::v(matchstate.ctrlobject[5]), 1);
  for (int slot : {0, 1, 3, 4, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(animfx::v(matchstate.ctrlobject[slot]), -1) << slot;
}

// ---- the end of a period -----------------------------------------------------------------

TEST_F(StoppageTest, ClearIceSeatsARowOutsideTheBoards) {
  arenacalls().clear();
  AIClearIce();
  for (int i = 0; i < kNumAnimated; ++i) {
    const GameObject& o = gameobjects[i];
    EXPECT_FLOAT_EQ(o.x, -3000.0f) << i;
    // The row is spaced by 480: object 0 sits at -2880, object 6 at 0 and object 7 at 480. No two
    // share a place, and x -3000 keeps them all outside the boards.
    EXPECT_FLOAT_EQ(o.z, static_cast<float>(-2880 + 480 * i)) << i;
    EXPECT_FLOAT_EQ(o.startz, o.z) << i;
    EXPECT_EQ(AITopObjective(&o), kObjInitPer) << i;
    EXPECT_TRUE(o.flags1 & kObjOffIce) << i;
    EXPECT_TRUE(o.flags2 & kObjStoppage) << i;
    EXPECT_TRUE(o.flags3 & kObjSeated) << i;
    EXPECT_EQ(animfx::v(o.link[0]), 255) << i;
    EXPECT_EQ(animfx::v(o.link[1]), 255) << i;
    // The idle stance, or one of the fidgets its handler may start at once.
    const int32_t id = head(o);
    EXPECT_TRUE(id == 539 || id == 566 || id == 567 || id == 568) << i << " " << id;
    EXPECT_TRUE(objsteering[i].flags28 & kSteerHold) << i;
  }
  EXPECT_FLOAT_EQ(gameobjects[kNetMinusZ].x, -3960.0f);
  EXPECT_FLOAT_EQ(gameobjects[kNetPlusZ].x, -3960.0f);
  EXPECT_FLOAT_EQ(gameobjects[kPuck].x, -3000.0f);
  EXPECT_EQ(animfx::v(gameobjects[kPuck].carrier), -1);
  EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), kObjPuckNothing);
  // Elements 0 and 2 are both checked for the value 1 that clearing the ice writes.
  EXPECT_EQ(animfx::v(matchstate.linechangewin[0]), 1);
  EXPECT_EQ(animfx::v(matchstate.linechangewin[2]), 1);
  EXPECT_TRUE(has(arenacalls(), "ARENAGlassReset"));
  EXPECT_TRUE(has(arenacalls(), "ARENAFlareOff"));
}

// ---- the goal celebration ----------------------------------------------------------------

TEST_F(StoppageTest, ScorerCelebratesAFixedOneAndDropsThePuck) {
  GameObject& s = gameobjects[3];
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = 3;
  AISetObjective(&puck, kObjPNorm);
  matchstate.lastshooter = 3;
  for (int32_t r = 0; r < 5; ++r) {
    enter(s, kObjScore);
    // A running celebration keeps him busy, so the flag from the previous round is lowered to let
    // each draw start its own.
    s.flags1 = static_cast<uint8_t>(s.flags1 & ~kObjBusy);
    // The countdown's draw, then the celebration's.
    uint32_t seed = 1;
    for (;; ++seed) {
      // The handler draws twice, so a seed for a single draw will not do. The search steps the
      // generator twice and looks only at the second result, which picks one of five.
      const uint32_t next = GMRandomStep(seed);
      if (GMRandomDraw(GMRandomStep(next), 5) == r) break;
    }
    matchstate.randomstate = seed;
    AIObjScore(&s);
    // The five celebrations have consecutive numbers, so draw 0 gives 529 and draw 4 gives 533.
    // The countdown set along with them lies between 64 and 133.
    EXPECT_EQ(head(s), 529 + r) << r;
    EXPECT_GE(animfx::v(s.arrival), 64);
    EXPECT_LT(animfx::v(s.arrival), 134);
  }
  EXPECT_EQ(animfx::v(puck.carrier), -1);
  EXPECT_EQ(AITopObjective(&puck), kObjPuckNothing);
}

TEST_F(StoppageTest, CelebrationGatheringPoint) {
  struct C {
    int16_t scorer;
    float sx, sz;  // the scorer's place (object 4)
    float wantx, wantz;
  };
  GameObject& p = gameobjects[9];
  // The gathering point is the scorer's place with z held within 3312 either way, so 4100 becomes
  // 3312 and -4000 becomes -3312. Scorer -2 means the centre of the ice. Scorer -1 takes the away
  // side's third object, here at x 700, with his z of 3900 cut to 3312.
  for (const C& c : {C{4, 300.0f, 1000.0f, 300.0f, 1000.0f}, C{4, -600.0f, 4100.0f, -600.0f, 3312.0f},
                     C{4, 100.0f, -4000.0f, 100.0f, -3312.0f}, C{-2, 0.0f, 0.0f, 0.0f, 0.0f},
                     C{-1, 0.0f, 0.0f, 700.0f, 3312.0f}}) {
    place(gameobjects[4], c.sx, c.sz, 0);
    place(gameobjects[8], 700.0f, 3900.0f, 0);  // the away side's third object
    place(p, -2000.0f, -2000.0f, 0);
    matchstate.lastshooter = c.scorer;
    enter(p, kObjScore);
    AIObjScore(&p);
    // The first call starts a celebration and the target is set only after it, so it is stopped
    // and the busy flag lowered before the second call.
    PAStop(&p);  // out of the celebration
    p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjBusy);
    AIObjScore(&p);
    EXPECT_EQ(animfx::v(objsteering[9].tx), static_cast<int32_t>(c.wantx)) << c.scorer << " " << c.sz;
    EXPECT_EQ(animfx::v(objsteering[9].tz), static_cast<int32_t>(c.wantz)) << c.scorer << " " << c.sz;
    EXPECT_FLOAT_EQ(objsteering[9].approachspeed, 50.0f);
  }
}

TEST_F(StoppageTest, CelebrationCountdownNearThePoint) {
  GameObject& p = gameobjects[2];
  matchstate.lastshooter = 3;
  place(gameobjects[3], 0.0f, 0.0f, 0);
  place(p, 700.0f, -700.0f, 0);
  enter(p, kObjScore);
  AIObjScore(&p);
  PAStop(&p);
  p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjBusy);
  p.arrival = 10;
  AIObjScore(&p);
  // Near the gathering point the countdown falls by 2 a call, from 10 to 8.
  EXPECT_EQ(animfx::v(p.arrival), 8);
  PAStop(&p);
  // One more step of 2 uses this up, so the call starts a new celebration and draws a new
  // countdown from the same range as before.
  p.arrival = 2;
  AIObjScore(&p);
  EXPECT_GE(animfx::v(p.arrival), 64);
  EXPECT_EQ(ANInfo(head(p))->kind, 30);
}

// ---- the opening line-up -----------------------------------------------------------------

TEST_F(StoppageTest, AnthemFidgetsByDraw) {
  struct C {
    int object;  // 0 goalie, 3 skater
    int32_t r;
    int32_t want;  // -1: no fidget, a look instead
  };
  // The draw is out of 50 and only a few values start a fidget; the rest give a look. Goalies and
  // skaters read it differently: 3 is fidget 520 for a skater and a look for a goalie, while 4
  // gives 2571 to both.
  for (const C& c : {C{3, 0, 552}, C{3, 1, 553}, C{3, 2, 519}, C{3, 3, 520}, C{3, 4, 2571}, C{3, 5, -1},
                     C{0, 3, -1}, C{0, 4, 2571}, C{0, 5, 2565}, C{0, 6, 2569}, C{0, 7, 2570}, C{0, 8, -1}}) {
    GameObject& o = gameobjects[c.object];
    PAStop(&o);
    o.flags1 = static_cast<uint8_t>(o.flags1 & ~kObjBusy);
    // Lowered so that the flag found after the call was raised by this look and not by an earlier
    // case.
    GOMotion(o)->flags1 = static_cast<uint8_t>(GOMotion(o)->flags1 & ~kMotion1ReachActive);
    const int32_t before = head(o);
    enter(o, kObjAnthem);
    matchstate.randomstate = seedfor(50, c.r);
    AIObjAnthem(&o);
    EXPECT_TRUE(objsteering[c.object].flags28 & kSteerHold);
    if (c.want >= 0) {
      EXPECT_EQ(head(o), c.want) << c.object << " " << c.r;
      EXPECT_TRUE(o.flags1 & kObjBusy);
    } else {
      EXPECT_EQ(head(o), before) << c.object << " " << c.r;
      EXPECT_TRUE(GOMotion(o)->flags1 & kMotion1ReachActive);
      // The look turns a goalie's reach by 8192, an eighth of a full turn, and leaves a skater's
      // at 0.
      EXPECT_EQ(animfx::v(GOMotion(o)->reachangle), c.object == 0 ? 8192 : 0);
    }
  }
}

TEST_F(StoppageTest, AnthemEndsWhenTheFaceoffIsAllowed) {
  GameObject& p = gameobjects[3];
  GameObject& ref = gameobjects[kReferee];
  enter(p, kObjAnthem);
  enter(ref, kObjAnthem);
  AISetObjective(&gameobjects[kPuck], kObjPuckNothing);
  // Run once before the face-off is allowed: this uses up the set-up and shows that the objective
  // stays until permission comes.
  AIObjAnthem(&p);
  EXPECT_EQ(AITopObjective(&p), kObjAnthem);
  gfvars.faceoffallowed = 1;
  matchstate.delayedcall = -1;  // no delayed call holds the face-off back
  // Raised by hand to stand for a fidget still running when the line-up ends; the handler has to
  // release it, or he would stay busy into the face-off.
  p.flags1 |= kObjBusy;
  AIObjAnthem(&p);
  AIObjAnthem(&ref);
  EXPECT_FALSE(p.flags1 & kObjBusy);
  EXPECT_EQ(AITopObjective(&p), kObjGotoFaceoff);
  // The referee ends the same objective with a face-off code of his own, and the puck is moved to
  // its face-off objective as well.
  EXPECT_EQ(AITopObjective(&ref), kObjRefGotoFaceoffCode);
  EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), kObjPFaceof);
  EXPECT_EQ(animfx::v(objsteering[3].lookoffset), 0);
  EXPECT_FALSE(GOMotion(p)->flags1 & kMotion1ReachActive);
  EXPECT_FALSE(objsteering[3].flags28 & kSteerHold);
  EXPECT_FALSE(objsteering[kReferee].flags28 & kSteerHold);
}

// ---- the trophy lap ----------------------------------------------------------------------

TEST_F(StoppageTest, NoCeremonyWithoutACupDecider) {
  // No game block: the cup decider answers -1 for either side.
  GameObject& puck = gameobjects[kPuck];
  // The away side is ahead, so a winner exists and only the missing cup decider keeps the ceremony
  // from starting.
  teamingame[1].score = 2;
  arenacalls().clear();
  AISetObjective(&puck, kObjPCupControl);
  AIObjPCupControl(&puck);
  EXPECT_FALSE(matchstate.playflags & kPlayTrophy);
  EXPECT_EQ(AITopObjective(&puck), kObjPuckNothing);
  for (int n = 0; n < 12; ++n) {
    EXPECT_NE(AITopObjective(&gameobjects[n]), 32) << n;
    EXPECT_NE(AITopObjective(&gameobjects[n]), 33) << n;
    EXPECT_EQ(animfx::v(gameobjects[n].link[0]), 0) << n;
  }
  EXPECT_EQ(animfx::v(gameobjects[kReferee].index), kReferee);
  EXPECT_TRUE(arenacalls().empty());
}

TEST_F(StoppageTest, CupDeciderStartsTheCeremony) {
  auto block = std::make_unique<db::GameInfo>();
  // The global pointer is put back right after the handler has run, because the block belongs to
  // this test and is freed at its end. The team link into it is cleared for the same reason.
  db::GameInfo* saved = pggame;
  pggame = block.get();
  pggame->game.side[1].strategy = 2u << 14;  // the away side decides the cup
  teamlinks[1].teamblock = reinterpret_cast<uint8_t*>(&pggame->game.side[1]);
  teamingame[1].score = 3;
  teamingame[0].score = 1;
  for (int16_t& s : teamingame[1].rosterstate) s = kRosterOnIce;
  // Slot 11 is the only benched skater, so the search succeeds once and then runs dry. The first
  // object takes it and the second finds nothing and keeps link 0.
  teamingame[1].rosterstate[11] = kRosterBench;
  teamingame[1].rosterstate[18] = kRosterBench;  // a goalie's slot is not searched
  // A player missing from the ice must be brought back for the lap; he is expected to have
  // position 4 again below.
  gameobjects[2].position = -1;
  GameObject& puck = gameobjects[kPuck];
  AISetObjective(&puck, kObjPCupControl);
  AIObjPCupControl(&puck);
  pggame = saved;
  teamlinks[1].teamblock = nullptr;

  EXPECT_TRUE(matchstate.playflags & kPlayTrophy);
  // The home colour (objects 0-5) becomes the winner's: the first takes
  // the benched slot 11, the others keep theirs.
  EXPECT_EQ(animfx::v(teamingame[1].rosterstate[11]), kRosterOnIce);
  EXPECT_EQ(animfx::v(teamingame[1].rosterstate[18]), kRosterBench);
  EXPECT_EQ(animfx::v(gameobjects[0].link[0]), 11);
  EXPECT_EQ(animfx::v(gameobjects[1].link[0]), 0);
  EXPECT_EQ(AITopObjective(&gameobjects[0]), 32);
  for (int n = 1; n < 12; ++n) EXPECT_EQ(AITopObjective(&gameobjects[n]), 33) << n;
  // The followers hold no stick; the bearer holds the trophy (the stick
  // flag stays set for him).
  for (int n = 1; n < 12; ++n) EXPECT_EQ(GOModel(gameobjects[n])->stickinhands, 0) << n;
  EXPECT_EQ(GOModel(gameobjects[0])->stickinhands, 1);
  EXPECT_EQ(animfx::v(gameobjects[2].position), 4);
  EXPECT_EQ(animfx::v(gameobjects[0].countdown), 100);
  EXPECT_FLOAT_EQ(gameobjects[kReferee].x, -4080.0f);
  EXPECT_EQ(animfx::v(gameobjects[kReferee].position), -1);
  // The ceremony changes the referee's own index. The next line puts it back, so that the calls
  // and the tear-down after it find the usual number.
  EXPECT_EQ(animfx::v(gameobjects[kReferee].index), 13);
  gameobjects[kReferee].index = kReferee;
  EXPECT_EQ(animfx::v(puck.arrival), 10000);
  EXPECT_TRUE(has(arenacalls(), "ARENAFlareOff"));

  // The puck counts the ceremony down, then goes back to the face-off.
  puck.arrival = 1;
  AIObjPCupControl(&puck);
  EXPECT_EQ(AITopObjective(&puck), kObjPCupControl);
  AIObjPCupControl(&puck);
  EXPECT_EQ(AITopObjective(&puck), kObjPFaceof);
}

TEST_F(StoppageTest, TrophyBearerCirclesTheWaypointsAndKeepsTheIndex) {
  GameObject& b = gameobjects[0];
  enter(b, 32);
  aicupwaypoint = 12;
  // The distance is written by hand, because the handler advances on this stored value. 1000 is
  // too far for the waypoint to count as reached, so the index must stay 12.
  GOMotion(b)->targetdistance = 1000.0f;
  AIObjCupBearer(&b);
  EXPECT_FLOAT_EQ(b.x, -1080.0f);
  EXPECT_FLOAT_EQ(b.z, 0.0f);
  EXPECT_EQ(animfx::v(b.facing), static_cast<int16_t>(0x8000));
  EXPECT_EQ(aicupwaypoint, 12);
  EXPECT_EQ(animfx::v(objsteering[0].tx), -1080);
  EXPECT_EQ(animfx::v(objsteering[0].tz), 1412);
  // The lap has waypoints 0 to 13, so the step after 13 has to wrap to 0 and then go on to 1.
  for (int32_t want : {13, 0, 1}) {
    // 100 counts as reached. It is set again on every round so that each call advances by exactly
    // one waypoint.
    GOMotion(b)->targetdistance = 100.0f;
    AIObjCupBearer(&b);
    // The trophy's puck follows him, nobody carrying it.
    EXPECT_FLOAT_EQ(gameobjects[kPuck].x, b.x);
    EXPECT_FLOAT_EQ(gameobjects[kPuck].z, b.z);
    EXPECT_EQ(animfx::v(gameobjects[kPuck].carrier), -1);
    EXPECT_EQ(aicupwaypoint, want);
    EXPECT_EQ(animfx::v(objsteering[0].tx), aicupwaypoints[static_cast<size_t>(want)][0]);
    EXPECT_EQ(animfx::v(objsteering[0].tz), aicupwaypoints[static_cast<size_t>(want)][1]);
  }
  // A new ceremony starts from where the last one left off.
  enter(b, 32);
  GOMotion(b)->targetdistance = 1000.0f;
  AIObjCupBearer(&b);
  EXPECT_EQ(aicupwaypoint, 1);
  // An index out of range is brought back into the lap.
  aicupwaypoint = -30;
  // Even an index far below 0 has to end up within the table before it is used to read a waypoint
  // from it.
  AIObjCupBearer(&b);
  EXPECT_GE(aicupwaypoint, 0);
  EXPECT_LT(aicupwaypoint, kCupWaypoints);
}

TEST_F(StoppageTest, FollowersSkateToTheBearer) {
  GameObject& b = gameobjects[0];
  GameObject& f = gameobjects[5];
  AISetObjective(&b, 32);
  place(b, 400.0f, -800.0f, 0);
  enter(f, 33);
  // Fixes the draw out of 20. It spreads the followers a little, so the target is only required to
  // lie within 10 of the bearer on each axis.
  matchstate.randomstate = seedfor(20, 5);
  AIObjCupFollow(&f);
  EXPECT_EQ(animfx::v(GOMotion(f)->movementstate), 1);
  EXPECT_LE(std::abs(objsteering[5].tx - 400), 10);
  EXPECT_LE(std::abs(objsteering[5].tz + 800), 10);
  EXPECT_FLOAT_EQ(objsteering[5].approachspeed, 50.0f);
}

TEST_F(StoppageTest, CupSeatSlotSearchesTheBenchedSkaters) {
  GameObject& o = gameobjects[4];
  for (int16_t& s : teamingame[0].rosterstate) s = kRosterOnIce;
  EXPECT_EQ(AICupSeatSlot(&o, 0), -1);
  // A benched goalie in slot 19 is not a candidate, so the answer is still that there is none.
  teamingame[0].rosterstate[19] = kRosterBench;
  EXPECT_EQ(AICupSeatSlot(&o, 0), -1);
  teamingame[0].rosterstate[17] = kRosterBench;
  teamingame[0].rosterstate[5] = kRosterBench;
  // Slot 5 is found before 17 although it was benched later in the test: the search goes by slot
  // number. Taking a slot marks it as on the ice, which is why the same call made again moves on
  // to 17.
  EXPECT_EQ(AICupSeatSlot(&o, 0), 5);
  EXPECT_EQ(animfx::v(o.link[0]), 5);
  EXPECT_EQ(animfx::v(teamingame[0].rosterstate[5]), kRosterOnIce);
  EXPECT_EQ(AICupSeatSlot(&o, 0), 17);
}

}  // namespace
