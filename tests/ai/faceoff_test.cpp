// Face-offs: places for every dot, spot and end flag; the draw's quality,
// winner and receiver; the drop's puck; and a harness on the headless
// clock in which the players skate to their places, settle, draw and the
// puck drops.
#include <gtest/gtest.h>

#include "ai/actions.h"
#include "ai/ai.h"
#include "ai/aiservices.h"
#include "ai/faceoff.h"
#include "ai/objectives.h"
#include "match/gameflow.h"
#include "match/random.h"
#include "fixtures/random_seed.h"
#include "movement_fixture.h"

namespace {

using animfx::MovementTest;

using testutil::seedfor;

// ---- places ------------------------------------------------------------------------------

struct SpotCase {
  const char* name;
  int32_t f, g;
  bool endflag;
  int16_t position;
  int16_t onice;
  bool pulled;
  int32_t tx, tz;
};

class SpotTest : public ::testing::TestWithParam<SpotCase> {
 protected:
  void SetUp() override { MatchRecordsResetState(); }
  void TearDown() override { MatchRecordsResetState(); }
};

TEST_P(SpotTest, Target) {
  const SpotCase c = GetParam();
  GameObject& o = gameobjects[1];
  o.index = 1;
  o.flags1 = c.endflag ? kObjDefendsMinusZ : 0;
  o.position = c.position;
  teamingame[0].onice = c.onice;
  teamingame[0].linestate = static_cast<int16_t>(c.pulled ? 0xFF00 : 0);
  int32_t tx = 0, tz = 0;
  AIFaceoffTarget(&o, c.f, c.g, &tx, &tz);
  EXPECT_EQ(tx, c.tx);
  EXPECT_EQ(tz, c.tz);
}

INSTANTIATE_TEST_SUITE_P(
    Dots, SpotTest,
    ::testing::Values(
        // Centre dot.
        SpotCase{"CentreLD", 0, 0, true, 1, 6, false, -468, -588},
        SpotCase{"CentreLDOtherEnd", 0, 0, false, 1, 6, false, 468, 588},
        SpotCase{"CentreC", 0, 0, true, 4, 6, false, 0, -144},
        SpotCase{"CentreRW", 0, 0, false, 5, 6, false, -768, 96},
        SpotCase{"CentreX", 0, 0, true, 6, 6, false, 0, -768},
        // Neutral-zone dots: the defence shifts with the dot.
        SpotCase{"NeutralLD", 1056, 1412, true, 1, 6, false, 324, 648},
        SpotCase{"NeutralRD", 1056, 1412, true, 2, 6, false, 1260, 824},
        SpotCase{"NeutralLW", 1056, 1412, true, 3, 6, false, 288, 1316},
        SpotCase{"NeutralLeftLD", -1056, 1412, true, 1, 6, false, -1260, 824},
        SpotCase{"NeutralBelowLD", 1056, -1412, false, 1, 6, false, 1260, -824},
        SpotCase{"NeutralBelowRD", 1056, -1412, false, 2, 6, false, 324, -647},
        // End-zone dot in the zone the side attacks.
        SpotCase{"AttackLD", 1056, 3312, true, 1, 6, false, 120, 2372},
        SpotCase{"AttackRD", 1056, 3312, true, 2, 6, false, 1560, 2372},
        SpotCase{"AttackLW", 1056, 3312, true, 3, 6, false, 288, 3216},
        SpotCase{"AttackRW", 1056, 3312, true, 5, 6, false, 1824, 3216},
        SpotCase{"AttackC", 1056, 3312, true, 4, 6, false, 1056, 3168},
        // The same dot in the zone the side defends.
        SpotCase{"DefendLD", 1056, 3312, false, 1, 6, false, 936, 4056},
        SpotCase{"DefendRD", 1056, 3312, false, 2, 6, false, 312, 3480},
        SpotCase{"DefendLW", 1056, 3312, false, 3, 6, false, 1824, 3408},
        SpotCase{"DefendRWInside", 1056, 3312, false, 5, 6, false, 144, 3408},
        SpotCase{"DefendWingThreeSkaters", 1056, 3312, false, 2, 4, false, 288, 3408},
        SpotCase{"DefendLDSixSkaters", 1056, 3312, false, 1, 6, true, 240, 4056},
        // A left end-zone dot at the other end.
        SpotCase{"LeftDefendLD", -1056, -3312, true, 1, 6, false, -936, -4056},
        SpotCase{"LeftDefendRD", -1056, -3312, true, 2, 6, false, -312, -3480},
        SpotCase{"LeftDefendLW", -1056, -3312, true, 3, 6, false, -1824, -3408},
        SpotCase{"LeftDefendRW", -1056, -3312, true, 5, 6, false, -144, -3408},
        SpotCase{"LeftAttackLD", -1056, -3312, false, 1, 6, false, -120, -2372},
        SpotCase{"LeftAttackRD", -1056, -3312, false, 2, 6, false, -1560, -2372},
        // Rows of four and five players.
        SpotCase{"RowFourLD", 0, 0, true, 1, 4, false, -768, -96},
        SpotCase{"RowFourLW", 0, 0, true, 3, 4, false, -468, -588},
        SpotCase{"RowFiveRD", 0, 0, true, 2, 5, false, 768, -96},
        SpotCase{"RowFivePulledIsSix", 0, 0, true, 2, 5, true, 468, -588},
        // Counts without a row use the nearest one, never past the table.
        SpotCase{"RowThreeClamped", 0, 0, true, 1, 3, false, -768, -96},
        SpotCase{"RowNineClamped", 0, 0, true, 1, 9, false, -468, -588},
        SpotCase{"NegativeCountClamped", 0, 0, true, 6, -3, false, 0, -4272}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the draw ----------------------------------------------------------------------------

TEST(DrawQuality, ByHitFrame) {
  struct C {
    int32_t id, frame, q;
  };
  for (const C& c : {C{516, 9, 9}, C{517, 9, 9}, C{516, 5, 5}, C{516, 13, 5}, C{518, 13, 13}, C{518, 10, 10},
                     C{518, 30, 0}, C{516, 0, 0}, C{545, 9, 0}, C{4, 9, 0}})
    EXPECT_EQ(AIDrawQuality(c.id, c.frame), c.q) << c.id << " " << c.frame;
}

TEST(DrawWinner, ByQualitiesAndRatings) {
  MatchRecordsResetState();
  struct C {
    int32_t qh, qa, rh, ra, roll, away;
  };
  for (const C& c : {// Untimed draws: base 16 against rand(33).
                     C{0, 0, 5, 5, 15, 1}, C{0, 0, 5, 5, 16, 0}, C{0, 0, 5, 9, 19, 1}, C{0, 0, 5, 9, 20, 0},
                     // A perfect home draw wins unless the away rating beats the roll.
                     C{16, 0, 5, 5, 0, 0}, C{16, 0, 5, 5, 32, 0}, C{16, 0, 5, 8, 2, 1}, C{16, 0, 5, 8, 3, 0},
                     // A perfect away draw against an untimed home draw.
                     C{0, 16, 5, 5, 31, 1}, C{0, 16, 5, 5, 32, 0}, C{0, 16, 9, 5, 27, 1}, C{0, 16, 9, 5, 28, 0},
                     C{9, 13, 7, 7, 19, 1}, C{9, 13, 7, 7, 20, 0}}) {
    matchstate.randomstate = seedfor(33, c.roll);
    EXPECT_EQ(AIFaceoffAwayWins(c.qh, c.qa, c.rh, c.ra), c.away)
        << c.qh << " " << c.qa << " " << c.rh << " " << c.ra << " roll " << c.roll;
  }
}

TEST(DrawIndex, ByOctantAndHand) {
  GameObject o{};
  o.index = 4;
  o.position = 4;
  EXPECT_EQ(AIDrawIndex(&o, 4), 0);
  EXPECT_EQ(AIDrawIndex(&o, 5), -1);
  EXPECT_EQ(AIDrawIndex(&o, 2), 1);
  o.ratings[14] = 1;
  EXPECT_EQ(AIDrawIndex(&o, 6), 1);
  EXPECT_EQ(AIDrawIndex(&o, 3), -1);
}

class FaceoffTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    for (int side = 0; side < 2; ++side) teamingame[side].onice = 6;
    for (int n = 0; n < 6; ++n) gameobjects[n].flags1 |= kObjDefendsMinusZ;
    for (int n = 6; n < 12; ++n) gameobjects[n].flags1 = static_cast<uint8_t>(gameobjects[n].flags1 & ~kObjDefendsMinusZ);
  }
  void TearDown() override {
    gfvars.puckdropready = 0;
    gfvars.faceoffallowed = 0;
    MovementTest::TearDown();
  }
  // One game tick of the 12 players: objectives, then animation and motion.
  void gametick() {
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      AIRunObjective(&o, AITopObjective(&o));
      PATick(&o);
    }
  }
};

