// The in-game line editor: the places of one unit kind on the left, the
// team's roster on the right with an attribute bar, and a legend of the
// units the focused player stands in. Left and right on a place change the
// unit kind, on a roster row the attribute; pressing a place holds it and
// pressing a roster row puts that player there.
#include "ingame/editlines.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cmn/memory.h"
#include "gui/drawitem.h"
#include "gui/lineslots.h"
#include "gui/scrolllist.h"
#include "ingame/ingame.h"
#include "ingame/lineuprows.h"
#include "ingame/pause.h"
#include "match/control.h"
#include "match/playgame.h"
#include "shell/attributes.h"
#include "shell/gamefonts.h"
#include "shell/strings.h"

// The line-up record of a team block is its strategy word followed by the
// line places.
static_assert(offsetof(db::TeamBlock, lines) - offsetof(db::TeamBlock, strategy) == 4);

namespace {

// Five slot rows are built whatever the unit kind; fillslots hides those beyond the kind's own
// count. The label table, the text buffers and the object numbers 6 to 10 all rest on this size.
constexpr int kMaxPlaces = 5;
constexpr int kLegendKinds = 16;

constexpr int kPlaceLabels[kEDKinds][kMaxPlaces] = {
    {280, 279, 281}, {280, 279, 281}, {280, 279, 281}, {280, 279, 281},
    {282, 282},      {282, 282},      {282, 282},      {561, 561},
    {280, 279, 281, 282, 282}, {280, 279, 281, 282, 282},
    {280, 279, 281, 282}, {280, 279, 281, 282},
    {280, 279, 282, 282}, {280, 279, 282, 282},
    {279, 282, 282}, {279, 282, 282},
    {283, 283}};

// Indexes into the object block, with 4 and 12 taken by the two caption rows. The blank panel must
// come directly before the slot rows and these must be consecutive, because changekind draws 5 to
// 10 in one call.
enum : int {
  kTitle = 0,
  kCaptions = 1,
  kLegend = 2,
  kUnitSelector = 3,
  kBlank = 5,
  kSlotRow0 = 6,
  kDone = 11,
  kAttrSelector = 13,
  kRoster = 14,
  kObjects = 15,
};


// Text buffers the row items point at: fillslots and fillroster rewrite them in place without
// touching the items' text pointers. They must therefore outlive the screen's objects.
struct EDNames {
  char slotpos[kMaxPlaces][8];
  char slotnumber[kMaxPlaces][kRowNumberBytes];
  char slotname[kMaxPlaces][kRowNameBytes];
  char rosterpos[kRosterPlayers][4];
  char rosternumber[kRosterPlayers][kRowNumberBytes];
  char rostername[kRosterPlayers][kRowNameBytes];
};
static_assert(sizeof(EDNames) <= 1000);

// Everything the handlers share, since they receive only an object and a code. Each mode keeps its
// own attribute, so going to the goalies and back does not lose the skaters' choice.
struct EDState {
  int side = 0;
  int kind = 0;
  int attr[2] = {0, 0};  // skaters, goalies
  // The slot row being filled, null when no place is held; its identifier is the place index.
  GUIObject* held = nullptr;
  GUIObject* refocus = nullptr;  // the slot row the focus moves to after a kind change
  uint32_t legend = 0;
  // Set once the objects are built and cleared on closing, so it also tells whether drawing is
  // allowed.
  GUIObject* frame = nullptr;
  GUIObject* objects = nullptr;
  GUIObject* rows = nullptr;  // the 20 roster rows
  EDNames* names = nullptr;
  const char* attrnames[2][kAttributes] = {};
  const char* kindnames[kEDKinds] = {};
};
EDState ed;

GUIObject* obj(int n) { return ed.objects ? &ed.objects[n] : nullptr; }

void redraw(GUIObject* o) {
  if (o && ed.frame) UGIDrawTree(o);
}

// The accessors in gLineSlots take the start of the line-up record, which is the strategy word and
// not the first line place.
void* record() {
  db::TeamBlock* team = LUROWTeam(ed.side);
  return team ? static_cast<void*>(&team->strategy) : nullptr;
}

// Points into the live team data, so a write through it changes the line-up at once. Null without
// a team or for a kind outside 0 to 16.
uint8_t* places(int kind) {
  void* r = record();
  return r && kind >= 0 && kind < kEDKinds ? gLineSlots.slot[kind](r) : nullptr;
}

int placecount(int kind) { return kind >= 0 && kind < kEDKinds ? gLineSlots.count[kind] : 0; }

int goaliemode() { return ed.kind == kEDGoalieKind ? 1 : 0; }

// The roster index in a place row (20 or more: none).
int placeplayer(const GUIObject* row) {
  // 255 stands for no player here; EDLegendMask gives 0 for it, which turns the whole legend
  // white.
  const uint8_t* p = places(ed.kind);
  const int i = row ? row->identifier : -1;
  return p && i >= 0 && i < placecount(ed.kind) ? p[i] : 255;
}

// Looks the value up at each draw, so after an attribute change the list only needs redrawing. The
// goalie flag comes from the item and not from the current kind, which keeps a row on the
// attributes of its own part of the roster.
int32_t drawbar(int32_t x, int32_t y, GUIDrawItem* item) {
  if (!item) return 1;
  const int goalie = LUROWBarGoalie(item);
  const int value = LUROWAttribute(goalie, ed.attr[goalie], LUROWBarRecord(item));
  LUROWDrawBar(x, y, item->width, item->height, value);
  return 0;
}

int32_t makerow(GUIObject* o, int32_t id, int32_t x, int32_t y, int32_t width, char* pos, char* number, char* name,
                bool bar, GUIHandler callback) {
  return LUROWMakeRow(o, id, x, y, width, pos, number, name, bar ? drawbar : nullptr, id >= kRosterSkaters ? 1 : 0,
                      callback);
}

int32_t makeselector(GUIObject* o, int32_t x, int32_t y, const char* title, uint32_t colour) {
  return LUROWMakeSelector(o, x, y, title, colour, 6);
}

void arrows(GUIObject* selector, int left, int right) {
  if (!selector || !selector->items) return;
  selector->items[2].colour = left ? kArrowLit : UGP_WHITE;
  selector->items[3].colour = right ? kArrowLit : UGP_WHITE;
  redraw(selector);
}

void selectortext(GUIObject* selector, const char* text, uint32_t colour) {
  if (!selector || !selector->items) return;
  selector->items[1].text = text;
  selector->items[1].colour = colour;
  redraw(selector);
}

// Caption 334 red in slot-row mode, 335 and 336 red in roster mode.
void captions(bool roster) {
  GUIObject* c = obj(kCaptions);
  if (!c || !c->items) return;
  c->items[1].colour = roster ? UGP_WHITE : UGP_RED;
  c->items[2].colour = roster ? UGP_RED : UGP_WHITE;
  c->items[3].colour = roster ? UGP_RED : UGP_WHITE;
  redraw(c);
}

// Item 0 is the panel's box, so kind k is item k + 1. A player in kinds 0 and 9 gives 1 + 512 =
// 513 and turns items 1 and 10 yellow.
void showlegend(int player) {
  void* r = record();
  ed.legend = r ? EDLegendMask(r, player) : 0;
  GUIObject* l = obj(kLegend);
  if (!l || !l->items) return;
  for (int k = 0; k < kLegendKinds; ++k) l->items[1 + k].colour = (ed.legend >> k) & 1u ? UGP_YELLOW : UGP_WHITE;
  redraw(l);
}

// Rewrites the slot rows for the current kind and rebuilds the vertical focus chain from the first
// row down to the done button. Links are cleared first because the last row moves with the count:
// after a kind with five places, one with two must lead from row 1 straight to the button.
void fillslots() {
  if (!ed.objects || !ed.names) return;
  const uint8_t* p = places(ed.kind);
  const int count = placecount(ed.kind);
  GUIObject* last = nullptr;
  for (int i = 0; i < kMaxPlaces; ++i) {
    GUIObject& row = ed.objects[kSlotRow0 + i];
    row.neighbours[GUI_EV_UP] = nullptr;
    row.neighbours[GUI_EV_DOWN] = nullptr;
    if (i >= count || !p) {
      row.flags &= static_cast<uint8_t>(~(GUI_VISIBLE | GUI_SELECTABLE));
      continue;
    }
    row.flags |= GUI_VISIBLE | GUI_SELECTABLE;
    LUROWFormatText(ed.names->slotpos[i], kPositionChars, EDPlaceLabel(ed.kind, i));
    const db::DressedPlayer* player = LUROWPlayer(ed.side, p[i]);
    if (player) {
      LUROWFormatNumber(ed.names->slotnumber[i], kRowNumberBytes, player->number);
      LUROWFormatName(ed.names->slotname[i], kRowNameBytes, *player);
    } else {
      // An empty place keeps its row selectable, so a player can still be put there.
      ed.names->slotnumber[i][0] = '\0';
      std::snprintf(ed.names->slotname[i], kRowNameBytes, "%s", kEmptyPlaceName);
    }
    if (last) {
      last->neighbours[GUI_EV_DOWN] = &row;
      row.neighbours[GUI_EV_UP] = last;
    }
    last = &row;
  }
  GUIObject& done = ed.objects[kDone];
  done.neighbours[GUI_EV_UP] = last;
  if (last) last->neighbours[GUI_EV_DOWN] = &done;
}

int rosterlabel(int positionclass) {
  static constexpr int kText[6] = {0, 279, 280, 281, 282, 283};
  return positionclass >= 1 && positionclass <= 5 ? kText[positionclass] : 0;
}

// The roster list shows rows 18-19 in the goalie kind, rows 0-17 (six at a
// time) otherwise; each rebuild starts at its first row.
void fillroster() {
  if (!ed.rows || !ed.names || !ed.objects) return;
  // All 20 rows are refilled and hidden, whichever part is in use; the scroll at the end brings
  // back those in the window.
  for (int i = 0; i < kRosterPlayers; ++i) {
    GUIObject& row = ed.rows[i];
    const db::DressedPlayer* p = LUROWPlayer(ed.side, i);
    LUROWFormatText(ed.names->rosterpos[i], sizeof ed.names->rosterpos[i], p ? rosterlabel(LUROWPositionClass(*p)) : 0);
    if (p) {
      LUROWFormatNumber(ed.names->rosternumber[i], kRowNumberBytes, p->number);
      LUROWFormatName(ed.names->rostername[i], kRowNameBytes, *p);
    }
    const bool goalieclass = p && LUROWPositionClass(*p) == 5;
    const bool out = p && LUROWUnavailable(*p) && !goalieclass;
    row.items[kRowName].colour = out ? UGP_RED : UGP_WHITE;
    row.items[kRowFocusName].colour = out ? UGP_BLACK : UGP_YELLOW;
    LUROWSetBarRecord(&row.items[kRowBar], p ? &p->ai : nullptr);
    row.flags &= static_cast<uint8_t>(~(GUI_VISIBLE | GUI_SELECTABLE));
  }
  GUIObject* list = obj(kRoster);
  GUIObject* inner = list->children;
  const bool goalies = ed.kind == kEDGoalieKind;
  // The list is pointed at part of the one row block instead of being rebuilt. For skaters the
  // words become 6 shown, 18 in all and 12 as the last starting row; for goalies 2, 2 and 0.
  inner->children = goalies ? &ed.rows[kRosterSkaters] : ed.rows;
  inner->childcount = goalies ? 2 : kRosterSkaters;
  list->kinddata.word[0] = goalies ? 2 : 6;
  list->kinddata.word[1] = inner->childcount;
  list->kinddata.word[2] = inner->childcount - list->kinddata.word[0];
  list->kinddata.word[3] = -1;  // placed and shown again from the first row
  UGPScrollTo(list, 0, 0);
}

// The list gets back all 20 rows, as it was made (its block is freed from
// the first row).
void restoreroster() {
  // Needed before anything frees the frame: in the goalie kind the child pointer stands at row 18,
  // inside the block.
  GUIObject* list = obj(kRoster);
  if (!list || !list->children || !ed.rows) return;
  list->children->children = ed.rows;
  list->children->childcount = kRosterPlayers;
  list->kinddata.word[1] = kRosterPlayers;
}

// Runs once, after the handler that queued it has returned. The target is taken and cleared first,
// and a screen closed in the meantime leaves nothing to do.
int refocus(intptr_t) {
  UGIRemoveProcess(refocus, 0);
  GUIObject* target = ed.refocus;
  ed.refocus = nullptr;
  if (target && ed.frame && UGIGetHomeMenu()) {
    UGISetHomeMenu(UGIGetHomeMenu(), target);
    if (ed.objects) UGIDrawObjects(&ed.objects[kSlotRow0], kMaxPlaces);
  }
  return 0;
}

void changekind(int kind) {
  const int old = ed.kind;
  ed.kind = kind;
  selectortext(obj(kUnitSelector), ed.kindnames[kind], UGP_YELLOW);
  fillslots();
  GUIObject* focus = UGIGetHomeFocus();
  const int count = placecount(kind);
  // A focus on a row the new kind lacks would sit on a hidden object. With the focus on row 4 and
  // a new count of 2, it goes to row 1.
  if (focus && focus >= &ed.objects[kSlotRow0] && focus < &ed.objects[kSlotRow0 + kMaxPlaces] &&
      focus->identifier >= count) {
    // The direction that changed the kind leaves the focus where it was
    // when its handler returns, so the move to the new last row is made
    // by a process run later in the same frame.
    focus = &ed.objects[kSlotRow0 + count - 1];
    ed.refocus = focus;
    UGIAddProcess(refocus, 0);
  }
  if (ed.frame) {
    // The blank panel spans y 208 to 268, exactly slot rows 2 to 4, so drawing it first wipes rows
    // the new kind no longer shows. Rows 0 and 1 are not covered and need not be, as the label
    // table gives each kind at least two places.
    UGIDrawObjects(&ed.objects[kBlank], 1 + kMaxPlaces);
  }
  // Uses the row the focus is going to, since the home menu still reports the old one.
  showlegend(placeplayer(focus));
  // The roster is rebuilt only when crossing between skaters and goalies; otherwise it keeps its
  // scroll position.
  if ((old == kEDGoalieKind) != (kind == kEDGoalieKind)) {
    const int g = goaliemode();
    selectortext(obj(kAttrSelector), ed.attrnames[g][ed.attr[g]], UGP_WHITE);
    fillroster();
    if (ed.frame) UGIDrawObjects(obj(kRoster), 1);
  }
}

int32_t slotevent(GUIObject* o, int32_t code);
int32_t rosterevent(GUIObject* o, int32_t code);
int32_t doneevent(GUIObject* o, int32_t code);

// Queued, so the menu is not closed from inside one of its own objects' handlers.
void leave() { UGIAddProcess(EDLeave, 0); }

// Ends the holding state after an assignment and after a cancel alike. The slot rows are refilled
// afterwards because an assignment can change two of them.
void backtoslots(bool assigned) {
  (void)assigned;
  GUIObject* held = ed.held;
  ed.held = nullptr;
  captions(false);
  GUIObject* sel = obj(kUnitSelector);
  if (sel && sel->items) sel->items[1].colour = UGP_YELLOW;
  redraw(sel);
  const int g = goaliemode();
  selectortext(obj(kAttrSelector), ed.attrnames[g][ed.attr[g]], UGP_WHITE);
  if (held) {
    held->flags &= static_cast<uint8_t>(~GUI_DRAWFOCUSED);
    UGISetHomeMenu(UGIGetHomeMenu(), held);
  }
  fillslots();
  if (ed.frame) UGIDrawObjects(&ed.objects[kSlotRow0], kMaxPlaces);
  showlegend(placeplayer(held));
}

int32_t slotevent(GUIObject* o, int32_t code) {
  switch (code) {
    case GUI_EV_RIGHT:
    case GUI_EV_LEFT:
      // Both directions wrap: right from 16 gives 17 % 17 = 0, left from 0 gives 16 % 17 = 16.
      changekind(code == GUI_EV_RIGHT ? (ed.kind + 1) % kEDKinds : (ed.kind + kEDKinds - 1) % kEDKinds);
      arrows(obj(kUnitSelector), code == GUI_EV_LEFT, code == GUI_EV_RIGHT);
      return 0;
    case 9:
    case 11:
      arrows(obj(kUnitSelector), 0, 0);
      return 0;
    case GUI_EV_PRESS: {
      if (pggame && pggame->game.netRole != 0) return 1;  // browsing only in a network game
      ed.held = o;
      o->flags |= GUI_DRAWFOCUSED;
      GUIObject* list = obj(kRoster);
      // Goalies start at row 18, skaters at the first row in the window, whose number the list
      // keeps in word 3. The clamp covers -1, the value fillroster sets to force a new layout.
      GUIObject* target = ed.kind == kEDGoalieKind ? &ed.rows[kRosterSkaters]
                                                   : &ed.rows[list ? std::max(list->kinddata.word[3], 0) : 0];
      UGISetHomeMenu(UGIGetHomeMenu(), target);
      captions(true);
      const int g = goaliemode();
      selectortext(obj(kAttrSelector), ed.attrnames[g][ed.attr[g]], UGP_YELLOW);
      GUIObject* sel = obj(kUnitSelector);
      if (sel && sel->items) sel->items[1].colour = UGP_WHITE;
      redraw(sel);
      redraw(o);
      redraw(target);
      showlegend(target->identifier);
      return 1;
    }
    case GUI_EV_FOCUS:
      showlegend(placeplayer(o));
      return 0;
    case GUI_EV_CANCEL:
      leave();
      return 0;
    default:
      return 0;
  }
}

int32_t rosterevent(GUIObject* o, int32_t code) {
  const int g = goaliemode();
  switch (code) {
    case GUI_EV_RIGHT:
    case GUI_EV_LEFT:
      ed.attr[g] = code == GUI_EV_RIGHT ? (ed.attr[g] + 1) % kAttributes : (ed.attr[g] + kAttributes - 1) % kAttributes;
      selectortext(obj(kAttrSelector), ed.attrnames[g][ed.attr[g]], UGP_YELLOW);
      arrows(obj(kAttrSelector), code == GUI_EV_LEFT, code == GUI_EV_RIGHT);
      if (ed.frame) UGIDrawObjects(obj(kRoster), 1);
      return 0;
    case 9:
    case 11:
      arrows(obj(kAttrSelector), 0, 0);
      return 0;
    case GUI_EV_PRESS: {
      const db::DressedPlayer* p = LUROWPlayer(ed.side, o->identifier);
      if (!p || LUROWUnavailable(*p) || !ed.held) return 1;  // refused: the focus stays here
      uint8_t* slots = places(ed.kind);
      if (slots) EDAssignPlayer(slots, placecount(ed.kind), ed.held->identifier, o->identifier);
      backtoslots(true);
      return 1;
    }
    case GUI_EV_FOCUS:
      showlegend(o->identifier);
      return 0;
    case GUI_EV_CANCEL:
      if (ed.held) backtoslots(false);
      return 1;
    default:
      return 0;
  }
}

int32_t doneevent(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS || code == GUI_EV_CANCEL) leave();
  if (code == GUI_EV_FOCUS) showlegend(255);
  return 0;
}

