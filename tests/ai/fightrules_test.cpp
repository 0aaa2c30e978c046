// The match's side of fights: tension and grudges, the fight chance by
// period length and index, the start of a fight after a hit (a goalie's
// defender answering for him), the fighters' modes and moves, the end of a
// fight with its penalties, and the cap of two fights a game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "ai/actions.h"
#include "arena/cameras.h"
#include "arena/hud.h"
#include "arena/sceneparts.h"
#include "ai/fights.h"
#include "ai/objectives.h"
#include "match/calltrace.h"
#include "match/contact.h"
#include "match/fight.h"
#include "match/matchparts.h"
#include "match/random.h"
#include "match/rules.h"
#include "movement_fixture.h"

namespace {

using animfx::MovementTest;
using animfx::v;

// A seed whose next draws, of the ranges given, satisfy the tests.
uint32_t seedwhere(std::initializer_list<std::pair<int32_t, std::function<bool(int32_t)>>> draws) {
  for (uint32_t s = 1;; ++s) {
    uint32_t state = s;
    bool ok = true;
    for (const auto& [n, test] : draws) {
      state = GMRandomStep(state);
      if (!test(GMRandomDraw(state, GMRandomRange(n)))) {
        ok = false;
        break;
      }
    }
    if (ok) return s;
  }
}

bool traced(const std::string& entry) {
  for (const std::string& s : calltrace())
    if (s == entry) return true;
  return false;
}

std::vector<std::string> whistles;
void recordwhistle(GameObject* p, int type, int severity) {
  whistles.push_back(std::to_string(p ? p->index : -1) + " " + std::to_string(type) + " " +
                     std::to_string(severity));
}

class FightRulesTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    FIGHTReset();
    OVMeterResetState();
    rulesoptions = kRulesFights | (2u << 16);  // 20-minute periods
    for (int n = 0; n < 12; ++n) {
      GameObject& p = gameobjects[n];
      p.flags1 = static_cast<uint8_t>((p.flags1 & ~kObjAway) | (n >= 6 ? kObjAway : 0));
      p.ratings[12] = 15;
      p.radius = 72.0f;
    }
    whistles.clear();
    matchparts.RULWhistle = recordwhistle;
    calltrace().clear();
    calltraceon = true;
  }
  void TearDown() override {
    calltraceon = false;
    OVMeterResetState();
    MovementTest::TearDown();
  }
};

TEST_F(FightRulesTest, TensionAndGrudgeOfAHit) {
  GameObject& skater = gameobjects[2];
  GameObject& soft = gameobjects[3];
  GameObject& goalie = gameobjects[0];
  soft.ratings[12] = 6;
  FIGHTTension(&skater);
  EXPECT_EQ(FIGHTTensionValue(), 1);
  FIGHTTension(&soft);
  EXPECT_EQ(FIGHTTensionValue(), 3);
  FIGHTTension(&goalie);
  EXPECT_EQ(FIGHTTensionValue(), 6);
  EXPECT_EQ(FIGHTGrudge(&skater), 1);
  EXPECT_EQ(teamingame[0].slotvalues[20 + skater.rosterslot], 1);  // TeamInGame byte 160 + slot
  FIGHTReset();
  EXPECT_EQ(FIGHTTensionValue(), 0);
  EXPECT_EQ(FIGHTGrudge(&skater), 0);
}

// The victim starts the fight when the tension, scaled by the period
// length and lowered by 180 a period, reaches 100.
TEST_F(FightRulesTest, ChanceByPeriodLengthAndIndex) {
  struct C {
    const char* name;
    int lengthcode, period, tension;
    int want;
  };
  for (const C& c : {C{"5 min 25", 0, 0, 25, 2}, C{"5 min 24", 0, 0, 24, 0}, C{"10 min 50", 1, 0, 50, 2},
                     C{"10 min 49", 1, 0, 49, 0}, C{"20 min 100", 2, 0, 100, 2}, C{"20 min 99", 2, 0, 99, 0},
                     C{"period 1 280", 2, 1, 280, 2}, C{"period 1 279", 2, 1, 279, 0},
                     C{"period 3 640", 2, 3, 640, 2}, C{"overtime index 4 counts as 3", 2, 4, 640, 2}}) {
    rulesoptions = kRulesFights | (static_cast<uint32_t>(c.lengthcode) << 16);
    matchstate.period = static_cast<int16_t>(c.period);
    matchstate.fightwork282 = static_cast<int16_t>(c.tension);
    // The victim's two draws both below his rating 12 (15): GMRandom(n)
    // with n = 10 x ((500 - d) >> 2), then GMRandom(max(g, 17)) with
    // g = (period + 3) x 10.
    const int p = std::min(c.period, 3);
    const int d = c.tension * (c.lengthcode == 0 ? 4 : c.lengthcode == 1 ? 2 : 1) - 180 * p;
    const int n = 10 * std::max((500 - d) >> 2, 10);
    const int g = std::max((p + 3) * 10, 17);
    matchstate.randomstate = seedwhere({{n, [](int32_t x) { return x < 15; }}, {g, [](int32_t x) { return x < 15; }}});
    EXPECT_EQ(RULFightChance(&gameobjects[2], &gameobjects[8]), c.want) << c.name;
  }
}

