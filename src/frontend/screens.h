// The screens the front-end shell opens, behind their permanent
// declarations: the game set-up screen (exhibition and shootout variants,
// gamesetup.cpp) and the league next-game screen. The last is not built
// yet; its body is a stand-in
// (screens_standin.cpp): a plain screen with a start button (box 250, 190,
// 140 x 28: the game is built and played with the exhibition settings) and
// an exit button (box 250, 250, 140 x 28: the exit dialog).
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
