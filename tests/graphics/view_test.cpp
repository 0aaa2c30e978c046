// The view: scales from angles and fields of view, the projections' rounding
// and z rules, instance transform and projection, and the depth sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "cmn/engine.h"
#include "cmn/maths.h"
#include "cmn/memory.h"
#include "graphics/display.h"
#include "graphics/object.h"
#include "graphics/view.h"
#include "mkdata/ori_writer.h"

namespace {

// The view is global state, so it is reset before and after; scales, aspect or origin set by one
// test would otherwise leak into the next.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override { resetview(); }
  void TearDown() override { resetview(); }
};

TEST_F(ViewTest, Defaults) {
  EXPECT_EQ(view.centrex, 160);
  EXPECT_EQ(view.centrey, 100);
  // The float and integer near planes start out different, 50 and 10; setnearz is what brings them
  // together.
  EXPECT_EQ(view.nearz, 50.0f);
  EXPECT_EQ(view.nearzint, 10);
  EXPECT_EQ(view.square, 1);
  EXPECT_EQ(view.aspect, 65536);
}

TEST_F(ViewTest, SineTableFoldsOverTheTurn) {
  EXPECT_EQ(viewsin(0), 0);
  // Angles count 1024 to the turn and results are 16.16 fixed point, so a quarter turn, 256, gives
  // 65536 for 1.0.
  EXPECT_EQ(viewsin(256), 65536);
  EXPECT_EQ(viewsin(128), 46341);
  EXPECT_EQ(viewsin(85), 32652);
  // The second quarter mirrors the first about 256, and the second half repeats the first with its
  // sign changed.
  EXPECT_EQ(viewsin(512 - 85), 32652);
  EXPECT_EQ(viewsin(512 + 85), -32652);
  EXPECT_EQ(viewsin(1024 - 85), -32652);
  EXPECT_EQ(viewsin(512), 0);
  EXPECT_EQ(viewcos(85), 56823);
  // A negative angle is accepted and folded into the turn.
  EXPECT_EQ(viewcos(-85), 56823);
}

// h and v are half angles in degrees, and a v of 0 makes the vertical scale follow the horizontal
// one. hangle is h in 1024ths of a turn, truncated: 21 x 1024 / 360 is 59.7, giving 59. scaley is
// negative because screen y grows downward.
struct DegreesCase {
  const char* name;
  int32_t h, v, width, height;
  int32_t hangle, scalex, scaley, centrex, centrey;
};

const DegreesCase kDegrees[] = {
    {"fortyfive", 45, 0, 640, 480, 128, 320, -320, 320, 240},
    {"with_vertical", 45, 30, 640, 480, 128, 320, -417, 320, 240},  // 240 x 56823 / 32652, truncated
    {"narrow", 21, 0, 640, 480, 59, 844, -844, 320, 240},           // 320 x 61288 / 23210, truncated
    {"odd_size", 45, 0, 641, 481, 128, 320, -320, 320, 240},
};

class ViewDegrees : public ViewTest, public ::testing::WithParamInterface<DegreesCase> {};

TEST_P(ViewDegrees, ScalesAndCentre) {
  const DegreesCase& c = GetParam();
  // The scale is half the size times cosine over sine: 320 x 1 at 45 degrees. The halves are
  // truncated, so 641 x 481 has the same centre as 640 x 480.
  setviewdegrees(c.h, c.v, c.width, c.height);
  EXPECT_EQ(view.hangle, c.hangle);
  EXPECT_EQ(view.scalex, c.scalex);
  EXPECT_EQ(view.scaley, c.scaley);
  EXPECT_EQ(view.centrex, c.centrex);
  EXPECT_EQ(view.centrey, c.centrey);
}

INSTANTIATE_TEST_SUITE_P(Table, ViewDegrees, ::testing::ValuesIn(kDegrees),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, AngleWithoutSineLeavesTheScales) {
  setviewdegrees(45, 0, 640, 480);
  // The sine is the divisor of the scale and is zero at 0 and at 512, so both calls must keep the
  // earlier 320 rather than divide.
  setviewangles(0, 0, 320, 200);
  EXPECT_EQ(view.scalex, 320);
  EXPECT_EQ(view.scaley, -320);
  EXPECT_EQ(view.centrex, 160);  // the size still changes
  setviewangles(512, 0, 320, 200);
  EXPECT_EQ(view.scalex, 320);
}

