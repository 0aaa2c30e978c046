// The computer puck carrier: the power play's time left, the pass choice
// by team situation, drop passes, the long-shot set-up, clear targets, the
// shot range and the carrier's first shot decisions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/actions.h"
#include "ai/ai.h"
#include "ai/aiservices.h"
#include "ai/aizones.h"
#include "ai/carrier.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/passreception.h"
#include "ai/shooting.h"
#include "ai/skating.h"
#include "ai/teamai.h"
#include "fixtures/random_seed.h"
#include "match/penalties.h"
#include "match/random.h"
#include "movement_fixture.h"

namespace {

using animfx::MovementTest;

// ---- the power play's time left ----------------------------------------------------

struct BoxCase {
  const char* name;
  int homeonice, awayonice;
  std::vector<int16_t> home;  // state words of the listed players in serving order
  std::vector<int16_t> away;
  int result;
};

class PowerPlayTimeLeft : public ::testing::TestWithParam<BoxCase> {
 protected:
  void SetUp() override { MatchRecordsResetState(); }
  void TearDown() override { MatchRecordsResetState(); }
  static void list(TeamInGame& team, const std::vector<int16_t>& states) {
    std::span<uint8_t, 20> box = RULBoxList(team);
    std::fill(box.begin(), box.end(), uint8_t{255});
    for (size_t i = 0; i < states.size(); ++i) {
      box[i] = static_cast<uint8_t>(i + 1);
      team.rosterstate[i + 1] = states[i];
    }
  }
};

TEST_P(PowerPlayTimeLeft, Seconds) {
  const BoxCase& c = GetParam();
  teamingame[0].onice = static_cast<int16_t>(c.homeonice);
  teamingame[1].onice = static_cast<int16_t>(c.awayonice);
  list(teamingame[0], c.home);
  list(teamingame[1], c.away);
  EXPECT_EQ(AIPowerPlayTimeLeft(), c.result);
}

constexpr int16_t kCoinc = 0x1000;
constexpr int16_t kPlain = static_cast<int16_t>(0x8002);

INSTANTIATE_TEST_SUITE_P(
    Cases, PowerPlayTimeLeft,
    ::testing::Values(
        BoxCase{"EvenStrength", 6, 6, {100}, {100}, 0},
        BoxCase{"OnePenaltyOtherFull", 5, 6, {100}, {}, 100},
        BoxCase{"TwoPenaltiesOtherFull", 4, 6, {100, 120}, {}, 120},
        BoxCase{"ThreePenaltiesThirdWaits", 4, 6, {100, 120, 120}, {}, 220},
        BoxCase{"AwayShortHanded", 6, 5, {}, {90}, 90},
        BoxCase{"LowNineBitsOnly", 5, 6, {static_cast<int16_t>(0x0400 | 100)}, {}, 100},
        BoxCase{"CoincidentalSkipped", 4, 6, {static_cast<int16_t>(kCoinc | 100), 120}, {}, 120},
        BoxCase{"PlainStateSkipped", 5, 6, {kPlain, 75}, {}, 75},
        BoxCase{"OtherShortEndsFirstGivesEnd", 4, 5, {100, 120}, {50}, 120},
        BoxCase{"OtherShortEndsLaterGivesSecondToLast", 4, 5, {100, 120}, {110}, 100},
        BoxCase{"OtherShortSameTimeGivesEnd", 4, 5, {100, 120}, {100}, 120},
        BoxCase{"OtherShortOnlyCoincidental", 4, 5, {100, 120}, {static_cast<int16_t>(kCoinc | 30)}, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// A box list as stored may hold anything: a walk never passes its 20
// places, and a slot outside the roster counts for nothing.
TEST(PowerPlayTimeLeftStored, HostileListsAreBounded) {
  MatchRecordsResetState();
  teamingame[0].onice = 5;
  teamingame[1].onice = 6;
  std::span<uint8_t, 20> box = RULBoxList(teamingame[0]);
  std::fill(box.begin(), box.end(), uint8_t{3});  // no 255 anywhere
  teamingame[0].rosterstate[3] = 10;
  teamingame[0].coachcounta = 3;  // byte 124, past the list, must not count
  EXPECT_EQ(AIPowerPlayTimeLeft(), 100);  // ten pairs of 10 and 0 seconds
  box[0] = 200;
  box[1] = 255;
  EXPECT_EQ(AIPowerPlayTimeLeft(), 0);
  MatchRecordsResetState();
}

// ---- a carrier in the neutral zone --------------------------------------------------

// The home side attacks +z. The C (object 4) carries the puck at (x, 0)
// facing up the ice; LD, RD behind him, LW and RW ahead on the wings; the
// away skaters stand deep in their own end, behind nobody's pass line.
class Carrier : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    computersides();
    for (int n = 0; n < 12; ++n) {
      GameObject& p = gameobjects[n];
      p.acting = p.position;
      p.countdown = 0;
      p.zonebits = 0;
    }
    c = &gameobjects[4];
    place(gameobjects[0], 0, -4200, 0);
    place(gameobjects[1], -1800, -1500, 0);
    place(gameobjects[2], 1800, -1500, 0);
    place(gameobjects[3], -1500, 1000, 0);
    place(gameobjects[5], 1500, 1000, 0);
    place(*c, 0, 0, 0);
    place(gameobjects[6], 0, 4200, 0x8000);
    for (int n = 7; n < 12; ++n) place(gameobjects[n], -2000.0f + 800.0f * static_cast<float>(n - 7), 3900, 0x8000);
    carry();
    teamingame[0].goalie = 0;
    teamingame[1].goalie = 6;
    teamingame[0].onice = teamingame[1].onice = 6;
    teamingame[0].linestate = teamingame[1].linestate = 0;
    matchstate.playflags = 0;
    matchstate.stoppagetype = 0;
    rulesoptions = 0;
    teamanalysis.weakside = -1;
    teamanalysis.rearmost[0] = teamanalysis.rearmost[1] = -1;
    teamanalysis.mostadvanced[0] = teamanalysis.mostadvanced[1] = -1;
    ACTShotRecord().receiver = -1;
    ACTShotRecord().forcedpass = 0;
    for (int side = 0; side < 2; ++side) {
      AITeamRecord(side).offence = 1;
      AITeamRecord(side).powerplay = 3;
      AITeamRecord(side).shootlevel = 3;
    }
    AISetObjective(c, 4);
    AIPushObjective(c, kObjPuckC);
    matchstate.randomstate = 777;
  }
  void carry() {
    GameObject& puck = gameobjects[kPuck];
    puck.carrier = static_cast<int8_t>(c->index);
    puck.x = c->x;
    puck.z = c->z + 30.0f;
  }
  void moveto(float x, float z) {
    place(*c, x, z, 0);
    carry();
  }
  // The home side on the power play: one away skater off the ice.
  void powerplay(int strategy) {
    gameobjects[11].position = -1;
    teamingame[1].onice = 5;
    AITeamRecord(0).powerplay = strategy;
  }
  GameObject* c = nullptr;
};

struct PassCase {
  const char* name;
  int offence;      // even strength offence strategy, or
  int powerplay;    // -1 even strength, else the home power-play strategy
  float carrierx;
  int preset;       // the receiver the team AI named (-1 none)
  float lwz;        // the LW's z
  int receiver;     // -1 no pass
};

class PassChoice : public Carrier, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassChoice, Receiver) {
  const PassCase& p = GetParam();
  AITeamRecord(0).offence = p.offence;
  if (p.powerplay >= 0) powerplay(p.powerplay);
  moveto(p.carrierx, 0);
  place(gameobjects[3], -1500, p.lwz, 0);
  ACTShotRecord().receiver = static_cast<int8_t>(p.preset);
  const int made = (AIPassLaneDistances(c), AITryPass(c));
  EXPECT_EQ(made, p.receiver >= 0 ? 1 : 0);
  if (p.receiver >= 0) {
    EXPECT_EQ(AIPassState(), kPassToReceiver);
    EXPECT_EQ(animfx::v(matchstate.passreceiver), p.receiver);
    EXPECT_EQ(ACTShotRecord().receiver, p.receiver);
    EXPECT_EQ(AITopObjective(c), 4) << "the carrier pops his objective";
  } else {
    EXPECT_EQ(AIPassState(), kPassNone);
    EXPECT_EQ(AITopObjective(c), kObjPuckC);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Situations, PassChoice,
    ::testing::Values(
        // O0: to a forward ahead; never to a defenceman.
        PassCase{"O0ToTheWinger", 0, -1, 0, 5, 1000, 5},
        PassCase{"O0NotToADefenceman", 0, -1, 0, 2, 1000, -1},
        // O1: a defenceman behind the carrier is no pass either (behind his
        // facing, no drop pass outside the zone).
        PassCase{"O1DefencemanBehind", 1, -1, 0, 1, 1000, -1},
        // O2: a forward carrier searches: from the named RD on, the first
        // team-mate 336 ahead is the LW.
        PassCase{"O2ForwardSearches", 2, -1, 0, 2, 1000, 3},
        // P0: only on his side of the rink (or to the RD), and only into
        // the attacking zone.
        PassCase{"P0OtherSideRefused", 1, 0, -100, 5, 1000, -1},
        PassCase{"P0SameSideOutsideTheZone", 1, 0, -100, 3, 1000, -1},
        PassCase{"P0SameSideIntoTheZone", 1, 0, -100, 3, 1600, 3},
        // P1: into the zone, with the C at his place.
        PassCase{"P1IntoTheZone", 1, 1, -100, 3, 1600, 3},
        PassCase{"P1OutsideTheZone", 1, 1, -100, 3, 1000, -1},
        // P2: a forward carrier passes as at even strength.
        PassCase{"P2ToTheWinger", 1, 2, 0, 5, 1000, 5},
        PassCase{"P2NotToADefenceman", 1, 2, 0, 2, 1000, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Carrier, P1HoldsThePassWhileTheCentreIsAwayFromHisPlace) {
  powerplay(1);
  moveto(-100, 0);
  place(gameobjects[3], -1500, 1600, 0);
  GOSteering(*c)->tz = c->iz + 241;
  ACTShotRecord().receiver = 3;
  EXPECT_EQ((AIPassLaneDistances(c), AITryPass(c)), 0);
}

// A blocked pass line to a team-mate in the far neutral zone skating
// toward the goal: the long shot with him as the set-up receiver.
TEST_F(Carrier, BlockedLaneGivesTheLongShotSetUp) {
  GameObject& rw = gameobjects[5];
  rw.zonebits = kZoneNeutral | kZoneDepth10;
  rw.vz = 10.0f;
  place(gameobjects[7], 750, 520, 0x8000);  // in the line, nearer the puck
  ACTShotRecord().receiver = 5;
  gameobjects[kPuck].arrival = 0;
  ASSERT_EQ((AIPassLaneDistances(c), AITryPass(c)), 1);
  EXPECT_EQ(AITopObjective(c), 17);
  EXPECT_EQ(AILongShotFlag(), 1);
  EXPECT_EQ(AIShotType(), 2);
  EXPECT_EQ(AITopObjective(&rw), 14);
  EXPECT_EQ(animfx::v(gameobjects[kPuck].arrival), 160);
  EXPECT_EQ(ACTShotRecord().receiver, 5);
}

TEST_F(Carrier, BlockedLaneWithoutTheSetUpIsNoPass) {
  place(gameobjects[7], 750, 520, 0x8000);
  ACTShotRecord().receiver = 5;
  EXPECT_EQ((AIPassLaneDistances(c), AITryPass(c)), 0);
  EXPECT_EQ(AITopObjective(c), kObjPuckC);
  EXPECT_NE(AITopObjective(&gameobjects[5]), 14);
}

TEST_F(Carrier, OpponentInConeOnlyWhenNotBehindTheReceiver) {
  GameObject& rw = gameobjects[5];
  GameObject& o = gameobjects[7];
  place(o, 750, 520, 0x8000);
  EXPECT_EQ(AIOpponentInCone(&rw, &o, 2048), 1);
  place(o, 2250, 1530, 0x8000);  // the same line, beyond the receiver
  EXPECT_EQ(AIOpponentInCone(&rw, &o, 2048), 0);
  place(o, 300, 900, 0x8000);  // well off the line
  EXPECT_EQ(AIOpponentInCone(&rw, &o, 2048), 0);
  EXPECT_EQ(AIOpponentInCone(&rw, &o, 16384), 1);
}

// ---- drop passes ------------------------------------------------------------------------

struct DropCase {
  const char* name;
  int offence;
  int powerplay;      // -1 even strength
  float speed;        // the passer's
  float receiverz;    // the receiver skates straight at the goal from (300, z)
  float opponentz;    // an away skater at (-600, z) near the passer; 0 none
  bool breakaway;
  bool goalie;        // the passer is the goalie
  bool allowed;
};

class DropPass : public Carrier, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropPass, Allowed) {
  const DropCase& d = GetParam();
  AITeamRecord(0).offence = d.offence;
  if (d.powerplay >= 0) powerplay(d.powerplay);
  moveto(0, 2500);
  c->speed = d.speed;
  GameObject& r = gameobjects[5];
  place(r, 300, d.receiverz, 0);
  matchstate.breakaway = d.breakaway ? 1 : 0;
  if (d.opponentz != 0.0f) place(gameobjects[7], -300, d.opponentz, 0x8000);
  GameObject* passer = c;
  if (d.goalie) {
    passer = &gameobjects[0];
    place(*passer, 0, 2500, 0);
    passer->speed = d.speed;
  }
  EXPECT_EQ(AIDropPassAllowed(passer, &r), d.allowed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DropPass,
                         ::testing::Values(DropCase{"AllowedAtOffence1", 1, -1, 20, 2100, 0, false, false, true},
                                           DropCase{"NotAtOffence0", 0, -1, 20, 2100, 0, false, false, false},
                                           DropCase{"NotOnPowerPlay0", 1, 0, 20, 2100, 0, false, false, false},
                                           DropCase{"OnPowerPlay3", 1, 3, 20, 2100, 0, false, false, true},
                                           DropCase{"NotOnABreakaway", 1, -1, 20, 2100, 0, true, false, false},
                                           DropCase{"NotTooSlow", 1, -1, 5, 2100, 0, false, false, false},
                                           DropCase{"NotOutsideTheZone", 1, -1, 20, 1000, 0, false, false, false},
                                           DropCase{"NotPastAnOpponentNearer", 1, -1, 20, 2100, 2300, false, false,
                                                    false},
                                           DropCase{"OpponentFartherThanTheReceiver", 1, -1, 20, 2300, 1300,
                                                    false, false, true},
                                           DropCase{"NeverForAGoalie", 1, -1, 20, 2100, 0, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Carrier, DropPassLeavesThePuckForTheReceiver) {
  AITeamRecord(0).offence = 1;
  moveto(0, 2500);
  c->speed = 20.0f;
  GameObject& r = gameobjects[5];
  place(r, 300, 2100, 0);
  r.speed = 6.0f;
  ACTShotRecord().receiver = 5;
  matchstate.passaim = 4;
  ASSERT_EQ(AIDropPassAllowed(c, &r), 1);
  AIPassTo(c, &r);
  GameObject& puck = gameobjects[kPuck];
  EXPECT_EQ(animfx::v(puck.carrier), -1);
  EXPECT_EQ(animfx::v(puck.arrival), 5);
  EXPECT_FLOAT_EQ(animfx::v(puck.speed), 14.0f);
  EXPECT_EQ(animfx::v(puck.direction), static_cast<int16_t>(0x8000));
  EXPECT_EQ(animfx::v(c->countdown), 16);
  EXPECT_EQ(AITopObjective(&r), 14);
  EXPECT_EQ(AITopObjective(c), 4);
}

// ---- clear targets ----------------------------------------------------------------------

struct ClearCase {
  const char* name;
  bool away;          // the away player (attacks -z) instead of the home one
  bool goalie;
  float x, z;
  uint8_t zonebits;
  int direction;      // pass direction (8 none)
  int coin;           // the rand(2) draw, -1 none
  int32_t tx, tz, power, code;
};

class ClearTarget : public Carrier, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearTarget, PointPowerAndPlayCode) {
  const ClearCase& k = GetParam();
  GameObject* p = k.away ? &gameobjects[8] : (k.goalie ? &gameobjects[0] : c);
  place(*p, k.x, k.z, 0);
  p->zonebits = k.zonebits;
  p->ratings[kRatingClearing] = 5;
  matchstate.passaim = static_cast<int16_t>(k.direction);
  AISetQuickShot(false);
  if (k.coin >= 0) matchstate.randomstate = testutil::seedfor(2, k.coin);
  const uint32_t before = matchstate.randomstate;
  AIClearTarget(p);
  EXPECT_EQ(animfx::v(matchstate.passtargetx), k.tx);
  EXPECT_EQ(animfx::v(matchstate.passtargetz), k.tz);
  EXPECT_EQ(animfx::v(matchstate.passpower), k.power);
  EXPECT_EQ(AIClearPlayCode(), k.code);
  EXPECT_EQ(animfx::v(matchstate.passreceiver), -1);
  EXPECT_FLOAT_EQ(animfx::v(objsteering[kPuck].aiwork20), static_cast<float>(k.power));
  EXPECT_EQ(matchstate.randomstate != before, k.coin >= 0);
}

constexpr uint8_t kOwn = kZoneOwn, kNeutral = kZoneNeutral, kAttack = kZoneAttacking;

INSTANTIATE_TEST_SUITE_P(
    Zones, ClearTarget,
    ::testing::Values(
        ClearCase{"OwnZoneUpTheBoards", false, false, 800, -3000, kOwn, 8, -1, 2040, 0, 40, 0x9001},
        ClearCase{"OwnZoneLeftSide", false, false, -300, -3000, kOwn, 8, -1, -2040, 0, 40, 0x9001},
        ClearCase{"OwnZoneWideBehindUp", false, false, 1200, -4300, kOwn | kZoneDepth40, 8, 1, 2040, 0, 75, 0x9002},
        ClearCase{"OwnZoneWideBehindAround", false, false, 1200, -4300, kOwn | kZoneDepth40, 8, 0, -2040, -4800, 75,
                  0x9002},
        ClearCase{"BehindOwnNet", false, false, 100, -4300, kOwn | kZoneDepth40, 8, 1, 2040, -4300, 60, 0x9002},
        ClearCase{"BehindOwnNetOtherWay", false, false, 100, -4300, kOwn | kZoneDepth40, 8, 0, -2040, -4300, 60,
                  0x9002},
        ClearCase{"NeutralZone", false, false, -500, 0, kNeutral, 8, -1, -2040, 2372, 65, 0x8000},
        ClearCase{"NeutralZoneAttackingMinusZ", true, false, 500, 100, kNeutral, 8, -1, 2040, -2372, 65, 0x8000},
        ClearCase{"DeepInTheAttackingZone", false, false, 300, 4150, kAttack | kZoneDepth40, 8, -1, 2040, 4272, 80,
                  0x8002},
        ClearCase{"AttackingZoneAround", false, false, 200, 2500, kAttack | kZoneDepth20, 8, 1, 2040, 4800, 60,
                  0x8000},
        ClearCase{"ShortPassOctant2", false, false, 100, 100, kNeutral, 2, -1, 300, 100, 85, 0x9000},
        ClearCase{"ShortPassOctant2Mirrored", true, false, 100, 100, kNeutral, 2, -1, -100, 100, 85, 0x9000},
        ClearCase{"ShortPassOctant7", false, false, 0, 0, kNeutral, 7, -1, -141, 141, 85, 0x9000},
        ClearCase{"GoalieBelowTheSpeedScaleKeepsPower", false, true, 800, -3000, kOwn, 8, -1, 2040, 0, 40, 0x9001},
        ClearCase{"GoalieAboveTheSpeedScaleUsesRating", false, true, 100, -4300, kOwn | kZoneDepth40, 8, 1, 2040,
                  -4300, 53, 0x9002}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Carrier, QuickShotGoesNearTheCentreOfTheGoalLine) {
  AISetQuickShot(true);
  matchstate.passaim = 8;
  for (int32_t r : {0, 96, 191}) {
    matchstate.randomstate = testutil::seedfor(192, r);
    AIClearTarget(c);
    EXPECT_EQ(animfx::v(matchstate.passtargetx), r - 96);
    EXPECT_EQ(animfx::v(matchstate.passtargetz), 4272);
    EXPECT_EQ(animfx::v(matchstate.passpower), 90);
  }
  AISetQuickShot(false);
}

// ---- the shot decision ------------------------------------------------------------------

struct RangeCase {
  const char* name;
  float x, z;            // the carrier, home, attacking +z
  float blockerx, blockerz;  // an away skater (0, 0: none moved)
  int offence;
  bool empty;
  int32_t ivz;
  int32_t range;         // 0: no shot considered
};

class ShotRange : public Carrier, public ::testing::WithParamInterface<RangeCase> {};

// Shot choice 10 and shooting level 3 give the base d = 22.
TEST_P(ShotRange, ByDistanceAndSituation) {
  const RangeCase& r = GetParam();
  AITeamRecord(0).offence = r.offence;
  c->ratings[kRatingShotChoice] = 10;
  // The away skaters out of the way, deep in the home end.
  for (int n = 7; n < 12; ++n) place(gameobjects[n], -2000.0f + 800.0f * static_cast<float>(n - 7), -3900, 0x8000);
  moveto(r.x, r.z);
  gameobjects[kPuck].z = r.z;
  c->ivz = r.ivz;
  if (r.blockerz != 0.0f) place(gameobjects[7], r.blockerx, r.blockerz, 0x8000);
  if (r.empty) teamingame[1].linestate = static_cast<int16_t>(0xFF00);
  EXPECT_EQ(AIShotRange(c), r.range);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShotRange,
    ::testing::Values(RangeCase{"SlotOpenLaneCloseIn", 0, 3000, 0, 0, 1, false, 0, 1},
                      RangeCase{"OutsideTheAreaUnpressed", 0, 2000, 0, 0, 1, false, 0, 0},
                      RangeCase{"OutsideTheAreaPressed", 0, 2000, 0, 2300, 1, false, 0, 352},
                      RangeCase{"AreaOpenLaneMiddle", 0, 2400, 0, 0, 1, false, 0, 88},
                      RangeCase{"AreaOpenLaneMiddleOffence0", 0, 2400, 0, 0, 0, false, 0, 352},
                      RangeCase{"AreaLaneBlockedUnpressed", 0, 2400, 0, 3000, 1, false, 0, 352},
                      RangeCase{"AreaLaneBlockedPressed", 0, 2400, 0, 2800, 1, false, 0, 44},
                      RangeCase{"EmptyNetFromCentre", 0, 1000, 0, 1300, 1, true, 0, 1},
                      RangeCase{"EmptyNetTooFar", 0, 400, 0, 700, 1, true, 0, 352},
                      RangeCase{"BehindTheGoalLine", 0, 4300, 0, 0, 1, false, 0, 0},
                      RangeCase{"WideNearTheLine", 1500, 3900, 1500, 4100, 1, false, 0, 352},
                      RangeCase{"WideNearTheLineSkatingPast", 1500, 3900, 1500, 4100, 1, false, 300 * 4096, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Carrier, LastSecondsBehindShootsAtOnce) {
  matchstate.secondsleft = 3;
  teamingame[1].score = 1;
  moveto(0, -3000);
  EXPECT_EQ(AIConsiderShot(c), 1);
  EXPECT_EQ(AITopObjective(c), 17);
}

TEST_F(Carrier, ShortHandedUnderPressureClearsOneTimeInFour) {
  gameobjects[1].position = -1;
  teamingame[0].onice = 5;
  moveto(0, -2000);
  place(gameobjects[7], 0, -1500, 0x8000);
  AIPassLaneDistances(c);
  matchstate.secondsleft = 600;
  matchstate.randomstate = testutil::seedfor(4, 0);
  EXPECT_EQ(AIConsiderShot(c), 1);
  EXPECT_EQ(AITopObjective(c), 17);
  EXPECT_EQ(AILongShotFlag(), 1);
}

}  // namespace
