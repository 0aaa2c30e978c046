// The league hub on the headless front end: what it shows, the period
// spinner, the team-management ladder, continuing (with the choice dialog
// for several human teams), the simulate dialog in days mode, and the way
// from the hub through the next-game screen to a simulated game and back.
#include "league/hub.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frontend/dates.h"
#include "frontend/gamesetup.h"
#include "gui/ladder.h"
#include "gui/scrolllist.h"
#include "gui/slider.h"
#include "league/hubrules.h"
#include "league/hubscreenfixture.h"
#include "frontend/ctrlselect.h"
#include "match/play_fixture.h"
#include "match/playgame.h"

namespace {

using leaguescreens::LeagueScreens;
using leaguescreens::opened;

class HubScreen : public LeagueScreens {
 protected:
  GUIObject& object(int i) { return LCCurrentView().objects[i]; }
  static std::string dateLine(uint16_t day) {
    char date[64];
    DATEFormatDay(date, sizeof date, day);
    char text[128];
    std::snprintf(text, sizeof text, STRGet(0, 49), date);
    return text;
  }
};

TEST_F(HubScreen, ShowsTheLeagueBeforeAnyResult) {
  openHub();
  const LCView v = LCCurrentView();
  EXPECT_EQ(SNIsHubMode(), 1);
  EXPECT_EQ(FEReturnScreen, LCOpen);
  EXPECT_EQ(FEScreenExit, LCClose);
  // A new season allows trades: trade, free agents, create player, edit
  // lines, coach.
  ASSERT_EQ(v.ladderRows, 5);
  const int want[] = {kLCTrade, kLCFreeAgents, kLCCreatePlayer, kLCEditLines, kLCCoach};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v.ladderEntries[i], want[i]) << i;
  EXPECT_FALSE(v.dateShown) << "no game has a result yet";
  EXPECT_FALSE(visible(object(LC_OBJ_DATEBOX)));
  EXPECT_TRUE(v.simulateShown);
  EXPECT_EQ(SpinnerCurrent(&object(LC_OBJ_PERIOD)), static_cast<int>((header().rules >> 16) & 3));
  guitest::expectscriptgolden("lc_season", shot());
}

TEST_F(HubScreen, ThePeriodSpinnerWritesBits16And17Only) {
  header().rules = 0xFFFFFFFFu & ~(3u << 16);  // every other bit set, 5-minute periods
  openHub();
  GUIObject& spinner = object(LC_OBJ_PERIOD);
  EXPECT_EQ(SpinnerCurrent(&spinner), 0);
  GUISendEvent(&spinner, GUI_EV_PRESS);
  driver_.run(2);
  EXPECT_EQ(SpinnerCurrent(&spinner), 1);
  EXPECT_EQ(header().rules, (0xFFFFFFFFu & ~(3u << 16)) | (1u << 16));
  GUISendEvent(&spinner, GUI_EV_PRESS);
  driver_.run(2);
  EXPECT_EQ(header().rules, (0xFFFFFFFFu & ~(3u << 16)) | (2u << 16));
}

// Ladder rows open the screens they name; rows of screens not built (create
// player) show 1201 and stay.
struct LadderCase {
  const char* name;
  bool trades;
  int row;
  const char* opens;  // nullptr: the not-ready message
};
class HubLadder : public HubScreen, public ::testing::WithParamInterface<LadderCase> {};

