// The shootout line-up: before the first shot of a shootout-mode match each
// side with players at this machine picks its five shooters (the first
// five-skater power-play unit) and its goalie (the starting goalie place).
// A pick is two presses: the place to fill, then the player for it. With
// players on both sides the screen is shown twice, home first.
#include <cstdio>
#include <cstring>

#include "cmn/memory.h"
#include "graphics/palblend.h"
#include "graphics/shapes.h"
#include "gui/drawitem.h"
#include "gui/scrolllist.h"
#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "ingame/lineuprows.h"
#include "ingame/pause.h"
#include "ingame/shootoutlineup.h"
#include "match/control.h"
#include "match/gameflow.h"
#include "match/playgame.h"
#include "match/setup.h"
#include "match/tickinput.h"
#include "shell/gamefonts.h"
#include "shell/strings.h"

namespace {

constexpr int kShooters = 5;
constexpr int kShooterSlot = 18;  // first place of the first five-skater power-play unit
constexpr int kGoalieSlot = 52;   // the starting goalie's place
constexpr int kCategories = 19;

// Object indices of the "shootout" block.
enum : int {
  kTitle = 0,
  kHeading = 1,
  kShooterRow0 = 4,
  kGoalieRow = 9,
  kDone = 10,
  kSkaterSelector = 13,
  kGoalieSelector = 14,
  kSkaterList = 15,
  kGoalieList0 = 16,
  kObjects = 18,
};

// Items of a row button: the box, then position, number and name in white
// (state 2), the same three in yellow (states 4 and 8), and on list rows the
// rating bar.

// The names buffer: six position rows, then twenty list rows.
struct SONames {
  // In the row arrays, entries 0-4 are the shooters and 5 is the goalie. The list arrays are
  // indexed by roster slot, with skaters at 0-17 and the two goalies at 18 and 19.
  char rowpos[6][8];
  char rownumber[6][kRowNumberBytes];
  char rowname[6][kRowNameBytes];
  char listpos[kRosterPlayers][4];
  char listnumber[kRosterPlayers][kRowNumberBytes];
  char listname[kRosterPlayers][kRowNameBytes];
};
// SOScreen allocates the block with a literal size of 1000, so a struct that outgrows it has to
// stop the build here.
static_assert(sizeof(SONames) <= 1000);

// State of the one line-up screen. frame stays null until the object tree is complete, and the
// redraw helpers use that as their sign that drawing is possible. edited is the place being filled
// and picked the list row chosen for it. rebuild is 1 while the away side still has to be shown.
struct SOState {
  int side = 0;
  int rebuild = 0;
  int skatercat = 0;
  int goaliecat = 0;
  GUIObject* edited = nullptr;
  GUIObject* picked = nullptr;
  int32_t up = 0;
  GUIObject* frame = nullptr;
  GUIObject* objects = nullptr;
  GUIObject* skaterrows = nullptr;
  SONames* names = nullptr;
  const char* catnames[2][kCategories] = {};
};
SOState so;

// Points into the team's own line data, so a write through it changes the line-up at once. The
// five shooters are the consecutive bytes from kShooterSlot; the result is null when there is no
// team.
uint8_t* shooterbytes(int side) {
  db::TeamBlock* team = LUROWTeam(side);
  return team ? &team->lines[kShooterSlot] : nullptr;
}

// The rating bar of a list row: the current category of its kind.
int32_t drawbar(int32_t x, int32_t y, GUIDrawItem* item) {
  // The category is looked up at drawing time, so changing skatercat or goaliecat needs no more
  // than a redraw of the rows.
  if (!item) return 1;
  const int goalie = LUROWBarGoalie(item);
  const int value = LUROWAttribute(goalie, goalie ? so.goaliecat : so.skatercat, LUROWBarRecord(item));
  LUROWDrawBar(x, y, item->width, item->height, value);
  return 0;
}

int32_t makerow(GUIObject* o, int32_t id, int32_t x, int32_t y, int32_t width, char* pos, char* number, char* name,
                bool bar, int goalie, GUIHandler callback) {
  return LUROWMakeRow(o, id, x, y, width, pos, number, name, bar ? drawbar : nullptr, goalie, callback);
}

// A category selector (not selectable; the list rows drive it).
int32_t makeselector(GUIObject* o, int32_t x, int32_t y, const char* title) {
  return LUROWMakeSelector(o, x, y, title, UGP_WHITE, 0);
}

GUIObject* obj(int n) { return so.objects ? &so.objects[n] : nullptr; }

void redraw(GUIObject* o) {
  if (o && so.frame) UGIDrawTree(o);
}

// Draws the list object as a whole, which serves for the skater rows because they belong to the
// scroll list and not to the "shootout" block.
void redrawlist() {
  if (so.frame) UGIDrawObjects(obj(kSkaterList), 1);
}

// Position text of a skater row by position class 0-4 (other classes none).
int skaterpostext(int positionclass) {
  static constexpr int kText[5] = {103, 279, 280, 281, 282};
  return positionclass >= 0 && positionclass < 5 ? kText[positionclass] : 0;
}

void setrowvisible(GUIObject* o) {
  o->flags |= GUI_VISIBLE | GUI_SELECTABLE;
}

int32_t shooterrowevent(GUIObject* o, int32_t code) { return SOShooterRowEvent(o, code); }
int32_t goalierowevent(GUIObject* o, int32_t code) { return SOGoalieRowEvent(o, code); }
int32_t skaterlistevent(GUIObject* o, int32_t code) { return SOSkaterListEvent(o, code); }
int32_t goalielistevent(GUIObject* o, int32_t code) { return SOGoalieListEvent(o, code); }
int32_t doneevent(GUIObject* o, int32_t code) { return SODoneEvent(o, code); }

void freenames() {
  if (so.names) freeblock(so.names);
  so.names = nullptr;
}

// The objects, the frame and the names are dropped (nothing was shown).
void dropscreen() {
  // so.frame is set only after the objects have become its children. They therefore go with the
  // frame when it exists and are released directly when it does not, never both. The names go
  // last, as the rows were built on those buffers.
  if (so.frame) {
    UGIFreeObjects(so.frame, 1);
  } else if (so.objects) {
    UGIFreeObjects(so.objects, kObjects);
  }
  so.frame = nullptr;
  so.objects = nullptr;
  so.skaterrows = nullptr;
  freenames();
}

// Puts the match back in play after the last showing.
void resumeplay() {
  GFRestoreState();
  UGIRemoveInput(UGIMenuInput);
  CTRLSetSideActive(2, kModePlay);
  LUShootoutRestart(4);
  ctlops.start();
  so.up = 0;
}

// Expects so.names to be allocated and cleared and so.catnames to be filled, since the rows and
// selectors take their texts from there. The results are joined with |=, so a non-zero return
// means that at least one part failed and the caller must drop the screen.
int32_t buildobjects(GUIObject* objects) {
  const int s = so.side;
  SONames& n = *so.names;
  int32_t r = LUROWMakeTitle(&objects[kTitle], s, {488, {502, 335, 336}, 2, 36});
  r |= LUROWMakeHeading(&objects[kHeading], 503);
  r |= LUROWMakeCaptions(&objects[2], 4, 141);
  r |= LUROWMakeCaptions(&objects[3], 4, 343);
  // The identifiers set here are what the handlers work with later: 0-4 is the shooter's place, a
  // skater row's identifier is its roster slot, and a goalie row's 0 or 1 stands for slot 18 or
  // 19.
  for (int i = 0; i < kShooters; ++i)
    r |= makerow(&objects[kShooterRow0 + i], i, 4, 168 + 20 * i, 250, n.rowpos[i], n.rownumber[i], n.rowname[i], false,
                 0, shooterrowevent);
  r |= makerow(&objects[kGoalieRow], 5, 4, 363, 250, n.rowpos[5], n.rownumber[5], n.rowname[5], false, 1,
               goalierowevent);
  r |= UGPCreateTextButton(&objects[kDone], LUROWString(330), 4, 403, 250, 20, doneevent);
  r |= LUROWMakeCaptions(&objects[11], 254, 141);
  r |= LUROWMakeCaptions(&objects[12], 254, 343);
  r |= makeselector(&objects[kSkaterSelector], 400, 116, so.catnames[0][0]);
  r |= makeselector(&objects[kGoalieSelector], 400, 343, so.catnames[1][0]);
  GUIObject* rows = GUIAllocObjects("plr items", kRosterSkaters);
  if (!rows) return 1;
  so.skaterrows = rows;
  for (int i = 0; i < kRosterSkaters; ++i)
    r |= makerow(&rows[i], i, 0, 20 * i, 350, n.listpos[i], n.listnumber[i], n.listname[i], true, 0, skaterlistevent);
  if (UGPCreateScrollList(&objects[kSkaterList], rows, kRosterSkaters, 254, 168, 350, 120, SCROLLLIST_VERTICAL, 6,
                          nullptr) != 0) {
    // The rows have not been taken over by a list at this point, so they are released here, and
    // the pointer is cleared to keep SOFillLists from using them.
    UGIFreeObjects(rows, kRosterSkaters);
    so.skaterrows = nullptr;
    return 1;
  }
  for (int i = 0; i < 2; ++i)
    r |= makerow(&objects[kGoalieList0 + i], i, 254, 363 + 20 * i, 350, n.listpos[18 + i], n.listnumber[18 + i],
                 n.listname[18 + i], true, 1, goalielistevent);
  return r;
}

// Links the left column into one chain with open ends, so up from the first shooter and down from
// the done button lead nowhere. The goalie rows form a separate pair; crossing between columns is
// done by the press and cancel handlers.
void linkobjects(GUIObject* objects) {
  // Position rows 0-5 and the done button, down and up in order.
  GUIObject* order[7] = {&objects[4], &objects[5], &objects[6], &objects[7], &objects[8], &objects[kGoalieRow],
                         &objects[kDone]};
  for (int i = 0; i < 7; ++i) {
    order[i]->neighbours[GUI_EV_UP] = i > 0 ? order[i - 1] : nullptr;
    order[i]->neighbours[GUI_EV_DOWN] = i < 6 ? order[i + 1] : nullptr;
  }
  objects[kGoalieList0].neighbours[GUI_EV_DOWN] = &objects[kGoalieList0 + 1];
  objects[kGoalieList0 + 1].neighbours[GUI_EV_UP] = &objects[kGoalieList0];
}

}  // namespace