TEST_F(ViewTest, SetViewMovesTheCentreWithTheOrigin) {
  setviewdegrees(45, 0, 640, 480);
  setview(10, 20);
  // The centre is the origin plus half the size: 10 + 320 and 20 + 240.
  EXPECT_EQ(view.centrex, 330);
  EXPECT_EQ(view.centrey, 260);
  setvieworigin(100, 100);
  // setvieworigin stores the origin without moving the centre. The next size change uses it, and
  // it replaces the 10, 20 from setview: 100 + 200 / 2 is 200 and 100 + 100 / 2 is 150.
  EXPECT_EQ(view.centrex, 330);
  setviewdegrees(45, 0, 200, 100);
  EXPECT_EQ(view.centrex, 200);
  EXPECT_EQ(view.centrey, 150);
}

TEST_F(ViewTest, AspectSquareFlag) {
  const struct {
    float ratio;
    int32_t square;
  } cases[] = {{0.9f, 0}, {1.1f, 0}, {0.91f, 1}, {1.0f, 1}, {1.09f, 1}, {0.5f, 0}, {2.0f, 0}};
  // The limits 0.9 and 1.1 are themselves not square; the ratio has to lie strictly between them.
  for (const auto& c : cases) {
    setaspect(c.ratio);
    EXPECT_EQ(view.square, c.square) << c.ratio;
  }
}

TEST_F(ViewTest, AspectTakesEffectAtTheNextFov) {
  setaspect(2.0f);
  // setaspect keeps the ratio but computes no scale, so fscaley still has its reset value.
  // setviewfov then gives 320 across and 320 x 2 down.
  EXPECT_EQ(view.fscaley, 0.0f);
  setviewfov(static_cast<float>(M_PI / 4), 640, 480);
  EXPECT_FLOAT_EQ(view.fscale, 320.0f);
  EXPECT_FLOAT_EQ(view.fscaley, 640.0f);
  EXPECT_EQ(view.scalex, 320);
  EXPECT_EQ(view.scaley, -640);
  // Not square: y uses the vertical scale.
  const float p[3] = {0, 1, 10};
  int32_t out[2] = {};
  projectpoint(p, out);
  EXPECT_EQ(out[1], 176);  // 240.5 - 64 = 176.5, to nearest even
}

TEST_F(ViewTest, NearZ) {
  setnearz(12.9f);
  // The float keeps its fraction, while the integer copy is cut to 12 and not rounded to 13.
  EXPECT_EQ(view.nearz, 12.9f);
  EXPECT_EQ(view.nearzint, 12);
}

TEST_F(ViewTest, ProjectionsRoundAndSkipPointsBehind) {
  setviewfov(static_cast<float>(M_PI / 4), 640, 480);  // scale 320, centre 320, 240
  const std::vector<float> points = {
      10, 20, 100,   // ahead
      0, 0, 0,       // on the camera plane
      5, 5, -10,     // behind
      -1, 1, 3,      // ahead, fractional
  };
  std::vector<int32_t> out(8, 7777);
  // The result is a flag, not a count: 1 although two points were skipped, and 0 below when none
  // was. Skipped points leave their output slots alone, which the 7777 filler makes visible, so a
  // caller that ignores the flag reads old values.
  EXPECT_EQ(projectpoints(4, points.data(), out.data()), 1);
  EXPECT_EQ(out[0], 352);  // 32 + 320.5 = 352.5, to nearest even
  EXPECT_EQ(out[1], 176);  // 240.5 - 64
  EXPECT_EQ(out[2], 7777);
  EXPECT_EQ(out[3], 7777);
  EXPECT_EQ(out[4], 7777);
  EXPECT_EQ(out[6], 214);  // -106.67 + 320.5 = 213.83
  EXPECT_EQ(out[7], 134);  // 240.5 - 106.67 = 133.83
  EXPECT_EQ(projectpoints(1, points.data(), out.data()), 0);

  std::vector<int32_t> fixed(8, 7777);
  projectpointsf(4, points.data(), fixed.data());
  // The fixed-point form adds no half pixel: 32 + 320 is exactly 352. It also skips on z = 0
  // alone, so the point at z = -10 comes out mirrored, at x 160 and y 400.
  EXPECT_EQ(fixed[0], 352 * 65536);
  EXPECT_EQ(fixed[2], 7777);  // z = 0 skipped
  EXPECT_EQ(fixed[4], std::lrint((5 * 320.0 * 65536) / -10 + 320 * 65536.0));  // negative z projected
  EXPECT_EQ(fixed[5], std::lrint(240 * 65536.0 - (5 * 320.0 * 65536) / -10));
  const float negzero[3] = {1, 1, -0.0f};
  projectpointsf(1, negzero, fixed.data());
  // Negative zero compares equal to zero and is skipped as well; the value seen here is still the
  // one from the call before.
  EXPECT_EQ(fixed[0], 352 * 65536);

  float f[2] = {-1, -1};
  projectpointf(points.data() + 9, f);
  // The float form keeps the half-pixel offset but does not round.
  EXPECT_FLOAT_EQ(f[0], -320.0f / 3 + 320.5f);
  EXPECT_EQ(projectyint(100, 1), 209715);  // 320 x 65536 / 100 = 209715.2
  EXPECT_FLOAT_EQ(projectscale(4), 80.0f);
  // projectx gives an offset from the centre, 2 x 320 / 4, without adding the centre itself.
  EXPECT_FLOAT_EQ(projectx(4, 2), 160.0f);
}

