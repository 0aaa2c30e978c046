// Hardware primitive lists: the build (vertex merge, clones in point order,
// placeholder colours), texture and colour binding, and the batcher's calls
// through the recording back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/random.h"
#include "graphics/hwclip.h"
#include "graphics/hwprims.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "mkdata/shape_writer.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "mkdata/ori_writer.h"
#include "object_fixture.h"
#include "recording_backend.h"

namespace {

using gfxtest::callsof;
using gfxtest::recorder;
using gfxtest::slotnames;

// A cube whose 24 face corners each have their own texture coordinate.
mkdata::OriModel cube24() {
  // Only the geometry and the face list of the stock cube are kept; its coordinate table is
  // rebuilt from nothing, so the indices given to each face below must match the order of the
  // push_backs.
  mkdata::OriModel m = mkdata::ori_textured_cube(100);
  m.uvs.clear();
  for (size_t f = 0; f < m.faces.size(); ++f) {
    // Face f owns entries 4f to 4f + 3. Face 2, corner 3 uses entry 11, which holds (11, 111). No
    // pair occurs twice, so no two corners can merge because of equal coordinates.
    const auto base = static_cast<int32_t>(4 * f);
    m.faces[f].uvs = {base, base + 1, base + 2, base + 3};
    for (int32_t k = 0; k < 4; ++k) m.uvs.push_back({base + k, 100 + base + k});
  }
  return m;
}

// Fixture for hardware lists built from models made in memory. make() writes a model to disk,
// loads it and creates an instance with a list; list() reaches that list, and the recorder holds
// the back-end calls that drawing causes. Everything make() creates is kept in the two vectors
// until TearDown.
class HwPrims : public gfxtest::ObjectFilesTest {
 protected:
  // The base fixture comes first, and active3d is read for TXPReset only after the recorder has
  // been installed. Keep this order when adding steps.
  void SetUp() override {
    ObjectFilesTest::SetUp();
    gfxtest::installrecorder();
    resethwprims();
    resethwclip();
    TXPReset(active3d);
  }
  // Instances go before objects because each instance points at its object. The base fixture is
  // taken down last, after everything that was set up on top of it.
  void TearDown() override {
    for (OriInstance* i : instances) orifreeinstance(i);
    for (OriHeader* o : objects) oripurge(o);
    TXPReset(nullptr);
    resetwindows();
    resethwprims();
    resethwclip();
    gfxtest::removerecorder();
    ObjectFilesTest::TearDown();
  }
  // The name serves both as file name and as load name, so two models in one test need different
  // names or the second overwrites the first one's file. A failed load is reported without ending
  // the test and gives null, so the caller has to check the result before using it.
  OriInstance* make(const mkdata::OriModel& model, const char* name = "model") {
    testutil::write_bytes(dir.path() / (std::string(name) + ".ori"), mkdata::ori_image(model));
    OriHeader* object = oriload(name, MEM_VMM);
    EXPECT_NE(object, nullptr);
    if (object == nullptr) return nullptr;
    objects.push_back(object);
    // ORI_HARDLIST is what asks for the hardware list that list() returns later.
    OriInstance* inst = orinewinstance(object, MEM_VMM, ORI_HARDLIST);
    instances.push_back(inst);
    // Calls recorded during loading and creation are dropped, so a test sees only what it causes
    // itself.
    recorder().calls.clear();
    return inst;
  }
  // The cast is unchecked: it relies on the instance having been created with ORI_HARDLIST.
  static HWPrimList* list(OriInstance* i) { return static_cast<HWPrimList*>(i->hardlist); }

