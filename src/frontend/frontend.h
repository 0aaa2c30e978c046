// The front-end services the rest of the game calls: the front end's main
// loop and its exit flag (run by the game's main function between matches),
// the pre-game intro's done report, the saved-game scan and the match-up
// screen's surfaces (used by the match set-up).
//
// This header is permanent. Until the front-end screens are built their
// bodies are a stand-in (frontend_standin.cpp): the front end has nothing to
// show, so FEMain answers "quit" at once (after telling the user why on
// standard error) unless a test has queued answers
// (frontend/frontend_testseam.h); the other calls are recorded.
#pragma once

#include <cstdint>

// 0 stay in the front end, 1 leave and play a match, 2 quit.
extern int32_t FEExitFlag;

// Runs the front end until its exit flag is set: 1 when the flag is 1 (play
// a match), 0 otherwise (quit).
int32_t FEMain();

// Nonzero once the front end's pre-game intro is done.
extern int FEIntroDone;
// Lists the saved games for the in-game save menu (once per run).
void FLScanSavedGames();
// Frees the match-up screen's surfaces and buffers.
void MUFreeScreen();
