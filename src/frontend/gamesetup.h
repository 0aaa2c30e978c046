// The game set-up screen (GS*): the main screen of the exhibition and
// shootout modes, in two variants (exhibition: FESetupKind 0, FEMode 0;
// shootout: FESetupKind 6, FEMode 2). GSOpenExhibition and GSOpenShootout
// are declared in frontend/screens.h, where the front-end shell finds them.
//
// The screens the set-up screen leads to are reached through one table of
// enter tasks (GSTargetTable); tests put their own tasks in it. The
// entries of screens not in place yet hold GSNotBuilt, which shows a
// message and comes back to the set-up screen.
#pragma once

#include <cstdint>

#include "frontend/frontend.h"

struct GUIObject;

struct GSTargetTable {
  FETask TSOpen;   // team comparison screen (argument 1: opened from here)
  FETask RUOpen;   // rules pop-up (a dialog level over this screen)
  FETask OPTOpen;  // options pop-up (argument 0: a new edit)
  FETask CSOpen;   // controller select screen (argument 0)
  // The team-management ladder's rows: trade, free agents, create player,
  // edit lines, custom team, coach.
  FETask teamManagement[6];
  // The statistics ladder's rows: team statistics, player statistics,
  // goalie masks, user statistics.
  FETask statistics[4];
  FETask newSeason;       // the league creation dialogs
  FETask newPlayoffs;
  FETask newGroupLeague;
  FETask connect;         // the connection screen; argument: 1 network league, 4 head-to-head
  FETask loadPopup;       // the load and delete pop-up
  FETask highlights;      // the highlight list
  // 1 when at least one league file or saved game exists to be loaded.
  int32_t (*anythingToLoad)();
};

// The table in use; GSSetTargets(nullptr) restores the defaults.
const GSTargetTable& GSTargets();
void GSSetTargets(const GSTargetTable* table);
GSTargetTable GSDefaultTargets();

// The stand-in enter task of a target not built yet: removes itself,
// reopens the set-up screen when it was left and shows message text
// GS_TEXT_NOT_READY (one button).
int32_t GSNotBuilt(int32_t arg);
inline constexpr int32_t GS_TEXT_NOTHING_TO_LOAD = 998;
inline constexpr int32_t GS_TEXT_NOT_READY = 1201;
inline constexpr int32_t GS_TEXT_SAVE_FAILED = 1202;

// Builds the screen in the variant of FEMode (0 exhibition, else shootout).
void GSOpen();
// The exit task (also run directly by the start task).
int32_t GSClose(int32_t arg);
// The paint hook: large logos, device icons, small logos.
void GSPaint();
// The mode ladder's callback (acts on event 17).
int32_t GSModeSelectCB(GUIObject* object, int32_t event);

// ---- for tests: what the screen shows -------------------------------------------

struct GSView {
  bool open = false;        // the screen is built and not closed
  int32_t objectcount = 0;  // 14 exhibition, 13 shootout
  GUIObject* objects = nullptr;
  int32_t home = 0, road = 0;        // the team numbers shown
  int32_t largex[2] = {}, largey[2] = {};  // home, road large logo corners
  int32_t largew[2] = {}, largeh[2] = {};
  uint8_t smallstate[2] = {};        // home, road: 0 none, 1 loading, 2 ready, 10 failed
  const uint8_t* smallshape[2] = {};
  // The device icons GSPaint draws: x, y and bank tag of each, home first.
  int32_t iconcount = 0;
  int32_t iconx[12] = {}, icony[12] = {};
  const char* icontag[12] = {};
  bool keepbackdrop = false;
};
GSView GSCurrentView();
// Object indices of the screen's array.
enum : int32_t {
  GS_OBJ_TITLE = 0,
  GS_OBJ_MODE = 1,
  GS_OBJ_SKILL = 2,
  GS_OBJ_TEAMS = 3,
  GS_OBJ_RULES = 4,
  GS_OBJ_OPTIONS = 5,
  GS_OBJ_TEAMMGMT = 6,
  GS_OBJ_STATS = 7,
  GS_OBJ_NETWORK = 8,  // exhibition only; the corner buttons follow
};
// Index of the exit, help, start, controllers and swap buttons.
int32_t GSCornerIndex(int32_t which);  // 0 exit, 1 help, 2 start, 3 controllers, 4 swap
// The team numbers of ExhibSettings the screen uses: a number outside 0..47
// gives teams 0 (home) and 1 (road).
void GSValidTeams(const db::ExhibSettings& settings, int32_t* home, int32_t* road);
// Puts the first user of the user log on home slot 0 with the keyboard when
// no slot of either side holds a user; 1 when it did.
int32_t GSDefaultController(db::ExhibSettings* settings);
// Back to no screen and the default targets (also resets the rules and
// options pop-ups and the team comparison screen).
void GSResetState();
