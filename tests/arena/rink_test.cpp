// The rink: the ice's level-of-detail and logo choices, the flat and
// textured ice with its shade, the surround, the line width rule, circles
// with their ticks, dots, creases and shadows, and the generated rink
// content against the match's geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <cstring>
#include <string>
#include <vector>

#include "arenaview_fixture.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/rink.h"
#include "arena/scene.h"
#include "cmn/archive.h"
#include "cmn/maths.h"
#include "graphics/aalines.h"
#include "graphics/blends.h"
#include "graphics/floormap.h"
#include "graphics/graphics_fixture.h"
#include "graphics/object_fixture.h"
#include "graphics/palblend.h"
#include "graphics/palmanager.h"
#include "graphics/polyfill.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "graphics/swprims.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "match/linerules.h"
#include "mkdata/archive_writer.h"
#include "mkdata/arena_writer.h"
#include "mkdata/shape_writer.h"

namespace {

constexpr uint8_t kType8 = 0x7B;
// The pitch of a camera looking straight down at the ice.
constexpr int32_t kDown = -0x4000;

mkdata::MkShape solid(const std::string& tag, int32_t size, uint8_t value) {
  mkdata::MkShape s;
  s.tag = tag;
  s.type = kType8;
  s.width = size;
  s.height = size;
  s.rows.assign(static_cast<size_t>(size * size), value);
  return s;
}

class RinkTest : public arenatest::ArenaViewTest {
 protected:
  void SetUp() override {
    ArenaViewTest::SetUp();
    if (HasFatalFailure()) return;
    resetfloormap();
    resetaalines();
    resetfade();
    PAInit();
    scene.renderrange = PADefineRange("render", 0, 231);
    scene.icerange = PADefineRange("ice", 232, 239);
    fill(5);
    aaclipfromwindow();
    for (int32_t& d : GraphicDetails) d = 0;
    camera(0, 0, 0, 0, 0);
  }
  void TearDown() override {
    RINKResetState();
    if (lines != nullptr) orifreeinstance(lines);
    if (linesobject != nullptr) oripurge(linesobject);
    for (int32_t& d : GraphicDetails) d = 0;
    PAInit();
    resetfade();
    ArenaViewTest::TearDown();
  }
  // Camera at (x, y, z), turned by heading and pitch (16-bit turns).
  static void camera(float x, float y, float z, int32_t heading, int32_t pitch) {
    Matrix yaw{}, tilt{}, m{};
    rotymatrix(yaw, heading);
    rotxmatrix(tilt, pitch);
    mulmatrix(yaw, tilt, m);
    const float pos[3] = {x, y, z};
    setcamerapos(pos);
    setcameramatrix(m.m);
  }
  // The generated board model's floor as the lines instance.
  void loadlines(const mkdata::OriModel& m = mkdata::rink_lines_model()) {
    writemodel("brds_00", m);
    linesobject = oriload("brds_00", MEM_VMM);
    ASSERT_NE(linesobject, nullptr);
    lines = orinewinstance(linesobject, MEM_VMM, ORI_SOFTLIST);
    ASSERT_NE(lines, nullptr);
  }
  // The generated ice and bank of arena 0, the lines, then the rink.
  void loadrink() {
    loadlines();
    writemodel("ice", mkdata::rink_ice_model());
    mkdata::RinkArenaArt art;
    std::string error;
    ASSERT_TRUE(mkdata::rink_arena_art(0, &art, &error)) << error;
    writebank("ice_00.fsh", mkdata::rink_ice_shapes(art));
    RINKSetLines(lines, red, blue);
    ASSERT_EQ(RINKLoad(0), 1);
    RINKInitLines();
  }
  int32_t crowdupdates() {
    int32_t n = 0;
    for (const std::string& c : arenacalls()) n += c.rfind("ARENACrowdPalettes", 0) == 0;
    return n;
  }

