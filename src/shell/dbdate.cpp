/*
 * Converts dates to day numbers and back; both directions share one month table and must keep the
 * same leap rule.
 */
#include "shell/dbdate.h"

namespace {

constexpr int kDaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Days before month m (1..13) of a year, one more from March on in a leap year.
int daysBefore(int month, bool leap) {
  return kDaysBefore[month - 1] + ((leap && month >= 3) ? 1 : 0);
}

}  // namespace

uint16_t DB_makeDate(int year, int month, int day) {
  const int y = year >= 1900 ? year : year + 1900;
  const int d = y - 1900;
  if (month < 1) month = 1;
  if (month > 12) month = 12;
  const bool leap = (y % 4) == 0;
  // d / 4 already counts a leap year's own extra day, which daysBefore adds again from March.
  const int n = d * 365 + d / 4 - (leap ? 1 : 0) + daysBefore(month, leap) + day;
  return static_cast<uint16_t>(n);
}

void DB_splitDate(uint16_t dayNumber, int* year, int* month, int* day) {
  const int n = dayNumber;
  const int y = (4 * n) / 1461;
  const bool leap = ((1900 + y) % 4) == 0;
  const int r = n - (365 * y + y / 4) + (leap ? 1 : 0);
  // r starts at 1, so r equal to daysBefore(m + 1) is still the last day of m.
  int m = 1;
  while (m < 12 && daysBefore(m + 1, leap) < r) ++m;
  if (year) *year = 1900 + y;
  if (month) *month = m;
  if (day) *day = r - daysBefore(m, leap);
}
