// Player animation control: PAPlayAnim, the class predicates, stride
// phases, the speed and turn helpers, display positions and the per-tick
// driver on banks built in the test with the property table applied.
#include <cmath>
#include <string>
#include <vector>

#include "ai/animcallbacks.h"
#include "ai/rootmotion.h"
#include "ai/skating.h"
#include "cmn/cpu.h"
#include "player_fixture.h"

namespace animfx {
namespace {

// A skate bank: 71 looping entries of 40 frames (frame f steps f + 1);
// entry 11 runs at half speed (period 666), entry 40 never moves.
std::vector<Entry> skatebank() {
  std::vector<Entry> e(71, countingentry("skate", 40, 6, kAnimDescLoops));
  e[11].period = 666;
  for (Frame& f : e[40].frames) f.step = 0;
  return e;
}

class Control : public PlayerTest {
 protected:
  // The order matters: LUInitObjects starts an animation on each animated object, so the banks,
  // the pool and the model pointers must be in place before it. The properties are applied to
  // installed entries and so have to follow the banks.
  void SetUp() override {
    PlayerTest::SetUp();
    banks.install(ANCAT_SKATE, skatebank());
    banks.install(ANCAT_PL_FALL, std::vector<Entry>(44, countingentry("fall", 10, 6)));
    banks.install(ANCAT_REFSKATE, std::vector<Entry>(61, countingentry("ref", 30, 6, kAnimDescLoops)));
    ANLApplyProps(AnimPropTable);
    makepool(62);
    for (int n = 0; n < kNumAnimated; ++n) playermodels[n] = &models[n];
    LUInitObjects();
    animcalls().clear();
  }
  // The newest state leads the chain, ahead of any it is blending from. A play call can change the
  // head, so fetch it again afterwards; nullptr means an empty chain.
  ANIMSTAT* head(int n) const { return ANState(animchaincells[n]); }

