// The goalie objective on the generated banks: his spot between the puck and
// the net at either end, the way round the net, the crease flags, the rolls
// as the puck enters his zone, the hold deadlines and the freeze, the
// dump-in watch and the trip behind the net, stopped play, and where a
// controlled goalie may go.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/goalieai.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "match/matchparts.h"
#include "movement_fixture.h"

namespace animfx {
namespace {

std::vector<int> whistles;

// One end: the goalie object and the sign of the goal he defends.
struct End {
  int object;
  int sign;
};
std::string endname(const ::testing::TestParamInfo<End>& info) {
  return info.param.sign < 0 ? "MinusZ" : "PlusZ";
}

class GoalieAI : public MovementTest {
 protected:
  GameObject& puck = gameobjects[kPuck];
  void SetUp() override {
    MovementTest::SetUp();
    std::memset(matchstate.goaliestate, 0, sizeof matchstate.goaliestate);
    rulesoptions = (rulesoptions & ~(7u << 25)) | (1u << 25);
    matchstate.playflags = 0;
    matchstate.shootoutcounter = -1;
    matchstate.penshotlive = 0;
    matchstate.lastholder = -1;
    whistles.clear();
    matchparts.RULWhistle = [](GameObject*, int type, int) { whistles.push_back(type); };
    for (int n : {0, 6}) {
      GameObject& g = gameobjects[n];
      g.flags1 = static_cast<uint8_t>(n == 0 ? (g.flags1 | kObjDefendsMinusZ) : (g.flags1 & ~kObjDefendsMinusZ));
      place(g, 0.0f, n == 0 ? -4200.0f : 4200.0f, n == 0 ? 0 : 0x8000);
      PAPlayAnim(&g, 1294, kAnimLoop, 1.0f, 0, 0, 1);
      for (uint8_t& r : g.ratings) r = 10;
      g.ratings[14] = 0;
      g.objindex = 0;
      g.objcodes[0] = kObjGoalie;
      g.flags1 = static_cast<uint8_t>(g.flags1 & ~kObjEntered);  // the objective runs on
    }
    // The skaters well out of the way, in the neutral zone.
    for (int n = 1; n < 12; ++n)
      if (n != 6) place(gameobjects[n], -1800.0f + 300.0f * static_cast<float>(n), n < 6 ? -800.0f : 800.0f, 0);
    puckat(0.0f, 0.0f, 0.0f, 0.0f);
    puck.carrier = -1;
    puck.passstate = 0;
    AISetObjective(&gameobjects[kReferee], kObjRefNorm);
  }
  void puckat(float x, float z, float vx, float vz) {
    puck.x = x, puck.y = 0.0f, puck.z = z;
    puck.vx = vx, puck.vy = 0.0f, puck.vz = vz;
    puck.speed = std::hypot(vx, vz);
    puck.prevz = static_cast<int16_t>(z - vz);
  }
  // Every skater at depth z of the goalie at -z's frame: his own at ownz,
  // the opponents at otherz (signs of the goalie's end applied by sign).
  static void skatersat(int goalie, float ownz, float otherz, float sign) {
    const int own = goalie == 0 ? 0 : 1;
    for (int n = 1; n < 12; ++n) {
      if (n == 6) continue;
      const bool mine = (n < 6) == (own == 0);
      place(gameobjects[n], -1500.0f + 250.0f * static_cast<float>(n % 6), sign * (mine ? ownz : otherz), 0);
    }
  }
  static int32_t tx(const GameObject& g) { return objsteering[g.index].tx; }
  static int32_t tz(const GameObject& g) { return objsteering[g.index].tz; }
};

class GoalieAIEnds : public GoalieAI, public ::testing::WithParamInterface<End> {
 protected:
  GameObject& g() { return gameobjects[GetParam().object]; }
  int s() const { return GetParam().sign; }
  float fs() const { return static_cast<float>(GetParam().sign); }
};

INSTANTIATE_TEST_SUITE_P(Goalie, GoalieAIEnds, ::testing::Values(End{0, -1}, End{6, 1}), endname);

TEST_F(GoalieAI, TheTableRunsHisObjective) {
  EXPECT_EQ(objectivetable[kObjGoalie], &AIObjGoalie);
}

TEST_P(GoalieAIEnds, AtCentreIceHeStands384OutTowardIt) {
  puckat(0.0f, 0.0f, 0.0f, 0.0f);
  AIObjGoalie(&g());
  EXPECT_EQ(tx(g()), 0);
  EXPECT_EQ(tz(g()), s() * (4248 - 384));
}

TEST_P(GoalieAIEnds, WithThePuckBehindHisLineHeHugsThePost) {
  puckat(-500.0f, fs() * 4500.0f, 0.0f, 0.0f);
  puck.carrier = GetParam().object == 0 ? 8 : 2;  // an opponent behind the net
  place(gameobjects[puck.carrier], -500.0f, fs() * 4520.0f, 0);
  int32_t x = 0, z = 0;
  GKSpotFor(&g(), -500, s() * 4500, &x, &z);
  EXPECT_EQ(x, -144);
  EXPECT_EQ(z, s() * 4248);
  place(g(), -100.0f, fs() * 4230.0f, 0);
  GKPositionTarget(&g(), -500, s() * 4500);
  EXPECT_EQ(tx(g()), -144);
  EXPECT_EQ(tz(g()), s() * 4248);
}

// With the puck in front of his line and no chase, the spot lies on the
// line from (0, +-4248) toward the puck, between 144 and 840 out.
TEST_P(GoalieAIEnds, HisSpotLiesOnTheLineTowardThePuck) {
  struct Case {
    float x, z;
    int carrier;  // -1 loose, else own/other as 0/1
  };
  const std::vector<Case> cases = {{0, 3000, -1}, {-900, 3500, -1}, {1500, 2000, 1}, {300, 4100, 1},
                                   {-1800, 1500, 0}, {60, 4200, -1}, {1000, 3900, 1}};
  for (const Case& c : cases) {
    puckat(c.x, fs() * c.z, 0.0f, 0.0f);
    puck.carrier = -1;
    if (c.carrier >= 0) {
      const int side = GetParam().object == 0 ? 0 : 1;
      const int who = (c.carrier == 0 ? side : 1 - side) * 6 + 3;
      place(gameobjects[who], c.x, fs() * (c.z - 30.0f), 0);
      puck.carrier = static_cast<int8_t>(who);
    }
    int32_t x = 0, z = 0;
    GKSpotFor(&g(), static_cast<int32_t>(c.x), static_cast<int32_t>(fs() * c.z), &x, &z);
    const float ox = static_cast<float>(x), oz = static_cast<float>(z) - fs() * 4248.0f;
    const float u = std::hypot(ox, oz);
    EXPECT_GE(u, 143.5f) << c.x << "," << c.z;
    EXPECT_LE(u, 840.5f) << c.x << "," << c.z;
    // Collinear with the puck: the cross product is within rounding.
    const float px = c.x, pz = fs() * c.z - fs() * 4248.0f;
    EXPECT_LE(std::abs(ox * pz - oz * px) / std::hypot(px, pz), 1.0f) << c.x << "," << c.z;
    EXPECT_GT(ox * px + oz * pz, 0.0f) << c.x << "," << c.z;
  }
}

TEST_P(GoalieAIEnds, AChallengerComesFartherOutAgainstACarrier) {
  // An opposing carrier 2000 from centre; his own skaters far up the ice.
  const int side = GetParam().object == 0 ? 0 : 1;
  const int who = (1 - side) * 6 + 3;
  place(gameobjects[who], 0.0f, fs() * 2000.0f, 0);
  puckat(0.0f, fs() * 2000.0f, 0.0f, 0.0f);
  puck.carrier = static_cast<int8_t>(who);
  puck.passstate = 1;  // the distance out then follows the puck: |pz - b| / 8 or / 4
  int32_t x = 0, z = 0;
  GKSpotFor(&g(), 0, s() * 2000, &x, &z);
  EXPECT_EQ(z, s() * (4248 - 2 * 281));  // 2 w, w = 2248 / 8
  GKStateOf(g())[kGoalieFlags1] = kGoalieChallenge;
  GKSpotFor(&g(), 0, s() * 2000, &x, &z);
  EXPECT_EQ(z, s() * (4248 - 684));  // 1.5 w, w = 2248 / 4 at most 456
}

TEST_P(GoalieAIEnds, PlayStoppedSendsHimToTheFrontOfHisCrease) {
  matchstate.playflags = kPlayStopped;
  place(g(), 300.0f, fs() * 3800.0f, 0);
  AIObjGoalie(&g());
  EXPECT_EQ(tx(g()), 0);
  EXPECT_EQ(tz(g()), s() * 4176);
  EXPECT_EQ(int32_t{objsteering[g().index].headingtarget}, s() < 0 ? 0 : -32768);
  EXPECT_FLOAT_EQ(v(objsteering[g().index].approachspeed), 100.0f);
}

TEST_P(GoalieAIEnds, EntryClearsHisStateAndSetsTheHoldDeadline) {
  uint8_t* gk = GKStateOf(g());
  gk[kGoalieFlags0] = 0xFF;
  gk[kGoalieFlags1] = 0xFF;
  gk[kGoalieFlags2] = 0xFF;
  GKSetWord(gk, kGoalieChaseWord, 1);
  GKSetSecondWord(g(), 77);
  g().flags1 |= kObjEntered;
  ANSetClock(1000);
  matchstate.playflags = kPlayStopped;  // nothing after the entry sets flags
  AIObjGoalie(&g());
  EXPECT_EQ(g().flags1 & kObjEntered, 0);
  EXPECT_EQ(v(g().objwork1), 31000);
  // The idle look of stopped play may start a movement at once; the
  // challenger bit stays clear.
  EXPECT_EQ(gk[kGoalieFlags1] & kGoalieChallenge, 0);
  EXPECT_EQ(gk[kGoalieFlags2], 0);
  EXPECT_EQ(gk[kGoalieFlags0] & ~(kGoalieNearGoal | kGoalieInCrease), 0);
  EXPECT_EQ(GKWord(gk, kGoalieChaseWord), 0);
  EXPECT_EQ(GKSecondWord(g()), 0);
}

struct CreaseCase {
  const char* name;
  float x, z;  // for the goalie at -z
  bool bench;
  uint8_t bits;
};
class GoalieCrease : public GoalieAI, public ::testing::WithParamInterface<CreaseCase> {};
TEST_P(GoalieCrease, FlagsByWhereHeStands) {
  const CreaseCase& c = GetParam();
  GameObject& g = gameobjects[0];
  place(g, c.x, c.z, 0);
  g.objcodes[0] = static_cast<int8_t>(c.bench ? kObjBench : kObjGoalie);
  GKStateOf(g)[kGoalieFlags0] = kGoalieLooseOut;
  GKCreaseFlags(&g);
  EXPECT_EQ(GKStateOf(g)[kGoalieFlags0], c.bits);
}
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieCrease,
    ::testing::Values(CreaseCase{"OnHisLine", 0, -4272, false, 0x30}, CreaseCase{"Crease288", 288, -4272, false, 0x30},
                      CreaseCase{"Out289", 0, -3983, false, 0x10}, CreaseCase{"Near864", 0, -3408, false, 0x10},
                      CreaseCase{"Far865", 0, -3407, false, 0},
                      CreaseCase{"BehindBesideTheNet", 500, -4400, false, 0x10},
                      CreaseCase{"InTheMouth", 100, -4400, false, 0},
                      CreaseCase{"BehindTheNet", 100, -4500, false, 0x10},
                      CreaseCase{"BenchOnHisLine", 0, -4200, true, 0},
                      CreaseCase{"BenchBehindTheNet", 0, -4500, true, 0x10},
                      CreaseCase{"FarBehindWide", 900, -4500, false, 0}),
    [](const ::testing::TestParamInfo<CreaseCase>& i) { return std::string(i.param.name); });

TEST_F(GoalieAI, ZoneEntryRollsOncePerVisit) {
  GameObject& g = gameobjects[0];
  g.ratings[11] = 12;
  g.ratings[4] = 5;
  puckat(0.0f, -2000.0f, 0.0f, 0.0f);
  Script draws;
  draws.values = {5, 29};  // 5 + 6 < 12: challenger; 29 < 40 - 10: weak
  GKZoneEntryRolls(&g, std::ref(draws));
  const uint8_t* gk = GKStateOf(g);
  EXPECT_EQ(gk[kGoalieFlags1] & kGoalieChallenge, kGoalieChallenge);
  EXPECT_EQ(gk[kGoalieFlags2] & (kGoalieRolled | kGoalieWeak), kGoalieRolled | kGoalieWeak);
  EXPECT_EQ(draws.asked, (std::vector<int32_t>{44, 200}));
  GKZoneEntryRolls(&g, std::ref(draws));  // same visit: no more draws
  EXPECT_EQ(draws.asked.size(), 2u);
  puckat(0.0f, -1400.0f, 0.0f, 0.0f);  // out of his zone: cleared
  GKZoneEntryRolls(&g, std::ref(draws));
  EXPECT_EQ(gk[kGoalieFlags1] & kGoalieChallenge, 0);
  EXPECT_EQ(gk[kGoalieFlags2] & (kGoalieRolled | kGoalieWeak), 0);
  // The next visit rolls again: 6 + 6 is not below 12, 30 is not below 30;
  // at skill level 2 there is no weak roll.
  puckat(0.0f, -2000.0f, 0.0f, 0.0f);
  Script again;
  again.values = {6, 30};
  GKZoneEntryRolls(&g, std::ref(again));
  EXPECT_EQ(gk[kGoalieFlags1] & kGoalieChallenge, 0);
  EXPECT_EQ(gk[kGoalieFlags2], kGoalieRolled);
  puckat(0.0f, 0.0f, 0.0f, 0.0f);
  GKZoneEntryRolls(&g, std::ref(again));
  rulesoptions = (rulesoptions & ~(7u << 25)) | (2u << 25);
  puckat(0.0f, -2000.0f, 0.0f, 0.0f);
  Script skill2;
  skill2.values = {0, 0};
  GKZoneEntryRolls(&g, std::ref(skill2));
  EXPECT_EQ(skill2.asked, (std::vector<int32_t>{44}));
}

// Holding the puck: 3 s for a goalie who takes it, 1.5 s for a computer
// goalie in a holding animation, at once far from his net.
class GoalieHold : public GoalieAI {
 protected:
  // Ticks until the freeze (0 none within limit).
  int holdticks(GameObject& g, int32_t anim, bool person, int limit) {
    if (person) {
      // His side lets the person keep the goalie without the puck.
      rulesoptions |= kRulesManualGoalieHome | kRulesManualGoalieAway;
      g.flags1 |= kObjHuman;
      g.controller = 0;
    }
    // An opponent 400 away keeps him from covering or playing the puck.
    place(gameobjects[g.index == 0 ? 9 : 3], g.x + 400.0f, g.z, 0);
    AIObjGoalie(&g);  // the deadline refreshed while he has no puck
    puck.carrier = static_cast<int8_t>(g.index);
    PAPlayAnim(&g, anim, kAnimLoop, 1.0f, 0, 0, 1);
    for (int t = 1; t <= limit; ++t) {
      ANAdvanceClock(333);
      AIObjGoalie(&g);
      if (!whistles.empty()) return t;
    }
    return 0;
  }
};

TEST_F(GoalieHold, AComputerGoalieInAHoldFreezesAfter45Ticks) {
  GameObject& g = gameobjects[0];
  EXPECT_EQ(holdticks(g, 1560, false, 200), 46);
  EXPECT_EQ(whistles, (std::vector<int>{9}));
  EXPECT_FLOAT_EQ(v(puck.speed), 0.0f);
}

TEST_F(GoalieHold, APersonHoldsFor90Ticks) {
  GameObject& g = gameobjects[0];
  EXPECT_EQ(holdticks(g, 1560, true, 200), 91);
}

TEST_F(GoalieHold, OutsideAHoldingAnimationTheDeadlineIs90Ticks) {
  GameObject& g = gameobjects[6];
  EXPECT_EQ(holdticks(g, 1294, false, 200), 91);
}

TEST_F(GoalieHold, FarFromHisNetHeFreezesAtOnce) {
  GameObject& g = gameobjects[0];
  place(g, 0.0f, -3311.0f, 0);
  EXPECT_EQ(holdticks(g, 1294, false, 5), 1);
}

TEST_F(GoalieHold, At3312HeKeepsThePuck) {
  GameObject& g = gameobjects[0];
  place(g, 0.0f, -3312.0f, 0);
  EXPECT_EQ(holdticks(g, 1294, false, 5), 0);
}

struct DumpCase {
  const char* name;
  float xg;
  bool owndeep, oppdeep, deflection;
  bool behind, wide, stay;
};
class GoalieDumpIn : public ::testing::TestWithParam<DumpCase> {};
TEST_P(GoalieDumpIn, Choice) {
  const DumpCase& c = GetParam();
  const GKDumpIn d = GKDumpInChoice(c.xg, c.owndeep, c.oppdeep, c.deflection);
  EXPECT_EQ(d.behind, c.behind);
  EXPECT_EQ(d.wide, c.wide);
  EXPECT_EQ(d.stay, c.stay);
}
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieDumpIn,
    ::testing::Values(DumpCase{"At2000Behind", 2000, false, false, false, true, false, false},
                      DumpCase{"AtMinus2000Behind", -2000, false, false, false, true, false, false},
                      DumpCase{"At1896Behind", 1896, false, false, false, true, false, false},
                      DumpCase{"At2184Behind", 2184, false, false, false, true, false, false},
                      DumpCase{"At2300Stays", 2300, false, false, false, false, false, true},
                      DumpCase{"At2300WithADeflectionPlay", 2300, false, false, true, true, false, false},
                      DumpCase{"At1500Wide", 1500, false, false, false, false, true, false},
                      DumpCase{"At239Nothing", 239, false, false, false, false, false, false},
                      DumpCase{"At240Wide", -240, false, false, false, false, true, false},
                      DumpCase{"OwnManDeepWide", 2000, true, false, false, false, true, false},
                      DumpCase{"OpponentDeepStays", 2000, false, true, false, false, false, true}),
    [](const ::testing::TestParamInfo<DumpCase>& i) { return std::string(i.param.name); });

