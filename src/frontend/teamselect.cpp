// The team comparison screen.
#include "frontend/teamselect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/powerbar.h"
#include "gui/statictext.h"
#include "league/customteam.h"
#include "shell/dbfile.h"
#include "shell/dbrecords.h"
#include "shell/strings.h"

namespace {

// Keeps the whole screen in one static state and changes it from GUI callbacks. TSOpen reads the
// teams from ExhibSettings, builds the list of teams on offer, loads ratings, names and logos, and
// only then creates the objects that use them. A ladder event goes through choose, which swaps one
// side's team, logo and bars; a sort button goes through TSSortTeams, which reorders the list
// under both ladders while the chosen teams stay. The corner buttons that leave go through leave,
// which copies the teams to ExhibSettings before TSClose, queued there, writes those settings out.
constexpr float kLogoScale = 0.85f;
constexpr int32_t kBarMaximum = 48;
constexpr int32_t kHelpId = 'a';
// Bar row k of a team shows rating byte kRatingOffset[k] of its record
// (offsets from the record's display ratings at +60).
constexpr std::array<int32_t, TS_RATINGS> kRatingOffset = {5, 0, 1, 4, 2, 3};
// Indexed by sort number: entry 0 is the team-number order, entries 1 to 6 belong to rating rows 0
// to 5. The same text labels the sort button and captions both ladders.
constexpr std::array<int32_t, 7> kSortTexts = {96, 179, 180, 181, 182, 183, 184};
// Used as the index of each two-element array in TSState and TSView, so {1, 0} there means road
// team 1 and home team 0.
enum Side : int32_t { kRoad = 0, kHome = 1 };

// The pointers in ladder lead into names of the same object, so the two must be kept and reset
// together. list.teams and position are inverse to each other and are brought into step by relist.
struct TSState {
  bool open = false;
  GUIObject* objects = nullptr;
  TSTeamList list;
  std::array<int32_t, TS_TEAMS> position{};  // list position of each team number
  std::array<std::array<uint8_t, TS_RATINGS>, TS_TEAMS> ratings{};
  std::array<std::array<char, 32>, TS_TEAMS> names{};
  std::array<const char*, TS_TEAMS> ladder{};  // names in list order
  std::array<const char*, 7> sortnames{};
  int32_t team[2] = {1, 0};  // road, home
  WIND* logo[2] = {};
  int32_t logox[2] = {}, logoy[2] = {};
  int32_t centrex[2] = {}, centrey[2] = {};
  int32_t sort = 0;
};
TSState ts;

// A custom team is offered once it is complete (league/customteam.h).
TSCompleteFn teamcomplete = TPTeamComplete;

bool validteam(int32_t team) { return team >= 0 && team < TS_TEAMS; }

// A ladder without arrows shows its title, not its choice: its current
// choice is set directly (LadderSetCurrent acts on ladders with arrows).
void setladder(GUIObject* ladder, int32_t choice) {
  // A choice outside the ladder is not stored here, so the current choice stays a valid index into
  // the names.
  if (choice >= 0 && choice < LadderCount(ladder)) LadderCurrent(ladder) = choice;
  LadderSetCurrent(ladder, choice);
}

// Copies the rating bytes in bar order, so row 0 is display byte 5 and row 1 is display byte 0.
// Teams beyond the records in the chunk keep the zeros from the state reset in TSOpen.
void loadratings() {
  uint32_t size = 0, count = 0;
  auto* teams = static_cast<db::TeamRecord*>(DB_readChunk(db::kChunkTeamRecords, &size, &count));
  // A missing chunk counts as no records and a partial record at the end is dropped by the
  // division.
  const uint32_t records = teams != nullptr ? size / sizeof(db::TeamRecord) : 0;
  for (uint32_t t = 0; t < TS_TEAMS && t < records; ++t)
    for (int32_t k = 0; k < TS_RATINGS; ++k)
      ts.ratings[t][static_cast<size_t>(k)] = teams[t].ratingDisplay[kRatingOffset[static_cast<size_t>(k)]];
  if (teams != nullptr) DB_freeBlock(reinterpret_cast<void**>(&teams));
}

void loadnames() {
  for (int32_t t = 0; t < TS_TEAMS; ++t) {
    auto& name = ts.names[static_cast<size_t>(t)];
    if (g_dbCaches.rawTeams != nullptr) {
      // Copies at most 31 bytes and never more than the source field holds; the zero written after
      // it ends a name that fills the buffer.
      std::memcpy(name.data(), g_dbCaches.rawTeams[t].name, std::min(name.size() - 1, sizeof g_dbCaches.rawTeams[t].name));
      name[name.size() - 1] = 0;
    }
    // Without cached team data, or with an empty name, the ladder shows the team number, such as
    // "46". This relies on the names having been zeroed first.
    if (name[0] == 0) std::snprintf(name.data(), name.size(), "%d", static_cast<int>(t));
  }
}

// Must run after every change to the list order. With custom team 46 left out, team 47 stands at
// list index 46, so a team number cannot serve as a ladder index.
void relist() {
  // Teams not on the list map to index 0, which is a valid entry.
  ts.position.fill(0);
  for (int32_t i = 0; i < ts.list.count; ++i) {
    const int32_t team = ts.list.teams[static_cast<size_t>(i)];
    ts.position[static_cast<size_t>(team)] = i;
    ts.ladder[static_cast<size_t>(i)] = ts.names[static_cast<size_t>(team)].data();
  }
}

// Turns the layout centre into the top left corner to draw at. A logo without an image counts as 0
// by 0; a width of 101 moves the left edge 50 to the left of the centre.
void placelogo(int32_t side) {
  const WIND* w = ts.logo[side];
  const int32_t width = w != nullptr && w->pixelbase != nullptr ? shapewidth(w->pixelbase) : 0;
  const int32_t height = w != nullptr && w->pixelbase != nullptr ? shapeheight(w->pixelbase) : 0;
  ts.logox[side] = ts.centrex[side] - width / 2;
  ts.logoy[side] = ts.centrey[side] - height / 2;
}

void makelogo(int32_t side) {
  // The old window is freed before its pointer is overwritten, since nothing else holds it.
  if (ts.logo[side] != nullptr) freewindow(ts.logo[side]);
  ts.logo[side] = LOGOImage(ts.team[side], kLogoScale);
  placelogo(side);
}

// Runs as the post-redraw hook, so the logos are put on top of what the redraw has drawn. No GUI
// object stands for them, which is why a new logo needs a redraw event to appear.
void paint() {
  if (!ts.open) return;
  for (int32_t side : {kRoad, kHome})
    if (ts.logo[side] != nullptr && ts.logo[side]->pixelbase != nullptr)
      putshapetrans(ts.logo[side]->pixelbase, ts.logox[side], ts.logoy[side]);
}

// A ladder chose a team: it becomes the side's team, with its logo, bars
// and half of the screen redrawn.
void choose(int32_t side, GUIObject* ladder, bool always) {
  const int32_t at = LadderCurrent(ladder);
  // The ladder's index is checked against the list before it is used to look up a team.
  if (at < 0 || at >= ts.list.count) return;
  const int32_t team = ts.list.teams[static_cast<size_t>(at)];
  if (team == ts.team[side] && !always) return;
  ts.team[side] = team;
  makelogo(side);
  TSShowRatings();
  // Only the side's half of the 640 wide screen is redrawn: x 0 to 319 for road, 320 to 639 for
  // home.
  GUIPostEvent(GUI_EVK_REDRAW, side == kRoad ? 0 : 320, 0, 320, 480);
}

int32_t roadchosen(GUIObject* ladder, int32_t code) {
  if (code == GUI_EV_PRESS || code == GUI_EV_CHOSEN) choose(kRoad, ladder, false);
  return 0;
}

int32_t homechosen(GUIObject* ladder, int32_t code) {
  // A press that leaves the team as it was does nothing, while a chosen event rebuilds the logo
  // and redraws even for the same team. The road ladder skips an unchanged team in both cases.
  if (code == GUI_EV_PRESS) choose(kHome, ladder, false);
  if (code == GUI_EV_CHOSEN) choose(kHome, ladder, true);
  return 0;
}

int32_t sortpressed(GUIObject* button, int32_t code) {
  if (code != GUI_EV_PRESS || ts.objects == nullptr) return 0;
  // The button's distance from the first sort button is its sort number, so the seven must stay
  // adjacent and in sort order. Object 4 gives 4 - 2 = 2, which sorts by rating row 1.
  const std::ptrdiff_t i = button - &ts.objects[TS_OBJ_SORT];
  if (i >= 0 && i < 7) TSSortTeams(static_cast<int32_t>(i));
  return 0;
}

// Every way out stores the teams first, then queues the exit and the next
// screen.
void leave(FETask next, int32_t arg) {
  // TSClose writes ExhibSettings out, so both teams have to be in it before that task runs. Team
  // numbers are below 48 and fit the byte.
  ExhibSettings.homeTeam = static_cast<uint8_t>(ts.team[kHome]);
  ExhibSettings.awayTeam = static_cast<uint8_t>(ts.team[kRoad]);
  AddProcessCallback(TSClose, 0);
  AddProcessCallback(next, arg);
}

int32_t backpressed(GUIObject*, int32_t code) {
  if (code == GUI_EV_CHOSEN) leave(FEMode() != FEMODE_EXHIBITION ? GSOpenShootout : GSOpenExhibition, 0);
  return 0;
}

int32_t controllerspressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  leave(GSTargets().CSOpen, 3);
  BackdropFrameMode(5);
  return 0;
}

