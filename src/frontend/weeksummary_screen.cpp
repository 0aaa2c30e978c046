// The week summary screen: three pages (games, injuries, trades), a week
// slider and a game slider, a way back to the next-game screen and, except
// in a playoffs-only league, one to the standings.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "frontend/dates.h"
#include "frontend/frontend.h"
#include "frontend/logos.h"
#include "frontend/screens.h"
#include "frontend/teamstat.h"
#include "frontend/weeksummary.h"
#include "graphics/blends.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/smooth.h"
#include "graphics/windows.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/layout.h"
#include "gui/slider.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gamefonts.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

constexpr const char* kLayout = "WEEK_SCR.LAY";
// The array size for both GUIAllocObjects and GUIFreeObjects; build creates at most kWKObjects (8)
// of them.
constexpr int32_t kObjects = 11;
constexpr int32_t kLogoWidth = 200, kLogoHeight = 160;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kDateColour = 0xFF00AAAA;
constexpr int32_t kShadow = FONT_SHADOW;
constexpr int32_t kCentred = FONT_SHADOW | FONT_CENTRE;

// State of the open screen, built by placement new in an allocblock block. record and the spans in
// schedules point into league data they do not own. career is a copy kept for the whole visit
// because the trade page reads its details from it on each draw. lastWeek and lastGame hold the
// slider positions last handled, so that a callback without a change does nothing.
struct Screen {
  WKView view{};
  WKSchedules schedules{};
  const db::SchedGame* record = nullptr;
  db::SGD sgd{};
  std::vector<uint8_t> career;
  WKTrades trades;
  std::array<WIND*, 2> logo{};
  int32_t lastWeek = 0, lastGame = 0;
  bool standings = false;
};

// Null while the screen is closed; the slider, page and paint functions return at once then.
Screen* g_wk = nullptr;

const db::LeagueHeader* header() { return g_dbCaches.header; }

// Schedule records name teams by league slot, and this turns a slot into a team number. The result
// -1 for a bad slot can be passed on: teamname then gives an empty text and drawlogo leaves the
// window cleared.
int32_t slotteam(int32_t slot) {
  const db::LeagueHeader* h = header();
  if (h == nullptr || slot < 0 || slot >= 26 || slot >= h->teams) return -1;
  return h->slotTeam[slot];
}

const char* teamname(int32_t team) {
  if (g_dbCaches.rawTeams == nullptr || team < 0 || team >= db::kRawTeams) return "";
  return g_dbCaches.rawTeams[team].name;
}

// Gives an empty string when the players are not loaded or the number names none, so callers can
// put the result into a line without testing it.
std::string playername(int32_t player, bool first) {
  const db::RawPlayer* raw = DB_cachedRawPlayers();
  if (raw == nullptr || !WKValidPlayer(player)) return "";
  const char* field = first ? raw[player].firstName : raw[player].lastName;
  return std::string(field, strnlen(field, sizeof raw[player].firstName));
}

// A text from the string file with its first "%d" or "%s" replaced: the
// file's texts never reach printf as a format.
std::string fillone(const char* text, const std::string& value) {
  std::string s = text != nullptr ? text : "";
  // Replaces one placeholder only, trying "%d" before "%s": "Trade %d" with "3" becomes "Trade 3".
  // A text with neither comes back unchanged, and a null text gives an empty string.
  for (const char* spec : {"%d", "%s"}) {
    const size_t at = s.find(spec);
    if (at != std::string::npos) return s.replace(at, 2, value);
  }
  return s;
}

void clearlogo(int32_t n) {
  WIND* w = g_wk->logo[static_cast<size_t>(n)];
  if (w == nullptr) return;
  WindowState saved;
  // setwindow changes the current drawing target, so the caller's state is saved here and put back
  // afterwards.
  savewindowstate(&saved);
  setwindow(w);
  clearwindow(w->depth == 8 ? 255 : 0);
  restorewindowstate(&saved);
}

