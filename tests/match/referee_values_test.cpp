// What every referee animation starter and event hook leaves behind: each
// starter resets the root motion before its animation, each hook ignores a
// state without an object and hands a finished animation back to
// locomotion and does nothing else.
#include "match/referee.h"

#include "match_fixture.h"

#include <string>
#include <vector>

namespace {

class RefereeValues : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    playermodels[kReferee] = &model;
    LUInitObjects();
    animcalls().clear();
    arenacalls().clear();
    ref = &gameobjects[kReferee];
  }

  // Root motion as some earlier animation left it.
  static void dirtyroot() {
    MotionRecord& m = objmotion[kReferee];
    m.rootscale = 3.0f;
    m.speedoffset = 5.0f;
    m.turnpertick = 99;
    m.flags3 = 0x40;
    m.flags4 = 0;
  }

  PlayerModel model{};
  GameObject* ref = nullptr;
};

TEST_F(RefereeValues, EveryStarterResetsTheRootMotion) {
  struct Case {
    const char* what;
    void (*start)(GameObject*);
  } const cases[] = {
      {"signal", [](GameObject* r) { ACTRefSignal(r, 17); }},
      {"face-off", ACTRefFaceoffAnim},
      {"hold the puck", ACTRefHoldPuck},
      {"pick the puck up", ACTRefPickupAnim},
      {"get a new puck", ACTRefNewPuckAnim},
      {"point at the goal", ACTRefPointGoalAnim},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dirtyroot();
    ref->facing = 0x4000;  // a new puck needs no turn
    animcalls().clear();
    c.start(ref);
    const MotionRecord& m = objmotion[kReferee];
    EXPECT_EQ(v(m.rootscale), 1.0f);
    EXPECT_EQ(v(m.speedoffset), 0.0f);
    EXPECT_EQ(v(m.turnpertick), 0);
    EXPECT_EQ(m.flags3 & 0x40, 0);
    EXPECT_EQ(m.flags4 & 0x08, 0x08);
    ASSERT_EQ(animcalls().size(), 1u);
    EXPECT_EQ(animcalls()[0].rfind("PAPlayAnim 12 ", 0), 0u) << animcalls()[0];
  }
}

using Hook = void (*)(ANIMSTAT*);

struct HookCase {
  const char* what;
  Hook hook;
};
const HookCase kHooks[] = {
    {"puck hand", ACTRefPuckHandEvent},
    {"drop the puck", ACTRefDropPuckEvent},
    {"pick the puck up", ACTRefPickupEvent},
    {"new puck", ACTRefNewPuckEvent},
};

TEST_F(RefereeValues, EveryHookIgnoresAStateWithoutAnObject) {
  for (const HookCase& c : kHooks) {
    SCOPED_TRACE(c.what);
    ANIMSTAT state{};
    state.frame = 5;
    state.eventword = 0xFFFF;
    state.flags = kAnimFinished;
    c.hook(nullptr);
    c.hook(&state);
    EXPECT_TRUE(animcalls().empty());
    EXPECT_TRUE(arenacalls().empty());
  }
}

TEST_F(RefereeValues, EveryHookHandsAFinishedAnimationBackToLocomotion) {
  for (const HookCase& c : kHooks) {
    SCOPED_TRACE(c.what);
    ANIMSTAT state{};
    state.object = ref;
    state.animid = 3585;
    state.frame = 5;           // the puck hand's frame
    state.eventword = 0xFFFF;  // every event of the other hooks
    state.flags = kAnimFinished;
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = 4;
    ref->countdown = 0;
    animcalls().clear();
    arenacalls().clear();
    c.hook(&state);
    // Locomotion takes over: the resume comes first, then only its starts.
    ASSERT_FALSE(animcalls().empty());
    EXPECT_EQ(animcalls().front(), "PAResumeLocomotion 3585");
    for (size_t i = 1; i < animcalls().size(); ++i) EXPECT_EQ(animcalls()[i].rfind("PAPlayAnim 12 ", 0), 0u);
    EXPECT_TRUE(arenacalls().empty());  // no glove moves, no flare
    EXPECT_EQ(v(puck.carrier), 4);      // nobody takes or drops the puck
    EXPECT_EQ(v(ref->countdown), 0);
  }
}

}  // namespace