// A dump-in from centre ice toward his goal line at x = 2000: he goes
// behind the net to stop it at x = +528 (+480 when already at his net).
TEST_P(GoalieAIEnds, ADumpInSendsHimBehindTheNet) {
  // Every skater in the neutral zone, the puck crossing 706 toward him.
  const float z0 = fs() * 700.0f, z1 = fs() * 730.0f;
  const float vz = z1 - z0, vx = 2000.0f / ((fs() * 4272.0f - z1) / vz);
  puckat(0.0f, z1, vx, vz);
  puck.x = 0.0f;
  puck.prevz = static_cast<int16_t>(z0);
  puck.speed = 60.0f;
  skatersat(GetParam().object, -1000.0f, -1200.0f, fs());
  place(g(), 600.0f, fs() * 3600.0f, s() < 0 ? 0x8000 : 0);  // away from his net, facing it
  AIObjGoalie(&g());
  const uint8_t* gk = GKStateOf(g());
  EXPECT_EQ(gk[kGoalieFlags0] & kGoalieBehindNet, kGoalieBehindNet);
  EXPECT_NEAR(static_cast<float>(matchstate.dumpinx), 2000.0f, 1.0f);
  AIObjGoalie(&g());
  EXPECT_EQ(tx(g()), 528);
  EXPECT_EQ(tz(g()), s() * (4800 - 72));
  EXPECT_EQ(g().flags3 & kGoaliePulled, kGoaliePulled);
  // At his net the stop is 480 by the post.
  place(g(), 100.0f, fs() * 4200.0f, 0x4000);
  AIObjGoalie(&g());
  EXPECT_EQ(tx(g()), 480);
  EXPECT_EQ(tz(g()), s() * 4176);
}

