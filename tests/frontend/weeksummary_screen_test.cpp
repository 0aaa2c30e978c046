// The week summary screen on the headless front end over a season created
// through SEASCreateLeague: the first game shown, a processed game's
// scorers, the week and game sliders driven by scripted clicks, the pages
// and their sliders, one trade, the ways out, and a golden image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "frontend/fe_fixture.h"
#include "frontend/frontend_testseam.h"
#include "frontend/screens.h"
#include "frontend/teamstat.h"
#include "frontend/weeksummary.h"
#include "gui/backdrop.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "gui/slider.h"
#include "league/creation.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "match/lineup.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

// Fixture that gives each test its own new season league and drives the front end by hand, one
// frame() at a time. Opening and closing a screen goes through AddProcessCallback, which only
// queues the call, so a test must run a frame before it looks at WKCurrent() or TMCurrent().
class WeekSummaryScreen : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    fetest::FrontEndVisitTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be checked
    // for here.
    if (HasFatalFailure()) return;
    // Seeded before the league is created, so that whatever the creation draws at random repeats
    // from run to run.
    seedrandom(1234);
    FEInit();
    GUIAddInputFilter(MENUInputFilter);
    LINEUPInstallLeagueOps();
    SEASReset();
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Weeks"), kSEASCreated);
    int number = -1;
    DB_currentLeagueName(&number);
    // Only numbers from 2 up are noted for deletion in TearDown; the initial -1 means that no name
    // lookup filled one in.
    if (number >= 2) made_.push_back(number);
    ASSERT_NE(g_dbCaches.header, nullptr);
    gSettings.current_mode = FEMODE_SEASON;
    // Runs one tick and one frame at a time until the backdrop reports idle, giving up after 600
    // rounds rather than hanging.
    for (int i = 0; i < 600 && BackdropIdle() == 0; ++i) guitest::ScriptDriver::advance(1), frame();
  }
  void TearDown() override {
    // A failed test can leave a screen open. The week summary is closed first, so that a
    // statistics screen opened by that close is still caught by the next check. Both need the
    // front end running, hence before FEShutdown.
    if (WKCurrent() != nullptr) {
      AddProcessCallback(WKCloseToStandings, 0);
      frame();
    }
    if (TMCurrent() != nullptr) {
      AddProcessCallback(TMClose, 0);
      frame();
    }
    FEShutdown();
    SNReset();
    SEASReset();
    DB_freeLeague();
    for (int n : made_) DB_deleteFile(nullptr, n);
    fetest::FrontEndVisitTest::TearDown();
  }
  static void frame() {
    servicesystemtasks(0);
    GUIDispatch();
    GUIDrawPointer();
  }
  static WKSchedules schedules() { return WKSchedulesOf(*g_dbCaches.header); }
  // Season game 0 played 4-1 and processed: the home side's first dressed
  // player scored three, its second one, the away side's first one.
  void playgamezero() {
    // A reference into the cached league, so the score set here is what the screen will find.
    db::SchedGame& g = LHSeasonSchedule(*g_dbCaches.header)[0];
    g.homeGoals = 4;
    g.awayGoals = 1;
    // Zeroed, so players not filled in below have no goals and stay out of the scorer lines.
    db::SGD sgd{};
    const db::TeamRecord* teams = g_dbCaches.teams;
    const auto firstplayers = [&](int side, int slot) {
      // The schedule names league slots, not teams: slotTeam turns the slot into an index into the
      // team records.
      const db::TeamRecord& t = teams[g_dbCaches.header->slotTeam[slot]];
      for (int k = 0; k < 2; ++k) sgd.playerNumber[side][k] = static_cast<int16_t>(db::rosterPlayer(t.roster[k]));
    };
    firstplayers(0, g.home);
    firstplayers(1, g.away);
    // Entry 2 of a player's statistics is his goals. The home entries add up to 3 + 1 = 4 and the
    // away entry to 1, matching the score above.
    sgd.playerStats[0][0][2] = 3;
    sgd.playerStats[0][1][2] = 1;
    sgd.playerStats[1][0][2] = 1;
    ASSERT_EQ(DB_writeGameRecord(0, &sgd, 0), 0);
    SNMarkGameProcessed(0, 0, g_dbCaches.header->processed);
    homeScorer_ = lastname(sgd.playerNumber[0][0]);
    homeSecond_ = lastname(sgd.playerNumber[0][1]);
    awayScorer_ = lastname(sgd.playerNumber[1][0]);
  }
  static std::string lastname(int player) {
    const db::RawPlayer& r = DB_cachedRawPlayers()[player];
    // The name may fill its field with no terminator, so the length is bounded by the field's
    // size.
    return std::string(r.lastName, strnlen(r.lastName, sizeof r.lastName));
  }
  void open() {
    AddProcessCallback(WKOpen, 0);
    for (int i = 0; i < 3; ++i) guitest::ScriptDriver::advance(1), frame();
    ASSERT_NE(WKCurrent(), nullptr);
  }
  // Valid only while the week summary is open, since WKCurrent() is null otherwise.
  static GUIObject* object(int i) { return &WKCurrent()->objects[i]; }
  // Script lines for a click on the object's centre: move, press, release. Tick 5 gives lines at
  // ticks 2, 5 and 7, so clicks in one script need to be spaced wider than that to stay in order.
  // The position is taken now, not when the click is played.
  static std::string click(int tick, const GUIObject* o) {
    const int x = (o->bounds.x0 + o->bounds.x1) / 2, y = (o->bounds.y0 + o->bounds.y1) / 2;
    const std::string at = " mouse " + std::to_string(x) + " " + std::to_string(y);
    return std::to_string(tick - 3) + at + " 0\n" + std::to_string(tick) + at + " 1\n" + std::to_string(tick + 2) +
           at + " 0\n";
  }
  static bool shown(int i) { return (object(i)->flags & GUI_VISIBLE) != 0; }

  std::vector<int> made_;
  std::string homeScorer_, homeSecond_, awayScorer_;
};

