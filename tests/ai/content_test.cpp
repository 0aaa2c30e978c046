// The generated animation set, loaded through the game's own loader: it
// loads whole, and its animations do what the code that plays them expects
// (one table of cases per family).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_paths.h"
#include "ai/animload.h"
#include "bank_fixture.h"
#include "cmn/maths.h"
#include "fixtures/shared_data.h"
#include "graphics/skeleton.h"

namespace {

namespace fs = std::filesystem;

// The data set of zebor-mkdata, written once per build tree and shared.
const fs::path& dataset() { return testutil::full_data_set(); }

// Axes follow the rest pose: y up, +z straight ahead, +x to the player's right.
struct P3 {
  float x, y, z;
};

// Each test loads its own skeleton and banks in SetUp and frees them in TearDown, while the
// generated files on disk are shared by the whole run. A test that needs no banks, like the
// determinism test at the end, does without this fixture.
class Content : public animfx::GameDir {
 protected:
  void SetUp() override {
    animfx::GameDir::SetUp();
    // This has to come before the archives are named, because both are given by bare file name and
    // lie in this directory.
    ASSERT_TRUE(plat::files_set_default_root((dataset() / "cd" / "GAMEDATA").string()));
    // The skeleton is read out of this archive. The selection is cleared again before the asserts
    // below, so a failed load does not leave the archive selected.
    setbigfile("PLYRCOMN.VIV");
    skeleton = loadskeleton("player", MEM_VMM);
    setbigfile(nullptr);
    ASSERT_NE(skeleton, nullptr);
    // The banks are loaded against the skeleton, so it must exist by now. ASSERT stops the test
    // here, since no test body can do anything useful without the banks.
    ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
  }
  void TearDown() override {
    // The reverse of the load order: the banks were loaded against the skeleton and go before it.
    ANLFreeBanks();
    freeskeleton(skeleton);
    animfx::GameDir::TearDown();
  }

  // Gives the point's index, negative when the skeleton has no point of that name; TheSkeleton
  // relies on that to find out whether a mirrored name exists.
  int32_t point(const char* name) const { return skelfindbone(skeleton, name); }

  // A point of frame f in the animation's own coordinates.
  P3 local(int32_t id, int32_t f, const char* name) const {
    // Zeroed so that a failed read still returns defined numbers. The check below is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    float v[3] = {0, 0, 0};
    // A pose is a flat run of floats, three to a point, so the channel of a point is three times
    // its index: point 5 starts at float 15.
    EXPECT_EQ(ANFramePosition(ANDescriptor(id), f, 3 * point(name), v), 1) << id << " " << name;
    return {v[0], v[1], v[2]};
  }

  // The same point where it is at frame f, from the start position and
  // heading, the root motion of frames 0..f included (as the loader walks it
  // for the catch points).
  P3 world(int32_t id, int32_t f, const char* name) const {
    const AnimDesc* d = ANDescriptor(id);
    // A full circle is 0x10000, so the 16-bit type does the wrapping: heading 0xC000 plus a turn
    // of 0x5000 gives 0x1000.
    uint16_t h = 0;
    float sx = 0, sz = 0;
    // The end is inclusive, so even frame 0 has its own root motion applied: world(id, 0, ...) is
    // not simply local(id, 0, ...) when that frame moves or turns.
    for (int32_t i = 0; i <= f; ++i) {
      AnimRoot r;
      ANFrameRoot(d, i, &r);
      // The order matters: the frame's turn is added to the heading first, and its step then goes
      // along the new heading.
      h = static_cast<uint16_t>(h + static_cast<int32_t>(std::lround(r.turn)));
      // The direction is an offset for this frame's step alone. It is not kept in h, so a player
      // can travel sideways or backwards without his body turning.
      const int32_t dir = static_cast<uint16_t>(h + static_cast<int32_t>(std::lround(r.direction)));
      // The sine goes to x and the cosine to z, so heading 0 moves along +z and 0x4000 along +x.
      // The table values are 16.16 fixed point, hence the division by 65536.
      sx += r.step * (static_cast<float>(fixsin(dir)) / 65536.0f);
      sz += r.step * (static_cast<float>(fixcos(dir)) / 65536.0f);
    }
    const P3 p = local(id, f, name);
    const float c = static_cast<float>(fixcos(h)) / 65536.0f, s = static_cast<float>(fixsin(h)) / 65536.0f;
    // The point is turned by the final heading and then moved by the summed steps. At heading
    // 0x4000 (c = 0, s = 1) a point 10 ahead ends up 10 along +x, and one 10 to the right ends up
    // at z = -10. Height takes no part in root motion.
    return {p.x * c + p.z * s + sx, p.y, p.z * c - p.x * s + sz};
  }

