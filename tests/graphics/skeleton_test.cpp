// Skeletons: posing by the root transform and angle triples, direction
// bones, binding an object's points to bones and skinning an instance with
// and without smoothing, over the generated two-bone arm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/files.h"
#include "cmn/maths.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "fixtures/temp_dir.h"
#include "object_fixture.h"
#include "graphics/object.h"
#include "graphics/skeleton.h"
#include "mkdata/ori_writer.h"
#include "mkdata/skel_writer.h"
#include "platform/files.h"

namespace {

using mkdata::OriModel;
using mkdata::SkelModel;

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class SkeletonTest : public gfxtest::ObjectFilesTest {
 protected:
  Skeleton* loadskel(const SkelModel& m) {
    testutil::write_bytes(dir.path() / "skel.4db", mkdata::skel_image(m));
    return loadskeleton("skel", MEM_VMM);
  }
  OriHeader* loadobject(const OriModel& m) {
    testutil::write_bytes(dir.path() / "body.ori", mkdata::ori_image(m));
    return oriload("body", MEM_VMM);
  }
  // Poses with the identity root at the origin, the rest points as root input.
  std::vector<float> pose(Skeleton* s, const std::vector<float>& angles, const float* root = kIdentity,
                          const float* position = nullptr) {
    static constexpr float kZero[3] = {};
    std::vector<float> posed(3 * static_cast<size_t>(s->points), -999.0f);
    std::vector<float> rootin(3 * static_cast<size_t>(s->points));
    for (int32_t i = 0; i < s->points; ++i) std::memcpy(&rootin[3 * i], s->currentpoints + 3 * i, 12);
    skelupdate(s, root, position ? position : kZero, skelrestpoint(s, 0), rootin.data(), angles.data(), posed.data());
    return posed;
  }
};

void expectpoint(const float* p, float x, float y, float z, const char* what) {
  EXPECT_NEAR(p[0], x, 1e-3) << what;
  EXPECT_NEAR(p[1], y, 1e-3) << what;
  EXPECT_NEAR(p[2], z, 1e-3) << what;
}

TEST_F(SkeletonTest, ArmLoadsBackAndBindsItsBones) {
  Skeleton* s = loadskel(mkdata::skel_two_bone_arm());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->points, 3);
  EXPECT_EQ(s->rootpoints, 1);
  EXPECT_EQ(s->bones, 2);
  EXPECT_EQ(skelposetriples(s), 3);
  EXPECT_EQ(skelbonebyname(s, "LOWER"), 1);
  EXPECT_EQ(skelfindbone(s, "wrist"), 2);
  // The children are offsets from their pivots in the rest array.
  expectpoint(skelrestpoint(s, 1), 100, 0, 0, "elbow offset");
  expectpoint(skelrestpoint(s, 2), 100, 0, 0, "wrist offset");
  expectpoint(s->currentpoints + 6, 200, 0, 0, "wrist at rest");
  freeskeleton(s);
}

TEST_F(SkeletonTest, NameLosesItsExtensionButNotItsDirectory) {
  const std::vector<uint8_t> image = mkdata::skel_image(mkdata::skel_two_bone_arm());
  testutil::write_bytes(dir.path() / "home.local" / "arm.4db", image);
  for (const char* name : {"home.local/arm", "home.local/arm.ori", "home.local/arm.x.y"}) {
    Skeleton* s = loadskeleton(name, MEM_VMM);
    EXPECT_NE(s, nullptr) << name;
    freeskeleton(s);
  }
}