  std::vector<OriInstance*> instances;
  std::vector<OriHeader*> objects;
};

TEST_F(HwPrims, CubeWithOwnCoordinatesHasTwentyFourVerticesClonesInPointOrder) {
  OriInstance* inst = make(cube24());
  ASSERT_NE(inst, nullptr);
  HWPrimList* l = list(inst);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->built, 1);
  EXPECT_EQ(l->facecount, 6);
  EXPECT_EQ(l->pointcount, 8);
  EXPECT_EQ(l->vertexcount, 24);
  // Clones are no separate allocation: they continue the vertex array right after the eight point
  // vertices, and their outcodes follow in the same way. An index from 8 up is therefore a clone.
  EXPECT_EQ(l->clones, l->vertices + 8);
  EXPECT_EQ(l->cloneoutcodes, l->outcodes + 8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(l->vertices) % 32, 0u);
  // Each corner lies on three faces: its own vertex and two clones, which
  // follow each other in point order.
  int32_t first[8];
  // Running sum of the clone counts, starting behind the point vertices. With two clones each,
  // point 3 has its clones at 14 and 15.
  int32_t at = 8;
  for (int32_t p = 0; p < 8; ++p) {
    EXPECT_EQ(l->clonecounts[p], 2) << p;
    first[p] = at;
    at += l->clonecounts[p];
  }
  const OriHeader* object = inst->object;
  for (int32_t f = 0; f < 6; ++f) {
    const HWFace& face = l->faces[f];
    EXPECT_EQ(face.vertexcount, 4);
    EXPECT_EQ(face.indices, l->indices + 4 * f);
    EXPECT_EQ(face.face, origetface(inst->object, f));
    const int32_t* points = orifacevertices(object, face.face);
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t v = face.indices[k];
      const int32_t p = points[k];
      // A corner may use its point's own vertex or one of that point's clones, whichever the build
      // assigned; the test fixes the range and not the exact choice.
      EXPECT_TRUE(v == p || (v >= first[p] && v < first[p] + 2)) << "face " << f << " vertex " << k;
    }
  }
  // Every vertex is used exactly once.
  std::vector<int32_t> uses(24, 0);
  // Six faces of four corners make 24 indices for 24 vertices, so a count of one everywhere means
  // that no vertex is shared and none is left over.
  for (int32_t i = 0; i < 24; ++i) uses[static_cast<size_t>(l->indices[i])]++;
  for (int32_t u : uses) EXPECT_EQ(u, 1);
}

TEST_F(HwPrims, SharedAndUntexturedVerticesMerge) {
  mkdata::OriModel m;
  m.materials.push_back({"red", "", 0xFF0000, false, {}});
  m.materials.push_back({"blue", "", 0x0000FF, false, {}});
  m.points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {20, 0, 0}, {20, 10, 0}};
  m.faces.push_back({{0, 1, 2, 3}, {}, -1, 0, 0, 0});
  m.faces.push_back({{1, 4, 5, 2}, {}, -1, 0, 0, 0});  // shares 1 and 2, same material
  m.faces.push_back({{1, 4, 5}, {}, -1, 1, 0, 0});     // other material: clones of 1, 4, 5
  // A textured quad: corner keys (0, 0), (1, 0), (1, 1), (0, 1); point 2
  // appears twice, at the first and the last corner.
  m.faces.push_back({{2, 3, 0, 2}, {}, -1, 0, FACE_TEXTURED, 0});
  OriInstance* inst = make(m);
  HWPrimList* l = list(inst);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->pointcount, 6);
  // Faces 0 and 1 share points 1 and 2 outright.
  EXPECT_EQ(l->faces[1].indices[0], 1);
  EXPECT_EQ(l->faces[1].indices[3], 2);
  // Corner (0, 0) of point 2 is the untextured key: no clone.
  EXPECT_EQ(l->faces[3].indices[0], 2);
  // Clones made in the order (1 blue), (4 blue), (5 blue), (3 corner 1),
  // (0 corner 2), (2 corner 3) end up by point: 0, 1, 2, 3, 4, 5.
  EXPECT_EQ(l->vertexcount, 12);
  // One clone per point places the clone of point p at 6 + p. The textured quad over points 2, 3,
  // 0, 2 thus reads 2, 9, 6, 8: its first corner keeps the point's own vertex and its last takes
  // the clone. The blue triangle over 1, 4, 5 reads 7, 10, 11.
  const std::vector<int32_t> counts(l->clonecounts, l->clonecounts + 6);
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(std::vector<int32_t>(l->faces[3].indices, l->faces[3].indices + 4), (std::vector<int32_t>{2, 9, 6, 8}));
  EXPECT_EQ(std::vector<int32_t>(l->faces[2].indices, l->faces[2].indices + 3), (std::vector<int32_t>{7, 10, 11}));
  // Cull modes of the face flags.
  EXPECT_EQ(l->faces[0].cullmode, 2);
}

