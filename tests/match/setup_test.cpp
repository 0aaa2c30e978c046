// The match set-up on the ice: which roster slots a line change puts on the
// ice (strengths, units, a pulled goalie, unavailable players and bad
// entries), the rating bytes copied from a roster entry, the shootout's
// order and decision, and the strategies.
#include "match/setup.h"

#include "ai/objectives.h"
#include "match/matchlines.h"
#include "match/playgame.h"
#include "match/random.h"
#include "match/rules.h"
#include "shell/gameinfo.h"

#include "match_fixture.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class Setup : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    block = std::make_unique<db::GameInfo>();
    LUInitObjects();
    for (int side = 0; side < 2; ++side) {
      db::TeamBlock& t = team(side);
      std::memset(t.lines, 255, sizeof t.lines);
      teamlinks[side].teamblock = reinterpret_cast<uint8_t*>(&t);
      for (int16_t& s : teamingame[side].rosterstate) s = kRosterBench;
      teamingame[side].onice = 6;
    }
    // The regular lines: forward line u holds LW 3u, C 3u + 1, RW 3u + 2;
    // defence pair p holds 12 + 2p and 13 + 2p; the goalies 18 and 19.
    for (int e = 0; e < 18; ++e) team(0).lines[e] = static_cast<uint8_t>(e);
    team(0).lines[52] = 18;
    team(0).lines[53] = 19;
  }

  db::TeamBlock& team(int side) { return block->game.side[side]; }

  // Roster slot that plays each position code 0-6 after the change and the
  // placement (-1 nobody).
  std::array<int, 7> lineup(int side = 0) {
    LUMakeLineChange(side);
    LUPlaceTeam(side);
    std::array<int, 7> out{};
    out.fill(-1);
    for (int k = 0; k < 6; ++k) {
      const GameObject& o = gameobjects[side * 6 + k];
      if (o.position >= 0 && o.position <= 6) out[static_cast<size_t>(o.position)] = o.rosterslot;
    }
    return out;
  }

  std::unique_ptr<db::GameInfo> block;
};

using Lineup = std::array<int, 7>;  // G, LD, RD, LW, C, RW, X

TEST_F(Setup, EvenStrengthTakesTheUnitsForwardLineAndTheDefencePair) {
  EXPECT_EQ(lineup(), (Lineup{18, 12, 13, 0, 1, 2, -1}));
  teamingame[0].unit = 2;
  teamingame[0].defpair = 1;
  EXPECT_EQ(lineup(), (Lineup{18, 14, 15, 6, 7, 8, -1}));
  // Everybody chosen is on the ice; the others stay on the bench.
  EXPECT_EQ(v(teamingame[0].rosterstate[7]), kRosterOnIce);
  EXPECT_EQ(v(teamingame[0].rosterstate[18]), kRosterOnIce);
  EXPECT_EQ(v(teamingame[0].rosterstate[19]), kRosterBench);
  EXPECT_EQ(v(teamingame[0].extraattacker), -1);
}

// A face-off placement that changes the line sends the players it takes off
// the ice to the bench, where they recover; those who stay, and a player
// whose state is a penalty, keep their states.
TEST_F(Setup, APlacementSendsThePlayersItTakesOffToTheBench) {
  ASSERT_EQ(lineup(), (Lineup{18, 12, 13, 0, 1, 2, -1}));
  teamingame[0].unit = 1;
  teamingame[0].defpair = 1;
  ASSERT_EQ(lineup(), (Lineup{18, 14, 15, 3, 4, 5, -1}));
  for (int slot : {0, 1, 2, 12, 13}) EXPECT_EQ(v(teamingame[0].rosterstate[slot]), kRosterBench) << slot;
  for (int slot : {3, 4, 5, 14, 15, 18}) EXPECT_EQ(v(teamingame[0].rosterstate[slot]), kRosterOnIce) << slot;

  // One skater fewer: the right wing's object goes off the ice and its
  // player to the bench.
  teamingame[0].onice = 5;
  ASSERT_EQ(lineup(), (Lineup{18, 14, 15, 3, 4, -1, -1}));
  EXPECT_EQ(v(teamingame[0].rosterstate[5]), kRosterBench);

  // A player whose state is a penalty (bit 15 clear) is left to the box.
  teamingame[0].onice = 6;
  ASSERT_EQ(lineup(), (Lineup{18, 14, 15, 3, 4, 5, -1}));
  teamingame[0].rosterstate[4] = 0x0078;
  teamingame[0].unit = 0;
  teamingame[0].defpair = 0;
  ASSERT_EQ(lineup(), (Lineup{18, 12, 13, 0, 1, 2, -1}));
  EXPECT_EQ(v(teamingame[0].rosterstate[4]), 0x0078);
  for (int slot : {3, 5, 14, 15}) EXPECT_EQ(v(teamingame[0].rosterstate[slot]), kRosterBench) << slot;
}

