/*
 * Checks the referee's animations in two halves: the ACTRef starters, which reset his root motion
 * and launch an animation, and the event hooks, which act while it runs. The hooks are driven by
 * hand through an ANIMSTAT whose frame, event word and finished flag each test sets before the
 * call. Results are read from the global object, motion and match records and from two text logs,
 * animcalls and arenacalls. Those logs grow until cleared, so an exact comparison covers
 * everything logged since the last clear.
 */
#include "match/referee.h"

#include "ai/animtables.h"
#include "ai/player_fixture.h"

#include "match_fixture.h"

#include <string>
#include <vector>

namespace {

class Referee : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    // The glove log lines contain this model's address, so they match only if the code under test
    // reaches the referee's model through this table.
    playermodels[kReferee] = &model;
    LUInitObjects();
    // Cleared last, so that nothing logged during the setup above can enter a test's exact
    // comparison.
    animcalls().clear();
    arenacalls().clear();
    ref = &gameobjects[kReferee];
    state.object = ref;
  }

  std::string glove(int hand, int st) const {
    return "PMSetGloveState " + std::to_string(reinterpret_cast<uintptr_t>(&model)) + " " +
           std::to_string(hand) + " " + std::to_string(st);
  }
  // The 12 and the "1 0" in the middle are the same for every starter checked here; only the
  // animation, flags, busy and immediate fields vary.
  static std::string play(int anim, int flags, int busy, int immediate) {
    return "PAPlayAnim 12 " + std::to_string(anim) + " " + std::to_string(flags) + " 1 0 " +
           std::to_string(busy) + " " + std::to_string(immediate);
  }

  PlayerModel model{};
  GameObject* ref = nullptr;
  ANIMSTAT state{};
};

TEST_F(Referee, SignalTableByStoppageType) {
  const std::pair<int, int> signals[] = {
      {4, 3586},  {11, 3587}, {14, 3589}, {15, 3598}, {16, 3599}, {17, 3592}, {18, 3595},
      {19, 3600}, {20, 3596}, {21, 3594}, {22, 3593}, {23, 3591}, {24, 3597}, {25, 3590},
      {26, 3590}, {28, 3599}, {30, 3602}, {32, 3595}, {33, 3601}, {34, 3603}};
  // Types left out of the list must hold -1, so a stray signal fails as surely as a wrong one.
  // Some types share an animation: 25 and 26 both give 3590.
  std::vector<int> expected(35, -1);
  for (auto [type, anim] : signals) expected[type] = anim;
  for (int type = 0; type < 35; ++type) EXPECT_EQ(refsignaltable[type], expected[type]) << type;
}

TEST_F(Referee, SignalPlaysTheTableAnimationAndNothingWithoutOne) {
  // Stale values, so that the 1 and 0 expected below can only come from the starter's reset.
  objmotion[kReferee].rootscale = 3.0f;
  objmotion[kReferee].turnpertick = 99;
  ACTRefSignal(ref, 17);
  EXPECT_EQ(animcalls(), (std::vector<std::string>{play(3592, 0, 0, 0)}));
  EXPECT_EQ(v(objmotion[kReferee].rootscale), 1.0f);
  EXPECT_EQ(v(objmotion[kReferee].turnpertick), 0);

  animcalls().clear();
  ACTRefSignal(ref, 7);    // a goal: no signal
  ACTRefSignal(ref, 1);
  ACTRefSignal(ref, -1);   // out of the table
  ACTRefSignal(ref, 35);
  EXPECT_TRUE(animcalls().empty());
}

TEST_F(Referee, StartersUseTheirAnimationsFlagsAndBusyBit) {
  // The animations must exist for a start to take effect.
  initthreads();
  // The memory pool is set up only if none exists yet, as one may be left from earlier in the same
  // process.
  if (lowmemadr == nullptr) {
    ASSERT_GT(initmemman(700, 8 << 20, 0), 0);
  }
  animfx::InstalledBanks banks;
  for (int32_t cat : {ANCAT_REFSKATE, ANCAT_REFCALLS, ANCAT_REFAMBI})
    banks.install(cat, std::vector<animfx::Entry>(static_cast<size_t>(kAnimCategoryInfo[cat].entries),
                                                  animfx::countingentry("ref", 8, 4)));
  ANInit(62, MEM_VMM);
  ACTRefFaceoffAnim(ref);
  EXPECT_EQ(v(ref->flags1 & kObjBusy), 0);
  ACTRefPickupAnim(ref);
  EXPECT_NE(v(ref->flags1 & kObjBusy), 0);
  ACTRefPointGoalAnim(ref);
  // The face-off stance is the one start here with immediate set and busy clear, which is why the
  // busy bit is still 0 after it and set after the pick-up.
  EXPECT_EQ(animcalls(), (std::vector<std::string>{play(3329, 32, 0, 1), play(3843, 0, 1, 0),
                                                    play(3585, 0x1000, 1, 0)}));
  EXPECT_EQ(ANState(animchaincells[kReferee])->animid, 3585);
  ANShutdown();
  banks.clear();
}

