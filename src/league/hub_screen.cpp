// The league hub and its two dialogs (simulate, choose the team to
// continue with). What may be offered and what a choice does are the rules
// of hubrules.cpp; this file draws and asks.
#include <array>
#include <cstdio>
#include <cstring>

#include "frontend/coach.h"
#include "frontend/dates.h"
#include "frontend/gamesetup.h"
#include "frontend/screens.h"
#include "gui/backdrop.h"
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
#include "gui/scrolllist.h"
#include "gui/slider.h"
#include "gui/statictext.h"
#include "league/createplayer.h"
#include "league/customteam_screen.h"
#include "league/editlines_screen.h"
#include "league/hub.h"
#include "league/hubrules.h"
#include "league/injuries_screen.h"
#include "league/leaguerecords.h"
#include "league/leagueteams_screen.h"
#include "league/nextgame.h"
#include "league/nextgame_screen.h"
#include "league/season.h"
#include "league/trade_screen.h"
#include "net/connectscreen.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strformat.h"
#include "shell/strings.h"

namespace {

// Draws the hub screen and its two dialogs, and turns presses into rule calls, header changes and
// queued tasks. LCOpen builds the objects, and from then until LCClose the callbacks work on the
// single static hub, which also holds the texts the objects show. A way out queues LCClose and
// then the next screen's enter task; the choice dialog does this from its close callback. Changes
// to the period length and the user slot go straight into the loaded header and reach the file
// when LCClose saves the league.
constexpr int32_t kTextCaption = 64, kTextModeBase = 155, kTextTeams = 45, kTextPeriod = 15, kTextTMTitle = 11,
                  kTextConnect = 47, kTextSimulate = 48, kTextDate = 49, kTextSimTitle = 70,
                  kTextSimulating = 717, kTextChooseTitle = 271;
constexpr int32_t kHelpHub = 93;
// The connection screen's flags: host the league commissioner.
constexpr int32_t kConnectCommissioner = 2;
constexpr int32_t kPeriodChoices = 3;
constexpr const char* kPeriodMinutes[kPeriodChoices] = {" 5", "10", "20"};
// The rules word's period length: bits 16 and 17.
constexpr uint32_t kPeriodShift = 16, kPeriodMask = 3u << kPeriodShift;
// The choice dialog's rows.
constexpr int32_t kChooseVisible = 5, kChooseRowHeight = 20;

// State shared by the screen, its dialogs and LCCurrentView. The text buffers live here rather
// than in locals because drawn items hold pointers to them, so they must outlast the function that
// fills them. open is true from a finished build until LCClose, while objects is already set
// during the build.
struct Hub {
  GUIObject* objects = nullptr;
  bool open = false;
  int32_t openings = 0;
  uint16_t lastDay = 0;
  char leagueName[40] = "";
  char period[kPeriodChoices][48] = {};
  const char* periodTexts[kPeriodChoices] = {};
  // The ladder texts and the mapping of a chosen row both come from this offer, so it may change
  // only together with a rebuilt ladder.
  LCOffer offer{};
  std::array<const char*, kLCTeamScreens> ladderTexts{};
  char date[128] = "";
  char* dateLines[3] = {};
  const char* emptyLine = "";
  bool dateShown = false;
  // The simulate dialog.
  GUIObject* sim = nullptr;
  LCSimRange range{};
  char simLine[96] = "";
  // The choice dialog.
  GUIObject* choose = nullptr;
  // First element of the contiguous row array; rowChosen subtracts it from the pressed object to
  // get the row number.
  GUIObject* chooseRows = nullptr;
  // The league slot behind each row of the choice dialog, in row order.
  std::array<uint8_t, 26> candidates{};
  int32_t candidateCount = 0;
  char rowText[26][64] = {};
  // Set by rowChosen and read by chooseClosed, which tells a choice from a cancel by it.
  bool chosen = false;
  int32_t lastMessage = 0;
};
Hub hub;

// A copy, not a pointer: a table passed to LCSetTargets need not outlive that call.
LCTargetTable targets = LCDefaultTargets();

db::LeagueHeader* header() { return LHLoaded(); }

// Falls back to an empty string for a slot out of range, for missing team records and for a team
// number of 48 or more, so a caller can print the result without a check.
const char* teamName(int slot) {
  const db::LeagueHeader* h = header();
  if (!h || slot < 0 || slot >= kLeagueSlots || !g_dbCaches.rawTeams) return "";
  const uint8_t team = h->slotTeam[slot];
  return team < 48 ? g_dbCaches.rawTeams[team].textName : "";
}

void redrawAll() { GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480); }

