// The screens the front-end shell opens, behind their permanent
// declarations: the game set-up screen (exhibition and shootout variants,
// gamesetup.cpp) and the league next-game screen (LPOpenNextGame, the
// enter task LPOpen of src/league/nextgame_screen.cpp).
//
// The saved-game list's state reset at the start of a visit (FLResetLoaded)
// lives in loadlist.cpp; FLResetScan, which also forgets what the stand-ins
// recorded, stays in screens_standin.cpp.
#pragma once

#include <cstdint>

// Enter tasks (argument ignored).
int32_t GSOpenExhibition(int32_t arg);
int32_t GSOpenShootout(int32_t arg);
int32_t LPOpenNextGame(int32_t arg);

// The saved-game list's state at the start of a visit and its reset.
void FLResetLoaded();
void FLResetScan();
