// The referee's objectives one by one: where each sends him, when he moves
// on, the exits that skip his sequence and the lost-puck fallback.
#include "match/refereeai.h"

#include "ai/ai.h"
#include "ai/objectives.h"
#include "match/gameflow.h"
#include "match/matchparts.h"
#include "match/referee.h"
#include "match/rules.h"

#include "play_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The referee on the animation player with the banks the match loads, so
// his animations run their real lengths and frame events.
class RefereeAI : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    ANInit(62, 768);
    ANSetClock(0);
    RMInit3DScene(nullptr);
    ANLLoadAll();
    LUInitObjects();
    ref = &gameobjects[kReferee];
    place(*ref, 0, 0);
    matchstate.secondsleft = 200;
    evannouncehold = -1;
    animcalls().clear();
  }
  static void place(GameObject& o, int32_t x, int32_t z) {
    o.ix = x;
    o.iz = z;
    o.x = static_cast<float>(x);
    o.z = static_cast<float>(z);
  }
  // One tick of the referee: the animation clock, his handler, then his
  // animation and movement.
  void tick() {
    ANAdvanceClock(kAnimUnitsPerTick);
    AIRunObjective(ref, AITopObjective(ref));
    PATick(ref);
  }
  int top() const { return AITopObjective(ref); }
  // How many times the referee's animation anim was started.
  int plays(int anim) const {
    int n = 0;
    for (const std::string& s : animcalls())
      if (s.rfind("PAPlayAnim 12 " + std::to_string(anim) + " ", 0) == 0) ++n;
    return n;
  }
  bool played(int anim) const { return plays(anim) > 0; }

  GameObject* ref = nullptr;
};

TEST_F(RefereeAI, APlainStoppageGoesStraightToThePickUp) {
  matchstate.stoppagetype = kStopPuckOut;
  AISetObjective(ref, kObjRefCallPen);
  tick();
  EXPECT_EQ(top(), kObjRefPickup);
}

TEST_F(RefereeAI, APenaltyIsSignalledOnceAtTheSideThenThePuckIsFetched) {
  matchstate.stoppagetype = 17;
  AISetObjective(ref, kObjRefCallPen);
  tick();
  EXPECT_EQ(v(objsteering[kReferee].tx), 1896);
  EXPECT_EQ(v(objsteering[kReferee].tz), 0);
  for (int i = 0; i < 400 && !(ref->flags3 & 0x10); ++i) tick();
  EXPECT_TRUE(played(3592));  // the signal of type 17
  EXPECT_EQ(top(), kObjRefCallPen);
  tick();
  EXPECT_EQ(top(), kObjRefPickup);
  EXPECT_EQ(plays(3592), 1);
  // More calls pending keep him at the side.
  AISetObjective(ref, kObjRefCallPen);
  matchstate.penaltywork243 = 1;
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_EQ(top(), kObjRefCallPen);
}

TEST_F(RefereeAI, HePicksThePuckUpAndSkatesToTheSpot) {
  GameObject& puck = gameobjects[kPuck];
  place(puck, 480, -960);
  puck.carrier = -1;
  matchstate.faceoffx = -1056;
  matchstate.faceoffz = 1152;
  AISetObjective(ref, kObjRefPickup);
  for (int i = 0; i < 400 && top() == kObjRefPickup; ++i) tick();
  EXPECT_TRUE(played(kAnimRefPickup));
  // He took it where it lay.
  EXPECT_LT(std::abs(ref->ix - 480), 96);
  EXPECT_LT(std::abs(ref->iz - (-960)), 96);
  EXPECT_EQ(top(), kObjRefGotoFaceoffCode);
  EXPECT_EQ(puck.carrier, kReferee);
  EXPECT_EQ(v(matchstate.stoppagework), 1);
  // To the spot: 144 on the near side, facing the spot. He skates there on
  // the animation's root motion and stops once within his arrival distance.
  for (int i = 0; i < 400 && top() == kObjRefGotoFaceoffCode; ++i) tick();
  EXPECT_EQ(top(), kObjRefFaceoff);
  EXPECT_EQ(v(objsteering[kReferee].tx), -1056 - 144);
  EXPECT_EQ(v(objsteering[kReferee].tz), 1152);
  EXPECT_LT(std::abs(ref->ix - (-1056 - 144)), 96);
  EXPECT_LT(std::abs(ref->iz - 1152), 96);
  EXPECT_EQ(v(objsteering[kReferee].headingtarget), 0x4000);
  EXPECT_EQ(v(matchstate.stoppagework), -1);
}