// Runs as a process callback and takes itself off first, with the same argument it was added with,
// so that the message opens once.
int32_t showMessage(int32_t text) {
  RemoveProcessCallback(showMessage, text);
  MenuDialog(STRGet(0, text), 320, 240, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}
void message(int32_t text) {
  hub.lastMessage = text;
  AddProcessCallback(showMessage, text);
}

void show(GUIObject& o, bool on) {
  if (on)
    o.flags |= GUI_VISIBLE | GUI_SELECTABLE;
  else
    o.flags &= static_cast<uint8_t>(~(GUI_VISIBLE | GUI_SELECTABLE));
}

// Empties an object in place so that its element of the hub's array can be built again; the array
// itself stays allocated.
void freeObject(GUIObject& o) {
  if (o.children) GUIFreeObjects(o.children, o.childcount);
  if (o.items) GPFreeList(o.items, o.itemcount);
  ObjectClear(&o);
}

// The close is queued ahead of the enter task, and neither runs inside the button callback that
// asked for it, whose own object belongs to the screen being closed.
void leaveTo(FETask enter, int32_t arg) {
  AddProcessCallback(LCClose, 0);
  AddProcessCallback(enter, arg);
}

// A text object centred at cx (its text may change while it is up).
int32_t centredText(GUIObject& o, const char* text, int32_t cx, int32_t y, bool large) {
  const int32_t failed = large ? TextCreateMiddle(&o, text, cx, y, 0, 0) : TextCreate(&o, text, cx, y, 0, 0);
  // With centre justification the x given at creation becomes the middle of the text, so a later
  // text of another length stays centred without moving the object.
  if (failed == 0 && o.items) o.items[0].justify = GP_JUST_CENTRE;
  return failed;
}

// ---- the date box -----------------------------------------------------------------

// Text 49 with the date of the last result, split at each '^' into at most
// three lines; hidden while no game has a result.
void setDate(uint16_t day) {
  hub.lastDay = day;
  char formatted[64] = "";
  if (day != 0) DATEFormatDay(formatted, sizeof formatted, day);
  STRFormat(hub.date, sizeof hub.date, STRGet(0, kTextDate), {formatted});
  char* lines[3] = {};
  // The split works on hub.date itself, so the line pointers stay good until the next call formats
  // that buffer again.
  const int32_t n = MenuDialogSplit(hub.date, lines, 3);
  for (int i = 0; i < 3; ++i) hub.dateLines[i] = i < n ? lines[i] : nullptr;
  hub.dateShown = day != 0;
  if (!hub.objects) return;
  show(hub.objects[LC_OBJ_DATEBOX], hub.dateShown);
  for (int i = 0; i < 3; ++i) {
    GUIObject& line = hub.objects[LC_OBJ_DATELINES + i];
    // An unused line gets the empty string, so the item's text pointer is never null even while
    // the line is hidden.
    if (line.items) line.items[0].text = hub.dateLines[i] ? hub.dateLines[i] : hub.emptyLine;
    show(line, hub.dateShown && hub.dateLines[i] != nullptr);
  }
  // show sets visible and selectable together; the box and its lines are for display, so the
  // selectable flag comes off again and the focus cannot land on them.
  for (int i = 0; i < 3; ++i) hub.objects[LC_OBJ_DATELINES + i].flags &= static_cast<uint8_t>(~GUI_SELECTABLE);
  hub.objects[LC_OBJ_DATEBOX].flags &= static_cast<uint8_t>(~GUI_SELECTABLE);
}

// ---- the team-management ladder ---------------------------------------------------

int32_t managementChosen(GUIObject* o, int32_t event);

// Also called after a simulation, when the offer may have shrunk. It works out the offer, collects
// one text per row, then frees the old ladder in its place and creates the new one there.
// hub.objects must exist already.
int32_t buildLadder() {
  const db::LeagueHeader* h = header();
  if (!h || !hub.objects) return 1;
  hub.offer = LCHubOffer(FEMode(), LHTradesAllowed(*h));
  for (int i = 0; i < hub.offer.count; ++i)
    hub.ladderTexts[static_cast<size_t>(i)] = STRGet(0, kLCTeamScreenTexts[hub.offer.entry[static_cast<size_t>(i)]]);
  GUIObject& ladder = hub.objects[LC_OBJ_TEAMMGMT];
  freeObject(ladder);
  return LadderCreate(&ladder, hub.ladderTexts.data(), STRGet(0, kTextTMTitle), hub.offer.count, LAYItemX(6),
                      LAYItemY(6), 5, hub.offer.count, 1, 0, managementChosen);
}

int32_t managementChosen(GUIObject* o, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  // The row number is not the table entry. With trades closed the ladder holds edit lines and
  // coach, so row 1 gives entry 5 and opens teamManagement[5]. A row outside the offer gives -1
  // and is ignored.
  const int entry = LCOfferEntry(hub.offer, LadderCurrent(o));
  if (entry < 0) return 0;
  const FETask task = targets.teamManagement[entry];
  // For a screen that is not in place just the message task is queued. Going through leaveTo would
  // close the hub with no screen to follow it.
  if (task == LPNotBuilt) {
    AddProcessCallback(LPNotBuilt, 0);
    return 0;
  }
  BackdropSetKind(1);
  BackdropFrameMode(5);
  leaveTo(task, 0);
  return 0;
}

// ---- the hub's callbacks ------------------------------------------------------------

int32_t teamsPressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  BackdropSetKind(1);
  BackdropFrameMode(5);
  leaveTo(targets.leagueTeams, 0);
  return 0;
}