  int32_t frames(int32_t id) const { return ANDescriptor(id)->frames; }
  // What a bit means depends on the animation: 0x02 is the release in a shot, the scrape in a stop
  // and the hit in a face-off draw. A mask is therefore only meaningful together with the family
  // it is used on.
  uint16_t events(int32_t id, int32_t f) const { return ANFrameEventWord(ANDescriptor(id), f); }
  // Frames come out in ascending order, so the first element is the earliest event. A frame counts
  // if it shares any bit with the mask: a word of 10 is found by 0x02 and by 0x08. Without a match
  // the list is empty, so callers check that before indexing.
  std::vector<int32_t> framesWith(int32_t id, uint16_t mask) const {
    std::vector<int32_t> out;
    for (int32_t f = 0; f < frames(id); ++f) {
      if (events(id, f) & mask) out.push_back(f);
    }
    return out;
  }
  // Rounded to whole angle units just as world() does it, so sums of these agree with the heading
  // used there.
  int32_t turnat(int32_t id, int32_t f) const {
    AnimRoot r;
    ANFrameRoot(ANDescriptor(id), f, &r);
    return static_cast<int32_t>(std::lround(r.turn));
  }
  float stepat(int32_t id, int32_t f) const {
    AnimRoot r;
    ANFrameRoot(ANDescriptor(id), f, &r);
    return r.step;
  }
  // Summed turn as a signed 16-bit angle.
  int32_t summedturn(int32_t id) const { return static_cast<int16_t>(ANInfo(id)->summedturn); }

  // Walks the property table, so ids come in table order and an id is listed once for each row
  // that matches. A kind without rows adds nothing.
  std::vector<int32_t> idsofkind(std::initializer_list<int> kinds) const {
    std::vector<int32_t> out;
    for (const AnimPropRow& row : AnimPropTable) {
      for (int k : kinds) {
        if (row.kind == k) out.push_back(row.id);
      }
    }
    return out;
  }

  // Owned by the fixture from loadskeleton in SetUp to freeskeleton in TearDown.
  Skeleton* skeleton = nullptr;
};

// ---- the set loads whole -----------------------------------------------------------

TEST_F(Content, EveryBankEntryRowRecordAndPointLoads) {
  int32_t entries = 0;
  for (int32_t c = 0; c < kAnimCategories; ++c) {
    ASSERT_NE(AnimCategoryTable[static_cast<size_t>(c)], nullptr) << c;
    // What was loaded is held against the fixed category table: the same number of entries and the
    // same first id in each bank.
    EXPECT_EQ(AnimBankCount[static_cast<size_t>(c)], kAnimCategoryInfo[static_cast<size_t>(c)].entries) << c;
    EXPECT_EQ(AnimCategoryBase[static_cast<size_t>(c)], kAnimCategoryInfo[static_cast<size_t>(c)].base) << c;
    for (int32_t e = 0; e < AnimBankCount[static_cast<size_t>(c)]; ++e) {
      ASSERT_NE(ANDescriptor(ANMakeId(c, e)), nullptr);
      ++entries;
    }
  }
  // The banks together must give the global total, so the per-category counts and the global
  // constant have to be changed together.
  EXPECT_EQ(entries, kAnimGlobalCount);
  int32_t rows = 0;
  for (const AnimPropRow& row : AnimPropTable) {
    // A row counts only if motion, callback and kind all agree with the loaded animation. The
    // comparison adds 1 or 0, so one bad row shows as a total one short of kAnimPropRows.
    rows += ANDescriptor(row.id)->motion == row.motion && ANDescriptor(row.id)->callback == row.callback &&
            ANInfoKind(row.id) == row.kind;
  }
  EXPECT_EQ(rows, kAnimPropRows);
  // Record r has to carry index r, since the save tests below use one and the same r for the
  // animation table and for the catch table.
  for (int32_t r = 0; r < kSaveRecords; ++r) EXPECT_EQ(SaveCandidates[static_cast<size_t>(r)].index, r);
  // A negative index would mean that a named point was not found in the skeleton.
  for (int32_t p : AnimNamedPoint) EXPECT_GE(p, 0);
}

TEST_F(Content, TheSkeleton) {
  EXPECT_EQ(skeleton->points, 26);
  // 26 points of three floats make 78 values, and at four bytes each that is the 312 in the
  // message.
  EXPECT_EQ(skeleton->posevalues, 78) << "the 312-byte pose of the penalty-box sitters";
  EXPECT_EQ(skeleton->rootpoints, 26);
  // Mirror partners: left and right points pair up, the centre line, the
  // stick and the puck mirror onto themselves.
  for (int32_t i = 0; i < skeleton->points; ++i) {
    // Names are read to at most 8 characters, so one that fills all eight without a terminator, as
    // stikbutt or stikheel could, still comes out right.
    std::string name(skelpointname(skeleton, i), strnlen(skelpointname(skeleton, i), 8));
    std::string partner = name;
    // The first letter is swapped only if the swapped name exists: lknee becomes rknee, while a
    // name that merely starts with l or r and has no counterpart stays its own partner. The next
    // line tests name, not partner, so it cannot swap the result back.
    if (name[0] == 'l' && point(("r" + name.substr(1)).c_str()) >= 0) partner = "r" + name.substr(1);
    if (name[0] == 'r' && point(("l" + name.substr(1)).c_str()) >= 0) partner = "l" + name.substr(1);
    EXPECT_EQ(skelmirror(skeleton, i), point(partner.c_str())) << name;
  }
  // Every point the player models look up, and their bone masks' bones.
  for (const char* name : {"lhip", "rhip", "lknee", "rknee", "lankle", "rankle", "lshldr", "rshldr", "lelbow",
                           "relbow", "lwrist", "rwrist", "back", "head", "stikbutt", "stikheel", "stiktip", "puck",
                           "origin", "neck", "pelvis"}) {
    EXPECT_GE(point(name), 0) << name;
  }
  for (const char* bone : {"lfoot", "rfoot", "stick"}) EXPECT_GE(skelbonebyname(skeleton, bone), 0) << bone;
  for (const char* self : {"stikbutt", "stikheel", "stiktip", "puck", "origin", "pelvis", "back", "neck"}) {
    EXPECT_EQ(skelmirror(skeleton, point(self)), point(self)) << self;
  }
  // Rink units, y up, facing +z, about 288 tall; "back" on the line between
  // the shoulders; the puck at the blade, on the ice.
  const float* head = skelrestpoint(skeleton, point("head"));
  const float* nose = skelrestpoint(skeleton, point("nose"));
  // The head point is taken to lie 20 below the top of the figure, so it must be between 256 and
  // 280 high.
  EXPECT_NEAR(head[1] + 20.0f, 288.0f, 12.0f);
  EXPECT_GT(nose[2], head[2]);
  const float* l = skelrestpoint(skeleton, point("lshldr"));
  const float* r = skelrestpoint(skeleton, point("rshldr"));
  const float* back = skelrestpoint(skeleton, point("back"));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], (l[k] + r[k]) / 2, 0.01f);
  EXPECT_LT(l[0], 0.0f) << "the right side lies along +x";
  const float* heel = skelrestpoint(skeleton, point("stikheel"));
  const float* tip = skelrestpoint(skeleton, point("stiktip"));
  const float* puck = skelrestpoint(skeleton, point("puck"));
  // The middle of the blade, halfway from heel to tip. The distance to the puck is then measured
  // over the ice only, in x and z; the puck's height has its own check.
  const float blade[3] = {(heel[0] + tip[0]) / 2, (heel[1] + tip[1]) / 2, (heel[2] + tip[2]) / 2};
  EXPECT_LT(std::hypot(puck[0] - blade[0], puck[2] - blade[2]), 24.0f);
  EXPECT_LE(puck[1], 4.0f);
}

