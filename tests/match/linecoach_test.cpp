// Energy, the line coach, line-change requests and goalie pulls: drain and
// recovery values, unit and pair energies, the coach's choice of unit and
// pair, its settings by score and clock, and who may pull a goalie when.
#include "match/linecoach.h"

#include "arena/hud.h"
#include "match/calltrace.h"
#include "match/playgame.h"
#include "match/random.h"
#include "shell/gameinfo.h"
#include "sound/commentary_testseam.h"

#include "match_fixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kAutoLineChanges = 2u << 9;

// Both sides: forward line u is slots 3u .. 3u + 2, pair p slots 12 + 2p and
// 13 + 2p; five-man units 0 1 2 12 13 and 3 4 5 14 15; four-man power-play
// units 0 1 12 13 and 3 4 14 15; four-man penalty-kill units 6 7 16 17 and
// 9 10 12 13; three-man units 6 16 17 and 9 12 13; goalies 18 and 19. Every
// energy full, every player on the bench, six a side, the unit maps plain.
class LineCoach : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    block = std::make_unique<db::GameInfo>();
    rulesoptions = kAutoLineChanges;
    const uint8_t special[36] = {0, 1, 2, 12, 13, 3, 4, 5, 14, 15,   // 18-27
                                 0, 1, 12, 13, 3, 4, 14, 15,         // 28-35
                                 255, 255,                           // 36-37
                                 6, 7, 16, 17, 9, 10, 12, 13,        // 38-45
                                 6, 16, 17, 9, 12, 13};              // 46-51
    for (int side = 0; side < 2; ++side) {
      db::TeamBlock& t = block->game.side[side];
      std::memset(t.lines, 255, sizeof t.lines);
      for (int e = 0; e < 18; ++e) t.lines[e] = static_cast<uint8_t>(e);
      std::memcpy(t.lines + 18, special, sizeof special);
      t.lines[52] = 18;
      t.lines[53] = 19;
      teamlinks[side].teamblock = reinterpret_cast<uint8_t*>(&t);
      TeamInGame& team = teamingame[side];
      for (int slot = 0; slot < 20; ++slot) {
        team.energy[slot] = kEnergyFull;
        team.rosterstate[slot] = kRosterBench;
      }
      team.onice = 6;
      for (int u = 0; u < 8; ++u) team.unitmap[u] = static_cast<uint8_t>(u);
    }
    LUInitObjects();
    matchstate.period = 1;
    matchstate.periodlength = 1200;
    matchstate.secondsleft = 1000;
    LINECoachReset();
    changes.clear();
    matchparts.LUMakeLineChange = [](int side) { changes.push_back(side); };
  }

  static TeamInGame& home() { return teamingame[0]; }
  static TeamInGame& away() { return teamingame[1]; }
  static void setenergy(TeamInGame& t, std::initializer_list<int> slots, int energy) {
    for (int slot : slots) t.energy[slot] = static_cast<int16_t>(energy);
  }
  // Forward line u's three players.
  static void setline(TeamInGame& t, int u, int energy) { setenergy(t, {3 * u, 3 * u + 1, 3 * u + 2}, energy); }
  static void setpair(TeamInGame& t, int p, int energy) { setenergy(t, {12 + 2 * p, 13 + 2 * p}, energy); }
  static void stopplay() { matchstate.playflags = kPlayStopped; }
  // Puts the side's first six objects on the ice: goalie slot 18, the
  // forwards of line 0 and pair 0.
  static void ontheice(int side) {
    const int slots[6] = {18, 12, 13, 0, 1, 2};
    for (int k = 0; k < 6; ++k) {
      GameObject& o = gameobjects[side * 6 + k];
      o.position = static_cast<int16_t>(k);
      o.rosterslot = static_cast<uint8_t>(slots[k]);
    }
  }

  static inline std::vector<int> changes;
  std::unique_ptr<db::GameInfo> block;
};

// ---- energies -------------------------------------------------------------------------

// A random state whose next GMRandom (40) is 0 (the drain's 1 in 40).
uint32_t drainingstate() {
  for (uint32_t k = 1;; ++k) {
    matchstate.randomstate = k;
    if (GMRandom(40) == 0) return k;
  }
}

struct DrainCase {
  const char* name;
  int energy;
  float speed;
  int expected;
};

class Drain : public LineCoach, public ::testing::WithParamInterface<DrainCase> {};