TEST_F(FaceoffTest, ReceiverFoundByOctantOrder) {
  GameObject& w = gameobjects[4];
  place(w, 0, 0, 0);
  // Team-mates in octants 1 (ahead right), 7 (ahead left) and 3.
  place(gameobjects[1], 500, 500, 0);
  place(gameobjects[2], -500, 500, 0);
  place(gameobjects[3], 500, -500, 0);
  place(gameobjects[5], 4000, 4000, 0);
  place(gameobjects[0], 0, 500, 0);  // the goalie never receives
  gameobjects[5].x = 0;
  gameobjects[5].z = -3000;  // octant 4
  EXPECT_EQ(AIFaceoffReceiver(&w, 0), &gameobjects[2]);  // 0 empty, then 7 (o - 1)
  EXPECT_EQ(AIFaceoffReceiver(&w, 1), &gameobjects[1]);
  EXPECT_EQ(AIFaceoffReceiver(&w, 4), &gameobjects[5]);
  EXPECT_EQ(AIFaceoffReceiver(&w, 5), &gameobjects[5]);  // 5 empty, 4 next
  EXPECT_EQ(AIFaceoffReceiver(&w, 2), &gameobjects[1]);  // 2 empty, 1 next
  place(gameobjects[1], 4000, 4000, 0);
  place(gameobjects[2], 4000, 4000, 0);
  place(gameobjects[3], 4000, 4000, 0);
  gameobjects[5].z = 3000;
  gameobjects[1].z = gameobjects[2].z = gameobjects[3].z = 3000;
  gameobjects[1].x = gameobjects[2].x = gameobjects[3].x = 0;
  EXPECT_EQ(AIFaceoffReceiver(&w, 4), nullptr);  // everyone ahead, octants 2-6 empty
}

