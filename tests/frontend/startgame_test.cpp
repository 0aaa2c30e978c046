// The pre-game announcer's arguments FEStartGame chooses for a game block.
#include <gtest/gtest.h>

#include <string>

#include "frontend/frontend.h"
#include "shell/dbdate.h"
#include "shell/gameinfo.h"

namespace {

struct GameCase {
  std::string name;
  int32_t mode;
  int32_t home, road;
  bool league;           // a league header is loaded
  uint8_t flags;         // league header flags
  uint8_t round;         // playoff round
  uint32_t stage;        // game stage of the block (bits 14-17 of the home strategy)
  int32_t situation;     // expected S
};

db::ConstructedGame gamefor(int32_t home, int32_t road) {
  db::ConstructedGame g{};
  g.homeTeam = static_cast<uint8_t>(home);
  g.awayTeam = static_cast<uint8_t>(road);
  g.day = DB_makeDate(1998, 1, 10);
  return g;
}

class SituationTest : public ::testing::TestWithParam<GameCase> {};

TEST_P(SituationTest, FirstRuleThatAppliesGivesTheCode) {
  const GameCase& c = GetParam();
  db::ConstructedGame g = gamefor(c.home, c.road);
  g.side[0].strategy = c.stage << 14 | 0x2A5;  // strategy bits must not leak into the stage
  db::LeagueHeader h{};
  h.flags = c.flags;
  h.round = c.round;
  const FEIntroArgs a = FEStartGameArgs(g, c.mode, c.league ? &h : nullptr);
  EXPECT_EQ(a.situation, c.situation);
  EXPECT_EQ(a.home, c.home);
  EXPECT_EQ(a.road, c.road);
  EXPECT_EQ(a.team, c.home);
}

// Clubs 0 and 5 are in conference 8, clubs 1 and 2 in conference 4.
INSTANTIATE_TEST_SUITE_P(
    Games, SituationTest,
    ::testing::Values(GameCase{"AllStarHome", 3, 26, 5, true, 0x13, 2, 0, 10},
                      GameCase{"AllStarRoadInExhibition", 0, 4, 27, false, 0, 0, 0, 10},
                      GameCase{"Exhibition", 0, 1, 2, false, 0, 0, 0, 9},
                      GameCase{"Shootout", 2, 1, 2, false, 0, 0, 0, 23},
                      GameCase{"SeasonRegular", 3, 0, 1, true, 0x03, 0, 0, 8},
                      GameCase{"GroupStage5", 6, 30, 31, true, 0x16, 2, 5, 14},
                      GameCase{"GroupStage6", 6, 30, 31, true, 0x16, 2, 6, 13},
                      GameCase{"GroupOther", 6, 30, 31, true, 0x16, 0, 2, 11},
                      GameCase{"Round0Conference8", 3, 0, 1, true, 0x13, 0, 0, 6},
                      GameCase{"Round0Conference4", 4, 1, 0, true, 0x04, 0, 0, 7},
                      GameCase{"Round1Conference8", 4, 5, 1, true, 0x04, 1, 0, 4},
                      GameCase{"Round1Conference4", 4, 2, 5, true, 0x04, 1, 0, 5},
                      GameCase{"Round2Conference8", 3, 0, 2, true, 0x13, 2, 0, 2},
                      GameCase{"Round2Conference4", 3, 2, 0, true, 0x13, 2, 0, 3},
                      GameCase{"Round3", 4, 2, 0, true, 0x04, 3, 0, 1},
                      GameCase{"RoundBeyondFinal", 4, 2, 0, true, 0x04, 4, 0, 9},
                      GameCase{"NationalHomeInRound0", 5, 30, 0, true, 0x05, 0, 0, 9},
                      GameCase{"PlayoffsWithoutLeague", 4, 1, 2, false, 0, 0, 0, 9}),
    [](const ::testing::TestParamInfo<GameCase>& info) { return info.param.name; });

// A playoff league of eight clubs: bracket positions 0..7 hold slots 0..7,
// slot s plays as team 2 s.
db::LeagueHeader playoffleague() {
  db::LeagueHeader h{};
  h.flags = 0x04;
  h.round = 0;
  for (uint8_t s = 0; s < 26; ++s) h.slotTeam[s] = static_cast<uint8_t>(2 * s);
  for (uint8_t p = 0; p < 32; ++p) h.bracket[p] = p < 8 ? p : 0;
  return h;
}

TEST(SeriesGame, CountsTheWinsOfThePairingOfTheFirstPosition) {
  db::LeagueHeader h = playoffleague();
  h.seriesWins[1] = 2;  // position 1 (team 2) against position 6 (team 12)
  h.seriesWins[6] = 1;
  EXPECT_EQ(FEStartGameArgs(gamefor(2, 12), 4, &h).game, 4);
  // Only the first position's team is looked for: team 12 sits second.
  EXPECT_EQ(FEStartGameArgs(gamefor(12, 30), 4, &h).game, 0);
  // In a season the series count only once the playoffs started.
  EXPECT_EQ(FEStartGameArgs(gamefor(2, 12), 3, &h).game, 0);
  h.flags = 0x13;
  EXPECT_EQ(FEStartGameArgs(gamefor(2, 12), 3, &h).game, 4);
  // Other modes have no series.
  EXPECT_EQ(FEStartGameArgs(gamefor(2, 12), 6, &h).game, 0);
}

TEST(SeriesGame, TheLastMatchingPairingDecidesAndEmptyPairingsAreSkipped) {
  db::LeagueHeader h = playoffleague();
  // Round 2's pairing 16-19 holds team 2 again with 3 + 3 wins.
  h.bracket[16] = 1;
  h.bracket[19] = 4;
  h.seriesWins[16] = 3;
  h.seriesWins[19] = 3;
  EXPECT_EQ(FEStartGameArgs(gamefor(2, 8), 4, &h).game, 7);
  // A pairing whose positions hold the same slot is no series.
  h.bracket[19] = 1;
  EXPECT_EQ(FEStartGameArgs(gamefor(2, 8), 4, &h).game, 1);
}

TEST(SeriesGame, BracketSlotsBeyondTheSlotTableAreIgnored) {
  db::LeagueHeader h = playoffleague();
  h.bracket[0] = 200;  // damaged file: no such league slot
  h.seriesWins[0] = 5;
  EXPECT_EQ(FEStartGameArgs(gamefor(0, 14), 4, &h).game, 0);
}

struct DayCase {
  std::string name;
  int32_t mode, home, road, month, day;
  int32_t team;
};

class DayRuleTest : public ::testing::TestWithParam<DayCase> {};

TEST_P(DayRuleTest, FirstTeamArgument) {
  const DayCase& c = GetParam();
  db::ConstructedGame g = gamefor(c.home, c.road);
  g.day = DB_makeDate(1997, c.month, c.day);
  db::LeagueHeader h{};
  h.flags = 0x03;
  EXPECT_EQ(FEStartGameArgs(g, c.mode, &h).team, c.team);
}

INSTANTIATE_TEST_SUITE_P(Days, DayRuleTest,
                         ::testing::Values(DayCase{"Oct29", 3, 0, 24, 10, 29, 37},
                                           DayCase{"Oct29Reversed", 3, 24, 0, 10, 29, 37},
                                           DayCase{"Oct30", 3, 0, 24, 10, 30, 0},
                                           DayCase{"Oct30Reversed", 3, 24, 0, 10, 30, 24},
                                           DayCase{"OtherPair", 3, 0, 23, 10, 1, 0},
                                           DayCase{"PlayoffMode", 4, 0, 24, 10, 1, 0}),
                         [](const ::testing::TestParamInfo<DayCase>& info) { return info.param.name; });

}  // namespace
