// The object writer's mesh kit: closed solids whose faces pass the drawing
// paths' back-face test exactly when they face the camera, and shapes that
// load back through oriload with their points where the kit put them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cmn/memory.h"
#include "graphics/object.h"
#include "graphics/view.h"
#include "mkdata/ori_writer.h"

namespace {

using mkdata::MeshRange;
using mkdata::OriModel;

struct Shape {
  const char* name;
  OriModel (*make)();
  std::array<double, 3> centre;  // a point inside the solid
  int32_t points, faces;
};

void PrintTo(const Shape& c, std::ostream* os) { *os << c.name; }

const Shape kShapes[] = {
    {"Box",
     [] {
       OriModel m;
       mkdata::addbox(m, {10, 20, 30}, {40, 50, 60}, 0);
       return m;
     },
     {10, 20, 30}, 8, 6},
    {"Cylinder",
     [] {
       OriModel m;
       mkdata::addcylinder(m, {0, -50, 0}, 80, 100, 8, 0);
       return m;
     },
     {0, 0, 0}, 18, 24},
    {"Lathe",
     [] {
       OriModel m;
       // A spinning top: point, bulge, neck, flat top.
       mkdata::addlathe(m, {0, -60, 0}, {{0, 0}, {70, 40}, {30, 90}, {30, 120}, {0, 120}}, 6, 0);
       return m;
     },
     {0, 0, 0}, 20, 24},
    {"Extrusion",
     [] {
       OriModel m;
       mkdata::addextrusion(m, {{-50, -40}, {60, -40}, {80, 30}, {0, 70}, {-70, 20}}, -30, 45, 0);
       return m;
     },
     {0, 0, 10}, 10, 11},
};

class MeshKit : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    ASSERT_GT(initmemman(700, 16 << 20, 0), 0);
    memdefaultflags = MEM_VMM;
    resetobjects();
    resetview();
    setviewfov(0.7f, 640, 480);
  }
  void TearDown() override {
    resetobjects();
    resetview();
    restorememman();
  }
  OriHeader* fromimage(const std::vector<uint8_t>& image) {
    EXPECT_STREQ(oricheck(image.data(), static_cast<int32_t>(image.size())), "");
    auto* block = static_cast<uint8_t*>(allocblock("mesh.ori", static_cast<int32_t>(image.size()), MEM_VMM));
    std::memcpy(block, image.data(), image.size());
    auto* o = reinterpret_cast<OriHeader*>(block);
    orifixup(o);
    return o;
  }
};

// Every edge is walked once each way: the surface is closed and every face
// is wound the same way as its neighbours.
TEST_P(MeshKit, SolidIsClosedAndConsistentlyWound) {
  const OriModel m = GetParam().make();
  EXPECT_EQ(static_cast<int32_t>(m.points.size()), GetParam().points);
  EXPECT_EQ(static_cast<int32_t>(m.faces.size()), GetParam().faces);
  std::map<std::pair<int32_t, int32_t>, int> edges;
  for (const auto& f : m.faces) {
    ASSERT_GE(f.vertices.size(), 3u);
    ASSERT_LE(f.vertices.size(), 4u);
    for (size_t i = 0; i < f.vertices.size(); ++i) {
      ++edges[{f.vertices[i], f.vertices[(i + 1) % f.vertices.size()]}];
    }
  }
  for (const auto& [edge, count] : edges) {
    EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
    EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
  }
}

// Seen from a camera off to one side, a face passes the back-face test of
// the drawing paths (cross product of its first three screen points not
// negative) exactly when its outward side faces the camera.
TEST_P(MeshKit, FacesTowardTheCameraPassTheBackFaceTest) {
  OriModel m = GetParam().make();
  m.materials.push_back({"kit", "", 0xFFFFFF, false, {}});
  OriHeader* o = fromimage(mkdata::ori_image(m));
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x08);
  ASSERT_NE(inst, nullptr);
  for (const std::array<float, 3> camera : {std::array<float, 3>{150, 220, -900}, {-300, -100, -700}}) {
    setcamerapos(camera.data());
    instancetransform(inst);
    ASSERT_EQ(instanceproject(inst), 0);
    int visible = 0;
    for (int32_t f = 0; f < o->facecount; ++f) {
      const int32_t* v = orifacevertices(o, origetface(o, f));
      const int32_t n = facevertexcount(origetface(o, f)->flags);
      // Outward normal (Newell), turned away from the inside point.
      std::array<double, 3> normal{}, mid{};
      for (int32_t i = 0; i < n; ++i) {
        const float* a = origetpoint(o, v[i]);
        const float* b = origetpoint(o, v[(i + 1) % n]);
        normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
        normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
        for (int c = 0; c < 3; ++c) mid[c] += a[c] / n;
      }
      double out = 0, towards = 0;
      for (int c = 0; c < 3; ++c) out += normal[c] * (mid[c] - GetParam().centre[c]);
      if (out < 0) {
        for (double& c : normal) c = -c;
      }
      for (int c = 0; c < 3; ++c) towards += normal[c] * (camera[c] - mid[c]);
      const int32_t* s0 = inst->screenpoints + 2 * v[0];
      const int32_t* s1 = inst->screenpoints + 2 * v[1];
      const int32_t* s2 = inst->screenpoints + 2 * v[2];
      const int64_t cross =
          int64_t{s2[1] - s1[1]} * (s0[0] - s1[0]) - int64_t{s2[0] - s1[0]} * (s0[1] - s1[1]);
      const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
      if (std::abs(towards) < 0.05 * length * 100) continue;  // nearly edge-on: rounding decides
      EXPECT_EQ(towards > 0, cross > 0) << "face " << f << " cross " << cross;
      visible += towards > 0;
    }
    EXPECT_GT(visible, 0);
    EXPECT_LT(visible, o->facecount);
  }
  orifreeinstance(inst);
  freeblock(o);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MeshKit, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshKitRanges, CallsReportWhereTheirPointsAndFacesWent) {
  OriModel m;
  const MeshRange a = mkdata::addbox(m, {0, 0, 0}, {1, 1, 1}, 0);
  const MeshRange b = mkdata::addgrid(m, {-100, 0, -50}, 3, 2, 25, 1);
  EXPECT_EQ(a.firstpoint, 0);
  EXPECT_EQ(a.pointcount, 8);
  EXPECT_EQ(a.facecount, 6);
  EXPECT_EQ(b.firstpoint, 8);
  EXPECT_EQ(b.pointcount, 12);
  EXPECT_EQ(b.firstface, 6);
  EXPECT_EQ(b.facecount, 6);
  EXPECT_EQ(m.points[8 + 11], (std::array<int32_t, 3>{-25, 0, 0}));
  for (int32_t f = b.firstface; f < b.firstface + b.facecount; ++f) EXPECT_EQ(m.faces[f].material, 1);
  // The box's corner bits: 0 at -x -y -z, 7 at +x +y +z.
  EXPECT_EQ(m.points[0], (std::array<int32_t, 3>{-1, -1, -1}));
  EXPECT_EQ(m.points[7], (std::array<int32_t, 3>{1, 1, 1}));
}

}  // namespace
