// The load and delete pop-up over the game set-up screen: every league
// file and every standalone saved game (loadlist.cpp builds the list from
// the files, which it treats as outside input), with its kind and date.
// Accept loads a league (its next-game screen opens) or resumes a saved
// game; delete removes the chosen entry's files after a question.
#include <cstdio>
#include <cstring>
#include <vector>

#include "arena/replay.h"
#include "frontend/dates.h"
#include "frontend/frontend.h"
#include "frontend/loadlist.h"
#include "frontend/loadpopup.h"
#include "frontend/screens.h"
#include "gui/buttons.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/scrolllist.h"
#include "gui/statictext.h"
#include "league/leaguerecords.h"
#include "match/playgame.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strformat.h"
#include "shell/strings.h"

namespace {

// Shows the load list as a dialog of one button row per entry and carries out the load or delete
// chosen there. FLOpen builds the entries, rows and buttons into one shared state; pressing a row
// records its index, which the accept and delete buttons then act on. Handlers mostly queue tasks
// instead of doing the work inside the event, and each task first removes itself from the queue.
// Accepting copies the entry aside, closes the dialog and leaves the rest to FELeagueLoaded,
// followed for a saved game by FLStartSavedGame. Deleting asks first, then rebuilds the rows in
// place.
enum : int32_t {
  OBJ_FRAME = 0,
  OBJ_HEADINGS = 1,
  OBJ_LIST = 2,
  OBJ_DELETE = 3,
  OBJ_ACCEPT = 4,
  OBJ_CANCEL = 5,
  kObjects = 6,
};

constexpr int32_t kRowHeight = 25, kRowWidth = 440;
constexpr int32_t kVisibleRows = 5;
constexpr uint32_t kRowFocused = 0x800000AA;
constexpr uint32_t kSelected = 0xFFAA0000;
constexpr int32_t kTextLeague = 1480;  // the kind column's "league"
constexpr int32_t kTextSaved = 896;
constexpr int32_t kTextChooseFirst = 997;
constexpr int32_t kTextAskDelete = 1020;
constexpr int32_t kTextUnreadable = 1021;
constexpr int32_t kTextDeleteButton = 147;

// The name has one byte more than FLEntry's, so even a full 60-character name gets a terminator.
struct RowText {
  char name[kFLNameSize + 1];
  char kind[25];
  char date[25];
};

// The selected and deleting fields are indices into entries, -1 for none. Row i, text i and entry
// i belong together, so entries, texts and rows must change together.
struct Popup {
  bool open = false;
  GUIObject* objects = nullptr;
  GUIObject* rows = nullptr;
  int32_t rowcount = 0;
  std::vector<FLEntry> entries;
  std::vector<RowText> texts;
  uint8_t numbers[kFLNumbers] = {};
  int32_t selected = -1;
  int32_t deleting = -1;
  char question[200] = {};
  FLDeleteOps ops = FLDefaultDeleteOps();
};
Popup pp;

// The entry FELeagueLoaded works on (copied: the list may go first).
FLEntry loadentry{};

// Picks out the three columns by position: buildrows places them at y 5 with x from 0 up. A column
// moved to another y would no longer change colour.
void textcolour(GUIObject& row, uint32_t colour) {
  for (int32_t i = 0; i < row.itemcount; ++i) {
    if (row.items[i].type == GP_TEXT && row.items[i].x >= 0 && row.items[i].y == 5) row.items[i].colour = colour;
  }
}

int32_t rowevent(GUIObject* object, int32_t event) {
  if (object == nullptr) return 0;
  const int32_t index = object->identifier;
  switch (event) {
    case GUI_EV_FOCUS:
      // The chosen row keeps its own colour with or without the focus, so the choice stays visible
      // while the focus is on a button.
      textcolour(*object, index == pp.selected ? kSelected : FEBTN_TEXT_FOCUSED);
      GUIRedrawObject(object);
      break;
    case GUI_EV_UNFOCUS:
      if (index != pp.selected) {
        textcolour(*object, GUI_WHITE);
        GUIRedrawObject(object);
      }
      break;
    case GUI_EV_PRESS:
      // The old row must turn white before selected is overwritten, or two rows would look chosen.
      // Pressing the same row again ends in the selected colour.
      if (pp.selected >= 0 && pp.selected < pp.rowcount && pp.rows != nullptr) {
        textcolour(pp.rows[pp.selected], GUI_WHITE);
        GUIRedrawObject(&pp.rows[pp.selected]);
      }
      pp.selected = index;
      // Delete can be reached only once a row is chosen; FLLoadPopupRows takes it away again after
      // a delete.
      if (pp.objects != nullptr) pp.objects[OBJ_DELETE].flags |= GUI_SELECTABLE;
      textcolour(*object, kSelected);
      GUIRedrawObject(object);
      break;
    default:
      break;
  }
  return 0;
}

// The strings are kept in pp, not in locals, so they outlive this call.
void rowtexts() {
  pp.texts.assign(pp.entries.size(), RowText{});
  for (size_t i = 0; i < pp.entries.size(); ++i) {
    const FLEntry& e = pp.entries[i];
    RowText& t = pp.texts[i];
    std::memcpy(t.name, e.name, kFLNameSize);
    t.name[kFLNameSize] = '\0';
    // Cuts a long text to 24 characters to fit the column buffer.
    std::snprintf(t.kind, sizeof t.kind, "%s", STRGet(0, e.kind == FL_KIND_LEAGUE ? kTextLeague : kTextSaved));
    DATEFormat(t.date, sizeof t.date, e.year, e.month, e.day);
  }
}

// The rows of the list (FLBuildList): one button per entry.
bool buildrows(GUIObject* list, int32_t x, int32_t y, int32_t kindx, int32_t datex) {
  rowtexts();
  pp.rowcount = static_cast<int32_t>(pp.entries.size());
  pp.rows = nullptr;
  // With no entries a bare object takes the list's place, so the object array has no uninitialised
  // slot.
  if (pp.rowcount == 0) return ObjectsCreate(list, x, y, 0) == 0;
  pp.rows = GUIAllocObjects("flpop", pp.rowcount);
  if (pp.rows == nullptr) return false;
  int32_t failed = 0;
  for (int32_t i = 0; i < pp.rowcount; ++i) {
    GUIObject& row = pp.rows[i];
    const RowText& t = pp.texts[static_cast<size_t>(i)];
    // Rows lie relative to the list: the list's position places them.
    failed |= FrameTextButtonCreate(&row, "", GUI_WHITE, GUI_WHITE, GUI_WHITE, kRowFocused, 0, kRowHeight * i,
                                    kRowWidth, kRowHeight, rowevent);
    // Restricts the button's first item to the focused and pressed states. The null test covers a
    // row that failed to build, as failures are only acted on after the loop.
    if (row.items != nullptr) row.items[0].statemask = GUI_STATE_FOCUSED | GUI_STATE_PRESSED;
    TextConnect(&row, t.name, 0, 5);
    // Columns are relative to the row, so the list's x is taken off: with the default geometry,
    // 337 - 96 puts the kind at 241.
    TextConnect(&row, t.kind, kindx - x, 5);
    TextConnect(&row, t.date, datex - x, 5);
    // Lets rowevent get from the pressed object back to its entry.
    row.identifier = i;
  }
  if (failed != 0) {
    // The list has not taken the rows yet, so they must be freed here.
    GUIFreeObjects(pp.rows, pp.rowcount);
    pp.rows = nullptr;
    return false;
  }
  // From here the list owns the rows.
  return ScrollListCreate(list, pp.rows, pp.rowcount, x, y, 438, 150, SCROLLLIST_VERTICAL, kVisibleRows, 1, nullptr) ==
         0;
}

int32_t messagetask(int32_t text) {
  // The text number is the task's argument, so removal has to name the same pair that was queued.
  RemoveProcessCallback(messagetask, text);
  MenuDialog(STRGet(0, text), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

// Undoes the pointer limits FLOpen pushed. The dialog is popped by a queued task, because this
// runs inside an event of one of its own buttons; pp.open stays true until popupclosed.
void closepopup() {
  PTRPopLimits();
  AddProcessCallback(GUIPopDialog, 0);
}

int32_t acceptpressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || !pp.open) return 0;
  // Without a choice the pop-up stays open and a message asks for one.
  if (pp.selected < 0 || pp.selected >= static_cast<int32_t>(pp.entries.size())) {
    AddProcessCallback(messagetask, kTextChooseFirst);
    return 0;
  }
  // A copy, so the entry no longer depends on the list once closing has begun.
  const FLEntry e = pp.entries[static_cast<size_t>(pp.selected)];
  closepopup();
  if (e.kind == FL_KIND_LEAGUE) {
    loadentry = e;
    AddProcessCallback(FELeagueLoaded, 1);
    return 0;
  }
  db::GameInfo& block = FEGameBlock();
  pggame = &block;
  // The pop-up is already closing here. A failed read only queues the message: no game is started,
  // and the settings and the title table's current entry stay as they were.
  if (HLTReadGameBlock(e.number, 1) != 0) {
    AddProcessCallback(messagetask, kTextUnreadable);
    return 0;
  }
  block.game.savedGame = e.number;
  loadentry = e;
  // Queued ahead of the start task: this one puts the settings into exhibition mode with no league
  // and saves them.
  AddProcessCallback(FELeagueLoaded, 1);
  AddProcessCallback(FLStartSavedGame, 0);
  // Slot index of the title table: game 104 gives 4, while game 57 has no slot and gives -1.
  FLTitles().current = e.number >= kFLTitleFirst ? e.number - kFLTitleFirst : -1;
  return 0;
}

int32_t cancelpressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || !pp.open) return 0;
  closepopup();
  return 0;
}

