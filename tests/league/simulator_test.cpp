// The simulator's generator and helpers against pinned values, and whole
// simulated games against the rules every game must keep.
#include "league/simulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "league/simfixture.h"
#include "match/gamestats.h"

namespace {

using simtest::gameBlock;
using simtest::ratings;

// Tests the simulator at two levels. The random generator and the rate helpers are compared with
// exact pinned numbers, so a change in arithmetic or in the number of draws shows up. Whole games
// are then run over ranges of fixed seeds and passed to checkGame, which compares the event log,
// player lines and team totals with each other. The generator and the last-season table are state
// kept between calls: each generator case seeds first, and the SimGame fixture installs and clears
// the table around each test.
TEST(SimRandom, FollowsTheClassicSequence) {
  struct Case {
    uint32_t seed;
    std::vector<int> values;
  };
  // For seed 1 the first value is (1 x 1103515245 + 12345) / 65536 = 16838, the step of the C
  // standard's sample rand. Simulated games are reproducible only while this sequence holds.
  const Case cases[] = {
      {1, {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086}},
      {12345, {21468, 9988, 22117, 3498, 16927}},
  };
  for (const Case& c : cases) {
    SIMSeedRandom(c.seed);
    for (size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(SIMRand(), c.values[i]) << "seed " << c.seed << " draw " << i;
  }
}

TEST(SimRandom, DiceSumAndAverageDraw) {
  struct Case {
    const char* name;
    uint32_t seed;
    bool dice;  // SIMDiceSum, else SIMAverageDraw
    int a, b;
    int expected;
    int nextDraw;  // the draw after the call, -1 unchecked
  };
  // With seed 1 the first draws are 16838, 5758, 10113 and 17515. Three dice take them mod 6 plus
  // 1: 3 + 5 + 4 = 12, and 17515 is next. The average of four matches the draws mod 2000: (838 +
  // 1758 + 113 + 1515) / 4 = 1056. Where the next draw is still 16838, the call used none, which
  // matters because one extra draw shifts the rest of a game.
  const Case cases[] = {
      {"three_d6", 1, true, 3, 6, 12, 17515},
      {"five_d20", 99, true, 5, 20, 55, -1},
      {"no_dice", 1, true, 0, 6, 0, 16838},
      {"average_of_four", 1, false, 1000, 4, 1056, 31051},
      {"average_of_three", 7, false, 333, 3, 314, -1},
      {"zero_mean_draws_nothing", 1, false, 0, 4, 0, 16838},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SIMSeedRandom(c.seed);
    EXPECT_EQ(c.dice ? SIMDiceSum(c.a, c.b) : SIMAverageDraw(c.a, c.b), c.expected);
    // Draws are not negative, so -1 is free to mean unchecked.
    if (c.nextDraw >= 0) {
      EXPECT_EQ(SIMRand(), c.nextDraw);
    }
  }
}

db::SkaterStatBlock block(int games, int goals, int assists, int shots, int pim, int pp, int sh) {
  // Zeroes the fields that are not set below.
  db::SkaterStatBlock b{};
  b.games = static_cast<int16_t>(games);
  b.goals = static_cast<int16_t>(goals);
  b.assists = static_cast<int16_t>(assists);
  b.shots = static_cast<int16_t>(shots);
  b.pim = static_cast<int16_t>(pim);
  b.ppGoals = static_cast<int16_t>(pp);
  b.shGoals = static_cast<int16_t>(sh);
  return b;
}

TEST(SimRates, SkaterRatesFillTheSeason) {
  // Offensive base 55 from S = 57; goal share 11/17, assist share 8/17.
  const db::AIRec ai = ratings({{3, 10}, {4, 9}, {6, 8}, {12, 7}, {16, 11}, {17, 12}, {20, 6},
                                {5, 2}, {13, 3}});
  struct Case {
    const char* name;
    db::AIRec ai;
    db::SkaterStatBlock in;
    bool fourth, defence, playoffs;
    int games, goals, assists, shots, pim, pp;
  };
  const db::SkaterStatBlock regular = block(60, 20, 30, 150, 40, 5, 1);
  // Games missing from a full 82 are filled from the ratings. The forward's 29 goals are his 20
  // plus 55 x 11/17 x 22/82, about 9. The fourth-line player and the defenceman work from half the
  // base and both reach 24, while the defenceman's 36 assists are half the forward's 72. Negative
  // input counts as zero: the last row's 35 goals are the whole base, 55 x 11/17.
  const Case cases[] = {
      {"forward", ai, regular, false, false, false, 82, 29, 72, 246, 52, 5},
      {"fourth_line_half_base", ai, regular, true, false, false, 82, 24, 66, 198, 52, 5},
      {"defenceman_half_goals_single_assists", ai, regular, false, true, false, 82, 24, 36, 198, 52, 5},
      {"short_playoff_line_tripled", ai, block(10, 3, 4, 20, 8, 1, 0), false, false, true, 56, 20, 40, 174, 38, 5},
      {"no_record_no_ratings", db::AIRec{}, db::SkaterStatBlock{}, false, false, false, 81, 1, 1, 9, 10, 0},
      {"shots_cut_to_ten_a_game", ai, block(10, 0, 0, 500, 0, 0, 0), false, false, false, 82, 31, 44, 416, 41, 0},
      {"hostile_negative_fields", ai, block(-5, -9, -9, -9, -9, -9, -9), false, false, false, 81, 35, 50, 355, 46, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a copy because SIMSkaterRates rewrites the block it is given.
    db::SkaterStatBlock b = c.in;
    SIMSkaterRates(c.ai, b, c.fourth, c.defence, c.playoffs);
    EXPECT_EQ(b.games, c.games);
    EXPECT_EQ(b.goals, c.goals);
    EXPECT_EQ(b.assists, c.assists);
    EXPECT_EQ(b.shots, c.shots);
    EXPECT_EQ(b.pim, c.pim);
    EXPECT_EQ(b.ppGoals, c.pp);
  }
}

TEST(SimRates, GoalieRateBlendsWithTheTeam) {
  const db::AIRec ai = ratings({{3, 10}, {4, 9}, {13, 8}, {14, 7}, {15, 6}, {16, 5}});  // G = 45
  struct Case {
    const char* name;
    int team, games, average, expected;
  };
  // A plain team mixes the record with the rating-based 360 by games: (40 x 280 + 42 x 360) / 82 =
  // 320. With no games the result is 360 alone, and with 82 the record stands. A count of 300
  // gives the same 250 as 82, so the rating part never gets a negative weight.
  const Case cases[] = {
      {"plain_team", 5, 40, 280, 320},      {"team_0", 0, 40, 280, 282},
      {"team_2", 2, 40, 280, 295},          {"team_13", 13, 40, 280, 269},
      {"no_record", 5, 0, 0, 360},          {"full_season_kept", 5, 82, 250, 250},
      {"hostile_games_clamped", 5, 300, 250, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db::GoalieStatBlock b{};
    b.games = static_cast<int16_t>(c.games);
    b.gaa100 = static_cast<int16_t>(c.average);
    SIMGoalieRate(ai, b, c.team);
    EXPECT_EQ(b.gaa100, c.expected);
  }
}

TEST(SimRates, TeamFactor) {
  EXPECT_EQ(SIMTeamFactor(0), 100);
  EXPECT_EQ(SIMTeamFactor(1), 90);
  EXPECT_EQ(SIMTeamFactor(45), 90);
  EXPECT_EQ(SIMTeamFactor(28), 80);
  EXPECT_EQ(SIMTeamFactor(44), 80);
  // Team 30 lies between 28 and 44, which both give 80, yet gives 100: the factor goes by single
  // team, not by range.
  EXPECT_EQ(SIMTeamFactor(30), 100);
}

// Gives each test the fixture's last-season records. The table outlives a game, so TearDown clears
// it even when a test has installed records of its own.
class SimGame : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto records = simtest::lastSeason();
    SIMSetLastSeason(records.data(), static_cast<uint32_t>(records.size()));
  }
  void TearDown() override { SIMSetLastSeason(nullptr, 0); }
};

// Counts slots 0-17 only. A goal credited to a goalie would leave this sum below the team's
// goalsfor, which checkGame compares with it.
int skaterGoals(const db::GameInfo& g, int s) {
  int n = 0;
  for (int slot = 0; slot < 18; ++slot) n += g.stats.players[s][slot].skater.goals;
  return n;
}

// Checks the rules every simulated game keeps; returns the total goals.
int checkGame(const db::GameInfo& g, uint32_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  // Tallied from the log alone, as an independent count to hold against the player and team
  // totals.
  int eventGoals[2] = {0, 0};
  int eventAssists[2] = {0, 0};
  for (int i = 0; i < g.stats.eventlog.count; ++i) {
    const GameEvent& e = g.stats.eventlog.events[i];
    EXPECT_EQ(e.kind, kEventGoal);
    EXPECT_LT(e.who.player, 18) << "a goalie credited with a goal";
    // Playoff games are checked here too, so their deciding goal must also be logged in periods
    // 0-2.
    EXPECT_LT(e.period, 3);
    ++eventGoals[e.who.side];
    // 255 means no assist, so each comparison adds 0 or 1 and a goal brings at most two.
    eventAssists[e.who.side] += (e.assist1 != 255) + (e.assist2 != 255);
    EXPECT_NE(e.assist1, e.who.player);
    // An unassisted goal has 255 in both fields, which would fail the comparison.
    if (e.assist2 != 255) {
      EXPECT_NE(e.assist2, e.assist1);
    }
  }
  // Counted over both sides, because a game has at most one such goal in all.
  int winning = 0, tying = 0;
  for (int s = 0; s < 2; ++s) {
    const TeamGameStats& t = g.stats.teams[s];
    EXPECT_EQ(t.goalsfor, skaterGoals(g, s));
    EXPECT_EQ(t.goalsfor, eventGoals[s]);
    EXPECT_EQ(t.goalsagainst, g.stats.teams[1 - s].goalsfor);
    EXPECT_GE(t.shots, t.goalsfor);
    int assists = 0, shots = 0;
    for (int slot = 0; slot < 18; ++slot) {
      const PlayerGameStats& p = g.stats.players[s][slot];
      assists += p.skater.assists;
      // The shot count shares the packed word with the goal flags, so it has to be masked out.
      shots += static_cast<int>(p.packed & kPGSShotsMask);
      EXPECT_GE(static_cast<int>(p.packed & kPGSShotsMask), p.skater.goals);
      winning += (p.packed & kPGSGoAheadGoal) != 0;
      tying += (p.packed & kPGSTyingGoal) != 0;
      if (p.packed & (kPGSGoAheadGoal | kPGSTyingGoal)) {
        EXPECT_GT(p.skater.goals, 0);
      }
    }
    EXPECT_EQ(assists, eventAssists[s]);
    EXPECT_LE(assists, 2 * t.goalsfor);
    EXPECT_EQ(shots, t.shots);
    // Entries 52 and 53 of the lines name the two goalies. Their goals against are added because
    // either may have played, and the sum must equal what the other side scored.
    EXPECT_EQ(g.stats.players[1 - s][g.game.side[1 - s].lines[52]].goalsagainst +
                  g.stats.players[1 - s][g.game.side[1 - s].lines[53]].goalsagainst,
              t.goalsfor);
  }
  const int home = g.stats.teams[0].goalsfor, away = g.stats.teams[1].goalsfor;
  // A 4-2 game has one go-ahead goal and no tying goal, a 3-3 game the reverse, and a 0-0 game
  // neither.
  EXPECT_EQ(winning, home != away ? 1 : 0);
  EXPECT_EQ(tying, home == away && home > 0 ? 1 : 0);
  return home + away;
}

TEST_F(SimGame, SameBlockAndSeedGiveTheSameBytes) {
  for (uint32_t seed : {1u, 77u, 123456u}) {
    // 0x20003 is period code 2 with penalty frequency 3, the usual rules in these tests.
    auto a = gameBlock(0x20003);
    auto b = gameBlock(0x20003);
    SIMPlayGame(a.get(), 0, seed);
    SIMPlayGame(b.get(), 0, seed);
    EXPECT_EQ(std::memcmp(a.get(), b.get(), sizeof(db::GameInfo)), 0) << "seed " << seed;
    auto c = gameBlock(0x20003);
    // Guards against a simulator that ignores its seed and would pass the equality check above.
    SIMPlayGame(c.get(), 0, seed + 1);
    EXPECT_NE(std::memcmp(a.get(), c.get(), sizeof(db::GameInfo)), 0);
  }
}

TEST_F(SimGame, TheFirstTwoDrawsChooseTheGoalies) {
  // After seeding, the home side's goalie draw comes first and the away
  // side's second: the backup plays when the draw mod 100 exceeds 66.
  struct Case {
    uint32_t seed;
    bool homeBackup, awayBackup;
  };
  // Seed 1 draws 16838 and 5758, so 38 and 58: neither exceeds 66 and both starters play. The four
  // seeds cover each combination. A draw added before the goalie choice breaks this table.
  const Case cases[] = {{1, false, false}, {9, true, false}, {20, true, true}, {23, false, true}};
  for (const Case& c : cases) {
    auto g = gameBlock(0x20003);
    SIMPlayGame(g.get(), 0, c.seed);
    // Three 20-minute periods are 3600 seconds, all given to the chosen goalie.
    EXPECT_EQ(g->stats.players[0][c.homeBackup ? 19 : 18].seconds, 3600) << "seed " << c.seed;
    EXPECT_EQ(g->stats.players[0][c.homeBackup ? 18 : 19].seconds, 0) << "seed " << c.seed;
    EXPECT_EQ(g->stats.players[1][c.awayBackup ? 19 : 18].seconds, 3600) << "seed " << c.seed;
  }
}

TEST_F(SimGame, EveryGameKeepsTheRules) {
  int goals = 0, ties = 0;
  const int games = 400;
  for (uint32_t seed = 0; seed < games; ++seed) {
    auto g = gameBlock(0x20003);
    SIMPlayGame(g.get(), 0, seed);
    goals += checkGame(*g, seed);
    ties += g->stats.teams[0].goalsfor == g->stats.teams[1].goalsfor;
    EXPECT_EQ(g->stats.players[0][18].seconds + g->stats.players[0][19].seconds, 3600);
  }
  // The seeds are fixed, so this count is the same on each run and cannot fail by chance.
  EXPECT_GT(ties, 0) << "a season game may end tied";
  EXPECT_GT(goals, games);
}

TEST_F(SimGame, PlayoffGamesNeverTie) {
  for (uint32_t seed = 0; seed < 300; ++seed) {
    auto g = gameBlock(0x20003);
    // The second argument 1 makes it a playoff game; the season tests pass 0.
    SIMPlayGame(g.get(), 1, seed);
    checkGame(*g, seed);
    EXPECT_NE(g->stats.teams[0].goalsfor, g->stats.teams[1].goalsfor) << "seed " << seed;
  }
}

TEST_F(SimGame, NoPenaltiesWithFrequencyZero) {
  for (uint32_t seed = 0; seed < 300; ++seed) {
    // Only the frequency bits are cleared. Period code 2 stays, so full-length games are compared.
    auto g = gameBlock(0x20000);
    SIMPlayGame(g.get(), 0, seed);
    checkGame(*g, seed);
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(g->stats.teams[s].ppgoalsfor, 0);
      EXPECT_EQ(g->stats.teams[s].shgoalsfor, 0);
      EXPECT_EQ(g->stats.teams[s].ppopps, 0);
      for (int slot = 0; slot < 18; ++slot) EXPECT_EQ(g->stats.players[s][slot].pim, 0);
    }
  }
}

TEST_F(SimGame, ShortPeriodsCapTheReplacementScore) {
  // With 5-minute periods the expected score is a third; the replacement
  // draw gives at most 2.
  int total = 0;
  for (uint32_t seed = 0; seed < 300; ++seed) {
    // Period code 0 gives the 5-minute periods, hence 3 x 300 = 900 goalie seconds below.
    auto g = gameBlock(0x00003);
    SIMPlayGame(g.get(), 0, seed);
    checkGame(*g, seed);
    total += g->stats.teams[0].goalsfor + g->stats.teams[1].goalsfor;
    EXPECT_EQ(g->stats.players[0][18].seconds + g->stats.players[0][19].seconds, 900);
  }
  // Both sides together must average under four goals a game.
  EXPECT_LT(total, 4 * 300);
}

TEST_F(SimGame, SkatersWithFewPenaltyMinutesStillTakePenalties) {
  // Full seasons without a minute: the side's penalty rate is 0, so the
  // penalty draw spans the skaters' own weights.
  auto records = simtest::lastSeason();
  for (auto& r : records) {
    // A full 82 games leaves nothing to fill in from the ratings, so the zero minutes stay zero.
    r.skater.season.games = 82;
    r.skater.season.pim = 0;
  }
  // Replaces the records SetUp installed; it has to come before the first SIMPlayGame.
  SIMSetLastSeason(records.data(), static_cast<uint32_t>(records.size()));
  int minutes = 0;
  for (uint32_t seed = 0; seed < 200; ++seed) {
    auto g = gameBlock(0x20005);
    for (int s = 0; s < 2; ++s)
      for (int slot = 0; slot < 18; ++slot) db::aiSetRating(g->game.side[s].player[slot].ai, 5, 0);
    SIMPlayGame(g.get(), 0, seed);
    checkGame(*g, seed);
    for (int s = 0; s < 2; ++s)
      for (int slot = 0; slot < 18; ++slot) minutes += g->stats.players[s][slot].pim;
  }
  EXPECT_GT(minutes, 0);
}

TEST_F(SimGame, GoalsNeverFallToTheGoalie) {
  // Summed goals of 41 leave a rounding gap after the last skater.
  auto records = simtest::lastSeason();
  for (int i = 0; i < 40; ++i) {
    auto& b = records[static_cast<size_t>(i)].skater.season;
    b.games = 82;
    // Each side's slot 0 gets 7 and its other 17 skaters 2 each: 7 + 34 = 41.
    b.goals = static_cast<int16_t>(i % 20 == 0 ? 7 : 2);
  }
  SIMSetLastSeason(records.data(), static_cast<uint32_t>(records.size()));
  int lastSkaterGoals = 0;
  for (uint32_t seed = 0; seed < 400; ++seed) {
    auto g = gameBlock(0x20003);
    SIMPlayGame(g.get(), 0, seed);
    checkGame(*g, seed);
    lastSkaterGoals += g->stats.players[0][17].skater.goals + g->stats.players[1][17].skater.goals;
  }
  // Slot 17 is the last skater, next to the rounding gap. It must still score in some games, while
  // checkGame rejects goals by slot 18 and above.
  EXPECT_GT(lastSkaterGoals, 0);
}

TEST_F(SimGame, PlayersWithoutRecordsStillScore) {
  // Drops the fixture's records, leaving only the ratings to produce goals.
  SIMSetLastSeason(nullptr, 0);
  int goals = 0;
  for (uint32_t seed = 0; seed < 100; ++seed) {
    auto g = gameBlock(0x20003);
    SIMPlayGame(g.get(), 0, seed);
    goals += checkGame(*g, seed);
  }
  EXPECT_GT(goals, 0);
}

TEST_F(SimGame, InjuredPlayersAreFlaggedWhenInjuriesAreOn) {
  // 0x800 is the injuries switch; the other bits are the usual rules.
  auto g = gameBlock(0x20803);
  g->game.side[0].player[3].injury = 1;
  g->game.side[1].player[5].injury = 1;
  SIMPlayGame(g.get(), 0, 5);
  // The flag is added to the existing value, so the original injury 1 must survive.
  EXPECT_EQ(g->game.side[0].player[3].injury, 1 | db::kInjuryInMatch);
  EXPECT_EQ(g->game.side[1].player[5].injury, 1 | db::kInjuryInMatch);
  EXPECT_EQ(g->game.side[0].player[4].injury, 0);
  // With the switch off, the same injury must come back unchanged.
  auto h = gameBlock(0x20003);
  h->game.side[0].player[3].injury = 1;
  SIMPlayGame(h.get(), 0, 5);
  EXPECT_EQ(h->game.side[0].player[3].injury, 1);
}

TEST_F(SimGame, StarsAreDistinctPlayersWhoEarnedThem) {
  for (uint32_t seed = 0; seed < 200; ++seed) {
    auto g = gameBlock(0x20003);
    SIMPlayGame(g.get(), 0, seed);
    const uint8_t* stars = g->stats.threestars;
    for (int k = 0; k < 3; ++k) {
      if (stars[k] == 255) {
        // Stars fill from the front, so after the first 255 the rest must be 255 as well.
        for (int j = k; j < 3; ++j) EXPECT_EQ(stars[j], 255);
        break;
      }
      // A star packs side x 32 + slot: 50 is side 1, slot 18, the away team's first goalie.
      const int s = stars[k] / 32, slot = stars[k] % 32;
      // These two stop the test on failure because both values index the player table next.
      ASSERT_LT(s, 2);
      ASSERT_LT(slot, 20);
      for (int j = 0; j < k; ++j) EXPECT_NE(stars[j], stars[k]);
      const PlayerGameStats& p = g->stats.players[s][slot];
      if (slot < 18) {
        EXPECT_GE(p.skater.goals + p.skater.assists, 1);
      } else {
        // A goalie has no points to show, so he earns a star by allowing at most one goal.
        EXPECT_LT(p.goalsagainst, 2);
      }
    }
  }
}

}  // namespace