TEST_F(WeekSummaryScreen, OpensOnTheFirstGameWithItsScorers) {
  playgamezero();
  // The assertions inside playgamezero() end only the helper; this one ends the test.
  ASSERT_FALSE(HasFatalFailure());
  open();
  const WKView* v = WKCurrent();
  EXPECT_EQ(v->page, kWKPageGames);
  EXPECT_EQ(v->week, 0);
  EXPECT_EQ(v->game, 0);
  EXPECT_TRUE(v->gameRead);
  // A goal count follows the name only above one goal, and two scorers share a line.
  EXPECT_EQ(v->homeScorers, (std::vector<std::string>{homeScorer_ + "(3), " + homeSecond_}));
  EXPECT_EQ(v->awayScorers, (std::vector<std::string>{awayScorer_}));
  EXPECT_EQ(SliderTotal(object(kWKWeekSlider)), WKWeekCount(schedules()));
  EXPECT_EQ(SliderTotal(object(kWKGameSlider)), WKGamesInWeek(schedules(), 0));
  EXPECT_TRUE(shown(kWKStandings)) << "a season league offers the standings";
}

TEST_F(WeekSummaryScreen, UnprocessedGameReadsNoRecord) {
  open();
  EXPECT_EQ(WKCurrent()->game, 0);
  EXPECT_FALSE(WKCurrent()->gameRead);
  EXPECT_TRUE(WKCurrent()->homeScorers.empty());
}

TEST_F(WeekSummaryScreen, ScriptedClicksStepWeekAndGame) {
  open();
  const WKSchedules s = schedules();
  // The clicks need somewhere to go: a second week, and a second game within it.
  ASSERT_GE(WKWeekCount(s), 2);
  ASSERT_GE(WKGamesInWeek(s, 1), 2);
  std::string script = click(5, &object(kWKWeekSlider)->children[2]);
  script += click(20, &object(kWKGameSlider)->children[2]);
  script += "35 end\n";
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load(script, &error)) << error;
  // Holds a pair only when it differs from the last one, so a double or missing step shows up. The
  // game is a schedule index, not a position in the week, which is why WKWeekGame gives the
  // expected values. Changing the week selects its first game.
  std::vector<std::pair<int, int>> seen;
  driver.run([&] {
    frame();
    const std::pair<int, int> now{WKCurrent()->week, WKCurrent()->game};
    if (seen.empty() || seen.back() != now) seen.push_back(now);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                      {0, 0}, {1, WKWeekGame(s, 1, 0)}, {1, WKWeekGame(s, 1, 1)}}));
  EXPECT_EQ(SliderTotal(object(kWKGameSlider)), WKGamesInWeek(s, 1));
}

