// Golden images of the software rasteriser at 8 and 16 bits: a textured
// cube and the test arm through their software lists, a floor with a logo
// through the perspective mapper, and a polygon lit from a vantage, all
// from fixed cameras. The images are written beside the test executables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/maths.h"
#include "fixtures/temp_dir.h"
#include "golden_image.h"
#include "graphics/blends.h"
#include "graphics/floormap.h"
#include "graphics/palette.h"
#include "graphics/polyfill.h"
#include "graphics/rowpool.h"
#include "graphics/swprims.h"
#include "graphics/vantage.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "graphics_fixture.h"
#include "mkdata/ori_writer.h"
#include "mkdata/skel_writer.h"
#include "object_fixture.h"

namespace {

// Each test runs once per window depth, which is the parameter. Object tests call place, then set
// their materials, then draw; the others project their own points and call the fillers directly.
// The comparison with the golden image comes last.
class RasterGolden : public gfxtest::ObjectFilesTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    ObjectFilesTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    // The rasteriser's modules keep global state, so each is reset before the window is made;
    // otherwise an image could depend on the test that ran before it.
    resetwindows();
    ASSERT_EQ(initrow(), 1);
    loaddefaultpalette();
    resetview();
    resetpolyfill();
    resetswprims();
    resetfloormap();
    freeallvantages();
    window = createwindowsimple(160, 120, GetParam(), MEM_VMM);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(setwindow(window), 1);
    // The clear goes row by row through the row table and covers pitch bytes, so it works for both
    // depths without knowing the pixel size.
    for (int32_t y = 0; y < 120; ++y) std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], 0, static_cast<size_t>(currentwindow.pitch));
    setviewfov(0.6f, 160, 120);
  }
  // TearDown also runs after a failed SetUp, and the floor and light tests never call place, hence
  // the null checks. The instance goes before the object it was made from, and the blocks are
  // freed before the base class takes down its own set-up.
  void TearDown() override {
    for (uint8_t* s : shapes) freeblock(s);
    if (instance != nullptr) orifreeinstance(instance);
    if (object != nullptr) oripurge(object);
    freeallvantages();
    resetblends();
    resetswprims();
    resetwindows();
    ObjectFilesTest::TearDown();
  }
  // The depth is part of the name, so each depth has its own image, for example raster_cube_8.tga.
  std::string name(const char* what) const { return std::string("raster_") + what + "_" + std::to_string(GetParam()) + ".tga"; }

  // Cells whose column and row numbers add up to an odd number get a, the others b. With size 64
  // and cell 8, texel (8, 0) is in cell 1 + 0 and gets a, while (16, 0) gets b. The shape returned
  // belongs to the fixture, so callers must not free it.
  uint8_t* checker(int32_t size, int32_t cell, uint8_t a, uint8_t b) {
    std::vector<uint8_t> t(static_cast<size_t>(size * size));
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x)
        t[static_cast<size_t>(y * size + x)] = ((x / cell + y / cell) & 1) ? a : b;
    // A diagonal stripe shows the texture's orientation.
    for (int32_t i = 0; i < size; ++i) t[static_cast<size_t>(i * size + i)] = 15;
    shapes.push_back(gfxtest::makeshape(SHAPE_8, size, size, t));
    return shapes.back();
  }
  // Sends the model through a real file and the loader, so the golden images cover loading as well
  // as drawing. ORI_SOFTLIST asks for the software list that the assertion below checks.
  void place(const mkdata::OriModel& m, const float* position, int32_t yaw, int32_t pitch) {
    testutil::write_bytes(dir.path() / "g.ori", mkdata::ori_image(m));
    object = oriload("g", MEM_VMM);
    ASSERT_NE(object, nullptr);
    instance = orinewinstance(object, MEM_VMM, ORI_SOFTLIST);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->softlist, nullptr);
    Matrix ry{}, rx{}, r{};
    rotymatrix(ry, yaw);
    rotxmatrix(rx, pitch);
    mulmatrix(ry, rx, r);
    orisetinstancematrix(instance, r.m);
    orisetinstancepos(instance, position);
  }
  // The steps build on each other: the points are transformed, then projected, then the faces are
  // sorted and drawn. The low bit of the projection's answer must reach the options before the
  // drawing starts.
  void draw() {
    instancetransform(instance);
    if (instanceproject(instance) & 1) instance->options |= OPT_NEARTEST;
    orisortallfaces(instance);
    drawinstance(instance);
  }

  WIND* window = nullptr;
  OriHeader* object = nullptr;
  OriInstance* instance = nullptr;
  // Every shape a test makes goes in here, including those pushed without checker, because
  // TearDown frees only what it finds in this list.
  std::vector<uint8_t*> shapes;
};

TEST_P(RasterGolden, TexturedCube) {
  mkdata::OriModel m = mkdata::ori_textured_cube(40);
  for (auto& f : m.faces) f.drawtype = 12;
  const float at[3] = {0, 0, 260};
  place(m, at, 0x1400, 0x0C00);
  orisetmaterialshape(instance, 0, checker(64, 8, 40, 200));
  draw();
  gfxtest::expectgolden(name("cube"));
}