int32_t periodPressed(GUIObject* o, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  db::LeagueHeader* h = header();
  if (!h) return 0;
  // The mask keeps the choice inside its two bits. Choice 2 becomes 0x20000 in the rules word, and
  // the other rule bits stay as they were. The change is in memory until LCClose saves the league.
  const auto choice = static_cast<uint32_t>(SpinnerCurrent(o)) & 3u;
  h->rules = (h->rules & ~kPeriodMask) | (choice << kPeriodShift);
  return 0;
}

int32_t connectPressed(GUIObject*, int32_t event) {
  if (event == GUI_EV_PRESS) leaveTo(targets.connect, kConnectCommissioner);
  return 0;
}

int32_t simulatePressed(GUIObject*, int32_t event) {
  if (event == GUI_EV_PRESS) LCSimMenuOpen();
  return 0;
}

int32_t continuePressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  // A count above 0 means at least two teams could continue and the holder must pick. With 0 the
  // user slot is already settled: kept, set to the one candidate, or set to no slot, so the hub
  // can be left at once.
  const int32_t count = LCChooseUserTeam();
  if (count > 0) {
    LCChooseTeamDialog(count);
    return 0;
  }
  leaveTo(targets.nextGame, 0);
  return 0;
}

// ---- building -----------------------------------------------------------------------

