// The rules pop-up: eleven rows of spinners and one slider over a copy of
// the rules word, written back on accept.
#include "frontend/rules.h"

#include <algorithm>
#include <array>

#include "frontend/frontend.h"
#include "gui/buttons.h"
#include "gui/dialog.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/scrolllist.h"
#include "gui/slider.h"
#include "gui/statictext.h"
#include "shell/dbfile.h"
#include "shell/dbrecords.h"
#include "shell/strings.h"

// Edits the packed bit fields of a rules word in a pop-up, with the table below telling each row
// which bits it owns. RUOpen picks the word to edit, takes a masked copy, builds the dialog and
// pushes it. From then on the spinner and slider callbacks change only the copy, through setfield.
// Accept merges the copy into the word, stores the record and leaves, while cancel just leaves.
// All of them share the single state object ru, whose open flag is set last on opening and cleared
// first on leaving.
const RURow RURows[RU_ROWS] = {
    {16, 3, 15, {16, 17, 18}, 3, false, true},       // period length
    {0, 7, 142, {0, 0, 0}, 6, true, true},           // penalty frequency 0..5
    {15, 1, 24, {34, 33, 0}, 2, false, false},       // fights
    {6, 1, 25, {34, 33, 0}, 2, false, false},        // offside
    {8, 1, 26, {34, 33, 0}, 2, false, false},        // icing
    {7, 1, 27, {34, 33, 0}, 2, false, false},        // two-line pass
    {11, 1, 28, {34, 33, 0}, 2, false, true},        // injuries
    {9, 3, 29, {34, 146, 145}, 3, false, false},     // line changes
    {19, 7, 30, {1012, 1013, 1014}, 3, false, false},  // goal replays
    {22, 1, 31, {34, 33, 0}, 2, false, false},       // intro presentation
    {24, 1, 32, {34, 33, 0}, 2, false, false},       // anthems and face-off presentation
};

namespace {

// RUOpen's array is, in order, the dialog, title, list, accept and cancel; RUCurrentView relies on
// the last two being at 3 and 4.
constexpr int32_t kDialogObjects = 5;
constexpr uint32_t kBits3To5 = 7u << 3;
constexpr uint32_t kHighlight = 0xFFFFFF50;

struct RulesState {
  bool open = false;
  GUIObject* dialog = nullptr;  // the level's array (the level owns it)
  GUIObject* rows = nullptr;    // the list's rows (the list owns them)
  uint32_t copy = 0;
  // Points into ExhibSettings or the cached league header, so it is borrowed and must not be
  // freed.
  uint32_t* word = nullptr;
  bool league = false;
  // Choice texts per row (they must live as long as the spinners).
  std::array<std::array<const char*, 3>, RU_ROWS> choices{};
  // The slider position shown, to store only a real move.
  int32_t sliderpos = 0;
};
RulesState ru;

uint32_t fieldmask(int32_t row) { return RURows[row].mask << RURows[row].shift; }

// Finds the row by address, so it works only while ru.rows is set; callers must handle -1.
int32_t rowof(GUIObject* object) {
  if (ru.rows == nullptr) return -1;
  for (int32_t r = 0; r < RU_ROWS; ++r)
    if (object == &ru.rows[r]) return r;
  return -1;
}

// Clears the field, then inserts the value. Masking the value keeps an oversized one out of
// neighbouring bits: 2 in the line-changes row clears 0x600 and sets 0x400.
void setfield(int32_t row, uint32_t value) {
  ru.copy = (ru.copy & ~fieldmask(row)) | ((value & RURows[row].mask) << RURows[row].shift);
}

int32_t spinnerchanged(GUIObject* object, int32_t code) {
  if (code != GUI_EV_PRESS) return 0;
  const int32_t row = rowof(object);
  if (row >= 0) setfield(row, static_cast<uint32_t>(SpinnerCurrent(object)));
  return 0;
}

// Ignores the event code and compares positions instead. A stored penalty frequency of 7 shows as
// 5, and an event without a move must not replace that 7 with 5.
int32_t sliderchanged(GUIObject* object, int32_t) {
  const int32_t row = rowof(object);
  if (row < 0) return 0;
  if (SliderValue(object) != ru.sliderpos) {
    ru.sliderpos = SliderValue(object);
    setfield(row, static_cast<uint32_t>(ru.sliderpos));
  }
  return 0;
}

void closed(void*, int32_t) {
  ru = RulesState{};
}

// Accept and cancel both leave through the dialog's close; the level
// frees its objects (the rows with the list).
void leave() {
  PTRPopLimits();
  // Registered as a process callback, not called directly, because leave runs inside the handler
  // of a button belonging to the dialog.
  AddProcessCallback(GUIPopDialog, 0);
}

void store() {
  if (ru.league) {
    if (g_dbCaches.header != nullptr)
      DB_writeChunk(db::kChunkLeagueHeader, g_dbCaches.header, sizeof(db::LeagueHeader), 1);
  } else {
    FEWriteExhibSettings();
  }
}

int32_t acceptpressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || !ru.open || ru.word == nullptr) return 0;
  *ru.word = RUMerge(*ru.word, ru.copy);
  store();
  // Clearing open makes a second press return early, so the pointer limits are popped only once.
  ru.open = false;
  leave();
  return 0;
}

