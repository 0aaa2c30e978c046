// Stand-in for the front end that the game's main function runs between
// matches: its exit flag and its main loop.
//
// The real front-end screens replace this file in place. Until then the
// front end has nothing to show: it answers "quit" at once (after telling
// the user why on standard error), unless a test has queued answers.
#pragma once

#include <cstdint>
#include <initializer_list>

// 0 stay in the front end, 1 leave and play a match, 2 quit.
extern int32_t FEExitFlag;

// Runs the front end until its exit flag is set: 1 when the flag is 1 (play
// a match), 0 otherwise (quit).
int32_t FEMain();

// Tests: the exit flags the next FEMain calls end with, in order; once they
// are used up FEMain quits again. Replaces any answers still queued.
void FEStandinScript(std::initializer_list<int32_t> answers);
// Number of FEMain calls since the last script.
int32_t FEStandinCalls();
