// The team statistics screen's enter and exit tasks and its callbacks.
#include <new>

#include "cmn/memory.h"
#include "frontend/frontend.h"
#include "frontend/plystat.h"
#include "frontend/statexport.h"
#include "frontend/teamstat.h"
#include "frontend/weeksummary.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/statictext.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gamefonts.h"
#include "shell/strings.h"

namespace {

// The help text of the team statistics screen.
constexpr int32_t kHelpId = 'i';

// Both screens are laid out from this one file, so moving an item in it can affect the statistics
// and the standings alike.
constexpr const char* kLayout = "teamstat.lay";
// Room for 20 objects is allocated, while the 13 counted by kObjectCount are created and reported
// to the front end.
constexpr int32_t kObjects = 20;
constexpr int32_t kRebuildRect[4] = {0, 70, 640, 400};

// These values index the object array, and build must create an object for every one of them
// because it reports kObjectCount as the number in use.
enum Obj : int32_t {
  kTitle,
  kLeagueName,
  kFilter,
  kConference,
  kDivision,
  kGroup,
  kSeason,
  kTable,
  kLabel,
  kScreens,
  kExport,
  kHelp,
  kCheck,
  kObjectCount
};

// The standings screen's objects.
enum StandingsObj : int32_t { kSTitle, kSLeagueName, kSFilter, kSConference, kSDivision, kSGroup, kSTable, kSCheck };

// Holds everything one open screen needs, for either of the two screens. The label arrays are
// members rather than locals so that they last as long as the spinners and the ladder that were
// given them.
struct Screen {
  TMState state;
  GUIObject* objects = nullptr;
  // The owning pointer to the chunk; state.data.stats is a second, read-only view of the same
  // memory and dies with it.
  uint8_t* stats = nullptr;
  const char* filters[3] = {};
  const char* conferences[2] = {};
  const char* divisions[4] = {};
  const char* groups[2] = {};
  const char* seasons[2] = {};
  const char* screens[3] = {};
  bool standings = false;  // the standings screen is up
};

// Shared by both screens, so one of them can be up at a time. It is null when neither is, which is
// why the callbacks that use it test it first.
Screen* g_screen = nullptr;

void setvisible(GUIObject* o, bool visible) {
  if (visible) {
    o->flags |= GUI_VISIBLE;
  } else {
    o->flags &= static_cast<uint8_t>(~GUI_VISIBLE);
  }
}

// The rows must be selected before the table is rebuilt from them. The event goes straight to
// STTableEvent, so it also works on the standings, where no table callback is installed.
void rebuild() {
  TMSelectRows(&g_screen->state);
  // The standings keep their marks: a filter only changes the rows listed.
  STRebuildTable(&g_screen->state.st, kLayout, kRebuildRect);
  STTableEvent(&g_screen->state.st, ST_EV_REBUILT);
}

int32_t tablecallback(GUIObject*, int32_t code) {
  if (g_screen != nullptr) STTableEvent(&g_screen->state.st, code);
  return 0;
}

// The filter's three choice spinners on the screen that is up (the team
// statistics and the standings number their objects apart).
struct ChoiceSpinners {
  GUIObject* conference;
  GUIObject* division;
  GUIObject* group;
};
ChoiceSpinners choicespinners() {
  GUIObject* o = g_screen->objects;
  if (g_screen->standings) return {&o[kSConference], &o[kSDivision], &o[kSGroup]};
  return {&o[kConference], &o[kDivision], &o[kGroup]};
}

// Shows the one spinner that belongs to the chosen filter and hides the others, which share its
// place on the screen. Modes above 4 use the group spinner where lower modes use the conference
// spinner.
int32_t filterchosen(GUIObject* spinner, int32_t code) {
  if (g_screen == nullptr || code != GUI_EV_PRESS) return 0;
  TMState& s = g_screen->state;
  s.filter = SpinnerCurrent(spinner);
  const ChoiceSpinners c = choicespinners();
  const bool groups = s.data.mode > 4;
  setvisible(c.conference, s.filter == 1 && !groups);
  setvisible(c.group, s.filter == 1 && groups);
  setvisible(c.division, s.filter == 2);
  rebuild();
  // Changing the filter can hide a spinner, so the area is redrawn here. choicechosen leaves
  // visibility alone and posts no redraw.
  GUIPostEvent(GUI_EVK_REDRAW, 0, 60, 640, 420);
  return 0;
}

// One callback serves several spinners and tells them apart by address. The new choice is stored
// before rebuild, which selects the rows from it.
int32_t choicechosen(GUIObject* spinner, int32_t code) {
  if (g_screen == nullptr || code != GUI_EV_PRESS) return 0;
  TMState& s = g_screen->state;
  const ChoiceSpinners c = choicespinners();
  if (spinner == c.conference) s.conference = SpinnerCurrent(spinner);
  if (spinner == c.division) s.division = SpinnerCurrent(spinner);
  if (spinner == c.group) s.group = SpinnerCurrent(spinner);
  // The standings flag is tested because index 6 is the season spinner on one screen and the table
  // on the other. The spinner's order is the reverse of the field's values: entry 0 stores 1 for
  // the season, entry 1 stores 0 for the playoffs.
  if (!g_screen->standings && spinner == &g_screen->objects[kSeason])
    s.season = SpinnerCurrent(spinner) == 0 ? 1 : 0;
  rebuild();
  return 0;
}

// The close and the next screen are queued rather than called, since TMClose destroys the screen
// whose ladder is still inside this callback. The close is queued first.
int32_t screenchosen(GUIObject* ladder, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  const int32_t choice = LadderCurrent(ladder);
  AddProcessCallback(TMClose, 0);
  // Ladder entries 0 to 2 map to table entries 1 to 3, and a choice outside that range falls back
  // to entry 1.
  AddProcessCallback(StatsScreenTable[choice >= 0 && choice < 3 ? choice + 1 : 1], 0);
  return 0;
}

// Leaves in the same queued way as screenchosen. With no return screen set, the close is still
// queued and nothing follows it.
int32_t checkpressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  AddProcessCallback(TMClose, 0);
  if (FEReturnScreen != nullptr) AddProcessCallback(FEReturnScreen, 0);
  return 0;
}

