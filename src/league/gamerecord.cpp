/*
 * Accepts or rejects a stored game result, first by the ranges of its own values, then by its
 * teams against the schedule.
 */
#include "league/gamerecord.h"

#include "shell/dbfile.h"

namespace {

// Team id of a schedule slot; -1 when the slot names no team.
int teamOfSlot(const db::LeagueHeader& h, uint8_t slot) {
  // The two all-star slots serve as their own team ids, so they bypass the slotTeam lookup.
  if (slot == db::kAllStarHomeSlot || slot == db::kAllStarHomeSlot - 1) return slot;
  // The fixed 26 still bounds the index when the header's team count is larger.
  if (slot >= h.teams || slot >= 26) return -1;
  return h.slotTeam[slot];
}

}  // namespace

int DB_validateGameRecord(const db::SGD* record, const db::SchedGame* game,
                          const db::LeagueHeader* header) {
  if (!record || record->present == 0) return DB_ERROR;
  for (const db::TeamSummary& s : record->summary)
    if (s.goals > kSGDMaxGoals) return DB_ERROR;
  // -1 passes too.
  for (const auto& side : record->playerNumber)
    for (int16_t n : side)
      if (n < -1 || n >= db::kPlayerNumbers) return DB_ERROR;
  // With either pointer null, the range checks alone decide.
  if (game && header) {
    if (!db::schedIsGame(*game)) return DB_ERROR;
    if (teamOfSlot(*header, game->home) != record->homeTeam ||
        teamOfSlot(*header, game->away) != record->awayTeam)
      return DB_ERROR;
  }
  return DB_OK;
}
