// The skating formulas, the steering hold rule and the pass receiver's
// helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ai/objectives.h"
#include "ai/passreception.h"
#include "ai/playerai.h"
#include "ai/rootmotion.h"
#include "ai/skating.h"
#include "match/calltrace.h"
#include "match/match.h"
#include "match/objects.h"
#include "match/random.h"

namespace {

// Hands back a copy of its argument. EXPECT_EQ takes its operands by reference, so a field passed
// through here is compared as a temporary and no reference to the field itself is formed.
template <class T>
T v(T x) {
  return x;
}

// Value 1 in the field that starts at bit 9 of rulesoptions. EnergyOff puts 0, 2 and 3 in the same
// place and finds the energy without effect, so a test that wants tiredness to count must set
// this.
constexpr uint32_t kManualLines = 1u << 9;
constexpr uint32_t skill(uint32_t level) { return level << 25; }

// Rebuilds the match globals for each test and prepares object 3 as the subject: a home player in
// roster slot 4 with the value 10 in ratings[2], the one the speed formulas below are worked out
// from.
class Skating : public ::testing::Test {
 protected:
  void SetUp() override {
    MatchResetAll();
    LUInitObjects();
    o = &gameobjects[3];
    o->position = 1;
    o->rosterslot = 4;
    o->ratings[2] = 10;
    o->flags1 = static_cast<uint8_t>(o->flags1 & ~kObjAway);
    // Linked after the position, slot and side are filled in, so that what the linking derives
    // from the records fits the values above.
    MatchLinkRecords();
  }
  void TearDown() override { MatchResetAll(); }
  // Writes to the team record at the player's roster slot, not to the player. The factor below is
  // 0.3 x energy / 4096 + 0.7, so 4096 means fully rested and gives 1.
  void energy(int16_t e) { GOOwnTeam(*o)->energy[o->rosterslot] = e; }