TEST_P(GoalieAIEnds, ADumpInAt1500IsOnlyFlaggedWide) {
  const float z0 = fs() * 700.0f, z1 = fs() * 730.0f;
  const float vz = z1 - z0, vx = 1500.0f / ((fs() * 4272.0f - z1) / vz);
  puckat(0.0f, z1, vx, vz);
  puck.prevz = static_cast<int16_t>(z0);
  puck.speed = 60.0f;
  skatersat(GetParam().object, -1000.0f, -1200.0f, fs());
  AIObjGoalie(&g());
  EXPECT_EQ(GKStateOf(g())[kGoalieFlags0] & (kGoalieBehindNet | kGoalieWide), kGoalieWide);
}

struct ForbidCase {
  const char* name;
  float x, z;
  bool loose;
  float puckz;
  int forbidden;
};
class GoalieForbidden : public GoalieAI, public ::testing::WithParamInterface<ForbidCase> {};
TEST_P(GoalieForbidden, ForAPersonControlledGoalie) {
  const ForbidCase& c = GetParam();
  puckat(0.0f, c.puckz, 0.0f, 0.0f);
  puck.carrier = c.loose ? -1 : 9;
  EXPECT_EQ(GKForbiddenPoint(&gameobjects[0], c.x, c.z), c.forbidden);
}
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieForbidden,
    ::testing::Values(ForbidCase{"CentreIce", 0, -1411, true, -3000, 1}, ForbidCase{"ZoneLooseAllowed", 0, -1412, true, -3000, 0},
                      ForbidCase{"NearHisGoalCarried", 500, -3600, false, -3000, 0},
                      ForbidCase{"TooFarOutCarried", 0, -3400, false, -3000, 1},
                      ForbidCase{"BehindHisLineCarried", 300, -4400, false, -3000, 1},
                      ForbidCase{"BehindHisLineWithThePuckThere", 700, -4400, false, -4500, 0},
                      ForbidCase{"BehindAndTooWide", 900, -4400, false, -4500, 1},
                      ForbidCase{"TheOtherGoalTooFar", 0, 3000, false, -3000, 1}),
    [](const ::testing::TestParamInfo<ForbidCase>& i) { return std::string(i.param.name); });