TEST_F(Content, EntryZeroOfEveryBankIsTheRestPose) {
  for (int32_t c = 0; c < kAnimCategories; ++c) {
    const int32_t id = ANMakeId(c, 0);
    // ASSERT, because a rest entry is a single frame and the loop below reads only frame 0.
    ASSERT_EQ(frames(id), 1) << c;
    for (int32_t p = 0; p < skeleton->points; ++p) {
      float v[3];
      ASSERT_EQ(ANFramePosition(ANDescriptor(id), 0, 3 * p, v), 1);
      const float* rest = skelrestpoint(skeleton, p);
      // Allows just over half a unit on each axis between the stored pose and the skeleton's rest
      // point.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], rest[k], 0.51f) << c << " point " << p;
    }
  }
}

TEST_F(Content, TheBackStaysBetweenTheShoulders) {
  // Layers hold offsets to add to a pose, as the head-turn test does with 570 and 571, so the
  // midpoint rule of a whole body is not asked of them. The same twelve ids stand in
  // LayersAreZeroWhereTheBodyRests; a new layer belongs in both lists.
  const std::set<int32_t> layers = {272, 1552, 521, 522, 523, 524, 525, 526, 570, 571, 572, 573};
  for (int32_t c = 0; c < kAnimCategories; ++c) {
    for (int32_t e = 0; e < AnimBankCount[static_cast<size_t>(c)]; ++e) {
      const int32_t id = ANMakeId(c, e);
      if (layers.count(id)) continue;
      for (int32_t f = 0; f < frames(id); ++f) {
        const P3 b = local(id, f, "back"), l = local(id, f, "lshldr"), r = local(id, f, "rshldr");
        // ASSERT ends the test at the first frame that is off, so a failure names one animation
        // and frame, not everything that is wrong.
        ASSERT_NEAR(b.y, (l.y + r.y) / 2, 1.5f) << id << " frame " << f;
        ASSERT_NEAR(b.x, (l.x + r.x) / 2, 1.5f) << id << " frame " << f;
        ASSERT_NEAR(b.z, (l.z + r.z) / 2, 1.5f) << id << " frame " << f;
      }
    }
  }
}

// ---- frame counts ----------------------------------------------------------------------

