// The player profile's history look-up over hand-built history files
// (damaged index entries included), the pages offered, the career tables'
// cells, totals and order, and the biography lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/profile.h"
#include "shell/strings.h"

namespace {

std::string text(int32_t id) { return std::string(STRGet(0, id)).substr(0, 11); }

// A history file: the 1294-entry index, then records appended per player.
struct HistoryFile {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(PROF_INDEXSIZE);

  void entry(int32_t p, int32_t count, int32_t offset) {
    std::memcpy(bytes.data() + 8 * p, &count, 4);
    std::memcpy(bytes.data() + 8 * p + 4, &offset, 4);
  }
  // Appends 'count' zero records for player p; their offset.
  int32_t add(int32_t p, int32_t count) {
    const auto offset = static_cast<int32_t>(bytes.size());
    bytes.resize(bytes.size() + static_cast<size_t>(count) * PROF_RECORDSIZE);
    entry(p, count, offset);
    return offset;
  }
  void set(int32_t offset, int32_t record, int32_t at, int16_t v) {
    std::memcpy(bytes.data() + offset + record * PROF_RECORDSIZE + at, &v, 2);
  }
  void team(int32_t offset, int32_t record, const char* name) {
    std::memcpy(bytes.data() + offset + record * PROF_RECORDSIZE + 4, name, std::min<size_t>(16, std::strlen(name)));
  }
  PROFHistory find(int32_t p) const { return PROFFindHistory(bytes.data(), static_cast<int64_t>(bytes.size()), p); }
};

struct LookupCase {
  const char* name;
  int32_t player;
  int32_t count;   // index entry as stored
  int32_t offset;  // -2: the file's own offset
  int32_t expected;
};

class HistoryLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(HistoryLookup, EntryCheckedAgainstTheFile) {
  const LookupCase& c = GetParam();
  HistoryFile f;
  const int32_t offset = f.add(5, 3);  // three records at the end of the index
  f.add(698, 2);
  if (c.player == 5) f.entry(5, c.count, c.offset == -2 ? offset : c.offset);
  const PROFHistory h = f.find(c.player);
  EXPECT_EQ(h.count, c.expected);
  if (c.expected > 0) {
    ASSERT_NE(h.records, nullptr);
    EXPECT_GE(h.records, f.bytes.data() + PROF_INDEXSIZE);
    EXPECT_LE(h.records + h.count * PROF_RECORDSIZE, f.bytes.data() + f.bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Profile, HistoryLookup,
    testing::Values(LookupCase{"Sound", 5, 3, -2, 3}, LookupCase{"LastHistoryPlayer", 698, 0, 0, 2},
                    LookupCase{"Player699HasNone", 699, 0, 0, 0}, LookupCase{"NegativePlayer", -1, 0, 0, 0},
                    LookupCase{"CountZero", 5, 0, -2, 0}, LookupCase{"CountNegative", 5, -4, -2, 0},
                    LookupCase{"CountRunsPastTheEnd", 5, 6, -2, 0},
                    LookupCase{"CountOverflowsTheSize", 5, 0x7FFFFFFF, -2, 0},
                    LookupCase{"OffsetNegative", 5, 3, -76, 0}, LookupCase{"OffsetPastTheEnd", 5, 1, 0x7FFFFFF0, 0},
                    LookupCase{"RecordsInsideTheIndex", 5, 1, 0, 0}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST(ProfileHistory, ShortOrMissingFileHasNoHistory) {
  HistoryFile f;
  f.add(5, 1);
  EXPECT_EQ(PROFFindHistory(f.bytes.data(), PROF_INDEXSIZE - 1, 5).count, 0);
  EXPECT_EQ(PROFFindHistory(nullptr, 100000, 5).count, 0);
  // The last byte of the records is required.
  EXPECT_EQ(PROFFindHistory(f.bytes.data(), static_cast<int64_t>(f.bytes.size()) - 1, 5).count, 0);
  EXPECT_EQ(PROFFindHistory(f.bytes.data(), static_cast<int64_t>(f.bytes.size()), 5).count, 1);
}

TEST(ProfilePages, FourOnlyWithHistoryAndAYear) {
  HistoryFile f;
  const int32_t at = f.add(5, 2);
  f.set(at, 0, 2, 1997);
  const int32_t zero = f.add(6, 1);  // a first record without a year
  f.set(zero, 0, 2, 0);
  EXPECT_EQ(PROFPageCount(5, f.find(5)), 4);
  EXPECT_EQ(PROFPageCount(6, f.find(6)), 2);
  EXPECT_EQ(PROFPageCount(7, f.find(7)), 2);            // no entry
  EXPECT_EQ(PROFPageCount(699, f.find(5)), 2);          // above the history players
  f.entry(5, 2, 0x7FFFFF00);                            // a damaged index entry
  EXPECT_EQ(PROFPageCount(5, f.find(5)), 2);
}

// Three seasons of a skater: 1997 (games -1: not available), 1998, 1999.
struct SkaterCareer : testing::Test {
  HistoryFile f;
  int32_t at = 0;
  PROFCareer c;

  void SetUp() override {
    at = f.add(3, 3);
    const int16_t years[3] = {1997, 1998, 1999};
    const char* teams[3] = {"Oslo", "Bern", "Bern Oilers Club"};  // the last fills all 16 bytes
    // games, goals, assists, points, +/-, ... shots, shooting % (tenths)
    const int16_t games[3] = {-1, 80, 60};
    const int16_t goals[3] = {10, 30, 20};
    const int16_t plus[3] = {0, 5, -5};
    const int16_t shots[3] = {100, 150, 100};
    const int16_t pct[3] = {100, 200, -1};
    for (int32_t i = 0; i < 3; ++i) {
      f.set(at, i, 2, years[i]);
      f.team(at, i, teams[i]);
      f.set(at, i, 20, games[i]);
      f.set(at, i, 22, goals[i]);
      f.set(at, i, 28, plus[i]);
      f.set(at, i, 40, shots[i]);
      f.set(at, i, 42, pct[i]);
      f.set(at, i, 44, static_cast<int16_t>(i + 1));  // playoff games
      f.set(at, i, 46, static_cast<int16_t>(3 * i));  // playoff goals
    }
    c.history = f.find(3);
    c.label = 912;
    PROFSelectTables(&c);
  }
  std::string cell(int32_t column, int32_t item) {
    char out[64] = {};
    (column == 0 ? PROFSeasonDisplay : c.tables.display[column - 1])(&c, item, out);
    return out;
  }
  std::vector<int32_t> sorted(int32_t column) {
    std::vector<int32_t> rows{0, 1, 2, 3};
    const StatCompareFn cmp = column == 0 ? PROFSeasonCompare : c.tables.compare[column - 1];
    std::sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) { return cmp(&c, a, b) < 0; });
    return rows;
  }
};

TEST_F(SkaterCareer, CellsAndTotals) {
  ASSERT_EQ(c.tables.n, PROF_SKATERCOLUMNS);
  EXPECT_EQ(cell(0, 0), "97/98");
  EXPECT_EQ(cell(0, 2), "99/100");
  EXPECT_EQ(cell(0, 3), std::string(STRGet(0, 912)).substr(0, 31));
  EXPECT_EQ(cell(1, 1), "Bern");
  EXPECT_EQ(cell(1, 2), std::string("Bern Oilers Club").substr(0, 11));  // unterminated, cut to the cell
  EXPECT_EQ(cell(1, 3), " ");
  EXPECT_EQ(cell(2, 0), text(627));  // games not available
  EXPECT_EQ(cell(2, 1), "80");
  EXPECT_EQ(cell(2, 3), text(627));  // any missing figure: no total
  EXPECT_EQ(cell(3, 3), "60");       // goals summed
  EXPECT_EQ(cell(6, 0), text(831));  // even
  EXPECT_EQ(cell(6, 1), "+5");
  EXPECT_EQ(cell(6, 2), "-5");
  EXPECT_EQ(cell(6, 3), text(831));  // +5 - 5
  EXPECT_EQ(cell(12, 3), "350");
  EXPECT_EQ(cell(13, 0), "10.0");
  EXPECT_EQ(cell(13, 2), " 0.0");    // not available shows zero
  EXPECT_EQ(cell(13, 3), "17.1");    // 60 goals x 1000 / 350 shots = 171
  // Page 4 reads the playoff fields 24 bytes on.
  c.playoffs = 1;
  EXPECT_EQ(cell(2, 2), " 3");
  EXPECT_EQ(cell(2, 3), " 6");
  EXPECT_EQ(cell(3, 3), " 9");
  EXPECT_EQ(cell(13, 3), " 0.0");    // no playoff shots: no division
}

TEST_F(SkaterCareer, ShotsMissingOrZeroInTheTotals) {
  f.set(at, 1, 40, -1);
  c.history = f.find(3);
  EXPECT_EQ(cell(12, 1), text(627));
  EXPECT_EQ(cell(12, 3), text(627));
  EXPECT_EQ(cell(13, 3), text(627));
  for (int32_t i = 0; i < 3; ++i) f.set(at, i, 40, 0);
  EXPECT_EQ(cell(13, 3), " 0.0");
}

TEST_F(SkaterCareer, TotalsRowLastUnderEverySort) {
  for (int32_t playoffs : {0, 1}) {
    c.playoffs = playoffs;
    for (int32_t column = 0; column <= c.tables.n; ++column) {
      EXPECT_EQ(sorted(column).back(), 3) << "column " << column;
    }
  }
  c.playoffs = 0;
  EXPECT_EQ(sorted(0), (std::vector<int32_t>{2, 1, 0, 3}));  // latest season first
  EXPECT_EQ(sorted(1), (std::vector<int32_t>{1, 2, 0, 3}));  // "Bern" < "Bern Oilers..." < "Oslo"
  EXPECT_EQ(sorted(3), (std::vector<int32_t>{1, 2, 0, 3}));  // goals, most first
  // Equal figures: the latest season first.
  EXPECT_EQ(sorted(5), (std::vector<int32_t>{2, 1, 0, 3}));
}

TEST(GoalieCareer, AveragesWithoutMinutesOrShots) {
  HistoryFile f;
  const int32_t at = f.add(4, 3);
  // minutes, goals against, shots against
  const int16_t minutes[3] = {600, 0, 1200};
  const int16_t against[3] = {20, 5, 30};
  const int16_t shots[3] = {200, 0, 300};
  for (int32_t i = 0; i < 3; ++i) {
    f.set(at, i, 2, static_cast<int16_t>(1990 + i));
    f.set(at, i, 28, minutes[i]);
    f.set(at, i, 30, against[i]);
    f.set(at, i, 38, shots[i]);
  }
  PROFCareer c;
  c.history = f.find(4);
  c.goalie = 1;
  c.label = 912;
  PROFSelectTables(&c);
  ASSERT_EQ(c.tables.n, PROF_GOALIECOLUMNS);
  auto cell = [&](int32_t column, int32_t item) {
    char out[64] = {};
    c.tables.display[column - 1](&c, item, out);
    return std::string(out);
  };
  EXPECT_EQ(cell(8, 0), "2.00");     // 20 x 6000 / 600
  EXPECT_EQ(cell(8, 1), text(627));  // no minutes
  EXPECT_EQ(cell(8, 3), "1.83");     // 55 x 6000 / 1800 from the sums
  EXPECT_EQ(cell(9, 0), "90.0");     // (200 - 20) x 1000 / 200
  EXPECT_EQ(cell(9, 1), " 0.0");     // no shots
  EXPECT_EQ(cell(9, 3), "89.0");     // (500 - 55) x 1000 / 500
  EXPECT_EQ(cell(6, 3), "1800");
  // Order: goals-against average ascending, no minutes last; save
  // percentage descending, no shots last; the totals row after all.
  std::vector<int32_t> rows{3, 1, 0, 2};
  std::sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) { return c.tables.compare[7](&c, a, b) < 0; });
  EXPECT_EQ(rows, (std::vector<int32_t>{2, 0, 1, 3}));  // 1.50, 2.00, none
  rows = {3, 1, 0, 2};
  std::sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) { return c.tables.compare[8](&c, a, b) < 0; });
  EXPECT_EQ(rows, (std::vector<int32_t>{2, 0, 1, 3}));  // 90.0, 90.0 (latest first), none
  // Shots not available: the cell and the totals show text 627.
  f.set(at, 0, 38, -1);
  EXPECT_EQ(cell(9, 0), text(627));
  EXPECT_EQ(cell(9, 3), text(627));
  // Hostile figures never divide by zero or show a negative percentage.
  f.set(at, 2, 28, -60);
  f.set(at, 2, 38, 10);
  EXPECT_EQ(cell(8, 2), text(627));
  EXPECT_EQ(cell(9, 2), " 0.0");
}