TEST_F(FightRulesTest, ChanceGates) {
  matchstate.fightwork282 = 1000;
  GameObject& h = gameobjects[2];
  GameObject& vic = gameobjects[8];
  vic.ratings[12] = 6;
  EXPECT_EQ(RULFightChance(&h, &vic), 0);  // below 7
  vic.ratings[12] = 15;
  matchstate.playflags |= kPlayDelayedCall;
  EXPECT_EQ(RULFightChance(&h, &vic), 0);
  matchstate.playflags = 0;
  EXPECT_EQ(RULFightChance(&gameobjects[0], &vic), 0);  // a goalie
  // Forced: the next check succeeds once, whatever the ratings.
  vic.ratings[12] = 0;
  FIGHTForce();
  EXPECT_EQ(RULFightChance(&h, &vic), 1);
  EXPECT_EQ(fightstate.forced, 0);
  EXPECT_EQ(FIGHTGrudge(&vic), 100);
  EXPECT_EQ(FIGHTTensionValue(), 1000);
}

TEST_F(FightRulesTest, AHitOnAGoalieSendsHisToughestTeamMate) {
  GameObject& h = gameobjects[8];
  GameObject& g = gameobjects[0];
  place(g, 0, -4100, 0);
  place(h, 0, -4000, 0x8000);
  for (int n = 1; n < 6; ++n) {
    place(gameobjects[n], 300.0f * static_cast<float>(n), -3500, 0);
    gameobjects[n].ratings[12] = 9;
  }
  gameobjects[4].ratings[12] = 14;
  gameobjects[5].ratings[12] = 14;  // equal: the first one
  FIGHTForce();
  ASSERT_EQ(FIGHTAfterHit(&h, &g, 60), 1);
  // 1000 and two hits on a goalie, less 180; or no more fights.
  EXPECT_TRUE(FIGHTTensionValue() == -1 || FIGHTTensionValue() == 826) << FIGHTTensionValue();
  EXPECT_EQ(v(h.partner), 4);
  EXPECT_EQ(v(gameobjects[4].partner), 8);
  EXPECT_EQ(FIGHTGrudge(&gameobjects[4]), 150);
  EXPECT_TRUE(h.flags2 & kObjFighting);
  EXPECT_TRUE(gameobjects[4].flags2 & kObjFighting);
  EXPECT_TRUE(gameobjects[kPuck].flags2 & kObjFighting);
  EXPECT_EQ(AITopObjective(&h), 28);
  EXPECT_EQ(AITopObjective(&gameobjects[4]), 28);
  EXPECT_EQ(AITopObjective(&g), 29);
  EXPECT_EQ(AITopObjective(&gameobjects[kReferee]), 29);
  EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), 64);
  EXPECT_EQ(v(gameobjects[kPuck].carrier), kReferee);
  EXPECT_TRUE(matchstate.playflags & kPlayStopped);
  EXPECT_EQ(fightstate.instigator, 8);
  EXPECT_EQ(FIGHTCount(), 1);
  EXPECT_EQ(head(h), 2843);  // the gloves drop
  // The hit goalie's grudge grew twice.
  EXPECT_EQ(FIGHTGrudge(&g), 102);
}

