/*
 * Builds skeleton files in memory from a small description, packs them into an archive and loads
 * them through the real loader. The description can be altered before the file is built and the
 * bytes afterwards, which yields both valid skeletons and ones damaged in a single place. For a
 * valid file the tests check the counts, the name lookups and the rest pose the loader rewrites.
 * For a damaged one they check that the loader refuses it and leaves no memory block behind. A
 * loaded skeleton belongs to the test, which must free it.
 */
#include "graphics/skeleton.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bank_fixture.h"

namespace {

using animfx::put32;

// One bone in terms of point indices; build turns them into byte offsets. Kind 1 is a rotation
// bone, the kind that adds a triple to the pose and whose children are made relative to the pivot.
struct BoneSpec {
  std::string name;
  uint8_t kind;
  int32_t pivot;      // point index
  int32_t firstchild; // point index
  uint8_t children;
  std::array<int32_t, 6> refs;  // point indices
};

// The defaults describe a valid skeleton, so a test changes only the field it is about. Points and
// rest positions belong together by index, and two names differ only in case to exercise the
// lookups.
struct SkelSpec {
  std::vector<std::string> points = {"root", "hip", "knee", "Knee", "ankle"};
  std::vector<std::array<float, 3>> rest = {{0, 0, 0}, {0, 100, 0}, {10, 50, 5}, {-10, 50, 5}, {10, 10, 0}};
  int32_t rootpoints = 2;
  std::vector<BoneSpec> bones = {
      {"thigh", 1, 1, 2, 2, {0, 0, 0, 0, 0, 0}},
      {"Shin", 2, 0, 0, 0, {2, 4, 0, 1, 2, 4}},
  };
  std::vector<int32_t> mirror = {0, 1, 2};  // three triples: two root points, one rotation bone
  int32_t posevalues = -1;                  // -1: 3 x (root points + rotation bones)
};

// Writes a 52-byte header and then the sections one after another. Each section's offset goes into
// the header just before its data is appended, while out.size() is still its start, so the order
// of these pairs matters.
std::vector<uint8_t> build(const SkelSpec& s) {
  std::vector<uint8_t> out(52, 0);
  const int32_t n = static_cast<int32_t>(s.points.size());
  int32_t rotation = 0;
  for (const BoneSpec& b : s.bones) rotation += b.kind == 1;
  put32(out, 4, static_cast<uint32_t>(n));
  // Three values for each triple: with two root points and one rotation bone, 3 x (2 + 1) = 9. A
  // test can force another number to make the file contradict itself.
  put32(out, 8, static_cast<uint32_t>(s.posevalues >= 0 ? s.posevalues : 3 * (s.rootpoints + rotation)));
  put32(out, 12, static_cast<uint32_t>(s.rootpoints));
  put32(out, 16, static_cast<uint32_t>(s.bones.size()));
  auto name8 = [&](const std::string& name) {
    char buf[8] = {};
    // Names fill exactly eight bytes, padded with zeros and cut if longer, so an eight-letter name
    // has no terminator.
    std::memcpy(buf, name.data(), std::min<size_t>(8, name.size()));
    out.insert(out.end(), buf, buf + 8);
  };
  auto word = [&](int32_t v) {
    const size_t at = out.size();
    out.resize(at + 4);
    put32(out, at, static_cast<uint32_t>(v));
  };
  put32(out, 20, static_cast<uint32_t>(out.size()));
  for (const std::string& p : s.points) name8(p);
  put32(out, 24, static_cast<uint32_t>(out.size()));
  for (const auto& r : s.rest) {
    for (float f : r) animfx::appendf(out, f);
  }
  put32(out, 28, static_cast<uint32_t>(out.size()));
  for (const BoneSpec& b : s.bones) name8(b.name);
  put32(out, 32, static_cast<uint32_t>(out.size()));
  // Each record is 48 bytes: five words, four single bytes and six words. The damage case for the
  // bones relies on this size.
  for (const BoneSpec& b : s.bones) {
    // A point is three floats, so point index i lies at byte 12 x i of the point array.
    word(12 * b.pivot);
    word(12 * b.firstchild);
    word(0);
    word(0);
    word(0);
    out.push_back(b.kind);
    out.push_back(0);
    out.push_back(b.children);
    out.push_back(0);
    for (int32_t r : b.refs) word(12 * r);
  }
  put32(out, 36, static_cast<uint32_t>(out.size()));
  for (int32_t m : s.mirror) word(m);
  put32(out, 40, static_cast<uint32_t>(out.size()));
  for (size_t i = 0; i < 9 * s.bones.size(); ++i) animfx::appendf(out, 0.0f);
  return out;
}

class SkeletonLoad : public animfx::GameDir {
 protected:
  // The archive holds player.4db although player.ori is asked for, so the loader has to find the
  // file under the other extension. The big file is unset again whether or not the load worked.
  // Returns null for a refused file.
  Skeleton* load(const std::vector<uint8_t>& file) {
    writearchive("PLYRCOMN.VIV", {{"player.4db", file}});
    setbigfile("PLYRCOMN.VIV");
    Skeleton* s = loadskeleton("player.ori", MEM_VMM);
    setbigfile(nullptr);
    return s;
  }
};

TEST_F(SkeletonLoad, CountsNamesAndMirrorPartners) {
  SkelSpec spec;
  // Swaps the two root triples and leaves the bone as its own partner, so a loader that ignored
  // the table would fail here.
  spec.mirror = {1, 0, 2};
  Skeleton* s = load(build(spec));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->points, 5);
  EXPECT_EQ(s->rootpoints, 2);
  EXPECT_EQ(s->bones, 2);
  EXPECT_EQ(s->posevalues, 9);
  EXPECT_EQ(skelposetriples(s), 3);
  EXPECT_EQ(skelmirror(s, 0), 1);
  EXPECT_EQ(skelmirror(s, 1), 0);
  EXPECT_EQ(skelmirror(s, 2), 2);
  freeskeleton(s);
  EXPECT_EQ(findblockbyname("SKELMTRX", MEM_VMM), nullptr);
  EXPECT_EQ(findblockbyname("player.4db", MEM_VMM), nullptr);
}

