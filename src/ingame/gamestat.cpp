// The game statistics screens' shared work: the entry points from the pause
// menu, the state, the frame, the team header and title panel, the
// navigation bar and its ring, scrolling, leaving, and the team statistics
// page. The three stars, scoring summary and player pages use the same
// frame and navigation bar.
#include "ingame/gamestat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/memory.h"
#include "gui/drawitem.h"
#include "gui/scrolllist.h"
#include "ingame/ingame.h"
#include "ingame/ingame_trace.h"
#include "ingame/pause.h"
#include "ingame/tokens.h"
#include "match/playgame.h"
#include "shell/gamefonts.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"

// Builds one page at a time over the paused match and steps between pages along a ring. A page
// runs as a process: it starts its object block, fills it with shared pieces whose results are
// or-ed together, and hands the outcome to showscreen, which either makes it the home menu or
// frees it and queues the pause menu. The arrow buttons close the page and queue the next one,
// with an argument that places the focus there. This state outlives single pages and carries the
// page number and the period-end choice, whereas screen and texts are wiped at each close.
GStatState gstat;

namespace {

// Two side panels of 68 and the 404 wide title fill the team page's 540.
constexpr int kHeaderW = 68;
constexpr int kNavH = 62;
constexpr int kTeamListVisible = 10;
constexpr int kTeamRowH = 25;

// The block arrows of the navigation bar (40 x 23) and the indicators.
constexpr int32_t kLeftBlock[14] = {0, 11, 16, 0, 16, 6, 40, 6, 40, 17, 16, 17, 16, 23};
// The left arrow mirrored: each x becomes 40 - x, so the first point 0, 11 turns into 40, 11.
constexpr int32_t kRightBlock[14] = {40, 11, 24, 0, 24, 6, 0, 6, 0, 17, 24, 17, 24, 23};
constexpr int32_t kUpTriangle[6] = {6, 0, 12, 10, 0, 10};
constexpr int32_t kDownTriangle[6] = {0, 0, 12, 0, 6, 10};

// The screen up now: its objects, its menu and the navigation objects.
struct Screen {
  GUIObject* objects = nullptr;
  int32_t count = 0;
  // Compared with the home menu to tell whether this page is still the one on screen.
  MainMenu* menu = nullptr;
  int32_t nav = -1;                 // the navigation panel (indicator items 1 and 2)
  int32_t left = -1, middle = -1, right = -1;
  int32_t list = -1;                // the scroll list, -1 none
  void (*refill)() = nullptr;       // a table that scrolls its own rows
};
Screen screen;

// Texts the items point at (items do not own their text).
struct Texts {
  // Items hold the c_str pointers, so a string may not be reassigned while its page is up, and the
  // whole struct is cleared only after the menu is closed.
  std::string title, subtitle, abbrev[2], goals[2], shots[2], label64;
  std::array<GStatTeamRow, kGStatTeamRows> team[2];  // 0 home, 1 away
};
Texts texts;

const char* str(int n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

void textitem(GUIDrawItem* it, const char* text, int32_t font, uint32_t colour, int32_t justify, int32_t x,
              int32_t y) {
  UGPText(it, 0, text, font, colour, justify, 0, 0);
  it->x = static_cast<int16_t>(x);
  it->y = static_cast<int16_t>(y);
}

void placeitem(GUIDrawItem* it, int32_t x, int32_t y) {
  it->x = static_cast<int16_t>(x);
  it->y = static_cast<int16_t>(y);
}

bool shootoutmode() { return PGGameMode() == 2; }

const TeamGameStats* teamstats(int side) {
  if (!gamestats || side < 0 || side > 1) return nullptr;
  return &gamestats->teams[side];
}

// Side 0 home, 1 away: the abbreviation, at most four characters.
std::string abbreviation(int side) {
  if (!pggame || side < 0 || side > 1) return "";
  const char* code = pggame->game.side[side].code;
  return std::string(code, strnlen(code, sizeof(pggame->game.side[side].code)));
}

int32_t stay(GUIObject*, int32_t) { return 0; }

}  // namespace

// ---- pure rules ------------------------------------------------------------------

GStatPlace GSTATRingNext(GStatPlace from, bool right, bool periodend) {
  // Rightwards the ring is stars, team, summary, players 0, 1, 2 and round again; leftwards it is
  // the reverse. The stars belong to it only after a period end: otherwise right from players 2
  // gives the team page, and left from the team page gives players 2.
  const GStatPlace stars{kGStatStars, 0}, team{kGStatTeam, 0}, summary{kGStatSummary, 0};
  const GStatPlace lastpage{kGStatPlayers, 2};
  switch (from.kind) {
    case kGStatStars:
      return right ? team : lastpage;
    case kGStatTeam:
      if (right) return summary;
      return periodend ? stars : lastpage;
    case kGStatSummary:
      return right ? GStatPlace{kGStatPlayers, 0} : team;
    case kGStatPlayers: {
      const int32_t p = std::clamp(from.page, 0, 2);
      if (right) {
        if (p < 2) return {kGStatPlayers, p + 1};
        return periodend ? stars : team;
      }
      if (p > 0) return {kGStatPlayers, p - 1};
      return summary;
    }
    default:
      // Kinds outside the ring, such as the shootout, lead to themselves.
      return from;
  }
}

GStatSize GSTATFrameSize(int32_t kind) {
  switch (kind) {
    case kGStatStars:
    case kGStatTeam:
      return {540, 420};
    case kGStatSummary:
      return {500, 400};
    case kGStatPlayers:
      return {548, 400};
    case kGStatShootout:
      return {550, 320};
    default:
      return {};
  }
}

// The sign is printed apart because -5 / 10 is 0 and would lose it: -5 gives -0.5 and 125 gives
// 12.5. Widening to 64 bits first lets the smallest int32_t be negated.
std::string GSTATTenths(int32_t tenths) {
  char out[24];
  const int64_t v = tenths;
  const int64_t a = v < 0 ? -v : v;
  std::snprintf(out, sizeof out, "%s%lld.%lld", v < 0 ? "-" : "", static_cast<long long>(a / 10),
                static_cast<long long>(a % 10));
  return out;
}

// Minutes are not folded into hours: 3725 gives 62:05, and 65 gives 1:05.
std::string GSTATMinutes(int32_t seconds) {
  char out[24];
  const int64_t v = seconds;
  const int64_t a = v < 0 ? -v : v;
  std::snprintf(out, sizeof out, "%s%lld:%02lld", v < 0 ? "-" : "", static_cast<long long>(a / 60),
                static_cast<long long>(a % 60));
  return out;
}

namespace {

// v = part x 1000 / whole in tenths of a percent; 0 when whole is 0.
int32_t permille(int32_t part, int32_t whole) { return whole == 0 ? 0 : part * 1000 / whole; }

void setvalue(GStatTeamRow& row, const std::string& text) {
  std::snprintf(row.value, sizeof row.value, "%s", text.c_str());
}
void setpair(GStatTeamRow& row, int32_t a, int32_t b) {
  std::snprintf(row.value, sizeof row.value, "%d / %d", a, b);
}

}  // namespace

// Row numbers below must match the order of kLabels, which is the only link between a value and
// its caption. The result depends on the counters alone, so the page can take one snapshot when it
// opens.
std::array<GStatTeamRow, kGStatTeamRows> GSTATTeamValues(const TeamGameStats& s) {
  std::array<GStatTeamRow, kGStatTeamRows> rows{};
  static constexpr int32_t kLabels[kGStatTeamRows] = {262, 64,  379, 380, 381, 383, 384, 557, 558,
                                                      388, 389, 556, 45,  85,  433, 293, 392, 559};
  for (int i = 0; i < kGStatTeamRows; ++i) rows[static_cast<size_t>(i)].label = kLabels[i];
  auto num = [&](int i, int32_t v) { setvalue(rows[static_cast<size_t>(i)], std::to_string(v)); };
  num(0, s.goalsfor);
  num(1, s.shots);
  // 3 goals from 25 shots: 3000 / 25 = 120 tenths, shown as 12.0; no shots gives 0.0.
  setvalue(rows[2], GSTATTenths(permille(s.goalsfor, s.shots)));
  setpair(rows[3], s.ppgoalsfor, s.ppopps);
  setvalue(rows[4], GSTATMinutes(s.ppseconds));
  num(5, s.shgoalsfor);
  setpair(rows[6], s.flightgoals, s.breakaways);
  setpair(rows[7], s.slapshots, s.onetimers);
  num(8, s.onetimergoals);
  setpair(rows[9], s.penshotgoals, s.penshots);
  num(10, s.faceoffswon);
  num(11, s.hits);
  num(12, s.penalties);
  num(13, s.pim);
  num(14, s.engoalsfor);
  setpair(rows[15], s.passescompleted, s.passattempts);
  setvalue(rows[16], GSTATTenths(permille(s.passescompleted, s.passattempts)));
  setvalue(rows[17], GSTATMinutes(s.zoneseconds));
  return rows;
}

// Keeps first within 0 to positions - 1. With no positions set neither test passes, so a page
// without a scrolling list does not move. The result tells navevent whether anything needs
// redrawing.
bool GSTATScrollStep(int32_t direction) {
  if (direction == GUI_EV_UP && gstat.first > 0) {
    --gstat.first;
    return true;
  }
  if (direction == GUI_EV_DOWN && gstat.first < gstat.positions - 1) {
    ++gstat.first;
    return true;
  }
  return false;
}

// ---- screen pieces ---------------------------------------------------------------

namespace {

// Unset indexes are -1 and give null, so callers need only one check for pieces a page lacks and
// for no page at all.
GUIObject* screenobject(int32_t i) {
  return screen.objects && i >= 0 && i < screen.count ? &screen.objects[i] : nullptr;
}

GUIDrawItem* indicator(int which) {
  GUIObject* nav = screenobject(screen.nav);
  return nav && nav->items && nav->itemcount >= 3 ? &nav->items[1 + which] : nullptr;
}

void showindicator(int which, bool shown) {
  if (GUIDrawItem* it = indicator(which)) it->statemask = shown ? 1 : 0;
}

void colourindicator(int which, uint32_t colour) {
  if (GUIDrawItem* it = indicator(which)) it->colour = colour;
}

// After a move or a release: up hidden at the first position, down hidden
// at the last.
void settleindicators() {
  // At first 0 of 9 only the down arrow shows, at first 8 only the up arrow; with 0 or 1 positions
  // neither does.
  colourindicator(0, UGP_WHITE);
  colourindicator(1, UGP_WHITE);
  showindicator(0, gstat.first > 0);
  showindicator(1, gstat.first < gstat.positions - 1);
}

void redrawnav() {
  if (GUIObject* nav = screenobject(screen.nav)) UGIDrawTree(nav);
}

// One team panel: side 0 home (right edge), 1 away (left edge).
int32_t teampanel(GUIObject* o, int side, int32_t w, int32_t h, bool withshots) {
  const int32_t x = side == 0 ? w - kHeaderW : 0;
  if (UGPCreatePanel(o, x, 0, 0, 0, withshots ? 8 : 6) != 0) return 1;
  GUIDrawItem* it = o->items;
  const size_t s = static_cast<size_t>(side);
  const TeamGameStats* t = teamstats(side);
  // The strings are stored before their pointers are handed to the items, one entry per side so
  // both panels can be up together.
  texts.abbrev[s] = abbreviation(side);
  texts.goals[s] = std::to_string(t ? t->goalsfor : 0);
  texts.shots[s] = std::to_string(t ? t->shots : 0);
  UGPPanelBg(&it[0], 0, kHeaderW, 30, 0, 0);
  textitem(&it[1], texts.abbrev[s].c_str(), 1, UGP_BLACK, GP_JUST_CENTRE | GP_JUST_MIDDLE, 34, 18);
  gstatframe::logoitem(&it[2], side);
  placeitem(&it[2], 0, 30);
  gstatframe::stripeitem(&it[3], side, h - 138);
  placeitem(&it[3], 0, 138);
  textitem(&it[4], texts.goals[s].c_str(), 2, UGP_WHITE, GP_JUST_CENTRE | GP_JUST_MIDDLE, 34, 150);
  UGPInit(&it[5], GP_EMPTY, 1, 0);
  if (withshots) {
    // On the team page, 420 high, the shots stand at 290 and 310 for the away side and at 308 and
    // 328 for the home side; other pages put them 50 and 30 above the bottom edge.
    int32_t y0 = h - 50, y1 = h - 30;
    if (gstat.kind == kGStatTeam) {
      y0 = side == 1 ? h - 130 : h - 112;
      y1 = side == 1 ? h - 110 : h - 92;
    }
    textitem(&it[6], texts.label64.c_str(), 1, UGP_WHITE, GP_JUST_CENTRE, 34, y0);
    textitem(&it[7], texts.shots[s].c_str(), 1, UGP_WHITE, GP_JUST_CENTRE, 34, y1);
  }
  return 0;
}

// The title panel at x 68, 404 wide, three bands of 36.
int32_t titlepanel(GUIObject* o, int32_t subtitle, bool label) {
  if (UGPCreatePanel(o, kHeaderW, 0, 0, 0, 8) != 0) return 1;
  GUIDrawItem* it = o->items;
  texts.title = str(gstat.periodend ? 472 : 369);
  texts.subtitle = str(subtitle);
  int32_t top = 0;
  // Without the label band the title and subtitle move up by 36, and items 0 to 3 stay as empty
  // ones so that the later item numbers hold in both layouts.
  if (label) {
    UGPBox(&it[0], 0, 404, 36, UGP_BLACK, -1, 0);
    gstatframe::shapeitem(&it[1], "kvbg", GP_JUST_MIDDLE);
    placeitem(&it[1], 8, 18);
    textitem(&it[2], "ZEB", 2, UGP_WHITE, GP_JUST_RIGHT | GP_JUST_MIDDLE, 202, 18);
    textitem(&it[3], "OR", 2, 0xFFAA0000, GP_JUST_MIDDLE, 202, 18);
    top = 36;
  } else {
    for (int i = 0; i < 4; ++i) UGPInit(&it[i], GP_EMPTY, 1, 0);
  }
  UGPPanelBg(&it[4], 0, 404, 36, 0, 0);
  placeitem(&it[4], 0, top);
  textitem(&it[5], texts.title.c_str(), 2, UGP_BLACK, GP_JUST_CENTRE | GP_JUST_MIDDLE, 202, top + 18);
  UGPBox(&it[6], 0, 404, 36, UGP_BLACK, -1, 0);
  placeitem(&it[6], 0, top + 36);
  textitem(&it[7], texts.subtitle.c_str(), 2, UGP_WHITE, GP_JUST_CENTRE | GP_JUST_MIDDLE, 202, top + 54);
  return 0;
}

int32_t navevent(GUIObject* o, int32_t code);

// The navigation bar: a panel with the two indicators, then the three
// buttons (objects nav + 1 .. nav + 3), linked left to right.
int32_t navbar(int32_t nav, int32_t w, int32_t h) {
  GUIObject* o = screenobject(nav);
  int32_t r = UGPCreatePanel(o, 0, h - kNavH, 0, 0, 3);
  if (r == 0) {
    UGPBox(&o->items[0], 0, w, kNavH, UGP_PANELFILL, -1, 0);
    UGPPoly(&o->items[1], 0, UGP_WHITE, 3, kUpTriangle);
    placeitem(&o->items[1], w / 2 - 36, 10);
    UGPPoly(&o->items[2], 0, UGP_WHITE, 3, kDownTriangle);
    placeitem(&o->items[2], w / 2 + 28, 10);
  }
  // Stored before settleindicators runs, since that finds the arrows through screen.nav. The
  // positions must be set by then too, or setlist called afterwards to settle the arrows again.
  screen.nav = nav;
  screen.left = nav + 1;
  screen.middle = nav + 2;
  screen.right = nav + 3;
  const int32_t y = h - kNavH;
  const bool bigright = gstat.kind == kGStatStars || gstat.kind == kGStatTeam;
  r |= UGPCreatePoly(screenobject(screen.left), kLeftBlock, 7, w / 2 - 104, y + 31, 40, 25, navevent);
  r |= UGPCreateTextButton(screenobject(screen.middle), str(330), w / 2 - 32,
                           y + (gstat.kind == kGStatSummary ? 31 : 36), 64, 24, navevent);
  r |= UGPCreatePoly(screenobject(screen.right), kRightBlock, 7, w / 2 + 64, y + 31, bigright ? 30 : 40,
                     bigright ? 30 : 25, navevent);
  GUIObject* l = screenobject(screen.left);
  GUIObject* m = screenobject(screen.middle);
  GUIObject* rt = screenobject(screen.right);
  // Only sideways links are made: up and down go to navevent, which uses them to scroll.
  if (l && m && rt) {
    l->neighbours[GUI_EV_RIGHT] = m;
    m->neighbours[GUI_EV_LEFT] = l;
    m->neighbours[GUI_EV_RIGHT] = rt;
    rt->neighbours[GUI_EV_LEFT] = m;
  }
  settleindicators();
  return r;
}

// The frame over the match: centred, an overlay refreshed on every redraw.
GUIObject* makeframe(int32_t w, int32_t h, GUIObject* objects, int32_t count) {
  // Takes the objects over only on success; on null they still belong to the caller. A 540 x 420
  // page lands at 50, 30 on the 640 x 480 screen.
  GUIObject* frame = GUIAllocObjects("pause main", 1);
  if (!frame) return nullptr;
  if (UGPCreatePanel(frame, (640 - w) / 2, (480 - h) / 2, w, h, 0) != 0) {
    UGIFreeObjects(frame, 1);
    return nullptr;
  }
  frame->kindflags = static_cast<uint8_t>((frame->kindflags & 0x1F) | (6 << UGI_KF_INDEXSHIFT));
  frame->children = objects;
  frame->childcount = count;
  for (int32_t i = 0; i < count; ++i) objects[i].parent = frame;
  return frame;
}

// Starts a screen of the kind: its object block, or null (the pause menu
// is then put back).
GUIObject* beginscreen(UGIProcess self, intptr_t argument, int32_t kind, int32_t count) {
  UGIRemoveProcess(self, argument);
  if (!pausestate.pauseactive) return nullptr;  // the pause ended before the screen came up
  FONTSelect(2);
  // Set before any piece is built, because teampanel, navbar and showscreen choose their layout by
  // it.
  gstat.kind = kind;
  gstat.first = 0;
  gstat.positions = 0;
  screen = Screen{};
  texts.label64 = str(64);
  GUIObject* objects = GUIAllocObjects("gamestat", count);
  if (!objects) {
    gstat.kind = kGStatNone;
    UGIAddProcess(PAUSEOpen, 4);
    return nullptr;
  }
  screen.objects = objects;
  screen.count = count;
  return objects;
}

// Ends a screen: the frame becomes the home menu with the focus by argument.
void showscreen(int32_t built, intptr_t argument) {
  const GStatSize size = GSTATFrameSize(gstat.kind);
  GUIObject* frame = built == 0 ? makeframe(size.w, size.h, screen.objects, screen.count) : nullptr;
  MainMenu* m = frame ? UGICreateMenu(frame, 1) : nullptr;
  if (!m) {
    // The frame frees its children with it, so the objects are freed directly only when no frame
    // took them.
    if (frame) UGIFreeObjects(frame, 1);
    else UGIFreeObjects(screen.objects, screen.count);
    screen = Screen{};
    gstat.kind = kGStatNone;
    UGIAddProcess(PAUSEOpen, 4);
    return;
  }
  screen.menu = m;
  // The focus lands on the arrow that was used to come here, so pressing again keeps walking the
  // same way; other arguments start on the middle button.
  int32_t focus = screen.middle;
  if (argument == 1 && screen.right >= 0) focus = screen.right;
  if (argument == 2 && screen.left >= 0) focus = screen.left;
  UGISetHomeMenu(m, screenobject(focus));
  UGIAddInput(UGIMenuInput);
  UGIRedrawHomeMenu();
}

// Closes the screen and opens the place (ring step by the arrow).
void walk(bool right) {
  // Worked out first, because GSTATClose sets the kind to none.
  const GStatPlace next = GSTATRingNext({gstat.kind, gstat.page}, right, gstat.periodend != 0);
  GSTATClose(0);
  const intptr_t arrow = right ? 1 : 2;
  switch (next.kind) {
    case kGStatStars:
      UGIAddProcess(GSTATStarsScreen, arrow);
      break;
    case kGStatTeam:
      UGIAddProcess(GSTATTeamScreen, arrow);
      break;
    case kGStatSummary:
      UGIAddProcess(GSTATSummaryScreen, arrow);
      break;
    case kGStatPlayers:
      gstat.page = next.page;
      UGIAddProcess(GSTATPlayersScreen, arrow);
      break;
    default:
      break;
  }
}

void scrolllist() {
  if (screen.refill) screen.refill();
  else if (GUIObject* list = screenobject(screen.list)) UGPScrollTo(list, gstat.first, 1);
}

int32_t navevent(GUIObject* o, int32_t code) {
  const bool isleft = o == screenobject(screen.left);
  const bool isright = o == screenobject(screen.right);
  switch (code) {
    case GUI_EV_PRESS:
      if (isleft || isright) walk(isright);
      else GSTATLeave();
      return 1;
    case GUI_EV_CANCEL:
      GSTATLeave();
      return 1;
    case GUI_EV_RIGHT:
      if (isright) STThreeStars();
      return 0;
    case GUI_EV_UP:
    case GUI_EV_DOWN:
      // The arrow turns red while the key is held; at either end nothing moves and nothing is
      // redrawn. The release settles the colours and hides an arrow that has reached its end.
      if (GSTATScrollStep(code)) {
        scrolllist();
        colourindicator(code == GUI_EV_UP ? 0 : 1, UGP_RED);
        redrawnav();
      }
      return 1;
    case 8:   // up released
    case 10:  // down released
      settleindicators();
      redrawnav();
      return 1;
    default:
      return 0;
  }
}

// ---- team statistics page ------------------------------------------------------------

int32_t teamrow(GUIObject* o, int32_t i) {
  if (UGPCreatePanel(o, 0, i * kTeamRowH, 0, 0, 4) != 0) return 1;
  o->flags |= GUI_SELECTABLE;
  o->callback = stay;
  GUIDrawItem* it = o->items;
  const size_t r = static_cast<size_t>(i);
  const char* label = str(texts.team[0][r].label);
  // Away stands on the left and home on the right, like the team panels at the frame's sides. The
  // pointers lead into texts.team, so they stay good only until texts is cleared.
  textitem(&it[0], texts.team[1][r].value, 1, UGP_WHITE, GP_JUST_MIDDLE, 30, 12);
  textitem(&it[1], label, 1, UGP_WHITE, GP_JUST_CENTRE | GP_JUST_MIDDLE, 202, 12);
  // Two copies of the caption lie on the same spot and the state masks let just one show: white
  // normally, yellow with the focus.
  it[1].statemask = GUI_STATE_NORMAL | GUI_STATE_PRESSED;
  textitem(&it[2], label, 1, UGP_YELLOW, GP_JUST_CENTRE | GP_JUST_MIDDLE, 202, 12);
  it[2].statemask = GUI_STATE_FOCUSED;
  textitem(&it[3], texts.team[0][r].value, 1, UGP_WHITE, GP_JUST_RIGHT | GP_JUST_MIDDLE, 374, 12);
  return 0;
}

}  // namespace

// ---- processes ------------------------------------------------------------------------

int GSTATTeamScreen(intptr_t argument) {
  // 0, 1 team panels, 2 title, 3 list, 4 navigation panel, 5-7 buttons.
  GUIObject* o = beginscreen(GSTATTeamScreen, argument, kGStatTeam, 8);
  if (!o) return 0;
  // The counters are copied once: the page does not change while shown.
  for (int side = 0; side < 2; ++side) {
    const TeamGameStats* t = teamstats(side);
    texts.team[side] = GSTATTeamValues(t ? *t : TeamGameStats{});
  }
  const GStatSize size = GSTATFrameSize(kGStatTeam);
  int32_t r = teampanel(&o[0], 1, size.w, size.h, true);
  r |= teampanel(&o[1], 0, size.w, size.h, true);
  r |= titlepanel(&o[2], 41, true);
  GUIObject* rows = GUIAllocObjects("gamestat rows", kGStatTeamRows);
  if (!rows) {
    r = 1;
  } else {
    for (int i = 0; i < kGStatTeamRows; ++i) r |= teamrow(&rows[i], i);
    r |= UGPCreateScrollList(&o[3], rows, kGStatTeamRows, kHeaderW, 90, 404, 268, SCROLLLIST_VERTICAL,
                             kTeamListVisible, nullptr);
  }
  screen.list = 3;
  // 18 rows with 10 visible give 9 starting rows, 0 to 8. Set before navbar, which decides from it
  // which arrows show.
  gstat.positions = kGStatTeamRows - kTeamListVisible + 1;
  r |= navbar(4, size.w, size.h);
  showscreen(r, argument);
  return 0;
}

int GSTATOpenFromPause(intptr_t) {
  INGAMETrace("GSTATOpenFromPause");
  UGIRemoveProcess(GSTATOpenFromPause, 0);
  // Takes the stars out of the ring and picks the other title.
  gstat.periodend = 0;
  if (shootoutmode()) UGIAddProcess(GSTATShootoutScreen, 0);
  else UGIAddProcess(GSTATTeamScreen, 0);
  return 0;
}

int GSTATOpenAtPeriodEnd(intptr_t) {
  UGIRemoveProcess(GSTATOpenAtPeriodEnd, 0);
  gstat.periodend = 1;
  if (shootoutmode()) {
    UGIAddProcess(GSTATShootoutScreen, 0);
  } else {
    STThreeStars();
    UGIAddProcess(GSTATStarsScreen, 0);
  }
  return 0;
}

// Works both as a queued process and as a direct call from walk. With an argument other than 0 it
// only clears the state and leaves the menu alone.
int GSTATClose(intptr_t argument) {
  UGIRemoveProcess(GSTATClose, argument);
  // The menu may already have been closed by the pause menu's own closing.
  if (argument == 0 && screen.menu && UGIGetHomeMenu() == screen.menu) UGICloseHomeMenu();
  screen = Screen{};
  texts = Texts{};
  gstat.kind = kGStatNone;
  return 0;
}

// The close is queued before the pause menu. The two view settings are reset here and not in
// GSTATClose, so they last while walking from page to page.
void GSTATLeave() {
  UGIAddProcess(GSTATClose, 0);
  gstat.goaliemode = 0;
  gstat.teamshown = 1;
  UGIAddProcess(PAUSEOpen, 4);
}

// Gives nothing once another menu has become the home menu, even if screen still holds the old
// pointers.
GUIObject* GSTATObjects(int32_t* count) {
  const bool up = screen.menu && UGIGetHomeMenu() == screen.menu;
  if (count) *count = up ? screen.count : 0;
  return up ? screen.objects : nullptr;
}

bool GSTATIndicatorShown(int which) {
  const GUIDrawItem* it = indicator(which);
  return it && it->statemask != 0;
}

uint32_t GSTATIndicatorColour(int which) {
  const GUIDrawItem* it = indicator(which);
  return it ? it->colour : 0;
}

// Forgets the state without closing a menu or freeing objects, unlike GSTATClose.
void GSTATResetState() {
  screen = Screen{};
  texts = Texts{};
  gstat = GStatState{};
}

// ---- screens shared with the other files ------------------------------------------------

// The frame, title and navigation bar of a ring screen whose own contents
// are drawn by its file; here for the screens built on this frame.
namespace gstatframe {
// A missing shape becomes an empty item, so the page still comes up without it.
void shapeitem(GUIDrawItem* item, const char* tag, int32_t justify) {
  if (uint8_t* shape = PAUSECommonShape(tag)) UGPShape(item, 0, shape, 0, justify);
  else UGPInit(item, GP_EMPTY, 1, 0);
}
void logoitem(GUIDrawItem* item, int side) {
  if (uint8_t* logo = PAUSETeamShape(side, "LOGO")) UGPShape(item, 0, logo, 0, 0);
  else UGPInit(item, GP_EMPTY, 1, 0);
}
void stripeitem(GUIDrawItem* item, int side, int32_t height) {
  PAUSEMakeStripeItem(item, kHeaderW, height, PAUSETeamShape(side, side == 0 ? "STP1" : "STP2"));
}
GUIObject* begin(UGIProcess self, intptr_t argument, int32_t kind, int32_t count) {
  return beginscreen(self, argument, kind, count);
}
// The size follows gstat.kind, so begin must have run. The leading :: reaches the function of the
// same name above, which this one would otherwise hide.
int32_t teampanel(GUIObject* o, int side, bool withshots) {
  const GStatSize size = GSTATFrameSize(gstat.kind);
  return ::teampanel(o, side, size.w, size.h, withshots);
}
int32_t title(GUIObject* o, int32_t subtitle, bool label) { return titlepanel(o, subtitle, label); }
int32_t nav(int32_t first) {
  const GStatSize size = GSTATFrameSize(gstat.kind);
  return navbar(first, size.w, size.h);
}
void show(int32_t built, intptr_t argument) { showscreen(built, argument); }
// For pages that set their list after nav: the arrows are settled again with the new number of
// positions.
void setlist(int32_t index, int32_t positions) {
  screen.list = index;
  gstat.positions = positions;
  settleindicators();
}
// Changes the default focus of showscreen and must follow nav, which sets the index itself.
void setmiddle(int32_t index) { screen.middle = index; }
void setrefill(void (*refill)()) { screen.refill = refill; }
int32_t event(GUIObject* object, int32_t code) { return navevent(object, code); }
// 0 is left, 1 middle, any other value right; null while no page is up.
GUIObject* button(int which) {
  return screenobject(which == 0 ? screen.left : which == 1 ? screen.middle : screen.right);
}
}  // namespace gstatframe
