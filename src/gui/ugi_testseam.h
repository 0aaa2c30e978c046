// Tests only: a look into the in-game GUI's process table (ugimgr.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "gui/ugi.h"

// Processes in the table.
int UGIProcessCount();
// True when the table holds the process (same operation and argument).
bool UGIHasProcess(UGIProcess operation, intptr_t argument);
// The input handler in slot 0-4 (null when empty).
UGIInputHandler UGIInputAt(int slot);
// Effects of bank slot 2 the manager played since UGIInit (at most 256).
std::vector<int32_t>& UGISounds();