TEST_P(Drain, TakesFortyPercentOfTheSpeedAndGivesBackRatingTenAboveThreeQuarters) {
  const DrainCase& c = GetParam();
  GameObject& o = gameobjects[3];
  o.position = 3;
  o.rosterslot = 5;
  o.ratings[10] = 7;
  objsteering[3].approachspeed = c.speed;
  home().energy[5] = static_cast<int16_t>(c.energy);
  matchstate.randomstate = drainingstate();
  LINEEnergyDrain(&o);
  EXPECT_EQ(v(home().energy[5]), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    LineCoach, Drain,
    ::testing::Values(DrainCase{"FreshPlayerGetsHisRatingBack", 4000, 100.0f, 3967},
                      DrainCase{"BelowThreeQuartersNothingComesBack", 3100, 100.0f, 3060},
                      DrainCase{"AtExactlyThreeQuartersTheRatingComesBack", 3112, 100.0f, 3079},
                      DrainCase{"NeverBelowZero", 20, 100.0f, 0},
                      DrainCase{"NeverAboveFull", 4094, 0.0f, 4096},
                      DrainCase{"TheSpeedIsRoundedNotCut", 4000, 62.6f, 3982}),
    [](const ::testing::TestParamInfo<DrainCase>& info) { return std::string(info.param.name); });

TEST_F(LineCoach, DrainOnlyForSkatersInLivePlayWithFatigueOn) {
  auto drained = [](GameObject& o) {
    home().energy[5] = 3000;
    away().energy[5] = 3000;
    objsteering[o.index].approachspeed = 100.0f;
    o.rosterslot = 5;
    const uint32_t state = drainingstate();
    matchstate.randomstate = state;
    LINEEnergyDrain(&o);
    // No draw either when nothing drains.
    const bool drew = matchstate.randomstate != state;
    const bool changed = home().energy[5] != 3000 || away().energy[5] != 3000;
    EXPECT_EQ(drew, changed);
    return changed;
  };
  GameObject& skater = gameobjects[7];
  skater.position = 4;
  EXPECT_TRUE(drained(skater));
  EXPECT_EQ(v(away().energy[5]), 2960);
  stopplay();
  EXPECT_FALSE(drained(skater));
  matchstate.playflags = 0;
  rulesoptions = 0;
  EXPECT_FALSE(drained(skater));
  rulesoptions = kAutoLineChanges;
  skater.position = 0;  // a goalie
  EXPECT_FALSE(drained(skater));
  skater.position = -1;  // off the ice
  EXPECT_FALSE(drained(skater));
  GameObject& referee = gameobjects[kReferee];
  referee.position = 4;
  EXPECT_FALSE(drained(referee));
  LINEEnergyDrain(nullptr);
}

TEST_F(LineCoach, TheBenchRecoversFivePerSecondUpToFull) {
  home().energy[3] = 4000;
  home().energy[4] = 4093;
  home().energy[5] = 1000;
  home().rosterstate[5] = kRosterOnIce;
  away().energy[6] = 2000;
  away().rosterstate[6] = 0x0802;  // in the box
  away().energy[7] = 10;
  LINEBenchRecover();
  EXPECT_EQ(v(home().energy[3]), 4005);
  EXPECT_EQ(v(home().energy[4]), 4096);
  EXPECT_EQ(v(home().energy[5]), 1000);
  EXPECT_EQ(v(away().energy[6]), 2000);
  EXPECT_EQ(v(away().energy[7]), 15);
}

TEST_F(LineCoach, UnitEnergiesFollowTheSkatersOnTheIce) {
  setenergy(home(), {0, 1, 2}, 3000);
  setenergy(home(), {12, 13}, 1000);
  setenergy(home(), {9}, 100);
  EXPECT_EQ(LINEUnitEnergy(home(), 0), 3000);
  EXPECT_EQ(LINEPairEnergy(home(), 0), 1000);
  // Six on the ice: five-man power play 0 1 2 12 13 = 11000 / 5.
  EXPECT_EQ(LINEUnitEnergy(home(), 4), 2200);
  // Five: the four-man power play 0 1 12 13 = 8000 / 4.
  home().onice = 5;
  EXPECT_EQ(LINEUnitEnergy(home(), 4), 2000);
  // With the net empty the extra attacker counts as a skater: five-man.
  home().linestate = static_cast<int16_t>(0xFF00);
  EXPECT_EQ(LINEUnitEnergy(home(), 4), 2200);
  home().linestate = 0;
  // Penalty kill with four skaters: 6 7 16 17; with three: 9 12 13.
  EXPECT_EQ(LINEUnitEnergy(home(), 6), 4096);
  home().onice = 4;
  EXPECT_EQ(LINEUnitEnergy(home(), 7), (100 + 1000 + 1000) / 3);
  EXPECT_EQ(LINEAverageEnergy(0, 7), 700);
  // An empty place does not count; a unit without places is 0.
  block->game.side[0].lines[1] = 255;
  EXPECT_EQ(LINEUnitEnergy(home(), 0), 3000);
  block->game.side[0].lines[0] = 255;
  block->game.side[0].lines[2] = 200;
  EXPECT_EQ(LINEUnitEnergy(home(), 0), 0);
  // Out-of-range units and pairs count as the first.
  EXPECT_EQ(LINEPairEnergy(home(), 7), 1000);
  EXPECT_EQ(LINEAverageEnergy(2, 0), 0);
}

TEST_F(LineCoach, OnIceEnergyAveragesTheSkatersNotTheGoalie) {
  EXPECT_EQ(LINEOnIceEnergy(home()), 0);
  ontheice(0);
  setenergy(home(), {18}, 0);
  setenergy(home(), {0, 1, 2, 12}, 3000);
  setenergy(home(), {13}, 2000);
  EXPECT_EQ(LINEOnIceEnergy(home()), 2800);
}

// ---- the coach's choice -----------------------------------------------------------------

struct SpecialCase {
  const char* name;
  int homeonice;
  bool stoppage;
  int first;   // energy of the first special unit
  int second;  // and of the second
  int unit;    // unit chosen
};

class SpecialUnits : public LineCoach, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialUnits, TheFirstUnitStaysOutWhileFresh) {
  const SpecialCase& c = GetParam();
  const bool powerplay = c.homeonice == 6;
  home().onice = static_cast<int16_t>(c.homeonice);
  away().onice = powerplay ? 5 : 6;
  if (c.stoppage) stopplay();
  const int first = powerplay ? 4 : 6;
  // Every player of each unit gets the unit's energy (the two units share
  // no player in this fixture): five-man power-play units with five
  // skaters, four-man penalty-kill units with four, three-man with three.
  auto setunit = [&](int unit, int energy) {
    const uint8_t* table = block->game.side[0].lines;
    const int k = unit & 1;
    int from = 18 + 5 * k, count = 5;
    if (!powerplay && c.homeonice == 5) from = 38 + 4 * k, count = 4;
    if (!powerplay && c.homeonice == 4) from = 46 + 3 * k, count = 3;
    for (int e = from; e < from + count; ++e) home().energy[table[e]] = static_cast<int16_t>(energy);
  };
  setunit(first, c.first);
  setunit(first + 1, c.second);
  home().coachflags = kCoachChooseAgain;
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().unit), c.unit);
  EXPECT_EQ(home().coachflags & kCoachChooseAgain, 0);
}

