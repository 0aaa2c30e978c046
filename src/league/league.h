// League, season and roster management.
//
// Where each prefix lives:
//   LH, LT, SG, INJInEffect  leaguerecords.h  the league header, team entries,
//                            schedule records and injuries of the loaded league
//   SIM                      simulator.h      the statistical game simulator
//   SN, PlayoffPairTable,    season.h         season progression, standings,
//   TeamDivisionTable                         playoffs and the medal round
//   DB_validateGameRecord    gamerecord.h     the check of a stored game record
//   SEAS (creation),         creation.h       the new-league choices, the header
//   DB_restoreOriginalRosters                  template and SEASCreateLeague
//   SEAS (schedules)         schedule.h       season and group schedules of a new league
//   INJ                      injuries.h       the pre-season injuries
//   AS                       allstars.h       the two all-star teams
//   LCTS, NLScheduleOpponent leagueteams.h    the rules of the league teams screen
//   LCTSOpen, LCTSBuildRows  leagueteams_screen.h  the league teams screen itself
//   LCOpen                   hub.h            the league hub (a stand-in for now)
//   LC (rules), LCTeamScreen hubrules.h       the hub's offers, the team to continue
//                                             with, the simulate dialog's ranges
//   LP                       nextgame.h       the next game, storing a played game,
//                                             the all-star game, resuming, simulating
//   TP, FA (rules)           trade.h          trades and free-agent signings
//   TPOpen, FAOpen           trade_screen.h   the trade and free-agent screens
#pragma once

#include "league/allstars.h"
#include "league/creation.h"
#include "league/gamerecord.h"
#include "league/injuries.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "league/leagueteams_screen.h"
#include "league/hub.h"
#include "league/hubrules.h"
#include "league/nextgame.h"
#include "league/schedule.h"
#include "league/season.h"
#include "league/simulator.h"
#include "league/trade.h"
#include "league/trade_screen.h"