bool build() {
  db::LeagueHeader* h = header();
  if (!h) return false;
  hub.objects = GUIAllocObjects("LC screen", LC_OBJECTS);
  if (!hub.objects) return false;
  GUIObject* o = hub.objects;
  const int type = LHType(*h);
  int number = 0;
  const char* name = DB_currentLeagueName(&number);
  std::snprintf(hub.leagueName, sizeof hub.leagueName, "%s", name ? name : "");
  for (int i = 0; i < kPeriodChoices; ++i) {
    std::snprintf(hub.period[i], sizeof hub.period[i], "%s %s", STRGet(0, kTextPeriod), kPeriodMinutes[i]);
    hub.periodTexts[i] = hub.period[i];
  }
  // Results are gathered with |= so that one test after the last creation covers them, whichever
  // object failed.
  int32_t failed = TitleCreate(&o[LC_OBJ_TITLE], STRGet(0, kTextCaption), STRGet(0, kTextModeBase + type), 0x8000, 0);
  failed |= ButtonCreate(&o[LC_OBJ_TEAMS], FEBTN_BUTTON, STRGet(0, kTextTeams), LAYItemX(4), LAYItemY(4), 2,
                         teamsPressed);
  failed |= centredText(o[LC_OBJ_NAME], hub.leagueName, 320, 80, true);
  failed |= SpinnerCreate(&o[LC_OBJ_PERIOD], hub.periodTexts, kPeriodChoices, LAYItemX(5), LAYItemY(5), 2,
                          periodPressed);
  // The reverse of periodPressed: a rules word with 0x10000 in these bits gives index 1, the text
  // with 10.
  const auto period = static_cast<int32_t>((h->rules & kPeriodMask) >> kPeriodShift);
  SpinnerSetIndex(&o[LC_OBJ_PERIOD], period);
  failed |= buildLadder();
  failed |= ButtonCreate(&o[LC_OBJ_CONNECT], FEBTN_BUTTON, STRGet(0, kTextConnect), LAYItemX(7), LAYItemY(7), 2,
                         connectPressed);
  failed |= ButtonCreate(&o[LC_OBJ_SIMULATE], FEBTN_BUTTON, STRGet(0, kTextSimulate), LAYItemX(8), LAYItemY(8), 2,
                         simulatePressed);
  failed |= HelpButtonCreateId(&o[LC_OBJ_HELP], nullptr, kHelpHub);
  failed |= IconButtonCK(&o[LC_OBJ_CONTINUE], continuePressed);
  const int32_t bx = LAYItemX(9), by = LAYItemY(9), bw = LAYItemW(9), bh = LAYItemH(9);
  failed |= BoxCreate(&o[LC_OBJ_DATEBOX], bx, by, bw, bh);
  for (int i = 0; i < 3; ++i)
    failed |= centredText(o[LC_OBJ_DATELINES + i], hub.emptyLine, bx + bw / 2, by + 10 + 20 * i, false);
  if (failed != 0) return false;
  // Visibility is set last, once the objects exist: a decided league has nothing left to simulate,
  // and setDate hides the box when there is no result.
  show(o[LC_OBJ_SIMULATE], !LCLeagueOver(*h));
  setDate(hub.lastDay);
  return true;
}

// ---- the simulate dialog ------------------------------------------------------------

void simLine(int32_t position) {
  if (hub.range.rounds) {
    std::snprintf(hub.simLine, sizeof hub.simLine, "%s", STRGet(0, LCSimRoundText(hub.range, position)));
  } else {
    DATEFormatDay(hub.simLine, sizeof hub.simLine, LCSimTargetDay(hub.range, position));
  }
}

int32_t simSlider(GUIObject* o, int32_t) {
  simLine(SliderValue(o));
  if (hub.sim) {
    const GUIObject& line = hub.sim[LC_SIM_LINE];
    // The line's item points at hub.simLine, which has just been rewritten in place, so a redraw
    // is enough. The area reaches 160 to each side of the centred x.
    GUIPostEvent(GUI_EVK_REDRAW, line.x - 160, line.y - 4, 320, 30);
  }
  return 0;
}

