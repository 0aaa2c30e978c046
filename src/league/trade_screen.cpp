// The trade and free-agent screens (see trade_screen.h). The state of the
// trade lives in a TPState (trade.h); the widgets show it and every
// control hands its event to the rules, then rebuilds what changed.
//
// Messages and the next jersey menu are opened by a task of the next
// frame: a dialog's close callback runs while its level is being taken
// down, and a level pushed then would go with it.
#include "league/trade_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/coach.h"
#include "frontend/frontend.h"
#include "frontend/profile.h"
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
#include "gui/powerbar.h"
#include "gui/scrolllist.h"
#include "gui/statictext.h"
#include "league/createplayer.h"
#include "league/customteam_screen.h"
#include "league/editlines_screen.h"
#include "league/season.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strformat.h"
#include "shell/strings.h"
#include "sound/fesfx.h"

namespace {

// Texts.
constexpr int32_t kTextTeams = 96, kTextTrade = 105, kTextSubtitleFA = 109, kTextSubtitleTrade = 257,
                  kTextPoolOpen = 259, kTextClear = 267, kTextReset = 270, kTextRefused = 327,
                  kTextSaveQuestion = 337, kTextDiscardQuestion = 338, kTextPoolZero = 341,
                  kTextLeaveQuestion = 754, kTextResetQuestion = 778, kTextRating = 906, kTextOpenSlots = 946,
                  kTextGoTo = 11, kTextNumberTaken = 333, kTextChooseNumber = 334, kTextSaveFailed = 1202;
constexpr int32_t kHelpTrade = 96, kHelpFreeAgents = 95;
// Indexed by the position field of a roster word. Entry 0 has no text, and rowTexts limits larger
// values to 5, so the table can't be overrun.
constexpr int32_t kPositionTexts[6] = {0, 260, 261, 262, 265, 266};

// Colours of a row.
constexpr uint32_t kWhite = 0xFFFFFFFF, kInjured = 0xFFAA0000, kFocused = 0xFFFFFF50, kTaken = 0xFFAA0000;

// The roster window is kVisibleRows * kRowHeight = 160 pixels high, whatever height the layout
// gives the item.
constexpr int32_t kRowHeight = 20, kRowWidth = 200, kTradeRowHeight = 15, kVisibleRows = 8;
constexpr int32_t kBarX = 187, kBarWidth = 60, kBarHeight = 12, kBarRange = 25, kMeterRange = 30;
// Both sizes include the terminating zero, so a row shows at most 19 characters of a name and the
// rest is cut off.
constexpr int32_t kNameChars = 20, kNumberChars = 4;

// The jersey menu.
constexpr int32_t kMenuX = 90, kMenuY = 80, kMenuW = 460, kMenuH = 220;
// Four fixed objects (dialog, two texts, close button) come first, so number n sits at index 3 +
// n: 1 at 4, 99 at 102.
constexpr int32_t kMenuNumbers = 99, kMenuObjects = 4 + kMenuNumbers;

struct RowTexts {
  char number[kNumberChars] = {};
  char name[kNameChars] = {};
};

// Everything that belongs to one open screen. openScreen allocates it, and closeScreen or
// TPResetScreen deletes it. The text buffers live here because the widgets are given pointers to
// them, so it has to outlive the widgets.
struct Screen {
  // Set by build and left null when building fails, which is how openScreen notices the failure.
  GUIObject* objects = nullptr;
  TPState state{};
  db::TeamRecord privateTable[db::kTeamRecords] = {};
  db::PoolRecord pools[2] = {};
  // Borrowed from g_dbCaches and not freed with the screen. TPSaveChanges, TPDiscardChanges and
  // TPResetRosters all work on this table.
  db::TeamRecord* live = nullptr;
  bool fa = false;
  // Team ladders.
  uint8_t teamList[db::kTeamRecords] = {};
  int32_t teamCount = 0;
  // Pointers into the cached raw team records, in the order of teamList, so a ladder position
  // indexes both arrays.
  const char* teamNames[db::kTeamRecords] = {};
  // The last accepted choice. teamChosen compares the ladder with it to recognise an arrow step,
  // and puts the ladder back to it when a choice is refused.
  int32_t position[2] = {};  // list position each side shows
  const char* poolNames[2] = {};
  // Row texts: roster rows and trade rows of both sides.
  RowTexts rows[2][kTPMaxRows];
  RowTexts tradeRows[2][kTPMaxTrade];
  // Rewritten in place by fillCaption. The caption objects are created once with these buffers and
  // are not rebuilt by refresh.
  char caption[2][64] = {};
  // The attribute ladder is given this array, and TPShowAttribute replaces its pointers when the
  // skater and goalie lists swap.
  const char* attributeLabels[20] = {};
  const char* goTo[5] = {};
  int32_t goToCount = 0;
  // The jersey menu.
  GUIObject* menu = nullptr;
  char menuText[2][96] = {};
  char numbers[kMenuNumbers][kNumberChars] = {};
  // Carries the pressed number from the button to menuClosed; 0 means that no number was chosen.
  // It must be set before the dialog is popped.
  int32_t menuChoice = 0;
  // Messages.
  char message[256] = {};
  // It is -1 when no question is open. goToAnswered clears it before acting, so one answer is used
  // once.
  int32_t pendingDestination = -1;  // go-to entry waiting for an answer
  // It stays false while build runs, which tells keepFocusOff that there is no focus to move yet.
  bool built = false;               // the menu holds the objects
  // The layout's places, kept: the layout is selected only while the
  // screen is built, and the lists are rebuilt long after.
  int32_t place[18][4] = {};
};
// Null while the screen is closed. Callbacks and queued tasks test it first, because they may run
// after the screen has gone.
Screen* screen = nullptr;
// Kept outside Screen so that the last message can still be read after the screen closes;
// TPResetScreen empties it.
char lastMessage[256] = {};

bool league() { return FEMode() >= 3 && FEMode() <= 7; }

// Makes no check of its own: the caller must know that the screen and its objects exist.
GUIObject& object(int32_t i) { return screen->objects[i]; }

// The four place readers take a layout item number from 1 to 17. Entry 0 is not filled by build.
int32_t itemX(int i) { return screen->place[i][0]; }
int32_t itemY(int i) { return screen->place[i][1]; }
int32_t itemW(int i) { return screen->place[i][2]; }
int32_t itemH(int i) { return screen->place[i][3]; }

void redrawAll() { GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480); }

