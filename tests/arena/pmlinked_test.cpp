// Grapplers and the match set-up of the models: of two linked models close
// together the farther draws both, part by part, each in his own pose (the
// partner posed through the second skeleton), and the nearer draws nothing;
// InitPlayers loads that second skeleton and, with a back end, makes the
// models' texture pages before anything is drawn into them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pmfixture.h"
#include "arena/pmpages.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "graphics/recording_backend.h"
#include "graphics/texpage.h"

namespace {

class LinkedPairTest : public pmtest::PlayerModelTest {
 protected:
  void SetUp() override {
    PlayerModelTest::SetUp();
    if (HasFatalFailure()) return;
    loadplayers(1, 2);
    if (HasFatalFailure()) return;
    openview(320, 240);
    if (HasFatalFailure()) return;
    fulldetail();
    const float campos[3] = {0.0f, 120.0f, -500.0f};
    setcamerapos(campos);
  }
  // Skater n of his side without a stick, in the rest pose raised by lift,
  // at (x, 0, z) with the heading, entered into the scene as a player.
  PlayerModel* skater(int32_t n, float x, float z, float lift, int16_t heading) {
    PlayerModel* m = PMModel(n);
    std::copy(skel->currentpoints, skel->currentpoints + 3 * skel->points, m->pose);
    for (int32_t i = 0; i < skel->points; ++i) m->pose[3 * i + 1] += lift;
    PMSetBody(m, n / 6, PMK_SKATER);
    m->stickinhands = 0;
    m->linked = PM_NOLINK;
    PMSetPosition(m, x, 0.0f, z);
    PMSetHeading(m, heading);
    ids.push_back(RMAddObject("player", m->position, PMTransform, PMDraw, RMT_PLAYER, m));
    return m;
  }
  // The scene's depth pass for both, then the draws in the order given.
  static void drawboth(PlayerModel* first, PlayerModel* second) {
    PMTransform(first);
    PMTransform(second);
    PMDraw(first);
    PMDraw(second);
  }
  // 1 where the window shows anything but the backdrop.
  static std::vector<uint8_t> mask() {
    const uint8_t backdrop = static_cast<uint8_t>(closestcolour(kBackdrop));
    std::vector<uint8_t> out = frame();
    for (uint8_t& v : out) v = v != backdrop ? 1 : 0;
    return out;
  }
  // The topmost row of the mask in columns x0..x1 (-1 when empty).
  static int32_t toprow(const std::vector<uint8_t>& m, int32_t x0, int32_t x1) {
    for (int32_t y = 0; y < currentwindow.height; ++y)
      for (int32_t x = x0; x < x1; ++x)
        if (m[static_cast<size_t>(y * currentwindow.width + x)] != 0) return y;
    return -1;
  }