struct StrengthCase {
  const char* name;
  int unit;
  int onice;
  // Line-table entries of the cell and the slot each names.
  std::array<std::pair<int, int>, 5> entries;
  Lineup want;
};

class LineStrengths : public Setup, public ::testing::WithParamInterface<StrengthCase> {};

TEST_P(LineStrengths, EachUnitAndStrengthReadsItsColumn) {
  const StrengthCase& c = GetParam();
  // Only the cell's entries are filled (and the goalie's).
  std::memset(team(0).lines, 255, sizeof team(0).lines);
  team(0).lines[52] = 18;
  for (auto [entry, slot] : c.entries)
    if (entry >= 0) team(0).lines[entry] = static_cast<uint8_t>(slot);
  teamingame[0].unit = static_cast<int16_t>(c.unit);
  teamingame[0].onice = static_cast<int16_t>(c.onice);
  EXPECT_EQ(lineup(), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    UnitsAndStrengths, LineStrengths,
    ::testing::Values(
        // Power play, five skaters: LD 21, RD 22, LW 18, C 19, RW 20 (second
        // unit 26, 27, 23, 24, 25).
        StrengthCase{"powerplay_first", 4, 6, {{{21, 16}, {22, 17}, {18, 6}, {19, 7}, {20, 8}}},
                     {18, 16, 17, 6, 7, 8, -1}},
        StrengthCase{"powerplay_second", 5, 6, {{{26, 14}, {27, 15}, {23, 3}, {24, 4}, {25, 5}}},
                     {18, 14, 15, 3, 4, 5, -1}},
        // Four skaters a side on a power-play unit: LD 30, RD 31, C 29, LW 28.
        StrengthCase{"powerplay_four", 4, 5, {{{30, 12}, {31, 13}, {28, 9}, {29, 10}, {-1, 0}}},
                     {18, 12, 13, 9, 10, -1, -1}},
        // Three skaters on a power-play unit: the table has no column, the
        // nearest (four skaters) is taken: LD 30, RD 31, C 29.
        StrengthCase{"powerplay_three", 4, 4, {{{30, 12}, {31, 13}, {29, 10}, {-1, 0}, {-1, 0}}},
                     {18, 12, 13, -1, 10, -1, -1}},
        // Penalty kill with four skaters: LD 40, RD 41, C 39, LW 38.
        StrengthCase{"killing_four", 6, 5, {{{40, 16}, {41, 17}, {38, 0}, {39, 1}, {-1, 0}}},
                     {18, 16, 17, 0, 1, -1, -1}},
        // Three skaters: LD 47, RD 48, C 46 (second unit 50, 51, 49).
        StrengthCase{"killing_three", 6, 4, {{{47, 14}, {48, 15}, {46, 4}, {-1, 0}, {-1, 0}}},
                     {18, 14, 15, -1, 4, -1, -1}},
        StrengthCase{"killing_three_second", 7, 4, {{{50, 12}, {51, 13}, {49, 7}, {-1, 0}, {-1, 0}}},
                     {18, 12, 13, -1, 7, -1, -1}},
        // Five skaters on a killing unit: the nearest column, four skaters.
        StrengthCase{"killing_five", 6, 6, {{{40, 16}, {41, 17}, {38, 0}, {39, 1}, {36, 2}}},
                     {18, 16, 17, 0, 1, 2, -1}}),
    [](const ::testing::TestParamInfo<StrengthCase>& info) { return std::string(info.param.name); });

TEST_F(Setup, APulledGoalieGivesHisPlaceToTheExtraAttacker) {
  team(0).lines[36] = 9;
  teamingame[0].linestate = static_cast<int16_t>(0xFF00);
  EXPECT_EQ(lineup(), (Lineup{-1, 12, 13, 0, 1, 2, 9}));
  EXPECT_EQ(v(teamingame[0].extraattacker), 9);
  // During a penalty-shot set-up the side that does not shoot keeps its
  // goalie.
  matchstate.penshotsetup = 1;
  matchstate.penshooteraway = 1;
  EXPECT_EQ(lineup()[0], 18);
  EXPECT_EQ(v(teamingame[0].extraattacker), -1);
}

TEST_F(Setup, TheBackupGoalieWhenTheLineStateSaysSo) {
  teamingame[0].linestate = 1;
  EXPECT_EQ(lineup()[0], 19);
}

TEST_F(Setup, AnUnavailablePlayerIsReplacedFromTheFallbackList) {
  teamingame[0].rosterstate[12] = kRosterInjured;  // LD of pair 0
  teamingame[0].rosterstate[1] = kRosterOut;       // the first line's centre
  const Lineup got = lineup();
  // LD: entries 12 (out), 14 -> slot 14. C: entries 1 (out), 4 -> slot 4.
  EXPECT_EQ(got, (Lineup{18, 14, 13, 0, 4, 2, -1}));
}

TEST_F(Setup, ASkaterPlaysInGoalWhenNeitherGoalieCan) {
  // Forwards in slots 0-11, defencemen 12-17, their lists built.
  for (int slot = 0; slot < 18; ++slot) team(0).player[slot].word1 = slot < 12 ? 1 + slot % 3 : 4;
  LINEBuildLists();
  teamingame[0].rosterstate[18] = kRosterInjured;
  teamingame[0].rosterstate[19] = kRosterEjected;
  const Lineup got = lineup();
  // The forwards' list gives the first skater nobody else holds (the first
  // line's forwards 0-2 are on the ice).
  const int8_t* forwards = LINEPositionList(0, kListForwardsByAttack);
  int want = -1;
  for (int i = 0; i < 18 && forwards[i] >= 0 && want < 0; ++i)
    if (forwards[i] > 2) want = forwards[i];
  ASSERT_GE(want, 3);
  EXPECT_EQ(got[0], want);
}

TEST_F(Setup, NobodyAvailableLeavesThePlacesEmpty) {
  for (int16_t& s : teamingame[0].rosterstate) s = kRosterOut;
  EXPECT_EQ(lineup(), (Lineup{-1, -1, -1, -1, -1, -1, -1}));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(gameobjects[k].rosterslot, 255) << k;
}

TEST_F(Setup, AnEntryOutsideTheRosterIsNoPlayer) {
  team(0).lines[12] = 25;   // a bad byte from a peer or a file
  team(0).lines[52] = 200;
  const Lineup got = lineup();
  EXPECT_EQ(got[1], 14);  // the fallback's next defenceman
  EXPECT_EQ(got[0], 19);  // the backup goalie's entry
}

TEST_F(Setup, APlayerAlreadyOnTheIceKeepsHisObject) {
  lineup();
  int object = -1;
  for (int k = 0; k < 6; ++k)
    if (gameobjects[k].rosterslot == 13) object = k;
  ASSERT_GE(object, 0);
  teamingame[0].unit = 1;  // new forwards, the same defence pair
  lineup();
  EXPECT_EQ(gameobjects[object].rosterslot, 13);
  EXPECT_EQ(v(gameobjects[object].position), 2);
}

TEST_F(Setup, AnObjectOffTheIceIsHandedOverAndWaitsInTheRow) {
  gameobjects[5].position = -1;
  LUMakeLineChange(0);
  // The goalie's place, settled last, finds only the object off the ice.
  GameObject& o = gameobjects[5];
  EXPECT_EQ(v(o.ix), -3000) << "taken to his place in the pre-game row";
  EXPECT_EQ(v(o.iz), 5 * 480 - 2880);
  EXPECT_EQ(AITopObjective(&o), kObjInitPer);
  EXPECT_EQ(v(o.position), 5);
  EXPECT_EQ(o.inposition, 0);
  EXPECT_EQ(o.inslot, 18);
  // The position map: position code to object; no extra attacker.
  const uint8_t* map = teamingame[0].linework;
  EXPECT_EQ(map[0], 5);
  EXPECT_EQ(map[6], 255);
  for (int position = 1; position <= 5; ++position) {
    ASSERT_LT(map[position], 6) << position;
    EXPECT_EQ(gameobjects[map[position]].inposition, position);
  }
  LUPlaceTeam(0);
  EXPECT_EQ(v(o.position), 0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(gameobjects[k].inslot, -1) << k;
    EXPECT_EQ(gameobjects[k].inposition, -1) << k;
  }
  // With one place fewer the object left without a player goes off the
  // ice to the row.
  teamingame[0].onice = 5;
  LUMakeLineChange(0);
  EXPECT_EQ(teamingame[0].linework[5], 255);
  LUPlaceTeam(0);
  int off = 0;
  for (int k = 0; k < 6; ++k) {
    if (gameobjects[k].position >= 0) continue;
    ++off;
    EXPECT_EQ(AITopObjective(&gameobjects[k]), kObjInitPer) << k;
  }
  EXPECT_EQ(off, 1);
}

TEST_F(Setup, TheResetForAFaceoffPutsEveryoneAtCentreIce) {
  LUResetForFaceoff();
  const GameObject& puck = gameobjects[kPuck];
  EXPECT_EQ(v(puck.ix), 0);
  EXPECT_EQ(v(puck.iy), 192);
  EXPECT_EQ(v(puck.iz), 0);
  EXPECT_EQ(v(puck.y), 192.0f);
  EXPECT_EQ(puck.carrier, kReferee);
  for (int n = 0; n < 12; ++n) {
    const GameObject& o = gameobjects[n];
    if (o.position < 0) continue;
    EXPECT_EQ(AITopObjective(&o), o.position == 4 ? kObjFaceoffPlayer : kObjFaceoff) << n;
    EXPECT_EQ(v(o.x), static_cast<float>(objsteering[n].tx)) << n;
    EXPECT_EQ(v(o.z), static_cast<float>(objsteering[n].tz)) << n;
    EXPECT_EQ(v(o.speed), 0.0f) << n;
    // At his own place, not at the spot (the goalie in his crease).
    if (o.position == 0) {
      EXPECT_EQ(std::abs(v(o.iz)), 4176) << n;
    }
  }
}

TEST_F(Setup, TheOpeningLineUp) {
  LUResetForFaceoff();  // a line on the ice
  matchstate.randomstate = 5;
  uint32_t state = 5;
  LUOpeningPositions();
  // Objects 11 down to 0 draw their place along the line in that order.
  for (int n = 11; n >= 0; --n) {
    const GameObject& o = gameobjects[n];
    const bool minusz = (o.flags1 & kObjDefendsMinusZ) != 0;
    if (o.position == 0) {
      EXPECT_EQ(v(o.ix), 0) << n;
      EXPECT_EQ(v(o.iz), minusz ? -4080 : 4080) << n;
    } else {
      state = GMRandomStep(state);
      EXPECT_EQ(v(o.ix), GMRandomDraw(state, 96) + n * 480 + (minusz ? 2880 : 0) - 3888) << n;
      EXPECT_EQ(v(o.iz), minusz ? -1412 : 1412) << n;
    }
    EXPECT_EQ(AITopObjective(&o), kObjAnthem) << n;
    EXPECT_EQ(v(objsteering[n].tx), v(o.ix)) << n;
  }
  EXPECT_EQ(v(gameobjects[kReferee].x), 1896.0f);
  EXPECT_EQ(v(gameobjects[kReferee].z), 0.0f);
  EXPECT_EQ(AITopObjective(&gameobjects[kReferee]), kObjAnthem);
  EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), kObjPuckNothing);
  EXPECT_TRUE(matchstate.playflags & kPlayStopped);
}