struct CountCase {
  // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
  // digits and underscores only.
  const char* name;
  int32_t id;
  int32_t least;  // frames at least
  int32_t most;   // frames at most
};

// Being a Content as well, each case is a test of its own and loads the set for itself.
class FrameCounts : public Content, public ::testing::WithParamInterface<CountCase> {};

// Both bounds are inclusive. Equal bounds pin the count exactly, as 41 and 41 do for animation
// 3585.
TEST_P(FrameCounts, AsTheirPlayersNeed) {
  EXPECT_GE(frames(GetParam().id), GetParam().least);
  EXPECT_LE(frames(GetParam().id), GetParam().most);
}

// Frames count from 0, so reaching frame 43 takes 44 of them and starting from 30 takes 31.
// "After19" means that frame 20 must exist, hence at least 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCounts,
    ::testing::Values(CountCase{"BoxIdle543ReachesFrame43", 543, 44, 255}, CountCase{"PointAtTheGoal3585", 3585, 41, 41},
                      CountCase{"StepOntoTheIce513", 513, 11, 255}, CountCase{"OverTheBoards810", 810, 22, 255},
                      CountCase{"OverTheBoards811", 811, 22, 255}, CountCase{"LookLayer570", 570, 2, 2},
                      CountCase{"ReachLayer573", 573, 3, 3}, CountCase{"StopInterruptedAfter19", 17, 21, 255},
                      CountCase{"StopInterruptedAfter24", 19, 26, 255}, CountCase{"Backward36From30", 36, 31, 255},
                      CountCase{"Backward37From33", 37, 34, 255}, CountCase{"Start35After23", 35, 25, 255},
                      CountCase{"Start66After25", 66, 27, 255}, CountCase{"BackwardTurn51After22", 51, 24, 255}),
    [](const auto& info) { return std::string(info.param.name); });

// The release windows of passes and shots, in frames (period 333).
struct Window {
  // Both ends belong to the window: {301, 4, 7} allows frames 4, 5, 6 and 7.
  int32_t id, first, last;
};
constexpr Window kReleaseWindows[] = {
    {261, 21, 30}, {262, 17, 27}, {263, 18, 29}, {264, 16, 26}, {265, 15, 18}, {266, 13, 20}, {267, 11, 15},
    {306, 13, 15}, {307, 18, 22}, {310, 30, 32}, {311, 28, 34}, {303, 23, 27}, {302, 24, 27}, {301, 4, 7},
    {304, 9, 16},  {257, 6, 13},  {258, 11, 14}, {259, 7, 11},  {260, 11, 18}, {268, 1, 7},   {269, 11, 13},
    {305, 14, 17}, {300, 9, 12},  {290, 5, 8},   {1544, 5, 7},  {1541, 5, 7},  {1540, 3, 4},  {1542, 4, 6},
    {1543, 0, 2},  {1545, 1, 3},  {1546, 15, 17}, {312, 40, 50}, {315, 12, 18},
};

TEST_F(Content, EveryReleaseWindowLiesInsideItsAnimation) {
  // Pins the number of rows, so that one lost or added by accident fails at compile time.
  static_assert(std::size(kReleaseWindows) == 33);
  for (const Window& w : kReleaseWindows) {
    // The last frame of the window must itself exist: for {312, 40, 50} the animation needs at
    // least 51 frames.
    EXPECT_LT(w.last, frames(w.id)) << w.id;
    EXPECT_EQ(ANDescriptor(w.id)->period, 333) << w.id;
  }
}

TEST_F(Content, PassesAndWristShotsReleaseInsideTheirWindow) {
  for (const Window& w : kReleaseWindows) {
    // Only these ids mark their release with event bit 0x02, 16 of the 33 rows. The others, 261 to
    // 267 among them, are skipped here and have only their window's place checked by the test
    // above.
    const bool bybit = (w.id >= 257 && w.id <= 260) || w.id == 290 || w.id == 300 || (w.id >= 302 && w.id <= 315);
    if (!bybit) continue;
    const std::vector<int32_t> release = framesWith(w.id, 0x02);
    ASSERT_FALSE(release.empty()) << w.id;
    // There may be several marked frames, and each one has to lie in the window.
    for (int32_t f : release) {
      EXPECT_GE(f, w.first) << w.id;
      EXPECT_LE(f, w.last) << w.id;
    }
  }
}

// ---- events ----------------------------------------------------------------------------