TEST_F(Referee, StartersPlayTheAnimationsOfTheirHooks) {
  // The property table gives each animation the hook that handles it: the
  // new-puck hook (class 49) and the pick-up hook (class 50).
  ASSERT_NE(ANPropRow(kAnimRefNewPuck), nullptr);
  ASSERT_NE(ANPropRow(kAnimRefPickup), nullptr);
  EXPECT_EQ(ANPropRow(kAnimRefNewPuck)->callback, 49);
  EXPECT_EQ(ANPropRow(kAnimRefPickup)->callback, 50);
  EXPECT_EQ(ANPropRow(kAnimRefNewPuck)->motion, 28);
  EXPECT_EQ(ANPropRow(kAnimRefHoldPuck)->callback, 48);
  EXPECT_EQ(ANPropRow(kAnimRefPointGoal)->callback, 47);
}

TEST_F(Referee, HoldPuckSetsBothGloves) {
  ACTRefHoldPuck(ref);
  EXPECT_EQ(animcalls(), (std::vector<std::string>{play(3841, 0, 1, 0)}));
  EXPECT_EQ(arenacalls(), (std::vector<std::string>{glove(0, 0), glove(1, 1)}));
}

TEST_F(Referee, NewPuckTurnsTowardsAQuarterTurn) {
  // The turn is the 16-bit difference 0x4000 - facing, divided by 10 and cut towards zero. From 0
  // that is 16384 / 10 = 1638. From 0x8000 the difference wraps to -16384 and gives -1638, the
  // short way round. A difference of 5 would divide to 0 and never turn him, so it becomes 1, and
  // -9 becomes -1; exactly 0 stays 0.
  struct Case {
    int16_t facing, turn;
  } cases[] = {
      {0x4000, 0},
      {0, 0x4000 / 10},
      {static_cast<int16_t>(0x8000), -0x4000 / 10},
      {0x4000 - 5, 1},   // less than ten units away: at least one a tick
      {0x4000 + 9, -1},
      {0x4000 - 25, 2},
      {static_cast<int16_t>(0xC001), 3276},  // the difference wraps to 32767
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.facing);
    ref->facing = c.facing;
    // A leftover turn, so that the case needing no turn also proves the field is written.
    objmotion[kReferee].turnpertick = 777;
    matchstate.lasttouch = 5;
    puckinnet = 5;
    arenacalls().clear();
    ACTRefNewPuckAnim(ref);
    EXPECT_EQ(v(objmotion[kReferee].turnpertick), v(c.turn));
    EXPECT_EQ(v(matchstate.lasttouch), -1);
    EXPECT_EQ(puckinnet, -1);
    EXPECT_EQ(arenacalls(), (std::vector<std::string>{"ARENAFlareOff"}));
  }
  EXPECT_EQ(animcalls().back(), play(3842, 0, 1, 0));
}

TEST_F(Referee, PuckHandOpensAtFrameFiveAndClosesAtForty) {
  // The neighbouring frames are fed in too: a hook testing for "frame 5 or later" would log extra
  // glove calls at 6 and 39.
  for (int frame : {0, 4, 5, 6, 39, 40, 41}) {
    state.frame = static_cast<int16_t>(frame);
    ACTRefPuckHandEvent(&state);
  }
  EXPECT_EQ(arenacalls(), (std::vector<std::string>{glove(1, 2), glove(1, 0)}));
  state.flags = kAnimFinished;
  state.animid = 3585;
  ACTRefPuckHandEvent(&state);
  // Locomotion goes on from there (the referee stands).
  ASSERT_FALSE(animcalls().empty());
  // Only the first entry is compared, because locomotion may start animations of its own after the
  // resume.
  EXPECT_EQ(animcalls().front(), "PAResumeLocomotion 3585");
}