TEST_F(FightRulesTest, NoFightBelowTheImpactOrWithFightsOff) {
  GameObject& h = gameobjects[2];
  GameObject& vic = gameobjects[8];
  FIGHTForce();
  EXPECT_EQ(FIGHTAfterHit(&h, &vic, 24), 0);
  EXPECT_EQ(FIGHTTensionValue(), 1000);  // not even tension
  rulesoptions = 0;
  EXPECT_EQ(FIGHTAfterHit(&h, &vic, 80), 0);
  rulesoptions = kRulesFights;
  matchstate.fightwork282 = -1;
  EXPECT_EQ(FIGHTAfterHit(&h, &vic, 80), 0);
  // Without force, a hit below 50 only adds tension once.
  FIGHTReset();
  EXPECT_EQ(FIGHTAfterHit(&h, &vic, 40), 0);
  EXPECT_EQ(FIGHTTensionValue(), 1);
  EXPECT_EQ(FIGHTAfterHit(&h, &vic, 50), 0);
  EXPECT_EQ(FIGHTTensionValue(), 3);
}

TEST_F(FightRulesTest, ASecondFightEndsFightingForTheGame) {
  for (int round = 0; round < 2; ++round) {
    FIGHTForce();
    matchstate.playflags = 0;
    matchstate.stoppagetype = 0;
    place(gameobjects[2], 0, 0, 0);
    place(gameobjects[8], 0, 120, 0x8000);
    gameobjects[2].flags2 = gameobjects[8].flags2 = 0;
    ASSERT_EQ(FIGHTAfterHit(&gameobjects[2], &gameobjects[8], 60), 1) << round;
  }
  EXPECT_EQ(FIGHTCount(), 2);
  EXPECT_EQ(FIGHTTensionValue(), -1);
  matchstate.playflags = 0;
  matchstate.stoppagetype = 0;
  FIGHTForce();
  matchstate.fightwork282 = -1;
  EXPECT_EQ(FIGHTAfterHit(&gameobjects[2], &gameobjects[8], 60), 0);
}

// After a first fight, GMRandom(100) < 30 ends fighting for the game;
// otherwise the tension drops by 180.
TEST_F(FightRulesTest, AfterTheFirstFightThirtyInAHundredSeeNoMore) {
  int none = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    FIGHTReset();
    FIGHTForce();
    matchstate.playflags = 0;
    matchstate.stoppagetype = 0;
    for (int n : {2, 8, kPuck}) gameobjects[n].flags2 = 0;
    matchstate.randomstate = seed;
    ASSERT_EQ(FIGHTAfterHit(&gameobjects[2], &gameobjects[8], 60), 1);
    // Two hits' tension on a victim of rating 12 = 15: 1000 + 2 - 180.
    const int16_t t = FIGHTTensionValue();
    ASSERT_TRUE(t == -1 || t == 822) << t;
    none += t == -1;
  }
  EXPECT_GT(none, 60);
  EXPECT_LT(none, 120);
}

TEST_F(FightRulesTest, MoveChoice) {
  GameObject& a = gameobjects[2];
  GameObject& b = gameobjects[8];
  FIGHTSetup(&a, &b);
  EXPECT_EQ(fightstate.fightera, 2);
  // Both fresh: each has stamina 16 + 16 + 15 and the other a mode other
  // than 0 at first: mode 0.
  EXPECT_EQ(FIGHTStrength(&a), 47);
  EXPECT_EQ(fightstate.aimode[0], 0);
  b.flags1 |= kObjHuman;
  FIGHTMoveChoice(&b);
  EXPECT_EQ(fightstate.aimode[1], 99);
  // Worn out (stamina 5): by rating 12 against GMRandom(20) + 2.
  FIGHTSetStrength(&a, 5);
  a.ratings[12] = 2;
  matchstate.randomstate = seedwhere({{20, [](int32_t d) { return d == 0; }}});
  FIGHTMoveChoice(&a);
  EXPECT_EQ(fightstate.aimode[0], 1);  // the opponent is human
  b.flags1 &= static_cast<uint8_t>(~kObjHuman);
  fightstate.aimode[1] = 0;
  matchstate.randomstate = seedwhere({{20, [](int32_t d) { return d == 5; }}, {16, [](int32_t d) { return d == 9; }}});
  FIGHTMoveChoice(&a);
  EXPECT_EQ(fightstate.aimode[0], 2);
}