// ---- team data ------------------------------------------------------------------

db::DressedPlayer* SOPlayer(int side, int index) { return LUROWPlayer(side, index); }

uint8_t* SOShooters(int side) { return shooterbytes(side); }

int SOGetGoalie(int side) {
  db::TeamBlock* team = LUROWTeam(side);
  // 255 lies beyond the roster, so it cannot be mistaken for a real slot.
  return team ? team->lines[kGoalieSlot] : 255;
}

void SOSetGoalie(int side, int index) {
  db::TeamBlock* team = LUROWTeam(side);
  // An index outside the roster is ignored and the old goalie stays.
  if (team && index >= 0 && index < kRosterPlayers) team->lines[kGoalieSlot] = static_cast<uint8_t>(index);
}

// ---- texts ----------------------------------------------------------------------

void SOFillShooters() {
  if (!so.objects || !so.names) return;
  const uint8_t* shooters = shooterbytes(so.side);
  for (int i = 0; i < kShooters; ++i) {
    GUIObject& row = so.objects[kShooterRow0 + i];
    setrowvisible(&row);
    const db::DressedPlayer* p = shooters ? SOPlayer(so.side, shooters[i]) : nullptr;
    if (!p) {
      std::snprintf(so.names->rowname[i], kRowNameBytes, "%s", kEmptyPlaceName);
      continue;
    }
    LUROWFormatText(so.names->rowpos[i], kPositionChars, skaterpostext(LUROWPositionClass(*p)));
    LUROWFormatNumber(so.names->rownumber[i], kRowNumberBytes, p->number);
    LUROWFormatName(so.names->rowname[i], kRowNameBytes, *p);
  }
}

