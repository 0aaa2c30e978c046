// The ice-resurfacing machine: init and free with the gate's doors, speed,
// one-way turning, the segment order, short tracks refused, the generated
// track lapped for a long intermission, the roller pictures, and the
// machine on its lap as a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arenaview_fixture.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/doors.h"
#include "arena/icemachine.h"
#include "arena/pmodel.h"
#include "arena/scene.h"
#include "cmn/maths.h"
#include "cmn/random.h"
#include "graphics/graphics_fixture.h"
#include "graphics/golden_image.h"
#include "graphics/object_fixture.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/recording_backend.h"
#include "graphics/rowpool.h"
#include "graphics/swprims.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "mkdata/icemachine_writer.h"
#include "mkdata/shape_writer.h"

namespace {

// Sets up an arena with both machine models, their picture banks and a track, on which the tests
// drive the machine by hand. A test may replace the track, but only before ICEMInit, which takes
// its segments from it. ICEMUpdate is then given absolute times and moves the machine by the ticks
// since the last call. The tests also write straight into the global icemachine to put it in a
// chosen state, so teardown has to reset it for the next test.
class IceMachineTest : public arenatest::ArenaViewTest {
 protected:
  void SetUp() override {
    ArenaViewTest::SetUp();
    // A fatal failure in the base set-up only returns from that call, so it is checked here before
    // anything builds on it.
    if (HasFatalFailure()) return;
    PAInit();
    loaddefaultpalette();
    scene.renderrange = PADefineRange("render", 0, 231);
    // A fixed seed keeps whatever is drawn from the random generator the same from run to run,
    // which the golden picture needs.
    seedrandom(3);
    for (int32_t v : {0, 1}) {
      const std::string name = v == 0 ? "frostel" : "frostel2";
      writemodel(name, mkdata::icemachine_model(v));
      writebank(name + ".fsh", mkdata::icemachine_shapes(v));
    }
    writetrack(mkdata::icemachine_track());
  }
  void TearDown() override {
    ICEMResetState();
    // The reference is dropped before the block behind it is freed, so nothing is left pointing at
    // freed memory.
    PMSetRefTexture(-1, nullptr);
    if (reflection != nullptr) freeblock(reflection);
    TXPReset(nullptr);
    PAInit();
    ArenaViewTest::TearDown();
  }
  void writetrack(const mkdata::OriModel& m) { writemodel("frotrack", m); }
  // Owned by the fixture and null except in the reflection test. Freeing it in TearDown also
  // covers a test that stops at a failed assertion.
  uint8_t* reflection = nullptr;
  // A track of n straight segments, each 100 units further along +z.
  static mkdata::OriModel straighttrack(int32_t n) {
    mkdata::OriModel m;
    m.materials.push_back({"path", "", 0, false, {}});
    mkdata::OriModelPart part{"frospath", {}, false, 0, 0};
    for (int32_t i = 0; i < n; ++i) {
      // The index is taken before the two points are added. Neighbours share no points: segment 0
      // uses points 0 and 1, segment 1 uses 2 and 3, and points 1 and 2 both lie at z = 100.
      const auto a = static_cast<int32_t>(m.points.size());
      m.points.push_back({0, 0, 100 * i});
      m.points.push_back({0, 0, 100 * i + 100});
      mkdata::OriModelFace f;
      f.vertices = {a, a + 1};
      part.indices.push_back(i);
      m.faces.push_back(f);
    }
    m.parts.push_back(part);
    return m;
  }
};

TEST_F(IceMachineTest, InitOpensTheGateAndEntersTheScene) {
  ICEMInit(1000);
  ASSERT_EQ(icemachine.active, 1);
  EXPECT_EQ(ARENADoorOpen(6), 1);
  EXPECT_EQ(ARENADoorOpen(7), 1);
  EXPECT_EQ(icemachine.segments, static_cast<int32_t>(mkdata::icemachine_path().size()));
  ASSERT_EQ(scene.count, 1);
  // Only seven characters are compared, so frostel and frostel2 both pass.
  EXPECT_EQ(std::string(scene.objects[0].name, 7), "frostel");
  EXPECT_EQ(scene.objects[0].type, RMT_EFFECT);
  EXPECT_FLOAT_EQ(icemachine.position[0], mkdata::kTrackGate[0]);
  EXPECT_FLOAT_EQ(icemachine.position[2], mkdata::kTrackGate[1]);
  EXPECT_EQ(icemachine.heading, 0);  // straight in along +z
  EXPECT_FLOAT_EQ(icemachine.camerapoint[1], ICEM_CAMERAHEIGHT);
  for (uint8_t* r : icemachine.rollers) EXPECT_NE(r, nullptr);
  EXPECT_GE(icemachine.roller, 0);
  // A second init changes nothing.
  OriInstance* instance = icemachine.instance;
  arenacalls().clear();
  ICEMInit(2000);
  EXPECT_EQ(icemachine.instance, instance);
  // The second call's time is ignored as well, so the next update would still count from 1000.
  EXPECT_EQ(icemachine.lasttime, 1000);
  EXPECT_EQ(scene.count, 1);
  EXPECT_TRUE(arenacalls().empty());
  ICEMFree();
  EXPECT_EQ(icemachine.active, 0);
  EXPECT_EQ(ARENADoorOpen(6), 0);
  EXPECT_EQ(ARENADoorOpen(7), 0);
  EXPECT_EQ(scene.count, 0);
  // Free while inactive does nothing.
  arenacalls().clear();
  ICEMFree();
  EXPECT_TRUE(arenacalls().empty());
}

TEST_F(IceMachineTest, SixUnitsForOneTickTwelveForFour) {
  ICEMInit(0);
  const float z0 = icemachine.position[2];
  // The times 1, 5 and 15 make steps of 1, 4 and 10 ticks, which move 6, 12 and 30 units: 3 a tick
  // for the longer two, but 6 for the single tick.
  ICEMUpdate(1);
  EXPECT_FLOAT_EQ(icemachine.position[2] - z0, 6.0f);
  ICEMUpdate(5);
  EXPECT_FLOAT_EQ(icemachine.position[2] - z0, 18.0f);
  ICEMUpdate(15);
  EXPECT_FLOAT_EQ(icemachine.position[2] - z0, 48.0f);
  EXPECT_FLOAT_EQ(icemachine.position[0], mkdata::kTrackGate[0]);
  EXPECT_FLOAT_EQ(icemachine.camerapoint[2], icemachine.position[2]);
}

struct TurnCase {
  const char* name;
  int32_t heading, target, ticks, after;
};
// A full circle is 65536 and takes 720 ticks, about 91 a tick. From 0, 179 ticks reach 16292, just
// short of 0x4000 = 16384, and 180 reach it exactly. From 0x3F00, 20 ticks would add 1820 and
// overshoot, so the turn stops at the target. A target below the heading is taken in one step. The
// last row ends at -0x8000, which is 0x8000 as a signed 16-bit angle.
const TurnCase kTurns[] = {
    {"quarterIn179", 0, 0x4000, 179, 179 * 65536 / 720},
    {"quarterIn180", 0, 0x4000, 180, 0x4000},
    {"neverPast", 0x3F00, 0x4000, 20, 0x4000},
    {"smallerAtOnce", 0x2000, 0x1000, 1, 0x1000},
    {"wrapsPastHalf", 0x7F00, 0x8000, 4, -0x8000},
};
class IceMachineTurns : public IceMachineTest, public ::testing::WithParamInterface<TurnCase> {};
TEST_P(IceMachineTurns, OneWayTurning) {
  writetrack(straighttrack(6));
  ICEMInit(0);
  ASSERT_EQ(icemachine.active, 1);
  // Far from any target, so that only the turn matters.
  icemachine.position[0] = icemachine.position[2] = -50000.0f;
  icemachine.target[0] = icemachine.target[2] = 50000.0f;
  icemachine.heading = GetParam().heading;
  icemachine.targetheading = GetParam().target;
  ICEMUpdate(GetParam().ticks);
  EXPECT_EQ(icemachine.heading, GetParam().after);
}
INSTANTIATE_TEST_SUITE_P(Table, IceMachineTurns, ::testing::ValuesIn(kTurns),
                         [](const ::testing::TestParamInfo<TurnCase>& i) { return std::string(i.param.name); });

TEST_F(IceMachineTest, TenSegmentsLapFromTheThirdToTheNinth) {
  writetrack(straighttrack(10));
  ICEMInit(0);
  ASSERT_EQ(icemachine.active, 1);
  std::vector<int32_t> order = {icemachine.segment};
  // Putting the machine on its target makes the next update an arrival, so each pass moves on by
  // one segment.
  for (int32_t i = 0; i < 16; ++i) {
    icemachine.position[0] = icemachine.target[0];
    icemachine.position[2] = icemachine.target[2];
    ICEMUpdate(4 * (i + 1));
    order.push_back(icemachine.segment);
  }
  // With n = 10 the lap runs from index 2 to n - 2 = 8 and goes back to 2. Segments 0 and 1 are
  // driven once, on the way in, and 9 is not entered.
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 3, 4, 5, 6, 7, 8, 2}));
}

