/*
 * Reads the loaded league through the shared caches. The schedule functions return views into the
 * cached records, not copies, so writes through them change the live league. The stored team and
 * game counts are limited before use, and a schedule that is not loaded gives an empty span.
 */
#include "league/leaguerecords.h"

#include <algorithm>

#include "shell/dbfile.h"
#include "shell/leaguecache.h"

void LHSetFlag(db::LeagueHeader& h, uint8_t flag, bool on) {
  h.flags = static_cast<uint8_t>(on ? (h.flags | flag) : (h.flags & ~flag));
}

int LHTeams(const db::LeagueHeader& h) { return std::min<int>(h.teams, kLeagueSlots); }

uint8_t LHSlotTeam(const db::LeagueHeader& h, int slot) {
  if (slot < 0 || slot >= LHTeams(h)) return kNoSlot;
  return h.slotTeam[slot];
}

bool LHSlotHuman(const db::LeagueHeader& h, int slot) {
  return slot >= 0 && slot < LHTeams(h) && LTHuman(h.team[slot]);
}

db::LeagueHeader* LHLoaded() { return g_dbCaches.header; }

std::span<db::SchedGame> LHSeasonSchedule(const db::LeagueHeader& h) {
  uint32_t count = 0;
  db::SchedGame* s = DB_cachedSchedule(0, &count);
  if (!s) return {};
  // A zero or negative game count gives an empty schedule.
  const uint32_t used = h.games > 0 ? static_cast<uint32_t>(h.games) : 0u;
  return {s, std::min(count, used)};
}

std::span<db::SchedGame> LHPlayoffSchedule() {
  uint32_t count = 0;
  db::SchedGame* s = DB_cachedSchedule(1, &count);
  if (!s) return {};
  return {s, std::min<uint32_t>(count, db::kPlayoffSchedule)};
}

std::span<db::SchedGame> LHCurrentSchedule(const db::LeagueHeader& h) {
  return LHPlayoffsStarted(h) ? LHPlayoffSchedule() : LHSeasonSchedule(h);
}

bool INJInEffect(const db::Injury& injury, uint16_t day) {
  // Start 35800 with length 3 covers days 35801 to 35803; the 32-bit sum cannot wrap at 65535.
  return injury.startDay < day && static_cast<uint32_t>(injury.startDay) + injury.length >= day;
}
