// The player statistics screen: its lists and filters, and the screen's
// enter and exit tasks and widget callbacks.
#include "frontend/plystat.h"

#include <cstring>
#include <new>

#include "cmn/memory.h"
#include "frontend/frontend.h"
#include "frontend/masks.h"
#include "frontend/profile.h"
#include "frontend/statexport.h"
#include "frontend/teamstat.h"
#include "frontend/userstat.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/statictext.h"
#include "gui/stattable.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

// Builds the player lists of the statistics screen and runs the screen around them. Data flows one
// way: readdata fills PSData, PSLocatePlayers and PSBuildTeamList derive places and teams,
// PSBuildCandidates gathers roster players, and PSFilter leaves the rows the stat table shows. A
// filter callback changes one choice in the PSState, redoes the steps that depend on it and then
// calls rebuild. The state lives in one Screen block behind g_screen, made by build and released
// by PSClose, so callbacks that use it test the pointer first.
void PSLabelDisplay(void* data, int32_t item, char* out);
int32_t PSLabelCompare(void* data, int32_t a, int32_t b);

namespace {

// The help text of the player statistics screen.
constexpr int32_t kHelpId = 'h';

// The number is unsigned, so one comparison covers the whole range; it must hold before p indexes
// place or raw.
bool validplayer(uint32_t p) { return p < static_cast<uint32_t>(PS_PLAYERS); }

// The roster words of team record t (0..47) or of a pool (48, 49).
const uint32_t* rosterof(const PSState* s, int32_t t, int32_t* slots) {
  // Pools are tested before the teams pointer because PSData holds them by value, so they can be
  // read when no team records were loaded.
  if (t == db::kPoolZero || t == db::kPoolOne) {
    *slots = db::kPoolSlots;
    return s->data.pools[t - db::kPoolZero].entry;
  }
  // With zero slots the callers' loops do not run, so they need no null test of their own.
  if (s->data.teams == nullptr || t < 0 || t >= db::kRawTeams) {
    *slots = 0;
    return nullptr;
  }
  *slots = db::kRosterSlots;
  return s->data.teams[t].roster;
}

// Appends to what is already listed, in roster order, so the caller resets candidatecount before
// the first roster. Numbers that fail validplayer are dropped here, which lets PSFilter index raw
// and place unchecked.
void addcandidates(PSState* s, int32_t t) {
  int32_t slots = 0;
  const uint32_t* roster = rosterof(s, t, &slots);
  for (int32_t i = 0; i < slots; ++i) {
    const uint32_t w = roster[i];
    if (!db::rosterUsed(w) || !validplayer(db::rosterPlayer(w))) continue;
    if (s->candidatecount >= PS_PLAYERS) return;
    s->candidates[s->candidatecount] = static_cast<int16_t>(db::rosterPlayer(w));
    s->candidateteam[s->candidatecount] = static_cast<int16_t>(t);
    ++s->candidatecount;
  }
}

// Class 0 fits none of the filters. PSFilter passes 0 when there are no raw records, so the list
// is then empty whatever the position choice.
bool positionfits(uint32_t cls, int32_t filter) {
  switch (filter) {
    case 0:
      return cls >= 1 && cls <= 4;
    case 1:
      return cls == 4;
    case 2:
      return cls >= 1 && cls <= 3;
    default:
      return cls == 5;
  }
}

}  // namespace

// Skaters and goalies share the season block at byte 4, but their playoff blocks start at 28 and
// 36. Player 2, field 8, in the skaters' playoff view is read at 2 * 68 + 28 + 8 = 172. A missing
// record or a field that would run past the record reads as 0.
int32_t PSField(const PSState* s, int32_t p, int32_t n) {
  if (s->data.stats == nullptr || p < 0 || p >= s->data.statcount || n < 0) return 0;
  const int32_t base = s->season != 0 ? 4 : (s->goalies != 0 ? 36 : 28);
  const int32_t at = base + n;
  if (at + 2 > PS_STATRECSIZE) return 0;
  const uint8_t* b = s->data.stats + static_cast<size_t>(p) * PS_STATRECSIZE + at;
  // The bytes are stored low first, and the cast through 16 bits restores the sign: FE FF becomes
  // 0xFFFE, which is -2.
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
}