TEST_F(FaceoffTest, UntimedDropLeavesThePuckOnTheDot) {
  matchstate.faceoffx = 1056;
  matchstate.faceoffz = -1412;
  matchstate.playflags |= kPlayStopped;
  AISetObjective(&gameobjects[4], kObjFaceoffPlayer);
  AISetObjective(&gameobjects[10], kObjFaceoffPlayer);
  matchstate.randomstate = seedfor(33, 0);
  AIFaceoffDrop();
  const GameObject& puck = gameobjects[kPuck];
  EXPECT_EQ(animfx::v(puck.speed), 0.0f);
  EXPECT_EQ(animfx::v(puck.x), 1056.0f);
  EXPECT_EQ(animfx::v(puck.z), -1412.0f);
  EXPECT_EQ(AITopObjective(&puck), kObjPNorm);
  EXPECT_EQ(AITopObjective(&gameobjects[kReferee]), kObjRefNorm);
  EXPECT_FALSE(matchstate.playflags & kPlayStopped);
  EXPECT_EQ(AIFaceoffsWon(1), 1);  // 16 > 0: the away centre
  EXPECT_EQ(animfx::v(gameobjects[4].countdown), 0);  // no delay without a timed draw
}

TEST_F(FaceoffTest, TimedDropPassesToTheReceiver) {
  matchstate.faceoffx = 0;
  matchstate.faceoffz = 0;
  GameObject& home = gameobjects[4];
  GameObject& away = gameobjects[10];
  place(home, 0, -144, 0);
  place(away, 0, 144, 0x8000);
  place(gameobjects[1], -400, -600, 0);  // behind the home centre: octant 4-5
  AISetObjective(&home, kObjFaceoffPlayer);
  AISetObjective(&away, kObjFaceoffPlayer);
  PAPlayAnim(&home, 516, 0, 1.0f, 9, 1, 1);  // a perfect draw
  home.ratings[15] = 20;
  away.ratings[15] = 0;
  for (int n : {2, 3, 5}) place(gameobjects[n], 0, 2000, 0);  // ahead of him
  // The home side's draw word 0, turned by its end flag to octant 4.
  matchstate.work268[1] = 0;
  matchstate.randomstate = seedfor(33, 32);
  AIFaceoffDrop();
  EXPECT_EQ(AIFaceoffsWon(0), 1);
  const GameObject& puck = gameobjects[kPuck];
  // w = 9 / 4 = 2: 20 x 2 = 40, at least 60 to a receiver.
  EXPECT_EQ(animfx::v(puck.speed), 60.0f);
  EXPECT_EQ(animfx::v(matchstate.passreceiver), 1);
  EXPECT_EQ(AITopObjective(&gameobjects[1]), 14);
  EXPECT_LT(animfx::v(puck.vz), 0.0f);
  EXPECT_GE(animfx::v(home.countdown), 18);
  EXPECT_LE(animfx::v(home.countdown), 22);
}

// The whole face-off on the headless clock, for every dot: the players
// skate to their places and settle, the centres draw, the puck drops.
struct Dot {
  int32_t x, z;
};

