// A controlled player's input tick by tick: the decoded buttons and
// direction of his controller go in, and his shots, passes, switches,
// bursts and checks come out in the match records.
#include <gtest/gtest.h>

#include "ai/ai.h"
#include "ai/carrier.h"
#include "ai/actions.h"
#include "ai/passreception.h"
#include "ai/playerinput.h"
#include "ai/shooting.h"
#include "ai/teamai.h"
#include "match/calltrace.h"
#include "match/controllermap.h"
#include "match/match.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playercontrol.h"

#include <algorithm>
#include <string>

namespace {

// Returns a copy. The EXPECT macros take their operands by reference, and this keeps them from
// being bound directly to a field of the match records.
template <class T>
T v(T x) {
  return x;
}

constexpr int32_t kA = kInputA;
constexpr int32_t kB = kInputB;
constexpr int32_t kC = kInputBothSelect;
constexpr int32_t kD = kInputD;
// Directions are octants from 0 to 7, with 0 along +z, 2 along +x and 4 along -z; 8 is the value
// after the last and stands for no direction.
constexpr int kNone = 8;

// No match loop runs here: a test sets up the records, tick() feeds one controller, and nothing
// else moves the puck or the players. What the match would do in between, such as a pass arriving,
// the test writes into the records itself.
class ControlledPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first, because everything below is written on top of the reset records. Several tests
    // call SetUp again between their cases.
    MatchResetAll();
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      o.index = static_cast<uint8_t>(n);
      o.position = static_cast<int16_t>(n % 6);
      // Objects 0 to 5 are the home side and 6 to 11 the away side.
      o.flags1 = n >= 6 ? kObjAway : kObjDefendsMinusZ;
      o.controller = -1;
      o.ratings[2] = 10;
      o.puckdist = 5000;
      // Home players spread across their own half, the away side far off.
      place(n, (n % 6) * 300 - 750, n >= 6 ? 3000 : -600);
    }
    teamingame[0].goalie = 0;
    teamingame[1].goalie = 6;
    teamingame[0].onice = teamingame[1].onice = 6;
    gameobjects[kPuck].index = kPuck;
    // -1 stands for nobody: a loose puck here, no receiver on the next line, no controller in the
    // loop above.
    gameobjects[kPuck].carrier = -1;
    matchstate.passreceiver = -1;
    matchstate.ctrlslotstate[0] = 1;
    matchstate.homectrls = 1;
    matchstate.firsthomeslot = 0;
    // Must follow the loop, which clears every controller. From here on controlled() gives 3 until
    // a test makes him switch.
    PCTLSetSlot(&gameobjects[3], 0);
    // -1 means that B is not being held for a shot; counting starts from 0 at the press.
    PCTLSetShotHold(0, -1);
    CMAPSetHoldRecord(0, CtrlHoldRecord{8, 8, 0, 0});
  }
  void TearDown() override {
    calltraceon = false;
    MatchResetAll();
  }

  // Each position is kept twice, as integers and as floats. Both are written so that they agree
  // whichever one is read.
  static void place(int n, int32_t x, int32_t z) {
    GameObject& o = gameobjects[n];
    o.ix = x, o.iz = z;
    o.x = static_cast<float>(x), o.z = static_cast<float>(z);
  }
  // Puts the puck 40 towards +z of the carrier, whichever way he faces. It reads his position, so
  // he has to be placed first.
  static void givepuck(int n) {
    gameobjects[kPuck].carrier = static_cast<int8_t>(n);
    place(kPuck, gameobjects[n].ix, gameobjects[n].iz + 40);
  }
  static int controlled() { return matchstate.ctrlobject[0]; }

  // One game tick: these buttons held (one decoded button) and a
  // direction, edges against the tick before, then the input of the
  // controlled player; his burst cooldown runs down first, as in the
  // object update.
  void tick(int32_t buttons, int direction = kNone) {
    // Direction and buttons share one word, while held carries the buttons alone.
    cmapinput.input = direction | buttons;
    cmapinput.held = buttons;
    // Pressed is set only on the first tick of a hold. A release shows as changed without held: kB
    // followed by 0 gives pressed 0 and changed kB.
    cmapinput.pressed = buttons & ~last_;
    cmapinput.changed = buttons ^ last_;
    last_ = buttons;
    GameObject& o = gameobjects[controlled()];
    // Counted down before the input is read, so a cooldown that reaches 0 on this tick no longer
    // blocks a burst.
    if (o.shortcountdown > 0) o.shortcountdown = static_cast<int16_t>(o.shortcountdown - 1);
    CTRLPlayerInput(&o, 0);
  }
  void ticks(int n, int32_t buttons, int direction = kNone) {
    for (int i = 0; i < n; ++i) tick(buttons, direction);
  }

 private:
  // The buttons of the tick before, from which tick() works out the edges.
  int32_t last_ = 0;
};