// Runs when the pushed dialog closes, by either button, and undoes the pointer limits set before
// the push.
void simClosed(void*, int32_t) {
  PTRPopLimits();
  hub.sim = nullptr;
}

int32_t simCancel(GUIObject*, int32_t event) {
  if (event == GUI_EV_PRESS) AddProcessCallback(GUIPopDialog, 0);
  return 0;
}

int32_t simAccept(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || !hub.sim) return 0;
  const int32_t position = SliderValue(&hub.sim[LC_SIM_SLIDER]);
  // Shown before the simulation starts, because LCSimAccept runs to its end inside this callback.
  StaticPopup(STRGet(0, kTextSimulating));
  if (LCSimAccept(hub.range, position) != 0) message(kLPTextWriteFailed);
  const db::LeagueHeader* h = header();
  if (hub.objects && h) {
    // The hub under the dialog is brought up to date even when storing failed, since the days may
    // have been played in memory. LCSimResultDay falls back to the first playoff record's day when
    // no game has a result.
    setDate(LCSimResultDay());
    // Trades may have closed with the days simulated.
    buildLadder();
    show(hub.objects[LC_OBJ_SIMULATE], !LCLeagueOver(*h));
    // The rebuilt ladder can have a different number of rows, so the bounds are computed again
    // before the redraw.
    GUIComputeBoundsTree(hub.objects, LC_OBJECTS, 0, 0);
  }
  AddProcessCallback(GUIPopDialog, 1);
  redrawAll();
  return 0;
}

// ---- the choice dialog ------------------------------------------------------------

void chooseClosed(void*, int32_t) {
  hub.choose = nullptr;
  hub.chooseRows = nullptr;
  // Leaving after a choice: the dialog is gone, so is the hub.
  if (hub.chosen && hub.open) leaveTo(targets.nextGame, 0);
  hub.chosen = false;
}

int32_t rowChosen(GUIObject* o, int32_t event) {
  if (event != GUI_EV_PRESS || !hub.chooseRows) return 0;
  const auto row = static_cast<int32_t>(o - hub.chooseRows);
  db::LeagueHeader* h = header();
  if (!h || row < 0 || row >= hub.candidateCount) return 0;
  // The choice goes into the loaded header, where the next-game screen finds it; LCClose then
  // stores it with the league.
  h->userSlot = hub.candidates[static_cast<size_t>(row)];
  hub.chosen = true;
  AddProcessCallback(GUIPopDialog, 1);
  return 0;
}

int32_t chooseCancel(GUIObject*, int32_t event) {
  if (event == GUI_EV_PRESS) AddProcessCallback(GUIPopDialog, 0);
  return 0;
}

}  // namespace

// ---- the target table -----------------------------------------------------------------

LCTargetTable LCDefaultTargets() {
  LCTargetTable t{};
  t.leagueTeams = LCTSOpen;
  LCDefaultTeamScreens(t.teamManagement);
  t.connect = ConnectEnter;
  t.nextGame = LPOpenNextGame;
  return t;
}
void LCDefaultTeamScreens(FETask (&table)[kLCTeamScreens]) {
  // Every entry gets the placeholder first, so an entry without an assignment below still holds a
  // task that can be called.
  for (FETask& f : table) f = LPNotBuilt;
  table[kLCTrade] = TPOpen;
  table[kLCFreeAgents] = FAOpen;
  table[kLCCreatePlayer] = CPOpen;
  table[kLCCustomTeam] = CTOpen;
  table[kLCCoach] = COACHOpen;
  table[kLCInjuries] = INJOpen;
  table[kLCEditLines] = ELOpen;
}

const LCTargetTable& LCTargets() { return targets; }
void LCSetTargets(const LCTargetTable* table) { targets = table ? *table : LCDefaultTargets(); }

// ---- the hub ------------------------------------------------------------------------------

