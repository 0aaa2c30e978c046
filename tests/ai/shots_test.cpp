// Skater actions: release windows, the intercept solver, the shot's lift,
// the pass, deke and wraparound choices, and the release of a pass.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/actions.h"
#include "ai/objectives.h"
#include "ai/skating.h"
#include "match/puckphysics.h"
#include "match/random.h"
#include "movement_fixture.h"
#include "sound/audio_testseam.h"

namespace {

using animfx::MovementTest;
using animfx::PlayerTest;

// ---- release windows ------------------------------------------------------------------

struct WindowCase {
  // Expected window for one animation id. A pair of -1 and -1 marks an id that has no release
  // window, as with 270, 0 and 3841 in the table.
  int32_t id, first, last;
};

class ReleaseWindowTest : public PlayerTest, public ::testing::WithParamInterface<WindowCase> {};

// Without a loaded bank the period is one frame a game tick: the listed
// frames come back as they are.
TEST_P(ReleaseWindowTest, ListedFramesAtTheNominalRate) {
  const WindowCase c = GetParam();
  int32_t first = 0, last = 0;
  ACTShotReleaseWindow(c.id, &first, &last);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(last, c.last);
  // The end on its own has to agree with the window's last frame, including the -1 for an id
  // without a window.
  EXPECT_EQ(ACTShotReleaseEnd(c.id), c.last);
}

INSTANTIATE_TEST_SUITE_P(Table, ReleaseWindowTest,
                         ::testing::Values(WindowCase{261, 21, 30}, WindowCase{267, 11, 15}, WindowCase{300, 9, 12},
                                           WindowCase{312, 40, 50}, WindowCase{315, 12, 18},
                                           WindowCase{1543, 0, 2}, WindowCase{1546, 15, 17},
                                           WindowCase{268, 1, 7}, WindowCase{270, -1, -1},
                                           WindowCase{0, -1, -1}, WindowCase{3841, -1, -1}),
                         [](const auto& info) { return "anim" + std::to_string(info.param.id); });

// A slower animation (two ticks a frame) releases at half the frame count.
TEST_F(PlayerTest, ReleaseWindowScalesByTheFramePeriod) {
  std::vector<animfx::Entry> entries;
  for (int i = 0; i < 8; ++i) entries.push_back(animfx::countingentry("e" + std::to_string(i), 4, 2, 0, 666));
  banks.install(1, entries);
  int32_t first = 0, last = 0;
  ACTShotReleaseWindow(261, &first, &last);
  // The listed frame is scaled by 333 / 666 in integer arithmetic, so odd frames round down: 21
  // gives 10, 30 gives 15, and the end 29 of animation 263 gives 14.
  EXPECT_EQ(first, 21 * 333 / 666);
  EXPECT_EQ(last, 30 * 333 / 666);
  EXPECT_EQ(ACTShotReleaseEnd(263), 29 * 333 / 666);
}

// The ends come first: from 3840 either way along z the height is 672, whatever the sign of x.
// Short of 1440 from the centre, a negative x gives 168 and a positive one 408. Between those
// limits it is 408. The pairs 1439/1440 and 3839/3840 pin the exact edges.
TEST(BoundaryHeight, ByPlace) {
  EXPECT_EQ(PKBoundaryHeight(100, 3840), 672);
  EXPECT_EQ(PKBoundaryHeight(-100, -3840), 672);
  EXPECT_EQ(PKBoundaryHeight(-10, 1439), 168);
  EXPECT_EQ(PKBoundaryHeight(-10, -1439), 168);
  EXPECT_EQ(PKBoundaryHeight(10, 1439), 408);
  EXPECT_EQ(PKBoundaryHeight(-10, 1440), 408);
  EXPECT_EQ(PKBoundaryHeight(0, 3839), 408);
}

// ---- the intercept solver -------------------------------------------------------------

struct InterceptCase {
  const char* name;
  // The receiver's position and velocity, then the puck's speed. The puck starts at the origin in
  // these cases, so rx and rz are also the distance to cover.
  float rx, rz, ru, rv, speed;
  float t, vx, vz;  // t < 0: no meeting point
};

class InterceptTest : public ::testing::TestWithParam<InterceptCase> {};

TEST_P(InterceptTest, MeetsTheReceiver) {
  const InterceptCase c = GetParam();
  // Starting at 99, a value that no case expects, shows up a solver that reports a time without
  // writing the velocity.
  float vx = 99.0f, vz = 99.0f;
  const float t = ACTIntercept(c.rx, c.rz, c.ru, c.rv, 0.0f, 0.0f, c.speed, &vx, &vz);
  // The finite check comes before the sign check because minus infinity would otherwise pass as
  // "no meeting point".
  ASSERT_TRUE(std::isfinite(t));
  if (c.t < 0.0f) {
    // Without a meeting point just the sign of t counts; the velocity is not compared, so the
    // zeros in those table rows are fillers.
    EXPECT_LT(t, 0.0f);
    return;
  }
  EXPECT_NEAR(t, c.t, 0.01f);
  EXPECT_NEAR(vx, c.vx, 0.001f);
  EXPECT_NEAR(vz, c.vz, 0.001f);
  // The puck and the receiver meet at t.
  EXPECT_NEAR(vx * t, c.rx + c.ru * t, 0.5f);
  EXPECT_NEAR(vz * t, c.rz + c.rv * t, 0.5f);
}

// The puck must match the receiver's speed across the line and closes the distance with what is
// left. For MovingAcrossTheLine, 5 of the speed 13 goes along z, leaving sqrt(169 - 25) = 12 along
// x, so they meet after 1000 / 12 ticks. In the Outruns cases the receiver goes away at 20 from a
// puck of speed 10, and the gap grows.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterceptTest,
    ::testing::Values(InterceptCase{"StandingAcross", 1000, 0, 0, 0, 10, 100, 10, 0},
                      InterceptCase{"StandingAlongTheRink", 0, 1000, 0, 0, 10, 100, 0, 10},
                      InterceptCase{"StandingBehindAlongTheRink", 0, -1000, 0, 0, 10, 100, 0, -10},
                      InterceptCase{"MovingAcrossTheLine", 1000, 0, 0, 5, 13, 1000.0f / 12.0f, 12, 5},
                      InterceptCase{"MovingAlongTheRinkLine", 0, 1000, 5, 0, 13, 1000.0f / 12.0f, 5, 12},
                      InterceptCase{"Diagonal", 600, 800, 0, 0, 10, 100, 6, 8},
                      InterceptCase{"ZeroDistance", 0, 0, 0, 0, 10, -1, 0, 0},
                      InterceptCase{"OutrunsThePuck", 1000, 0, 20, 0, 10, -1, 0, 0},
                      InterceptCase{"OutrunsAlongTheRink", 0, 1000, 0, 20, 10, -1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Intercept, NoRealRootIsMinusOne) {
  // Across the line of the pass faster than the puck can go: q < 0.
  float vx = 0, vz = 0;
  // The receiver crosses at 30 against a puck speed of 10: 100 - 900 is negative, so no direction
  // of the puck keeps level with him. The second call swaps the axes, and the third puts puck and
  // receiver on the same point.
  EXPECT_EQ(ACTIntercept(1000, 0, 0, 30, 0, 0, 10, &vx, &vz), -1.0f);
  EXPECT_EQ(ACTIntercept(0, 1000, 30, 0, 0, 0, 10, &vx, &vz), -1.0f);
  EXPECT_EQ(ACTIntercept(5, 5, 0, 0, 5, 5, 10, &vx, &vz), -1.0f);
}

// ---- the shot's lift -------------------------------------------------------------------

struct LiftCase {
  const char* name;
  // Flight time in ticks, aim height, distance along z to the aim point, and the vertical speed
  // expected from them.
  float w, h, dz, vy;
};

class ShotLiftTest : public ::testing::TestWithParam<LiftCase> {};

TEST_P(ShotLiftTest, VerticalSpeed) {
  const LiftCase c = GetParam();
  EXPECT_NEAR(ACTShotLift(c.w, c.h, c.dz), c.vy, 1e-4f);
}

// The base speed is h / w, held to 6 * w, and the lift is added to it. Ten ticks to height 100
// give 10, plus 8.8 of lift: 18.8. Three ticks to 300 would need 100, which is held to 18, and a
// lift of 18 makes 36. From 2929 away on either side, on flights of up to two ticks and for low
// aims, the base stands alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShotLiftTest,
    ::testing::Values(LiftCase{"LiftedAgainstGravity", 10, 100, 1000, 18.8f},
                      LiftCase{"LiftedJustInside", 10, 100, 2928, 18.8f},
                      LiftCase{"NoLiftAt2929", 10, 100, 2929, 10.0f},
                      LiftCase{"NoLiftAt2929Behind", 10, 100, -2929, 10.0f},
                      LiftCase{"CappedAtSixPerTick", 1, 100, 0, 6.0f},
                      LiftCase{"NoLiftWithinTwoTicks", 2, 100, 0, 12.0f},
                      LiftCase{"LiftAtMost18", 3, 300, 0, 36.0f},
                      LiftCase{"LowAimNoLift", 10, 16, 0, 1.6f},
                      LiftCase{"IceAimNoLift", 10, 0, 0, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- pass animations -------------------------------------------------------------------

struct PassCase {
  const char* name;
  bool goalie, mirrored, crowded;
  // The turn d from the passer's facing to the receiver is a 16-bit angle with 65536 to the full
  // circle: 8192 is 45 degrees, 16384 is 90 and 27307 is 150.
  int32_t d, id;
};

class PassAnimTest : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassAnimTest, ByTurnAndSide) {
  const PassCase c = GetParam();
  GameObject o{};
  o.index = 3;
  // Position 0 selects the goalie's own animations, 1540 and up; the index stays 3, so the choice
  // rests on the position and not on the slot.
  o.position = c.goalie ? 0 : 3;
  o.ratings[14] = c.mirrored ? 1 : 0;
  EXPECT_EQ(ACTPassAnim(&o, static_cast<int16_t>(c.d), c.crowded), c.id);
}

// Mirroring swaps the sides: -100 gives 258 normally and 260 mirrored. A turn of exactly 0 counts
// as positive, hence 260 for one and 258 for the other. Crowding matters for the skater's backhand
// at -20000, where it picks 290 over 257, while at 150 degrees both signs give 300.
INSTANTIATE_TEST_SUITE_P(
    Table, PassAnimTest,
    ::testing::Values(PassCase{"AheadForehand", false, false, false, 0, 260},
                      PassCase{"ForehandWide", false, false, false, 9000, 259},
                      PassCase{"ForehandEdge", false, false, false, 8192, 260},
                      PassCase{"Backhand", false, false, false, -100, 258},
                      PassCase{"BackhandWide", false, false, false, -9000, 257},
                      PassCase{"BackhandBehindCrowded", false, false, true, -20000, 290},
                      PassCase{"BackhandBehindOpen", false, false, false, -20000, 257},
                      PassCase{"Behind150", false, false, false, 27307, 300},
                      PassCase{"BehindOtherSide", false, false, true, -27307, 300},
                      PassCase{"MirroredForehand", false, true, false, -100, 260},
                      PassCase{"MirroredBackhand", false, true, false, 100, 258},
                      PassCase{"MirroredAhead", false, true, false, 0, 258},
                      PassCase{"GoalieAhead", true, false, false, 8191, 1542},
                      PassCase{"GoalieLeft", true, false, false, -9000, 1540},
                      PassCase{"GoalieRight", true, false, false, 9000, 1541},
                      PassCase{"GoalieRightBehind", true, false, false, 16384, 1544},
                      PassCase{"GoalieMirroredRight", true, true, false, 9000, 1540}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- on the ice -------------------------------------------------------------------------

class ShotsTest : public MovementTest {
 protected:
  GameObject& player(int n) { return gameobjects[n]; }
  // Sets the carrier alone and leaves the puck where it was, so a test that depends on the puck's
  // position must set that itself.
  void give(GameObject& p) { gameobjects[kPuck].carrier = static_cast<int8_t>(p.index); }
};

TEST_F(ShotsTest, PassStartsBeforeTheReleaseWindow) {
  GameObject& p = player(3);
  GameObject& r = player(4);
  place(p, 0, 0, 0);
  place(r, 0, 1000, 0);  // straight ahead
  give(p);
  ACTStartPass(&p, &r);
  EXPECT_EQ(head(p), 260);
  const ANIMSTAT* s = ANState(animchaincells[3]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(animfx::v(s->frame), 10);  // the frame before the window 11-18
  // Unlike the wraparound, which sets kObjBusy, starting a pass leaves the flag clear.
  EXPECT_FALSE(p.flags1 & kObjBusy);
}

TEST_F(ShotsTest, PassReleaseAimsAtTheReceiver) {
  GameObject& p = player(3);
  GameObject& r = player(4);
  place(p, 0, 0, 0);
  place(r, 0, 960, 0);
  give(p);
  // The receiver has to be on record before the animation reaches its release frame, since the
  // release happens inside the ticks below and not in ACTStartPass.
  ACTShotRecord().receiver = 4;
  ACTStartPass(&p, &r);
  AnimChainCell* cell = &animchaincells[3];
  // Stops on the tick the puck leaves the passer, so the checks see the state right at the
  // release. The limit of 40 turns a pass that is not released into a failed check instead of an
  // endless loop.
  for (int i = 0; i < 40 && gameobjects[kPuck].carrier == 3; ++i) tick(cell);
  GameObject& puck = gameobjects[kPuck];
  EXPECT_EQ(animfx::v(puck.carrier), -1);
  EXPECT_EQ(animfx::v(puck.passstate), kPossPass);
  EXPECT_EQ(animfx::v(p.countdown), 16);
  EXPECT_TRUE(GOMotion(p)->flags1 & kMotion1IgnorePuck);
  // Straight up the ice to the receiver's stick, at the speed the aiming
  // chose.
  EXPECT_LT(std::abs(std::atan2(animfx::v(puck.vx), animfx::v(puck.vz))), 0.1f);
  // The steering speed is a scalar; the release splits it into vx and vz, so their length must
  // give it back.
  EXPECT_NEAR(std::hypot(animfx::v(puck.vx), animfx::v(puck.vz)), objsteering[kPuck].aiwork20, 0.01f);
  // The time to the intercept is the count the receiver's objective reads.
  EXPECT_EQ(animfx::v(puck.arrival), 12);
  // The objective codes form a ring of eight, and the mask turns the running index into the
  // current slot.
  EXPECT_EQ(r.objcodes[r.objindex & 7], 14);
}

// A pass to a receiver beyond 720 stays his while the puck is on its way,
// even when the puck's count was left run out by an earlier play (-100).
TEST_F(ShotsTest, AReceiverFarFromTheReleaseWaitsForThePass) {
  GameObject& p = player(3);
  GameObject& r = player(4);
  place(p, 0, 0, 0);
  place(r, 0, 1400, 0);
  give(p);
  // Puts the count in the run-out state, so the reception holds below only if the release writes a
  // fresh count over it.
  gameobjects[kPuck].arrival = -100;
  ACTShotRecord().receiver = 4;
  matchstate.passreceiver = 4;
  ACTStartPass(&p, &r);
  AnimChainCell* cell = &animchaincells[3];
  for (int i = 0; i < 40 && gameobjects[kPuck].carrier == 3; ++i) tick(cell);
  ASSERT_EQ(animfx::v(gameobjects[kPuck].carrier), -1);
  ASSERT_EQ(r.objcodes[r.objindex & 7], kObjPRec);
  // Runs the reception once, directly after the release, when the puck has hardly left the passer
  // and the receiver is still about 1400 away.
  AIObjPRec(&r);
  EXPECT_EQ(r.objcodes[r.objindex & 7], kObjPRec) << "the reception ended before the puck could arrive";
  EXPECT_EQ(animfx::v(matchstate.passreceiver), 4);
}

TEST_F(ShotsTest, WraparoundOnlyCloseBehindTheNet) {
  GameObject& p = player(3);
  p.flags1 |= kObjDefendsMinusZ;  // attacks +4272
  place(p, 100, 4400, 0);
  give(p);
  EXPECT_EQ(ACTBehindNetWrap(&p), 1);
  const int32_t id = head(p);
  // Either side will do here, because the player faces straight up the ice; WrapTest pins the id
  // for each facing, end and stick side.
  EXPECT_TRUE(id == 302 || id == 303) << id;
  place(p, 193, 4400, 0);
  EXPECT_EQ(ACTBehindNetWrap(&p), 0);
  place(p, 0, 4000, 0);
  EXPECT_EQ(ACTBehindNetWrap(&p), 0);
}

struct WrapCase {
  const char* name;
  float z;
  int32_t facing;
  bool mirrored;
  int32_t id, newfacing;
};

class WrapTest : public ShotsTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, AnimationAndFacing) {
  const WrapCase c = GetParam();
  GameObject& p = player(3);
  // The flag decides which net he attacks and must match the end he stands at, so it is set or
  // cleared explicitly for each case.
  if (c.z > 0) p.flags1 |= kObjDefendsMinusZ;
  else p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjDefendsMinusZ);
  p.ratings[14] = c.mirrored ? 1 : 0;
  place(p, 0, c.z, c.facing);
  give(p);
  ASSERT_EQ(ACTBehindNetWrap(&p), 1);
  EXPECT_EQ(head(p), c.id);
  // The cast makes a left-hand facing compare as 0xC000 rather than as a negative number.
  EXPECT_EQ(animfx::v(static_cast<uint16_t>(p.facing)), c.newfacing);
  EXPECT_TRUE(p.flags1 & kObjBusy);
}

// The facing snaps to a quarter turn by its sign alone: 0x1000 becomes 0x4000 and -0x1000 becomes
// 0xC000. The id starts from 302 at the plus end and flips to 303 for a negative facing, a
// mirrored player or the minus end; two flips cancel, so MinusEndMirrored is 302 again.
INSTANTIATE_TEST_SUITE_P(
    Table, WrapTest,
    ::testing::Values(WrapCase{"PlusEndFacingUp", 4300, 0x1000, false, 302, 0x4000},
                      WrapCase{"PlusEndFacingDown", 4300, -0x1000, false, 303, 0xC000},
                      WrapCase{"PlusEndMirrored", 4300, 0x1000, true, 303, 0x4000},
                      WrapCase{"MinusEnd", -4300, 0x1000, false, 303, 0x4000},
                      WrapCase{"MinusEndMirrored", -4300, 0x1000, true, 302, 0x4000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShotsTest, LaunchAimsAtThePointWithLift) {
  GameObject& p = player(3);
  place(p, 0, 3000, 0);
  give(p);
  GameObject& puck = gameobjects[kPuck];
  puck.x = 0;
  puck.y = 0;
  puck.z = 3000;
  ACTSetAim(0, 100, 4272);
  // The aim is 4272 - 3000 = 1272 away, and 1272 / 127.2 gives the 10 ticks passed to ACTShotLift
  // below.
  objsteering[kPuck].aiwork20 = 127.2f;  // 10 ticks of flight
  // Set beforehand so that the zero checked after the launch proves the launch cleared it.
  ACTSetOneTimerPending(1);
  ACTLaunchShot(&p);
  EXPECT_EQ(animfx::v(puck.carrier), -1);
  EXPECT_EQ(animfx::v(puck.passstate), kPossNone);
  EXPECT_NEAR(animfx::v(puck.vz), 127.2f, 0.05f);
  EXPECT_NEAR(animfx::v(puck.vx), 0.0f, 0.05f);
  EXPECT_NEAR(animfx::v(puck.vy), ACTShotLift(10.0f, 100.0f, 1272.0f), 1e-3f);
  EXPECT_EQ(ACTOneTimerPending(), 0);
  EXPECT_TRUE(matchstate.situationflags & kSitShotInFlight);
  // A wide aim leaves the puck loose.
  give(p);
  // The first launch took the puck off him, so it is given back before this one. An aim 720 to the
  // side ends in kPossLoose, where the centred aim gave kPossNone.
  ACTSetAim(720, 100, 4272);
  ACTLaunchShot(&p);
  EXPECT_EQ(animfx::v(puck.passstate), kPossLoose);
}

TEST_F(ShotsTest, ReleaseWindupJumpsIntoTheWindow) {
  GameObject& p = player(3);
  place(p, 0, 0, 0);
  give(p);
  // Starts the wind-up at frame 6, well short of its window of 21 to 30.
  PAPlayAnim(&p, 261, kAnimCallEveryFrame, 1.0f, 6, 0, 1);
  GOMotion(p)->turnerror = 1;
  ACTReleaseWindup(&p);
  // f = 21, l = 30, n = 6: 21 + 15 x 9 / 21 - 1 = 26.
  EXPECT_EQ(animfx::v(ANState(animchaincells[3])->frame), 26);
  EXPECT_EQ(animfx::v(GOMotion(p)->turnerror), 0);
}

TEST_F(ShotsTest, PickupByPuckDirection) {
  GameObject& p = player(3);
  place(p, 0, 0, 0);
  GameObject& puck = gameobjects[kPuck];
  struct C {
    float x, z;
    int32_t id;
  };
  // He faces +z, so z is ahead and behind and x is to the sides. The larger offset picks the
  // direction, which is why (100, 20) is a sideways pickup, and a puck at (10, 10) is too close
  // for one.
  for (const C& c : {C{0, 100, 521}, C{0, -100, 522}, C{100, 20, 523}, C{-100, 20, 524}, C{10, 10, 0}}) {
    puck.x = c.x;
    puck.z = c.z;
    EXPECT_EQ(ACTPickupToPuck(&p), c.id) << c.x << " " << c.z;
  }
  // The puck goes back to the spot that gave 521, so the 0 comes from the busy flag alone.
  p.flags1 |= kObjBusy;
  puck.x = 0;
  puck.z = 100;
  EXPECT_EQ(ACTPickupToPuck(&p), 0);
}

TEST_F(ShotsTest, DeflectReachByHeightAndDistance) {
  GameObject& p = player(3);
  place(p, 0, 0, 0);
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = -1;
  puck.speed = 1.0f;
  float heel[3];
  PKPlayerPoint(&p, ANPT_STIKHEEL, heel);
  // He stands at the origin, so half the heel's offset puts the puck midway between him and the
  // stick, at the height of the heel.
  puck.x = 0.5f * heel[0];
  puck.z = 0.5f * heel[2];
  puck.y = heel[1];
  EXPECT_EQ(ACTDeflectReach(&puck, &p), 1);
  puck.y = heel[1] + 97.0f;
  EXPECT_EQ(ACTDeflectReach(&puck, &p), 0);
  // Back at the reachable height, so that the next refusal is due to the speed.
  puck.y = heel[1];
  puck.speed = AISpeedScale() * 2.0f;
  EXPECT_EQ(ACTDeflectReach(&puck, &p), 0);
  EXPECT_EQ(ACTDeflectReach(&puck, &gameobjects[kReferee]), 0);
}

}  // namespace