TEST_F(RefereeAI, WhenTheFaceoffIsAllowedHeStandsAtTheSpotAtOnce) {
  gfvars.faceoffallowed = 1;
  matchstate.delayedcall = -1;
  matchstate.faceoffx = 1056;
  matchstate.faceoffz = -3312;
  AISetObjective(ref, kObjRefGotoFaceoffCode);
  ANAdvanceClock(kAnimUnitsPerTick);
  AIRunObjective(ref, top());
  EXPECT_EQ(v(ref->ix), 1056 + 144);
  EXPECT_EQ(v(ref->iz), -3312);
  EXPECT_EQ(top(), kObjRefFaceoff);
  // Standing on the spot he turns to face it (heading 0xC000); the turn on
  // the spot takes him no farther than its small steps.
  PATick(ref);
  EXPECT_LT(std::abs(ref->ix - (1056 + 144)), 8);
  EXPECT_LT(std::abs(ref->iz - (-3312)), 8);
}

TEST_F(RefereeAI, HeWaitsForTheAnnouncementBeforePickingUp) {
  evannouncehold = 10;
  AISetObjective(ref, kObjRefPickup);
  tick();
  EXPECT_TRUE(ref->flags1 & kObjEntered);  // not even entered
  evannouncehold = -1;
  tick();
  EXPECT_FALSE(ref->flags1 & kObjEntered);
}

TEST_F(RefereeAI, APuckOffTheIceMakesHimFetchANewOne) {
  place(gameobjects[kPuck], 2100, 0);
  AISetObjective(ref, kObjRefPickup);
  tick();
  EXPECT_EQ(top(), kObjRefGetNewPuck);
  for (int i = 0; i < 400 && top() == kObjRefGetNewPuck; ++i) tick();
  EXPECT_TRUE(played(kAnimRefNewPuck));
  // He took it at the bench.
  EXPECT_LT(std::abs(ref->ix - 2040), 96);
  EXPECT_LT(std::abs(ref->iz), 96);
  EXPECT_EQ(top(), kObjRefGotoFaceoffCode);
  EXPECT_EQ(gameobjects[kPuck].carrier, kReferee);
}

TEST_F(RefereeAI, AtZeroZeroTheSequenceIsSkipped) {
  matchstate.secondsleft = 0;
  matchstate.tickcountdown = 0;
  AISetObjective(ref, kObjRefPickup);
  tick();
  EXPECT_EQ(top(), kObjRefFaceoff);
  EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), kObjPFaceof);
  EXPECT_EQ(v(matchstate.stoppagework), -1);
}

TEST_F(RefereeAI, AfterChasingALostPuckHeTakesItWhereHeStands) {
  // He never reaches the puck (put back where he started every tick).
  AISetObjective(ref, kObjRefPickup);
  place(gameobjects[kPuck], 1000, 1000);
  int ticks = 0;
  while (top() == kObjRefPickup && ticks < 2000) {
    place(*ref, 0, 0);
    tick();
    ++ticks;
  }
  EXPECT_EQ(top(), kObjRefGotoFaceoffCode);
  EXPECT_EQ(gameobjects[kPuck].carrier, kReferee);
  EXPECT_EQ(v(gameobjects[kPuck].iy), 192);
  // The countdown rises by 2 a tick.
  EXPECT_EQ(ticks, kRefPickupGiveUp / 2 + 1);
}

TEST_F(RefereeAI, AfterAGoalHePointsAtTheGoalOnHisSide) {
  place(*ref, 300, 0);
  place(gameobjects[kPuck], 0, 4300);
  AISetObjective(ref, kObjRefPointGoalCode);
  tick();
  EXPECT_EQ(v(objsteering[kReferee].tx), 384);
  EXPECT_EQ(v(objsteering[kReferee].tz), 4272);
  EXPECT_EQ(evannouncehold, 800);
  for (int i = 0; i < 400 && top() == kObjRefPointGoalCode; ++i) tick();
  EXPECT_TRUE(played(kAnimRefPointGoal));
  EXPECT_LT(std::abs(ref->ix - 384), 96);
  EXPECT_LT(std::abs(ref->iz - 4272), 96);
  EXPECT_EQ(top(), kObjRefPickup);
}

// The announcer's goal call is queued once per goal whatever ends the
// pointing: his arrival, the next stoppage, the game's end.
int goalcallsqueued = 0;

class RefereeGoalCall : public RefereeAI {
 protected:
  void SetUp() override {
    RefereeAI::SetUp();
    goalcallsqueued = 0;
    matchparts.EVScheduleGoalCall = [] { ++goalcallsqueued; };
    place(gameobjects[kPuck], 0, 4300);
  }
  // Starts the pointing far from his spot (he needs many ticks to get there).
  void startpointing() {
    place(*ref, 300, -2000);
    AISetObjective(ref, kObjRefPointGoalCode);
    tick();
    AIRefSettleGoalCall(ref);
  }
  // Ticks like the match loop: his objective, then the settle check.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      tick();
      AIRefSettleGoalCall(ref);
    }
  }
};

