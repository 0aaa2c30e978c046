// The league hub ("lc_scr.lay"): the screen from which the holder of a
// league manages it: the period length, the team-management screens of
// any human team, simulating the league forward by days or playoff rounds
// ("lc_scr2.lay"), hosting the commissioner, and continuing to the
// next-game screen with a chosen human team. The rules it asks are
// hubrules.h's.
//
// The screens it leads to are reached through one table of enter tasks
// (LCTargetTable); tests put their own tasks in it. Screens not in place
// yet hold LPNotBuilt (nextgame_screen.h): text 1201, the hub stays.
#pragma once

#include <cstdint>

#include "frontend/frontend.h"
#include "league/hubrules.h"

struct GUIObject;

struct LCTargetTable {
  FETask leagueTeams;        // the league teams screen
  FETask teamManagement[kLCTeamScreens];  // the team-management screen table
  FETask connect;            // the connection screen (argument: its flags)
  FETask nextGame;           // the next-game screen
};
const LCTargetTable& LCTargets();
// nullptr restores the defaults.
void LCSetTargets(const LCTargetTable* table);
LCTargetTable LCDefaultTargets();
// The team-management screen table as the hub and the next-game screen
// have it: the screens in place, LPNotBuilt for the others.
void LCDefaultTeamScreens(FETask (&table)[kLCTeamScreens]);

// Enter and exit tasks of the hub (arguments ignored).
int32_t LCOpen(int32_t arg);
int32_t LCClose(int32_t arg);
// Opens the simulate dialog over the hub.
void LCSimMenuOpen();
// Opens the dialog that chooses the human team to continue with among the
// candidates of LCContinueCandidates.
void LCChooseTeamDialog(int32_t count);

// Objects of the hub.
enum : int32_t {
  LC_OBJ_TITLE = 0,
  LC_OBJ_TEAMS,      // item 4: the league teams screen
  LC_OBJ_NAME,       // the league name
  LC_OBJ_PERIOD,     // item 5: the period-length spinner
  LC_OBJ_TEAMMGMT,   // item 6: the team-management ladder
  LC_OBJ_CONNECT,    // item 7: host the commissioner
  LC_OBJ_SIMULATE,   // item 8: the simulate dialog
  LC_OBJ_HELP,
  LC_OBJ_CONTINUE,
  LC_OBJ_DATEBOX,    // item 9: the date of the last result
  LC_OBJ_DATELINES,  // three lines over the box
  LC_OBJECTS = LC_OBJ_DATELINES + 3,
};
// Objects of the simulate dialog.
enum : int32_t {
  LC_SIM_FRAME = 0,
  LC_SIM_TITLE,
  LC_SIM_SLIDER,
  LC_SIM_LINE,
  LC_SIM_ACCEPT,
  LC_SIM_CANCEL,
  LC_SIM_OBJECTS,
};

// ---- for tests: what the hub shows ----------------------------------------------

struct LCView {
  bool open = false;
  GUIObject* objects = nullptr;
  int32_t openings = 0;           // LCOpen calls that built the hub since the last reset
  int32_t ladderRows = 0;         // rows of the team-management ladder
  int32_t ladderEntries[7] = {};  // their table entries
  const char* dateLines[3] = {};  // the lines over the date box
  bool dateShown = false;
  bool simulateShown = false;
  GUIObject* simDialog = nullptr;  // the simulate dialog's objects while it is open
  const char* simLine = "";
  int32_t simPositions = 0;
  GUIObject* chooseDialog = nullptr;  // the choice dialog's objects while it is open
  int32_t chooseRows = 0;
  int32_t lastMessage = 0;
};
LCView LCCurrentView();
// Forgets the hub without freeing (tests) and restores the targets.
void LCResetScreen();
