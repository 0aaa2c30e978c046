// The new season dialog ("CL_SCR.LAY"), pushed over the game set-up screen:
// the league's name, its length, the playoff series, the rosters; accept
// creates the league (SEASCreateLeague) and goes on to the league teams
// screen, cancel puts the front end's mode back.
#pragma once

#include <cstdint>

struct GUIObject;

// Opens the dialog (a task: it removes itself). Nothing opens without a
// screen under it.
int32_t SEASNewSeasonDialog(int32_t arg);

// Text shown when the league file could not be made.
inline constexpr int32_t kTextCreateFailed = 1203;

// The open dialog's objects (tests), null when closed: frame, name entry,
// games, series and rosters spinners, accept, cancel, title, four labels.
GUIObject* SEASSeasonDialogObjects();
// Forgets the dialog (tests, after the GUI is torn down under it).
void SEASResetSeasonDialog();
