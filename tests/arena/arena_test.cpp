// The arena round the ice: the generated board model and its named points
// agree with the puck physics, every arena number loads, the records and
// columns, the nets as scene objects (also in a second match), the doors
// through a replay restore, hostile state blocks, the seats, the goal lamp,
// the glass shake and shards, the remap tables, the puck sprite's choices,
// the nets' detail and the order of the arena's passes by camera position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arena/arena_internal.h"
#include "arena/arena_testseam.h"
#include "arena/arenaparts.h"
#include "arena/camera_shots.h"
#include "arena/doors.h"
#include "arena/replay.h"
#include "arena/rink.h"
#include "arena_archive.h"
#include "cmn/archive.h"
#include "cmn/maths.h"
#include "cmn/wholefile.h"
#include "graphics/dispmgr.h"
#include "graphics/hwprims.h"
#include "graphics/object.h"
#include "graphics/palblend.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/vantage.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "match/puckphysics.h"
#include "mkdata/arena_models_writer.h"
#include "mkdata/arena_writer.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

class Arena : public SceneTest {
 protected:
  void TearDown() override {
    ARENAResetState();
    TXPReset(nullptr);
    SceneTest::TearDown();
  }
  // A software scene with the arena archive; the replay registry open so
  // that the arena registers its block; `whole` the data set's whole
  // archive (the sides' flags with it).
  void setup(int32_t arenatype = 12, int32_t device = 0, bool whole = false, bool install = true) {
    if (install) arenatest::installarena(dir_.path(), whole);
    if (HasFatalFailure()) return;
    RPInit();
    int32_t block[RM_PARAMWORDS];
    std::memcpy(block, RMSceneTemplate(), sizeof block);
    block[RMP_ARENA] = arenatype;
    block[RMP_DEVICE] = device;
    if (device != 0) gfxtest::installrecorder(device);
    RMInit3DScene(block);
    RMOpenMainView();
    scndrawframes = 1;
    for (int32_t n = 0; n < kPlayerModels; ++n) PMSetPosition(PMModel(n), 0.0f, 0.0f, 0.0f);
    RMSetPuckPos(0.0f, 0.0f, 0.0f, 0.0f, 20.0f, 0.0f);
  }
  static int32_t objectsnamed(const char* name) {
    int32_t n = 0;
    for (int32_t i = 0; i < scene.count; ++i) n += std::strncmp(scene.objects[i].name, name, 8) == 0;
    return n;
  }
  static float namedy(const char* name) {
    float p[3] = {};
    EXPECT_TRUE(arenapoint(orifindnamedpoint(arena.boardsobject, name), p)) << name;
    return p[1];
  }
  // The sum of a face's corners (the same pane gives the same sum).
  static std::vector<float> facesum(int32_t face) {
    std::vector<float> sum(3, 0.0f);
    const OriFace* f = origetface(arena.boardsobject, face);
    for (int32_t k = 0; k < facevertexcount(f->flags); ++k)
      for (int c = 0; c < 3; ++c) sum[c] += corner(face, k)[c];
    return sum;
  }
  // The least x of a face's corners.
  static float minx(int32_t face) {
    const OriFace* f = origetface(arena.boardsobject, face);
    float m = corner(face, 0)[0];
    for (int32_t k = 1; k < facevertexcount(f->flags); ++k) m = std::min(m, corner(face, k)[0]);
    return m;
  }
  // The instance's corner k of a face.
  static const float* corner(int32_t face, int32_t k) {
    const OriFace* f = origetface(arena.boardsobject, face);
    return arena.boards->worldpoints + 3 * orifacevertices(arena.boardsobject, f)[k];
  }
};

// ---- content ------------------------------------------------------------------------

TEST_F(Arena, TheBoardPlanesAndGlassTestPointsAreThePucksBoundary) {
  setup();
  ASSERT_TRUE(arena.loaded);
  EXPECT_EQ(arena.minx, -2040.0f);
  EXPECT_EQ(arena.maxx, 2040.0f);
  EXPECT_EQ(arena.minz, -4800.0f);
  EXPECT_EQ(arena.maxz, 4800.0f);
  EXPECT_EQ(namedy("b00"), 168.0f);
  EXPECT_EQ(namedy("gt004"), 408.0f);
  EXPECT_EQ(namedy("gt302"), 672.0f);
  EXPECT_EQ(arena.glassgt004z, 1440.0f);
  EXPECT_EQ(arena.glassgt007z, 3840.0f);
  // The arena's glass test and the physics agree everywhere off the centre
  // line, bench stretch and corners included.
  for (float x = -2040.0f; x <= 2040.0f; x += 120.0f) {
    if (x == 0.0f) continue;
    for (float z = -4800.0f; z <= 4800.0f; z += 160.0f)
      EXPECT_EQ(ARENABoardHeight(x, z), static_cast<float>(PKBoundaryHeight(x, z))) << x << " " << z;
  }
}

TEST_F(Arena, EveryArenaNumberLoadsItsBoardsAndLamps) {
  arenatest::installarena(dir_.path());
  RPInit();
  for (int32_t type = 0; type < 29; ++type) {
    SCOPED_TRACE(type);
    ASSERT_EQ(ARENALoad(type, 0), 1);
    EXPECT_TRUE(arena.loaded);
    EXPECT_NE(arena.boardshapes, nullptr);
    for (const uint8_t* lamp : arena.lampshapes) EXPECT_NE(lamp, nullptr);
    EXPECT_NE(arena.boardrgb, 0u);
    EXPECT_EQ(ARENARinkFlag(), type == 7 || type == 11 || type == 18 ? 0 : 1);
    EXPECT_EQ(ARENALightSet(), type);
    ARENAFree();
    EXPECT_EQ(ARENALightSet(), -1);
  }
}

// ---- lights ----------------------------------------------------------------------------

// The light mode: an unchanged mode does nothing; in software every palette
// range fades to 0.75 over 100 ticks (back to 1.0 for mode 0); the dimmed
// mode 2 takes light set 28, and leaving it brings the arena's own back.
TEST_F(Arena, LightModesFadeThePaletteAndModeTwoTakesTheDimmedSet) {
  setup(12);
  EXPECT_EQ(ARENALightMode(), 0);
  EXPECT_EQ(ARENALightSet(), 12);
  resetfade();
  const int32_t level = palettemanager.level;
  ARENASetLights(0);
  EXPECT_EQ(fadestate.active, 0);
  EXPECT_EQ(palettemanager.level, level);
  struct Step {
    int32_t mode, target, set;
  };
  for (const Step st : {Step{1, 0xC000, 12}, Step{2, 0xC000, 28}, Step{1, 0xC000, 12}, Step{2, 0xC000, 28},
                        Step{0, 0x10000, 12}}) {
    SCOPED_TRACE(st.mode);
    resetfade();
    ARENASetLights(st.mode);
    EXPECT_EQ(ARENALightMode(), st.mode);
    EXPECT_EQ(ARENALightSet(), st.set);
    EXPECT_EQ(fadestate.active, 1);
    EXPECT_EQ(fadestate.target, st.target);
    EXPECT_EQ(fadestate.remaining, 100);
  }
  // The same mode again starts no fade.
  resetfade();
  ARENASetLights(0);
  EXPECT_EQ(fadestate.active, 0);
  // A light set loaded during play leaves the current archive as it was.
  setbigfile("elsewhere.viv");
  ARENASetLights(2);
  EXPECT_EQ(ARENALightSet(), 28);
  EXPECT_STREQ(getbigfilename(), "elsewhere.viv");
  setbigfile(nullptr);
}

// The light level by distance from the rink centre (maxx 2040): the level
// itself up to maxx, the floor level - 2 x (1 - level), at least 0.1, from
// three times maxx on, and between them a curve that leaves the level
// falling and meets both ends.
struct LightCase {
  const char* name;
  float distance, level, want;
};
const LightCase kLightCases[] = {
    {"centre", 0.0f, 0.75f, 0.75f},          {"atTheBoards", 2040.0f, 0.75f, 0.75f},
    {"halfWay", 4080.0f, 0.75f, 0.5f},       {"threeTimes", 6120.0f, 0.75f, 0.25f},
    {"beyond", 20000.0f, 0.75f, 0.25f},      {"fullLightStays", 5000.0f, 1.0f, 1.0f},
    {"floorHeldAtATenth", 9000.0f, 0.5f, 0.1f}, {"quarterWay", 3060.0f, 0.75f, 0.671875f},
};
class ArenaLightLevel : public ::testing::TestWithParam<LightCase> {};
TEST_P(ArenaLightLevel, ByDistanceFromTheCentre) {
  const LightCase& c = GetParam();
  EXPECT_NEAR(ARENALightFactor(c.distance, c.level, 2040.0f), c.want, 1e-5f);
}
INSTANTIATE_TEST_SUITE_P(Table, ArenaLightLevel, ::testing::ValuesIn(kLightCases),
                         [](const ::testing::TestParamInfo<LightCase>& i) { return std::string(i.param.name); });