void PSLocatePlayers(PSState* s) {
  // The reset matters on a repeated call, since the loop below skips players who already have a
  // team.
  for (PSPlace& p : s->place) p = PSPlace{};
  // Teams 0..47 first, then pool 48, then pool 49: the first roster wins.
  for (int32_t t = 0; t <= db::kPoolOne; ++t) {
    int32_t slots = 0;
    const uint32_t* roster = rosterof(s, t, &slots);
    for (int32_t i = 0; i < slots; ++i) {
      const uint32_t w = roster[i];
      if (!db::rosterUsed(w)) continue;
      const uint32_t p = db::rosterPlayer(w);
      if (!validplayer(p) || s->place[p].team != PS_NOTEAM) continue;
      s->place[p].team = static_cast<int16_t>(t);
      s->place[p].uniform = static_cast<uint8_t>(db::rosterNumber(w));
      s->place[p].rookie = static_cast<uint8_t>(w >> 20 & 1);
    }
  }
}

// For modes 3 and 6 the result is replaced in PSBuildTeamList, which knows the view and the league
// header.
int32_t PSModeTeamCount(int32_t mode) {
  switch (mode) {
    case 4:
      return 16;
    case 5:
    case 7:
      return 8;
    default:
      return 26;
  }
}

// Entry 0 is the all-teams entry and teamcount leaves it out, so valid choices run from 0 to
// teamcount. In modes above 2 without a league header the list has no teams.
void PSBuildTeamList(PSState* s) {
  const int32_t mode = s->data.mode;
  const db::LeagueHeader* h = s->data.header;
  int32_t count = PSModeTeamCount(mode);
  if (mode == 3) count = s->season != 0 ? 26 : 16;
  if (mode == 6) count = s->season != 0 ? (h != nullptr ? h->teams : 0) : 8;
  // One of the 27 entries is taken by all teams, so at most 26 teams fit; the count from the
  // league header could be larger.
  if (count > PS_TEAMLIST - 1) count = PS_TEAMLIST - 1;
  s->teamlist[0] = PS_ALLTEAMS;
  int32_t n = 0;
  if (mode <= 2) {
    for (int32_t t = 0; t < count; ++t) s->teamlist[++n] = t;
  } else if (h != nullptr) {
    // Running over team numbers outside and slots inside puts the list in team order without a
    // sort. In the season view l is the slot itself; in the playoffs bracket[l] names the slot, so
    // if bracket[0] is 5 the team in slotTeam[5] is listed.
    for (int32_t t = 0; t < db::kRawTeams && n < PS_TEAMLIST - 1; ++t) {
      for (int32_t l = 0; l < count && n < PS_TEAMLIST - 1; ++l) {
        int32_t slot = l;
        if (s->season == 0) slot = h->bracket[l];
        // A bracket entry outside the slot table names no team.
        if (slot < 0 || slot >= static_cast<int32_t>(sizeof h->slotTeam)) continue;
        if (h->slotTeam[slot] == t) s->teamlist[++n] = t;
      }
    }
  }
  s->teamcount = n;
  // A choice kept from a longer list would point past the end, so it falls back to all teams.
  if (s->teamchoice > n) s->teamchoice = 0;
}

// Needs a current team list, since teamchoice is an index into it and not a team number.
void PSBuildCandidates(PSState* s) {
  s->candidatecount = 0;
  if (s->teamchoice > 0 && s->teamchoice <= s->teamcount) {
    addcandidates(s, s->teamlist[s->teamchoice]);
  } else {
    for (int32_t i = 1; i <= s->teamcount; ++i) addcandidates(s, s->teamlist[i]);
    const int32_t mode = s->data.mode;
    const bool season = s->season != 0;
    // Modes up to 2 take pool 48 in both views. In the higher modes pools count in the season view
    // alone: 48 for modes 3 and 4, 49 for modes 5 and 7, both for mode 6.
    const bool pool48 = mode <= 2 || (season && (mode == 3 || mode == 4 || mode == 6));
    const bool pool49 = season && (mode == 5 || mode == 7 || mode == 6);
    if (pool48) addcandidates(s, db::kPoolZero);
    if (pool49) addcandidates(s, db::kPoolOne);
  }
  PSFilter(s);
}

