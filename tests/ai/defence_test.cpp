// Defensive positioning: the zone bits, the clamp of every target, and the
// targets of the defence and penalty-kill strategies on small fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/aizones.h"
#include "ai/defence.h"
#include "ai/objectives.h"
#include "ai/teamai.h"
#include "rink_fixture.h"

namespace {

using rinkfx::put;
using rinkfx::RinkTest;
using rinkfx::v;

class DefenceTest : public RinkTest {
 protected:
  // The away side carries the puck at (x, z).
  void awaypuck(int carrier, float x, float z) {
    put(gameobjects[carrier], x, z);
    put(gameobjects[kPuck], x, z);
    carry(carrier);
  }
  static int32_t tx(int n) { return objsteering[n].tx; }
  static int32_t tz(int n) { return objsteering[n].tz; }
};

// ---- zone bits -----------------------------------------------------------------------------

struct ZoneCase {
  int32_t z;
  uint8_t want;
};

class ZoneBitsTest : public DefenceTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ZoneBitsTest, EveryBoundaryBothDirections) {
  const ZoneCase c = GetParam();
  GameObject& home = gameobjects[3];  // attacks +z
  GameObject& away = gameobjects[9];  // attacks -z
  put(home, 0.0f, static_cast<float>(c.z));
  put(away, 0.0f, static_cast<float>(-c.z));
  AIUpdateZoneBits(&home);
  AIUpdateZoneBits(&away);
  EXPECT_EQ(home.zonebits, c.want) << c.z;
  EXPECT_EQ(away.zonebits, c.want) << c.z;
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, ZoneBitsTest,
    ::testing::Values(ZoneCase{-4081, 0x44}, ZoneCase{-4080, 0x24}, ZoneCase{-2133, 0x24}, ZoneCase{-2132, 0x14},
                      ZoneCase{-1413, 0x14}, ZoneCase{-1412, 0x42}, ZoneCase{-933, 0x42}, ZoneCase{-932, 0x22},
                      ZoneCase{931, 0x22}, ZoneCase{932, 0x12}, ZoneCase{1411, 0x12}, ZoneCase{1412, 0x11},
                      ZoneCase{2131, 0x11}, ZoneCase{2132, 0x21}, ZoneCase{4079, 0x21}, ZoneCase{4080, 0x41}),
    [](const auto& info) {
      return (info.param.z < 0 ? std::string("minus") : std::string("plus")) + std::to_string(std::abs(info.param.z));
    });

TEST_F(DefenceTest, LateralThirdsMirrorWithTheDirection) {
  const struct {
    int32_t x;
    uint8_t want;
  } cases[] = {{-1021, 4}, {-1020, 2}, {1019, 2}, {1020, 1}};
  for (const auto& c : cases) {
    put(gameobjects[3], static_cast<float>(c.x), 0.0f);
    put(gameobjects[9], static_cast<float>(-c.x), 0.0f);
    AIUpdateZoneBits(&gameobjects[3]);
    AIUpdateZoneBits(&gameobjects[9]);
    EXPECT_EQ(gameobjects[3].lateral, c.want) << c.x;
    EXPECT_EQ(gameobjects[9].lateral, c.want) << c.x;
  }
}

TEST_F(DefenceTest, PuckZoneLooksSixteenTicksAhead) {
  put(gameobjects[kPuck], 0.0f, -1400.0f);
  EXPECT_EQ(AIPuckZone(0), 1);
  EXPECT_EQ(AIPuckZone(1), 1);
  gameobjects[kPuck].ivz = -12 * 4096;  // 16 ticks on: -1412
  EXPECT_EQ(AIPuckZone(0), 0);
  EXPECT_EQ(AIPuckZone(1), 2);
}

// ---- clamp ---------------------------------------------------------------------------------

struct ClampCase {
  const char* name;
  float px, pz;      // the player
  int32_t x, z;      // the target
  int32_t wx, wz;    // expected
};

