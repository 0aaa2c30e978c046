// The season calendar screen on the headless front end over a season
// created through SEASCreateLeague: the month it opens on, the results of
// the chosen team's played games on their day cells, the month arrows and
// the team ladder driven by scripted clicks, the all-star result in
// January, the way back, and a golden image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "frontend/calendar.h"
#include "frontend/fe_fixture.h"
#include "frontend/frontend_testseam.h"
#include "frontend/screens.h"
#include "gui/backdrop.h"
#include "gui/guimgr.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "league/creation.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "match/lineup.h"
#include "shell/dbdate.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

// The front end started as FEMain starts it, with a new season league.
class CalendarScreen : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    fetest::FrontEndVisitTest::SetUp();
    if (HasFatalFailure()) return;
    seedrandom(1234);
    FEInit();
    GUIAddInputFilter(MENUInputFilter);
    LINEUPInstallLeagueOps();
    SEASReset();
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Calendar"), kSEASCreated);
    int number = -1;
    DB_currentLeagueName(&number);
    if (number >= 2) made_.push_back(number);
    ASSERT_NE(g_dbCaches.header, nullptr);
    g_dbCaches.header->userSlot = 0;
    FEReturnScreen = LPOpenNextGame;
    // The backdrop's first picture is up before the screen is drawn.
    for (int i = 0; i < 600 && BackdropIdle() == 0; ++i) guitest::ScriptDriver::advance(1), frame();
  }
  void TearDown() override {
    if (CALCurrent() != nullptr) {
      AddProcessCallback(CALClose, 0);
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
  static std::span<db::SchedGame> season() { return LHSeasonSchedule(*g_dbCaches.header); }
  // Slot 0's first two games: an away win 3-2 and a home loss 2-3.
  void playfirstgames() {
    int played = 0;
    for (db::SchedGame& g : season()) {
      if (!db::schedIsGame(g) || (g.home != 0 && g.away != 0)) continue;
      if (played == 0) {
        g.homeGoals = g.home == 0 ? 3 : 2;
        g.awayGoals = g.home == 0 ? 2 : 3;
      } else {
        g.homeGoals = g.home == 0 ? 2 : 3;
        g.awayGoals = g.home == 0 ? 3 : 2;
      }
      games_.push_back(g);
      if (++played == 2) break;
    }
    ASSERT_EQ(played, 2);
  }
  void open() {
    AddProcessCallback(CALOpen, 0);
    for (int i = 0; i < 3; ++i) guitest::ScriptDriver::advance(1), frame();
    ASSERT_NE(CALCurrent(), nullptr);
  }
  static GUIObject* object(int i) { return &GUIGetMenu()->levels[0].children[i]; }
  // The script line of a click at the centre of an object.
  static std::string click(int tick, const GUIObject* o) {
    const int x = (o->bounds.x0 + o->bounds.x1) / 2, y = (o->bounds.y0 + o->bounds.y1) / 2;
    // The pointer comes to rest on the object before its button goes down.
    const std::string at = " mouse " + std::to_string(x) + " " + std::to_string(y);
    return std::to_string(tick - 3) + at + " 0\n" + std::to_string(tick) + at + " 1\n" +
           std::to_string(tick + 2) + " mouse " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
  }

  std::vector<int> made_;
  std::vector<db::SchedGame> games_;
};

constexpr int kTeamLadder = 1, kMonthLadder = 2, kAccept = 3;

int dayofmonth(uint16_t day, int month) {
  const CALMonth& m = CALMonthTable[static_cast<size_t>(month)];
  return day - DB_makeDate(m.year, m.month, 1) + 1;
}

TEST_F(CalendarScreen, OpensOnTheFirstOpenMonthWithResultsOnTheirCells) {
  playfirstgames();
  ASSERT_FALSE(HasFatalFailure());
  open();
  const CALView* v = CALCurrent();
  EXPECT_EQ(v->slot, 0);
  const int month = CALFirstOpenMonth(season(), 0);
  EXPECT_EQ(v->month, month);
  ASSERT_EQ(CALMonthOfDay(games_[0].day), month) << "the fixture's games lie in the month shown";
  ASSERT_EQ(CALMonthOfDay(games_[1].day), month);
  ASSERT_EQ(v->results, 2);
  const std::string win = STRGet(0, 538), loss = STRGet(0, 559);
  EXPECT_EQ(v->result[0], win + " 3-2");
  EXPECT_EQ(v->result[1], loss + " 3-2");
  const CALGrid grid = CALLayoutDays(month);
  EXPECT_EQ(v->resultCell[0], grid.cell[static_cast<size_t>(dayofmonth(games_[0].day, month))]);
  EXPECT_EQ(v->resultCell[1], grid.cell[static_cast<size_t>(dayofmonth(games_[1].day, month))]);
  for (int i = 0; i < v->games.count; ++i) {
    const db::SchedGame& g = v->games.game[static_cast<size_t>(i)];
    EXPECT_TRUE(g.home == 0 || g.away == 0);
    EXPECT_EQ(CALMonthOfDay(g.day), month);
  }
  // The month line counts from the team statistics (nothing stored yet).
  EXPECT_EQ(v->monthLine, std::string(STRGet(0, CALMonthTable[static_cast<size_t>(month)].nameText)) + " 0 - 0 - 0");
}

TEST_F(CalendarScreen, ScriptedClicksChangeMonthAndTeamThenLeave) {
  open();
  const int first = CALCurrent()->month;
  GUIObject* months = object(kMonthLadder);
  GUIObject* teams = object(kTeamLadder);
  ASSERT_EQ(months->kind, GUI_KIND_LADDER);
  ASSERT_EQ(months->childcount, 3) << "the month ladder has its arrows";
  // Child 2 steps forward, child 1 back.
  std::string script = click(5, &months->children[2]);
  script += click(20, &months->children[2]);
  script += click(35, &teams->children[2]);
  script += "50 end\n";
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load(script, &error)) << error;
  std::vector<int> seen;
  driver.run([&] {
    frame();
    if (CALCurrent() != nullptr && (seen.empty() || seen.back() != CALCurrent()->month))
      seen.push_back(CALCurrent()->month);
    return true;
  });
  ASSERT_NE(CALCurrent(), nullptr);
  EXPECT_EQ(seen, (std::vector<int>{first, (first + 1) % kCalMonths, (first + 2) % kCalMonths}));
  const CALView* v = CALCurrent();
  EXPECT_EQ(v->grid.cell[1], CALLayoutDays(v->month).cell[1]);
  // The team ladder's next entry: the slot after 0 in name order.
  EXPECT_NE(v->slot, 0);
  EXPECT_EQ(LadderCurrent(teams), 1 + [&] {
    int entry = 0;
    for (int i = 0; i < LadderCount(teams); ++i)
      if (LadderChoices(teams)[i] == std::string(g_dbCaches.rawTeams[g_dbCaches.header->slotTeam[0]].textName).substr(0, 19))
        entry = i;
    return entry;
  }());
  for (int i = 0; i < v->games.count; ++i) {
    const db::SchedGame& g = v->games.game[static_cast<size_t>(i)];
    EXPECT_TRUE(g.home == v->slot || g.away == v->slot);
  }
  // The accept button leaves for the return screen.
  FEOpenedScreens().clear();
  object(kAccept)->callback(object(kAccept), GUI_EV_CHOSEN);
  frame();
  EXPECT_EQ(CALCurrent(), nullptr);
  EXPECT_EQ(FEOpenedScreens(), (std::vector<int32_t>{FESCREEN_NEXTGAME}));
}