INSTANTIATE_TEST_SUITE_P(
    LineCoach, SpecialUnits,
    ::testing::Values(SpecialCase{"PowerPlayFreshFirstUnitStays", 6, false, 3891, 4096, 4},
                      SpecialCase{"PowerPlayTiredFirstUnitGivesWay", 6, false, 3890, 4000, 5},
                      SpecialCase{"PowerPlaySecondUnitNoFresher", 6, false, 3000, 3000, 4},
                      SpecialCase{"PowerPlayStoppageAsksFourHundredMore", 6, true, 4000, 4096, 5},
                      SpecialCase{"PowerPlayStoppageFreshEnough", 6, true, 4291, 4096, 4},
                      SpecialCase{"PenaltyKillFourMen", 5, false, 3000, 3500, 7},
                      SpecialCase{"PenaltyKillThreeMen", 4, false, 3000, 2000, 6}),
    [](const ::testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

TEST_F(LineCoach, BeforeTheFirstFaceoffNothingIsChosen) {
  matchstate.period = 0;
  matchstate.secondsleft = 1200;
  home().coachflags = kCoachChooseAgain;
  home().onice = 5;
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().unit), 0);
  EXPECT_EQ(v(home().coachflags), 0);
}

TEST_F(LineCoach, TheHomeCoachMatchesTheVisitorsLine) {
  // Mode 0, row 2 after the visitors' third line: 3 2 1 0, all fresh.
  away().unit = 2;
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().unit), 3);
  // The visitors' second power-play unit counts as their second line:
  // row 1 is 0 3 2 1, and a tired line 0 is passed over for line 3.
  away().unit = 5;
  setline(home(), 0, 1000);
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().unit), 3);
  // Through the unit map: code 3 plays the first line.
  home().unit = 1;
  home().unitmap[3] = 0;
  home().unitmap[0] = 3;
  setline(home(), 0, 4096);
  setline(home(), 3, 1000);
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().unit), 0);
}

TEST_F(LineCoach, WhenNoLineIsFreshTheFreshestIsTaken) {
  for (int u = 0; u < 4; ++u) setline(home(), u, 2000 + 100 * u);
  home().unit = 3;
  away().unit = 1;  // row 1: 0 3 2 1
  setline(home(), 3, 2100);
  setline(home(), 2, 2500);
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().unit), 2);
  // The current line is the first best: nothing fresher keeps it.
  for (int u = 0; u < 4; ++u) setline(home(), u, 2000);
  home().unit = 1;
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().unit), 1);
}