TEST_F(ControlledPlayer, TappingBShootsAWristShotAndHoldingItASlapShot) {
  struct Case {
    int heldticks;     // ticks B stays down after the press
    bool released;     // then let go
    int32_t shottype;  // the shot started, -1 none
  };
  // The limit lies between 8 and 9 held ticks. Released after 8 it is still a wrist shot, held at
  // 8 nothing has started, and the ninth tick starts the slap shot without waiting for a release.
  for (const Case c : {Case{0, true, kShotWrist}, Case{8, true, kShotWrist}, Case{8, false, -1},
                       Case{9, false, kShotSlap}}) {
    SetUp();
    givepuck(3);
    // A value that neither expected shot uses, so an untouched shot type can be told from a chosen
    // one.
    AISetShotType(7);
    tick(kB);
    ticks(c.heldticks, kB);
    if (c.released) tick(0);
    const bool started = (matchstate.pendingaction & kPendingShot) != 0;
    EXPECT_EQ(started, c.shottype >= 0) << c.heldticks << " " << c.released;
    EXPECT_EQ(AIShotType(), c.shottype >= 0 ? c.shottype : 7) << c.heldticks;
    // The counter leaves out the press itself, so it equals heldticks; a started shot sets it back
    // to -1.
    EXPECT_EQ(PCTLShotHold(0), c.shottype >= 0 ? -1 : c.heldticks) << c.heldticks;
  }
}

TEST_F(ControlledPlayer, PressingAWithoutThePuckWaitsAndTheReleaseSwitches) {
  // The puck lies beside player 4, which makes him the one to switch to.
  place(kPuck, gameobjects[4].ix, gameobjects[4].iz + 40);
  tick(kA);
  ticks(3, kA);
  EXPECT_EQ(controlled(), 3);
  tick(0);
  EXPECT_EQ(controlled(), 4);
  EXPECT_EQ(v(gameobjects[3].controller), -1);
  EXPECT_EQ(v(gameobjects[4].controller), 0);
}

TEST_F(ControlledPlayer, HoldingAWithADirectionPassesAtOnceAndTheReleaseFollowsThePuck) {
  givepuck(3);
  place(5, gameobjects[3].ix, gameobjects[3].iz + 900);  // straight up the ice
  gameobjects[5].puckdist = 860;
  // The press alone, without a direction, only marks the pass as pending. It goes on the next
  // tick, when a direction is pushed while A is still held.
  tick(kA);
  EXPECT_NE(matchstate.pendingaction & kPendingPass, 0);
  tick(kA, 0);
  // Passed up the ice to 5; the give-and-go runs with the passer as its
  // return target, and the controller stays on the passer.
  EXPECT_EQ(v(matchstate.passreceiver), 5);
  EXPECT_EQ(v(matchstate.passaim), 0);
  EXPECT_EQ(matchstate.pendingaction & kPendingPass, 0);
  EXPECT_EQ(AIGiveAndGoState(0), 1);
  EXPECT_EQ(AIGiveAndGoTarget(0), 3);
  EXPECT_EQ(AIGiveAndGoHuman(0), 1);
  EXPECT_EQ(controlled(), 3);
  // 5 takes the pass; letting A go hands the controller to him.
  givepuck(5);
  // The test completes the pass by hand, since no puck movement runs here. Clearing the receiver
  // is part of that.
  matchstate.passreceiver = -1;
  ticks(3, kA);
  EXPECT_EQ(controlled(), 3);
  tick(0);
  EXPECT_EQ(controlled(), 5);
  EXPECT_EQ(AIGiveAndGoState(0), 0);
}

