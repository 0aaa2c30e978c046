// The custom team builder (see customteam_screen.h).
//
// A press on a roster row queues CTAddPlayer or CTRemovePlayer: the row's
// list is rebuilt by the change, and a row must not free itself from its
// own callback. Messages are opened by a task of the next frame, as the
// trade screen does.
#include "league/customteam_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/coach.h"
#include "frontend/frontend.h"
#include "frontend/gamesetup.h"
#include "frontend/screens.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/powerbar.h"
#include "gui/scrolllist.h"
#include "gui/statictext.h"
#include "league/createplayer.h"
#include "league/customteam.h"
#include "league/editlines_screen.h"
#include "league/trade.h"
#include "league/trade_screen.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strformat.h"
#include "shell/strings.h"

namespace {

constexpr int32_t kTextTeams = 96, kTextSubtitle = 110, kTextTitleExhibition = 155, kTextTitleShootout = 157,
                  kTextPoolZero = 341, kTextOpenSlots = 946, kTextRating = 906, kTextGoTo = 11,
                  kTextDiscardQuestion = 857, kTextLeaveQuestion = 754, kTextSaveFailed = 1202;
constexpr int32_t kHelpCustomTeam = 108;
// In the order of CTGoToTargets: the ladder's entry number indexes both tables.
constexpr int32_t kGoToTexts[5] = {105, 109, 106, 107, 306};
// Indexed by roster position; position 0 has no text, and rowTexts caps larger values at 5.
constexpr int32_t kPositionTexts[6] = {0, 260, 261, 262, 265, 266};

constexpr uint32_t kWhite = 0xFFFFFFFF, kInjured = 0xFFAA0000, kFocused = 0xFFFFFF50;
constexpr int32_t kRowHeight = 20, kRowWidth = 200, kVisibleRows = 8;
constexpr int32_t kBarX = 187, kBarWidth = 60, kBarHeight = 12, kBarRange = 25;
// Sizes with the terminator: a number is reduced to two digits before printing, and a longer name
// is cut to 19 characters.
constexpr int32_t kNameChars = 20, kNumberChars = 4;
// The needs box.
constexpr int32_t kNeedsX = 160, kNeedsY = 330, kNeedsW = 320, kNeedsH = 52;

// The texts of one row. They live in the screen state and not on the stack of makeRow, so they
// last as long as the row's draw items.
struct RowTexts {
  char number[kNumberChars] = {};
  char name[kNameChars] = {};
};

// Everything the open builder works with, allocated by CTOpen and deleted by CTClose. Side 0 is
// the custom team and side 1 the source, in 'view', 'rows' and 'caption' alike.
struct Screen {
  GUIObject* objects = nullptr;
  // Additions and removals happen here. Leaving without saving therefore needs no undo: the copy
  // disappears with the screen.
  db::TeamRecord table[db::kTeamRecords] = {};  // private copy, pools in 48 and 49
  db::PoolRecord pools[2] = {};
  // Its 'teams' pointer refers to 'table' above, so the state must not be copied or moved while
  // the screen is open.
  TPState view{};  // rows and attribute bars of both sides
  int32_t sourceEntry = 0;
  bool changed = false;
  // build gives these buffers and the captions to the text objects once; later changes rewrite the
  // buffers in place and redraw.
  char needs[2][20] = {};
  const char* customNames[2] = {};
  const char* sourceNames[kCTSources] = {};
  const char* attributeLabels[20] = {};
  const char* goTo[5] = {};
  RowTexts rows[2][db::kRosterSlots];
  char caption[2][64] = {};
  char message[256] = {};
  // The go-to entry waiting for the answer to the save question, or -1 when no question is open.
  int32_t pendingDestination = -1;
  // False while CTOpen is still building; until then keepFocusOff leaves the focus alone.
  bool built = false;
  // Position and size of the layout items 1-15; index 0 is not filled.
  int32_t place[16][4] = {};
};
// Null while the builder is closed. Queued tasks and dialog answers can arrive after closing,
// which is why they test it first.
Screen* screen = nullptr;
// Kept outside the screen state, so the last message can still be read after the builder has
// closed.
char lastMessage[256] = {};

GUIObject& object(int32_t i) { return screen->objects[i]; }
int32_t itemX(int i) { return screen->place[i][0]; }
int32_t itemY(int i) { return screen->place[i][1]; }
int32_t itemW(int i) { return screen->place[i][2]; }
int32_t itemH(int i) { return screen->place[i][3]; }

int custom() { return screen->view.side[0].team; }
int source() { return screen->view.side[1].team; }

void redrawAll() { GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480); }

