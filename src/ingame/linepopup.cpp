// The line-change and coach pop-ups. Each is one panel (258 x 132, home at
// the right, away at the left) made the side's in-game menu, so both sides
// can have one open at once; its rows are linked in a ring and answer the
// side's menu commands. A choice closes the pop-up in a process of its own
// (close-and-send) and becomes a team command for the match's next tick.
// The automatic form the game flow opens at a stoppage sets the side's
// pending bit, which stays set until the match executes the line change,
// and closes itself after a deadline with the highlighted row.
#include "ingame/linepopup.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "arena/hud.h"
#include "cmn/timer.h"
#include "graphics/shapes.h"
#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "ingame/ingame_trace.h"
#include "match/control.h"
#include "match/linecoach.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/setup.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"

uint8_t LCHGPendingPopups = 0;

namespace {

constexpr int32_t kPanelWidth = 258, kPanelHeight = 132;
constexpr int32_t kHomeX = 330, kAwayX = 10, kPanelY = 10;
constexpr int32_t kRowX = 68, kRowY = 24, kRowHeight = 27;
constexpr int32_t kOverlayIndex = 2;
constexpr int32_t kTeamUser = 7;  // user field of the pop-ups' team commands
constexpr int32_t kLineCommand = 5;
constexpr int32_t kHomeDeadline = 1200, kAwayDeadline = 840;
constexpr uint32_t kFocusBox = 0xFF0000AA;
constexpr int32_t kBarEnergyFull = 4096, kEnergyBarWidth = 88;
// The away side's cancel reaches its rows as its own menu command.
constexpr int32_t kAwayCancel = 26;
enum PopupKind { kLineChange = 0, kCoach = 1 };
// Row items.
enum RowItem { kRowBack, kRowBox, kRowText, kRowKey, kRowEnergy };
// Panel items.
enum PanelItem { kPanelDark, kPanelAbbrev, kPanelLight, kPanelTitle, kPanelLogo, kPanelItems };

struct SideState {
  bool open = false;
  GUIObject* panel = nullptr;
  MainMenu* menu = nullptr;
  int32_t deadline = 0;
  // The team abbreviation the panel shows: four bytes of the game block,
  // not terminated there, so copied with a bound.
  std::array<char, 5> abbreviation{};
};
std::array<SideState, 2> sides;
std::array<uint8_t*, 2> logofiles{};

const char* const kHomeKeys[4] = {"F5", "F6", "F7", "F8"};
const char* const kAwayKeys[4] = {"F1", "F2", "F3", "F4"};
const char* const kHomeDigits[4] = {"5", "6", "7", "8"};
const char* const kAwayDigits[4] = {"1", "2", "3", "4"};

constexpr int32_t kCoachTexts[4][4] = {{25, 26, 27, 28}, {33, 584, 34, 35}, {29, 30, 31, 32}, {585, 36, 37, 38}};
constexpr int32_t kCoachBases[4] = {23, 19, 27, 31};
constexpr int32_t kCoachTitle = 458;

const char* str(int32_t n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

bool validside(intptr_t side) { return side == 0 || side == 1; }

int32_t ticks() { return timerticks.load(); }

// ---- rows -------------------------------------------------------------------------

void rowlook(GUIObject* row, bool focused) {
  if (!row || !row->items || row->itemcount <= kRowKey) return;
  row->items[kRowBox].colour = focused ? kFocusBox : UGP_PANELFILL;
  row->items[kRowText].colour = focused ? UGP_YELLOW : UGP_WHITE;
}

int linesend(intptr_t side);
int coachsend(intptr_t side);
int autoclose(intptr_t side);

// Records the choice and queues the side's close-and-send.
void choose(GUIObject* panel, int32_t choice) {
  panel->kinddata.word[kLCHGChoice] = choice;
  const int32_t side = panel->kinddata.word[kLCHGSide];
  UGIAddProcess(panel->kinddata.word[kLCHGKind] == kCoach ? coachsend : linesend, side);
}

// A direct key of the side's rows: home codes from homebase, away codes
// from awaybase; -1 when the code is not one, or names a row not offered.
int32_t directrow(int32_t code, int32_t homebase, int32_t awaybase, int32_t rows) {
  int32_t n = -1;
  if (code >= homebase && code < homebase + 4) n = code - homebase;
  else if (code >= awaybase && code < awaybase + 4) n = code - awaybase;
  return n < rows ? n : -1;
}

int32_t linerow(GUIObject* row, int32_t code) {
  GUIObject* panel = row->parent;
  if (!panel) return 0;
  const int32_t rows = panel->kinddata.word[kLCHGRowCount];
  switch (code) {
    case GUI_EV_FOCUS:
      rowlook(row, true);
      panel->kinddata.word[kLCHGChoice] = row->identifier;
      UGIDrawTree(row);
      return 1;
    case GUI_EV_UNFOCUS:
      rowlook(row, false);
      UGIDrawTree(row);
      return 1;
    case GUI_EV_PRESS:
      choose(panel, row->identifier);
      return 1;
    case GUI_EV_CANCEL:
    case kAwayCancel:
      choose(panel, panel->kinddata.word[kLCHGInitial]);
      return 1;
    default: {
      const int32_t n = directrow(code, 27, 35, rows);
      if (n >= 0) choose(panel, n);
      return 0;
    }
  }
}

// Builds one row: back panel, box, text, key label and, for the line
// change, the unit's energy bar.
int32_t makerow(GUIObject* panel, int32_t n, const char* text, const char* key, bool energybar, int32_t energy,
                GUIHandler handler) {
  GUIObject* row = &panel->children[n];
  // The constructor clears the whole object: the parent link comes after.
  const int32_t made = UGPCreatePanel(row, kRowX, kRowY + kRowHeight * n, 0, 0, energybar ? 5 : 4);
  row->parent = panel;
  if (made != 0) return 1;
  row->identifier = n;
  row->flags |= GUI_SELECTABLE;
  row->callback = handler;
  GUIDrawItem* it = row->items;
  int32_t r = UGPPanelBg(&it[kRowBack], 0, 27, 27, 1, 0);
  r |= UGPBox(&it[kRowBox], 0, 163, 27, UGP_PANELFILL, -1, 0);
  it[kRowBox].x = 27;
  r |= UGPText(&it[kRowText], 0, text, 1, UGP_WHITE, 0, 0, 0);
  it[kRowText].x = 31;
  it[kRowText].y = 2;
  r |= UGPText(&it[kRowKey], 0, key, 1, UGP_WHITE, GP_JUST_CENTRE, 0, 0);
  it[kRowKey].x = 13;
  it[kRowKey].y = 2;
  if (energybar) {
    r |= UGPBox(&it[kRowEnergy], 0, LCHGEnergyWidth(energy), 13, LCHGEnergyColour(energy), -1, 0);
    it[kRowEnergy].x = 190 - 92;
    it[kRowEnergy].y = 5;
  }
  return r;
}

// ---- the panel ------------------------------------------------------------------------

// The panel with its header items and an array of rows as children, the
// rows linked up and down in a ring. Null (everything freed) on failure.
GUIObject* makepanel(int side, int kind, const char* title, int32_t rows) {
  GUIObject* panel = GUIAllocObjects(kind == kCoach ? "coach popup" : "line popup", 1);
  if (!panel) return nullptr;
  if (UGPCreatePanel(panel, side == 0 ? kHomeX : kAwayX, kPanelY, kPanelWidth, kPanelHeight, kPanelItems) != 0) {
    UGIFreeObjects(panel, 1);
    return nullptr;
  }
  panel->kindflags =
      static_cast<uint8_t>((panel->kindflags & 0x1F) | UGI_KF_REFRESH | (kOverlayIndex << UGI_KF_INDEXSHIFT));
  panel->kinddata.word[kLCHGChoice] = -1;
  panel->kinddata.word[kLCHGRowCount] = rows;
  panel->kinddata.word[kLCHGSide] = side;
  panel->kinddata.word[kLCHGKind] = kind;

  SideState& s = sides[static_cast<size_t>(side)];
  s.abbreviation.fill(0);
  if (pggame) {
    const char* code = pggame->game.side[side].code;
    std::memcpy(s.abbreviation.data(), code, strnlen(code, sizeof pggame->game.side[side].code));
  }
  GUIDrawItem* it = panel->items;
  int32_t r = UGPPanelBg(&it[kPanelDark], 0, 68, 24, 1, 0);
  r |= UGPText(&it[kPanelAbbrev], 0, s.abbreviation.data(), 1, UGP_WHITE, GP_JUST_CENTRE, 0, 0);
  it[kPanelAbbrev].x = 34;
  it[kPanelAbbrev].y = 2;
  r |= UGPPanelBg(&it[kPanelLight], 0, 190, 24, 0, 0);
  it[kPanelLight].x = 68;
  r |= UGPText(&it[kPanelTitle], 0, title, 1, UGP_BLACK, GP_JUST_CENTRE, 0, 0);
  it[kPanelTitle].x = 140;
  it[kPanelTitle].y = 2;
  uint8_t* file = logofiles[static_cast<size_t>(side)];
  uint8_t* logo = file ? findshape(file, "LOGO") : nullptr;
  r |= logo ? UGPShape(&it[kPanelLogo], 0, logo, 0, 0) : UGPInit(&it[kPanelLogo], GP_EMPTY, 1, 0);
  it[kPanelLogo].y = 24;

  GUIObject* children = GUIAllocObjects(kind == kCoach ? "coach rows" : "line rows", rows);
  if (!children || r != 0) {
    if (children) UGIFreeObjects(children, rows);
    UGIFreeObjects(panel, 1);
    return nullptr;
  }
  panel->children = children;
  panel->childcount = rows;
  return panel;
}

void linkring(GUIObject* rows, int32_t count) {
  for (int32_t n = 0; n < count; ++n) {
    rows[n].neighbours[GUI_EV_UP] = &rows[(n + count - 1) % count];
    rows[n].neighbours[GUI_EV_DOWN] = &rows[(n + 1) % count];
  }
}

// Makes the panel the side's menu with the focus on a row, drawn at once in
// its focused look. False (the panel freed) when the menu cannot be made.
bool showpanel(int side, GUIObject* panel, int32_t focusrow) {
  MainMenu* menu = UGICreateMenu(panel, 1);
  if (!menu) {
    UGIFreeObjects(panel, 1);
    return false;
  }
  GUIObject* focus = &panel->children[focusrow];
  rowlook(focus, true);
  SideState& s = sides[static_cast<size_t>(side)];
  s.open = true;
  s.panel = panel;
  s.menu = menu;
  if (side == 0) {
    UGISetHomeMenu(menu, focus);
    UGIRedrawHomeMenu();
  } else {
    UGISetAwayMenu(menu, focus);
    UGIRedrawAwayMenu();
  }
  return true;
}

// Closes the side's pop-up without sending: its menu freed (when it is
// still the side's menu), the side's users back in play mode.
void closeside(int side) {
  SideState& s = sides[static_cast<size_t>(side)];
  const bool wasopen = s.open;
  if (wasopen) {
    MainMenu* current = side == 0 ? UGIGetHomeMenu() : UGIGetAwayMenu();
    if (current == s.menu) {
      if (side == 0) UGICloseHomeMenu();
      else UGICloseAwayMenu();
    }
    CTRLSetSideActive(side, kModePlay);
  }
  s.open = false;
  s.panel = nullptr;
  s.menu = nullptr;
}

// Once no pop-up of either side is left: the HUD runs again and the menu
// input handler goes.
void resumeifnoneopen() {
  if (sides[0].open || sides[1].open) return;
  OVEnable();
  UGIRemoveInput(UGIMenuInput);
}

void startinput() {
  CTRLClearCommands();
  UGIAddInput(UGIMenuInput);
}

// Takes the side's open panel of a kind and its choice, and closes it.
// False when the side has no such pop-up open (closed meanwhile).
bool takechoice(int side, int kind, int32_t* choice, int32_t* category) {
  SideState& s = sides[static_cast<size_t>(side)];
  GUIObject* panel = s.panel;
  if (!s.open || !panel || panel->kinddata.word[kLCHGKind] != kind) return false;
  // Read before the menu is closed: closing frees the panel.
  *choice = panel->kinddata.word[kLCHGChoice];
  *category = panel->kinddata.word[kLCHGInitial];
  closeside(side);
  return true;
}

int linesend(intptr_t side) {
  UGIRemoveProcess(linesend, side);
  UGIRemoveProcess(autoclose, side);
  if (!validside(side)) return 0;
  int32_t choice = -1, initial = 0;
  if (!takechoice(static_cast<int>(side), kLineChange, &choice, &initial)) return 0;
  if (choice >= 0) CTRLPushEvent(static_cast<int>(side), kTeamUser, kLineCommand + choice);
  resumeifnoneopen();
  return 0;
}

int coachsend(intptr_t side) {
  UGIRemoveProcess(coachsend, side);
  if (!validside(side)) return 0;
  int32_t choice = -1, category = 0;
  if (!takechoice(static_cast<int>(side), kCoach, &choice, &category)) return 0;
  if (choice >= 0) CTRLPushEvent(static_cast<int>(side), kTeamUser, LCHGCoachBase(category) + choice);
  resumeifnoneopen();
  return 0;
}

int autoclose(intptr_t side) {
  if (!validside(side)) return 0;
  if (tickdiff(ticks(), sides[static_cast<size_t>(side)].deadline) <= 0) return 1;
  UGIRemoveProcess(autoclose, side);
  linesend(side);
  return 0;
}

// ---- line change --------------------------------------------------------------------

bool openlinechange(int side) {
  const LCHGRows plan = LCHGPlanRows(LCHGSituation(side), teamingame[side].unit);
  GUIObject* panel = makepanel(side, kLineChange, str(plan.text), plan.rows);
  if (!panel) return false;
  panel->kinddata.word[kLCHGInitial] = plan.initial;
  panel->kinddata.word[kLCHGChoice] = plan.initial;
  int32_t r = 0;
  for (int32_t n = 0; n < plan.rows; ++n) {
    const char* key = side == 0 ? kHomeKeys[n] : kAwayKeys[n];
    const int32_t energy = LINEUnitEnergy(teamingame[side], plan.firstunit + n);
    r |= makerow(panel, n, str(104 + n), key, true, energy, linerow);
  }
  if (r != 0) {
    UGIFreeObjects(panel, 1);
    return false;
  }
  linkring(panel->children, plan.rows);
  return showpanel(side, panel, plan.initial);
}

// ---- coach -----------------------------------------------------------------------------

uint32_t strategyword(int side) { return pggame ? pggame->game.side[side].strategy : 0; }

// Puts a category's title and option texts on the panel and moves the
// focus (and the side's menu) to the row of its current option.
void setcategory(GUIObject* panel, int32_t category) {
  const int side = panel->kinddata.word[kLCHGSide];
  panel->kinddata.word[kLCHGInitial] = category;
  panel->items[kPanelTitle].text = str(kCoachTitle + category);
  for (int32_t n = 0; n < 4; ++n) panel->children[n].items[kRowText].text = str(kCoachTexts[category][n]);
  GUIObject* focus = &panel->children[LCHGCoachOption(strategyword(side), category)];
  for (int32_t n = 0; n < 4; ++n) rowlook(&panel->children[n], &panel->children[n] == focus);
  SideState& s = sides[static_cast<size_t>(side)];
  if (side == 0) UGISetHomeMenu(s.menu, focus);
  else UGISetAwayMenu(s.menu, focus);
  UGIDrawTree(panel);
  UGIDrawObjects(panel->children, 4);
}

// The category change runs as a process after the frame's input: the menu
// input handler sets the side's focus back to the row that got the
// direction once the row's handler returns, which would undo the move of
// the focus to the new category's option.
int coachcategory(intptr_t side) {
  UGIRemoveProcess(coachcategory, side);
  if (!validside(side)) return 0;
  SideState& s = sides[static_cast<size_t>(side)];
  GUIObject* panel = s.panel;
  if (!s.open || !panel || panel->kinddata.word[kLCHGKind] != kCoach) return 0;
  const int32_t step = panel->kinddata.word[kLCHGCategoryStep];
  panel->kinddata.word[kLCHGCategoryStep] = 0;
  if (step != 0) setcategory(panel, (panel->kinddata.word[kLCHGInitial] + step) % 4);
  return 0;
}

void stepcategory(GUIObject* panel, int32_t step) {
  panel->kinddata.word[kLCHGCategoryStep] = step;
  UGIAddProcess(coachcategory, panel->kinddata.word[kLCHGSide]);
}

int32_t coachrow(GUIObject* row, int32_t code) {
  GUIObject* panel = row->parent;
  if (!panel) return 0;
  switch (code) {
    case GUI_EV_RIGHT:
    case 20 + GUI_EV_RIGHT:
      stepcategory(panel, 1);
      return 1;  // consumed: the focus does not move sideways
    case GUI_EV_LEFT:
    case 20 + GUI_EV_LEFT:
      stepcategory(panel, 3);
      return 1;
    case GUI_EV_FOCUS:
      rowlook(row, true);
      UGIDrawTree(row);
      return 1;
    case GUI_EV_UNFOCUS:
      rowlook(row, false);
      UGIDrawTree(row);
      return 1;
    case GUI_EV_PRESS:
      choose(panel, row->identifier);
      return 1;
    case GUI_EV_CANCEL:
    case kAwayCancel:
      choose(panel, -1);
      return 1;
    default: {
      const int32_t n = directrow(code, 31, 39, 4);
      if (n >= 0) choose(panel, n);
      return 0;
    }
  }
}

bool opencoach(int side) {
  const int32_t category = LCHGSituation(side);
  GUIObject* panel = makepanel(side, kCoach, str(kCoachTitle + category), 4);
  if (!panel) return false;
  panel->kinddata.word[kLCHGInitial] = category;
  int32_t r = 0;
  for (int32_t n = 0; n < 4; ++n) {
    const char* key = side == 0 ? kHomeDigits[n] : kAwayDigits[n];
    r |= makerow(panel, n, str(kCoachTexts[category][n]), key, false, 0, coachrow);
  }
  if (r != 0) {
    UGIFreeObjects(panel, 1);
    return false;
  }
  linkring(panel->children, 4);
  return showpanel(side, panel, LCHGCoachOption(strategyword(side), category));
}

}  // namespace

// ---- what the pop-ups compute -------------------------------------------------------------

int LCHGSituationOf(int ownonice, int otheronice, int carrier, int side) {
  if (ownonice > otheronice) return 2;
  if (ownonice < otheronice) return 3;
  if (carrier < 0 || carrier > 11) return 1;
  return (carrier < 6 ? 0 : 1) == side ? 0 : 1;
}

int LCHGSituation(int side) {
  side &= 1;
  return LCHGSituationOf(teamingame[side].onice, teamingame[1 - side].onice, gameobjects[kPuck].carrier, side);
}

LCHGRows LCHGPlanRows(int situation, int currentunit) {
  auto initial = [&](int first, int rows) {
    const int n = currentunit - first;
    return n >= 0 && n < rows ? n : 0;
  };
  if (situation == 2) return {570, 2, 4, initial(4, 2)};
  if (situation == 3) return {571, 2, 6, initial(6, 2)};
  return {572, 4, 0, initial(0, 4)};
}

int32_t LCHGEnergyWidth(int32_t energy) {
  return std::clamp(energy, 0, kBarEnergyFull) * kEnergyBarWidth / kBarEnergyFull;
}

uint32_t LCHGEnergyColour(int32_t energy) {
  if (energy < 1024) return 0xFFCA0C07;
  if (energy < 2048) return 0xFFFF4F02;
  if (energy < 3072) return 0xFFFFE502;
  return 0xFF01A905;
}

int32_t LCHGCoachBase(int category) { return kCoachBases[category & 3]; }

int32_t LCHGCoachOption(uint32_t strategyword, int category) {
  return static_cast<int32_t>((strategyword >> (2 * (category & 3))) & 3);
}

void LCHGSetLogoFiles(uint8_t* home, uint8_t* away) {
  logofiles[0] = home;
  logofiles[1] = away;
}

GUIObject* LCHGPanel(int side) { return validside(side) ? sides[static_cast<size_t>(side)].panel : nullptr; }
int32_t LCHGDeadline(int side) { return validside(side) ? sides[static_cast<size_t>(side)].deadline : 0; }

void LCHGResetState() {
  sides = {};
  LCHGPendingPopups = 0;
}

// ---- the entry points -------------------------------------------------------------------

int LCHGLineChangePopup(intptr_t argument) {
  UGIRemoveProcess(LCHGLineChangePopup, argument);
  if (argument < 0 || argument > 3) return 0;
  const int side = static_cast<int>(argument & 1);
  const bool automatic = argument >= 2;
  const auto bit = static_cast<uint8_t>(1u << side);
  if (automatic && PAUSEIsActive()) {
    // The pause menu opens it again once play resumes.
    LCHGPendingPopups |= bit;
    return 0;
  }
  SideState& s = sides[static_cast<size_t>(side)];
  if (s.open) {
    // One pop-up per side. A request finds it open and does nothing; the
    // automatic form replaces it, since the flow waits for its answer.
    if (!automatic) return 0;
    closeside(side);
    UGIRemoveProcess(autoclose, side);
  }
  OVDisable();
  if (!openlinechange(side)) {
    // Nothing will answer: no pending bit may keep the game flow waiting.
    LCHGPendingPopups &= static_cast<uint8_t>(~bit);
    resumeifnoneopen();
    return 0;
  }
  // The side's users drive the pop-up through their own menu commands.
  CTRLSetSideActive(side, side == 0 ? 1 : 2);
  startinput();
  if (automatic) {
    LCHGPendingPopups |= bit;
    s.deadline = ticks() + (side == 0 ? kHomeDeadline : kAwayDeadline);
    UGIAddProcess(autoclose, side);
  }
  return 0;
}

int LCHGCoachPopup(intptr_t argument) {
  UGIRemoveProcess(LCHGCoachPopup, argument);
  if (!validside(argument)) return 0;
  const int side = static_cast<int>(argument);
  if (sides[static_cast<size_t>(side)].open) return 0;
  LUPackStrategy();
  OVDisable();
  if (!opencoach(side)) {
    resumeifnoneopen();
    return 0;
  }
  CTRLSetSideActive(side, side == 0 ? 1 : 2);
  startinput();
  return 0;
}

namespace {
void closeandresume(int side) {
  const bool wasopen = sides[static_cast<size_t>(side)].open;
  closeside(side);
  if (wasopen) resumeifnoneopen();
  UGIRemoveProcess(autoclose, side);
}
}  // namespace

void LCHGCloseHome() {
  INGAMETrace("LCHGCloseHome");
  closeandresume(0);
}

void LCHGCloseAway() {
  INGAMETrace("LCHGCloseAway");
  closeandresume(1);
}

void LCHGCloseBoth() {
  INGAMETrace("LCHGCloseBoth");
  closeandresume(0);
  closeandresume(1);
}

bool LCHGHomeOpen() { return sides[0].open; }
bool LCHGAwayOpen() { return sides[1].open; }
bool LCHGNonePending() { return (LCHGPendingPopups & 3) == 0; }