struct BioCase {
  const char* name;
  int32_t language;
  int32_t weight;  // stored
  const char* height;
  const char* weightline;
};

class BioLines : public testing::TestWithParam<BioCase> {};

TEST_P(BioLines, UnitsAndMissingWeight) {
  const BioCase& c = GetParam();
  PROFBio bio;
  bio.height = 72 - 54;
  bio.weight = c.weight;
  bio.language = c.language;
  char lines[PROF_BIOLINES][PROF_BIOCHARS] = {};
  PROFBioLines(bio, lines);
  EXPECT_EQ(std::string(lines[0]), std::string(STRGet(0, 199)) + ":  " + c.height);
  const std::string weight = c.weightline != nullptr ? c.weightline : STRGet(0, 627);
  EXPECT_EQ(std::string(lines[1]), std::string(STRGet(0, 200)) + ":  " + weight);
}

INSTANTIATE_TEST_SUITE_P(
    Profile, BioLines,
    testing::Values(BioCase{"Imperial", 0, 90, "6'0\"", "190 lbs."}, BioCase{"Metric", 1, 90, "1.82m", "86kg"},
                    BioCase{"ImperialWeight255", 0, 255, "6'0\"", nullptr},
                    BioCase{"MetricWeight255", 2, 255, "1.82m", nullptr}),
    [](const testing::TestParamInfo<BioCase>& info) { return info.param.name; });

