// The season calendar screen: a team ladder, a month ladder, the month grid
// with the opponents' logos tinted by home or away, the results of played
// games, and the team's season and month records.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "cmn/memory.h"
#include "frontend/calendar.h"
#include "frontend/frontend.h"
#include "frontend/logos.h"
#include "graphics/blends.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/smooth.h"
#include "graphics/windows.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/polyfill.h"
#include "league/leaguerecords.h"
#include "shell/dbdate.h"
#include "shell/dbfile.h"
#include "shell/gamefonts.h"
#include "shell/strings.h"

namespace {

constexpr int32_t kObjects = 40;
// The logo window is two pixels smaller than a calendar cell in each direction, so a logo painted
// at the cell's corner stays inside it.
constexpr int32_t kLogoWidth = 76;
constexpr int32_t kLogoHeight = 57;
constexpr int32_t kAllStarLogo = 48;
constexpr float kOpponentScale = 0.42f;
constexpr float kAllStarScale = 0.52f;
constexpr int32_t kLogoFade = 166;
constexpr uint32_t kHomeColour = 0x40014EFE;
constexpr uint32_t kAwayColour = 0x40C51111;
constexpr uint32_t kAllStarColour = 0x40EAA51A;
// The legend colours repeat the low 24 bits of the cell colours with a top byte of 80 instead of
// 40; change each pair together or the legend stops matching the grid.
constexpr uint32_t kLegendHome = 0x80014EFE;
constexpr uint32_t kLegendAway = 0x80C51111;
constexpr uint32_t kYellow = 0xFFFFFF50;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBar = 0x80000000;
// Where the grid's three groups stand: weekday labels, day numbers and
// result texts; cells are painted from the result group's corner.
constexpr int32_t kLabelX = 74, kLabelY = 100;
constexpr int32_t kNumberX = 45, kNumberY = 116;
constexpr int32_t kResultX = 47, kResultY = 118;
constexpr int32_t kHelpId = 'd';

// Indices into the allocated object block. kObjectCount must stay last, because build hands it to
// the front end as the number of objects.
enum Obj : int32_t { kTitle, kTeams, kMonths, kAccept, kHelp, kObjectCount };

// All state of the open screen in one block. The choice arrays hold pointers into names and
// monthNames of the same object, so a Screen must not be copied or moved once they are filled.
struct Screen {
  CALView view{};
  GUIObject* objects = nullptr;
  int32_t teams = 0;
  std::array<int32_t, 26> listSlot{};           // ladder entry -> league slot
  std::array<std::array<char, 24>, 26> names{};  // short names in ladder order
  std::array<const char*, 26> teamChoices{};
  std::array<std::array<char, 40>, kCalMonths> monthNames{};
  std::array<const char*, kCalMonths> monthChoices{};
  // Entry i belongs to games.game[i]; the all-star logo takes the entry just after the last game.
  std::array<WIND*, kCalLogoWindows> logo{};
  int32_t allStarWindow = -1;                   // logo window of the all-star game, -1 none
  // Parallel to view.result: only entries below view.results are current. Positions are relative
  // to the result group's corner, which is added when painting.
  std::array<int32_t, kCalLogoWindows> resultX{}, resultY{}, resultW{};
};

Screen* g_cal = nullptr;

const db::LeagueHeader* header() { return g_dbCaches.header; }

std::span<const db::SchedGame> schedule() {
  if (header() == nullptr) return {};
  return LHSeasonSchedule(*header());
}

// Turns a league slot into the team number that logos, names and statistics are looked up by. A
// missing league or bad slot gives 0, which callers cannot tell from a slot that really holds team
// 0.
int32_t slotteam(int32_t slot) {
  const db::LeagueHeader* h = header();
  if (h == nullptr || slot < 0 || slot >= 26) return 0;
  return h->slotTeam[slot];
}

uint16_t monthfirstday(int32_t month) {
  const CALMonth& m = CALMonthTable[static_cast<size_t>(month)];
  return DB_makeDate(m.year, m.month, 1);
}

// The cell of a day number in the shown month, -1 outside it.
int32_t cellofday(uint16_t day) {
  const int32_t d = day - monthfirstday(g_cal->view.month) + 1;
  // This only protects the array index. Day 29 counted from 1 February passes the test and still
  // gives -1, because the grid holds -1 past the month's length.
  if (d < 1 || d > 31) return -1;
  return g_cal->view.grid.cell[static_cast<size_t>(d)];
}

int32_t cellx(int32_t cell) { return CALCellColumn(cell) * kCalCellWidth; }
int32_t celly(int32_t cell) { return CALCellRow(cell) * kCalCellHeight; }

void freelogos() {
  for (WIND*& w : g_cal->logo) {
    if (w != nullptr) freewindow(w);
    // Clearing the pointer makes drawlogo create a fresh window next time and keeps a second call
    // from freeing the same one twice.
    w = nullptr;
  }
}

// A logo window: cleared, with the logo scaled and centred horizontally,
// 4 pixels below the vertical centre.
void drawlogo(int32_t window, int32_t team, float scale) {
  WIND*& w = g_cal->logo[static_cast<size_t>(window)];
  if (w == nullptr) w = createwindowsimple(kLogoWidth, kLogoHeight, 0, 0);
  if (w == nullptr) return;
  WindowState saved;
  // Drawing goes to the current window, so the caller's window state is saved here and must be
  // restored on the way out, whether or not a logo was found.
  savewindowstate(&saved);
  setwindow(w);
  clearwindow(w->depth == 8 ? 255 : 0);
  if (const uint8_t* shape = LOGOGet(team)) {
    // Sizes are truncated: a shape 120 wide at scale 0.42 becomes 50, and is placed at (76 - 50) /
    // 2 = 13. A shape that shrinks to nothing is skipped below.
    const auto lw = static_cast<int32_t>(scale * static_cast<float>(shapewidth(shape)));
    const auto lh = static_cast<int32_t>(scale * static_cast<float>(shapeheight(shape)));
    if (lw > 0 && lh > 0) putshapesmooth(shape, (kLogoWidth - lw) / 2, (kLogoHeight - lh) / 2 + 4, lw, lh);
  }
  restorewindowstate(&saved);
}

int32_t measure(int32_t font, const std::string& text) {
  int32_t w = 0, h = 0;
  // Text that cannot be measured counts as width 0, so it is still placed, only without centring.
  if (FONTStringWidthIn(font, &w, &h, text.c_str()) != 0) return 0;
  return w;
}

// Fills result entry n but leaves view.results alone; the caller advances the count afterwards.
void setresult(int32_t n, const std::string& text, int32_t cell, int32_t x) {
  CALView& v = g_cal->view;
  v.result[static_cast<size_t>(n)] = text;
  v.resultCell[static_cast<size_t>(n)] = cell;
  g_cal->resultW[static_cast<size_t>(n)] = measure(4, text);
  g_cal->resultX[static_cast<size_t>(n)] = x;
  g_cal->resultY[static_cast<size_t>(n)] = celly(cell) + 40;
}

void recordlines() {
  CALView& v = g_cal->view;
  const int32_t team = slotteam(v.slot);
  db::TeamStats stats{};
  const bool have = DB_readRecord(db::kChunkTeamStats, static_cast<uint32_t>(team), &stats) != nullptr;
  // A failed read may not leave usable data, so the record is zeroed and both lines show 0 - 0 -
  // 0.
  if (!have) stats = db::TeamStats{};
  const char* shortname = g_dbCaches.rawTeams != nullptr ? g_dbCaches.rawTeams[team].textName : "";
  char line[160];
  std::snprintf(line, sizeof line, "%.20s %s:  %s  %d - %d - %d", shortname, STRGet(0, 1015), STRGet(0, 179),
                stats.season.wins, stats.season.losses, stats.season.ties);
  v.seasonLine = line;
  const CALRecord r = CALMonthRecord(stats, v.month);
  std::snprintf(line, sizeof line, "%s %d - %d - %d", STRGet(0, CALMonthTable[static_cast<size_t>(v.month)].nameText),
                r.wins, r.losses, r.ties);
  v.monthLine = line;
}

// The month's games of the chosen slot: logos, results and record lines.
void showmonth() {
  // Needs view.slot, view.month and view.grid to be set already, since cellofday combines the
  // month with its grid. Call layoutmonth first whenever the month changes.
  CALView& v = g_cal->view;
  v.games = CALCollectGames(schedule(), v.slot, v.month);
  v.results = 0;
  g_cal->allStarWindow = -1;
  // The old logos go before the new ones are drawn, as the new selection may have fewer games and
  // would leave windows behind.
  freelogos();
  for (int32_t i = 0; i < v.games.count; ++i) {
    const db::SchedGame& g = v.games.game[static_cast<size_t>(i)];
    drawlogo(i, slotteam(g.home == v.slot ? g.away : g.home), kOpponentScale);
  }
  const bool january = v.month == kCalJanuary;
  if (january && v.games.count < kCalLogoWindows) {
    // CALCollectGames stops at 23 games in January, so a window is left over: with 12 games they
    // use 0 to 11 and the all-star logo gets 12.
    g_cal->allStarWindow = v.games.count;
    drawlogo(g_cal->allStarWindow, kAllStarLogo, kAllStarScale);
  }
  for (int32_t i = 0; i < v.games.count; ++i) {
    const db::SchedGame& g = v.games.game[static_cast<size_t>(i)];
    const int32_t cell = cellofday(g.day);
    // Unplayed games take no result entry, so result n is generally not game n; that is why
    // setresult records the cell separately.
    if (!db::schedPlayed(g) || cell < 0) continue;
    const std::string text = CALResultText(g, STRGet(0, CALResultWord(g, v.slot)));
    setresult(v.results, text, cell, cellx(cell) + 33 - measure(4, text) / 2);
    ++v.results;
  }
  const db::LeagueHeader* h = header();
  if (january && h != nullptr && CALAllStarPlayed(*h) && v.results < kCalLogoWindows) {
    const char* east = STRGet(0, 820);
    const char* west = STRGet(0, 821);
    char text[32];
    // An empty name gives a blank, because a zero character printed by %c would end the text
    // early.
    std::snprintf(text, sizeof text, "%c:%d %c:%d", east[0] != 0 ? east[0] : ' ', h->allStarHomeGoals,
                  west[0] != 0 ? west[0] : ' ', h->allStarAwayGoals);
    // January starts in column 4 without rotation, so day 18 is cell 4 + 17 = 21: row 3, column 0.
    const int32_t cell = v.grid.cell[kCalAllStarDay];
    setresult(v.results, text, cell, cellx(cell) + (kCalCellWidth - measure(4, text)) / 2 - 10);
    ++v.results;
  }
  recordlines();
}

// Month and grid are replaced together; changing one alone would make cellofday look up days in
// the wrong layout.
void layoutmonth(int32_t month) {
  g_cal->view.month = month;
  g_cal->view.grid = CALLayoutDays(month);
}

void drawtext(int32_t font, uint32_t colour, int32_t flags, int32_t x, int32_t y, const char* text) {
  FONTSelect(font);
  FONTSetColours(colour, 0);
  FONTDrawString(flags, x, y, text);
}

void paintcell(int32_t cell, uint32_t colour, const WIND* logo) {
  const int32_t x = kResultX + cellx(cell), y = kResultY + celly(cell);
  // The tint goes down first and the faded logo over it. Without a logo window the cell still gets
  // its home or away colour.
  POLYFillAlpha(x, y, kCalCellWidth, kCalCellHeight, colour);
  if (logo != nullptr && logo->pixelbase != nullptr) putshapefade(logo->pixelbase, x, y, kLogoFade);
}

void paintbar(int32_t n) {
  const auto i = static_cast<size_t>(n);
  const int32_t cell = g_cal->view.resultCell[i];
  // The bar starts 6 pixels left of the text and one above it, and is 22 wider. A 40-pixel text in
  // column 0 starts at 33 - 20 = 13, so its bar runs from 7 to 69 within the 78-pixel cell.
  POLYFillAlpha(kResultX + g_cal->resultX[i] - 6, kResultY + celly(cell) + 39, g_cal->resultW[i] + 22, 18, kBar);
}

bool buildteams() {
  const db::LeagueHeader* h = header();
  // The cap of 26 matches the fixed arrays in Screen; a larger team count would write past them.
  const int32_t count = h != nullptr ? std::min<int32_t>(h->teams, 26) : 0;
  if (count <= 0) return false;
  std::array<int32_t, 26> order{};
  for (int32_t i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  auto name = [&](int32_t slot) -> const char* {
    return g_dbCaches.rawTeams != nullptr ? g_dbCaches.rawTeams[slotteam(slot)].textName : "";
  };
  // Sorted by name without regard to case; teams with equal names keep their slot order because
  // the sort is stable.
  std::stable_sort(order.begin(), order.begin() + count, [&](int32_t a, int32_t b) {
    return strncasecmp(name(a), name(b), sizeof(db::RawTeam::textName)) < 0;
  });
  g_cal->teams = count;
  for (int32_t i = 0; i < count; ++i) {
    const auto e = static_cast<size_t>(i);
    // Ladder entries are in name order, not slot order: if slot 7 sorts first, listSlot[0] is 7.
    // Handlers must go through this table to get a slot.
    g_cal->listSlot[e] = order[e];
    std::snprintf(g_cal->names[e].data(), g_cal->names[e].size(), "%.19s", name(order[e]));
    g_cal->teamChoices[e] = g_cal->names[e].data();
  }
  return true;
}

int32_t entryofslot(int32_t slot) {
  for (int32_t i = 0; i < g_cal->teams; ++i)
    if (g_cal->listSlot[static_cast<size_t>(i)] == slot) return i;
  // A slot missing from the ladder selects the first entry, so the caller always has an index to
  // set.
  return 0;
}

void freescreen() {
  if (g_cal == nullptr) return;
  freelogos();
  // The screen was built by placement new in an allocblock block, so its destructor must be run by
  // hand to release the strings before the raw block is freed. The logo windows have no destructor
  // of their own here and are freed first.
  g_cal->~Screen();
  freeblock(g_cal);
  g_cal = nullptr;
}

// Sets up the whole screen for FEScreenEnter. Each failure path ends in freescreen, so g_cal is
// null again whenever this returns false.
bool build(FEScreenBuild* out) {
  void* block = allocblock("cal state", static_cast<int32_t>(sizeof(Screen)), memdefaultflags);
  if (block == nullptr) return false;
  g_cal = new (block) Screen{};
  BackdropSetKind(5);
  if (!buildteams()) {
    freescreen();
    return false;
  }
  // Not null here: buildteams has already failed if there is no league header.
  const db::LeagueHeader* h = header();
  const int32_t user = h->userSlot < h->teams ? h->userSlot : 0;
  g_cal->view.slot = user;
  for (int32_t m = 0; m < kCalMonths; ++m) {
    const auto e = static_cast<size_t>(m);
    const CALMonth& month = CALMonthTable[e];
    std::snprintf(g_cal->monthNames[e].data(), g_cal->monthNames[e].size(), "%.30s %d", STRGet(0, month.nameText),
                  month.year);
    g_cal->monthChoices[e] = g_cal->monthNames[e].data();
  }
  // The screen opens on the month of the user's next unplayed game. This must come before the
  // month ladder is made, which takes its current entry from view.month.
  layoutmonth(CALFirstOpenMonth(schedule(), user));

  g_cal->objects = GUIAllocObjects("cal menu", kObjects);
  if (g_cal->objects == nullptr) {
    freescreen();
    return false;
  }
  GUIObject* o = g_cal->objects;
  // Failures are collected with |= so that one check after the last control covers them all.
  int32_t failed = TitleCreate(&o[kTitle], STRGet(0, 189), STRGet(0, 63), 16, 12);
  failed |= LadderCreate(&o[kTeams], g_cal->teamChoices.data(), STRGet(0, 96), g_cal->teams, 20, 72, 0, 12, 2, 1,
                         CALTeamChanged);
  LadderSetCurrent(&o[kTeams], entryofslot(user));
  failed |= LadderCreate(&o[kMonths], g_cal->monthChoices.data(), STRGet(0, 253), kCalMonths, 220, 72, 0, 9, 2, 1,
                         CALMonthChanged);
  LadderSetCurrent(&o[kMonths], g_cal->view.month);
  failed |= IconButtonCK(&o[kAccept], CALDone);
  failed |= HelpButtonCreateId(&o[kHelp], nullptr, kHelpId);
  if (failed != 0) {
    // The objects are not released by freescreen, so this path has to free them itself.
    GUIFreeObjects(o, kObjects);
    freescreen();
    return false;
  }
  // Run only once all controls exist, so a failed build never creates logo windows.
  showmonth();
  BackdropClearLogos();
  out->objects = o;
  out->count = kObjectCount;
  out->focus = &o[kAccept];
  out->paint = CALDraw;
  return true;
}

}  // namespace

int32_t CALOpen(int32_t arg) { return FEScreenEnter(CALOpen, arg, nullptr, build, CALClose, nullptr); }

int32_t CALClose(int32_t arg) {
  // The state is freed only after FEScreenLeave returns, so g_cal stays valid while the front end
  // takes the screen down.
  FEScreenLeave(CALClose, arg, nullptr);
  freescreen();
  BackdropSetKind(1);
  return 0;
}

int32_t CALDone(GUIObject*, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  // Closing is queued instead of done here, so the button and the screen state outlive this
  // handler. The close task is added before the return screen.
  AddProcessCallback(CALClose, 0);
  if (FEReturnScreen != nullptr) AddProcessCallback(FEReturnScreen, 0);
  return 0;
}

int32_t CALMonthChanged(GUIObject* ladder, int32_t event) {
  if (g_cal == nullptr || (event != GUI_EV_PRESS && event != GUI_EV_CHOSEN)) return 0;
  const int32_t month = LadderCurrent(ladder);
  // Choosing the month already shown does nothing, which spares rebuilding every logo.
  if (month < 0 || month >= kCalMonths || month == g_cal->view.month) return 0;
  layoutmonth(month);
  showmonth();
  GUIPostEvent(GUI_EVK_REDRAW, 0, 60, 640, 400);
  return 0;
}

// The arrows report a change on their release (13); a team picked from the
// pop-up list reports it when the list closes (17).
int32_t CALTeamChanged(GUIObject* ladder, int32_t event) {
  if (g_cal == nullptr || (event != GUI_EV_RELEASE && event != GUI_EV_CHOSEN)) return 0;
  const int32_t entry = LadderCurrent(ladder);
  if (entry < 0 || entry >= g_cal->teams) return 0;
  // The shown month is kept when the team changes, so the grid stays valid and layoutmonth is not
  // needed.
  g_cal->view.slot = g_cal->listSlot[static_cast<size_t>(entry)];
  showmonth();
  GUIPostEvent(GUI_EVK_REDRAW, 0, 60, 640, 400);
  return 0;
}

// Paints from state that showmonth prepared, without rereading the schedule. The order matters:
// cell tints and logos, then the result bars, then the texts, as each layer covers the one before.
void CALDraw() {
  if (g_cal == nullptr) return;
  const CALView& v = g_cal->view;
  for (int32_t i = 0; i < v.games.count; ++i) {
    const db::SchedGame& g = v.games.game[static_cast<size_t>(i)];
    const int32_t cell = cellofday(g.day);
    if (cell < 0) continue;
    // Works because showmonth drew logo i for game i; reordering either list would put logos on
    // the wrong days.
    paintcell(cell, g.home == v.slot ? kHomeColour : kAwayColour, g_cal->logo[static_cast<size_t>(i)]);
  }
  const db::LeagueHeader* h = header();
  if (v.month == kCalJanuary && h != nullptr && CALShowAllStar(*h) && g_cal->allStarWindow >= 0)
    paintcell(v.grid.cell[kCalAllStarDay], kAllStarColour, g_cal->logo[static_cast<size_t>(g_cal->allStarWindow)]);
  for (int32_t n = 0; n < v.results; ++n) paintbar(n);

  // The grid's texts: weekday labels, day numbers, results.
  for (int32_t k = 0; k < kCalColumns; ++k)
    drawtext(0, kWhite, 0, kLabelX + ((k + v.grid.shift) % kCalColumns) * kCalCellWidth, kLabelY,
             STRGet(0, 771 + k));
  for (int32_t d = 1; d <= 31; ++d) {
    const int32_t cell = v.grid.cell[static_cast<size_t>(d)];
    // Skips the days a shorter month lacks, such as 29 to 31 in February.
    if (cell < 0) continue;
    char number[4];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(d));
    drawtext(0, kWhite, 0, kNumberX + cellx(cell) + 6, kNumberY + celly(cell) + 4, number);
  }
  for (int32_t n = 0; n < v.results; ++n)
    drawtext(4, kYellow, 0, kResultX + g_cal->resultX[static_cast<size_t>(n)],
             kResultY + g_cal->resultY[static_cast<size_t>(n)], v.result[static_cast<size_t>(n)].c_str());

  // The record lines use the small font: in the large one a long team name
  // runs off the screen's edges.
  drawtext(0, kWhite, FONT_RIGHT, 478, 418, v.seasonLine.c_str());
  // Starts at 493, leaving a 15-pixel gap after the season line, which is right-aligned at 478.
  drawtext(0, kWhite, 0, 493, 418, v.monthLine.c_str());
  POLYFillAlpha(270, 446, 80, 26, kLegendHome);
  POLYFillAlpha(360, 446, 80, 26, kLegendAway);
  // Each label is centred on its legend box: 270 + 80 / 2 = 310, and 360 + 40 = 400 for the next.
  drawtext(0, kWhite, FONT_CENTRE, 310, 450, STRGet(0, 1050));
  drawtext(0, kWhite, FONT_CENTRE, 400, 450, STRGet(0, 1047));
}

// The pointer refers to the live state, so it changes with the ladders and must not be kept once
// the screen closes.
const CALView* CALCurrent() { return g_cal != nullptr ? &g_cal->view : nullptr; }
