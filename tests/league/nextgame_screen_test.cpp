// The next-game screen on the headless front end: what it shows of the
// user team's next game, the guard on the play buttons, playing (through
// the recorded start task), a played game stored when the screen is
// entered again, simulating, and the refusals.
#include "league/nextgame_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/dates.h"
#include "frontend/frontend.h"
#include "frontend/frontend_testseam.h"
#include "shell/config.h"
#include "gui/dialog.h"
#include "gui/ladder.h"
#include "league/hubscreenfixture.h"
#include "shell/gameinfo.h"

namespace {

using leaguescreens::LeagueScreens;
using leaguescreens::opened;

class NextGameScreen : public LeagueScreens {
 protected:
  GUIObject& object(int i) { return LPCurrentView().objects[i]; }
  // Runs the frames of the guard.
  void waitGuard() { driver_.run(kLPPlayGuardTicks + 2); }
  // Uses the front end's own formatter, so the expected date follows its format instead of being
  // spelled out in the tests.
  static std::string dateOf(uint16_t day) {
    char buffer[64];
    DATEFormatDay(buffer, sizeof buffer, day);
    return buffer;
  }
  // Builds the last-result line the screen should show: text 707, then the home team's code and
  // goals, then the away team's. The precision in %.4s takes at most four characters of each code.
  static std::string resultLine(const db::SchedGame& g) {
    char buffer[96];
    const auto* teams = g_dbCaches.rawTeams;
    const db::LeagueHeader& h = header();
    std::snprintf(buffer, sizeof buffer, "%s:%.4s %d  %.4s %d", STRGet(0, 707), teams[h.slotTeam[g.home]].code,
                  g.homeGoals, teams[h.slotTeam[g.away]].code, g.awayGoals);
    return buffer;
  }
};

TEST_F(NextGameScreen, ShowsTheUserTeamsNextGame) {
  openNextGame();
  db::SchedGame next{};
  // The index is the game's place in the current schedule, and next receives a copy of the game.
  // The tests use the index later to look up the stored result.
  const int index = LPFindNextGame(0, &next);
  ASSERT_GE(index, 0);
  const LPView v = LPCurrentView();
  EXPECT_EQ(LPNextGameState, kLPPlayable) << "entering pairs both teams of a league held here";
  EXPECT_EQ(v.date, dateOf(next.day));
  EXPECT_EQ(v.logoTeam[0], header().slotTeam[next.home]);
  EXPECT_EQ(v.logoTeam[1], header().slotTeam[next.away]);
  EXPECT_STREQ(v.opponentLine, " ");
  EXPECT_STREQ(v.lastResult, "") << "no game has been played";
  EXPECT_EQ(v.action, LPAction::Simulate) << "no remote human team takes part";
  EXPECT_EQ(v.userTeamCount, 1);
  EXPECT_EQ(v.userTeamRows, 4);
  EXPECT_STREQ(v.centreMessage, "");
  EXPECT_EQ(FEScreenExit, LPClose);
  EXPECT_EQ(FEReturnScreen, LPOpenNextGame);
  EXPECT_EQ(SNIsHubMode(), 0) << "the next-game screen clears the hub mode";
  EXPECT_EQ(LadderCount(&object(LP_OBJ_TEAMMGMT)), 3) << "edit lines, coach, injuries";
  guitest::expectscriptgolden("lp_season", shot());
}

TEST_F(NextGameScreen, ThePlayButtonsWaitOutTheGuard) {
  openNextGame();
  for (int i : {LP_OBJ_PLAY, LP_OBJ_CONTROLLERS, LP_OBJ_HUB}) {
    EXPECT_FALSE(selectable(object(i))) << i;
  }
  // A press that reaches the buttons all the same does nothing.
  GUISendEvent(&object(LP_OBJ_PLAY), GUI_EV_CHOSEN);
  // The events are sent straight to the objects, past the check that keeps them from being
  // selected, so the handlers themselves must also hold to the guard.
  GUISendEvent(&object(LP_OBJ_HUB), GUI_EV_PRESS);
  // Stops 20 frames short of the guard's length; the 25 frames run further down then carry the
  // screen past its end.
  driver_.run(kLPPlayGuardTicks - 20);
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(LPGamePending, 0);
  EXPECT_FALSE(LPCurrentView().guardOver);
  driver_.run(25);
  EXPECT_TRUE(LPCurrentView().guardOver);
  for (int i : {LP_OBJ_PLAY, LP_OBJ_CONTROLLERS, LP_OBJ_HUB}) {
    EXPECT_TRUE(selectable(object(i))) << i;
  }
}

TEST_F(NextGameScreen, PlayingWithoutControllersAsksThenStartsTheGame) {
  openNextGame();
  waitGuard();
  db::SchedGame next{};
  const int index = LPFindNextGame(0, &next);
  // The depth before the press is also the index of the level the question will occupy, since
  // levels are counted from 0.
  const int depth = GUIGetMenuDepth();
  GUISendEvent(&object(LP_OBJ_PLAY), GUI_EV_CHOSEN);
  driver_.run(3);
  ASSERT_EQ(GUIGetMenuDepth(), depth + 1);
  EXPECT_EQ(LPCurrentView().lastMessage, 1022);
  EXPECT_TRUE(opened().empty()) << "nothing starts before the answer";
  GUIObject* yes = nullptr;
  GUIObject& level = GUIGetMenu()->levels[depth];
  for (int i = 0; i < level.childcount; ++i) {
    GUIObject& b = level.children[i];
    // The accept button is the dialog button with identifier 1. The button handler may sit in
    // either behaviour or callback, so both are compared.
    if ((b.behaviour == MenuDialogButton || b.callback == MenuDialogButton) && b.identifier == 1) yes = &b;
  }
  ASSERT_NE(yes, nullptr);
  GUISendEvent(yes, GUI_EV_PRESS);
  driver_.run(5);
  // The fixture records the start task instead of running a match, so the test can go on to look
  // at what the screen left in the header.
  ASSERT_EQ(opened(), std::vector<std::string>{"start:0"});
  EXPECT_EQ(LPGamePending, 1);
  // The index and the copy of the game kept in the header tell the next entry of the screen which
  // game the result belongs to.
  EXPECT_EQ(header().currentGameIndex, index);
  EXPECT_EQ(header().currentGame.day, next.day);
  EXPECT_FALSE(LPCurrentView().open) << "the screen is left for the match";
}

TEST_F(NextGameScreen, AUsedControllerPlaysAtOnceAndItsIconIsShown) {
  header().team[0].users[0] = 1;
  header().team[0].devices[0] = 1;
  // Places 1 and 2 stay unused, yet the second icon is expected right beside the first: 438 + 42 =
  // 480 at home, 338 - 42 = 296 away. Icons are packed by the controllers in use, not spaced by
  // their place in the list.
  header().team[0].users[3] = 2;
  header().team[0].devices[3] = 0;
  openNextGame();
  db::SchedGame next{};
  LPFindNextGame(0, &next);
  const LPView v = LPCurrentView();
  ASSERT_EQ(v.iconCount, 2);
  // Slot 0 plays at home or away: its icons start at 438 rightwards or at
  // 338 leftwards, 42 pixels apart.
  const bool home = next.home == 0;
  EXPECT_EQ(v.iconX[0], home ? 438 : 338);
  EXPECT_EQ(v.iconX[1], home ? 480 : 296);
  EXPECT_STREQ(v.iconTag[0], "MOUS");
  EXPECT_STREQ(v.iconTag[1], "KEYB");
  waitGuard();
  GUISendEvent(&object(LP_OBJ_PLAY), GUI_EV_CHOSEN);
  driver_.run(3);
  // With a controller in use, the game starts from the press alone, without the question of text
  // 1022.
  EXPECT_EQ(opened(), std::vector<std::string>{"start:0"});
}

TEST_F(NextGameScreen, ControllersLeaveForControllerSelectionWithoutStarting) {
  openNextGame();
  waitGuard();
  GUISendEvent(&object(LP_OBJ_CONTROLLERS), GUI_EV_CHOSEN);
  driver_.run(3);
  EXPECT_EQ(opened(), std::vector<std::string>{"controllers:2"});
  EXPECT_EQ(LPGamePending, 0) << "controller selection sets the pending flag itself";
}

TEST_F(NextGameScreen, APlayedGameIsStoredWhenTheScreenIsEnteredAgain) {
  openNextGame();
  waitGuard();
  // One used controller is enough to avoid the question. It may be set after the screen has
  // opened, because the press looks at the list as it is then.
  header().team[0].users[0] = 1;
  GUISendEvent(&object(LP_OBJ_PLAY), GUI_EV_CHOSEN);
  driver_.run(3);
  ASSERT_EQ(LPGamePending, 1);
  const int index = header().currentGameIndex;
  // Index and game are copied now, since entering the screen again deals with the pending game and
  // works on this same header.
  const db::SchedGame game = header().currentGame;

  // The match as it leaves the game block: played to its end, 4-2.
  db::GameInfo& block = FEGameBlock();
  std::memset(static_cast<void*>(&block), 0, sizeof block);
  // The block is cleared first and then built for the pending game; the goals and the way it ended
  // must follow, or the construction could overwrite them.
  ASSERT_NE(DB_constructGameFor(&block, game), nullptr);
  block.stats.teams[0].goalsfor = 4;
  block.stats.teams[1].goalsfor = 2;
  // This value tells the screen that the game was finished and its score counts. A game left with
  // kLPEndSaved gets no result in the schedule.
  block.game.source = kLPEndPlayed;
  openNextGame();

  const db::SchedGame& stored = LHCurrentSchedule(header())[static_cast<size_t>(index)];
  EXPECT_EQ(stored.homeGoals, 4);
  EXPECT_EQ(stored.awayGoals, 2);
  // Besides the score in the schedule, the game must be marked as processed in the header.
  EXPECT_EQ(SNGameProcessed(index, 0, header().processed), 1);
  EXPECT_EQ(LPGamePending, 0);
  const LPView v = LPCurrentView();
  EXPECT_EQ(v.lastResult, resultLine(stored));
  db::SchedGame next{};
  // The stored game no longer counts as the next one, so the search has to land on a later index.
  ASSERT_GT(LPFindNextGame(0, &next), index);
  EXPECT_EQ(v.date, dateOf(next.day)) << "the next opponent is shown";
  EXPECT_EQ(v.lastMessage, 0);
}

TEST_F(NextGameScreen, SimulatingStoresTheGameAndShowsTheNextOne) {
  openNextGame();
  db::SchedGame first{};
  // The index has to be taken before simulating, because the same search afterwards finds the
  // following game.
  const int index = LPFindNextGame(0, &first);
  GUISendEvent(&object(LP_OBJ_ACTION), GUI_EV_PRESS);
  driver_.run(3);
  const db::SchedGame& stored = LHCurrentSchedule(header())[static_cast<size_t>(index)];
  // An unplayed game holds -1 goals, so 0 or more shows that a result was stored, whatever score
  // the simulation gave.
  ASSERT_GE(stored.homeGoals, 0) << "the game has a result";
  EXPECT_EQ(SNGameProcessed(index, 0, header().processed), 1);
  const LPView v = LPCurrentView();
  EXPECT_EQ(v.lastResult, resultLine(stored));
  db::SchedGame next{};
  ASSERT_GT(LPFindNextGame(0, &next), index);
  EXPECT_EQ(v.date, dateOf(next.day));
  EXPECT_TRUE(v.open) << "simulating stays on the screen";
  EXPECT_TRUE(opened().empty());
}

// Refusals of the simulate button in a client's copy of the league (where
// entering pairs nobody).
struct RefusalCase {
  const char* name;
  uint8_t userGameState;  // byte 244 of the user team's entry
  bool opponentPaired;
  bool noGamesLeft;
  int32_t message;
};
class NextGameRefusal : public NextGameScreen, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(NextGameRefusal, ShowsTheMessageAndStoresNothing) {
  const RefusalCase& c = GetParam();
  db::LeagueHeader& h = header();
  // With this flag set, entering the screen would pair both teams and hide the refusals. The cast
  // is there because ~ widens the flags to int.
  h.flags = static_cast<uint8_t>(h.flags & ~kLHHeldHere);
  h.team[0].flags = kLTHuman | kLTCheckedOut | kLTPaired;
  h.team[0].gameState = c.userGameState;
  db::SchedGame next{};
  // The next game is looked up before any games are marked as played below, as its index and
  // opponent are needed by the later checks.
  const int index = LPFindNextGame(0, &next);
  ASSERT_GE(index, 0);
  const int opponent = next.home == 0 ? next.away : next.home;
  if (c.opponentPaired) h.team[opponent].flags |= kLTPaired;
  if (c.noGamesLeft) {
    for (db::SchedGame& g : LHCurrentSchedule(h)) {
      // A 0-0 score counts as played, unlike -1, so this uses up the user team's games and leaves
      // those of other teams open.
      if (g.home == 0 || g.away == 0) g.homeGoals = g.awayGoals = 0;
    }
  }
  openNextGame();
  GUISendEvent(&object(LP_OBJ_ACTION), GUI_EV_PRESS);
  driver_.run(3);
  EXPECT_EQ(LPCurrentView().lastMessage, c.message);
  // This message alone is filled in with a team name, and it has to be the opponent's rather than
  // the user's.
  if (c.message == kLPTextNotReady) {
    EXPECT_NE(topTexts().find(g_dbCaches.rawTeams[h.slotTeam[opponent]].textName), std::string::npos) << topTexts();
  }
  // When no games are left, the test itself has written 0 into this game, so a score of -1 can
  // only be expected in the other cases.
  if (!c.noGamesLeft) {
    EXPECT_EQ(LHCurrentSchedule(header())[static_cast<size_t>(index)].homeGoals, -1);
  }
  EXPECT_TRUE(opened().empty());
}

// Each case breaks exactly one condition and keeps the other two good: the game state of the
// user's team, the pairing of the opponent, or a game still to play. The message can therefore be
// traced to that condition.
INSTANTIATE_TEST_SUITE_P(Cases, NextGameRefusal,
                         ::testing::Values(RefusalCase{"NotCheckedOutHere", 0, true, false, kLPTextNotHere},
                                           RefusalCase{"OpponentNotPaired", 1, false, false, kLPTextNotReady},
                                           RefusalCase{"NoGameLeft", 1, true, true, kLPTextNoGames}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NextGameScreen, AClientNotHoldingItsGameShowsOnlyTheMessage) {
  header().flags = static_cast<uint8_t>(header().flags & ~kLHHeldHere);
  // The user team is checked out but not paired, so the screen has no game to offer and puts the
  // text in its centre instead of waiting for a press.
  header().team[0].flags = kLTHuman | kLTCheckedOut;
  openNextGame();
  EXPECT_STREQ(LPCurrentView().centreMessage, STRGet(0, kLPTextNotHere));
}

// The user-team ladder: 4 rows for one to three teams, else one a team,
// at most 8.
struct RowsCase {
  int humans;
  int rows;
};
class NextGameUserTeams : public NextGameScreen, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(NextGameUserTeams, LadderRows) {
  // The human teams take the even slots 0, 2, 4 and so on; nine of them reach slot 16. Slot 25,
  // used below, is odd and never among them.
  for (int slot = 0; slot < GetParam().humans; ++slot) header().team[slot * 2].flags = kLTHuman;
  // A human team checked out to another machine is not one of ours.
  header().team[25].flags = kLTHuman | kLTCheckedOut;
  openNextGame();
  const LPView v = LPCurrentView();
  EXPECT_EQ(v.userTeamCount, GetParam().humans);
  EXPECT_EQ(v.userTeamRows, GetParam().rows);
  // All the human teams must be listed, in slot order, even when there are more than the rows can
  // show: nine teams in eight rows.
  for (int i = 0; i < v.userTeamCount; ++i) EXPECT_EQ(v.userTeamSlots[i], i * 2);
}

// The cases lie on both sides of the limits: 1 and 3 teams keep the minimum of 4 rows, 5 teams get
// 5, and 9 teams are held to 8.
INSTANTIATE_TEST_SUITE_P(Cases, NextGameUserTeams,
                         ::testing::Values(RowsCase{1, 4}, RowsCase{3, 4}, RowsCase{5, 5}, RowsCase{9, 8}),
                         [](const auto& info) { return "Humans" + std::to_string(info.param.humans); });

TEST_F(NextGameScreen, ChoosingAnotherUserTeamShowsItsGame) {
  header().team[4].flags = kLTHuman;
  openNextGame();
  GUIObject& ladder = object(LP_OBJ_USERTEAM);
  // Slots 0 and 4 are the user teams, so entry 1 of the ladder is slot 4. Setting the entry is not
  // enough: the chosen event is what makes the screen switch.
  LadderCurrent(&ladder) = 1;
  GUISendEvent(&ladder, GUI_EV_CHOSEN);
  driver_.run(3);
  EXPECT_EQ(header().userSlot, 4);
  db::SchedGame next{};
  ASSERT_GE(LPFindNextGame(4, &next), 0);
  EXPECT_EQ(LPCurrentView().date, dateOf(next.day));
  EXPECT_EQ(LPCurrentView().logoTeam[0], header().slotTeam[next.home]);
  EXPECT_EQ(LPNextGameState, kLPPlayable);
}

TEST_F(NextGameScreen, TheHubButtonUnpairsTheGameAndOpensTheHub) {
  openNextGame();
  waitGuard();
  // Copied before the press, so the two slots to check stay known whatever leaving the screen does
  // to the header. Entering the screen had paired both teams.
  const db::SchedGame game = header().currentGame;
  GUISendEvent(&object(LP_OBJ_HUB), GUI_EV_PRESS);
  driver_.run(3);
  EXPECT_EQ(opened(), std::vector<std::string>{"hub:0"});
  EXPECT_FALSE(LTPaired(header().team[game.home]));
  EXPECT_FALSE(LTPaired(header().team[game.away]));
}

TEST_F(NextGameScreen, TheFrontEndStartsOnItInALeagueMode) {
  // The settings store names the season as the current league.
  gSettings.current_mode = FEMODE_SEASON;
  gSettings.current_league = made_;
  CFGSave(gSettings);
  // The league is dropped from memory after the settings are saved, so the start has to find it
  // through them and read it from its file.
  DB_freeLeague();
  AddProcessCallback(FEStartup, 0);
  driver_.run(5);
  ASSERT_TRUE(LPCurrentView().open);
  EXPECT_EQ(header().userSlot, 0) << "the league was loaded from its file";
  EXPECT_EQ(FEOpenedScreens().back(), FESCREEN_NEXTGAME);
}

TEST_F(NextGameScreen, AGameQuitAndSavedLeavesForTheExhibition) {
  openNextGame();
  waitGuard();
  header().team[0].users[0] = 1;
  GUISendEvent(&object(LP_OBJ_PLAY), GUI_EV_CHOSEN);
  driver_.run(3);
  ASSERT_EQ(LPGamePending, 1);
  const int index = header().currentGameIndex;
  // Removes the recorded start of the match, so that the list below holds only what the second
  // entry opens.
  opened().clear();
  db::GameInfo& block = FEGameBlock();
  std::memset(static_cast<void*>(&block), 0, sizeof block);
  ASSERT_NE(DB_constructGameFor(&block, header().currentGame), nullptr);
  // The block carries the saved ending and no goals are set. The screen must keep the game pending
  // in the league, write no score, and go to the exhibition.
  block.game.source = kLPEndSaved;
  AddProcessCallback(LPOpenNextGame, 0);
  driver_.run(3);
  EXPECT_EQ(opened(), std::vector<std::string>{"exhibition:0"});
  EXPECT_FALSE(LPCurrentView().open);
  EXPECT_EQ(gSettings.current_mode, FEMODE_EXHIBITION);
  EXPECT_TRUE(LHGameSaved(header()));
  EXPECT_EQ(header().currentGameIndex, index) << "kept for the resume";
  // Still -1: the game stays unplayed in the schedule until it is resumed and finished.
  EXPECT_EQ(LHCurrentSchedule(header())[static_cast<size_t>(index)].homeGoals, -1);
}

// With no league loaded there is no next game to show, so the opening task falls back to the
// exhibition and the screen never counts as open.
TEST_F(NextGameScreen, WithoutALeagueTheExhibitionOpens) {
  DB_freeLeague();
  AddProcessCallback(LPOpenNextGame, 0);
  driver_.run(3);
  EXPECT_EQ(opened(), std::vector<std::string>{"exhibition:0"});
  EXPECT_FALSE(LPCurrentView().open);
}

}  // namespace
