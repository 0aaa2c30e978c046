// The injury report screen. The list is painted by the screen's paint hook,
// line by line, 15 pixels a line; a vertical slider scrolls it when it has
// more than 15 lines. Every figure read from the league (team ids, player
// indexes, injury numbers) is checked before it indexes anything.
#include "league/injuries_screen.h"

#include <cstdio>
#include <cstring>

#include "frontend/coach.h"
#include "frontend/dates.h"
#include "frontend/frontend.h"
#include "frontend/gamesetup.h"
#include "frontend/logos.h"
#include "frontend/screens.h"
#include "graphics/blit.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/ladder.h"
#include "gui/slider.h"
#include "league/editlines_screen.h"
#include "league/leaguerecords.h"
#include "league/nextgame.h"
#include "league/season.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strformat.h"
#include "shell/strings.h"

namespace {

constexpr int32_t kTextTitle = 869;
constexpr int32_t kTextDayHeader = 868;   // "... %s": the date of the day
constexpr int32_t kTextInjuryLine = 870;  // "%d days ... %s": length, start date
constexpr int32_t kTextNobodyOut = 928;
constexpr int32_t kTextTeamsTitle = 96;
constexpr int32_t kTextMenuTitle = 11;
constexpr int32_t kTextEditLines = 107;
constexpr int32_t kTextCoach = 306;
constexpr uint32_t kHeaderColour = 0xff00aaaa;
constexpr uint32_t kInjuredColour = 0xffaa0000;
constexpr uint32_t kOutColour = 0xffffff50;
constexpr uint32_t kWhite = 0xffffffff;
constexpr int32_t kLogoX = 71, kLogoY = 150, kLogoW = 200, kLogoH = 220;
constexpr int32_t kListX = 320, kKindX = 330;
constexpr int32_t kSliderX = 600, kSliderLength = 200;
// Size of the team table and upper bound of the ids listed. INJView holds an array of the same 48
// entries, so both must change together.
constexpr int kTeamIds = 48;

INJTargets defaultTargets() {
  INJTargets t;
  t.editLines = ELOpen;
  t.coach = COACHOpen;
  t.nextGame = LPOpenNextGame;
  return t;
}
// Kept outside Screen because build() resets the whole Screen on every entry, and targets set
// beforehand have to survive that.
INJTargets targets = defaultTargets();

// All state of the screen. A null objects pointer means closed, and the handlers, the slider code
// and the paint hook test it before touching an object.
struct Screen {
  GUIObject* objects = nullptr;
  int teamCount = 0;
  uint8_t teams[kTeamIds] = {};
  const char* teamNames[kTeamIds] = {};
  const char* menuTexts[2] = {};
  int position = 0;
  INJReport report;
  int lines = 0;
  int scroll = 0;
  WIND* logo = nullptr;
};
Screen screen;

int32_t showMessage(int32_t text) {
  // The callback takes itself off the list first, with the same argument it was added with, so one
  // request shows one dialog.
  RemoveProcessCallback(showMessage, text);
  MenuDialog(STRGet(0, text), 320, 240, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

// The league slot of a team id, -1 when it has none.
int slotOfTeam(const db::LeagueHeader& h, int team) {
  for (int s = 0; s < LHTeams(h) && s < kLeagueSlots; ++s)
    if (h.slotTeam[s] == team) return s;
  return -1;
}

// The league's teams in ascending id order; the current position is the
// user slot's team (position 0 without one).
void buildTeamList(const db::LeagueHeader& h) {
  screen.teamCount = 0;
  // Walking the ids rather than the slots gives ascending order and lists an id once even if two
  // slots hold it. An id of 48 or more is left out.
  for (int id = 0; id < kTeamIds; ++id) {
    if (slotOfTeam(h, id) < 0) continue;
    screen.teams[screen.teamCount] = static_cast<uint8_t>(id);
    screen.teamNames[screen.teamCount] = g_dbCaches.rawTeams ? g_dbCaches.rawTeams[id].textName : "";
    ++screen.teamCount;
  }
  screen.position = 0;
  if (h.userSlot < LHTeams(h) && h.userSlot < kLeagueSlots)
    for (int i = 0; i < screen.teamCount; ++i)
      if (screen.teams[i] == h.slotTeam[h.userSlot]) screen.position = i;
}

// Returns -1 for an empty list, which INJCollect takes as nothing to report.
int currentTeam() {
  return screen.teamCount > 0 ? screen.teams[screen.position] : -1;
}

// Visible and selectable change together through the whole object tree, so no child of a hidden
// slider can still take input.
void setShown(GUIObject& o, bool on) {
  const uint8_t bits = GUI_VISIBLE | GUI_SELECTABLE;
  o.flags = on ? static_cast<uint8_t>(o.flags | bits) : static_cast<uint8_t>(o.flags & ~bits);
  for (int i = 0; i < o.childcount; ++i) setShown(o.children[i], on);
}

bool sliderShown() {
  return screen.objects && (screen.objects[kINJObjSlider].flags & GUI_VISIBLE) != 0;
}

// More than a page of lines needs the slider (range: lines - 15); a shown
// slider that is no longer needed gets range 1 and is hidden.
void fitSlider() {
  if (!screen.objects) return;
  GUIObject& slider = screen.objects[kINJObjSlider];
  if (screen.lines > kINJLinesShown) {
    SliderResize(&slider, screen.lines, kINJLinesShown);
    setShown(slider, true);
  } else if (sliderShown()) {
    SliderResize(&slider, kINJLinesShown + 1, kINJLinesShown);
    setShown(slider, false);
  }
}

// Text drawn at once in a font and colour.
void drawText(const char* text, int32_t x, int32_t y, int32_t font, uint32_t colour) {
  // The draw item lives only for this call: it is freed whether or not the text could be built.
  GUIDrawItem item{};
  if (GPText(&item, 0, text, font, colour, 0, 0, 0) == 0) GPDrawList(x, y, &item, 1, GUI_STATE_NORMAL);
  GPFree(&item);
}

// Draws line l when it lies in the visible page.
void drawLine(int l, const char* text, int32_t x, int32_t font, uint32_t colour) {
  if (l < screen.scroll || l >= screen.scroll + kINJLinesShown) return;
  drawText(text, x, kINJListTop + kINJLineHeight * (l - screen.scroll), font, colour);
}

// Clearing the pointer makes repeated calls harmless; collecting, closing and resetting all come
// through here.
void freeLogo() {
  if (screen.logo) freewindow(screen.logo);
  screen.logo = nullptr;
}

void redrawList() {
  GUIPostEvent(GUI_EVK_REDRAW, 0, 60, 640, 420);
}

int32_t teamChosen(GUIObject* ladder, int32_t code) {
  if (code != GUI_EV_CHOSEN || !screen.objects) return 0;
  const int at = LadderCurrent(ladder);
  if (at < 0 || at >= screen.teamCount) return 0;
  // The position must be set before INJCollect, which reads the team from it. Scroll and slider
  // then both return to 0, since the old offset could lie past the end of a shorter list.
  screen.position = at;
  INJCollect();
  screen.scroll = 0;
  SliderSetPos(&screen.objects[kINJObjSlider], 0);
  redrawList();
  return 0;
}

// Leaves for a task; a target not built yet shows text 1201 and stays.
void leaveTo(int32_t (*task)(int32_t)) {
  if (!task) {
    AddProcessCallback(showMessage, GS_TEXT_NOT_READY);
    return;
  }
  // INJClose is registered ahead of the task, so the request to leave this screen precedes the one
  // to enter the next.
  AddProcessCallback(INJClose, 0);
  AddProcessCallback(task, 0);
}

int32_t menuChosen(GUIObject* ladder, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  // Entry 0 is edit lines and any other is coach, matching the order in which build() fills
  // menuTexts.
  leaveTo(LadderCurrent(ladder) == 0 ? targets.editLines : targets.coach);
  return 0;
}

int32_t continuePressed(GUIObject*, int32_t code) {
  if (code == GUI_EV_CHOSEN) leaveTo(targets.nextGame);
  return 0;
}

int32_t sliderMoved(GUIObject*, int32_t) {
  if (!screen.objects) return 0;
  const int value = SliderValue(&screen.objects[kINJObjSlider]);
  // The event code is ignored; comparing the value with the current scroll keeps events that move
  // nothing from causing a redraw.
  if (value != screen.scroll) {
    screen.scroll = value;
    redrawList();
  }
  return 0;
}

bool build(FEScreenBuild* out) {
  const db::LeagueHeader* h = LHLoaded();
  if (!h || !g_dbCaches.teams) return false;
  // Starts from a blank state, so the team list has to be built after this and no scroll or report
  // carries over from an earlier visit.
  screen = Screen{};
  buildTeamList(*h);
  if (screen.teamCount == 0) return false;
  screen.menuTexts[0] = STRGet(0, kTextEditLines);
  screen.menuTexts[1] = STRGet(0, kTextCoach);
  screen.objects = GUIAllocObjects("Injuries", kINJObjects);
  if (!screen.objects) return false;
  GUIObject* o = screen.objects;
  // The results are ORed together so that one check covers all five controls; if any fails, the
  // whole object array is released and the screen does not open.
  int32_t failed =
      TitleCreate(&o[kINJObjTitle], STRGet(0, FEModeTitleText(FEMode())), STRGet(0, kTextTitle), 16, 12);
  failed |= LadderCreate(&o[kINJObjTeams], screen.teamNames, STRGet(0, kTextTeamsTitle), screen.teamCount,
                         320, 100, 5, 12, 2, 0, teamChosen);
  failed |= LadderCreate(&o[kINJObjMenu], screen.menuTexts, STRGet(0, kTextMenuTitle), 2, 270, 442, 3, 2, 0,
                         0, menuChosen);
  failed |= IconButtonCK(&o[kINJObjContinue], continuePressed);
  failed |= SliderCreate(&o[kINJObjSlider], 1, kSliderX, kINJListTop, kSliderLength, kINJLinesShown + 1,
                         kINJLinesShown, sliderMoved);
  if (failed != 0) {
    GUIFreeObjects(o, kINJObjects);
    screen.objects = nullptr;
    return false;
  }
  LadderCurrent(&o[kINJObjTeams]) = screen.position;
  // The slider starts hidden. INJCollect has to follow, because its fitSlider call shows the
  // slider again when the first team's list is longer than a page.
  setShown(o[kINJObjSlider], false);
  INJCollect();
  out->objects = o;
  out->count = kINJObjects;
  out->focus = &o[kINJObjTeams];
  out->paint = INJPaint;
  return true;
}

}  // namespace

void INJCollect() {
  const db::LeagueHeader* h = LHLoaded();
  const int team = currentTeam();
  // The old report, line count and logo are dropped before the checks, so an early return leaves
  // an empty report instead of the previous team's.
  screen.report = INJReport{};
  screen.lines = 0;
  freeLogo();
  if (!h || team < 0) return;
  const int slot = slotOfTeam(*h, team);
  db::SchedGame next{};
  // A negative result means the slot has no unplayed game left, and the day of the last result is
  // used.
  const uint16_t day = LPFindNextGame(slot, &next) >= 0 ? next.day : SNLastResultDay();
  screen.logo = LOGOImage(team, 1.0f);
  INJCollectReport(team, day, screen.report);
  screen.lines = INJReportLines(screen.report);
  fitSlider();
}

void INJPaint() {
  if (!screen.objects) return;
  if (screen.logo && screen.logo->pixelbase) {
    const uint8_t* s = screen.logo->pixelbase;
    // Centres the logo in its 200 x 220 box: a shape 120 wide is drawn at x = 71 + (200 - 120) / 2
    // = 111.
    putshapetrans(s, kLogoX + (kLogoW - shapewidth(s)) / 2, kLogoY + (kLogoH - shapeheight(s)) / 2);
  }
  char date[48], text[160];
  DATEFormatDay(date, sizeof date, screen.report.day);
  STRFormat(text, sizeof text, STRGet(0, kTextDayHeader), {date});
  drawText(text, 270, 150, 4, kHeaderColour);

  const db::RawPlayer* players = DB_cachedRawPlayers();
  const db::InjuryChunk* chunk = g_dbCaches.injuries;
  int l = 1;
  for (int i = 0; i < screen.report.count; ++i) {
    const INJReportPlayer& p = screen.report.players[i];
    if (p.shownCount == 0) continue;
    // The low four bits are status: 1602 is player 100 with status 2, painted in the injured
    // colour.
    const uint32_t index = p.playerStatus / 16;
    if (players && index < static_cast<uint32_t>(db::kPlayerNumbers)) {
      const db::RawPlayer& r = players[index];
      // The precision stops each name at its field size, so a name filling the whole field needs
      // no terminator.
      std::snprintf(text, sizeof text, "%.*s %.*s", static_cast<int>(sizeof r.firstName), r.firstName,
                    static_cast<int>(sizeof r.lastName), r.lastName);
    } else {
      // An unusable index gives an empty name, but its line is still counted and the injuries
      // below keep their places.
      text[0] = '\0';
    }
    const bool injured = (p.playerStatus & 2u) != 0;  // roster status bit 1 (word bit 17)
    drawLine(l++, text, kListX, 4, injured ? kInjuredColour : kOutColour);
    for (int k = 0; k < p.shownCount && k < 3; ++k) {
      const db::Injury* inj = chunk ? &chunk->injuries[p.shown[k]] : nullptr;
      if (!inj) break;
      DATEFormatDay(date, sizeof date, inj->startDay);
      STRFormat(text, sizeof text, STRGet(0, kTextInjuryLine), {inj->length, date});
      drawLine(l++, text, kListX, 0, kWhite);
      // Only the low seven bits are the kind, which can reach 127 while texts exist for 0 to 86. A
      // byte of 0x85 gives kind 5 and text 370; kinds from 87 up print empty brackets.
      const int kind = inj->kind & 0x7f;
      std::snprintf(text, sizeof text, "(%s)", kind < kInjuryKinds ? STRGet(0, kInjuryFirstText + kind) : "");
      drawLine(l++, text, kKindX, 0, kWhite);
    }
    ++l;
  }
  // The counter is still 1 when no player had a shown injury, even if the report lists players.
  if (l == 1) drawText(STRGet(0, kTextNobodyOut), kListX, kINJListTop, 4, kWhite);
}

int32_t INJOpen(int32_t arg) {
  return FEScreenEnter(INJOpen, arg, nullptr, build, INJClose, nullptr);
}

int32_t INJClose(int32_t arg) {
  FEScreenLeave(INJClose, arg, nullptr);
  // From here on the handlers and the paint hook see a closed screen and return at once.
  screen.objects = nullptr;
  freeLogo();
  screen.report = INJReport{};
  BackdropSetKind(1);
  return 0;
}

void INJSetTargets(const INJTargets* t) {
  targets = t ? *t : defaultTargets();
}

INJView INJCurrentView() {
  INJView v;
  v.open = screen.objects != nullptr;
  v.teamCount = screen.teamCount;
  // Copies as many bytes as the view's array holds, so that array must not be larger than the
  // screen's.
  std::memcpy(v.teams, screen.teams, sizeof v.teams);
  v.position = screen.position;
  v.report = screen.report;
  v.lines = screen.lines;
  v.scroll = screen.scroll;
  v.sliderShown = sliderShown();
  return v;
}

GUIObject* INJObjects() {
  return screen.objects;
}

void INJResetScreen() {
  // The logo goes first, since the assignment below would lose its pointer. The GUI objects are
  // only forgotten, not freed.
  freeLogo();
  screen = Screen{};
  targets = defaultTargets();
}