TEST_F(HwPrims, PlaceholderColoursComeFromTheEngineGenerator) {
  mkdata::OriModel m;
  m.materials.push_back({"tex", "", 0, true, {}});  // textured: no colour patch at creation
  m.points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  m.faces.push_back({{0, 1, 2}, {}, -1, 0, 0, 0});
  // The generator is seeded twice with the same value: once to note the expected numbers, once so
  // that the build draws them again. Any extra draw made before the first vertex is coloured would
  // shift the sequence and fail the test.
  seedrandom(77);
  const uint32_t r[4] = {random32(), random32(), random32(), random32()};
  seedrandom(77);
  OriInstance* inst = make(m);
  const HWVertex& v = list(inst)->vertices[0];
  // Each colour takes two draws and keeps the low half of each, the first draw on top. Draws of
  // 0x12345678 and 0x9ABCDEF0 would give 0x5678DEF0.
  EXPECT_EQ(v.colour, (r[0] << 16) | (r[1] & 0xFFFF));
  EXPECT_EQ(v.colour2, (r[2] << 16) | (r[3] & 0xFFFF));
  EXPECT_EQ(v.depth, 0.1f);
  EXPECT_EQ(v.oow, 1.0f);
}

TEST_F(HwPrims, MaterialColourReachesItsVerticesOnly) {
  mkdata::OriModel m;
  m.materials.push_back({"red", "", 0xFF0000, false, {}});
  m.materials.push_back({"blue", "", 0x0000FF, false, {}});
  m.points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 0, 0}};
  m.faces.push_back({{0, 1, 2}, {}, -1, 0, 0, 0});
  m.faces.push_back({{1, 3, 2}, {}, -1, 1, 0, 0});
  OriInstance* inst = make(m);
  HWPrimList* l = list(inst);
  // Creation reset the material colours (0x40 alpha added to plain RGB).
  EXPECT_EQ(l->vertices[0].colour, 0x40FF0000u);
  // Point 3 is used by the blue face alone, so its own vertex is blue and needs no clone. Points 1
  // and 2 were taken by the red face first, so blue gets clones of them, from index 4 on.
  EXPECT_EQ(l->vertices[3].colour, 0x400000FFu);
  // The colour given here already has a top byte, and it arrives unchanged, unlike the plain RGB
  // at creation.
  orisetmaterialcolour(inst, 1, 0xFF00FF00u);
  EXPECT_EQ(l->vertices[0].colour, 0x40FF0000u);
  EXPECT_EQ(l->faces[1].indices[0], 4);  // point 1 under blue is a clone
  EXPECT_EQ(l->vertices[4].colour, 0xFF00FF00u);
  EXPECT_EQ(l->vertices[3].colour, 0xFF00FF00u);
}

// ---- the batcher -------------------------------------------------------------------------

mkdata::OriModel strip(const std::vector<int32_t>& counts, const std::vector<uint32_t>& flags = {}) {
  // Builds one face per entry of counts, all in one material, so neighbouring faces differ only in
  // vertex count and flags. Faces beyond the end of flags get 0.
  mkdata::OriModel m;
  m.materials.push_back({"grey", "", 0x808080, false, {}});
  for (size_t i = 0; i < counts.size(); ++i) {
    const auto x = static_cast<int32_t>(10 * i);
    const auto base = static_cast<int32_t>(m.points.size());
    m.points.push_back({x, 0, 0});
    m.points.push_back({x + 5, 0, 0});
    m.points.push_back({x + 5, 5, 0});
    m.points.push_back({x, 5, 0});
    std::vector<int32_t> v = {base, base + 1, base + 2, base + 3};
    // Four points are added even when the face uses fewer, so face i always starts at point 4i.
    // Counts are meant to be 1 to 4; a larger one would pad the face with point 0.
    v.resize(static_cast<size_t>(counts[i]));
    m.faces.push_back({v, {}, -1, 0, i < flags.size() ? flags[i] : 0u, 0});
  }
  return m;
}

