// The trade screen and the free-agent screen ("TRAD_SCR.LAY"): two roster
// lists side by side with an attribute bar on every row, two trade lists,
// the trade meter, the jersey-number menu and the leaving questions. The
// rules behind every control (what may be traded, where players go, what
// is saved) are trade.h's; this file draws and asks.
//
// The trade screen works on the league's live team table; the free-agent
// screen on a private copy with the two pools, moving players in the live
// table and the pool block when a signing runs. Nothing is written until
// the user leaves and agrees to save.
#pragma once

#include <cstdint>

#include "league/trade.h"

struct GUIObject;

// Enter tasks (argument ignored) and their close tasks.
int32_t TPOpen(int32_t arg);
int32_t TPClose(int32_t arg);
int32_t FAOpen(int32_t arg);
int32_t FAClose(int32_t arg);

// Fills every roster row's attribute bar for ladder entry 'entry' (0
// swaps the skater and goalie label lists, see TPSelectAttribute) and
// scrolls the roster lists to their goalies or back to the top.
void TPShowAttribute(int32_t entry);

// Opens the jersey-number menu of the open clash (one at a time). 0, or 1
// when no clash is open or the menu could not be made.
int32_t TPJerseyMenu(int32_t clash);

// Objects of the open screen, in this order (tests).
enum TPObject : int32_t {
  kTPObjTitle = 0,
  kTPObjHelp,
  kTPObjCancel,
  kTPObjAccept,
  kTPObjBox0,
  kTPObjBox1,
  kTPObjTradeBox0,
  kTPObjTradeBox1,
  kTPObjTeam0,   // left team ladder
  kTPObjTeam1,   // right team ladder (free agents: the pool spinner)
  kTPObjList0,   // roster scroll lists
  kTPObjList1,
  kTPObjCaption0,
  kTPObjCaption1,
  kTPObjTrade0,  // trade list rows
  kTPObjTrade1,
  kTPObjSwap,    // the trade button
  kTPObjMeter0,
  kTPObjMeter1,
  kTPObjClear,
  kTPObjAttribute,
  kTPObjReset,
  kTPObjGoTo,
  kTPObjects,
};

// The open screen's state and objects (null when closed; tests).
TPState* TPScreenState();
GUIObject* TPScreenObjects();
// The row object of roster row 'row' of a side (null when none).
GUIObject* TPRosterRow(int32_t side, int32_t row);
// The objects of the open jersey menu: 0 the frame, 1 and 2 the texts,
// 3 the close button, 4.. the numbers 1 to 99 (null when no menu is open).
GUIObject* TPJerseyMenuObjects();
// The message last shown (its formatted text; tests).
const char* TPLastMessage();
// Forgets the screen (tests, after the GUI is torn down under it).
void TPResetScreen();

// Opens the player profile dialog over the screen: arg = player number |
// (team id << 16), the team giving the dialog its colour (a pool's id lies
// outside the colour table: grey). The edit lines screen uses it too. 0
// when the dialog opened.
int32_t TPOpenProfile(int32_t arg);

// Where the go-to ladder leads: the enter tasks of the team-management
// screens in ladder order of each mode (trade screen: free agents, create
// player, edit lines, custom team, coach; free-agent screen: trade, create
// player, edit lines, custom team, coach). Screens not built yet hold the
// set-up screen's stand-in task. Tests may replace entries.
extern int32_t (*TPGoToTargets[2][5])(int32_t);