// Team's logo at half size, centred in logo window n.
void drawlogo(int32_t n, int32_t team) {
  // Cleared before the checks, so that a team without a logo shows an empty window and not the
  // logo of the previous game or trade.
  clearlogo(n);
  WIND* w = g_wk->logo[static_cast<size_t>(n)];
  const uint8_t* shape = team >= 0 ? LOGOGet(team) : nullptr;
  if (w == nullptr || shape == nullptr) return;
  // A 300 by 200 logo becomes 150 by 100 and is placed at (25, 30) in the 200 by 160 window.
  const int32_t lw = shapewidth(shape) / 2, lh = shapeheight(shape) / 2;
  if (lw <= 0 || lh <= 0) return;
  WindowState saved;
  savewindowstate(&saved);
  setwindow(w);
  putshapesmooth(shape, (kLogoWidth - lw) / 2, (kLogoHeight - lh) / 2, lw, lh);
  restorewindowstate(&saved);
}

// Loads what the games page shows for view.game and record, which must both be set beforehand. The
// old scorers are dropped first, so each early return leaves the lists empty. Without a game the
// logo windows keep their old content, but drawgames does not draw them in that case.
void showgame() {
  WKView& v = g_wk->view;
  v.gameRead = false;
  v.awayScorers.clear();
  v.homeScorers.clear();
  const db::SchedGame* g = g_wk->record;
  if (v.game < 0 || g == nullptr) return;
  drawlogo(0, slotteam(g->away));
  drawlogo(1, slotteam(g->home));
  const db::LeagueHeader* h = header();
  const bool playoff = v.game >= g_wk->schedules.gameCount;
  // The processed test and the record read take an index within their own schedule: with 100
  // season games, global index 103 is playoff game 3.
  const int32_t index = playoff ? v.game - g_wk->schedules.gameCount : v.game;
  // The logos are already drawn here, so a game that has not been processed still shows its teams.
  if (h == nullptr || SNGameProcessed(index, playoff ? 1 : 0, h->processed) == 0) return;
  if (DB_readRecord(playoff ? db::kChunkPlayoffGames : db::kChunkSeasonGames, static_cast<uint32_t>(index),
                    &g_wk->sgd) == nullptr)
    return;
  v.gameRead = true;
  const auto last = [](int32_t p) { return playername(p, false); };
  // The game record has home as side 0 and away as side 1, the reverse of the logo windows, where
  // 0 is away and 1 is home.
  v.homeScorers = WKScorerLines(g_wk->sgd, 0, last);
  v.awayScorers = WKScorerLines(g_wk->sgd, 1, last);
}

// Redraws both logo windows for view.trade, using window 0 for the team joined and window 1 for
// the team left, as drawtrades expects. Both are cleared first because a trade may have no player
// or lack a valid team.
void showtradelogos() {
  clearlogo(0);
  clearlogo(1);
  const WKView& v = g_wk->view;
  // The map has count + 1 entries, so a trade number equal to count is still inside it.
  if (v.trades < 1 || v.trade < 0 || v.trade > g_wk->trades.count) return;
  const int32_t player = g_wk->trades.player[static_cast<size_t>(v.trade)];
  if (player < 0) return;
  const WKTradeInfo info = WKReadTrade(g_wk->career, player);
  if (info.teamJoined >= 0) drawlogo(0, info.teamJoined);
  if (info.teamLeft >= 0) drawlogo(1, info.teamLeft);
}

// The abbreviation of the team whose roster holds the player, empty when
// none does.
std::string abbreviationof(int32_t player) {
  if (g_dbCaches.teams == nullptr) return "";
  // Searches the rosters in team order and stops at the first match. Unused roster words are
  // skipped before their player number is compared.
  for (int32_t t = 0; t < db::kRawTeams; ++t) {
    for (uint32_t word : g_dbCaches.teams[t].roster) {
      if (!db::rosterUsed(word) || static_cast<int32_t>(db::rosterPlayer(word)) != player) continue;
      if (g_dbCaches.rawTeams == nullptr) return "";
      const char* code = g_dbCaches.rawTeams[t].code;
      return std::string(code, strnlen(code, sizeof g_dbCaches.rawTeams[t].code));
    }
  }
  return "";
}

