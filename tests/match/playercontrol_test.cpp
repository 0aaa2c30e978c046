// Controller-to-player assignment: binding, switching, locks, the goalie's
// return to his crease, the spare controller after penalties and the
// switch-player command's choice.
#include "match_fixture.h"

#include "ai/anim.h"
#include "match/controllermap.h"
#include "match/playercontrol.h"
#include "match/playgame.h"
#include "match/puckphysics.h"
#include "match/reactions.h"
#include "ai/animtables.h"

#include <cstring>

namespace {

class PlayerControlTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      o.index = static_cast<uint8_t>(n);
      o.position = static_cast<int16_t>(n % 6);
      // Home attacks +z (defends the -z goal), away the other way.
      o.flags1 = n >= 6 ? kObjAway : kObjDefendsMinusZ;
      o.controller = -1;
      place(n, 2000, 2000);
    }
    for (int s = 0; s < 12; ++s) matchstate.ctrlobject[s] = -1;
    teamingame[0].goalie = 0;
    teamingame[1].goalie = 6;
    gameobjects[kPuck].carrier = -1;
  }
  static void place(int n, float x, float z) {
    gameobjects[n].x = x, gameobjects[n].z = z;
    gameobjects[n].ix = static_cast<int32_t>(x), gameobjects[n].iz = static_cast<int32_t>(z);
  }
  static void controllers(int side, std::initializer_list<int> slots) {
    for (int s : slots) matchstate.ctrlslotstate[s] = static_cast<int16_t>(side + 1);
    CTRLCountControllers();
  }
  static bool bound(int object, int slot) {
    const GameObject& o = gameobjects[object];
    return o.controller == slot && (o.flags1 & kObjHuman) && matchstate.ctrlobject[slot] == object;
  }
  static bool free(int object) {
    const GameObject& o = gameobjects[object];
    return o.controller == -1 && !(o.flags1 & kObjHuman);
  }
};

TEST_F(PlayerControlTest, SetSlotKeepsTheInvariant) {
  PCTLSetSlot(&gameobjects[3], 1);
  EXPECT_TRUE(bound(3, 1));
  // Another object takes the slot: the first lets it go.
  PCTLSetSlot(&gameobjects[4], 1);
  EXPECT_TRUE(bound(4, 1));
  EXPECT_TRUE(free(3));
  // Moving 4 to slot 2 empties slot 1.
  PCTLSetSlot(&gameobjects[4], 2);
  EXPECT_TRUE(bound(4, 2));
  EXPECT_EQ(v(matchstate.ctrlobject[1]), -1);
  PCTLSetSlot(&gameobjects[4], -1);
  EXPECT_TRUE(free(4));
  EXPECT_EQ(v(matchstate.ctrlobject[2]), -1);
}

TEST_F(PlayerControlTest, SwitchingToAPlayerOfAnotherSlotChangesNothing) {
  PCTLAssign(0, 3);
  PCTLAssign(1, 4);
  EXPECT_EQ(PCTLAssignSlot(0, 4), 3);
  EXPECT_TRUE(bound(3, 0));
  EXPECT_TRUE(bound(4, 1));
  // A release lets the player go and marks his objective to restart.
  gameobjects[3].flags1 = static_cast<uint8_t>(gameobjects[3].flags1 & ~kObjEntered);
  EXPECT_EQ(PCTLAssignSlot(0, -1), -1);
  EXPECT_TRUE(free(3));
  EXPECT_NE(gameobjects[3].flags1 & kObjEntered, 0);
}

TEST_F(PlayerControlTest, AGoalieLetGoFarFromHisCreaseMustReturn) {
  struct Case {
    float x, z;
    bool back;
  };
  // His own goal line is at -4272 (home attacks +z).
  for (const Case c : {Case{0, -4272 + 300, true}, Case{0, -4272 + 200, false}, Case{250, -4272 + 150, true},
                       Case{0, -4280, true}}) {
    gameobjects[0].flags3 = 0x20;
    place(0, c.x, c.z);
    PCTLAssign(5, 0);
    ASSERT_TRUE(bound(0, 5));
    PCTLAssign(5, 3);
    EXPECT_TRUE(bound(3, 5));
    EXPECT_EQ(gameobjects[0].flags3, c.back ? 0x40 : 0x20) << c.x << "," << c.z;
    PCTLAssign(5, -1);
  }
}