TEST(ArenaLightCurve, FallsSteadilyAndGivesGreys) {
  float last = ARENALightFactor(2040.0f, 0.75f, 2040.0f);
  for (float d = 2100.0f; d <= 6120.0f; d += 60.0f) {
    const float f = ARENALightFactor(d, 0.75f, 2040.0f);
    EXPECT_LE(f, last) << d;
    last = f;
  }
  EXPECT_EQ(ARENALightGrey(0.0f, 0.75f, 2040.0f), 0xFFBFBFBFu);  // 191.25 rounds to 191
  EXPECT_EQ(ARENALightGrey(9000.0f, 0.75f, 2040.0f), 0xFF404040u);  // 63.75 rounds to 64
  EXPECT_EQ(ARENALightGrey(0.0f, 1.0f, 2040.0f), 0xFFFFFFFFu);
}

// The game's flash rates: stored as given within 0..65535, beyond held there.
TEST_F(Arena, FlashRatesAreHeldToTheirRange) {
  setup();
  for (const auto& [rate, stored] : {std::pair{0, 0}, std::pair{65535, 65535}, std::pair{5898, 5898},
                                    std::pair{65536, 65535}, std::pair{-1, 0}}) {
    ARENASetFlashRate(rate);
    EXPECT_EQ(ARENAFlashRate(), stored) << rate;
  }
}

// The match-up screen sets the team values before the match loads its
// arena: loading and freeing keep them, the arena's reset clears them, and
// only sides 0 and 1 exist.
TEST_F(Arena, TeamValuesSetBeforeTheLoadSurviveIt) {
  arenatest::installarena(dir_.path());
  RPInit();
  ARENASetTeamValue(0, 30);
  ARENASetTeamValue(1, 45);
  ARENASetTeamValue(2, 99);
  ARENASetTeamValue(-1, 99);
  ASSERT_EQ(ARENALoad(3, 0), 1);
  EXPECT_EQ(ARENATeamValue(0), 30);
  EXPECT_EQ(ARENATeamValue(1), 45);
  ARENAFree();
  EXPECT_EQ(ARENATeamValue(0), 30);
  EXPECT_EQ(ARENATeamValue(2), 0);
  ARENAModelsResetState();
  EXPECT_EQ(ARENATeamValue(0), 0);
  EXPECT_EQ(ARENATeamValue(1), 0);
}

// The sides' flag pictures: team values 26 to 45 load "iflag_%2d.fsh" and
// its "FLAG" with the arena; 25 and 46 (and a side without a value) load
// none; freeing the arena lets them go.
struct FlagCase {
  const char* name;
  int32_t home, away;
  bool homeflag, awayflag;
};
const FlagCase kFlagCases[] = {
    {"belowTheRange", 25, 26, false, true}, {"aboveTheRange", 45, 46, true, false},
    {"bothOutside", 0, 46, false, false},   {"aClubsValue", 30, 25, true, false},
};
class ArenaTeamFlags : public Arena, public ::testing::WithParamInterface<FlagCase> {};
TEST_P(ArenaTeamFlags, FlagPicturesByTeamValue) {
  arenatest::installarena(dir_.path(), true);
  RPInit();
  const FlagCase& c = GetParam();
  ARENASetTeamValue(0, c.home);
  ARENASetTeamValue(1, c.away);
  ASSERT_EQ(ARENALoad(3, 0), 1);
  const int32_t values[2] = {c.home, c.away};
  const bool want[2] = {c.homeflag, c.awayflag};
  for (int32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    int32_t value = 0;
    const uint8_t* flag = ARENATeamFlag(side, &value);
    EXPECT_EQ(flag != nullptr, want[side]);
    EXPECT_EQ(value, want[side] ? values[side] : -1);
    if (flag != nullptr) {
      EXPECT_GT(shapewidth(flag), 0);
    }
  }
  EXPECT_EQ(ARENATeamFlag(2, nullptr), nullptr);
  ARENAFree();
  EXPECT_EQ(ARENATeamFlag(0, nullptr), nullptr);
  EXPECT_EQ(ARENATeamFlag(1, nullptr), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Table, ArenaTeamFlags, ::testing::ValuesIn(kFlagCases),
                         [](const ::testing::TestParamInfo<FlagCase>& i) { return std::string(i.param.name); });

// With a back end the sides' flags stand on the page "roof" in the places
// of the roof's flag pictures "FCAN" (side 0) and "FUSA" (side 1): the
// page's pixels there change, nothing else on it and nothing on the page
// "boards" (current before the roof is loaded) does, and the roof's flag
// faces take their texture coordinates from the flag's place on the first
// page of the chain.
std::vector<uint16_t> pagepixels(int32_t slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  std::vector<uint16_t> out;
  const WIND* w = texturepages[slot].window;
  if (w == nullptr) return out;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      uint16_t p = 0;
      std::memcpy(&p, w->pixelbase + w->rowtable[y] + w->columntable[x], 2);
      out.push_back(p);
    }
  return out;
}

TEST_F(Arena, TeamFlagsStandOnTheRoofPageInThePlacesOfItsFlagPictures) {
  struct Pages {
    std::vector<uint16_t> roof, boards;
  };
  auto load = [&](int32_t home, int32_t away) {
    ARENASetTeamValue(0, home);
    ARENASetTeamValue(1, away);
    setup(12, BACKEND_GLIDE, true);
    Pages p;
    if (HasFatalFailure() || arena.roofpage < 0 || arena.boardpage < 0) return p;
    p.roof = pagepixels(arena.roofpage, 0, 0, 256, 256);
    p.boards = pagepixels(arena.boardpage, 0, 0, 256, 256);
    return p;
  };
  const Pages plain = load(0, 0);
  ASSERT_FALSE(plain.roof.empty());
  ASSERT_FALSE(plain.boards.empty());
  RMShutdown3DScene();
  ARENAFree();
  const Pages flagged = load(26, 45);
  ASSERT_EQ(flagged.roof.size(), plain.roof.size());
  EXPECT_EQ(flagged.boards, plain.boards);
  const char* tags[2] = {"FCAN", "FUSA"};
  std::vector<bool> inflag(plain.roof.size(), false);
  for (int32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    uint8_t* flag = arena.teamflag[side];
    const uint8_t* spot = findshape(arena.roofshapes, tags[side]);
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(shapeposition(flag) & 0x0FFF0FFFu, shapeposition(spot) & 0x0FFF0FFFu);
    EXPECT_EQ(TXPShapeLevel(flag), 1);
    const int32_t x0 = shapeposx(spot), y0 = shapeposy(spot);
    ASSERT_LE(x0 + shapewidth(flag), 256);
    ASSERT_LE(y0 + shapeheight(flag), 256);
    int32_t changed = 0;
    for (int32_t y = y0; y < y0 + shapeheight(flag); ++y)
      for (int32_t x = x0; x < x0 + shapewidth(flag); ++x) {
        const size_t i = static_cast<size_t>(y * 256 + x);
        inflag[i] = true;
        changed += flagged.roof[i] != plain.roof[i];
      }
    EXPECT_GT(changed, shapewidth(flag) * shapeheight(flag) / 2);
    // The flag's faces: textured from level 1, inside the flag's place.
    const int32_t m = arena.roofflagmaterial[side];
    ASSERT_GE(m, 0);
    EXPECT_EQ(arena.roof->materials[m].shape, flag);
    auto* list = static_cast<HWPrimList*>(arena.roof->hardlist);
    ASSERT_NE(list, nullptr);
    int32_t faces = 0;
    for (int32_t f = 0; f < list->facecount; ++f) {
      const HWFace& face = list->faces[f];
      if (facematerial(face.face->flags) != m) continue;
      ++faces;
      EXPECT_EQ(face.texturelevel, 1);
      for (int32_t k = 0; k < face.vertexcount; ++k) {
        const HWVertex& v = list->vertices[face.indices[k]];
        EXPECT_GE(v.u * 256.0f, static_cast<float>(x0));
        EXPECT_LE(v.u * 256.0f, static_cast<float>(x0 + shapewidth(flag)));
        EXPECT_GE(v.v * 256.0f, static_cast<float>(y0));
        EXPECT_LE(v.v * 256.0f, static_cast<float>(y0 + shapeheight(flag)));
      }
    }
    EXPECT_GT(faces, 0);
  }
  for (size_t i = 0; i < inflag.size(); ++i)
    if (!inflag[i]) {
      ASSERT_EQ(flagged.roof[i], plain.roof[i]) << "x " << i % 256 << " y " << i / 256;
    }
}

