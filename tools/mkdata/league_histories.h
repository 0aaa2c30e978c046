// The records of earlier games that the statistics cards talk about,
// drawn after the careers: each player's last game, best game, streaks,
// home and road split, firsts, records and awards; each club's records by
// month, weekday and situation, streaks, goals by period and its recap of
// earlier games. Values follow the season and career lines already drawn,
// so that they agree with them (a player's last game never has more goals
// than his season, a club's months add up to its season).
#pragma once

#include "mkdata/league_generator.h"

namespace mkdata {

// Draws from a stream of its own (seeded from a fixed number), so that the
// rest of the league does not change when these records change.
void makeHistories(League& league);

}  // namespace mkdata