TEST_F(PlayerControlTest, ALockedSlotStaysWithItsPosition) {
  controllers(0, {1});
  matchstate.slotlock[1] = 3 + 1;  // the left wing
  PCTLAssign(1, 3);
  ASSERT_TRUE(bound(3, 1));
  EXPECT_EQ(PCTLAssignSlot(1, -1), 2) << "release refused: slot + 1";
  EXPECT_EQ(PCTLAssignSlot(1, 4), 3) << "move refused: the left wing's player";
  EXPECT_TRUE(bound(3, 1));
  // The switch command takes the slot straight back to him.
  PCTLSetSlot(&gameobjects[3], -1);
  matchstate.ctrlobject[1] = -1;
  PCTLPickPlayer(&gameobjects[3], 1);
  EXPECT_TRUE(bound(3, 1));
  // Off the ice, the lock no longer holds.
  gameobjects[3].position = -1;
  EXPECT_EQ(PCTLAssignSlot(1, 4), 4);
}

TEST_F(PlayerControlTest, TheSentOffSlotTakesTheGoalieWithManualControlElseLetsGo) {
  for (const bool manual : {true, false}) {
    SetUp();
    rulesoptions = manual ? kRulesManualGoalieHome : 0;
    controllers(0, {0, 1});
    matchstate.ctrlpenwork[0] = 1;  // slot 1's player went to the box
    teamingame[0].onice = 2;        // the goalie and one skater
    PCTLAssign(0, 4);
    PCTLAssign(1, 3);
    PCTLPickPlayer(&gameobjects[3], 1);
    if (manual) {
      EXPECT_TRUE(bound(0, 1));
    } else {
      EXPECT_EQ(v(matchstate.ctrlobject[1]), -1);
    }
    EXPECT_TRUE(free(3));
    EXPECT_TRUE(bound(4, 0));
  }
}

TEST_F(PlayerControlTest, TheSwitchTakesTheSkaterNearestThePuckLaterOnTies) {
  controllers(1, {7});
  teamingame[1].onice = 6;
  PCTLAssign(7, 11);
  GameObject& puck = gameobjects[kPuck];
  puck.ix = 0, puck.iz = 0, puck.ivx = 0, puck.ivz = 50 << 16;  // 400 ahead in eight ticks
  place(8, 0, 400);
  place(9, 0, 400);
  place(10, 0, 380);
  gameobjects[10].flags2 = 0x04;  // leaving the ice
  PCTLPickPlayer(&gameobjects[11], 7);
  EXPECT_TRUE(bound(9, 7));
  EXPECT_TRUE(free(11));
  // Already on the nearest: he stays and reaches for the puck.
  PCTLPickPlayer(&gameobjects[9], 7);
  EXPECT_TRUE(bound(9, 7));
}

TEST_F(PlayerControlTest, InAShootoutOnlyTheFirstSlotKeepsAPlayer) {
  playsettings.currentmode = kModeShootout;
  controllers(0, {1, 3});
  PCTLAssign(1, 4);
  PCTLAssign(3, 5);
  PCTLPickPlayer(&gameobjects[5], 3);
  EXPECT_EQ(v(matchstate.ctrlobject[3]), -1);
  EXPECT_TRUE(free(5));
  EXPECT_TRUE(bound(4, 1));
}

TEST_F(PlayerControlTest, TheGoalieSwitchReleaseAndTheGiveAndGoDoNotSwitch) {
  controllers(0, {0});
  teamingame[0].onice = 6;
  PCTLAssign(0, 4);
  PCTLSetGoalieSwitchDone(0, 1);
  PCTLPickPlayer(&gameobjects[4], 0);
  EXPECT_TRUE(bound(4, 0));
  EXPECT_EQ(PCTLGoalieSwitchDone(0), 0);
}

