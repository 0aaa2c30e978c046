// The in-game line editor (editlines.cpp): during a stoppage a player
// rearranges one team's 17 units, opened from the pause menu
// (EDLinesScreen, ingame/ingame.h) and left back to it. Edits go straight
// into the team's line places, which the match's line changes read; no
// command is sent. A place holding 20 or more is empty: it shows the
// placeholder name and never indexes the roster.
#pragma once

#include <cstdint>

#include "gui/ugi.h"

inline constexpr int kEDKinds = 17;
inline constexpr int kEDGoalieKind = 16;

// The leaving process: the roster list gets all its rows back, the home
// menu is closed and the pause menu queued (form 2).
int EDLeave(intptr_t argument);

// An assignment within one unit of count places: when player stands at
// another place i, place i takes the player of place held; then place held
// takes player. Nothing changes when he already stands at place held.
// Players are roster indexes below rostersize (the match's 20, or a team
// record's 28 for the front end's editor).
void EDAssignPlayer(uint8_t* places, int count, int held, int player, int rostersize = 20);
// Bit k (kinds 0-15) set when the player stands in one of kind k's places
// of the line-up record (a team record: the 4-byte word, then the places).
// 0 for a player of 20 or more.
uint32_t EDLegendMask(void* record, int player);
// The position label (text id) of place i of a kind; 0 outside the table.
int EDPlaceLabel(int kind, int place);

// Tests: where the screen stands.
struct EDView {
  int side, kind, skaterattribute, goalieattribute;
  bool open, holding;
  uint32_t legend;  // bit k: legend name k drawn yellow
};
EDView EDCurrentView();
// The objects of the "edit lines" block (null while closed) and the
// roster rows (20).
GUIObject* EDObjects();
GUIObject* EDRosterRows();
// Back to no screen (INGAMEResetState calls it).
void EDResetState();