int32_t exportpressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || g_screen == nullptr) return 0;
  StatTableExport(&g_screen->objects[kTable], STAT_EXPORT_TEAMS);
  return 0;
}

// Serves both the normal exit and a build that failed halfway, and does nothing when called again.
// The chunk is released while the pointer to it still exists; the destructor is called by hand
// because the object was placed in a block from allocblock.
void freescreen() {
  if (g_screen == nullptr) return;
  if (g_screen->stats != nullptr) DB_freeBlock(reinterpret_cast<void**>(&g_screen->stats));
  g_screen->~Screen();
  freeblock(g_screen);
  g_screen = nullptr;
}

// Returns false with g_screen null if either allocation fails. A missing statistics chunk is no
// failure: the screen opens with a record count of 0.
bool build(FEScreenBuild* out) {
  void* block = allocblock("TM screen1", static_cast<int32_t>(sizeof(Screen)), memdefaultflags);
  if (block == nullptr) return false;
  // Placement new runs the default member initialisers, which give the filter, season and pointers
  // their starting values; the raw block alone would not have them.
  g_screen = new (block) Screen{};
  Screen* sc = g_screen;
  TMState& s = sc->state;
  s.data.mode = gSettings.current_mode;
  uint32_t size = 0, count = 0;
  sc->stats = static_cast<uint8_t*>(DB_readChunk(db::kChunkTeamStats, &size, &count));
  s.data.stats = sc->stats;
  // The division drops a partial record at the end: 1200 bytes give 2 records, and the last 84
  // bytes are not counted.
  s.data.statcount = sc->stats != nullptr ? static_cast<int32_t>(size / TM_RECORDSIZE) : 0;
  // The row and mark arrays in TMState have TM_TEAMS entries, so extra records in a longer chunk
  // are ignored.
  if (s.data.statcount > TM_TEAMS) s.data.statcount = TM_TEAMS;
  s.data.rawteams = g_dbCaches.rawTeams;
  s.data.header = g_dbCaches.header;
  BackdropClearLogos();
  const int32_t mode = s.data.mode;
  const bool playoffs = s.data.header != nullptr && (s.data.header->flags & db::kLeagueFlagPlayoffs) != 0;

  sc->conferences[0] = STRGet(0, 820);
  sc->conferences[1] = STRGet(0, 821);
  // The position in this list is what choicechosen stores as the division number, so the order
  // matters even though the last two string ids are not ascending.
  const int32_t divisions[4] = {767, 768, 770, 769};
  for (int32_t i = 0; i < 4; ++i) sc->divisions[i] = STRGet(0, divisions[i]);
  // The alternative group names need both the mode and the league type in the header to be 5.
  const bool medals = mode == 5 && s.data.header != nullptr && (s.data.header->flags & db::kLeagueTypeMask) == 5;
  sc->groups[0] = STRGet(0, medals ? 480 : 164);
  sc->groups[1] = STRGet(0, medals ? 481 : 165);
  sc->seasons[0] = STRGet(0, mode == 6 ? 1039 : 799);
  sc->seasons[1] = STRGet(0, mode == 6 ? 1040 : 800);
  sc->screens[0] = STRGet(0, 666);
  sc->screens[1] = STRGet(0, 173);
  sc->screens[2] = STRGet(0, 114);
  sc->filters[0] = STRGet(0, 189);
  sc->filters[1] = STRGet(0, mode <= 4 ? 765 : 822);
  sc->filters[2] = STRGet(0, 766);

  sc->objects = GUIAllocObjects("TM screen2", kObjects);
  if (sc->objects == nullptr) {
    freescreen();
    return false;
  }
  GUIObject* o = sc->objects;
  TitleCreate(&o[kTitle], STRGet(0, FEModeTitleText(mode)), STRGet(0, 1003), 16, 12);
  if (mode >= 3) {
    int32_t number = 0;
    const char* name = DB_currentLeagueName(&number);
    TextCreateMiddle(&o[kLeagueName], name != nullptr ? name : "", 320, LAYItemY(5), 0, 0);
  } else {
    // Below mode 3 there is no league name, but the slot is still filled because the reported
    // object count includes it.
    ObjectsCreate(&o[kLeagueName], 0, 0, 0);
  }
  // Modes above 4 get the first two filters, so the division filter cannot be chosen there.
  SpinnerCreate(&o[kFilter], sc->filters, mode <= 4 ? 3 : 2, LAYItemX(8), LAYItemY(8), 1, filterchosen);
  SpinnerCreate(&o[kConference], sc->conferences, 2, LAYItemX(9), LAYItemY(9), 1, choicechosen);
  SpinnerCreate(&o[kDivision], sc->divisions, 4, LAYItemX(9), LAYItemY(9), 1, choicechosen);
  SpinnerCreate(&o[kGroup], sc->groups, 2, LAYItemX(9), LAYItemY(9), 1, choicechosen);
  // The three spinners lie on top of each other at layout item 9. They start hidden because the
  // filter starts at 0, which needs none of them.
  for (int32_t i : {kConference, kDivision, kGroup}) setvisible(&o[i], false);
  SpinnerCreate(&o[kSeason], sc->seasons, 2, LAYItemX(7) - (mode == 6 ? 12 : 0), LAYItemY(7), 1, choicechosen);
  // During the playoffs of a league mode the screen opens on the playoff figures. Field and
  // spinner are set together, and before TMSelectRows, so that the first table already matches the
  // spinner.
  if (mode >= 3 && playoffs) {
    s.season = 0;
    SpinnerSetIndex(&o[kSeason], 1);
  }
  // The season spinner stays visible but cannot be selected in mode 4, nor in the other modes from
  // 3 up until the playoffs begin. Below mode 3 it stays selectable.
  if (mode == 4 || (mode >= 3 && !playoffs)) o[kSeason].flags &= static_cast<uint8_t>(~GUI_SELECTABLE);

  // Rows, column tables and widget pointers must all be in place before STBuildTable, which works
  // from st.
  TMSelectRows(&s);
  TMSelectTables(&s);
  s.st.table = &o[kTable];
  s.st.label = &o[kLabel];
  s.st.tableitem = 4;
  s.st.labelwidth = 160;
  s.st.callback = tablecallback;
  STBuildTable(&s.st);
  STCreateSummaryLabel(&s.st, 6);
  LadderCreate(&o[kScreens], sc->screens, STRGet(0, 12), 3, LAYItemX(12), LAYItemY(12), 4, 3, 0, 0, screenchosen);
  WideButtonCreate(&o[kExport], STRGet(0, 950), LAYItemX(14), LAYItemY(14), 0, exportpressed);
  HelpButtonCreateId(&o[kHelp], nullptr, kHelpId);
  IconButtonCK(&o[kCheck], checkpressed);
  out->objects = o;
  out->count = kObjectCount;
  out->focus = &o[kFilter];
  return true;
}