TEST_F(Content, HalfTurnsTurnByTheirSideWithTheSwitchOnTheWay) {
  // Partners are not always neighbouring ids: 3361 goes with 3363 and 3362 with 3364.
  const std::vector<std::pair<int32_t, int32_t>> pairs = {{44, 45},     {46, 47},     {48, 49},     {286, 287},
                                                          {288, 289},   {561, 562},   {3361, 3363}, {3362, 3364},
                                                          {3365, 3367}, {3366, 3368}};
  for (auto [a, b] : pairs) {
    for (int32_t id : {a, b}) {
      // The absolute value is needed because both sides read as -0x8000 in summedturn.
      EXPECT_EQ(std::abs(summedturn(id)), 0x8000) << id;
      const std::vector<int32_t> sw = framesWith(id, 0x01);
      ASSERT_EQ(sw.size(), 1u) << id;
      int32_t sofar = 0;
      // The turn of the switch frame itself is included in the sum.
      for (int32_t f = 0; f <= sw[0]; ++f) sofar += turnat(id, f);
      // The bounds are parts of the half turn, not of a full circle: 0x2000 is 45 degrees and
      // 0x6000, on the next line, is 135.
      EXPECT_GT(std::abs(sofar), 0x8000 / 4) << id << ": the switch comes after a quarter turn";
      EXPECT_LT(std::abs(sofar), 0x8000 * 3 / 4) << id << ": and before three quarters";
    }
    int32_t ta = 0, tb = 0;
    for (int32_t f = 0; f < frames(a); ++f) ta += turnat(a, f);
    for (int32_t f = 0; f < frames(b); ++f) tb += turnat(b, f);
    // Opposite signs make the product negative. It is widened first because two sums of 0x10000
    // would already overflow 32 bits.
    EXPECT_LT(static_cast<int64_t>(ta) * tb, 0) << a << " and " << b << " turn to opposite sides";
  }
}

TEST_F(Content, StopsScrapeAndEndTheirTurn) {
  const int32_t stops[] = {17, 18, 19, 20, 21, 22, 23, 24, 55, 56, 57, 291, 292, 293, 550, 1300, 1554,
                           3343, 3344, 3345, 3346, 3375, 3376};
  for (int32_t id : stops) {
    EXPECT_FALSE(framesWith(id, 0x02).empty()) << id << " scrapes";
    const std::vector<int32_t> end = framesWith(id, 0x04);
    ASSERT_EQ(end.size(), 1u) << id;
    bool turned = false;
    for (int32_t f = 0; f < frames(id); ++f) {
      // Some turning is required before the end frame, and from the end frame on, that frame
      // included, there must be none.
      if (f < end[0]) turned = turned || turnat(id, f) != 0;
      if (f >= end[0]) {
        EXPECT_EQ(turnat(id, f), 0) << id << " turns after its end at frame " << f;
      }
    }
    EXPECT_TRUE(turned) << id;
    EXPECT_GT(ANInfoNominalSpeed(id), 0.0f) << id;
  }
}

TEST_F(Content, FallsHaveOneImpactAndStayDown) {
  for (int32_t id : idsofkind({35, 36, 37, 40, 41})) {
    const std::vector<int32_t> impact = framesWith(id, 0x01);
    ASSERT_EQ(impact.size(), 1u) << id;
    // The start frame checked next is the one before the impact, so this keeps it at 1 or later:
    // an impact at frame 12 means starting at 11.
    EXPECT_GT(impact[0], 1) << id;
    EXPECT_EQ(ANInfoStartFrame(id), impact[0] - 1) << id;
    // 144 is half the standing height of 288. The pelvis has to stay below it from the impact to
    // the last frame.
    for (int32_t f = impact[0]; f < frames(id); ++f) EXPECT_LT(local(id, f, "pelvis").y, 144.0f) << id << " " << f;
  }
  for (int32_t id : idsofkind({39, 49})) {  // lying
    for (int32_t f = 0; f < frames(id); ++f) EXPECT_LT(local(id, f, "pelvis").y, 144.0f) << id << " " << f;
  }
}

// The hitter's body-contact animations give the referee one frame to judge
// the hit on: its event word is exactly 10 (a word sharing other bits is not
// judged), and it follows the contact.
TEST_F(Content, BodyContactsCarryOneInfractionFrameAfterTheContact) {
  for (int32_t id = 1029; id <= 1045; ++id) {
    std::vector<int32_t> judged;
    for (int32_t f = 0; f < frames(id); ++f) {
      // Compared for equality, unlike framesWith(id, 0x02), which would also accept a word with
      // further bits set. 10 is bits 0x08 and 0x02 together.
      if (events(id, f) == 10) judged.push_back(f);
    }
    ASSERT_EQ(judged.size(), 1u) << id;
    const std::vector<int32_t> contact = framesWith(id, 0x01);
    ASSERT_EQ(contact.size(), 1u) << id;
    EXPECT_EQ(judged[0], contact[0] + 1) << id;
  }
}

TEST_F(Content, GetUpsCueWhereThePlayerMaySkateOff) {
  for (int32_t id : idsofkind({38})) {
    const std::vector<int32_t> cue = framesWith(id, 0x10);
    ASSERT_EQ(cue.size(), 1u) << id;
    // The cut frame reported for the animation and the frame that carries bit 0x10 must be the
    // same one.
    EXPECT_EQ(ANInfoCutFrame(id), cue[0]) << id;
    EXPECT_LT(local(id, 0, "pelvis").y, 144.0f) << id << " starts down";
    EXPECT_GT(local(id, frames(id) - 1, "pelvis").y, 130.0f) << id << " ends up";
  }
}