void SOFillGoalie() {
  if (!so.objects || !so.names) return;
  LUROWFormatText(so.names->rowpos[5], kPositionChars, 283);
  const db::DressedPlayer* p = SOPlayer(so.side, SOGetGoalie(so.side));
  if (!p) {
    // An empty or damaged goalie place shows as an empty place.
    so.names->rownumber[5][0] = '\0';
    std::snprintf(so.names->rowname[5], kRowNameBytes, "%s", kEmptyPlaceName);
    return;
  }
  LUROWFormatNumber(so.names->rownumber[5], kRowNumberBytes, p->number);
  LUROWFormatName(so.names->rowname[5], kRowNameBytes, *p);
}

namespace {
// index is the roster slot and selects the buffers, while row is wherever that slot is displayed.
// The record given to the bar is what drawbar later rates.
void filllistrow(GUIObject& row, int index, int postext) {
  const db::DressedPlayer* p = SOPlayer(so.side, index);
  LUROWFormatText(so.names->listpos[index], sizeof so.names->listpos[index], postext);
  if (p) {
    LUROWFormatNumber(so.names->listnumber[index], kRowNumberBytes, p->number);
    LUROWFormatName(so.names->listname[index], kRowNameBytes, *p);
  }
  if (row.items && row.itemcount > kRowBar) LUROWSetBarRecord(&row.items[kRowBar], p ? &p->ai : nullptr);
}
}  // namespace