int32_t playtask(int32_t arg) {
  // The task takes itself off the list, with the same argument it was queued with, so that it
  // starts one game only.
  RemoveProcessCallback(playtask, arg);
  // As from the set-up screen: a game nobody set controllers for gets the
  // keyboard on home slot 0.
  GSDefaultController(&ExhibSettings);
  FEStartGame(0);
  return 0;
}

int32_t playpressed(GUIObject*, int32_t code) {
  if (code == GUI_EV_CHOSEN) leave(playtask, 0);
  return 0;
}

// Needs the names, list positions and sort texts ready. Creation carries on after a failure and
// the codes are collected, so the caller learns of it once, at the end, and frees the whole object
// array.
bool build() {
  GUIObject* o = ts.objects;
  int32_t failed = TitleCreate(&o[TS_OBJ_TITLE], STRGet(0, 186), STRGet(0, 155 + FEMode()), 0x8000, 0);
  failed |= TextCreateMiddle(&o[TS_OBJ_SWAPTEXT], STRGet(0, 632), 320, LAYItemY(15), 100, 100);
  for (int32_t i = 0; i < 7; ++i) {
    failed |= ButtonCreate(&o[TS_OBJ_SORT + i], FEBTN_BUTTON, ts.sortnames[static_cast<size_t>(i)], LAYItemX(8 + i),
                           LAYItemY(8 + i), 1, sortpressed);
  }
  // Matches the initial sort 0. From here on TSSortTeams moves this flag from button to button.
  o[TS_OBJ_SORT].flags = static_cast<uint8_t>(o[TS_OBJ_SORT].flags | GUI_DRAWFOCUSED);
  // Both ladders are given the same name array, so one relist reorders the two together.
  failed |= LadderCreate(&o[TS_OBJ_ROADLADDER], ts.ladder.data(), ts.sortnames[0], ts.list.count, LAYItemX(6),
                         LAYItemY(6), 5, 12, 0, 0, roadchosen);
  failed |= LadderCreate(&o[TS_OBJ_HOMELADDER], ts.ladder.data(), ts.sortnames[0], ts.list.count, LAYItemX(7),
                         LAYItemY(7), 5, 12, 0, 0, homechosen);
  setladder(&o[TS_OBJ_ROADLADDER], ts.position[static_cast<size_t>(ts.team[kRoad])]);
  setladder(&o[TS_OBJ_HOMELADDER], ts.position[static_cast<size_t>(ts.team[kHome])]);
  const int32_t w = LAYItemW(16), h = LAYItemH(16);
  for (int32_t k = 0; k < TS_RATINGS; ++k) {
    // The x positions of the two columns add up to 640, so they mirror each other: a width of 100
    // gives 165 for road and 475 for home. All twelve bars take their size from layout item 16.
    failed |= PowerBarCreate(&o[TS_OBJ_BARS + k], w / 2 + 115, LAYItemY(16 + k), w, h, kBarMaximum, 0, 2);
    failed |= PowerBarCreate(&o[TS_OBJ_BARS + 6 + k], 525 - w / 2, LAYItemY(22 + k), w, h, kBarMaximum, 0, 0);
  }
  failed |= IconButtonOT(&o[TS_OBJ_BACK], backpressed);
  failed |= HelpButtonCreateId(&o[TS_OBJ_HELP], nullptr, kHelpId);
  failed |= IconButtonJO(&o[TS_OBJ_CONTROLLERS], controllerspressed);
  failed |= IconButtonFC(&o[TS_OBJ_PLAY], playpressed);
  return failed == 0;
}

