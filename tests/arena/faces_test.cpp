// Player faces: blink timing on the engine's generator, the morph targets
// of a draw, and the fit of a picture's attachments to the mesh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/faces.h"
#include "cmn/random.h"

namespace {

std::vector<int32_t> plan(PlayerModel& m, int32_t blinking) {
  int32_t morphs[3] = {-1, -1, -1};
  const int32_t n = FACEPlanMorphs(&m, blinking, morphs);
  if (n < 0) return {-1};
  return std::vector<int32_t>(morphs, morphs + n);
}

TEST(FaceMorphs, ExpressionTwoWithClosedEyesShowsBothMorphs) {
  PlayerModel m{};
  m.expression = 2;
  m.eyesclosed = 1;
  m.facedirty = 1;
  EXPECT_EQ(plan(m, 0), (std::vector<int32_t>{FACE_MORPH_EXPRESSION2, FACE_MORPH_EYESCLOSED}));
  EXPECT_EQ(m.facedirty, 0);
  EXPECT_EQ(plan(m, 0), (std::vector<int32_t>{-1}));  // clean: the points stay
}

TEST(FaceMorphs, TargetsForEachSetting) {
  struct Case {
    const char* name;
    uint8_t expression, eyes, detail;
    int32_t blinking;
    std::vector<int32_t> morphs;
  };
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, {}},
      {"expression_1", 1, 0, 0, 0, {1}},
      {"expression_3_detail", 3, 0, 1, 0, {4, 2}},
      {"blinking", 0, 0, 0, 1, {0}},
      {"all", 1, 1, 1, 1, {1, 0, 2}},
  };
  for (const Case& c : cases) {
    PlayerModel m{};
    m.expression = c.expression;
    m.eyesclosed = c.eyes;
    m.facedetail = c.detail;
    m.facedirty = 1;
    EXPECT_EQ(plan(m, c.blinking), c.morphs) << c.name;
  }
}

TEST(FaceMorphs, ABlinkLeavesTheFaceDirtySoTheEyesReopen) {
  PlayerModel m{};
  m.facedirty = 0;
  EXPECT_EQ(plan(m, 1), (std::vector<int32_t>{FACE_MORPH_EYESCLOSED}));
  EXPECT_EQ(m.facedirty, 1);
  EXPECT_EQ(plan(m, 0), (std::vector<int32_t>{}));
  EXPECT_EQ(m.facedirty, 0);
}

TEST(FaceBlink, DueBlinksCloseTheEyesOnceAndScheduleTheNext) {
  seedrandom(11);
  PlayerModel m{};
  m.nextblink = 1000;
  EXPECT_EQ(FACEBlinkStep(&m, 999), 0);
  EXPECT_EQ(m.nextblink, 1000);
  EXPECT_EQ(FACEBlinkStep(&m, 1099), 1);
  const int32_t next = m.nextblink;
  EXPECT_GE(next, 1099 + 100);
  EXPECT_LE(next, 1099 + 500);
  EXPECT_EQ(FACEBlinkStep(&m, 1100), 0);  // not yet due again
  EXPECT_EQ(m.nextblink, next);
}

TEST(FaceBlink, NoBlinkAfterAGapOfAHundredTicks) {
  seedrandom(11);
  PlayerModel m{};
  m.nextblink = 1000;
  EXPECT_EQ(FACEBlinkStep(&m, 1100), 0);
  EXPECT_GE(m.nextblink, 1200);  // rescheduled from now
  EXPECT_LE(m.nextblink, 1600);
}

TEST(FaceBlink, EyesHeldClosedNeverBlink) {
  PlayerModel m{};
  m.eyesclosed = 1;
  m.nextblink = 0;
  EXPECT_EQ(FACEBlinkStep(&m, 50), 0);
  EXPECT_EQ(m.nextblink, 0);
}

TEST(FaceBlink, TheScheduleComesFromTheEngineGenerator) {
  // The same seed gives the same schedule; another seed another one.
  auto schedule = [](uint32_t seed) {
    seedrandom(seed);
    PlayerModel m{};
    std::vector<int32_t> ticks;
    int32_t now = 0;
    for (int i = 0; i < 4; ++i) {
      FACEBlinkStep(&m, now);
      ticks.push_back(m.nextblink);
      now = m.nextblink;
    }
    return ticks;
  };
  EXPECT_EQ(schedule(3), (std::vector<int32_t>{195, 335, 658, 1022}));
  EXPECT_EQ(schedule(3), schedule(3));
  EXPECT_NE(schedule(3), schedule(4));
}

TEST(FaceAttachments, MustCoverTheMesh) {
  struct Case {
    const char* name;
    int32_t points, faces, pairs, sets, subshapes, fit;
  };
  for (const Case& c : {Case{"exact", 40, 60, 40, 60, 6, 1}, Case{"more", 40, 60, 41, 61, 7, 1},
                        Case{"pairs_short", 40, 60, 39, 60, 6, 0}, Case{"sets_short", 40, 60, 40, 59, 6, 0},
                        Case{"five_subshapes", 40, 60, 40, 60, 5, 0}, Case{"no_mesh", 0, 0, 0, 0, 6, 0}}) {
    EXPECT_EQ(FACEAttachmentsFit(c.points, c.faces, c.pairs, c.sets, c.subshapes), c.fit) << c.name;
  }
}

}  // namespace
