// The rules pop-up (RU*): a dialog level over the current screen with a
// scroll list of eleven rows editing the match rules of the exhibition and
// shootout games (ExhibSettings.rules, chunk 11) or of the loaded league
// (the rules word at the start of the league header, chunk 12).
//
// The rows edit a copy; accept writes back only the rows' fields and bits
// 3-5 (which no row shows) and stores the record; cancel changes nothing.
// A field holding a value beyond its last choice (a goal-replay value of
// 3..7, say) shows as the last choice and is written back as it was unless
// its row is changed.
#pragma once

#include <cstdint>

struct GUIObject;

// The enter task (argument ignored): builds and pushes the pop-up. Does
// nothing but remove itself in a league mode without a loaded league.
int32_t RUOpen(int32_t arg);

inline constexpr int32_t RU_ROWS = 11;

// One row: the field's first bit and mask (after shifting), the label
// text, the choice texts (0 ends; a slider row has none) and whether the
// row is locked in league modes.
struct RURow {
  int32_t shift;
  uint32_t mask;
  int32_t label;
  int32_t choices[3];
  int32_t count;  // choices of a spinner, positions of the slider
  bool slider;
  bool leaguelocked;
};
extern const RURow RURows[RU_ROWS];
// The bits accept writes back: every row's field and bits 3-5.
uint32_t RUEditedMask();
// The word accept writes: the edited bits from copy, the others from word.
uint32_t RUMerge(uint32_t word, uint32_t copy);
// The choice a row shows for a word (values beyond the last choice show as
// the last).
int32_t RUShownChoice(int32_t row, uint32_t word);

// For tests: the open pop-up's row objects (null when closed), its editing
// copy and the word it edits.
struct RUView {
  bool open = false;
  GUIObject* rows[RU_ROWS] = {};
  uint32_t copy = 0;
  uint32_t* word = nullptr;
  GUIObject* accept = nullptr;
  GUIObject* cancel = nullptr;
};
RUView RUCurrentView();
void RUResetState();