TEST_F(FightRulesTest, HumanInputMirroredForFighterB) {
  struct C {
    bool b;
    uint32_t dirs;
    bool hold;
    uint32_t want;
  };
  for (const C& c : {C{false, 8, false, 0x1}, C{false, 4, false, 0x2}, C{false, 2, false, 0x4}, C{false, 1, false, 0x8},
                     C{true, 8, false, 0x2}, C{true, 4, false, 0x1}, C{true, 2, false, 0x8}, C{true, 1, false, 0x4},
                     C{false, 8 | 1, false, 0x1}, C{false, 8, true, 0x101}, C{false, 4, true, 0x82},
                     C{true, 8, true, 0x82}, C{true, 4, true, 0x101}, C{false, 2, true, 0x4}})
    EXPECT_EQ(FIGHTInputMoves(c.b, c.dirs, c.hold, false, false, false, false), c.want) << c.b << " " << c.dirs;
  EXPECT_EQ(FIGHTInputMoves(false, 0, false, true, true, true, true), 0x20u | 0x40u | 0x1000u | 0x800u);
}

TEST_F(FightRulesTest, MovesPlayTheirAnimations) {
  GameObject& a = gameobjects[2];
  GameObject& b = gameobjects[8];
  place(a, 0, 0, 0);
  place(b, 0, 300, 0x8000);
  FIGHTSetup(&a, &b);
  struct C {
    uint32_t bits;
    bool grab;
    int32_t anim;
  };
  for (const C& c : {C{0x4, false, 2817}, C{0x8, false, 2818}, C{0x20, false, 2833}, C{0x21, false, 2834},
                     C{0x40, false, 2831}, C{0x1000, false, 2830}, C{0x100, false, 2825}, C{0x40, true, 2819},
                     C{0x1000, true, 2822}}) {
    a.flags1 &= static_cast<uint8_t>(~kObjBusy);
    PAStop(&a);
    GOMotion(a)->flags4 = static_cast<uint8_t>(c.grab ? kMotion4FightClinch : 0);
    FIGHTDoMove(&a, c.bits, 300.0f);
    EXPECT_EQ(head(a), c.anim) << c.bits;
  }
  EXPECT_EQ(fightstate.move[0], 2);
  // A throw releases both grabs.
  a.flags1 &= static_cast<uint8_t>(~kObjBusy);
  GOMotion(a)->flags4 = kMotion4FightClinch;
  GOMotion(b)->flags4 = kMotion4FightClinch;
  FIGHTDoMove(&a, 0x80, 150.0f);
  EXPECT_EQ(head(a), 2826);
  EXPECT_EQ(head(b), 2845);
  EXPECT_FALSE(GOMotion(b)->flags4 & kMotion4FightClinch);
  EXPECT_EQ(fightstate.move[0], 3);
  // Stepping in close without a grab grabs.
  a.flags1 &= static_cast<uint8_t>(~kObjBusy);
  GOMotion(a)->flags4 = 0;
  FIGHTDoMove(&a, 0x1, 150.0f);
  EXPECT_EQ(head(a), 2825);
}

TEST_F(FightRulesTest, TheTurnValueDecaysFromEitherSide) {
  GameObject& a = gameobjects[2];
  GameObject& b = gameobjects[8];
  FIGHTSetup(&a, &b);
  FIGHTStart(&a, &b, 1);
  for (auto [from, to] : {std::pair{5000, 4090}, std::pair{-5000, -4090}, std::pair{909, 0}, std::pair{-909, 0}}) {
    GOMotion(a)->turnpertick = static_cast<int16_t>(from);
    a.flags1 |= kObjBusy;  // so the AI makes no move this tick
    AIObjFight(&a);
    EXPECT_EQ(v(GOMotion(a)->turnpertick), to) << from;
  }
}