void SOFillLists() {
  if (!so.skaterrows || !so.names) return;
  for (int i = 0; i < kRosterSkaters; ++i) {
    const db::DressedPlayer* p = SOPlayer(so.side, i);
    filllistrow(so.skaterrows[i], i, p ? skaterpostext(LUROWPositionClass(*p)) : 0);
  }
  GUIObject* list = obj(kSkaterList);
  // word[3] is the row the list stands at, the same value SOShooterRowEvent uses to choose its
  // target. The list is sent back to the top only if it has moved.
  if (list && list->kinddata.word[3] != 0) UGPScrollTo(list, 0, 0);
}

void SOFillGoalies() {
  if (!so.objects || !so.names) return;
  for (int i = 0; i < 2; ++i) {
    const db::DressedPlayer* p = SOPlayer(so.side, 18 + i);
    // The goalie text appears only for a player whose position class is 5, so another player in
    // slot 18 or 19 is listed without a position.
    filllistrow(so.objects[kGoalieList0 + i], 18 + i, p && LUROWPositionClass(*p) == 5 ? 283 : 0);
  }
}

// ---- colours --------------------------------------------------------------------

void SOSetHeadingColours(int shooters, int players, int ratings) {
  // The lit headings show which side is being worked on: (1, 0, 0) while a place is chosen, (0, 1,
  // 1) while a player is chosen for it.
  GUIObject* h = obj(kHeading);
  if (!h || !h->items || h->itemcount < 4) return;
  h->items[1].colour = shooters ? UGP_RED : UGP_WHITE;
  h->items[2].colour = players ? UGP_RED : UGP_WHITE;
  h->items[3].colour = ratings ? UGP_RED : UGP_WHITE;
  redraw(h);
}

void SOSetSelectorTitle(GUIObject* selector, int lit) {
  if (!selector || !selector->items || selector->itemcount < 4) return;
  selector->items[1].colour = lit ? UGP_YELLOW : UGP_WHITE;
  redraw(selector);
}

void SOSetCategoryTitle(GUIObject* selector, int goalie) {
  if (!selector || !selector->items || selector->itemcount < 4) return;
  // Points the title at an entry of so.catnames instead of copying it, so that table has to be
  // filled before and kept as long as the selector is shown.
  selector->items[1].text = so.catnames[goalie ? 1 : 0][goalie ? so.goaliecat : so.skatercat];
  redraw(selector);
}

void SOSetArrowColours(GUIObject* selector, int leftlit, int rightlit) {
  if (!selector || !selector->items || selector->itemcount < 4) return;
  selector->items[2].colour = leftlit ? kArrowLit : UGP_WHITE;
  selector->items[3].colour = rightlit ? kArrowLit : UGP_WHITE;
  redraw(selector);
}