TEST_F(ControlledPlayer, AHeldPastEightTicksAfterTheGiveAndGoAsksForTheReturn) {
  givepuck(3);
  place(5, gameobjects[3].ix, gameobjects[3].iz + 900);
  tick(kA);
  tick(kA, 0);
  ASSERT_EQ(AIGiveAndGoState(0), 1);
  // Counted after the tick that made the pass: eight held ticks change nothing, and the ninth
  // moves the state to 2 and clears the hold counter.
  ticks(8, kA);
  EXPECT_EQ(AIGiveAndGoState(0), 1);
  tick(kA);
  EXPECT_EQ(AIGiveAndGoState(0), 2);
  EXPECT_EQ(PCTLAHoldCounter(0), 0);
}

TEST_F(ControlledPlayer, ATapWithThePuckAndNoDirectionPassesOnTheRelease) {
  givepuck(3);
  // With no direction pushed the pass goes where he faces, so the mate is placed along +x.
  gameobjects[3].facing = 0x4000;  // facing +x: octant 2
  place(4, gameobjects[3].ix + 900, gameobjects[3].iz);
  gameobjects[4].puckdist = 860;
  tick(kA);
  tick(kA);  // held, no direction: waits
  EXPECT_NE(matchstate.pendingaction & kPendingPass, 0);
  EXPECT_EQ(v(matchstate.passreceiver), -1);
  tick(0);
  EXPECT_EQ(v(matchstate.passreceiver), 4);
  EXPECT_EQ(v(matchstate.passaim), 2);
  // A was let go as the pass left, so no give-and-go begins.
  EXPECT_EQ(AIGiveAndGoState(0), 0);
}

TEST_F(ControlledPlayer, ABurstIsRefusedDuringItsCooldown) {
  gameobjects[3].speed = 20.0f;
  CMAPSetHoldRecord(0, CtrlHoldRecord{8, 2, 0, 4});  // double tap to the right
  tick(0, 2);
  EXPECT_FLOAT_EQ(v(gameobjects[3].speed), 35.0f);
  EXPECT_EQ(v(gameobjects[3].shortcountdown), kBurstCooldown);
  // Twice the 100 that plain steering sets, as the steering test below shows.
  EXPECT_FLOAT_EQ(v(objsteering[3].approachspeed), 200.0f);
  // 27 ticks later the cooldown still runs: no second burst, and the
  // steering leaves the burst's approach speed alone.
  ticks(27, 0, 2);
  EXPECT_FLOAT_EQ(v(gameobjects[3].speed), 35.0f);
  // The burst tick set the cooldown and 27 more ticks brought it to 1, so it is 28 long.
  EXPECT_EQ(v(gameobjects[3].shortcountdown), 1);
  EXPECT_FLOAT_EQ(v(objsteering[3].approachspeed), 200.0f);
  tick(0, 2);
  // The 28th tick takes it to 0 before the input is read, and the burst goes through. The gain
  // depends on the speed: 15 from 20, but 21 from 35.
  EXPECT_FLOAT_EQ(v(gameobjects[3].speed), 56.0f);
  EXPECT_EQ(v(gameobjects[3].shortcountdown), kBurstCooldown);
}

