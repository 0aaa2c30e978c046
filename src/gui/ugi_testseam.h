// Tests only: what the in-game GUI's stand-in (ugi_standin.cpp) holds.
#pragma once

#include <cstdint>

#include "gui/ugi.h"

// Processes in the list.
int UGIProcessCount();
// True when the list holds the process (same operation and argument).
bool UGIHasProcess(UGIProcess operation, intptr_t argument);
