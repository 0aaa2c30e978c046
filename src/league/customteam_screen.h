// The custom team builder ("TRAD_SCR.LAY" in custom-team mode): custom team
// 46 or 47 on the left, a club team or a free-agent pool on the right; a
// press on a source row copies the player onto the custom team, a press on
// a custom-team row takes him off. The rules are customteam.h's; this file
// draws and asks. Offered in exhibition modes only.
//
// Changes stay in a private copy of the team table until the user leaves:
// the accept button always stores, the cancel button and the go-to ladder
// ask first when something changed. A store that fails shows text 1202 and
// keeps the screen with its changes.
#pragma once

#include <cstdint>

#include "shell/dbrecords.h"

struct GUIObject;

// The enter task (argument ignored) and the close task.
int32_t CTOpen(int32_t arg);
int32_t CTClose(int32_t arg);
// Queued by a press on a source row or a custom-team row (argument: the row).
int32_t CTAddPlayer(int32_t row);
int32_t CTRemovePlayer(int32_t row);

// Objects of the open screen, in this order (tests).
enum CTObject : int32_t {
  kCTObjTitle = 0,
  kCTObjHelp,
  kCTObjCancel,
  kCTObjAccept,
  kCTObjBox0,      // the custom team's box
  kCTObjBox1,      // the source's box
  kCTObjCustom,    // spinner: team 46 or 47
  kCTObjSource,    // ladder: clubs and pools
  kCTObjList0,     // roster scroll lists
  kCTObjList1,
  kCTObjCaption0,  // open slots over each list
  kCTObjCaption1,
  kCTObjNeedsBox,
  kCTObjNeedsTitle,
  kCTObjNeedSkaters,
  kCTObjNeedGoalies,
  kCTObjAttribute,
  kCTObjGoTo,
  kCTObjects,
};

// What the open screen shows (tests): null objects when closed.
struct CTView {
  GUIObject* objects = nullptr;
  const db::TeamRecord* table = nullptr;  // the private table (50 records)
  int32_t custom = 46;                    // team record on the left
  int32_t source = 0;                     // team record on the right
  bool changed = false;
  const char* needs[2] = {};
  int32_t rows[2] = {};                   // rows listed on each side
};
CTView CTCurrentView();
// The roster slot shown in a row of a side (-1 none) and the row object.
int32_t CTRowSlot(int32_t side, int32_t row);
GUIObject* CTRosterRow(int32_t side, int32_t row);
// The message last shown (its text; tests).
const char* CTLastMessage();
// Forgets the screen (tests, after the GUI is torn down under it).
void CTResetScreen();

// Where the go-to ladder leads, in ladder order: trade, free agents, create
// player, edit lines, coach. Screens not built yet hold the set-up screen's
// stand-in task. Tests may replace entries.
extern int32_t (*CTGoToTargets[5])(int32_t);