TEST_F(CalendarScreen, JanuaryShowsTheAllStarResultOnTheEighteenth) {
  g_dbCaches.header->allStarHomeGoals = 4;
  g_dbCaches.header->allStarAwayGoals = 2;
  open();
  GUIObject* months = object(kMonthLadder);
  LadderSetCurrent(months, kCalJanuary);
  CALMonthChanged(months, GUI_EV_PRESS);
  const CALView* v = CALCurrent();
  ASSERT_EQ(v->month, kCalJanuary);
  ASSERT_GE(v->results, 1);
  const std::string want = std::string(1, STRGet(0, 820)[0]) + ":4 " + std::string(1, STRGet(0, 821)[0]) + ":2";
  EXPECT_EQ(v->result[static_cast<size_t>(v->results - 1)], want);
  EXPECT_EQ(v->resultCell[static_cast<size_t>(v->results - 1)], CALLayoutDays(kCalJanuary).cell[kCalAllStarDay]);
  // Not played yet (255): no result text for it.
  g_dbCaches.header->allStarHomeGoals = 255;
  LadderSetCurrent(months, kCalFebruary);
  CALMonthChanged(months, GUI_EV_PRESS);
  LadderSetCurrent(months, kCalJanuary);
  CALMonthChanged(months, GUI_EV_PRESS);
  for (int i = 0; i < CALCurrent()->results; ++i) EXPECT_NE(CALCurrent()->result[static_cast<size_t>(i)], want);
}

TEST_F(CalendarScreen, GoldenMonthWithResults) {
  playfirstgames();
  ASSERT_FALSE(HasFatalFailure());
  seedrandom(1234);
  AddProcessCallback(CALOpen, 0);
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load("1 mouse 8 470 0\n90 shot calendar_results\n92 end\n", &error)) << error;
  const auto shots = driver.run([] { return frame(), true; }, 120);
  ASSERT_EQ(shots.size(), 1u);
  for (const auto& [name, tga] : shots) guitest::expectscriptgolden(name, tga);
}

}  // namespace
