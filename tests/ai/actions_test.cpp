// Action starters and handlers: celebrations, the box idle chain, draws,
// the head-turn and reach layers, the idle fidget and the referee's hop.
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/actions.h"
#include "ai/aiservices.h"
#include "ai/animcallbacks.h"
#include "arena/present.h"
#include "match/random.h"
#include "fixtures/random_seed.h"
#include "movement_fixture.h"
#include "sound/audio_testseam.h"

namespace {

using animfx::MovementTest;

// A random state whose next draw of range n is v.
using testutil::seedfor;

bool has(const std::vector<std::string>& calls, const std::string& text) {
  return std::find(calls.begin(), calls.end(), text) != calls.end();
}

class ActionsTest : public MovementTest {
 protected:
  GameObject& player(int n) { return gameobjects[n]; }
  ANIMSTAT* headstate(const GameObject& o) { return ANState(animchaincells[o.index]); }
  // Ticks the object's chain until its head is another animation than id
  // (at most n ticks); the new head id.
  int32_t rununtilnot(GameObject& o, int32_t id, int n = 200) {
    for (int i = 0; i < n && head(o) == id; ++i) tick(&animchaincells[o.index]);
    return head(o);
  }
};

// ---- celebrations ------------------------------------------------------------------------

struct FixedCelebration {
  int32_t n, id;
};

class FixedCelebrationTest : public ActionsTest, public ::testing::WithParamInterface<FixedCelebration> {};

TEST_P(FixedCelebrationTest, CallerPicks) {
  GameObject& p = player(2);
  EXPECT_EQ(ACTCelebrationAnim(&p, GetParam().n), GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(Table, FixedCelebrationTest,
                         ::testing::Values(FixedCelebration{1, 529}, FixedCelebration{3, 531},
                                           FixedCelebration{5, 533}, FixedCelebration{7, 533},
                                           FixedCelebration{100, 533}),
                         [](const auto& info) { return "n" + std::to_string(info.param.n); });

TEST_F(ActionsTest, DrawnCelebrationsWhileSlow) {
  GameObject& p = player(2);
  place(p, 0, 0, 0);
  // r = 0 gives n 0 (528); r = 3 gives n 11 (527); r = 1 gives 9 (537).
  matchstate.randomstate = seedfor(4, 0);
  EXPECT_EQ(ACTCelebrationAnim(&p, 0), 528);
  matchstate.randomstate = seedfor(4, 3);
  EXPECT_EQ(ACTCelebrationAnim(&p, -2), 527);
  matchstate.randomstate = seedfor(4, 1);
  EXPECT_EQ(ACTCelebrationAnim(&p, 0), 537);
}

TEST_F(ActionsTest, DrawnCelebrationTenNeedsAMateAhead) {
  GameObject& p = player(2);
  GameObject& mate = player(3);
  place(p, 0, 0, 0);
  place(mate, 0, 2000, 0);
  matchstate.randomstate = seedfor(4, 2);
  EXPECT_EQ(ACTCelebrationAnim(&p, 0), 528);  // nobody ahead
  place(mate, 0, 400, 0);
  matchstate.randomstate = seedfor(4, 2);
  EXPECT_EQ(ACTCelebrationAnim(&p, 0), 538);
  // Ahead now, but 8 ticks of motion take him out of range.
  mate.vz = 20.0f;
  matchstate.randomstate = seedfor(4, 2);
  EXPECT_EQ(ACTCelebrationAnim(&p, 0), 528);
  // In range but beside him (90 degrees): not ahead.
  mate.vz = 0.0f;
  place(mate, 400, 0, 0);
  matchstate.randomstate = seedfor(4, 2);
  EXPECT_EQ(ACTCelebrationAnim(&p, 0), 528);
  // An opponent ahead does not count.
  place(mate, 0, 2000, 0);
  place(player(8), 0, 400, 0);
  matchstate.randomstate = seedfor(4, 2);
  EXPECT_EQ(ACTCelebrationAnim(&p, 0), 528);
}

TEST_F(ActionsTest, MateAheadConeIsExclusiveAt30Degrees) {
  GameObject& p = player(2);
  GameObject& mate = player(3);
  place(p, 0, 0, 0);
  // 29 degrees and 31 degrees off the facing, 400 away.
  place(mate, 400.0f * std::sin(0.506f), 400.0f * std::cos(0.506f), 0);
  EXPECT_EQ(ACTMateAhead(&p), 1);
  place(mate, 400.0f * std::sin(0.541f), 400.0f * std::cos(0.541f), 0);
  EXPECT_EQ(ACTMateAhead(&p), 0);
}

TEST_F(ActionsTest, FastCelebrationsAreSixToEight) {
  GameObject& p = player(2);
  place(p, 0, 0, 0);
  p.speed = 7.0f;
  for (int32_t r = 0; r < 3; ++r) {
    matchstate.randomstate = seedfor(3, r);
    EXPECT_EQ(ACTCelebrationAnim(&p, 0), 534 + r);
  }
}

TEST_F(ActionsTest, CelebrationStartSetsIgnorePuckAndFace) {
  GameObject& p = player(2);
  place(p, 0, 0, 0);
  presentcalls().clear();
  ACTStartCelebration(&p, 2);
  EXPECT_EQ(head(p), 530);
  EXPECT_TRUE(GOMotion(p)->flags1 & kMotion1IgnorePuck);
  EXPECT_TRUE(has(presentcalls(), "PMSetFaceExpression 0"));
  EXPECT_TRUE(has(presentcalls(), "PMSetFaceDetail 0"));
  // The short celebration's end gives the puck back and resumes.
  EXPECT_NE(rununtilnot(p, 530), 530);
  EXPECT_FALSE(GOMotion(p)->flags1 & kMotion1IgnorePuck);
}

// ---- the box idle chain -------------------------------------------------------------------

TEST_F(ActionsTest, BoxSitThenIdleThenStance) {
  GameObject& p = player(2);
  place(p, 0, 0, 0);
  actforcecheer = 1;
  GOModel(p)->stickinhands = 0;  // dropped in a fight
  ACTSitInBox(&p);
  EXPECT_EQ(GOModel(p)->stickinhands, 1);  // he sits with his stick
  EXPECT_EQ(head(p), 515);
  EXPECT_TRUE(p.flags1 & kObjBusy);
  EXPECT_TRUE(p.flags1 & kObjOffIce);
  EXPECT_TRUE(p.flags3 & kObjSeated);
  EXPECT_EQ(animfx::v(static_cast<uint16_t>(p.facing)), 0x4000);
  // Seated: a box idle (543 forced), not busy any more.
  ASSERT_EQ(rununtilnot(p, 515), 543);
  EXPECT_FALSE(p.flags1 & kObjBusy);
  EXPECT_TRUE(headstate(p)->flags & kAnimCallEveryFrame);
  sfxcalls().clear();
  // Frame 43 of 543 with the switch: effect 81 at volume 50.
  ASSERT_EQ(rununtilnot(p, 543), 539);
  bool heard = false;
  for (const std::string& s : sfxcalls()) heard = heard || s.rfind("AUDSFXPlayAux 81 50", 0) == 0;
  EXPECT_TRUE(heard);
  EXPECT_TRUE(headstate(p)->flags & kAnimLoop);
}

TEST_F(ActionsTest, BoxIdleDrawnFromSeven) {
  GameObject& p = player(2);
  place(p, 0, 0, 0);
  const int32_t expected[7] = {541, 542, 544, 543, 567, 568, 566};
  for (int32_t r = 0; r < 7; ++r) {
    ACTSitInBox(&p);
    // The draw happens at the end of 515: seed just before it.
    for (int i = 0; i < 200 && !(headstate(p)->flags & kAnimFinished) && headstate(p)->frame < 17; ++i)
      tick(&animchaincells[2]);
    matchstate.randomstate = seedfor(7, r);
    EXPECT_EQ(rununtilnot(p, 515), expected[r]) << r;
  }
}

TEST_F(ActionsTest, BenchSitClearsBusyOnItsHeldLastFrame) {
  GameObject& p = player(2);
  place(p, 0, 0, 0);
  matchstate.playflags |= kPlayStopped;
  ACTSitOnBench(&p);
  EXPECT_EQ(head(p), 514);
  EXPECT_TRUE(p.flags1 & kObjBusy);
  EXPECT_EQ(animfx::v(GOMotion(p)->rootscale), 1.0f);
  for (int i = 0; i < 40; ++i) tick(&animchaincells[2]);
  EXPECT_EQ(head(p), 514);  // held on its last frame
  EXPECT_FALSE(p.flags1 & kObjBusy);
  EXPECT_TRUE(p.flags1 & kObjOffIce);
}

TEST_F(ActionsTest, StepOntoIceClearsOffIceAtTheEnd) {
  GameObject& p = player(2);
  place(p, 0, 0, 0);
  p.flags1 |= kObjOffIce;
  p.flags3 |= kObjSeated;
  ACTStepOntoIce(&p);
  EXPECT_EQ(head(p), 513);
  EXPECT_FALSE(p.flags3 & kObjSeated);
  EXPECT_TRUE(p.flags1 & kObjOffIce);
  EXPECT_NE(rununtilnot(p, 513), 513);
  EXPECT_FALSE(p.flags1 & kObjOffIce);
}

// ---- draws ---------------------------------------------------------------------------------

TEST_F(ActionsTest, DrawAnimationsByIndex) {
  GameObject& p = player(4);
  place(p, 0, 0, 0);
  struct C {
    int which, i;
    int32_t id;
  };
  for (const C& c : {C{0, -1, 517}, C{0, 0, 518}, C{0, 1, 516}, C{0, 2, 545}, C{1, -1, 545}, C{1, 0, 546},
                     C{1, 1, 546}}) {
    PAStop(&p);
    if (c.which == 0) ACTFaceoffDrawA(&p, c.i);
    else ACTFaceoffDrawB(&p, c.i);
    EXPECT_EQ(head(p), c.id) << c.which << " " << c.i;
    EXPECT_TRUE(p.flags1 & kObjBusy);
  }
  // An index outside the list starts nothing.
  PAResetStand(&p);
  const int32_t before = head(p);
  ACTFaceoffDrawA(&p, 3);
  ACTFaceoffDrawB(&p, 2);
  EXPECT_EQ(head(p), before);
}

TEST_F(ActionsTest, DrawEndsInSkatingNearThePuck) {
  GameObject& p = player(4);
  place(p, 0, 0, 0);
  ACTFaceoffDrawA(&p, 0);
  sfxcalls().clear();
  EXPECT_EQ(rununtilnot(p, 518), 4);
  EXPECT_FALSE(p.flags1 & kObjBusy);
  EXPECT_TRUE(GOSteering(p)->flags29 & kSteerNearPuck);
  // Stick on the ice (2 or 3) at bit 0, on the puck (0 or 1) at bit 1.
  ASSERT_GE(sfxcalls().size(), 2u);
  EXPECT_TRUE(sfxcalls()[0].rfind("AUDSFXPlayAux 2 ", 0) == 0 || sfxcalls()[0].rfind("AUDSFXPlayAux 3 ", 0) == 0);
  EXPECT_TRUE(sfxcalls()[1].rfind("AUDSFXPlayAux 0 ", 0) == 0 || sfxcalls()[1].rfind("AUDSFXPlayAux 1 ", 0) == 0);
}

// ---- layers --------------------------------------------------------------------------------

struct LookCase {
  const char* name;
  int32_t look;
  bool mirrored, off;
  int32_t id;
};

class LookTest : public ActionsTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LookTest, WantedLayer) {
  const LookCase c = GetParam();
  GameObject& p = player(2);
  p.ratings[14] = c.mirrored ? 1 : 0;
  GOSteering(p)->lookoffset = static_cast<int16_t>(c.look);
  GOMotion(p)->flags3 = c.off ? kMotion3LayersOff : 0;
  EXPECT_EQ(ACTWantedLook(&p), c.id);
}

INSTANTIATE_TEST_SUITE_P(Table, LookTest,
                         ::testing::Values(LookCase{"Small", 1819, false, false, 0},
                                           LookCase{"SmallLeft", -1819, false, false, 0},
                                           LookCase{"Right", 1820, false, false, 571},
                                           LookCase{"Left", -1820, false, false, 570},
                                           LookCase{"RightMirrored", 1820, true, false, 570},
                                           LookCase{"LeftMirrored", -1820, true, false, 571},
                                           LookCase{"LayersOff", 9000, false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, LookLayerFrameAndWeight) {
  GameObject& p = player(2);
  place(p, 0, 0, 0);
  GOSteering(p)->lookoffset = 6000;
  ACTUpdateLayers(&p);
  EXPECT_EQ(animfx::v(GOMotion(p)->lookanim), 571);
  auto chain = animfx::PlayerTest::chain(animchaincells[2]);
  ASSERT_EQ(chain.size(), 2u);
  ANIMSTAT* layer = chain[1];
  EXPECT_EQ(layer->animid, 571);
  EXPECT_EQ(animfx::v(layer->frame), 0);
  tick(&animchaincells[2]);
  EXPECT_NEAR(animfx::v(layer->weight), 6000 * 7.847445e-05f, 1e-4f);
  // Beyond 70 degrees: frame 1, the weight left as it was.
  GOSteering(p)->lookoffset = 13000;
  tick(&animchaincells[2]);
  EXPECT_EQ(animfx::v(layer->frame), 1);
  EXPECT_NEAR(animfx::v(layer->weight), 6000 * 7.847445e-05f, 1e-4f);
  // Another side: this layer ends and the other starts.
  GOSteering(p)->lookoffset = -3000;
  tick(&animchaincells[2]);
  EXPECT_EQ(animfx::v(GOMotion(p)->lookanim), 570);
  // Looking ahead again: the layer ends and none is remembered.
  GOSteering(p)->lookoffset = 0;
  tick(&animchaincells[2], 3);
  EXPECT_EQ(animfx::v(GOMotion(p)->lookanim), 0);
}

TEST_F(ActionsTest, ReachLayerOnlyWhileActiveAndUnclamped) {
  GameObject& p = player(2);
  place(p, 0, 0, 0);
  MotionRecord& m = *GOMotion(p);
  m.reachangle = 12000;
  ACTUpdateLayers(&p);
  EXPECT_EQ(animfx::v(m.reachanim), 0);
  m.flags1 |= kMotion1ReachActive;
  ACTUpdateLayers(&p);
  EXPECT_EQ(animfx::v(m.reachanim), 573);
  auto chain = animfx::PlayerTest::chain(animchaincells[2]);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(animfx::v(chain[1]->frame), 2);
  tick(&animchaincells[2]);
  EXPECT_NEAR(animfx::v(chain[1]->weight), 12000 * 1.8311664e-04f, 1e-4f);  // above 1.0
  EXPECT_GT(animfx::v(chain[1]->weight), 1.0f);
  m.reachangle = -6000;
  tick(&animchaincells[2]);
  EXPECT_EQ(animfx::v(m.reachanim), 572);
  EXPECT_EQ(ACTWantedReach(&p), 572);
  m.reachangle = -1819;
  EXPECT_EQ(ACTWantedReach(&p), 0);
}

// ---- idles -------------------------------------------------------------------------------

TEST_F(ActionsTest, IdleStanceFidgetsThreeInThreeHundred) {
  GameObject& p = player(2);
  place(p, 0, 0, 0);
  const int32_t fidgets[3] = {567, 568, 566};
  for (int32_t r = 0; r < 4; ++r) {
    PAResetStand(&p);
    // The handler runs once as the stance starts, then on every frame.
    matchstate.randomstate = seedfor(300, r);
    PAPlayAnim(&p, 539, kAnimLoop | kAnimCallEveryFrame, 1.0f, 0, 0, 1);
    EXPECT_EQ(head(p), r < 3 ? fidgets[r] : 539) << r;
  }
}

TEST_F(ActionsTest, StoppageIdleRules) {
  GameObject& p = player(2);
  place(p, 0, 0, 0);
  MotionRecord& m = *GOMotion(p);
  // Dejected and not settled: the dejected idles.
  m.flags1 = kMotion1Dejected;
  matchstate.randomstate = seedfor(4, 1);
  ACTStartStoppageIdle(&p);
  EXPECT_EQ(head(p), 2582);
  // Busy now: nothing.
  ACTStartStoppageIdle(&p);
  EXPECT_EQ(head(p), 2582);
  // Settled: among the first three whatever the speed.
  p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjBusy);
  m.flags1 = kMotion1Dejected | kMotion1Settled;
  p.speed = 20.0f;
  matchstate.randomstate = seedfor(3, 2);
  ACTStartStoppageIdle(&p);
  EXPECT_EQ(head(p), 569);
  // Not settled and fast: the fourth may come.
  p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjBusy);
  m.flags1 = 0;
  matchstate.randomstate = seedfor(4, 3);
  ACTStartStoppageIdle(&p);
  EXPECT_EQ(head(p), 555);
  EXPECT_TRUE(m.flags1 & kMotion1IgnorePuck);
  // The carrier drops the puck for 60 ticks.
  p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjBusy);
  gameobjects[kPuck].carrier = 2;
  ACTStartStoppageIdle(&p);
  EXPECT_EQ(animfx::v(gameobjects[kPuck].carrier), -1);
  EXPECT_EQ(animfx::v(p.countdown), 60);
  // A model drawn without its full body gets none.
  p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjBusy);
  PAResetStand(&p);
  const int32_t before = head(p);
  models[2].fullbody = 0;
  ACTStartStoppageIdle(&p);
  EXPECT_EQ(head(p), before);
}