TEST_F(Content, FallsOverTheBoardsHitTheGlass) {
  for (int32_t id : {790, 791, 792, 793, 810, 811}) {
    EXPECT_FALSE(framesWith(id, 0x04).empty()) << id;
  }
  for (int32_t id : {810, 811}) {
    const P3 start = world(id, 0, "origin");
    // world() is needed here, since the carry over the boards includes the root motion. The
    // distance is taken over the ice, without height.
    const P3 end = world(id, frames(id) - 1, "origin");
    EXPECT_GE(std::hypot(end.x - start.x, end.z - start.z), 144.0f) << id << " is carried past the boards";
  }
}

TEST_F(Content, KnockDownsMarkTheirFall) {
  for (int32_t id : {2841, 2842}) {
    EXPECT_FALSE(framesWith(id, 0x08).empty()) << id;
    EXPECT_FALSE(framesWith(id, 0x10).empty()) << id;
  }
}

TEST_F(Content, PunchesConnectWithAnOpponent160Ahead) {
  // The opponent stands in stance (2838) 160 ahead, facing the puncher.
  const P3 neck = local(2838, 0, "neck");
  // Facing the puncher is a half turn, which negates x and z, and then he is moved 160 ahead. A
  // neck at (2, 230, 10) in his own coordinates becomes a target at (-2, 230, 150).
  const P3 target = {-neck.x, neck.y, 160.0f - neck.z};
  const std::vector<int32_t> punches = idsofkind({74});
  // Checked first so that the loop is known to run over the full set of punches.
  EXPECT_EQ(punches.size(), 11u);
  for (int32_t id : punches) {
    const std::vector<int32_t> hit = framesWith(id, 0x01);
    ASSERT_EQ(hit.size(), 1u) << id;
    // The root motion up to the hit counts, so a punch may step in to reach its target.
    const P3 fist = world(id, hit[0], "rwrist");
    EXPECT_LT(std::fabs(fist.x - target.x), 24.0f) << id;
    EXPECT_LT(std::fabs(fist.y - target.y), 24.0f) << id;
    EXPECT_LT(std::fabs(fist.z - target.z), 24.0f) << id;
    // The fist travels to the neck: at the start it is well away.
    const P3 early = world(id, 0, "rwrist");
    const float before = std::hypot(early.x - target.x, early.y - target.y, early.z - target.z);
    const float at = std::hypot(fist.x - target.x, fist.y - target.y, fist.z - target.z);
    // The fist has to come at least 30 nearer between frame 0 and the hit: if it connects 10 away,
    // it must have started more than 40 away.
    EXPECT_GT(before, at + 30.0f) << id;
  }
}

TEST_F(Content, FaceOffDrawsHitAtTheirFrame) {
  const std::pair<int32_t, int32_t> hits[] = {{516, 9}, {517, 9}, {518, 13}};
  // Comparing whole lists demands exactly one hit, on exactly this frame.
  for (auto [id, frame] : hits) EXPECT_EQ(framesWith(id, 0x02), std::vector<int32_t>{frame}) << id;
}

TEST_F(Content, TheDroppedPuckMeetsADrawStartedAtCountdown17) {
  // The referee starts 3841 when the drop countdown was 24, one frame a
  // tick; the puck leaves his hand at height 192 on its event and falls
  // with vertical speed -10 and gravity 1.6 a tick; the drop is complete
  // once it is at height 24 or less. A draw started at countdown 17 plays
  // one frame a tick too.
  const std::vector<int32_t> drop = framesWith(3841, 0x01);
  ASSERT_EQ(drop.size(), 1u);
  float y = 192.0f, vy = -10.0f;
  int32_t tick = drop[0];  // ticks since 3841 started
  // Speed is changed before position. The heights run 180.4, 167.2, 152.4, 136, 118, 98.4, 77.2,
  // 54.4, 30 and 4, so the fall takes 10 ticks.
  while (y > 24.0f) {
    vy -= 1.6f;
    y += vy;
    ++tick;
  }
  // The draw starts 7 ticks after 3841, so it is on frame drop + 10 - 7. To be within one of frame
  // 9, the puck has to leave the hand on frame 5, 6 or 7.
  const int32_t drawframe = tick - (24 - 17);
  EXPECT_NEAR(drawframe, 9, 1) << "516 and 517 hit at frame 9";
}

TEST_F(Content, TheRefereeTakesThePuckAndStopsTurning) {
  EXPECT_EQ(framesWith(3842, 0x01).size(), 1u);
  EXPECT_EQ(framesWith(3843, 0x01).size(), 1u);
  EXPECT_EQ(framesWith(3843, 0x04).size(), 1u);
}

// ---- goalie saves ------------------------------------------------------------------------

