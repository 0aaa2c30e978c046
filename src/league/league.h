// League, season and roster management.
//
// Where each prefix lives:
//   LH, LT, SG, INJInEffect  leaguerecords.h  the league header, team entries,
//                            schedule records and injuries of the loaded league
//   SIM                      simulator.h      the statistical game simulator
//   SN, PlayoffPairTable,    season.h         season progression, standings,
//   TeamDivisionTable                         playoffs and the medal round
//   DB_validateGameRecord    gamerecord.h     the check of a stored game record
#pragma once

#include "league/gamerecord.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "league/simulator.h"