// Angle triples in 1024 units a turn: (0, 0, 256) is a quarter turn about z
// (x onto y); the lower arm's matrix is its own triple times the root
// matrix, not chained through the upper arm.
TEST_F(SkeletonTest, TwoBonesPosedByAngleTriples) {
  Skeleton* s = loadskel(mkdata::skel_two_bone_arm());
  ASSERT_NE(s, nullptr);
  // One triple per rotation bone: the upper arm's first.
  std::vector<float> posed = pose(s, {0, 0, 256, 0, 0, 0});
  expectpoint(&posed[0], 0, 0, 0, "shoulder");
  expectpoint(&posed[3], 0, 100, 0, "elbow after a quarter turn");
  expectpoint(&posed[6], 100, 100, 0, "wrist straight from the elbow");

  posed = pose(s, {0, 0, 256, 0, 0, 256});
  expectpoint(&posed[3], 0, 100, 0, "elbow");
  expectpoint(&posed[6], 0, 200, 0, "wrist turned too");
  expectpoint(s->bonematrices + 9, 0, 1, 0, "lower matrix row 0");

  // A root turned a quarter about y (x onto -z) and moved: every point turns
  // with it, and the bones' matrices carry the root matrix.
  const float turn[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  const float at[3] = {10, 20, 30};
  posed = pose(s, {0, 0, 0, 0, 0, 0}, turn, at);
  expectpoint(&posed[0], 10, 20, 30, "shoulder moved");
  expectpoint(&posed[3], 10, 20, -70, "elbow");
  expectpoint(&posed[6], 10, 20, -170, "wrist");
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(s->bonematrices[k], turn[k], 1e-6) << k;
  freeskeleton(s);
}

// A skeleton of four root points and direction bones of kinds 2 to 5.
SkelModel directionskeleton() {
  SkelModel m;
  m.points = {"a", "b", "c", "d"};
  m.rest = {{0, 0, 0}, {0, 100, 0}, {-50, 100, 0}, {50, 100, 0}};
  m.rootpoints = 4;
  m.bones = {{"two", 2, 0, 0, 0, {0, 1, 2, 3, 0, 1}},
             {"three", 3, 0, 0, 0, {0, 1, 2, 3, 0, 1}},
             {"four", 4, 0, 0, 0, {0, 1, 2, 3, 2, 3}},
             {"five", 5, 0, 0, 0, {0, 1, 0, 3, 2, 3}}};
  return m;
}

TEST_F(SkeletonTest, DirectionBonesFromPosedPoints) {
  Skeleton* s = loadskel(directionskeleton());
  ASSERT_NE(s, nullptr);
  std::vector<float> posed = pose(s, {});
  // No point moves: the root points are all there is.
  expectpoint(&posed[9], 50, 100, 0, "d");
  const float* two = s->bonematrices;
  const float* three = s->bonematrices + 9;
  // Kinds 2 and 3 with the same references give one matrix, bit for bit.
  EXPECT_EQ(std::memcmp(two, three, 36), 0);
  // Row 0 along a -> b (up), row 1 = row 0 x (d - c) normalised, row 2 = row 0 x row 1.
  // (0,1,0) x (1,0,0) = (0,0,-1); (0,1,0) x (0,0,-1) = (-1,0,0).
  const float tolerance = 0.02f;  // the engine's one-step reciprocal square root
  const float want2[9] = {0, 1, 0, 0, 0, -1, -1, 0, 0};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(two[k], want2[k], tolerance) << k;
  // Kind 4: row 0 = normalise((d - c) x (b - a)) = (0, 0, 1); v = b - a;
  // row 1 = (0,0,1) x (0,1,0) = (-1, 0, 0); row 2 = (0,0,1) x (-1,0,0) = (0,-1,0).
  const float want4[9] = {0, 0, 1, -1, 0, 0, 0, -1, 0};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(s->bonematrices[18 + k], want4[k], tolerance) << k;
  // Kind 5: v = (d - a) x (d - c) = (50,100,0) x (100,0,0) = (0, 0, -10000);
  // row 1 = (0,1,0) x (0,0,-1) = (-1, 0, 0); row 2 = (0,1,0) x (-1,0,0) = (0, 0, 1).
  const float want5[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(s->bonematrices[27 + k], want5[k], tolerance) << k;
  // The writer's rest matrices are the frames posing builds at rest.
  for (int32_t b = 0; b < 4; ++b) {
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(skelrestmatrix(s, b)[k], s->bonematrices[9 * b + k], tolerance) << b;
  }
  freeskeleton(s);
}

// Points bound to a direction bone are kept in its rest frame: the rest pose
// gives them back, and turning the whole skeleton turns them with it.
TEST_F(SkeletonTest, DirectionBoneCarriesItsPoints) {
  Skeleton* s = loadskel(directionskeleton());
  ASSERT_NE(s, nullptr);
  OriModel m;
  m.points = {{10, 50, 5}, {-20, 80, -30}};
  m.bindings = {{"TWO", 2, 2, 0}};
  OriHeader* o = loadobject(m);
  ASSERT_NE(o, nullptr);
  skelfrominstancea(o, s);
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x08);
  ASSERT_NE(inst, nullptr);
  // The engine normalises with a one-step reciprocal square root: a point
  // 100 units out lands within about a unit.
  const float tolerance = 1.5f;
  std::vector<float> posed = pose(s, {});
  skelapply(inst, s, posed.data(), 0);
  EXPECT_NEAR(inst->viewpoints[0], 10, tolerance);
  EXPECT_NEAR(inst->viewpoints[1], 50, tolerance);
  EXPECT_NEAR(inst->viewpoints[2], 5, tolerance);
  EXPECT_NEAR(inst->viewpoints[3], -20, tolerance);
  EXPECT_NEAR(inst->viewpoints[5], -30, tolerance);
  // A quarter turn about y: (x, y, z) -> (z, y, -x).
  const float turn[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  posed = pose(s, {}, turn);
  skelapply(inst, s, posed.data(), 0);
  EXPECT_NEAR(inst->viewpoints[0], 5, tolerance);
  EXPECT_NEAR(inst->viewpoints[1], 50, tolerance);
  EXPECT_NEAR(inst->viewpoints[2], -10, tolerance);
  EXPECT_NEAR(inst->viewpoints[3], -30, tolerance);
  EXPECT_NEAR(inst->viewpoints[5], 20, tolerance);
  orifreeinstance(inst);
  oripurge(o);
  freeskeleton(s);
}

TEST_F(SkeletonTest, SkeletonWithoutBonesPosesItsRootOnly) {
  SkelModel m;
  m.points = {"a", "b"};
  m.rest = {{1, 2, 3}, {4, 5, 6}};
  m.rootpoints = 2;
  Skeleton* s = loadskel(m);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bonematrices, nullptr);
  EXPECT_EQ(s->currentpoints, nullptr);
  const float rootin[6] = {1, 2, 3, 4, 5, 6};
  const float at[3] = {100, 0, 0};
  float posed[6] = {};
  skelupdate(s, kIdentity, at, skelrestpoint(s, 0), rootin, nullptr, posed);
  EXPECT_EQ(posed[0], 101.0f);
  EXPECT_EQ(posed[5], 6.0f);

  // An object bound to it keeps every point: no bone binds.
  OriHeader* o = loadobject(mkdata::ori_two_bone_arm());
  ASSERT_NE(o, nullptr);
  const float before = origetpoint(o, 3)[1];
  EXPECT_EQ(skelfrominstancea(o, s), 1);
  EXPECT_EQ(origetpoint(o, 3)[1], before);
  EXPECT_EQ(origetbinding(o, 0)->matrix, -1);
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x08);
  ASSERT_NE(inst, nullptr);
  std::fill(inst->viewpoints, inst->viewpoints + 3 * inst->pointcount, 7.0f);
  skelapply(inst, s, posed, 1);
  EXPECT_EQ(inst->viewpoints[0], 7.0f);
  orifreeinstance(inst);
  oripurge(o);
  freeskeleton(s);
}