TEST_F(LineCoach, TheVisitorsRotateAndAlternateInModeOne) {
  // Away: mode 1, rotate and alternation bits (the first period's reset).
  EXPECT_EQ(v(away().coachflags), kCoachRotate | kCoachAlternate);
  away().coachflags = kCoachRotate;
  away().unit = 0;
  LINEChooseUnit(home(), away());  // row 0: 1 2 3
  EXPECT_EQ(v(away().unit), 1);
  LINEChooseUnit(home(), away());  // row 1: 2 0 3; unit 2 toggles the bit
  EXPECT_EQ(v(away().unit), 2);
  EXPECT_EQ(away().coachflags & kCoachAlternate, kCoachAlternate);
  LINEChooseUnit(home(), away());  // row 2 + 4: 3 0 1
  EXPECT_EQ(v(away().unit), 3);
  LINEChooseUnit(home(), away());  // row 3 + 4: 0 1 2
  EXPECT_EQ(v(away().unit), 0);
  LINEChooseUnit(home(), away());  // row 0 + 4: 1 2 3
  EXPECT_EQ(v(away().unit), 1);
  LINEChooseUnit(home(), away());  // row 1 + 4: 2 0 3; the bit toggles back
  EXPECT_EQ(v(away().unit), 2);
  EXPECT_EQ(away().coachflags & kCoachAlternate, 0);
}

TEST_F(LineCoach, AFreshLineStaysOutThroughAStoppage) {
  away().coachflags = kCoachRotate;
  away().unit = 0;
  ontheice(1);
  stopplay();
  // On-ice energy 4096 is above 3276 + 400: the line stays, pair too.
  LINEChooseUnit(home(), away());
  EXPECT_EQ(v(away().unit), 0);
  // Asked to choose again, the coach rotates.
  away().coachflags = kCoachRotate | kCoachChooseAgain;
  LINEChooseUnit(home(), away());
  EXPECT_EQ(v(away().unit), 1);
  // Tired on the ice: the coach rotates even without being asked.
  away().unit = 0;
  away().coachflags = kCoachRotate;
  setenergy(away(), {0, 1, 2, 12, 13}, 3676);
  LINEChooseUnit(home(), away());
  EXPECT_EQ(v(away().unit), 1);
}

TEST_F(LineCoach, ModeSixSendsOnlyThePowerPlayUnitsWhileChasing) {
  away().coachflags = kCoachRotate;
  away().coachmode = 6;
  away().unit = 1;
  LINEChooseUnit(home(), away());  // row 3: 4 5
  EXPECT_EQ(v(away().unit), 4);
}

TEST_F(LineCoach, ATiredPairGivesWayToTheNextFreshPairWrappingAfterTheThird) {
  away().unit = 1;
  home().unit = 2;
  home().defpair = 2;
  setpair(home(), 2, 1000);
  LINEChooseUnit(away(), home());  // row 1 starts with line 0: a change
  EXPECT_EQ(v(home().unit), 0);
  EXPECT_EQ(v(home().defpair), 0);
  // Pairs 0 and 1 tired too: the fresher of the two tried.
  home().unit = 1;
  home().defpair = 2;
  setpair(home(), 0, 1500);
  setpair(home(), 1, 2500);
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().defpair), 1);
  // A fresh current pair stays; in a stoppage the pair is looked at even
  // when the line stays.
  home().unit = 0;
  home().defpair = 1;
  setpair(home(), 1, 3300);
  away().unit = 3;  // row 3: 1 0 3 2
  setline(home(), 1, 1000);
  setline(home(), 0, 4096);
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().unit), 0);
  EXPECT_EQ(v(home().defpair), 1);
  stopplay();
  setpair(home(), 2, 4096);
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().defpair), 2);
}

TEST_F(LineCoach, BadStoredBytesCountAsZero) {
  home().coachmode = 200;
  home().unit = 99;
  home().defpair = -5;
  for (uint8_t& u : home().unitmap) u = 77;
  away().unit = 3;
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().unit), 0);
  EXPECT_EQ(v(home().defpair), 0);
  away().coachflags = kCoachRotate | kCoachAlternate;
  away().coachmode = 11;
  LINEChooseUnit(home(), away());
  EXPECT_LT(v(away().unit), 8);
  // A threshold word past any energy: nothing is fresh enough, nothing
  // overflows; the current unit is the freshest.
  home().coachthreshold = INT32_MAX;
  home().unit = 1;
  stopplay();
  LINEChooseUnit(away(), home());
  EXPECT_EQ(v(home().unit), 1);
}

// ---- the coach's settings ---------------------------------------------------------------