TEST_F(ControlledPlayer, SteeringFollowsTheDirectionAndPlacesTheTargetAhead) {
  tick(0, 2);
  // An octant is 0x2000 of heading, so direction 2 gives 0x4000.
  EXPECT_EQ(v(objsteering[3].inputheading), 0x4000);
  EXPECT_FLOAT_EQ(v(objsteering[3].approachspeed), 100.0f);
  EXPECT_EQ(v(objsteering[3].tx), gameobjects[3].ix + kSteerAheadDistance);
  EXPECT_EQ(v(objsteering[3].tz), v(gameobjects[3].iz));
  EXPECT_NE(objsteering[3].flags29 & 0x01, 0);
  tick(0, 4);
  EXPECT_EQ(v(objsteering[3].tx), v(gameobjects[3].ix));
  EXPECT_EQ(v(objsteering[3].tz), gameobjects[3].iz - kSteerAheadDistance);
  tick(0, kNone);
  EXPECT_FLOAT_EQ(v(objsteering[3].approachspeed), 0.0f);
  // A goalie is left to his own steering.
  objsteering[0].approachspeed = 7.0f;
  // Called directly, because tick() drives only the controlled player and that is 3. The odd speed
  // of 7 shows that nothing was written.
  CTRLSteer(&gameobjects[0], 2);
  EXPECT_FLOAT_EQ(v(objsteering[0].approachspeed), 7.0f);
}

TEST_F(ControlledPlayer, HoldingAForSeventeenTicksTakesTheGoalieWithManualGoalie) {
  rulesoptions = kRulesManualGoalieHome;
  tick(kA);
  // The press does not count, so this is 16 held ticks and one short of the switch.
  ticks(16, kA);
  EXPECT_EQ(controlled(), 3);
  ticks(1, kA);
  EXPECT_EQ(controlled(), 0);
  // Marks that this hold has already switched, which keeps the release below from switching once
  // more.
  EXPECT_EQ(PCTLGoalieSwitchDone(0), 1);
  // The release that follows does not switch again.
  tick(0);
  EXPECT_EQ(controlled(), 0);
}

TEST_F(ControlledPlayer, WithoutManualGoalieAHeldNeverTakesTheGoalie) {
  tick(kA);
  ticks(40, kA);
  EXPECT_EQ(controlled(), 3);
  EXPECT_EQ(PCTLAHoldCounter(0), 40);
}

TEST_F(ControlledPlayer, OneStickCheckPerPossessionUntilThePuckIsLoose) {
  givepuck(8);
  // Player 8 is an opponent, so D here is a check on the puck carrier. The block flag shows that
  // it was made.
  tick(kD);
  EXPECT_TRUE(CTRLStickCheckUsed());
  EXPECT_EQ(teamanalysis.blockflag, 1);
  tick(0);
  // Cleared by hand so that a second check would show up; the next press leaves it at 0.
  teamanalysis.blockflag = 0;
  tick(kD);
  EXPECT_EQ(teamanalysis.blockflag, 0);
  // The team AI clears the flag only while the puck is loose.
  AITeamThink();
  EXPECT_TRUE(CTRLStickCheckUsed());
  gameobjects[kPuck].carrier = -1;
  AITeamThink();
  EXPECT_FALSE(CTRLStickCheckUsed());
  givepuck(8);
  // B and D act on a press, so the button has to be let go before it can count again.
  tick(0);
  tick(kD);
  EXPECT_TRUE(CTRLStickCheckUsed());
  EXPECT_EQ(teamanalysis.blockflag, 1);
}

TEST_F(ControlledPlayer, BDuringAPassToAComputerMateTakesHimForAOneTimer) {
  matchstate.passreceiver = 4;
  tick(kB);
  EXPECT_EQ(controlled(), 4);
  EXPECT_EQ(ACTOneTimerPending(), 1);
  EXPECT_EQ(v(gameobjects[3].controller), -1);
}