class SkinTest : public SkeletonTest {
 protected:
  void SetUp() override {
    SkeletonTest::SetUp();
    skel = loadskel(mkdata::skel_two_bone_arm());
    ASSERT_NE(skel, nullptr);
    model = mkdata::ori_two_bone_arm();
    object = loadobject(model);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(skelfrominstancea(object, skel), 1);
    inst = orinewinstance(object, MEM_VMM, 0x08);
    ASSERT_NE(inst, nullptr);
  }
  void TearDown() override {
    orifreeinstance(inst);
    oripurge(object);
    freeskeleton(skel);
    SkeletonTest::TearDown();
  }
  const float* view(int32_t point) const { return inst->viewpoints + 3 * point; }
  float modelpoint(int32_t point, int32_t c) const { return static_cast<float>(model.points[point][c]); }

  Skeleton* skel = nullptr;
  OriModel model;
  OriHeader* object = nullptr;
  OriInstance* inst = nullptr;
};

TEST_F(SkinTest, BindingStoresPivotAndMatrixOffsetsAndMakesPointsRelative) {
  const OriBoneBinding* lower = origetbinding(object, 1);
  EXPECT_EQ(lower->pivot, 12);   // the elbow
  EXPECT_EQ(lower->matrix, 36);  // bone 1
  // Lower box corner 0 was (100, -8, -8); relative to the elbow (100, 0, 0).
  expectpoint(origetpoint(object, 8), 0, -8, -8, "lower corner 0");
}