// Builds one text per entry of WKInjuryLines, in the same order. drawinjuries pairs the two by
// position, so this must run after each change of view.week and must not leave an entry out.
void buildinjuries() {
  WKView& v = g_wk->view;
  v.injuryLines.clear();
  if (g_dbCaches.injuries == nullptr) return;
  const int32_t first = WKWeekFirstDay(g_wk->schedules, v.week);
  // WKInjuryLines takes a 16-bit day; a number outside that range would be cut by the cast and
  // name a different week.
  if (first < 0 || first > 0xFFFF) return;
  for (const WKInjuryLine& line : WKInjuryLines(*g_dbCaches.injuries, static_cast<uint16_t>(first))) {
    const std::string abbr = abbreviationof(line.player);
    char text[160];
    // A player on no roster gets a line without the brackets. snprintf cuts a line that would not
    // fit in text.
    if (!abbr.empty()) {
      std::snprintf(text, sizeof text, "%s %s (%s) - %d %s", playername(line.player, true).c_str(),
                    playername(line.player, false).c_str(), abbr.c_str(), line.length, STRGet(0, 705));
    } else {
      std::snprintf(text, sizeof text, "%s %s - %d %s", playername(line.player, true).c_str(),
                    playername(line.player, false).c_str(), line.length, STRGet(0, 705));
    }
    v.injuryLines.push_back(text);
  }
}

void setvisible(GUIObject* o, bool visible) {
  if (visible) {
    o->flags |= GUI_VISIBLE;
  } else {
    o->flags &= static_cast<uint8_t>(~GUI_VISIBLE);
  }
}

// Goes from slider position to global index to record. An empty week still offers one position,
// for which WKWeekGame returns -1; the record is then null and drawgames shows its text for no
// game.
void choosegame(int32_t position) {
  WKView& v = g_wk->view;
  v.game = WKWeekGame(g_wk->schedules, v.week, position);
  g_wk->record = WKGameRecord(g_wk->schedules, v.game);
  if (g_wk->record == nullptr) v.game = -1;
  showgame();
}

// Handles a new position of the game slider, which picks a trade on the trades page and a game
// otherwise. force is for a change of week or page: the slider goes back to 0, which may equal
// lastGame although another game now belongs to that position.
void gamechanged(GUIObject* slider, bool force) {
  const int32_t position = SliderValue(slider);
  if (!force && position == g_wk->lastGame) return;
  g_wk->lastGame = position;
  WKView& v = g_wk->view;
  if (v.page == kWKPageTrades) {
    // Slider positions start at 0 and trade numbers at 1.
    v.trade = position + 1;
    showtradelogos();
  } else {
    choosegame(position);
  }
  GUIPostEvent(GUI_EVK_REDRAW, 220, 100, 420, 300);
}

int32_t gameslider(GUIObject* slider, int32_t) {
  if (g_wk != nullptr) gamechanged(slider, false);
  return 0;
}

int32_t weekslider(GUIObject* slider, int32_t) {
  if (g_wk == nullptr) return 0;
  const int32_t week = SliderValue(slider);
  if (week == g_wk->lastWeek) return 0;
  g_wk->lastWeek = week;
  WKView& v = g_wk->view;
  v.week = week;
  // Done on whichever page is showing, because pagepressed does not build the injury lines when it
  // switches to them.
  buildinjuries();
  if (v.page == kWKPageGames) {
    GUIObject* games = &v.objects[kWKGameSlider];
    // The slider is resized and set back before gamechanged reads its value, so the position
    // belongs to the new week. On the injuries page this is left to pagepressed, which resizes the
    // slider when the games page returns.
    SliderResize(games, WKGamesInWeek(g_wk->schedules, week), 1);
    SliderSetPos(games, 0);
    gamechanged(games, true);
  } else {
    GUIPostEvent(GUI_EVK_REDRAW, 220, 100, 420, 300);
  }
  return 0;
}