// ---- the standings screen ------------------------------------------------------

constexpr int32_t kStandingsObjects = 8;

// The legend under the table, drawn after every background redraw.
void paintlegend() {
  // Without this test the legend's texts would be drawn with no state to take the mode from, or
  // over the statistics screen.
  if (g_screen == nullptr || !g_screen->standings) return;
  FONTSelect(0);
  FONTSetColours(0xFFFFFFFFu, 0xFF000000u);
  // Mode 6 has two legend entries and the other modes three, so each case has its own spacing.
  if (g_screen->state.data.mode == 6) {
    FONTDrawString(FONT_CENTRE, 200, 380, STRGet(0, 1017));
    FONTDrawString(FONT_CENTRE, 400, 380, STRGet(0, 1018));
  } else {
    FONTDrawString(FONT_CENTRE, 120, 380, STRGet(0, 972));
    FONTDrawString(FONT_CENTRE, 320, 380, STRGet(0, 973));
    FONTDrawString(FONT_CENTRE, 520, 380, STRGet(0, 974));
  }
}

int32_t standingscheckpressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  AddProcessCallback(TMClose, 0);
  // The hook comes first and the front end's return screen is the fallback; if both are null, the
  // screen just closes.
  const FETask next = TMStandingsReturn != nullptr ? TMStandingsReturn : FEReturnScreen;
  if (next != nullptr) AddProcessCallback(next, 0);
  return 0;
}

