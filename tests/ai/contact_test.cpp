// Player contact on the animation banks the match loads: the momentum
// exchange and separation, hits and their outcomes, the fall chosen by the
// place and direction of the hit, and the body checks players ask for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/actions.h"
#include "ai/goaliestate.h"
#include "cmn/maths.h"
#include "match/boards.h"
#include "match/calltrace.h"
#include "match/contact.h"
#include "match/matchparts.h"
#include "match/random.h"
#include "fixtures/random_seed.h"
#include "movement_fixture.h"

namespace {

using animfx::MovementTest;
using animfx::v;

using testutil::seedfor;

bool traced(const std::string& entry) {
  for (const std::string& s : calltrace())
    if (s == entry) return true;
  return false;
}

class ContactTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    for (int n = 0; n < 12; ++n) {
      GameObject& p = gameobjects[n];
      p.radius = 72.0f;
      p.flags1 = static_cast<uint8_t>((p.flags1 & ~kObjAway) | (n >= 6 ? kObjAway : 0));
      for (uint8_t& r : p.ratings) r = 0;
    }
    gameobjects[kPuck].carrier = -1;
    calltrace().clear();
    calltraceon = true;
  }
  void TearDown() override {
    calltraceon = false;
    MovementTest::TearDown();
  }
  // Moving at speed along heading (facing the same way).
  static void move(GameObject& o, float speed, int32_t heading) {
    o.speed = speed;
    o.direction = static_cast<int16_t>(heading);
    float s, c;
    fixsincosf(heading, s, c);
    o.vx = speed * s;
    o.vz = speed * c;
    ACTSyncIntPos(&o);
  }
  static void intent(GameObject& o) { objsteering[o.index].flags29 |= kSteerFollow; }
};

// ---- the momentum exchange ---------------------------------------------------------------

struct ExchangeCase {
  const char* name;
  int ra, rb;          // rating 0
  bool goaliea;        // a plays in goal
  bool intenta, humana;
  int r13a;            // rating 13 of a
  float va, vb;        // velocities along +z (a at z = 0, b at z = 140)
  bool hard;
  int32_t impact;      // D
  float wantva, wantvb;
};

class ExchangeTest : public ContactTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeTest, ElasticityWeightsAndNewVelocities) {
  const ExchangeCase c = GetParam();
  GameObject& a = gameobjects[c.goaliea ? 0 : 2];
  GameObject& b = gameobjects[3];  // a team-mate: no hit follows
  place(a, 0, 0, 0);
  place(b, 0, 140, 0);
  a.ratings[0] = static_cast<uint8_t>(c.ra);
  b.ratings[0] = static_cast<uint8_t>(c.rb);
  a.ratings[13] = static_cast<uint8_t>(c.r13a);
  if (c.intenta) intent(a);
  if (c.humana) a.flags1 |= kObjHuman;
  a.vz = c.va;
  b.vz = c.vb;
  a.speed = std::abs(c.va);
  b.speed = std::abs(c.vb);
  a.vx = 3.0f;  // across the line: kept
  COLSetHardHits(c.hard);
  ASSERT_EQ(COLResolvePlayers(&a, &b), 1);
  EXPECT_EQ(v(a.work102), c.impact);
  EXPECT_EQ(v(b.work102), c.impact);
  EXPECT_NEAR(v(a.vz), c.wantva, 0.01f);
  EXPECT_NEAR(v(b.vz), c.wantvb, 0.01f);
  EXPECT_NEAR(v(a.vx), 3.0f, 0.001f);
  // A player left slower than 6 by the contact is pushed off at 6.
  EXPECT_NEAR(v(a.speed), std::max(std::hypot(3.0f, c.wantva), 6.0f), 0.01f);
  EXPECT_EQ(v(a.partner), b.index);
  EXPECT_EQ(v(b.partner), a.index);
  EXPECT_FALSE(objsteering[a.index].flags29 & kSteerFollow);
  EXPECT_TRUE(GOMotion(a)->flags2 & kMotion2ContactTick);
}