void freelogos() {
  for (WIND*& w : ts.logo) {
    if (w != nullptr) freewindow(w);
    // Cleared so that a later paint or a second call finds no freed window.
    w = nullptr;
  }
}

}  // namespace

void TSSetTeamComplete(TSCompleteFn fn) { teamcomplete = fn != nullptr ? fn : TPTeamComplete; }

int32_t TSGroupOrder(int32_t team) {
  if (team <= 25) return 0;
  if (team <= 27) return 1;
  if (team <= 45) return 2;
  return 3;
}

// Teams 0 to 45 are listed without a check, so the count is 46 to 48 and fits the array.
TSTeamList TSBuildList(bool custom46, bool custom47) {
  TSTeamList list;
  for (int32_t t = 0; t < 46; ++t) list.teams[static_cast<size_t>(list.count++)] = t;
  if (custom46) list.teams[static_cast<size_t>(list.count++)] = 46;
  if (custom47) list.teams[static_cast<size_t>(list.count++)] = 47;
  return list;
}

void TSSortList(TSTeamList* list, int32_t sort,
                const std::array<std::array<uint8_t, TS_RATINGS>, TS_TEAMS>& ratings) {
  auto* first = list->teams.data();
  auto* last = first + list->count;
  // Sorting by number first wipes out the previous order; otherwise equal ratings would keep the
  // order of the last sort used.
  std::sort(first, last);
  if (sort < 1 || sort > TS_RATINGS) return;
  const auto row = static_cast<size_t>(sort - 1);
  // Equal ratings keep team-number order inside a group.
  std::stable_sort(first, last, [&](int32_t a, int32_t b) {
    // The group outweighs the rating: an all-star team rated 90 still comes after a club team
    // rated 40.
    if (TSGroupOrder(a) != TSGroupOrder(b)) return TSGroupOrder(a) < TSGroupOrder(b);
    return ratings[static_cast<size_t>(a)][row] > ratings[static_cast<size_t>(b)][row];
  });
}