TEST_F(SkinTest, RestPosePutsEveryPointBack) {
  const std::vector<float> posed = pose(skel, {0, 0, 0, 0, 0, 0});
  skelapply(inst, skel, posed.data(), 0);
  for (int32_t i = 0; i < 16; ++i) {
    expectpoint(view(i), modelpoint(i, 0), modelpoint(i, 1), modelpoint(i, 2), "rest");
  }
}

TEST_F(SkinTest, PosedPointsFollowTheirBones) {
  // Upper arm a quarter turn about z: (x, y, z) relative to the shoulder
  // becomes (-y, x, z).
  const std::vector<float> posed = pose(skel, {0, 0, 256, 0, 0, 0});
  skelapply(inst, skel, posed.data(), 0);
  // Upper corner 7 (100, 10, 10) -> (-10, 100, 10).
  expectpoint(view(7), -10, 100, 10, "upper corner 7");
  // Lower corner 15 (200, 8, 8) -> elbow (0, 100, 0) + (100, 8, 8).
  expectpoint(view(15), 100, 108, 8, "lower corner 7");
}

TEST_F(SkinTest, SmoothingBlendsThePairsOnlyWhenAsked) {
  const std::vector<float> posed = pose(skel, {0, 0, 256, 0, 0, 0});
  std::fill(inst->viewpoints, inst->viewpoints + 3 * inst->pointcount, -1.0f);
  skelapply(inst, skel, posed.data(), 0);
  // Off: no pair is blended; upper corner 1 (100, -10, -10) -> (10, 100, -10).
  expectpoint(view(1), 10, 100, -10, "unblended");

  skelapply(inst, skel, posed.data(), 1);
  // On, level 0: p[a] = 8/9 p[a] + 1/9 p[b]; b is the lower corner 0, at
  // (0, -8, -8) from the elbow, posed at (0, 92, -8).
  const float a[3] = {10, 100, -10}, b[3] = {0, 92, -8};
  for (int c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(view(1)[c], a[c] * (8.0f / 9.0f) + b[c] * (1.0f / 9.0f)) << c;
  }
  expectpoint(view(8), 0, 92, -8, "the pair's second point is left");
}

TEST_F(SkinTest, PlainCountMovesOnlyItsPoints) {
  // A binding of 2 plain and 8 smoothed points.
  OriModel m = mkdata::ori_two_bone_arm();
  m.bindings[0].plain = 2;
  OriHeader* o = loadobject(m);
  ASSERT_NE(o, nullptr);
  skelfrominstancea(o, skel);
  OriInstance* i = orinewinstance(o, MEM_VMM, 0x08);
  ASSERT_NE(i, nullptr);
  std::fill(i->viewpoints, i->viewpoints + 3 * i->pointcount, -1.0f);
  const std::vector<float> posed = pose(skel, {0, 0, 0, 0, 0, 0});
  skelapply(i, skel, posed.data(), 0);
  EXPECT_NE(i->viewpoints[3 * 1], -1.0f);
  EXPECT_EQ(i->viewpoints[3 * 2], -1.0f);
  orifreeinstance(i);
  oripurge(o);
}

TEST_F(SkeletonTest, BindingToAMissingBoneIsSkipped) {
  Skeleton* s = loadskel(mkdata::skel_two_bone_arm());
  ASSERT_NE(s, nullptr);
  OriModel m = mkdata::ori_two_bone_arm();
  m.bindings[0].bone = "tail";
  OriHeader* o = loadobject(m);
  ASSERT_NE(o, nullptr);
  skelfrominstancea(o, s);
  EXPECT_EQ(origetbinding(o, 0)->pivot, -1);
  EXPECT_EQ(origetbinding(o, 0)->matrix, -1);
  expectpoint(origetpoint(o, 7), 100, 10, 10, "unbound points stay as loaded");
  EXPECT_EQ(origetbinding(o, 1)->matrix, 36);
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x08);
  ASSERT_NE(inst, nullptr);
  std::fill(inst->viewpoints, inst->viewpoints + 3 * inst->pointcount, -1.0f);
  const std::vector<float> posed = pose(s, {0, 0, 0, 0, 0, 0});
  skelapply(inst, s, posed.data(), 0);
  EXPECT_EQ(inst->viewpoints[3 * 7], -1.0f);
  expectpoint(inst->viewpoints + 3 * 15, 200, 8, 8, "the bound bone still moves its points");
  orifreeinstance(inst);
  oripurge(o);
  freeskeleton(s);
}

