// A roster player's look on his model (PMSetPlayerLook, as the line-up and
// every restore apply it): body by kind and hand, name and number, a
// skater's face and hand bit, a goalie's mask, and a body scale kept to a
// player's size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "pmfixture.h"
#include "arena/faces.h"
#include "arena/present.h"
#include "arena/sceneparts.h"
#include "mkdata/faces_writer.h"

namespace {

class PlayerLookTest : public pmtest::PlayerModelTest {
 protected:
  void SetUp() override {
    PlayerModelTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    std::vector<mkdata::ArchiveEntry> faces;
    ASSERT_TRUE(mkdata::face_archive_entries(def, &faces, &error)) << error;
    ASSERT_TRUE(mkdata::write_archive((dir.path() / "REQUIRED" / "FACES.VIV").string(), mkdata::ArchiveForm::form2,
                                      faces, &error))
        << error;
    ASSERT_TRUE(mkdata::write_archive((dir.path() / "GAMEDATA" / "MASKS.VIV").string(), mkdata::ArchiveForm::form2,
                                      mkdata::mask_archive_entries(), &error))
        << error;
    // The faces and masks first: the bodies' loading reads the faces.
    loadplayers(1, 2);
  }
  static PMPlayerLook look(int kind, int altbody, int hand, float scale) {
    PMPlayerLook l;
    l.kind = kind;
    l.altbody = altbody;
    l.hand = hand;
    l.scale = scale;
    l.number = 27;
    l.face = 12;
    l.mask = 3;
    // The roster's 16 bytes, all used: no terminator.
    std::memcpy(l.name, "\xE9toile-Marchands", 16);
    return l;
  }
};

TEST_F(PlayerLookTest, ASkaterGetsHisBodyNameNumberFaceHandAndScale) {
  PlayerModel* m = PMModel(3);
  PMSetBody(m, 0, PMK_GOALIE);  // a goalie's model before
  PMSetPlayerLook(m, look(kModelSkater, 0, 1, 1.1f));
  EXPECT_EQ(m->goalie, 0);
  EXPECT_EQ(m->side, 0);
  EXPECT_STREQ(m->name, "ETOILE-MARCHANDS");
  EXPECT_EQ(m->number, 27);
  EXPECT_EQ(FACEPictureNumber(m), 12);
  EXPECT_EQ(m->lefthanded, 1);
  EXPECT_FLOAT_EQ(m->bodyscale, 1.1f);
  // The hand bit picks the left-handed stick near the camera.
  EXPECT_EQ(PMChooseBodies(m, 0.0f).stick, PMB_LSTICK2);
  EXPECT_EQ(PMChooseBodies(m, 0.0f).body, PMB_PLAYER2);
  // No mask for a skater's look.
  EXPECT_EQ(PMMaskNumber(0), -1);
  // For a skater the hand bit has the last word over the alternate body.
  PMSetPlayerLook(m, look(kModelSkater, 1, 0, 1.0f));
  EXPECT_EQ(m->lefthanded, 0);
  EXPECT_EQ(PMChooseBodies(m, 0.0f).stick, PMB_STICK2);
}

TEST_F(PlayerLookTest, AGoalieGetsHisBodyGlovesByAltBodyAndHisSidesMaskButNoFace) {
  PlayerModel* m = PMModel(8);  // an away skater before
  PMSetBody(m, 1, PMK_SKATER);
  const int32_t face = FACEPictureNumber(m);
  PMSetPlayerLook(m, look(kModelGoalie, 1, 0, 1.3f));
  EXPECT_EQ(m->goalie, 1);
  EXPECT_EQ(m->side, 1);
  EXPECT_EQ(m->lefthanded, 1);
  EXPECT_EQ(PMChooseBodies(m, 0.0f).body, PMB_GOALIE2);
  EXPECT_EQ(PMChooseBodies(m, 0.0f).overlay, PMB_GLGLOV1);
  EXPECT_EQ(PMMaskNumber(1), 3);
  EXPECT_EQ(PMMaskNumber(0), -1);
  EXPECT_EQ(FACEPictureNumber(m), face);
  EXPECT_FLOAT_EQ(m->bodyscale, 1.3f);
  EXPECT_STREQ(m->name, "ETOILE-MARCHANDS");
  // The catcher back on the other hand; the hand bit is not a goalie's.
  PMSetPlayerLook(m, look(kModelGoalie, 0, 1, 1.0f));
  EXPECT_EQ(m->lefthanded, 0);
  EXPECT_EQ(PMChooseBodies(m, 0.0f).overlay, PMB_GRGLOV1);
}

TEST_F(PlayerLookTest, TheRefereeAndTheSittersAreLeftAlone) {
  for (int32_t n : {PM_REFEREE, 13, 14}) {
    SCOPED_TRACE("model " + std::to_string(n));
    PlayerModel* m = PMModel(n);
    PMDefaultModel(m, n);
    PMSetBody(m, n == PM_REFEREE ? 2 : n - 13, n == PM_REFEREE ? PMK_REFEREE : PMK_SITTER);
    PMSetPlayerLook(m, look(kModelGoalie, 1, 1, 1.5f));
    EXPECT_EQ(m->goalie, 0);
    EXPECT_EQ(m->lefthanded, 0);
    EXPECT_STREQ(m->name, "");
    EXPECT_FLOAT_EQ(m->bodyscale, 1.0f);
  }
  EXPECT_EQ(PMModel(PM_REFEREE)->referee, 1);
  EXPECT_EQ(PMModel(13)->sitter, 1);
}

struct ScaleCase {
  const char* name;
  float scale, kept;
};

class PlayerLookScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PlayerLookScale, OnlyAPlayersSizeIsTaken) {
  PlayerModel* m = PMModel(2);
  const float before = m->bodyscale;
  m->bodyscale = 0.9f;
  PMSetModelScale(m, GetParam().scale);
  EXPECT_FLOAT_EQ(m->bodyscale, GetParam().kept);
  m->bodyscale = before;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerLookScale,
    ::testing::Values(ScaleCase{"One", 1.0f, 1.0f}, ScaleCase{"Smallest", PM_MINSCALE, PM_MINSCALE},
                      ScaleCase{"Largest", PM_MAXSCALE, PM_MAXSCALE}, ScaleCase{"Tall", 1.07f, 1.07f},
                      ScaleCase{"TooSmall", 0.49f, 1.0f}, ScaleCase{"TooLarge", 2.01f, 1.0f},
                      ScaleCase{"Zero", 0.0f, 1.0f}, ScaleCase{"Negative", -1.0f, 1.0f},
                      ScaleCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 1.0f},
                      ScaleCase{"Infinite", std::numeric_limits<float>::infinity(), 1.0f}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

}  // namespace