// Gives null when the raw player cache is not loaded or the player number is out of range, so
// callers must test the result.
const db::RawPlayer* rawPlayer(uint32_t word) {
  const db::RawPlayer* raw = DB_cachedRawPlayers();
  const uint32_t p = db::rosterPlayer(word);
  return raw && p < db::kPlayerNumbers ? &raw[p] : nullptr;
}

// "%c. %s": the first letter of the first name and the last name, both
// read as bounded fields.
void playerName(uint32_t word, char* out, size_t size) {
  const db::RawPlayer* r = rawPlayer(word);
  if (!r) {
    std::snprintf(out, size, "?");
    return;
  }
  // An empty first name gives a blank initial. Without this the zero byte would end the string
  // before the last name.
  const char initial = r->firstName[0] ? r->firstName[0] : ' ';
  // The precision limits the read to the size of the field, so a last name that fills it without a
  // terminating zero is still read correctly.
  std::snprintf(out, size, "%c. %.*s", initial, static_cast<int>(sizeof r->lastName), r->lastName);
}

// Takes a roster slot, not a row number: rows must first go through side.rows[], while trade[]
// already holds slots. The word comes from the working table, so it reflects trades already
// executed.
uint32_t sideWord(int side, int slot) {
  const TPSide& d = screen->state.side[side];
  return TPSlotWord(screen->state.teams[d.team], d.team, slot);
}

// Frees what the object holds but not the object itself, which is an element of the screen's
// array. Clearing it afterwards leaves it ready to be created again in the same place.
void freeObject(GUIObject& o) {
  if (o.children) GUIFreeObjects(o.children, o.childcount);
  if (o.items) GPFreeList(o.items, o.itemcount);
  ObjectClear(&o);
}

// Three texts of a row (position, jersey number, name) at x0, x1, x2 in
// one colour and state mask, from item 'first'.
int32_t rowTexts(GUIDrawItem* items, int first, const RowTexts& t, uint32_t word, uint32_t colour,
                 int32_t statemask, int32_t x0, int32_t x1, int32_t x2, int32_t height) {
  const uint32_t pos = std::min<uint32_t>(db::rosterPosition(word), 5);
  const char* texts[3] = {pos ? STRGet(0, kPositionTexts[pos]) : "", t.number, t.name};
  const int32_t xs[3] = {x0, x1, x2};
  int32_t failed = 0;
  for (int k = 0; k < 3; ++k) {
    GUIDrawItem& it = items[first + k];
    // Failures are collected rather than returned at once, so all three items are set up before
    // the caller decides what to do.
    failed |= GPText(&it, GP_NODRAWNFLAG, texts[k], 0, colour, GP_JUST_MIDDLE, 0, 0);
    it.statemask = static_cast<uint8_t>(statemask);
    it.x = static_cast<int16_t>(xs[k]);
    it.y = static_cast<int16_t>(height / 2);
  }
  return failed;
}

int32_t rowPressed(GUIObject* row, int32_t code);

// One roster row: an invisible 200 x 20 box that takes the presses, the
// texts in white (red when injured) or yellow when focused, and the
// attribute bar as the row's child.
int32_t makeRosterRow(GUIObject* row, int side, int r) {
  const int slot = screen->state.side[side].rows[r];
  const uint32_t word = sideWord(side, slot);
  RowTexts& t = screen->rows[side][r];
  // The buffer is part of Screen, one per side and row, since the draw item is given a pointer to
  // it.
  std::snprintf(t.number, sizeof t.number, "%d", static_cast<int>(db::rosterNumber(word)));
  playerName(word, t.name, sizeof t.name);
  // Seven items: the hit box, three texts for the normal and pressed states, and three for the
  // focused state. Row 3 starts at y = 60 inside the list.
  int32_t failed = ObjectsCreate(row, 0, kRowHeight * r, 7);
  if (failed || !row->items) return 1;
  row->kind = GUI_KIND_BUTTON;
  row->state = GUI_STATE_NORMAL;
  row->flags = GUI_VISIBLE | GUI_SELECTABLE;
  // Packs side and row for rowPressed: row 12 of side 1 becomes 112. This works because a side has
  // at most 45 rows, well below 100.
  row->identifier = side * 100 + r;
  row->callback = rowPressed;
  failed |= GPBox(&row->items[0], GP_HITTEST, kRowWidth, kRowHeight, 0, -1, 0);
  // Bit 17 of the roster word marks an injured player. It only colours the normal texts; the
  // focused copy is yellow either way.
  const uint32_t colour = (word & (1u << 17)) ? kInjured : kWhite;
  // The same texts are made twice with different state masks, so moving the focus changes the
  // colour without rebuilding the row.
  failed |= rowTexts(row->items, 1, t, word, colour, GUI_STATE_NORMAL | GUI_STATE_PRESSED, 13, 43, 68, kRowHeight);
  failed |= rowTexts(row->items, 4, t, word, kFocused, GUI_STATE_FOCUSED, 13, 43, 68, kRowHeight);
  GUIObject* bar = GUIAllocObjects("tp bar", 1);
  if (!bar) return 1;
  // TPShowAttribute later finds the bar as children[0] of the row and sets a new value there, so
  // the bar must stay the first child.
  row->children = bar;
  row->childcount = 1;
  bar->parent = row;
  failed |= PowerBarCreate(bar, kBarX, (kRowHeight - kBarHeight) / 2, kBarWidth, kBarHeight, kBarRange,
                           TPAttributeValue(screen->state, word), 0);
  return failed;
}