// Binding offsets as the file stored them, never bound: skelapply checks
// them against the skeleton before use.
TEST_F(SkeletonTest, UnboundOffsetsFromTheFileAreNotFollowed) {
  Skeleton* s = loadskel(mkdata::skel_two_bone_arm());
  ASSERT_NE(s, nullptr);
  OriHeader* o = loadobject(mkdata::ori_two_bone_arm());
  ASSERT_NE(o, nullptr);
  origetbinding(o, 0)->pivot = 1 << 20;
  origetbinding(o, 0)->matrix = 36;
  origetbinding(o, 1)->pivot = 0;
  origetbinding(o, 1)->matrix = 72;  // bone 2 of 2
  OriInstance* inst = orinewinstance(o, MEM_VMM, 0x08);
  ASSERT_NE(inst, nullptr);
  std::fill(inst->viewpoints, inst->viewpoints + 3 * inst->pointcount, -1.0f);
  const std::vector<float> posed = pose(s, {0, 0, 0, 0, 0, 0});
  skelapply(inst, s, posed.data(), 1);
  EXPECT_EQ(inst->viewpoints[0], -1.0f);
  EXPECT_EQ(inst->viewpoints[3 * 8], -1.0f);
  orifreeinstance(inst);
  oripurge(o);
  freeskeleton(s);
}

TEST_F(SkeletonTest, MatrixAddressMayPointElsewhere) {
  Skeleton* s = loadskel(mkdata::skel_two_bone_arm());
  ASSERT_NE(s, nullptr);
  std::vector<float> own(9 * 2 + 3 * 3, 0.0f);
  s->bonematrices = own.data();
  std::vector<float> posed(9);
  const float rootin[9] = {0, 0, 0, 100, 0, 0, 200, 0, 0};
  const float zero[3] = {};
  const float angles[6] = {0, 0, 0, 0, 0, 256};
  skelupdate(s, kIdentity, zero, skelrestpoint(s, 0), rootin, angles, posed.data());
  EXPECT_NEAR(own[9 + 1], 1.0f, 1e-6);  // the lower bone's matrix landed in our area
  freeskeleton(s);                       // frees the skeleton's own block, not ours
  EXPECT_EQ(findblockbyname("SKELMTRX", MEM_VMM), nullptr);
}

// The fix-up rewrites the rest points in place, so an image whose rest
// points lie over its header or another table would rewrite them.
TEST_F(SkeletonTest, RestPointsOverAnotherTableAreRefused) {
  const std::vector<uint8_t> good = mkdata::skel_image(mkdata::skel_two_bone_arm());
  int32_t bones, mirror;
  std::memcpy(&bones, good.data() + 32, 4);
  std::memcpy(&mirror, good.data() + 36, 4);
  for (int32_t at : {12, bones, bones + 48, mirror - 4}) {
    std::vector<uint8_t> image = good;
    std::memcpy(image.data() + 24, &at, 4);
    EXPECT_STREQ(skelcheck(image.data(), static_cast<int32_t>(image.size())), "rest points overlap another table")
        << at;
  }
}

struct PlacementCase {
  const char* name;
  void (*apply)(SkelModel& m);
};

const PlacementCase kUnplaced[] = {
    {"PivotOfALaterBone", [](SkelModel& m) { std::swap(m.bones[0], m.bones[1]); }},
    {"PivotBeyondTheRoot", [](SkelModel& m) { m.rootpoints = 0; }},
    {"DirectionBonePivotUnplaced",
     [](SkelModel& m) { m.bones.push_back({"dir", 2, 2, 0, 0, {0, 1, 0, 1, 0, 1}}); m.bones[1].children = 0; }},
};

class UnplacedPivot : public SkeletonTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(UnplacedPivot, IsRefused) {
  SkelModel m = mkdata::skel_two_bone_arm();
  GetParam().apply(m);
  const std::vector<uint8_t> image = mkdata::skel_image(m);
  EXPECT_STRNE(skelcheck(image.data(), static_cast<int32_t>(image.size())), "");
  EXPECT_EQ(loadskel(m), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnplacedPivot, ::testing::ValuesIn(kUnplaced),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
