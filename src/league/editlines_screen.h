// The front end's edit lines screen ("el_scr.lay"): for one team at a time,
// the positions of one of the 17 line-up units with their players, the
// roster beside it with one rating per player, and the controls that move,
// dress and scratch players, empty a unit or build every line at once. The
// lines are changed in the live team records; leaving with done writes the
// changed teams to the league file in one group of writes (a failed write
// shows text 1202 and the screen stays), cancel reads them back.
//
// The units are the line-up slot table's (gui/lineslots.h); validity and the
// automatic lines are the line-up code's (match/lineup.h); an exchange inside
// a unit is the in-game editor's rule (EDAssignPlayer). The rules below need
// no widgets: the screen asks them and shows what they decided.
#pragma once

#include <cstdint>

#include "frontend/frontend.h"
#include "shell/dbrecords.h"

struct GUIObject;

inline constexpr int kELUnits = 17;
inline constexpr int kELGoalieUnit = 16;
inline constexpr int kELLegendUnits = 16;
inline constexpr int kELMaxPositions = 5;
inline constexpr int kELSkaterRows = 25;  // roster slots 0-24
inline constexpr int kELGoalieFirst = 25;  // roster slots 25-27

// Message texts of the rules.
inline constexpr int32_t kELTextInjuredRefused = 362, kELTextInjuredDress = 356,
                         kELTextKeepGoalies = 357, kELTextKeepSkaters = 358,
                         kELTextAskGoalie = 359, kELTextAskSkater = 360,
                         kELTextLineupEmpty = 364, kELTextTooManySkaters = 1029,
                         kELTextTooFewSkaters = 1030, kELTextTooManyGoalies = 1031,
                         kELTextTooFewGoalies = 1032, kELTextWrongPlace = 1033;

// ---- rules ------------------------------------------------------------------------

// The roster-slot bytes of a unit inside a team record and their number;
// null and 0 for a unit outside 0-16.
uint8_t* ELUnitPlaces(db::TeamRecord* team, int unit);
int ELUnitSize(int unit);
// Bit k set when roster slot 'slot' stands in unit k (0-15).
uint32_t ELLegendMask(const db::TeamRecord& team, int slot);
// Whether the slot stands in any of the 54 line positions.
bool ELPlaysAnywhere(const db::TeamRecord& team, int slot);

// Puts roster slot 'slot' into position 'position' of a unit. Inside the
// unit the two positions exchange their players; otherwise an injured
// player is refused (text 362, nothing changes), and the old occupant, when
// he no longer stands anywhere, is scratched; the new player is dressed.
// 0 when the team changed, the refusal's text, or -1 for bad arguments.
int32_t ELAssignSlot(db::TeamRecord& team, int unit, int position, int slot);

// What pressing the dress spinner does for roster slot 'slot' (goalies:
// the goalie unit is shown): 0 when it may toggle at once (ELToggleDress),
// the question to ask first (359, 360: he stands in a unit; yes runs
// ELScratch), or the refusal's text (356, 357, 358).
int32_t ELDressCheck(const db::TeamRecord& team, int slot, bool goalies);
// Dresses a scratched player or scratches a dressed one (nothing for an
// injured one).
void ELToggleDress(db::TeamRecord& team, int slot);
// Takes the player out of every position and scratches him.
void ELScratch(db::TeamRecord& team, int slot);
// Empties the positions of one unit.
void ELClearUnit(db::TeamRecord& team, int unit);
// Empties all 54 positions and builds the automatic line-up.
void ELAutoLines(db::TeamRecord& team);

// 0 when the line-up is valid, else the text that explains it: the first
// of 364 (a position empty or naming an unused slot), 1030 (17 skaters or
// fewer dressed), 1029 (19 or more), 1032 (one goalie or none), 1031
// (three), 1033 (a player where he may not play). The record is not changed.
int32_t ELLineupProblem(const db::TeamRecord& team);

// A team that may be chosen in exhibition modes beyond 0-45 (the custom
// teams): at least 18 healthy skaters and 2 healthy goalies on the roster.
bool ELTeamComplete(const db::TeamRecord& team);

// The team list: league modes the league's slot teams in slot order with
// the user slot's position current (0 when the slot is not one of the
// league's teams); exhibition modes teams 0-45, then 46 and 47 when
// complete, with the exhibition settings' home team current. Returns the
// count; 'current' gets the current position.
int ELTeamList(int mode, const db::LeagueHeader* header, const db::TeamRecord* teams, uint8_t homeTeam,
               uint8_t (&out)[48], int& current);

// The menu ladder: the team-management entries (hubrules.h's table order)
// by mode and hub mode. Returns the count.
int ELMenuEntries(int mode, bool hubMode, bool tradesAllowed, uint8_t (&out)[5]);

// ---- the screen -------------------------------------------------------------------

// Enter and exit tasks (arguments ignored).
int32_t ELOpen(int32_t arg);
int32_t ELClose(int32_t arg);
// Makes list position 'position' the current team (no line-up check).
void ELSwitchTeam(int position);
// Puts the selected roster player into the selected unit position.
void ELAssign();
// Checks the current team's line-up, writes the changed teams and leaves.
void ELDone();

// Objects of the open screen.
enum : int32_t {
  EL_OBJ_TITLE = 0,
  EL_OBJ_MENU,      // item 21
  EL_OBJ_UNITS,     // item 7
  EL_OBJ_RATING,
  EL_OBJ_CLEAR,     // item 8
  EL_OBJ_TEAMS,     // item 6
  EL_OBJ_AUTO,      // item 22
  EL_OBJ_DRESS,
  EL_OBJ_ROSTER,    // item 5
  EL_OBJ_UNITLIST,  // item 4
  EL_OBJ_LEGEND,
  EL_OBJ_CANCEL,
  EL_OBJ_DONE,
  EL_OBJ_HELP,
  EL_OBJECTS,
};

// Where the menu ladder's entries lead (hubrules.h's table order); tests
// put their own tasks in. nullptr restores the defaults.
void ELSetTargets(const FETask (*table)[7]);  // 7: the table's entries (hubrules.h)

// What the open screen shows (tests).
struct ELView {
  bool open = false;
  int teamCount = 0;
  uint8_t teams[48] = {};
  int position = 0;
  int team = -1;          // the current team id
  bool editable = false;
  int unit = 0;
  int rating[2] = {};     // skaters, goalies
  int selectedSlot = -1;  // roster slot
  int selectedPosition = -1;
  uint32_t legend = 0;    // units drawn highlighted
  bool changed[48] = {};  // by list position
  int menuCount = 0;
  uint8_t menu[5] = {};
  int32_t lastMessage = 0;  // the text of the last message or question
  // The photo frame's and each roster slot's photo: 0 none, 1 loading,
  // 2 loaded (a sound shape file), 3 failed.
  uint8_t frameState = 0;
  uint8_t photoState[db::kRosterSlots] = {};
};
ELView ELCurrentView();
GUIObject* ELObjects();
// The row object of a roster row (0-24) and of a unit position (0-4).
GUIObject* ELRosterRow(int row);
GUIObject* ELUnitRow(int position);
// Forgets the screen (tests, after the GUI is torn down under it).
void ELResetScreen();
