// Outcodes, projection into hardware vertices and the clippers in front of
// the back ends, through the recording back end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "graphics/hwclip.h"
#include "graphics/hwprims.h"
#include "graphics/view.h"
#include "recording_backend.h"

namespace {

using gfxtest::callsof;
using gfxtest::recorder;

HWVertex vtx(float x, float y, float oow = 0.01f, uint32_t colour = 0xFF808080u) {
  HWVertex v;
  v.x = x, v.y = y, v.oow = oow, v.depth = 0.5f, v.colour = colour;
  return v;
}

class HwClip : public ::testing::Test {
 protected:
  void SetUp() override {
    gfxtest::installrecorder();
    resethwclip();
    resethwprims();
    setclipviewport(640.0f, 480.0f, 1.0f, 0.00005f);
  }
  void TearDown() override {
    resethwclip();
    resethwprims();
    gfxtest::removerecorder();
  }
};

// ---- outcodes -----------------------------------------------------------------------

struct OutcodeCase {
  const char* name;
  float x, y, oow;
  uint8_t want;
};

class Outcode : public HwClip, public ::testing::WithParamInterface<OutcodeCase> {};

TEST_P(Outcode, MatchesTheTable) {
  const OutcodeCase& c = GetParam();
  const HWVertex v = vtx(c.x, c.y, c.oow);
  uint8_t code = 0xFF;
  vertexoutcode(&v, &code);
  EXPECT_EQ(code, c.want);
}

const float kNegZero = -0.0f;
const OutcodeCase kOutcodes[] = {
    {"Inside", 320, 240, 0.01f, 0},
    {"LeftEdgeIsInside", 0, 240, 0.01f, 0},
    {"RightEdgeIsInside", 640, 240, 0.01f, 0},
    {"TopEdgeIsInside", 320, 0, 0.01f, 0},
    {"BottomEdgeIsInside", 320, 480, 0.01f, 0},
    {"NegativeZeroXIsLeft", kNegZero, 240, 0.01f, OUT_LEFT},
    {"NegativeZeroYIsAbove", 320, kNegZero, 0.01f, OUT_TOP},
    {"JustRight", 640.001f, 240, 0.01f, OUT_RIGHT},
    {"JustBelow", 320, 480.001f, 0.01f, OUT_BOTTOM},
    {"TopLeftCorner", -1, -1, 0.01f, OUT_TOP | OUT_LEFT},
    {"BottomRightCorner", 700, 500, 0.01f, OUT_BOTTOM | OUT_RIGHT},
    {"AtTheNearLimit", 320, 240, 1.0f, OUT_NEAR},
    {"JustBeyondTheNearLimit", 320, 240, 0.999f, 0},
    {"NearHidesTheEdgeBits", -50, 900, 2.0f, OUT_NEAR},
    {"NegativeOneOverZ", 320, 240, -0.5f, OUT_NEAR},
    {"NegativeZeroOneOverZ", 320, 240, kNegZero, OUT_NEAR},
};
INSTANTIATE_TEST_SUITE_P(Table, Outcode, ::testing::ValuesIn(kOutcodes),
                         [](const ::testing::TestParamInfo<OutcodeCase>& i) { return std::string(i.param.name); });

// ---- projection -------------------------------------------------------------------------

// A hand-made list of 3 points, point 1 with two clones and point 2 with one.
struct ProjectionFixture {
  float points[9] = {100, 50, 200, -10, 20, 0, 5, 5, -40};
  HWVertex vertices[6];
  uint8_t outcodes[6] = {};
  int32_t clonecounts[3] = {0, 2, 1};
  HWPrimList list;
  OriInstance instance;
  ProjectionFixture() {
    list.vertices = vertices, list.clones = vertices + 3;
    list.outcodes = outcodes, list.cloneoutcodes = outcodes + 3;
    list.pointcount = 3, list.vertexcount = 6, list.clonecounts = clonecounts;
    for (HWVertex& v : vertices) v.colour = 0x12345678u, v.u = 0.25f, v.v = 0.75f;
    instance.pointcount = 3;
    instance.viewpoints = points;
    instance.hardlist = &list;
  }
};

TEST_F(HwClip, ProjectionWritesPositionsOutcodesAndClones) {
  setviewfov(0.7853982f, 640, 480);  // scale 320, centre (320, 240)
  hwsetzbias(2.0f);
  ProjectionFixture f;
  hwprojectinstance(&f.instance);
  const float s = view.fscale;
  ASSERT_NEAR(s, 320.0f, 0.01f);
  // Point 0: z 200.
  EXPECT_FLOAT_EQ(f.vertices[0].x, (1.0f / 200) * s * 100 + 320);
  EXPECT_FLOAT_EQ(f.vertices[0].y, 240 - (1.0f / 200) * s * 50);
  EXPECT_FLOAT_EQ(f.vertices[0].depth, 200 * 1.5625e-05f + 2.0f * 1.5625e-05f);
  EXPECT_FLOAT_EQ(f.vertices[0].oow, 1.0f / 200);
  EXPECT_EQ(f.outcodes[0], 0);
  // Point 1: z exactly 0 becomes 0.001 in the point and is in front of the
  // near plane.
  EXPECT_FLOAT_EQ(f.points[5], 0.001f);
  EXPECT_FLOAT_EQ(f.vertices[1].oow, 1.0f / 0.001f);
  EXPECT_EQ(f.outcodes[1], OUT_NEAR);
  // Point 2 lies behind the viewer.
  EXPECT_EQ(f.outcodes[2], OUT_NEAR);
  EXPECT_LT(f.vertices[2].oow, 0.0f);
  // Clones follow in point order: two of point 1, one of point 2; their
  // colours and coordinates stay.
  for (int32_t k : {3, 4}) {
    EXPECT_EQ(f.vertices[k].x, f.vertices[1].x);
    EXPECT_EQ(f.vertices[k].oow, f.vertices[1].oow);
    EXPECT_EQ(f.outcodes[k], OUT_NEAR);
  }
  EXPECT_EQ(f.vertices[5].depth, f.vertices[2].depth);
  EXPECT_EQ(f.vertices[5].colour, 0x12345678u);
  EXPECT_EQ(f.vertices[5].u, 0.25f);
}

TEST_F(HwClip, ProjectionOffScreenGetsEdgeBits) {
  setviewfov(0.7853982f, 640, 480);
  ProjectionFixture f;
  f.points[0] = -1000, f.points[1] = -1000, f.points[2] = 100;
  hwprojectinstance(&f.instance);
  EXPECT_EQ(f.outcodes[0], OUT_LEFT | OUT_BOTTOM);
}

// ---- triangle lists ---------------------------------------------------------------------

struct Mesh {
  std::vector<HWVertex> vertices;
  std::vector<int32_t> indices;
  std::vector<uint8_t> codes;
  void add(const HWVertex& a, const HWVertex& b, const HWVertex& c) {
    for (const HWVertex* v : {&a, &b, &c}) {
      indices.push_back(static_cast<int32_t>(vertices.size()));
      vertices.push_back(*v);
      codes.push_back(vertexoutcode(*v));
    }
  }
  int32_t count() const { return static_cast<int32_t>(indices.size() / 3); }
};

HWVertex inside(int32_t k) { return vtx(10.0f + static_cast<float>(k % 600), 10.0f + static_cast<float>(k / 600)); }

void addinside(Mesh& m, int32_t n) {
  for (int32_t i = 0; i < n; ++i) m.add(inside(3 * i), inside(3 * i + 1), inside(3 * i + 2));
}
void addstraddling(Mesh& m) { m.add(vtx(-100, 200), vtx(100, 100), vtx(100, 300)); }

TEST_F(HwClip, TriangleWhollyLeftDrawsNothing) {
  Mesh m;
  m.add(vtx(-10, 10), vtx(-20, 300), vtx(-1, 470));
  m.add(vtx(10, -10), vtx(700, -20), vtx(300, -1));  // wholly above
  drawtrianglelist3d(m.count(), m.vertices.data(), m.indices.data(), m.codes.data());
  EXPECT_TRUE(recorder().calls.empty());
}

TEST_F(HwClip, SixtySevenTrianglesGoOutAsSixtySixAndOne) {
  Mesh m;
  addinside(m, 67);
  drawtrianglelist3d(m.count(), m.vertices.data(), m.indices.data(), m.codes.data());
  const auto lists = callsof("hwdrawtrianglelist");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0]->args[0], 66);
  EXPECT_EQ(lists[1]->args[0], 1);
  EXPECT_EQ(lists[1]->indices, (std::vector<int32_t>{198, 199, 200}));
  EXPECT_EQ(gfxtest::slotnames().size(), 2u);
}