// Works from the candidates into a separate array, so a looser filter can bring players back
// without reading the rosters again. The rookie test uses place, so PSLocatePlayers must have run.
void PSFilter(PSState* s) {
  int32_t n = 0;
  for (int32_t i = 0; i < s->candidatecount; ++i) {
    const int32_t p = s->candidates[i];
    const uint32_t cls = s->data.raw != nullptr ? db::rawPosition(s->data.raw[p].word1) : 0;
    if (!positionfits(cls, s->position)) continue;
    if (s->rookie != 0 && s->place[p].rookie == 0) continue;
    s->filtered[n++] = static_cast<int16_t>(p);
  }
  // The table's order points into this PSState, so the state must stay at its address while the
  // table is in use.
  s->st.order = s->filtered;
  s->st.count = n;
}

// Out-of-range positions are clamped to 0..3. The column tables are selected again before
// filtering, so columns and rows belong to the same view when the caller rebuilds the table.
void PSSetPosition(PSState* s, int32_t position) {
  s->position = position < 0 ? 0 : (position > 3 ? 3 : position);
  const int32_t goalies = s->position == 3 ? 1 : 0;
  if (goalies != s->goalies) {
    // The old view's sort column must be saved before goalies changes. The views have 18 and 21
    // columns, so a column such as 20 exists for goalies but not for skaters.
    s->keptsort[s->goalies] = s->st.sortcolumn;
    s->goalies = goalies;
    s->st.sortcolumn = s->keptsort[goalies];
  }
  PSSelectTables(s);
  PSFilter(s);
}

void PSSwitchSeason(PSState* s, int32_t season) {
  // Remembers the team number, since the same team can have another index in the other view. It is
  // stored plus one so that 0 can mean no choice: team 0 is kept as 1.
  const int32_t team = s->teamchoice > 0 && s->teamchoice <= s->teamcount ? s->teamlist[s->teamchoice] + 1 : 0;
  s->season = season != 0 ? 1 : 0;
  s->teamchoice = 0;
  PSBuildTeamList(s);
  if (team != 0) {
    for (int32_t i = 1; i <= s->teamcount; ++i) {
      if (s->teamlist[i] == team - 1) {
        s->teamchoice = i;
        break;
      }
    }
  }
  PSBuildCandidates(s);
}

// ---- the screen ---------------------------------------------------------------------

FETask StatsScreenTable[5] = {TMOpen, PSOpen, MASKOpen, USOpen, nullptr};

