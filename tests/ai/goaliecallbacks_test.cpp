// The goalie's handlers on the generated banks: what each starts when its
// animation ends, the effects of its events, the puck covered, held and
// dropped, and the quick recoveries while a shot threatens.
#include <cstring>
#include <string>
#include <vector>

#include "ai/animcallbacks.h"
#include "ai/goaliemove.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "match/puckphysics.h"
#include "movement_fixture.h"
#include "sound/audio_testseam.h"

namespace animfx {
namespace {

// Each pair ties a class number to its handler. Classes 47 to 50 are not in the list, so this test
// says nothing about them. EXPECT goes on after a mismatch, so one run reports every wrong class
// by its number.
TEST(GoalieHandlers, FillTheirCallbackClasses) {
  const std::vector<std::pair<int32_t, AnimCallback>> want = {
      {34, GKShuffleCallback},     {35, GKPlainCallback},       {36, GKPuckCallback},
      {37, GKSmotherCallback},     {38, GKStandCallback},       {39, GKHoldCallback},
      {40, GKDiveCallback},        {41, GKSaveRecoverCallback}, {42, GKButterflyCallback},
      {43, GKRecoverCallback},     {44, GKActionCallback},      {45, GKButterflyRecoverCallback},
      {46, GKGetUpCallback},       {51, GKSaveCallback}};
  for (const auto& [c, f] : want) EXPECT_EQ(ANCallbackOfClass(c), f) << c;
}

// The goalie of the -z end in his crease, play live, the puck loose far out.
class GoalieHandler : public MovementTest {
 protected:
  // The goalie is object 0, so objmotion[0], objsteering[0] and a puck carrier of 0 in the tests
  // below all mean him.
  GameObject& g = gameobjects[0];
  void SetUp() override {
    // The base set-up runs first, so that the lines after it override what it leaves behind.
    MovementTest::SetUp();
    g.flags1 |= kObjDefendsMinusZ;
    place(g, 0.0f, -4200.0f, 0);
    PAPlayAnim(&g, 1294, kAnimLoop, 1.0f, 0, 0, 1);
    GameObject& puck = gameobjects[kPuck];
    // The carrier is an object index, so -1 means loose. Zero would put the puck in this goalie's
    // hands.
    puck.carrier = -1;
    puck.x = 0.0f;
    puck.y = 0.0f;
    puck.z = -2000.0f;
    puck.vx = puck.vy = puck.vz = 0.0f;
    // No flags means live play. Tests of dead play set kPlayStopped themselves.
    matchstate.playflags = 0;
    std::memset(matchstate.goaliestate, 0, sizeof matchstate.goaliestate);
    // Cleared last, so that a sound made while setting up cannot shift the indices the sound tests
    // read.
    sfxcalls().clear();
  }
  // Starts id at once and returns its state.
  ANIMSTAT* play(int32_t id, int busy = 1) {
    // Busy defaults to 1, so a test that finds him free after the end shows that the handler
    // released him. Pass 0 for stances and holds that leave him free.
    PAPlayAnim(&g, id, 0, 1.0f, 0, busy, 1);
    ANIMSTAT* s = movement::headof(&g);
    EXPECT_NE(s, nullptr);
    // EXPECT_NE records a null state but does not stop the function, so the id is read through a
    // null test and -1 is compared instead.
    EXPECT_EQ(s ? s->animid : -1, id);
    return s;
  }
  // The handler of the animation's class, called as at its end.
  void end(ANIMSTAT* s) {
    // The finish is faked: the flag is set by hand and no time passes. The event word is zeroed so
    // that the handler sees an end and no events with it.
    s->flags |= kAnimFinished;
    s->eventword = 0;
    s->callback(s);
  }
  void event(ANIMSTAT* s, uint16_t bits) {
    // The bits replace the old event word and the finished flag is left alone. Passing 0 is
    // therefore a plain call in the middle of an animation, which the hold and quick-recovery
    // tests use.
    s->eventword = bits;
    s->callback(s);
  }
};

// The return value is the id that was started, or 0 when the smother is refused. The plain stance
// 1294 leads to 1549 and the butterfly 2064 to 2060.
TEST_F(GoalieHandler, SmotherStartsFromTheStanceOrTheButterfly) {
  EXPECT_EQ(GKStartSmother(&g), 1549);
  EXPECT_TRUE(movement::busy(&g));
  EXPECT_EQ(movement::headid(&g), 1549);
  EXPECT_EQ(GKStartSmother(&g), 0);  // busy with it, and it is a smother
  play(2064, 0);
  EXPECT_EQ(GKStartSmother(&g), 2060);
}

TEST_F(GoalieHandler, NoSmotherWhileDownOrHolding) {
  // This is the same free stance from which the test above gets 1549, so the down flag alone
  // explains the refusal.
  objsteering[0].flags33 |= kSteerDown;
  EXPECT_EQ(GKStartSmother(&g), 0);
  // The flag is cleared again so that the second refusal can only come from holding the puck.
  objsteering[0].flags33 = 0;
  gameobjects[kPuck].carrier = 0;  // holding it
  play(1560, 0);
  EXPECT_EQ(GKStartSmother(&g), 0);
  EXPECT_EQ(movement::headid(&g), 1560);
}

TEST_F(GoalieHandler, ReleasingTheHoldGetsHimUp) {
  // The puck is still loose here, so there is no hold to release and 0 comes back. After that the
  // hold he is in decides the get-up: 1560 leads to 1550, and 2066 to 2061.
  EXPECT_EQ(GKReleaseHold(&g), 0);
  gameobjects[kPuck].carrier = 0;  // holding it
  play(1560, 0);
  EXPECT_EQ(GKReleaseHold(&g), 1550);
  EXPECT_TRUE(movement::busy(&g));
  play(2066, 0);
  EXPECT_EQ(GKReleaseHold(&g), 2061);
}

TEST_F(GoalieHandler, ACoveringGoalieTakesPossession) {
  // The puck lies 40 across and 50 ahead, about 64 from him, and that is near enough to cover. The
  // 200 by 200 of the next test, about 283 away, is not.
  gameobjects[kPuck].x = 40.0f;
  gameobjects[kPuck].z = -4150.0f;
  ANIMSTAT* s = play(1549);
  // Covering happens when the smother ends: one handler call gives him the puck, sets the holding
  // flag and starts the busy hold 1560.
  end(s);
  EXPECT_EQ(gameobjects[kPuck].carrier, 0);
  EXPECT_NE(objmotion[0].flags2 & kMotion2HoldsPuck, 0);
  EXPECT_EQ(movement::headid(&g), 1560);
  EXPECT_TRUE(movement::busy(&g));
  // Held in live play the hold goes on.
  ANIMSTAT* hold = movement::headof(&g);
  // The hold is not finished and has no events, so this call only asks whether it should go on.
  // The head is still the same animation afterwards, so the pointer can be used again after the
  // whistle.
  event(hold, 0);
  EXPECT_EQ(movement::headid(&g), 1560);
  // The whistle: he gets up with it.
  matchstate.playflags = kPlayStopped;
  event(hold, 0);
  EXPECT_EQ(movement::headid(&g), 1550);
}

TEST_F(GoalieHandler, APuckOutOfReachIsNotCovered) {
  gameobjects[kPuck].x = 200.0f;
  gameobjects[kPuck].z = -4000.0f;
  // A miss does not skip a step. The end of the smother leaves the puck loose, and the get-up
  // comes on the next handler call, even though play is still live.
  end(play(1549));
  EXPECT_EQ(gameobjects[kPuck].carrier, -1);
  EXPECT_EQ(objmotion[0].flags2 & kMotion2HoldsPuck, 0);
  // The hold finds nothing to hold and he gets up.
  event(movement::headof(&g), 0);
  EXPECT_EQ(movement::headid(&g), 1550);
}

// The butterfly has its own set of ids: 2060 covers, 2066 holds and 2061 gets up, where the
// standing goalie uses 1549, 1560 and 1550.
TEST_F(GoalieHandler, TheButterflySmotherHoldsIn2066) {
  gameobjects[kPuck].x = 0.0f;
  gameobjects[kPuck].z = -4150.0f;
  end(play(2060));
  EXPECT_EQ(movement::headid(&g), 2066);
  matchstate.playflags = kPlayStopped;
  event(movement::headof(&g), 0);
  EXPECT_EQ(movement::headid(&g), 2061);
}

// One row says which animation follows when 'from' ends. In these rows exactly one of busy and
// loops is true: a stance loops and leaves him free, while a recovery plays once and keeps him
// busy.
struct EndCase {
  const char* name;
  int32_t from, to;
  bool busy, loops;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class GoalieSaveEnd : public GoalieHandler, public ::testing::WithParamInterface<EndCase> {};

TEST_P(GoalieSaveEnd, StartsTheNextAnimation) {
  const EndCase& c = GetParam();
  end(play(c.from));
  const ANIMSTAT* s = movement::headof(&g);
  // ASSERT stops the test here, because the lines below read through the pointer.
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->animid, c.to);
  EXPECT_EQ(movement::busy(&g), c.busy);
  EXPECT_EQ((s->flags & kAnimLoop) != 0, c.loops);
}

// The puck lies still at -2000 in these rows, so no shot threatens and the plain recoveries are
// expected. That is why 1828 leads to 2307 here and to 1834 in the shot test below.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieSaveEnd,
    ::testing::Values(EndCase{"SaveStanceLeft", 1795, 1807, false, true},
                      EndCase{"SaveStanceRight", 1798, 1808, false, true},
                      EndCase{"ButterflyDown", 2058, 2064, false, true},
                      EndCase{"StepDownToDead", 2578, 1291, false, true},
                      EndCase{"PlayThePuck", 2588, 2314, false, true},
                      EndCase{"ToReady", 2587, 1295, false, true},
                      EndCase{"PostLeft", 1289, 1292, false, true},
                      EndCase{"KickSaveGetsUp", 1801, 2307, true, false},
                      EndCase{"KickSaveOtherSide", 2055, 2306, true, false},
                      EndCase{"SmotherInTheButterfly", 2057, 2308, true, false},
                      EndCase{"AnyOtherToTheCrease", 1793, 1294, false, true},
                      // The save-recover class (41).
                      EndCase{"RecoveryGetsUp", 1828, 2307, true, false},
                      EndCase{"RecoveryOtherSide", 1829, 2306, true, false},
                      EndCase{"RecoveryStraight", 1830, 2308, true, false},
                      // The plain recover class (43) and the action class (44).
                      EndCase{"ButterflyRecoverRises", 2068, 2311, true, false},
                      EndCase{"ActionChain", 2315, 2312, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoalieHandler, AShotOnTheWayMakesTheRecoveryQuick) {
  // The puck 300 out, coming at 30 a tick: 10 ticks to his lateral line.
  GameObject& puck = gameobjects[kPuck];
  puck.z = -3900.0f;
  puck.vz = -30.0f;
  // The same 1828 ends in the get-up 2307 when the puck is still. The shot alone turns it into the
  // quick recovery 1834.
  end(play(1828));
  EXPECT_EQ(movement::headid(&g), 1834);
  // While the threat lasts the quick recovery runs; once it is gone the
  // get-up starts at once.
  ANIMSTAT* quick = movement::headof(&g);
  event(quick, 0);
  EXPECT_EQ(movement::headid(&g), 1834);
  // He defends the -z goal, so a positive vz carries the puck away from him and ends the threat.
  puck.vz = 5.0f;
  event(quick, 0);
  EXPECT_EQ(movement::headid(&g), 2307);
}

// Headings are 16-bit angles with 65536 to the full turn, so 8192 is 45 degrees. Negative values
// are to his left.
struct HeadingCase {
  const char* name;
  int16_t heading;
  bool mirrored;
  int32_t want;
};

class GoalieActionEnd : public GoalieHandler, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(GoalieActionEnd, TurnsByTheWantedHeading) {
  const HeadingCase& c = GetParam();
  objsteering[0].headingtarget = c.heading;
  // Entry 14 of the ratings is not a skill but the mirror flag: 1 makes his animations play
  // mirrored.
  g.ratings[14] = c.mirrored ? 1 : 0;
  end(play(2316));
  EXPECT_EQ(movement::headid(&g), c.want);
  EXPECT_TRUE(movement::busy(&g));
}

// Exactly 45 degrees still counts as ahead and gives 2311 on both sides. One unit more turns him:
// -8193 gives 2309 and 8193 gives 2310, and mirroring swaps those two.
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieActionEnd,
    ::testing::Values(HeadingCase{"Ahead", 8192, false, 2311}, HeadingCase{"AheadLeft", -8192, false, 2311},
                      HeadingCase{"Left", -8193, false, 2309}, HeadingCase{"Right", 8193, false, 2310},
                      HeadingCase{"LeftMirrored", -8193, true, 2310}, HeadingCase{"RightMirrored", 8193, true, 2309}),
    [](const auto& info) { return std::string(info.param.name); });

// In live play the end of 2316 picks a turn by heading. Stopped play comes before that choice and
// sends him down with 2058, whose own end leads to the loop 2064.
TEST_F(GoalieHandler, ActionsEndInTheButterflyWhenPlayIsDead) {
  matchstate.playflags = kPlayStopped;
  end(play(2316));
  EXPECT_EQ(movement::headid(&g), 2058);
}

TEST_F(GoalieHandler, AHighShotOnTheWayEndsAnActionInTheButterfly) {
  GameObject& puck = gameobjects[kPuck];
  puck.z = -3900.0f;
  puck.vz = -30.0f;
  // Play is live, so only the coming puck can bring 2058 here. It is on the path of the
  // quick-recovery test, 10 ticks out, but raised to 144.
  puck.y = 144.0f;
  end(play(2316));
  EXPECT_EQ(movement::headid(&g), 2058);
}

TEST_F(GoalieHandler, ACelebratingOpponentKeepsHimDown) {
  // Object 8 belongs to the other side. The index is set along with entry 0 so that code 24 is the
  // one in force.
  GameObject& scorer = gameobjects[8];
  scorer.objindex = 0;
  scorer.objcodes[0] = 24;
  end(play(2067));  // the butterfly down (class 42) goes on in 2064
  EXPECT_EQ(movement::headid(&g), 2064);
  end(play(2062));
  // Either id is a right answer, so the test accepts both. The id is streamed because a failed
  // EXPECT_TRUE would show only false.
  EXPECT_TRUE(movement::headid(&g) == 2068 || movement::headid(&g) == 2069) << movement::headid(&g);
}

TEST_F(GoalieHandler, GettingUpClearsBusyAndDown) {
  ANIMSTAT* s = play(2319);
  // Set after the animation has started, so that only the handler's end can be what clears it.
  objsteering[0].flags33 |= kSteerDown;
  end(s);
  EXPECT_FALSE(movement::busy(&g));
  EXPECT_EQ(objsteering[0].flags33 & kSteerDown, 0);
}

TEST_F(GoalieHandler, ShuffleSteps) {
  // Both step bits arrive in one call here and the expected list has a single entry for it. The
  // next two calls send the bits one at a time.
  event(play(1281, 0), 0x06);
  event(play(1285, 0), 0x02);
  event(movement::headof(&g), 0x04);
  // The entries are indexed below, so a wrong count has to stop the test. Finding the text at
  // position 0 with rfind is a starts-with check, which leaves the rest of the logged call open.
  ASSERT_EQ(sfxcalls().size(), 3u);
  EXPECT_EQ(sfxcalls()[0].rfind("AUDSFXPlayAux 32 100", 0), 0u) << sfxcalls()[0];
  EXPECT_EQ(sfxcalls()[1].rfind("AUDSFXPlayAux 44 100", 0), 0u) << sfxcalls()[1];
  EXPECT_EQ(sfxcalls()[2].rfind("AUDSFXPlayAux 32 100", 0), 0u) << sfxcalls()[2];
}

TEST_F(GoalieHandler, TheReactionDropsACarriedPuckAhead) {
  gameobjects[kPuck].carrier = 0;
  ANIMSTAT* s = play(2581, 0);
  event(s, 0x02);
  const GameObject& puck = gameobjects[kPuck];
  EXPECT_EQ(puck.carrier, -1);
  const float speed = puck.speed, vx = puck.vx, vz = puck.vz;
  EXPECT_GE(speed, 30.0f);
  EXPECT_LT(speed, 60.0f);
  EXPECT_GT(vz, 0.0f);  // within 45 degrees of his facing up the rink
  // A velocity lies within 45 degrees of straight ahead when its sideways part is no larger than
  // its forward part. The 0.01 allows for rounding.
  EXPECT_LE(std::abs(vx), vz + 0.01f);
  ASSERT_EQ(sfxcalls().size(), 1u);
  EXPECT_EQ(sfxcalls()[0].rfind("AUDSFXPlayAux 16 100", 0), 0u) << sfxcalls()[0];
  // The first event dropped the puck, so the same bit now finds none and makes the other sound, 32
  // instead of 16.
  event(s, 0x02);  // without the puck
  EXPECT_EQ(sfxcalls().back().rfind("AUDSFXPlayAux 32 100", 0), 0u) << sfxcalls().back();
}

TEST_F(GoalieHandler, AmbientsChainAndStop) {
  end(play(2562, 0));
  EXPECT_EQ(movement::headid(&g), 2561);
  // The holding flag is set by hand. The end of the ambient must clear it and must not start 2561
  // over again.
  objmotion[0].flags2 |= kMotion2HoldsPuck;
  end(movement::headof(&g));
  EXPECT_EQ(objmotion[0].flags2 & kMotion2HoldsPuck, 0);
  EXPECT_NE(movement::headid(&g), 2561);
}

}  // namespace
}  // namespace animfx
