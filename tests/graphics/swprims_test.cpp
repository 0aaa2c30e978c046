// Software primitive lists and the per-face path: handler choice against
// the cross product, the near-plane flag, patching, whole-shape texture
// coordinates, chains and callbacks, and objects too large for a list.
#include "graphics/swprims.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "graphics/blends.h"
#include "graphics/polyfill.h"
#include "graphics/rowpool.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "graphics_fixture.h"
#include "mkdata/ori_writer.h"
#include "object_fixture.h"

namespace {

constexpr uint32_t TWO = FACE_TWOSIDED;
constexpr uint32_t REV = FACE_REVERSED;

// Each test starts on its own 64 by 64 window of 8 bits a pixel, cleared to 0, so the number of
// nonzero pixels tells how much was drawn. Where exact pixels matter, a test writes the screen
// points itself with screen(), so that its expectations do not depend on a projection.
class SwPrims : public gfxtest::ObjectFilesTest {
 protected:
  void SetUp() override {
    ObjectFilesTest::SetUp();
    // A fatal failure inside the base only returns from the base's SetUp, so it has to be asked
    // for here before anything is built on top of it.
    if (HasFatalFailure()) return;
    resetwindows();
    ASSERT_EQ(initrow(), 1);
    resetview();
    resetswprims();
    window = createwindowsimple(64, 64, 8, MEM_VMM);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(setwindow(window), 1);
    clear();
  }
  void TearDown() override {
    // TearDown also runs when SetUp or load stopped half way, hence the null checks. The instance
    // goes before the object it was made from.
    if (instance != nullptr) orifreeinstance(instance);
    if (object != nullptr) oripurge(object);
    resetswprims();
    resetwindows();
    ObjectFilesTest::TearDown();
  }
  // Rows are found through the row table, as offsets from pixelbase. A row is 64 bytes because a
  // pixel is one byte here.
  static void clear() {
    for (int32_t y = 0; y < 64; ++y)
      std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], 0, 64);
  }
  // Counts any nonzero pixel, so a test has to draw with a value other than 0 to be seen.
  static int32_t lit() {
    int32_t n = 0;
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) n += gfxtest::windowpixel(x, y) != 0;
    return n;
  }
  // Loads the model and makes an instance with or without a software list.
  void load(const mkdata::OriModel& m, bool softlist = true) {
    // The ASSERTs in this helper return from the helper alone. A caller goes on after a failure,
    // with instance possibly still null.
    testutil::write_bytes(dir.path() / "t.ori", mkdata::ori_image(m));
    object = oriload("t", MEM_VMM);
    ASSERT_NE(object, nullptr);
    instance = orinewinstance(object, MEM_VMM, softlist ? ORI_SOFTLIST : 0);
    ASSERT_NE(instance, nullptr);
    // Viewpoints hold three floats a point, z last. Each z is set to 100 so that the near-plane
    // tests see a face in front until a test moves a point.
    for (int32_t i = 0; i < instance->pointcount; ++i) instance->viewpoints[3 * i + 2] = 100.0f;
  }
  // One face of draw type and flags over points 0..count-1.
  static mkdata::OriModel oneface(int32_t drawtype, uint32_t flags, int32_t count) {
    // The model has four points even if the face lists fewer, so count may be at most 4. Their
    // positions are mere fillers where a test sets the screen points by hand.
    mkdata::OriModel m;
    m.materials.push_back({"flat", "", 0xFFFFFF, false, {}});
    for (int32_t i = 0; i < 4; ++i) m.points.push_back({i, 0, 0});
    mkdata::OriModelFace f;
    for (int32_t i = 0; i < count; ++i) f.vertices.push_back(i);
    f.drawtype = drawtype;
    f.flags = flags;
    m.faces.push_back(f);
    return m;
  }
  // Takes x, y pairs in point order and bypasses projection. There must be no more than two values
  // for each point of the instance.
  void screen(const std::vector<int32_t>& pts) {
    for (size_t i = 0; i < pts.size(); ++i) instance->screenpoints[i] = pts[i];
  }
  SwPrimList* list() const { return static_cast<SwPrimList*>(instance->softlist); }

  WIND* window = nullptr;
  OriHeader* object = nullptr;
  OriInstance* instance = nullptr;
};