TEST_F(Content, SavesCatchEarlyAndAllowTheirRecovery) {
  for (int32_t r = 0; r < kSaveRecords; ++r) {
    const int32_t id = SaveAnimTable[static_cast<size_t>(r)].id;
    // The first frame with the bit is the catch; the bit may come again later.
    const std::vector<int32_t> c = framesWith(id, 0x01);
    ASSERT_FALSE(c.empty()) << id;
    EXPECT_GE(c[0], 2) << id;
    EXPECT_LE(c[0], 10) << id;
    EXPECT_EQ(SaveCatchTable.records[static_cast<size_t>(r)].frame, c[0]) << id;
    bool recovery = false;
    // Either of bits 0x10 and 0x20 will do, but only after the catch frame.
    for (int32_t f = c[0] + 1; f < frames(id); ++f) recovery = recovery || (events(id, f) & 0x30);
    EXPECT_TRUE(recovery) << id;
  }
}

TEST_F(Content, CatchPointsCoverTheGoalMouth) {
  // The mouth is taken as 168 to each side of the middle and 200 high, with one unit of slack at
  // the bottom and the top.
  for (const SaveCatchRecord& c : SaveCatchTable.records) {
    EXPECT_LE(std::fabs(c.point[0]), 168.0f);
    EXPECT_GE(c.point[1], -1.0f);
    EXPECT_LE(c.point[1], 200.0f + 1.0f);
  }
  // Every point of a grid over the mouth has a catch point within 40.
  for (int x = -168; x <= 168; x += 24) {
    // With 15 columns 24 apart and 9 rows 25 apart, 135 places are tried.
    for (int y = 0; y <= 200; y += 25) {
      float best = 1e9f;
      for (const SaveCatchRecord& c : SaveCatchTable.records) {
        // Distance in the plane of the mouth only; the third coordinate of the catch point is not
        // looked at.
        best = std::min(best, std::hypot(c.point[0] - static_cast<float>(x), c.point[1] - static_cast<float>(y)));
      }
      EXPECT_LT(best, 40.0f) << "(" << x << ", " << y << ")";
    }
  }
  // The same lower limit as for a single catch in the test above, here for each group's latest
  // frame.
  for (int32_t g = 0; g < kSaveGroups; ++g) EXPECT_GE(SaveCatchTable.latestframe[static_cast<size_t>(g)], 2);
}

// ---- speeds and turns -------------------------------------------------------------------

TEST_F(Content, NominalSpeedsByFamily) {
  for (int32_t id : idsofkind({1, 8, 20})) EXPECT_EQ(ANInfoNominalSpeed(id), 0.0f) << id << " stands";
  for (int32_t id : idsofkind({2})) {
    const float v = ANInfoNominalSpeed(id);
    EXPECT_GE(v, 20.0f) << id;
    EXPECT_LE(v, 40.0f) << id;
    // Two members of this kind have to be faster than the common lower limit of 20.
    if (id == 7 || id == 10) {
      EXPECT_GT(v, 35.0f) << id;
    }
  }
  for (int32_t id : idsofkind({6, 7, 9, 10})) EXPECT_GT(ANInfoNominalSpeed(id), 0.0f) << id << " stops and glides";
  for (int32_t id : {42, 43, 298, 299}) EXPECT_GT(ANInfoNominalSpeed(id), 0.0f) << id << " hard turns";
}

TEST_F(Content, TurnsTurn) {
  for (int32_t id : {16, 64}) {
    EXPECT_NE(summedturn(id), 0) << id;
    // Not just a turn in total: no frame may pause the turning.
    for (int32_t f = 0; f < frames(id); ++f) EXPECT_NE(turnat(id, f), 0) << id << " frame " << f;
  }
  const std::pair<int32_t, int32_t> sides[] = {{5, 6}, {15, 16}, {42, 43}, {53, 54}, {273, 274}, {298, 299}};
  for (auto [a, b] : sides) {
    EXPECT_NE(summedturn(a), 0) << a;
    // Partners must mirror each other to the unit. A half turn could not be tested like this,
    // since -0x8000 negated is no longer what summedturn gives.
    EXPECT_EQ(summedturn(a), -summedturn(b)) << a << " and " << b;
  }
}

// ---- locomotion cycles --------------------------------------------------------------------