namespace {

constexpr const char* kLayout = "plystat.lay";
constexpr int32_t kObjects = 20;
constexpr int32_t kRebuildRect[4] = {0, 100, 640, 380};

// Each value before the last is an index into Screen::objects. kObjectCount, now 12, must stay
// within the kObjects allocated.
enum Obj : int32_t {
  kTitle,
  kLeagueName,
  kTeamLadder,
  kPositionSpinner,
  kRookieSpinner,
  kSeasonSpinner,
  kTable,
  kLabel,
  kScreensLadder,
  kExport,
  kHelp,
  kCheck,
  kObjectCount
};

// Holds the state and the string arrays handed to the widgets, so it has to outlive them. The
// stats, raw and ai pointers here are the ones to free; those in state.data are views for reading.
struct Screen {
  PSState state;
  GUIObject* objects = nullptr;
  uint8_t* stats = nullptr;
  db::RawPlayer* raw = nullptr;
  db::AIRec* ai = nullptr;
  char allteams[12] = {};
  const char* teamnames[PS_TEAMLIST] = {};
  const char* positions[4] = {};
  const char* rookies[2] = {};
  const char* seasons[2] = {};
  const char* screens[3] = {};
};

Screen* g_screen = nullptr;

// Names follow the indices of teamlist, so this has to run after each rebuild of that list. Entry
// i of the ladder is then entry i of the list.
void fillteamnames(Screen* sc) {
  PSState& s = sc->state;
  sc->teamnames[0] = sc->allteams;
  for (int32_t i = 1; i <= s.teamcount; ++i) {
    const int32_t t = s.teamlist[i];
    sc->teamnames[i] = (s.data.rawteams != nullptr && t >= 0 && t < db::kRawTeams) ? s.data.rawteams[t].name : "";
  }
}

// The second mouse button on a row label opens that player's profile in
// his team's colour; every other event goes to the widget's own handler.
int32_t rowlabelevent(GUIObject* label, int32_t code) {
  if (code != GUI_EV_BUTTON2) return StatRowLabelEvent(label, code);
  GUIObject* table = label->parent;
  if (g_screen == nullptr || table == nullptr || StatRowOrder(table) == nullptr) return 0;
  // The identifier divided by 256 is the visible row counted from 1. With first row 10 and
  // identifier 768 the position is 10 + 3 - 1 = 12.
  const int32_t at = StatFirstRow(table) + label->identifier / 256 - 1;
  if (at < 0 || at >= StatTotalRows(table)) return 0;
  const int32_t p = StatRowOrder(table)[at];
  if (p < 0 || p >= PS_PLAYERS) return 0;
  const int32_t team = g_screen->state.place[p].team;
  // Players of a pool or without a team get 0xFFFF as colour. The argument packs the player in the
  // low 16 bits and the colour above: player 5 of team 3 gives 5 + 3 * 65536 = 196613.
  const int32_t colour = team >= 0 && team < db::kRawTeams ? team : 0xFFFF;
  return PROFOpen(p | colour << 16, nullptr, 0) == 0 ? 1 : 0;
}

// Gives the table's row labels the handler above (after every build).
void hookrowlabels(Screen* sc) {
  GUIObject* table = &sc->objects[kTable];
  for (int32_t i = 0; i < StatVisibleRows(table); ++i) {
    GUIObject* label = StatRowLabel(table, i);
    // Replaces the stock handler alone, so a label already hooked or given another handler keeps
    // it.
    if (label != nullptr && label->behaviour == StatRowLabelEvent) label->behaviour = rowlabelevent;
  }
}

// Call this after the lists and column tables are up to date. The labels are hooked between the
// rebuild and the ST_EV_REBUILT event, so the table is complete when the event is handled.
void rebuild(Screen* sc) {
  STRebuildTable(&sc->state.st, kLayout, kRebuildRect);
  hookrowlabels(sc);
  STTableEvent(&sc->state.st, ST_EV_REBUILT);
}

int32_t tablecallback(GUIObject*, int32_t code) {
  if (g_screen != nullptr) STTableEvent(&g_screen->state.st, code);
  return 0;
}

int32_t teamchosen(GUIObject* ladder, int32_t code) {
  if (g_screen == nullptr || (code != GUI_EV_PRESS && code != GUI_EV_CHOSEN)) return 0;
  const int32_t choice = LadderCurrent(ladder);
  // Both a press and a choice lead here, so an unchanged entry returns before the lists and the
  // table are rebuilt for nothing.
  if (choice == g_screen->state.teamchoice) return 0;
  g_screen->state.teamchoice = choice;
  PSBuildCandidates(&g_screen->state);
  rebuild(g_screen);
  return 0;
}

int32_t positionchosen(GUIObject* spinner, int32_t code) {
  if (g_screen == nullptr || code != GUI_EV_PRESS) return 0;
  PSSetPosition(&g_screen->state, SpinnerCurrent(spinner));
  rebuild(g_screen);
  return 0;
}

int32_t rookiechosen(GUIObject* spinner, int32_t code) {
  if (g_screen == nullptr || code != GUI_EV_PRESS) return 0;
  g_screen->state.rookie = SpinnerCurrent(spinner) != 0 ? 1 : 0;
  // The rookie filter does not affect the candidates, so filtering again is enough.
  PSFilter(&g_screen->state);
  rebuild(g_screen);
  return 0;
}

int32_t seasonchosen(GUIObject* spinner, int32_t code) {
  if (g_screen == nullptr || code != GUI_EV_PRESS) return 0;
  // Spinner entry 0 is the season and 1 the playoffs, the reverse of the season field, hence the
  // subtraction.
  PSSwitchSeason(&g_screen->state, 1 - SpinnerCurrent(spinner));
  fillteamnames(g_screen);
  GUIObject* ladder = &g_screen->objects[kTeamLadder];
  // The ladder has one entry more than there are teams, for all teams: 16 teams give 17.
  // PSSwitchSeason may have moved or cleared the choice, so the current entry is set again too.
  LadderCount(ladder) = g_screen->state.teamcount + 1;
  LadderSetCurrent(ladder, g_screen->state.teamchoice);
  rebuild(g_screen);
  return 0;
}

int32_t screenchosen(GUIObject* ladder, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  // The ladder leaves out this screen, entry 1 of StatsScreenTable. Choice 1 therefore maps to
  // entry 2, MASKOpen.
  constexpr int32_t kEntries[3] = {0, 2, 3};
  const int32_t choice = LadderCurrent(ladder);
  AddProcessCallback(PSClose, 0);
  AddProcessCallback(StatsScreenTable[kEntries[choice >= 0 && choice < 3 ? choice : 0]], 0);
  return 0;
}

int32_t checkpressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  AddProcessCallback(PSClose, 0);
  if (FEReturnScreen != nullptr) AddProcessCallback(FEReturnScreen, 0);
  return 0;
}