TEST_F(PlayerControlTest, TakingTheGoalie) {
  controllers(1, {6});
  PCTLSetHandoffTime(1, 1234);
  gameobjects[6].flags2 = 0x04;
  PCTLTakeGoalie(&gameobjects[9], 6);
  EXPECT_TRUE(free(6)) << "leaving the ice";
  EXPECT_EQ(PCTLHandoffTime(1), 1234);
  gameobjects[6].flags2 = 0;
  PCTLTakeGoalie(&gameobjects[9], 6);
  EXPECT_TRUE(bound(6, 6));
  EXPECT_EQ(PCTLHandoffTime(1), -1);
}

TEST_F(PlayerControlTest, FollowingTheCarrierWithManualGoalie) {
  rulesoptions = kRulesManualGoalieHome;
  controllers(0, {0});
  PCTLAssign(0, 0);  // the only home controller plays the goalie
  gameobjects[kPuck].z = -1000.0f;  // in the home side's own half
  PCTLFollowPlayer(3);
  EXPECT_TRUE(free(3));
  EXPECT_EQ(PCTLHandoffTime(0), ANGetClock() + 20000);
  // A second controller on a skater takes him at once.
  controllers(0, {0, 2});
  PCTLAssign(2, 5);
  PCTLFollowPlayer(3);
  EXPECT_TRUE(bound(3, 2));
  EXPECT_EQ(PCTLHandoffTime(0), -1);
}

TEST_F(PlayerControlTest, CountsAndTheHoldTable) {
  matchstate.ctrlslotstate[4] = 1;
  matchstate.ctrlslotstate[7] = 2;
  matchstate.ctrlslotstate[10] = 2;
  matchstate.ctrlpenwork[0] = 3;
  CTRLCountControllers();
  EXPECT_EQ(v(matchstate.homectrls), 1);
  EXPECT_EQ(v(matchstate.awayctrls), 2);
  EXPECT_EQ(v(matchstate.firsthomeslot), 4);
  EXPECT_EQ(v(matchstate.firstawayslot), 7);
  EXPECT_EQ(PCTLSentOffSlot(0), -1);
  EXPECT_EQ(PCTLSentOffSlot(1), -1);
  PCTLResetHoldTable();
  for (int s = 0; s < 12; ++s) {
    const CtrlHoldRecord r = CMAPHoldRecord(s);
    EXPECT_EQ(r.direction, 8);
    EXPECT_EQ(r.prevdirection, 8);
    EXPECT_EQ(r.counter, 0);
    EXPECT_EQ(r.state, 0);
  }
}

// The poke reaches run the reach reaction only when the stick blade is
// within 240 of the puck: the object afterwards is exactly what the
// reaction itself makes of it, or untouched.
TEST_F(PlayerControlTest, AReachStartsOnlyWithTheBladeNearThePuck) {
  struct Case {
    float offset;  // from the blade along x
    bool reach;
  };
  for (const bool fast : {false, true}) {
    for (const Case c : {Case{0.0f, true}, Case{150.0f, true}, Case{239.0f, true}, Case{241.0f, false},
                         Case{900.0f, false}}) {
      SetUp();
      MatchLinkRecords();
      GameObject& o = gameobjects[3];
      o.facing = 0x1000;
      float blade[3];
      PKPlayerPoint(&o, ANPT_STIKHEEL, blade);
      GameObject& puck = gameobjects[kPuck];
      puck.x = blade[0] + c.offset, puck.y = blade[1], puck.z = blade[2];
      const GameObject before = o;
      if (fast) PCTLReachB(&o);
      else PCTLReachA(&o);
      GameObject after = o;
      o = before;
      if (c.reach) {
        if (fast) PLYReachAnimFast(&o);
        else PLYReachAnim(&o);
      }
      EXPECT_EQ(std::memcmp(&after, &o, sizeof o), 0) << fast << " " << c.offset;
      // The reaction turns him toward the puck.
      EXPECT_EQ(v(after.facing) != v(before.facing), c.reach) << fast << " " << c.offset;
    }
  }
}

}  // namespace