int32_t cancelpressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || !ru.open) return 0;
  ru.open = false;
  leave();
  return 0;
}

// Control positions are made relative to the list origin (ox, oy). Failures are collected while
// the remaining rows are still built; cleaning up is left to RUOpen.
bool buildrows(GUIObject* rows, int32_t ox, int32_t oy) {
  int32_t failed = 0;
  for (int32_t r = 0; r < RU_ROWS; ++r) {
    const RURow& def = RURows[r];
    const int32_t x = LAYItemX(2 + r) - ox;
    const int32_t y = LAYItemY(2 + r) - oy + 7;
    GUIObject* o = &rows[r];
    if (def.slider) {
      // Layout item 3 is this row's own item (2 + row 1); a width that is not positive falls back
      // to 100.
      failed |= SliderCreate(o, 0, x, y, LAYItemW(3) > 0 ? LAYItemW(3) : 100, def.count, 1, sliderchanged);
      ru.sliderpos = RUShownChoice(r, ru.copy);
      SliderSetPos(o, ru.sliderpos);
    } else {
      for (int32_t c = 0; c < def.count; ++c) ru.choices[r][c] = STRGet(0, def.choices[c]);
      failed |= SpinnerCreate(o, ru.choices[r].data(), def.count, x, y, 1, spinnerchanged);
      SpinnerSetIndex(o, RUShownChoice(r, ru.copy));
    }
    // The label sits at its layout place, relative to the control; row 0's
    // label item is the list's origin, 5 pixels lower.
    const int32_t labelitem = r == 0 ? 16 : 16 + r;
    const int32_t ly = r == 0 ? LAYItemY(16) + 5 : LAYItemY(labelitem);
    failed |= TextConnect(o, STRGet(0, def.label), LAYItemX(labelitem) - LAYItemX(2 + r), ly - LAYItemY(2 + r));
    // A locked row still shows its value but loses GUI_SELECTABLE; this covers period length,
    // penalty frequency and injuries.
    if (ru.league && def.leaguelocked) {
      o->flags = static_cast<uint8_t>((o->flags & ~GUI_SELECTABLE) | GUI_KEEPUNSELECTABLE);
    }
  }
  return failed == 0;
}

}  // namespace

// Built from the table, so a new row is included by itself. The present rows and bits 3-5 give
// 0x17B8FFF.
uint32_t RUEditedMask() {
  uint32_t mask = kBits3To5;
  for (int32_t r = 0; r < RU_ROWS; ++r) mask |= fieldmask(r);
  return mask;
}

// With word 0x40040 and copy 0 the result is 0x40000: bit 6 is edited and cleared, bit 18 belongs
// to no row and survives.
uint32_t RUMerge(uint32_t word, uint32_t copy) {
  const uint32_t mask = RUEditedMask();
  return (word & ~mask) | (copy & mask);
}