// Reads the private table, so a row shows additions and removals that are not saved yet.
uint32_t sideWord(int side, int slot) {
  const int team = screen->view.side[side].team;
  return TPSlotWord(screen->table[team], team, slot);
}

// Rows of both sides: every used slot of the custom team; the source's
// used slots among its first 28 (a pool's later slots are not offered).
void listRows() {
  // TPListRoster fills the rows with slot numbers, then those from 28 up are squeezed out in
  // place: rows 0, 5, 27, 28, 31 become 0, 5, 27. Writing never overtakes reading because 'kept'
  // is at most 'r'. The custom team has no slot past 27 and loses nothing.
  for (int side = 0; side < 2; ++side) {
    TPListRoster(screen->view, side);
    TPSide& d = screen->view.side[side];
    int kept = 0;
    for (int r = 0; r < d.rowCount; ++r)
      if (d.rows[r] < kCTSourceSlots) d.rows[kept++] = d.rows[r];
    d.rowCount = kept;
  }
}

void playerName(uint32_t word, char* out, size_t size) {
  const db::RawPlayer* raw = DB_cachedRawPlayers();
  const uint32_t p = db::rosterPlayer(word);
  if (!raw || p >= db::kPlayerNumbers) {
    std::snprintf(out, size, "?");
    return;
  }
  const db::RawPlayer& r = raw[p];
  // The precision limits the read to the size of the field, so a last name that fills it without a
  // terminator is still printed correctly. An empty first name prints a space before the dot.
  std::snprintf(out, size, "%c. %.*s", r.firstName[0] ? r.firstName[0] : ' ', static_cast<int>(sizeof r.lastName),
                r.lastName);
}

// Releases what hangs on the object but not the object itself, which is an element of the screen's
// array. Clearing it afterwards lets buildList create a new list in the same place.
void freeObject(GUIObject& o) {
  if (o.children) GUIFreeObjects(o.children, o.childcount);
  if (o.items) GPFreeList(o.items, o.itemcount);
  ObjectClear(&o);
}

// Fills three draw items from 'first' on: position, number and name. The state mask limits them to
// certain button states, which is how a row holds its texts twice in different colours and shows
// one set at a time.
int32_t rowTexts(GUIDrawItem* items, int first, const RowTexts& t, uint32_t word, uint32_t colour, int32_t statemask) {
  const uint32_t pos = std::min<uint32_t>(db::rosterPosition(word), 5);
  const char* texts[3] = {pos ? STRGet(0, kPositionTexts[pos]) : "", t.number, t.name};
  const int32_t xs[3] = {13, 43, 68};
  int32_t failed = 0;
  for (int k = 0; k < 3; ++k) {
    GUIDrawItem& it = items[first + k];
    failed |= GPText(&it, GP_NODRAWNFLAG, texts[k], 0, colour, GP_JUST_MIDDLE, 0, 0);
    it.statemask = static_cast<uint8_t>(statemask);
    it.x = static_cast<int16_t>(xs[k]);
    it.y = static_cast<int16_t>(kRowHeight / 2);
  }
  return failed;
}