int32_t deletetask(int32_t index) {
  RemoveProcessCallback(deletetask, index);
  // The pop-up may have closed between the answer and this task.
  if (!pp.open || pp.objects == nullptr) return 0;
  // On failure the entry, the rows and the selection all stay as they were.
  if (FLDeleteEntry(pp.entries, index, pp.numbers, pp.ops) != 0) return 0;
  // Later entries have moved up, so the old index would now point at a different file.
  pp.selected = -1;
  FLLoadPopupRows();
  return 0;
}

void deleteanswer(void*, int32_t answer) {
  // Only answer 1 deletes. The work waits for a task because it frees and rebuilds rows of the
  // dialog beneath the question.
  if (answer == 1 && pp.deleting >= 0) AddProcessCallback(deletetask, pp.deleting);
}

int32_t deletepressed(GUIObject* object, int32_t event) {
  if (event != GUI_EV_PRESS || !pp.open) return 0;
  if (pp.selected < 0 || pp.selected >= static_cast<int32_t>(pp.entries.size())) return 0;
  const FLEntry& e = pp.entries[static_cast<size_t>(pp.selected)];
  // Checked before the question is asked, so the league in use gets an explanation instead of a
  // confirmation.
  const int32_t refused = FLDeleteRefusal(e, FEMode(), gSettings.current_league);
  if (refused != 0) {
    AddProcessCallback(messagetask, refused);
    return 0;
  }
  char name[kFLNameSize + 1] = {};
  // The target's extra zero byte terminates a name that fills all 60 bytes.
  std::memcpy(name, e.name, kFLNameSize);
  STRFormat(pp.question, sizeof pp.question, STRGet(0, kTextAskDelete), {name});
  // Remembers which entry the question named, separately from the selection.
  pp.deleting = pp.selected;
  (void)object;
  MenuDialog(pp.question, 0, 0, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, deleteanswer);
  return 0;
}