// A pool simply shows its unused slots: 40 rows of 45 leave 5. A team shows skater and goalie
// places apart. With 28 slots, 26 players and 2 of them goalies, one goalie place is free and 28 -
// 26 - 1 = 1 skater place.
void fillCaption(int side) {
  const TPSide& d = screen->state.side[side];
  if (screen->fa && side == 1)
    STRFormat(screen->caption[side], sizeof screen->caption[side], STRGet(0, kTextPoolOpen),
              {db::kPoolSlots - d.rowCount});
  else if (d.state == kTPSideAbsent)
    screen->caption[side][0] = '\0';
  else
    STRFormat(screen->caption[side], sizeof screen->caption[side], STRGet(0, kTextOpenSlots),
              {db::kRosterSlots - d.rowCount - d.freeGoalies, d.freeGoalies});
}

// The focus leaves objects about to be freed for the trade button.
void keepFocusOff(GUIObject& o) {
  if (!screen->built) return;
  MainMenu* m = GUIGetMenu();
  GUIObject* f = GUIGetFocus();
  if (!m || !f) return;
  // Climbs from the focused object through its parents, so a focused row deep inside the list is
  // found as well as the list itself.
  for (GUIObject* p = f; p; p = p->parent)
    if (p == &o) {
      GUISetFocus(m, &object(kTPObjSwap));
      return;
    }
}

// Rebuilds a side's roster list widget from its rows (TPListRoster ran).
int32_t buildRosterList(int side) {
  GUIObject& list = object(kTPObjList0 + side);
  // The focus has to leave before the rows are freed, otherwise the GUI would keep a focus pointer
  // into released memory.
  keepFocusOff(list);
  freeObject(list);
  const TPSide& d = screen->state.side[side];
  // Layout items come in pairs by side: 4 and 5 are the team ladders, 6 and 7 the roster lists, 8
  // and 9 the trade lists.
  const int item = 6 + side;
  int32_t failed = 0;
  if (d.state != kTPSideAbsent) {
    // An empty roster still gets one row object without items, so the scroll list is not created
    // with zero rows.
    const int n = std::max(d.rowCount, 1);
    GUIObject* rows = GUIAllocObjects("tp rows", n);
    if (!rows) return 1;
    if (d.rowCount == 0) {
      failed |= ObjectsCreate(&rows[0], 0, 0, 0);
    } else {
      for (int r = 0; r < d.rowCount; ++r) failed |= makeRosterRow(&rows[r], side, r);
    }
    // Called even when a row has failed, so that the rows normally end up in the list and are
    // released together with it.
    failed |= ScrollListCreate(&list, rows, n, itemX(item), itemY(item), itemW(item),
                               kVisibleRows * kRowHeight, SCROLLLIST_VERTICAL, kVisibleRows, 1, nullptr);
    // No children means that the list did not take the rows over, so they are still owned here and
    // must be freed.
    if (!list.children) GUIFreeObjects(rows, n);
  }
  fillCaption(side);
  return failed;
}

// The trade list rows of a side: three rows of texts, 15 pixels apart.
int32_t buildTradeRows(int side) {
  GUIObject& o = object(kTPObjTrade0 + side);
  freeObject(o);
  const TPSide& d = screen->state.side[side];
  const int item = 8 + side;
  // Three items per listed player. An empty list still needs one item, which is set to GP_EMPTY
  // below.
  int32_t failed = ObjectsCreate(&o, itemX(item), itemY(item), std::max(3 * d.tradeCount, 1));
  if (failed || !o.items) return 1;
  if (d.tradeCount == 0) return GPInit(&o.items[0], GP_EMPTY, 1, 0);
  for (int e = 0; e < d.tradeCount; ++e) {
    // The number shown is the one in the roster word. A number picked in a jersey menu is held
    // apart in newNumber and does not appear here before the trade executes.
    const uint32_t word = sideWord(side, d.trade[e]);
    RowTexts& t = screen->tradeRows[side][e];
    std::snprintf(t.number, sizeof t.number, "%d", static_cast<int>(db::rosterNumber(word)));
    playerName(word, t.name, sizeof t.name);
    failed |= rowTexts(o.items, 3 * e, t, word, (word & (1u << 17)) ? kInjured : kWhite, 1, 6, 30, 55,
                       kTradeRowHeight);
    // rowTexts centres each text in a single row, at y = 15 / 2 = 7. Adding 15 per entry moves the
    // third player to 37.
    for (int k = 0; k < 3; ++k) o.items[3 * e + k].y = static_cast<int16_t>(o.items[3 * e + k].y + kTradeRowHeight * e);
  }
  return failed;
}

void refreshMeters() {
  for (int side = 0; side < 2; ++side) PowerBarSet(&object(kTPObjMeter0 + side), screen->state.side[side].meter);
}

// Everything that shows the state, after any change.
void refresh(bool rosters) {
  // Pass true when roster slots have changed. Rebuilding frees the rows and sends a focus inside
  // them to the trade button, so marking or clearing players passes false and the lists keep their
  // focus and scroll position.
  if (!screen || !screen->objects) return;
  if (rosters)
    for (int side = 0; side < 2; ++side) buildRosterList(side);
  for (int side = 0; side < 2; ++side) {
    buildTradeRows(side);
    fillCaption(side);
  }
  refreshMeters();
  // Rebuilt objects have new positions and sizes, so the bounds are worked out again before the
  // redraw is posted.
  GUIComputeBoundsTree(screen->objects, kTPObjects, 0, 0);
  redrawAll();
}

