// The season calendar's month grid, game collection and result texts over
// small fixture schedules.
#include "frontend/calendar.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/dbdate.h"

namespace {

// Pins down the calendar's pure functions with hand-made schedules, so no league file or front end
// is needed. The helper here builds one schedule entry from plain numbers, with -1 goals standing
// for a game not yet played, and the schedule and result tests feed such entries to the functions.
// Months are handled as indexes 0 to 8 into CALMonthTable, October 1997 to June 1998, and not as
// calendar month numbers. The parameterised suites run one table row per test, while the last
// tests fill a league header and a statistics record directly.
db::SchedGame game(int home, int away, int hg, int ag, int year, int month, int day) {
  db::SchedGame g{};
  g.home = static_cast<uint8_t>(home);
  g.away = static_cast<uint8_t>(away);
  g.homeGoals = static_cast<int8_t>(hg);
  g.awayGoals = static_cast<int8_t>(ag);
  g.day = DB_makeDate(year, month, day);
  return g;
}

// The month table's weekdays agree with the league's own day numbering.
TEST(Calendar, MonthTableWeekdaysFollowTheDayNumbers) {
  const uint16_t first = DB_makeDate(1997, 10, 1);
  for (const CALMonth& m : CALMonthTable) {
    const int diff = DB_makeDate(m.year, m.month, 1) - first;
    // Weekdays count from Sunday as 0. October 1997 starts on a Wednesday, 3, and November 1 is 31
    // days later, so (3 + 31) % 7 = 6, a Saturday.
    EXPECT_EQ((CALMonthTable[0].firstWeekday + diff) % 7, m.firstWeekday) << m.year << "-" << m.month;
    // The first day plus the month's length must land on the first of the next month. For
    // December, 12 % 12 + 1 gives January and the year goes up by one.
    EXPECT_EQ(DB_makeDate(m.year, m.month, 1) + m.days, DB_makeDate(m.month == 12 ? m.year + 1 : m.year,
                                                                     m.month % 12 + 1, 1));
  }
}

struct GridCase {
  const char* name;
  int month;
  // How many columns the weekdays are rotated by so that a long month still fits 35 cells. May
  // 1998 starts in column 5 and has 31 days, which would need 36 cells; a shift of 2 moves Friday
  // to (5 + 2) % 7 = 0.
  int shift;
  int firstCell;   // cell of the 1st
  int lastCell;    // cell of the last day
  int rows;
};

class CalendarGrid : public testing::TestWithParam<GridCase> {};

TEST_P(CalendarGrid, PlacesTheMonthInFiveRows) {
  const GridCase& c = GetParam();
  const CALGrid grid = CALLayoutDays(c.month);
  const int days = CALMonthTable[static_cast<size_t>(c.month)].days;
  EXPECT_EQ(grid.shift, c.shift);
  EXPECT_EQ(grid.cell[1], c.firstCell);
  EXPECT_EQ(grid.cell[static_cast<size_t>(days)], c.lastCell);
  EXPECT_EQ(grid.rowsUsed, c.rows);
  // Cells are indexed by day of the month, from 1. Days the month doesn't have must hold -1, so a
  // 28-day February leaves 29, 30 and 31 without a cell.
  for (int d = days + 1; d <= 31; ++d) EXPECT_EQ(grid.cell[static_cast<size_t>(d)], -1) << d;
  // With the first and last cells already matched, this rules out gaps or repeated cells between
  // them, also in rotated months.
  for (int d = 2; d <= days; ++d) EXPECT_EQ(grid.cell[static_cast<size_t>(d)], grid.cell[static_cast<size_t>(d - 1)] + 1);
  EXPECT_LT(grid.cell[static_cast<size_t>(days)], kCalRows * kCalColumns);
}

INSTANTIATE_TEST_SUITE_P(
    Months, CalendarGrid,
    testing::Values(GridCase{"February1998", 4, 0, 0, 27, 4},   // Sunday, exactly four rows
                    GridCase{"May1998", 7, 2, 0, 30, 5},        // 31 days from Friday: Friday in column 0
                    GridCase{"November1997", 1, 1, 0, 29, 5},   // 30 days from Saturday
                    GridCase{"October1997", 0, 0, 3, 33, 5},    // Wednesday, no rotation
                    GridCase{"January1998", 3, 0, 4, 34, 5},    // Thursday, 31 days fill the last cell
                    GridCase{"March1998", 5, 0, 0, 30, 5}),
    [](const testing::TestParamInfo<GridCase>& i) { return std::string(i.param.name); });

TEST(Calendar, GridOfAMonthOutsideTheTableIsEmpty) {
  // Just below the table, just past its nine entries, and far outside.
  for (int month : {-1, 9, 100}) {
    const CALGrid grid = CALLayoutDays(month);
    EXPECT_EQ(grid.rowsUsed, 0);
    EXPECT_EQ(grid.cell[1], -1);
  }
}

TEST(Calendar, CollectsTheSlotsGamesOfTheMonthInOrder) {
  const std::vector<db::SchedGame> schedule = {
      game(2, 5, 3, 1, 1998, 1, 31),   // month before
      game(2, 5, 2, 2, 1998, 2, 1),    // kept
      game(4, 6, 1, 0, 1998, 2, 2),    // other teams
      game(7, 2, -1, -1, 1998, 2, 28), // kept, unplayed
      game(2, 2, -1, -1, 1998, 2, 20), // no game (home equals away)
      game(2, 9, -1, -1, 1998, 3, 1),  // next month: stops here
      game(2, 8, -1, -1, 1998, 2, 27), // after the stop, never reached
  };
  // The scan relies on a schedule sorted by day, since it ends at the first game after the month.
  // A count of 3 would mean that it went on past March 1 and took the February 27 game.
  const CALGames got = CALCollectGames(schedule, 2, kCalFebruary);
  ASSERT_EQ(got.count, 2);
  EXPECT_EQ(got.game[0].away, 5);
  EXPECT_EQ(got.game[1].home, 7);
}

// More games in a month than there are logo windows: the first ones are
// shown and nothing is written past the windows; January keeps one window
// for the all-star game.
TEST(Calendar, MonthWithMoreGamesThanWindowsShowsTheFirstOnes) {
  for (int month : {kCalFebruary, kCalJanuary}) {
    const CALMonth& m = CALMonthTable[static_cast<size_t>(month)];
    std::vector<db::SchedGame> schedule;
    // One game a day from the 1st, so the game at index n falls on day n + 1 and the last one kept
    // shows where the collection stopped.
    for (int d = 1; d <= m.days; ++d) schedule.push_back(game(1, 3, d % 5, 0, m.year, m.month, d));
    const CALGames got = CALCollectGames(schedule, 1, month);
    const int limit = month == kCalJanuary ? 23 : 24;
    ASSERT_EQ(got.count, limit);
    EXPECT_EQ(got.game[static_cast<size_t>(limit - 1)].day, DB_makeDate(m.year, m.month, limit));
  }
}

TEST(Calendar, MonthOfADayCoversTheSeasonOnly) {
  EXPECT_EQ(CALMonthOfDay(DB_makeDate(1997, 9, 30)), -1);
  EXPECT_EQ(CALMonthOfDay(DB_makeDate(1997, 10, 1)), 0);
  EXPECT_EQ(CALMonthOfDay(DB_makeDate(1997, 10, 31)), 0);
  EXPECT_EQ(CALMonthOfDay(DB_makeDate(1997, 11, 1)), 1);
  EXPECT_EQ(CALMonthOfDay(DB_makeDate(1998, 2, 28)), 4);
  EXPECT_EQ(CALMonthOfDay(DB_makeDate(1998, 3, 1)), 5);
  EXPECT_EQ(CALMonthOfDay(DB_makeDate(1998, 6, 30)), 8);
  EXPECT_EQ(CALMonthOfDay(DB_makeDate(1998, 7, 1)), -1);
}

TEST(Calendar, FirstOpenMonthIsTheSlotsFirstUnplayedGame) {
  std::vector<db::SchedGame> schedule = {
      game(1, 2, 3, 2, 1997, 10, 4),
      game(3, 4, -1, -1, 1997, 11, 2),   // unplayed, other teams
      game(2, 1, -1, -1, 1997, 12, 9),   // slot 1's first unplayed
      game(1, 5, -1, -1, 1998, 1, 3),
  };
  // Slot 1 has played on October 4 and next meets slot 2 on December 9, so the answer is index 2;
  // the November game between other teams doesn't count.
  EXPECT_EQ(CALFirstOpenMonth(schedule, 1), 2);
  EXPECT_EQ(CALFirstOpenMonth(schedule, 3), 1);
  // Every game played (or none at all): February 1998.
  EXPECT_EQ(CALFirstOpenMonth(std::span(schedule).first(1), 1), kCalFebruary);
  EXPECT_EQ(CALFirstOpenMonth({}, 0), kCalFebruary);
}

struct ResultCase {
  const char* name;
  // The slot is the team whose point of view decides the word; it must be either home or away in
  // the game.
  int home, away, hg, ag, slot;
  int32_t word;
  const char* text;
};

class CalendarResult : public testing::TestWithParam<ResultCase> {};

TEST_P(CalendarResult, WordAndWinnersGoalsFirst) {
  const ResultCase& c = GetParam();
  const db::SchedGame g = game(c.home, c.away, c.hg, c.ag, 1998, 2, 3);
  EXPECT_EQ(CALResultWord(g, c.slot), c.word);
  // The word is passed in, so a plain "W" stands even for a loss. The score doesn't depend on the
  // slot: a 2-3 home loss still reads 3-2.
  EXPECT_EQ(CALResultText(g, "W"), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Results, CalendarResult,
    testing::Values(ResultCase{"AwayWin", 4, 1, 2, 3, 1, kCalTextWin, "W 3-2"},
                    ResultCase{"HomeLoss", 1, 4, 2, 3, 1, kCalTextLoss, "W 3-2"},
                    ResultCase{"HomeWin", 1, 4, 5, 0, 1, kCalTextWin, "W 5-0"},
                    ResultCase{"AwayLoss", 4, 1, 4, 1, 1, kCalTextLoss, "W 4-1"},
                    ResultCase{"Tie", 1, 4, 2, 2, 4, kCalTextTie, "W 2-2"}),
    [](const testing::TestParamInfo<ResultCase>& i) { return std::string(i.param.name); });

TEST(Calendar, AllStarCellOnlyInASeasonLeague) {
  db::LeagueHeader h{};
  h.allStarHomeGoals = 255;
  for (int type : {3, 4, 5, 6, 7}) {
    h.flags = static_cast<uint8_t>(type);
    // The league type is read from the flags, and only type 3 shows the cell. The 255 set above
    // means the game is still to be played, which doesn't hide it.
    EXPECT_EQ(CALShowAllStar(h), type == 3) << type;
  }
  h.flags = 3;
  EXPECT_FALSE(CALAllStarPlayed(h));
  h.allStarHomeGoals = 100;
  // 100 differs from 255: it hides the cell even in a type 3 league, and it doesn't count as a
  // played result either.
  EXPECT_FALSE(CALShowAllStar(h));
  EXPECT_FALSE(CALAllStarPlayed(h));
  h.allStarHomeGoals = 4;
  EXPECT_TRUE(CALAllStarPlayed(h));
}

TEST(Calendar, MonthRecordReadsItsEntry) {
  db::TeamStats stats{};
  // The record is written as raw bytes to fix its layout: four bytes per month from offset 262,
  // with wins, losses and ties first. February, index 4, starts at 262 + 16 = 278.
  auto* bytes = reinterpret_cast<uint8_t*>(&stats);
  bytes[262 + 4 * 4 + 0] = 7;   // February
  bytes[262 + 4 * 4 + 1] = 3;
  bytes[262 + 4 * 4 + 2] = 1;
  // January's entry sits directly before February's, so an index one too low would return 99 wins.
  bytes[262 + 4 * 3] = 99;      // January, not read
  const CALRecord r = CALMonthRecord(stats, kCalFebruary);
  EXPECT_EQ(r.wins, 7);
  EXPECT_EQ(r.losses, 3);
  EXPECT_EQ(r.ties, 1);
  // A month index past the table gives a zero record instead of reading the bytes that follow the
  // nine entries.
  EXPECT_EQ(CALMonthRecord(stats, 9).wins, 0);
}

}  // namespace
