// The front-end services the rest of the game calls: the front end's main
// loop and its exit flag (run by the game's main function between matches),
// the pre-game intro's done report, the saved-game scan and the match-up
// screen's surfaces (used by the match set-up).
//
// Where each prefix lives (files of src/frontend/):
//   FE*        the front end's main loop, exit flag and intro report: this
//              header; stand-ins in frontend_standin.cpp
//   FL*        load and save lists: this header; frontend_standin.cpp
//   MU*        the match-up screen: this header; frontend_standin.cpp
//   Tests script and watch the stand-ins through frontend_testseam.h.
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
// The loading screen's progress bar at percent (the scene set-up).
void MUShowProgress(int32_t percent);
// Prepares, builds and shows the match-up picture of the teams in the game
// block (the attract demo shows it before its match).
void MUPrepare();
void MUBuildScreen();
void MUDrawScreen();
// Loads and frees the teams' logos for the match-up picture.
void LOGOLoadAll();
void LOGOFreeAll();
// Sets the intro-done counter that the loading screen waits for.
void FESetIntroDone(int32_t n);
// Picks one of the front-end music tracks at random and streams it; given
// the streamer's start result (AUDStreamInit), it plays nothing when that
// is not 0.
void FEPlayMusic(int32_t streamerresult);

// Back to the state of a program that has not run the front end: exit flag
// 0, no intro done, the saved games not scanned. The match set-up does not
// call it (the front end's report must reach the match); the match-wide
// reset for tests does.
void FEResetState();
