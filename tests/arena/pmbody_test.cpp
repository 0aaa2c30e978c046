// Player bodies: the 17 generated bodies load through the object loader
// with their parts and bind to the player skeleton, the body and overlay a
// model gets by kind and distance, the rest pose puts every point back
// where the file has it, the uniform colour table and its checks, and a
// posed body drawn in its side's colour where the model stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arenaview_fixture.h"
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

TEST_F(PlayerBodyTest, EveryBodyLoadsWithItsPartsAndBindsEveryPieceToItsBone) {
  ASSERT_EQ(std::size(mkdata::kPlayerBodyNames), static_cast<size_t>(PM_BODIES));
  // The parts each kind of body has: a whole player (all but the cuffs),
  // the torso alone, a hand overlay (hands and cuffs).
  const std::vector<int32_t> player = {PMN_TORSO, PMN_LUARM, PMN_LLARM, PMN_LHAND, PMN_RUARM,
                                       PMN_RLARM, PMN_RHAND, PMN_NECK,  PMN_LULEG, PMN_LLLEG,
                                       PMN_RULEG, PMN_RLLEG, PMN_HEAD,  PMN_RFOOT, PMN_LFOOT};
  const std::vector<int32_t> torso = {PMN_TORSO, PMN_NECK};
  const std::vector<int32_t> hands = {PMN_LHAND, PMN_RHAND, PMN_LCUFF, PMN_RCUFF};
  auto partsof = [&](int32_t b) -> const std::vector<int32_t>& {
    if (b <= PMB_TORSO2) return torso;
    return b >= PMB_GLGLOV0 ? hands : player;
  };
  ASSERT_EQ(PMLoadCommon(skel), PM_OBJECTS);
  for (int32_t b = 0; b < PM_BODIES; ++b) {
    SCOPED_TRACE(kPMBodyNames[b]);
    EXPECT_STREQ(mkdata::kPlayerBodyNames[b], kPMBodyNames[b]);
    OriHeader* body = PMBodyObject(b);
    ASSERT_NE(body, nullptr);
    const std::vector<int32_t>& want = partsof(b);
    EXPECT_EQ(body->bindingcount, static_cast<int32_t>(want.size()));
    for (int32_t i = 0; i < body->bindingcount; ++i) {
      const OriBoneBinding* binding = origetbinding(body, i);
      EXPECT_GE(skelbonebyname(skel, binding->bone), 0) << "binding " << i;
    }
    for (int32_t p = 0; p < PM_PARTS; ++p) {
      const bool has = std::find(want.begin(), want.end(), p) != want.end();
      EXPECT_EQ(PMBodyPart(b, p) >= 0, has) << kPMPartNames[p];
    }
    EXPECT_GE(orifindmaterial(body, "TORB"), 0) << "jersey back";
  }
  // The sticks: shaft and blade on the stick bone, a goalie's paddle.
  for (int32_t k = PMB_STICK0; k < PM_OBJECTS; ++k) {
    SCOPED_TRACE(kPMBodyNames[k]);
    EXPECT_STREQ(mkdata::kPlayerStickNames[k - PM_BODIES], kPMBodyNames[k]);
    OriHeader* stick = PMBodyObject(k);
    ASSERT_NE(stick, nullptr);
    EXPECT_GE(orifindpart(stick, "shaft"), 0);
    EXPECT_GE(orifindpart(stick, "blade"), 0);
    EXPECT_EQ(orifindpart(stick, "paddle") >= 0, k >= PMB_GSTICK0);
    for (int32_t i = 0; i < stick->bindingcount; ++i) EXPECT_STREQ(origetbinding(stick, i)->bone, "stick");
  }
  EXPECT_EQ(PMBodyPart(-1, PMN_TORSO), -1);
  EXPECT_EQ(PMBodyPart(PMB_PLAYER0, PM_PARTS), -1);
}

// Whole bodies at the three levels: far about 60 faces, middle about 150,
// near about 350.
TEST_F(PlayerBodyTest, TheThreeLevelsOfABodyGrowInDetail) {
  ASSERT_EQ(PMLoadCommon(skel), PM_OBJECTS);
  for (int32_t first : {PMB_PLAYER0, PMB_GOALIE0}) {
    SCOPED_TRACE(kPMBodyNames[first]);
    const int32_t far = PMBodyObject(first)->facecount, middle = PMBodyObject(first + 1)->facecount,
                  near = PMBodyObject(first + 2)->facecount;
    EXPECT_GE(far, 45);
    EXPECT_LE(far, 80);
    EXPECT_GE(middle, 120);
    EXPECT_LE(middle, 190);
    EXPECT_GE(near, 300);
    EXPECT_LE(near, 400);
  }
  // The middle and near gloves are finer than the far ones they replace.
  EXPECT_LT(PMBodyObject(PMB_PGLOV0)->facecount, PMBodyObject(PMB_PGLOV1)->facecount);
  EXPECT_LT(PMBodyObject(PMB_GRGLOV0)->facecount, PMBodyObject(PMB_GRGLOV1)->facecount);
}

