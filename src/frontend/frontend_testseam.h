// Tests only: what the front end's stand-ins were asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The screens the stand-in screens opened, in order.
enum : int32_t { FESCREEN_EXHIBITION = 0, FESCREEN_SHOOTOUT = 1, FESCREEN_NEXTGAME = 2, FESCREEN_CREDITS = 3 };
std::vector<int32_t>& FEOpenedScreens();
// Recorded calls of the saved-game list's stand-in, oldest first, e.g.
// "FLScanSavedGames".
std::vector<std::string>& frontendcalls();