void TSSortTeams(int32_t sort) {
  if (!ts.open || sort < 0 || sort > 6) return;
  TSSortList(&ts.list, sort, ts.ratings);
  relist();
  GUIObject* o = ts.objects;
  // Has to be taken while ts.sort still holds the old sort. Pressing the active button again
  // clears its flag here and sets it again below.
  GUIObject* before = &o[TS_OBJ_SORT + ts.sort];
  before->flags = static_cast<uint8_t>(before->flags & ~GUI_DRAWFOCUSED);
  GUIRedrawObject(before);
  ts.sort = sort;
  o[TS_OBJ_SORT + sort].flags = static_cast<uint8_t>(o[TS_OBJ_SORT + sort].flags | GUI_DRAWFOCUSED);
  for (int32_t side : {kRoad, kHome}) {
    GUIObject* ladder = &o[side == kRoad ? TS_OBJ_ROADLADDER : TS_OBJ_HOMELADDER];
    ladder->kinddata.ptr[1] = const_cast<char*>(ts.sortnames[static_cast<size_t>(sort)]);
    // The chosen team now stands at another index; without this the ladder would keep its old
    // index and show a different team.
    setladder(ladder, ts.position[static_cast<size_t>(ts.team[side])]);
    GUIRedrawObject(ladder);
  }
}

void TSShowRatings() {
  if (!ts.open || ts.objects == nullptr) return;
  for (int32_t k = 0; k < TS_RATINGS; ++k) {
    PowerBarSet(&ts.objects[TS_OBJ_BARS + k], ts.ratings[static_cast<size_t>(ts.team[kRoad])][static_cast<size_t>(k)]);
    PowerBarSet(&ts.objects[TS_OBJ_BARS + 6 + k],
                ts.ratings[static_cast<size_t>(ts.team[kHome])][static_cast<size_t>(k)]);
  }
}