TEST_F(ViewTest, IntegerProjectionTruncates) {
  setviewdegrees(45, 0, 640, 480);  // 320, -320, centre 320, 240
  const struct {
    int32_t p[3];
    int32_t x, y;
  } cases[] = {
      {{1, 1, 3}, 426, 134},         // 106.67 -> 106; -106.67 -> -106
      {{-1, -1, 3}, 214, 346},
      {{0, 0, 1}, 320, 240},
      {{7, 0, 0}, INT32_MIN, INT32_MIN},
      {{7, 0, -5}, INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) {
    int32_t out[2];
    // The quotient is truncated toward zero before the centre is added, so -1 at z 3 gives 320 -
    // 106 = 214, where rounding down would give 213. With z at or below zero both outputs become
    // INT32_MIN, unlike projectpoints, which leaves them untouched.
    projectpointint(c.p, out);
    EXPECT_EQ(out[0], c.x) << c.p[0] << "," << c.p[1] << "," << c.p[2];
    EXPECT_EQ(out[1], c.y) << c.p[0] << "," << c.p[1] << "," << c.p[2];
  }
}

TEST_F(ViewTest, FovSetsTheEngineProjection) {
  setvieworigin(100, 50);
  setviewfov(static_cast<float>(M_PI / 4), 200, 100);
  // setviewfov also feeds the projection that transformpointsview uses: k is 100 / tan 45 degrees
  // and the centre is the origin plus half the size. The point lands at 200 + 1 x 100 / 10 and 100
  // - 2 x 100 / 10, with no half pixel added.
  EXPECT_FLOAT_EQ(viewprojection.k, 100.0f);
  EXPECT_EQ(viewprojection.centrex, 200.0f);
  EXPECT_EQ(viewprojection.centrey, 100.0f);
  const Vector in[1] = {{1, 2, 10}};
  const Matrix identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  Vector out[1];
  ScreenPoint screen[1];
  EXPECT_EQ(transformpointsview(1, in, identity, Vector{0, 0, 0}, out, screen), 0);
  EXPECT_FLOAT_EQ(screen[0].x, 210.0f);
  EXPECT_FLOAT_EQ(screen[0].y, 80.0f);
}

TEST_F(ViewTest, EngineServicesCarryTheViewCalls) {
  EngineServices s = displayengineservices();
  s.setviewdegrees(45, 0, 640, 480);
  s.setview(5, 6);
  // The service pointers act on the same global view as the direct calls.
  EXPECT_EQ(view.scalex, 320);
  EXPECT_EQ(view.centrex, 325);
  EXPECT_EQ(view.centrey, 246);
}

// ---- instances --------------------------------------------------------------------

class ViewInstanceTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // The memory manager comes up before the object state and goes down after it, because the
    // images and instances are blocks from it.
    ASSERT_GT(initmemman(700, 16 << 20, 0), 0);
    memdefaultflags = MEM_VMM;
    resetobjects();
  }
  void TearDown() override {
    resetobjects();
    restorememman();
    ViewTest::TearDown();
  }
  // Loads an image straight from memory as oriload would after reading it.
  OriHeader* fromimage(const std::vector<uint8_t>& image) {
    // An empty string from oricheck means the image was accepted. The bytes are then copied into a
    // block of their own, since orifixup works on them in place and the tests release the result
    // with freeblock.
    EXPECT_STREQ(oricheck(image.data(), static_cast<int32_t>(image.size())), "");
    auto* block = static_cast<uint8_t*>(allocblock("test.ori", static_cast<int32_t>(image.size()), MEM_VMM));
    std::memcpy(block, image.data(), image.size());
    auto* o = reinterpret_cast<OriHeader*>(block);
    orifixup(o);
    return o;
  }
};

