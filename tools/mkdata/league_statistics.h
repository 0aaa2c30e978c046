// The generated league's statistics, drawn after its rosters, line tables
// and master schedule: last season played game by game, so that team,
// skater and goalie statistics add up; the seasons the players of no club
// played elsewhere; and every player's career.
#pragma once

#include "mkdata/league_generator.h"

namespace mkdata {

// Plays the master schedule: the team statistics of every club (totals,
// home and away, the last ten games) and the season blocks of the clubs'
// players. Draws from rng in schedule order.
void playLastSeason(League& league, LeagueRng& rng);

// Season blocks of the national-team players, free agents and players of no
// team, scaled from each player's quality.
void playSeasonsElsewhere(League& league, LeagueRng& rng);

// Careers: last season plus earlier seasons of the same kind, by age; the
// "first" days are unknown and stored as none.
void makeCareers(League& league, LeagueRng& rng);

}  // namespace mkdata