int32_t rowPressed(GUIObject* row, int32_t code) {
  if (!screen || code != GUI_EV_PRESS) return 0;
  // Undoes the numbering of makeRow: identifier 107 is side 1, row 7. The factor 100 leaves room
  // because a side lists at most 28 rows.
  const int side = row->identifier / 100, r = row->identifier % 100;
  if (side == 1)
    AddProcessCallback(CTAddPlayer, r);
  else if (side == 0)
    AddProcessCallback(CTRemovePlayer, r);
  return 0;
}

int32_t makeRow(GUIObject* row, int side, int r) {
  const int slot = screen->view.side[side].rows[r];
  const uint32_t word = sideWord(side, slot);
  RowTexts& t = screen->rows[side][r];
  std::snprintf(t.number, sizeof t.number, "%d", static_cast<int>(db::rosterNumber(word) % 100));
  playerName(word, t.name, sizeof t.name);
  // Seven items: the hit box at 0, the texts for the normal and pressed states at 1-3, and the
  // focused texts at 4-6.
  int32_t failed = ObjectsCreate(row, 0, kRowHeight * r, 7);
  if (failed || !row->items) return 1;
  row->kind = GUI_KIND_BUTTON;
  row->state = GUI_STATE_NORMAL;
  row->flags = GUI_VISIBLE | GUI_SELECTABLE;
  row->identifier = side * 100 + r;
  row->callback = rowPressed;
  failed |= GPBox(&row->items[0], GP_HITTEST, kRowWidth, kRowHeight, 0, -1, 0);
  // Bit 17 of the roster word selects the injured colour. The focused texts ignore it and always
  // use the focus colour.
  const uint32_t colour = (word & (1u << 17)) ? kInjured : kWhite;
  failed |= rowTexts(row->items, 1, t, word, colour, GUI_STATE_NORMAL | GUI_STATE_PRESSED);
  failed |= rowTexts(row->items, 4, t, word, kFocused, GUI_STATE_FOCUSED);
  // The bar is a child object rather than a draw item, so showAttribute can change its value
  // without rebuilding the row.
  GUIObject* bar = GUIAllocObjects("ct bar", 1);
  if (!bar) return 1;
  row->children = bar;
  row->childcount = 1;
  bar->parent = row;
  failed |= PowerBarCreate(bar, kBarX, (kRowHeight - kBarHeight) / 2, kBarWidth, kBarHeight, kBarRange,
                           TPAttributeValue(screen->view, word), 0);
  return failed;
}

void fillCaption(int side) {
  int skaters = 0, goalies = 0;
  TPCountRoster(screen->table, screen->view.side[side].team, &skaters, &goalies);
  // A team with 20 skaters and 2 goalies shows 5 and 1. A pool can hold more than a team's limit,
  // so the results are kept from going below 0.
  STRFormat(screen->caption[side], sizeof screen->caption[side], STRGet(0, kTextOpenSlots),
            {std::max(25 - skaters, 0), std::max(3 - goalies, 0)});
}

// The focus leaves a list about to be freed for the accept button.
void keepFocusOff(GUIObject& o) {
  if (!screen->built) return;
  MainMenu* m = GUIGetMenu();
  GUIObject* f = GUIGetFocus();
  if (!m || !f) return;
  // The focus may be on something inside the list, such as a row, so the search climbs from it
  // through the parents until it meets the list or runs out.
  for (GUIObject* p = f; p; p = p->parent)
    if (p == &o) {
      GUISetFocus(m, &object(kCTObjAccept));
      return;
    }
}

