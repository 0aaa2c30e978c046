// The puck's objectives through the tick, the referee and the flow: after
// a whistle the puck runs pfaceof, pfaceof2, the drop and pnorm within a
// bound; an overtime face-off with different scores ends the game; the
// drop countdown's range.
#include "ai/aiservices.h"
#include "ai/objectives.h"
#include "ai/possession.h"
#include "ai/rootmotion.h"
#include "match/gameflow.h"
#include "match/gameloop.h"
#include "match/random.h"
#include "match/rules.h"

#include "play_fixture.h"

#include <vector>

namespace {

// The puck's objectives in the order he held them, with repeats in a row stored once.
std::vector<int> puckobjectives;
// Appends just on a change, so a long stay in one objective is a single entry. The empty test must
// come first, since back() on an empty vector is undefined.
void notepuck() {
  const int p = AITopObjective(&gameobjects[kPuck]);
  if (puckobjectives.empty() || puckobjectives.back() != p) puckobjectives.push_back(p);
}

// The puck's handlers of 65-67 note his objective before and after they
// run: one held for less than a tick is recorded too.
template <int Code>
void recordedpuckhandler(GameObject* o) {
  const bool puck = o && o->index == kPuck;
  if (puck) notepuck();
  // Calls the handler from the table of defaults. Going through objectivetable would reach this
  // wrapper again and recurse without end.
  objectivetabledefaults[Code](o);
  if (puck) notepuck();
}

// Sets up a match by hand instead of calling PGPlayGame, so that a test can step it tick by tick
// and change state in between.
class PuckObjectives : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    PGBuildPlainGame(*block, 2, 3, kRulesAnthems, 4321);
    PGPrepareGame();
    rulesoptions = pggame->game.rules;
    ANInit(62, 768);
    ANSetClock(0);
    RMInit3DScene(nullptr);
    ANLLoadAll();
    matchparts.GFInitGame(0);
    matchparts.GFStartPresentation(0);
    puckobjectives.clear();
    // The wrappers go in after the match is set up and the list is emptied, so the record starts
    // with the first tick of the test.
    objectivetable[kObjPNorm] = recordedpuckhandler<kObjPNorm>;
    objectivetable[kObjPFaceof] = recordedpuckhandler<kObjPFaceof>;
    objectivetable[kObjPFaceof2] = recordedpuckhandler<kObjPFaceof2>;
  }
  static void tick() {
    // Runs the announcer's hold down by 4 a tick until it is negative: from 1000 that takes 251
    // ticks.
    if (evannouncehold >= 0) evannouncehold -= 4;
    GLTick();
    GFUpdate();
    notepuck();
  }
  // Tests the condition before each tick and once more after the last, so a condition met by the
  // final tick still counts. The plain function pointer means a lambda passed here cannot capture.
  static bool tickuntil(bool (*done)(), int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      tick();
    }
    return done();
  }
  static bool live() { return GFIsPlayLive() == 1 && AITopObjective(&gameobjects[kPuck]) == kObjPNorm; }
};

TEST_F(PuckObjectives, AfterAWhistleThePuckRunsTheFaceoffObjectivesToTheDrop) {
  ASSERT_TRUE(tickuntil(live, 6000));
  for (int i = 0; i < 30; ++i) tick();
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = -1;
  puck.x = 600.0f;
  puck.z = 3000.0f;
  // The position was written to the float fields directly; this brings the integer copies into
  // line with it.
  ACTSyncIntPos(&puck);
  puckobjectives.clear();
  RULCallPenalty(nullptr, kStopPuckOut, 0);
  // Waiting for play to stop comes first: live() could otherwise still be true from before the
  // whistle.
  ASSERT_TRUE(tickuntil([] { return GFIsPlayLive() == 0; }, 2));
  ASSERT_TRUE(tickuntil(live, 4000)) << "play never went live again";
  // From the whistle: the set-up, the drop's wait, play.
  const std::vector<int> want = {kObjPFaceof, kObjPFaceof2, kObjPNorm};
  // The list may begin with an objective from before the whistle, so just its last three entries
  // are compared. The size check keeps end() - 3 inside the vector.
  ASSERT_GE(puckobjectives.size(), 3u);
  EXPECT_EQ(std::vector<int>(puckobjectives.end() - 3, puckobjectives.end()), want);
}

// The handler is called directly, with 2-1 in period 3, so the result does not depend on how the
// tick reaches it.
TEST_F(PuckObjectives, AnOvertimeFaceoffWithDifferentScoresEndsTheGame) {
  ASSERT_TRUE(tickuntil(live, 6000));
  matchstate.period = 3;
  teamingame[0].score = 2;
  teamingame[1].score = 1;
  GameObject& puck = gameobjects[kPuck];
  matchstate.playflags |= kPlayStopped;
  AISetObjective(&puck, kObjPFaceof);
  AIObjPFaceof(&puck);
  EXPECT_TRUE(matchstate.playflags & kPlayGameOver);
  EXPECT_NE(AITopObjective(&puck), kObjPFaceof2);
}

// With the score level nothing ends the game, and the delayed call holds the puck in this
// objective through five runs of its handler.
TEST_F(PuckObjectives, ADelayedCallInATiedOvertimeWaitsAtTheSpot) {
  ASSERT_TRUE(tickuntil(live, 6000));
  matchstate.period = 3;
  teamingame[0].score = teamingame[1].score = 1;
  matchstate.playflags |= kPlayStopped | kPlayDelayedCall;
  GameObject& puck = gameobjects[kPuck];
  AISetObjective(&puck, kObjPFaceof);
  for (int i = 0; i < 5; ++i) AIObjPFaceof(&puck);
  EXPECT_EQ(AITopObjective(&puck), kObjPFaceof);
  EXPECT_FALSE(matchstate.playflags & kPlayGameOver);
}

TEST_F(PuckObjectives, TheDropCountdownLiesBetween90And149Ticks) {
  ASSERT_TRUE(tickuntil(live, 6000));
  GameObject& puck = gameobjects[kPuck];
  for (uint32_t seed : {1u, 7u, 99u, 12345u, 0xFFFFFFFFu}) {
    matchstate.playflags |= kPlayStopped;
    AISetObjective(&puck, kObjPFaceof2);
    // The entered flag makes the handler run its first-entry part, which clears the flag and
    // overwrites the arrival of 1. The range allows 60 values, 90 + 0 to 90 + 59.
    puck.flags1 |= kObjEntered;
    puck.arrival = 1;
    matchstate.randomstate = seed;
    AIObjPFaceof2(&puck);
    EXPECT_FALSE(puck.flags1 & kObjEntered) << seed;
    EXPECT_GE(v(puck.arrival), 90) << seed;
    EXPECT_LE(v(puck.arrival), 149) << seed;
    EXPECT_EQ(v(puck.carrier), kReferee) << seed;
    EXPECT_EQ(v(puck.iy), 192) << seed;
  }
}

}  // namespace
