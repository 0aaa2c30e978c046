// The user statistics columns over hand-set profile records: plain and
// ratio columns, the goals-against column with no minutes, the views,
// hostile counters and the release of controller slots on deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/statcols.h"
#include "frontend/userstat.h"
#include "shell/strings.h"

namespace {

struct Profiles {
  std::vector<UserLogRecord> records;
  std::vector<int16_t> order;
  USState s;

  explicit Profiles(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      UserLogRecord r{};
      std::snprintf(r.name, sizeof r.name, "%s", name);
      r.number = static_cast<uint32_t>(records.size() + 1);
      records.push_back(r);
    }
    for (size_t i = 0; i < records.size(); ++i) order.push_back(static_cast<int16_t>(i));
    s.records = records.data();
    s.order = order.data();
    s.count = static_cast<int32_t>(records.size());
    USSelectTables(&s);
  }
  void set(int32_t item, int32_t offset, int32_t v) {
    std::memcpy(reinterpret_cast<uint8_t*>(&records[static_cast<size_t>(item)]) + offset, &v, 4);
  }
  std::vector<int32_t> sortedby(int32_t column) {
    const StatCompareFn cmp = column == 0 ? s.st.labelcompare : s.st.tables.compare[column - 1];
    std::sort(order.begin(), order.end(), [&](int16_t a, int16_t b) { return cmp(&s, a, b) < 0; });
    return {order.begin(), order.end()};
  }
  std::string cell(int32_t column, int32_t item) {
    char out[64] = {};
    (column == 0 ? s.st.labeldisplay : s.st.tables.display[column - 1])(&s, item, out);
    return out;
  }
  std::string summary(int32_t column) {
    char out[ST_SUMMARYCHARS] = {};
    s.st.tables.summary[column - 1](&s, out);
    return out;
  }
};

// Three goalies' records: saves +152, shots against +160, minutes +164.
Profiles goalies() {
  Profiles p{"Mira", "Jon", "Kai"};
  p.set(0, 152, 90), p.set(0, 160, 100), p.set(0, 164, 60);
  p.set(1, 152, 45), p.set(1, 160, 50), p.set(1, 164, 120);
  // Kai has played no minutes.
  return p;
}

TEST(UserStats, SavePercentageAndGoalsAgainst) {
  Profiles p = goalies();
  ASSERT_EQ(p.s.st.tables.n, US_VIEWA_COLUMNS);
  // Column 29: saves / shots, descending, no shots last.
  EXPECT_EQ(p.sortedby(29), (std::vector<int32_t>{1, 0, 2}));  // equal 90.0: by name
  EXPECT_EQ(p.cell(29, 0), "90.0");
  EXPECT_EQ(p.cell(29, 2), " 0.0");
  EXPECT_EQ(p.summary(29), "90.0");  // (75 + 135000) / 150
  // Column 31: (shots - saves) x 6000 / minutes, ascending; no minutes
  // shows 0.00 and sorts first.
  EXPECT_EQ(p.sortedby(31), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(p.cell(31, 0), "10.00");
  EXPECT_EQ(p.cell(31, 1), "2.50");
  EXPECT_EQ(p.cell(31, 2), "0.00");
  EXPECT_EQ(p.summary(31), "5.00");  // (90 + 15 x 6000) / 180 = 500
  // Column 30: saves x 600 / minutes.
  EXPECT_EQ(p.cell(30, 0), "90.0");
  EXPECT_EQ(p.summary(30), "45.0");  // (90 + 135 x 600) / 180 = 450
}

TEST(UserStats, PlainColumnsAndTiesByName) {
  Profiles p{"Mira", "Jon", "Kai"};
  p.set(0, 32, 5), p.set(1, 32, 5), p.set(2, 32, 2);
  p.set(0, 36, 1), p.set(1, 36, 4);
  EXPECT_EQ(p.sortedby(0), (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(p.cell(0, 2), " 2   Kai");
  EXPECT_EQ(p.sortedby(1), (std::vector<int32_t>{1, 0, 2}));  // tie by name
  EXPECT_EQ(p.summary(1), "4");                                // (12 + 1) / 3
  EXPECT_EQ(p.sortedby(3), (std::vector<int32_t>{1, 0, 2}));   // goals + assists
  EXPECT_EQ(p.summary(3), "6");                                // (17 + 1) / 3
  // Column 5: goals / shots with no shots anywhere: the zero form.
  EXPECT_EQ(p.summary(5), " 0.0");
}

TEST(UserStats, ViewBAndPlusMinus) {
  Profiles p{"Mira", "Jon"};
  p.s.st.sortcolumn = 7;
  USFlipView(&p.s);
  EXPECT_EQ(p.s.viewa, 0);
  EXPECT_EQ(p.s.st.sortcolumn, 0);  // a new view starts sorted by name
  ASSERT_EQ(p.s.st.tables.n, US_VIEWB_COLUMNS);
  p.set(0, 84, 3), p.set(1, 84, -3);
  EXPECT_EQ(p.cell(8, 0), "+3");
  EXPECT_EQ(p.cell(8, 1), "-3");
  // The average (0 + 1) / 2 = 0 shows the even text.
  EXPECT_EQ(p.summary(8), std::string(STRGet(0, 831)).substr(0, ST_SUMMARYCHARS - 1));
  p.set(1, 84, 0);
  const std::string zero = p.cell(8, 1);
  EXPECT_NE(zero, "+0");
  USFlipView(&p.s);
  EXPECT_EQ(p.s.st.tables.n, US_VIEWA_COLUMNS);
}

TEST(UserStats, HostileCountersStayBounded) {
  Profiles p{"Mira", "Jon"};
  for (int32_t at = 28; at <= 192; at += 4) {
    p.set(0, at, INT32_MAX);
    p.set(1, at, INT32_MIN);
  }
  for (int32_t view = 0; view < 2; ++view) {
    for (int32_t c = 1; c <= p.s.st.tables.n; ++c) {
      SCOPED_TRACE(testing::Message() << "view " << view << " column " << c);
      for (int32_t item : {0, 1}) EXPECT_LT(p.cell(c, item).size(), 12u);
      EXPECT_LT(p.summary(c).size(), 10u);
      p.sortedby(c);
    }
    USFlipView(&p.s);
  }
  EXPECT_EQ(USCounter(&p.s, 0, 286), 0);  // beyond the record's counters
  EXPECT_EQ(USCounter(&p.s, 5, 32), 0);   // no such profile
}

TEST(UserStats, DeletionReleasesTheSlotsOfTheMode) {
  db::ExhibSettings exhib{};
  exhib.users[0][2] = 7;
  exhib.users[1][5] = 7;
  exhib.users[1][0] = 8;
  db::LeagueHeader header{};
  header.team[3].users[1] = 7;
  header.team[25].users[5] = 7;
  USReleaseSlots(0, 7, &exhib, &header);
  EXPECT_EQ(exhib.users[0][2], 1);
  EXPECT_EQ(exhib.users[1][5], 1);
  EXPECT_EQ(exhib.users[1][0], 8);
  EXPECT_EQ(header.team[3].users[1], 7);  // not in an exhibition
  USReleaseSlots(3, 7, &exhib, &header);
  EXPECT_EQ(header.team[3].users[1], 1);
  EXPECT_EQ(header.team[25].users[5], 1);
}

}  // namespace