// Drops the pointers without freeing anything. The entries and texts remain until the next FLOpen
// resets them.
void popupclosed(void*, int32_t) {
  pp.open = false;
  pp.objects = nullptr;
  pp.rows = nullptr;
  pp.rowcount = 0;
}

// The list's geometry, taken while the layout is selected.
struct Geometry {
  int32_t rowx = 96, rowy = 161, kindx = 337, datex = 421;
};
// Kept because FLLoadPopupRows rebuilds the list after FLOpen has released the layout.
Geometry geo;

}  // namespace

// The choice survives opening and closing: FLOpen carries ops across its resets. Null restores the
// real file removals.
void FLSetDeleteOps(const FLDeleteOps* ops) { pp.ops = ops != nullptr ? *ops : FLDefaultDeleteOps(); }

// Rebuilds only the list object inside the existing array, so the dialog and its other buttons
// stay in place. Does nothing while no pop-up is up.
void FLLoadPopupRows() {
  if (pp.objects == nullptr) return;
  GUIObject* list = &pp.objects[OBJ_LIST];
  // The old rows go with the list object; the new list takes its place.
  GUIFreeObjects(list->children, list->childcount);
  if (list->items != nullptr) GPFreeList(list->items, list->itemcount);
  ObjectClear(list);
  pp.rows = nullptr;
  buildrows(list, geo.rowx, geo.rowy, geo.kindx, geo.datex);
  // Nothing is selected after a rebuild, so Delete has nothing to act on.
  pp.objects[OBJ_DELETE].flags &= static_cast<uint8_t>(~GUI_SELECTABLE);
  // Freeing the rows took the focus with them.
  GUISetFocus(GUIGetMenu(), &pp.objects[OBJ_CANCEL]);
  if (MainMenu* menu = GUIGetMenu()) GUIMarkOverlaps(menu->levels, GUIGetMenuDepth());
  GUIPostEvent(GUI_EVK_REDRAW, 70, 113, 500, 225);
}