TEST_F(Setup, EntryTableCells) {
  struct Case {
    int position, unit, defpair, skaters, entry;
  } const cases[] = {
      {1, 0, 0, 5, 12}, {2, 0, 2, 5, 17}, {3, 3, 0, 5, 9},  {4, 1, 0, 5, 4},  {5, 2, 0, 5, 8},
      {1, 4, 0, 5, 21}, {2, 5, 0, 5, 27}, {3, 4, 0, 4, 28}, {4, 5, 0, 4, 33}, {5, 5, 0, 4, 25},
      {1, 6, 0, 4, 40}, {2, 7, 0, 4, 45}, {3, 6, 0, 3, 38}, {4, 7, 0, 3, 49}, {5, 7, 0, 3, 37},
      // Strengths without a column take the nearest one.
      {4, 4, 0, 6, 19}, {4, 4, 0, 3, 29}, {4, 6, 0, 5, 39}, {4, 6, 0, 6, 39},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LULineEntry(c.position, c.unit, c.defpair, c.skaters), c.entry)
        << c.position << " " << c.unit << " " << c.skaters;
  EXPECT_EQ(LULineEntry(0, 0, 0, 5), 255);
  EXPECT_EQ(LULineEntry(1, 8, 0, 5), 255);
}

// ---- a roster player on an object ----------------------------------------------------

