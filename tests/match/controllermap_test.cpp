// Controller mapping: binding the tick's controllers to players and
// decoding a slot's word into the player input's words.
#include "match_fixture.h"

#include "match/calltrace.h"
#include "match/controllermap.h"
#include "match/gameloop.h"
#include "match/tickinput.h"

#include <string>
#include <vector>

namespace {

// Common ground for the mapping tests: twelve players in two teams, objects 0 to 5 home and 6 to
// 11 away, with each one's position equal to his index modulo 6. Nobody is under a controller at
// the start, so a binding seen later was made by the test or by the code it calls.
class ControllerMapTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    glinput = TickInput{};
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      o.index = static_cast<uint8_t>(n);
      o.position = static_cast<int16_t>(n % 6);
      o.flags1 = n >= 6 ? kObjAway : 0;
      o.controller = -1;
      // The spacing puts players farther from the origin as the index rises, from (1000, 1000) for
      // object 0 to (2100, 2100) for object 11. A test can then make a player nearest to a puck at
      // the origin just by moving him close.
      place(n, 1000 + 100 * n, 1000 + 100 * n);
    }
    // Unbound has to be written as -1, because 0 is a real object and a real slot.
    for (int s = 0; s < 12; ++s) matchstate.ctrlobject[s] = -1;
    matchstate.firsthomeslot = matchstate.firstawayslot = -1;
    gameobjects[kPuck].carrier = -1;
    placepuck(0, 0);
  }
  // Sets the integer and the float position together, so the two never disagree whichever one the
  // tested code reads.
  static void place(int n, int32_t x, int32_t z) {
    gameobjects[n].ix = x;
    gameobjects[n].iz = z;
    gameobjects[n].x = static_cast<float>(x);
    gameobjects[n].z = static_cast<float>(z);
  }
  // The velocity is 16.16 fixed point and defaults to zero, so a call with two arguments also
  // stops a puck that an earlier call set moving.
  static void placepuck(int32_t x, int32_t z, int32_t vx = 0, int32_t vz = 0) {
    GameObject& p = gameobjects[kPuck];
    p.ix = x, p.iz = z, p.ivx = vx, p.ivz = vz;
    p.x = static_cast<float>(x), p.z = static_cast<float>(z);
  }
  // Adds the active bit, without which a slot does not bind; word(2, 0) therefore means a
  // controller that is present but idle.
  static void word(int slot, uint16_t w) { glinput.ctrl[slot] = static_cast<uint16_t>(w | kCtrlActive); }
};

// ---- decoding ------------------------------------------------------------------------

TEST_F(ControllerMapTest, EveryDirectionNibbleDecodes) {
  // Directions count clockwise in eighths from up: the single bits 1, 2, 4 and 8 give 0, 4, 2 and
  // 6, and 5 (up and right) gives 1. The value 8 means no direction and also answers opposing bits
  // such as 3, but all four bits together give 0.
  const int want[16] = {8, 0, 4, 8, 2, 1, 3, 8, 6, 7, 5, 8, 8, 8, 8, 0};
  for (uint16_t nibble = 0; nibble < 16; ++nibble) {
    word(3, nibble);
    EXPECT_EQ(CMAPDecode(3), want[nibble]) << "nibble " << nibble;
  }
}

TEST_F(ControllerMapTest, OneButtonIsReportedByPriority) {
  struct Case {
    uint16_t bits;
    int32_t code;
  };
  // Each case presses rival buttons, and the winner shows the order: buttons 4 and 5 together beat
  // everything, 5 beats 7, 4 beats 6, and 7 beats 6. Button 8 and the double tap yield no code
  // here.
  for (const Case c : {Case{kCtrlButton4 | kCtrlButton5 | kCtrlButton6 | kCtrlButton7, kInputBothSelect},
                       Case{kCtrlButton5 | kCtrlButton7, kInputB}, Case{kCtrlButton4 | kCtrlButton6, kInputA},
                       Case{kCtrlButton7 | kCtrlButton6, kInputD}, Case{kCtrlButton6, kInputE},
                       Case{kCtrlButton8, 0}, Case{kCtrlDoubleTap, 0}}) {
    // Right decodes to 2, which shows that the button code is combined with the direction and does
    // not replace it.
    word(0, static_cast<uint16_t>(c.bits | kCtrlRight));
    EXPECT_EQ(CMAPDecode(0), 2 | c.code) << std::hex << c.bits;
  }
}