// Weights: 10 x rating 0 + 120, doubled for a goalie; a checker adds
// rating 13 + 25, doubled again when a person controls him.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeTest,
    ::testing::Values(
        // Equal weights at closing speed 100: E = 0.8.
        ExchangeCase{"HeadOnFast", 0, 0, false, false, false, 0, 50, -50, false, 100, -30, 30},
        // Closing speed 8: E = 0.5, both end with the average.
        ExchangeCase{"Slow", 0, 0, false, false, false, 0, 4, -4, false, 8, 0, 0},
        // Closing speed 10: E = 0.5 still; 70: 0.8.
        ExchangeCase{"Ten", 0, 0, false, false, false, 0, 10, 0, false, 10, 5, 5},
        ExchangeCase{"Seventy", 0, 0, false, false, false, 0, 70, 0, false, 70, 14, 56},
        // Closing speed 50: E = 0.7; a goalie (240) against a skater (120).
        ExchangeCase{"Goalie", 0, 0, true, false, false, 0, 0, -50, false, 50, -23.3333f, -3.3333f},
        // Ratings: 270 against 120 at closing speed 40 (E = 0.65).
        ExchangeCase{"Rating", 15, 0, false, false, false, 0, 40, 0, false, 40, 40 * (0.35f + 0.65f * 150 / 390),
                     40 * 0.65f * 540 / 390},
        // A human checker of rating 0 = 15, rating 13 = 10: (270 + 35) x 2.
        ExchangeCase{"HumanChecker", 15, 0, false, true, true, 10, 40, 0, false, 40,
                     40 * (0.35f + 0.65f * 490 / 730), 40 * 0.65f * 1220 / 730},
        ExchangeCase{"ComputerChecker", 15, 0, false, true, false, 10, 40, 0, false, 40,
                     40 * (0.35f + 0.65f * 185 / 425), 40 * 0.65f * 610 / 425},
        // The hard-hits mode: D = 100 and E = 0.8 whatever the speed.
        ExchangeCase{"HardHits", 0, 0, false, false, false, 0, 4, -4, true, 100, -2.4f, 2.4f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTest, MomentumIsConserved) {
  GameObject& a = gameobjects[0];  // a goalie, rating 0 = 7: 380
  GameObject& b = gameobjects[2];  // rating 0 = 3: 150
  place(a, 10, 0, 0);
  place(b, 60, 120, 0);
  a.ratings[0] = 7;
  b.ratings[0] = 3;
  a.vx = 5;
  a.vz = 20;
  b.vx = -12;
  b.vz = -7;
  const float px = 380 * a.vx + 150 * b.vx, pz = 380 * a.vz + 150 * b.vz;
  ASSERT_EQ(COLResolvePlayers(&a, &b), 1);
  EXPECT_NEAR(380 * v(a.vx) + 150 * v(b.vx), px, 0.05f);
  EXPECT_NEAR(380 * v(a.vz) + 150 * v(b.vz), pz, 0.05f);
}

TEST_F(ContactTest, SeparationAndTheSpeedSixPush) {
  GameObject& a = gameobjects[2];
  GameObject& b = gameobjects[3];
  place(a, 0, 0, 0);          // facing +z, pushed towards -z: backwards
  place(b, 0, 124, 0);        // facing +z, pushed towards +z
  ASSERT_EQ(COLResolvePlayers(&a, &b), 1);
  EXPECT_NEAR(v(b.z) - v(a.z), 144.0f, 0.01f);
  EXPECT_NEAR(v(a.z), -10.0f, 0.01f);
  EXPECT_EQ(v(a.speed), 6.0f);
  EXPECT_EQ(v(b.speed), 6.0f);
  EXPECT_EQ(static_cast<uint16_t>(v(a.direction)), 0x8000);
  EXPECT_EQ(v(b.direction), 0);
  EXPECT_TRUE(objsteering[2].flags33 & kSteerBackward);
  EXPECT_FALSE(objsteering[3].flags33 & kSteerBackward);
  EXPECT_EQ(v(a.iz), -10);
}

TEST_F(ContactTest, NoContact) {
  GameObject& a = gameobjects[2];
  GameObject& b = gameobjects[3];
  place(a, 0, 0, 0);
  place(b, 0, 150, 0);
  EXPECT_EQ(COLResolvePlayers(&a, &b), 0);  // apart
  place(b, 0, 100, 0);
  a.flags1 |= kObjOutOfRink;
  EXPECT_EQ(COLResolvePlayers(&a, &b), 0);
  a.flags1 &= static_cast<uint8_t>(~kObjOutOfRink);
  b.flags2 |= 0x20;
  EXPECT_EQ(COLResolvePlayers(&a, &b), 0);
  b.flags2 = 0;
  // A fallen player passes under his last partner.
  objsteering[2].flags33 |= kSteerDown;
  a.partner = 3;
  EXPECT_EQ(COLResolvePlayers(&a, &b), 0);
  EXPECT_EQ(v(b.z), 100.0f);
  objsteering[2].flags33 = 0;
  EXPECT_EQ(COLResolvePlayers(&a, &b), 1);
}

// ---- hits ----------------------------------------------------------------------------------

TEST_F(ContactTest, StayUpBySkillAndStrength) {
  struct C {
    const char* name;
    bool human;
    int skill;
    int32_t s;
    int32_t draw;  // GMRandom(100) when one is made
    bool hard;
    int up;
  };
  for (const C& c : {C{"computer 40", false, 1, 40, 0, false, 1}, C{"computer 41 draw 51", false, 1, 41, 51, false, 1},
                     C{"computer 41 draw 50", false, 1, 41, 50, false, 0}, C{"human 39", true, 1, 39, 0, false, 1},
                     C{"human 40 draw 51", true, 1, 40, 51, false, 1}, C{"human 79 draw 50", true, 1, 79, 50, false, 0},
                     C{"human 80 draw 99", true, 1, 80, 99, false, 0}, C{"easy human 29", true, 0, 29, 0, false, 1},
                     C{"easy human 30 draw 50", true, 0, 30, 50, false, 0},
                     C{"easy human 59 draw 51", true, 0, 59, 51, false, 1},
                     C{"easy human 60 draw 99", true, 0, 60, 99, false, 0},
                     C{"hard hits", false, 1, 0, 99, true, 0}}) {
    GameObject& h = gameobjects[2];
    h.flags1 = static_cast<uint8_t>(c.human ? (h.flags1 | kObjHuman) : (h.flags1 & ~kObjHuman));
    rulesoptions = static_cast<RulesOptions>(c.skill) << 25;
    COLSetHardHits(c.hard);
    matchstate.randomstate = seedfor(100, c.draw);
    EXPECT_EQ(COLStaysUp(&h, c.s), c.up) << c.name;
  }
}

TEST_F(ContactTest, SkillLevelAboveTwoCountsAsTwo) {
  rulesoptions = 7u << 25;
  EXPECT_EQ(COLSkillLevel(), 2);
  rulesoptions = 1u << 25;
  EXPECT_EQ(COLSkillLevel(), 1);
}

// A computer hitter from behind (no draw for his animation) at strength 35:
// the victim stays up and stumbles.
TEST_F(ContactTest, HitFromBehindStumbles) {
  GameObject& h = gameobjects[2];
  GameObject& vic = gameobjects[8];
  place(h, 0, 0, 0);
  place(vic, 0, 100, 0);
  h.ratings[0] = 10;
  vic.ratings[0] = 10;
  move(vic, 20, 0);
  vic.work102 = 35;
  ASSERT_EQ(COLHit(&h, &vic, 35), 1);
  EXPECT_EQ(head(h), 1031);  // from behind, the victim skating at 20
  // |g| = 0x8000: the side by the hitter's handedness.
  EXPECT_EQ(head(vic), 773);
  EXPECT_EQ(v(GOMotion(vic)->waitcounter), 7);
  EXPECT_TRUE(vic.flags1 & kObjBusy);
  EXPECT_FALSE(objsteering[8].flags33 & kSteerDown);
}

TEST_F(ContactTest, HardHitsAlwaysFell) {
  GameObject& h = gameobjects[2];
  GameObject& vic = gameobjects[8];
  place(h, 0, 0, 0);
  place(vic, 0, 100, 0);
  move(vic, 20, 0);
  vic.work102 = 35;
  COLSetHardHits(1);
  ASSERT_EQ(COLHit(&h, &vic, 35), 1);
  // Hit from behind at speed 20 by a hitter's animation of category 45.
  EXPECT_EQ(head(vic), 774);
  EXPECT_TRUE(objsteering[8].flags33 & kSteerDown);
  EXPECT_EQ(v(vic.countdown), 50);
  EXPECT_TRUE(traced("EVFallCue 8"));
}

TEST_F(ContactTest, PuckCarrierSpinsAway) {
  GameObject& h = gameobjects[2];
  GameObject& vic = gameobjects[8];
  place(vic, 0, 0, 0);
  place(h, -100, 0, 0x4000);  // from his left side
  move(vic, 20, 0);
  vic.ratings[9] = 15;
  gameobjects[kPuck].carrier = 8;
  ASSERT_EQ(COLHit(&h, &vic, 5), 1);
  EXPECT_TRUE(head(vic) == 308 || head(vic) == 309);
  EXPECT_TRUE(GOMotion(vic)->flags3 & kMotion3Knock);
  EXPECT_EQ(v(gameobjects[kPuck].carrier), 8);
}

// Rating 9 = 15 against a hitter meaning to check: G = 60, bound 64; he
// keeps the puck unless GMRandom(65) is above 60.
TEST_F(ContactTest, CarrierLosesOrKeepsThePuck) {
  for (int32_t draw : {60, 61}) {
    restart();
    GameObject& h = gameobjects[2];
    GameObject& vic = gameobjects[8];
    place(h, 0, 0, 0);
    place(vic, 0, 100, 0);
    move(vic, 20, 0);
    vic.ratings[9] = 15;
    intent(h);
    gameobjects[kPuck].carrier = 8;
    gameobjects[kPuck].speed = 40;
    calltraceon = true;
    calltrace().clear();
    matchstate.randomstate = seedfor(65, draw);
    ASSERT_EQ(COLHit(&h, &vic, 20), 1);
    EXPECT_EQ(head(vic), 773) << draw;
    if (draw == 61) {
      EXPECT_EQ(v(gameobjects[kPuck].carrier), -1);
      EXPECT_EQ(v(gameobjects[kPuck].speed), 35.0f);
      EXPECT_EQ(v(vic.countdown), 25);
      EXPECT_TRUE(traced("EVStripCue 2"));
    } else {
      EXPECT_EQ(v(gameobjects[kPuck].carrier), 8);
      EXPECT_TRUE(traced("EVBumpCue 8"));
    }
  }
}

TEST_F(ContactTest, GoalieInterference) {
  struct C {
    const char* name;
    bool human, intent, crease;
    int32_t d;
    bool called;
  };
  for (const C& c : {C{"human checker", true, true, true, 21, true}, C{"human check 20", true, true, true, 20, false},
                     C{"human hard", true, false, true, 65, true}, C{"outside crease", true, true, false, 70, false},
                     C{"computer near centre", false, false, true, 70, false}}) {
    restart();
    calltraceon = true;
    rulesoptions = 5;  // every penalty roll calls
    // Plenty of players to serve: every slot listed and on the ice.
    matchparts.LINEPositionList = [](int, int) -> const int8_t* {
      static const int8_t all[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1};
      return all;
    };
    for (TeamInGame& t : teamingame)
      for (int16_t& r : t.rosterstate) r = kRosterOnIce;
    GameObject& h = gameobjects[8];
    GameObject& g = gameobjects[0];
    place(g, 0, -4100, 0);
    place(h, 0, -4000, 0x8000);
    if (c.human) h.flags1 |= kObjHuman;
    if (c.intent) intent(h);
    if (c.crease) GKStateOf(g)[kGoalieFlags0] |= kGoalieInCrease;
    objsteering[8].tz = 0;
    calltrace().clear();
    ASSERT_EQ(COLHit(&h, &g, c.d), 1);
    EXPECT_EQ(traced("RULWhistle 20"), c.called) << c.name;
    EXPECT_EQ(head(g), 1294) << c.name;
  }
}

// ---- falls -------------------------------------------------------------------------------

struct FallCase {
  const char* name;
  float x, z;
  int32_t facing, from;
  int32_t impact;
  float speed;
  int32_t hitter;  // the hitter's animation (1031 category 45, 1032 category 44)
  int32_t anim;
  bool over;
};

class FallTest : public ContactTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(FallTest, PlaceAndDirectionChooseTheFall) {
  const FallCase c = GetParam();
  GameObject& p = gameobjects[2];
  place(p, c.x, c.z, c.facing);
  move(p, c.speed, c.facing);
  p.facing = static_cast<int16_t>(c.facing);
  p.work102 = static_cast<int16_t>(c.impact);
  ASSERT_EQ(COLFall(&p, c.from, c.hitter), 1);
  EXPECT_EQ(head(p), c.anim);
  EXPECT_EQ((p.flags1 & kObjOutOfRink) != 0, c.over);
  EXPECT_TRUE(p.flags1 & kObjBusy);
  EXPECT_EQ(v(p.countdown), 50);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FallTest,
    ::testing::Values(
        // Facing the +x boards, pushed into them from -x.
        FallCase{"SideBoards", 1900, 0, 0x4000, -0x4000, 30, 10, 1032, 787, false},
        FallCase{"SideBoardsOver", 1900, 0, 0x4000, -0x4000, 50, 10, 1032, 811, true},
        FallCase{"SideBoardsBelowFifty", 1900, 0, 0x4000, -0x4000, 49, 10, 1032, 787, false},
        // Back to the bench wall: the bench-wall variant of 786.
        FallCase{"BenchWall", -1900, 0, 0x4000, 0x4000, 30, 10, 1032, 790, false},
        FallCase{"BenchWallFace", -1900, 1000, -0x4000, 0x4000, 30, 10, 1032, 791, false},
        // Along the far end of the bench side the boards keep 786-789.
        FallCase{"BenchSideBoards", -1900, 2000, 0x4000, 0x4000, 30, 10, 1032, 786, false},
        FallCase{"EndBoards", 0, 4700, 0, -0x8000, 30, 10, 1032, 787, false},
        FallCase{"MinusEndBoards", 0, -4700, -0x8000, 0, 30, 10, 1032, 787, false},
        // Deep in a corner whatever the direction.
        FallCase{"Corner", 1800, 4400, 0x2000, 0, 30, 10, 1032, 787, false},
        // Open ice by the side hit from, the impact and speed, and the
        // category of the hitter's animation.
        FallCase{"OpenFront", 0, 0, 0, 0, 30, 10, 1032, 777, false},
        FallCase{"OpenSideSoft", 0, 0, 0, 0x4000, 30, 10, 1032, 794, false},
        FallCase{"OpenSide", 0, 0, 0, 0x4000, 35, 10, 1032, 778, false},
        FallCase{"OpenSide45", 0, 0, 0, 0x4000, 35, 10, 1031, 775, false},
        FallCase{"OpenBehind", 0, 0, 0, 0x8000, 30, 10, 1032, 780, false},
        FallCase{"OpenBehind45", 0, 0, 0, 0x8000, 30, 10, 1031, 774, false},
        FallCase{"BackwardHitter", 0, 0, 0, 0x4000, 30, 10, 1038, 769, false},
        FallCase{"OpenFast", 0, 0, 0, 0, 41, 31, 1032, 806, false},
        FallCase{"OpenFast45", 0, 0, 0, 0, 41, 31, 1031, 809, false},
        FallCase{"OpenFastSide", 0, 0, 0, 0x4000, 41, 31, 1032, 807, false},
        FallCase{"OpenFastButSlow", 0, 0, 0, 0x4000, 41, 30, 1032, 778, false},
        // Near the side boards but hit along them: open ice.
        FallCase{"AlongBoards", 1900, 0, 0, 0, 30, 10, 1032, 777, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTest, FallTimingScalesBySpeed) {
  GameObject& p = gameobjects[2];
  place(p, 0, 0, 0);
  const float b = std::max(ANInfoNominalSpeed(777), ANInfoSecondSpeed(777));
  ASSERT_GT(b, 0.0f);
  for (float k : {0.2f, 0.8f, 2.0f}) {
    move(p, k * b, 0x1000);
    p.facing = 0;
    COLFallTiming(&p, 777);
    const MotionRecord& m = *GOMotion(p);
    EXPECT_NEAR(v(m.rootscale), std::clamp(k, 0.5f, 1.2f), 1e-4f) << k;
    EXPECT_EQ(v(m.timefactor), v(m.rootscale));
    if (k > 1.2f) {
      EXPECT_NEAR(v(m.speedoffset), k * b - 1.2f * b, 1e-3f);
    }
    const int32_t turn = std::clamp<int32_t>(static_cast<int16_t>(0x1000 - ANInfoOwnTurn(777)), -1820, 1820);
    EXPECT_EQ(v(m.turnpertick), turn / 10);
  }
}

TEST_F(ContactTest, KnockTurnByTheCountdown) {
  GameObject& p = gameobjects[2];
  place(p, 0, 0, 0);
  move(p, 10, 3000);
  p.facing = 0;
  GOMotion(p)->waitcounter = 10;
  GOMotion(p)->countdown = 10.0f;
  COLKnock(&p, 801);
  EXPECT_EQ(head(p), 801);
  EXPECT_EQ(v(GOMotion(p)->turnpertick), 300);
  EXPECT_TRUE(p.flags1 & kObjBusy);
  EXPECT_TRUE(GOMotion(p)->flags3 & kMotion3Knock);
  EXPECT_FALSE(objsteering[2].flags33 & kSteerBackward);
  // Limited to 546 a tick; the last stumble sets no knock bit.
  GOMotion(p)->waitcounter = 2;
  COLKnock(&p, 805);
  EXPECT_EQ(v(GOMotion(p)->turnpertick), 546);
  EXPECT_FALSE(GOMotion(p)->flags3 & kMotion3Knock);
  // A countdown of 0 divides by one tick.
  move(p, 10, 300);
  p.facing = 0;
  GOMotion(p)->waitcounter = 0;
  COLKnock(&p, 802);
  EXPECT_EQ(v(GOMotion(p)->turnpertick), 300);
  // Skating backwards: the turn is taken from the half turn and the speed
  // cut to 18.
  move(p, 30, 0x8000 + 500);
  p.facing = 0;
  GOMotion(p)->waitcounter = 5;
  GOMotion(p)->countdown = 5.0f;
  COLKnock(&p, 803);
  EXPECT_TRUE(objsteering[2].flags33 & kSteerBackward);
  EXPECT_EQ(v(p.speed), 18.0f);
  EXPECT_EQ(v(GOMotion(p)->turnpertick), 100);
}

// ---- body checks -------------------------------------------------------------------------

struct CheckCase {
  const char* name;
  float vx, vz;         // the victim's place; the checker stands at 0, 0 facing +z
  int32_t heading;      // the victim's heading
  int skill;
  bool humanvictim;
  int rating1;
  int32_t draw;         // GMRandom(rating 1) for the balance, when made
  int result;
  int32_t anim;
};

class CheckTest : public ContactTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, AngleDistanceHeadingSkill) {
  const CheckCase c = GetParam();
  GameObject& ch = gameobjects[2];
  GameObject& vic = gameobjects[8];
  place(ch, 0, 0, 0);
  place(vic, c.vx, c.vz, c.heading);
  move(vic, 20, c.heading);
  ch.ratings[0] = 10;
  vic.ratings[0] = 10;
  vic.ratings[1] = static_cast<uint8_t>(c.rating1);
  if (c.humanvictim) vic.flags1 |= kObjHuman;
  rulesoptions = static_cast<RulesOptions>(c.skill) << 25;
  matchstate.randomstate = seedfor(std::max(c.rating1, 1), c.draw);
  EXPECT_EQ(PLYTryCheck(&ch, &vic), c.result);
  if (c.result == 1) {
    EXPECT_EQ(head(ch), c.anim);
    EXPECT_GE(head(vic), 800);
    EXPECT_LE(head(vic), 804);
    EXPECT_FLOAT_EQ(v(vic.speed), 10.0f);  // 20 x 220 / 440
    EXPECT_TRUE(GOMotion(ch)->flags2 & kMotion2PairLink);
    EXPECT_EQ(v(GOMotion(vic)->grapplepartner), 2);
    EXPECT_TRUE(GOMotion(vic)->flags3 & kMotion3Knock);
  } else {
    EXPECT_NE(head(ch), c.anim);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckTest,
    ::testing::Values(
        CheckCase{"HeadOnClose", 0, 140, 0x8000, 1, false, 5, 0, 1, 1025},
        CheckCase{"HeadOnFar", 0, 150, 0x8000, 1, false, 5, 0, 0, 1025},
        CheckCase{"BehindClose", 0, 150, 0, 1, false, 0, 0, 1, 1027},
        CheckCase{"BehindFar", 0, 300, 0, 1, false, 0, 0, 1, 1028},
        CheckCase{"BehindOutOfReach", 0, 336, 0, 1, false, 0, 0, 0, 1028},
        // To his right (h > 0, away from his stick side) and more than 20
        // degrees off: the shoulder check; on his stick side beyond 45
        // degrees none.
        CheckCase{"Shoulder", 150, 200, 0, 1, false, 0, 0, 1, 1026},
        CheckCase{"TooWide", -250, 200, 0, 1, false, 0, 0, 0, 1026},
        // Balance: GMRandom(rating 1) against 2, 5, 14.
        CheckCase{"KeepsBalance", 0, 150, 0, 1, false, 10, 5, 2, 1027},
        CheckCase{"LosesBalance", 0, 150, 0, 1, false, 10, 4, 1, 1027},
        CheckCase{"HardSkillBalance", 0, 150, 0, 7, false, 15, 13, 1, 1027},
        // At skill level 0 a computer checker reaches a person's player
        // only within 240.
        CheckCase{"EasyHumanReach", 0, 250, 0, 0, true, 0, 0, 0, 1028}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTest, GoaliesNeverCheckNorAreChecked) {
  GameObject& g = gameobjects[0];
  GameObject& s = gameobjects[8];
  place(g, 0, 0, 0);
  place(s, 0, 140, 0x8000);
  EXPECT_EQ(PLYTryCheck(&g, &s), 0);
  EXPECT_EQ(PLYTryCheck(&s, &g), 0);
  EXPECT_EQ(PLYForceCheck(&gameobjects[2], &gameobjects[6]), 0);
  EXPECT_TRUE(objsteering[2].flags29 & kSteerFollow);
  EXPECT_EQ(v(objsteering[2].targetobj), 6);
}

}  // namespace