class ClampTest : public DefenceTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ClampTest, Target) {
  const ClampCase c = GetParam();
  GameObject& o = gameobjects[3];
  put(o, c.px, c.pz);
  objsteering[3].tx = c.x;
  objsteering[3].tz = c.z;
  AIClampTarget(&o);
  EXPECT_EQ(tx(3), c.wx);
  EXPECT_EQ(tz(3), c.wz);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ClampTest,
    ::testing::Values(
        ClampCase{"insidecorner", 0, 0, 1200, 3900, 1200, 3900},
        ClampCase{"sideboards", 0, 0, 2500, 0, 1968, 0},
        ClampCase{"endboards", 0, 0, 0, 5000, 0, 4728},
        ClampCase{"netcentre", 500, 3000, 0, 4200, 336, 4200},
        ClampCase{"netplayerside", 500, 3000, 100, 4200, 336, 4200},
        ClampCase{"netfarside", 500, 3000, -100, 4200, 0, 3936},
        ClampCase{"ownnet", -500, -3000, 100, -4300, 0, -3936},
        ClampCase{"atthenetsameside", 300, 4000, 100, 3900, 528, 3900},
        ClampCase{"atthenetacross", 300, 4000, -300, 3800, 0, 3744},
        ClampCase{"atthenetfarsidekept", 300, 4000, 1500, 3000, 1500, 3000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefenceTest, CornerTargetsLandOnTheArc) {
  GameObject& o = gameobjects[3];
  for (int32_t x : {1500, 1900, 2040}) {
    for (int32_t z : {4300, 4600, 4800}) {
      // Beyond the arc of radius 960 - 72 round (1080, 3840) a target
      // comes onto it; inside it, it stays.
      objsteering[3].tx = -x;
      objsteering[3].tz = -z;
      AIClampTarget(&o);
      const double before = std::hypot(x - 1080.0, z - 3840.0);
      const double dx = tx(3) + 1080.0, dz = tz(3) + 3840.0;
      if (before > 888.0) {
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 888.0, 2.0) << x << " " << z;
        EXPECT_LT(tx(3), -1080);
        EXPECT_LT(tz(3), -3840);
      } else {
        EXPECT_EQ(tx(3), -x);
        EXPECT_EQ(tz(3), -z);
      }
    }
  }
}

// ---- defensive targets ---------------------------------------------------------------------

TEST_F(DefenceTest, ZoneBoxFollowsThePuckForBothSides) {
  // Home (attacks +z, defends -z) against an away carrier deep in its end,
  // then the mirror image: away defending against a home carrier.
  AITeamRecord(0).defence = 0;
  AITeamRecord(1).defence = 0;
  awaypuck(10, 600.0f, -3000.0f);
  int32_t hx = 0, hz = 0;
  ASSERT_EQ(AIZoneBoxPoint(&gameobjects[3], &hx, &hz), 1);  // home LW
  EXPECT_EQ(hx, -720);
  EXPECT_EQ(hz, -1858);
  put(gameobjects[10], -1500.0f, 3000.0f);
  put(gameobjects[4], -600.0f, 3000.0f);
  put(gameobjects[kPuck], -600.0f, 3000.0f);
  carry(4);
  int32_t ax = 0, az = 0;
  ASSERT_EQ(AIZoneBoxPoint(&gameobjects[9], &ax, &az), 1);  // away LW
  EXPECT_EQ(ax, 720);
  EXPECT_EQ(az, 1858);
  // Following the puck: across and deeper.
  put(gameobjects[kPuck], 600.0f, 4000.0f);
  put(gameobjects[4], 600.0f, 4000.0f);
  int32_t bx = 0, bz = 0;
  AIZoneBoxPoint(&gameobjects[9], &bx, &bz);
  EXPECT_GT(bx, ax);  // the box point moved with the puck across
  EXPECT_GT(bz, az);  // and deeper toward the goal it defends
}

TEST_F(DefenceTest, ZoneBoxDefenceRoleClampsThePucksX) {
  AITeamRecord(0).defence = 0;
  awaypuck(10, 600.0f, -3000.0f);
  int32_t x = 0, z = 0;
  ASSERT_EQ(AIZoneBoxPoint(&gameobjects[2], &x, &z), 1);  // home RD: box x 0..2040 mirrored
  EXPECT_EQ(x, 600);
  awaypuck(10, -600.0f, -3000.0f);
  AIZoneBoxPoint(&gameobjects[2], &x, &z);
  EXPECT_EQ(x, 0);
}

TEST_F(DefenceTest, ManToManStandsOnThePassTarget) {
  AITeamRecord(0).defence = 1;
  awaypuck(10, 0.0f, -1000.0f);
  GameObject& ld = gameobjects[1];
  put(ld, -500.0f, -3500.0f);
  GameObject& rw = gameobjects[11];  // the away RW, the LD's man
  put(rw, 800.0f, -2500.0f);
  int32_t x = 0, z = 0;
  int opp = -1;
  ASSERT_EQ(AIManToManPoint(&ld, &x, &z, &opp), 1);
  EXPECT_EQ(opp, 11);
  EXPECT_EQ(x, 800 + 144);
  EXPECT_EQ(z, -2500 - 240);  // goal-side of him
  matchstate.passreceiver = 11;
  AIManToManPoint(&ld, &x, &z, &opp);
  EXPECT_EQ(z, -2500);  // on him
}

TEST_F(DefenceTest, PenaltyKillPointsOnlyFourAgainstFive) {
  AITeamRecord(0).penaltykill = 0;
  AITeamRecord(0).defence = 3;
  awaypuck(10, 0.0f, -2500.0f);
  gameobjects[5].position = -1;  // home RW in the box: 4 against 5
  AITeamThink();
  int32_t x = 0, z = 0;
  ASSERT_EQ(AIPenaltyKill0Point(&gameobjects[1], &x, &z), 1);
  EXPECT_EQ(x, -240);
  EXPECT_EQ(z, -3552);
  gameobjects[4].position = -1;  // 3 against 5: the forwards' short-handed rule
  EXPECT_EQ(AIPenaltyKill0Point(&gameobjects[1], &x, &z), 0);
  put(gameobjects[kPuck], 0.0f, -3800.0f);
  put(gameobjects[10], 0.0f, -3800.0f);
  AIForwardDefenceTarget(&gameobjects[3]);
  EXPECT_EQ(tz(3), -3312);
  EXPECT_EQ(tx(3), 0);
}

TEST_F(DefenceTest, NoDefensiveTargetBeyondMirrored1124WithOffsideOn) {
  rulesoptions |= kRulesOffside;
  // Home attacks +z; the puck out of the attacking zone; the away side's
  // most advanced skater far up the ice.
  for (int n = 7; n < 12; ++n) put(gameobjects[n], 0.0f, 3500.0f);
  for (float pz : {-3000.0f, 0.0f, 1400.0f}) {
    awaypuck(8, 0.0f, pz);
    AIDeflectionPlayTick();
    for (int d : {1, 2}) {
      put(gameobjects[d], 0.0f, 1000.0f);
      AIDefenceTarget(&gameobjects[d]);
      EXPECT_LE(tz(d), 1124) << pz << " " << d;
    }
  }
  rulesoptions &= ~kRulesOffside;
}

TEST_F(DefenceTest, AStrategyCommandMovesTargetsTheSameTick) {
  awaypuck(10, 600.0f, -3000.0f);
  AIDeflectionPlayTick();
  AITeamRecord(0).defence = 0;
  AIDefenceTarget(&gameobjects[1]);
  const int32_t x0 = tx(1), z0 = tz(1);
  AITeamRecord(0).defence = 2;
  AIDefenceTarget(&gameobjects[1]);
  EXPECT_EQ(tx(1), -336);
  EXPECT_EQ(tz(1), -3552);
  EXPECT_TRUE(x0 != tx(1) || z0 != tz(1));
}

TEST_F(DefenceTest, DefencemanDefaultHoldsGoalSideOfTheMostAdvanced) {
  AITeamRecord(0).defence = 3;  // no formation: the default rule
  for (int n = 7; n < 12; ++n) put(gameobjects[n], 0.0f, 2000.0f);
  put(gameobjects[9], -900.0f, -1000.0f);  // the away LW most advanced (toward -z)
  awaypuck(8, 300.0f, 500.0f);
  AIDeflectionPlayTick();
  ASSERT_EQ(teamanalysis.mostadvanced[1], 9);
  put(gameobjects[1], -600.0f, -1500.0f);
  AIDefenceTarget(&gameobjects[1]);
  // d = -1000 >= -2841: z = d - 715; at most M's z - 240 x level 3.
  EXPECT_EQ(tz(1), -1720);
  // The puck on the other side from x = -1020, M on x's side: half M's x.
  EXPECT_EQ(tx(1), -450);
}

struct ForwardCase {
  const char* name;
  int acting;
  float px, pz;
  bool loose;
  int32_t wx, wz;
};

class ForwardDefenceTest : public DefenceTest, public ::testing::WithParamInterface<ForwardCase> {};

// Even strength, no formation (defence strategy 3): the centre and the
// wingers by the puck's depth; the home side attacks +z.
TEST_P(ForwardDefenceTest, EvenStrength) {
  const ForwardCase c = GetParam();
  AITeamRecord(0).defence = 3;
  put(gameobjects[kPuck], c.px, c.pz);
  if (!c.loose) {
    put(gameobjects[10], c.px, c.pz);
    carry(10);
  }
  GameObject& f = gameobjects[c.acting];
  put(f, -200.0f, -1000.0f);
  AIForwardDefenceTarget(&f);
  EXPECT_EQ(tx(c.acting), c.wx);
  EXPECT_EQ(tz(c.acting), c.wz);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForwardDefenceTest,
    ::testing::Values(ForwardCase{"centredeep", 4, 600, -3000, false, 300, -3408},
                      ForwardCase{"centreneutral", 4, 600, 0, false, 300, -1704},
                      ForwardCase{"centreloosefar", 4, 600, 2000, true, 600, 1604},
                      ForwardCase{"leftwingdeepacross", 3, 600, -3000, false, -720, -2202},
                      ForwardCase{"leftwingneutral", 3, 600, 0, false, -720, 0},
                      ForwardCase{"rightwingdeepsameside", 5, 600, -3000, false, 1320, -1892}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- look ---------------------------------------------------------------------------------

TEST_F(DefenceTest, LookFollowsTheInjuredTheWatchedAndThePassTarget) {
  GameObject& o = gameobjects[3];
  put(o, 0.0f, 0.0f);
  o.facing = 0;
  ObjSteering& st = objsteering[3];
  put(gameobjects[9], 1000.0f, 0.0f);  // a quarter turn to his +x
  // Dead play with the away LW hurt: at him; without an injury: ahead.
  matchstate.playflags = kPlayStopped;
  matchstate.injurystoppage = 16 + 9;
  AIUpdateLook(&o);
  EXPECT_EQ(v(st.lookoffset), 0x4000);
  matchstate.injurystoppage = 0;
  AIUpdateLook(&o);
  EXPECT_EQ(v(st.lookoffset), 0);
  // Live, watching object 9: at him; watching the referee keeps the look.
  matchstate.playflags = 0;
  AISetWatched(&o, 9);
  AIUpdateLook(&o);
  EXPECT_EQ(v(st.lookoffset), 0x4000);
  st.lookoffset = 123;
  AISetWatched(&o, kReferee);
  AIUpdateLook(&o);
  EXPECT_EQ(v(st.lookoffset), 123);
  // The carrier looks at the point of his pending pass.
  AIClearWatched(&o);
  carry(3);
  matchstate.work28 = 0;
  matchstate.passreceiver = 4;
  matchstate.passtargetx = -1000;
  matchstate.passtargetz = 0;
  AIUpdateLook(&o);
  EXPECT_EQ(v(st.lookoffset), -0x4000);
  matchstate.work28 = -1;
  AIUpdateLook(&o);
  EXPECT_EQ(v(st.lookoffset), 0);
}

TEST_F(DefenceTest, ALooseLookGlancesBackOnlyWhenThePuckIsFar) {
  GameObject& o = gameobjects[3];
  put(o, 0.0f, 0.0f);
  o.facing = 0;
  put(gameobjects[kPuck], 0.0f, 3000.0f);  // straight ahead, far
  o.puckdist = 3000;
  ObjSteering& st = objsteering[3];
  int glances = 0;
  for (int k = 0; k < 400; ++k) {
    st.lookoffset = 1000;  // within 2730 of the look at the puck (0)
    AIUpdateLook(&o);
    const int16_t look = st.lookoffset;
    EXPECT_TRUE(look == 0 || look == -1000) << look;
    if (look == -1000) ++glances;
  }
  EXPECT_GT(glances, 5);   // about 5 in 100
  EXPECT_LT(glances, 45);
  o.puckdist = 900;  // near: never
  for (int k = 0; k < 200; ++k) {
    st.lookoffset = 1000;
    AIUpdateLook(&o);
    EXPECT_EQ(v(st.lookoffset), 0);
  }
}

// ---- handlers ------------------------------------------------------------------------------

TEST_F(DefenceTest, DefdTurnsOffensiveWhenAMateCarries) {
  GameObject& ld = gameobjects[1];
  AISetObjective(&ld, kObjDefD);
  ld.ratings[kRatingDecision] = 6;
  carry(3);
  AIObjDefD(&ld);
  EXPECT_EQ(AITopObjective(&ld), kObjDefO);
}

TEST_F(DefenceTest, CoverdPopsWhenTheCoveredForwardIsBackGoalSide) {
  GameObject& ld = gameobjects[1];
  GameObject& lw = gameobjects[3];
  AISwapRole(&ld, 3);  // the LD up in the LW's role, the LW covering the point
  AISetObjective(&lw, kObjDefD);
  AIPushObjective(&lw, kObjCoverD);
  lw.covered = 1;
  ld.covered = 3;
  awaypuck(10, 0.0f, 0.0f);
  put(lw, 0.0f, -1000.0f);
  put(ld, 0.0f, -2000.0f);  // back behind him
  AIObjCoverD(&lw);
  EXPECT_EQ(AITopObjective(&lw), kObjDefD);
  EXPECT_EQ(v(lw.covered), -1);
  EXPECT_EQ(v(ld.covered), -1);
  EXPECT_EQ(v(ld.acting), 1);
  EXPECT_EQ(v(lw.acting), 3);
}

}  // namespace