  std::vector<int32_t> ids;
};

TEST_F(LinkedPairTest, TheFartherDrawsBothEachInHisOwnPoseAndTheNearerNothing) {
  // Home skater 0 farther on the left, away skater 6 nearer on the right,
  // raised by 40 and turned: 150 apart, within reach of each other.
  PlayerModel* farther = skater(0, -70.0f, 60.0f, 0.0f, static_cast<int16_t>(0x8000));
  PlayerModel* nearer = skater(6, 70.0f, -20.0f, 40.0f, static_cast<int16_t>(0xA000));
  // Each drawn alone, unlinked: the picture the pair must cover.
  clear();
  drawboth(nearer, farther);
  const std::vector<uint8_t> alone = mask();
  const int32_t mid = currentwindow.width / 2;
  ASSERT_GT(std::count(alone.begin(), alone.end(), 1), 500);
  // The raised partner stands higher in the picture than the other.
  EXPECT_LT(toprow(alone, mid, currentwindow.width) + 5, toprow(alone, 0, mid));

  PMApplyLink(farther, nearer);
  PlayerModel* partner = nullptr;
  EXPECT_EQ(PMLinkRole(nearer, &partner), -1);
  EXPECT_EQ(partner, nullptr);
  EXPECT_EQ(PMLinkRole(farther, &partner), 1);
  EXPECT_EQ(partner, nearer);
  clear();
  PMTransform(nearer);
  PMTransform(farther);
  PMDraw(nearer);
  const std::vector<uint8_t> none = mask();
  EXPECT_EQ(std::count(none.begin(), none.end(), 1), 0) << "the nearer of the pair draws nothing";
  PMDraw(farther);
  EXPECT_EQ(mask(), alone) << "both bodies, each where and as his own pose puts him";
}

TEST_F(LinkedPairTest, ThePairIsPaintedPartByPartInOneOrder) {
  // Face to face and overlapping: the nearer one's near parts cover the
  // farther one, the farther one's hands reach over the nearer one's back.
  PlayerModel* farther = skater(0, 0.0f, 40.0f, 0.0f, static_cast<int16_t>(0x8000));
  PlayerModel* nearer = skater(6, 10.0f, 0.0f, 0.0f, 0);
  PMApplyLink(farther, nearer);
  clear();
  drawboth(nearer, farther);
  const std::vector<uint8_t> pair = frame();
  // Whole, one after the other: the nearer's body hides everything of the
  // farther one behind it.
  PMApplyUnlinkAll();
  clear();
  drawboth(farther, nearer);
  const std::vector<uint8_t> whole = frame();
  const uint8_t home = static_cast<uint8_t>(closestcolour(PMUniformRGB(0, 0)));
  ASSERT_NE(home, static_cast<uint8_t>(closestcolour(PMUniformRGB(1, 0))));
  EXPECT_GT(std::count(pair.begin(), pair.end(), home), std::count(whole.begin(), whole.end(), home))
      << "parts of the farther grappler come in front of the nearer one";
}

struct RoleCase {
  const char* name;
  float x6, z6;        // where the away skater stands (skater 0 at 0, 0, 60)
  bool linkedback;     // the away skater links back
  bool inscene;        // the away skater is a scene object
  int32_t home, away;  // the roles
};

class LinkRoles : public LinkedPairTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(LinkRoles, FollowTheLinkTheDistanceAndTheDepth) {
  const RoleCase& c = GetParam();
  PlayerModel* home = skater(0, 0.0f, 60.0f, 0.0f, 0);
  PlayerModel* away = skater(6, c.x6, c.z6, 0.0f, 0);
  PMApplyLink(home, away);
  if (!c.linkedback) away->linked = PM_NOLINK;
  if (!c.inscene) RMRemoveObject(ids.back());
  EXPECT_EQ(PMLinkRole(home, nullptr), c.home);
  EXPECT_EQ(PMLinkRole(away, nullptr), c.away);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkRoles,
    ::testing::Values(RoleCase{"NearerPartnerWithinReach", 100.0f, 0.0f, true, true, 1, -1},
                      RoleCase{"FartherPartnerWithinReach", 0.0f, 250.0f, true, true, -1, 1},
                      RoleCase{"JustWithinReach", 0.0f, -139.0f, true, true, 1, -1},
                      RoleCase{"BeyondReach", 0.0f, -141.0f, true, true, 0, 0},
                      RoleCase{"EqualDepthTheLowerNumberDraws", 150.0f, 60.0f, true, true, 1, -1},
                      RoleCase{"LinkedOneWayOnly", 100.0f, 0.0f, false, true, 0, 0},
                      RoleCase{"PartnerNotInTheScene", 100.0f, 0.0f, true, false, 0, 0}),
    [](const ::testing::TestParamInfo<RoleCase>& info) { return std::string(info.param.name); });

// InitPlayers from "PLYRCOMN.VIV": the shared skeleton and a second copy
// for the partner; the partner of a pair is posed through the copy.
TEST_F(LinkedPairTest, InitPlayersLoadsTheSecondSkeletonThePartnerIsPosedThrough) {
  writeplyrcomnarchive(plyrcomn);
  InitPlayers(13, 1, 2);
  Skeleton* second = PMPartnerSkeleton();
  const Skeleton* shared = PMModelSkeleton(0);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(shared, nullptr);
  EXPECT_NE(second, shared);
  EXPECT_NE(second->bonematrices, shared->bonematrices);
  EXPECT_EQ(second->points, shared->points);
  // Every model starts in the rest pose.
  for (int32_t n = 0; n < PM_MODELS; ++n)
    EXPECT_TRUE(std::equal(shared->currentpoints, shared->currentpoints + 3 * shared->points, PMModel(n)->pose))
        << "model " << n;

  PlayerModel* a = PMModel(1);
  PlayerModel* b = PMModel(7);
  PMSetPosition(a, 0.0f, 0.0f, 60.0f);
  PMSetPosition(b, 40.0f, 0.0f, 0.0f);
  PMSetHeading(a, static_cast<int16_t>(0x8000));
  PMSetHeading(b, 0x2000);
  // The partner's bone matrices as his own posing makes them.
  const int32_t values = 9 * shared->bones;
  ASSERT_EQ(PMBodyTransform(b), 1);
  const std::vector<float> own(shared->bonematrices, shared->bonematrices + values);
  ASSERT_EQ(PMBodyTransform(a), 1);
  ASSERT_FALSE(std::equal(own.begin(), own.end(), shared->bonematrices)) << "the two must be posed differently";
  ASSERT_FALSE(std::equal(own.begin(), own.end(), second->bonematrices)) << "the copy starts unposed";
  ASSERT_EQ(PMDrawLinkedPair(a, b), 1);
  EXPECT_TRUE(std::equal(own.begin(), own.end(), second->bonematrices));
  PMFree();
  EXPECT_EQ(PMPartnerSkeleton(), nullptr);
}

// With a back end InitPlayers makes the pages first, in their order, each
// with its kept 256 x 256 window; a second match start makes them afresh
// without taking more slots, and PMFree gives them back.
TEST_F(LinkedPairTest, InitPlayersMakesTheModelsPagesWithABackEnd) {
  writeplyrcomnarchive(plyrcomn);
  gfxtest::installrecorder();
  TXPReset(active3d);
  auto used = [] {
    int32_t n = 0;
    for (const TexturePage& p : texturepages) n += (p.flags & TXP_USED) != 0 ? 1 : 0;
    return n;
  };
  const int32_t before = used();
  InitPlayers(13, 1, 2);
  static constexpr const char* kNames[PMPG_PAGES] = {"UNI0", "UNI1", "REF", "TAGS", "FACE"};
  int32_t last = -1;
  for (int32_t page = 0; page < PMPG_PAGES; ++page) {
    SCOPED_TRACE(kNames[page]);
    const int32_t slot = PMPageSlot(page);
    ASSERT_GT(slot, last) << "made in order";
    last = slot;
    const TexturePage& p = texturepages[slot];
    EXPECT_EQ(std::string(p.name, strnlen(p.name, sizeof p.name)), kNames[page]);
    EXPECT_NE(p.flags & TXP_KEEP, 0u);
    ASSERT_NE(p.window, nullptr);
    EXPECT_EQ(p.window->width, PMPG_PAGESIZE);
    EXPECT_EQ(p.window->height, PMPG_PAGESIZE);
  }
  const int32_t after = used();
  EXPECT_GE(after - before, PMPG_PAGES);
  InitPlayers(13, 1, 2);
  EXPECT_EQ(used(), after);
  for (int32_t page = 0; page < PMPG_PAGES; ++page) EXPECT_GE(PMPageSlot(page), 0);
  PMFree();
  for (int32_t page = 0; page < PMPG_PAGES; ++page) EXPECT_EQ(PMPageSlot(page), -1);
  TXPReset(nullptr);
  gfxtest::removerecorder();
}

}  // namespace