// The sign is that of dy1 * dx2 - dx1 * dy2 over the first two edges: (10,10) to (10,30) to
// (30,30) gives 20 * 20 - 0 * 0 = 400. The second list walks the same square the other way round.
const std::vector<int32_t> kPositive = {10, 10, 10, 30, 30, 30, 30, 10};  // cross 400
const std::vector<int32_t> kNegative = {10, 10, 30, 10, 30, 30, 10, 30};  // cross -400
// The fourth point lies off the line, so the outline still encloses an area. If the face is drawn
// at all it lights pixels, and a count of 0 means that it was skipped.
const std::vector<int32_t> kZero = {10, 10, 20, 10, 30, 10, 20, 30};      // first three collinear

// In the table below a one-sided normal face is drawn for a cross product of 0 or more and a
// reversed one for less than 0. Mirroring swaps these two outcomes, the zero case included, and
// leaves two-sided faces alone.
struct SideCase {
  uint32_t flags;
  int32_t mirrored;
  bool positive, negative, zero;  // drawn by a list for each cross-product sign
  const char* name;
};

class SideTable : public SwPrims, public ::testing::WithParamInterface<SideCase> {};

TEST_P(SideTable, ListDrawsByTheCrossProductSign) {
  const SideCase& c = GetParam();
  load(oneface(10, c.flags, 4));
  swprimsetcolour(instance, 0, 5);
  const std::vector<std::pair<const std::vector<int32_t>*, bool>> cases = {
      {&kPositive, c.positive}, {&kNegative, c.negative}, {&kZero, c.zero}};
  for (const auto& [pts, want] : cases) {
    clear();
    screen(*pts);
    // The mirror setting is changed after load has built the list, so it has to take effect at the
    // draw.
    setswmirrored(c.mirrored);
    drawswprims(instance, 0, 1);
    setswmirrored(0);
    EXPECT_EQ(lit() > 0, want) << c.name << " cross " << (pts == &kPositive ? "+" : pts == &kNegative ? "-" : "0");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, SideTable,
    ::testing::Values(SideCase{TWO, 0, true, true, true, "twosided"}, SideCase{REV, 0, false, true, false, "reversed"},
                      SideCase{0, 0, true, false, true, "normal"},
                      SideCase{TWO, 1, true, true, true, "twosided_mirrored"},
                      SideCase{REV, 1, true, false, true, "reversed_mirrored"},
                      SideCase{0, 1, false, true, false, "normal_mirrored"}),
    [](const ::testing::TestParamInfo<SideCase>& i) { return std::string(i.param.name); });

TEST_F(SwPrims, NormalQuadCoversItsPixels) {
  load(oneface(10, 0, 4));
  swprimsetcolour(instance, 0, 5);
  screen(kPositive);
  drawswprims(instance, 0, 1);
  // The right and bottom edges are left out: corners at 10 and 30 fill 10 to 29, which is 20
  // pixels a side and makes (29, 29) the last one.
  EXPECT_EQ(lit(), 20 * 20);
  EXPECT_EQ(gfxtest::windowpixel(10, 10), 5u);
  EXPECT_EQ(gfxtest::windowpixel(29, 29), 5u);
}

TEST_F(SwPrims, PerFacePathSkipsAZeroCrossProductThatAListDraws) {
  load(oneface(10, 0, 4), false);
  ASSERT_EQ(instance->softlist, nullptr);
  instance->materials[0].pixel = 5;
  // drawface and facearea take no instance, so drawfacesetup has to name it before either is
  // called. Without a list the pixel value is put in the instance's material.
  drawfacesetup(instance);
  screen(kZero);
  EXPECT_EQ(facearea(orifacevertices(object, origetface(object, 0))), 0);
  drawface(0);
  EXPECT_EQ(lit(), 0);
  screen(kPositive);
  drawface(0);
  EXPECT_EQ(lit(), 400);
}

TEST_F(SwPrims, NearPlaneFlagSkipsAFaceWithAVertexOnThePlane) {
  load(oneface(3, 0, 3));
  swprimsetcolour(instance, 0, 5);
  screen({10, 10, 10, 30, 30, 30});
  // A z equal to the near distance already counts as behind. One such vertex, here point 1 with
  // its z at index 5, is enough to drop the whole face.
  instance->viewpoints[3 * 1 + 2] = view.nearz;
  instance->options |= OPT_NEARTEST;
  drawswprims(instance, 0, 1);
  EXPECT_EQ(lit(), 0);
  instance->options &= ~OPT_NEARTEST;
  // The same points are drawn once the option is off, so the earlier blank result came from the
  // test for the near plane and not from the shape of the face.
  drawswprims(instance, 0, 1);
  EXPECT_GT(lit(), 0);
}

TEST_F(SwPrims, ColourChangeReachesLinesAndFlatFacesOnly) {
  mkdata::OriModel m;
  m.materials.push_back({"flat", "", 0xFFFFFF, false, {}});
  for (int32_t i = 0; i < 4; ++i) m.points.push_back({i, 0, 0});
  // Pairs of draw type and vertex count.
  const std::vector<std::pair<int32_t, int32_t>> types = {{1, 2}, {2, 2}, {3, 3}, {8, 3}, {10, 4}, {15, 4}};
  for (const auto& [type, count] : types) {
    mkdata::OriModelFace f;
    for (int32_t i = 0; i < count; ++i) f.vertices.push_back(i);
    f.drawtype = type;
    m.faces.push_back(f);
  }
  load(m);
  // 77 marks a record that the colour change did not touch. The ASSERT below makes sure that the
  // new colour does not happen to be 77 as well.
  for (int32_t f = 0; f < 6; ++f) list()->records[f]->pixel = 77;
  orisetmaterialcolour(instance, 0, 0xFF102030);
  const uint32_t pixel = instance->materials[0].pixel;
  ASSERT_NE(pixel, 77u);
  for (int32_t f = 0; f < 6; ++f) {
    const int32_t type = list()->records[f]->drawtype;
    const bool patched = type == 1 || type == 3 || type == 10;
    EXPECT_EQ(list()->records[f]->pixel, patched ? pixel : 77u) << "draw type " << type;
  }
}

TEST_F(SwPrims, WholeShapeCoordinatesOfA64By32Shape) {
  load(oneface(12, 0x80, 4));
  uint8_t* shape = gfxtest::makeshape(SHAPE_8, 64, 32);
  swprimsetmaterialshape(instance, 0, shape);
  const auto* t = static_cast<const SwPrimTex*>(list()->records[0]);
  EXPECT_EQ(t->shape, shape);
  // Coordinates are 16.16 fixed point. The far edges stop one unit short of the full size, 64 *
  // 65536 - 1 = 4194303 and 32 * 65536 - 1 = 2097151, but the fourth vertex takes v as whole
  // texels, 31 * 65536 = 2031616.
  const std::vector<int32_t> want = {0, 0, 4194303, 0, 4194303, 2097151, 0, 2031616};
  EXPECT_EQ(std::vector<int32_t>(t->uvs, t->uvs + 8), want);
  freeblock(shape);
}

TEST_F(SwPrims, FaceShapeOnlyForQuadTextureTypes) {
  mkdata::OriModel m = oneface(12, 0x80, 4);
  mkdata::OriModelFace tri;
  tri.vertices = {0, 1, 2};
  tri.drawtype = 5;
  m.faces.push_back(tri);
  load(m);
  uint8_t* shape = gfxtest::makeshape(SHAPE_8, 8, 8);
  swprimsetfaceshape(instance, 0, shape);
  swprimsetfaceshape(instance, 1, shape);
  // A face number past the end has to be ignored.
  swprimsetfaceshape(instance, 7, shape);  // no such face
  EXPECT_EQ(static_cast<const SwPrimTex*>(list()->records[0])->shape, shape);
  EXPECT_EQ(static_cast<const SwPrimTex*>(list()->records[1])->shape, nullptr);
  // The coordinates follow the new shape too: the last v of a shape 8 high is 7 whole texels.
  EXPECT_EQ(static_cast<const SwPrimTex*>(list()->records[0])->uvs[7], 7 * 65536);
  freeblock(shape);
}

TEST_F(SwPrims, SetUvRoundsAndTakesThePointsFirstOccurrence) {
  mkdata::OriModel m = oneface(12, 0x80 | FACE_EXPLICITUV, 4);
  m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.faces[0].uvs = {0, 1, 2, 3};
  load(m);
  const auto* t = static_cast<const SwPrimTex*>(list()->records[0]);
  EXPECT_EQ(t->uvs[2], 65536);  // from the file, shifted
  // The third argument is a point number, which is looked up in the face. Point 2 is the third
  // vertex, so uvs[4] and uvs[5] change, to 0.5 * 65536 = 32768 and 0.25 * 65536 = 16384.
  swprimsetuv(instance, 0, 2, 0.5f, 0.25f);
  EXPECT_EQ(t->uvs[4], 32768);
  EXPECT_EQ(t->uvs[5], 16384);
  swprimsetuv(instance, 0, 9, 3.0f, 3.0f);  // a point the face does not list
  EXPECT_EQ(t->uvs[0], 0);
}

TEST_F(SwPrims, ObjectTooLargeForAListIsDrawnFaceByFace) {
  mkdata::OriModel m;
  m.materials.push_back({"flat", "", 0xFFFFFF, false, {}});
  for (int32_t i = 0; i < 4; ++i) m.points.push_back({i, 0, 0});
  for (int32_t k = 0; k < 2000; ++k) {
    mkdata::OriModelFace f;
    f.vertices = {0, 1, 2};
    f.drawtype = 3;
    m.faces.push_back(f);
  }
  // A list is asked for here, yet the instance is still made without one. A null softlist is
  // therefore a valid result, and drawinstance has to cope with it.
  load(m);
  EXPECT_EQ(instance->softlist, nullptr);
  instance->materials[0].pixel = 5;
  screen({10, 10, 10, 30, 30, 30});
  drawinstance(instance);
  EXPECT_GT(lit(), 0);
}

TEST_F(SwPrims, ListIsShrunkToItsRecords) {
  load(oneface(10, 0, 4));
  EXPECT_LT(blocksize(instance->softlist), PRIMLIST_BYTES);
  // The lower bound makes sure that shrinking kept the header and at least one record.
  EXPECT_GE(blocksize(instance->softlist), static_cast<int32_t>(sizeof(SwPrimList) + sizeof(SwPrim)));
}

TEST_F(SwPrims, FaceWithFewerVerticesThanItsDrawTypeDrawsNothing) {
  // The face is two-sided so that the cross product cannot be the reason for the empty window. The
  // cause is the record's count of 0, since draw type 10 needs four vertices.
  load(oneface(10, TWO, 3));
  EXPECT_EQ(list()->records[0]->count, 0);
  screen({10, 10, 10, 30, 30, 30});
  drawswprims(instance, 0, 1);
  EXPECT_EQ(lit(), 0);
}

int32_t g_calls = 0;
int32_t stopper(OriInstance*, OriFace*) {
  ++g_calls;
  return 0;
}

TEST_F(SwPrims, DrawFaceFollowsChainsAndACallbackOfZeroStopsThem) {
  mkdata::OriModel m;
  m.materials.push_back({"a", "", 0xFFFFFF, false, {}});
  m.materials.push_back({"b", "", 0xFFFFFF, false, {}});
  for (int32_t i = 0; i < 8; ++i) m.points.push_back({i, 0, 0});
  mkdata::OriModelFace first;
  first.vertices = {0, 1, 2, 3};
  first.next = 1;
  mkdata::OriModelFace second;
  second.vertices = {4, 5, 6, 7};
  // The second face has its own material, so the callback set on material 0 further down does not
  // belong to it. If the chain ran on after the callback's 0, pixels of value 6 would show.
  second.material = 1;
  m.faces = {first, second};
  load(m, false);
  instance->materials[0].pixel = 5;
  instance->materials[1].pixel = 6;
  // Two separate squares, 10 to 20 for the first face and 30 to 40 for the second, so one pixel in
  // each tells which face was drawn.
  screen({10, 10, 10, 20, 20, 20, 20, 10, 30, 30, 30, 40, 40, 40, 40, 30});
  drawfacesetup(instance);
  drawface(0);
  EXPECT_EQ(gfxtest::windowpixel(15, 15), 5u);
  EXPECT_EQ(gfxtest::windowpixel(35, 35), 6u);
  clear();
  g_calls = 0;
  orisetmaterialcallback(instance, 0, stopper);
  EXPECT_EQ(drawface(0), 0);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(lit(), 0);
}

TEST_F(SwPrims, AnyBehindNearAndTheClippedCalls) {
  load(oneface(10, 0, 4), false);
  drawfacesetup(instance);
  const int32_t v[] = {0, 1, 2, 3};
  EXPECT_EQ(anybehindnear(4, v), 0);
  instance->viewpoints[3 * 2 + 2] = view.nearz;
  EXPECT_EQ(anybehindnear(4, v), 1);
  instance->viewpoints[3 * 2 + 2] = 100.0f;
  screen(kPositive);
  EXPECT_EQ(drawpolyclipped(9, 4, v), 1);
  EXPECT_EQ(gfxtest::windowpixel(15, 15), 9u);
  // The line from point 0 to point 1 runs along the left edge of the square just drawn, so pixel
  // (10, 20) proves nothing until the window is cleared.
  clear();
  EXPECT_EQ(drawpolyclipped(9, 2, v), 1);  // a line
  EXPECT_EQ(gfxtest::windowpixel(10, 20), 9u);
  // Index 9 is beyond the four points of the instance, and the call has to refuse the polygon.
  const int32_t bad[] = {0, 1, 9};
  EXPECT_EQ(drawpolyclipped(9, 3, bad), 0);
}

TEST_F(SwPrims, NearClippedCallsCutAtTheIntegerNearDistance) {
  load(oneface(10, 0, 4), false);
  setviewfov(0.7f, 64, 64);
  setnearz(10.0f);
  // A floor quad from behind the camera to z = 200.
  const float pts[] = {-40, -20, -50, 40, -20, -50, 40, -20, 200, -40, -20, 200};
  // Points 0 and 1 have z = -50 and points 2 and 3 have z = 200, so the near plane at 10 cuts both
  // long sides.
  std::memcpy(instance->viewpoints, pts, sizeof(pts));
  projectpoints(4, instance->viewpoints, instance->screenpoints);
  drawfacesetup(instance);
  const int32_t v[] = {0, 1, 2, 3};
  EXPECT_EQ(anybehindnear(4, v), 1);
  EXPECT_EQ(drawpolynearclipped(9, 4, v), 1);
  const int32_t lit1 = lit();
  EXPECT_GT(lit1, 0);
  // Every drawn pixel lies below the horizon, as the part of the quad in
  // front of the plane does.
  for (int32_t y = 0; y <= 32; ++y)
    for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(gfxtest::windowpixel(x, y), 0u) << x << "," << y;
  // The shading variant darkens through the translucency table instead.
  uint8_t table[256];
  // The table turns 9 into 4 and leaves other values alone. The window is not cleared, as the
  // second draw needs the 9s of the first: an equal lit count means that nothing outside was
  // touched, and as many 4s as lit pixels means that none was missed.
  for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i == 9 ? 4 : i);
  setremaptable(table);
  EXPECT_EQ(drawpolyclippedgen(4, v), 1);
  EXPECT_EQ(lit(), lit1);
  int32_t dark = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) dark += gfxtest::windowpixel(x, y) == 4;
  EXPECT_EQ(dark, lit1);
  resetblends();
  // Wholly behind: nothing.
  for (int32_t i = 0; i < 4; ++i) instance->viewpoints[3 * i + 2] = -5.0f;
  clear();
  EXPECT_EQ(drawpolynearclipped(9, 4, v), 0);
  EXPECT_EQ(lit(), 0);
}

}  // namespace