int32_t FLOpen(int32_t arg) {
  RemoveProcessCallback(FLOpen, arg);
  if (pp.open) return 0;
  // Resetting pp would put back the default removals, so a replacement set is carried over.
  const FLDeleteOps ops = pp.ops;
  pp = Popup{};
  pp.ops = ops;
  LAYSelect("fl_pop.lay");
  geo = Geometry{LAYItemX(5), LAYItemY(5), LAYItemX(12), LAYItemX(19)};
  int32_t standalone = 0;
  // Also refreshes the shared titles of the standalone games, though not the table's count.
  pp.entries = FLBuildEntries(FLListLeagueFiles(), FLListSavedFiles(), pp.numbers, &standalone, &FLTitles());
  GUIObject* o = GUIAllocObjects("flpop", kObjects);
  if (o == nullptr) {
    LAYRelease();
    return 0;
  }
  int32_t failed = DialogCreate(&o[OBJ_FRAME], LAYItemX(1), LAYItemY(1), LAYItemW(1), LAYItemH(1));
  failed |= ObjectsCreate(&o[OBJ_HEADINGS], LAYItemX(2), LAYItemY(2), 0);
  TextConnect(&o[OBJ_HEADINGS], STRGet(0, 67), 0, 0);
  TextConnect(&o[OBJ_HEADINGS], STRGet(0, 129), LAYItemX(3) - LAYItemX(2), 0);
  TextConnect(&o[OBJ_HEADINGS], STRGet(0, 128), LAYItemX(4) - LAYItemX(2), 0);
  failed |= buildrows(&o[OBJ_LIST], geo.rowx, geo.rowy, geo.kindx, geo.datex) ? 0 : 1;
  failed |= WideButtonCreate(&o[OBJ_DELETE], STRGet(0, kTextDeleteButton), LAYItemX(28), LAYItemY(28), 1,
                             deletepressed);
  o[OBJ_DELETE].flags &= static_cast<uint8_t>(~GUI_SELECTABLE);
  failed |= AcceptButtonCreate(&o[OBJ_ACCEPT], LAYItemX(26), LAYItemY(26), acceptpressed);
  failed |= CancelButtonCreate(&o[OBJ_CANCEL], LAYItemX(27), LAYItemY(27), cancelpressed);
  // Read before the layout is released; the pointer limits are set only after the dialog has been
  // pushed.
  const int32_t fx = LAYItemX(1), fy = LAYItemY(1), fw = LAYItemW(1), fh = LAYItemH(1);
  LAYRelease();
  // Cancel gets the initial focus. If any part failed, the array is freed and the state reset; no
  // pointer limits have been pushed yet, so there are none to undo.
  if (failed != 0 || GUIPushDialog(o, kObjects, &o[OBJ_CANCEL], nullptr, popupclosed) != 0) {
    GUIFreeObjects(o, kObjects);
    pp = Popup{};
    pp.ops = ops;
    return 0;
  }
  pp.objects = o;
  pp.open = true;
  pp.selected = -1;
  PTRPushLimits(fx, fy, fw, fh);
  return 0;
}

int32_t FELeagueLoaded(int32_t arg) {
  RemoveProcessCallback(FELeagueLoaded, arg);
  const FLEntry e = loadentry;
  // Cleared so that the entry is used once; a repeated run finds no kind and only saves the
  // settings.
  loadentry = FLEntry{};
  if (e.kind == FL_KIND_LEAGUE) {
    // If the league file cannot be made current, file 1, the exhibition file, takes its place and
    // the set-up screen is reopened.
    if (DB_setCurrentFile(nullptr, e.league) != DB_OK) {
      gSettings.current_mode = FEMODE_EXHIBITION;
      gSettings.current_league = 0;
      DB_setCurrentFile(nullptr, 1);
      DB_loadLeague();
      if (FEScreenExit != nullptr) AddProcessCallback(FEScreenExit, 0);
      AddProcessCallback(GSOpenExhibition, 0);
      return 0;
    }
    DB_loadLeague();
    // The exit of the current screen is queued before the next one opens.
    if (FEScreenExit != nullptr) AddProcessCallback(FEScreenExit, 0);
    AddProcessCallback(LPOpenNextGame, 0);
    if (const db::LeagueHeader* h = LHLoaded()) {
      // The low three bits of the flags hold the mode: 0x2B gives 3. Without a loaded header the
      // settings keep their values.
      gSettings.current_mode = h->flags & 0x07;
      gSettings.current_league = e.league;
    }
  } else if (e.kind == FL_KIND_SAVED) {
    gSettings.current_mode = FEMODE_EXHIBITION;
    gSettings.current_league = 0;
  }
  CFGSave(gSettings);
  return 0;
}

int32_t FLStartSavedGame(int32_t arg) {
  RemoveProcessCallback(FLStartSavedGame, arg);
  // Called directly, not queued, so the current screen's exit has run before FEExitToGame.
  if (FEScreenExit != nullptr) FEScreenExit(0);
  FEExitToGame();
  FESetIntroDone(1);
  return 0;
}

// The entries are a copy, but the object and row pointers are the live ones and go stale once the
// pop-up closes or its rows are rebuilt.
FLPopupView FLCurrentPopup() {
  FLPopupView v;
  v.open = pp.open;
  v.objects = pp.objects;
  v.rows = pp.rows;
  v.selected = pp.selected;
  v.entries = pp.entries;
  return v;
}