TEST_F(RefereeGoalCall, OnArrivalTheCallIsQueuedOnce) {
  startpointing();
  EXPECT_TRUE(AIRefOwesGoalCall(ref));
  EXPECT_EQ(goalcallsqueued, 0) << "not before he reaches his spot";
  for (int i = 0; i < 600 && top() == kObjRefPointGoalCode; ++i) ticks(1);
  EXPECT_EQ(top(), kObjRefPickup);
  EXPECT_EQ(goalcallsqueued, 1);
  EXPECT_FALSE(AIRefOwesGoalCall(ref));
  ticks(50);
  EXPECT_EQ(goalcallsqueued, 1);
}

TEST_F(RefereeGoalCall, PointingAgainWhileMoreCallsArePendingDoesNotCallAgain) {
  matchstate.penaltywork243 = 1;  // more calls pending: he stays pointing
  startpointing();
  ticks(900);
  EXPECT_EQ(top(), kObjRefPointGoalCode);
  EXPECT_GE(plays(kAnimRefPointGoal), 2) << "he points again after each animation";
  EXPECT_EQ(goalcallsqueued, 1);
}

TEST_F(RefereeGoalCall, TheNextStoppageBeforeHeArrivesQueuesTheCall) {
  startpointing();
  ticks(5);
  ASSERT_EQ(top(), kObjRefPointGoalCode);
  ASSERT_EQ(goalcallsqueued, 0);
  RULRecordStoppage(kStopFirstPenalty);
  EXPECT_EQ(top(), kObjRefCallPen);
  EXPECT_EQ(goalcallsqueued, 1);
  EXPECT_FALSE(AIRefOwesGoalCall(ref));
  ticks(400);
  EXPECT_EQ(goalcallsqueued, 1);
}

TEST_F(RefereeGoalCall, ASecondGoalRecordedBeforeHeArrivesGetsItsOwnCall) {
  startpointing();
  ticks(5);
  RULRecordStoppage(kStopGoal);
  EXPECT_EQ(goalcallsqueued, 1) << "the first goal's call";
  EXPECT_EQ(top(), kObjRefPointGoalCode);
  for (int i = 0; i < 600 && top() == kObjRefPointGoalCode; ++i) ticks(1);
  EXPECT_EQ(goalcallsqueued, 2);
}

TEST_F(RefereeGoalCall, TheGameEndingBeforeHeArrivesQueuesTheCall) {
  startpointing();
  ticks(5);
  // The game's end sends him to nothing at all (the winning goal in
  // overtime): the match may end before he would have arrived.
  AISetObjective(ref, kObjNothing);
  matchstate.playflags = static_cast<uint8_t>(matchstate.playflags | kPlayGameOver);
  ticks(1);
  EXPECT_EQ(goalcallsqueued, 1);
  ticks(100);
  EXPECT_EQ(goalcallsqueued, 1);
}

TEST_F(RefereeGoalCall, NoPointingNoCall) {
  AISetObjective(ref, kObjRefPickup);
  ticks(100);
  RULRecordStoppage(kStopIcing);
  EXPECT_EQ(goalcallsqueued, 0);
}

TEST_F(RefereeAI, DuringPlayHeFollowsThePuckAlongTheBoards) {
  GameObject& puck = gameobjects[kPuck];
  place(puck, 0, 1000);
  puck.vz = 5.0f;
  place(*ref, -500, -2000);
  AISetObjective(ref, kObjRefNorm);
  tick();
  EXPECT_EQ(v(objsteering[kReferee].tx), -1944);
  // Far behind the play already: he holds his line.
  EXPECT_EQ(v(objsteering[kReferee].tz), -2000);
  place(*ref, 500, 2000);
  puck.vz = -5.0f;
  tick();
  EXPECT_EQ(v(objsteering[kReferee].tx), 1944);
  EXPECT_EQ(v(objsteering[kReferee].tz), 2000);
  // Ahead of his place behind the play: back to 720 behind the puck.
  place(*ref, 500, 800);
  puck.vz = 5.0f;
  tick();
  EXPECT_EQ(v(objsteering[kReferee].tz), 1000 - 720);
}

TEST_F(RefereeAI, AtTheFaceoffHeWaitsWithTheDrawnCountdown) {
  AISetObjective(ref, kObjRefFaceoff);
  tick();
  EXPECT_TRUE(played(kAnimRefFaceoff));
  EXPECT_GE(ref->countdown, 0);
  EXPECT_LT(ref->countdown, 500);
  // Nothing runs during an injury stoppage, nor at 0:00.
  const int32_t held = ref->countdown;
  matchstate.injurystoppage = 16 + 3;
  tick();
  EXPECT_EQ(ref->countdown, held);
  matchstate.injurystoppage = 0;
  matchstate.secondsleft = 0;
  matchstate.tickcountdown = 0;
  tick();
  EXPECT_EQ(ref->countdown, held);
  matchstate.secondsleft = 10;
  tick();
  EXPECT_EQ(ref->countdown, held - 1);
}

}  // namespace
