// The in-game GUI's process list: up to 16 processes, each an operation
// with an argument, run once per frame.
//
// Where each prefix lives (files of src/gui/):
//   UGI*       the in-game GUI's process list: this header; stand-in in
//              ugi_standin.cpp (tests look into it through ugi_testseam.h)
//
// This header is permanent. Until the GUI toolkit is built its bodies are a
// stand-in (ugi_standin.cpp) that keeps the list. The list is safe against
// additions from the controller sampler's thread.
#pragma once

#include <cstdint>

// An in-game process; returns nonzero to stay in the list, 0 when done.
using UGIProcess = int (*)(intptr_t argument);

inline constexpr int kUGIProcesses = 16;

void UGIInit();
// Adds a process; a duplicate (same operation and argument) or a seventeenth
// is ignored.
void UGIAddProcess(UGIProcess operation, intptr_t argument);
void UGIRemoveProcess(UGIProcess operation, intptr_t argument);
void UGIClearProcesses();
// Runs every process once (in the order added).
void UGIRunProcesses();

// Back to the state before any match: no process (the match-wide reset
// calls it).
void UGIResetState();
