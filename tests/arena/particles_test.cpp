// Particles and fireworks: the gradients, r(n), physics steps per frame,
// batches up to the emission end, the emitter limit, removal, a refused
// scene object, the flash, the back-end line list and the software
// streaks, and a burst as a picture.
#include <gtest/gtest.h>

#include "cmn/timer.h"

#include <cstring>
#include <string>
#include <vector>

#include "arenaview_fixture.h"
#include "arena/arena.h"
#include "arena/particles.h"
#include "arena/scene.h"
#include "cmn/random.h"
#include "graphics/graphics_fixture.h"
#include "graphics/golden_image.h"
#include "graphics/hwclip.h"
#include "graphics/object_fixture.h"
#include "graphics/palette.h"
#include "graphics/recording_backend.h"
#include "graphics/rowpool.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "mkdata/fireworks_writer.h"

namespace {

// Drives the particle system with tick values passed in by hand, so each step, batch and death
// falls on a known tick, and then reads the results straight from the global particle and scene
// state. The fixture puts the camera 2500 units in front of the burst and level with it, and gives
// the tests a plain emitter, a count of drawn pixels and a count of free particles. The tests go
// from the colour tables and random numbers through stepping, emission and removal to the software
// and back-end drawing. Because the state is global, it is reset after each test.
class ParticlesTest : public arenatest::ArenaViewTest {
 protected:
  void SetUp() override {
    ArenaViewTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be tested
    // for here before the window is used.
    if (HasFatalFailure()) return;
    loaddefaultpalette();
    fill(0);
    const float origin[3] = {0.0f, 1500.0f, -2500.0f};
    setcamerapos(origin);  // looking along +z at the burst height
    // A fixed seed makes the random draws repeat from run to run.
    seedrandom(11);
  }
  void TearDown() override {
    PARTResetState();
    ArenaViewTest::TearDown();
  }
  // Counts every pixel that is not 0, so it measures a drawing only if the window was filled with
  // 0 beforehand.
  static int32_t changed() {
    int32_t n = 0;
    for (int32_t y = 0; y < currentwindow.height; ++y)
      for (int32_t x = 0; x < currentwindow.width; ++x) n += gfxtest::windowpixel(x, y) != 0;
    return n;
  }
  // A still emitter: no spread, no gravity, no damping.
  static Emitter* still(const float* velocity, int32_t length, int32_t batch, int32_t lifetime, int32_t now,
                        const float* at = nullptr) {
    const float centre[3] = {0.0f, 1500.0f, 0.0f};
    // With damping 1 and gravity 0 a particle's position is its start plus the number of steps
    // times the velocity, which lets the tests work out positions exactly.
    return PARTCreateEmitter(at != nullptr ? at : centre, velocity, nullptr, 0, length, batch, lifetime, 0, 1.0f,
                             0.0f, now);
  }
  // Walks the free list; a result equal to PART_PARTICLES proves that no emitter still holds a
  // particle.
  static int32_t freeparticles() {
    int32_t n = 0;
    for (const Particle* p = particles.freeparticles; p != nullptr; p = p->next) ++n;
    return n;
  }
};

struct GradientCase {
  const char* name;
  int32_t type, age;
  uint32_t colour;
};
// The rows fit straight ramps. Type 0 goes from white to red over 20 ticks, so at age 10 green and
// blue are at 0x80. Type 1 fits red climbing from 100 at age 50 to 255 at age 150: at age 100 that
// is 177.5, rounded to 0xB2.
const GradientCase kGradients[] = {
    {"whiteAtBirth", 0, 0, 0xFFFFFFFF},   {"halfWayToRed", 0, 10, 0xFFFF8080}, {"redAt20", 0, 20, 0xFFFF0000},
    {"redAt149", 0, 149, 0xFFFF0000},     {"greenHeld", 1, 35, 0xFF64FF64},    {"greenToYellow", 1, 100, 0xFFB2FF32},
    {"yellowNearEnd", 1, 149, 0xFFFDFF01}, {"magentaToBlue", 2, 35, 0xFF8000FF}, {"blueAt50", 2, 50, 0xFF0000FF},
    {"redAtBirth", 3, 0, 0xFFFF0000},     {"halfWayToWhite", 3, 20, 0xFFFF8080}, {"whiteAt40", 3, 40, 0xFFFFFFFF},
};
class ParticleGradients : public ::testing::TestWithParam<GradientCase> {};
TEST_P(ParticleGradients, ColourAtAge) {
  EXPECT_EQ(PARTGradient(GetParam().type, GetParam().age), GetParam().colour);
}
INSTANTIATE_TEST_SUITE_P(Table, ParticleGradients, ::testing::ValuesIn(kGradients),
                         [](const ::testing::TestParamInfo<GradientCase>& i) { return std::string(i.param.name); });

TEST_F(ParticlesTest, TablesHoldTheGradientForBothPaths) {
  PARTInit();
  ASSERT_EQ(particles.inited, 1);
  for (int32_t t = 0; t < PART_TYPES; ++t)
    for (int32_t age : {0, 10, 45, 149}) {
      EXPECT_EQ(particles.hwtable[t][age], PARTGradient(t, age));
      // The software table holds palette indices, not colours; the mask takes off the alpha byte
      // before the nearest palette entry is looked up.
      EXPECT_EQ(particles.swtable[t][age], static_cast<uint32_t>(closestcolour(PARTGradient(t, age) & 0xFFFFFF)));
    }
  EXPECT_EQ(freeparticles(), PART_PARTICLES);
}

// Both ends of the range are included, and a negative n gives n to 0. With 31 and 21 possible
// values, 200000 draws make a missed end practically impossible if the values are evenly spread.
TEST_F(ParticlesTest, RandomValuesSpanZeroToN) {
  bool low30 = false, high30 = false, low20 = false, high20 = false;
  for (int32_t i = 0; i < 200000; ++i) {
    const int32_t a = PARTRandom(30), b = PARTRandom(-20);
    ASSERT_GE(a, 0);
    ASSERT_LE(a, 30);
    ASSERT_GE(b, -20);
    ASSERT_LE(b, 0);
    low30 |= a == 0;
    high30 |= a == 30;
    low20 |= b == -20;
    high20 |= b == 0;
  }
  EXPECT_TRUE(low30 && high30 && low20 && high20);
}

struct SpacingCase {
  int32_t ticks, steps;
};
// WithParamInterface is used because TestWithParam would bring in a second testing::Test base
// beside the fixture's own.
class ParticleSteps : public ParticlesTest, public ::testing::WithParamInterface<SpacingCase> {};
TEST_P(ParticleSteps, StepsPerFrame) {
  PARTInit();
  const float v[3] = {1.0f, 0.0f, 0.0f};
  Emitter* e = still(v, 0, 0, 1000, 100);
  ASSERT_NE(e, nullptr);
  PARTUpdate(100 + GetParam().ticks);
  // At a velocity of 1 per step, x is the step count. The cases fit one step per 4 whole ticks
  // with at least one: 2 ticks give 1 step, 13 give 3.
  EXPECT_FLOAT_EQ(e->particles->position[0], static_cast<float>(GetParam().steps));
  // The update time moves to the full tick, so the odd tick of the 13-tick case is not carried
  // into the next frame.
  EXPECT_EQ(e->lastupdate, 100 + GetParam().ticks);
}
INSTANTIATE_TEST_SUITE_P(Spacings, ParticleSteps,
                         ::testing::Values(SpacingCase{2, 1}, SpacingCase{4, 1}, SpacingCase{8, 2}, SpacingCase{13, 3}),
                         [](const ::testing::TestParamInfo<SpacingCase>& i) {
                           return "ticks" + std::to_string(i.param.ticks);
                         });

TEST_F(ParticlesTest, AZeroSpreadParticleFallsAndSlows) {
  PARTInit();
  const float centre[3] = {100.0f, 1500.0f, -40.0f};
  const float v[3] = {0.0f, 20.0f, 0.0f};
  Emitter* e = PARTCreateEmitter(centre, v, nullptr, 0, 0, 0, 1000, 1, 0.92f, 1.5f, 0);
  ASSERT_NE(e, nullptr);
  PARTUpdate(12);  // three steps
  const Particle* p = e->particles;
  // Each step moves the particle first, then takes gravity off the velocity, then damps it: 20,
  // then (20 - 1.5) * 0.92 = 17.02, then (17.02 - 1.5) * 0.92 = 14.2784. Swapping any of these
  // changes the sums.
  EXPECT_NEAR(p->position[1], 1500.0f + 20.0f + 17.02f + 14.2784f, 1e-3f);
  EXPECT_NEAR(p->velocity[1], (14.2784f - 1.5f) * 0.92f, 1e-4f);
  EXPECT_FLOAT_EQ(p->position[0], 100.0f);
  EXPECT_FLOAT_EQ(p->position[2], -40.0f);
  EXPECT_EQ(p->colour, particles.swtable[1][12]);
}

TEST_F(ParticlesTest, BatchesRunUpToTheEmissionEnd) {
  PARTInit();
  const float v[3] = {0, 0, 0};
  // Created at tick 100 with length 3, so emission ends at tick 103. The lifetime of 1000 outlasts
  // the test, so the counts change through emission alone.
  Emitter* e = still(v, 3, 5, 1000, 100);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(PARTParticleCount(e), 1);  // one at once
  PARTUpdate(100);
  EXPECT_EQ(PARTParticleCount(e), 6);
  PARTUpdate(102);  // the batches of ticks 101 and 102
  EXPECT_EQ(PARTParticleCount(e), 16);
  PARTUpdate(103);  // the end: no more
  EXPECT_EQ(PARTParticleCount(e), 16);
  PARTUpdate(200);
  EXPECT_EQ(PARTParticleCount(e), 16);
  // A late frame catches up on the batches it missed before the end.
  Emitter* late = still(v, 4, 2, 1000, 300);
  PARTUpdate(303);
  // Ticks 300 to 303 are all before the end at 304, so one late update makes four batches of two
  // besides the first particle.
  EXPECT_EQ(PARTParticleCount(late), 1 + 4 * 2);
  // A frame at or after the end emits nothing, however many were missed.
  Emitter* missed = still(v, 4, 2, 1000, 400);
  PARTUpdate(404);
  EXPECT_EQ(PARTParticleCount(missed), 1);
}

// The fireworks process launches a burst every 20 to 99 ticks: over 600
// ticks between 6 and 30 bursts, none once it is stopped; starting it twice
// runs one task.
TEST_F(ParticlesTest, TheFireworksProcessLaunchesEveryTwentyToNinetyNineTicks) {
  // The task clock is set by hand from its present value, so the process sees exactly one tick per
  // pass whatever the clock held before.
  const int32_t base = taskticks.load();
  PARTStartFireworks();
  PARTStartFireworks();
  for (int32_t t = 1; t <= 600; ++t) {
    taskticks.store(base + t);
    servicesystemtasks(0);
    PARTUpdate(t);
  }
  const int32_t launches = PARTFireworkLaunches();
  // At the widest gap of 99 ticks, 600 ticks still hold 6 launches; at the narrowest of 20 they
  // hold 30, and the upper bound leaves room for one more at the start.
  EXPECT_GE(launches, 600 / 99);
  EXPECT_LE(launches, 600 / 20 + 1);
  PARTStopFireworks();
  // 200 ticks is more than twice the longest gap, so a process still running would show at least
  // one more launch.
  for (int32_t t = 601; t <= 800; ++t) {
    taskticks.store(base + t);
    servicesystemtasks(0);
  }
  EXPECT_EQ(PARTFireworkLaunches(), launches);
}

TEST_F(ParticlesTest, The21stBurstIsNotStarted) {
  // No update runs between the launches, so no burst can finish and give its emitter back.
  for (int32_t i = 0; i < PART_EMITTERS; ++i) PARTLaunchFirework(10 * i);
  EXPECT_EQ(PARTActiveEmitters(), PART_EMITTERS);
  EXPECT_EQ(scene.count, PART_EMITTERS);
  PARTLaunchFirework(500);
  EXPECT_EQ(PARTActiveEmitters(), PART_EMITTERS);
  EXPECT_EQ(scene.count, PART_EMITTERS);
  for (int32_t i = 0; i < scene.count; ++i) EXPECT_EQ(std::string(scene.objects[i].name, 5), "KAPOW");
}

TEST_F(ParticlesTest, AnEmitterGoesInTheUpdateAfterItsLastParticle) {
  PARTInit();
  const float v[3] = {0, 0, 0};
  Emitter* e = still(v, 0, 0, 10, 0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(scene.count, 1);
  PARTUpdate(9);
  EXPECT_EQ(PARTParticleCount(e), 1);
  // Removal takes two updates: this one frees the particle, and the next finds the emitter empty
  // and takes it and its scene object out.
  PARTUpdate(10);  // the particle dies
  EXPECT_EQ(PARTParticleCount(e), 0);
  EXPECT_EQ(PARTActiveEmitters(), 1);
  EXPECT_EQ(scene.count, 1);
  PARTUpdate(11);
  EXPECT_EQ(PARTActiveEmitters(), 0);
  EXPECT_EQ(scene.count, 0);
  EXPECT_EQ(freeparticles(), PART_PARTICLES);
}

int32_t nodepth(void*) { return 0; }
void nodraw(void*) {}

TEST_F(ParticlesTest, AnEmitterTheSceneRefusesIsFreedAtOnce) {
  PARTInit();
  for (int32_t i = 0; i < RM_MAXOBJECTS; ++i) ASSERT_NE(RMAddObject("other", nullptr, nodepth, nodraw, 0, nullptr), RM_NOOBJECT);
  // The last object's id would change if cleaning up the refused emitter removed some other entry
  // from the list.
  const int32_t lastid = scene.objects[RM_MAXOBJECTS - 1].id;
  const float v[3] = {0, 0, 0};
  EXPECT_EQ(still(v, 5, 5, 100, 0), nullptr);
  EXPECT_EQ(PARTActiveEmitters(), 0);
  EXPECT_EQ(freeparticles(), PART_PARTICLES);
  PARTUpdate(50);
  // No other object was taken out.
  EXPECT_EQ(scene.count, RM_MAXOBJECTS);
  EXPECT_EQ(scene.objects[RM_MAXOBJECTS - 1].id, lastid);
  // Every emitter is still free for later bursts.
  scene.count = 0;
  // An emitter lost to the refusal would make the last of these creations fail.
  for (int32_t i = 0; i < PART_EMITTERS; ++i) EXPECT_NE(still(v, 0, 0, 100, 0), nullptr) << i;
}

TEST_F(ParticlesTest, TheFlashShowsTwelvePicturesOnePerFrame) {
  testutil::write_bytes(dir.path() / "explo.fsh", mkdata::mk_shape_file(mkdata::fireworks_flash_shapes()));
  PARTLoad();
  ASSERT_NE(particles.explo, nullptr);
  for (const uint8_t* f : particles.flash) ASSERT_NE(f, nullptr);
  EXPECT_EQ(shapeposx(particles.flash[5]), 0);
  EXPECT_EQ(shapeposy(particles.flash[11]), 0);
  PARTLaunchFirework(0);
  ASSERT_EQ(scene.count, 1);
  Emitter* e = particles.active;
  // Runs three frames past the twelve pictures to show that the count stops and the flash does not
  // start over.
  for (int32_t frame = 1; frame <= 15; ++frame) {
    PARTDepth(e);
    PARTDraw(e);
    EXPECT_EQ(particles.flashesdrawn, std::min(frame, PART_FLASHFRAMES)) << frame;
  }
  EXPECT_EQ(e->flashframe, PART_FLASHFRAMES);
  // A burst behind the camera draws nothing, not even its flash.
  Emitter* behind = still(e->velocity, 0, 0, 100, 0);
  // The camera is at z = -2500, so this is z = -2495, just 5 units along the view direction.
  behind->position[2] = -2500.0f + 5.0f;
  PARTDraw(behind);
  EXPECT_EQ(behind->flashframe, 0);
  PARTFree();
  EXPECT_EQ(particles.explo, nullptr);
  EXPECT_EQ(particles.inited, 0);
}

TEST_F(ParticlesTest, SoftwareStreaksJoinTheLastTwoFrames) {
  PARTInit();
  const float v[3] = {30.0f, 0.0f, 0.0f};
  Emitter* e = still(v, 0, 0, 1000, 0);
  Particle* p = e->particles;
  PARTDraw(e);
  EXPECT_EQ(p->toggle, 1);
  EXPECT_EQ(p->trail[0][0], p->trail[1][0]);
  // Two draws are needed for a streak: the first leaves both trail ends at the same x, and this
  // move separates them. The toggle ends up as the index of the end projected last.
  PARTUpdate(16);  // 4 steps: 120 units along x
  fill(0);
  PARTDraw(e);
  EXPECT_EQ(p->toggle, 0);
  EXPECT_GT(p->trail[0][0], p->trail[1][0]);
  const int32_t length = p->trail[0][0] - p->trail[1][0];
  EXPECT_GE(changed(), length);
  // The streak is horizontal, so its pixel count is its length in x plus at most two for the end
  // pixels.
  EXPECT_LE(changed(), length + 2);
  EXPECT_EQ(gfxtest::windowpixel(p->trail[1][0], p->trail[1][1]), p->colour);
}

TEST_F(ParticlesTest, ABackEndStreakWithAnEndOutsideIsNotDrawn) {
  gfxtest::installrecorder();
  resethwclip();
  PARTInit();
  ASSERT_NE(particles.vertices, nullptr);
  const float v[3] = {0, 0, 0};
  Emitter* e = still(v, 2, 3, 1000, 0);
  PARTUpdate(0);
  ASSERT_EQ(PARTParticleCount(e), 4);
  PARTDraw(e);  // only one end of each streak projected yet
  EXPECT_EQ(particles.linecount, 0);
  PARTDraw(e);
  EXPECT_EQ(particles.linecount, 4);
  e->particles->position[0] = -20000.0f;  // far off the left edge
  // Drops the calls of the earlier draws, so that the states and lines below belong to the last
  // draw alone.
  gfxtest::recorder().calls.clear();
  PARTDraw(e);
  EXPECT_EQ(particles.linecount, 3);
  const auto states = gfxtest::callsof("hwsetstate");
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[0]->args, (std::vector<int64_t>{HWSTATE_TEXTURE, 0}));
  EXPECT_EQ(states[1]->args, (std::vector<int64_t>{HWSTATE_DEPTH, 0}));
  int32_t lines = 0;
  for (const auto& c : gfxtest::recorder().calls) lines += c.slot == "hwdrawline" ? 1 : 0;
  // Lines may go out singly or as a list whose first argument is the line count; adding both keeps
  // the test independent of which is used.
  for (const auto* c : gfxtest::callsof("hwdrawlinelist")) lines += static_cast<int32_t>(c->args.empty() ? 0 : c->args[0]);
  EXPECT_EQ(lines, 3);
  // Every line carries its particle's back-end colour.
  EXPECT_EQ(particles.vertices[e->particles->next->vertexpair].colour, e->particles->next->colour);
}

TEST_F(ParticlesTest, ABurstThirtyTicksAfterLaunch) {
  seedrandom(1234);
  PARTLaunchFirework(0);
  Emitter* e = particles.active;
  ASSERT_NE(e, nullptr);
  // Draws every frame, since each streak starts from the point projected in the previous draw. The
  // loop ends at tick 28, so the update to 30 adds one short step.
  for (int32_t t = 4; t <= 30; t += 4) {
    PARTUpdate(t);
    fill(0);
    PARTDepth(e);
    PARTDraw(e);
  }
  PARTUpdate(30);
  fill(0);
  PARTDraw(e);
  // Makes sure there is a real burst on screen before it is compared with the stored picture.
  EXPECT_GT(changed(), 100);
  gfxtest::expectgolden("particles_burst.tga", "arena");
}

}  // namespace
