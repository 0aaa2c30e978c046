// The player statistics screen's lists, filters and column tables over the
// fixture league of stats_fixture.h (no screen: the functions work on the
// screen's records alone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frontend/plystat.h"
#include "frontend/statcols.h"
#include "shell/strings.h"
#include "stats_fixture.h"

namespace {

using statstest::League;

// The listed players ordered by a column the way the widget orders them.
std::vector<int32_t> sortedby(PSState* s, int32_t column) {
  std::vector<int16_t> rows(s->st.order, s->st.order + s->st.count);
  const StatCompareFn cmp = column == 0 ? s->st.labelcompare : s->st.tables.compare[column - 1];
  std::sort(rows.begin(), rows.end(), [&](int16_t a, int16_t b) { return cmp(s, a, b) < 0; });
  std::copy(rows.begin(), rows.end(), s->st.order);
  return {rows.begin(), rows.end()};
}

std::string cellof(PSState* s, int32_t column, int32_t p) {
  char out[64] = {};
  if (column == 0) {
    s->st.labeldisplay(s, p, out);
  } else {
    s->st.tables.display[column - 1](s, p, out);
  }
  return out;
}

std::string summaryof(PSState* s, int32_t column) {
  char out[ST_SUMMARYCHARS] = {};
  const StatSummaryFn fn = s->st.tables.summary[column - 1];
  if (fn == nullptr) return "(none)";
  fn(s, out);
  return out;
}

// A text as a cell shows it (cut to 11 characters).
std::string celltext(int32_t id) { return std::string(STRGet(0, id)).substr(0, 11); }

std::set<int32_t> listed(const PSState* s) { return {s->st.order, s->st.order + s->st.count}; }

TEST(StatAverages, RoundingsAndZeroCounts) {
  struct Case {
    int64_t sum;
    int32_t count;
    int32_t whole, tenths, truncated;
  } const cases[] = {
      {12, 4, 3, 30, 30}, {13, 4, 3, 33, 32}, {14, 4, 4, 35, 35}, {3, 4, 1, 8, 7},
      {0, 0, 0, 0, 0},    {5, 0, 0, 0, 0},    {1, 3, 0, 3, 3},    {2, 3, 1, 7, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sum << " over " << c.count);
    EXPECT_EQ(STWholeAverage(c.sum, c.count), c.whole);
    EXPECT_EQ(STTenthsAverage(c.sum, c.count), c.tenths);
    EXPECT_EQ(STTenthsTruncated(c.sum, c.count), c.truncated);
  }
  char out[ST_SUMMARYCHARS];
  STFormatTenths(out, 375);
  EXPECT_STREQ(out, "37.5");
}

struct SortCase {
  const char* name;
  int32_t column;
  std::vector<int32_t> order;
  const char* summary;
};

class SkaterColumns : public testing::TestWithParam<SortCase> {};

// All skaters of the exhibition (teams 0..25 and pool 48): 10, 11, 12, 30.
TEST_P(SkaterColumns, OrderAndSummary) {
  League league;
  auto s = league.state();
  s->st.sortcolumn = GetParam().column;
  EXPECT_EQ(sortedby(s.get(), GetParam().column), GetParam().order);
  if (GetParam().column > 0) {
    EXPECT_EQ(summaryof(s.get(), GetParam().column), GetParam().summary);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkaterColumns,
    testing::Values(SortCase{"Names", 0, {12, 11, 10, 30}, ""},
                    // Team ascending (pool 48 last), ties by name.
                    SortCase{"Team", 1, {11, 10, 12, 30}, "(none)"},
                    SortCase{"Uniform", 2, {30, 11, 10, 12}, "(none)"},
                    // Ranks: centre 1, defence 2, left wing 4, right wing 5.
                    SortCase{"Position", 3, {10, 11, 12, 30}, "(none)"},
                    SortCase{"GamesTieByName", 4, {11, 10, 12, 30}, "7"},
                    SortCase{"GoalsTieByName", 5, {12, 10, 11, 30}, "3"},
                    // Points tie (8) broken by goals before names.
                    SortCase{"PointsThenGoals", 7, {10, 11, 12, 30}, "5"},
                    SortCase{"PlusMinus", 9, {11, 10, 30, 12}, "+0"},
                    SortCase{"TenthsSummary", 10, {11, 10, 12, 30}, "0.8"},
                    // No shots: no value, last (by name among themselves).
                    SortCase{"ShootingPercent", 15, {12, 10, 11, 30}, "37.5"},
                    SortCase{"Height", 16, {11, 10, 30, 12}, "6'0\""},
                    SortCase{"Weight", 17, {11, 10, 30, 12}, "193 lbs"},
                    SortCase{"HandClearFirst", 18, {12, 11, 30, 10}, "(none)"}),
    [](const testing::TestParamInfo<SortCase>& info) { return info.param.name; });

TEST(PlayerStatsCells, SkaterCellsAndRowLabels) {
  League league;
  auto s = league.state();
  sortedby(s.get(), 0);
  EXPECT_EQ(cellof(s.get(), 0, 12), "   1   A. Aho");
  EXPECT_EQ(cellof(s.get(), 0, 30), "   4   E. Dahl");
  EXPECT_EQ(cellof(s.get(), 1, 10), "T00");
  EXPECT_EQ(cellof(s.get(), 2, 12), "17");
  EXPECT_EQ(cellof(s.get(), 3, 11), celltext(265));
  EXPECT_EQ(cellof(s.get(), 5, 10), "  5");
  EXPECT_EQ(cellof(s.get(), 9, 11), " +3");
  EXPECT_EQ(cellof(s.get(), 9, 12), " -2");
  EXPECT_EQ(cellof(s.get(), 9, 10), celltext(831));  // zero shows its text
  EXPECT_EQ(cellof(s.get(), 15, 10), "25.0");
  EXPECT_EQ(cellof(s.get(), 15, 11), " 0.0");         // no shots
  EXPECT_EQ(cellof(s.get(), 16, 11), "6'3\"");
  EXPECT_EQ(cellof(s.get(), 17, 12), "175 lbs");
  EXPECT_EQ(cellof(s.get(), 18, 10), celltext(203));
  EXPECT_EQ(cellof(s.get(), 18, 11), celltext(204));
  // A player on no roster: no team text, number 0, before every team.
  s->filtered[s->st.count++] = 40;
  EXPECT_EQ(cellof(s.get(), 1, 40), "   ");
  EXPECT_EQ(cellof(s.get(), 2, 40), " 0");
  EXPECT_EQ(sortedby(s.get(), 1).front(), 40);
}

TEST(PlayerStatsCells, GoalieView) {
  League league;
  auto s = league.state();
  PSSetPosition(s.get(), 3);
  ASSERT_EQ(s->goalies, 1);
  ASSERT_EQ(s->st.tables.n, PS_GOALIECOLUMNS);
  EXPECT_EQ(listed(s.get()), (std::set<int32_t>{20, 21, 22}));
  // Goals-against average ascending; a goalie without games shows 0.00
  // and sorts after every goalie with games; the tie goes by name.
  EXPECT_EQ(sortedby(s.get(), 5), (std::vector<int32_t>{22, 20, 21}));
  EXPECT_EQ(cellof(s.get(), 5, 20), "2.50");
  EXPECT_EQ(cellof(s.get(), 5, 21), "0.00");
  EXPECT_EQ(summaryof(s.get(), 5), "2.50");
  // Save percentage descending, none without shots.
  EXPECT_EQ(sortedby(s.get(), 10), (std::vector<int32_t>{20, 22, 21}));
  EXPECT_EQ(cellof(s.get(), 10, 20), "90.5");
  EXPECT_EQ(cellof(s.get(), 10, 21), " 0.0");
  EXPECT_EQ(summaryof(s.get(), 10), "89.3");  // (1 + 905 + 880) / 2 = 893
  // Shots against: sum / count truncated over all three: 150 / 3.
  EXPECT_EQ(summaryof(s.get(), 11), "50");
}

TEST(PlayerStatsCells, ZeroDenominatorsGiveZeroSummaries) {
  League league;
  for (int32_t p : {20, 22}) {
    league.season(p, 0, 0);
    league.season(p, 16, 0);
  }
  auto s = league.state();
  PSSetPosition(s.get(), 3);
  EXPECT_EQ(summaryof(s.get(), 5), "0.00");
  EXPECT_EQ(summaryof(s.get(), 10), " 0.0");
  // The skaters' percentage with nobody shooting.
  auto k = league.state();
  k->position = 1;  // defence only: player 11 has no shots
  PSFilter(k.get());
  EXPECT_EQ(summaryof(k.get(), 15), " 0.0");
}

TEST(PlayerStatsCells, MetricUnits) {
  struct Case {
    int32_t inches, pounds;
    const char* height;
    const char* weight;
  } const cases[] = {{72, 200, "1.82m", "90kg"}, {80, 255, "2.03m", "115kg"}, {54, 100, "1.37m", "45kg"}};
  for (const Case& c : cases) {
    char h[16], w[16];
    PSFormatHeight(h, sizeof h, c.inches, 1);
    PSFormatWeight(w, sizeof w, c.pounds, 2);
    EXPECT_STREQ(h, c.height);
    EXPECT_STREQ(w, c.weight);
  }
  League league;
  auto s = league.state(0, 1);
  // Average of 190, 215, 175 and 190 pounds = 193 (whole), / 2.2 = 87.
  EXPECT_EQ(summaryof(s.get(), 17), "87kg");
}

TEST(PlayerStatsCells, HostileCountersStayInTheirCells) {
  League league;
  for (int32_t at = 0; at < PS_STATRECSIZE; at += 2) {
    league.stat(10, at, -32768);
    league.stat(11, at, 32767);
  }
  // Roster words naming players beyond the last number are skipped.
  league.roster(0, 5, 8000, 1, 99);
  auto s = league.state();
  EXPECT_EQ(listed(s.get()), (std::set<int32_t>{10, 11, 12, 30}));
  for (int32_t view : {0, 3}) {
    PSSetPosition(s.get(), view);
    s->filtered[0] = 10, s->filtered[1] = 11, s->st.count = 2;
    for (int32_t c = 0; c <= s->st.tables.n; ++c) {
      for (int32_t p : {10, 11}) {
        EXPECT_LT(cellof(s.get(), c, p).size(), c == 0 ? 32u : 12u);
      }
      if (c > 0 && s->st.tables.summary[c - 1] != nullptr) {
        EXPECT_LT(summaryof(s.get(), c).size(), 10u);
      }
    }
  }
  // Negative shot counts are no denominator.
  PSSetPosition(s.get(), 0);
  s->filtered[0] = 10, s->st.count = 1;
  EXPECT_EQ(cellof(s.get(), 15, 10), " 0.0");
  // A short statistics chunk reads zeros beyond its end.
  s->data.statcount = 11;
  EXPECT_EQ(PSField(s.get(), 12, 2), 0);
  EXPECT_EQ(PSField(s.get(), 10, 2), -32768);
}

struct FilterCase {
  const char* name;
  int32_t mode;
  int32_t season;
  int32_t teamchoice;
  int32_t position;
  int32_t rookie;
  std::set<int32_t> players;
};

class PlayerFilters : public testing::TestWithParam<FilterCase> {};

TEST_P(PlayerFilters, ListedPlayers) {
  const FilterCase& c = GetParam();
  League league;
  // League slots: the 26 teams in order; the playoff bracket holds slots
  // 2..17 (teams 0 and 1 out).
  league.header.teams = 26;
  for (int32_t l = 0; l < 26; ++l) league.header.slotTeam[l] = static_cast<uint8_t>(l);
  for (int32_t l = 0; l < 16; ++l) league.header.bracket[l] = static_cast<uint8_t>(l + 2);
  auto s = league.state(c.mode);
  s->season = c.season;
  PSBuildTeamList(s.get());
  s->teamchoice = c.teamchoice;
  s->rookie = c.rookie;
  PSSetPosition(s.get(), c.position);
  PSBuildCandidates(s.get());
  EXPECT_EQ(listed(s.get()), c.players);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayerFilters,
    testing::Values(FilterCase{"AllSkaters", 0, 1, 0, 0, 0, {10, 11, 12, 30}},
                    FilterCase{"Defence", 0, 1, 0, 1, 0, {11}},
                    FilterCase{"Forwards", 0, 1, 0, 2, 0, {10, 12, 30}},
                    FilterCase{"Goalies", 0, 1, 0, 3, 0, {20, 21, 22}},
                    // The free agent's rookie bit is read from its pool entry.
                    FilterCase{"Rookies", 0, 1, 0, 0, 1, {10, 30}},
                    FilterCase{"TeamOne", 0, 1, 2, 0, 0, {12}},
                    FilterCase{"TeamZeroGoalies", 0, 1, 1, 3, 0, {21}},
                    // A season league lists pool 48, its playoffs no pool and
                    // only the bracket's teams.
                    FilterCase{"SeasonLeague", 3, 1, 0, 0, 0, {10, 11, 12, 30}},
                    FilterCase{"SeasonPlayoffs", 3, 0, 0, 0, 0, {}},
                    // Mode 5 uses pool 49 and the first eight slots.
                    FilterCase{"TournamentPool", 5, 1, 0, 0, 0, {10, 11, 12, 31}},
                    // Mode 6 uses both pools in the season.
                    FilterCase{"GroupLeague", 6, 1, 0, 0, 0, {10, 11, 12, 30, 31}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

TEST(PlayerStatsLists, TeamListsByModeAndView) {
  League league;
  league.header.teams = 4;
  const uint8_t slots[4] = {7, 3, 5, 1};
  for (int32_t l = 0; l < 4; ++l) league.header.slotTeam[l] = slots[l];
  league.header.bracket[0] = 2;  // the playoffs: slots 2, 0 -> teams 5, 7
  league.header.bracket[1] = 0;
  for (int32_t l = 2; l < 8; ++l) league.header.bracket[l] = 200;  // outside the slot table
  auto s = league.state(6);
  EXPECT_EQ(s->teamcount, 4);
  EXPECT_EQ(std::vector<int32_t>(s->teamlist, s->teamlist + 5), (std::vector<int32_t>{100, 1, 3, 5, 7}));
  s->season = 0;
  PSBuildTeamList(s.get());
  EXPECT_EQ(std::vector<int32_t>(s->teamlist, s->teamlist + 3), (std::vector<int32_t>{100, 5, 7}));
  EXPECT_EQ(s->teamcount, 2);
  auto e = league.state(0);
  EXPECT_EQ(e->teamcount, 26);
  EXPECT_EQ(e->teamlist[26], 25);
}

TEST(PlayerStatsLists, SeasonSwitchFindsTheTeamOrFallsBack) {
  League league;
  league.header.teams = 26;
  for (int32_t l = 0; l < 26; ++l) league.header.slotTeam[l] = static_cast<uint8_t>(l);
  for (int32_t l = 0; l < 16; ++l) league.header.bracket[l] = static_cast<uint8_t>(l + 2);
  auto s = league.state(3);
  s->teamchoice = 6;  // team 5
  PSSwitchSeason(s.get(), 0);
  EXPECT_EQ(s->teamlist[s->teamchoice], 5);
  EXPECT_EQ(s->teamchoice, 4);  // teams 2, 3, 4, 5
  PSSwitchSeason(s.get(), 1);
  EXPECT_EQ(s->teamchoice, 6);
  s->teamchoice = 2;  // team 1: not in the playoffs
  PSSwitchSeason(s.get(), 0);
  EXPECT_EQ(s->teamchoice, 0);
}

TEST(PlayerStatsLists, EachViewKeepsItsSortColumn) {
  League league;
  auto s = league.state();
  s->st.sortcolumn = 5;
  PSSetPosition(s.get(), 3);
  EXPECT_EQ(s->st.sortcolumn, 0);
  s->st.sortcolumn = 9;
  PSSetPosition(s.get(), 1);  // defence: still the skater view
  EXPECT_EQ(s->st.sortcolumn, 5);
  PSSetPosition(s.get(), 2);
  EXPECT_EQ(s->st.sortcolumn, 5);
  PSSetPosition(s.get(), 3);
  EXPECT_EQ(s->st.sortcolumn, 9);
}

TEST(PlayerStatsLists, PlayoffBlocks) {
  League league;
  league.stat(10, 28 + 2, 7);  // skater playoff goals
  league.stat(20, 36 + 4, 199);  // goalie playoff average
  auto s = league.state();
  s->season = 0;
  EXPECT_EQ(PSField(s.get(), 10, 2), 7);
  PSSetPosition(s.get(), 3);
  EXPECT_EQ(PSField(s.get(), 20, 4), 199);
}

}  // namespace