TEST_F(ControllerMapTest, PressedChangedAndHeldFollowThePreviousTick) {
  struct Step {
    uint16_t bits;
    int32_t pressed, changed, held;
  };
  // The steps must run in this order on one slot, since each is compared with the word the one
  // before left behind. In the third step A goes up as B goes down: both count as changed, but
  // only B as pressed.
  const Step steps[] = {
      {kCtrlButton4, kInputA, kInputA, kInputA},  // A goes down
      {kCtrlButton4, 0, 0, kInputA},              // held
      {kCtrlButton5, kInputB, kInputA | kInputB, kInputB},  // A up, B down
      {0, 0, kInputB, 0},                         // released
      {0, 0, 0, 0},
  };
  int i = 0;
  for (const Step& s : steps) {
    // Up decodes to direction 0, so the whole input word equals the held button bits.
    word(7, static_cast<uint16_t>(s.bits | kCtrlUp));
    CMAPReadController(7);
    EXPECT_EQ(cmapinput.input, 0 | s.held) << i;
    EXPECT_EQ(cmapinput.pressed, s.pressed) << i;
    EXPECT_EQ(cmapinput.changed, s.changed) << i;
    EXPECT_EQ(cmapinput.held, s.held) << i;
    EXPECT_EQ(v(matchstate.previnput[7]), cmapinput.input) << i;
    ++i;
  }
}

TEST_F(ControllerMapTest, BitSixOrADoubleTapHoldsTheDirection) {
  word(4, kCtrlLeft | kCtrlDoubleTap);
  CMAPDecode(4);
  EXPECT_EQ(CMAPHoldRecord(4).direction, 6);
  EXPECT_EQ(CMAPHoldRecord(4).state, 4);
  word(4, kCtrlDown | kCtrlButton6);
  EXPECT_EQ(CMAPDecode(4), 4 | kInputE);
  EXPECT_EQ(CMAPHoldRecord(4).direction, 4);
  word(4, kCtrlUp);
  CMAPDecode(4);
  EXPECT_EQ(CMAPHoldRecord(4).state, 0);
  EXPECT_EQ(CMAPHoldRecord(4).direction, 4) << "kept until the next hold";
  // The record is bytes 372 + 16 x slot of the match state: the direction
  // word at +4, the hold word at +12.
  word(4, kCtrlRight | kCtrlDoubleTap);
  CMAPDecode(4);
  // For slot 4 the record starts at byte 436, so the two bytes checked are 440 and 448, each the
  // low byte of its word on a little-endian machine.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&matchstate) + 372 + 16 * 4;
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(bytes[12], 4);
}

// ---- binding ------------------------------------------------------------------------

std::vector<std::pair<int, int>> assigns;
// Records each assignment made through the hook and still carries it out, so tests can check the
// order of bindings as well as the state they leave.
class BindingTest : public ControllerMapTest {
 protected:
  void SetUp() override {
    ControllerMapTest::SetUp();
    assigns.clear();
    matchparts.PCTLAssign = [](int slot, int object) {
      assigns.emplace_back(slot, object);
      // Calls the real function by name and not through the hook, which would call this lambda
      // again without end.
      PCTLAssign(slot, object);
    };
  }
};

TEST_F(BindingTest, SlotsComeUpCountAndTakeTheNearestPlayer) {
  place(3, 10, 10);  // home skater nearest the puck
  place(9, 20, 20);  // away
  word(2, 0);
  word(8, 0);
  word(11, 0);
  CMAPAssignControllers();
  EXPECT_EQ(v(matchstate.homectrls), 1);
  EXPECT_EQ(v(matchstate.awayctrls), 2);
  EXPECT_EQ(v(matchstate.firsthomeslot), 2);
  EXPECT_EQ(v(matchstate.firstawayslot), 8);
  EXPECT_EQ(v(matchstate.ctrlslotstate[2]), 1);
  EXPECT_EQ(v(matchstate.ctrlslotstate[8]), 2);
  ASSERT_EQ(assigns.size(), 3u);
  EXPECT_EQ(assigns[0], std::make_pair(2, 3));
  EXPECT_EQ(assigns[1], std::make_pair(8, 9));
  // Slot 11 takes the next nearest away player: 9 is controlled now.
  EXPECT_EQ(assigns[2].first, 11);
  EXPECT_NE(assigns[2].second, 9);
  // The same slots next tick: nothing new.
  assigns.clear();
  CMAPAssignControllers();
  EXPECT_TRUE(assigns.empty());
}

