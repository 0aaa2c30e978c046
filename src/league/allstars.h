// The two all-star teams of a season: the best 12 forwards, 6 defencemen
// and 2 goalies of each conference, by the season's statistics, replace
// the rosters of team records 26 (side 0) and 27 (side 1), which then get
// automatic lines. The changed records stay in the league cache and are
// saved with the league.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "shell/dbrecords.h"

// One candidate (the stored 12-byte form: keys, name key, roster bits).
#pragma pack(push, 1)
struct ASEntry {
  int16_t key1;      // skater: points; goalie: goals-against x 100 (32767 without a game)
  int16_t key2;      // skater: goals; goalie: (shots - goals against) / shots
  int16_t key3;      // skater: plus/minus; goalie: games
  uint16_t nameKey;  // first three letters of the last name, 5 bits each
  uint8_t number;    // bits 21-27 of the roster word
  uint16_t player;   // bits 0-12 of the roster word
  uint8_t posClass;  // bits 13-15 of the roster word (1-4), 5 for a goalie
};
#pragma pack(pop)
static_assert(sizeof(ASEntry) == 12);
static_assert(offsetof(ASEntry, nameKey) == 6);
static_assert(offsetof(ASEntry, number) == 8);
static_assert(offsetof(ASEntry, player) == 9);
static_assert(offsetof(ASEntry, posClass) == 11);

// Library-sort comparators (negative: a goes first).
// Skaters: defencemen (class 4) after all others, then more points, more
// goals, the higher third key, the smaller name key.
int ASCompareSkaters(const void* a, const void* b);
// Goalies: class 5 first, then the lower goals-against figure, the higher
// second key, more games, the smaller name key.
int ASCompareGoalies(const void* a, const void* b);
// Index of the first defenceman (class 4) of a sorted skater list; the
// count when there is none.
int ASFirstDefender(std::span<const ASEntry> skaters);

// The name key of a last name: each of the first three letters upper-cased
// (bit 5 cleared) minus 'A', as (first << 10) | (second << 5) | third, so
// ascending keys are alphabetical. Letters past the name's end count as 0.
uint16_t ASNameKey(const char* lastName);

// Side of a club (0: team record 26, 1: team record 27) by its conference
// bits of TeamDivisionTable; -1 for a team that is no club.
int ASSideOfTeam(int team);

// Builds team records 26 and 27 of the loaded league from its season
// statistics (chunk 8) and the club rosters.
void ASBuildTeams();