TEST_P(RasterGolden, TestArm) {
  mkdata::OriModel m = mkdata::ori_two_bone_arm();
  // Adds a second material for the faces from index 6 on, so that the two groups of faces differ
  // in colour. The instance is later given the same colour with the top byte set.
  m.materials.push_back({"fore", "", 0x4070C0, false, {}});
  for (size_t i = 0; i < m.faces.size(); ++i) {
    // Triangles and larger faces get different draw types, so one image exercises two fillers.
    m.faces[i].drawtype = m.faces[i].vertices.size() == 3 ? 3 : 10;
    if (i >= 6) m.faces[i].material = 1;
  }
  const float at[3] = {-100, 0, 400};
  place(m, at, 0x0E00, 0x0800);
  orisetmaterialcolour(instance, 0, 0xFFC08060);
  orisetmaterialcolour(instance, 1, 0xFF4070C0);
  draw();
  gfxtest::expectgolden(name("arm"));
}

// The floor y = -40 from z = 80 to 600, and a logo on it.
const float kFloor[] = {-300, -40, 80, 300, -40, 80, 300, -40, 600, -300, -40, 600};
// The logo lies in the plane of the floor and within its edges, so it shows only because it is
// drawn second.
const float kLogo[] = {-60, -40, 160, 60, -40, 160, 60, -40, 280, -60, -40, 280};
// A patch of the floor round the spotlight's target, wholly in front of the vantage.
const float kPatch[] = {-120, -40, 220, 120, -40, 220, 120, -40, 420, -120, -40, 420};

TEST_P(RasterGolden, FloorWithLogo) {
  uint8_t* ice = checker(64, 16, 31, 29);
  std::vector<uint8_t> z(32 * 32, 30);
  for (int32_t i = 4; i < 28; ++i) {
    z[static_cast<size_t>(4 * 32 + i)] = 40;   // top bar
    z[static_cast<size_t>(27 * 32 + i)] = 40;  // bottom bar
    // Runs from column 4 of row 27 up to column 27 of row 4. It is written after the bars, so
    // those two corners end as 12 and not 40.
    z[static_cast<size_t>((31 - i) * 32 + i)] = 12;  // the diagonal
  }
  shapes.push_back(gfxtest::makeshape(SHAPE_8, 32, 32, z));
  uint8_t* logo = shapes.back();
  int32_t floor[8];
  int32_t mark[8];
  projectpoints(4, kFloor, floor);
  projectpoints(4, kLogo, mark);
  // Texture coordinates carry 16 fraction bits. One less than 64 * 65536 still has the whole part
  // 63, the last texel, where the full product would name texel 64.
  const int32_t f = 64 * 65536 - 1;
  const int32_t l = 32 * 65536 - 1;
  const int32_t iceuv[] = {0, 0, f, 0, f, f, 0, f};
  const int32_t logouv[] = {0, 0, l, 0, l, l, 0, l};
  // Set once from the floor and used for both polygons, which works because the logo shares the
  // plane y = -40.
  setfloordepth(4, kFloor, floor);
  if (GetParam() == 8) {
    EXPECT_EQ(drawpolypersp(ice, 4, iceuv, floor, kFloor, 0), 1);
    EXPECT_EQ(drawpolypersp(logo, 4, logouv, mark, kLogo, 0), 1);
  } else {
    // The perspective mapper writes 8-bit windows only; other depths take
    // the affine texture filler.
    EXPECT_EQ(drawpolytex(ice, 4, iceuv, floor, 0, 0), 1);
    EXPECT_EQ(drawpolytex(logo, 4, logouv, mark, 0, 1), 1);
  }
  gfxtest::expectgolden(name("floor"));
}

TEST_P(RasterGolden, LitPolygonFromAVantage) {
  int32_t floor[8];
  projectpoints(4, kFloor, floor);
  EXPECT_EQ(drawpoly(GetParam() == 8 ? 29 : 0x2104, 4, floor, 0, SPAN_SOLID), 1);
  uint8_t table[256];
  // The table is the identity except for 29, the colour the floor has just been drawn in at 8
  // bits, which becomes 8.
  for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i == 29 ? 8 : i);
  setremaptable(table);
  std::vector<uint8_t> spot(32 * 32, 255);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const int32_t d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
      // Squared distances give a disc and a ring round texel (16, 16). Texel (25, 16) has d = 81
      // and gets 15, (26, 16) has d = 100 and gets 254, and (30, 16) has d = 196 and stays 255.
      if (d < 100) spot[static_cast<size_t>(y * 32 + x)] = 15;
      else if (d < 196) spot[static_cast<size_t>(y * 32 + x)] = 254;
    }
  shapes.push_back(gfxtest::makeshape(SHAPE_8, 32, 32, spot));
  Vantage* v = NewVantage();
  const float pos[3] = {100, 200, 150};
  const float target[3] = {0, -40, 300};
  setvantagepos(v, pos);
  // The position is set before aiming. The target lies on the floor inside kPatch, so the spot
  // falls on the polygon that is drawn.
  aimvantage(v, target);
  const float origin[3] = {0, 0, 0};
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  vantagelookat(origin, identity);
  Lite* light = NewLite(v);
  // A wide window: the vantage's fixed scale of 800 sees a narrow cone.
  light->x = 80 - 400;
  // The light's window is centred on the middle of the 160 x 120 picture: y runs from -340 to 460,
  // whose middle is 60, and x from -320 to 480, whose middle is 80.
  light->y = 60 - 400;
  light->width = 800;
  light->height = 800;
  drawobjectclipped(shapes.back(), light, 4, kPatch);
  gfxtest::expectgolden(name("lit"));
}

INSTANTIATE_TEST_SUITE_P(Depths, RasterGolden, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int32_t>& i) { return "d" + std::to_string(i.param); });

}  // namespace