TEST_F(Setup, RatingBytesComeFromTheRosterEntry) {
  // Each rating field of the three words holds its own value.
  db::DressedPlayer& p = team(0).player[5];
  p.ai.word[0] = 0x0FEDCBA9u;
  p.ai.word[1] = 0x5432C3E1u;  // bit 13 clear: handedness 1; face 1; n = 5
  p.ai.word[2] = 0x00A98765u;
  p.injury = 0;
  GameObject& o = gameobjects[1];
  matchstate.randomstate = 99;
  uint32_t state = GMRandomStep(99);
  const int condition = GMRandomDraw(state, 25) / 4;
  LUAssignRosterPlayer(&o, 5);
  const uint8_t* r = o.ratings;
  EXPECT_EQ(r[0], 0x1);          // 190: w1 bits 9-12
  EXPECT_EQ(r[1], 0xD);          // 191: w0 bits 16-19
  EXPECT_EQ(r[2], 0xC);          // 192: w0 bits 12-15
  EXPECT_EQ(r[3], (30 - 7) / 2); // 193: w2 bits 8-11
  EXPECT_EQ(r[4], (30 - 8) / 2); // 194: w2 bits 12-15
  EXPECT_EQ(r[5], 0x2);          // 195: w1 bits 16-19
  EXPECT_EQ(r[6], 0x6);          // 196: w2 bits 4-7
  EXPECT_EQ(r[7], 0xF);          // 197: w0 bits 24-27
  EXPECT_EQ(r[8], 0x9);          // 198: w2 bits 16-19
  EXPECT_EQ(r[9], 0x5);          // 199: w2 bits 0-3
  EXPECT_EQ(r[10], 0xB);         // 200: w0 bits 8-11
  EXPECT_EQ(r[11], 0xE);         // 201: w0 bits 20-23
  EXPECT_EQ(r[12], 0x4);         // 202: w1 bits 24-27
  EXPECT_EQ(r[13], 0x3);         // 203: w1 bits 20-23
  EXPECT_EQ(r[14], 1);           // 204: handedness
  EXPECT_EQ(r[15], 0xA);         // 205: w2 bits 20-23
  EXPECT_EQ(o.condition, condition);
  EXPECT_EQ(o.rosterslot, 5);
  EXPECT_EQ(v(teamingame[0].rosterstate[5]), kRosterOnIce);
}