// ---- the referee's hop ---------------------------------------------------------------------

TEST_F(ActionsTest, RefereeHopsOnlyForALooseLowPuckArrivingIn3To15Ticks) {
  GameObject& r = gameobjects[kReferee];
  place(r, 0, 0, 0);
  GameObject& puck = gameobjects[kPuck];
  auto shoot = [&](float z, float vz) {
    PAResetStand(&r);
    r.flags1 = static_cast<uint8_t>(r.flags1 & ~kObjBusy);
    puck.x = 0;
    puck.y = 0;
    puck.z = z;
    puck.vx = puck.vy = 0;
    puck.vz = vz;
    puck.carrier = -1;
  };
  shoot(-1000, 100);  // t = 10
  EXPECT_EQ(ACTDodgePuck(&r), 1);
  EXPECT_EQ(head(r), 554);
  shoot(-250, 100);  // t = 2.5
  EXPECT_EQ(ACTDodgePuck(&r), 0);
  shoot(-1600, 100);  // t = 16
  EXPECT_EQ(ACTDodgePuck(&r), 0);
  shoot(-1000, 100);
  puck.carrier = 3;
  EXPECT_EQ(ACTDodgePuck(&r), 0);
  shoot(-1000, 100);
  puck.y = 25;
  EXPECT_EQ(ACTDodgePuck(&r), 0);
  shoot(-1000, 100);
  puck.x = 80;  // misses by more than his radius
  EXPECT_EQ(ACTDodgePuck(&r), 0);
}

}  // namespace

namespace {

TEST(ActionHandlers, TableSlots) {
  struct C {
    int32_t cls;
    AnimCallback handler;
  };
  for (const C& c : {C{6, ACTPassCallback}, C{7, ACTSlapShotCallback}, C{8, ACTPuckCarryCallback},
                     C{9, ACTWristShotCallback}, C{10, ACTStepOnIceCallback}, C{11, ACTBenchSitCallback},
                     C{12, ACTFaceoffCallback}, C{13, ACTInterferenceCallback}, C{14, ACTPlainCallback},
                     C{15, ACTCelebrateCallback}, C{16, ACTGrimaceCallback}, C{17, ACTLookLayerCallback},
                     C{18, ACTReachLayerCallback}, C{26, ACTIdleCallback}, C{32, ACTPuckPickupCallback},
                     C{53, ACTCheerCallback}}) {
    EXPECT_EQ(ANCallbackOfClass(c.cls), c.handler) << c.cls;
    EXPECT_EQ(ANClassOfCallback(c.handler), c.cls);
  }
}

}  // namespace
