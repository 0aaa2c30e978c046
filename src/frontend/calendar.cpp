/*
 * Works out what a one-team month calendar shows: which cell each day falls in, which scheduled
 * games belong to the month, and how results and monthly records read. The month index is the
 * shared key: it picks a row of the constant month table, whose year, month and length become a
 * range of day numbers to match games against. No function keeps state between calls, so they can
 * be called in any order, and those that take a month index answer a bad one with an empty result.
 */
#include "frontend/calendar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "league/leaguerecords.h"
#include "shell/dbdate.h"

const std::array<CALMonth, kCalMonths> CALMonthTable = {{
    {1997, 10, 139, 3, 31},
    {1997, 11, 140, 6, 30},
    {1997, 12, 141, 1, 31},
    {1998, 1, 130, 4, 31},
    {1998, 2, 131, 0, 28},
    {1998, 3, 132, 0, 31},
    {1998, 4, 133, 3, 30},
    {1998, 5, 134, 5, 31},
    {1998, 6, 135, 1, 30},
}};

namespace {

bool validmonth(int month) { return month >= 0 && month < kCalMonths; }

uint16_t firstday(int month) {
  const CALMonth& m = CALMonthTable[static_cast<size_t>(month)];
  return DB_makeDate(m.year, m.month, 1);
}

}  // namespace

CALGrid CALLayoutDays(int month) {
  CALGrid grid;
  grid.cell.fill(-1);
  if (!validmonth(month)) return grid;
  const CALMonth& m = CALMonthTable[static_cast<size_t>(month)];
  // A month that would spill into a sixth row is rotated so that its 1st
  // stands in column 0 (a 31-day month from Friday, 30 or 31 days from
  // Saturday); the others keep Sunday in column 0.
  if (m.firstWeekday + m.days > kCalRows * kCalColumns) grid.shift = (kCalColumns - m.firstWeekday) % kCalColumns;
  // November 1997 starts on weekday 6 with 30 days: 36 exceeds 35, so shift is 1 and first becomes
  // (6 + 1) % 7 = 0. The last day then lands in cell 29, row 4, the fifth row.
  const int first = (m.firstWeekday + grid.shift) % kCalColumns;
  for (int d = 1; d <= m.days; ++d) grid.cell[static_cast<size_t>(d)] = first + d - 1;
  grid.rowsUsed = CALCellRow(first + m.days - 1) + 1;
  return grid;
}

int CALMonthOfDay(uint16_t day) {
  for (int m = 0; m < kCalMonths; ++m) {
    const uint16_t first = firstday(m);
    if (day >= first && day < first + CALMonthTable[static_cast<size_t>(m)].days) return m;
  }
  return -1;
}

int CALFirstOpenMonth(std::span<const db::SchedGame> schedule, int slot) {
  for (const db::SchedGame& g : schedule) {
    if (!db::schedIsGame(g) || (g.home != slot && g.away != slot) || db::schedPlayed(g)) continue;
    const int month = CALMonthOfDay(g.day);
    // The first unplayed game alone decides; if its day is outside the table, later games are not
    // tried.
    return month >= 0 ? month : kCalFebruary;
  }
  return kCalFebruary;
}

CALGames CALCollectGames(std::span<const db::SchedGame> schedule, int slot, int month) {
  CALGames out;
  if (!validmonth(month)) return out;
  const uint16_t first = firstday(month);
  const uint16_t last = static_cast<uint16_t>(first + CALMonthTable[static_cast<size_t>(month)].days - 1);
  // January keeps one window for the all-star game.
  const int limit = month == kCalJanuary ? kCalLogoWindows - 1 : kCalLogoWindows;
  for (const db::SchedGame& g : schedule) {
    if (g.day < first) continue;
    // Stopping here relies on the schedule being in ascending day order; an earlier day placed
    // after this point would be missed.
    if (g.day > last) break;
    if (!db::schedIsGame(g) || (g.home != slot && g.away != slot)) continue;
    if (out.count >= limit) break;
    out.game[static_cast<size_t>(out.count++)] = g;
  }
  return out;
}

int32_t CALResultWord(const db::SchedGame& g, int slot) {
  const int mine = g.home == slot ? g.homeGoals : g.awayGoals;
  const int theirs = g.home == slot ? g.awayGoals : g.homeGoals;
  if (mine > theirs) return kCalTextWin;
  if (mine < theirs) return kCalTextLoss;
  return kCalTextTie;
}

std::string CALResultText(const db::SchedGame& g, const char* word) {
  const int hi = std::max<int>(g.homeGoals, g.awayGoals);
  const int lo = std::min<int>(g.homeGoals, g.awayGoals);
  char buffer[64];
  // The larger number is printed first even for a loss: a 2-5 defeat reads "5-2", and only the
  // word tells who won.
  std::snprintf(buffer, sizeof buffer, "%s %d-%d", word != nullptr ? word : "", hi, lo);
  return buffer;
}

bool CALShowAllStar(const db::LeagueHeader& h) {
  return LHType(h) == kLeagueSeason && h.allStarHomeGoals != 100;
}

bool CALAllStarPlayed(const db::LeagueHeader& h) {
  return h.allStarHomeGoals != 255 && h.allStarHomeGoals != 100;
}

CALRecord CALMonthRecord(const db::TeamStats& stats, int month) {
  CALRecord r{0, 0, 0};
  if (!validmonth(month)) return r;
  constexpr size_t kMonthTable = 262;
  uint8_t entry[4];
  // The offset is in bytes from the start of the record: January, index 3, is read from byte 262 +
  // 12 = 274. Changing the layout of TeamStats would silently break this.
  std::memcpy(entry, reinterpret_cast<const uint8_t*>(&stats) + kMonthTable + 4 * static_cast<size_t>(month),
              sizeof entry);
  r.wins = entry[0];
  r.losses = entry[1];
  r.ties = entry[2];
  return r;
}