// ---- picking --------------------------------------------------------------------

int32_t SOShooterRowEvent(GUIObject* o, int32_t code) {
  if (code == GUI_EV_CANCEL) {
    // Closing is queued because SOClose takes down the menu that holds the very row whose event is
    // being handled here.
    UGIAddProcess(SOClose, 0);
    return 0;
  }
  if (code != GUI_EV_PRESS || !so.objects) return 0;
  GUIObject* list = obj(kSkaterList);
  so.edited = o;
  o->flags |= GUI_DRAWFOCUSED;
  so.picked = nullptr;
  GUIObject* target = &so.skaterrows[list ? list->kinddata.word[3] : 0];
  UGISetHomeMenu(UGIGetHomeMenu(), target);
  SOSetHeadingColours(0, 1, 1);
  SOSetSelectorTitle(obj(kSkaterSelector), 1);
  redraw(o);
  redraw(target);
  return 1;
}

// Second press of a pick. Whatever happens to the line-up, it ends in SOFinishPick, so the focus
// returns to the left column even when a pointer or identifier is unusable.
void SOPickShooter() {
  uint8_t* shooters = shooterbytes(so.side);
  if (!shooters || !so.edited || !so.picked) {
    SOFinishPick();
    return;
  }
  const int edited = so.edited->identifier;
  const int a = so.picked->identifier;
  if (edited >= 0 && edited < kShooters && a >= 0 && a < kRosterSkaters) {
    // A skater already in the line-up trades places, which keeps five distinct shooters distinct.
    // With {3, 7, 9, 4, 11}, place 0 and skater 9, place 2 receives 3 and place 0 receives 9,
    // giving {9, 7, 3, 4, 11}. Choosing the skater already in the place changes nothing, and one
    // from outside replaces only that place.
    for (int j = 0; j < kShooters; ++j) {
      if (shooters[j] != a) continue;
      if (j != edited) shooters[j] = shooters[edited];  // the two swap
      break;
    }
    shooters[edited] = static_cast<uint8_t>(a);
  }
  SOFinishPick();
}

// Common end of a completed and a cancelled pick; the shooter bytes are not touched here, so a
// cancel keeps the old line-up.
void SOFinishPick() {
  if (so.edited) {
    so.edited->flags &= static_cast<uint8_t>(~GUI_DRAWFOCUSED);
    UGISetHomeMenu(UGIGetHomeMenu(), so.edited);
  }
  if (so.picked) redraw(so.picked);
  SOSetHeadingColours(1, 0, 0);
  SOSetSelectorTitle(obj(kSkaterSelector), 0);
  so.picked = nullptr;
  // All five rows are refilled and redrawn, because a swap changes two of them.
  SOFillShooters();
  if (so.objects && so.frame) UGIDrawObjects(&so.objects[kShooterRow0], kShooters);
}

namespace {
// Left and right on a list row cycle its kind's category; 9 and 11 put the
// arrows back. True when the code was one of them.
bool categorykeys(int32_t code, int goalie) {
  GUIObject* selector = obj(goalie ? kGoalieSelector : kSkaterSelector);
  int& cat = goalie ? so.goaliecat : so.skatercat;
  if (code == GUI_EV_RIGHT || code == GUI_EV_LEFT) {
    // Wraps at both ends: right from 18 gives 19 % 19 = 0, and left from 0 gives 18. Adding
    // kCategories before the subtraction keeps the operand from going negative.
    cat = code == GUI_EV_RIGHT ? (cat + 1) % kCategories : (cat + kCategories - 1) % kCategories;
    SOSetArrowColours(selector, code == GUI_EV_LEFT, code == GUI_EV_RIGHT);
    SOSetCategoryTitle(selector, goalie);
    if (goalie) {
      redraw(obj(kGoalieList0));
      redraw(obj(kGoalieList0 + 1));
    } else {
      redrawlist();
    }
    return true;
  }
  if (code == 9 || code == 11) {
    SOSetArrowColours(selector, 0, 0);
    return true;
  }
  return false;
}
}  // namespace