int32_t buildList(int side) {
  GUIObject& list = object(kCTObjList0 + side);
  // The focus has to leave before the old rows are freed, or it would point to a released object.
  keepFocusOff(list);
  freeObject(list);
  const TPSide& d = screen->view.side[side];
  const int item = 6 + side;
  // An empty roster still gets one row object, created without draw items, so the scroll list is
  // never built on nothing.
  const int n = std::max(d.rowCount, 1);
  GUIObject* rows = GUIAllocObjects("ct rows", n);
  // If this fails the list stays cleared, and CTRosterRow then returns null for its rows.
  if (!rows) return 1;
  int32_t failed = 0;
  if (d.rowCount == 0)
    failed |= ObjectsCreate(&rows[0], 0, 0, 0);
  else
    for (int r = 0; r < d.rowCount; ++r) failed |= makeRow(&rows[r], side, r);
  failed |= ScrollListCreate(&list, rows, n, itemX(item), itemY(item), itemW(item), kVisibleRows * kRowHeight,
                             SCROLLLIST_VERTICAL, kVisibleRows, 1, nullptr);
  // A list without children did not take over the rows, so they are freed here; otherwise they are
  // released together with the list.
  if (!list.children) GUIFreeObjects(rows, n);
  fillCaption(side);
  return failed;
}

void refillNeeds() { CTFillNeeds(screen->table, custom(), screen->needs[0], screen->needs[1]); }

void refresh(int side) {
  if (!screen || !screen->objects) return;
  // Must come before the lists, which make one object per entry of the row table. Adding or
  // removing a player touches the custom team alone, so callers then rebuild only side 0; a
  // negative side rebuilds both.
  listRows();
  if (side < 0 || side == 0) buildList(0);
  if (side < 0 || side == 1) buildList(1);
  fillCaption(0);
  fillCaption(1);
  refillNeeds();
  // The new rows have no computed bounds yet, so this runs after the last list has been built and
  // before the redraw.
  GUIComputeBoundsTree(screen->objects, kCTObjects, 0, 0);
  redrawAll();
}

// ---- messages -------------------------------------------------------------------------