  OriHeader* linesobject = nullptr;
  OriInstance* lines = nullptr;
  // Line tables whose levels all write one value: 11 red, 12 blue.
  uint8_t redtable[AALIAS_SIZE];
  uint8_t bluetable[AALIAS_SIZE];
  const uint8_t* red = init(redtable, 11);
  const uint8_t* blue = init(bluetable, 12);
  static const uint8_t* init(uint8_t* t, uint8_t v) {
    std::memset(t, v, AALIAS_SIZE);
    return t;
  }
};

// ---- the ice's choices -----------------------------------------------------------------

struct AreaCase {
  const char* name;
  int64_t area;
  int32_t ice;   // 0 ICE0, 1 ICE1, 2 ICE2
  int32_t logo;  // 0 own texture, 1 center4, 2 center16
};
const AreaCase kAreas[] = {
    {"a1024", 1024, 2, 0},   {"a1025", 1025, 1, 0},   {"a4095", 4095, 1, 0},   {"a4096", 4096, 1, 1},
    {"a4097", 4097, 0, 1},   {"a16383", 16383, 0, 1}, {"a16384", 16384, 0, 2}, {"near", RINK_NEARAREA, 0, 2},
};
class RinkAreas : public ::testing::TestWithParam<AreaCase> {};
TEST_P(RinkAreas, PickTextureAndLogoCut) {
  EXPECT_EQ(RINKIceLevel(GetParam().area), GetParam().ice);
  EXPECT_EQ(RINKLogoChoice(GetParam().area), GetParam().logo);
}
INSTANTIATE_TEST_SUITE_P(Table, RinkAreas, ::testing::ValuesIn(kAreas),
                         [](const ::testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

TEST_F(RinkTest, QuadAreaIsAbsolutePixelsOr40000NearTheCamera) {
  float v[12];
  for (int32_t i = 0; i < 4; ++i) {
    v[3 * i] = v[3 * i + 1] = 0;
    v[3 * i + 2] = 100;
  }
  const int32_t square[8] = {0, 0, 64, 0, 64, 64, 0, 64};
  const int32_t reversed[8] = {0, 64, 64, 64, 64, 0, 0, 0};
  const int32_t strip[8] = {0, 0, 4097, 0, 4097, 1, 0, 1};
  EXPECT_EQ(RINKQuadArea(v, square), 4096);
  EXPECT_EQ(RINKQuadArea(v, reversed), 4096);
  EXPECT_EQ(RINKQuadArea(v, strip), 4097);
  v[5] = view.nearz;  // at the near plane
  EXPECT_EQ(RINKQuadArea(v, square), RINK_NEARAREA);
  v[5] = view.nearz + 0.01f;
  EXPECT_EQ(RINKQuadArea(v, square), 4096);
  // The same through the current clip arrays.
  RINKSetClipArrays(v, square);
  const int32_t all[4] = {0, 1, 2, 3};
  EXPECT_EQ(RINKScreenArea(4, all), 4096);
}

// A one-quad ice whose textures are solid: ICE0 = 1, ICE1 = 2, ICE2 = 3,
// C100 = 4, the 2 x 2 pieces 6 and the 4 x 4 pieces 7. Every point of the
// model is set to the same screen square, so the pixel at its middle tells
// which texture the handlers chose.
class RinkHandlers : public RinkTest {
 protected:
  void load(bool withice1) {
    loadlines();
    mkdata::OriModel m = mkdata::rink_ice_model();
    writemodel("ice", m);
    std::vector<mkdata::MkShape> shapes = {solid("ICE0", 16, 1), solid("ICE2", 16, 3), solid("C100", 16, 4)};
    if (withice1) shapes.push_back(solid("ICE1", 16, 2));
    for (const char* p : {"C200", "C201", "C210", "C211"}) shapes.push_back(solid(p, 8, 6));
    for (int32_t r = 0; r < 4; ++r)
      for (int32_t c = 0; c < 4; ++c) shapes.push_back(solid("C3" + std::to_string(r) + std::to_string(c), 4, 7));
    writebank("ice_03.fsh", shapes);
    RINKSetLines(lines, red, blue);
    ASSERT_EQ(RINKLoad(3), 1);
  }
  // Every ice point at depth z on the square of side `side` at (100, 100).
  void placeall(int32_t side, float z) {
    OriInstance* ice = rink.ice;
    const int32_t corner[4][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    for (int32_t p = 0; p < ice->pointcount; ++p) {
      ice->viewpoints[3 * p] = static_cast<float>(p % 4);
      ice->viewpoints[3 * p + 1] = 0;
      ice->viewpoints[3 * p + 2] = z;
    }
    // Each face's four vertices take the square's corners in order.
    auto* list = static_cast<SwPrimList*>(ice->softlist);
    ASSERT_NE(list, nullptr);
    for (int32_t f = 0; f < list->facecount; ++f) {
      const SwPrim* prim = list->records[f];
      for (int32_t k = 0; k < prim->count; ++k) {
        ice->screenpoints[2 * prim->vertices[k]] = 100 + corner[k][0];
        ice->screenpoints[2 * prim->vertices[k] + 1] = 100 + corner[k][1];
      }
    }
  }
  SwPrim* firstof(const char* material) {
    const int32_t m = orifindmaterial(rink.iceobject, material);
    auto* list = static_cast<SwPrimList*>(rink.ice->softlist);
    for (int32_t f = 0; f < list->facecount; ++f)
      if (facematerial(list->records[f]->face->flags) == m) return list->records[f];
    return nullptr;
  }
  uint32_t drawn(SwPrim* prim, int32_t side) {
    fill(0);
    prim->handler(prim);
    return gfxtest::windowpixel(100 + side / 2, 100 + side / 2);
  }
};

TEST_F(RinkHandlers, IceQuadsTakeTheirTextureBySize) {
  load(true);
  SwPrim* ice = firstof("0ice");
  ASSERT_NE(ice, nullptr);
  // 65 x 65 = 4225 > 4096, 64 x 64 = 4096, 32 x 32 = 1024.
  placeall(65, 1000);
  EXPECT_EQ(drawn(ice, 65), 1u);
  placeall(64, 1000);
  EXPECT_EQ(drawn(ice, 64), 2u);
  placeall(33, 1000);
  EXPECT_EQ(drawn(ice, 33), 2u);
  placeall(32, 1000);
  EXPECT_EQ(drawn(ice, 32), 3u);
}

TEST_F(RinkHandlers, CentreLogoIsCutFinerWhenLarge) {
  load(true);
  SwPrim* logo = firstof("C100");
  ASSERT_NE(logo, nullptr);
  placeall(63, 1000);  // 3969
  EXPECT_EQ(drawn(logo, 63), 4u);
  placeall(64, 1000);  // 4096
  EXPECT_EQ(drawn(logo, 64), 6u);
  placeall(127, 1000);  // 16129
  EXPECT_EQ(drawn(logo, 127), 6u);
  placeall(128, 1000);  // 16384
  EXPECT_EQ(drawn(logo, 128), 7u);
}

TEST_F(RinkHandlers, MissingTextureIsFilledFlatInTheIceColour) {
  load(false);
  SwPrim* ice = firstof("0ice");
  ASSERT_NE(ice, nullptr);
  EXPECT_EQ(rink.iceshapes[1], nullptr);
  placeall(40, 1000);
  EXPECT_EQ(drawn(ice, 40), RINK_ICEPIXEL);
  placeall(80, 1000);
  EXPECT_EQ(drawn(ice, 80), 1u);
}

// ---- loading ---------------------------------------------------------------------------

TEST_F(RinkTest, LoadsTheGeneratedIceAndItsOutline) {
  loadrink();
  EXPECT_EQ(rink.outlinecount, mkdata::kRinkOutlinePoints);
  EXPECT_GE(rink.icepolys, 0);
  EXPECT_GE(rink.center1, 0);
  EXPECT_GE(rink.center4, 0);
  EXPECT_GE(rink.center16, 0);
  EXPECT_GE(rink.ads, 0);
  for (int32_t c : rink.corners) EXPECT_GE(c, 0);
  for (uint8_t* s : rink.iceshapes) EXPECT_NE(s, nullptr);
  // The flat half of the ice palette is the "newice" colour.
  EXPECT_EQ(rink.icepalette[24], 0xE6);
  EXPECT_EQ(rink.icepalette[47], 0xF6);
  EXPECT_EQ(rink.icepalette[0], 0xE6);  // "!pal" entry 0
  for (int32_t f : rinklines.faceoff) EXPECT_GE(f, 0);
  RINKFree();
  EXPECT_EQ(rink.ice, nullptr);
  EXPECT_EQ(rink.loaded, 0);
}

TEST_F(RinkTest, LoadsFromTheGeneratedArchive) {
  std::vector<mkdata::ArchiveEntry> entries;
  std::string error;
  ASSERT_TRUE(mkdata::rink_archive_entries(&entries, &error)) << error;
  std::vector<uint8_t> image, again;
  ASSERT_TRUE(mkdata::build_archive(mkdata::ArchiveForm::form1, entries, image, &error)) << error;
  std::vector<mkdata::ArchiveEntry> second;
  ASSERT_TRUE(mkdata::rink_archive_entries(&second, &error));
  ASSERT_TRUE(mkdata::build_archive(mkdata::ArchiveForm::form1, second, again, &error));
  EXPECT_EQ(image, again);  // the same bytes every run
  loadlines();
  testutil::write_bytes(dir.path() / "ARENA.VIV", image);
  ASSERT_NE(*setbigfile("ARENA.VIV"), 0);
  RINKSetLines(lines, red, blue);
  EXPECT_EQ(RINKLoad(28), 1);
  EXPECT_NE(rink.iceshapes[2], nullptr);
  RINKFree();
  setbigfile(nullptr);
}

TEST_F(RinkTest, MissingBankLoadsNothing) {
  loadlines();
  writemodel("ice", mkdata::rink_ice_model());
  RINKSetLines(lines, red, blue);
  EXPECT_EQ(RINKLoad(7), 0);
  EXPECT_EQ(rink.ice, nullptr);
  EXPECT_EQ(rink.loaded, 0);
}

TEST_F(RinkTest, OutlineReadsAtMost32Names) {
  mkdata::OriModel m = mkdata::rink_lines_model();
  for (int32_t i = 32; i < 40; ++i) {
    m.points.push_back({0, 0, i});
    m.namedpoints.push_back({"r" + std::to_string(i), static_cast<int32_t>(m.points.size()) - 1});
  }
  loadlines(m);
  writemodel("ice", mkdata::rink_ice_model());
  writebank("ice_01.fsh", {solid("ICE0", 16, 1)});
  RINKSetLines(lines, red, blue);
  ASSERT_EQ(RINKLoad(1), 1);
  EXPECT_EQ(rink.outlinecount, RINK_MAXOUTLINE);
}

// ---- the shade ---------------------------------------------------------------------------

TEST_F(RinkTest, SwitchingTexturedIceReappliesTheShadeOnceEachWay) {
  loadrink();
  camera(0, 1800, -7000, 0, -0x0C00);
  RINKSetIceShade(0x8000, 0);
  EXPECT_EQ(crowdupdates(), 0);
  GraphicDetails[GD_ICETEXTURE] = 1;
  RINKDraw();
  EXPECT_EQ(crowdupdates(), 1);
  RINKDraw();
  EXPECT_EQ(crowdupdates(), 1);
  // Half way from the flat ice to the texture palette, entry by entry.
  const PaletteRange& r = paletteranges[scene.icerange];
  EXPECT_EQ(r.colours[232], 0xE6EEF6u);
  EXPECT_EQ(r.colours[233], 0xE1EAF3u);
  GraphicDetails[GD_ICETEXTURE] = 0;
  RINKDraw();
  EXPECT_EQ(crowdupdates(), 2);
  RINKDraw();
  EXPECT_EQ(crowdupdates(), 2);
  // Flat: one colour, blended from entry 7 of each half.
  EXPECT_EQ(r.colours[232], r.colours[239]);
  EXPECT_EQ(r.colours[232], 0xD1DCE9u);
  GraphicDetails[GD_ICETEXTURE] = 1;
  RINKDraw();
  EXPECT_EQ(crowdupdates(), 3);
}

TEST_F(RinkTest, ShadeLeavesThePaletteAloneDuringAFade) {
  loadrink();
  GraphicDetails[GD_ICETEXTURE] = 1;
  RINKSetIceShade(0x10000, 0);
  const uint32_t before = paletteranges[scene.icerange].colours[233];
  fadestate.active = 1;
  RINKSetIceShade(0, 1);
  EXPECT_EQ(rink.shade, 0);
  EXPECT_EQ(paletteranges[scene.icerange].colours[233], before);
  EXPECT_EQ(crowdupdates(), 0);
  fadestate.active = 0;
}

TEST_F(RinkTest, ColoursUsedFlagTheIceRangeLinesAndCrease) {
  loadrink();
  const uint8_t* used = RINKIceColoursUsed();
  // The scratches now draw in the ice range.
  for (int32_t i = 232; i < 240; ++i) EXPECT_EQ(used[i], 1) << i;
  EXPECT_EQ(used[11], 1);  // the red line table
  EXPECT_EQ(used[12], 1);  // the blue one
  EXPECT_EQ(used[rink.creasepixel & 0xFF], 1);
  EXPECT_EQ(used[0], rink.creasepixel == 0 ? 1 : 0);
}

// ---- drawing -------------------------------------------------------------------------------

TEST_F(RinkTest, FlatIceFillsTheOutline) {
  loadrink();
  camera(0, 1800, -7000, 0, -0x0C00);
  GraphicDetails[GD_ICETEXTURE] = 0;
  fill(5);
  RINKDraw();
  EXPECT_GT(count(RINK_ICEPIXEL), 640 * 480 / 8);
  EXPECT_GT(count(5), 0);  // above the far end
}

TEST_F(RinkTest, TexturedIceAndLogosCoverTheRink) {
  loadrink();
  camera(0, 1800, -7000, 0, -0x0C00);
  fill(5);
  GraphicDetails[GD_ICETEXTURE] = 1;
  GraphicDetails[GD_ICELOGOS] = 1;
  RINKIceColoursUsed();  // the scratches now draw in the ice range
  RINKDraw();
  int32_t ice = 0;
  for (uint8_t v = 232; v < 240; ++v) ice += count(v);
  EXPECT_GT(ice, 640 * 480 / 8);
  EXPECT_EQ(count(8) + count(9) + count(10) > 0, true);  // the centre logo
  // Flat ice with the logos: the logo's badge colours still show.
  fill(5);
  GraphicDetails[GD_ICETEXTURE] = 0;
  RINKDraw();
  EXPECT_GT(count(RINK_ICEPIXEL), 640 * 480 / 8);
  EXPECT_GT(count(8) + count(9) + count(10), 0);
}

TEST_F(RinkTest, SurroundClearsTheWindowWhenNoOutlinePointIsOnScreen) {
  loadrink();
  camera(0, 900, -5600, 0x8000, 0);  // looking away from the rink
  fill(5);
  RINKDrawSurround();
  EXPECT_EQ(count(0), 640 * 480);
}

TEST_F(RinkTest, SurroundFillsOutsideTheOutline) {
  loadrink();
  camera(0, 1800, -7000, 0, -0x0C00);
  rink.surroundpixel = 9;
  fill(5);
  RINKDrawSurround();
  EXPECT_EQ(gfxtest::windowpixel(320, 2), 9u);   // above the far boards
  EXPECT_EQ(gfxtest::windowpixel(320, 300), 5u); // the ice
  EXPECT_EQ(count(0), 0);
}

// ---- the line width rule ---------------------------------------------------------------

struct WidthCase {
  const char* name;
  float h, z, degrees;
  int32_t square;
  int32_t width;  // 16.16
};
// Scale 400, near plane 50, thickness 18: 18 x 400 / z x (g + (1 - g)|sin t|),
// g = 1 above the point else h / z, halved-and-lifted by (1 + |sin t|) / 2
// without square pixels.
const WidthCase kWidths[] = {
    {"above_flat", 1000, 500, 0, 1, 943718},        // 14.4 px
    {"below_flat", 500, 2000, 0, 1, 58982},         // 3.6 x 0.25
    {"below_upright", 500, 2000, 90, 1, 235929},    // 3.6
    {"below_diagonal", 500, 2000, 30, 1, 147456},   // 3.6 x (0.25 + 0.75 x 0.5)
    {"nonsquare_flat", 500, 2000, 0, 0, 29491},     // x 0.5
    {"nonsquare_upright", 500, 2000, 90, 0, 235929},
    {"at_near_plane", 1000, 50, 90, 1, 0},
    {"behind", 1000, -100, 90, 1, 0},
};
class RinkWidths : public ::testing::TestWithParam<WidthCase> {
 protected:
  void SetUp() override {
    resetview();
    view.fscale = 400.0f;
    view.nearz = 50.0f;
  }
  void TearDown() override { resetview(); }
};
TEST_P(RinkWidths, FollowDepthHeightAndAngle) {
  const WidthCase& c = GetParam();
  view.square = c.square;
  const float t = c.degrees * std::numbers::pi_v<float> / 180.0f;
  EXPECT_NEAR(RINKLineWidth(c.z, t, c.h, 18.0f), c.width, 2);
}
INSTANTIATE_TEST_SUITE_P(Table, RinkWidths, ::testing::ValuesIn(kWidths),
                         [](const ::testing::TestParamInfo<WidthCase>& i) { return std::string(i.param.name); });

// A line of another model (the boards' top edges) is as thick on screen as
// its thickness projected at each end's depth: a level segment across the
// middle of the view covers that many rows of the centre column, whatever
// its depth, and a segment whose ends lie at different depths is a wedge.
struct ModelLineCase {
  const char* name;
  float zleft, zright;
  float thickness;
};
const ModelLineCase kModelLines[] = {
    {"near_board_edge", 600, 600, 18},
    {"far_board_edge", 4000, 4000, 18},
    {"glass_edge", 1500, 1500, 6},
    {"wedge", 800, 3200, 18},
};
class RinkModelLines : public RinkTest, public ::testing::WithParamInterface<ModelLineCase> {};
TEST_P(RinkModelLines, AreTheirThicknessProjectedAtTheirDepth) {
  const ModelLineCase& c = GetParam();
  // Ends 300 to either side of the view's axis, level with the camera.
  const float points[6] = {-300.0f * c.zleft / 1000.0f, 0.0f, c.zleft, 300.0f * c.zright / 1000.0f, 0.0f, c.zright};
  const int32_t segment[2] = {0, 1};
  RINKDrawLine2(points, nullptr, segment, red, c.thickness);
  // Rows of the red value in a column: the line's height there.
  auto rows = [](int32_t x) {
    int32_t n = 0;
    for (int32_t y = 0; y < currentwindow.height; ++y) n += gfxtest::windowpixel(x, y) == 11;
    return n;
  };
  // Where a column lies along the segment in screen space, and the depth
  // there (depth is linear in 1/z along the screen).
  const float xl = view.fcentrex - 300.0f * view.fscale / 1000.0f, xr = view.fcentrex + 300.0f * view.fscale / 1000.0f;
  for (float f : {0.25f, 0.5f, 0.75f}) {
    const float x = xl + f * (xr - xl);
    const float z = 1.0f / ((1.0f - f) / c.zleft + f / c.zright);
    const float expected = c.thickness * view.fscale / z;
    SCOPED_TRACE(f);
    EXPECT_NEAR(rows(static_cast<int32_t>(x)), expected, 2.0f);
  }
}
INSTANTIATE_TEST_SUITE_P(Table, RinkModelLines, ::testing::ValuesIn(kModelLines),
                         [](const ::testing::TestParamInfo<ModelLineCase>& i) { return std::string(i.param.name); });

// ---- shadows, dots and circles ---------------------------------------------------------

struct ShadowCase {
  const char* name;
  float z;
  int32_t points[3];  // normal, large, small
};
const ShadowCase kShadows[] = {
    {"d2500", 2500.0f, {14, 14, 8}},
    {"d2500_5", 2500.5f, {10, 10, 6}},
    {"d5000", 5000.0f, {10, 10, 6}},
    {"d5000_5", 5000.5f, {6, 6, 4}},
};
class RinkShadows : public RinkTest, public ::testing::WithParamInterface<ShadowCase> {};
TEST_P(RinkShadows, TemplateByDepth) {
  RINKResetTemplates();
  RINKResetShadows();
  camera(0, GetParam().z, 0, 0, kDown);
  const float at[3] = {0, 300, 0};  // the shadow falls on the ice under it
  void (*draw[3])(const float*, int32_t) = {RINKDrawShadow, RINKDrawLargeShadow, RINKDrawSmallShadow};
  for (int32_t k = 0; k < 3; ++k) {
    rinkcounts = RinkDrawCounts{};
    draw[k](at, 20);
    EXPECT_EQ(rinkcounts.shadows, 1) << k;
    EXPECT_EQ(rinkcounts.shadowpoints, GetParam().points[k]) << k;
  }
}
INSTANTIATE_TEST_SUITE_P(Table, RinkShadows, ::testing::ValuesIn(kShadows),
                         [](const ::testing::TestParamInfo<ShadowCase>& i) { return std::string(i.param.name); });

TEST_F(RinkTest, ShadowNeedsItsRadiusBeyondTheNearPlane) {
  RINKResetTemplates();
  const float origin[3] = {0, 0, 0};
  camera(0, view.nearz + 80.0f, 0, 0, kDown);
  RINKDrawShadow(origin, 20);
  EXPECT_EQ(rinkcounts.shadows, 0);
  camera(0, view.nearz + 80.5f, 0, 0, kDown);
  RINKDrawShadow(origin, 20);
  EXPECT_EQ(rinkcounts.shadows, 1);
  // The small shadow's margin is its own radius.
  rinkcounts = RinkDrawCounts{};
  camera(0, view.nearz + 40.5f, 0, 0, kDown);
  RINKDrawSmallShadow(origin, 20);
  EXPECT_EQ(rinkcounts.shadows, 1);
}

TEST_F(RinkTest, ShadowIsDrawnInItsPixelValueOrTranslucent) {
  RINKResetTemplates();
  camera(0, 600, 0, 0, kDown);
  fill(5);
  const float at[3] = {0, 0, 0};
  RINKDrawShadow(at, 20);
  EXPECT_EQ(gfxtest::windowpixel(320, 240), 20u);
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i == 5 ? 30 : i);
  setremaptable(table);
  fill(5);
  RINKDrawShadow(at, -1);
  EXPECT_EQ(gfxtest::windowpixel(320, 240), 30u);
}

TEST_F(RinkTest, DotAndCircleMargins) {
  EXPECT_EQ(RINKDotVisible(view.nearz + 45.0f), 0);
  EXPECT_EQ(RINKDotVisible(view.nearz + 45.5f), 1);
  EXPECT_EQ(RINKCircleConsidered(-586.0f), 0);
  EXPECT_EQ(RINKCircleConsidered(-585.0f), 1);
}

// A camera over one spot, looking straight down at it from 1500 up.
TEST_F(RinkTest, EndZoneCircleHasFourTicksTheCentreNone) {
  loadlines();
  RINKSetLines(lines, red, blue);
  RINKInitLines();
  GraphicDetails[GD_CENTRECIRCLE] = 1;
  camera(0, 1500, 0, 0, kDown);
  fill(5);
  RINKDrawLines();
  EXPECT_EQ(rinkcounts.circles, 1);  // the centre circle only
  EXPECT_EQ(rinkcounts.ticks, 0);
  EXPECT_GT(count(12), 0);           // drawn blue
  // Over an end-zone spot: its circle and, across the same screen rows,
  // its neighbour, each with four ticks.
  camera(1056, 1500, 3312, 0, kDown);
  fill(5);
  RINKDrawLines();
  EXPECT_EQ(rinkcounts.circles, 2);
  EXPECT_EQ(rinkcounts.ticks, 8);
  EXPECT_GT(count(11), 0);
  EXPECT_EQ(count(12), 0);
}

TEST_F(RinkTest, CentreCircleFollowsItsDetailSwitch) {
  loadlines();
  RINKSetLines(lines, red, blue);
  RINKInitLines();
  camera(0, 1500, 0, 0, kDown);
  GraphicDetails[GD_CENTRECIRCLE] = 0;
  RINKDrawLines();
  EXPECT_EQ(rinkcounts.circles, 0);
}

TEST_F(RinkTest, CircleFarBehindTheCameraIsSkipped) {
  loadlines();
  RINKSetLines(lines, red, blue);
  RINKInitLines();
  GraphicDetails[GD_CENTRECIRCLE] = 1;
  // Looking along +z from z = 586 at the height of the ice: the centre spot
  // lies 586 behind the camera plane, and the end-zone spots are far.
  camera(0, 0, 586, 0, 0);
  RINKDrawLines();
  EXPECT_EQ(rinkcounts.circles, 2);  // the two +z end-zone circles ahead
}

TEST_F(RinkTest, GoalCreasesFillWhenWhollyInFront) {
  loadlines();
  RINKSetLines(lines, red, blue);
  RINKInitLines();
  camera(0, 1500, 4272, 0, kDown);
  fill(5);
  RINKDrawLines();
  EXPECT_EQ(rinkcounts.creases, 1);
  EXPECT_EQ(rinkcounts.creasefills, 1);
  // The crease lies on the rink's side of the goal line: below the screen
  // centre (+z is up on the screen, looking down with heading 0).
  EXPECT_EQ(gfxtest::windowpixel(320, 260), rink.creasepixel);
  EXPECT_NE(gfxtest::windowpixel(320, 220), rink.creasepixel);
}

// ---- content against the match --------------------------------------------------------------

TEST(RinkContent, FaceoffPointsAreTheMatchSpots) {
  const mkdata::OriModel m = mkdata::rink_lines_model();
  auto point = [&m](const std::string& name) {
    for (const auto& [n, p] : m.namedpoints)
      if (n == name) return m.points[static_cast<size_t>(p)];
    ADD_FAILURE() << name;
    return std::array<int32_t, 3>{};
  };
  EXPECT_EQ(point("center"), (std::array<int32_t, 3>{0, 0, 0}));
  const int32_t spots[8][2] = {{-1056, -3312}, {1056, -3312}, {-1056, 3312}, {1056, 3312},
                               {-1056, -1152}, {1056, -1152}, {-1056, 1152}, {1056, 1152}};
  for (int32_t k = 0; k < 8; ++k) {
    const auto p = point("faceoff" + std::to_string(k));
    EXPECT_EQ(p[0], spots[k][0]) << k;
    EXPECT_EQ(p[2], spots[k][1]) << k;
  }
  // The outline on the corner arcs.
  for (int32_t i = 0; i < mkdata::kRinkOutlinePoints; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "r%02d", i);
    const auto p = point(name);
    const double cx = p[0] > 0 ? 1080 : -1080, cz = p[2] > 0 ? 3840 : -3840;
    EXPECT_NEAR(std::hypot(p[0] - cx, p[2] - cz), 960.0, 1.0) << name;
    EXPECT_LE(std::abs(p[0]), 2040);
    EXPECT_LE(std::abs(p[2]), 4800);
  }
}

TEST(RinkContent, LinesLieWhereTheRulesTestThem) {
  const mkdata::OriModel m = mkdata::rink_lines_model();
  auto zsof = [&m](const char* part, const char* material) {
    std::vector<int32_t> zs;
    int32_t mat = -1;
    for (size_t i = 0; i < m.materials.size(); ++i)
      if (m.materials[i].name == material) mat = static_cast<int32_t>(i);
    for (const auto& p : m.parts) {
      if (p.name != part) continue;
      for (int32_t f : p.indices) {
        const auto& face = m.faces[static_cast<size_t>(f)];
        if (face.material != mat) continue;
        for (int32_t v : face.vertices) zs.push_back(m.points[static_cast<size_t>(v)][2]);
      }
    }
    std::sort(zs.begin(), zs.end());
    zs.erase(std::unique(zs.begin(), zs.end()), zs.end());
    return zs;
  };
  EXPECT_EQ(zsof("ice_line", "fat_blue_lines"), (std::vector<int32_t>{-kBlueLineZ, kBlueLineZ}));
  EXPECT_EQ(zsof("ice_line", "thin_red_lines"), (std::vector<int32_t>{-kGoalLineZ, kGoalLineZ}));
  EXPECT_EQ(zsof("ctr_line", "fat_red_lines"), (std::vector<int32_t>{0}));
}

TEST(RinkContent, CreasesBulgeIntoTheRinkOnBothPaths) {
  RINKResetTemplates();
  const RinkTemplatePoints& t = rinktemplates[RT_CREASE];
  ASSERT_EQ(t.count, 9);
  // Software: the first crease (+z goal) is template + position, the second
  // position - template; both lie on the centre's side of their goal line.
  for (int32_t i = 0; i < t.count; ++i) {
    EXPECT_LE(4272.0f + t.points[i][2], 4272.0f);
    EXPECT_GE(-4272.0f - t.points[i][2], -4272.0f);
  }
  EXPECT_NEAR(t.points[4][2], -270.0f, 0.5f);
  // The back end's model is the template mirrored; drawn as position -
  // model for the first crease, it lands on the software arc.
  const mkdata::OriModel m = mkdata::rink_crease_model();
  ASSERT_EQ(m.points.size(), 10u);
  for (int32_t i = 0; i < 9; ++i) {
    const auto& p = m.points[static_cast<size_t>(i + 1)];
    EXPECT_NEAR(-p[0], t.points[i][0], 1.0f) << i;
    EXPECT_NEAR(-p[2], t.points[i][2], 1.0f) << i;
  }
  // The referee's crease bulges from the +x boards toward centre ice.
  const RinkTemplatePoints& r = rinktemplates[RT_REFCREASE];
  for (int32_t i = 0; i < r.count; ++i) EXPECT_LE(r.points[i][0], 0.5f);
  EXPECT_NEAR(r.points[4][0], -450.0f, 0.5f);
}

TEST(RinkContent, HashTicksStandTwoFeetOutsideTheCircle) {
  RINKResetTemplates();
  const RinkTemplatePoints& k = rinktemplates[RT_TICKS];
  ASSERT_EQ(k.count, 8);
  for (int32_t s = 0; s < 4; ++s) {
    const float* a = k.points[2 * s];
    const float* b = k.points[2 * s + 1];
    EXPECT_FLOAT_EQ(std::fabs(a[0]), 684.0f);  // on the circle's radius
    EXPECT_FLOAT_EQ(std::fabs(b[0]) - std::fabs(a[0]), 94.5f);
    EXPECT_FLOAT_EQ(std::fabs(a[2]), 72.0f);
  }
}

TEST(RinkContent, IceBanksHoldEveryPieceAndAreRepeatable) {
  for (int32_t arena : {0, 28}) {
    mkdata::RinkArenaArt art;
    std::string error;
    ASSERT_TRUE(mkdata::rink_arena_art(arena, &art, &error)) << error;
    EXPECT_FALSE(art.clubcode.empty());
    EXPECT_NE(art.ads[0], art.ads[1]);
    const auto shapes = mkdata::rink_ice_shapes(art);
    std::vector<std::string> tags;
    for (const auto& s : shapes) tags.push_back(s.tag);
    for (const char* need : {"!pal", "ICE0", "ICE1", "ICE2", "C100", "C200", "C211", "C300", "C333", "AD01", "AD02"})
      EXPECT_NE(std::find(tags.begin(), tags.end(), need), tags.end()) << need;
    EXPECT_EQ(mkdata::mk_shape_file(shapes), mkdata::mk_shape_file(mkdata::rink_ice_shapes(art)));
  }
}

}  // namespace