TEST_F(ControlledPlayer, BDuringAPassToAHumanMateOrAnOpponentTakesNobody) {
  struct Case {
    int receiver;
    bool human;
  };
  // Player 4 is a mate but controlled by a person, and 9 is on the away side. Either one alone is
  // enough to refuse the switch.
  for (const Case c : {Case{4, true}, Case{9, false}}) {
    SetUp();
    matchstate.passreceiver = static_cast<int16_t>(c.receiver);
    if (c.human) gameobjects[c.receiver].flags1 |= kObjHuman;
    tick(kB);
    EXPECT_EQ(controlled(), 3) << c.receiver;
    EXPECT_EQ(ACTOneTimerPending(), 0) << c.receiver;
  }
}

TEST_F(ControlledPlayer, BWhenThePassIsHisOwnAsksForAOneTimerInThePushedDirection) {
  matchstate.passreceiver = 3;
  tick(kB, 1);
  EXPECT_EQ(ACTOneTimerPending(), 1);
  // The one-timer was asked for with direction 1; pushing 3 a tick later, without B, still sets
  // the aim to 3.
  tick(0, 3);
  EXPECT_EQ(v(matchstate.passaim), 3);
  EXPECT_EQ(controlled(), 3);
}

TEST_F(ControlledPlayer, CInTheSecondFaceoffPuckStateRaisesTheSkipRequest) {
  GameObject& puck = gameobjects[kPuck];
  puck.objindex = 0;
  puck.objcodes[0] = 67;
  // The puck state alone raises nothing; the button is needed as well.
  tick(0);
  EXPECT_EQ(CTRLSkipRequest(), 0);
  tick(kC);
  EXPECT_EQ(CTRLSkipRequest(), 1);
}

TEST_F(ControlledPlayer, AComputerPlayerOrAStoppedPenaltyShotTakesNoInput) {
  // Only the human flag goes. His controller slot stays assigned, so tick() still calls the input
  // for him and it has to do nothing.
  gameobjects[3].flags1 = static_cast<uint8_t>(gameobjects[3].flags1 & ~kObjHuman);
  tick(0, 2);
  EXPECT_EQ(objsteering[3].flags29 & 0x01, 0);
  EXPECT_EQ(v(objsteering[3].inputheading), 0);
  SetUp();
  matchstate.penshotlive = 1;
  matchstate.playflags = kPlayStopped;
  tick(0, 2);
  EXPECT_EQ(v(objsteering[3].inputheading), 0);
}

TEST_F(ControlledPlayer, TheGoalieClearsIntoAPointAheadOfHim) {
  struct Case {
    int octant;
    int32_t dx, dz;
  };
  // The point lies 200 away in the aimed octant. Along a diagonal each axis gets 200 x 0.707 =
  // 141, so octant 7 gives (-141, 141).
  for (const Case c : {Case{0, 0, 200}, Case{1, 141, 141}, Case{4, 0, -200}, Case{7, -141, 141}}) {
    SetUp();
    GameObject& g = gameobjects[0];
    g.flags1 |= kObjHuman;
    place(0, 100, -4000);
    matchstate.passaim = static_cast<int16_t>(c.octant);
    // The clear uses up the pending shot, which is checked at the end of the case.
    matchstate.pendingaction = kPendingShot;
    CTRLGoalieClear(&g);
    EXPECT_EQ(v(matchstate.passtargetx), 100 + c.dx) << c.octant;
    EXPECT_EQ(v(matchstate.passtargetz), -4000 + c.dz) << c.octant;
    EXPECT_EQ(AIPassState(), kPassToPoint);
    EXPECT_EQ(v(matchstate.passpower), 48);  // skill 0: 0.8 x 60
    EXPECT_EQ(matchstate.pendingaction & kPendingShot, 0);
  }
  // A computer goalie picks his diagonal first.
  SetUp();
  place(0, 0, -4000);
  gameobjects[0].ifacing = 0x4000;
  gameobjects[0].ratings[14] = 1;
  CTRLGoalieClear(&gameobjects[0]);
  // The result is octant 7, to the left and up the ice. Octant 0 would have given x = 0 and z =
  // -3800.
  EXPECT_EQ(v(matchstate.passtargetx), -141);
  EXPECT_EQ(v(matchstate.passtargetz), -4000 + 141);
}

}  // namespace