TEST_F(HwClip, FewPendingTrianglesWaitBehindAClippedOne) {
  Mesh m;
  addinside(m, 4);
  addstraddling(m);
  addinside(m, 1);
  drawtrianglelist3d(m.count(), m.vertices.data(), m.indices.data(), m.codes.data());
  EXPECT_EQ(gfxtest::slotnames(),
            (std::vector<std::string>{"hwdrawtriangle", "hwdrawtriangle", "hwdrawtrianglelist"}));
  EXPECT_EQ(callsof("hwdrawtrianglelist")[0]->args[0], 5);
}

TEST_F(HwClip, ManyPendingTrianglesGoBeforeAClippedOne) {
  Mesh m;
  addinside(m, 5);
  addstraddling(m);
  addinside(m, 2);
  drawtrianglelist3d(m.count(), m.vertices.data(), m.indices.data(), m.codes.data());
  EXPECT_EQ(gfxtest::slotnames(), (std::vector<std::string>{"hwdrawtrianglelist", "hwdrawtriangle", "hwdrawtriangle",
                                                             "hwdrawtrianglelist"}));
  const auto lists = callsof("hwdrawtrianglelist");
  EXPECT_EQ(lists[0]->args[0], 5);
  EXPECT_EQ(lists[1]->args[0], 2);
}