TEST_F(Arena, RecordsSplitTheirFacesAndBoardsCarryTheirColumns) {
  setup();
  // The four boards, the corner sections and the door rows all have board
  // faces; glass only where the physics has glass above the boards.
  for (int32_t r = 0; r < kArenaRecords; ++r) {
    SCOPED_TRACE(r);
    EXPECT_GT(arena.sections[r].boardcount, 0);
    EXPECT_GT(arena.sections[r].topcount, 0);
    EXPECT_LE(arena.sections[r].topcount, kArenaMaxTopEdges);
    EXPECT_EQ(arena.sections[r].broken, -1);
  }
  EXPECT_EQ(arena.sections[0].glasscount, 6);   // column to column; none on the bench stretch
  EXPECT_EQ(arena.sections[30].glasscount, 0);  // bench doors: no glass
  EXPECT_EQ(arena.sections[28].glasscount, 1);  // box doors: glass to 408
  EXPECT_EQ(arena.sections[0].linecount, 3);
  // The back twins hold the same panes in the same order.
  for (int32_t r = 0; r < kArenaRecords; ++r) {
    const ArenaSection& s = arena.sections[r];
    ASSERT_EQ(s.backglasscount, s.glasscount) << r;
    for (int32_t k = 0; k < s.glasscount; ++k) {
      const int32_t front = arena.facelist[static_cast<size_t>(s.glassstart + k)];
      const int32_t back = arena.facelist[static_cast<size_t>(s.backglassstart + k)];
      EXPECT_NE(front, back);
      EXPECT_EQ(facesum(front), facesum(back)) << r << " " << k;
    }
  }
  // Board 0: columns 800 apart either side of the bench stretch; board 2:
  // twenty; the ends five each.
  ASSERT_EQ(arena.sections[0].columncount, 8);
  const float zs[8] = {-3840, -3040, -2240, -1440, 1440, 2240, 3040, 3840};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(ARENAColumnRest(0, i), -2040.0f) << i;
  for (int32_t i = 0; i < 8; ++i) {
    float p[3];
    ASSERT_TRUE(arenapoint(arena.sections[0].columns[i], p));
    EXPECT_EQ(p[2], zs[i]);
  }
  EXPECT_EQ(arena.sections[1].columncount, 5);
  EXPECT_EQ(arena.sections[2].columncount, 20);
  EXPECT_EQ(arena.sections[3].columncount, 5);
  EXPECT_EQ(ARENAColumnRest(3, 0), 4800.0f);
}

TEST_F(Arena, BackGlassThatDoesNotMatchTurnsThePaneSubstitutionOff) {
  setup();
  ASSERT_GT(arena.sections[5].backglasscount, 0);
  // One back pane of record 5 loses its glass material: the back part no
  // longer matches the front glass face for face.
  const ArenaSection& s = arena.sections[5];
  OriFace* f = origetface(arena.boardsobject, arena.facelist[static_cast<size_t>(s.backglassstart)]);
  f->flags = (f->flags & ~(0xFFu << 16)) | (static_cast<uint32_t>(arena.flatmat) << 16);
  ARENABuildSections();
  EXPECT_EQ(arena.sections[5].backglasscount, 0);
  EXPECT_EQ(arena.sections[5].glasscount, 1);
  EXPECT_EQ(arena.sections[6].backglasscount, arena.sections[6].glasscount);
}

// ---- nets -------------------------------------------------------------------------

TEST_F(Arena, NetsComeFirstAndAreShownOnce) {
  setup();
  EXPECT_EQ(objectsnamed("netback"), 2);
  EXPECT_EQ(objectsnamed("netfrnt"), 2);
  // The nets were entered before the players and the puck, whose 14 ids
  // follow one another.
  EXPECT_EQ(std::strncmp(scene.objects[0].name, "netback", 8), 0);
  for (int32_t i = 4; i < 4 + 14; ++i) EXPECT_EQ(scene.objects[i].id, scene.objects[4].id + (i - 4));
  ARENANetsShow();
  EXPECT_EQ(objectsnamed("netback"), 2);
  ARENANetsHide();
  ARENANetsHide();
  EXPECT_EQ(objectsnamed("netback") + objectsnamed("netfrnt"), 0);
  ARENANetsShow();
  EXPECT_EQ(objectsnamed("netfrnt"), 2);
  // Net 0 stands at "goal0" (+z) facing the rink, net 1 at "goal1".
  EXPECT_EQ(ARENANetPlaced(0).z, 4272.0f);
  EXPECT_EQ(ARENANetPlaced(1).z, -4272.0f);
  EXPECT_EQ(ARENANetPlaced(1).angle, static_cast<int16_t>(-0x8000));
}

TEST_F(Arena, ASecondMatchHasItsNets) {
  setup();
  RMShutdown3DScene();
  EXPECT_EQ(objectsnamed("netback"), 0);
  setup();
  EXPECT_EQ(objectsnamed("netback"), 2);
  EXPECT_EQ(objectsnamed("netfrnt"), 2);
}

struct NetCase {
  const char* name;
  float distance;
  int32_t high;
};
class NetDetail : public Arena, public ::testing::WithParamInterface<NetCase> {};