// The title of the standings by league type (no title below type 3).
int32_t standingstitle(const db::LeagueHeader* h) {
  // A missing header gives type 0, which takes the default title 160, as does every type other
  // than 3, 4 and 6.
  const int32_t type = h != nullptr ? static_cast<int32_t>(h->flags & db::kLeagueTypeMask) : 0;
  switch (type) {
    case 3:
      return 158;
    case 4:
      return 159;
    case 6:
      return 161;
    default:
      return 160;
  }
}

// Follows build step by step, but adds the standings order and marks and leaves out the season
// spinner, ladder, export and help. Both use the same Screen, so freescreen and TMClose work for
// either.
bool buildstandings(FEScreenBuild* out) {
  void* block = allocblock("TM screen1", static_cast<int32_t>(sizeof(Screen)), memdefaultflags);
  if (block == nullptr) return false;
  g_screen = new (block) Screen{};
  Screen* sc = g_screen;
  // choicespinners, choicechosen and paintlegend rely on this flag to know which object numbering
  // is in use.
  sc->standings = true;
  TMState& s = sc->state;
  s.data.mode = gSettings.current_mode;
  uint32_t size = 0, count = 0;
  sc->stats = static_cast<uint8_t*>(DB_readChunk(db::kChunkTeamStats, &size, &count));
  s.data.stats = sc->stats;
  s.data.statcount = sc->stats != nullptr ? static_cast<int32_t>(size / TM_RECORDSIZE) : 0;
  if (s.data.statcount > TM_TEAMS) s.data.statcount = TM_TEAMS;
  s.data.rawteams = g_dbCaches.rawTeams;
  s.data.header = g_dbCaches.header;
  BackdropClearLogos();
  const int32_t mode = s.data.mode;
  s.season = 1;
  // Needs the records and the header set above. It runs once per opening, and the marks in the row
  // labels come from it.
  TMBuildStandings(&s);

  sc->conferences[0] = STRGet(0, 820);
  sc->conferences[1] = STRGet(0, 821);
  const int32_t divisions[4] = {767, 768, 770, 769};
  for (int32_t i = 0; i < 4; ++i) sc->divisions[i] = STRGet(0, divisions[i]);
  const bool medals = mode == 5 && s.data.header != nullptr && (s.data.header->flags & db::kLeagueTypeMask) == 5;
  sc->groups[0] = STRGet(0, medals ? 480 : 164);
  sc->groups[1] = STRGet(0, medals ? 481 : 165);
  sc->filters[0] = STRGet(0, 189);
  sc->filters[1] = STRGet(0, mode > 3 ? 822 : 765);
  sc->filters[2] = STRGet(0, 766);

  sc->objects = GUIAllocObjects("TM screen2", kStandingsObjects);
  if (sc->objects == nullptr) {
    freescreen();
    return false;
  }
  GUIObject* o = sc->objects;
  TitleCreate(&o[kSTitle], STRGet(0, standingstitle(s.data.header)), STRGet(0, 890), 16, 12);
  int32_t number = 0;
  const char* name = DB_currentLeagueName(&number);
  TextCreateMiddle(&o[kSLeagueName], name != nullptr ? name : "", 320, LAYItemY(5), 0, 0);
  SpinnerCreate(&o[kSFilter], sc->filters, mode > 3 ? 2 : 3, LAYItemX(8), LAYItemY(8), 1, filterchosen);
  SpinnerCreate(&o[kSConference], sc->conferences, 2, LAYItemX(9), LAYItemY(9), 1, choicechosen);
  SpinnerCreate(&o[kSDivision], sc->divisions, 4, LAYItemX(9), LAYItemY(9), 1, choicechosen);
  SpinnerCreate(&o[kSGroup], sc->groups, 2, LAYItemX(9), LAYItemY(9), 1, choicechosen);
  for (int32_t i : {kSConference, kSDivision, kSGroup}) setvisible(&o[i], false);

  TMSelectRows(&s);
  TMSelectStandingsTables(&s);
  s.st.table = &o[kSTable];
  s.st.label = nullptr;
  s.st.tableitem = 4;
  s.st.labelwidth = 120;
  // The standings tables have no column compare functions, only a label compare, so no callback is
  // installed and the sort stays on column 0.
  s.st.callback = nullptr;
  s.st.standings = 1;
  s.st.sortcolumn = 0;
  STBuildTable(&s.st);
  IconButtonCK(&o[kSCheck], standingscheckpressed);
  out->paint = paintlegend;
  out->objects = o;
  out->count = kStandingsObjects;
  out->focus = &o[kSFilter];
  return true;
}

}  // namespace

// TMOpen and TMStandingsOpen each pass themselves and their own build function, but share TMClose
// as the exit task.
int32_t TMOpen(int32_t arg) { return FEScreenEnter(TMOpen, arg, kLayout, build, TMClose, nullptr); }

FETask TMStandingsReturn = WKOpen;

int32_t TMStandingsOpen(int32_t arg) {
  return FEScreenEnter(TMStandingsOpen, arg, kLayout, buildstandings, TMClose, nullptr);
}

int32_t TMClose(int32_t arg) {
  FEScreenLeave(TMClose, arg, nullptr);
  // The state is freed after FEScreenLeave, so it still exists while the screen is being left.
  freescreen();
  ScreenCleanup();
  return 0;
}

// The pointer is valid until TMClose frees the screen, so it should be fetched again rather than
// kept.
TMState* TMCurrent() { return g_screen != nullptr ? &g_screen->state : nullptr; }