TEST_F(Setup, AGoaliesRatingsUseHisOwnFields) {
  db::DressedPlayer& p = team(0).player[18];
  p.ai.word[0] = 0x0FEDCBA9u;
  p.ai.word[1] = 0x5432E3E1u;  // bit 13 set: handedness 0
  p.ai.word[2] = 0x00A98765u;
  GameObject& o = gameobjects[0];
  std::memset(o.ratings, 0xEE, sizeof o.ratings);
  LUAssignRosterPlayer(&o, 18);
  const uint8_t* r = o.ratings;
  EXPECT_EQ(r[5], 0x9);                  // 195: w2 bits 16-19
  EXPECT_EQ(r[6], 0xEE);                 // 196 unchanged
  EXPECT_EQ(r[7], 0x4);                  // 197: w1 bits 24-27
  EXPECT_EQ(r[8], (0x5 + 0x5) / 2);      // 198: (w1 bits 28-31 + w2 bits 0-3) / 2
  EXPECT_EQ(r[9], 0x9);                  // 199: w2 bits 16-19
  EXPECT_EQ(r[10], 0x6);                 // 200: w2 bits 4-7
  EXPECT_EQ(r[12], 0x3);                 // 202: w1 bits 20-23
  EXPECT_EQ(r[13], 0xEE);                // 203 unchanged
  EXPECT_EQ(r[14], 0);
  EXPECT_EQ(r[15], 0xEE);                // 205 unchanged
  EXPECT_EQ(o.condition, 0);
}

