// The screens the pause menu opens and that come back to it: the coach
// screen (team strategy and the shooting and checking levels), the graphic
// details menu and the rules menu. Every change is written at once into the
// game's own words; the coach screen also queues its changes as team
// commands for the moment play resumes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "arena/arena.h"
#include "arena/scene.h"
#include "cmn/memory.h"
#include "graphics/dispmgr.h"
#include "gui/drawitem.h"
#include "ingame/ingame.h"
#include "ingame/pause.h"
#include "ingame/pausesub.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/config.h"
#include "shell/gamefonts.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"

namespace {

// A string that is not found becomes "", so callers can put the result into a draw item or a
// choice list without testing for null.
const char* str(int n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

// Queues the screen's closing process on 18 (any control) and on 12 or 18
// of the done button.
void closeon(int32_t code, bool done, UGIProcess close) {
  if (code == GUI_EV_CANCEL || (done && code == GUI_EV_PRESS)) UGIAddProcess(close, 0);
}

// Item 1 is the button's text, red while focused and black otherwise. The count is tested first
// because a panel whose creation failed may have no second item to colour. A press closes the
// screen just as cancel does.
int32_t donebutton(GUIObject* o, int32_t code, UGIProcess close) {
  if (code == GUI_EV_FOCUS && o->items && o->itemcount >= 2) o->items[1].colour = UGP_RED;
  if (code == GUI_EV_UNFOCUS && o->items && o->itemcount >= 2) o->items[1].colour = UGP_BLACK;
  closeon(code, true, close);
  return 0;
}

// The order array holds indices into objects, from top to bottom. The chain does not wrap: the
// first entry gets no upper neighbour and the last no lower one. With {8, 9, 12}, object 8 leads
// down to 9, 9 to 12, and 12 to nothing. Objects left out of the order are not touched, so no link
// made here reaches them.
void linkdown(GUIObject* objects, const int32_t* order, int count) {
  for (int i = 0; i < count; ++i) {
    GUIObject& o = objects[order[i]];
    o.neighbours[GUI_EV_UP] = i > 0 ? &objects[order[i - 1]] : nullptr;
    o.neighbours[GUI_EV_DOWN] = i + 1 < count ? &objects[order[i + 1]] : nullptr;
  }
}

// Wraps the screen's objects as children of one new panel. On failure it frees its own frame and
// returns null but leaves the objects alone, so the caller must still free them. The children are
// attached last, when nothing can fail any more.
GUIObject* makeframe(const char* tag, int32_t x, int32_t y, int32_t w, int32_t h, GUIObject* objects, int32_t count) {
  GUIObject* frame = GUIAllocObjects(tag, 1);
  if (!frame) return nullptr;
  if (UGPCreatePanel(frame, x, y, w, h, 0) != 0) {
    UGIFreeObjects(frame, 1);
    return nullptr;
  }
  // Keeps the low five bits of the flags and writes the index 6 above them.
  frame->kindflags = static_cast<uint8_t>((frame->kindflags & 0x1F) | (6 << UGI_KF_INDEXSHIFT));
  frame->children = objects;
  frame->childcount = count;
  for (int32_t i = 0; i < count; ++i) objects[i].parent = frame;
  return frame;
}

// Makes the frame the home menu with the focus on the given object. If there is no frame or the
// menu cannot be created, the pause menu is queued instead, so the player is not left without a
// screen.
void showmenu(GUIObject* frame, GUIObject* focus) {
  MainMenu* m = frame ? UGICreateMenu(frame, 1) : nullptr;
  if (!m) {
    if (frame) UGIFreeObjects(frame, 1);
    UGIAddProcess(PAUSEOpen, 2);
    return;
  }
  UGISetHomeMenu(m, focus);
  UGIRedrawHomeMenu();
}

// The common closing work: home menu closed, the pause menu queued again.
void closecommon(UGIProcess self) {
  // The process takes itself off the list, so self must be the very function that is running; with
  // another one here the closing work would stay queued.
  UGICloseHomeMenu();
  UGIRemoveProcess(self, 0);
  UGIAddProcess(PAUSEOpen, 2);
}

// ---- coach screen -------------------------------------------------------------

struct Coach {
  // State shared by the coach screen's builder, its handlers and its closing process. The side is
  // held here because the handlers receive just an object and an event code.
  int side = 0;
  std::array<uint8_t, 6> changed{};  // in the table's order of PauseCoachSetting
  // Owns the two percentage texts, index 0 for shooting and 1 for checking. The draw items hold
  // bare c_str() pointers into these strings, so the pointer must be set again after each
  // assignment.
  std::array<std::string, 2> percent;
  GUIObject* objects = nullptr;
};
Coach coach;

// Gives null when no match is loaded or the side is not 0 or 1. The store then does nothing and
// the read returns 0.
uint32_t* strategyword(int side) {
  if (!pggame || side < 0 || side > 1) return nullptr;
  return &pggame->game.side[side].strategy;
}

// The lists are, in order, offence, power play, defence and penalty kill. They live outside the
// screen function because the selectors are given pointers to them and go on working after it has
// returned.
std::array<std::array<const char*, 4>, 4> choicelists;
void buildchoices() {
  // String numbers per list, with the position in a row being the choice stored in the strategy
  // word. Reordering a row would therefore change what a stored choice is shown as.
  static constexpr int kTexts[4][4] = {{25, 26, 27, 28}, {29, 30, 31, 32}, {33, 584, 34, 35}, {585, 36, 37, 38}};
  for (int l = 0; l < 4; ++l)
    for (int c = 0; c < 4; ++c) choicelists[static_cast<size_t>(l)][static_cast<size_t>(c)] = str(kTexts[l][c]);
}

// Selector identifiers: the setting it stands for.
int32_t strategyselector(GUIObject* o, int32_t code) {
  // The identifier is the setting and word 1 the choice now shown. These three events store it
  // even when the choice is the same as before, which still marks the setting as changed.
  if (code == GUI_EV_RIGHT || code == GUI_EV_LEFT || code == GUI_EV_PRESS)
    PAUSECoachStore(coach.side, o->identifier, o->kinddata.word[1]);
  closeon(code, false, PAUSECoachClose);
  return 0;
}

// Handler of the two level bars. It relies on the item order laid out by PAUSEPressureSelector: 3
// is the last of the bar's own items, 4 the minus, 5 the plus and 6 the percentage. A step right
// from level 3 stores 4 and shows "80 %".
int32_t pressure(GUIObject* o, int32_t code) {
  const int setting = o->identifier == 0 ? kCoachShooting : kCoachChecking;
  GUIDrawItem* items = o->items;
  int32_t value = o->kinddata.word[3];
  bool changed = false;
  // A press counts as a step up. The limits let a step end on 1 to 5 only: a stored 0 can be shown
  // and raised to 1, but not reached again from here.
  if ((code == GUI_EV_RIGHT || code == GUI_EV_PRESS) && value < 5) {
    ++value;
    changed = true;
    items[5].colour = UGP_RED;
  } else if (code == GUI_EV_LEFT && value > 1) {
    --value;
    changed = true;
    items[4].colour = UGP_RED;
  }
  // Turns the sign that a step coloured red back to white, the plus and the minus each on their
  // own codes.
  if (code == 9 || code == GUI_EV_RELEASE) items[5].colour = UGP_WHITE;
  if (code == 11) items[4].colour = UGP_WHITE;
  if (code == GUI_EV_FOCUS) {
    items[6].colour = UGP_YELLOW;
    items[3].colour = UGP_YELLOW;
  }
  if (code == GUI_EV_UNFOCUS) {
    // This is the colour PAUSEPressureSelector gives the item at creation; the two must agree or
    // the bar would look different once the focus has been on it.
    items[6].colour = UGP_WHITE;
    items[3].colour = 0xFFAA0000;
  }
  // The bar, the strategy word and the percentage change together. The text pointer is fetched
  // after the assignment, since assigning may move the string's buffer.
  if (changed) {
    UGPBarSetValue(o, value);
    PAUSECoachStore(coach.side, setting, value);
    coach.percent[static_cast<size_t>(o->identifier)] = std::to_string(value * 20) + " %";
    items[6].text = coach.percent[static_cast<size_t>(o->identifier)].c_str();
  }
  closeon(code, false, PAUSECoachClose);
  // Runs after each event, so colour changes without a step are drawn as well.
  UGIDrawTree(o);
  return 1;
}

int32_t coachdone(GUIObject* o, int32_t code) { return donebutton(o, code, PAUSECoachClose); }

// Creates the text at the origin and then places the item, narrowing the position to the 16 bits
// the item holds.
void textitem(GUIDrawItem* it, const char* text, int32_t font, uint32_t colour, int32_t justify, int32_t x, int32_t y) {
  UGPText(it, 0, text, font, colour, justify, 0, 0);
  it->x = static_cast<int16_t>(x);
  it->y = static_cast<int16_t>(y);
}

}  // namespace

// ---- coach: values ---------------------------------------------------------------

int PAUSECoachLevelBar(int stored) { return std::clamp(stored, 0, 5); }

// Replaces one field of the strategy word and leaves the other bits alone. For checking level 4 it
// clears 7 << 8 (0x700) and sets 0x400. The value is masked, not clamped, so 6 given to a two-bit
// setting is stored as 2. Without a match or with an unknown setting nothing is written and
// nothing is marked.
void PAUSECoachStore(int side, int setting, int value) {
  uint32_t* w = strategyword(side);
  if (!w || setting < 0 || setting >= kCoachSettings) return;
  // Both tables are indexed by PauseCoachSetting and must match the pair in PAUSECoachValue, or a
  // setting would be read from other bits than it was written to.
  static constexpr int kShift[kCoachSettings] = {11, 8, 0, 4, 2, 6};
  static constexpr uint32_t kMask[kCoachSettings] = {7, 7, 3, 3, 3, 3};
  const uint32_t v = static_cast<uint32_t>(value) & kMask[setting];
  *w = (*w & ~(kMask[setting] << kShift[setting])) | (v << kShift[setting]);
  coach.changed[static_cast<size_t>(setting)] = 1;
}

// Inverse of PAUSECoachStore. From a word of 0x2400, shooting is (0x2400 >> 11) & 7 = 4 and
// checking (0x2400 >> 8) & 7 = 4. A result of 0 can also mean that there is no match or that an
// argument is out of range.
int PAUSECoachValue(int side, int setting) {
  const uint32_t* w = strategyword(side);
  if (!w || setting < 0 || setting >= kCoachSettings) return 0;
  static constexpr int kShift[kCoachSettings] = {11, 8, 0, 4, 2, 6};
  static constexpr uint32_t kMask[kCoachSettings] = {7, 7, 3, 3, 3, 3};
  return static_cast<int>((*w >> kShift[setting]) & kMask[setting]);
}

// A side other than 1 is taken as 0, so the side can index two-entry tables afterwards. Clearing
// the flags keeps marks left by an earlier screen from being queued with this one.
void PAUSECoachBegin(int side) {
  coach.side = side == 1 ? 1 : 0;
  coach.changed.fill(0);
}

// Queues one request for each changed setting, built from the value the word holds now, so several
// steps on one bar give a single request. Offence choice 2 goes to slot 0 as code 25, shooting
// level 4 to slot 5 as code 54. The flags are cleared at the end, so a second call queues nothing.
void PAUSECoachQueueChanges() {
  static constexpr int kSlot[kCoachSettings] = {5, 4, 0, 2, 1, 3};
  static constexpr int kBase[kCoachSettings] = {50, 45, 23, 27, 19, 31};
  for (int s = 0; s < kCoachSettings; ++s)
    if (coach.changed[static_cast<size_t>(s)])
      PAUSEQueueRequest(coach.side, kSlot[s], kBase[s] + PAUSECoachValue(coach.side, s));
  coach.changed.fill(0);
}

// Builds a level bar and then swaps its item list for a longer one: 0 background box, 1 to 3 the
// bar's own items, 4 minus, 5 plus, 6 percentage. The handler addresses the items by these
// numbers. The percentage is left empty for the caller to fill. Returns 1 on failure.
int32_t PAUSEPressureSelector(GUIObject* object, int32_t x, int32_t y, int32_t value, GUIHandler callback) {
  const int32_t bar = PAUSECoachLevelBar(value);
  if (UGPCreateBar(object, x, y, 108, 16, 5, bar, 0) != 0) return 1;
  object->flags |= 0x02;
  object->callback = callback;
  GUIDrawItem* items = GPAllocList("pressure GUI", 7);
  if (!items) return 1;
  UGPBox(&items[0], 0, 220, 20, UGP_PANELFILL, -1, 0);
  for (int i = 0; i < 3; ++i) {
    // The bar's items are copied by value, then moved 20 right to make room for the minus and 2
    // down, which centres the 16-high bar in the 20-high box. The bar then spans 20 to 128, clear
    // of the plus at 140.
    items[1 + i] = object->items[i];
    items[1 + i].x = static_cast<int16_t>(items[1 + i].x + 20);
    items[1 + i].y = static_cast<int16_t>(items[1 + i].y + 2);
  }
  items[3].colour = 0xFFAA0000;
  // The old list may go only now that its three items have been copied out of it.
  freeblock(object->items);
  object->items = items;
  object->itemcount = 7;
  textitem(&items[4], "-", 1, UGP_WHITE, 0, 0, 0);
  textitem(&items[5], "+", 1, UGP_WHITE, 0, 140, 0);
  textitem(&items[6], "", 1, UGP_WHITE, 0, 160, 0);
  return 0;
}

// Returns 1 without setting a callback when the selector cannot be created. The caller sets the
// identifier, which the handler needs to know which setting it serves.
int32_t PAUSECoachSelector(GUIObject* object, int32_t x, int32_t y, const char* const* choices, int32_t count,
                           int32_t current, GUIHandler callback) {
  if (UGPCreateSelector(object, choices, count, current, x, y, 200, 20, nullptr) != 0) return 1;
  object->callback = callback;
  return 0;
}

// Builds the coach screen from eight objects: 0 the background with all fixed texts, 1 to 6 the
// settings from top to bottom, 7 the done button. If the objects or the frame cannot be allocated,
// it queues the pause menu and ends.
int PAUSECoachScreen(intptr_t side) {
  UGIRemoveProcess(PAUSECoachScreen, side);
  FONTSelect(2);
  buildchoices();
  // Must come before the controls are built, because it sets the side whose values they show.
  PAUSECoachBegin(static_cast<int>(side));
  GUIObject* objects = GUIAllocObjects("pause menu", 8);
  if (!objects) {
    UGIAddProcess(PAUSEOpen, 2);
    return 0;
  }
  coach.objects = objects;
  const int s = coach.side;
  // The 17 items are used as: 0 logo, 1 stripe, 2 large box, 3 to 5 light strips, 6 black strip, 7
  // to 10 headings, 11 to 16 the labels of the settings.
  int32_t r = UGPCreatePanel(&objects[0], 0, 0, 0, 0, 17);
  if (r == 0) {
    GUIDrawItem* it = objects[0].items;
    UGPInit(&it[0], GP_EMPTY, 1, 0);  // the logo, drawn when the team's file is loaded
    PAUSEMakeStripeItem(&it[1], 68, 284, nullptr);
    it[1].y = 108;
    UGPBox(&it[2], 0, 432, 284, UGP_PANELFILL, -1, 0);
    it[2].x = 68;
    it[2].y = 108;
    // The strips lie behind the team name and the two group headings, whose texts at y 4, 76 and
    // 229 sit 4 or 5 below the strip's top.
    const int32_t bgy[3] = {0, 72, 224};
    for (int i = 0; i < 3; ++i) {
      UGPPanelBg(&it[3 + i], 0, 432, 36, 0, 0);
      it[3 + i].x = 68;
      it[3 + i].y = static_cast<int16_t>(bgy[i]);
    }
    UGPBox(&it[6], 0, 432, 36, UGP_BLACK, -1, 0);
    it[6].x = 68;
    it[6].y = 36;
    textitem(&it[7], pggame ? pggame->game.side[s].name : "", 2, UGP_BLACK, GP_JUST_CENTRE, 284, 4);
    textitem(&it[8], str(372), 2, UGP_WHITE, GP_JUST_CENTRE, 284, 40);
    textitem(&it[9], str(495), 2, UGP_BLACK, GP_JUST_CENTRE, 284, 76);
    textitem(&it[10], str(496), 2, UGP_BLACK, GP_JUST_CENTRE, 284, 229);
    // Text 497 appears twice because both groups begin with a level bar. The heights in ly must
    // equal those of the controls created below, or labels and controls would no longer line up.
    const int labels[6] = {497, 498, 499, 497, 500, 501};
    const int32_t ly[6] = {122, 152, 182, 281, 311, 341};
    for (int i = 0; i < 6; ++i) textitem(&it[11 + i], str(labels[i]), 1, UGP_WHITE, 0, 146, ly[i]);
  }
  // Shooting level, offence, power play; checking level, defence, penalty kill.
  r |= PAUSEPressureSelector(&objects[1], 266, 122, PAUSECoachValue(s, kCoachShooting), pressure);
  // For the bars the identifier is 0 or 1, not a PauseCoachSetting: it selects the setting inside
  // the handler and also indexes the percentage texts.
  objects[1].identifier = 0;
  r |= PAUSECoachSelector(&objects[2], 266, 152, choicelists[0].data(), 4, PAUSECoachValue(s, kCoachOffence),
                          strategyselector);
  objects[2].identifier = kCoachOffence;
  r |= PAUSECoachSelector(&objects[3], 266, 182, choicelists[1].data(), 4, PAUSECoachValue(s, kCoachPowerPlay),
                          strategyselector);
  objects[3].identifier = kCoachPowerPlay;
  r |= PAUSEPressureSelector(&objects[4], 266, 281, PAUSECoachValue(s, kCoachChecking), pressure);
  objects[4].identifier = 1;
  // The percentage shows the stored level, even one the bar clamps.
  for (int i = 0; i < 2; ++i) {
    GUIObject& o = objects[i == 0 ? 1 : 4];
    // A stored level of 7 reads "140 %" while the bar stands at 5.
    coach.percent[static_cast<size_t>(i)] =
        std::to_string(PAUSECoachValue(s, i == 0 ? kCoachShooting : kCoachChecking) * 20) + " %";
    // An item count of 7 shows that the longer list was installed; the bar's original list has no
    // item 6.
    if (o.items && o.itemcount == 7) o.items[6].text = coach.percent[static_cast<size_t>(i)].c_str();
  }
  r |= PAUSECoachSelector(&objects[5], 266, 311, choicelists[2].data(), 4, PAUSECoachValue(s, kCoachDefence),
                          strategyselector);
  objects[5].identifier = kCoachDefence;
  r |= PAUSECoachSelector(&objects[6], 266, 341, choicelists[3].data(), 4, PAUSECoachValue(s, kCoachPenaltyKill),
                          strategyselector);
  objects[6].identifier = kCoachPenaltyKill;
  r |= UGPCreatePanel(&objects[7], 222, 372, 0, 0, 2);
  // The text starts in red, the focused colour used by donebutton, because the screen opens with
  // the focus on this button.
  if (objects[7].items) {
    objects[7].flags |= 0x02;
    objects[7].callback = coachdone;
    UGPPanelBg(&objects[7].items[0], 0, 124, 20, 0, 0);
    textitem(&objects[7].items[1], str(330), 1, UGP_RED, GP_JUST_CENTRE, 62, 2);
  }
  // The position centres the frame on a 640 x 480 screen: 70 + 500 + 70 and 44 + 392 + 44.
  GUIObject* frame = makeframe("coach main", 70, 44, 500, 392, objects, 8);
  if (!frame) {
    UGIFreeObjects(objects, 8);
    UGIAddProcess(PAUSEOpen, 2);
    return 0;
  }
  // Object 0 is left out because it is just background and takes no input.
  const int32_t order[7] = {1, 2, 3, 4, 5, 6, 7};
  linkdown(objects, order, 7);
  (void)r;
  showmenu(frame, &objects[7]);
  return 0;
}

// The requests are queued here and not in the handlers, so a setting moved back and forth yields
// just its final value.
int PAUSECoachClose(intptr_t) {
  closecommon(PAUSECoachClose);
  PAUSECoachQueueChanges();
  coach.objects = nullptr;
  return 0;
}

// ---- details menu ------------------------------------------------------------------

namespace {

// Label and choices are string numbers, and count says how many of the choices are used. The index
// of a choice is also the value stored for it.
struct DetailRow {
  int label;
  int choices[4];
  int count;
};
// Row n is entry n - 1. The zeros of row 11 are placeholders that are not looked up, since its
// texts come from kWindowSizes.
constexpr DetailRow kDetailRows[11] = {
    {504, {57, 56}, 2},       {505, {57, 56}, 2},       {506, {57, 56}, 2},       {507, {57, 56}, 2},
    {508, {57, 56}, 2},       {509, {57, 56}, 2},       {510, {57, 56}, 2},       {586, {57, 56}, 2},
    {553, {554, 555}, 2},     {513, {515, 516, 517}, 3}, {514, {0, 0, 0, 0}, 4},
};
// Index 0 to 3 stands for window sizes 4, 6, 8 and 10, as PAUSEDetailStore computes them.
const char* const kWindowSizes[4] = {"40 %", "60 %", "80 %", "100 %"};
// The detail word of rows 1 to 9 (the crowd row sets two).
constexpr int kDetailWord[9] = {GD_CROWD, GD_ICELOGOS, GD_ICETEXTURE, GD_BOARDADS, GD_GLASS,
                                GD_NAMES, GD_BENCHES, GD_REFLECTIONS, GD_PLAYERDETAIL};

// One list of text pointers per row, for the details and the rules menu. They outlive the
// functions that fill them because the selectors are given pointers to the lists.
std::array<std::array<const char*, 4>, 11> detailchoices;
std::array<std::array<const char*, 6>, 9> ruleschoices;

// On the button a press closes the menu, whereas on a row it changes the choice; hence the
// different done argument in the two handlers.
int32_t detailsdone(GUIObject* o, int32_t code) {
  closeon(code, true, PAUSEDetailsClose);
  (void)o;
  return 0;
}

int32_t detailrow(GUIObject* o, int32_t code) {
  // The identifier is the row number from 1, the same numbering PAUSEDetailStore expects.
  if (code == GUI_EV_RIGHT || code == GUI_EV_LEFT || code == GUI_EV_PRESS)
    PAUSEDetailStore(o->identifier, o->kinddata.word[1]);
  closeon(code, false, PAUSEDetailsClose);
  return 0;
}

int32_t rulesdone(GUIObject* o, int32_t code) {
  closeon(code, true, PAUSERulesClose);
  (void)o;
  return 0;
}

int32_t rulesrow(GUIObject* o, int32_t code) {
  if (code == GUI_EV_RIGHT || code == GUI_EV_LEFT || code == GUI_EV_PRESS)
    PAUSERulesStore(o->identifier, o->kinddata.word[1]);
  closeon(code, false, PAUSERulesClose);
  return 0;
}

}  // namespace

namespace {

// The match's 3-D view window (its display-manager slot), -1 when no view
// drawn by the software path is up: no match, or a 3-D back end drawing the
// whole screen.
int32_t viewslot() {
  if (scene.views[0].flags == 0 || scene.params[RMP_DEVICE] != 0) return -1;
  const int32_t slot = scene.views[0].window;
  // The slot number is checked against the table's size before it is used as an index below.
  if (displaymanager.slots == nullptr || slot < 0 || slot >= displaymanager.slotcount) return -1;
  return (displaymanager.slots[slot].flags & DMW_USED) != 0 ? slot : -1;
}

// Interlacing 0: whole view, every line drawn; 1: zoomed (half the lines
// drawn), the others left dark; 2: zoomed and each drawn line doubled. The
// scene's record follows, so the match's end hands the value back to the
// settings.
void applyinterlacing(int value) {
  // The setting is recorded before the view is looked up, so a choice made with no view on screen
  // is kept.
  playsettings.interlacing = value;
  const int32_t slot = viewslot();
  if (slot < 0) return;
  if (value == 0) {
    // Each branch sets both the zoom and the show state, so the result does not depend on which
    // value was active before.
    DMUnzoomWindow(slot);
    DMHideWindow(slot);
  } else if (value == 1) {
    DMHideWindow(slot);
    DMZoomWindow(slot);
  } else {
    DMZoomWindow(slot);
    DMShowWindow(slot);
  }
  // Values 0, 1 and 2 are recorded as zoom/show 0/0, 1/0 and 1/1.
  scene.params[RMP_ZOOM] = value != 0 ? 1 : 0;
  scene.params[RMP_SHOW] = value == 2 ? 1 : 0;
}

// Window size 4, 6, 8 or 10 (tenths of the screen): the view 256, 384, 512
// or 640 wide, 3/4 as high (half of that drawn while zoomed for
// interlacing), centred on the screen by its full height.
void applywindowsize(int size) {
  playsettings.windowsize = size;
  const int32_t slot = viewslot();
  if (slot < 0) return;
  // Size 6 gives a view 384 wide and 288 high at (128, 96); size 10 gives the full 640 x 480 at
  // (0, 0).
  const int32_t width = size * 64;
  const int32_t height = width * 480 / 640;
  // While zoomed the window gets half the lines, 144 for size 6. The position and the scene's
  // record below still use the full height, so the picture stays centred.
  const bool zoomed = (displaymanager.slots[slot].flags & DMW_ZOOMED) != 0;
  DMSizeWindow(slot, width, zoomed ? height / 2 : height);
  DMMoveWindow(slot, (640 - width) / 2, (480 - height) / 2);
  scene.params[RMP_VIEWX] = (640 - width) / 2;
  scene.params[RMP_VIEWY] = (480 - height) / 2;
  scene.params[RMP_VISIBLEW] = width;
  scene.params[RMP_VISIBLEH] = height;
}

}  // namespace

// Rows 1 to 9 take the choice as it comes, rows 10 and 11 clamp it and apply it to the running
// view at once, and other rows are ignored. The settings file is not written here but in
// PAUSEDetailsClose.
void PAUSEDetailStore(int row, int choice) {
  if (row >= 1 && row <= 9) {
    GraphicDetails[kDetailWord[row - 1]] = choice;
    if (row == 1) GraphicDetails[GD_CROWD2] = choice;
  } else if (row == 10) {
    gSettings.interlacing = std::clamp(choice, 0, 2);
    applyinterlacing(gSettings.interlacing);
  } else if (row == 11) {
    // Choices 0, 1, 2 and 3 become sizes 4, 6, 8 and 10.
    gSettings.window_size = 2 * std::clamp(choice, 0, 3) + 4;
    applywindowsize(gSettings.window_size);
  }
}

// Gives the choice to show for a row, the inverse of PAUSEDetailStore. A window size of 8 gives 8
// / 2 - 2 = 2, the "80 %" entry; sizes outside the list are clamped to its ends.
int PAUSEDetailValue(int row) {
  if (row >= 1 && row <= 9) return GraphicDetails[kDetailWord[row - 1]];
  if (row == 10) return std::clamp(gSettings.interlacing, 0, 2);
  if (row == 11) return std::clamp(gSettings.window_size / 2 - 2, 0, 3);
  return 0;
}

// Decides just which rows the focus can reach; PAUSEDetailsMenu still builds and shows the others.
// Rows 8 and 9 are the reflections and the player detail.
void PAUSEDetailLinks(bool accelerator, std::vector<int>* rows) {
  rows->clear();
  if (accelerator) {
    *rows = {8, 9};
  } else {
    for (int r = 1; r <= 11; ++r) rows->push_back(r);
  }
}

// Makes one row, a label on the left and a selector in the remaining width. With x 68, label width
// 150 and width 284, the selector starts at 218 and is 134 wide. The rules menu uses it as well.
int32_t PAUSEDetailBars(GUIObject* object, const char* label, const char* const* choices, int32_t count,
                        int32_t current, int32_t x, int32_t labelwidth, int32_t y, int32_t width, int32_t height,
                        GUIHandler callback) {
  if (UGPCreateSelector(object, choices, count, current, x + labelwidth, y, width - labelwidth, height, nullptr) != 0)
    return 1;
  object->callback = callback;
  GUIDrawItem* extra = GPAllocList("detail GUI", 2);
  if (!extra) return 1;
  UGPBox(&extra[0], 0, labelwidth, height, UGP_PANELFILL, -1, GP_JUST_RIGHT);
  textitem(&extra[1], label, 1, UGP_WHITE, GP_JUST_RIGHT, -10, height / 2 - 6);
  // The label hangs below the selector's first item as children, so the selector's own list keeps
  // its length and order.
  object->items[0].children = extra;
  object->items[0].childcount = 2;
  return 0;
}

// Object 0 is the header, object n is row n and object 12 the done button. Because row numbers are
// also object indices, the rows from PAUSEDetailLinks can go straight into linkdown.
int PAUSEDetailsMenu(intptr_t) {
  UGIRemoveProcess(PAUSEDetailsMenu, 0);
  FONTSelect(2);
  GUIObject* objects = GUIAllocObjects("details menu", 15);
  if (!objects) {
    UGIAddProcess(PAUSEOpen, 2);
    return 0;
  }
  int32_t r = PAUSEHeaderCreate(&objects[0], 371, 0, 0, 420, 396);
  for (int row = 1; row <= 11; ++row) {
    const DetailRow& d = kDetailRows[row - 1];
    auto& list = detailchoices[static_cast<size_t>(row - 1)];
    for (int c = 0; c < d.count; ++c)
      list[static_cast<size_t>(c)] = row == 11 ? kWindowSizes[c] : str(d.choices[c]);
    // Rows are 24 apart, from y 108 down to 348 for row 11, which ends exactly where the done
    // button begins at 372.
    r |= PAUSEDetailBars(&objects[row], str(d.label), list.data(), d.count, PAUSEDetailValue(row), 68, 150,
                         108 + 24 * (row - 1), 284, 24, detailrow);
    objects[row].identifier = row;
  }
  r |= UGPCreateTextButton(&objects[12], str(330), 68, 372, 284, 24, detailsdone);
  GUIObject* frame = makeframe("pause main", 110, 42, 420, 396, objects, 13);
  if (!frame) {
    UGIFreeObjects(objects, 15);
    UGIAddProcess(PAUSEOpen, 2);
    return 0;
  }
  std::vector<int> rows;
  PAUSEDetailLinks(gSettings.accelerator_3d != 0, &rows);
  std::vector<int32_t> order(rows.begin(), rows.end());
  // The done button closes the chain, so it can be reached from the last open row. With an
  // accelerator the chain is 8, 9, 12.
  order.push_back(12);
  linkdown(objects, order.data(), static_cast<int>(order.size()));
  (void)r;
  showmenu(frame, &objects[12]);
  return 0;
}

// Copies the detail words into the settings and then saves them. Interlacing and window size are
// missing from the list because PAUSEDetailStore has already written them there. The second crowd
// word needs no copy, as the store gives it the same value as the first.
int PAUSEDetailsClose(intptr_t) {
  closecommon(PAUSEDetailsClose);
  gSettings.board_ads = GraphicDetails[GD_BOARDADS];
  gSettings.ice_texture = GraphicDetails[GD_ICETEXTURE];
  gSettings.ice_logos = GraphicDetails[GD_ICELOGOS];
  gSettings.glass = GraphicDetails[GD_GLASS];
  gSettings.reflections = GraphicDetails[GD_REFLECTIONS];
  gSettings.crowd_gfx = GraphicDetails[GD_CROWD];
  gSettings.benches = GraphicDetails[GD_BENCHES];
  gSettings.names = GraphicDetails[GD_NAMES];
  gSettings.player_detail = GraphicDetails[GD_PLAYERDETAIL];
  CFGSave(gSettings);
  return 0;
}

// ---- rules menu -----------------------------------------------------------------------

namespace {
// Shift and mask place the row's field in rulesoptions. The count can be smaller than the field
// allows: row 1 has 6 choices in three bits, row 7 has 3 in two.
struct RulesRow {
  int label;
  int shift;
  uint32_t mask;
  int count;
  int choices[3];
};
// Row 1 has more choices than the array holds; its texts come from kPercents.
constexpr RulesRow kRulesRows[9] = {
    {45, 0, 7, 6, {0, 0, 0}},    {583, 15, 1, 2, {57, 56, 0}}, {136, 6, 1, 2, {57, 56, 0}},
    {137, 8, 1, 2, {57, 56, 0}}, {140, 7, 1, 2, {57, 56, 0}},  {55, 11, 1, 2, {57, 56, 0}},
    {58, 9, 3, 3, {57, 61, 60}}, {59, 19, 7, 3, {57, 587, 588}}, {519, 24, 1, 2, {57, 56, 0}},
};
const char* const kPercents[6] = {"0 %", "20 %", "40 %", "60 %", "80 %", "100 %"};
}  // namespace

// Clamps the choice to the row's list, writes it into the rules word and copies the word to the
// loaded match, so both hold the same rules after the call.
void PAUSERulesStore(int row, int choice) {
  if (row < 1 || row > 9) return;
  const RulesRow& r = kRulesRows[row - 1];
  const uint32_t v = static_cast<uint32_t>(std::clamp(choice, 0, r.count - 1)) & r.mask;
  rulesoptions = (rulesoptions & ~(r.mask << r.shift)) | (v << r.shift);
  if (pggame) pggame->game.rules = rulesoptions;
  if (row == 1) {
    // Row 1 also sets bits 3 to 5, which are never given 0: choice 3 puts 3 in both fields, while
    // choice 0 puts 0 in the low field and 1 in this one. The word has changed again, so the match
    // needs a second copy.
    const uint32_t least = v == 0 ? 1 : v;
    rulesoptions = (rulesoptions & ~(7u << 3)) | (least << 3);
    if (pggame) pggame->game.rules = rulesoptions;
  }
  if (row == 7 && v == 0) PAUSESetStrategyResend();
}

// A field can hold a value beyond the row's list, so the result is clamped to stay a valid index:
// 7 in row 1 is shown as choice 5, "100 %".
int PAUSERulesValue(int row) {
  if (row < 1 || row > 9) return 0;
  const RulesRow& r = kRulesRows[row - 1];
  return std::clamp(static_cast<int>((rulesoptions >> r.shift) & r.mask), 0, r.count - 1);
}

// Lists the rows the focus may reach. A network game opens none, a league locks rows 1 and 6, and
// row 7 opens once play has started. A league game before its start leaves 2, 3, 4, 5, 8 and 9.
void PAUSERulesLinks(bool network, bool league, bool started, std::vector<int>* rows) {
  rows->clear();
  if (network) return;
  for (int r = 1; r <= 9; ++r) {
    if (league && (r == 1 || r == 6)) continue;
    if (!started && r == 7) continue;
    rows->push_back(r);
  }
}

// Object 0 is the header, object n is row n and object 10 the done button. Rows that are locked
// are still built and show their values.
int PAUSERulesMenu(intptr_t) {
  UGIRemoveProcess(PAUSERulesMenu, 0);
  FONTSelect(2);
  GUIObject* objects = GUIAllocObjects("rules menu", 16);
  if (!objects) {
    UGIAddProcess(PAUSEOpen, 2);
    return 0;
  }
  int32_t r = PAUSEHeaderCreate(&objects[0], 370, 0, 0, 420, 348);
  for (int row = 1; row <= 9; ++row) {
    const RulesRow& d = kRulesRows[row - 1];
    auto& list = ruleschoices[static_cast<size_t>(row - 1)];
    // Row 1 must not read d.choices, which has 3 entries against the row's 6 choices.
    for (int c = 0; c < d.count; ++c) list[static_cast<size_t>(c)] = row == 1 ? kPercents[c] : str(d.choices[c]);
    r |= PAUSEDetailBars(&objects[row], str(d.label), list.data(), d.count, PAUSERulesValue(row), 68, 150,
                         108 + 24 * (row - 1), 284, 24, rulesrow);
    objects[row].identifier = row;
  }
  r |= UGPCreateTextButton(&objects[10], str(330), 68, 324, 284, 24, rulesdone);
  GUIObject* frame = makeframe("pause main", 110, 66, 420, 348, objects, 11);
  if (!frame) {
    UGIFreeObjects(objects, 16);
    UGIAddProcess(PAUSEOpen, 2);
    return 0;
  }
  const int role = pggame ? pggame->game.netRole : 0;
  const int mode = PGGameMode();
  // The match counts as not started only in period 0 with the full period still on the clock; one
  // second played is enough to open row 7.
  const bool started =
      !(matchstate.period == 0 && matchstate.secondsleft == matchstate.periodlength);
  std::vector<int> rows;
  PAUSERulesLinks(role == 3 || role == 4, mode >= 3 && mode <= 7, started, &rows);
  // With no open rows nothing is linked, and the done button simply has the focus.
  if (!rows.empty()) {
    std::vector<int32_t> order(rows.begin(), rows.end());
    order.push_back(10);
    linkdown(objects, order.data(), static_cast<int>(order.size()));
  }
  (void)r;
  showmenu(frame, &objects[10]);
  return 0;
}

// Nothing is left to store, since PAUSERulesStore has written each change into the rules word.
int PAUSERulesClose(intptr_t) {
  closecommon(PAUSERulesClose);
  return 0;
}
