// Falls: thuds, the get-up choice, the injured player who stays down, the
// fall over the boards (thud or broken glass), the re-entry and the early
// end of a get-up.
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/actions.h"
#include "ai/animcallbacks.h"
#include "ai/falls.h"
#include "ai/skating.h"
#include "arena/arena_testseam.h"
#include "cmn/timer.h"
#include "match/random.h"
#include "fixtures/random_seed.h"
#include "movement_fixture.h"
#include "sound/audio_testseam.h"

namespace {

using animfx::MovementTest;

using testutil::seedfor;

// The search with rfind at position 0 matches the start of an entry alone, so text further along a
// call does not count. Callers end the prefix with a space where a number closes it, so that 24
// does not also match 240.
int countprefix(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

// Tests that call a fall handler directly build its argument with state(), then read the outcome
// from the player's own animation chain, motion record or the call logs.
class FallsTest : public MovementTest {
 protected:
  // A hand-made state of the player's fall at a frame with event bits.
  ANIMSTAT state(GameObject& o, int32_t id, uint16_t events, bool done = false) {
    // Zeroed first, so the frame and other fields not set here are 0. This state is a local copy
    // outside the player's chain: a handler's new animation shows in head(p), not in s, and the
    // same state can be passed again for a second ending.
    ANIMSTAT s{};
    s.object = &o;
    s.animid = id;
    s.descriptor = ANDescriptor(id);
    s.eventword = events;
    s.flags = done ? kAnimFinished : 0;
    return s;
  }
};

// The slot decides which handler runs for an animation class, so a shifted table entry would send,
// say, the end of a get-up to the trip handler.
TEST(FallHandlers, TableSlots) {
  struct C {
    int32_t cls;
    AnimCallback handler;
  };
  for (const C& c : {C{19, FALLDownCallback}, C{20, FALLTripCallback}, C{21, FALLPairCallback},
                     C{22, FALLGetUpCallback}, C{23, FALLLieCallback}, C{24, FALLBoardsCallback},
                     C{25, FALLOverBoardsCallback}, C{33, FALLStayDownCallback}})
    EXPECT_EQ(ANCallbackOfClass(c.cls), c.handler) << c.cls;
}

// Bit 0x01 plays effect 29 or 30 and bit 0x02 plays 26. The skip flag swallows one thud and is
// cleared by it, so three calls leave two sounds in the log.
TEST_F(FallsTest, ThudUnlessSkipped) {
  GameObject& p = gameobjects[2];
  place(p, 0, 0, 0);
  sfxcalls().clear();
  FALLThud(0x01, &p);
  FALLThud(0x02, &p);
  GOMotion(p)->flags2 |= kMotion2SkipThud;
  FALLThud(0x01, &p);
  EXPECT_FALSE(GOMotion(p)->flags2 & kMotion2SkipThud);
  ASSERT_EQ(sfxcalls().size(), 2u);
  // Both effects are accepted because no random seed is set here.
  EXPECT_TRUE(sfxcalls()[0].rfind("AUDSFXPlayAux 29 ", 0) == 0 || sfxcalls()[0].rfind("AUDSFXPlayAux 30 ", 0) == 0);
  EXPECT_EQ(sfxcalls()[1].rfind("AUDSFXPlayAux 26 ", 0), 0u);
}

// Angles are 16-bit, 65536 to the full turn, so 8191 is just under 45 degrees. Up to there 781
// plays on either side. At 9000 the side matters: 782 for positive and 783 for negative, swapped
// when the player is mirrored.
TEST_F(FallsTest, GetUpByMoveAngle) {
  GameObject& p = gameobjects[2];
  place(p, 0, 0, 0);
  struct C {
    int16_t angle;
    bool mirrored;
    int32_t id;
  };
  for (const C& c : {C{0, false, 781}, C{8191, false, 781}, C{-8191, true, 781}, C{-9000, false, 783},
                     C{9000, false, 782}, C{9000, true, 783}, C{-9000, true, 782}}) {
    // A non-zero ratings[14] is what swaps the two sideways get-ups.
    p.ratings[14] = c.mirrored ? 1 : 0;
    GOMotion(p)->headingerror = c.angle;
    FALLGetUp(&p);
    EXPECT_EQ(head(p), c.id) << c.angle << " " << c.mirrored;
    EXPECT_TRUE(p.flags1 & kObjBusy);
    EXPECT_TRUE(GOMotion(p)->flags1 & kMotion1IgnorePuck);
  }
  // The last case left him at -9000 and mirrored, which gives 782 in running play. The stoppage
  // overrides the angle and gives 784.
  matchstate.playflags |= kPlayStopped;
  FALLGetUp(&p);
  EXPECT_EQ(head(p), 784);
}

// The end of the fall (770) leads an injured player to 799, and the end of that to 796, which
// loops so that he stays down.
TEST_F(FallsTest, InjuredPlayerStaysDown) {
  GameObject& p = gameobjects[2];
  place(p, 0, 0, 0);
  teamingame[0].rosterstate[p.rosterslot] = kRosterInjured;
  ANIMSTAT s = state(p, 770, 0, true);
  FALLDownCallback(&s);
  EXPECT_EQ(head(p), 799);
  ANIMSTAT lie = state(p, 799, 0, true);
  FALLLieCallback(&lie);
  EXPECT_EQ(head(p), 796);
  EXPECT_TRUE(ANState(animchaincells[2])->flags & kAnimLoop);
  // The roster state is read when the handler runs. The same finished 799 that led to 796 now
  // leads to 785.
  teamingame[0].rosterstate[p.rosterslot] = kRosterOnIce;
  FALLLieCallback(&lie);
  EXPECT_EQ(head(p), 785);
}

// Event 0x04 stops the turn while the animation is still running. The next animation is chosen
// when the finished flag is set: 798 in running play, and a random choice of 797 or 799 once play
// is stopped.
TEST_F(FallsTest, DownThenGetUpOrLie) {
  GameObject& p = gameobjects[2];
  place(p, 0, 0, 0);
  ANIMSTAT s = state(p, 770, 0x04);
  GOMotion(p)->turnpertick = 300;
  FALLDownCallback(&s);
  EXPECT_EQ(animfx::v(GOMotion(p)->turnpertick), 0);
  s.flags = kAnimFinished;
  FALLDownCallback(&s);
  EXPECT_EQ(head(p), 798);
  matchstate.playflags |= kPlayStopped;
  for (int32_t r = 0; r < 2; ++r) {
    // Seeding before each call fixes the two-way draw, so both outcomes are reached: r = 0 gives
    // 797 and r = 1 gives 799.
    matchstate.randomstate = seedfor(2, r);
    FALLDownCallback(&s);
    EXPECT_EQ(head(p), r ? 799 : 797);
  }
}

// A player thrown against the glass shakes it from the present tick (a
// shake started at tick 0 would have died away before its first frame).
TEST_F(FallsTest, BoardsCrashShakesTheGlassFromThisTick) {
  GameObject& p = gameobjects[2];
  place(p, 2000, 2500, 0);
  // The tick counter is global. It is put back straight after the handler and before the first
  // ASSERT, which would leave the test early and pass 7321 on to later tests.
  const int32_t kept = timerticks.load();
  timerticks.store(7321);
  arenacalls().clear();
  ANIMSTAT s = state(p, 787, 0x04);
  FALLBoardsCallback(&s);
  timerticks.store(kept);
  // This has to be an ASSERT: with no such entry the search below would return end(), which must
  // not be dereferenced.
  ASSERT_EQ(countprefix(arenacalls(), "ARENAGlassImpact "), 1);
  const auto it = std::find_if(arenacalls().begin(), arenacalls().end(),
                               [](const std::string& c) { return c.rfind("ARENAGlassImpact ", 0) == 0; });
  // The player's x and z, 2000 and 2500, and the stored tick 7321 must all reach the call.
  EXPECT_EQ(*it, "ARENAGlassImpact 2000 0 2500 25 7321");
}

// A true glass expects the broken pane, a false one the plain thud.
struct OverCase {
  const char* name;
  float x, z;
  bool glass;
};

class OverBoardsTest : public FallsTest, public ::testing::WithParamInterface<OverCase> {};

// The two outcomes exclude each other. Broken glass means effect 39, a glass hit in the arena log
// and a queued whistle of type 3; otherwise one thud is heard and neither of the others happens.
TEST_P(OverBoardsTest, ThudOrBrokenGlass) {
  const OverCase c = GetParam();
  GameObject& p = gameobjects[2];
  place(p, c.x, c.z, 0);
  sfxcalls().clear();
  arenacalls().clear();
  ANIMSTAT s = state(p, 791, 0x04);
  FALLOverBoardsCallback(&s);
  EXPECT_EQ(countprefix(sfxcalls(), "AUDSFXPlayAux 39 "), c.glass ? 1 : 0);
  // The thud may be 24 or 25, so the two counts are added and must come to one.
  EXPECT_EQ(countprefix(sfxcalls(), "AUDSFXPlayAux 24 ") + countprefix(sfxcalls(), "AUDSFXPlayAux 25 "),
            c.glass ? 0 : 1);
  EXPECT_EQ(countprefix(arenacalls(), "ARENAGlassHit"), c.glass ? 1 : 0);
  bool whistled = false;
  for (const WhistleEntry& w : matchstate.whistlequeue) whistled = whistled || w.type == 3;
  EXPECT_EQ(whistled, c.glass);
}

// The cases pin the edges of the thud area: x up to 0 with z from -1411 to 1411. One unit more, z
// = 1412 or x = 1, already breaks glass. The names become part of the test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Places, OverBoardsTest,
                         ::testing::Values(OverCase{"BenchWall", -2100, 0, false},
                                           OverCase{"BenchWallEdge", 0, 1411, false},
                                           OverCase{"BenchWallEdgeBelow", -2100, -1411, false},
                                           OverCase{"BenchEnd", -2100, 1412, true},
                                           OverCase{"FarSide", 2100, 0, true},
                                           OverCase{"FarSideJustOver", 1, 0, true},
                                           OverCase{"EndGlass", -500, 4900, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// x and z are where the animation ends; rx, rz and facing are what the handler must leave.
struct ReentryCase {
  const char* name;
  float x, z;
  float rx, rz;
  uint16_t facing;
};

class ReentryTest : public FallsTest, public ::testing::WithParamInterface<ReentryCase> {};

// At the end of 810 a player outside the rink is brought back to its edge and turned to face
// inward, then 513 starts at frame 10 instead of its beginning.
TEST_P(ReentryTest, BackOnTheIceFromFrameTen) {
  const ReentryCase c = GetParam();
  GameObject& p = gameobjects[2];
  // None of the four sides sets a facing of 0x1234, so finding it afterwards proves that the
  // Inside case was not turned.
  place(p, c.x, c.z, 0x1234);
  ANIMSTAT s = state(p, 810, 0, true);
  FALLOverBoardsCallback(&s);
  EXPECT_EQ(animfx::v(p.x), c.rx);
  EXPECT_EQ(animfx::v(p.z), c.rz);
  EXPECT_EQ(static_cast<uint16_t>(animfx::v(p.facing)), c.facing);
  EXPECT_EQ(head(p), 513);
  EXPECT_EQ(animfx::v(ANState(animchaincells[2])->frame), 10);
}

// The coordinate that is out is pulled in to 2184 for x or 4944 for z, and the other one stays
// 100. Facing 0 looks along +z and 0x4000 along +x, hence 0x4000 for a player coming in from
// -2300.
INSTANTIATE_TEST_SUITE_P(Sides, ReentryTest,
                         ::testing::Values(ReentryCase{"BenchSide", -2300, 100, -2184, 100, 0x4000},
                                           ReentryCase{"FarSide", 2300, 100, 2184, 100, 0xC000},
                                           ReentryCase{"MinusEnd", 100, -5000, 100, -4944, 0},
                                           ReentryCase{"PlusEnd", 100, 5000, 100, 4944, 0x8000},
                                           ReentryCase{"Inside", 100, 100, 100, 100, 0x1234}),
                         [](const auto& info) { return std::string(info.param.name); });

// The link is stored on both players, each holding the other's index. When the animation of one
// ends, both links must go and the partner must lose his busy flag, or he would stay held by a
// pair that no longer exists.
TEST_F(FallsTest, PairReleasesALinkedPartner) {
  GameObject& a = gameobjects[2];
  GameObject& b = gameobjects[8];
  place(a, 0, 0, 0);
  place(b, 100, 0, 0);
  GOMotion(a)->flags2 |= kMotion2PairLink;
  GOMotion(a)->grapplepartner = 8;
  GOMotion(b)->flags2 |= kMotion2PairLink;
  GOMotion(b)->grapplepartner = 2;
  a.flags1 |= kObjBusy;
  b.flags1 |= kObjBusy;
  ANIMSTAT s = state(a, 800, 0, true);
  FALLPairCallback(&s);
  EXPECT_FALSE(GOMotion(a)->flags2 & kMotion2PairLink);
  EXPECT_FALSE(GOMotion(b)->flags2 & kMotion2PairLink);
  EXPECT_FALSE(b.flags1 & kObjBusy);
  // A partner index out of range from a stored record is ignored.
  GOMotion(a)->flags2 |= kMotion2PairLink;
  // The stored index has to be checked before it is used to reach into gameobjects. The direct
  // calls below try 200, -1 and the player's own index 2, and he must not move.
  GOMotion(a)->grapplepartner = 200;
  FALLPairCallback(&s);
  FALLDragPartner(&a, 200);
  FALLDragPartner(&a, -1);
  FALLDragPartner(&a, 2);
  EXPECT_EQ(animfx::v(a.x), 0.0f);
}

// One call turns the player by 910 at most: 65536 x 5 / 360 = 910.2, cut to a whole number. His
// speed must become positive but stay within half the AI speed scale.
TEST_F(FallsTest, DragTowardThePartnerAtMostFiveDegrees) {
  GameObject& a = gameobjects[2];
  GameObject& b = gameobjects[8];
  place(a, 0, 0, 0);
  place(b, 0, 600, 0x4000);
  FALLDragPartner(&a, 8);
  EXPECT_EQ(animfx::v(a.facing), 910);
  EXPECT_GT(animfx::v(a.speed), 0.0f);
  EXPECT_LE(animfx::v(a.speed), AISpeedScale() * 0.5f);
}

}  // namespace