TEST_P(NetDetail, TheNearNetIsDrawnInHighDetail) {
  setup();
  const float pos[3] = {0.0f, 300.0f, 4272.0f - GetParam().distance};
  setcamerapos(pos);
  intptr_t goal = 0;
  ARENANetBackDepth(&goal);
  EXPECT_EQ(ARENANetHighDetail(0), GetParam().high);
}
INSTANTIATE_TEST_SUITE_P(Arena, NetDetail,
                         ::testing::Values(NetCase{"at2999", 2999.0f, 1}, NetCase{"at3000", 3000.0f, 0},
                                           NetCase{"close", 400.0f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- doors, seats and the state block -------------------------------------------------------

TEST_F(Arena, AnOpenDoorComesBackAfterASeek) {
  setup();
  const ArenaSection& row = arena.sections[kArenaFirstDoorRow + 3];
  const int32_t face = arena.facelist[static_cast<size_t>(row.boardstart)];
  // Closed after loading: the leaf lies in the board line.
  EXPECT_EQ(minx(face), -2040.0f);
  ARENASetDoor(3, 1);
  EXPECT_EQ(ARENADoorOpen(3), 1);
  EXPECT_EQ(minx(face), -2136.0f);  // swung out into the bench
  const std::vector<uint8_t> image = RPSnapshotState();
  ARENASetDoor(3, 0);
  EXPECT_EQ(minx(face), -2040.0f);
  ASSERT_EQ(RPRestoreState(image), 1);
  EXPECT_EQ(ARENADoorOpen(3), 1);
  EXPECT_EQ(minx(face), -2136.0f);
}

TEST_F(Arena, AHostileStateBlockEndsEffectsInsteadOfIndexing) {
  setup();
  ARENAGlassImpact(2040.0f, 300.0f, 2500.0f, 2.5f, 100);
  ASSERT_EQ(ARENAShakeState().running, 1);
  std::vector<uint8_t> image = RPSnapshotState();
  ASSERT_GE(image.size(), sizeof(ArenaStateBlock));
  ArenaStateBlock bad;
  std::memcpy(&bad, image.data(), sizeof bad);  // the arena's block is registered first
  bad.doors[2] = 200;
  bad.lampon = 1;
  bad.lampside = 7;
  bad.lampstart = 12345;
  bad.shakeside = 9;
  bad.shardrunning = 1;
  bad.shardpoint[0] = std::nanf("");
  bad.flashrate = -5;
  std::memcpy(image.data(), &bad, sizeof bad);
  ARENAGoalLightOn(1, 90);  // the live lamp is not the block's
  ASSERT_EQ(RPRestoreState(image), 1);
  EXPECT_EQ(ARENADoorOpen(2), 0);
  EXPECT_EQ(ARENAGoalLightLit(0), 0);
  EXPECT_EQ(ARENAGoalLightLit(1), 1);
  EXPECT_EQ(ARENAGoalLightStart(), 90);
  EXPECT_EQ(arenastate.lampon, 0);
  EXPECT_EQ(arenastate.lampside, 0);
  EXPECT_EQ(arenastate.lampstart, 0);
  EXPECT_EQ(ARENAShakeState().running, 0);
  EXPECT_EQ(ARENAShardsRunning(), 0);
  EXPECT_EQ(ARENAShardCount(), 0);
  EXPECT_EQ(arenastate.flashrate, 0);
  // A good block with shards running rebuilds them at its point.
  ARENAGlassHit(2040.0f, 300.0f, -2500.0f, 0.0f);
  ASSERT_EQ(ARENAShardCount(), 108);
  const std::vector<uint8_t> good = RPSnapshotState();
  ARENAGlassReset();
  ASSERT_EQ(RPRestoreState(good), 1);
  EXPECT_EQ(ARENAShardCount(), 108);
  EXPECT_EQ(arena.sections[arenastate.shardrecord].broken, arenastate.shardface);
}

TEST_F(Arena, BoxSeatsStandBehindTheBoardsAndMissingOnesAreOutOfSight) {
  setup();
  for (int side = 0; side < 2; ++side) {
    for (int item = 0; item < 3; ++item) {
      const ArenaPoint p = ARENAItemPos(side, item);
      EXPECT_GT(p.x, 2040.0f);
      EXPECT_LE(p.x, 2540.0f);
      EXPECT_EQ(p.z < 0, side == 0);
    }
    EXPECT_LT(std::abs(ARENAItemPos(side, 2).z), std::abs(ARENAItemPos(side, 0).z));
  }
  EXPECT_EQ(arena.benchseats[0], 7);
  EXPECT_EQ(arena.benchseats[1], 7);
  // A model that names fewer seats: the rest are out of sight.
  arena.boxseats[1] = 1;
  EXPECT_EQ(ARENAItemPos(1, 2).z, kArenaFarPoint.z);
  EXPECT_EQ(ARENAItemPos(2, 0).z, kArenaFarPoint.z);
}

// ---- goal lamp ----------------------------------------------------------------------------

struct LampCase {
  const char* name;
  int32_t tick;
  int32_t lit;
};
class GoalLamp : public Arena, public ::testing::WithParamInterface<LampCase> {};

TEST_P(GoalLamp, GoesOutSixHundredTicksAfterItWasLit) {
  setup();
  ARENAGoalLightOn(1, 1000);
  ARENAFrameUpdate(GetParam().tick);
  EXPECT_EQ(ARENAGoalLightLit(1), GetParam().lit);
  EXPECT_EQ(ARENAGoalLightLit(0), 0);
}
INSTANTIATE_TEST_SUITE_P(Arena, GoalLamp,
                         ::testing::Values(LampCase{"lit1000", 1000, 1}, LampCase{"on1600", 1600, 1},
                                           LampCase{"off1601", 1601, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- glass --------------------------------------------------------------------------------

struct ImpactCase {
  const char* name;
  float x, z, speed;
  int32_t shakes, side;
};
class GlassImpact : public Arena, public ::testing::WithParamInterface<ImpactCase> {};

TEST_P(GlassImpact, CountsOnlyWhereThereIsGlass) {
  setup();
  const ImpactCase& c = GetParam();
  ARENAGlassImpact(c.x, 300.0f, c.z, c.speed, 50);
  const ArenaShake s = ARENAShakeState();
  EXPECT_EQ(s.running, c.shakes);
  if (c.shakes) {
    EXPECT_EQ(s.side, c.side);
  }
}
INSTANTIATE_TEST_SUITE_P(
    Arena, GlassImpact,
    ::testing::Values(ImpactCase{"boxesz300", 2040.0f, 300.0f, 1.7f, 0, 0},
                      ImpactCase{"boxesz500", 2040.0f, 500.0f, 1.7f, 1, 2},
                      ImpactCase{"benchstretch", -2040.0f, 1000.0f, 2.5f, 0, 0},
                      ImpactCase{"pastbenches", -2040.0f, 2000.0f, 2.5f, 1, 0},
                      ImpactCase{"endglass", 300.0f, -4800.0f, 1.7f, 1, 1},
                      ImpactCase{"nospeed", 2040.0f, 2000.0f, 0.0f, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Arena, ShakeColumnsStayInTheirGroupAndFollowTheSwing) {
  setup();
  // Board 0's column 7 (z 3840, the nearest to z 3500) is a group of its
  // own; column 6 reaches back to 4 but not across.
  ARENAGlassImpact(-2040.0f, 300.0f, 3500.0f, 2.5f, 0);
  ArenaShake s = ARENAShakeState();
  EXPECT_EQ(s.side, 0);
  EXPECT_EQ(s.column, 7);
  EXPECT_EQ(s.first, 7);
  EXPECT_EQ(s.last, 7);
  ARENAGlassImpact(-2040.0f, 300.0f, 3040.0f, 2.5f, 0);
  s = ARENAShakeState();
  EXPECT_EQ(s.column, 6);
  EXPECT_EQ(s.first, 4);
  EXPECT_EQ(s.last, 6);
  EXPECT_EQ(s.strength, 2);
  // Board 2 splits after column 9; the +x board's columns move outward.
  ARENAGlassImpact(2040.0f, 300.0f, -480.0f, 1.7f, 1000);
  s = ARENAShakeState();
  EXPECT_EQ(s.side, 2);
  EXPECT_EQ(s.column, 9);
  EXPECT_EQ(s.first, 7);
  EXPECT_EQ(s.last, 9);
  EXPECT_EQ(s.strength, 1);
  // a = 8: d = 1 - 0.08; the hit column w = 0.92 x 20 x sin(16000).
  ARENAFrameUpdate(1008);
  const float w = 0.92f * 20.0f * (static_cast<float>(fixsin(16000)) / 65536.0f);
  EXPECT_NEAR(ARENAColumnNow(2, 9), 2040.0f + w, 1e-3f);
  EXPECT_NEAR(ARENAColumnNow(2, 9) - 2040.0f, 18.3875f, 1e-3f);  // sin(87.9 degrees) = 0.99932
  EXPECT_EQ(ARENAColumnNow(2, 6), ARENAColumnRest(2, 6));
  // 101 ticks on, d < 0: at rest, stopped.
  ARENAFrameUpdate(1101);
  EXPECT_EQ(ARENAShakeState().running, 0);
  EXPECT_EQ(ARENAColumnNow(2, 9), 2040.0f);
}

struct ShardCase {
  const char* name;
  float mode;
  int32_t count;
};
class Shards : public Arena, public ::testing::WithParamInterface<ShardCase> {};

TEST_P(Shards, ThePaneBreaksIntoShardsThatFallToTheIce) {
  setup();
  seedrandom(11);
  ARENAGlassHit(2040.0f, 300.0f, -2500.0f, GetParam().mode);
  ASSERT_EQ(ARENAShardsRunning(), 1);
  EXPECT_EQ(ARENAShardCount(), GetParam().count);
  const int32_t face = arenastate.shardface;
  EXPECT_EQ(arena.sections[arenastate.shardrecord].broken, face);
  EXPECT_EQ(arenastate.shardrecord, 2);
  EXPECT_EQ(arenastate.shardheight, 300);
  std::vector<float> first(ARENAShardCorners(0), ARENAShardCorners(0) + 9);
  for (int32_t t = 1; t <= 200; t += 7) {
    ARENAFrameUpdate(arenastate.shardstart + t);
    for (int32_t n = 0; n < ARENAShardCount(); ++n)
      for (int32_t k = 0; k < 3; ++k) ASSERT_GE(ARENAShardCorners(n)[3 * k + 1], 0.0f);
  }
  // By then every falling corner lies on the ice and the effect is over;
  // with the puck's break the four whole panes stay where they were.
  EXPECT_EQ(ARENAShardsRunning(), 0);
  const bool whole = GetParam().mode == 4.0f;
  EXPECT_EQ(std::vector<float>(ARENAShardCorners(0), ARENAShardCorners(0) + 9) == first, whole);
  ARENAGlassReset();
  EXPECT_EQ(ARENAShardCount(), 0);
  EXPECT_EQ(arena.sections[2].broken, -1);
}
INSTANTIATE_TEST_SUITE_P(Arena, Shards,
                         ::testing::Values(ShardCase{"player", 0.0f, 108}, ShardCase{"puck", 4.0f, 58}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- remap tables ---------------------------------------------------------------------------

TEST(ArenaRemaps, HandComputedEntriesOnASmallPalette) {
  uint8_t palette[768] = {};
  auto set = [&](int32_t i, uint8_t r, uint8_t g, uint8_t b) {
    palette[3 * i] = r;
    palette[3 * i + 1] = g;
    palette[3 * i + 2] = b;
  };
  set(0, 100, 50, 20);
  set(1, 200, 100, 40);
  set(2, 60, 30, 12);
  set(3, 90, 45, 18);
  set(4, 255, 255, 255);
  set(5, 128, 128, 128);
  set(232, 200, 100, 40);
  set(239, 200, 100, 40);
  uint8_t ice[256] = {};
  ice[0] = ice[1] = 1;
  uint8_t t[ARENA_REMAPS][256];
  ARENABuildRemaps(palette, ice, 38010, nullptr, t);
  EXPECT_EQ(t[ARENA_BRIGHT][0], 1);  // x 2.0
  EXPECT_EQ(t[ARENA_DARK][0], 2);    // x 0.6: 60.5, 30.5, 12.5 rounded to nearest
  EXPECT_EQ(t[ARENA_DIM][0], 3);     // x 0.9
  EXPECT_EQ(t[ARENA_SHADOW][1], 0);  // x 0.58
  EXPECT_EQ(t[ARENA_DESATURATED][0], 5);
  EXPECT_EQ(t[ARENA_DESATURATED][4], 4);
  // The ice's shades all take entry 239's colour x f; 240-255 stay.
  for (int32_t i = 232; i < 240; ++i) EXPECT_EQ(t[ARENA_DARK][i], 0) << i;
  for (int32_t i = 240; i < 256; ++i)
    for (const auto* table : t) EXPECT_EQ(table[i], i);
  // The arena table darkens only the ice's entries, and not the one that
  // entry 232 darkened lands on.
  EXPECT_EQ(t[ARENA_ARENAREMAP][0], 3);
  EXPECT_EQ(t[ARENA_ARENAREMAP][1], 1);
  EXPECT_EQ(t[ARENA_ARENAREMAP][2], 2);
}

// ---- the puck sprite ------------------------------------------------------------------------

struct VariantCase {
  const char* name;
  float u[3];
  int32_t variant;
};
class PuckVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(PuckVariant, FromTheOffsetInCameraSpace) { EXPECT_EQ(ARENAPuckVariant(GetParam().u), GetParam().variant); }
INSTANTIATE_TEST_SUITE_P(Arena, PuckVariant,
                         ::testing::Values(VariantCase{"along", {0, 0, 1}, 4}, VariantCase{"against", {0, 0, -1}, 13},
                                           VariantCase{"across", {1, 0, 0}, 8}, VariantCase{"upahead", {0, 1, 0.0001f}, 9},
                                           VariantCase{"halfway", {1, 0, 1}, 2},
                                           // 75 degrees off the camera's axis: the first view.
                                           VariantCase{"first", {0.9659258f, 0, 0.2588190f}, 0},
                                           // 85 degrees: the wrap past the last view of nine.
                                           VariantCase{"wrapped", {0.9961947f, 0, 0.0871557f}, 9},
                                           // Against the camera's z: nine on.
                                           VariantCase{"behind120", {0.8660254f, 0, -0.5f}, 16},
                                           VariantCase{"behind160", {0, 0.3420201f, -0.9396926f}, 14},
                                           // Barely behind the plane: the last view.
                                           VariantCase{"grazing", {1, 0, -0.000001f}, 17},
                                           VariantCase{"long", {0, -50, -50}, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TrackCase {
  const char* name;
  float step;      // along x from the last tracking position
  int32_t kind;    // 1 quad, 2 streak
};
class PuckTrack : public Arena, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(PuckTrack, AFarMoveThatJumpsOnScreenIsAStreak) {
  setup();
  setviewfov(0.45f, 640, 480);
  const float pos[3] = {0.0f, 300.0f, -2000.0f};
  const float ahead[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  setcamerapos(pos);
  setcameramatrix(ahead);
  const float at[3] = {-300.0f, 0.0f, 0.0f}, off[3] = {0.0f, 0.0f, 20.0f};
  ARENASetPuckTrack(at, off);
  ARENAPuckDepth(nullptr);
  ARENAPuckDraw(nullptr);
  ASSERT_EQ(ARENAPuckLastDrawn().kind, 1);
  const float next[3] = {-300.0f + GetParam().step, 0.0f, 0.0f};
  ARENASetPuckTrack(next, off);
  ARENAPuckDepth(nullptr);
  ARENAPuckDraw(nullptr);
  EXPECT_EQ(ARENAPuckLastDrawn().kind, GetParam().kind);
  EXPECT_EQ(ARENAPuckLastDrawn().count, GetParam().kind == 1 ? 4 : 6);
}
INSTANTIATE_TEST_SUITE_P(Arena, PuckTrack,
                         ::testing::Values(TrackCase{"units599", 599.0f, 1}, TrackCase{"units600", 600.0f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Arena, AnOffsetWithNoScreenDirectionDrawsTheQuadUnturned) {
  setup();
  const float pos[3] = {0.0f, 300.0f, -2000.0f};
  const float ahead[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  setcamerapos(pos);
  setcameramatrix(ahead);
  // The offset points straight away from the camera through the puck: its
  // tip projects close to the puck's own point.
  const float at[3] = {0.0f, 300.0f, 0.0f}, off[3] = {0.0f, 0.0f, 0.0f};
  ARENASetPuckTrack(at, off);
  ARENAPuckDepth(nullptr);
  ARENAPuckDraw(nullptr);
  const ArenaPuckDrawn& d = ARENAPuckLastDrawn();
  ASSERT_EQ(d.kind, 1);
  // Unturned: the first edge is level, the second upright.
  EXPECT_EQ(d.points[1], d.points[3]);
  EXPECT_EQ(d.points[2], d.points[4]);
  EXPECT_LT(d.points[0], d.points[2]);
}

// The puck's pictures: all 18 views of every arena, in software among the
// palette's banks, with a back end on the page "puck".
TEST_F(Arena, EveryArenaHasTheEighteenViewsOfThePuck) {
  arenatest::installarena(dir_.path());
  RPInit();
  for (int32_t type : {0, 12, 28}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(ARENALoad(type, 0), 1);
    for (int32_t k = 0; k < 18; ++k) {
      const uint8_t* view = ARENAPuckView(k);
      ASSERT_NE(view, nullptr) << k;
      char tag[8];
      std::snprintf(tag, sizeof tag, "00%02d", k);
      EXPECT_EQ(view, findshape(arena.puckshapes, tag)) << k;
    }
    EXPECT_EQ(ARENAPuckView(-1), nullptr);
    EXPECT_EQ(ARENAPuckView(18), nullptr);
    EXPECT_EQ(arena.puckpage, -1);
    ARENAFree();
    EXPECT_EQ(ARENAPuckView(0), nullptr);
  }
  RMShutdown3DScene();
  setup(12, BACKEND_GLIDE);
  ASSERT_GE(arena.puckpage, 0);
  EXPECT_STREQ(texturepages[arena.puckpage].name, "puck");
}

// The generated views: a disc in rubber's dark greys whose outline follows
// the tilt (round seen along the axis, a flat band near the edge), 255
// round it, and the top face's views unlike the underside's.
TEST(ArenaPuckContent, ViewsShowTheDiscByItsTilt) {
  const std::vector<mkdata::MkShape> shapes = mkdata::arena_puck_shapes();
  ASSERT_EQ(shapes.size(), 19u);
  auto extent = [](const mkdata::MkShape& s, int32_t* w, int32_t* h) {
    int32_t x0 = s.width, x1 = -1, y0 = s.height, y1 = -1;
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x)
        if (s.rows[static_cast<size_t>(y * s.width + x)] != 255) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    *w = x1 - x0 + 1;
    *h = y1 - y0 + 1;
  };
  for (int32_t k = 0; k < 18; ++k) {
    SCOPED_TRACE(k);
    const mkdata::MkShape& s = shapes[static_cast<size_t>(k + 1)];
    EXPECT_EQ(s.width, 32);
    EXPECT_EQ(s.height, 32);
    // The corners are see-through.
    EXPECT_EQ(s.rows[0], 255);
    EXPECT_EQ(s.rows[31 * 32 + 31], 255);
    int32_t w = 0, h = 0;
    extent(s, &w, &h);
    // 12 / 0.45 units across, about 27 pixels, whatever the tilt.
    EXPECT_GE(w, 25);
    EXPECT_LE(w, 28);
    // The height: the faces' ellipse plus the edge's band.
    const double e = mkdata::arena_puck_elevation(k) * 3.14159265358979 / 180.0;
    const double expect = 26.67 * std::sin(e) + 8.89 * std::cos(e);
    EXPECT_NEAR(h, expect, 2.0);
  }
  EXPECT_EQ(mkdata::arena_puck_elevation(4), 90);
  EXPECT_EQ(mkdata::arena_puck_elevation(13), 90);
  EXPECT_EQ(mkdata::arena_puck_elevation(0), 10);
  EXPECT_EQ(mkdata::arena_puck_elevation(17), 10);
  EXPECT_EQ(mkdata::arena_puck_elevation(6), 50);
  // Straight along the axis, the top face and the underside differ.
  EXPECT_NE(shapes[5].rows, shapes[14].rows);
}

// A camera on the -z side looking along +z, at a distance that makes the
// puck's picture three screen pixels to a picture pixel.
struct PuckViewCase {
  const char* name;
  float offset[3];   // world = camera space here
  int32_t variant;
};
class PuckDraw : public Arena {
 protected:
  // The puck at the origin seen from -z; the quad drawn into the view's
  // window, which is filled with 77 first. Leaves the window selected.
  void drawpuck(const float* offset) {
    setviewfov(0.45f, 640, 480);
    distance_ = 0.45f * view.fscale / 2.0f;
    ASSERT_GT(distance_, 120.0f);
    const float pos[3] = {0.0f, 0.0f, -distance_};
    const float ahead[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    setcamerapos(pos);
    setcameramatrix(ahead);
    const float at[3] = {0.0f, 0.0f, 0.0f};
    ARENASetPuckTrack(at, offset);
    ARENAFlareRefresh();
    DMSelectWindow(scene.views[0].window);
    for (int32_t y = 0; y < currentwindow.height; ++y)
      std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], 77, static_cast<size_t>(currentwindow.width));
    ARENAPuckDepth(nullptr);
    ARENAPuckDraw(nullptr);
  }
  static uint8_t pixel(int32_t x, int32_t y) { return currentwindow.pixelbase[currentwindow.rowtable[y] + x]; }
  float distance_ = 0.0f;
};
class PuckPicture : public PuckDraw, public ::testing::WithParamInterface<PuckViewCase> {};

TEST_P(PuckPicture, TheQuadShowsTheChosenViewInSoftware) {
  setup();
  const PuckViewCase& c = GetParam();
  drawpuck(c.offset);
  const ArenaPuckDrawn& d = ARENAPuckLastDrawn();
  ASSERT_EQ(d.kind, 1);
  EXPECT_EQ(d.variant, c.variant);
  const uint8_t* picture = ARENAPuckView(c.variant);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(d.view, picture);
  // Upright (the offset points up the screen or at the camera), 64 pixels
  // square round the puck's screen position.
  const int32_t x0 = d.points[0], y0 = d.points[1];
  EXPECT_EQ(d.points[2] - x0, 64);
  EXPECT_EQ(d.points[3], y0);
  EXPECT_EQ(d.points[5] - y0, 64);
  EXPECT_EQ(d.points[6], x0);
  EXPECT_NEAR(static_cast<float>(x0 + 32), view.fcentrex, 1.0f);
  // The middle pixel of each picture pixel's 2 x 2 block is that picture
  // pixel; the see-through surround leaves the window as it was.
  const uint8_t* texels = shapepixels(picture);
  int32_t opaque = 0, wrong = 0;
  for (int32_t ty = 0; ty < 32; ++ty)
    for (int32_t tx = 0; tx < 32; ++tx) {
      const uint8_t t = texels[ty * shaperowbytes(picture) + tx];
      opaque += t != 255;
      wrong += pixel(x0 + 2 * tx + 1, y0 + 2 * ty + 1) != (t == 255 ? 77 : t);
    }
  EXPECT_GT(opaque, 150);
  EXPECT_EQ(wrong, 0);
  releasewindow();
}
INSTANTIATE_TEST_SUITE_P(Arena, PuckPicture,
                         ::testing::Values(PuckViewCase{"topdown", {0.0f, 0.0f, -20.0f}, 13},
                                           PuckViewCase{"topat30", {0.0f, 17.320508f, -10.0f}, 16},
                                           PuckViewCase{"underat45", {0.0f, 14.142136f, 14.142136f}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// An offset along the screen's x turns the picture a quarter: its top edge
// runs down the screen on the side the offset points to.
TEST_F(PuckDraw, TheQuadTurnsWithTheOffsetsScreenDirection) {
  setup();
  const float right[3] = {20.0f, 0.0f, 0.0f};
  drawpuck(right);
  releasewindow();
  const ArenaPuckDrawn& d = ARENAPuckLastDrawn();
  ASSERT_EQ(d.kind, 1);
  EXPECT_EQ(d.variant, 8);
  // Top-left above top-right, both right of the bottom corners.
  EXPECT_EQ(d.points[0], d.points[2]);
  EXPECT_EQ(d.points[3] - d.points[1], 64);
  EXPECT_EQ(d.points[4], d.points[6]);
  EXPECT_EQ(d.points[0] - d.points[6], 64);
}

// With a back end the view is a textured quad from the page "puck": that
// page's texture bound and the quad's corners at the view's place on it.
TEST_F(PuckDraw, ABackEndDrawsTheViewFromThePagePuck) {
  setup(12, BACKEND_GLIDE);
  ASSERT_NE(active3d, nullptr);
  ASSERT_GE(arena.puckpage, 0);
  gfxtest::recorder().calls.clear();
  const float top[3] = {0.0f, 0.0f, -20.0f};
  drawpuck(top);
  releasewindow();
  const uint8_t* view = ARENAPuckView(13);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(ARENAPuckLastDrawn().view, view);
  int64_t bound = 0;
  const gfxtest::RecordedCall* quad = nullptr;
  for (const auto& c : gfxtest::recorder().calls) {
    if (c.slot == "hwsetstate" && c.args.size() == 2 && c.args[0] == HWSTATE_TEXTURE) bound = c.args[1];
    if (c.slot == "hwdrawquad") {
      quad = &c;
      break;
    }
  }
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(bound, static_cast<int64_t>(reinterpret_cast<uintptr_t>(texturepages[arena.puckpage].texture)));
  const int32_t kept = texturepagestate.current;
  TXPSelectPage(arena.puckpage);
  const float u0 = TXPShapeU(view, 0.0f), u1 = TXPShapeU(view, 31.0f);
  const float v0 = TXPShapeV(view, 0.0f), v1 = TXPShapeV(view, 31.0f);
  if (kept >= 0) TXPSelectPage(kept);
  ASSERT_EQ(quad->vertices.size(), 4u);
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(quad->vertices[static_cast<size_t>(k)].u, us[k]) << k;
    EXPECT_FLOAT_EQ(quad->vertices[static_cast<size_t>(k)].v, vs[k]) << k;
    EXPECT_FLOAT_EQ(quad->vertices[static_cast<size_t>(k)].x, static_cast<float>(ARENAPuckLastDrawn().points[2 * k]));
  }
  // View 13 sits at the sixth place of the page's second row.
  EXPECT_EQ(shapeposx(view), 5 * 32);
  EXPECT_EQ(shapeposy(view), 32);
}

// The pages "puck" and "lites" are 1:5:5:5: round the disc and round the
// light spot the texels are keyed out (no opacity bit), the picture itself
// is opaque; a 5:6:5 page would show its empty texels there.
TEST_F(Arena, ThePuckAndTheLightSpotKeepTheirSurroundSeeThroughOnTheirPages) {
  setup(12, BACKEND_GLIDE);
  ASSERT_NE(active3d, nullptr);
  struct Picture {
    int32_t page;
    const uint8_t* shape;
  };
  const Picture pictures[2] = {{arena.puckpage, ARENAPuckView(13)}, {arena.lightpage, findshape(arena.lightset, "LITE")}};
  for (const Picture& p : pictures) {
    ASSERT_GE(p.page, 0);
    ASSERT_NE(p.shape, nullptr);
    SCOPED_TRACE(texturepages[p.page].name);
    EXPECT_EQ(texturepages[p.page].format, HWFMT_1555);
    const int32_t x = shapeposx(p.shape), y = shapeposy(p.shape);
    const int32_t w = shapewidth(p.shape), h = shapeheight(p.shape);
    const std::vector<uint16_t> corner = pagepixels(p.page, x, y, x + 1, y + 1);
    const std::vector<uint16_t> middle = pagepixels(p.page, x + w / 2, y + h / 2, x + w / 2 + 1, y + h / 2 + 1);
    ASSERT_EQ(corner.size(), 1u);
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_EQ(corner[0] & 0x8000, 0);
    EXPECT_NE(middle[0] & 0x8000, 0);
  }
}

// A missing or refused "puck_12": the load says what failed on the load
// watcher, the arena has no views, and the puck is drawn as a plain black
// quad.
std::vector<std::string> loadproblems;
void notepuckproblem(const char* archive, const char* name, const char* problem) {
  // This archive has no scoreboard: only what the puck's file gives counts.
  if (std::strstr(name, "puck") != nullptr) loadproblems.push_back(std::string(archive) + ": " + name + " " + problem);
}

struct PuckFileCase {
  const char* name;
  int32_t damage;       // 0 removed, 1 bytes of no kind, 2 a view left out, 3 a view too large
  const char* problem;  // what the watcher is told
};
class PuckFile : public PuckDraw, public ::testing::WithParamInterface<PuckFileCase> {};

TEST_P(PuckFile, AMissingOrDamagedFileIsReportedAndThePuckIsAPlainQuad) {
  const PuckFileCase& c = GetParam();
  std::vector<mkdata::ArchiveEntry> entries, kept;
  std::string error;
  ASSERT_TRUE(mkdata::rink_archive_entries(&entries, &error) && mkdata::arena_models_archive_entries(&entries, &error))
      << error;
  std::vector<mkdata::MkShape> shapes = mkdata::arena_puck_shapes();
  if (c.damage == 2) shapes.erase(shapes.begin() + 8);  // "0007"
  if (c.damage == 3) {
    shapes[4].width = shapes[4].height = 65;  // "0003"
    shapes[4].rows.assign(65 * 65, 3);
  }
  for (mkdata::ArchiveEntry& e : entries) {
    if (e.name == "puck_12.fsh") {
      if (c.damage == 0) continue;
      e.data = c.damage == 1 ? std::vector<uint8_t>(64, 0x5A) : mkdata::mk_shape_file(shapes);
    }
    kept.push_back(std::move(e));
  }
  std::vector<uint8_t> image;
  ASSERT_TRUE(mkdata::build_archive(mkdata::ArchiveForm::form1, kept, image, &error)) << error;
  testutil::write_bytes(dir_.path() / "GAMEDATA" / "ARENA.VIV", image);
  std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", dir_.path().string().c_str());
  ASSERT_TRUE(RFSetupRoots());
  // The load alone, watched.
  loadproblems.clear();
  RPInit();
  setloadproblemwatcher(notepuckproblem);
  ASSERT_EQ(ARENALoad(12, 0), 1);
  setloadproblemwatcher(nullptr);
  EXPECT_TRUE(arena.loaded);
  ASSERT_EQ(loadproblems.size(), 1u);
  EXPECT_EQ(loadproblems[0].rfind(std::string("ARENA.VIV: puck_12.fsh ") + c.problem, 0), 0u) << loadproblems[0];
  for (int32_t k = 0; k < 18; ++k) EXPECT_EQ(ARENAPuckView(k), nullptr) << k;
  ARENAFree();
  // The scene on the same archive: the plain quad, black all over.
  setup(12, 0, false, false);
  const float top[3] = {0.0f, 0.0f, -20.0f};
  drawpuck(top);
  const ArenaPuckDrawn& d = ARENAPuckLastDrawn();
  ASSERT_EQ(d.kind, 1);
  EXPECT_EQ(d.variant, 13);
  EXPECT_EQ(d.view, nullptr);
  const int32_t cx = (d.points[0] + d.points[4]) / 2, cy = (d.points[1] + d.points[5]) / 2;
  EXPECT_EQ(pixel(cx, cy), ARENAPixelOf(0x000000));
  EXPECT_EQ(pixel(d.points[0] + 2, d.points[1] + 2), ARENAPixelOf(0x000000));
  releasewindow();
}
INSTANTIATE_TEST_SUITE_P(Arena, PuckFile,
                         ::testing::Values(PuckFileCase{"removed", 0, "not found"},
                                           PuckFileCase{"notashapefile", 1, "refused"},
                                           PuckFileCase{"viewmissing", 2, "refused: no view 0007"},
                                           PuckFileCase{"viewtoolarge", 3, "refused: view 0003"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- spotlights ---------------------------------------------------------------------------

// The four spotlights hang at 7000 over the rink's quarters, aimed at its
// centre and tipped by 0x200. With the lights full nothing moves them; with
// the spotlights on each swept view moves light i to its rest pitch +
// 0x1999 + sin(c A[i]) / 30 and rest heading + sin(c B[i]) / 6 (c the
// swept views); a still crowd stops the sweep but the lights still follow
// the camera; freeing the arena frees them.
constexpr double kPi = 3.14159265358979323846;
int32_t turn16(double radians) { return static_cast<int32_t>(std::lround(radians * 65536.0 / (2.0 * kPi))); }
int32_t sinunits(int32_t angle) {
  return static_cast<int32_t>(std::lround(std::sin(angle * 2.0 * kPi / 65536.0) * 65536.0));
}

TEST_F(Arena, SpotlightsSweepWhileTheyAreOnAndFollowTheCamera) {
  setup();
  int32_t heading = 0, pitch = 0;
  for (int32_t i = 0; i < 4; ++i) ASSERT_NE(ARENASpotlight(i), nullptr) << i;
  // Light 0 at (1585, 7000, 1585) looks down and in towards -x, -z.
  ARENASpotlightRest(0, &heading, &pitch);
  // Angles compared as 16-bit turns.
  auto turns = [](int32_t a, int32_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)); };
  EXPECT_NEAR(turns(heading, turn16(0.75 * kPi)), 0, 40);
  EXPECT_NEAR(turns(pitch, -turn16(std::atan2(7000.0, 1585.0 * std::sqrt(2.0))) + 0x200), 0, 40);
  Vantage* v = ARENASpotlight(0);
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("broadcast")), 1);
  SCNDrawFrame(100);
  SCNDrawFrame(104);
  EXPECT_EQ(v->heading, heading);
  EXPECT_EQ(v->pitch, pitch);
  EXPECT_EQ(v->camerapos[0], 0.0f);  // not taken to the camera while off
  ARENASetLights(1);
  scene.crowdstill = 0;
  for (int32_t k = 1; k <= 3; ++k) SCNDrawFrame(104 + 4 * k);
  struct Want {
    int32_t light, a, b;
  };
  for (const Want& w : {Want{0, 1100, 600}, Want{1, 850, 500}, Want{2, 1000, 500}, Want{3, 900, 700}}) {
    int32_t h = 0, p = 0;
    ARENASpotlightRest(w.light, &h, &p);
    EXPECT_NEAR(ARENASpotlight(w.light)->pitch, p + 0x1999 + sinunits(3 * w.a) / 30, 1) << w.light;
    EXPECT_NEAR(ARENASpotlight(w.light)->heading, h + sinunits(3 * w.b) / 6, 1) << w.light;
  }
  const int32_t sweptpitch = v->pitch;
  const std::vector<float> before(v->camerapos, v->camerapos + 3);
  EXPECT_NE(before, std::vector<float>(3, 0.0f));
  scene.crowdstill = 1;
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("behind-minus-net")), 1);
  SCNDrawFrame(120);
  EXPECT_EQ(v->pitch, sweptpitch);
  EXPECT_NE(std::vector<float>(v->camerapos, v->camerapos + 3), before);
  ARENAFree();
  EXPECT_EQ(ARENASpotlight(0), nullptr);
  EXPECT_EQ(vantages[0].inuse, 0);
}

// With a back end the light level greys every point of the crowd and the
// roof's points from the ninth on, by distance from the rink centre, in
// every vertex that uses the point; the roof's first eight keep theirs.
TEST_F(Arena, TheLightLevelGreysTheCrowdAndTheRoofByDistance) {
  setup(12, BACKEND_GLIDE);
  ASSERT_NE(active3d, nullptr);
  ASSERT_NE(arena.crowd, nullptr);
  ASSERT_NE(arena.roof, nullptr);
  auto* roof = static_cast<HWPrimList*>(arena.roof->hardlist);
  ASSERT_NE(roof, nullptr);
  ASSERT_GT(roof->pointcount, 8);
  std::vector<uint32_t> kept;
  for (int32_t p = 0; p < 8; ++p) kept.push_back(roof->vertices[p].colour);
  ARENASetLightLevel(0.75f);
  auto expectgreyed = [](OriInstance* i, int32_t first) {
    auto* list = static_cast<HWPrimList*>(i->hardlist);
    int32_t clone = 0, checked = 0;
    for (int32_t p = 0; p < list->pointcount; ++p) {
      const float* at = origetpoint(i->object, p);
      const float d = std::sqrt(at[0] * at[0] + at[1] * at[1] + at[2] * at[2]);
      const uint32_t want = ARENALightGrey(d, 0.75f, arena.maxx);
      if (p >= first) {
        EXPECT_EQ(list->vertices[p].colour, want) << p;
        for (int32_t c = 0; c < list->clonecounts[p]; ++c) EXPECT_EQ(list->clones[clone + c].colour, want) << p;
        ++checked;
      }
      clone += list->clonecounts[p];
    }
    EXPECT_GT(checked, 0);
  };
  expectgreyed(arena.crowd, 0);
  expectgreyed(arena.roof, 8);
  for (int32_t p = 0; p < 8; ++p) EXPECT_EQ(roof->vertices[p].colour, kept[static_cast<size_t>(p)]) << p;
  // The stands darken away from the ice.
  auto* crowd = static_cast<HWPrimList*>(arena.crowd->hardlist);
  uint32_t lightest = 0, darkest = 255;
  for (int32_t p = 0; p < crowd->pointcount; ++p) {
    lightest = std::max(lightest, crowd->vertices[p].colour & 0xFF);
    darkest = std::min(darkest, crowd->vertices[p].colour & 0xFF);
  }
  // Between 255 x 0.75 (the level) and 255 x 0.25 (the floor), rounded.
  EXPECT_LE(lightest, 191u);
  EXPECT_GE(darkest, 64u);
  EXPECT_LT(darkest, lightest);
}

// ---- the passes by camera position ------------------------------------------------------------

struct PassCase {
  const char* name;
  const char* shot;
  std::vector<std::string> order;
  std::vector<float> at = {};  // a fixed camera position in place of the shot's
};
class ArenaPasses : public Arena, public ::testing::WithParamInterface<PassCase> {};

// The arena's calls of a frame, the players' draws folded into one entry.
std::vector<std::string> arenaorder(const std::vector<std::string>& t) {
  std::vector<std::string> out;
  for (const std::string& s : t) {
    std::string e;
    if (s.rfind("ARENALamp ", 0) == 0) e = s.substr(10);
    else if (s == "ARENADrawPenaltySide") e = "boxes";
    else if (s == "ARENADrawBenchSide") e = "benches";
    else if (s == "ARENADrawInnerSections") e = "inner";
    else if (s == "ARENADrawOuterSections") e = "outer";
    else if (s.rfind("PMDraw", 0) == 0 && s.rfind("PMDrawShadow", 0) != 0 && s.rfind("PMDrawName", 0) != 0 &&
             s.rfind("PMDrawOff", 0) != 0)
      e = "players";
    if (e.empty() || (!out.empty() && out.back() == e && e == "players")) continue;
    out.push_back(e);
  }
  return out;
}

TEST_P(ArenaPasses, LampsSidesAndSectionsFallBeforeOrAfterThePlayers) {
  setup();
  ASSERT_EQ(CAMSetShot(0, CAMFindShot(GetParam().shot)), 1);
  if (!GetParam().at.empty()) {
    ASSERT_EQ(CAMSetFixed(0, GetParam().at.data()), 1);
  }
  for (int32_t n = 0; n < kPlayerModels; ++n) PMSetPosition(PMModel(n), 0.0f, 0.0f, 200.0f);
  cleartrace();
  SCNDrawFrame(100);
  EXPECT_EQ(arenaorder(trace()), GetParam().order);
}
INSTANTIATE_TEST_SUITE_P(
    Arena, ArenaPasses,
    ::testing::Values(
        PassCase{"inside",
                 "rafters",
                 {"rlite1", "glite1", "glite0", "rlite0", "boxes", "benches", "inner", "players", "outer"}},
        PassCase{"behindplusend",
                 "behind-plus-net",
                 {"glite0", "rlite0", "boxes", "benches", "inner", "players", "outer", "rlite1", "glite1"}},
        PassCase{"behindminusend",
                 "behind-minus-net",
                 {"rlite1", "glite1", "boxes", "benches", "inner", "players", "outer", "glite0", "rlite0"}},
        PassCase{"outsideminusx",
                 "bench-low",
                 {"rlite1", "glite1", "glite0", "rlite0", "boxes", "inner", "players", "outer", "benches"}},
        PassCase{"outsideplusx",
                 "glass-plus-x",
                 {"glite1", "rlite1", "rlite0", "glite0", "benches", "inner", "players", "outer", "boxes"}},
        // Above the rafters, over the +x half: every board faces the camera.
        PassCase{"aboverafters",
                 "rafters",
                 {"glite1", "rlite1", "rlite0", "glite0", "boxes", "benches", "inner", "players", "outer"},
                 {600.0f, 6000.0f, -600.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// The bench side in software: glass look 1 first; glass look 0 after the
// figures of the bench whose end the camera stands beyond, and before the
// back wall for a camera behind the benches; the walls, exits and figures
// in the camera's order.
struct BenchSideCase {
  const char* name;
  std::vector<float> at;
  std::vector<std::string> order;
};
class ArenaBenchSide : public Arena, public ::testing::WithParamInterface<BenchSideCase> {};

TEST_P(ArenaBenchSide, GlassLooksWallsAndFiguresByCameraPosition) {
  setup();
  GraphicDetails[GD_BENCHES] = 1;
  ASSERT_EQ(arena.benchseats[0], kArenaBenchSeats);
  ASSERT_EQ(arena.benchseats[1], kArenaBenchSeats);
  ASSERT_EQ(CAMSetFixed(0, GetParam().at.data()), 1);
  cleartrace();
  SCNDrawFrame(100);
  std::vector<std::string> got;
  bool in = false;
  for (const std::string& e : trace()) {
    if (e == "ARENADrawBenchSide") {
      in = true;
      continue;
    }
    if (!in) continue;
    std::string k;
    if (e.rfind("ARENAGlassLook ", 0) == 0) k = "look" + e.substr(15);
    else if (e.rfind("BenchFigure ", 0) == 0) k = "figures" + e.substr(12, 1);
    else if (e.rfind("ARENAPart bench", 0) == 0 || e.rfind("ARENAPart p_exit", 0) == 0) k = e.substr(10);
    else if (e.rfind("ARENADraw", 0) == 0) break;
    if (k.empty() || (!got.empty() && got.back() == k)) continue;
    got.push_back(k);
  }
  EXPECT_EQ(got, GetParam().order);
}
INSTANTIATE_TEST_SUITE_P(
    Arena, ArenaBenchSide,
    ::testing::Values(
        BenchSideCase{"beyondBenchZeroEnd",
                      {0.0f, 500.0f, -3000.0f},
                      {"look1", "p_exit1", "p_exit0", "benchbck", "benchz1", "figures1", "benchdiv", "figures0",
                       "look0", "benchz0"}},
        BenchSideCase{"besideBenchZero",
                      {0.0f, 500.0f, -500.0f},
                      {"look1", "p_exit1", "p_exit0", "benchbck", "benchz1", "figures1", "benchdiv", "benchz0",
                       "figures0"}},
        BenchSideCase{"beyondBenchOneEnd",
                      {0.0f, 500.0f, 3000.0f},
                      {"look1", "p_exit0", "p_exit1", "benchbck", "benchz0", "figures0", "benchdiv", "figures1",
                       "look0", "benchz1"}},
        BenchSideCase{"behindTheBenches",
                      {-3500.0f, 600.0f, -500.0f},
                      {"look1", "benchz1", "figures1", "benchdiv", "benchz0", "figures0", "look0", "benchbck",
                       "p_exit1", "p_exit0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- board advertisements ------------------------------------------------------------------

// The picture is chosen by the depth of the advertisement's nearest corner:
// near below 1000, middle below 4000, far beyond.
struct AdStepCase {
  const char* name;
  float depth;
  int32_t step;
};
class ArenaAdStep : public ::testing::TestWithParam<AdStepCase> {};
TEST_P(ArenaAdStep, TheNearestCornerPicksFarMiddleOrNear) {
  EXPECT_EQ(ARENAAdStep(GetParam().depth), GetParam().step);
}
INSTANTIATE_TEST_SUITE_P(Arena, ArenaAdStep,
                         ::testing::Values(AdStepCase{"at999", 999.0f, 2}, AdStepCase{"at1000", 1000.0f, 1},
                                           AdStepCase{"at3999", 3999.0f, 1}, AdStepCase{"at4000", 4000.0f, 0},
                                           AdStepCase{"at20000", 20000.0f, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every advertisement of the board model: its far material in 2-47 with the
// advertising bit, the middle and near materials after it, bound to the
// arena's three pictures of growing size.
TEST_F(Arena, EveryAdvertisementHasItsThreePicturesBound) {
  setup(5);
  ASSERT_NE(arena.boards, nullptr);
  int32_t ads = 0;
  for (int32_t m = 0; m < arena.boardsobject->materialcount; ++m) {
    if ((origetmaterial(arena.boardsobject, m)->texture & kArenaAdvertisingBit) == 0) continue;
    ++ads;
    EXPECT_GE(m, kArenaFirstAdMaterial);
    EXPECT_LE(m + 2, kArenaLastAdMaterial);
    ASSERT_LT(m + 2, arena.boards->materialcount);
    const int32_t widths[3] = {mkdata::kAdFarWidth, mkdata::kAdMiddleWidth, mkdata::kAdNearWidth};
    for (int32_t k = 0; k < 3; ++k) {
      const uint8_t* shape = arena.boards->materials[m + k].shape;
      ASSERT_NE(shape, nullptr) << m + k;
      EXPECT_EQ(shapewidth(shape), widths[k]) << m + k;
    }
  }
  EXPECT_EQ(ads, mkdata::kBoardAds);
}

// A camera in front of the +x board's -z advertisement (aimed at the puck
// lying at its foot) draws its near, middle or far picture by distance;
// without "Board Ads" none.
struct AdDistanceCase {
  const char* name;
  float distance;  // from the board plane
  bool ads;
  int32_t step;    // -1: not drawn textured
};
class ArenaAdDistance : public Arena, public ::testing::WithParamInterface<AdDistanceCase> {};
TEST_P(ArenaAdDistance, TheBoardAdvertisementFollowsTheCameraDistance) {
  setup();
  GraphicDetails[GD_BOARDADS] = GetParam().ads ? 1 : 0;
  const float z = -2824.0f;  // the middle of the advertisement
  RMSetPuckPos(2000.0f, 0.0f, z, 0.0f, 20.0f, 0.0f);
  const float at[3] = {arena.maxx - GetParam().distance, 150.0f, z};
  ASSERT_EQ(CAMSetShot(0, CAMFindShot("broadcast")), 1);
  ASSERT_EQ(CAMSetFixed(0, at), 1);
  cleartrace();
  SCNDrawFrame(100);
  int32_t step = -1;
  for (const std::string& t : trace()) {
    int face = -1, material = -1;
    if (std::sscanf(t.c_str(), "ARENAAdvert %d %d", &face, &material) != 2) continue;
    float sum[3] = {};
    const OriFace* f = origetface(arena.boardsobject, face);
    for (int32_t k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) sum[c] += corner(face, k)[c] / 4.0f;
    if (sum[0] < 2000.0f || sum[2] > 0.0f) continue;
    step = material - facematerial(f->flags);
  }
  EXPECT_EQ(step, GetParam().step);
}
INSTANTIATE_TEST_SUITE_P(Arena, ArenaAdDistance,
                         ::testing::Values(AdDistanceCase{"near", 800.0f, true, 2},
                                           AdDistanceCase{"middle", 2500.0f, true, 1},
                                           AdDistanceCase{"far", 5500.0f, true, 0},
                                           AdDistanceCase{"adsoff", 800.0f, false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- content ------------------------------------------------------------------------------

TEST(ArenaContent, DoorsOpenOutwardAndTheNetsMouthFacesLocalMinusZ) {
  const mkdata::OriModel m = mkdata::arena_board_model();
  int32_t doors = 0;
  for (const auto& morph : m.morphs) {
    ++doors;
    ASSERT_EQ(morph.points.size(), morph.deltas.size());
  }
  EXPECT_EQ(doors, 8);
  int32_t sides = 0, bsides = 0;
  for (const auto& p : m.parts) {
    sides += p.name.rfind("side", 0) == 0;
    bsides += p.name.rfind("bside", 0) == 0;
  }
  EXPECT_EQ(sides, mkdata::kArenaSections);
  EXPECT_EQ(bsides, mkdata::kArenaSections);
  const mkdata::OriModel net = mkdata::arena_net_model(true);
  // The mesh lies behind the mouth (local +z).
  for (const auto& pt : net.points) EXPECT_GE(pt[2], -6);
}

}  // namespace
}  // namespace scenetest