TEST_F(ViewInstanceTest, TransformAndProject) {
  mkdata::OriModel m;
  m.points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  m.faces.push_back({{0, 1, 2}, {}, -1, 0, 0, 0});
  m.materials.push_back({"flat", "", 0xFFFFFF, false, {}});
  OriHeader* o = fromimage(mkdata::ori_image(m));
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x04 | 0x08);
  ASSERT_NE(inst, nullptr);
  setviewfov(static_cast<float>(M_PI / 4), 640, 480);
  const float campos[3] = {0, 0, -100};
  setcamerapos(campos);
  const float pos[3] = {5, 0, 0};
  orisetinstancepos(inst, pos);
  // A quarter turn about z: x goes to y.
  const float rot[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  orisetinstancematrix(inst, rot);
  instancetransform(inst);
  // Depth is the instance's own z less the camera's, 0 - (-100), and does not depend on its
  // points.
  EXPECT_EQ(inst->depth, 100);
  EXPECT_EQ(inst->viewpoints[3], 5.0f);   // point 1 (10, 0, 0) -> (0, 10, 0) + (5, 0, 100)
  EXPECT_EQ(inst->viewpoints[4], 10.0f);
  EXPECT_EQ(inst->viewpoints[5], 100.0f);
  EXPECT_EQ(inst->viewpoints[6], -5.0f);  // point 2 (0, 10, 0) -> (-10, 0, 0) + offset
  EXPECT_EQ(instanceproject(inst), 0);
  EXPECT_EQ(inst->screenpoints[2], 336);  // 16 + 320.5
  EXPECT_EQ(inst->screenpoints[3], 208);  // 240.5 - 32
  EXPECT_EQ(inst->fixedscreenpoints[2], 336 << 16);
  // Behind the camera.
  const float back[3] = {0, 0, 200};
  setcamerapos(back);
  instancetransform(inst);
  EXPECT_EQ(inst->depth, -200);
  // With the camera at z 200 the points lie at z -200, and the result 1 reports that points were
  // skipped, as in projectpoints.
  EXPECT_EQ(instanceproject(inst), 1);
  orifreeinstance(inst);
  freeblock(o);
}

TEST_F(ViewInstanceTest, SortsOnlyTheFirstThousandFaces) {
  mkdata::OriModel m;
  constexpr int32_t kFaces = 1500;
  // 7919 and 1500 share no factor, so i x 7919 mod 1500 takes each depth from 0 to 1499 once:
  // faces 0, 1 and 2 get 0, 419 and 838. With no equal depths, the sorted order has no ties.
  for (int32_t i = 0; i < kFaces; ++i) {
    // Depths spread over the faces in a scrambled order.
    const int32_t z = (i * 7919) % kFaces;
    const auto p = static_cast<int32_t>(m.points.size());
    m.points.push_back({0, 0, z});
    m.points.push_back({1, 0, z});
    m.points.push_back({0, 1, z});
    m.faces.push_back({{p, p + 1, p + 2}, {}, -1, 0, 0, 0});
  }
  m.materials.push_back({"flat", "", 0xFFFFFF, false, {}});
  OriHeader* o = fromimage(mkdata::ori_image(m));
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x08);
  ASSERT_NE(inst, nullptr);
  // The sort reads the transformed points, so the transform has to run first.
  instancetransform(inst);
  std::vector<int32_t> before(inst->facelist, inst->facelist + kFaces);
  orisortallfaces(inst);
  // Each face owns three consecutive points of three floats, so 3 * 3 * face + 2 is the z of its
  // first point.
  for (int32_t i = 1; i < 1000; ++i) {
    // Key: trunc(z1) + z2 = 2z, farthest first.
    EXPECT_GE(inst->viewpoints[3 * 3 * inst->facelist[i - 1] + 2], inst->viewpoints[3 * 3 * inst->facelist[i] + 2]);
  }
  // The farthest of the first thousand comes first, whatever lies beyond.
  float farthest = 0;
  for (int32_t i = 0; i < 1000; ++i) farthest = std::max(farthest, inst->viewpoints[3 * 3 * before[i] + 2]);
  EXPECT_EQ(inst->viewpoints[3 * 3 * inst->facelist[0] + 2], farthest);
  // Without this the check above would prove nothing about the limit. Depth 1499 belongs to face
  // 1321, since 1321 x 7919 leaves 1499 when divided by 1500.
  EXPECT_LT(farthest, 1499.0f);  // the overall farthest lies among the unsorted rest
  for (int32_t i = 1000; i < kFaces; ++i) EXPECT_EQ(inst->facelist[i], before[i]) << i;
  orifreeinstance(inst);
  freeblock(o);
}

}  // namespace