int32_t showMessage(int32_t arg) {
  // Takes itself off the task list so that the dialog opens once and not on each frame. The screen
  // may have closed since the message was queued, hence the test that follows.
  RemoveProcessCallback(showMessage, arg);
  if (screen) MenuDialog(screen->message, 200, 130, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

void message(int32_t text) {
  if (!screen) return;
  // The custom team's name is offered to the format for every message text; without raw teams it
  // is empty.
  const char* name = g_dbCaches.rawTeams ? g_dbCaches.rawTeams[custom()].textName : "";
  STRFormat(screen->message, sizeof screen->message, STRGet(0, text), {name});
  std::snprintf(lastMessage, sizeof lastMessage, "%s", screen->message);
  AddProcessCallback(showMessage, 0);
}

// ---- the controls ---------------------------------------------------------------------

int32_t customChosen(GUIObject* spinner, int32_t code) {
  if (!screen || code != GUI_EV_PRESS) return 0;
  const int index = std::clamp(SpinnerCurrent(spinner), 0, 1);
  ButtonSetText(spinner, screen->customNames[index]);
  // Switching between the two teams loses nothing: both are edited in the same private table and
  // saved together.
  screen->view.side[0].team = kCTFirstCustom + index;
  refresh(0);
  return 1;
}

int32_t sourceChosen(GUIObject* ladder, int32_t code) {
  if (!screen || (code != GUI_EV_PRESS && code != GUI_EV_CHOSEN)) return 0;
  const int entry = LadderCurrent(ladder);
  const int team = CTSourceTeam(entry);
  if (team < 0) return 0;
  screen->sourceEntry = entry;
  // Choosing the team already shown leaves its list as it is.
  if (team == source()) return 1;
  screen->view.side[1].team = team;
  refresh(1);
  return 1;
}

void showAttribute(int32_t entry) {
  TPState& s = screen->view;
  // The selection decides whether the goalie or the skater labels apply. The 20 label pointers are
  // replaced in the array the ladder was created with.
  const bool goalies = TPSelectAttribute(s, entry);
  const int16_t* labels = goalies ? kTPGoalieLabels : kTPSkaterLabels;
  for (int k = 0; k < 20; ++k) screen->attributeLabels[k] = STRGet(0, labels[k]);
  GUIObject& ladder = object(kCTObjAttribute);
  // The ladder is touched only if it really was created as one, and the label on its first child
  // only if it has its three parts.
  if (ladder.kind == GUI_KIND_LADDER) {
    LadderSetCurrent(&ladder, s.attributeEntry);
    if (ladder.childcount == 3) ButtonSetText(&ladder.children[0], screen->attributeLabels[s.attributeEntry]);
  }
  for (int side = 0; side < 2; ++side) {
    const TPSide& d = s.side[side];
    for (int r = 0; r < d.rowCount; ++r)
      if (GUIObject* row = CTRosterRow(side, r); row && row->children)
        PowerBarSet(&row->children[0], TPAttributeValue(s, sideWord(side, d.rows[r])));
  }
  redrawAll();
}

int32_t attributeChosen(GUIObject* ladder, int32_t code) {
  if (!screen || (code != GUI_EV_PRESS && code != GUI_EV_CHOSEN)) return 0;
  showAttribute(LadderCurrent(ladder));
  return 0;
}

// ---- leaving --------------------------------------------------------------------------

void leaveTo(int32_t (*destination)(int32_t)) {
  // Queued and not called directly, because this runs inside callbacks of objects that CTClose
  // will free. Closing is queued ahead of the next screen. Without a destination the builder
  // returns to FEReturnScreen, or to the exhibition screen when that is not set.
  AddProcessCallback(CTClose, 0);
  AddProcessCallback(destination ? destination : (FEReturnScreen ? FEReturnScreen : GSOpenExhibition), 0);
}

// Stores records 46 and 47; a failed store says so and keeps the screen.
bool save() {
  // On failure 'changed' stays true, so the edits remain in the private table and the user can try
  // again or still be asked before leaving.
  if (CTSaveCustomTeams(g_dbCaches.teams, screen->table, screen->changed) == DB_OK) {
    screen->changed = false;
    return true;
  }
  std::snprintf(screen->message, sizeof screen->message, "%s", STRGet(0, kTextSaveFailed));
  std::snprintf(lastMessage, sizeof lastMessage, "%s", screen->message);
  AddProcessCallback(showMessage, 0);
  return false;
}

int32_t acceptPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN || !screen) return 0;
  // Accept stores the two records even when nothing was changed; it leaves only when the write
  // succeeded.
  if (save()) leaveTo(nullptr);
  return 0;
}

void cancelAnswered(void*, int32_t answer) {
  // Only answer 1 discards the edits and leaves; with another answer the builder stays open.
  if (answer == 1 && screen) leaveTo(nullptr);
}

int32_t cancelPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN || !screen) return 0;
  if (!screen->changed) {
    leaveTo(nullptr);
    return 0;
  }
  MenuDialog(STRGet(0, kTextDiscardQuestion), 200, 130, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr,
             cancelAnswered);
  return 0;
}

void goToAnswered(void*, int32_t answer) {
  if (!screen || screen->pendingDestination < 0) return;
  const int entry = screen->pendingDestination;
  // Reset before acting, so a repeated answer finds -1 and does nothing.
  screen->pendingDestination = -1;
  // Unlike the cancel question, both answers lead away: 1 saves first and stays if that fails,
  // while another answer goes on without saving.
  if (answer != 1 || save()) leaveTo(CTGoToTargets[entry]);
}

int32_t goToChosen(GUIObject* ladder, int32_t code) {
  if (code != GUI_EV_CHOSEN || !screen) return 0;
  const int entry = LadderCurrent(ladder);
  if (entry < 0 || entry >= 5) return 0;
  if (!screen->changed) {
    leaveTo(CTGoToTargets[entry]);
    return 0;
  }
  // The dialog's answer comes back without the entry, so it is remembered here for goToAnswered.
  screen->pendingDestination = entry;
  MenuDialog(STRGet(0, kTextLeaveQuestion), 360, 240, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, goToAnswered);
  return 0;
}

