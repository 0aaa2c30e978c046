// Playoff rounds, series, seeding and the medal round on league files made
// through the database layer.
#include <gtest/gtest.h>

#include <cstring>

#include "league/leaguefixture.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "shell/leaguestats.h"

namespace {

using leaguetest::LeagueFiles;

// Needs a loaded league, because the pointer is dereferenced unchecked; each test asserts that
// creation succeeded first. Writes through the reference change the header that the season
// functions work on.
db::LeagueHeader& header() { return *LHLoaded(); }
std::span<db::SchedGame> playoffs() { return LHPlayoffSchedule(); }

// Checks a game as it is when newly made: both scores are -1, the unplayed value, so call it
// before setScore touches the game.
void expectGame(const db::SchedGame& g, int home, int away, int day, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(g.home, home);
  EXPECT_EQ(g.away, away);
  EXPECT_EQ(g.homeGoals, -1);
  EXPECT_EQ(g.awayGoals, -1);
  EXPECT_EQ(g.day, day);
  EXPECT_EQ(g.kind, 1822);
}

// Counts games from 0, so the lower seed hosts the third, fourth and sixth. A best of seven runs
// 2-2-1-1-1, a best of five 2-2-1 and a best of three 2-1.
bool betterSeedAtHome(int g) { return !(g == 2 || g == 3 || g == 5); }

class PlayoffRounds : public ::testing::TestWithParam<int> {};

TEST_P(PlayoffRounds, RecordsDaysAndHomeIce) {
  const int L = GetParam();
  LeagueFiles files;
  ASSERT_TRUE(files.createPlayoffs(L));
  db::LeagueHeader& h = header();
  // Round 0 was written at creation: 8 series, positions hold slots 0..15.
  for (int g = 0; g < L; ++g)
    for (int j = 0; j < 4; ++j) {
      // Opponents add up to 7 in the first conference and to 23 in the second: j = 1 gives 1 v 6
      // and 9 v 14.
      const int better1 = j, other1 = 7 - j, better2 = 8 + j, other2 = 15 - j;
      const bool bh = betterSeedAtHome(g);
      // Records are grouped by game number, eight series to each. Series 1 in its third game (g =
      // 2) is record 17, with slot 6 at home on day 35908.
      expectGame(playoffs()[static_cast<size_t>(8 * g + j)], bh ? better1 : other1, bh ? other1 : better1,
                 35904 + 2 * g, "first conference");
      expectGame(playoffs()[static_cast<size_t>(8 * g + 4 + j)], bh ? better2 : other2, bh ? other2 : better2,
                 35905 + 2 * g, "second conference");
    }
  for (size_t i = static_cast<size_t>(8 * L); i < playoffs().size(); ++i)
    EXPECT_FALSE(SGReal(playoffs()[i])) << i;

  // Later rounds from given positions.
  for (int p = 16; p < 30; ++p) h.bracket[p] = static_cast<uint8_t>(p - 16);
  // The positions just filled hold p - 16, so each slot number expected below is also its offset
  // from position 16.
  SNMakePlayoffRound(1);
  for (int g = 0; g < L; ++g) {
    const bool bh = betterSeedAtHome(g);
    // Round 1 follows the 8 * L records of round 0 and has four series per game number. Its days
    // start 2 * L later, since each game number takes two days: for L = 7 it starts at record 56
    // on day 35918.
    const size_t base = static_cast<size_t>(8 * L + 4 * g);
    expectGame(playoffs()[base], bh ? 0 : 3, bh ? 3 : 0, 35904 + 2 * L + 2 * g, "round 1 first pair");
    expectGame(playoffs()[base + 1], bh ? 1 : 2, bh ? 2 : 1, 35904 + 2 * L + 2 * g, "round 1 second pair");
    expectGame(playoffs()[base + 2], bh ? 4 : 7, bh ? 7 : 4, 35905 + 2 * L + 2 * g, "round 1 second conference");
    expectGame(playoffs()[base + 3], bh ? 5 : 6, bh ? 6 : 5, 35905 + 2 * L + 2 * g, "round 1 second conference 2");
  }
  // Two series per game number remain, starting at 8 * L + 4 * L = 12 * L, and their teams come
  // from positions 24 to 27.
  SNMakePlayoffRound(2);
  for (int g = 0; g < L; ++g) {
    const bool bh = betterSeedAtHome(g);
    expectGame(playoffs()[static_cast<size_t>(12 * L + 2 * g)], bh ? 8 : 9, bh ? 9 : 8, 35904 + 4 * L + 2 * g, "conference final");
    expectGame(playoffs()[static_cast<size_t>(12 * L + 2 * g + 1)], bh ? 10 : 11, bh ? 11 : 10, 35905 + 4 * L + 2 * g, "second conference final");
  }
  // The final is a single series at 14 * L, yet its games still lie two days apart. With L = 7 the
  // last one is record 104 on day 35958.
  SNMakePlayoffRound(3);
  for (int g = 0; g < L; ++g) {
    const bool bh = betterSeedAtHome(g);
    expectGame(playoffs()[static_cast<size_t>(14 * L + g)], bh ? 12 : 13, bh ? 13 : 12, 35904 + 6 * L + 2 * g, "final");
  }
}

INSTANTIATE_TEST_SUITE_P(SeriesLengths, PlayoffRounds, ::testing::Values(7, 5, 3, 1),
                         [](const auto& info) { return "best_of_" + std::to_string(info.param); });

// Puts a result straight into the loaded schedule without storing a game record; SNUpdateBracket
// needs no more than these scores.
void setScore(db::SchedGame& g, int home, int away) {
  g.homeGoals = static_cast<int8_t>(home);
  g.awayGoals = static_cast<int8_t>(away);
}

TEST(Series, DecidedSeriesCancelsItsOtherGamesAndTiesGoAway) {
  LeagueFiles files;
  ASSERT_TRUE(files.createPlayoffs(7));
  // Series 0 (slots 0 v 7): games 1-4 at indices 0, 8, 16, 24; slot 0 is
  // away in games 3 and 4.
  setScore(playoffs()[0], 3, 1);
  setScore(playoffs()[8], 2, 1);
  setScore(playoffs()[16], 0, 4);  // away slot 0 wins
  setScore(playoffs()[24], 1, 2);  // away slot 0 wins
  // Series 1 (slots 1 v 6): a tied score counts for the away team.
  setScore(playoffs()[1], 2, 2);
  SNUpdateBracket();
  const db::LeagueHeader& h = header();
  // Wins are counted by bracket position. Creation put slots 0 to 15 at positions 0 to 15, so here
  // the index is also the slot.
  EXPECT_EQ(h.seriesWins[0], 4);
  EXPECT_EQ(h.seriesWins[7], 0);
  EXPECT_EQ(h.seriesWins[1], 0);
  EXPECT_EQ(h.seriesWins[6], 1);
  // Games 5, 6 and 7 of series 0 are records 8 * 4, 8 * 5 and 8 * 6. Setting both teams to 255
  // turns them into records that SGReal rejects.
  for (size_t i : {32u, 40u, 48u}) {
    EXPECT_EQ(playoffs()[i].home, 255) << i;
    EXPECT_EQ(playoffs()[i].away, 255) << i;
  }
  EXPECT_TRUE(SGReal(playoffs()[9]));  // series 1 goes on
  EXPECT_EQ(h.round, 0);
}

TEST(Series, OneGameSeriesAdvanceTheRoundInSeedOrder) {
  LeagueFiles files;
  ASSERT_TRUE(files.createPlayoffs(1));
  // Round 0, best of 1: the lower seed wins series 0 and 5, else the better.
  for (int k = 0; k < 8; ++k) setScore(playoffs()[static_cast<size_t>(k)], k == 0 || k == 5 ? 1 : 5, k == 0 || k == 5 ? 4 : 2);
  // The same scores are evaluated twice, so the flag alone makes the difference. It is global and
  // must be cleared again, or later updates would not advance the round either.
  SNSimulating = 1;
  SNUpdateBracket();
  EXPECT_EQ(header().round, 0) << "no round advances while simulating";
  SNSimulating = 0;
  SNUpdateBracket();
  const db::LeagueHeader& h = header();
  EXPECT_EQ(h.round, 1);
  // Winners by position 0..7: 7 (upset), 1, 2, 3; 8..15: 8, 14 (upset), 10, 11.
  const uint8_t expected[8] = {1, 2, 3, 7, 8, 10, 11, 14};
  // Winners are sorted again within their conference and do not keep series order: series 0 to 3
  // yield 7, 1, 2, 3, which is stored as 1, 2, 3, 7.
  for (int p = 0; p < 8; ++p) EXPECT_EQ(h.bracket[16 + p], expected[p]) << p;
  expectGame(playoffs()[8], 1, 7, 35906, "best seed meets the worst");
  expectGame(playoffs()[9], 2, 3, 35906, "middle seeds");
  expectGame(playoffs()[10], 8, 14, 35907, "second conference");
}

TEST(Seeding, DivisionWinnersTakeTheFirstTwoSeeds) {
  LeagueFiles files;
  ASSERT_TRUE(files.createSeason());
  ASSERT_EQ(DB_LoadLeagueStats(), DB_OK);
  const int points[26] = {90, 80, 78, 88, 76, 30, 86, 28, 26, 84, 60, 40, 74,
                          58, 56, 54, 72, 52, 24, 70, 22, 38, 50, 20, 36, 48};
  for (int t = 0; t < 26; ++t) {
    db::TeamTotals& s = DB_teamStats(static_cast<uint32_t>(t))->season;
    s = db::TeamTotals{};
    s.games = 82;
    // Two points make one win and an odd point would make a tie: 90 points become 45 wins.
    s.wins = static_cast<int16_t>(points[t] / 2);
    s.ties = static_cast<int16_t>(points[t] % 2);
  }
  SNSeedSeasonPlayoffs();
  // The totals may be freed only now, because the seeding above ranks the teams by them.
  DB_FreeLeagueStats();
  const db::LeagueHeader& h = header();
  // Team 5 wins its division in eighth place of its conference.
  const uint8_t expected[16] = {0, 5, 3, 6, 9, 11, 21, 24, 1, 10, 2, 4, 12, 16, 19, 13};
  // Team 5 with 30 points stands ahead of team 3 with 88, and team 10 with 60 ahead of team 2 with
  // 78. From the third seed on, points alone decide.
  for (int p = 0; p < 16; ++p) EXPECT_EQ(h.bracket[p], expected[p]) << p;
  EXPECT_TRUE(LHPlayoffsStarted(h));
  EXPECT_EQ(h.round, 0);
  expectGame(playoffs()[0], 0, 24, 35904, "seed 1 v seed 8");
  expectGame(playoffs()[4], 1, 13, 35905, "second conference seed 1 v 8");
}

class MedalSeeding : public ::testing::TestWithParam<int> {};

TEST_P(MedalSeeding, BestFourOfEachGroupCrossOver) {
  const int perGroup = GetParam();
  LeagueFiles files;
  ASSERT_TRUE(files.createGroups(kLeagueGroup, 2 * perGroup, 0));
  ASSERT_EQ(DB_LoadLeagueStats(), DB_OK);
  // Slot s ranks by points 100 - 3s within its group, so slot order is
  // standings order.
  for (int s = 0; s < 2 * perGroup; ++s) {
    // Totals are kept by team and not by slot, so the slot is translated first.
    db::TeamTotals& t = DB_teamStats(header().slotTeam[s])->season;
    t = db::TeamTotals{};
    t.games = 6;
    t.wins = static_cast<int16_t>(50 - 3 * s);
  }
  SNSeedMedalRound();
  DB_FreeLeagueStats();
  const db::LeagueHeader& h = header();
  // Group A (even slots) 1st..4th at 0, 7, 2, 5; group B at 4, 3, 6, 1.
  const uint8_t want[8] = {0, 7, 4, 3, 1, 6, 5, 2};
  // Neighbouring positions meet: first of A v fourth of B (0 v 7), third of A v second of B (4 v
  // 3), first of B v fourth of A (1 v 6), and third of B v second of A (5 v 2).
  for (int p = 0; p < 8; ++p) EXPECT_EQ(h.bracket[p], want[p]) << p;
  for (int k = 0; k < 4; ++k)
    expectGame(playoffs()[static_cast<size_t>(k)], want[2 * k], want[2 * k + 1], 35901, "quarter-final");
  EXPECT_FALSE(SGReal(playoffs()[4]));
}

INSTANTIATE_TEST_SUITE_P(GroupSizes, MedalSeeding, ::testing::Values(4, 6, 8),
                         [](const auto& info) { return std::to_string(info.param) + "_per_group"; });

TEST(MedalRound, WinnersAndLosersMoveOn) {
  LeagueFiles files;
  ASSERT_TRUE(files.createGroups(kLeagueGroup, 8, 0));
  db::LeagueHeader& h = header();
  for (int p = 0; p < 8; ++p) h.bracket[p] = static_cast<uint8_t>(p);
  // The bracket is filled by hand here, without SNSeedMedalRound, so the playoff flag and the
  // first round must be set up by hand too.
  LHSetFlag(h, kLHPlayoffs, true);
  SNMakeMedalRound(0);
  // Home wins games 0 and 2, away wins 1 and (by a tie) 3.
  setScore(playoffs()[0], 3, 1);
  setScore(playoffs()[1], 0, 2);
  setScore(playoffs()[2], 4, 0);
  setScore(playoffs()[3], 1, 1);
  SNUpdateBracket();
  EXPECT_EQ(h.round, 1);
  EXPECT_EQ(h.bracket[8], 0);
  EXPECT_EQ(h.bracket[9], 3);
  EXPECT_EQ(h.bracket[10], 4);
  EXPECT_EQ(h.bracket[11], 7);
  EXPECT_EQ(h.seriesWins[0], 1);
  EXPECT_EQ(h.seriesWins[3], 1);
  expectGame(playoffs()[4], 0, 3, 35902, "semi-final");
  expectGame(playoffs()[5], 4, 7, 35902, "semi-final");
  setScore(playoffs()[4], 2, 5);
  setScore(playoffs()[5], 6, 1);
  SNUpdateBracket();
  EXPECT_EQ(h.round, 2);
  // Slot 3 won its semi-final 5-2 away and slot 4 won 6-1 at home, so they play for gold while the
  // losers 0 and 7 meet in the next record.
  expectGame(playoffs()[6], 3, 4, 35903, "final");
  expectGame(playoffs()[7], 0, 7, 35903, "bronze game");
  setScore(playoffs()[6], 1, 2);
  setScore(playoffs()[7], 3, 0);
  SNUpdateBracket();
  EXPECT_EQ(h.bracket[16], 4);  // gold
  EXPECT_EQ(h.bracket[17], 3);  // silver
  EXPECT_EQ(h.bracket[18], 0);  // bronze
  // No round follows the final, so the end shows in positions 16 to 18 and not in the round
  // number.
  EXPECT_EQ(h.round, 2);
}

}  // namespace
