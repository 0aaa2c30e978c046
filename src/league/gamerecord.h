// Checks a stored or received game record (SGD) before it is applied.
//
// A game record comes from a file or a network peer, so nothing in it is
// trusted: the season progression, the next-game screen and the league
// client all pass every record through DB_validateGameRecord, and a record
// that fails counts as missing (it is never applied, and no score of -1 or
// 200 ever reaches a schedule as a played result).
#pragma once

#include "shell/dbrecords.h"

inline constexpr int kSGDMaxGoals = 99;

// 0 when the record may be applied, 2 otherwise. Checks: the present byte,
// both scores 0..99, every player number -1 (empty place) or 0..1293, and,
// when a schedule record and header are given, that the record's teams are
// the teams of the schedule record's slots (the all-star slots 27 and 26
// stand for teams 27 and 26).
int DB_validateGameRecord(const db::SGD* record, const db::SchedGame* game,
                          const db::LeagueHeader* header);