// Outcomes: a fighter who landed a punch gets a major; the instigator who
// landed nothing gets a minor only when his opponent landed nothing either.
TEST_F(FightRulesTest, TheEndQueuesThePenalties) {
  GameObject& a = gameobjects[2];
  GameObject& b = gameobjects[8];
  place(a, 0, 0, 0);
  place(b, 0, 150, 0x8000);
  CAMInit();
  FIGHTSetup(&a, &b);
  // The two-player view of the fighters' models is cut in on the main camera.
  {
    const CameraRecord& shown = CAMSlot(0).shown;
    EXPECT_EQ(shown.transitionstate, CAMS_IDLE);
    EXPECT_EQ(shown.posmode, 14);
    EXPECT_EQ(shown.targetcount, 2);
    EXPECT_EQ(shown.targets[0], CAMT_MODEL0 + 2);
    EXPECT_EQ(shown.targets[1], CAMT_MODEL0 + 8);
    EXPECT_EQ(shown.distance, 1500.0f);
    EXPECT_EQ(shown.constraintmode, 6);
  }
  // Each fighter's meter starts at his stamina: the first fighter's on the
  // left.
  EXPECT_EQ(OVFighter(0), 2);
  EXPECT_EQ(OVFighter(1), 8);
  EXPECT_EQ(OVMeterState(0).start, 47);
  EXPECT_EQ(OVMeterState(1).start, 47);
  FIGHTStart(&a, &b, 1);
  FIGHTPunchLanded(&b);
  FIGHTNoteContact(&b, 1234);
  EXPECT_EQ(fightstate.contactclock[1], 1234);
  EXPECT_EQ(fightstate.outcome[1], 1);
  // Past the 15 seconds: both stop fighting.
  ANSetClock(fightstate.starttime + 150001 + 80001);
  for (GameObject* p : {&a, &b}) p->flags1 &= static_cast<uint8_t>(~kObjBusy);
  AIObjFight(&a);
  EXPECT_FALSE(a.flags2 & kObjFighting);
  EXPECT_FALSE(gameobjects[kPuck].flags2 & kObjFighting);
  EXPECT_TRUE(whistles.empty());
  // The instigator landed nothing while his opponent did: no penalty.
  EXPECT_EQ(fightstate.outcome[0], 0);
  EXPECT_EQ(AITopObjective(&a), 0);
  EXPECT_EQ(OVFighter(0), 2) << "the meters stay while one fighter still fights";
  GOModel(a)->stickinhands = 0;  // dropped with his gloves
  AIObjFight(&b);
  EXPECT_EQ(GOModel(a)->stickinhands, 1) << "unpenalised, he plays on with his stick";
  EXPECT_EQ(OVFighter(0), -1);
  EXPECT_EQ(OVFighter(1), -1);
  EXPECT_EQ(fightstate.outcome[1], 2);
  ASSERT_EQ(whistles.size(), 1u);
  EXPECT_EQ(whistles[0], "8 28 " + std::to_string(kSevMajor));
  EXPECT_TRUE(traced("EVFightOverCue 8"));
  // The camera goes back to one player: an isolation view of the other
  // fighter (object 2), cut in.
  const CameraRecord& shown = CAMSlot(0).shown;
  EXPECT_EQ(shown.transitionstate, CAMS_IDLE);
  EXPECT_STREQ(shown.name, "Isolation Cam");
  EXPECT_EQ(shown.posmode, 2);
  EXPECT_EQ(shown.aimmode, 1);
  EXPECT_EQ(shown.targetcount, 1);
  EXPECT_EQ(shown.targets[0], CAMT_MODEL0 + 2);
}

TEST_F(FightRulesTest, NeitherLandedNorStartedGetsNothing) {
  GameObject& a = gameobjects[2];
  GameObject& b = gameobjects[8];
  FIGHTSetup(&a, &b);
  FIGHTStart(&a, &b, 1);
  ANSetClock(fightstate.starttime + 400000 + 80001);
  for (GameObject* p : {&a, &b}) p->flags1 &= static_cast<uint8_t>(~kObjBusy);
  AIObjFight(&b);
  AIObjFight(&a);
  ASSERT_EQ(whistles.size(), 1u);
  EXPECT_EQ(whistles[0], "2 16 " + std::to_string(kSevMinor));
  EXPECT_EQ(fightstate.outcome[1], 0);
  EXPECT_EQ(AITopObjective(&b), 0);
}

TEST_F(FightRulesTest, WatchSpotsKeepClearOfTheFighters) {
  GameObject& a = gameobjects[2];
  GameObject& b = gameobjects[8];
  place(a, 1944, -353 - 288, 0);
  place(b, 1944, -353 - 288 + 150, 0x8000);
  FIGHTSetup(&a, &b);
  GameObject& w = gameobjects[3];  // home, index 3: d = 432
  EXPECT_EQ(FIGHTWatchSpot(&w, 1), 1);
  EXPECT_EQ(v(objsteering[3].tx), -1944);
  EXPECT_EQ(v(objsteering[3].tz), -432 - 706);
  GameObject& w2 = gameobjects[2 - 1];  // home, index 1: kind 0 lands on the fight
  place(a, 1944, -144 - 353, 0);
  place(b, 1944, -144 - 353 + 100, 0);
  EXPECT_EQ(FIGHTWatchSpot(&w2, 0), 0);
}

}  // namespace