TEST_F(HwClip, QuadListSplitsQuadsIntoTwoTriangles) {
  std::vector<HWVertex> v = {vtx(10, 10), vtx(100, 10), vtx(100, 100), vtx(10, 100)};
  const int32_t idx[4] = {0, 1, 2, 3};
  std::vector<uint8_t> codes(4, 0);
  drawquadlist3d(1, v.data(), idx, codes.data());
  const auto lists = callsof("hwdrawtrianglelist");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]->indices, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
}

// ---- the triangle clipper -----------------------------------------------------------------

TEST_F(HwClip, LeftEdgeCrossingIsAQuadrilateralDrawnAsTwoTriangles) {
  HWVertex a = vtx(-100, 200, 0.5f), b = vtx(100, 100, 0.25f), c = vtx(100, 300, 0.25f);
  a.depth = 0.2f, b.depth = 0.4f, c.depth = 0.4f;
  a.u = 0, a.v = 0, b.u = 1, b.v = 0, c.u = 1, c.v = 1;
  a.colour2 = 0x11111111u, b.colour2 = 0x22222222u, c.colour2 = 0x33333333u;
  Mesh m;
  m.add(a, b, c);
  drawtrianglelist3d(1, m.vertices.data(), m.indices.data(), m.codes.data());
  const auto tris = callsof("hwdrawtriangle");
  ASSERT_EQ(tris.size(), 2u);
  EXPECT_TRUE(callsof("hwdrawtrianglelist").empty());
  // The polygon is P, B, C, Q with P on edge A-B and Q on edge C-A; the fan
  // goes (P, C, Q) then (P, B, C).
  const HWVertex& p = tris[0]->vertices[0];
  const HWVertex& q = tris[0]->vertices[2];
  EXPECT_EQ(tris[0]->vertices[1].x, 100.0f);
  EXPECT_EQ(tris[0]->vertices[1].y, 300.0f);
  EXPECT_EQ(tris[1]->vertices[1].y, 100.0f);
  // P: half way from A to B in screen x, so every linear field is halved.
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_FLOAT_EQ(p.y, 150.0f);
  EXPECT_FLOAT_EQ(p.depth, 0.3f);
  EXPECT_FLOAT_EQ(p.oow, 0.375f);
  // u/z runs 0 .. 0.25, so at P u = 0.125 / 0.375.
  EXPECT_FLOAT_EQ(p.u, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(p.v, 0.0f);
  EXPECT_EQ(p.colour, a.colour);
  EXPECT_EQ(p.colour2, a.colour2);
  EXPECT_EQ(q.colour2, c.colour2);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_FLOAT_EQ(q.y, 250.0f);
  // Q: v/z from C (0.25) to A (0) at half way is 0.125.
  EXPECT_FLOAT_EQ(q.u, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(q.v, 1.0f / 3.0f);
  // The original corners keep their coordinates after the round trip.
  EXPECT_FLOAT_EQ(tris[0]->vertices[1].u, 1.0f);
  EXPECT_FLOAT_EQ(tris[0]->vertices[1].v, 1.0f);
}

// The picture of a clipped triangle is the picture of the whole triangle
// cut at the screen: the reference rasteriser draws the unclipped triangle
// (it only fills pixels on the screen) and the clipper's fan the same way.
TEST_F(HwClip, ClippedFanCoversWhatTheWholeTriangleCoversOnTheScreen) {
  const HWVertex a = vtx(-150.3f, 130.7f, 0.01f, 0xFF20A040u), b = vtx(420.1f, -90.6f, 0.01f, 0xFF20A040u),
                 c = vtx(300.2f, 610.9f, 0.01f, 0xFF20A040u);
  hwops.hwdrawtriangle(&a, &b, &c);
  const std::vector<uint32_t> whole = recorder().image;
  std::fill(recorder().image.begin(), recorder().image.end(), 0u);
  recorder().calls.clear();
  const uint8_t oa = vertexoutcode(a), ob = vertexoutcode(b), oc = vertexoutcode(c);
  ASSERT_EQ(clippolygon(&a, &b, &c, oa, ob, oc, oa | ob | oc), 0);
  EXPECT_GE(callsof("hwdrawtriangle").size(), 3u);
  int32_t covered = 0, differing = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    covered += whole[i] != 0;
    differing += whole[i] != recorder().image[i];
  }
  EXPECT_GT(covered, 50000);
  // Only pixels whose centres lie on an edge to within rounding may differ.
  EXPECT_LE(differing, 4);
}

TEST_F(HwClip, NearPlaneCrossingPlacesNewVerticesOnTheNearLimit) {
  // A behind the near limit (1/z 3), B and C in front of it.
  HWVertex a = vtx(320, 240, 3.0f), b = vtx(300, 200, 0.5f), c = vtx(340, 200, 0.5f);
  a.depth = 0.001f, b.depth = 0.01f, c.depth = 0.01f;
  ASSERT_EQ(clippolygon(&a, &b, &c, vertexoutcode(a), vertexoutcode(b), vertexoutcode(c), OUT_NEAR), 0);
  const auto tris = callsof("hwdrawtriangle");
  ASSERT_EQ(tris.size(), 2u);
  // Polygon after the pass: N1 (on A-B), B, C, N2 (on C-A).
  const HWVertex& n1 = tris[0]->vertices[0];
  const HWVertex& n2 = tris[0]->vertices[2];
  for (const HWVertex* n : {&n1, &n2}) {
    EXPECT_EQ(n->oow, 1.0f);
    EXPECT_EQ(n->depth, 0.0f);
  }
  // t = (1 - 3) / (0.5 - 3) = 0.8 along A-B.
  EXPECT_FLOAT_EQ(n1.x, 320 + 0.8f * (300 - 320));
  EXPECT_FLOAT_EQ(n1.y, 240 + 0.8f * (200 - 240));
  EXPECT_FLOAT_EQ(n2.x, 340 + 0.2f * (320 - 340));
}

// A camera-space point projected with scale 320 about (320, 240), as the
// projection step does.
HWVertex projected(float x, float y, float z) {
  HWVertex v = vtx(0, 0, 1.0f / z);
  v.x = 320 + v.oow * 320 * x;
  v.y = 240 - v.oow * 320 * y;
  return v;
}

TEST_F(HwClip, CornerBehindTheViewerIsCutWhereTheEdgeMeetsTheNearPlaneInSpace) {
  // A at z = -1 behind the viewer; B and C at z = 3. In space, A-B and A-C
  // cross z = 1 at their middles, (-0.5, 0.5, 1) and (-0.5, -0.5, 1).
  const HWVertex a = projected(-2, 0, -1), b = projected(1, 1, 3), c = projected(1, -1, 3);
  ASSERT_EQ(vertexoutcode(a), OUT_NEAR);
  ASSERT_EQ(clippolygon(&a, &b, &c, OUT_NEAR, vertexoutcode(b), vertexoutcode(c), OUT_NEAR), 0);
  const auto tris = callsof("hwdrawtriangle");
  ASSERT_EQ(tris.size(), 2u);
  EXPECT_NEAR(tris[0]->vertices[0].x, 160.0f, 1e-3f);
  EXPECT_NEAR(tris[0]->vertices[0].y, 80.0f, 1e-3f);
  EXPECT_NEAR(tris[0]->vertices[2].x, 160.0f, 1e-3f);
  EXPECT_NEAR(tris[0]->vertices[2].y, 400.0f, 1e-3f);
}

TEST_F(HwClip, NewNearVerticesOffTheScreenAreClippedAtTheEdge) {
  // A behind the viewer has no edge bits; its edges meet the near plane far
  // left of the screen.
  const HWVertex a = projected(-20, 0, -1), b = projected(-1.9f, 0, 2), c = projected(-1.9f, 0.5f, 2);
  ASSERT_EQ(clippolygon(&a, &b, &c, OUT_NEAR, vertexoutcode(b), vertexoutcode(c), OUT_NEAR), 0);
  const auto tris = callsof("hwdrawtriangle");
  ASSERT_FALSE(tris.empty());
  for (const auto* t : tris) {
    for (const HWVertex& v : t->vertices) EXPECT_GE(v.x, 0.0f);
  }
}

TEST_F(HwClip, FarPlaneCutsAtTheFarLimitWithDepthOne) {
  // The far bit is never computed here, but a caller's outcode may carry it.
  setclipviewport(640.0f, 480.0f, 1.0f, 0.01f);
  HWVertex a = vtx(320, 100, 0.005f), b = vtx(300, 300, 0.02f), c = vtx(340, 300, 0.02f);
  ASSERT_EQ(clippolygon(&a, &b, &c, OUT_FAR, 0, 0, OUT_FAR), 0);
  const auto tris = callsof("hwdrawtriangle");
  ASSERT_EQ(tris.size(), 2u);
  for (const HWVertex* n : {&tris[0]->vertices[0], &tris[0]->vertices[2]}) {
    EXPECT_EQ(n->oow, 0.01f);
    EXPECT_EQ(n->depth, 1.0f);
  }
  // z 200 -> 50 on A-B: z = 100 is two thirds of the way in space; x times z
  // runs 64000 -> 15000, so x = (64000 - 2/3 x 49000) / 100.
  EXPECT_NEAR(tris[0]->vertices[0].x, (64000.0f - 49000.0f * 2 / 3) / 100, 1e-3f);
}

TEST_F(HwClip, TriangleClippedAwayDrawsNothing) {
  // Outside the left edge only as a whole; no corner shares a bit with all.
  HWVertex a = vtx(-10, -10), b = vtx(-5, 100), c = vtx(-20, 50);
  EXPECT_EQ(clippolygon(&a, &b, &c, OUT_LEFT | OUT_TOP, OUT_LEFT, OUT_LEFT, OUT_LEFT | OUT_TOP), -1);
  EXPECT_TRUE(recorder().calls.empty());
}

struct FormatCase {
  const char* name;
  int32_t format;
  uint32_t want;  // colour of P, half way from A (0x80402010) to B (0x00C06090)
};
class ClipFormat : public HwClip, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ClipFormat, NewVerticesTakeTheFormatsColour) {
  setclipformat(GetParam().format);
  HWVertex a = vtx(-100, 200, 0.5f, 0x80402010u), b = vtx(100, 100, 0.25f, 0x00C06090u),
           c = vtx(100, 300, 0.25f, 0x00C06090u);
  clippolygon(&a, &b, &c, OUT_LEFT, 0, 0, OUT_LEFT);
  const auto tris = callsof("hwdrawtriangle");
  ASSERT_EQ(tris.size(), 2u);
  EXPECT_EQ(tris[0]->vertices[0].colour, GetParam().want);
}
const FormatCase kFormats[] = {
    {"Flat", 0, 0x80402010u},
    {"Grey", 2, 0xFF505050u},  // low bytes 0x10 .. 0x90 give 0x50
    {"AllFour", 3, 0x40804050u},
    {"Alpha", 4, 0x40402010u},
};
INSTANTIATE_TEST_SUITE_P(Formats, ClipFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

TEST_F(HwClip, UnknownClipFormatDrawsNoClippedTriangle) {
  setclipformat(1);
  Mesh m;
  addinside(m, 1);
  addstraddling(m);
  drawtrianglelist3d(m.count(), m.vertices.data(), m.indices.data(), m.codes.data());
  EXPECT_EQ(gfxtest::slotnames(), std::vector<std::string>{"hwdrawtrianglelist"});
}

// ---- quads ------------------------------------------------------------------------------

TEST_F(HwClip, QuadInsideOutsideAndStraddling) {
  HWVertex q[4] = {vtx(10, 10), vtx(100, 10), vtx(100, 100), vtx(10, 100)};
  drawquad3d(&q[0], &q[1], &q[2], &q[3]);
  EXPECT_EQ(gfxtest::slotnames(), std::vector<std::string>{"hwdrawquad"});
  recorder().calls.clear();
  for (HWVertex& v : q) v.x -= 200;
  drawquad3d(&q[0], &q[1], &q[2], &q[3]);
  EXPECT_TRUE(recorder().calls.empty());
  // Only the corner (-50, 100) lies off the screen: the first triangle is
  // drawn whole, the second clipped into two.
  for (HWVertex& v : q) v.x += 200;
  q[3].x = -50;
  drawquad3d(&q[0], &q[1], &q[2], &q[3]);
  EXPECT_EQ(gfxtest::slotnames(), (std::vector<std::string>{"hwdrawtriangle", "hwdrawtriangle", "hwdrawtriangle"}));
}

// ---- lines ------------------------------------------------------------------------------

struct LineCase {
  const char* name;
  HWVertex a, b;
  bool drawn;
  float ax, ay, bx, by;  // the drawn ends
};
class LineClip : public HwClip, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineClip, EndsAreMovedOntoTheEdges) {
  const LineCase& c = GetParam();
  std::vector<HWVertex> v = {c.a, c.b};
  v[0].u = v[1].u = 0.5f;
  const std::vector<uint8_t> codes = {vertexoutcode(v[0]), vertexoutcode(v[1])};
  const int32_t idx[2] = {0, 1};
  drawlinelist3d(1, v.data(), idx, codes.data());
  const auto lines = callsof("hwdrawline");
  if (!c.drawn) {
    EXPECT_TRUE(lines.empty());
    return;
  }
  ASSERT_EQ(lines.size(), 1u);
  const HWVertex& a = lines[0]->vertices[0];
  const HWVertex& b = lines[0]->vertices[1];
  EXPECT_FLOAT_EQ(a.x, c.ax);
  EXPECT_FLOAT_EQ(a.y, c.ay);
  EXPECT_FLOAT_EQ(b.x, c.bx);
  EXPECT_FLOAT_EQ(b.y, c.by);
  EXPECT_EQ(a.u, 0.0f);
  EXPECT_EQ(b.v, 0.0f);
}

