// The league teams screen ("LCTS_SCR.LAY"): the rows of one half of the
// league's slots (even or odd), owner and password entries, release
// buttons, and continue to the league hub. The rules behind each control
// are leagueteams.h's.
#pragma once

#include <cstdint>

struct GUIObject;

// Enter task (argument ignored). Leaving saves the league.
int32_t LCTSOpen(int32_t arg);
// Rebuilds the rows for half 0 (even slots) or 1 (odd slots); rows past
// teams / 2 are empty. 0, or nonzero when the screen is not open or a
// widget could not be made.
int32_t LCTSBuildRows(int32_t half);

// The open screen's half (-1 when closed) and its objects (tests): title,
// help, continue, half spinner, league name, two captions, then per row
// block of 13 the names, owner entries, password entries, release buttons.
int32_t LCTSShownHalf();
GUIObject* LCTSObjects();
// Forgets the screen (tests, after the GUI is torn down under it).
void LCTSResetScreen();
