// Player bodies: the generated skater and goalie load through the object
// loader and bind to the player skeleton, the rest pose puts every point
// back where the file has it, the uniform colour table and its checks,
// and a posed body drawn in its side's colour where the model stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/pmodel.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/maths.h"
#include "graphics/graphics_fixture.h"
#include "graphics/object_fixture.h"
#include "graphics/palette.h"
#include "graphics/rowpool.h"
#include "graphics/skeleton.h"
#include "graphics/swprims.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "mkdata/anim_rig.h"
#include "mkdata/league_sources.h"
#include "mkdata/player_writer.h"
#include "mkdata/writers.h"
#include "skeleton_source.h"

namespace {

using arenatest::contentskeleton;

class PlayerBodyTest : public gfxtest::ObjectFilesTest {
 protected:
  void SetUp() override {
    ObjectFilesTest::SetUp();
    if (HasFatalFailure()) return;
    ARENAResetState();
    def = contentskeleton();
    testutil::write_bytes(dir.path() / "player.4db", mkdata::skeleton_image(def));
    std::vector<mkdata::ArchiveEntry> entries;
    std::string error;
    mkdata::LeagueSources league;
    ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
    teams = league.teams;
    ASSERT_TRUE(mkdata::player_archive_entries(def, teams, &entries, &error)) << error;
    for (const auto& e : entries) testutil::write_bytes(dir.path() / e.name, e.data);
    skel = loadskeleton("player", MEM_VMM);
    ASSERT_NE(skel, nullptr);
  }
  void TearDown() override {
    PMFreeBodies();
    freeskeleton(skel);
    ARENAResetState();
    ObjectFilesTest::TearDown();
  }
  // Model n in the skeleton's rest pose, given a body.
  PlayerModel* restmodel(int32_t n, int32_t side, int32_t kind) {
    PlayerModel* m = PMModel(n);
    std::copy(skel->currentpoints, skel->currentpoints + 3 * skel->points, m->pose);
    PMSetBody(m, side, kind);
    return m;
  }

  mkdata::SkeletonDef def;
  std::vector<mkdata::TeamSource> teams;
  Skeleton* skel = nullptr;
};

TEST_F(PlayerBodyTest, BothBodiesLoadAndBindEveryBoxToItsBone) {
  for (const char* name : mkdata::kPlayerBodyNames) {
    OriHeader* body = oriload(name, MEM_VMM);
    ASSERT_NE(body, nullptr) << name;
    EXPECT_EQ(body->bindingcount, 14) << name;
    EXPECT_EQ(skelfrominstancea(body, skel), 1);
    for (int32_t i = 0; i < body->bindingcount; ++i) {
      const OriBoneBinding* b = origetbinding(body, i);
      const int32_t bone = skelbonebyname(skel, b->bone);
      ASSERT_GE(bone, 0) << name << " binding " << i;
      EXPECT_EQ(b->matrix, bone * 36) << name << " binding " << i;
    }
    EXPECT_GE(orifindmaterial(body, "TORB"), 0);
    oripurge(body);
  }
  EXPECT_EQ(PMLoadCommon(skel), 2);
}

TEST_F(PlayerBodyTest, TheRestPosePutsEveryPointWhereTheFileHasIt) {
  mkdata::OriModel model;
  std::string error;
  ASSERT_TRUE(mkdata::player_body(def, 1, &model, &error)) << error;
  // Loaded, freed and loaded again (a second match): the bodies bind afresh.
  ASSERT_EQ(PMLoadCommon(skel), 2);
  restmodel(5, 0, PMK_GOALIE);
  PMFreeBodies();
  ASSERT_EQ(PMLoadCommon(skel), 2);
  PlayerModel* m = restmodel(5, 0, PMK_GOALIE);
  ASSERT_EQ(PMHasBody(m), 1);
  // Camera at the world origin looking down +z, the model 1000 ahead: a
  // point p of the body is seen at p + (0, 0, 1000).
  resetview();
  setviewfov(0.6f, 640, 480);
  PMSetPosition(m, 0.0f, 0.0f, 1000.0f);
  PMSetHeading(m, 0);
  ASSERT_EQ(PMBodyTransform(m), 1);
  EXPECT_EQ(PMBodyDepth(m), 1000);
  // The instance's view points are the file's points moved 1000 ahead
  // (within half a unit: the stored rest frames and the frames built from
  // the posed points agree to float precision over limbs ~100 long).
  ASSERT_EQ(PMBodyPointCount(m), static_cast<int32_t>(model.points.size()));
  for (int32_t i = 0; i < static_cast<int32_t>(model.points.size()); ++i) {
    const float* v = PMBodyViewPoint(m, i);
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v[0], model.points[i][0], 0.5f) << "point " << i;
    EXPECT_NEAR(v[1], model.points[i][1], 0.5f) << "point " << i;
    EXPECT_NEAR(v[2], model.points[i][2] + 1000.0f, 0.5f) << "point " << i;
  }
}