int32_t RUShownChoice(int32_t row, uint32_t word) {
  if (row < 0 || row >= RU_ROWS) return 0;
  const int32_t value = static_cast<int32_t>((word >> RURows[row].shift) & RURows[row].mask);
  return std::min(value, RURows[row].count - 1);
}

int32_t RUOpen(int32_t arg) {
  // Removes itself first so that the task runs once, whichever way it returns.
  RemoveProcessCallback(RUOpen, arg);
  if (ru.open) return 0;
  const bool league = FEMode() > FEMODE_SHOOTOUT;
  uint32_t* word = &ExhibSettings.rules;
  if (league) {
    if (g_dbCaches.header == nullptr) return 0;
    word = &g_dbCaches.header->rules;
  }
  // From here every exit must call LAYRelease; the return above for a missing header comes before
  // the selection.
  LAYSelect("Rule_scr.lay");
  ru = RulesState{};
  ru.league = league;
  ru.word = word;
  ru.copy = *word & RUEditedMask();
  GUIObject* o = GUIAllocObjects("rules menu", kDialogObjects);
  GUIObject* rows = GUIAllocObjects("rules rows", RU_ROWS);
  if (o == nullptr || rows == nullptr) {
    if (o != nullptr) GUIFreeObjects(o, kDialogObjects);
    if (rows != nullptr) GUIFreeObjects(rows, RU_ROWS);
    LAYRelease();
    ru = RulesState{};
    return 0;
  }
  ru.rows = rows;
  const int32_t ox = LAYItemX(16), oy = LAYItemY(16);
  int32_t failed = DialogCreate(&o[0], LAYItemX(1), LAYItemY(1), LAYItemW(1), LAYItemH(1));
  failed |= TextCreateMiddle(&o[1], STRGet(0, 9), 320, LAYItemY(15), 300, 30);
  if (o[1].items != nullptr) o[1].items[0].colour = kHighlight;
  const bool rowsbuilt = buildrows(rows, ox, oy);
  failed |= rowsbuilt ? 0 : 1;
  failed |= ScrollListCreate(&o[2], rows, RU_ROWS, ox - 7, oy, 266, 234, SCROLLLIST_VERTICAL, 7, 1, nullptr);
  failed |= AcceptButtonCreate(&o[3], LAYItemX(13), LAYItemY(13), acceptpressed);
  failed |= CancelButtonCreate(&o[4], LAYItemX(14), LAYItemY(14), cancelpressed);
  // From here the list owns the rows (freed with the dialog's objects).
  if (failed != 0) {
    // Null children mean the list never took the rows, so they are freed here. Otherwise they go
    // with the dialog's objects, and freeing them here too would be a double free.
    if (o[2].children == nullptr) GUIFreeObjects(rows, RU_ROWS);
    GUIFreeObjects(o, kDialogObjects);
    LAYRelease();
    ru = RulesState{};
    return 0;
  }
  // Pushed before the dialog, so a failed push has to pop the limits again.
  PTRPushLimits(LAYItemX(1), LAYItemY(1), LAYItemW(1), LAYItemH(1));
  if (GUIPushDialog(o, kDialogObjects, &o[4], nullptr, closed) != 0) {
    PTRPopLimits();
    GUIFreeObjects(o, kDialogObjects);
    LAYRelease();
    ru = RulesState{};
    return 0;
  }
  ru.dialog = o;
  ru.open = true;
  LAYRelease();
  return 0;
}

RUView RUCurrentView() {
  RUView v;
  v.open = ru.open;
  if (ru.open && ru.rows != nullptr)
    for (int32_t r = 0; r < RU_ROWS; ++r) v.rows[r] = &ru.rows[r];
  v.copy = ru.copy;
  v.word = ru.word;
  if (ru.open && ru.dialog != nullptr) {
    v.accept = &ru.dialog[3];
    v.cancel = &ru.dialog[4];
  }
  return v;
}

// Only forgets the pointers; no object is freed.
void RUResetState() { ru = RulesState{}; }