TEST_F(PlayerBodyTest, AMissingBodyIsReportedAndLeavesTheOthers) {
  std::filesystem::remove(dir.path() / "GOALIE2.ori");
  EXPECT_EQ(PMLoadCommon(skel), PM_OBJECTS - 1);
  EXPECT_EQ(PMBodyObject(PMB_GOALIE2), nullptr);
  EXPECT_EQ(PMBodyPart(PMB_GOALIE2, PMN_TORSO), -1);
  EXPECT_NE(PMBodyObject(PMB_GOALIE1), nullptr);
  EXPECT_EQ(PMLoadBody(PMB_GOALIE2, "GOALIE2"), 0);
  EXPECT_EQ(PMLoadBody(PM_OBJECTS, "GOALIE1"), 0);
  EXPECT_EQ(PMLoadBody(-1, "GOALIE1"), 0);
}

// The body and overlay by kind and view depth, at full and reduced player
// detail. With a projection scale of 500 the distances are their base
// values: distance 6 is 2500, distance 10 1800, the sticks' 4 and 5 2500
// and 1500; reduced a third of that (825, 594, 825, 495).
TEST_F(PlayerBodyTest, BodiesAreChosenByKindAndDistance) {
  struct Case {
    const char* name;
    float depth;
    int32_t detail;
    int32_t kind;
    int32_t lefthanded, glovesoff, visor, stickinhands;
    int32_t body, overlay, stick, showvisor;
  };
  const Case cases[] = {
      {"skater_far", 2600, 1, PMK_SKATER, 0, 0, 1, 1, PMB_PLAYER0, PMB_PGLOV0, PMB_STICK0, 0},
      {"skater_at_far_limit", 2500, 1, PMK_SKATER, 0, 0, 1, 1, PMB_PLAYER1, PMB_PGLOV0, PMB_STICK1, 1},
      {"skater_middle", 1900, 1, PMK_SKATER, 0, 0, 1, 1, PMB_PLAYER1, PMB_PGLOV0, PMB_STICK1, 1},
      {"skater_at_near_limit", 1800, 1, PMK_SKATER, 0, 0, 1, 1, PMB_PLAYER2, PMB_PGLOV1, PMB_STICK1, 1},
      {"skater_at_stick_limit", 1500, 1, PMK_SKATER, 0, 0, 1, 1, PMB_PLAYER2, PMB_PGLOV1, PMB_STICK2, 1},
      {"skater_near_no_visor", 400, 1, PMK_SKATER, 0, 0, 0, 1, PMB_PLAYER2, PMB_PGLOV1, PMB_STICK2, 0},
      {"skater_near_lefty", 400, 1, PMK_SKATER, 1, 0, 1, 1, PMB_PLAYER2, PMB_PGLOV1, PMB_LSTICK2, 1},
      {"skater_middle_lefty", 1900, 1, PMK_SKATER, 1, 0, 1, 1, PMB_PLAYER1, PMB_PGLOV0, PMB_STICK1, 1},
      {"skater_no_stick", 400, 1, PMK_SKATER, 0, 0, 1, 0, PMB_PLAYER2, PMB_PGLOV1, -1, 1},
      {"skater_fists", 400, 1, PMK_SKATER, 0, 1, 1, 1, PMB_PLAYER2, PMB_FISTS, PMB_STICK2, 1},
      {"skater_fists_far", 3000, 1, PMK_SKATER, 0, 1, 1, 1, PMB_PLAYER0, PMB_FISTS, PMB_STICK0, 0},
      {"reduced_far", 900, 0, PMK_SKATER, 0, 0, 1, 1, PMB_PLAYER0, PMB_PGLOV0, PMB_STICK0, 0},
      {"reduced_middle", 700, 0, PMK_SKATER, 0, 0, 1, 1, PMB_PLAYER1, PMB_PGLOV0, PMB_STICK1, 1},
      {"reduced_near", 450, 0, PMK_SKATER, 0, 0, 1, 1, PMB_PLAYER2, PMB_PGLOV1, PMB_STICK2, 1},
      {"goalie_far", 2600, 1, PMK_GOALIE, 0, 0, 0, 1, PMB_GOALIE0, PMB_GRGLOV0, PMB_GSTICK0, 0},
      {"goalie_middle_lefty", 2000, 1, PMK_GOALIE, 1, 0, 0, 1, PMB_GOALIE1, PMB_GLGLOV0, PMB_GSTICK1, 0},
      {"goalie_near", 1000, 1, PMK_GOALIE, 0, 0, 0, 1, PMB_GOALIE2, PMB_GRGLOV1, PMB_GSTICK2, 0},
      {"goalie_near_lefty", 1000, 1, PMK_GOALIE, 1, 0, 0, 1, PMB_GOALIE2, PMB_GLGLOV1, PMB_GSTICK2, 0},
      {"goalie_reduced_far", 1000, 0, PMK_GOALIE, 0, 0, 0, 1, PMB_GOALIE0, PMB_GRGLOV0, PMB_GSTICK0, 0},
      {"referee_far", 5000, 1, PMK_REFEREE, 0, 0, 1, 1, PMB_REFEREE, -1, -1, 0},
      {"referee_near", 300, 0, PMK_REFEREE, 0, 1, 1, 1, PMB_REFEREE, -1, -1, 0},
      {"sitter_near", 300, 1, PMK_SITTER, 0, 0, 1, 1, PMB_PLAYER2, PMB_PGLOV1, PMB_STICK2, 1},
  };
  ASSERT_EQ(PMLoadCommon(skel), PM_OBJECTS);
  const int32_t saved = GraphicDetails[GD_PLAYERDETAIL];
  view.fscale = 500.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicDetails[GD_PLAYERDETAIL] = c.detail;
    PMSetLODDistances();
    PlayerModel* m = restmodel(c.kind == PMK_REFEREE ? 12 : 3, 0, c.kind);
    m->lefthanded = static_cast<uint8_t>(c.lefthanded);
    m->hands[0] = static_cast<uint8_t>(c.glovesoff);
    m->visor = static_cast<uint8_t>(c.visor);
    m->stickinhands = static_cast<uint8_t>(c.stickinhands);
    const PMBodyChoice got = PMSelectLOD(m, c.depth);
    EXPECT_EQ(got.body, c.body);
    EXPECT_EQ(got.overlay, c.overlay);
    EXPECT_EQ(got.stick, c.stick);
    EXPECT_EQ(got.visor, c.showvisor);
    EXPECT_EQ(PMChosenBodies(m).body, c.body);
  }
  GraphicDetails[GD_PLAYERDETAIL] = saved;
  PMSetLODDistances();
}