// ---- building -------------------------------------------------------------------------

bool build(FEScreenBuild* out) {
  Screen& sc = *screen;
  // Copied into the state because buildList needs the places of items 6 and 7 again each time a
  // list is rebuilt.
  for (int i = 1; i < 16; ++i) {
    sc.place[i][0] = LAYItemX(i);
    sc.place[i][1] = LAYItemY(i);
    sc.place[i][2] = LAYItemW(i);
    sc.place[i][3] = LAYItemH(i);
  }
  sc.objects = GUIAllocObjects("CUSTOM TEAM", kCTObjects);
  if (!sc.objects) return false;
  GUIObject* o = sc.objects;
  const db::RawTeam* raw = g_dbCaches.rawTeams;
  for (int i = 0; i < 2; ++i) sc.customNames[i] = raw ? raw[kCTFirstCustom + i].textName : "";
  // Entries 0-25 carry the club names, 26 and 27 the texts 341 and 342 for the pools, in the same
  // order as CTSourceTeam.
  for (int e = 0; e < kCTSources; ++e)
    sc.sourceNames[e] = e < 26 ? (raw ? raw[e].textName : "") : STRGet(0, kTextPoolZero + e - 26);
  for (int k = 0; k < 20; ++k) sc.attributeLabels[k] = STRGet(0, kTPSkaterLabels[k]);
  for (int k = 0; k < 5; ++k) sc.goTo[k] = STRGet(0, kGoToTexts[k]);

  const int32_t titleText = FEMode() == 2 ? kTextTitleShootout : kTextTitleExhibition;
  int32_t failed = TitleCreate(&o[kCTObjTitle], STRGet(0, kTextSubtitle), STRGet(0, titleText), 0x8000, 0);
  failed |= HelpButtonCreateId(&o[kCTObjHelp], nullptr, kHelpCustomTeam);
  failed |= IconButtonIX(&o[kCTObjCancel], cancelPressed);
  failed |= IconButtonCK(&o[kCTObjAccept], acceptPressed);
  for (int side = 0; side < 2; ++side) {
    const int item = 6 + side;
    failed |= BoxCreate(&o[kCTObjBox0 + side], itemX(item) - 4, itemY(item) - 4, itemW(item) + 30, itemH(item) + 8);
    // The open slots stand under the list, where the trade lists' captions are.
    failed |= TextCreate(&o[kCTObjCaption0 + side], sc.caption[side], itemX(item) + 6, itemY(8 + side) - 24, 0, 0);
  }
  failed |= SpinnerCreate(&o[kCTObjCustom], sc.customNames, 2, itemX(4), itemY(4), 2, customChosen);
  SpinnerSetIndex(&o[kCTObjCustom], 0);
  ButtonSetText(&o[kCTObjCustom], sc.customNames[0]);
  failed |= LadderCreate(&o[kCTObjSource], sc.sourceNames, STRGet(0, kTextTeams), kCTSources, itemX(5), itemY(5), 2,
                         10, 2, 1, sourceChosen);
  LadderSetCurrent(&o[kCTObjSource], sc.sourceEntry);
  // Uses the row tables that CTOpen has listed before entering the screen.
  failed |= buildList(0);
  failed |= buildList(1);
  failed |= BoxCreate(&o[kCTObjNeedsBox], kNeedsX, kNeedsY, kNeedsW, kNeedsH);
  // Small text, so that the longest translation stays inside the box.
  failed |= TextCreate(&o[kCTObjNeedsTitle], STRGet(0, kCTTextNeedsTitle), kNeedsX + 12, 338, 0, 0);
  failed |= TextCreate(&o[kCTObjNeedSkaters], sc.needs[0], kNeedsX + 40, 358, 0, 0);
  failed |= TextCreate(&o[kCTObjNeedGoalies], sc.needs[1], kNeedsX + 190, 358, 0, 0);
  failed |= LadderCreate(&o[kCTObjAttribute], sc.attributeLabels, STRGet(0, kTextRating), 20, itemX(13), itemY(13), 2,
                         10, 0, 1, attributeChosen);
  LadderSetCurrent(&o[kCTObjAttribute], 1);
  failed |= LadderCreate(&o[kCTObjGoTo], sc.goTo, STRGet(0, kTextGoTo), 5, itemX(15), itemY(15), 5, 5, 0, 0,
                         goToChosen);
  // The results were collected with "or", so one failed part is enough to free the whole array,
  // and CTOpen then finds 'objects' null.
  if (failed != 0) {
    GUIFreeObjects(o, kCTObjects);
    sc.objects = nullptr;
    return false;
  }
  out->objects = o;
  out->count = kCTObjects;
  out->focus = &o[kCTObjAccept];
  return true;
}