// ---- messages -------------------------------------------------------------------------

int32_t showMessage(int32_t buttons) {
  // The task takes itself off first, with the argument it was added with, so the dialog opens once
  // and not on every frame. The screen may have closed since the message was queued, hence the
  // test.
  RemoveProcessCallback(showMessage, buttons);
  if (screen) MenuDialog(screen->message, 200, 130, buttons, nullptr, nullptr);
  return 0;
}

void message(const char* text) {
  if (!screen) return;
  // The text is copied because the dialog opens in a later frame, when a caller's local buffer,
  // such as the one in refusal, no longer exists.
  std::snprintf(screen->message, sizeof screen->message, "%s", text);
  std::snprintf(lastMessage, sizeof lastMessage, "%s", text);
  AddProcessCallback(showMessage, MENUDIALOG_ACCEPT);
}

void refusal(int text, bool sound) {
  if (sound) FESFXPlay(2);
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s^%s", STRGet(0, kTextRefused), STRGet(0, text));
  message(buffer);
}

// ---- the trade ------------------------------------------------------------------------

void execute() {
  // In free-agent mode the players move between the live table and the pools, and the working
  // table is refreshed from them. Either way roster slots have moved, so both lists are rebuilt.
  if (screen->fa)
    FAExecute(screen->state, screen->live, screen->pools);
  else
    TPExecuteTrade(screen->state);
  refresh(true);
}

// Queued by menuClosed while clashes remain. It asks for the open clash again when it runs, as the
// screen may have closed in the meantime.
int32_t openNextMenu(int32_t arg) {
  RemoveProcessCallback(openNextMenu, arg);
  if (screen && TPOpenClash(screen->state)) TPJerseyMenu(screen->state.clashNext);
  return 0;
}

int32_t swapPressed(GUIObject*, int32_t code) {
  // While a jersey menu is open a trade is already waiting for its numbers, so a second press must
  // not start it again.
  if (code != GUI_EV_PRESS || !screen || screen->menu) return 0;
  TPState& s = screen->state;
  if (s.side[0].tradeCount == 0 && s.side[1].tradeCount == 0) return 0;
  // The roster rules come before the clashes, so jersey numbers are only asked for when the trade
  // is otherwise allowed.
  const int failure = TPCheckTrade(s);
  if (failure > 0) {
    // The deadline needs no warning sound on the free-agent screen.
    refusal(failure, !(screen->fa && failure == kTPTextDeadline));
    return 0;
  }
  // Without clashes the trade executes at once. Otherwise the first menu opens, and menuClosed
  // carries on from there until the last clash is answered.
  if (TPFindClashes(s) == 0)
    execute();
  else
    TPJerseyMenu(s.clashNext);
  return 0;
}

int32_t rowPressed(GUIObject* row, int32_t code) {
  if (!screen || (code != GUI_EV_PRESS && code != GUI_EV_BUTTON2)) return 0;
  // Undoes the packing of makeRosterRow: 112 gives side 1, row 12.
  const int side = row->identifier / 100, r = row->identifier % 100;
  if (side < 0 || side > 1) return 0;
  if (code == GUI_EV_BUTTON2) {
    // The second button shows the player's profile, in his team's colour.
    const TPSide& d = screen->state.side[side];
    if (r >= d.rowCount) return 0;
    const uint32_t word = sideWord(side, d.rows[r]);
    // Player number in the low 16 bits, team from bit 16 up: player 300 seen from team 5 is passed
    // as 0x5012C.
    return TPOpenProfile(static_cast<int32_t>(db::rosterPlayer(word)) | d.team << 16) == 0 ? 1 : 0;
  }
  // A result of 0 means that nothing was toggled, for example a fourth player when three are
  // already listed, so there is nothing to redraw.
  if (TPTogglePlayer(screen->state, r, side) == 0) return 0;
  refresh(false);
  return 0;
}

int32_t clearPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || !screen) return 0;
  // Only the pending lists are emptied. Trades already executed stay in the tables.
  for (int side = 0; side < 2; ++side)
    if (screen->state.side[side].state != kTPSideAbsent) TPClearTradeList(screen->state, side);
  refresh(false);
  return 0;
}

void resetAnswered(void*, int32_t answer) {
  if (answer != 1 || !screen) return;
  // The trade lists are emptied even when the restore fails, so the screen is refreshed on both
  // paths.
  if (TPResetRosters(screen->state, screen->live, screen->pools) != DB_OK) {
    char text[256];
    std::snprintf(text, sizeof text, "%s", STRGet(0, kTextSaveFailed));
    message(text);
  }
  refresh(true);
}

int32_t resetPressed(GUIObject*, int32_t code) {
  // The button is not selectable in a league, and the press is refused here as well.
  if (code != GUI_EV_PRESS || !screen || league()) return 0;
  MenuDialog(STRGet(0, kTextResetQuestion), 200, 130, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, resetAnswered);
  return 0;
}

// ---- the team ladders -----------------------------------------------------------------