class FaceoffHarness : public FaceoffTest, public ::testing::WithParamInterface<Dot> {
 protected:
  // Plays one face-off from the spread line-up; the side that won.
  int play(uint32_t seed) {
    matchstate.randomstate = seed;
    const Dot d = GetParam();
    matchstate.faceoffx = static_cast<int16_t>(d.x);
    matchstate.faceoffz = static_cast<int16_t>(d.z);
    matchstate.playflags |= kPlayStopped;
    AISetObjective(&gameobjects[kPuck], kObjPuckNothing);
    AISendToFaceoffOrBench();
    int settled = 0;
    for (int t = 0; t < 1500 && !settled; ++t) {
      gametick();
      settled = AIPlayersSettled();
    }
    EXPECT_EQ(settled, 1) << "players never settled";
    for (int n = 0; n < 12; ++n) {
      GameObject& o = gameobjects[n];
      EXPECT_NE(AITopObjective(&o), kObjGotoFaceoff) << n << " at " << animfx::v(o.x) << "," << animfx::v(o.z) << " target " << animfx::v(objsteering[n].tx) << "," << animfx::v(objsteering[n].tz)  << " pos " << animfx::v(o.position);
      if (o.position == 0) continue;
      EXPECT_LE(std::abs(o.x - static_cast<float>(objsteering[n].tx)), 48.0f) << n;
      EXPECT_LE(std::abs(o.z - static_cast<float>(objsteering[n].tz)), 48.0f) << n;
    }
    // The puck's set-up: the drop countdown runs while the flow allows it.
    GameObject& puck = gameobjects[kPuck];
    AISetObjective(&puck, kObjPFaceof2);
    puck.flags1 = 0;
    puck.arrival = 70;
    gfvars.puckdropready = 1;
    for (int n = 0; n < 12; ++n)
      if (gameobjects[n].position > 0)
        AISetObjective(&gameobjects[n], gameobjects[n].position == 4 ? kObjFaceoffPlayer : kObjFaceoff);
    const int32_t before = AIFaceoffsWon(0) + AIFaceoffsWon(1);
    const int32_t homebefore = AIFaceoffsWon(0);
    bool drew = false;
    for (int t = 0; t < 200 && puck.arrival > 0; ++t) {
      gametick();
      for (int n : {4, 10}) {
        const int32_t id = head(gameobjects[n]);
        drew = drew || (id >= 516 && id <= 518) || id == 545 || id == 546;
      }
      puck.arrival -= 1;
    }
    EXPECT_TRUE(drew) << "no centre drew";
    AIFaceoffDrop();
    EXPECT_EQ(AIFaceoffsWon(0) + AIFaceoffsWon(1), before + 1);
    EXPECT_EQ(AITopObjective(&puck), kObjPNorm);
    EXPECT_FALSE(matchstate.playflags & kPlayStopped);
    return AIFaceoffsWon(0) > homebefore ? 0 : 1;
  }
  void spread() {
    for (int n = 0; n < 12; ++n) {
      GameObject& p = gameobjects[n];
      PAResetStand(&p);
      place(p, -1800.0f + 300.0f * static_cast<float>(n), n < 6 ? -600.0f : 600.0f, n < 6 ? 0 : 0x8000);
      // The goalies stay in their creases (their own movement is the
      // goalie code's); the skaters cross the rink.
      if (p.position == 0) place(p, 0, n < 6 ? -4176.0f : 4176.0f, n < 6 ? 0 : 0x8000);
      p.flags1 = static_cast<uint8_t>(p.flags1 & ~kObjBusy);
      // Nothing beneath the face-off objectives: a positional objective
      // would fidget now and then while play is dead and move him.
      AISetObjective(&p, kObjNothing);
      *GOMotion(p) = MotionRecord{};
      ANLInitPlayerAnim(&p);
    }
  }
};

TEST_P(FaceoffHarness, PlayersSettleAndTheDrawResolvesTheSameWayTwice) {
  spread();
  const int first = play(777);
  spread();
  const int second = play(777);
  EXPECT_EQ(first, second);
}

INSTANTIATE_TEST_SUITE_P(EveryDot, FaceoffHarness,
                         ::testing::Values(Dot{0, 0}, Dot{-1056, -3312}, Dot{1056, -3312}, Dot{-1056, -1412},
                                           Dot{1056, -1412}, Dot{-1056, 1412}, Dot{1056, 1412}, Dot{-1056, 3312},
                                           Dot{1056, 3312}),
                         [](const auto& info) {
                           auto n = [](int32_t v) { return (v < 0 ? "m" : "p") + std::to_string(std::abs(v)); };
                           return "x" + n(info.param.x) + "z" + n(info.param.z);
                         });

}  // namespace