TEST_F(Content, SkatingCyclesPlantTheirFeetOnTheStrideKeys) {
  const int32_t cycles[] = {7,   8,   9,   10,  11,   12,   13,   14,   15,   16,   61,   62,   63,  64,
                            271, 296, 297, 316, 563, 564, 1296, 1297, 1299, 3337, 3338, 3339, 3340, 3341, 3342};
  for (int32_t id : cycles) {
    const StrideKeys* k = ANStrideKeys(id);
    // ASSERT, because the keys are read through this pointer just below.
    ASSERT_NE(k, nullptr) << id;
    EXPECT_EQ(ANDescriptor(id)->flags & kAnimDescLoops, kAnimDescLoops) << id;
    // The keys are used as frame numbers in the ankle checks that follow.
    for (int8_t key : k->keys) EXPECT_LT(key, frames(id)) << id;
    // Left skate down at phase 0 (k3), right skate at 0x8000 (k1).
    EXPECT_LT(local(id, k->keys[3], "lankle").y, 15.0f) << id;
    EXPECT_LT(local(id, k->keys[1], "rankle").y, 15.0f) << id;
    float highest = 0.0f;
    // The peak over the whole cycle. Together with the plant check it rules out a foot that stays
    // down: below 15 at its key, above 25 somewhere else.
    for (int32_t f = 0; f < frames(id); ++f) highest = std::max(highest, local(id, f, "lankle").y);
    EXPECT_GT(highest, 25.0f) << id << " lifts the skate between plants";
  }
}

// ---- layers and seated poses -----------------------------------------------------------

TEST_F(Content, LayersAreZeroWhereTheBodyRests) {
  const int32_t layers[] = {272, 1552, 521, 522, 523, 524, 525, 526, 570, 571, 572, 573};
  for (int32_t id : layers) {
    for (const char* name : {"origin", "pelvis", "lankle", "rankle", "ltoe", "rtoe"}) {
      for (int32_t f = 0; f < frames(id); ++f) {
        const P3 v = local(id, f, name);
        // Exact zeros, without tolerance: an offset of zero leaves the hips and feet where the
        // animation underneath put them.
        EXPECT_EQ(v.x, 0.0f) << id << " " << name;
        EXPECT_EQ(v.y, 0.0f) << id << " " << name;
        EXPECT_EQ(v.z, 0.0f) << id << " " << name;
      }
    }
  }
}

TEST_F(Content, HeadTurnLayersTurnTheHead70DegreesThenMore) {
  const float* neck = skelrestpoint(skeleton, point("neck"));
  const float* nose = skelrestpoint(skeleton, point("nose"));
  auto angle = [&](int32_t id, int32_t f) {
    const P3 n = local(id, f, "nose"), k = local(id, f, "neck");
    // A layer frame gives offsets, so the rest position is added to both points before the line
    // from neck to nose is taken.
    const float x = nose[0] + n.x - (neck[0] + k.x);
    const float z = nose[2] + n.z - (neck[2] + k.z);
    // With x first, the angle is 0 straight ahead along +z and grows towards +x, the right side. A
    // nose 9.4 to the left and 3.4 ahead of the neck gives about -70.
    return std::atan2(x, z) * 180.0f / 3.14159265f;
  };
  EXPECT_NEAR(angle(570, 0), -70.0f, 3.0f);
  EXPECT_NEAR(angle(571, 0), 70.0f, 3.0f);
  // Frame 1 has to turn at least 20 degrees further the same way, so 570 goes more negative and
  // 571 more positive.
  EXPECT_LT(angle(570, 1), angle(570, 0) - 20.0f);
  EXPECT_GT(angle(571, 1), angle(571, 0) + 20.0f);
}

TEST_F(Content, SeatedAnimationsSit) {
  // The pelvis height of 539 is the reference for the sitting-down animations below.
  const float seated = local(539, 0, "pelvis").y;
  EXPECT_LT(seated, 110.0f);
  for (int32_t id : {539, 540, 541, 542, 543, 544, 566, 567, 568}) {
    for (int32_t f = 0; f < frames(id); ++f) EXPECT_LT(local(id, f, "pelvis").y, 120.0f) << id << " " << f;
  }
  for (int32_t id : {514, 515}) {
    EXPECT_GT(local(id, 0, "pelvis").y, 130.0f) << id;
    // Sitting down has to end within one unit of 539's height, so that a seated animation can
    // follow without a jump.
    EXPECT_NEAR(local(id, frames(id) - 1, "pelvis").y, seated, 1.0f) << id;
  }
}

// ---- determinism --------------------------------------------------------------------------

TEST(ContentGenerator, TwoRunsWriteTheSameBytes) {
  testutil::TempDir dir;
  const fs::path out = dir.path() / "again";
  // The paths are quoted so that spaces in them survive the shell. Only standard output is
  // dropped; error output still shows.
  const std::string cmd = std::string("\"") + ZEBOR_BINARY_DIR + "/zebor-mkdata\" \"" + out.string() + "\" >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const char* name : {"ANIMS.VIV", "PLYRCOMN.VIV"}) {
    const std::string a = testutil::read_text(dataset() / "cd" / "GAMEDATA" / name);
    const std::string b = testutil::read_text(out / "cd" / "GAMEDATA" / name);
    // Two empty strings would compare equal, so emptiness is checked first.
    EXPECT_FALSE(a.empty()) << name;
    // The comparison is made outside the macro, so a mismatch does not print two whole binary
    // archives.
    EXPECT_TRUE(a == b) << name;
  }
}

}  // namespace