class IceMachineShortTracks : public IceMachineTest, public ::testing::WithParamInterface<int32_t> {};
TEST_P(IceMachineShortTracks, MakeNoMachine) {
  writetrack(straighttrack(GetParam()));
  ICEMInit(0);
  const bool made = GetParam() >= ICEM_MINSEGMENTS;
  EXPECT_EQ(icemachine.active, made ? 1 : 0);
  EXPECT_EQ(scene.count, made ? 1 : 0);
  // A refused track leaves the gate shut and the scene empty. Update and free are still called
  // below, so both have to cope with an inactive machine.
  EXPECT_EQ(ARENADoorOpen(6), made ? 1 : 0);
  ICEMUpdate(100);  // nothing runs past the list
  ICEMFree();
}
INSTANTIATE_TEST_SUITE_P(Counts, IceMachineShortTracks, ::testing::Values(0, 1, 2, 4, 5),
                         [](const ::testing::TestParamInfo<int32_t>& i) { return "n" + std::to_string(i.param); });

TEST_F(IceMachineTest, TheGeneratedTrackIsLappedWithoutStalling) {
  const auto path = mkdata::icemachine_path();
  const auto n = static_cast<int32_t>(path.size());
  // The lap closes on segment 2 and its headings only grow.
  EXPECT_EQ(path[static_cast<size_t>(n - 2)][2], path[2][0]);
  EXPECT_EQ(path[static_cast<size_t>(n - 2)][3], path[2][1]);
  ICEMInit(0);
  ASSERT_EQ(icemachine.active, 1);
  int32_t laps = 0, last = 0, since = 0, longest = 0;
  for (int32_t t = 4; t <= 20000; t += 4) {
    ICEMUpdate(t);
    EXPECT_LE(std::fabs(icemachine.position[0]), 2040.0f);
    EXPECT_LE(std::fabs(icemachine.position[2]), 5400.0f);
    if (icemachine.segment != last) {
      // A lap counts on the change from n - 2 to the lap start, so last must be compared before it
      // takes the new segment. The first entry into the lap comes from segment 1 and is not
      // counted.
      if (icemachine.segment == ICEM_LAPSTART && last == n - 2) ++laps;
      last = icemachine.segment;
      since = 0;
    }
    // The step that enters a segment counts towards it, so since is 4 right after a change.
    since += 4;
    longest = std::max(longest, since);
  }
  EXPECT_GE(laps, 2);
  // Never longer on a segment than its length takes at 3 units a tick.
  double most = 0;
  // A path entry holds start x, start z, end x and end z.
  for (const auto& seg : path) most = std::max(most, std::hypot(seg[2] - seg[0], seg[3] - seg[1]));
  // A step of 4 ticks drives 12 units, so 900 units need 300 ticks; the 100 on top is the
  // allowance for turning.
  EXPECT_LE(longest, static_cast<int32_t>(most / 3.0) + 100);  // and its first turn
  // No snaps means that the laps were driven, not made by setting the machine onto targets it
  // could not reach.
  EXPECT_EQ(icemachine.snaps, 0);
  EXPECT_EQ(ARENADoorOpen(6), 1);
  EXPECT_EQ(ARENADoorOpen(7), 1);
}