void freenames() {
  if (ed.names) freeblock(ed.names);
  ed.names = nullptr;
}

// Fills the block and returns 0 only when each piece was created. On failure the caller frees the
// block, while roster rows not yet taken over by the scroll list are freed here.
int32_t buildobjects(GUIObject* objects) {
  const int s = ed.side;
  EDNames& n = *ed.names;
  int32_t r = LUROWMakeTitle(&objects[kTitle], s, {329, {331, 332, 333}, 1, 30});
  r |= LUROWMakeHeading(&objects[kCaptions], 334);
  r |= UGPCreatePanel(&objects[kLegend], 18, 343, 0, 0, 1 + kLegendKinds);
  if (objects[kLegend].items) {
    GUIDrawItem* it = objects[kLegend].items;
    LUROWBox(&it[0], 586, 80, UGP_PANELFILL, 0, 0);
    static constexpr int32_t kColumnX[4] = {0, 100, 224, 418};
    // Names run down four columns of four: k = 6 lands in column 1, row 2, at x 100 and y 40.
    for (int k = 0; k < kLegendKinds; ++k) LUROWText(&it[1 + k], LUROWString(337 + k), 1, UGP_WHITE, 0, kColumnX[k / 4], 20 * (k % 4));
  }
  r |= makeselector(&objects[kUnitSelector], 4, 116, ed.kindnames[ed.kind], UGP_YELLOW);
  r |= LUROWMakeCaptions(&objects[4], 4, 141);
  r |= LUROWMakeCaptions(&objects[12], 254, 141);
  r |= UGPCreatePanel(&objects[kBlank], 4, 208, 0, 0, 1);
  if (objects[kBlank].items) LUROWBox(&objects[kBlank].items[0], 250, 60, UGP_PANELFILL, 0, 0);
  for (int i = 0; i < kMaxPlaces; ++i)
    r |= makerow(&objects[kSlotRow0 + i], i, 4, 168 + 20 * i, 250, n.slotpos[i], n.slotnumber[i], n.slotname[i], false,
                 slotevent);
  r |= UGPCreateTextButton(&objects[kDone], LUROWString(330), 4, 268, 250, 20, doneevent);
  r |= makeselector(&objects[kAttrSelector], 400, 116, ed.attrnames[0][ed.attr[0]], UGP_WHITE);
  GUIObject* rows = GUIAllocObjects("plr items", kRosterPlayers);
  if (!rows) return 1;
  // The goalie rows restart at y 0 because they are shown as a list of their own: row 19 sits at
  // 20.
  for (int i = 0; i < kRosterPlayers; ++i)
    r |= makerow(&rows[i], i, 0, 20 * (i < kRosterSkaters ? i : i - kRosterSkaters), 350, n.rosterpos[i],
                 n.rosternumber[i], n.rostername[i], true, rosterevent);
  if (UGPCreateScrollList(&objects[kRoster], rows, kRosterPlayers, 254, 168, 350, 120, SCROLLLIST_VERTICAL, 6,
                          nullptr) != 0) {
    UGIFreeObjects(rows, kRosterPlayers);
    return 1;
  }
  ed.rows = rows;
  // The skater and the goalie rows are two lists: neither leads into the other.
  rows[kRosterSkaters - 1].neighbours[GUI_EV_DOWN] = nullptr;
  rows[kRosterSkaters].neighbours[GUI_EV_UP] = nullptr;
  return r;
}

}  // namespace

