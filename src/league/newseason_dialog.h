// The new-league dialogs, pushed over the game set-up screen. The season
// dialog ("CL_SCR.LAY": name, length, playoff series, rosters) creates the
// league on accept (SEASCreateLeague) and goes on to the league teams
// screen. The playoffs dialog ("CL_SCR2.LAY": name, series, rosters) and
// the group league dialog ("CL_SCR.LAY": name, meetings, teams, rosters)
// keep their choices and go on to the pairing screen, which creates the
// league. Cancel puts the front end's mode back. Each dialog's rules button
// sets the exhibition mode and opens the rules pop-up over the dialog: a
// new league takes the exhibition rules.
#pragma once

#include <cstdint>

struct GUIObject;

// Opens the dialog (a task: it removes itself). Nothing opens without a
// screen under it.
int32_t SEASNewSeasonDialog(int32_t arg);
int32_t SEASNewPlayoffsDialog(int32_t arg);
int32_t SEASNewGroupLeagueDialog(int32_t arg);

// The rules button's caption.
inline constexpr int32_t kTextRules = 9;
// Text shown when the league file could not be made.
inline constexpr int32_t kTextCreateFailed = 1203;

// The open dialog's objects (tests), null when closed: frame, name entry,
// the spinners (season: games, series, rosters; playoffs: series, rosters;
// group league: meetings, teams, rosters), accept, cancel, title, labels,
// the rules button (the last object).
GUIObject* SEASSeasonDialogObjects();
// The open dialog's league type (3, 4 or 6), -1 when none is open.
int SEASDialogType();
// Forgets the dialog (tests, after the GUI is torn down under it).
void SEASResetSeasonDialog();
