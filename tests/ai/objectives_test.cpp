// The objective stack (a ring of 8), the table's dispatch, the role swap and
// reset to position, and the pre-check every positional handler runs first.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/objectives.h"
#include "ai/teamai.h"
#include "match/calltrace.h"
#include "match/match.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "rink_fixture.h"

namespace {

using rinkfx::v;

// Players of both sides in their positions; object 0 and 6 the goalies.
class ObjectivesTest : public rinkfx::RinkTest {};

// ---- the ring ------------------------------------------------------------------------------

int top(const GameObject& o) { return AITopObjective(&o); }

// A push steps objindex down by one modulo 8 and a pop steps it back up: from slot 0, code 14 goes
// into slot 7, and the pop returns to slot 0, where 3 still lies. Both must raise kObjEntered, so
// it is cleared before each.
TEST_F(ObjectivesTest, PushAndPopWalkTheRing) {
  GameObject& o = gameobjects[1];
  AISetObjective(&o, 3);
  o.flags1 = 0;
  AIPushObjective(&o, 14);
  EXPECT_EQ(o.objindex, 7);
  EXPECT_EQ(top(o), 14);
  EXPECT_TRUE(o.flags1 & kObjEntered);
  o.flags1 = 0;
  AIPopObjective(&o);
  EXPECT_EQ(o.objindex, 0);
  EXPECT_EQ(top(o), 3);
  EXPECT_TRUE(o.flags1 & kObjEntered);
}

// Pushing the code already on top takes no new slot. Had the second push of 10 moved on to slot 6,
// the single pop would show 10 again instead of the base 3.
TEST_F(ObjectivesTest, PushingTheTopCodeRestartsItWithoutDepth) {
  GameObject& o = gameobjects[1];
  AISetObjective(&o, 3);
  AIPushObjective(&o, 10);
  o.flags1 = 0;
  AIPushObjective(&o, 10);
  EXPECT_EQ(o.objindex, 7);
  EXPECT_TRUE(o.flags1 & kObjEntered);
  AIPopObjective(&o);
  EXPECT_EQ(top(o), 3);
}

// Codes 10 to 17 fill slots 7, 6 and so on down to 0, so the eighth push lands on the slot that
// held the base 3. objindex then reads 0, just as it did before the first push.
TEST_F(ObjectivesTest, EighthPushOverwritesTheBaseForGood) {
  GameObject& o = gameobjects[1];
  AISetObjective(&o, 3);
  // The base and eight pushes make nine entries on an eight-entry ring.
  for (int code = 10; code < 18; ++code) AIPushObjective(&o, code);
  EXPECT_EQ(o.objindex, 0);
  EXPECT_EQ(top(o), 17);
  std::vector<int> seen;
  // The pops climb through slots 1 to 7, giving 16 down to 10; the eighth comes round to slot 0
  // and finds 17 where 3 used to be.
  for (int k = 0; k < 8; ++k) {
    AIPopObjective(&o);
    seen.push_back(top(o));
  }
  EXPECT_EQ(seen, (std::vector<int>{16, 15, 14, 13, 12, 11, 10, 17}));
}

// The ring keeps no depth, so a pop from slot 0 simply moves to slot 1 and makes the code left
// there the top. A caller must pop only what was pushed.
TEST_F(ObjectivesTest, PopWithNothingPushedBringsBackWhatTheRingHeld) {
  GameObject& o = gameobjects[1];
  o.objindex = 0;
  o.objcodes[0] = 4;
  o.objcodes[1] = 23;
  AIPopObjective(&o);
  EXPECT_EQ(top(o), 23);
}

// 13 modulo 8 is 5, so reading the top and setting it both work on slot 5. The push stores an
// index back in range: one below 13 is 12, which modulo 8 is 4.
TEST_F(ObjectivesTest, AStoredIndexBeyondSevenIsTakenModuloEight) {
  GameObject& o = gameobjects[1];
  o.objindex = 13;  // as a hostile stored block may hold
  o.objcodes[5] = 12;
  EXPECT_EQ(top(o), 12);
  AISetObjective(&o, 4);
  EXPECT_EQ(o.objcodes[5], 4);
  AIPushObjective(&o, 9);
  EXPECT_EQ(o.objindex, 4);
  EXPECT_EQ(o.objcodes[4], 9);
}

// ---- dispatch ------------------------------------------------------------------------------

std::vector<int> ran;
// Each code gets its own instantiation with the code fixed at compile time, so the log shows which
// slot was called and not merely that something ran.
template <int Code>
void record(GameObject*) {
  ran.push_back(Code);
}
// The fold puts a recorder into every slot of the sequence, including those the default table
// leaves unused. A code that still logs nothing was therefore refused by AIRunObjective itself,
// not swallowed by an idle handler.
template <size_t... Codes>
void recordall(std::index_sequence<Codes...>) {
  ((objectivetable[Codes] = record<static_cast<int>(Codes)>), ...);
}

struct DispatchCase {
  const char* name;
  int code;
  bool runs;
};

class DispatchTest : public ObjectivesTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTest, RunsTheSlotOfItsCodeOnly) {
  const DispatchCase c = GetParam();
  ran.clear();
  recordall(std::make_index_sequence<kObjectiveSlots>{});
  AIRunObjective(&gameobjects[1], c.code);
  const std::vector<int> want = c.runs ? std::vector<int>{c.code} : std::vector<int>{};
  EXPECT_EQ(ran, want);
}