TEST_F(IceMachineTest, AMachineStuckBesideItsTargetTakesIt) {
  writetrack(straighttrack(6));
  ICEMInit(0);
  // Heading along +z beside a target straight across: clamped at its z,
  // no step brings it nearer.
  icemachine.position[0] = 0.0f;
  icemachine.position[2] = 50.0f;
  icemachine.target[0] = 100.0f;
  icemachine.target[2] = 50.0f;
  icemachine.heading = icemachine.targetheading = 0;
  // Four ticks would carry it 12 units along z, but it is held at the target's z of 50. The
  // distance stays 100, so the machine is put on the target and the snap is counted.
  ICEMUpdate(4);
  EXPECT_FLOAT_EQ(icemachine.position[0], 100.0f);
  EXPECT_FLOAT_EQ(icemachine.position[2], 50.0f);
  EXPECT_EQ(icemachine.snaps, 1);
  // A step that does bring it nearer is kept as it is.
  icemachine.position[0] = 0.0f;
  icemachine.target[0] = 0.0f;
  icemachine.target[2] = 500.0f;
  // The target now lies straight ahead, and the four ticks since the last update drive from 50 to
  // 62.
  ICEMUpdate(8);
  EXPECT_FLOAT_EQ(icemachine.position[2], 62.0f);
  EXPECT_EQ(icemachine.snaps, 1);
}

