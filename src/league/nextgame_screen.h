// The next-game screen ("lp_scr.lay"): the main screen of a league. Its
// enter task (LPOpen, which the front end knows as LPOpenNextGame) stores
// the result of the league game just played or resumes a saved one
// (LPEnter, nextgame.h), then shows the user team's next game with both
// logos, the date, the last result and the controllers of both teams, and
// the buttons to play it, to choose controllers, to simulate it and to open
// the other league screens.
//
// The screens it leads to are reached through one table of enter tasks
// (LPTargetTable); tests put their own tasks in it. The entries of screens
// not in place yet hold LPNotBuilt, which shows text 1201 and stays.
#pragma once

#include <cstdint>

#include "frontend/frontend.h"
#include "league/hubrules.h"

struct GUIObject;

struct LPTargetTable {
  FETask calendar;         // before the playoffs
  FETask playoffTree;      // league types 3 and 4 once the playoffs started
  FETask tournamentTree;   // the other types once the medal round started
  FETask weekSummary;
  FETask rules;            // a pop-up over this screen
  FETask options;          // a pop-up over this screen (argument 0)
  FETask teamManagement[kLCTeamScreens];  // the team-management screen table
  FETask statistics[4];    // team, player, goalie masks, user
  FETask hub;              // the league hub
  FETask connect;          // the connection screen (argument: its flags)
  FETask awards;
  FETask controllers;      // controller selection (argument 2: back here)
  FETask start;            // starts the built game (FEStartGame)
  FETask exhibition;       // the exhibition set-up
};
const LPTargetTable& LPTargets();
// nullptr restores the defaults.
void LPSetTargets(const LPTargetTable* table);
LPTargetTable LPDefaultTargets();
// A target not built yet: removes itself and shows text 1201 over the
// screen, which stays.
int32_t LPNotBuilt(int32_t arg);

// Enter and exit tasks.
int32_t LPOpen(int32_t arg);
int32_t LPClose(int32_t arg);
// The paint hook.
void LPPaint();
// Plays the user team's next game (the play button and the play corner).
void LPPlay();
// The play corner: plays at once when someone controls a team of the game,
// else asks first (text 1022).
void LPPlayOrAsk();

// Ticks after the screen is built before the play buttons and the hub
// button can be used.
inline constexpr int32_t kLPPlayGuardTicks = 180;

// Objects of the screen.
enum : int32_t {
  LP_OBJ_TITLE = 0,
  LP_OBJ_MODE,
  LP_OBJ_SKILL,
  LP_OBJ_USERTEAM,  // empty when no human team of this machine exists
  LP_OBJ_TREE,      // item 10: calendar or tree
  LP_OBJ_WEEK,
  LP_OBJ_RULES,
  LP_OBJ_OPTIONS,
  LP_OBJ_TEAMMGMT,
  LP_OBJ_STATS,
  LP_OBJ_HUB,       // item 17: hub or connection screen
  LP_OBJ_ACTION,    // item 19: play, simulate or awards
  LP_OBJ_EXIT,
  LP_OBJ_HELP,
  LP_OBJ_PLAY,      // the play corner
  LP_OBJ_CONTROLLERS,
  LP_OBJECTS,
};

// What the item-19 button does.
enum class LPAction { Play, Simulate, Awards };

// ---- for tests: what the screen shows -------------------------------------------

struct LPView {
  bool open = false;
  GUIObject* objects = nullptr;
  LPAction action = LPAction::Simulate;
  int32_t userTeamRows = 0;     // visible rows of the user-team ladder (0: none)
  int32_t userTeamCount = 0;
  uint8_t userTeamSlots[26] = {};
  const char* lastResult = "";
  const char* date = "";
  const char* opponentLine = "";
  const char* leagueLine = "";
  const char* centreMessage = "";  // 1048 or 789 drawn instead of the game; empty otherwise
  int32_t logoTeam[2] = {-1, -1};  // home, away: the team numbers of the logos (-1 none)
  // Controller icons: x and tag, home first.
  int32_t iconCount = 0;
  int32_t iconX[12] = {};
  const char* iconTag[12] = {};
  bool guardOver = false;       // the play buttons can be used
  int32_t lastMessage = 0;      // the text of the last message box the screen opened
};
LPView LPCurrentView();
// Forgets the screen without freeing (tests) and restores the targets.
void LPResetScreen();