TEST_F(PlayerBodyTest, AHalfTurnFacesTheBodyTheOtherWay) {
  ASSERT_EQ(PMLoadCommon(skel), 2);
  PlayerModel* m = restmodel(0, 0, PMK_SKATER);
  resetview();
  setviewfov(0.6f, 640, 480);
  PMSetPosition(m, 0.0f, 0.0f, 1000.0f);
  // The toe box's far corner: the feet point along +z at rest, so the
  // nearest point of the body after a half turn is where its farthest was.
  PMSetHeading(m, 0);
  ASSERT_EQ(PMBodyTransform(m), 1);
  float farthest = -1e9f;
  for (int32_t i = 0; i < PMBodyPointCount(m); ++i) farthest = std::max(farthest, PMBodyViewPoint(m, i)[2]);
  PMSetHeading(m, static_cast<int16_t>(0x8000));
  ASSERT_EQ(PMBodyTransform(m), 1);
  float nearest = 1e9f;
  for (int32_t i = 0; i < PMBodyPointCount(m); ++i) nearest = std::min(nearest, PMBodyViewPoint(m, i)[2]);
  EXPECT_NEAR(1000.0f - nearest, farthest - 1000.0f, 0.1f);
  EXPECT_GT(farthest - 1000.0f, 30.0f);
}

TEST_F(PlayerBodyTest, ASkeletonWithoutABodysBoneIsRefused) {
  mkdata::SkeletonDef partial = def;
  partial.bones.erase(std::remove_if(partial.bones.begin(), partial.bones.end(),
                                     [](const mkdata::SkelBoneDef& b) { return b.name == "rlarm"; }),
                      partial.bones.end());
  mkdata::OriModel model;
  std::string error;
  EXPECT_FALSE(mkdata::player_body(partial, 0, &model, &error));
  EXPECT_NE(error.find("rlarm"), std::string::npos) << error;
}

// ---- uniform colours ------------------------------------------------------------

TEST_F(PlayerBodyTest, UniformTableFollowsTheTeamsColours) {
  const std::vector<uint8_t> table = mkdata::player_uniform_table(teams);
  ASSERT_EQ(table.size(), 8u + 8u * mkdata::kUniformCount);
  uint32_t c[2];
  // Team 0 (dark blue and white) wears uniforms 1-4: home dark, away light.
  struct Case {
    int32_t number;
    uint32_t body, trim;
  };
  const Case cases[] = {{0, 0x101010, 0xF0F0F0}, {1, 0x1B4F8C, 0xF2F2F2}, {2, 0xF2F2F2, 0x1B4F8C},
                        {3, 0x1B4F8C, 0xF2F2F2}, {4, 0xF2F2F2, 0x1B4F8C}, {5, 0x1E5631, 0xC8A24A},
                        {106, 0x808080, 0xFFFFFF}};
  for (const Case& k : cases) {
    ASSERT_EQ(PMUniformColours(table.data(), static_cast<int32_t>(table.size()), k.number, c), 1) << k.number;
    EXPECT_EQ(c[0], k.body) << "uniform " << k.number;
    EXPECT_EQ(c[1], k.trim) << "uniform " << k.number;
  }
}

TEST_F(PlayerBodyTest, UniformTableReadsAreChecked) {
  std::vector<uint8_t> table = mkdata::player_uniform_table(teams);
  const int32_t size = static_cast<int32_t>(table.size());
  uint32_t c[2] = {7, 7};
  EXPECT_EQ(PMUniformColours(table.data(), size, -1, c), 0);
  EXPECT_EQ(PMUniformColours(table.data(), size, mkdata::kUniformCount, c), 0);
  // A count larger than the file: the entries past its end are not read.
  EXPECT_EQ(PMUniformColours(table.data(), size - 8, mkdata::kUniformCount - 1, c), 0);
  EXPECT_EQ(PMUniformColours(table.data(), size - 8, mkdata::kUniformCount - 2, c), 1);
  EXPECT_EQ(PMUniformColours(table.data(), 7, 0, c), 0);
  table[0] = 'X';
  EXPECT_EQ(PMUniformColours(table.data(), size, 1, c), 0);
}