// ---- rules --------------------------------------------------------------------------

void EDAssignPlayer(uint8_t* slots, int count, int held, int player, int rostersize) {
  if (!slots || held < 0 || held >= count || player < 0 || player >= rostersize) return;
  // With places {3, 7, 9} and place 0 held, player 9 gives {9, 7, 3}, a swap; player 12 gives {12,
  // 7, 9} and 3 drops out. The other place is written first, while the held one still has its old
  // occupant.
  for (int i = 0; i < count; ++i) {
    if (slots[i] != player) continue;
    if (i != held) slots[i] = slots[held];
    break;
  }
  slots[held] = static_cast<uint8_t>(player);
}

uint32_t EDLegendMask(void* rec, int player) {
  if (!rec || player < 0 || player >= kRosterPlayers) return 0;
  uint32_t mask = 0;
  for (int k = 0; k < kLegendKinds; ++k) {
    const uint8_t* p = gLineSlots.slot[k](rec);
    for (int i = 0; i < gLineSlots.count[k]; ++i)
      if (p[i] == player) mask |= 1u << k;
  }
  return mask;
}

int EDPlaceLabel(int kind, int place) {
  if (kind < 0 || kind >= kEDKinds || place < 0 || place >= placecount(kind)) return 0;
  return kPlaceLabels[kind][place];
}

