// The league client's screens (leaguemenu_screen.cpp): the join menu, the
// link menu with its team list, chat box and legend, the password dialog
// and the progress box. The conversation with the commissioner behind them
// is leaguelink.h's; the screens install its hooks and run its frame.
// Main thread only.
#pragma once

#include <cstdint>

struct GUIObject;

// GUI task of the connection screen on a machine without the league:
// backdrop kind 4, the menu (texts 790, 791), then the driver's join
// ('#' until the file starts). When the league is stored the link menu
// follows.
int32_t NLJoinMenu(int32_t arg);
// GUI task: backdrop kind 4, title (155 + league type, 792), accept
// (NLDisconnect), help, the chat box at 200, 300 (400 x 100), the team list
// of the human teams (scroll list at 50, 100, 8 rows of 20 pixels), the
// legend paint hook; then AskForLeagueSettings.
int32_t NLLinkMenu(int32_t arg);
// The menus' task: one frame of the driver.
int32_t NLMenuTask(int32_t arg);
// Tears the menu down (the network stays as it is).
int32_t NLMenuLeave(int32_t arg);
// The password dialog over the link menu: text 967 at 240, 240 and an
// 8-character entry at 240, 260. On accept the typed text goes to the
// driver for the slot's challenge and the entry's buffer is wiped.
void NLPasswordEntry(int32_t slot);
// The link menu's paint hook: the legend (239, 240, 884) and the column
// captions (936, 787, 937).
void NLLinkPaint();

// For tests.
struct NLMenuInfo {
  int32_t kind;  // 0 none, 1 join menu, 2 link menu
  int32_t box;   // progress box: 0 none, 1 receiving, 2 sending
  int32_t rows;  // team list rows
  int32_t passwordslot;  // slot of the open password dialog, -1 none
};
NLMenuInfo NLMenuState();
GUIObject* NLMenuObjects();
GUIObject* NLMenuRow(int32_t i);
// Column 0 owner, 1 team, 2 next opponent.
const char* NLMenuRowText(int32_t i, int32_t column);
uint32_t NLMenuRowColour(int32_t i);
// The password dialog's entry buffer (all zero outside typing).
const char* NLPasswordBuffer();
void NLMenuResetState();