// Category keys are taken first, so left and right never reach the pick logic.
int32_t SOSkaterListEvent(GUIObject* o, int32_t code) {
  if (categorykeys(code, 0)) return 0;
  if (code == GUI_EV_PRESS) {
    so.picked = o;
    SOPickShooter();
    return 1;
  }
  if (code == GUI_EV_CANCEL) {
    // Even a cancel records the row, because SOFinishPick redraws so.picked and the row has just
    // lost the focus.
    so.picked = o;
    SOFinishPick();
    return 1;
  }
  return 0;
}

// The goalie's counterpart of SOShooterRowEvent. The focus goes to the first of the two goalie
// rows, whichever goalie is set at the time.
int32_t SOGoalieRowEvent(GUIObject* o, int32_t code) {
  if (code == GUI_EV_CANCEL) {
    UGIAddProcess(SOClose, 0);
    return 0;
  }
  if (code != GUI_EV_PRESS || !so.objects) return 0;
  so.edited = o;
  o->flags |= GUI_DRAWFOCUSED;
  UGISetHomeMenu(UGIGetHomeMenu(), obj(kGoalieList0));
  SOSetHeadingColours(0, 1, 1);
  SOSetSelectorTitle(obj(kGoalieSelector), 1);
  redraw(o);
  return 1;
}

int32_t SOGoalieListEvent(GUIObject* o, int32_t code) {
  if (categorykeys(code, 1)) return 0;
  if (code != GUI_EV_PRESS && code != GUI_EV_CANCEL) return 0;
  // Only a press stores the goalie, with row 0 or 1 becoming slot 18 or 19. A cancel passes this
  // by and shares the way back to the goalie row below.
  if (code == GUI_EV_PRESS && o->identifier >= 0 && o->identifier < 2) {
    SOSetGoalie(so.side, 18 + o->identifier);
    SOFillGoalie();
  }
  o->flags &= static_cast<uint8_t>(~GUI_DRAWFOCUSED);
  GUIObject* row = obj(kGoalieRow);
  if (row) {
    row->flags &= static_cast<uint8_t>(~GUI_DRAWFOCUSED);
    UGISetHomeMenu(UGIGetHomeMenu(), row);
  }
  SOSetHeadingColours(1, 0, 0);
  SOSetSelectorTitle(obj(kGoalieSelector), 0);
  so.edited = nullptr;
  redraw(o);
  redraw(row);
  return 1;
}

// Press and cancel do the same, since each pick was written to the team as it was made and nothing
// is left to confirm or take back.
int32_t SODoneEvent(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS || code == GUI_EV_CANCEL) UGIAddProcess(SOClose, 0);
  return 0;
}

// ---- opening and closing ----------------------------------------------------------

int32_t SOGetState() { return so.up; }