TEST_F(Setup, AnInjuredEntryHasConditionHundred) {
  team(0).player[4].injury = 1;
  LUAssignRosterPlayer(&gameobjects[2], 4);
  EXPECT_EQ(gameobjects[2].condition, 100);
}

TEST_F(Setup, APlayerFromTheBenchOrTheBoxEntersTheIce) {
  GameObject& o = gameobjects[3];
  o.flags1 |= kObjBusy;
  LUAssignRosterPlayer(&o, 6);  // on the bench
  EXPECT_EQ(AITopObjective(&o), kObjEBen);
  EXPECT_FALSE(o.flags1 & kObjBusy);
  teamingame[0].rosterstate[7] = 0x0120;  // a penalty
  LUAssignRosterPlayer(&gameobjects[4], 7);
  EXPECT_EQ(AITopObjective(&gameobjects[4]), kObjEPen);
  // A negative slot only clears the object's slot.
  LUAssignRosterPlayer(&gameobjects[5], -1);
  EXPECT_EQ(gameobjects[5].rosterslot, 255);
}

// ---- the shootout --------------------------------------------------------------------

TEST_F(Setup, ShootersAlternateInTheOrderAndNobodyWinsBeforeFiveEach) {
  playsettings.currentmode = kModeShootout;
  std::memcpy(matchstate.shootoutorder, kShootoutOrder.data(), kShootoutOrder.size());
  matchstate.shootoutcounter = -1;
  teamingame[0].score = 1;  // the home side ahead all along
  const int want[10] = {7, 1, 8, 2, 6, 0, 10, 4, 9, 3};
  for (int shot = 0; shot < 10; ++shot) {
    LUShootoutNext();
    EXPECT_EQ(v(matchstate.penshooter), want[shot]) << shot;
    EXPECT_EQ(v(matchstate.penshooteraway), want[shot] >= 6 ? 1 : 0);
  }
  EXPECT_EQ(matchstate.shootoutcounter, 9);
  // Before the eleventh shot: decided.
  LUShootoutNext();
  EXPECT_EQ(matchstate.shootoutcounter, -20);
  EXPECT_TRUE(matchstate.playflags & kPlayGameOver);
  EXPECT_EQ(v(matchstate.period), 4);
  EXPECT_EQ(matchstate.whistlequeue[0].type, kStopGameEnd);
  // Nothing follows a decision.
  LUShootoutNext();
  EXPECT_EQ(matchstate.shootoutcounter, -20);
}

TEST_F(Setup, TheShootoutsWinnersCelebrateAndTheLosersGoToTheBench) {
  teamingame[1].score = 1;
  for (int n = 0; n < 12; ++n) AISetObjective(&gameobjects[n], n % 2 ? kObjNothing : kObjCentreO);
  EXPECT_EQ(LUShootoutDecide(), 1);
  for (int n = 0; n < 12; ++n) {
    const int top = AITopObjective(&gameobjects[n]);
    const bool idle = n % 2 == 1;
    if (n >= 6) {
      EXPECT_EQ(top, idle ? kObjScore : kObjEBen) << n;
    } else {
      EXPECT_EQ(top, idle ? kObjNothing : kObjBench) << n;
    }
  }
  // The idle winners line up.
  EXPECT_EQ(v(objsteering[7].tx), -2184);
  EXPECT_EQ(v(objsteering[7].tz), (7 % 6 + 2) * 1412 / 8);
}