TEST_F(PlayerBodyTest, AMissingUniformTakesTheSidesDefault) {
  // Uniform 200 is beyond the table: home falls back to 1, away to 2.
  PMLoadUniform(0, 200);
  PMLoadUniform(1, 200);
  EXPECT_EQ(PMUniformRGB(0, 0), 0x1B4F8Cu);
  EXPECT_EQ(PMUniformRGB(1, 0), 0xF2F2F2u);
  PMLoadUniform(0, 5);
  EXPECT_EQ(PMUniformRGB(0, 0), 0x1E5631u);
  EXPECT_EQ(PMUniformRGB(0, 1), 0xC8A24Au);
  // Without the table at all: the built-in colours.
  std::filesystem::remove(dir.path() / "unicolr.dat");
  PMLoadUniform(1, 5);
  EXPECT_EQ(PMUniformRGB(1, 0), 0xF2F2F2u);
  EXPECT_EQ(PMUniformRGB(1, 1), 0x1B4F8Cu);
}

// ---- drawn ----------------------------------------------------------------------

class PlayerBodyDrawTest : public PlayerBodyTest {
 protected:
  void SetUp() override {
    PlayerBodyTest::SetUp();
    if (HasFatalFailure()) return;
    resetwindows();
    ASSERT_EQ(initrow(), 1);
    resetview();
    resetswprims();
    loaddefaultpalette();
    window = createwindowsimple(320, 240, 8, MEM_VMM);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(setwindow(window), 1);
    setviewfov(0.6f, 320, 240);
  }
  void TearDown() override {
    resetswprims();
    resetwindows();
    resetpalette();
    PlayerBodyTest::TearDown();
  }
  // Pixels of value v in the box of half size r around (x, y).
  static int32_t count(uint8_t v, int32_t x, int32_t y, int32_t r) {
    int32_t n = 0;
    for (int32_t j = std::max(0, y - r); j < std::min(currentwindow.height, y + r); ++j)
      for (int32_t i = std::max(0, x - r); i < std::min(currentwindow.width, x + r); ++i)
        n += currentwindow.pixelbase[currentwindow.rowtable[j] + i] == v ? 1 : 0;
    return n;
  }
  static void clear() {
    for (int32_t y = 0; y < currentwindow.height; ++y)
      std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], 0, static_cast<size_t>(currentwindow.pitch));
  }
  WIND* window = nullptr;
};

TEST_F(PlayerBodyDrawTest, ASkaterIsDrawnInHisSidesColourWhereHeStands) {
  ASSERT_EQ(PMLoadCommon(skel), 2);
  PMLoadUniform(0, 5);  // dark green and gold
  PMLoadUniform(1, 2);  // white and dark blue
  PlayerModel* home = restmodel(0, 0, PMK_SKATER);
  PlayerModel* away = restmodel(6, 1, PMK_SKATER);
  // Seen from the front, 600 away, the camera at chest height; the home
  // player left of the view's centre, the away player right.
  const float campos[3] = {0.0f, 180.0f, -600.0f};
  setcamerapos(campos);
  PMSetPosition(home, -150.0f, 0.0f, 0.0f);
  PMSetPosition(away, 150.0f, 0.0f, 0.0f);
  PMSetHeading(home, static_cast<int16_t>(0x8000));
  PMSetHeading(away, static_cast<int16_t>(0x8000));
  clear();
  for (PlayerModel* m : {home, away}) {
    ASSERT_EQ(PMBodyTransform(m), 1);
    PMBodyDraw(m);
  }
  const uint8_t green = static_cast<uint8_t>(orirgbtopixel(0xFF1E5631u));
  const uint8_t white = static_cast<uint8_t>(orirgbtopixel(0xFFF2F2F2u));
  ASSERT_NE(green, white);
  int32_t h[2], a[2];
  const float hp[3] = {-150.0f, 190.0f, 0.0f}, ap[3] = {150.0f, 190.0f, 0.0f};
  ASSERT_TRUE(RMPointInFront(hp, nullptr, h));
  ASSERT_TRUE(RMPointInFront(ap, nullptr, a));
  // The jerseys: each model's chest in its own colour, none of the other's.
  EXPECT_GT(count(green, h[0], h[1], 20), 200);
  EXPECT_EQ(count(white, h[0], h[1], 20), 0);
  EXPECT_GT(count(white, a[0], a[1], 20), 200);
  EXPECT_EQ(count(green, a[0], a[1], 20), 0);
  // Nothing drawn far from either.
  EXPECT_EQ(count(0, 160, 10, 8), 16 * 16);
}

TEST_F(PlayerBodyDrawTest, WithoutBodiesNothingIsPosedOrDrawn) {
  std::filesystem::remove(dir.path() / "skater.ori");
  EXPECT_EQ(PMLoadCommon(skel), 1);
  PlayerModel* m = restmodel(0, 0, PMK_SKATER);
  EXPECT_EQ(PMHasBody(m), 0);
  EXPECT_EQ(PMBodyTransform(m), 0);
  EXPECT_EQ(PMHasBody(restmodel(5, 0, PMK_GOALIE)), 1);
  clear();
  PMBodyDraw(m);
  EXPECT_EQ(count(0, 160, 120, 160), 320 * 240);
}

}  // namespace