// ---- opening and leaving -------------------------------------------------------------

int EDLinesScreen(intptr_t side) {
  UGIRemoveProcess(EDLinesScreen, side);
  FONTSelect(2);
  ed.side = side == 1 ? 1 : 0;
  ed.kind = 0;
  ed.attr[0] = ed.attr[1] = 0;
  ed.held = nullptr;
  ed.legend = 0;
  ed.frame = nullptr;
  ed.rows = nullptr;
  for (int k = 0; k < kEDKinds; ++k) ed.kindnames[k] = LUROWString(312 + k);
  for (int a = 0; a < kAttributes; ++a) {
    ed.attrnames[0][a] = LUROWString(LUROWAttributeText(0, a));
    ed.attrnames[1][a] = LUROWString(LUROWAttributeText(1, a));
  }
  ed.names = static_cast<EDNames*>(allocblock("plr names", 1000, memdefaultflags));
  GUIObject* frame = ed.names ? GUIAllocObjects("pause menu", 1) : nullptr;
  GUIObject* objects = frame ? GUIAllocObjects("edit lines", kObjects) : nullptr;
  ed.objects = objects;
  if (ed.names) std::memset(ed.names, 0, sizeof(EDNames));
  bool ok = objects && buildobjects(objects) == 0 && UGPCreatePanel(frame, 18, 21, 604, 438, 1) == 0;
  if (ok) {
    UGPBox(&frame->items[0], 0, 604, 438, UGP_PANELFILL, -1, 0);
    frame->kindflags = static_cast<uint8_t>((frame->kindflags & 0x1F) | (2 << UGI_KF_INDEXSHIFT));
    frame->children = objects;
    frame->childcount = kObjects;
    for (int i = 0; i < kObjects; ++i) objects[i].parent = frame;
    ed.frame = frame;
    fillslots();
    fillroster();
  }
  MainMenu* m = ok ? UGICreateMenu(frame, 1) : nullptr;
  if (!m) {
    // Short of memory: back to the pause menu without a screen.
    if (ok) {
      // The objects now hang under the frame and go with it, so the roster must be whole again
      // first. In the other branch they were never attached and each block is freed by itself.
      restoreroster();
      UGIFreeObjects(frame, 1);
    } else {
      if (objects) UGIFreeObjects(objects, kObjects);
      if (frame) UGIFreeObjects(frame, 1);
    }
    ed.frame = nullptr;
    ed.objects = nullptr;
    ed.rows = nullptr;
    freenames();
    UGIAddProcess(PAUSEOpen, 2);
    return 0;
  }
  UGISetHomeMenu(m, &objects[kDone]);
  CTRLClearCommands();
  UGIAddInput(UGIMenuInput);
  UGIRedrawHomeMenu();
  return 0;
}

// The order matters: a waiting refocus is disarmed, the roster is made whole before closing frees
// it, and the names are freed only after the items that point at them are gone.
int EDLeave(intptr_t) {
  ed.refocus = nullptr;
  restoreroster();
  UGICloseHomeMenu();
  ed.frame = nullptr;
  ed.objects = nullptr;
  ed.rows = nullptr;
  ed.held = nullptr;
  freenames();
  UGIRemoveProcess(EDLeave, 0);
  UGIAddProcess(PAUSEOpen, 2);
  return 0;
}

EDView EDCurrentView() {
  return EDView{ed.side, ed.kind, ed.attr[0], ed.attr[1], ed.frame != nullptr, ed.held != nullptr, ed.legend};
}

GUIObject* EDObjects() { return ed.objects; }
GUIObject* EDRosterRows() { return ed.rows; }

// Forgets the pointers without freeing or closing anything; EDLeave is the path for an open
// screen.
void EDResetState() { ed = EDState{}; }