TEST_F(GoalieAI, AControlledGoalieCannotSteerToCentreIce) {
  GameObject& g = gameobjects[0];
  puck.carrier = 9;
  puckat(0.0f, -3000.0f, 0.0f, 0.0f);
  place(g, 0.0f, -1700.0f, 0);
  GKInput in;
  in.octant = 0;  // straight up the ice
  GKControlledMoveWith(&g, 0, in);
  // 576 and 288 end inside |z| < 1412, or beyond 864 of his goal: the
  // step shrinks until it is allowed or nothing.
  EXPECT_FALSE(GKForbiddenPoint(&g, static_cast<float>(tx(g)), static_cast<float>(tz(g))) &&
               (tx(g) != 0 || tz(g) != -1700));
  EXPECT_GE(std::abs(tz(g)), 1412);
}

struct AvoidCase {
  const char* name;
  float gx, gz;    // the goalie (defending -z)
  int32_t x, z;    // the target
  int32_t ox, oz;  // the target after
};
class GoalieAvoidNet : public GoalieAI, public ::testing::WithParamInterface<AvoidCase> {};
TEST_P(GoalieAvoidNet, MovesTheTargetRoundTheNet) {
  const AvoidCase& c = GetParam();
  place(gameobjects[0], c.gx, c.gz, 0);
  int32_t x = c.x, z = c.z;
  GKAvoidNet(&gameobjects[0], &x, &z);
  EXPECT_EQ(x, c.ox);
  EXPECT_EQ(z, c.oz);
}
INSTANTIATE_TEST_SUITE_P(
    Goalie, GoalieAvoidNet,
    ::testing::Values(AvoidCase{"OutsideUnchanged", 0, -4200, 100, -4000, 100, -4000},
                      AvoidCase{"InsideToTheFront", 0, -4000, 0, -4300, 0, -4272},
                      AvoidCase{"InsideToTheSide", 600, -4400, 240, -4380, 260, -4380},
                      AvoidCase{"InsideToTheBack", 0, -4600, 0, -4500, 0, -4528},
                      AvoidCase{"FromInFrontBehindTheLine", 0, -4100, 500, -4400, 500, -4176},
                      AvoidCase{"FromBehindOutByTheCorner", 0, -4600, -100, -4000, -260, -4520},
                      AvoidCase{"WideToTheOtherSide", 500, -4400, -500, -4400, 500, -4176},
                      AvoidCase{"WideToTheMiddleInFront", 500, -4400, 100, -4200, 500, -4176},
                      AvoidCase{"WideToTheMiddleBehind", 500, -4400, 100, -4700, 500, -4608}),
    [](const ::testing::TestParamInfo<AvoidCase>& i) { return std::string(i.param.name); });