// The plain shadow's quads: the body quad, then each joint segment laid on
// the ice with its half-widths at its two ends; legs and upper arms only
// nearer than distance 6 (2500 here); the stick only while held.
TEST_F(PlayerBodyTest, ShadowQuadsLieAroundTheJointsOnTheIce) {
  ASSERT_EQ(PMLoadCommon(skel), PM_OBJECTS);
  const int32_t saved = GraphicDetails[GD_PLAYERDETAIL];
  GraphicDetails[GD_PLAYERDETAIL] = 1;
  view.fscale = 500.0f;
  PMSetLODDistances();
  PlayerModel* m = restmodel(2, 0, PMK_SKATER);
  PMSetPosition(m, 1000.0f, 0.0f, 500.0f);
  PMSetHeading(m, 0);
  float quads[PM_SHADOWQUADS][4][3];
  EXPECT_EQ(PMShadowQuads(m, 3000.0f, quads, PM_SHADOWQUADS), 4);  // body, forearms, stick
  m->stickinhands = 0;
  EXPECT_EQ(PMShadowQuads(m, 3000.0f, quads, PM_SHADOWQUADS), 3);
  m->stickinhands = 1;
  ASSERT_EQ(PMShadowQuads(m, 2000.0f, quads, PM_SHADOWQUADS), 8);
  EXPECT_EQ(PMShadowQuads(m, 2000.0f, quads, 2), 2);  // no more than room
  // Rest points on the ice, moved to the model's position.
  auto at = [&](const char* name, float* out) {
    const int32_t i = skelfindbone(skel, name);
    ASSERT_GE(i, 0) << name;
    out[0] = m->pose[3 * i] + 1000.0f;
    out[1] = 0.0f;
    out[2] = m->pose[3 * i + 2] + 500.0f;
  };
  // Segment quads in order: left forearm, right forearm, stick, left leg,
  // right leg, left upper arm, right upper arm.
  struct Seg {
    int32_t quad;
    const char* a;
    const char* b;
    float wa, wb;
  };
  const Seg segs[] = {{1, "lwrist", "lelbow", 20, 15}, {2, "rwrist", "relbow", 20, 15}, {3, "stikbutt", "stikheel", 8, 8},
                      {4, "lankle", "lhip", 30, 20},   {5, "rankle", "rhip", 30, 20},   {6, "lelbow", "lshldr", 20, 15},
                      {7, "relbow", "rshldr", 20, 15}};
  for (const Seg& g : segs) {
    SCOPED_TRACE(g.a);
    float a[3], b[3];
    at(g.a, a);
    at(g.b, b);
    const float* q[4] = {quads[g.quad][0], quads[g.quad][1], quads[g.quad][2], quads[g.quad][3]};
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    // Corners 0 and 3 straddle a, 1 and 2 straddle b, each at its
    // half-width across the segment; all on the ice.
    for (int32_t k = 0; k < 4; ++k) {
      const float* end = (k == 0 || k == 3) ? a : b;
      const float w = (k == 0 || k == 3) ? g.wa : g.wb;
      const float ox = q[k][0] - end[0], oz = q[k][2] - end[2];
      EXPECT_NEAR(std::sqrt(ox * ox + oz * oz), w, 0.01f) << "corner " << k;
      EXPECT_NEAR(ox * dx + oz * dz, 0.0f, 0.05f) << "corner " << k;
      EXPECT_EQ(q[k][1], 0.0f);
    }
    // Opposite sides of the segment.
    EXPECT_NEAR(q[0][0] + q[3][0], 2 * a[0], 0.01f);
    EXPECT_NEAR(q[1][2] + q[2][2], 2 * b[2], 0.01f);
  }
  // The body quad: each shoulder 30 and each hip 20 beyond its rest point,
  // away from their middle.
  const char* corners[4] = {"lshldr", "rshldr", "rhip", "lhip"};
  const float push[4] = {30, 30, 20, 20};
  for (int32_t k = 0; k < 4; ++k) {
    float p[3];
    at(corners[k], p);
    const float ox = quads[0][k][0] - p[0], oz = quads[0][k][2] - p[2];
    EXPECT_NEAR(std::sqrt(ox * ox + oz * oz), push[k], 0.01f) << corners[k];
  }
  // A forearm folded to nothing on the ice draws no quad.
  const int32_t wrist = skelfindbone(skel, "lwrist"), elbow = skelfindbone(skel, "lelbow");
  m->pose[3 * wrist] = m->pose[3 * elbow];
  m->pose[3 * wrist + 2] = m->pose[3 * elbow + 2];
  EXPECT_EQ(PMShadowQuads(m, 3000.0f, quads, PM_SHADOWQUADS), 3);
  GraphicDetails[GD_PLAYERDETAIL] = saved;
  PMSetLODDistances();
}

