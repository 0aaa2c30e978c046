#include "shell/dbdate.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;

// Day number computed independently: real days since 1 January 1900, plus one
// from 1 March 1900 on for the 29 February 1900 that the game counts.
int independentDay(int y, unsigned m, unsigned d) {
  const sys_days base = year(1900) / January / 1;
  const sys_days date = year(y) / month(m) / day(d);
  int n = static_cast<int>((date - base).count());
  if (date >= sys_days(year(1900) / March / 1)) ++n;
  return n;
}

TEST(DBDate, KnownDays) {
  EXPECT_EQ(DB_makeDate(1900, 1, 1), 0);
  EXPECT_EQ(DB_makeDate(1998, 2, 7), 35832);
  EXPECT_EQ(DB_makeDate(1998, 4, 20), 35904);
  EXPECT_EQ(DB_makeDate(1997, 10, 10), 35712);
  EXPECT_EQ(DB_makeDate(98, 2, 7), 35832);  // a year below 1900 counts from 1900
  // 1900 counted as a leap year: 29 February 1900 exists.
  EXPECT_EQ(DB_makeDate(1900, 2, 29), 59);
  EXPECT_EQ(DB_makeDate(1900, 3, 1), 60);
  EXPECT_EQ(DB_makeDate(1900, 12, 31), 365);
  EXPECT_EQ(DB_makeDate(1901, 1, 1), 366);
  int y = 0, m = 0, d = 0;
  DB_splitDate(35832, &y, &m, &d);
  EXPECT_EQ(y, 1998);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 7);
  DB_splitDate(59, &y, &m, &d);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);
}

TEST(DBDate, MatchesIndependentCalendar) {
  for (sys_days t = year(1900) / March / 1; t < sys_days(year(2079) / June / 1); t += days(1)) {
    const year_month_day ymd(t);
    const int y = static_cast<int>(ymd.year());
    const unsigned m = static_cast<unsigned>(ymd.month());
    const unsigned d = static_cast<unsigned>(ymd.day());
    const int want = independentDay(y, m, d);
    ASSERT_EQ(DB_makeDate(y, static_cast<int>(m), static_cast<int>(d)), want) << y << "-" << m << "-" << d;
    int sy = 0, sm = 0, sd = 0;
    DB_splitDate(static_cast<uint16_t>(want), &sy, &sm, &sd);
    ASSERT_EQ(sy, y);
    ASSERT_EQ(sm, static_cast<int>(m));
    ASSERT_EQ(sd, static_cast<int>(d));
    // Weekday: day 0 was a Monday; the extra 29 February shifts later days by one.
    const unsigned realMondayBased = (weekday(t).c_encoding() + 6) % 7;
    ASSERT_EQ(static_cast<unsigned>((want - 1) % 7), realMondayBased);
  }
}

TEST(DBDate, SplitThenMakeIsIdentity) {
  for (int n = 0; n <= 0xFFFF; ++n) {
    int y = 0, m = 0, d = 0;
    DB_splitDate(static_cast<uint16_t>(n), &y, &m, &d);
    ASSERT_GE(m, 1);
    ASSERT_LE(m, 12);
    ASSERT_GE(d, 1);
    ASSERT_LE(d, 31);
    ASSERT_EQ(DB_makeDate(y, m, d), n) << n;
  }
}

}  // namespace
