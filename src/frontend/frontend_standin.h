// Stand-in for the front-end services the match calls: the pre-game intro's
// done report, the saved-game scan and the match-up screen's surfaces.
//
// The real front end replaces this file in place.
#pragma once

#include <string>
#include <vector>

// Nonzero once the front end's pre-game intro is done.
extern int FEIntroDone;
// Lists the saved games for the in-game save menu (once per run).
void FLScanSavedGames();
// Frees the match-up screen's surfaces and buffers.
void MUFreeScreen();

std::vector<std::string>& frontendcalls();