int32_t teamChosen(GUIObject* ladder, int32_t code) {
  if (!screen || (code != GUI_EV_PRESS && code != GUI_EV_CHOSEN && code != GUI_EV_LADDERCLOSED)) return 0;
  // Both ladders share this callback, so the side is told by which object sent the event.
  const int side = ladder == &object(kTPObjTeam1) ? 1 : 0;
  TPSide& d = screen->state.side[side];
  // In free-agent mode the other side shows a pool, which is not in the team list; -1 matches no
  // team, so nothing is skipped.
  const int other = screen->fa ? -1 : screen->state.side[1 - side].team;
  int pos = LadderCurrent(ladder);
  if (code == GUI_EV_PRESS) {
    // The main button opens the pop-up and leaves the choice alone; an
    // arrow step has moved it by one. The team the other side shows is
    // skipped in the direction of travel.
    const int from = screen->position[side];
    if (pos == from) return 0;
    // One position ahead, with wrapping, is a step forward and anything else a step back. With 26
    // teams, 25 to 0 gives +1 and 0 to 25 gives -1. Stepping forward from 3 when the other side
    // shows entry 4 then ends on 5.
    const int direction = (pos == (from + 1) % screen->teamCount) ? 1 : -1;
    pos = TPStepTeam(screen->teamList, screen->teamCount, from, direction, other);
  } else if (code == GUI_EV_CHOSEN) {
    // Picking a team from the pop-up does not skip: an invalid entry or the team on the other side
    // puts the old choice back.
    if (pos < 0 || pos >= screen->teamCount || screen->teamList[pos] == other) pos = screen->position[side];
  } else {
    pos = screen->position[side];
  }
  LadderSetCurrent(ladder, pos);
  // Nothing has changed, so the trade list is kept. Going on would empty it through TPChooseTeam.
  if (pos == screen->position[side] && d.team == screen->teamList[pos]) {
    GUIRedrawObject(ladder);
    return 1;
  }
  screen->position[side] = pos;
  const int oldPool = screen->state.side[1].team;
  TPChooseTeam(screen->state, side, screen->teamList[pos]);
  // A new team may be served by the other pool, in which case TPChooseTeam has already moved side
  // 1. The spinner cannot be operated by the player, so it is brought into line here.
  if (screen->fa && screen->state.side[1].team != oldPool) {
    GUIObject& spinner = object(kTPObjTeam1);
    SpinnerSetIndex(&spinner, screen->state.side[1].team - db::kPoolZero);
    ButtonSetText(&spinner, screen->poolNames[SpinnerCurrent(&spinner)]);
  }
  refresh(true);
  // The rebuilt lists start at the top, so the goalies must be scrolled to again when their labels
  // are shown. The stored entry is not 0, so this call does not swap the label lists.
  TPShowAttribute(screen->state.attributeEntry);
  return 1;
}

int32_t attributeChosen(GUIObject* ladder, int32_t code) {
  if (!screen || (code != GUI_EV_PRESS && code != GUI_EV_CHOSEN)) return 0;
  // Entry 0 is not an attribute but the switch between skater and goalie labels, after which the
  // ladder stands on entry 1.
  TPShowAttribute(LadderCurrent(ladder));
  return 0;
}

// ---- leaving --------------------------------------------------------------------------

void leaveTo(int32_t (*destination)(int32_t)) {
  // The closing task is queued ahead of the destination because both screens share one Screen
  // pointer, and openScreen does nothing while it is set. Queuing also lets the calling widget
  // callback finish before its objects are freed.
  AddProcessCallback(screen->fa ? FAClose : TPClose, 0);
  // Without a destination the screen returns to FEReturnScreen or, when that is null, to the
  // exhibition screen.
  AddProcessCallback(destination ? destination : (FEReturnScreen ? FEReturnScreen : GSOpenExhibition), 0);
}

// Saves; a failed save shows its message and keeps the screen.
bool save() {
  if (TPSaveChanges(screen->state, screen->live, screen->fa ? screen->pools : nullptr) == DB_OK) return true;
  message(STRGet(0, kTextSaveFailed));
  return false;
}

bool discard() {
  if (TPDiscardChanges(screen->live) == DB_OK) {
    // The live table matches the file again, so the flags are cleared and TPHasChanges no longer
    // reports anything to save.
    std::memset(screen->state.changed, 0, sizeof screen->state.changed);
    return true;
  }
  message(STRGet(0, kTextSaveFailed));
  return false;
}

void acceptAnswered(void*, int32_t answer) {
  // When the save fails, save has queued its message and the screen stays open with its changes.
  if (answer == 1 && screen && save()) leaveTo(nullptr);
}
void cancelAnswered(void*, int32_t answer) {
  if (answer == 1 && screen && discard()) leaveTo(nullptr);
}

int32_t acceptPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN || !screen || screen->menu) return 0;
  // Only executed moves count as changes. Players still waiting in a trade list are dropped
  // without a question.
  if (!TPHasChanges(screen->state)) {
    leaveTo(nullptr);
    return 0;
  }
  MenuDialog(STRGet(0, kTextSaveQuestion), 200, 130, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, acceptAnswered);
  return 0;
}

int32_t cancelPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN || !screen || screen->menu) return 0;
  if (!TPHasChanges(screen->state)) {
    leaveTo(nullptr);
    return 0;
  }
  MenuDialog(STRGet(0, kTextDiscardQuestion), 200, 130, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr,
             cancelAnswered);
  return 0;
}

int32_t (*goToTarget(int entry))(int32_t) {
  // An entry out of range gives null, which leaveTo turns into the normal return screen.
  return entry >= 0 && entry < 5 ? TPGoToTargets[screen->fa ? 1 : 0][entry] : nullptr;
}

// The go-to ladder offers the custom team builder in exhibition modes only.
int goToEntry(int choice) { return (league() && choice >= 3) ? choice + 1 : choice; }

void goToAnswered(void*, int32_t answer) {
  if (!screen || screen->pendingDestination < 0) return;
  const int entry = screen->pendingDestination;
  screen->pendingDestination = -1;
  // Both answers leave the screen: accept saves first, anything else discards. It stays open only
  // when the save or the discard fails.
  if (answer == 1 ? save() : discard()) leaveTo(goToTarget(entry));
}

int32_t goToChosen(GUIObject* ladder, int32_t code) {
  if (code != GUI_EV_CHOSEN || !screen || screen->menu) return 0;
  // The league ladder lacks entry 3, so its choice 3 stands for table entry 4.
  const int entry = goToEntry(LadderCurrent(ladder));
  if (!TPHasChanges(screen->state)) {
    leaveTo(goToTarget(entry));
    return 0;
  }
  screen->pendingDestination = entry;
  MenuDialog(STRGet(0, kTextLeaveQuestion), 360, 240, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, goToAnswered);
  return 0;
}