TEST_F(HwPrims, QuadsTriangleQuadsGiveThreeListCalls) {
  OriInstance* inst = make(strip({4, 4, 3, 4, 4}));
  // With the flag at 0 the lists go straight to the back end, so quads stay quads and the indices
  // can be compared as built.
  hwsetclipflag(0);
  drawinstance(inst);
  const auto names = slotnames();
  std::vector<std::string> draws;
  for (const std::string& n : names) {
    if (n.rfind("hwdraw", 0) == 0) draws.push_back(n);
  }
  // Faces are drawn in their order and not gathered by kind: the triangle ends the first pair of
  // quads, and the second pair needs a list of its own.
  EXPECT_EQ(draws, (std::vector<std::string>{"hwdrawquadlist", "hwdrawtrianglelist", "hwdrawquadlist"}));
  const auto quads = callsof("hwdrawquadlist");
  // The first argument counts primitives, not indices: 2 quads, 8 indices.
  EXPECT_EQ(quads[0]->args[0], 2);
  EXPECT_EQ(quads[0]->indices, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(callsof("hwdrawtrianglelist")[0]->indices, (std::vector<int32_t>{8, 9, 10}));
}

TEST_F(HwPrims, ClipFlagSendsListsThroughTheClippers) {
  OriInstance* inst = make(strip({4, 4}));
  HWPrimList* l = list(inst);
  // Nothing has been projected here, so positions and outcodes are filled in by hand, all inside
  // to begin with. The clip flag stays as the fixture's reset leaves it.
  for (int32_t i = 0; i < l->vertexcount; ++i) l->vertices[i].x = 10, l->vertices[i].y = 10, l->outcodes[i] = 0;
  l->outcodes[4] = l->outcodes[5] = l->outcodes[6] = l->outcodes[7] = OUT_LEFT;  // second quad wholly left
  drawinstance(inst);
  const auto lists = callsof("hwdrawtrianglelist");
  ASSERT_EQ(lists.size(), 1u);
  // The clipped path hands out triangles: the surviving quad becomes a fan around its first
  // corner, 0 1 2 and 0 2 3. The second quad, whose corners all share one outcode bit, adds
  // nothing.
  EXPECT_EQ(lists[0]->indices, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_TRUE(callsof("hwdrawquadlist").empty());
}

TEST_F(HwPrims, StateIsSentOnlyWhenTheKeyChanges) {
  // Cull modes 2, 2, 0 (two-sided), 0, 1 (reversed).
  OriInstance* inst = make(strip({3, 3, 3, 3, 3}, {0, 0, FACE_TWOSIDED, FACE_TWOSIDED, FACE_REVERSED}));
  hwsetclipflag(0);
  drawinstance(inst);
  std::vector<int64_t> culls;
  int32_t textures = 0;
  for (const auto* c : callsof("hwsetstate")) {
    if (c->args[0] == HWSTATE_CULL) culls.push_back(c->args[1]);
    if (c->args[0] == HWSTATE_TEXTURE) textures++;
  }
  EXPECT_EQ(culls, (std::vector<int64_t>{2, 0, 1}));
  EXPECT_EQ(textures, 1);  // bound once at the batch's start
  // Five triangles fall into runs of 2, 2 and 1 by cull mode, with one list per run.
  EXPECT_EQ(callsof("hwdrawtrianglelist").size(), 3u);
  // Drawing again sends no cull mode (unchanged) but binds the level again.
  recorder().calls.clear();
  drawinstancepart(inst, -1);
  drawinstance(inst);
  culls.clear();
  for (const auto* c : callsof("hwsetstate")) {
    if (c->args[0] == HWSTATE_CULL) culls.push_back(c->args[1]);
  }
  // The previous drawing ended in mode 1, so starting with mode 2 is a change again and the
  // sequence repeats. Both calls above are counted together, and between them they send just these
  // three changes.
  EXPECT_EQ(culls, (std::vector<int64_t>{2, 0, 1}));
}

TEST_F(HwPrims, CullOverrideKeepsTheLastCullMode) {
  OriInstance* inst = make(strip({3, 3}, {FACE_TWOSIDED, FACE_REVERSED}));
  hwsetclipflag(0);
  // A known mode is set first and its call cleared from the record, so any cull state found later
  // must come from the drawing under the override.
  hwsetcullmode(2);
  recorder().calls.clear();
  hwsetculloverride(1);
  drawinstance(inst);
  for (const auto* c : callsof("hwsetstate")) EXPECT_NE(c->args[0], HWSTATE_CULL);
  EXPECT_EQ(callsof("hwdrawtrianglelist").size(), 2u);  // the keys still differ
}

TEST_F(HwPrims, LongBatchIsSplitBeforeItOverflows) {
  mkdata::OriModel m;
  m.materials.push_back({"ice", "", 0xFFFFFF, false, {}});
  mkdata::addgrid(m, {0, 0, 0}, 30, 20, 4, 0);  // 600 quads, 2400 indices
  OriInstance* inst = make(m);
  hwsetclipflag(0);
  drawinstance(inst);
  const auto lists = callsof("hwdrawquadlist");
  ASSERT_EQ(lists.size(), 2u);
  // The key is the same for all 600 quads, so only the length splits them: 500 quads with 2000
  // indices, then the remaining 100 with 400.
  EXPECT_EQ(lists[0]->args[0], 500);
  EXPECT_EQ(lists[1]->args[0], 100);
}

TEST_F(HwPrims, OddVertexCountsAreKeptButNotDrawn) {
  mkdata::OriModel m = strip({4, 1, 4});
  OriInstance* inst = make(m);
  hwsetclipflag(0);
  drawinstance(inst);
  EXPECT_EQ(list(inst)->faces[1].vertexcount, 1);
  // The one-vertex face still ends the run before it, so the two quads around it come out as two
  // lists instead of one.
  EXPECT_EQ(callsof("hwdrawquadlist").size(), 2u);
  EXPECT_TRUE(callsof("hwdrawpoint").empty());
}

TEST_F(HwPrims, ProjectionThroughTheInstanceReachesTheClones) {
  OriInstance* inst = make(cube24());
  setviewfov(0.7853982f, 640, 480);
  // View points are set directly instead of through a camera: the source points moved 1000 along
  // z, which puts the cube in front of the viewer.
  for (int32_t p = 0; p < 8; ++p) {
    inst->viewpoints[3 * p] = inst->sourcepoints[3 * p];
    inst->viewpoints[3 * p + 1] = inst->sourcepoints[3 * p + 1];
    inst->viewpoints[3 * p + 2] = inst->sourcepoints[3 * p + 2] + 1000;
  }
  EXPECT_EQ(instanceproject(inst), 46);
  HWPrimList* l = list(inst);
  int32_t at = 8;
  for (int32_t p = 0; p < 8; ++p) {
    // The clone index runs on across the points and is not reset for each one, which works because
    // the clones are stored in point order.
    for (int32_t k = 0; k < l->clonecounts[p]; ++k, ++at) {
      EXPECT_EQ(l->vertices[at].x, l->vertices[p].x);
      EXPECT_EQ(l->vertices[at].oow, l->vertices[p].oow);
    }
  }
  // The value is the reciprocal of the view depth, so a depth of 1000 would give 0.001.
  EXPECT_FLOAT_EQ(l->vertices[0].oow, 1.0f / (inst->viewpoints[2]));
  drawinstance(inst);
  EXPECT_FALSE(callsof("hwdrawtrianglelist").empty());
}

TEST_F(HwPrims, PrimStateUnpacksCullAndLevel) {
  // The cull mode sits above the low 16 bits and the level below: 0x00020000 means cull 2, level
  // 0. The repeated call sends nothing, and the third sends only the cull mode because the level
  // is still 0.
  hwsetprimstate(0x00020000u);
  hwsetprimstate(0x00020000u);
  hwsetprimstate(0x00010000u);
  std::vector<std::pair<int64_t, int64_t>> states;
  for (const auto* c : callsof("hwsetstate")) states.emplace_back(c->args[0], c->args[1]);
  EXPECT_EQ(states, (std::vector<std::pair<int64_t, int64_t>>{
                        {HWSTATE_CULL, 2}, {HWSTATE_TEXTURE, 0}, {HWSTATE_CULL, 1}}));
}

TEST_F(HwPrims, DepthBiasScalesAndFlags) {
  EXPECT_FALSE(hwzbiasset());
  hwsetzbias(-64.0f);
  EXPECT_TRUE(hwzbiasset());
  // The factor is 1/64000, so -64 becomes -0.001. The flag only tells whether the bias differs
  // from zero.
  EXPECT_FLOAT_EQ(hwzbias(), -64.0f * 1.5625e-05f);
  hwsetzbias(0.0f);
  EXPECT_FALSE(hwzbiasset());
}

}  // namespace

// ---- texture binding through the pages ---------------------------------------------------

namespace {

// Adds the texture side to the fixture: windows, the shape row and a shape file for the pages.
// These tests load through TXPLoadObject and not make(), so their instances are not in the
// fixture's vectors and each test frees its own.
class HwTextures : public HwPrims {
 protected:
  void SetUp() override {
    HwPrims::SetUp();
    resetwindows();
    ASSERT_EQ(initrow(), 1);
    // The pages are reset a second time, now that the row has been set up.
    TXPReset(active3d);
  }
  void TearDown() override {
    HwPrims::TearDown();
  }
  // The cube's texture: one 64 x 64 shape "CUBE" at page position (x, y).
  void writetexture(int32_t x, int32_t y) {
    mkdata::MkShape s;
    s.tag = "CUBE";
    s.width = s.height = 64;
    s.posx = x, s.posy = y;
    // A checkerboard of 8-pixel squares: pixel (0, 0) gets 5 and pixel (8, 0) gets 3.
    s.rows = mkdata::mk_shape_rows(SHAPE_8, 64, 64, [](int32_t px, int32_t py) { return (px / 8 + py / 8) % 2 ? 3u : 5u; });
    const std::vector<mkdata::MkShape> shapes = {s};
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(mkdata::mk_write_shape_file(dir.path() / "cube.fsh", shapes, mkdata::MkPack::none));
  }
};

TEST_F(HwTextures, MaterialTextureSetsLevelsCoordinatesAndWhite) {
  writetexture(10, 20);
  const mkdata::OriModel cube = mkdata::ori_textured_cube(100);
  testutil::write_bytes(dir.path() / "tcube.ori", mkdata::ori_image(cube));
  const int32_t page = TXPCreatePage("cube", 0x4C);
  OriInstance* inst = TXPLoadObject("tcube", ORI_HARDLIST, MEM_VMM);
  ASSERT_NE(inst, nullptr);
  TXPUploadIfDirty();
  // The shape reaches from x = 10 to 73 and from y = 20 to 83, which takes a page of 128. This
  // width sets the scale used below.
  ASSERT_EQ(texturepages[page].width, 128);
  uint8_t* shape = inst->materials[0].shape;
  ASSERT_NE(shape, nullptr);
  hwsetmaterialtexture(inst, 0, shape);
  HWPrimList* l = list(inst);
  // Coordinates are divided by the page size less one, after adding the shape's position and half
  // a pixel: (10 + 63 + 0.5) / 127 for the right edge.
  const float s = 1.0f / 127;
  for (int32_t f = 0; f < l->facecount; ++f) {
    const HWFace& face = l->faces[f];
    EXPECT_EQ(face.texturelevel, 1);
    // Explicit coordinates (0, 0), (63, 0), (63, 63), (0, 63) at (10, 20).
    const HWVertex& v0 = l->vertices[face.indices[0]];
    const HWVertex& v2 = l->vertices[face.indices[2]];
    EXPECT_FLOAT_EQ(v0.u, 10.5f * s);
    EXPECT_FLOAT_EQ(v0.v, 20.5f * s);
    EXPECT_FLOAT_EQ(v2.u, 73.5f * s);
    EXPECT_FLOAT_EQ(v2.v, 83.5f * s);
    EXPECT_EQ(v0.colour, 0xFFFFFFFFu);
    EXPECT_EQ(v0.colour2, 0u);
  }
  // One coordinate moved: only the vertices that use coordinate 2.
  hwsetfaceuv(inst, 0, 2, 31, 32);
  // The new pair (31, 32) goes through the same sum: 10 + 31 + 0.5 = 41.5 and 20 + 32 + 0.5 =
  // 52.5. Corner 1 uses another coordinate and keeps 73.5.
  EXPECT_FLOAT_EQ(l->vertices[l->faces[0].indices[2]].u, 41.5f * s);
  EXPECT_FLOAT_EQ(l->vertices[l->faces[0].indices[2]].v, 52.5f * s);
  EXPECT_FLOAT_EQ(l->vertices[l->faces[0].indices[1]].u, 73.5f * s);
  // Drawing binds the page's texture once for the whole cube.
  recorder().calls.clear();
  hwsetclipflag(0);
  drawinstance(inst);
  std::vector<int64_t> textures;
  for (const auto* c : callsof("hwsetstate")) {
    if (c->args[0] == HWSTATE_TEXTURE) textures.push_back(c->args[1]);
  }
  // For a textured level the state's argument is the page's texture pointer, carried as an
  // integer.
  EXPECT_EQ(textures, (std::vector<int64_t>{static_cast<int64_t>(reinterpret_cast<uintptr_t>(texturepages[page].texture))}));
  EXPECT_EQ(callsof("hwdrawquadlist").size(), 1u);
  TXPFreeObject(inst);
  instances.clear();
}

TEST_F(HwTextures, CornersOfAShapeWithoutCoordinates) {
  writetexture(0, 0);
  mkdata::OriModel m;
  m.texturefile = "cube.fsh";
  m.materials.push_back({"cube", "CUBE", 0xFFFFFF, true, {}});
  m.points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  // The face is textured but has no coordinate indices, so the build has to fall back on the
  // corners of the shape.
  m.faces.push_back({{0, 1, 2, 3}, {}, -1, 0, FACE_TEXTURED, 0});
  testutil::write_bytes(dir.path() / "quad.ori", mkdata::ori_image(m));
  TXPCreatePage("quad", 0x4C);
  OriInstance* inst = TXPLoadObject("quad", ORI_HARDLIST, MEM_VMM);
  ASSERT_NE(inst, nullptr);
  TXPUploadIfDirty();  // a 64 x 64 page
  hwsetmaterialtexture(inst, 0, inst->materials[0].shape);
  const HWPrimList* l = list(inst);
  // The shape now starts at (0, 0) and fills a 64-pixel page, so the divisor is 63. Corner 1 lands
  // on pixel (63, 0) and corner 3 on (0, 63), each with the half pixel added.
  const float s = 1.0f / 63;
  EXPECT_FLOAT_EQ(l->vertices[1].u, 63.5f * s);
  EXPECT_FLOAT_EQ(l->vertices[1].v, 0.5f * s);
  EXPECT_FLOAT_EQ(l->vertices[3].u, 0.5f * s);
  EXPECT_FLOAT_EQ(l->vertices[3].v, 63.5f * s);
  TXPFreeObject(inst);
}

}  // namespace