// Runs as a queued process whose argument's low bit is the side. It halts the match if needed,
// builds the whole object tree, fills the texts and then opens the menu. With no user on either
// side it returns before anything has been halted or allocated.
int SOScreen(intptr_t argument) {
  // Takes itself off the process queue first, with the same argument it was queued with, so one
  // request opens one screen.
  UGIRemoveProcess(SOScreen, argument);
  int users[2] = {0, 0};
  if (pggame)
    for (int s = 0; s < 2; ++s)
      for (int16_t u : pggame->game.users[s]) users[s] += u != 0 ? 1 : 0;
  if (users[0] == 0 && users[1] == 0) return 0;
  so.up = 1;
  so.side = static_cast<int>(argument & 1);
  // With users on both sides the home showing sets rebuild, and SOClose then queues the away
  // showing, which finds side 1 and clears it. With users on the away side alone, the first
  // showing goes straight to side 1.
  if (users[0] > 0 && users[1] > 0 && so.side == 0) {
    so.rebuild = 1;
  } else {
    so.rebuild = 0;
    if (users[0] == 0) so.side = 1;
  }
  // Skipped when the match is already stopped, as it is for the away showing: SOClose leaves it
  // halted in between, so the state is saved once and restored once.
  if (CTLIsStopped() == 0) {
    CTRLSetSideActive(2, kModeMenuNav);
    CTRLClearCommands();
    ctlops.halt();
    PAFadeTo(0xFF, 0x10000, 1);
    GFSaveState();
  }
  FONTSelect(2);
  FONTSetColours(0xFF0000AA, UGP_BLACK);
  FONTSelect(1);
  FONTSetColours(0xFF0000AA, UGP_BLACK);
  so.skatercat = 0;
  so.goaliecat = 0;
  so.edited = nullptr;
  so.picked = nullptr;
  so.frame = nullptr;
  so.objects = nullptr;
  so.skaterrows = nullptr;
  so.names = static_cast<SONames*>(allocblock("plr names", 1000, memdefaultflags));
  // Has to come before buildobjects, which hands the first title of each kind to the selectors.
  for (int k = 0; k < kCategories; ++k) {
    so.catnames[0][k] = LUROWString(LUROWAttributeText(0, k));
    so.catnames[1][k] = LUROWString(LUROWAttributeText(1, k));
  }
  GUIObject* objects = so.names ? GUIAllocObjects("shootout", kObjects) : nullptr;
  // Clears the buffers before rows are built on them, so a text that is never filled in reads as
  // empty.
  if (objects) std::memset(so.names, 0, sizeof(SONames));
  so.objects = objects;
  GUIObject* frame = objects ? GUIAllocObjects("shootout menu", 1) : nullptr;
  bool ok = frame != nullptr && buildobjects(objects) == 0 &&
            UGPCreatePanel(frame, 18, 21, 604, 438, 1) == 0;
  if (ok) {
    frame->kindflags = static_cast<uint8_t>((frame->kindflags & 0x1F) | (2 << UGI_KF_INDEXSHIFT));
    UGPBox(&frame->items[0], 0, 604, 438, UGP_PANELFILL, -1, 0);
    frame->children = objects;
    frame->childcount = kObjects;
    for (int i = 0; i < kObjects; ++i) objects[i].parent = frame;
    // From here on the redraw helpers work and dropscreen releases through the frame, so this
    // comes only after the children and parents are linked.
    so.frame = frame;
    linkobjects(objects);
    SOFillShooters();
    SOFillGoalie();
    SOFillLists();
    SOFillGoalies();
  } else if (frame) {
    // so.frame is still null on this path, so dropscreen would not know of this frame; the objects
    // themselves are left to it.
    UGIFreeObjects(frame, 1);
  }
  MainMenu* m = ok ? UGICreateMenu(frame, 1) : nullptr;
  if (!m) {
    // Short of memory: no screen, the shootout starts as set up.
    dropscreen();
    so.rebuild = 0;
    resumeplay();
    return 0;
  }
  // The focus starts on the done button, so a single press accepts the line-up as it stands.
  UGISetHomeMenu(m, &objects[kDone]);
  UGIAddInput(UGIMenuInput);
  UGIRedrawHomeMenu();
  // A screen nobody can answer (a headless run whose script is spent) is
  // left as set up, so the match still runs to its end unattended.
  if (PAUSENobodyAtControls()) UGIAddProcess(SOClose, 0);
  return 0;
}

// The menu is closed before the names are freed, because its rows show texts from that block. The
// pointers are cleared as well, so the helpers that test them do nothing until the next showing.
int SOClose(intptr_t) {
  UGICloseHomeMenu();
  so.frame = nullptr;
  so.objects = nullptr;
  so.skaterrows = nullptr;
  so.edited = nullptr;
  so.picked = nullptr;
  freenames();
  UGIRemoveProcess(SOClose, 0);
  // so.up stays 1 and the match stays halted between the two showings; both end only in
  // resumeplay.
  if (so.rebuild) {
    // Queued rather than called: a close the away showing queues for
    // itself must not be the pair this call's return removes.
    UGIAddProcess(SOScreen, 1);
    return 0;
  }
  resumeplay();
  return 0;
}

SOView SOCurrentView() { return SOView{so.side, so.rebuild, so.skatercat, so.goaliecat}; }

// Only overwrites the state and releases nothing, so a showing has to be closed before this is
// called.
void SOResetState() { so = SOState{}; }
