// Tests only: the answers the front end's stand-in (frontend_standin.cpp)
// gives and what it was asked.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The exit flags the next FEMain calls end with, in order; once they are
// used up FEMain quits again. Replaces any answers still queued.
void FEStandinScript(std::initializer_list<int32_t> answers);
// Number of FEMain calls since the last script.
int32_t FEStandinCalls();
// Recorded calls other than FEMain, oldest first, e.g. "FLScanSavedGames".
std::vector<std::string>& frontendcalls();