// He carries the puck in his half: covers it with an opponent close,
// stands up with it once the opponent is beyond 480.
TEST_P(GoalieAIEnds, CarryingHeCoversOrPlaysThePuckByTheNearestOpponent) {
  const int opp = GetParam().object == 0 ? 9 : 3;
  puckat(0.0f, fs() * 4150.0f, 0.0f, 0.0f);
  puck.carrier = static_cast<int8_t>(g().index);
  g().objwork1 = ANGetClock() + 30000;  // he has just taken it
  place(gameobjects[opp], 300.0f, fs() * 4200.0f, 0);
  AIObjGoalie(&g());
  EXPECT_EQ(head(g()), 1549);
  PAPlayAnim(&g(), 1560, kAnimLoop, 1.0f, 0, 0, 1);
  g().flags1 = static_cast<uint8_t>(g().flags1 & ~kObjBusy);
  place(gameobjects[opp], 481.0f, fs() * 4200.0f, 0);
  AIObjGoalie(&g());
  EXPECT_EQ(head(g()), 1550);
}

// A loose puck near him: he may go out for it unless a standing, free
// opponent is nearer; then he chases it to where it lies.
TEST_P(GoalieAIEnds, ALoosePuckNearHimIsHisUnlessAnOpponentIsNearer) {
  const int opp = GetParam().object == 0 ? 9 : 3;
  puckat(100.0f, fs() * 3830.0f, 0.0f, 0.0f);  // 381 from him, slow, in front of his net
  place(gameobjects[opp], 100.0f, fs() * 3530.0f, 0);  // 300 from the puck
  AIObjGoalie(&g());
  EXPECT_EQ(GKStateOf(g())[kGoalieFlags0] & kGoalieLooseOut, 0);
  objsteering[opp].flags33 |= kSteerDown;  // down on the ice he does not count
  AIObjGoalie(&g());
  EXPECT_EQ(GKStateOf(g())[kGoalieFlags0] & kGoalieLooseOut, kGoalieLooseOut);
  EXPECT_EQ(GKWord(GKStateOf(g()), kGoalieChaseWord), 1);
  EXPECT_EQ(tx(g()), 100);
  EXPECT_EQ(tz(g()), s() * 3830);
}