int32_t exportpressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || g_screen == nullptr) return 0;
  StatTableExport(&g_screen->objects[kTable], STAT_EXPORT_PLAYERS);
  return 0;
}

// The stats, raw and ai blocks belong to the Screen, while the three g_dbCaches pointers are
// borrowed and are not freed with it.
void readdata(Screen* sc) {
  PSData& d = sc->state.data;
  d.mode = gSettings.current_mode;
  d.language = gSettings.language;
  uint32_t size = 0;
  uint32_t count = 0;
  sc->stats = static_cast<uint8_t*>(DB_readChunk(db::kChunkSeasonStats, &size, &count));
  d.stats = sc->stats;
  d.statcount = sc->stats != nullptr ? static_cast<int32_t>(size / PS_STATRECSIZE) : 0;
  if (d.statcount > PS_PLAYERS) d.statcount = PS_PLAYERS;
  sc->raw = DB_loadRawPlayers(&count);
  // Later code indexes raw by any valid player number, so a block with fewer than PS_PLAYERS
  // records is treated as absent. sc->raw keeps the pointer so that it is still freed.
  d.raw = sc->raw != nullptr && count >= static_cast<uint32_t>(PS_PLAYERS) ? sc->raw : nullptr;
  sc->ai = DB_loadAIRecs(&count);
  d.ai = sc->ai != nullptr && count >= static_cast<uint32_t>(PS_PLAYERS) ? sc->ai : nullptr;
  d.teams = g_dbCaches.teams;
  d.rawteams = g_dbCaches.rawTeams;
  d.header = g_dbCaches.header;
  if (DB_readFreeAgents('0', &d.pools[0]) == nullptr) d.pools[0] = db::PoolRecord{};
  if (DB_readFreeAgents('1', &d.pools[1]) == nullptr) d.pools[1] = db::PoolRecord{};
}

void freescreen() {
  if (g_screen == nullptr) return;
  if (g_screen->stats != nullptr) DB_freeBlock(reinterpret_cast<void**>(&g_screen->stats));
  if (g_screen->raw != nullptr) DB_freeBlock(reinterpret_cast<void**>(&g_screen->raw));
  if (g_screen->ai != nullptr) DB_freeBlock(reinterpret_cast<void**>(&g_screen->ai));
  // The object was made by placement new in a block from allocblock, so its destructor is called
  // by hand before the block is returned.
  g_screen->~Screen();
  freeblock(g_screen);
  g_screen = nullptr;
}

