// Season schedules of a new league: the season taken from the master
// schedule (all 82 games a team, or each pair's first meeting for a
// 25-game season), the two-group round robin of group leagues and
// tournaments, and the first bracket of a playoffs-only league.
//
// The builders are plain functions of their inputs, so tests check them
// without a database; SEASBuildSchedule feeds them the master schedule in
// memory and the header template and writes the result to the new file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "shell/dbrecords.h"

inline constexpr uint16_t kGroupGameKind = 1840;

// The season of a league from the master schedule (team ids 0-25). Every
// record is copied with its team ids replaced by their slots in slotTeam;
// with allGames false a record is taken only for a pair that has not met
// yet, so each pair keeps its first meeting. A record naming a team that
// has no slot (a damaged master) is kept as a cancelled game (255, 255) in
// a full season and dropped from a short one.
std::vector<db::SchedGame> SEASSeasonRecords(std::span<const db::SchedGame> master,
                                             std::span<const uint8_t> slotTeam, bool allGames);

// The group games of a league of 'teams' slots (16, 12 or 8) in two groups
// (even and odd slots), every pair of a group meeting 'meetings' times
// (1-4), from 'firstDay': round r is played by the first group on day
// firstDay + 2r and by the second on the next day. A 12-team league is made
// as 16 teams and keeps only the games between slots below 12.
std::vector<db::SchedGame> SEASGroupRecords(int teams, int meetings, uint16_t firstDay);

// Builds the season schedule of the league described by the header template
// (creation.h) and writes it as chunk 14 (1066 records) of the current
// file; a playoffs-only league gets its first bracket in the template and no
// chunk. The master schedule is the season schedule held in memory (the
// exhibition league's, loaded before the new file was made). 0, or 2 when
// the master is missing or the chunk could not be written.
int SEASBuildSchedule(int type);