TEST_F(PlayerBodyTest, TheRestPosePutsEveryPointWhereTheFileHasIt) {
  // Loaded, freed and loaded again (a second match): the bodies bind afresh.
  ASSERT_EQ(PMLoadCommon(skel), PM_OBJECTS);
  restmodel(5, 0, PMK_GOALIE);
  PMFreeBodies();
  ASSERT_EQ(PMLoadCommon(skel), PM_OBJECTS);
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
  mkdata::OriModel model;
  std::string error;
  ASSERT_TRUE(mkdata::player_body(def, PMChosenBodies(m).body, &model, &error)) << error;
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
  ASSERT_EQ(PMLoadCommon(skel), PM_OBJECTS);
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
  EXPECT_FALSE(mkdata::player_body(partial, PMB_PLAYER1, &model, &error));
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
    loaddefaultpalette();
    window = arenatest::openview(320, 240);
    ASSERT_NE(window, nullptr);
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
  ASSERT_EQ(PMLoadCommon(skel), PM_OBJECTS);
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
  for (const char* name : {"PLAYER0", "PLAYER1", "PLAYER2"}) std::filesystem::remove(dir.path() / (std::string(name) + ".ori"));
  EXPECT_EQ(PMLoadCommon(skel), PM_OBJECTS - 3);
  PlayerModel* m = restmodel(0, 0, PMK_SKATER);
  EXPECT_EQ(PMHasBody(m), 0);
  EXPECT_EQ(PMBodyTransform(m), 0);
  EXPECT_EQ(PMHasBody(restmodel(5, 0, PMK_GOALIE)), 1);
  clear();
  PMBodyDraw(m);
  EXPECT_EQ(count(0, 160, 120, 160), 320 * 240);
}

}  // namespace