// The order matters: data is read before places and lists are derived, team names are filled
// before the ladder takes them, and the candidates and column tables are ready before
// STBuildTable. If the objects cannot be allocated, freescreen undoes the earlier steps.
bool build(FEScreenBuild* out) {
  void* block = allocblock("PS screen1", static_cast<int32_t>(sizeof(Screen)), memdefaultflags);
  if (block == nullptr) return false;
  g_screen = new (block) Screen{};
  Screen* sc = g_screen;
  PSState& s = sc->state;
  readdata(sc);
  BackdropClearLogos();
  PSLocatePlayers(&s);
  const int32_t mode = s.data.mode;
  const bool playoffs = s.data.header != nullptr && (s.data.header->flags & db::kLeagueFlagPlayoffs) != 0;
  // A league in its playoffs opens on the playoff view. This comes before PSBuildTeamList, which
  // depends on the season field, and the spinner is set to entry 1 below to match.
  if (mode > 2 && playoffs) s.season = 0;

  sc->positions[0] = STRGet(0, 901);
  sc->positions[1] = STRGet(0, 796);
  sc->positions[2] = STRGet(0, 797);
  sc->positions[3] = STRGet(0, 298);
  sc->rookies[0] = STRGet(0, 795);
  sc->rookies[1] = STRGet(0, 798);
  sc->seasons[0] = STRGet(0, mode == 6 ? 1040 : 799);
  sc->seasons[1] = STRGet(0, mode == 6 ? 1039 : 800);
  sc->screens[0] = STRGet(0, 111);
  sc->screens[1] = STRGet(0, 173);
  sc->screens[2] = STRGet(0, 114);
  STCopy(sc->allteams, STRGet(0, 801), sizeof sc->allteams);

  sc->objects = GUIAllocObjects("PS screen2", kObjects);
  if (sc->objects == nullptr) {
    freescreen();
    return false;
  }
  GUIObject* o = sc->objects;
  TitleCreate(&o[kTitle], STRGet(0, FEModeTitleText(mode)), STRGet(0, 1004), 16, 12);
  PSBuildTeamList(&s);
  fillteamnames(sc);
  int32_t count = kObjectCount;
  if (mode >= 3) {
    int32_t number = 0;
    const char* name = DB_currentLeagueName(&number);
    TextCreateMiddle(&o[kLeagueName], name != nullptr ? name : "", 320, 80, 0, 0);
  } else {
    ObjectsCreate(&o[kLeagueName], 0, 0, 0);
  }
  LadderCreate(&o[kTeamLadder], sc->teamnames, STRGet(0, 96), s.teamcount + 1, LAYItemX(7), LAYItemY(7), 1, 6,
               1, 1, teamchosen);
  SpinnerCreate(&o[kPositionSpinner], sc->positions, 4, LAYItemX(9), LAYItemY(9), 1, positionchosen);
  SpinnerCreate(&o[kRookieSpinner], sc->rookies, 2, LAYItemX(10), LAYItemY(10), 1, rookiechosen);
  SpinnerCreate(&o[kSeasonSpinner], sc->seasons, 2, LAYItemX(8) - (mode == 6 ? 12 : 0), LAYItemY(8),
                mode == 6 ? 2 : 1, seasonchosen);
  if (mode > 2 && playoffs) SpinnerSetIndex(&o[kSeasonSpinner], 1);
  // Mode 4 locks the season spinner in either state, and the other modes above 2 lock it until the
  // playoffs. Modes 0 to 2 leave it selectable.
  if (mode == 4 || (mode > 2 && !playoffs)) o[kSeasonSpinner].flags &= static_cast<uint8_t>(~GUI_SELECTABLE);

  PSBuildCandidates(&s);
  PSSelectTables(&s);
  s.st.table = &o[kTable];
  s.st.label = &o[kLabel];
  s.st.tableitem = 4;
  s.st.labelwidth = 160;
  s.st.callback = tablecallback;
  STBuildTable(&s.st);
  hookrowlabels(sc);
  STCreateSummaryLabel(&s.st, 6);
  LadderCreate(&o[kScreensLadder], sc->screens, STRGet(0, 12), 3, LAYItemX(13), LAYItemY(13), 4, 3, 0, 0,
               screenchosen);
  WideButtonCreate(&o[kExport], STRGet(0, 950), LAYItemX(15), LAYItemY(15), 0, exportpressed);
  HelpButtonCreateId(&o[kHelp], nullptr, kHelpId);
  IconButtonCK(&o[kCheck], checkpressed);
  out->objects = o;
  out->count = count;
  out->focus = &o[kTitle];
  return true;
}

}  // namespace

int32_t PSOpen(int32_t arg) {
  // The exit task doubles as the return point of the check button's
  // screens; the front end's return screen is kept as it was.
  return FEScreenEnter(PSOpen, arg, kLayout, build, PSClose, nullptr);
}

// The widgets were given pointers into the Screen block, so FEScreenLeave runs before freescreen
// releases it.
int32_t PSClose(int32_t arg) {
  GUIObject* objects = g_screen != nullptr ? g_screen->objects : nullptr;
  FEScreenLeave(PSClose, arg, nullptr);
  (void)objects;
  freescreen();
  ScreenCleanup();
  return 0;
}

PSState* PSCurrent() { return g_screen != nullptr ? &g_screen->state : nullptr; }