TEST_P(HubLadder, RowOpensItsScreen) {
  const LadderCase& c = GetParam();
  if (!c.trades) header().flags = static_cast<uint8_t>(header().flags & ~kLHTrades);
  openHub();
  GUIObject& ladder = object(LC_OBJ_TEAMMGMT);
  LadderCurrent(&ladder) = c.row;
  GUISendEvent(&ladder, GUI_EV_CHOSEN);
  driver_.run(4);
  if (c.opens) {
    EXPECT_EQ(opened(), std::vector<std::string>{c.opens});
    EXPECT_FALSE(LCCurrentView().open);
  } else {
    EXPECT_TRUE(opened().empty());
    EXPECT_NE(topTexts().find(STRGet(0, GS_TEXT_NOT_READY)), std::string::npos) << topTexts();
    EXPECT_TRUE(LCCurrentView().open);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, HubLadder,
                         ::testing::Values(LadderCase{"TradesTrade", true, 0, "trade:0"},
                                           LadderCase{"TradesCreatePlayer", true, 2, "createplayer:0"},
                                           LadderCase{"TradesEditLines", true, 3, "editlines:0"},
                                           LadderCase{"TradesCoach", true, 4, "coach:0"},
                                           LadderCase{"NoTradesEditLines", false, 0, "editlines:0"},
                                           LadderCase{"NoTradesCoach", false, 1, "coach:0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Continue: the user slot by the human teams left, then the next-game
// screen; several candidates open the choice dialog instead.
struct ContinueCase {
  const char* name;
  uint8_t userSlot;
  int humans[3];  // human slots (-1 none)
  uint8_t expectSlot;
};
class HubContinueScreen : public HubScreen, public ::testing::WithParamInterface<ContinueCase> {};

TEST_P(HubContinueScreen, ContinuesWithTheUserTeam) {
  const ContinueCase& c = GetParam();
  db::LeagueHeader& h = header();
  h.team[0].flags = 0;
  for (int s : c.humans)
    if (s >= 0) h.team[s].flags = kLTHuman;
  h.userSlot = c.userSlot;
  openHub();
  GUISendEvent(&object(LC_OBJ_CONTINUE), GUI_EV_CHOSEN);
  driver_.run(4);
  EXPECT_EQ(opened(), std::vector<std::string>{"nextgame:0"});
  EXPECT_EQ(header().userSlot, c.expectSlot);
}

INSTANTIATE_TEST_SUITE_P(Cases, HubContinueScreen,
                         ::testing::Values(ContinueCase{"UserKept", 5, {5, 7, -1}, 5},
                                           ContinueCase{"OneCandidate", 255, {9, -1, -1}, 9},
                                           ContinueCase{"NoHumanLeft", 3, {-1, -1, -1}, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HubScreen, SeveralCandidatesAreChosenInTheDialog) {
  header().team[6].flags = kLTHuman;
  header().team[2].flags = kLTHuman;
  header().userSlot = 255;
  openHub();
  GUISendEvent(&object(LC_OBJ_CONTINUE), GUI_EV_CHOSEN);
  driver_.run(3);
  const LCView v = LCCurrentView();
  ASSERT_NE(v.chooseDialog, nullptr);
  EXPECT_EQ(v.chooseRows, 3) << "slots 0, 2 and 6";
  EXPECT_TRUE(opened().empty()) << "the hub stays while the dialog is up";
  // Cancel stays on the hub.
  GUISendEvent(&v.chooseDialog[3], GUI_EV_PRESS);
  driver_.run(3);
  EXPECT_EQ(LCCurrentView().chooseDialog, nullptr);
  EXPECT_TRUE(opened().empty());
  EXPECT_TRUE(LCCurrentView().open);
  // Again, and the second row (slot 2) chosen.
  GUISendEvent(&object(LC_OBJ_CONTINUE), GUI_EV_CHOSEN);
  driver_.run(3);
  GUIObject* dialog = LCCurrentView().chooseDialog;
  ASSERT_NE(dialog, nullptr);
  GUIObject* rows = ScrollListContainer(&dialog[2])->children;
  GUISendEvent(&rows[1], GUI_EV_PRESS);
  driver_.run(4);
  EXPECT_EQ(header().userSlot, 2);
  EXPECT_EQ(opened(), std::vector<std::string>{"nextgame:0"});
}

TEST_F(HubScreen, SimulatingDaysStopsAtTheChosenDayAndShowsIt) {
  openHub();
  GUISendEvent(&object(LC_OBJ_SIMULATE), GUI_EV_PRESS);
  driver_.run(3);
  LCView v = LCCurrentView();
  ASSERT_NE(v.simDialog, nullptr);
  const LCSimRange range = LCSimMenuRange();
  ASSERT_FALSE(range.rounds);
  EXPECT_EQ(v.simPositions, range.positions);
  char first[64];
  DATEFormatDay(first, sizeof first, range.firstDay);
  EXPECT_STREQ(v.simLine, first);

  // Four days on: the line follows the slider.
  GUIObject& slider = v.simDialog[LC_SIM_SLIDER];
  SliderSetPos(&slider, 4);
  GUISendEvent(&slider, GUI_EV_RELEASE);
  driver_.run(2);
  char target[64];
  const uint16_t day = static_cast<uint16_t>(range.firstDay + 4);
  DATEFormatDay(target, sizeof target, day);
  EXPECT_STREQ(LCCurrentView().simLine, target);

  GUISendEvent(&v.simDialog[LC_SIM_ACCEPT], GUI_EV_PRESS);
  driver_.run(4);
  v = LCCurrentView();
  EXPECT_EQ(v.simDialog, nullptr) << "accepting closes the dialog";
  // Every game up to the day has a result, none after it.
  for (const db::SchedGame& g : LHSeasonSchedule(header())) {
    if (g.day <= day) {
      EXPECT_GE(g.homeGoals, 0) << g.day;
    } else {
      EXPECT_EQ(g.homeGoals, -1) << g.day;
    }
  }
  ASSERT_TRUE(v.dateShown);
  const std::string want = dateLine(LCSimResultDay());
  EXPECT_NE(want.find(v.dateLines[0]), std::string::npos);
  std::string joined = std::string(v.dateLines[0]) + "^" + v.dateLines[1] + "^" + v.dateLines[2];
  EXPECT_EQ(joined, want);
}

// The way through both screens: hub, continue, the next-game screen, a
// simulated game, back to the hub, which shows its date.
TEST_F(HubScreen, HubToNextGameToASimulatedGameAndBack) {
  LCTargetTable lc = LCDefaultTargets();
  LCSetTargets(&lc);
  LPTargetTable lp = LPDefaultTargets();
  lp.hub = LCOpen;
  LPSetTargets(&lp);
  openHub();
  GUISendEvent(&object(LC_OBJ_CONTINUE), GUI_EV_CHOSEN);
  driver_.run(6);
  ASSERT_FALSE(LCCurrentView().open);
  ASSERT_TRUE(LPCurrentView().open);
  EXPECT_EQ(SNIsHubMode(), 0);
  db::SchedGame game{};
  const int index = LPFindNextGame(0, &game);
  ASSERT_GE(index, 0);
  GUISendEvent(&LPCurrentView().objects[LP_OBJ_ACTION], GUI_EV_PRESS);
  driver_.run(3);
  ASSERT_GE(LHSeasonSchedule(header())[static_cast<size_t>(index)].homeGoals, 0);
  driver_.run(kLPPlayGuardTicks);
  GUISendEvent(&LPCurrentView().objects[LP_OBJ_HUB], GUI_EV_PRESS);
  driver_.run(6);
  ASSERT_TRUE(LCCurrentView().open);
  EXPECT_FALSE(LPCurrentView().open);
  const LCView v = LCCurrentView();
  EXPECT_TRUE(v.dateShown);
  EXPECT_EQ(SNLastResultDay(), LCSimResultDay());
  char date[64];
  DATEFormatDay(date, sizeof date, SNLastResultDay());
  const std::string joined = std::string(v.dateLines[0]) + "^" + v.dateLines[1] + "^" + v.dateLines[2];
  EXPECT_NE(joined.find(date), std::string::npos) << joined;
  EXPECT_GE(SNLastResultDay(), game.day);
}

// A league game from end to end: the hub, the next-game screen, controller
// selection giving the user team the keyboard, the match played headless
// on the stepped clock with the shortest periods, then the next-game
// screen storing its result and the hub showing the result's date.
TEST_F(HubScreen, HubToNextGameThroughControllersToAPlayedMatchAndBack) {
  namespace fs = std::filesystem;
  LCTargetTable lc = LCDefaultTargets();
  LCSetTargets(&lc);
  LPTargetTable lp = LPDefaultTargets();
  lp.hub = LCOpen;
  LPSetTargets(&lp);
  header().rules &= ~(3u << 16);  // the shortest periods
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  openHub();
  GUISendEvent(&object(LC_OBJ_CONTINUE), GUI_EV_CHOSEN);
  driver_.run(6);
  ASSERT_TRUE(LPCurrentView().open);
  db::SchedGame game{};
  const int index = LPFindNextGame(0, &game);
  ASSERT_GE(index, 0);
  const int side = game.home == 0 ? 0 : 1;

  // Controllers: the user team's first slot takes the keyboard; start.
  driver_.run(kLPPlayGuardTicks + 2);
  GUISendEvent(&LPCurrentView().objects[LP_OBJ_CONTROLLERS], GUI_EV_CHOSEN);
  driver_.run(6);
  ASSERT_EQ(CSIsOpen(), 1) << "controller selection is open";
  GUIObject* screen = GUIGetMenu()->levels[0].children;
  GUISendEvent(&screen[13 + (side == 0 ? 0 : 6)], GUI_EV_PRESS);
  driver_.run(3);
  screen[30].callback(&screen[30], GUI_EV_CHOSEN);
  driver_.run(6);
  ASSERT_EQ(CSIsOpen(), 0);
  ASSERT_EQ(FEExitFlag, FE_PLAY) << "the front end leaves for the match";
  EXPECT_EQ(LPGamePending, 1);
  EXPECT_EQ(header().currentGameIndex, index);
  db::GameInfo& block = FEGameBlock();
  EXPECT_EQ(block.game.users[side][0], 1) << "the user team's keyboard reached the game";
  EXPECT_EQ(block.game.devices[side][0], CS_DEV_KEYBOARD);
  EXPECT_EQ(block.game.users[1 - side][0], 0);

  // The match, as main plays it between two visits of the front end.
  FEShutdown();
  for (const char* dir : {gSettings.game_directory, gSettings.cd_directory}) {
    const fs::path gamedata = fs::path(dir) / "GAMEDATA";
    fs::create_directories(gamedata);
    for (const char* name : {"ANIMS.VIV", "PLYRCOMN.VIV"})
      fs::copy_file(matchanimdir() / "GAMEDATA" / name, gamedata / name, fs::copy_options::overwrite_existing);
  }
  MatchResetAll();
  pggame = &block;
  pgheadless = true;
  PGPrepareGame();
  ASSERT_EQ(PGPlayGame(), 1);
  const int homegoals = teamingame[0].score, awaygoals = teamingame[1].score;
  MatchResetAll();
  pggame = nullptr;
  EXPECT_EQ(block.game.source, kLPEndPlayed) << "played to its end";
  EXPECT_EQ(block.stats.teams[0].goalsfor, homegoals);

  // The next visit starts as the front end starts in a league mode: the
  // league is read again and the next-game screen stores the game.
  savesettings();
  FEInit();
  FEExitFlag = FE_STAY;
  AddProcessCallback(FEStartup, 0);
  driver_.run(8);
  ASSERT_TRUE(LPCurrentView().open) << "message " << LPCurrentView().lastMessage << " mode " << FEMode();
  const db::SchedGame& stored = LHCurrentSchedule(header())[static_cast<size_t>(index)];
  EXPECT_EQ(stored.homeGoals, homegoals);
  EXPECT_EQ(stored.awayGoals, awaygoals);
  EXPECT_EQ(SNGameProcessed(index, 0, header().processed), 1);
  EXPECT_EQ(LPGamePending, 0);
  EXPECT_NE(std::string(LPCurrentView().lastResult), "") << "the last result is shown";
  db::SchedGame next{};
  EXPECT_GT(LPFindNextGame(0, &next), index) << "the next game is offered";

  // Back at the hub: the date of the result.
  driver_.run(kLPPlayGuardTicks + 2);
  GUISendEvent(&LPCurrentView().objects[LP_OBJ_HUB], GUI_EV_PRESS);
  driver_.run(6);
  ASSERT_TRUE(LCCurrentView().open);
  const LCView v = LCCurrentView();
  ASSERT_TRUE(v.dateShown);
  char date[64];
  DATEFormatDay(date, sizeof date, SNLastResultDay());
  const std::string joined = std::string(v.dateLines[0]) + "^" + v.dateLines[1] + "^" + v.dateLines[2];
  EXPECT_NE(joined.find(date), std::string::npos) << joined;
  EXPECT_GE(SNLastResultDay(), game.day);
}

}  // namespace