TEST_F(BindingTest, AControllerAbsentOneTickLetsGoAndComesBackToTheNearest) {
  place(3, 10, 10);
  word(0, 0);
  CMAPAssignControllers();
  ASSERT_EQ(v(matchstate.ctrlobject[0]), 3);
  glinput.ctrl[0] = 0;
  assigns.clear();
  CMAPAssignControllers();
  // Letting go is reported as an assignment of object -1 to the slot.
  EXPECT_EQ(assigns, (std::vector<std::pair<int, int>>{{0, -1}}));
  EXPECT_EQ(v(matchstate.homectrls), 0);
  EXPECT_EQ(v(matchstate.firsthomeslot), -1);
  EXPECT_EQ(v(gameobjects[3].controller), -1);
  // Player 3 is moved away and 4 moved in, so a slot that remembered its old player would fail
  // here.
  place(3, 3000, 3000);
  place(4, 5, 5);
  word(0, 0);
  assigns.clear();
  CMAPAssignControllers();
  EXPECT_EQ(assigns, (std::vector<std::pair<int, int>>{{0, 4}}));
}

TEST_F(BindingTest, AnInactiveWordNeverBinds) {
  // Written directly, because word() would add the active bit.
  glinput.ctrl[5] = kCtrlUp | kCtrlSampled;  // sampled in a menu: not active
  CMAPAssignControllers();
  EXPECT_TRUE(assigns.empty());
  EXPECT_EQ(v(matchstate.homectrls), 0);
}

// ---- the humans' hooks --------------------------------------------------------------

TEST_F(BindingTest, TheLastHumanLeavingPutsThePulledGoalieBack) {
  static int linechanges = -1;
  // The static's initialiser runs only once, so it is set again in case the test is repeated in
  // one process.
  linechanges = -1;
  matchparts.LUMakeLineChange = [](int side) { linechanges = side; };
  word(7, 0);
  CMAPAssignControllers();
  // Set after the slot is bound, so that the next pass sees a human leave with the goalie already
  // out. The low digit, 3, must survive while the rest is cleared.
  teamingame[1].linestate = static_cast<int16_t>(0xFFF3);  // pulled, humans in charge
  glinput.ctrl[7] = 0;
  CMAPAssignControllers();
  EXPECT_EQ(linechanges, 1);
  EXPECT_EQ(v(teamingame[1].linestate), 0x0003);
}

TEST_F(BindingTest, TheComputerKeepsTheGoalieOutWhenTrailingLate) {
  static int linechanges = -1;
  linechanges = -1;
  matchparts.LUMakeLineChange = [](int side) { linechanges = side; };
  matchstate.period = 2;
  matchstate.secondsleft = 60;
  teamingame[0].score = 2;
  teamingame[1].score = 0;  // away trails by two
  word(7, 0);
  CMAPAssignControllers();
  teamingame[1].linestate = static_cast<int16_t>(0xFFF3);
  glinput.ctrl[7] = 0;
  CMAPAssignControllers();
  EXPECT_EQ(linechanges, -1);
  // Only the third hex digit, the mark of human charge, is cleared: 0xFFF3 becomes 0xFF03. The
  // goalie stays out, so no line change is asked for.
  EXPECT_EQ(v(teamingame[1].linestate), static_cast<int16_t>(0xFF03));
}

TEST_F(BindingTest, AHumanArrivingTakesOverThePull) {
  teamingame[0].linestate = static_cast<int16_t>(0xFF02);
  matchstate.playflags = kPlayStopped;
  word(1, 0);
  CMAPAssignControllers();
  // The reverse step: 0xFF02 gains the human mark and becomes 0xFFF2, keeping its low digit.
  EXPECT_EQ(v(teamingame[0].linestate), static_cast<int16_t>(0xFFF2));
  // Not while his side has the puck with a delayed call running.
  teamingame[1].linestate = static_cast<int16_t>(0xFF02);
  matchstate.playflags = kPlayDelayedCall;
  // Object 8 is an away player, so the side that the new human joins has the puck.
  gameobjects[kPuck].carrier = 8;
  word(9, 0);
  CMAPAssignControllers();
  EXPECT_EQ(v(teamingame[1].linestate), static_cast<int16_t>(0xFF02));
}

// ---- the nearest player ----------------------------------------------------------------

TEST_F(ControllerMapTest, NearestPlayerCosts) {
  placepuck(0, 0);
  place(1, 100, 0);
  place(2, 0, 300);
  EXPECT_EQ(CMAPNearestPlayer(0), 1);
  // A busy player is passed over for a free one farther away.
  gameobjects[1].flags1 |= kObjBusy;
  EXPECT_EQ(CMAPNearestPlayer(0), 2);
  // Busy and leaving: never, even when alone.
  for (int n = 0; n < 6; ++n) gameobjects[n].position = -1;
  gameobjects[1].position = 1;
  gameobjects[1].flags2 = 0x04;
  EXPECT_EQ(CMAPNearestPlayer(0), -1);
  gameobjects[1].flags1 = 0;
  EXPECT_EQ(CMAPNearestPlayer(0), 1) << "leaving alone is still taken";
  // The goalie only when no skater is nearer by the goalie's handicap.
  gameobjects[0].position = 0;
  // The goalie stands on the puck while skater 1 is 100 away, enough to outweigh the handicap.
  place(0, 0, 0);
  EXPECT_EQ(CMAPNearestPlayer(0), 0);
}