TEST_F(Setup, ALevelShootoutGoesOnAndNeverWraps) {
  std::memcpy(matchstate.shootoutorder, kShootoutOrder.data(), kShootoutOrder.size());
  matchstate.shootoutcounter = -1;
  for (int shot = 0; shot < 400; ++shot) {
    LUShootoutNext();
    ASSERT_GE(matchstate.shootoutcounter, 0) << shot;
  }
  // Still decidable: the next pair of shots after a goal ends it.
  teamingame[1].score = 1;
  for (int shot = 0; shot < 2 && matchstate.shootoutcounter >= 0; ++shot) LUShootoutNext();
  EXPECT_EQ(matchstate.shootoutcounter, -20);
}

TEST_F(Setup, StrategiesUnpackAndPackBack) {
  // offence 2, defence 1, power play 3, penalty kill 0, checking 5, shooting 6
  team(1).strategy = (0x3u << 30) | 2 | (1 << 2) | (3 << 4) | (0 << 6) | (5 << 8) | (6 << 11);
  LUUnpackStrategy();
  auto word = [](int side, size_t at) {
    int32_t w;
    std::memcpy(&w, &matchstate.teamai[side][at], 4);
    return w;
  };
  EXPECT_EQ(word(1, 22), 2);
  EXPECT_EQ(word(1, 26), 1);
  EXPECT_EQ(word(1, 30), 3);
  EXPECT_EQ(word(1, 34), 0);
  EXPECT_EQ(word(1, 12), 5);
  EXPECT_EQ(word(1, 8), 6);
  const uint32_t before = team(1).strategy;
  team(1).strategy = 0xC0000000u;
  LUPackStrategy();
  EXPECT_EQ(team(1).strategy, before);
}

TEST_F(Setup, APeriodStartsWithItsClockAndThePuckObjective) {
  matchstate.period = 0;
  matchstate.homectrls = 1;
  matchstate.firsthomeslot = 3;
  matchstate.awayctrls = 2;
  matchstate.firstawayslot = 7;
  LUStartPeriod();
  // Each side's first controller on its second object.
  EXPECT_EQ(v(matchstate.ctrlobject[7]), 8);
  EXPECT_EQ(v(gameobjects[8].controller), 7);
  EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), kObjPuckNothing);
  EXPECT_EQ(v(matchstate.secondsleft), v(matchstate.periodlength));
  EXPECT_EQ(v(matchstate.secondpulse), 15);
  EXPECT_EQ(v(matchstate.ctrlobject[3]), 2);
  EXPECT_EQ(v(gameobjects[2].controller), 3);
  EXPECT_EQ(v(matchstate.penshooter), -1);
  EXPECT_TRUE(matchstate.playflags & kPlayStopped);
  matchstate.period = 1;
  LUStartPeriod();
  EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), kObjPFaceof);
}

TEST_F(Setup, TheGameRecordKeepsTheRandomStateAndTheControllerSlots) {
  matchstate.randomstate = 4242;
  matchstate.ctrlslotstate[4] = 1;
  matchstate.ctrlslotstate[9] = 2;
  matchstate.faceoffx = 77;
  LUResetGameRecord();
  EXPECT_EQ(v(matchstate.randomstate), 4242u);
  EXPECT_EQ(v(matchstate.startseed), 4242u);
  EXPECT_EQ(v(matchstate.ctrlslotstate[4]), 1);
  EXPECT_EQ(v(matchstate.ctrlslotstate[9]), 2);
  EXPECT_EQ(v(matchstate.firsthomeslot), 4);
  EXPECT_EQ(v(matchstate.firstawayslot), 9);
  EXPECT_EQ(v(matchstate.faceoffx), 0);
  EXPECT_EQ(AITopObjective(&gameobjects[kPuck]), kObjPFaceof);
  for (int16_t e : teamingame[1].energy) EXPECT_EQ(e, 4096);
  EXPECT_EQ(v(teamingame[0].linestate), 0);
  // A side without controllers has no first slot.
  matchstate.ctrlslotstate[9] = 0;
  LUResetGameRecord();
  EXPECT_EQ(v(matchstate.firstawayslot), -1);
  EXPECT_EQ(v(matchstate.awayctrls), 0);
}

}  // namespace