// Pulled out of position he skates back round the net through (+-384,
// +-4320) and stops returning once he is there.
TEST_P(GoalieAIEnds, PulledOutHeReturnsRoundTheNet) {
  place(g(), 600.0f, fs() * 4500.0f, 0);
  g().flags3 |= kGoaliePulled;
  puckat(0.0f, fs() * 2000.0f, 0.0f, 0.0f);
  AIObjGoalie(&g());
  EXPECT_EQ(g().flags3 & (kGoaliePulled | kGoalieReturning), kGoalieReturning);
  EXPECT_EQ(tx(g()), 384);
  EXPECT_EQ(tz(g()), s() * 4320);
  place(g(), 300.0f, fs() * 4300.0f, 0);
  AIObjGoalie(&g());
  EXPECT_EQ(g().flags3 & kGoalieReturning, 0);
}

// Behind the net he waits, facing the boards, while the puck comes round;
// once it goes away from him the trip is over.
TEST_P(GoalieAIEnds, BehindTheNetHeWaitsForThePuckThenLetsGo) {
  uint8_t* gk = GKStateOf(g());
  gk[kGoalieFlags0] = kGoalieBehindNet;
  matchstate.dumpinx = 2000;
  place(g(), 528.0f, fs() * 4728.0f, 0);
  skatersat(GetParam().object, -1000.0f, -1200.0f, fs());
  // Along the end boards toward him.
  puckat(1500.0f, fs() * 4600.0f, -20.0f, 0.0f);
  AIObjGoalie(&g());
  EXPECT_EQ(gk[kGoalieFlags2] & kGoalieArrived, kGoalieArrived);
  EXPECT_EQ(int32_t{objsteering[g().index].headingtarget}, 0x4000);
  EXPECT_EQ(gk[kGoalieFlags0] & kGoalieBehindNet, kGoalieBehindNet);
  // Away from him, farther than 144: dropped.
  puckat(1500.0f, fs() * 4600.0f, 20.0f, 0.0f);
  AIObjGoalie(&g());
  EXPECT_EQ(gk[kGoalieFlags0] & kGoalieBehindNet, 0);
  EXPECT_EQ(gk[kGoalieFlags2] & kGoalieArrived, 0);
}

// A person's goalie passes his controller to the computer team-mate who
// carries the puck once the hand-over time has come.
TEST_F(GoalieAI, TheControllerPassesToTheCarrierAtTheHandOverTime) {
  GameObject& g = gameobjects[0];
  GameObject& mate = gameobjects[2];
  rulesoptions |= kRulesManualGoalieHome;
  g.flags1 |= kObjHuman;
  g.controller = 0;
  matchstate.ctrlobject[0] = 0;
  place(mate, 0.0f, -3000.0f, 0);
  puckat(0.0f, -2980.0f, 0.0f, 0.0f);
  puck.carrier = 2;
  ANSetClock(10000);
  GKSetLong(GKStateOf(g), kGoalieHandOver, 11000);
  GKControlTickWith(&g, GKInput{});
  EXPECT_EQ(int32_t{g.controller}, 0);
  ANSetClock(11000);
  GKControlTickWith(&g, GKInput{});
  EXPECT_EQ(int32_t{g.controller}, -1);
  EXPECT_EQ(int32_t{mate.controller}, 0);
  EXPECT_EQ(GKLong(GKStateOf(g), kGoalieHandOver), -1);
}

}  // namespace
}  // namespace animfx