// ---- the jersey menu ------------------------------------------------------------------

void menuClosed(void*, int32_t result) {
  if (!screen) return;
  // Cleared first, because TPJerseyMenu refuses to open while a menu is set, and so do the trade
  // and leave buttons.
  screen->menu = nullptr;
  const int number = screen->menuChoice;
  screen->menuChoice = 0;
  if (result != 1 || number <= 0) {
    // Closed without a number: the trade stays undone, nothing is kept.
    TPJerseyCancel(screen->state);
    return;
  }
  // 0 means that the last clash is settled and the trade can execute. A positive count queues the
  // next menu, and -1, a number that cannot be chosen, leaves the trade unexecuted.
  const int open = TPJerseyChoose(screen->state, number);
  if (open == 0)
    execute();
  else if (open > 0)
    AddProcessCallback(openNextMenu, 0);
}

int32_t numberPressed(GUIObject* button, int32_t code) {
  if (code != GUI_EV_PRESS || !screen || !screen->menu) return 0;
  if (!TPNumberFree(screen->state, button->identifier)) return 0;
  // Stored before the pop, since menuClosed reads it when the dialog closes.
  screen->menuChoice = button->identifier;
  GUIPopDialog(1);
  return 1;
}

int32_t menuClosePressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || !screen || !screen->menu) return 0;
  screen->menuChoice = 0;
  GUIPopDialog(0);
  return 1;
}

// ---- building -------------------------------------------------------------------------

const char* title() { return STRGet(0, FEModeTitleText(FEMode())); }

bool build(FEScreenBuild* out) {
  Screen& sc = *screen;
  // Copies items 1 to 17 while the layout is still selected; buildRosterList and buildTradeRows
  // use these places on later rebuilds.
  for (int i = 1; i < 18; ++i) {
    sc.place[i][0] = LAYItemX(i);
    sc.place[i][1] = LAYItemY(i);
    sc.place[i][2] = LAYItemW(i);
    sc.place[i][3] = LAYItemH(i);
  }
  sc.objects = GUIAllocObjects("TRADE SCR", kTPObjects);
  if (!sc.objects) return false;
  GUIObject* o = sc.objects;
  TPState& s = sc.state;
  const bool fa = sc.fa;
  // Team names.
  for (int i = 0; i < sc.teamCount; ++i)
    sc.teamNames[i] = g_dbCaches.rawTeams ? g_dbCaches.rawTeams[sc.teamList[i]].textName : "";
  sc.poolNames[0] = STRGet(0, kTextPoolZero);
  sc.poolNames[1] = STRGet(0, kTextPoolZero + 1);
  for (int k = 0; k < 20; ++k) sc.attributeLabels[k] = STRGet(0, kTPSkaterLabels[k]);
  // The go-to ladder: the other screens of the table.
  const int32_t goToTexts[5] = {fa ? kTextTrade : kTextSubtitleFA, 106, 107, 110, 306};
  // Leaving out index 3 in a league must match goToEntry, which adds the gap back when a choice is
  // made.
  for (int k = 0; k < 5; ++k)
    if (k != 3 || !league()) sc.goTo[sc.goToCount++] = STRGet(0, goToTexts[k]);

  int32_t failed = TitleCreate(&o[kTPObjTitle], STRGet(0, fa ? kTextSubtitleFA : kTextSubtitleTrade), title(),
                               0x8000, 0);
  failed |= HelpButtonCreateId(&o[kTPObjHelp], nullptr, fa ? kHelpFreeAgents : kHelpTrade);
  failed |= IconButtonIX(&o[kTPObjCancel], cancelPressed);
  failed |= IconButtonCK(&o[kTPObjAccept], acceptPressed);
  for (int side = 0; side < 2; ++side) {
    const int item = 6 + side;
    failed |= BoxCreate(&o[kTPObjBox0 + side], itemX(item) - 4, itemY(item) - 4, itemW(item) + 30,
                        itemH(item) + 8);
    failed |= BoxCreate(&o[kTPObjTradeBox0 + side], itemX(8 + side) - 4, itemY(8 + side) - 4,
                        itemW(8 + side) + 8, itemH(8 + side) + 8);
    const TPSide& d = s.side[side];
    if (side == 1 && fa) {
      failed |= SpinnerCreate(&o[kTPObjTeam1], sc.poolNames, 2, itemX(5), itemY(5), 2, nullptr);
      SpinnerSetIndex(&o[kTPObjTeam1], d.team - db::kPoolZero);
      ButtonSetText(&o[kTPObjTeam1], sc.poolNames[SpinnerCurrent(&o[kTPObjTeam1])]);
      // The pool follows the team chosen on side 0, so its spinner is for display only.
      o[kTPObjTeam1].flags &= static_cast<uint8_t>(~GUI_SELECTABLE);
    } else if (d.state != kTPSideAbsent) {
      failed |= LadderCreate(&o[kTPObjTeam0 + side], sc.teamNames, STRGet(0, kTextTeams), sc.teamCount,
                             itemX(4 + side), itemY(4 + side), 2, std::min(sc.teamCount, 10), 2, 1,
                             teamChosen);
      LadderSetCurrent(&o[kTPObjTeam0 + side], sc.position[side]);
      if (d.state == kTPSideFixed) o[kTPObjTeam0 + side].flags &= static_cast<uint8_t>(~GUI_SELECTABLE);
    }
    failed |= TextCreate(&o[kTPObjCaption0 + side], sc.caption[side], itemX(8 + side) + 6,
                         itemY(8 + side) - 20 - 4, 0, 0);
    // The two meters meet at x = 320, the middle of the screen: side 0 fills from its right end to
    // the left, side 1 from the middle to the right.
    failed |= PowerBarCreate(&o[kTPObjMeter0 + side], side == 0 ? 320 - itemW(16) / 2 : 320, itemY(16),
                             itemW(16) / 2, itemH(16), kMeterRange, 0, side == 0 ? POWERBAR_FROMRIGHT : 0);
    failed |= buildRosterList(side);
    failed |= buildTradeRows(side);
  }
  failed |= SwapButtonCreate(&o[kTPObjSwap], itemX(17), itemY(17), STRGet(0, kTextTrade), swapPressed);
  failed |= ButtonCreate(&o[kTPObjClear], FEBTN_BUTTON, STRGet(0, kTextClear), itemX(12), itemY(12), 1,
                         clearPressed);
  if (s.side[0].state != kTPSideAbsent) {
    failed |= LadderCreate(&o[kTPObjAttribute], sc.attributeLabels, STRGet(0, kTextRating), 20, itemX(13),
                           itemY(13), 2, 10, 0, 1, attributeChosen);
    // Entry 0 only swaps the label lists, so entry 1 is the first real attribute.
    LadderSetCurrent(&o[kTPObjAttribute], 1);
  }
  failed |= ButtonCreate(&o[kTPObjReset], FEBTN_BUTTON, STRGet(0, kTextReset), itemX(14), itemY(14), 1,
                         resetPressed);
  if (league()) o[kTPObjReset].flags &= static_cast<uint8_t>(~GUI_SELECTABLE);
  failed |= LadderCreate(&o[kTPObjGoTo], sc.goTo, STRGet(0, kTextGoTo), sc.goToCount, itemX(15), itemY(15),
                         5, sc.goToCount, 0, 0, goToChosen);
  // Creation errors are collected and tested once here. The whole array is freed and the pointer
  // cleared, so openScreen sees that there is no screen.
  if (failed != 0) {
    GUIFreeObjects(o, kTPObjects);
    sc.objects = nullptr;
    return false;
  }
  out->objects = o;
  out->count = kTPObjects;
  out->focus = &o[s.side[0].state != kTPSideAbsent ? kTPObjSwap : kTPObjAccept];
  return true;
}