int32_t pagepressed(GUIObject* button, int32_t event) {
  if (g_wk == nullptr || event != GUI_EV_PRESS) return 0;
  WKView& v = g_wk->view;
  GUIObject* o = v.objects;
  const int32_t page = button == &o[kWKTradesButton]     ? kWKPageTrades
                       : button == &o[kWKInjuriesButton] ? kWKPageInjuries
                                                          : kWKPageGames;
  // The mark is taken off the three page buttons before the pressed one gets it, so only the
  // current page is marked.
  for (int32_t b : {kWKTradesButton, kWKInjuriesButton, kWKGamesButton})
    o[b].flags &= static_cast<uint8_t>(~GUI_DRAWFOCUSED);
  button->flags |= GUI_DRAWFOCUSED;
  v.page = page;
  GUIObject* games = &o[kWKGameSlider];
  if (page == kWKPageGames) {
    setvisible(&o[kWKWeekSlider], true);
    setvisible(games, true);
    // Needed even when the week is the same, since the trades page may have given this slider one
    // position per trade.
    SliderResize(games, WKGamesInWeek(g_wk->schedules, v.week), 1);
    SliderSetPos(games, 0);
    gamechanged(games, true);
  } else if (page == kWKPageInjuries) {
    setvisible(&o[kWKWeekSlider], true);
    setvisible(games, false);
  } else {
    setvisible(&o[kWKWeekSlider], false);
    // The game slider serves as the trade slider here and is hidden when there are fewer than two
    // trades to choose from.
    setvisible(games, v.trades >= 2);
    if (v.trades >= 2) {
      SliderResize(games, v.trades, 1);
      SliderSetPos(games, 0);
    }
    // Set directly, as the slider is left alone when there are fewer than two trades. Position 0
    // stands for trade 1, so the next move is compared with the right position.
    g_wk->lastGame = 0;
    v.trade = 1;
    showtradelogos();
  }
  GUIPostEvent(GUI_EVK_REDRAW, 16, 80, 180, 300);
  GUIPostEvent(GUI_EVK_REDRAW, 200, 100, 440, 440);
  return 0;
}

int32_t checkpressed(GUIObject*, int32_t event) {
  if (event == GUI_EV_CHOSEN) AddProcessCallback(WKClose, 0);
  return 0;
}

int32_t standingspressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  // Uses the exit task that queues nothing; WKClose would queue the next-game screen as well.
  AddProcessCallback(WKCloseToStandings, 0);
  AddProcessCallback(TMStandingsOpen, 0);
  return 0;
}

// The windows are raw pointers and must be freed before the destructor, which releases only the
// vectors and strings. The GUI objects are not freed here, so build frees them itself when it
// fails after allocating them.
void freescreen() {
  if (g_wk == nullptr) return;
  for (WIND*& w : g_wk->logo) {
    if (w != nullptr) freewindow(w);
    w = nullptr;
  }
  g_wk->~Screen();
  freeblock(g_wk);
  g_wk = nullptr;
}

void readcareer() {
  uint32_t size = 0, count = 0;
  auto* chunk = static_cast<uint8_t*>(DB_readChunk(db::kChunkCareerStats, &size, &count));
  if (chunk != nullptr) {
    // The chunk is copied, so its block can be freed at once. If the read fails, career stays
    // empty, the trade map has count 0 and the trades page shows its text for no trades.
    g_wk->career.assign(chunk, chunk + size);
    DB_freeBlock(reinterpret_cast<void**>(&chunk));
  }
  g_wk->trades = WKBuildTrades(g_wk->career);
  g_wk->view.trades = g_wk->trades.count;
}