const LineCase kLines[] = {
    {"Inside", vtx(10, 20), vtx(30, 40), true, 10, 20, 30, 40},
    {"Left", vtx(-100, 100), vtx(100, 200), true, 0, 150, 100, 200},
    {"Right", vtx(600, 100), vtx(700, 300), true, 600, 100, 640, 180},
    {"Top", vtx(100, -100), vtx(200, 100), true, 150, 0, 200, 100},
    {"Bottom", vtx(100, 400), vtx(300, 600), true, 100, 400, 180, 480},
    {"BothEnds", vtx(-100, 240), vtx(740, 240), true, 0, 240, 640, 240},
    // 1/z from 3 to 0.5: the near limit 1 is 0.8 of the way.
    {"Near", vtx(100, 100, 3.0f), vtx(200, 200, 0.5f), true, 180, 180, 200, 200},
    {"NearThenOff", vtx(-1000, 100, 3.0f), vtx(-10, 200, 0.5f), false, 0, 0, 0, 0},
    {"CornerMiss", vtx(-100, 50), vtx(50, -100), false, 0, 0, 0, 0},
    {"WhollyBelow", vtx(10, 500), vtx(600, 490), false, 0, 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Lines, LineClip, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST_F(HwClip, NearClippedLineEndHasDepthZero) {
  HWVertex a = vtx(100, 100, 3.0f), b = vtx(200, 200, 0.5f);
  drawline3d(&a, &b, vertexoutcode(a), vertexoutcode(b));
  const auto lines = callsof("hwdrawline");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->vertices[0].depth, 0.0f);
  EXPECT_EQ(lines[0]->vertices[0].oow, 1.0f);
}

}  // namespace