TEST_F(SkeletonLoad, FindBoneCountsCaseAndBoneByNameDoesNot) {
  Skeleton* s = load(build(SkelSpec{}));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(skelfindbone(s, "knee"), 2);
  EXPECT_EQ(skelfindbone(s, "Knee"), 3);
  EXPECT_EQ(skelfindbone(s, "KNEE"), -1);
  EXPECT_EQ(skelfindbone(s, "kne"), -1);
  EXPECT_EQ(skelfindbone(s, "ankle"), 4);
  EXPECT_EQ(skelbonebyname(s, "SHIN"), 1);
  EXPECT_EQ(skelbonebyname(s, "thigh"), 0);
  EXPECT_EQ(skelbonebyname(s, "calf"), -1);
  // The bytes after the last bone name (the first bone's pivot offset, 12)
  // are no name.
  EXPECT_EQ(skelbonebyname(s, "\x0c"), -1);
  freeskeleton(s);
}

TEST_F(SkeletonLoad, RotationBoneChildrenBecomeOffsetsFromThePivot) {
  Skeleton* s = load(build(SkelSpec{}));
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->bonematrices, nullptr);
  // One block holds both arrays: the points start right after two matrices of nine floats each.
  EXPECT_EQ(s->currentpoints, s->bonematrices + 9 * 2);
  // The current points keep the absolute rest pose.
  EXPECT_EQ(s->currentpoints[3 * 2 + 0], 10.0f);
  EXPECT_EQ(s->currentpoints[3 * 2 + 1], 50.0f);
  // The rest array holds the children relative to the hip (0, 100, 0).
  EXPECT_EQ(skelrestpoint(s, 2)[1], -50.0f);
  EXPECT_EQ(skelrestpoint(s, 3)[0], -10.0f);
  EXPECT_EQ(skelrestpoint(s, 3)[1], -50.0f);
  // Points of no rotation bone stay as they were.
  EXPECT_EQ(skelrestpoint(s, 4)[1], 10.0f);
  EXPECT_EQ(skelrestpoint(s, 1)[1], 100.0f);
  freeskeleton(s);
}