bool build(FEScreenBuild* out) {
  const db::LeagueHeader* h = header();
  if (h == nullptr) return false;
  void* block = allocblock("twit trades", static_cast<int32_t>(sizeof(Screen)), memdefaultflags);
  if (block == nullptr) return false;
  g_wk = new (block) Screen{};
  WKView& v = g_wk->view;
  v.page = kWKPageGames;
  v.game = -1;
  g_wk->schedules = WKSchedulesOf(*h);
  readcareer();

  GUIObject* o = GUIAllocObjects("twitZEB", kObjects);
  if (o == nullptr) {
    freescreen();
    return false;
  }
  v.objects = o;
  const int32_t mode = FEMode();
  // Results are gathered with OR and tested once below, after the logo windows are made, so a
  // single cleanup path covers both.
  int32_t failed = TitleCreate(&o[kWKTitle], STRGet(0, FEModeTitleText(mode)), STRGet(0, 62), 16, 12);
  failed |= ButtonCreate(&o[kWKTradesButton], FEBTN_BUTTON, STRGet(0, 699), LAYItemX(4), LAYItemY(4), 2, pagepressed);
  failed |= ButtonCreate(&o[kWKInjuriesButton], FEBTN_BUTTON, STRGet(0, 28), LAYItemX(5), LAYItemY(5), 2, pagepressed);
  failed |= ButtonCreate(&o[kWKGamesButton], FEBTN_BUTTON, STRGet(0, 700), LAYItemX(6), LAYItemY(6), 2, pagepressed);
  o[kWKGamesButton].flags |= GUI_DRAWFOCUSED;
  failed |= SliderCreate(&o[kWKWeekSlider], 0, LAYItemX(12), LAYItemY(12), LAYItemW(8),
                         WKWeekCount(g_wk->schedules), 1, weekslider);
  failed |= SliderCreate(&o[kWKGameSlider], 1, LAYItemX(11), LAYItemY(11), LAYItemW(9),
                         WKGamesInWeek(g_wk->schedules, 0), 1, gameslider);
  failed |= IconButtonCK(&o[kWKCheck], checkpressed);
  // The standings button is last in WKObject, so leaving it out only takes a smaller count: 7
  // objects instead of 8.
  int32_t count = kWKStandings;
  g_wk->standings = mode != FEMODE_PLAYOFFS && LHType(*h) != kLeaguePlayoffsOnly;
  if (g_wk->standings) {
    failed |= ButtonCreate(&o[kWKStandings], FEBTN_BUTTON, STRGet(0, 890), LAYItemX(7), LAYItemY(7), 2, standingspressed);
    count = kWKObjects;
  }
  // A null window is tolerated: clearlogo, drawlogo and drawwindow each skip it, and the rest of
  // the page still works.
  for (WIND*& w : g_wk->logo) w = createwindowsimple(kLogoWidth, kLogoHeight, 0, 0);
  if (failed != 0) {
    // freescreen does not touch the objects, so they are released here first.
    GUIFreeObjects(o, kObjects);
    freescreen();
    return false;
  }
  // The first game of the schedule the weeks count from.
  const int32_t first = g_wk->schedules.playoffsOnly ? g_wk->schedules.gameCount : 0;
  g_wk->record = WKGameRecord(g_wk->schedules, first);
  v.game = g_wk->record != nullptr ? first : -1;
  // Needs the record and view.game set just above; buildinjuries then uses week 0, the initial
  // value.
  showgame();
  buildinjuries();
  out->objects = o;
  out->count = count;
  out->focus = &o[kWKGamesButton];
  out->paint = WKDraw;
  return true;
}

void drawtext(int32_t font, uint32_t colour, int32_t flags, int32_t x, int32_t y, const std::string& text) {
  FONTSelect(font);
  FONTSetColours(colour, 0xFF000000);
  FONTDrawString(flags, x, y, text.c_str());
}

void drawwindow(int32_t n, int32_t x, int32_t y) {
  const WIND* w = g_wk->logo[static_cast<size_t>(n)];
  if (w != nullptr && w->pixelbase != nullptr) putshapetrans(w->pixelbase, x, y);
}

// Draws downwards from y in steps of 10 pixels.
void drawlines(const std::vector<std::string>& lines, int32_t x, int32_t y) {
  for (const std::string& line : lines) {
    drawtext(0, kWhite, kShadow, x, y, line);
    y += 10;
  }
}

void drawgames() {
  const WKView& v = g_wk->view;
  const db::SchedGame* g = g_wk->record;
  if (v.game < 0 || g == nullptr) {
    drawtext(4, kWhite, kCentred, 400, 220, STRGet(0, 964));
    return;
  }
  // The team names use the small font: in the large one a long name runs
  // into the score at x 550.
  drawwindow(0, 220, 100);
  drawtext(0, kWhite, kShadow, 330, 120, teamname(slotteam(g->away)));
  drawwindow(1, 220, 250);
  drawtext(0, kWhite, kShadow, 330, 270, teamname(slotteam(g->home)));
  char date[64] = {};
  DATEFormatDay(date, sizeof date, g->day);
  drawtext(4, kWhite, kCentred, 400, 100, date);
  // An unplayed game shows its teams and date but stops before the score.
  if (!db::schedPlayed(*g)) {
    drawtext(4, kWhite, kCentred, 400, 220, STRGet(0, 704));
    return;
  }
  drawtext(4, kWhite, kCentred, 550, 120, std::to_string(g->awayGoals));
  drawtext(4, kWhite, kCentred, 550, 270, std::to_string(g->homeGoals));
  // The score comes from the schedule record and the scorers from the game record, so a played
  // game whose record was not read shows its score without names.
  drawlines(v.awayScorers, 330, 150);
  drawlines(v.homeScorers, 330, 300);
}