TEST_F(WeekSummaryScreen, PagesShowTheirSlidersAndOneTrade) {
  // One trade: a player of slot 0's team left it for slot 1's team.
  uint32_t size = 0, count = 0;
  auto* career = static_cast<uint8_t*>(DB_readChunk(db::kChunkCareerStats, &size, &count));
  ASSERT_NE(career, nullptr);
  const int from = g_dbCaches.header->slotTeam[0], to = g_dbCaches.header->slotTeam[1];
  const int player = static_cast<int>(db::rosterPlayer(g_dbCaches.teams[from].roster[3]));
  // The player's whole 344-byte record must lie inside the chunk before it is written to.
  ASSERT_LE(static_cast<uint32_t>(player + 1) * 344, size);
  const int16_t trade = 1;
  // Offset 4 holds the trade's number, counted from 1; the next two bytes are the team left and
  // the team joined.
  std::memcpy(career + player * 344 + 4, &trade, 2);
  career[player * 344 + 6] = static_cast<uint8_t>(from);
  career[player * 344 + 7] = static_cast<uint8_t>(to);
  // Written back before the screen opens, so that its trade count includes this one.
  ASSERT_EQ(DB_writeChunk(db::kChunkCareerStats, career, size, count), 0);
  DB_freeBlock(reinterpret_cast<void**>(&career));
  open();
  EXPECT_EQ(WKCurrent()->trades, 1);

  // The page changes within GUISendEvent itself, so no frame is needed before the checks.
  GUISendEvent(object(kWKInjuriesButton), GUI_EV_PRESS);
  EXPECT_EQ(WKCurrent()->page, kWKPageInjuries);
  EXPECT_TRUE(shown(kWKWeekSlider));
  EXPECT_FALSE(shown(kWKGameSlider));
  EXPECT_NE(object(kWKInjuriesButton)->flags & GUI_DRAWFOCUSED, 0);
  EXPECT_EQ(object(kWKGamesButton)->flags & GUI_DRAWFOCUSED, 0);

  GUISendEvent(object(kWKTradesButton), GUI_EV_PRESS);
  EXPECT_EQ(WKCurrent()->page, kWKPageTrades);
  EXPECT_FALSE(shown(kWKWeekSlider));
  EXPECT_FALSE(shown(kWKGameSlider)) << "one trade needs no game slider";
  EXPECT_EQ(WKCurrent()->trade, 1);

  GUISendEvent(object(kWKGamesButton), GUI_EV_PRESS);
  EXPECT_TRUE(shown(kWKWeekSlider));
  EXPECT_TRUE(shown(kWKGameSlider));
  EXPECT_EQ(WKCurrent()->game, 0);
}

TEST_F(WeekSummaryScreen, CheckLeavesForTheNextGameStandingsForTheTable) {
  open();
  // Forgets earlier openings, so that the list below holds just what the check button opened.
  FEOpenedScreens().clear();
  object(kWKCheck)->callback(object(kWKCheck), GUI_EV_CHOSEN);
  frame();
  frame();
  EXPECT_EQ(WKCurrent(), nullptr);
  EXPECT_EQ(FEOpenedScreens(), (std::vector<int32_t>{FESCREEN_NEXTGAME}));
  // Leaves the next-game screen before the week summary is opened a second time.
  AddProcessCallback(FEScreenExit, 0);
  frame();

  open();
  object(kWKStandings)->callback(object(kWKStandings), GUI_EV_PRESS);
  frame();
  EXPECT_EQ(WKCurrent(), nullptr);
  ASSERT_NE(TMCurrent(), nullptr);
  // The standings, not the team statistics; their check button comes back
  // here.
  EXPECT_EQ(TMCurrent()->st.standings, 1);
  GUIObject* check = &GUIGetMenu()->levels[0].children[7];
  // A button without a callback of its own is handled by the handler in its kind data.
  GUIHandler h = check->callback != nullptr ? check->callback : check->kinddata.handler;
  ASSERT_NE(h, nullptr);
  h(check, GUI_EV_CHOSEN);
  frame();
  frame();
  EXPECT_EQ(TMCurrent(), nullptr);
  EXPECT_NE(WKCurrent(), nullptr) << "the standings' check button goes back to the week summary";
}

TEST_F(WeekSummaryScreen, GoldenPlayedGame) {
  playgamezero();
  ASSERT_FALSE(HasFatalFailure());
  // The set-up has already drawn random numbers; seeding again gives the screen the same sequence
  // however many were used.
  seedrandom(1234);
  // Queued directly instead of through open(), which would run three frames before the script
  // starts.
  AddProcessCallback(WKOpen, 0);
  guitest::ScriptDriver driver;
  std::string error;
  // The pointer is parked at a fixed spot because frame() draws it into the picture; the shot at
  // tick 90 leaves the screen time to settle.
  ASSERT_TRUE(driver.load("1 mouse 8 470 0\n90 shot weeksummary_game\n92 end\n", &error)) << error;
  const auto shots = driver.run([] { return frame(), true; }, 120);
  ASSERT_EQ(shots.size(), 1u);
  for (const auto& [name, tga] : shots) guitest::expectscriptgolden(name, tga);
}

}  // namespace
