// A skater who has just played the puck away (a pass) takes part in puck
// contact again once his action is over: sent to a loose puck lying still
// beside him, he picks it up. The set-up is the place where whole matches
// used to stall: the puck at rest at (574, 1357), the home player on the
// nearest-player objective standing 66 units from it after his own pass,
// and nobody touching the puck for minutes.
//
// The scene is staged inside a real match (teams, animations and the whole
// game tick), from the side AI's hook: once play has been live for a
// second, the chosen home skater gets the puck where he stood, the other
// skaters are sent to the far end, he passes it away, and the puck is laid
// at rest beside him.
#include "ai/actions.h"
#include "ai/movementutil.h"
#include "ai/possession.h"
#include "play_fixture.h"

#include <ostream>
#include <string>

namespace {

// Where the player stood in the stalled match, and the puck's place from him.
constexpr float kPlayerX = 512.1f, kPlayerZ = 1335.1f;

// Puts an object at rest there with its steering target on the spot, so it
// does not skate back to where the match had sent it.
void putandhold(GameObject& o, float x, float z) {
  putat(o, x, z);
  objsteering[o.index].tx = o.ix;
  objsteering[o.index].tz = o.iz;
}

bool ignorespuck(const GameObject& o) { return (objmotion[o.index].flags1 & kMotion1IgnorePuck) != 0; }

// One staged scene and what came of it.
struct Scene {
  int position = 4;              // the home skater's position code
  float dx = 62.3f, dz = 21.7f;  // the puck's place from him
  int limit = 180;               // ticks he has to take it
  // Filled in by the hook.
  int stage = 0;  // 0 waiting for live play, 1 passing, 2 puck at rest, 3 done
  int live = 0;   // live ticks seen
  int passer = -1;
  bool ignoredafterpass = false;
  int carrier = -1;
  int ticks = 0;  // ticks from the puck's placing to its pick-up
  bool ignoredafter = true;
};
Scene scene;
void (*thinknext)() = nullptr;

GameObject* homeskater(int position) {
  for (int n = kHomeFirst; n < kHomeFirst + 6; ++n)
    if (gameobjects[n].position == position) return &gameobjects[n];
  return nullptr;
}

void stage() {
  GameObject& puck = gameobjects[kPuck];
  const bool live = (matchstate.playflags & kPlayStopped) == 0;
  if (scene.stage == 0) {
    if (!live || ++scene.live < 60) return;
    GameObject* s = homeskater(scene.position);
    if (!s || s->countdown > 0 || movement::busy(s)) return;
    // Everyone else skates from the far end.
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      if (&o != s && o.position > 0) putandhold(o, static_cast<float>(n % 6) * 300.0f - 750.0f, -3400.0f);
    }
    putandhold(*s, kPlayerX, kPlayerZ);
    PUCKGain(s);
    ACTStartPassTo(s, 1900.0f, kPlayerZ);
    scene.passer = s->index;
    scene.stage = 1;
    return;
  }
  GameObject& s = gameobjects[scene.passer];
  if (scene.stage == 1) {
    if (puck.carrier == static_cast<int8_t>(s.index)) return;
    scene.ignoredafterpass = ignorespuck(s);
    putandhold(puck, s.x + scene.dx, s.z + scene.dz);
    puck.y = 0.0f;
    puck.vy = 0.0f;
    puck.carrier = -1;
    PUCKContactHold(puck) = 0;
    scene.stage = 2;
    return;
  }
  if (scene.stage == 2) {
    ++scene.ticks;
    if (puck.carrier >= 0 || scene.ticks >= scene.limit || !live) {
      scene.carrier = puck.carrier;
      scene.ignoredafter = ignorespuck(s);
      scene.stage = 3;
      matchstate.abort = 1;  // enough of this match
    }
  }
}

void watched() {
  stage();
  thinknext();
}

struct Placement {
  const char* name;
  int position;
  float dx, dz;  // the puck's place from the player
};
void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

class LoosePuck : public PlayTest, public ::testing::WithParamInterface<Placement> {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    starttimer();
  }
  void play(const Placement& p) {
    scene = Scene{};
    scene.position = p.position;
    scene.dx = p.dx;
    scene.dz = p.dz;
    PGPrepareGame();
    if (matchparts.AITeamThink != watched) thinknext = matchparts.AITeamThink;
    matchparts.AITeamThink = watched;
    PGPlayGame();
  }
};

// The pass keeps him out of puck contact while it runs; once it is over he
// takes the loose puck beside him within three seconds. The first row is
// the stalled match's own place; the others put the puck behind him or
// ahead, and send a winger or a defenceman.
TEST_P(LoosePuck, ThePasserTakesTheLoosePuckBesideHimOnceHisPassIsOver) {
  play(GetParam());
  ASSERT_EQ(scene.stage, 3) << "the scene was staged";
  EXPECT_TRUE(scene.ignoredafterpass) << "the pass keeps him out of puck contact while it runs";
  EXPECT_EQ(scene.carrier, scene.passer) << "after " << scene.ticks << " ticks";
  EXPECT_LT(scene.ticks, scene.limit);
  EXPECT_FALSE(scene.ignoredafter);
}

INSTANTIATE_TEST_SUITE_P(Places, LoosePuck,
                         ::testing::Values(Placement{"WhereItStalled", 4, 62.3f, 21.7f},
                                           Placement{"BehindHim", 4, -60.0f, -30.0f},
                                           Placement{"LeftWingAhead", 3, 0.0f, 70.0f},
                                           Placement{"RightWingBeside", 5, -50.0f, 40.0f},
                                           Placement{"DefencemanBeside", 1, 66.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

}  // namespace