void drawinjuries() {
  const db::InjuryChunk* chunk = g_dbCaches.injuries;
  if (chunk == nullptr) return;
  const int32_t first = WKWeekFirstDay(g_wk->schedules, g_wk->view.week);
  if (first < 0 || first > 0xFFFF) return;
  int32_t line = 0;
  int32_t lastday = -1;
  // Computed again for the day and the kind text, while the name part comes from view.injuryLines.
  // The same week and the same chunk give the same entries, so line is valid for both.
  for (const WKInjuryLine& inj : WKInjuryLines(*chunk, static_cast<uint16_t>(first))) {
    // The date is drawn only beside the first injury of a day. The start value -1 cannot equal a
    // 16-bit day, so the first entry always gets one.
    if (inj.day != lastday) {
      char date[64] = {};
      DATEFormatDay(date, sizeof date, inj.day);
      drawtext(0, kDateColour, kShadow, 250, 120 + 30 * line, date);
      lastday = inj.day;
    }
    drawtext(0, kWhite, kShadow, 390, 120 + 30 * line, g_wk->view.injuryLines[static_cast<size_t>(line)]);
    // An entry takes 30 pixels, with this text 12 below the name; the ninth and last has its name
    // at y 360 and its kind at 372.
    drawtext(0, kWhite, kShadow, 340, 132 + 30 * line, std::string("(") + STRGet(0, inj.kindText) + ")");
    ++line;
  }
}

void drawtrades() {
  const WKView& v = g_wk->view;
  if (v.trades < 1) {
    drawtext(4, kWhite, kCentred, 400, 220, STRGet(0, 965));
    return;
  }
  drawtext(4, kWhite, kCentred, 400, 100, fillone(STRGet(0, 863), std::to_string(v.trade)));
  const int32_t player =
      v.trade >= 0 && v.trade <= g_wk->trades.count ? g_wk->trades.player[static_cast<size_t>(v.trade)] : -1;
  if (player < 0) {
    drawtext(4, kWhite, kShadow, 300, 170, STRGet(0, 1035));
    drawtext(4, kWhite, kShadow, 300, 190, STRGet(0, 1036));
    return;
  }
  const WKTradeInfo info = WKReadTrade(g_wk->career, player);
  const auto side = [&](int32_t n, int32_t team, int32_t y) {
    if (team >= 0) {
      // Puts the logos at y 100 and 250 for the two calls below, the same places as on the games
      // page.
      drawwindow(n, 220, y - 20);
      drawtext(4, kWhite, kShadow, 330, y, fillone(STRGet(0, 864), teamname(team)));
    } else {
      drawtext(4, kWhite, kShadow, 330, y, STRGet(0, 862));
    }
  };
  side(0, info.teamJoined, 120);
  side(1, info.teamLeft, 270);
  const auto name = [](int32_t p) { return playername(p, true) + " " + playername(p, false); };
  drawtext(0, kWhite, kShadow, 340, 150, name(player));
  int32_t y = 175;
  for (int32_t p : info.tradedWith) {
    if (p >= 0) drawtext(0, kWhite, kShadow, 340, y, name(p));
    // y moves on for a missing player too, so the names keep fixed places: 175 and 200 here, then
    // 300, 325 and 350 below.
    y += 25;
  }
  y = 300;
  for (int32_t p : info.received) {
    if (p >= 0) drawtext(0, kWhite, kShadow, 340, y, name(p));
    y += 25;
  }
}

// Shared by both exit tasks, each passing itself as task. The screen state is freed only after
// FEScreenLeave has returned.
int32_t leave(FETask task, int32_t arg) {
  FEScreenLeave(task, arg, nullptr);
  freescreen();
  ScreenCleanup();
  return 0;
}

}  // namespace

int32_t WKOpen(int32_t arg) { return FEScreenEnter(WKOpen, arg, kLayout, build, WKClose, nullptr); }

int32_t WKClose(int32_t arg) {
  leave(WKClose, arg);
  // Queued only once this screen has been torn down.
  AddProcessCallback(LPOpenNextGame, 0);
  return 0;
}

int32_t WKCloseToStandings(int32_t arg) { return leave(WKCloseToStandings, arg); }

void WKDraw() {
  // The paint hook draws nothing once the state is gone, since each page function uses g_wk
  // without a test.
  if (g_wk == nullptr) return;
  switch (g_wk->view.page) {
    case kWKPageGames:
      drawgames();
      break;
    case kWKPageInjuries:
      drawinjuries();
      break;
    default:
      drawtrades();
      break;
  }
}

const WKView* WKCurrent() { return g_wk != nullptr ? &g_wk->view : nullptr; }
