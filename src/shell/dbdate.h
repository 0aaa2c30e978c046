// Day numbers of the league database: an unsigned 16-bit count of days from
// 1 January 1900, with 1900 counted as a leap year (every year divisible by
// four is one). 7 February 1998 is day 35832.
#pragma once

#include <cstdint>

// Day number of a date. A year below 1900 is taken as an offset from 1900.
// A month outside 1..12 is clamped into it.
uint16_t DB_makeDate(int year, int month, int day);
// Date of a day number: full year (e.g. 1998), month 1..12, day 1..31. Any
// pointer may be null.
void DB_splitDate(uint16_t dayNumber, int* year, int* month, int* day);
// Weekday index used by the statistics (day number mod 7).
inline int DB_weekday(uint16_t dayNumber) { return dayNumber % 7; }