int32_t LCOpen(int32_t arg) {
  RemoveProcessCallback(LCOpen, arg);
  if (!header()) {
    AddProcessCallback(GSOpenExhibition, 0);
    return 0;
  }
  SNSetHubMode();
  hub.lastDay = SNLastResultDay();
  hub.chosen = false;
  hub.lastMessage = 0;
  FEReturnScreen = LCOpen;
  FEScreenExit = LCClose;
  FESetupKind = 255;
  BackdropSetKind(1);
  BackdropFrameMode(5);
  LAYSelect("lc_scr.lay");
  if (!build()) {
    // build may stop halfway with its array allocated. The array is freed here and the exit task
    // withdrawn, so no later screen change closes a hub that never opened.
    if (hub.objects) GUIFreeObjects(hub.objects, LC_OBJECTS);
    hub.objects = nullptr;
    LAYRelease();
    FEScreenExit = nullptr;
    return 0;
  }
  hub.open = true;
  ++hub.openings;
  MainMenu* menu = GUICreateMenu(hub.objects, LC_OBJECTS);
  if (menu) GUISetFocus(menu, &hub.objects[LC_OBJ_TEAMS]);
  LAYRelease();
  redrawAll();
  return 0;
}

// Exit task. open goes false before GUILeaveScreen, so a choice dialog closed from here on does
// not queue another leave. The pointers are dropped afterwards because the objects went with the
// screen.
int32_t LCClose(int32_t arg) {
  hub.open = false;
  GUILeaveScreen();
  GUISetPostRedrawHook(nullptr);
  hub.objects = nullptr;
  hub.sim = nullptr;
  hub.choose = nullptr;
  hub.chooseRows = nullptr;
  RemoveProcessCallback(LCClose, arg);
  ScreenCleanup();
  // Another screen may have put its own exit task there by now; that one must stay.
  if (FEScreenExit == LCClose) FEScreenExit = nullptr;
  CFGSave(gSettings);
  // The period length and the user slot live in the header: keep them.
  if (header() && DB_saveLeague() != DB_OK) AddProcessCallback(showMessage, kLPTextWriteFailed);
  return 0;
}

// Does nothing while a simulate dialog is up or the hub is not open. The range is taken anew at
// each opening, as earlier simulations move the next game, and it stays in hub for the slider and
// for accepting.
void LCSimMenuOpen() {
  if (hub.sim || !hub.open || !GUIGetMenu()) return;
  hub.range = LCSimMenuRange();
  GUIObject* o = GUIAllocObjects("Sim menu", LC_SIM_OBJECTS);
  if (!o) return;
  LAYSelect("lc_scr2.lay");
  const int32_t fx = LAYItemX(1), fy = LAYItemY(1), fw = LAYItemW(1), fh = LAYItemH(1);
  // The buffer must hold the text for position 0 before the line object is created from it.
  simLine(0);
  int32_t failed = DialogCreate(&o[LC_SIM_FRAME], fx, fy, fw, fh);
  failed |= centredText(o[LC_SIM_TITLE], STRGet(0, kTextSimTitle), fx + fw / 2, fy + 8, true);
  // The slider runs from the left edge of layout item 2 to the right edge of item 3.
  failed |= SliderCreate(&o[LC_SIM_SLIDER], 0, LAYItemX(2), LAYItemY(2) + 12, LAYItemX(3) + LAYItemW(3) - LAYItemX(2),
                         hub.range.positions, 1, simSlider);
  failed |= centredText(o[LC_SIM_LINE], hub.simLine, fx + fw / 2, LAYItemY(4) + 12, false);
  failed |= AcceptButtonCreate(&o[LC_SIM_ACCEPT], LAYItemX(5), LAYItemY(5), simAccept);
  failed |= CancelButtonCreate(&o[LC_SIM_CANCEL], LAYItemX(6), LAYItemY(6), simCancel);
  LAYRelease();
  if (failed != 0) {
    GUIFreeObjects(o, LC_SIM_OBJECTS);
    return;
  }
  PTRPushLimits(fx, fy, fw, fh);
  if (GUIPushDialog(o, LC_SIM_OBJECTS, &o[LC_SIM_SLIDER], nullptr, simClosed) != 0) {
    // simClosed will not run for a dialog that was never pushed, so the limits are popped here to
    // keep push and pop paired.
    PTRPopLimits();
    GUIFreeObjects(o, LC_SIM_OBJECTS);
    return;
  }
  hub.sim = o;
  redrawAll();
}