// Most codes sit at the edges of the used groups: 34 runs and 35 does not, 47 does not and 48
// does. Code 0 counts as a used slot in the default table, yet dispatch runs nothing for it,
// unlike 48 and 64.
INSTANTIATE_TEST_SUITE_P(Codes, DispatchTest,
                         ::testing::Values(DispatchCase{"nothing", 0, false}, DispatchCase{"defd", 3, true},
                                           DispatchCase{"fightwatch", 29, true},
                                           DispatchCase{"emptyslot31", 31, false},
                                           DispatchCase{"deflector", 34, true},
                                           DispatchCase{"emptyslot35", 35, false},
                                           DispatchCase{"emptyslot47", 47, false},
                                           DispatchCase{"refnothing", 48, true},
                                           DispatchCase{"refpenshot", 56, true},
                                           DispatchCase{"emptyslot57", 57, false},
                                           DispatchCase{"pucknothing", 64, true},
                                           DispatchCase{"poffplay", 69, true},
                                           DispatchCase{"emptyslot70", 70, false},
                                           DispatchCase{"emptyslot79", 79, false},
                                           DispatchCase{"beyondtable", 80, false},
                                           DispatchCase{"storedbyte127", 127, false},
                                           DispatchCase{"negative", -3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectivesTest, DefaultTableNamesEveryListedCode) {
  for (int code = 0; code < kObjectiveSlots; ++code) {
    const bool listed = code <= 30 || (code >= 32 && code <= 34) || (code >= 48 && code <= 56) ||
                        (code >= 64 && code <= 69);
    EXPECT_EQ(AIObjectiveSlotUsed(code), listed) << code;
    if (listed) {
      EXPECT_NE(objectivetabledefaults[static_cast<size_t>(code)], AIObjStandIn) << code;
    }
  }
  EXPECT_FALSE(AIObjectiveSlotUsed(-1));
  EXPECT_FALSE(AIObjectiveSlotUsed(80));
}

// ---- roles ---------------------------------------------------------------------------------

TEST_F(ObjectivesTest, SwapRoleTradesActingPositionsAndTheMap) {
  AITeamThink();  // builds the maps
  GameObject& ld = gameobjects[1];
  // The result is the object index of the team-mate who gave up the role; object 3 held role 3, so
  // here the two numbers agree.
  EXPECT_EQ(AISwapRole(&ld, 3), 3);
  EXPECT_EQ(v(ld.acting), 3);
  EXPECT_EQ(v(gameobjects[3].acting), 1);
  const TeamAIRecord& rec = AITeamRecord(0);
  EXPECT_EQ(rec.rolemap[3], 1);
  EXPECT_EQ(rec.rolemap[1], 3);
  // Already in the role: his own index, nothing moves.
  EXPECT_EQ(AISwapRole(&ld, 3), 1);
}

TEST_F(ObjectivesTest, SwapRoleWithNoHolderMovesOnlyTheCaller) {
  AITeamThink();
  gameobjects[4].acting = 2;  // nobody acts as C now
  gameobjects[2].acting = -1;
  EXPECT_EQ(AISwapRole(&gameobjects[4], 4), 4);
  EXPECT_EQ(v(gameobjects[4].acting), 4);
  EXPECT_EQ(AITeamRecord(0).rolemap[4], 4);
}

TEST_F(ObjectivesTest, SwapRoleWritesNoMapEntryOutsideRolesZeroToFive) {
  AITeamThink();
  const std::array<uint8_t, 6> before = [] {
    std::array<uint8_t, 6> m{};
    for (size_t k = 0; k < 6; ++k) m[k] = AITeamRecord(1).rolemap[k];
    return m;
  }();
  GameObject& x = gameobjects[10];
  x.position = 6;
  // No team-mate acts in role 6, so the caller's own index, 10, comes back.
  EXPECT_EQ(AISwapRole(&x, 6), 10);
  EXPECT_EQ(v(x.acting), 6);
  // Role 6 has no map entry; his old role keeps its entry (nobody swapped).
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(AITeamRecord(1).rolemap[k], before[k]) << k;
  // A negative acting position taking role 5: only role 5's entry; the
  // team-mate who held it takes the negative one, which has none.
  GameObject& lw = gameobjects[9];
  // Role -2 would index before the start of the map. Object 9 takes role 5 from object 11, who is
  // left with -2, and rolemap[5] becomes 9.
  lw.acting = -2;
  AISwapRole(&lw, 5);
  EXPECT_EQ(AITeamRecord(1).rolemap[5], 9);
  EXPECT_EQ(v(gameobjects[11].acting), -2);
}

TEST_F(ObjectivesTest, ResetToPositionDropsTheCoverLinkOnBothSides) {
  AITeamThink();
  GameObject& ld = gameobjects[1];
  GameObject& lw = gameobjects[3];
  AISwapRole(&ld, 3);
  ld.covered = 3;
  lw.covered = 1;
  AISetObjective(&ld, 13);
  // One call repairs both players: it trades the roles back, clears covered on each side and
  // replaces 13 with 3, the objective for position 1.
  AIResetToPosition(&ld);
  EXPECT_EQ(v(ld.acting), 1);
  EXPECT_EQ(v(lw.acting), 3);
  EXPECT_EQ(v(ld.covered), -1);
  EXPECT_EQ(v(lw.covered), -1);
  EXPECT_EQ(top(ld), 3);
  EXPECT_EQ(ld.objindex, 0);
}

// The position selects the starting objective, so -1 and 7 must be rejected before any lookup and
// leave 23 on the stack. Position 6 is still accepted and gives 5, although the role map covers
// only roles 0 to 5.
TEST_F(ObjectivesTest, ResetToPositionIgnoresPositionsOffTheTable) {
  GameObject& o = gameobjects[2];
  AISetObjective(&o, 23);
  o.position = -1;
  AIResetToPosition(&o);
  EXPECT_EQ(top(o), 23);
  o.position = 7;
  AIResetToPosition(&o);
  EXPECT_EQ(top(o), 23);
  o.position = 6;
  AIResetToPosition(&o);
  EXPECT_EQ(top(o), 5);
}

// ---- the pre-check -------------------------------------------------------------------------

struct PreCase {
  const char* name;
  uint8_t flags1, flags2;
  // Roster slot and position of the man due to come on; -1 in both means no change is pending.
  int8_t inslot, inposition;
  int top;
  bool playdead;
  bool periodstart;
  int16_t lineuphold;
  bool penshooter;
  int16_t penshottaken;
  bool carrier;
  int16_t position;  // of the player, object 2 (roster slot 2)
  // Expected.
  int result;
  // A result of 0 goes with an untouched stack, so the handler can carry on; 1 means the pre-check
  // dealt with a change and chose this objective itself.
  int wanttop;
  int16_t wantposition;
  bool wantleaving;
  bool wantcleared;  // incoming fields back to -1
};

class PreObjectiveTest : public ObjectivesTest, public ::testing::WithParamInterface<PreCase> {};

// The outcome turns on whether the incoming slot is the player's own. Slot 7 is another man:
// object 2 gets the leaving bit and objective 23, and inslot stays 7. Slot 2 is himself: asked for
// position 3, he takes it on the spot with objective 4, and both incoming fields return to -1.
TEST_P(PreObjectiveTest, Situation) {
  const PreCase c = GetParam();
  GameObject& o = gameobjects[2];
  o.position = c.position;
  o.acting = c.position;
  o.flags1 = c.flags1;
  o.flags2 = c.flags2;
  o.flags3 = 0x18;
  o.inslot = c.inslot;
  o.inposition = c.inposition;
  AISetObjective(&o, c.top);
  // Written again after AISetObjective so that the case starts from exactly its own bits, with no
  // entry mark from the setup.
  o.flags1 = c.flags1;
  if (c.flags1 & kObjHuman) {
    o.controller = 0;
    matchstate.ctrlobject[0] = 2;
  }
  matchstate.playflags = c.playdead ? kPlayStopped : 0;
  // A clock at the full period length means the period has not begun; with play dead, a pending
  // change is then left alone.
  if (c.periodstart) matchstate.secondsleft = matchstate.periodlength;
  // In dead play a nonzero value sends a player changing position to objective 21 instead of 6.
  matchstate.anthemwork[0] = c.lineuphold;
  matchstate.penshooter = c.penshooter ? 2 : -1;
  // After the shot the current objective decides: 24 stays on the stack, but 25 gives way to 23
  // even though the incoming slot is the player's own.
  matchstate.penshottaken = c.penshottaken;
  gameobjects[kPuck].carrier = static_cast<int8_t>(c.carrier ? 2 : -1);
  gameobjects[kPuck].x = 3000.0f;  // the puck far from object 2, near object 5
  gameobjects[5].x = 2900.0f;

  EXPECT_EQ(AIPreObjective(&o), c.result);
  EXPECT_EQ(top(o), c.wanttop);
  EXPECT_EQ(v(o.position), c.wantposition);
  EXPECT_EQ((o.flags2 & 0x04) != 0, c.wantleaving);
  if (c.wantcleared) {
    EXPECT_EQ(o.inslot, -1);
    EXPECT_EQ(o.inposition, -1);
  } else {
    EXPECT_EQ(o.inslot, c.inslot);
  }
}

// Object 2 plays RD from roster slot 2 unless a case says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Situations, PreObjectiveTest,
    ::testing::Values(
        PreCase{"penaltycalled", 0, 0x10, 7, 2, 3, false, false, 0, false, 0, false, 2, 0, 3, 2, false, false},
        PreCase{"nochangepending", 0, 0, -1, -1, 3, false, false, 0, false, 0, false, 2, 0, 3, 2, false, false},
        PreCase{"penaltyshotshooter", 0, 0, 7, 2, 3, false, false, 0, true, 0, false, 2, 0, 3, 2, false, false},
        PreCase{"celebrationafterpenaltyshot", 0, 0, 7, 2, 24, false, false, 0, false, 1, false, 2, 0, 24, 2,
                false, false},
        PreCase{"newpersongoestobench", 0, 0, 7, 2, 3, false, false, 0, false, 0, false, 2, 1, 23, 2, true,
                false},
        PreCase{"carrierplayson", 0, 0, 7, 2, 3, false, false, 0, false, 0, true, 2, 0, 3, 2, false, false},
        PreCase{"alreadyonthebench", 0, 0, 7, 2, 23, false, false, 0, false, 0, false, 2, 0, 23, 2, false,
                false},
        PreCase{"samepersonnewposition", 0, 0, 2, 3, 11, false, false, 0, false, 0, false, 2, 1, 4, 3, false,
                true},
        PreCase{"samepersondeadplaytofaceoff", 0, 0, 2, 1, 3, true, false, 0, false, 0, false, 2, 1, 6, 1,
                false, true},
        PreCase{"samepersonheldlinetobenchwait", 0, 0, 2, 1, 3, true, false, 1, false, 0, false, 2, 1, 21, 1,
                false, true},
        PreCase{"skaterslotrefusesgoalie", 0, 0, 2, 0, 3, false, false, 0, false, 0, false, 2, 1, 3, 2, false,
                true},
        PreCase{"placedbeforetheperiod", 0, 0, 2, 2, 6, true, true, 0, false, 0, false, 2, 0, 6, 2, false,
                false},
        PreCase{"heldlinebeforetheperiod", 0, 0, 7, 2, 1, true, true, 1, false, 0, false, 2, 0, 1, 2, false,
                false},
        PreCase{"penaltyshotwaitgoestobench", 0, 0, 2, 2, 25, false, false, 0, false, 1, false, 2, 1, 23, 2,
                true, false},
        PreCase{"humanwithoutchangekeepsplaying", kObjHuman, 0, -1, -1, 3, false, false, 0, false, 0, false, 2,
                0, 3, 2, false, false},
        PreCase{"humanwithchangegoestobench", kObjHuman, 0, 7, 2, 3, false, false, 0, false, 0, false, 2, 1, 23,
                2, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Slot 18 is his own, so he changes position in place, but a goalie slot overrides the requested 3
// with 0. The skater case that asks for position 0 and stays at 2 is its counterpart.
TEST_F(ObjectivesTest, AGoalieSlotKeepsPositionZero) {
  GameObject& g = gameobjects[0];
  g.rosterslot = 18;
  g.inslot = 18;
  g.inposition = 3;
  AISetObjective(&g, 2);
  EXPECT_EQ(AIPreObjective(&g), 1);
  EXPECT_EQ(v(g.position), 0);
  EXPECT_EQ(top(g), 2);
}

TEST_F(ObjectivesTest, AHumanLeavingHandsHisControllerToTheNearestMate) {
  GameObject& o = gameobjects[2];
  o.flags1 = kObjHuman;
  o.controller = 3;
  matchstate.ctrlobject[3] = 2;
  o.inslot = 7;
  o.inposition = 2;
  AISetObjective(&o, 3);
  // This leaves object 5 within 100 of the puck in x, which makes him the mate who must receive
  // controller 3.
  gameobjects[kPuck].x = 3000.0f;
  gameobjects[5].x = 2900.0f;
  EXPECT_EQ(AIPreObjective(&o), 1);
  EXPECT_EQ(v(o.controller), -1);
  EXPECT_EQ(v(gameobjects[5].controller), 3);
  EXPECT_EQ(top(o), 23);
}

// ---- dead play -----------------------------------------------------------------------------

TEST_F(ObjectivesTest, DeadPlayStopsAndFacesTheRefereeWhenCalled) {
  GameObject& o = gameobjects[2];
  ObjSteering& st = objsteering[2];
  st.lookoffset = 500;
  st.approachspeed = 100.0f;
  st.aiwork8 = 7.0f;
  st.inputheading = 0x2000;
  o.flags2 = 0x10;
  o.x = 0.0f;
  o.z = 0.0f;
  gameobjects[kReferee].x = 1000.0f;  // straight across: +x is a quarter turn
  gameobjects[kReferee].z = 0.0f;
  // Setting the objective marks it as newly entered. AIDeadPlayIdle does its entry clearing on
  // that mark and then removes it.
  AISetObjective(&o, 3);
  AIDeadPlayIdle(&o);
  EXPECT_FALSE(o.flags1 & kObjEntered);
  EXPECT_EQ(v(st.lookoffset), 0x4000);  // cleared on entry, then at the referee
  EXPECT_EQ(v(st.approachspeed), 0.0f);
  EXPECT_EQ(v(st.aiwork8), 0.0f);
  EXPECT_EQ(v(st.inputheading), 0);
  EXPECT_EQ(v(st.headingtarget), 0x4000);
}

TEST_F(ObjectivesTest, DeadPlayLeavesAPersonsPlayerAlone) {
  GameObject& o = gameobjects[2];
  ObjSteering& st = objsteering[2];
  st.approachspeed = 100.0f;
  o.flags1 = kObjHuman;
  AIDeadPlayIdle(&o);
  EXPECT_EQ(v(st.approachspeed), 100.0f);
}

}  // namespace