  GameObject* o = nullptr;
};

// At skill 0 the rating term is 0.8 x 0.8 x 10 = 6.4 and the speed term 0.8 x 60 x 1.2 = 57.6. The
// energy factor multiplies the finished sum, the subtracted 8 included: 56 x 0.7 = 39.2 for the
// exhausted player.
TEST_F(Skating, TheMaximumSpeedOfAFreshAndAnExhaustedPlayer) {
  rulesoptions = skill(0) | kManualLines;
  energy(4096);
  EXPECT_FLOAT_EQ(AISkillFactor(), 0.8f);
  EXPECT_FLOAT_EQ(AIRatingTerm(o), 6.4f);
  EXPECT_FLOAT_EQ(AIMaxSpeed(o), 56.0f);  // 6.4 + 57.6 - 8
  energy(0);
  EXPECT_FLOAT_EQ(AIEnergyFactor(o), 0.7f);
  EXPECT_NEAR(AIMaxSpeed(o), 39.2f, 1e-5f);
  // Half the energy: 0.3 x 2048 / 4096 + 0.7.
  energy(2048);
  EXPECT_FLOAT_EQ(AIEnergyFactor(o), 0.85f);
}

TEST_F(Skating, TheBaseAndThrottleSpeeds) {
  // The field at bit 9 stays 0 here, which makes the energy factor 1, so the test need not set an
  // energy.
  rulesoptions = skill(0);
  // 6.4 + 0.8 x 53 - 8 = 40.8; the throttle at approach 100 is the base, at
  // 200 one and a half times it.
  EXPECT_NEAR(AIBaseSpeed(o), 40.8f, 1e-5f);
  objsteering[3].approachspeed = 100.0f;
  EXPECT_FLOAT_EQ(AIThrottleSpeed(o), AIBaseSpeed(o));
  // Twice the approach speed does not give twice the throttle speed: 40.8 x 1.5 = 61.2.
  objsteering[3].approachspeed = 200.0f;
  EXPECT_NEAR(AIThrottleSpeed(o), 1.5f * AIBaseSpeed(o), 1e-4f);
}

struct SkillCase {
  const char* name;
  uint32_t level;
  float k;
};
class SkillFactor : public Skating, public ::testing::WithParamInterface<SkillCase> {};

// Both scales are the skill factor times a constant, so one expected factor serves all three
// checks. At level 1 they are 0.85 x 60 = 51 and 0.85 x 53 = 45.05.
TEST_P(SkillFactor, ByTheSkillLevel) {
  rulesoptions = skill(GetParam().level);
  EXPECT_FLOAT_EQ(AISkillFactor(), GetParam().k);
  EXPECT_FLOAT_EQ(AISpeedScale(), GetParam().k * 60.0f);
  EXPECT_FLOAT_EQ(AIAccelScale(), GetParam().k * 53.0f);
}

// Level 7 fills all three bits from bit 25 and still gives the 0.9 of level 2, so the factor does
// not go on rising with the level.
INSTANTIATE_TEST_SUITE_P(Levels, SkillFactor,
                         ::testing::Values(SkillCase{"Zero", 0, 0.8f}, SkillCase{"One", 1, 0.85f},
                                           SkillCase{"Two", 2, 0.9f}, SkillCase{"Seven", 7, 0.9f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
  const char* name;
  uint32_t lines;
};
class EnergyOff : public Skating, public ::testing::WithParamInterface<LineCase> {};

// Energy 0 would give 0.7 if it counted, so a result of 1 shows that it was ignored. Value 1 is
// left out of the cases because it is the manual setting, where the energy does count.
TEST_P(EnergyOff, UnlessLineChangesAreManualTheEnergyFactorIsOne) {
  rulesoptions = GetParam().lines << 9;
  energy(0);
  EXPECT_FLOAT_EQ(AIEnergyFactor(o), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Options, EnergyOff,
                         ::testing::Values(LineCase{"Off", 0}, LineCase{"Automatic", 2}, LineCase{"Three", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets up what would slow a player, a rating of 3 and manual line changes, and expects neither to
// matter. The rating term is 0.85 x 0.8 x 10 = 6.8, where a 3 would give 2.04, and the maximum
// speed is 6.8 + 61.2 - 8 = 60.
TEST_F(Skating, TheRefereeRatesTenAndNeverTires) {
  rulesoptions = skill(1) | kManualLines;
  GameObject* ref = &gameobjects[kReferee];
  ref->ratings[2] = 3;
  EXPECT_FLOAT_EQ(AIRatingTerm(ref), 0.85f * 0.8f * 10.0f);
  EXPECT_FLOAT_EQ(AIEnergyFactor(ref), 1.0f);
  EXPECT_FLOAT_EQ(AIMaxSpeed(ref), 0.85f * 0.8f * 10.0f + 0.85f * 60.0f * 1.2f - 8.0f);
}

// ---- the hold rule -------------------------------------------------------------------

// The home side attacks +z; the away side carries the puck; the away skater
// 9 is the reference opponent, the one nearest the home goal.
class HoldRule : public Skating {
 protected:
  void SetUp() override {
    Skating::SetUp();
    for (int n = 0; n < 12; ++n) {
      GameObject& p = gameobjects[n];
      // Objects 0 and 6 get position 0 and the five after each of them 1 to 5, so both sides have
      // the same line-up.
      p.position = static_cast<int16_t>(n % 6 == 0 ? 0 : n % 6);
      p.flags1 = static_cast<uint8_t>(n < 6 ? kObjDefendsMinusZ : kObjAway);
      p.z = n < 6 ? -3000.0f : 2000.0f;
    }
    // The base set-up linked the records before these positions and sides existed, so they are
    // linked again.
    MatchLinkRecords();
    // The other away players stand at z 2000. At z 0 this one is the nearest to the home goal on
    // the minus side, and a distance behind him is simply the negated z of the subject.
    gameobjects[9].z = 0.0f;
    gameobjects[kPuck].carrier = 8;
    o->direction = static_cast<int16_t>(0x8000);  // skating toward his own goal
    // Lies beyond every z the home tests give him, so he is still on his way back. A target on the
    // attacking side rules out the hold, as a later test shows.
    objsteering[3].tz = -4000;
  }
  bool held() const { return (objsteering[3].flags28 & kSteerHold) != 0; }
};

struct HoldCase {
  const char* name;
  bool human;
  bool backward;
  float behind;  // how far he is toward his own goal from the reference opponent
  bool holds;
};
class HoldMargins : public HoldRule, public ::testing::WithParamInterface<HoldCase> {};

// Two margins apply: 240 for a human or for anyone skating backward, 480 for a computer player
// skating forward. The limit itself is not enough, so at 240 the flag stays down and at 241 it is
// set.
TEST_P(HoldMargins, AtTheirDistanceBeyondTheReferenceOpponent) {
  const HoldCase& c = GetParam();
  if (c.human) o->flags1 |= kObjHuman;
  if (c.backward) objsteering[3].flags33 |= kSteerBackward;
  o->z = -c.behind;
  AISetHoldFlag(o);
  EXPECT_EQ(held(), c.holds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldMargins,
    ::testing::Values(HoldCase{"HumanBackwardBeyond240", true, true, 241.0f, true},
                      HoldCase{"HumanBackwardAt240", true, true, 240.0f, false},
                      HoldCase{"HumanForwardBeyond240", true, false, 241.0f, true},
                      HoldCase{"ComputerBackwardBeyond240", false, true, 241.0f, true},
                      HoldCase{"ComputerBackwardAt240", false, true, 240.0f, false},
                      HoldCase{"ComputerForwardAt479", false, false, 479.0f, false},
                      HoldCase{"ComputerForwardBeyond480", false, false, 481.0f, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HoldRule, OnlyWhileTheOpponentsHaveThePuckOrAPassIsOnItsWayToThem) {
  // 1000 behind the reference opponent is past either margin, so from here on only the puck
  // decides. The same flag is read after each call, which shows that the rule also clears it.
  o->z = -1000.0f;
  AISetHoldFlag(o);
  EXPECT_TRUE(held());
  gameobjects[kPuck].carrier = 2;  // his own side
  AISetHoldFlag(o);
  EXPECT_FALSE(held());
  // With nobody carrying the puck the intended receiver decides: object 10 is an opponent, object
  // 1 a team mate.
  gameobjects[kPuck].carrier = -1;
  matchstate.passreceiver = 10;
  AISetHoldFlag(o);
  EXPECT_TRUE(held());
  matchstate.passreceiver = 1;
  AISetHoldFlag(o);
  EXPECT_FALSE(held());
}

TEST_F(HoldRule, OnlyWhenTravellingTowardHisOwnGoal) {
  o->z = -1000.0f;
  // A full turn is 65536 units and an octant 8192 (0x2000), so 0x2000 begins octant 1 and 0x6000
  // octant 3. Direction 0 points to +z and 0x8000 to the home goal.
  o->direction = 0x2000;  // octant 1
  AISetHoldFlag(o);
  EXPECT_FALSE(held());
  objsteering[3].flags33 |= kSteerBackward;
  o->direction = static_cast<int16_t>(0x6000);  // octant 3 counts while backward
  AISetHoldFlag(o);
  EXPECT_TRUE(held());
}

TEST_F(HoldRule, APlayerShortOfHisTargetNeverHolds) {
  o->z = -1000.0f;
  objsteering[3].tz = 0;  // the target lies toward the goal he attacks
  AISetSteerFlag(o);
  AISetHoldFlag(o);
  EXPECT_FALSE(held());
}

TEST_F(HoldRule, TheAwaySideMirrorsTheRule) {
  // The away skater 8 retreats toward +z; the home side has the puck and
  // its skater 2 is the reference opponent.
  gameobjects[kPuck].carrier = 1;
  // The other home players stand at z -3000, so this one is nearest the away goal on the plus side
  // and takes the part object 9 has in the tests above.
  gameobjects[2].z = 0.0f;
  GameObject* a = &gameobjects[8];
  a->flags1 = kObjAway;
  a->direction = 0;
  objsteering[8].tz = 4000;
  a->z = 481.0f;
  AISetHoldFlag(a);
  EXPECT_TRUE(objsteering[8].flags28 & kSteerHold);
  a->z = 479.0f;
  AISetHoldFlag(a);
  EXPECT_FALSE(objsteering[8].flags28 & kSteerHold);
}

// ---- the one-timer ----------------------------------------------------------------------

// The home side attacks +z on a power play with strategy 0 and six players;
// the receiver stands in the slot, the away goalie in his net.
class OneTimer : public HoldRule {
 protected:
  void SetUp() override {
    HoldRule::SetUp();
    matchstate.situationflags = kSitPowerPlay;  // the home side has the advantage
    teamingame[0].onice = 6;
    int32_t strategy = 0;
    // Copies a 32-bit zero over the bytes from element 30 of the home side's block. The strategy
    // is set explicitly because the position rule under test belongs to strategy 0.
    std::memcpy(&matchstate.teamai[0][30], &strategy, sizeof strategy);
    gameobjects[6].x = 0.0f;
    gameobjects[6].z = 4200.0f;
    // The float position has an integer copy, which is brought into line after the floats are
    // changed.
    ACTSyncIntPos(&gameobjects[6]);
    o->x = 300.0f;
    o->z = 3000.0f;
    ACTSyncIntPos(o);
  }
  // Gives the generator's state and not a count: an unchanged value means that nothing was drawn.
  uint32_t draws() const { return matchstate.randomstate; }
};

struct ActingCase {
  const char* name;
  int16_t acting;
  bool mayshoot;
};
class OneTimerActing : public OneTimer, public ::testing::WithParamInterface<ActingCase> {};

TEST_P(OneTimerActing, OnAPowerPlayOfStrategyZeroOnlyTheLeftWingAndTheCentre) {
  o->acting = GetParam().acting;
  // Draws until one comes out 0 (each call that gets that far draws once).
  int shots = 0;
  // The draw has the divisor 3, so a player who may shoot misses all 60 tries with a chance of
  // (2/3)^60, under one in a billion. For the others a single shot in 60 tries fails the test.
  for (int i = 0; i < 60; ++i) shots += AIOneTimerChoice(o);
  if (GetParam().mayshoot) EXPECT_GT(shots, 0);
  else EXPECT_EQ(shots, 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, OneTimerActing,
                         ::testing::Values(ActingCase{"LeftDefence", 1, false}, ActingCase{"RightDefence", 2, false},
                                           ActingCase{"LeftWing", 3, true}, ActingCase{"Centre", 4, true},
                                           ActingCase{"RightWing", 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The result is 0 wherever the draw falls, yet the state must move. Players in and outside the
// area then use up the same amount of the random stream, and a shortcut that skips the draw would
// shift every later random event.
TEST_F(OneTimer, TheDrawIsMadeAlsoOutsideTheShootingArea) {
  o->acting = 4;
  o->x = 1500.0f;  // |x| >= 1056 at z 3000: not in the shooting area
  ACTSyncIntPos(o);
  matchstate.randomstate = 77;
  const uint32_t before = draws();
  EXPECT_EQ(AIOneTimerChoice(o), 0);
  EXPECT_NE(draws(), before);
  // The same stream as one plain draw of the divisor 3.
  matchstate.randomstate = 77;
  GMRandom(3);
  const uint32_t expected = draws();
  matchstate.randomstate = 77;
  AIOneTimerChoice(o);
  EXPECT_EQ(draws(), expected);
}

TEST_F(OneTimer, OutOfTheZoneOrWithThePulledGoalieThereIsNoDraw) {
  o->acting = 4;
  matchstate.randomstate = 5;
  o->z = 1000.0f;  // not beyond 1412
  EXPECT_EQ(AIOneTimerChoice(o), 0);
  o->z = 3000.0f;
  gameobjects[6].position = -1;  // no goalie
  EXPECT_EQ(AIOneTimerChoice(o), 0);
  // One check covers both calls: the state is still the 5 it was set to, so neither the zone test
  // nor the goalie test drew.
  EXPECT_EQ(draws(), 5u);
}

TEST_F(OneTimer, AGoalieOutOfPositionLetsAShooterInTheAreaShoot) {
  o->acting = 4;
  // 200 off the centre line is enough to count as out of position; the set-up has him at x 0.
  gameobjects[6].x = 200.0f;
  ACTSyncIntPos(&gameobjects[6]);
  matchstate.randomstate = 5;
  EXPECT_EQ(AIOneTimerChoice(o), 1);
  EXPECT_EQ(draws(), 5u);  // decided before any draw
}

TEST_F(OneTimer, AtEvenStrengthEveryPositionMayShoot) {
  matchstate.situationflags = 0;
  o->acting = 1;
  int shots = 0;
  for (int i = 0; i < 60; ++i) shots += AIOneTimerChoice(o);
  EXPECT_GT(shots, 0);
  // Not every try shoots, so at even strength the draw still decides and only the limit on
  // positions is lifted. Position 1 is one of those refused on the power play.
  EXPECT_LT(shots, 60);
}

// ---- the pass reception ------------------------------------------------------------------

class PassReception : public Skating {
 protected:
  void SetUp() override {
    Skating::SetUp();
    calltraceon = true;
    // Object 3 is made the receiver in all the places that record it: the objective, his own flag
    // and the two match words. Each test then changes only the puck.
    AISetObjective(o, 14);
    o->flags1 |= kObjPuckOrReceiving;
    matchstate.passreceiver = 3;
    matchstate.passreceived = 1;
  }
  void TearDown() override {
    CallTraceResetState();
    Skating::TearDown();
  }
};

TEST_F(PassReception, WhileThePuckIsOnItsWayARequestedOneTimerWindsUp) {
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = -1;
  puck.arrival = -4;
  matchstate.onetimerrequest = 1;
  AIPassReceived(o);
  EXPECT_EQ(AIShotType(), 2);
  // The wind-up started: a shot in progress, its count from 0.
  EXPECT_NE(matchstate.pendingaction & 0x08, 0);
  EXPECT_EQ(static_cast<int32_t>(o->arrival), 0);
  EXPECT_EQ(AITopObjective(o), 14);  // the reception goes on
}

TEST_F(PassReception, ArrivedTheReceiverIsDoneWithTheObjective) {
  GameObject& puck = gameobjects[kPuck];
  // The carrier is the receiver himself, which ends the reception: his objective and flag go and
  // both match words return to their idle values, 0 and -1.
  puck.carrier = 3;
  AIPassReceived(o);
  EXPECT_NE(AITopObjective(o), 14);
  EXPECT_FALSE(o->flags1 & kObjPuckOrReceiving);
  EXPECT_EQ(v(matchstate.passreceived), 0);
  EXPECT_EQ(v(matchstate.passreceiver), -1);
}

TEST_F(PassReception, ALostPassClearsTheGiveAndGo) {
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = 9;
  const int32_t running = 2;
  std::memcpy(&matchstate.carriertrack[0], &running, sizeof running);
  AIPassReceived(o);
  // Starts at -1 so that the 0 checked below can only have been read from the track.
  int32_t state = -1;
  std::memcpy(&state, &matchstate.carriertrack[0], sizeof state);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(v(matchstate.passreceiver), -1);
}

TEST_F(PassReception, TheReceiveWordIsClearedOnlyWhenSet) {
  matchstate.passreceived = 7;
  AIClearReceiveWord();
  EXPECT_EQ(v(matchstate.passreceived), 0);
  AIClearReceiveWord();
  EXPECT_EQ(v(matchstate.passreceived), 0);
}

}  // namespace