TEST_F(SkeletonLoad, WithoutBonesThereIsNoMatrixBlock) {
  Skeleton* s = load(animfx::buildskeleton({"a", "b"}));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bones, 0);
  EXPECT_EQ(s->bonematrices, nullptr);
  EXPECT_EQ(s->currentpoints, nullptr);
  EXPECT_EQ(findblockbyname("SKELMTRX", MEM_VMM), nullptr);
  freeskeleton(s);
}

// An entry fills one of the two functions and leaves the other empty: spec edits the description
// before the file is built, bytes edits the finished file.
struct SkelDamage {
  const char* name;
  std::function<void(SkelSpec&)> spec;
  std::function<void(std::vector<uint8_t>&)> bytes;
};

// The values are chosen just past a limit. Four children from point 2 would need point 5 where the
// last is 4, mirror partner 3 is one past three triples, and 12 pose values stand against the 9
// the bones call for.
const SkelDamage kSkelDamages[] = {
    {"Truncated", nullptr, [](auto& b) { b.resize(40); }},
    {"NoPoints", nullptr, [](auto& b) { put32(b, 4, 0); }},
    {"NegativeBones", nullptr, [](auto& b) { put32(b, 16, 0xFFFFFFFFu); }},
    {"MoreRootPointsThanPoints", [](auto& s) { s.rootpoints = 6; }, nullptr},
    {"NamesOutsideTheFile", nullptr, [](auto& b) { put32(b, 20, static_cast<uint32_t>(b.size() - 8)); }},
    {"RestPointsOutsideTheFile", nullptr, [](auto& b) { put32(b, 24, static_cast<uint32_t>(b.size())); }},
    {"BonesOutsideTheFile", nullptr, [](auto& b) { put32(b, 32, static_cast<uint32_t>(b.size() - 48)); }},
    {"MirrorOutsideTheFile", nullptr, [](auto& b) { put32(b, 36, 0xFFFFFFF0u); }},
    {"MirrorPartnerOutOfRange", [](auto& s) { s.mirror = {0, 3, 2}; }, nullptr},
    {"NegativeMirrorPartner", [](auto& s) { s.mirror = {0, -1, 2}; }, nullptr},
    {"PivotOutOfRange", [](auto& s) { s.bones[0].pivot = 5; }, nullptr},
    {"ChildrenPastTheLastPoint", [](auto& s) { s.bones[0].children = 4; }, nullptr},
    {"DirectionReferenceOutOfRange", [](auto& s) { s.bones[1].refs[5] = 9; }, nullptr},
    {"UnknownBoneKind", [](auto& s) { s.bones[1].kind = 6; }, nullptr},
    {"PoseValuesDisagree", [](auto& s) { s.posevalues = 12; }, nullptr},
};

class DamagedSkeleton : public SkeletonLoad, public ::testing::WithParamInterface<SkelDamage> {};

TEST_P(DamagedSkeleton, IsRefusedWithNothingLeft) {
  SkelSpec spec;
  if (GetParam().spec) GetParam().spec(spec);
  std::vector<uint8_t> file = build(spec);
  if (GetParam().bytes) GetParam().bytes(file);
  // The check gives a message for a bad file and an empty string for a good one. It is called
  // directly as well as through the loader, so a failure shows which of the two let the file pass.
  EXPECT_STRNE(skelcheck(file.data(), static_cast<int32_t>(file.size())), "");
  EXPECT_EQ(load(file), nullptr);
  EXPECT_EQ(findblockbyname("player.4db", MEM_VMM), nullptr);
  EXPECT_EQ(findblockbyname("SKELMTRX", MEM_VMM), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSkeleton, ::testing::ValuesIn(kSkelDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards the damage cases: if the undamaged file were refused too, they would pass without showing
// anything.
TEST(SkeletonCheck, TheGoodSkeletonPasses) {
  const std::vector<uint8_t> file = build(SkelSpec{});
  EXPECT_STREQ(skelcheck(file.data(), static_cast<int32_t>(file.size())), "");
}

}  // namespace
