// A game block of two plain rosters, for playing a match headless where no
// league database is at hand (the match runner, tests): each side dresses
// twenty players (twelve forwards, six defencemen, two goalies) of middling
// ratings, with the usual four lines and three defence pairs and every
// other unit (power plays, penalty kills, extra attackers) filled by the
// automatic line-up.
#pragma once

#include <cstdint>

#include "shell/gameinfo.h"

// Fills the whole block (cleared first) for an exhibition game between two
// team numbers with the given rules word and match seed. No human users.
void PGBuildPlainGame(db::GameInfo& block, int hometeam, int awayteam, uint32_t rules, uint32_t seed);