TEST_F(ControllerMapTest, NearestPlayerUsesXAndZAndThePuckEightTicksAhead) {
  // With the puck expected at z = 800, player 7 is at distance 0, 8 at 800 and 10 at 1300. Judged
  // by where the puck is now, 8 would win.
  placepuck(0, 0, 0, 100 << 16);  // 100 a tick along z: 800 ahead
  place(7, 0, 800);
  place(8, 0, 0);
  place(9, 700, 0);
  place(10, 0, -500);
  EXPECT_EQ(CMAPNearestPlayer(1), 7);
  placepuck(0, 0);
  place(9, 0, 0);  // the same place as 8: the later object wins
  EXPECT_EQ(CMAPNearestPlayer(1), 9);
}

TEST_F(ControllerMapTest, TheFreeCarrierComesFirstAndALockBeforeHim) {
  // Farther from the puck than any teammate, so only the carrier rule can pick him.
  place(5, 4000, 4000);
  gameobjects[kPuck].carrier = 5;
  EXPECT_EQ(CMAPNearestPlayer(0), 5);
  gameobjects[5].controller = 3;
  EXPECT_NE(CMAPNearestPlayer(0), 5) << "a carrier run by a human is not taken";
  gameobjects[5].controller = -1;
  gameobjects[5].flags1 |= kObjBusy;
  EXPECT_NE(CMAPNearestPlayer(0), 5);
  gameobjects[5].flags1 = 0;
  // A lock holds the position plus one, leaving 0 to mean unlocked. Player 5 is a free carrier
  // again by now, so the lock is what beats him.
  matchstate.slotlock[2] = 3 + 1;  // a home slot locked to the left wing
  EXPECT_EQ(CMAPNearestPlayer(0), 3);
  // The top bit does not alter the choice: position 4 on the away side is object 6 + 4 = 10.
  matchstate.slotlock[9] = 0x80 | (4 + 1);  // away centre
  EXPECT_EQ(CMAPNearestPlayer(1), 10);
}

// ---- next player --------------------------------------------------------------------

TEST_F(ControllerMapTest, TheNextPlayerIsTheSlotOfTheLastHolder) {
  EXPECT_EQ(CMAPNextPlayer(0), -1) << "no controller";
  // The bindings are set by hand, and the answers below are slots, not objects: object 4 held the
  // puck last and belongs to slot 3.
  for (int s : {1, 3, 4}) matchstate.ctrlslotstate[s] = 1;
  matchstate.homectrls = 3;
  matchstate.firsthomeslot = 1;
  matchstate.ctrlobject[1] = 2;
  matchstate.ctrlobject[3] = 4;
  matchstate.ctrlobject[4] = 5;
  matchstate.lastholder = 4;
  EXPECT_EQ(CMAPNextPlayer(0), 3);
  // Object 0 is bound to no slot, which forces the fallback.
  matchstate.lastholder = 0;
  EXPECT_EQ(CMAPNextPlayer(5), 1) << "else the side's first slot";
  // The last holder's slot locked to a position that has a player is
  // skipped; the first slot locked the same way gives none.
  matchstate.lastholder = 4;
  // Locked to position 1, which object 1 fills, so slot 3 is passed over and slot 1 answers.
  matchstate.slotlock[3] = 1 + 1;
  EXPECT_EQ(CMAPNextPlayer(0), 1);
  matchstate.slotlock[1] = 2 + 1;
  EXPECT_EQ(CMAPNextPlayer(0), -1);
  // With nobody in position 2 the lock on slot 1 no longer counts, and the slot is offered again.
  gameobjects[2].position = -1;  // the right defence is off the ice
  EXPECT_EQ(CMAPNextPlayer(0), 1);
}

TEST_F(ControllerMapTest, TheControllerWordIsTheTickInputs) {
  glinput.ctrl[11] = 0xC123;
  EXPECT_EQ(CMAPControllerWord(11), 0xC123);
  // Slot 12 is one past the end; slots out of range read as 0, an inactive word.
  EXPECT_EQ(CMAPControllerWord(12), 0);
  EXPECT_EQ(CMAPControllerWord(-1), 0);
}

}  // namespace