void LCChooseTeamDialog(int32_t count) {
  if (hub.choose || !hub.open || !GUIGetMenu()) return;
  int32_t n = 0;
  LCContinueCandidates(hub.candidates, n);
  // The candidates are gathered again, and a number that differs from the caller's opens nothing.
  if (n <= 0 || n != count) return;
  const db::LeagueHeader* h = header();
  if (!h) return;
  hub.candidateCount = n;
  GUIObject* o = GUIAllocObjects("Sim menu", 4);
  GUIObject* rows = GUIAllocObjects("Sim menu", n);
  if (!o || !rows) {
    if (o) GUIFreeObjects(o, 4);
    if (rows) GUIFreeObjects(rows, n);
    return;
  }
  int32_t failed = DialogCreate(&o[0], 170, 155, 300, 150);
  failed |= TextCreateMiddle(&o[1], STRGet(0, kTextChooseTitle), 195, 170, 0, 0);
  for (int32_t i = 0; i < n; ++i) {
    const int slot = hub.candidates[static_cast<size_t>(i)];
    // At most 15 characters of the owner's name, two spaces and the team name; snprintf cuts the
    // whole at 63 characters.
    std::snprintf(hub.rowText[i], sizeof hub.rowText[i], "%.15s  %s", h->team[slot].owner, teamName(slot));
    failed |= TextButtonCreate(&rows[i], hub.rowText[i], FEBTN_TEXT_NORMAL, FEBTN_TEXT_FOCUSED, FEBTN_TEXT_PRESSED, 212,
                               190 + kChooseRowHeight * i, 0, rowChosen);
  }
  // From here the list owns the rows.
  failed |= ScrollListCreate(&o[2], rows, n, 210, 190, 218, 100, SCROLLLIST_VERTICAL, kChooseVisible, 1, nullptr);
  failed |= CancelButtonCreate(&o[3], 172, 280, chooseCancel);
  if (failed != 0) {
    GUIFreeObjects(o, 4);
    return;
  }
  // Set before the push so that rowChosen can work as soon as the dialog is up, and cleared again
  // if the push fails.
  hub.chooseRows = rows;
  if (GUIPushDialog(o, 4, &rows[0], nullptr, chooseClosed) != 0) {
    GUIFreeObjects(o, 4);
    hub.chooseRows = nullptr;
    return;
  }
  hub.choose = o;
  redrawAll();
}

LCView LCCurrentView() {
  LCView v;
  v.open = hub.open;
  v.objects = hub.objects;
  v.openings = hub.openings;
  v.ladderRows = hub.offer.count;
  for (int i = 0; i < hub.offer.count; ++i) v.ladderEntries[i] = hub.offer.entry[static_cast<size_t>(i)];
  for (int i = 0; i < 3; ++i) v.dateLines[i] = hub.dateLines[i] ? hub.dateLines[i] : "";
  v.dateShown = hub.dateShown;
  v.simulateShown = hub.objects && (hub.objects[LC_OBJ_SIMULATE].flags & GUI_VISIBLE) != 0;
  v.simDialog = hub.sim;
  v.simLine = hub.simLine;
  v.simPositions = hub.range.positions;
  v.chooseDialog = hub.choose;
  // candidateCount keeps its last value after the dialog closes, so it is reported only while the
  // dialog is open.
  v.chooseRows = hub.choose ? hub.candidateCount : 0;
  v.lastMessage = hub.lastMessage;
  return v;
}

void LCResetScreen() {
  hub = Hub{};
  targets = LCDefaultTargets();
}