// Deletes only the state and not the GUI objects. Deleting null does nothing, so it may be called
// while the builder is closed.
void freeScreen() {
  delete screen;
  screen = nullptr;
}

}  // namespace

// In the order of kGoToTexts; goToChosen admits only the entries 0-4.
int32_t (*CTGoToTargets[5])(int32_t) = {TPOpen, FAOpen, CPOpen, ELOpen, COACHOpen};

int32_t CTOpen(int32_t arg) {
  // A second open request while the builder is up only removes its own task.
  if (screen) {
    RemoveProcessCallback(CTOpen, arg);
    return 0;
  }
  screen = new Screen{};
  Screen& sc = *screen;
  db::TeamRecord* live = g_dbCaches.teams;
  // Without a loaded league or with an unreadable pool there is nothing to build from, so the
  // state is dropped and the previous screen is opened again.
  if (!live || !DB_readFreeAgents('0', &sc.pools[0]) || !DB_readFreeAgents('1', &sc.pools[1])) {
    freeScreen();
    RemoveProcessCallback(CTOpen, arg);
    AddProcessCallback(FEReturnScreen ? FEReturnScreen : GSOpenExhibition, 0);
    return 1;
  }
  std::copy(live, live + db::kTeamRecords, sc.table);
  // The live records 48 and 49 were copied just above and are now replaced by the pools as read,
  // laid over the team records byte for byte. sideWord and CTAddRule pass the team number to
  // TPSlotWord along with the record.
  for (int p = 0; p < 2; ++p) std::memcpy(&sc.table[db::kPoolZero + p], &sc.pools[p], sizeof(db::TeamRecord));
  TPState& v = sc.view;
  v.mode = TPMode::CustomTeam;
  v.teams = sc.table;
  v.ai = g_dbCaches.aiRecs;
  // Without cached ratings the count is 0, to match the null pointer.
  v.aiCount = v.ai ? db::kPlayerNumbers : 0;
  for (int side = 0; side < 2; ++side) v.side[side].state = kTPSideChoosable;
  v.side[0].team = kCTFirstCustom;
  v.side[1].team = CTSourceTeam(0);
  // Rows and needs must be ready before FEScreenEnter, because build makes its lists and texts
  // from them.
  listRows();
  refillNeeds();
  const int32_t result = FEScreenEnter(CTOpen, arg, "TRAD_SCR.LAY", build, CTClose, nullptr);
  // A nonzero result or a missing object array means the screen did not come up; the state goes,
  // so that a later call starts afresh.
  if (result != 0 || !sc.objects) {
    freeScreen();
    return result;
  }
  // From here on rebuilding a list may move the focus to the accept button, which now exists.
  sc.built = true;
  showAttribute(1);
  return 0;
}

int32_t CTClose(int32_t arg) {
  FEScreenLeave(CTClose, arg, nullptr);
  ScreenCleanup();
  // The state goes last, because the screen's objects were created on text buffers that lie inside
  // it.
  freeScreen();
  return 0;
}