TEST_F(Referee, DropReleasesThePuckOnEventBitZero) {
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = kReferee;
  ref->countdown = 12;
  state.eventword = 2;  // other bits do nothing
  ACTRefDropPuckEvent(&state);
  EXPECT_EQ(v(puck.carrier), kReferee);

  state.eventword = 1;
  ACTRefDropPuckEvent(&state);
  EXPECT_EQ(v(puck.carrier), -1);
  EXPECT_EQ(v(puck.vy), -10.0f);
  // The countdown is raised to at least 30: 12 becomes 30, while the 45 below stays.
  EXPECT_EQ(v(ref->countdown), 30);
  EXPECT_EQ(arenacalls(), (std::vector<std::string>{glove(1, 0), "ARENAFlareOn"}));

  ref->countdown = 45;  // a longer countdown is kept
  ACTRefDropPuckEvent(&state);
  EXPECT_EQ(v(ref->countdown), 45);
}

TEST_F(Referee, PickupHoldsThePuckAndGoesToTheFaceoff) {
  GameObject& puck = gameobjects[kPuck];
  puck.speed = 30.0f;
  puck.y = 0.0f;
  ref->facing = 0x1000;
  objmotion[kReferee].turnpertick = 50;
  state.eventword = 0;
  ACTRefPickupEvent(&state);
  EXPECT_EQ(v(objmotion[kReferee].turnpertick), 50);  // not yet facing 0x4000

  // Event value 4 ends the turn even though he still faces 0x1000, and does not take the puck;
  // value 1 does that.
  state.eventword = 4;
  ACTRefPickupEvent(&state);
  EXPECT_EQ(v(objmotion[kReferee].turnpertick), 0);
  EXPECT_EQ(v(puck.carrier), -1);

  // Cleared first, so that finding the bit set again shows the hook installed a fresh objective
  // whose handler has not yet run its entry step.
  ref->flags1 = static_cast<uint8_t>(ref->flags1 & ~kObjEntered);
  objmotion[kReferee].turnpertick = 50;
  ref->facing = 0x4000;
  state.eventword = 1;
  ACTRefPickupEvent(&state);
  EXPECT_EQ(v(objmotion[kReferee].turnpertick), 0);
  EXPECT_EQ(v(puck.carrier), kReferee);
  EXPECT_EQ(v(puck.speed), 0.0f);
  EXPECT_EQ(v(puck.y), 192.0f);
  // The height is held both as a float and as an integer, and the hook must set the two together.
  EXPECT_EQ(v(puck.iy), 192);
  EXPECT_EQ(v(ref->objcodes[ref->objindex]), kObjRefGotoFaceoff);
  EXPECT_NE(v(ref->flags1 & kObjEntered), 0);
  EXPECT_EQ(arenacalls(), (std::vector<std::string>{glove(0, 1), "ARENAFlareOff"}));

  // With every bit set beforehand, 0xFB shows that finishing clears bit 0x04 and leaves the other
  // seven alone.
  ref->flags1 = 0xFF;
  state.flags = kAnimFinished;
  state.animid = 3843;
  ACTRefPickupEvent(&state);
  EXPECT_EQ(v(ref->flags1), 0xFB);
  ASSERT_FALSE(animcalls().empty());
  EXPECT_EQ(animcalls().front(), "PAResumeLocomotion 3843");
}

TEST_F(Referee, NewPuckEventHoldsThePuckAndClearsTheTrackers) {
  matchstate.lasttouch = 3;
  puckinnet = 3;
  // Neither the puck nor the trackers may change before the take event, so lasttouch must still be
  // 3 after this call.
  state.eventword = 4;  // not the take frame
  ACTRefNewPuckEvent(&state);
  EXPECT_EQ(v(matchstate.lasttouch), 3);
  state.eventword = 1;
  ACTRefNewPuckEvent(&state);
  EXPECT_EQ(v(gameobjects[kPuck].carrier), kReferee);
  EXPECT_EQ(v(gameobjects[kPuck].y), 192.0f);
  EXPECT_EQ(v(ref->objcodes[0]), kObjRefGotoFaceoff);
  EXPECT_EQ(v(matchstate.lasttouch), -1);
  EXPECT_EQ(puckinnet, -1);
}

TEST_F(Referee, MotionHooks) {
  ref->wantheading = 1000;
  ref->startfacing = 900.0f;
  ACTMotionTurnHook(ref, nullptr);
  // The error is the wanted heading less the starting one, 1000 - 900 = 100. The turn hook then
  // moves him through the same PAMotionSkate call as the skate hook, hence two equal log lines.
  EXPECT_EQ(v(objmotion[kReferee].moveerror), 100);
  ACTMotionSkateHook(ref, nullptr);
  EXPECT_EQ(animcalls(), (std::vector<std::string>{"PAMotionSkate 12", "PAMotionSkate 12"}));
}

}  // namespace