// The layout has to be selected before any item is read and is released on both ways out. The
// logos need the settled teams and the centres, and the bars can be set only once build has made
// them.
int32_t TSOpen(int32_t arg) {
  RemoveProcessCallback(TSOpen, arg);
  LAYSelect("Ets_scr.lay");
  ts = TSState{};
  ts.team[kHome] = ExhibSettings.homeTeam;
  ts.team[kRoad] = ExhibSettings.awayTeam;
  ts.list = TSBuildList(teamcomplete(46) != 0, teamcomplete(47) != 0);
  // A team not on the list (out of range, or a custom team not complete)
  // gives way to the first two teams.
  auto listed = [](int32_t team) {
    // Only the first count entries are searched, because the unused ones hold 0 and would pass for
    // team 0.
    return validteam(team) && std::find(ts.list.teams.begin(), ts.list.teams.begin() + ts.list.count, team) !=
                                  ts.list.teams.begin() + ts.list.count;
  };
  // One unlisted team replaces both: home 46 not complete against road 12 opens as home 0 against
  // road 1.
  if (!listed(ts.team[kHome]) || !listed(ts.team[kRoad])) {
    ts.team[kHome] = 0;
    ts.team[kRoad] = 1;
  }
  for (size_t i = 0; i < kSortTexts.size(); ++i) ts.sortnames[i] = STRGet(0, kSortTexts[i]);
  loadratings();
  loadnames();
  relist();
  ts.centrex[kHome] = LAYItemX(5) + LAYItemW(5) / 2;
  ts.centrey[kHome] = LAYItemY(5) + LAYItemH(5) / 2;
  ts.centrex[kRoad] = LAYItemX(4) + LAYItemW(4) / 2;
  ts.centrey[kRoad] = LAYItemY(4) + LAYItemH(4) / 2;
  makelogo(kHome);
  makelogo(kRoad);
  ts.objects = GUIAllocObjects("TS screen", TS_OBJECTS);
  ts.open = ts.objects != nullptr;
  if (!ts.open || !build()) {
    // A failed opening undoes everything made so far. The hook, the menu and FEScreenExit are not
    // set yet at this point, so they need no undoing.
    if (ts.objects != nullptr) GUIFreeObjects(ts.objects, TS_OBJECTS);
    freelogos();
    ts = TSState{};
    LAYRelease();
    return 0;
  }
  TSShowRatings();
  GUISetPostRedrawHook(paint);
  MainMenu* menu = GUICreateMenu(ts.objects, TS_OBJECTS);
  if (menu != nullptr) GUISetFocus(menu, &ts.objects[TS_OBJ_HOMELADDER]);
  FEScreenExit = TSClose;
  LAYRelease();
  GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
  return 0;
}

// Does not copy the chosen teams itself; that is done in leave. The list, teams and sort stay in
// the state until the next opening or reset, while the null object pointer turns later sort
// presses away.
int32_t TSClose(int32_t arg) {
  GUILeaveScreen();
  freelogos();
  ts.open = false;
  ts.objects = nullptr;
  RemoveProcessCallback(TSClose, arg);
  ScreenCleanup();
  GUISetPostRedrawHook(nullptr);
  FEWriteExhibSettings();
  return 0;
}

TSView TSCurrentView() {
  TSView v;
  v.open = ts.open;
  v.list = ts.list;
  v.home = ts.team[kHome];
  v.road = ts.team[kRoad];
  v.sort = ts.sort;
  v.objects = ts.objects;
  if (ts.open && ts.objects != nullptr)
    for (int32_t k = 0; k < TS_RATINGS; ++k) {
      // Read back from the bar objects rather than from the ratings, so the view reports what the
      // bars hold. On a closed screen they stay 0.
      v.bars[kRoad][k] = PowerBarValue(&ts.objects[TS_OBJ_BARS + k]);
      v.bars[kHome][k] = PowerBarValue(&ts.objects[TS_OBJ_BARS + 6 + k]);
    }
  return v;
}

void TSResetState() {
  ts = TSState{};
  teamcomplete = TPTeamComplete;
}