int32_t CTAddPlayer(int32_t row) {
  RemoveProcessCallback(CTAddPlayer, row);
  if (!screen || !screen->objects) return 0;
  // The row number is turned into a slot only now, with the current list. A row that no longer
  // exists gives -1, which CTAddRule refuses without a message.
  const int slot = CTRowSlot(1, row);
  const int text = CTAddRule(screen->table, custom(), source(), slot);
  if (text < 0) return 0;
  // A refusal for a full kind changed nothing, so it shows its text and neither marks the table as
  // changed nor rebuilds the list.
  if (text == kTPTextTooManyGoalies || text == kTPTextTooManySkaters) {
    message(text);
    return 0;
  }
  screen->changed = true;
  // Only the custom side is rebuilt: players are copied, so the source keeps its rows.
  refresh(0);
  showAttribute(screen->view.attributeEntry);
  if (text == kCTTextReady) message(text);
  return 0;
}

int32_t CTRemovePlayer(int32_t row) {
  RemoveProcessCallback(CTRemovePlayer, row);
  if (!screen || !screen->objects) return 0;
  const int slot = CTRowSlot(0, row);
  // Whether the team plays next is asked at each removal, for the custom team currently shown.
  const int text = CTRemoveRule(screen->table, custom(), slot, CTInNextGame(ExhibSettings, custom()));
  if (text < 0) return 0;
  if (text == kCTTextKeepGoalies || text == kCTTextKeepSkaters) {
    message(text);
    return 0;
  }
  screen->changed = true;
  // Texts 871 and 872 only inform: the player has been removed, and the list is rebuilt just the
  // same.
  if (text != 0) message(text);
  refresh(0);
  showAttribute(screen->view.attributeEntry);
  // The pressed row is gone: the focus follows the pointer to whatever row
  // now stands under it.
  int32_t buttons = 0, x = 0, y = 0;
  PTRGetState(&buttons, &x, &y);
  GUIPostEvent(GUI_EVK_MOUSE, GUI_EVC_MOVE, buttons, x + 1, y);
  return 0;
}

// Gives a look into the open builder. Its pointers lead into the screen state and are valid only
// until CTClose or CTResetScreen; with the builder closed the view has its default values.
CTView CTCurrentView() {
  CTView v;
  if (!screen) return v;
  v.objects = screen->objects;
  v.table = screen->table;
  v.custom = custom();
  v.source = source();
  v.changed = screen->changed;
  v.needs[0] = screen->needs[0];
  v.needs[1] = screen->needs[1];
  v.rows[0] = screen->view.side[0].rowCount;
  v.rows[1] = screen->view.side[1].rowCount;
  return v;
}

int32_t CTRowSlot(int32_t side, int32_t row) {
  if (!screen || side < 0 || side > 1) return -1;
  const TPSide& d = screen->view.side[side];
  // Slots and rows differ as soon as there is a gap: with slots 0, 1 and 3 used, row 2 is slot 3.
  return row >= 0 && row < d.rowCount ? d.rows[row] : -1;
}

GUIObject* CTRosterRow(int32_t side, int32_t row) {
  if (!screen || !screen->objects || side < 0 || side > 1) return nullptr;
  GUIObject& list = object(kCTObjList0 + side);
  // The row count is tested as well as the list, so the blank row of an empty list is never handed
  // out.
  if (!list.children || row < 0 || row >= screen->view.side[side].rowCount) return nullptr;
  GUIObject* rows = ScrollListContainer(&list)->children;
  return rows ? &rows[row] : nullptr;
}

const char* CTLastMessage() { return lastMessage; }

// Drops the state directly, without the screen-leaving steps of CTClose, and forgets the last
// message.
void CTResetScreen() {
  freeScreen();
  lastMessage[0] = '\0';
}