  PlayerModel models[kNumAnimated];
};

TEST_F(Control, EveryAnimatedObjectStartsWithSkateOne) {
  for (int n = 0; n < kNumAnimated; ++n) {
    ASSERT_NE(head(n), nullptr) << n;
    EXPECT_EQ(head(n)->animid, 1) << n;
    EXPECT_EQ(head(n)->callback, PADefaultCallback);
    EXPECT_EQ(v(objmotion[n].timefactor), 1.0f);
  }
}

struct StartCase {
  const char* name;
  int32_t start;
  int32_t frame;
};
class StartFrame : public Control, public ::testing::WithParamInterface<StartCase> {};

// A start frame outside 0 to 39 falls back to 0 and is neither clamped nor wrapped, which would
// turn 90 into 39 or 10. The final argument, 1, starts the animation without a blend.
TEST_P(StartFrame, IsKeptInsideTheAnimation) {
  PAPlayAnim(&gameobjects[2], 8, 0, 1.0f, GetParam().start, 0, 1);
  EXPECT_EQ(head(2)->frame, GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(Frames, StartFrame,
                         ::testing::Values(StartCase{"MinusOne", -1, 0}, StartCase{"Zero", 0, 0},
                                           StartCase{"Inside", 17, 17}, StartCase{"Last", 39, 39},
                                           StartCase{"FrameCount", 40, 0}, StartCase{"Beyond", 90, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The weight gained per step sets the blend length: 0.2 reaches full weight in five steps, and
// 0.125 takes eight once play is stopped. A final argument of 1 skips the blend even then, leaving
// no older state behind the head.
TEST_F(Control, BlendLengthFollowsThePlayState) {
  PAPlayAnim(&gameobjects[2], 8, 0, 1.0f, 0, 0, 0);
  EXPECT_FLOAT_EQ(head(2)->weightstep, 0.2f);
  matchstate.playflags |= kPlayStopped;
  PAPlayAnim(&gameobjects[3], 8, 0, 1.0f, 0, 0, 0);
  EXPECT_FLOAT_EQ(head(3)->weightstep, 0.125f);
  PAPlayAnim(&gameobjects[4], 8, 0, 1.0f, 0, 0, 1);
  EXPECT_EQ(ANNext(head(4)), nullptr);
  EXPECT_FLOAT_EQ(head(4)->weight, 1.0f);
}

// The calls pass no mirror flag; the 1 in ratings[14] is what adds it. Id 769 lies beyond the 71
// skate entries, so the rule is not tied to one bank, and object 6 serves as the control.
TEST_F(Control, LeftHandedPlayersAreAlwaysMirrored) {
  gameobjects[5].ratings[14] = 1;
  for (int32_t id : {1, 8, 36, 769}) {
    PAPlayAnim(&gameobjects[5], id, 0, 1.0f, 0, 0, 1);
    EXPECT_TRUE(head(5)->flags & kAnimMirrored) << id;
    PAPlayAnim(&gameobjects[6], id, 0, 1.0f, 0, 0, 1);
    EXPECT_FALSE(head(6)->flags & kAnimMirrored) << id;
  }
}

TEST_F(Control, RequestCarriesScaleCallbackFlagsAndBusyBit) {
  models[7].bodyscale = 1.25f;
  PAPlayAnim(&gameobjects[7], 17, kAnimCallEveryFrame, 2.0f, 0, 1, 1);  // a stop: class 1
  ANIMSTAT* s = head(7);
  EXPECT_FLOAT_EQ(s->scale, 1.25f);
  EXPECT_EQ(s->callback, PAStopCallback);
  EXPECT_EQ(s->flags & 0x7000, 0x7000);
  // The entry's period of 333 multiplied by the time factor 2.0.
  EXPECT_EQ(s->period, 666);
  EXPECT_EQ(v(objmotion[7].timefactor), 2.0f);
  // The busy bit follows the sixth argument of each call: the 1 above sets it and the 0 of the
  // next play takes it off.
  EXPECT_NE(gameobjects[7].flags1 & kObjBusy, 0);
  PAPlayAnim(&gameobjects[7], 8, 0, 1.0f, 0, 0, 1);
  EXPECT_EQ(gameobjects[7].flags1 & kObjBusy, 0);
  objmotion[7].motionkind = 2;
  PAPlayAnim(&gameobjects[7], 771, 0, 1.0f, 0, 0, 1);  // a fall is an action
  EXPECT_EQ(v(objmotion[7].motionkind), 14);
}

struct BitsCase {
  int32_t id;
  bool down;
  bool backward;
};
class SteeringBits : public Control, public ::testing::WithParamInterface<BitsCase> {};

// Both bits start out set, so a false expectation proves that the call clears them. A down
// animation also raises 0x02 in the motion flags and zeroes lookoffset, which is left unchecked
// for the others.
TEST_P(SteeringBits, FollowTheAnimation) {
  const BitsCase& c = GetParam();
  objsteering[2].flags33 = kSteerDown | kSteerBackward;
  objsteering[2].lookoffset = 99;
  PAPlayAnim(&gameobjects[2], c.id, 0, 1.0f, 0, 0, 1);
  EXPECT_EQ((objsteering[2].flags33 & kSteerDown) != 0, c.down);
  EXPECT_EQ((objsteering[2].flags33 & kSteerBackward) != 0, c.backward);
  EXPECT_EQ((objmotion[2].flags3 & 0x02) != 0, c.down);
  if (c.down) {
    EXPECT_EQ(v(objsteering[2].lookoffset), 0);
  }
}

// Neighbouring ids mark the class limits: 67 is backward and 68 is not, 3369 is and 3368 is not.
// Id 771 is a fall but does not count as down, while 769 and 774 do.
INSTANTIATE_TEST_SUITE_P(Ids, SteeringBits,
                         ::testing::Values(BitsCase{8, false, false}, BitsCase{39, false, true},
                                           BitsCase{44, false, true}, BitsCase{67, false, true},
                                           BitsCase{68, false, false}, BitsCase{769, true, false},
                                           BitsCase{771, false, false}, BitsCase{774, true, false},
                                           BitsCase{811, true, false}, BitsCase{3369, false, true},
                                           BitsCase{3368, false, false}),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

// On a steered object id 769 sets the down bit and clears the backward one. With 0x01 in flags2
// the steering word must come through unchanged.
TEST_F(Control, NotSteeredObjectsKeepTheirBits) {
  gameobjects[2].flags2 |= 0x01;
  objsteering[2].flags33 = kSteerBackward;
  PAPlayAnim(&gameobjects[2], 769, 0, 1.0f, 0, 0, 1);
  EXPECT_EQ(v(objsteering[2].flags33), kSteerBackward);
}

// The fixture installs no ANCAT_CUP bank, so the request has to fail before it changes anything:
// the head, the busy bit and the time factor stay as they were, although the call asks for busy
// and 2.0.
TEST_F(Control, AnimationOfABankNotLoadedIsRefused) {
  const ANIMSTAT before = *head(2);
  gameobjects[2].flags1 = 0;
  PAPlayAnim(&gameobjects[2], ANMakeId(ANCAT_CUP, 1), 0, 2.0f, 0, 1, 1);
  EXPECT_EQ(head(2)->animid, before.animid);
  EXPECT_EQ(gameobjects[2].flags1 & kObjBusy, 0);
  EXPECT_EQ(v(objmotion[2].timefactor), 1.0f);
}

// ---- phases and helpers --------------------------------------------------------------

struct SyncCase {
  int32_t newid, oldid, oldframe, frame;
};
class SyncFrame : public Control, public ::testing::WithParamInterface<SyncCase> {};

// PASyncFrame turns the old frame into a stride phase and that phase into a frame of the new
// animation, dropping fractions: 10 + 2.5 becomes 12, and 15 + 3.5 becomes 18.
TEST_P(SyncFrame, KeepsTheStridePhase) {
  const SyncCase& c = GetParam();
  EXPECT_EQ(PASyncFrame(c.newid, c.oldid, c.oldframe), c.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncFrame,
    ::testing::Values(SyncCase{10, 8, 9, 5},    // phase 0x8000: k1 to k1
                      SyncCase{10, 8, 2, 0},    // 0x4000: k0 to k0
                      SyncCase{12, 8, 12, 12},  // halfway from k1 to k2 of 8 (9..15) is 0xA000: 10 + 2.5
                      SyncCase{8, 16, 4, 22},   // 16 is at phase 0 on frame 4: k3 of 8
                      SyncCase{11, 8, 9, 2},    // half-speed animation: frame 5 x 333 / 666
                      SyncCase{8, 5, 30, 18},   // fixed phase 0xE000: 15 + half of 7
                      SyncCase{8, 40, 12, 22},  // no stride row: phase 0, frame of phase 0 in 8 is k3
                      SyncCase{40, 8, 9, 0}),   // no row: frame 0
    [](const auto& info) {
      return "New" + std::to_string(info.param.newid) + "Old" + std::to_string(info.param.oldid) + "At" +
             std::to_string(info.param.oldframe);
    });

// The last argument picks the direction: 0 turns a frame into a phase, 1 a phase into a frame. The
// four key frames lie a quarter cycle, 0x4000, apart, and values between them are interpolated.
TEST_F(Control, FramePhaseOfTheKeys) {
  // 8: 2 9 15 22 over 40 frames.
  EXPECT_EQ(PAFramePhase(8, 2, 0), 0x4000);
  EXPECT_EQ(PAFramePhase(8, 9, 0), 0x8000);
  EXPECT_EQ(PAFramePhase(8, 15, 0), 0xC000);
  EXPECT_EQ(PAFramePhase(8, 22, 0), 0);
  EXPECT_EQ(PAFramePhase(8, 32, 0), 0x2000);  // halfway from 22 round to 2
  EXPECT_EQ(PAFramePhase(8, 0xC000, 1), 15);
  // From key 22 round the end of the 40 frames to key 2 is 20 frames. 0x2000 is half of that
  // quarter, so the result is 22 + 10 = 32.
  EXPECT_EQ(PAFramePhase(8, 0x2000, 1), 32);
  // Animation 5 has a fixed phase, which cannot be turned back into a frame, so the reverse gives
  // 0. Animation 3 has no stride row and reports phase 0.
  EXPECT_EQ(PAFramePhase(5, 7, 0), 0xE000);
  EXPECT_EQ(PAFramePhase(5, 0x1234, 1), 0);
  EXPECT_EQ(PAFramePhase(3, 7, 0), 0);
}

struct FactorCase {
  float speed;
  int32_t id;
  float factor;
};
class TimeFactor : public Control, public ::testing::WithParamInterface<FactorCase> {};

TEST_P(TimeFactor, MatchesTheSpeed) {
  EXPECT_FLOAT_EQ(PASpeedTimeFactor(GetParam().speed, GetParam().id), GetParam().factor);
}

// Nominal speed of skate 8: its frame 0 steps 1.
INSTANTIATE_TEST_SUITE_P(Speeds, TimeFactor,
                         ::testing::Values(FactorCase{0.0f, 8, 0.5f}, FactorCase{0.4f, 8, 0.5f},
                                           FactorCase{0.8f, 8, 0.8f}, FactorCase{1.1f, 8, 1.1f},
                                           FactorCase{30.0f, 8, 1.1f}, FactorCase{30.0f, 40, 1.0f}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

struct TurnCase {
  const char* name;
  int32_t base;
  float speed;
  bool human;
  int32_t rate;
};
class TurnRate : public Control, public ::testing::WithParamInterface<TurnCase> {};

// At rest the base is multiplied by 2.5, so 655 gives 1637.5, cut to 1637. At 24, half the speed
// scale, the multiplier is 1.9 for the computer and 1.6 for a person, giving 1244 and 1048.
TEST_P(TurnRate, ShrinksWithSpeed) {
  const TurnCase& c = GetParam();
  GameObject& o = gameobjects[3];
  o.speed = c.speed;
  o.flags1 = c.human ? kObjHuman : 0;
  EXPECT_EQ(PATurnRate(c.base, &o), c.rate);
}

// Skill level 0: speed scale 48.
INSTANTIATE_TEST_SUITE_P(Cases, TurnRate,
                         ::testing::Values(TurnCase{"Standing", 655, 0.0f, false, 1637},
                                           TurnCase{"ComputerAt24", 655, 24.0f, false, 1244},
                                           TurnCase{"HumanAt24", 655, 24.0f, true, 1048},
                                           TurnCase{"StopTurnAt24", 1310, 24.0f, false, 2489}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DisplayCase {
  const char* name;
  int object;
  float x, y, vx, vy;
  int32_t bench;
  float t;
  float wantx, wanty;
};
class Display : public Control, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(Display, PositionOfAnObject) {
  const DisplayCase& c = GetParam();
  GameObject& o = gameobjects[c.object];
  o.x = c.x;
  o.y = c.y;
  o.z = 100.0f;
  o.vx = c.vx;
  o.vy = c.vy;
  o.vz = 2.0f;
  o.facing = 0x1234;
  // This global switches off the step up beyond the boards, so each case writes it rather than
  // inherit an earlier value.
  pabenchdisplay = c.bench;
  AnimVec3 p;
  int16_t heading;
  PADisplayPosition(&o, &p, &heading, c.t);
  EXPECT_FLOAT_EQ(p.x, c.wantx);
  EXPECT_FLOAT_EQ(p.y, c.wanty);
  EXPECT_EQ(heading, 0x1234);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Display,
    ::testing::Values(DisplayCase{"OnTheIce", 2, 100.0f, 0.0f, 3.0f, 0.0f, 0, 0.0f, 100.0f, 0.0f},
                      DisplayCase{"StepsUpOnTheMinusSide", 2, -2100.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f, -2100.0f, 12.0f},
                      DisplayCase{"StepsUpOnThePlusSide", 2, 2110.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f, 2110.0f, 10.0f},
                      DisplayCase{"AtTheBoards", 2, 2040.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f, 2040.0f, 0.0f},
                      DisplayCase{"OnTheBench", 2, -2328.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f, -2328.0f, 0.0f},
                      DisplayCase{"BenchDisplay", 2, -2100.0f, 0.0f, 0.0f, 0.0f, 1, 0.0f, -2100.0f, 0.0f},
                      DisplayCase{"PlayerExtrapolated", 2, 100.0f, 0.0f, 3.0f, 5.0f, 0, 0.5f, 101.5f, 0.0f},
                      DisplayCase{"PuckExtrapolated", kPuck, 100.0f, 10.0f, 3.0f, 5.0f, 0, 0.5f, 101.475f, 12.3f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Control, NoSpeedMeasurementDrawsAtTheSimulatedPlaces) {
  const int64_t measured = cpuspeed;
  cpuspeed = 200000000;
  gameobjects[4].x = 10.0f;
  gameobjects[4].vx = 5.0f;
  PAPlaceModels(2);
  EXPECT_FLOAT_EQ(models[4].x, 12.5f);  // half a tick ahead
  // Zero stands for no measurement, so PAPlaceModels must ignore the velocity and draw the model
  // at the simulated 10.
  cpuspeed = 0;
  gameobjects[4].x = 10.0f;
  gameobjects[4].vx = 5.0f;
  PAPlaceModels(3);
  EXPECT_FLOAT_EQ(models[4].x, 10.0f);
  gameobjects[kNetMinusZ].facing = 0;
  PAPlaceModels(0);
  EXPECT_EQ(ARENANetPlaced(1).angle, static_cast<int16_t>(-0x8000));
  // cpuspeed is global and has to be put back for later tests. The checks above are EXPECTs, which
  // do not leave the function when they fail, so this line is still reached.
  cpuspeed = measured;
}

// ---- the small helpers -------------------------------------------------------------------

TEST_F(Control, SkateSpeedAndHold) {
  GameObject& o = gameobjects[3];
  objsteering[3].targetspeed = 0.5f;
  PASetSkateSpeed(&o);
  EXPECT_FLOAT_EQ(objsteering[3].speedlimit, 4.0f);
  objsteering[3].targetspeed = 10.0f;
  PASetSkateSpeed(&o);
  EXPECT_FLOAT_EQ(objsteering[3].speedlimit, 48.0f);
  o.ix = 120;
  o.iz = -36;
  o.facing = 0x2000;
  // The flag is a one-time request: PASteerHold makes the present ix, iz and facing the target,
  // then clears it.
  objsteering[3].flags28 = kSteerHold;
  PASteerHold(&o);
  EXPECT_EQ(v(objsteering[3].tx), 120);
  EXPECT_EQ(v(objsteering[3].tz), -36);
  EXPECT_EQ(v(objsteering[3].headingtarget), 0x2000);
  EXPECT_EQ(v(objsteering[3].flags28), 0);
  EXPECT_FLOAT_EQ(objsteering[3].speedlimit, 96.0f);
}

// Entries 9 and 10 form a pair, and bit 0x02 of the referee's flags3 selects 10. The switch
// carries frame 12 over so that the movement does not jump.
TEST_F(Control, RefereeSwitchesToTheSignalTwinAtTheSameFrame) {
  GameObject& ref = gameobjects[kReferee];
  PAPlayAnim(&ref, ANMakeId(ANCAT_REFSKATE, 9), kAnimLoop, 1.0f, 12, 0, 1);
  ref.flags3 |= 0x02;
  PARefSignalVariant(&ref);
  EXPECT_EQ(head(kReferee)->animid, ANMakeId(ANCAT_REFSKATE, 10));
  EXPECT_EQ(head(kReferee)->frame, 12);
  PARefSignalVariant(&ref);  // agrees now: nothing changes
  EXPECT_EQ(head(kReferee)->animid, ANMakeId(ANCAT_REFSKATE, 10));
  ref.flags3 = 0;
  PARefSignalVariant(&ref);
  EXPECT_EQ(head(kReferee)->animid, ANMakeId(ANCAT_REFSKATE, 9));
}

TEST_F(Control, ResetStandStopsWhereItStands) {
  GameObject& o = gameobjects[4];
  o.position = 4;
  o.speed = 9.0f;
  o.vx = 3.0f;
  // The reset takes this heading over as the facing at once, without turning through the angles
  // between.
  objsteering[4].headingtarget = 0x3000;
  objsteering[4].flags33 = kSteerDown | kSteerBackward;
  PAResetStand(&o);
  EXPECT_EQ(v(o.speed), 0.0f);
  EXPECT_EQ(v(o.vx), 0.0f);
  EXPECT_EQ(v(o.facing), 0x3000);
  EXPECT_EQ(v(objmotion[4].headingtarget), 0x3000);
  EXPECT_EQ(v(objsteering[4].flags33), 0);
  EXPECT_EQ(head(4)->animid, 3);
  o.position = 2;
  PAResetStand(&o);
  EXPECT_EQ(head(4)->animid, 4);
}

TEST_F(Control, TickRestartsSkateOneOnAnEmptyChain) {
  GameObject& o = gameobjects[2];
  o.position = 3;
  // Freeing the only state empties the chain. With locomotion shut out below, animation 1 can come
  // only from PATick's own restart.
  ANPoolFree(head(2));
  ASSERT_EQ(head(2), nullptr);
  objmotion[2].motionkind = 14;  // an action: locomotion is not chosen
  ANAdvanceClock(kAnimUnitsPerTick);
  PATick(&o);
  ASSERT_NE(head(2), nullptr);
  EXPECT_EQ(head(2)->animid, 1);
  EXPECT_TRUE(head(2)->flags & kAnimLoop);
}

TEST_F(Control, PlayersSkateToTheirTargetAndStand) {
  GameObject& o = gameobjects[2];
  o.position = 3;
  o.x = 0.0f;
  o.z = 0.0f;
  objsteering[2].tx = 0;
  objsteering[2].tz = 1200;
  gameobjects[2].ratings[2] = 10;
  bool skated = false;
  for (int t = 0; t < 400; ++t) {
    // The clock has to move before PATick, the same order as in the fixture's tick helper, so that
    // the animation has time to advance.
    ANAdvanceClock(kAnimUnitsPerTick);
    PATick(&o);
    ASSERT_NE(head(2), nullptr) << t;
    // Remembered over the whole run, because kind 2 has given way to kind 1 by the time he has
    // arrived.
    skated = skated || objmotion[2].motionkind == 2;
  }
  EXPECT_TRUE(skated);
  // Together with kind 1 and a speed below 1, this shows that he came to rest near the target and
  // was not just passing it on the last tick.
  EXPECT_NEAR(o.z, 1200.0f, 48.0f);
  EXPECT_EQ(v(objmotion[2].motionkind), 1);
  EXPECT_LT(v(o.speed), 1.0f);
}

}  // namespace
}  // namespace animfx
