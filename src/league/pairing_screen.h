// The pairing screen ("NP_SCR.LAY") of a new playoffs-only league or group
// league: sixteen positions, each a button showing a team's logo and code
// with a rating bar under it; pressing a position steps its team
// (SEASNextPairingTeam). Accept creates the league (SEASCreateLeague with
// the dialog's choices) and goes on to the league teams screen; cancel goes
// back to the screen the front end returns to.
//
// Playoffs: positions 0-7 are one conference's seeds 1 to 8, 8-15 the
// other's; row r of each conference pairs seeds r + 1 and 8 - r. Group
// league of n teams: positions 0 to n/2 - 1 and 8 to 8 + n/2 - 1 are the two
// groups, shown left and right in reading order; the others are disabled
// and hold no team (255).
#pragma once

#include <cstdint>

struct GUIObject;

// Enter task (argument ignored): the type comes from the template the
// dialog set (4 playoffs, 6 group league).
int32_t SEASTeamPairingOpen(int32_t arg);

// The open screen's objects (tests), null when closed.
GUIObject* SEASPairingObjects();
// Object numbers: title, help, accept, cancel, category ladder, the 16
// positions, the 16 power bars, the 8 pairing labels.
inline constexpr int kPairTitle = 0, kPairHelp = 1, kPairAccept = 2, kPairCancel = 3, kPairCategory = 4,
                     kPairPositions = 5, kPairBars = kPairPositions + 16, kPairLabels = kPairBars + 16,
                     kPairObjects = kPairLabels + 8;
// The power bars' maximum.
inline constexpr int kPairBarMaximum = 48;
// Forgets the screen (tests, after the GUI is torn down under it).
void SEASResetPairingScreen();
