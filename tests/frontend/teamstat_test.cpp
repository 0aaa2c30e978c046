// Team statistics columns, row selection by mode and filter, and the
// standings order and clinch marks over hand-set team records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frontend/statcols.h"
#include "frontend/teamstat.h"
#include "league/season.h"

namespace {

struct Teams {
  std::vector<uint8_t> stats = std::vector<uint8_t>(static_cast<size_t>(TM_TEAMS) * TM_RECORDSIZE);
  std::vector<db::RawTeam> rawteams = std::vector<db::RawTeam>(db::kRawTeams);
  db::LeagueHeader header{};

  Teams() {
    for (int32_t t = 0; t < db::kRawTeams; ++t) std::snprintf(rawteams[t].name, 30, "Club %d", t);
  }
  void field(int32_t t, int32_t at, int16_t v) {
    std::memcpy(stats.data() + static_cast<size_t>(t) * TM_RECORDSIZE + at, &v, 2);
  }
  void byte(int32_t t, int32_t at, uint8_t v) { stats[static_cast<size_t>(t) * TM_RECORDSIZE + at] = v; }
  // Season games, wins, losses, ties, goals for and against.
  void record(int32_t t, int16_t gp, int16_t w, int16_t l, int16_t ti, int16_t gf = 0, int16_t ga = 0) {
    field(t, 0, gp), field(t, 2, w), field(t, 4, l), field(t, 6, ti), field(t, 8, gf), field(t, 10, ga);
  }
  void slots(std::initializer_list<int32_t> teams) {
    header.teams = static_cast<uint8_t>(teams.size());
    int32_t l = 0;
    for (int32_t t : teams) header.slotTeam[l++] = static_cast<uint8_t>(t);
  }
  std::unique_ptr<TMState> state(int32_t mode) {
    auto s = std::make_unique<TMState>();
    s->data.stats = stats.data();
    s->data.statcount = TM_TEAMS;
    s->data.rawteams = rawteams.data();
    s->data.header = &header;
    s->data.mode = mode;
    TMSelectTables(s.get());
    TMSelectRows(s.get());
    return s;
  }
};

std::vector<int32_t> sortedby(TMState* s, int32_t column) {
  std::vector<int16_t> rows(s->st.order, s->st.order + s->st.count);
  const StatCompareFn cmp = column == 0 ? s->st.labelcompare : s->st.tables.compare[column - 1];
  std::sort(rows.begin(), rows.end(), [&](int16_t a, int16_t b) { return cmp(s, a, b) < 0; });
  std::copy(rows.begin(), rows.end(), s->st.order);
  return {rows.begin(), rows.end()};
}
std::string cellof(TMState* s, int32_t column, int32_t t) {
  char out[64] = {};
  (column == 0 ? s->st.labeldisplay : s->st.tables.display[column - 1])(s, t, out);
  return out;
}
std::string summaryof(TMState* s, int32_t column) {
  char out[ST_SUMMARYCHARS] = {};
  if (s->st.tables.summary[column - 1] == nullptr) return "(none)";
  s->st.tables.summary[column - 1](s, out);
  return out;
}

// Four teams in slots 0..3 of a tournament (mode 5).
Teams fourteams() {
  Teams t;
  t.slots({0, 1, 2, 3});
  t.record(0, 10, 6, 3, 1, 30, 20);
  t.record(1, 10, 5, 2, 3, 25, 15);
  t.record(2, 8, 6, 2, 0, 28, 15);
  // Power play: opportunities, goals, percentage; short-handed: times,
  // penalty killing percentage; longest winning streak.
  t.field(0, 12, 20), t.field(0, 14, 5), t.field(0, 18, 250), t.field(0, 24, 10), t.field(0, 26, 800);
  t.field(2, 12, 10), t.field(2, 14, 4), t.field(2, 18, 300), t.field(2, 24, 12), t.field(2, 26, 750);
  t.byte(0, 430, 4), t.byte(1, 430, 2), t.byte(2, 430, 7);
  return t;
}

struct ColumnCase {
  const char* name;
  int32_t column;
  std::vector<int32_t> order;
  const char* summary;
};

class TeamColumns : public testing::TestWithParam<ColumnCase> {};

TEST_P(TeamColumns, OrderAndSummary) {
  Teams t = fourteams();
  auto s = t.state(5);
  ASSERT_EQ(s->st.count, 4);
  EXPECT_EQ(sortedby(s.get(), GetParam().column), GetParam().order);
  EXPECT_EQ(summaryof(s.get(), GetParam().column), GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TeamColumns,
    testing::Values(ColumnCase{"Games", 1, {0, 1, 2, 3}, "7"},
                    // Equal points: more wins first.
                    ColumnCase{"Points", 5, {0, 1, 2, 3}, "10"},
                    // Equal percentages by the lower id; no games last.
                    ColumnCase{"PointsPercent", 6, {2, 0, 1, 3}, "(none)"},
                    ColumnCase{"GoalsAgainstAscending", 8, {3, 1, 2, 0}, "13"},
                    // Tenths, truncated: 90 / 4.
                    ColumnCase{"PowerPlayGoals", 9, {0, 2, 1, 3}, "2.2"},
                    // Only the teams with opportunities count.
                    ColumnCase{"PowerPlayPercent", 11, {2, 0, 1, 3}, "27.5"},
                    ColumnCase{"PenaltyKilling", 15, {0, 2, 1, 3}, "38.8"},
                    // Tenths average: (2 + 130) / 4.
                    ColumnCase{"WinningStreak", 17, {2, 0, 1, 3}, "3.3"}),
    [](const testing::TestParamInfo<ColumnCase>& info) { return info.param.name; });

TEST(TeamStatCells, FormatsAndZeroGames) {
  Teams t = fourteams();
  auto s = t.state(5);
  sortedby(s.get(), 0);
  EXPECT_EQ(cellof(s.get(), 0, 2), " 3  Club 2");
  EXPECT_EQ(cellof(s.get(), 6, 0), "65.0");
  EXPECT_EQ(cellof(s.get(), 6, 2), "75.0");
  EXPECT_EQ(cellof(s.get(), 6, 3), " 0.0");
  EXPECT_EQ(cellof(s.get(), 11, 1), " 0.0");
  EXPECT_EQ(cellof(s.get(), 11, 2), "30.0");
  EXPECT_EQ(cellof(s.get(), 7, 0), " 30");
  // The playoff view reads the second block; streaks the whole record.
  t.field(0, 28 + 8, 9);
  s->season = 0;
  EXPECT_EQ(cellof(s.get(), 7, 0), "  9");
  EXPECT_EQ(cellof(s.get(), 17, 0), " 4");
}

TEST(TeamStatCells, NoRowsAndShortChunk) {
  Teams t = fourteams();
  auto s = t.state(6);
  s->season = 0;  // playoffs of a group league that have not started
  TMSelectRows(s.get());
  EXPECT_EQ(s->st.count, 0);
  s->season = 1;
  s->data.statcount = 1;  // a short chunk reads zeros past its end
  EXPECT_EQ(TMField(s.get(), 2, 0), 0);
  EXPECT_EQ(TMField(s.get(), 0, 0), 10);
  EXPECT_EQ(TMRecordByte(s.get(), 5, 430), 0);
}

struct RowCase {
  const char* name;
  int32_t mode, season, filter, choice;
  bool playoffs;
  std::set<int32_t> rows;
};

class TeamRows : public testing::TestWithParam<RowCase> {};

TEST_P(TeamRows, RowsOfModeViewAndFilter) {
  const RowCase& c = GetParam();
  Teams t;
  // 16 slots: teams 10..25; the bracket holds the slots in order.
  t.header.teams = 16;
  for (int32_t l = 0; l < 16; ++l) t.header.slotTeam[l] = static_cast<uint8_t>(l + 10);
  for (int32_t p = 0; p < 16; ++p) t.header.bracket[p] = static_cast<uint8_t>(p);
  if (c.playoffs) t.header.flags = db::kLeagueFlagPlayoffs;
  auto s = t.state(c.mode);
  s->season = c.season;
  s->filter = c.filter;
  s->conference = s->division = s->group = c.choice;
  TMSelectRows(s.get());
  EXPECT_EQ(std::set<int32_t>(s->st.order, s->st.order + s->st.count), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TeamRows,
    testing::Values(
        RowCase{"ExhibitionAll", 0, 1, 0, 0, false, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                     13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        RowCase{"FirstDivision", 0, 1, 2, 0, false, {0, 3, 6, 9, 11, 21, 24}},
        RowCase{"FirstConference", 0, 1, 1, 0, false, {0, 3, 5, 6, 7, 8, 9, 11, 18, 20, 21, 23, 24}},
        // Mode 4 takes the conference from the slot's parity.
        RowCase{"PlayoffsBySlotParity", 4, 1, 1, 1, true, {11, 13, 15, 17, 19, 21, 23, 25}},
        RowCase{"GroupOfSlots", 5, 1, 1, 1, false, {11, 13, 15, 17}},
        RowCase{"GroupLeaguePlayoffsNotStarted", 6, 0, 0, 0, false, {}},
        RowCase{"GroupLeaguePlayoffs", 6, 0, 0, 0, true, {10, 11, 12, 13, 14, 15, 16, 17}}),
    [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

TEST(Standings, EqualPointsFewerGamesFirst) {
  Teams t;
  t.slots({0, 1, 2, 3});
  t.header.games = 20;  // ten games a team
  t.record(0, 8, 5, 3, 0);
  t.record(1, 10, 4, 4, 2);
  t.record(2, 9, 5, 4, 0);
  t.record(3, 10, 3, 6, 1);
  auto s = t.state(3);
  EXPECT_LT(TMCompareStandings(s.get(), 0, 2), 0);  // 10 points in 8 games before 10 in 9
  EXPECT_LT(TMCompareStandings(s.get(), 2, 1), 0);  // equal points and fewer games
  EXPECT_GT(TMCompareStandings(s.get(), 3, 1), 0);
  TMBuildStandings(s.get());
  EXPECT_EQ(std::vector<int32_t>(s->conf[0], s->conf[0] + s->confcount[0]), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(std::vector<int32_t>(s->conf[1], s->conf[1] + s->confcount[1]), (std::vector<int32_t>{1, 3}));
  // Team 3 cannot reach team 0 in their division; team 1 cannot pass
  // team 2 (equal maximum points, fewer maximum wins).
  EXPECT_EQ(s->marks[0], 'y');
  EXPECT_EQ(s->marks[2], 'y');
  EXPECT_EQ(s->marks[1], 'x');
  EXPECT_EQ(s->marks[3], 'x');
  EXPECT_EQ(s->marks[4], 0);  // in no league slot
}

TEST(Standings, SpotsClinchedReachableAndOut) {
  Teams t;
  t.slots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  t.header.games = 50;  // ten games a team
  t.record(0, 10, 9, 1, 0);
  t.record(2, 10, 8, 2, 0);
  t.record(4, 10, 7, 3, 0);
  t.record(6, 10, 2, 8, 0);
  t.record(8, 9, 0, 9, 0);  // at most one more win: 2 points, below the fourth's 4
  auto s = t.state(6);
  TMBuildStandings(s.get());
  EXPECT_EQ(std::vector<int32_t>(s->conf[0], s->conf[0] + 5), (std::vector<int32_t>{0, 2, 4, 6, 8}));
  const std::string marks{char(s->marks[0]), char(s->marks[2]), char(s->marks[4]), char(s->marks[6]),
                          char(s->marks[8])};
  EXPECT_EQ(marks, "xxxxz");
  // With one more win possible for team 8 the fourth spot is within reach.
  t.record(8, 9, 1, 8, 0);
  TMBuildStandings(s.get());
  EXPECT_EQ(s->marks[8], ' ');
  EXPECT_EQ(s->marks[6], ' ');  // team 8 can now tie it on points and wins
}

TEST(Standings, EndOfSeasonTieBreaks) {
  Teams t;
  t.slots({1, 2});  // both in division 0x40
  t.header.games = 10;  // ten games a team: the season is over
  t.header.flags = db::kLeagueFlagPlayoffs;
  t.record(1, 10, 6, 4, 0, 30, 28);
  t.record(2, 10, 6, 4, 0, 33, 28);
  auto s = t.state(3);
  TMBuildStandings(s.get());
  EXPECT_EQ(s->marks[2], 'y');  // the larger goal difference
  EXPECT_NE(s->marks[1], 'y');
  // Equal goal differences: the lower id.
  t.record(2, 10, 6, 4, 0, 30, 28);
  TMBuildStandings(s.get());
  EXPECT_EQ(s->marks[1], 'y');
  EXPECT_NE(s->marks[2], 'y');
  // Before the playoffs the same tie leaves both open.
  t.header.flags = 0;
  TMBuildStandings(s.get());
  EXPECT_NE(s->marks[1], 'y');
  EXPECT_NE(s->marks[2], 'y');
}


// Standings order over one conference (league slots 0, 2, 4 hold teams 0,
// 2, 4): each case sets the three teams' season records.
struct StandingsCase {
  const char* name;
  int16_t rec[3][6];  // games, wins, losses, ties, goals for, against
  std::vector<int32_t> order;
};

class StandingsOrder : public testing::TestWithParam<StandingsCase> {};

TEST_P(StandingsOrder, ConferenceArrayInStandingsOrder) {
  const StandingsCase& c = GetParam();
  Teams t;
  t.slots({0, 1, 2, 3, 4, 5});
  t.header.games = 60;  // twenty games a team
  for (int32_t i = 0; i < 3; ++i) {
    const int16_t* r = c.rec[i];
    t.record(2 * i, r[0], r[1], r[2], r[3], r[4], r[5]);
  }
  auto s = t.state(6);
  TMBuildStandings(s.get());
  ASSERT_EQ(s->confcount[0], 3);
  EXPECT_EQ(std::vector<int32_t>(s->conf[0], s->conf[0] + 3), c.order);
  // The standings table's row labels sort the same way.
  for (int32_t i = 0; i + 1 < 3; ++i) EXPECT_LT(TMCompareStandings(s.get(), c.order[i], c.order[i + 1]), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Standings, StandingsOrder,
    testing::Values(
        StandingsCase{"MorePointsFirst", {{4, 2, 2, 0, 0, 0}, {4, 4, 0, 0, 0, 0}, {4, 3, 1, 0, 0, 0}}, {2, 4, 0}},
        StandingsCase{"EqualPointsFewerGamesFirst",
                      {{10, 4, 4, 2, 0, 0}, {8, 5, 3, 0, 0, 0}, {9, 5, 4, 0, 0, 0}},
                      {2, 4, 0}},
        StandingsCase{"EqualPointsAndGamesMoreWins",
                      {{10, 4, 4, 2, 0, 0}, {10, 5, 5, 0, 0, 0}, {10, 3, 3, 4, 0, 0}},
                      {2, 0, 4}},
        StandingsCase{"ThenGoalDifference",
                      {{10, 5, 5, 0, 30, 30}, {10, 5, 5, 0, 35, 30}, {10, 5, 5, 0, 20, 30}},
                      {2, 0, 4}},
        StandingsCase{"AllEqualLowerIdFirst",
                      {{10, 5, 5, 0, 30, 30}, {10, 5, 5, 0, 30, 30}, {10, 5, 5, 0, 30, 30}},
                      {0, 2, 4}},
        StandingsCase{"NoGamesYet", {{0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 3}, {0, 0, 0, 0, 0, 0}}, {0, 4, 2}}),
    [](const testing::TestParamInfo<StandingsCase>& info) { return info.param.name; });

TEST(Standings, ClinchedDivisionRanksAboveItsConference) {
  // Team 1, a team of its conference (same) and one of the other (other).
  const int32_t conf = TeamDivisionTable[1] & 0x0C;
  int32_t same = -1, other = -1;
  for (int32_t t = 2; t < 26; ++t) {
    if ((TeamDivisionTable[t] & 0x0C) == conf && same < 0) same = t;
    if ((TeamDivisionTable[t] & 0x0C) != conf && other < 0) other = t;
  }
  ASSERT_GE(same, 0);
  ASSERT_GE(other, 0);
  Teams t;
  t.slots({1, same, other});
  t.record(1, 10, 4, 6, 0);
  t.record(same, 10, 6, 4, 0);
  t.record(other, 10, 6, 4, 0);
  auto s = t.state(3);
  EXPECT_GT(TMCompareStandings(s.get(), 1, same), 0);
  // A 'y' counts 200 points against a team of its own conference that has
  // another mark, never against the other conference.
  s->marks[1] = 'y';
  s->marks[same] = 'x';
  s->marks[other] = 'x';
  EXPECT_LT(TMCompareStandings(s.get(), 1, same), 0);
  EXPECT_GT(TMCompareStandings(s.get(), 1, other), 0);
  s->marks[same] = 'y';  // both clinched: points decide again
  EXPECT_GT(TMCompareStandings(s.get(), 1, same), 0);
  s->data.mode = 6;  // only a season league knows division titles
  s->marks[same] = 'x';
  EXPECT_GT(TMCompareStandings(s.get(), 1, same), 0);
}

TEST(Standings, TableCellsAndLabels) {
  Teams t;
  t.slots({5, 6});  // team 5 in an even slot, team 6 in an odd one
  t.record(5, 10, 7, 2, 1, 40, 20);
  for (int32_t k = 0; k < 3; ++k) {
    t.byte(5, 224 + k, static_cast<uint8_t>(7 - 3 * k));        // last ten 7-4-1
    t.byte(5, 478 + k, 1), t.byte(5, 482 + k, 2);               // odd side
    t.byte(5, 486 + k, static_cast<uint8_t>(3 + k));            // even side 3-4-5
    t.byte(5, 490 + k, 10);                                     // and 10-10-10
    t.byte(6, 478 + k, static_cast<uint8_t>(k)), t.byte(6, 482 + k, 4);
  }
  for (int32_t mode : {3, 6}) {
    auto s = t.state(mode);
    TMBuildStandings(s.get());
    TMSelectStandingsTables(s.get());
    ASSERT_EQ(s->st.tables.n, mode == 3 ? 9 : 8);
    EXPECT_EQ(s->st.tables.compare, nullptr);
    std::vector<int16_t> rows(s->st.order, s->st.order + s->st.count);
    ASSERT_EQ(rows, (std::vector<int16_t>{5, 6}));
    EXPECT_EQ(cellof(s.get(), 5, 5), "15");   // points
    EXPECT_EQ(cellof(s.get(), 6, 5), " 40");  // goals for
    EXPECT_EQ(cellof(s.get(), 7, 5), " 20");  // goals against
    EXPECT_EQ(cellof(s.get(), 8, 5), "7-4-1");
    EXPECT_EQ(cellof(s.get(), 9, 5), "13-14-15");
    EXPECT_EQ(cellof(s.get(), 9, 6), "4-5-6");
    const std::string label = cellof(s.get(), 0, 5);
    EXPECT_EQ(label, std::string(1, static_cast<char>(s->marks[5])) + "   1 Club 5");
  }
  // A team in no slot shows a blank mark.
  auto s = t.state(3);
  TMSelectStandingsTables(s.get());
  EXPECT_EQ(cellof(s.get(), 0, 9).substr(0, 3), "   ");
}

}  // namespace