bool buildTrade(FEScreenBuild* out) { return build(out); }

int32_t openScreen(TPMode mode, int32_t (*enter)(int32_t), int32_t (*close)(int32_t), int32_t arg) {
  // A second open while a screen exists does nothing and reports success, which keeps the running
  // state intact.
  if (screen) return 0;
  screen = new Screen{};
  Screen& sc = *screen;
  sc.fa = mode == TPMode::FreeAgents;
  sc.live = g_dbCaches.teams;
  // The state must be ready before FEScreenEnter, because build reads the sides, rows and pools
  // from it.
  if (TPOpenState(sc.state, mode, FEMode(), sc.live, sc.privateTable, sc.pools) != DB_OK) {
    TPCloseState(sc.state);
    delete screen;
    screen = nullptr;
    // On failure this opening task is taken off the queue here, as FEScreenEnter is not reached,
    // and the player is sent back to the return screen if there is one.
    RemoveProcessCallback(enter, arg);
    if (FEReturnScreen) AddProcessCallback(FEReturnScreen, 0);
    return 1;
  }
  if (league()) SNUserTeamMask();
  sc.teamCount = TPTeamList(FEMode(), mode, EditableTeamMask.data(), sc.teamList);
  TPSetSides(sc.state, sc.teamList, sc.teamCount);
  // These match the teams TPSetSides gives the sides, the first and second of the list. The two
  // must agree, or the first arrow step would start from the wrong team.
  sc.position[0] = 0;
  sc.position[1] = sc.teamCount > 1 ? 1 : 0;
  const int32_t result = FEScreenEnter(enter, arg, "TRAD_SCR.LAY", buildTrade, close, nullptr);
  if (result != 0 || !sc.objects) {
    TPCloseState(sc.state);
    delete screen;
    screen = nullptr;
    return result;
  }
  // From here on rebuilds can find the menu and the focus, so keepFocusOff starts to work.
  sc.built = true;
  TPShowAttribute(1);
  return 0;
}

int32_t closeScreen(int32_t (*self)(int32_t), int32_t arg) {
  // The widgets are taken down before the Screen is deleted, because they hold pointers to its
  // text buffers.
  FEScreenLeave(self, arg, nullptr);
  ScreenCleanup();
  if (screen) {
    TPCloseState(screen->state);
    delete screen;
    screen = nullptr;
  }
  return 0;
}

}  // namespace

// The first row serves the trade screen, the second the free-agent screen. The order must match
// goToTexts in build, with the custom team builder at index 3.
int32_t (*TPGoToTargets[2][5])(int32_t) = {
    {FAOpen, CPOpen, ELOpen, CTOpen, COACHOpen},
    {TPOpen, CPOpen, ELOpen, CTOpen, COACHOpen},
};

int32_t TPOpenProfile(int32_t arg) { return PROFOpen(arg, nullptr, 0); }

int32_t TPOpen(int32_t arg) { return openScreen(TPMode::Trade, TPOpen, TPClose, arg); }
int32_t FAOpen(int32_t arg) { return openScreen(TPMode::FreeAgents, FAOpen, FAClose, arg); }
int32_t TPClose(int32_t arg) { return closeScreen(TPClose, arg); }
int32_t FAClose(int32_t arg) { return closeScreen(FAClose, arg); }