TEST(BioLines, MissingFiguresTradesAndHomeTown) {
  PROFBio bio;
  std::memset(bio.hometown, 'x', sizeof bio.hometown);  // no terminator
  bio.draft = static_cast<uint16_t>(127 | 511 << 7);
  bio.traded = 3;
  bio.teamleft = 7;
  bio.teamleftname = "Club 7";
  bio.goalie = 1;
  bio.hand = 1;
  char lines[PROF_BIOLINES][PROF_BIOCHARS] = {};
  bio.mode = 0;
  EXPECT_EQ(PROFBioLines(bio, lines), 8);  // no trade line outside a league
  const std::string na = STRGet(0, 627);
  EXPECT_EQ(std::string(lines[2]), std::string(STRGet(0, 202)) + ":  " + STRGet(0, 203));
  EXPECT_EQ(std::string(lines[3]), std::string(STRGet(0, 834)) + ":  " + na);
  EXPECT_EQ(std::string(lines[5]), std::string(39, 'x'));  // at most 39 characters
  EXPECT_EQ(std::string(lines[6]), std::string(STRGet(0, 626)) + ":  " + na);
  EXPECT_EQ(std::string(lines[7]), std::string(STRGet(0, 832)) + ":  " + na);
  bio.mode = 3;
  ASSERT_EQ(PROFBioLines(bio, lines), 9);
  EXPECT_EQ(std::string(lines[8]), std::string(STRGet(0, 833)) + ":  Club 7");
  bio.teamleft = 255;  // traded, but the team left is unknown
  EXPECT_EQ(PROFBioLines(bio, lines), 8);
  bio.teamleft = 7;
  bio.traded = 0;
  EXPECT_EQ(PROFBioLines(bio, lines), 8);
  bio.hometown[0] = 0;
  bio.draft = static_cast<uint16_t>(97 | 12 << 7);
  bio.traded = 1;
  PROFBioLines(bio, lines);
  EXPECT_EQ(std::string(lines[5]), na);
  EXPECT_EQ(std::string(lines[6]), std::string(STRGet(0, 626)) + ":  1997");
  EXPECT_EQ(std::string(lines[7]), std::string(STRGet(0, 832)) + ":  12");
}

TEST(ProfileName, BoundedNames) {
  char out[PROF_NAMECHARS] = {};
  char first[16], last[16];
  std::memset(first, 'a', sizeof first);
  std::memset(last, 'b', sizeof last);
  PROFFormatName(out, first, sizeof first, last, sizeof last);
  EXPECT_EQ(std::string(out), std::string(16, 'a') + " " + std::string(16, 'b'));
}

}  // namespace