struct Coach {
  int32_t threshold;
  int mode;
  int a;
  int b;
  int rotate;
  bool operator==(const Coach&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Coach& c) {
  return os << "{" << c.threshold << ", mode " << c.mode << ", A " << c.a << ", B " << c.b << ", bit 0 "
            << c.rotate << "}";
}
Coach coachof(const TeamInGame& t) {
  return {t.coachthreshold, t.coachmode, t.coachcounta, t.coachcountb, t.coachflags & kCoachRotate};
}

struct ClockCase {
  const char* name;
  int period;
  int seconds;
  int d;  // home score - away score
  Coach home;
  Coach away;
};

class CoachByClock : public LineCoach, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(CoachByClock, SetsModeThresholdAndCounts) {
  const ClockCase& c = GetParam();
  matchstate.period = static_cast<int16_t>(c.period);
  matchstate.secondsleft = static_cast<int16_t>(c.seconds);
  home().score = static_cast<int16_t>(c.d > 0 ? c.d : 0);
  away().score = static_cast<int16_t>(c.d < 0 ? -c.d : 0);
  const uint8_t modes[2] = {home().coachmode, away().coachmode};
  LINECoachByClock(c.seconds / 60);
  EXPECT_EQ(coachof(home()), c.home);
  EXPECT_EQ(coachof(away()), c.away);
  // A new mode asks the coach to choose again.
  EXPECT_EQ((home().coachflags & kCoachChooseAgain) != 0, home().coachmode != modes[0]);
  EXPECT_EQ((away().coachflags & kCoachChooseAgain) != 0, away().coachmode != modes[1]);
}

// The first period's settings: home {3276, 0, 3, 2, clear}, away {3276, 1,
// 3, 2, set}.
INSTANTIATE_TEST_SUITE_P(
    LineCoach, CoachByClock,
    ::testing::Values(
        ClockCase{"ThirdLastMinuteHomeDownOne", 2, 60, -1, {2867, 6, 4, 1, 1}, {3482, 8, 3, 2, 1}},
        ClockCase{"ThirdTwoMinutesHomeDownOne", 2, 100, -1, {2867, 7, 4, 1, 1}, {3482, 8, 3, 2, 1}},
        ClockCase{"ThirdTwoMinutesHomeDownTwo", 2, 120, -2, {2867, 6, 4, 1, 1}, {3482, 8, 3, 2, 1}},
        ClockCase{"ThirdFiveMinutesHomeDownTwo", 2, 300, -2, {2867, 7, 4, 1, 1}, {3482, 8, 3, 2, 1}},
        ClockCase{"ThirdFiveMinutesHomeDownOne", 2, 300, -1, {3482, 3, 3, 2, 0}, {3482, 8, 3, 2, 1}},
        ClockCase{"ThirdTenMinutesHomeDownTwo", 2, 600, -2, {2867, 10, 4, 1, 1}, {3482, 8, 3, 2, 1}},
        ClockCase{"ThirdTenMinutesLevel", 2, 600, 0, {3482, 3, 3, 2, 0}, {3482, 8, 3, 2, 1}},
        ClockCase{"ThirdTenMinutesHomeUpThree", 2, 600, 3, {3276, 3, 3, 2, 0}, {2867, 10, 4, 1, 1}},
        ClockCase{"ThirdTenMinutesAwayUpThree", 2, 600, -3, {2867, 10, 4, 1, 1}, {3276, 9, 3, 2, 1}},
        ClockCase{"ThirdLastMinuteAwayDownOne", 2, 60, 1, {3482, 3, 3, 2, 0}, {2867, 6, 4, 1, 1}},
        // Unlike the home side, one goal down is not enough at three minutes.
        ClockCase{"ThirdThreeMinutesAwayDownOne", 2, 150, 1, {3482, 3, 3, 2, 0}, {3482, 8, 3, 2, 1}},
        ClockCase{"ThirdThreeMinutesAwayDownTwo", 2, 180, 2, {3482, 3, 3, 2, 0}, {2867, 7, 4, 1, 1}},
        ClockCase{"OvertimeLastMinuteLevel", 3, 30, 0, {3482, 3, 3, 2, 0}, {3482, 8, 3, 2, 1}},
        ClockCase{"ThirdEarlyByTheScore", 2, 700, 0, {3276, 0, 3, 2, 0}, {3276, 1, 3, 2, 1}},
        ClockCase{"ThirdJustOverTenMinutesAwayUpThree", 2, 601, -3, {3276, 5, 3, 2, 0}, {3276, 1, 3, 2, 1}},
        ClockCase{"ThirdEarlyHomeWellAhead", 2, 700, 4, {3482, 4, 3, 2, 0}, {3276, 8, 3, 2, 1}},
        ClockCase{"ThirdEarlyAwayWellAhead", 2, 700, -4, {3276, 5, 3, 2, 0}, {3482, 1, 3, 2, 1}},
        ClockCase{"SecondTenMinutesHomeDownTwo", 1, 600, -2, {3276, 5, 4, 1, 0}, {3276, 1, 3, 2, 1}},
        ClockCase{"SecondTenMinutesAwayDownTwo", 1, 600, 2, {3276, 0, 3, 2, 0}, {3276, 8, 4, 1, 1}},
        ClockCase{"SecondFiveMinutesNoCountChange", 1, 300, -2, {3276, 5, 3, 2, 0}, {3276, 1, 3, 2, 1}},
        ClockCase{"SecondEarlyNothing", 1, 700, -2, {3276, 0, 3, 2, 0}, {3276, 1, 3, 2, 1}},
        ClockCase{"FirstPeriodNothing", 0, 60, -2, {3276, 0, 3, 2, 0}, {3276, 1, 3, 2, 1}}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

TEST_F(LineCoach, EveryPeriodStartResetsTheCoach) {
  // First and second periods: the home side matches, the visitors rotate
  // with the alternation bit; from the second period the visitors start
  // with their first line (rotation code 3 leads to line 0).
  EXPECT_EQ(coachof(home()), (Coach{3276, 0, 3, 2, 0}));
  EXPECT_EQ(coachof(away()), (Coach{3276, 1, 3, 2, 1}));
  EXPECT_EQ(v(away().coachflags), kCoachRotate | kCoachAlternate);
  EXPECT_EQ(v(away().unit), 3);
  matchstate.period = 0;
  home().unit = 2;
  home().defpair = 2;
  LINECoachReset();
  EXPECT_EQ(v(away().unit), 0);
  EXPECT_EQ(v(home().unit), 0);
  EXPECT_EQ(v(home().defpair), 0);
  // Manual changes with a human on the visitors' side: the first line.
  matchstate.period = 1;
  matchstate.awayctrls = 1;
  rulesoptions = 1u << 9;
  LINECoachReset();
  EXPECT_EQ(v(away().unit), 0);
  rulesoptions = kAutoLineChanges;
  LINECoachReset();
  EXPECT_EQ(v(away().unit), 3);
  // The third period by the score; overtime its own settings.
  matchstate.period = 2;
  away().score = 2;
  LINECoachReset();
  EXPECT_EQ(coachof(home()), (Coach{3276, 5, 3, 2, 0}));
  EXPECT_EQ(coachof(away()), (Coach{3276, 1, 3, 2, 1}));
  matchstate.period = 3;
  LINECoachReset();
  EXPECT_EQ(coachof(home()), (Coach{3482, 2, 3, 2, 0}));
  EXPECT_EQ(coachof(away()), (Coach{3482, 8, 3, 2, 1}));
  EXPECT_EQ(v(away().coachflags), kCoachRotate);
}

// ---- requests and windows ---------------------------------------------------------------

TEST_F(LineCoach, AHumanRequestChangesUnitAndMovesThePairOn) {
  home().sideflags = kSideChangeRequested | kSideChangePending;
  matchstate.linechangereq[0] = 1;
  EXPECT_EQ(LINERequestChange(0, 2), 1);
  EXPECT_EQ(v(home().unit), 2);
  EXPECT_EQ(v(home().defpair), 1);
  EXPECT_EQ(v(home().sideflags), kSideChangePending);
  EXPECT_EQ(v(matchstate.linechangereq[0]), 0);
  EXPECT_EQ(v(matchstate.linechangewin[4]), 2);
  EXPECT_EQ(changes, (std::vector<int>{0}));
  // The same line again: the change is made, the pair stays.
  EXPECT_EQ(LINERequestChange(0, 2), 1);
  EXPECT_EQ(v(home().defpair), 1);
  // Pairs wrap after the third.
  home().defpair = 2;
  EXPECT_EQ(LINERequestChange(0, 0), 1);
  EXPECT_EQ(v(home().defpair), 0);
  EXPECT_EQ(LINERequestChange(0, 4), 0);
  EXPECT_EQ(LINERequestChange(0, -1), 0);
}

// A request shows the side's line bar; a new unit is also announced (the
// line-change call 40962 of live play, with the side), the same unit is not.
TEST_F(LineCoach, ARequestShowsTheLineBarAndANewUnitIsAnnounced) {
  OVResetState();
  commentarycalls().clear();
  EXPECT_EQ(LINERequestChange(1, 2), 1);
  ASSERT_EQ(OVQueueCount(), 1);
  EXPECT_EQ(OVQueueCode(0), 10);
  ASSERT_EQ(commentarycalls().size(), 1u);
  EXPECT_EQ(commentarycalls()[0].rfind("PBPEvent 21 40962 1 0 ", 0), 0u) << commentarycalls()[0];
  commentarycalls().clear();
  EXPECT_EQ(LINERequestChange(1, 2), 1);
  EXPECT_TRUE(commentarycalls().empty());
  EXPECT_EQ(OVQueueCount(), 2);
}

TEST_F(LineCoach, RequestsAtUnequalStrengthNameTheSpecialUnits) {
  away().onice = 5;
  EXPECT_EQ(LINERequestChange(0, 1), 1);  // power play
  EXPECT_EQ(v(home().unit), 5);
  EXPECT_EQ(v(home().defpair), 0);  // not a forward line: the pair stays
  EXPECT_EQ(LINERequestChange(0, 2), 0);
  EXPECT_EQ(LINERequestChange(1, 0), 1);  // penalty kill
  EXPECT_EQ(v(away().unit), 6);
  EXPECT_EQ(v(matchstate.linechangewin[5]), 6);
  // With line changes off nothing happens.
  rulesoptions = 0;
  EXPECT_EQ(LINERequestChange(1, 1), 0);
  EXPECT_EQ(v(away().unit), 6);
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(LineCoach, ChangeWindowsNameTheirPlayer) {
  LINEStartChangeWindow(&gameobjects[8]);
  EXPECT_EQ(v(matchstate.linechangewin[2]), 360);
  EXPECT_EQ(v(matchstate.linechangewin[3]), 8);
  LINEStartChangeWindow(&gameobjects[1]);
  EXPECT_EQ(v(matchstate.linechangewin[0]), 600);
  EXPECT_EQ(v(matchstate.linechangewin[1]), 1);
}

// ---- the goalie -------------------------------------------------------------------------

struct LatePullCase {
  const char* name;
  int period;
  int seconds;
  int trailing;
  int32_t z;
  bool plusz;  // the side attacks +z
  bool penaltyshot;
  bool pulled;
};

class LatePull : public LineCoach, public ::testing::WithParamInterface<LatePullCase> {};

TEST_P(LatePull, OnlyInTheLastMinuteTrailingByOneOrTwoInTheAttackingHalf) {
  const LatePullCase& c = GetParam();
  ontheice(0);
  matchstate.period = static_cast<int16_t>(c.period);
  matchstate.secondsleft = static_cast<int16_t>(c.seconds);
  matchstate.penshotsetup = c.penaltyshot ? 1 : 0;
  away().score = static_cast<int16_t>(c.trailing);
  if (!c.plusz) gameobjects[0].flags1 = static_cast<uint8_t>(gameobjects[0].flags1 & ~kObjDefendsMinusZ);
  else gameobjects[0].flags1 = static_cast<uint8_t>(gameobjects[0].flags1 | kObjDefendsMinusZ);
  LINEPullGoalieLate(home(), away(), c.z);
  EXPECT_EQ(home().linestate < 0, c.pulled);
  if (c.pulled) {
    EXPECT_EQ(static_cast<uint16_t>(home().linestate), 0xFF00);
    EXPECT_EQ(LINEPulledGoalieSlot(0), 18);
    EXPECT_EQ(changes, (std::vector<int>{0}));
  } else {
    EXPECT_TRUE(changes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    LineCoach, LatePull,
    ::testing::Values(LatePullCase{"LastMinuteDownOne", 2, 60, 1, 100, true, false, true},
                      LatePullCase{"LastMinuteDownTwoAtCentre", 2, 10, 2, 0, true, false, true},
                      LatePullCase{"AttackingMinusZ", 2, 10, 1, -100, false, false, true},
                      LatePullCase{"DefendingHalf", 2, 10, 1, -100, true, false, false},
                      LatePullCase{"DefendingHalfMinusZ", 2, 10, 1, 100, false, false, false},
                      LatePullCase{"SixtyOneSeconds", 2, 61, 1, 100, true, false, false},
                      LatePullCase{"DownThree", 2, 10, 3, 100, true, false, false},
                      LatePullCase{"Level", 2, 10, 0, 100, true, false, false},
                      LatePullCase{"SecondPeriod", 1, 10, 1, 100, true, false, false},
                      LatePullCase{"Overtime", 3, 10, 1, 100, true, false, false},
                      LatePullCase{"PenaltyShot", 2, 10, 1, 100, true, true, false}),
    [](const ::testing::TestParamInfo<LatePullCase>& info) { return std::string(info.param.name); });

TEST_F(LineCoach, TheSecondlyTickPullsForTheSideWithThePuck) {
  ontheice(0);
  ontheice(1);
  gameobjects[kPuck].carrier = 3;  // a home forward
  // A delayed penalty: the home goalie comes off, humans or not.
  matchstate.homectrls = 1;
  matchstate.playflags = kPlayDelayedCall;
  LINEGoaliePullTick();
  EXPECT_EQ(static_cast<uint16_t>(home().linestate), 0xFF00);
  EXPECT_EQ(LINEPulledGoalieSlot(0), 18);
  EXPECT_EQ(v(away().linestate), 0);
  // Already pulled: nothing more.
  LINEGoaliePullTick();
  EXPECT_EQ(changes, (std::vector<int>{0}));
  // Without a delayed call: only the computer's late pull, only without
  // humans.
  home().linestate = 0;
  matchstate.playflags = 0;
  matchstate.period = 2;
  matchstate.secondsleft = 30;
  away().score = 1;
  gameobjects[kPuck].iz = 500;
  LINEGoaliePullTick();
  EXPECT_EQ(v(home().linestate), 0);
  matchstate.homectrls = 0;
  LINEGoaliePullTick();
  EXPECT_LT(v(home().linestate), 0);
  // Play stopped or the puck loose: nothing.
  home().linestate = 0;
  matchstate.playflags = kPlayStopped;
  LINEGoaliePullTick();
  matchstate.playflags = 0;
  gameobjects[kPuck].carrier = -1;
  LINEGoaliePullTick();
  gameobjects[kPuck].carrier = 9;  // the away side has it
  LINEGoaliePullTick();
  EXPECT_EQ(v(home().linestate), 0);
}

TEST_F(LineCoach, TheFaceoffPutsTheComputersGoalieBackButNotAHumansPull) {
  home().linestate = static_cast<int16_t>(0xFF01);  // pulled by the computer, backup goalie
  away().linestate = static_cast<int16_t>(0xFFF0);  // pulled by a human
  matchstate.homectrls = 1;
  matchstate.awayctrls = 1;
  LINEFaceoffGoalie();
  EXPECT_EQ(v(home().linestate), 1);
  EXPECT_EQ(static_cast<uint16_t>(away().linestate), 0xFFF0);
  // Without humans the late pull follows at once where it applies.
  ontheice(0);
  matchstate.homectrls = 0;
  home().linestate = static_cast<int16_t>(0xFF00);
  matchstate.period = 2;
  matchstate.secondsleft = 20;
  away().score = 2;
  matchstate.faceoffz = 1000;
  LINEFaceoffGoalie();
  EXPECT_EQ(static_cast<uint16_t>(home().linestate), 0xFF00);
  matchstate.faceoffz = -1000;
  LINEFaceoffGoalie();
  EXPECT_EQ(v(home().linestate), 0);
}

TEST_F(LineCoach, AHumanTogglesHisGoalieButCannotUndoTheComputersPull) {
  ontheice(0);
  LINEToggleGoalie(0);  // no human on the side: nothing
  EXPECT_EQ(v(home().linestate), 0);
  matchstate.homectrls = 1;
  home().linestate = 1;
  LINEToggleGoalie(0);
  EXPECT_EQ(static_cast<uint16_t>(home().linestate), 0xFFF1);
  EXPECT_EQ(LINEPulledGoalieSlot(0), 18);
  LINEToggleGoalie(0);
  EXPECT_EQ(v(home().linestate), 1);
  EXPECT_EQ(changes, (std::vector<int>{0, 0}));
  // The computer's pull stays.
  home().linestate = static_cast<int16_t>(0xFF00);
  LINEToggleGoalie(0);
  EXPECT_EQ(static_cast<uint16_t>(home().linestate), 0xFF00);
  // Nothing in a shootout.
  home().linestate = 0;
  playsettings.currentmode = kModeShootout;
  LINEToggleGoalie(0);
  EXPECT_EQ(v(home().linestate), 0);
  EXPECT_EQ(changes.size(), 2u);
  LINEToggleGoalie(5);
}

TEST_F(LineCoach, RotationRowsEndAtMinusOneOrAfterFourCodes) {
  for (int mode = 0; mode < kCoachModes; ++mode) {
    const int rows = mode == 1 ? 8 : 4;
    for (int r = 0; r < rows; ++r) {
      const auto& row = LineRotationTable[static_cast<size_t>(mode)][static_cast<size_t>(r)];
      EXPECT_GE(row[0], 0) << mode << " " << r;
      for (int8_t code : row) EXPECT_LT(code, 8) << mode << " " << r;
    }
    for (int r = rows; r < 8; ++r)
      EXPECT_EQ(LineRotationTable[static_cast<size_t>(mode)][static_cast<size_t>(r)],
                (std::array<int8_t, 4>{-1, -1, -1, -1}));
  }
  // Two rows as the coach reads them.
  EXPECT_EQ(LineRotationTable[6][0], (std::array<int8_t, 4>{5, 4, -1, -1}));
  EXPECT_EQ(LineRotationTable[1][6], (std::array<int8_t, 4>{3, 0, 1, -1}));
}

}  // namespace