TEST_F(IceMachineTest, TheRollerTurnsOnePictureAFrame) {
  ICEMInit(0);
  std::vector<const uint8_t*> shown;
  for (int32_t i = 0; i < 4; ++i) {
    ICEMDepth(icemachine.instance);
    ICEMDraw(icemachine.instance);
    // The index roller names the material whose shape is exchanged from frame to frame.
    shown.push_back(icemachine.instance->materials[icemachine.roller].shape);
  }
  // The pictures go round in a cycle of three, and the first frame already shows picture 1, so
  // picture 0 comes third.
  EXPECT_EQ(shown, (std::vector<const uint8_t*>{icemachine.rollers[1], icemachine.rollers[2], icemachine.rollers[0],
                                                icemachine.rollers[1]}));
}

TEST_F(IceMachineTest, TheMachineOnItsLap) {
  ICEMInit(0);
  for (int32_t t = 4; t <= 1200; t += 4) ICEMUpdate(t);
  // Looking down at it from behind and above.
  const float pos[3] = {icemachine.position[0] - 300.0f, 700.0f, icemachine.position[2] - 700.0f};
  Matrix tilt{};
  rotxmatrix(tilt, -0x1800);
  setcamerapos(pos);
  setcameramatrix(tilt.m);
  // The window is cleared so that leftovers cannot get into the golden picture.
  fill(0);
  ICEMDepth(icemachine.instance);
  ICEMDraw(icemachine.instance);
  gfxtest::expectgolden("icemachine_lap.tga", "arena");
}

// With a back end the machine's pictures are drawn into the arena's page
// over whatever lay there; once it is gone the players' reflection picture
// is on the page again, texel for texel, and uploaded.
TEST_F(IceMachineTest, FreeGivesTheReflectionPictureBackToItsPage) {
  // The recorder goes in first, because TXPReset is handed active3d as it stands at that moment.
  gfxtest::installrecorder();
  TXPReset(active3d);
  const int32_t page = TXPCreatePage("boards", TXPC_KEEP | TXPC_OWNCOLOURS);
  ASSERT_GE(page, 0);
  TXPAllocTexture(256, 256);
  // A striped picture over the place of the machine's four roller pictures.
  mkdata::MkShape picture;
  picture.tag = "REFL";
  picture.type = 0x7B;
  picture.width = 64;
  picture.height = 16;
  // The values run from 40 to 46 and change with every step in x or y, so a picture put back one
  // texel off would be noticed.
  picture.rows = mkdata::mk_shape_rows(0x7B, 64, 16, [](int32_t x, int32_t y) -> uint32_t {
    return static_cast<uint32_t>(40 + (x + y) % 7);
  });
  writebank("reflect.fsh", {picture});
  reflection = loadshapefile("reflect.fsh", MEM_VMM);
  ASSERT_NE(reflection, nullptr);
  TXPAddImage(reflection);
  PMSetRefTexture(page, reflection);
  // The page and the reflection picture are registered before ICEMInit, which draws over the page;
  // ICEMFree then has a picture to put back.
  ICEMSetArenaPage(page);
  const WIND* w = texturepages[page].window;
  ASSERT_NE(w, nullptr);
  auto texels = [w] {
    std::vector<uint16_t> t;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        uint16_t p = 0;
        // The two bytes are copied out, which needs no alignment of the pixel address.
        std::memcpy(&p, w->pixelbase + w->rowtable[y] + w->columntable[x], 2);
        t.push_back(p);
      }
    return t;
  };
  const std::vector<uint16_t> before = texels();
  ASSERT_EQ(gfxtest::recorder().textures.size(), 1u);
  const gfxtest::RecordedTexture& texture = *gfxtest::recorder().textures[0];
  // This has to be a copy: texture refers to the live record, and comparing that with itself would
  // pass whatever was uploaded.
  const std::vector<uint8_t> uploaded = texture.pixels;
  ICEMInit(0);
  ASSERT_EQ(icemachine.active, 1);
  ASSERT_EQ(icemachine.backend, 1);
  // Page and upload must both differ here, or finding them equal after ICEMFree would prove
  // nothing.
  EXPECT_NE(texels(), before) << "the machine's pictures lie over the reflection";
  EXPECT_NE(texture.pixels, uploaded);
  ICEMFree();
  EXPECT_EQ(icemachine.active, 0);
  EXPECT_EQ(texels(), before);
  EXPECT_EQ(texture.pixels, uploaded);
  EXPECT_EQ(ARENADoorOpen(6), 0);
}

}  // namespace
