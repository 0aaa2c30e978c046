// The load and delete pop-up of the game set-up screen (FLOpen) and the
// tasks that load what it chose: FELeagueLoaded (a league becomes current
// and its next-game screen opens; a saved game records mode 0) and
// FLStartSavedGame (the front end ends and the resumed match plays with
// no announcer before it). The list itself is loadlist.h's.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/loadlist.h"

struct GUIObject;

// Task: builds the list from the files and pushes the pop-up as a dialog
// level over the current screen (cancel focused, no row chosen).
int32_t FLOpen(int32_t arg);
// Task: loads the entry the pop-up's accept chose.
int32_t FELeagueLoaded(int32_t arg);
// Task: leaves the front end to play the saved game read into the game
// block.
int32_t FLStartSavedGame(int32_t arg);
// Rebuilds the rows of the open pop-up from its entries (after a delete).
void FLLoadPopupRows();
// The removals the pop-up's delete makes; null restores the files' own.
void FLSetDeleteOps(const FLDeleteOps* ops);

// For tests: what the open pop-up shows.
struct FLPopupView {
  bool open = false;
  GUIObject* objects = nullptr;
  GUIObject* rows = nullptr;
  int32_t selected = -1;
  std::vector<FLEntry> entries;
};
FLPopupView FLCurrentPopup();
// Object indices of the pop-up.
inline constexpr int32_t FL_OBJ_LIST = 2;
inline constexpr int32_t FL_OBJ_DELETE = 3;
inline constexpr int32_t FL_OBJ_ACCEPT = 4;
inline constexpr int32_t FL_OBJ_CANCEL = 5;