void TPShowAttribute(int32_t entry) {
  if (!screen || !screen->objects) return;
  TPState& s = screen->state;
  // Read before TPSelectAttribute, which may flip the flag. The scrolling below needs the old
  // value.
  const bool wasGoalies = s.goalieList;
  const bool goalies = TPSelectAttribute(s, entry);
  const int16_t* labels = goalies ? kTPGoalieLabels : kTPSkaterLabels;
  for (int k = 0; k < 20; ++k) screen->attributeLabels[k] = STRGet(0, labels[k]);
  GUIObject& ladder = object(kTPObjAttribute);
  // The ladder is not created when side 0 is absent, so its kind is tested before it is used.
  if (ladder.kind == GUI_KIND_LADDER) {
    LadderSetCurrent(&ladder, s.attributeEntry);
    // The labels may have changed under the same entry: show it again.
    if (ladder.childcount == 3) ButtonSetText(&ladder.children[0], screen->attributeLabels[s.attributeEntry]);
  }
  for (int side = 0; side < 2; ++side) {
    GUIObject& list = object(kTPObjList0 + side);
    const TPSide& d = s.side[side];
    // An empty roster has only its placeholder row, which has no bar.
    if (!list.children || d.rowCount == 0) continue;
    GUIObject* rows = ScrollListContainer(&list)->children;
    for (int r = 0; r < d.rowCount; ++r)
      if (rows && rows[r].children) PowerBarSet(&rows[r].children[0], TPAttributeValue(s, sideWord(side, d.rows[r])));
    // The goalies stand last: show them; back at the top for skaters.
    if (screen->fa && side == 1) continue;
    // With 26 rows the position becomes 18, which shows the last eight. The list returns to the
    // top only when goalies were shown before, so changing from one skater attribute to another
    // keeps the scroll position.
    if (goalies)
      ScrollListSetPos(&list, d.rowCount - kVisibleRows, 0);
    else if (wasGoalies)
      ScrollListSetPos(&list, 0, 0);
  }
  GUIComputeBoundsTree(screen->objects, kTPObjects, 0, 0);
  redrawAll();
}

int32_t TPJerseyMenu(int32_t clash) {
  if (!screen || screen->menu) return 1;
  TPState& s = screen->state;
  const TPClash* c = TPOpenClash(s);
  // Only the clash at the head of the queue can be answered, so a call for any other one is
  // refused with 1.
  if (!c || clash != s.clashNext) return 1;
  const uint32_t word = sideWord(c->side, s.side[c->side].trade[c->entry]);
  char name[kNameChars];
  playerName(word, name, sizeof name);
  STRFormat(screen->menuText[0], sizeof screen->menuText[0], STRGet(0, kTextNumberTaken),
            {static_cast<int32_t>(db::rosterNumber(word))});
  const db::RawPlayer* r = rawPlayer(word);
  // One byte longer than the field and zeroed, so a last name that fills it completely still ends
  // properly. sizeof does not evaluate r, so a null r does no harm on this line.
  char last[sizeof r->lastName + 1] = {};
  if (r) std::memcpy(last, r->lastName, sizeof r->lastName);
  STRFormat(screen->menuText[1], sizeof screen->menuText[1], STRGet(0, kTextChooseNumber),
            {r && r->firstName[0] ? r->firstName[0] : ' ', last});
  GUIObject* o = GUIAllocObjects("Jersey menu", kMenuObjects);
  if (!o) return 1;
  int32_t failed = DialogCreate(&o[0], kMenuX, kMenuY, kMenuW, kMenuH);
  failed |= TextCreate(&o[1], screen->menuText[0], 120, 100, 0, 0);
  failed |= TextCreate(&o[2], screen->menuText[1], 120, 115, 0, 0);
  failed |= PopupCloseButtonCreate(&o[3], kMenuX + kMenuW - 30, kMenuY + 6, 0, menuClosePressed);
  for (int n = 1; n <= kMenuNumbers; ++n) {
    // Fifteen numbers to a line, 20 pixels apart. Number 17 has k = 1 and j = 1 and stands at x =
    // 175, y = 160.
    const int k = (n - 1) % 15, j = (n - 1) / 15;
    std::snprintf(screen->numbers[n - 1], kNumberChars, "%2d", n);
    GUIObject& b = o[3 + n];
    const bool free = TPNumberFree(s, n);
    failed |= TextButtonCreate(&b, screen->numbers[n - 1], free ? kWhite : kTaken, free ? kFocused : kTaken,
                               kInjured, 155 + 20 * k, 140 + 20 * j, 0, numberPressed);
    // The identifier is the jersey number itself, which numberPressed stores as the choice.
    b.identifier = n;
    if (!free) b.flags &= static_cast<uint8_t>(~GUI_SELECTABLE);
  }
  // Until the push succeeds the objects belong to this function and are freed here. Afterwards the
  // dialog holds them, and menuClosed only clears the pointer.
  if (failed != 0 || GUIPushDialog(o, kMenuObjects, &o[3], nullptr, menuClosed) != 0) {
    GUIFreeObjects(o, kMenuObjects);
    return 1;
  }
  screen->menu = o;
  return 0;
}

TPState* TPScreenState() { return screen ? &screen->state : nullptr; }
GUIObject* TPScreenObjects() { return screen ? screen->objects : nullptr; }
GUIObject* TPJerseyMenuObjects() { return screen ? screen->menu : nullptr; }
const char* TPLastMessage() { return lastMessage; }

GUIObject* TPRosterRow(int32_t side, int32_t row) {
  if (!screen || !screen->objects || side < 0 || side > 1) return nullptr;
  GUIObject& list = object(kTPObjList0 + side);
  // The row is checked against rowCount, so the placeholder of an empty roster is not handed out.
  if (!list.children || row < 0 || row >= screen->state.side[side].rowCount) return nullptr;
  GUIObject* rows = ScrollListContainer(&list)->children;
  return rows ? &rows[row] : nullptr;
}

// Drops the state directly, without FEScreenLeave or ScreenCleanup, so it does not take the
// widgets down as closeScreen does.
void TPResetScreen() {
  if (screen) {
    TPCloseState(screen->state);
    delete screen;
  }
  screen = nullptr;
  lastMessage[0] = '\0';
}
