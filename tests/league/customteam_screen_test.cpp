// The custom team builder on the headless front end over the small data
// set's exhibition file: opened as the set-up screen opens it, players
// copied by pressing source rows, refusals and readiness messages, the
// teams stored on accept and then offered in team selection.
#include "league/customteam_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/teamselect.h"
#include "gui/ladder.h"
#include "league/customteam.h"
#include "league/screenfixture.h"
#include "league/trade.h"
#include "shell/dbio.h"
#include "shell/strformat.h"
#include "shell/strings.h"

namespace {

namespace fs = std::filesystem;

class CustomTeamScreenTest : public leaguetest::LeagueScreenTest {
 protected:
  void SetUp() override {
    leaguetest::LeagueScreenTest::SetUp();
    if (HasFatalFailure()) return;
    // The data set is shared by the whole program: the files this test
    // writes are put back afterwards.
    for (const auto& e : fs::directory_iterator(gSettings.game_directory))
      if (e.is_regular_file()) saved_.emplace_back(e.path(), fs::path(e.path().string() + ".ctsave"));
    for (const auto& [file, copy] : saved_) fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    ASSERT_EQ(DB_setCurrentFile(nullptr, 0), DB_OK);
    DB_freeLeague();
    ASSERT_EQ(DB_loadLeague(), DB_OK);
    savedExhib_ = ExhibSettings;
  }
  void TearDown() override {
    leaguetest::LeagueScreenTest::TearDown();
    CTResetScreen();
    TSResetState();
    ExhibSettings = savedExhib_;
    for (const auto& [file, copy] : saved_) fs::rename(copy, file);
  }
  static int32_t countingReturn(int32_t arg) {
    RemoveProcessCallback(countingReturn, arg);
    ++returns;
    return 0;
  }
  static inline int returns = 0;
  void open() {
    FEReturnScreen = countingReturn;
    returns = 0;
    AddProcessCallback(CTOpen, 0);
    driver_.run(30);
    ASSERT_NE(CTCurrentView().objects, nullptr);
  }
  GUIObject& object(int i) { return CTCurrentView().objects[i]; }
  void press(GUIObject* o, int32_t code = GUI_EV_PRESS) {
    ASSERT_NE(o, nullptr);
    GUISendEvent(o, code);
    driver_.run(3);
  }
  // Presses the source rows of one kind until the custom team has 'want'.
  void addFromSource(bool goalies, int want) {
    for (int r = 0; r < CTCurrentView().rows[1] && kind(goalies) < want; ++r)
      if ((CTRowSlot(1, r) >= 25) == goalies) press(CTRosterRow(1, r));
  }
  int kind(bool goalies) {
    int s = 0, g = 0;
    TPCountRoster(CTCurrentView().table, CTCurrentView().custom, &s, &g);
    return goalies ? g : s;
  }
  void answer(int32_t id) {
    const int depth = GUIGetMenuDepth();
    ASSERT_GE(depth, 2);
    GUIObject& level = GUIGetMenu()->levels[depth - 1];
    for (int i = 0; i < level.childcount; ++i) {
      GUIObject& b = level.children[i];
      if ((b.behaviour == MenuDialogButton || b.callback == MenuDialogButton) && b.identifier == id) {
        GUISendEvent(&b, GUI_EV_PRESS);
        driver_.run(4);
        return;
      }
    }
    FAIL() << "no button " << id << " in " << topTexts();
  }
  std::string filled(int text, int team) {
    char out[256];
    STRFormat(out, sizeof out, STRGet(0, text), {g_dbCaches.rawTeams[team].textName});
    return out;
  }

  std::vector<std::pair<fs::path, fs::path>> saved_;
  db::ExhibSettings savedExhib_{};
};

TEST_F(CustomTeamScreenTest, OpensOnTeam46BesideTheFirstClub) {
  open();
  const CTView v = CTCurrentView();
  EXPECT_EQ(v.custom, 46);
  EXPECT_EQ(v.source, 0);
  EXPECT_FALSE(v.changed);
  int used = 0;
  for (uint32_t w : g_dbCaches.teams[46].roster) used += db::rosterUsed(w) ? 1 : 0;
  EXPECT_EQ(v.rows[0], used);
  EXPECT_EQ(LadderCount(&object(kCTObjSource)), 28) << "26 clubs and the two pools";
  EXPECT_STREQ(LadderChoices(&object(kCTObjSource))[26], STRGet(0, 341));
  guitest::expectscriptgolden("customteam_screen", shot());
}

// An emptied custom team filled from a club: the ready message comes with
// the twentieth player, nothing is stored until accept, and then the team is
// in the file and offered in team selection.
TEST_F(CustomTeamScreenTest, AFilledTeamIsStoredOnAcceptAndOfferedForPlay) {
  for (uint32_t& w : g_dbCaches.teams[47].roster) w = 0;
  ASSERT_EQ(TPTeamComplete(47), 0);
  open();
  press(&object(kCTObjCustom));
  ASSERT_EQ(CTCurrentView().custom, 47);
  EXPECT_STREQ(CTCurrentView().needs[0], "Skaters: 18");
  EXPECT_STREQ(CTCurrentView().needs[1], "Goalies: 2");
  addFromSource(true, 2);
  addFromSource(false, 17);
  EXPECT_STREQ(CTCurrentView().needs[0], "Skaters: 1");
  EXPECT_STREQ(CTCurrentView().needs[1], "Goalies: 0");
  EXPECT_STREQ(CTLastMessage(), "");
  addFromSource(false, 18);
  EXPECT_EQ(CTLastMessage(), filled(kCTTextReady, 47));
  EXPECT_EQ(TPTeamComplete(47), 0) << "the live table waits for accept";
  answer(1);
  const db::TeamRecord built = CTCurrentView().table[47];
  press(&object(kCTObjAccept), GUI_EV_CHOSEN);
  driver_.run(4);
  EXPECT_EQ(CTCurrentView().objects, nullptr);
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(TPTeamComplete(47), 1);
  // Stored: the file gives the same roster and a line-up.
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_EQ(std::memcmp(g_dbCaches.teams[47].roster, built.roster, sizeof built.roster), 0);
  EXPECT_EQ(LINEUPValidate(&g_dbCaches.teams[47]), 1);
  // Team selection offers it.
  ExhibSettings.homeTeam = 47;
  ExhibSettings.awayTeam = 3;
  AddProcessCallback(TSOpen, 0);
  driver_.run(10);
  const TSView ts = TSCurrentView();
  ASSERT_TRUE(ts.open);
  EXPECT_EQ(ts.home, 47) << "a complete custom team may be chosen";
  EXPECT_NE(std::find(ts.list.teams.begin(), ts.list.teams.begin() + ts.list.count, 47),
            ts.list.teams.begin() + ts.list.count);
}

TEST_F(CustomTeamScreenTest, TheNextGamesTeamKeepsItsPlayersAnotherLosesReadiness) {
  // The data set's team 46 has exactly 18 skaters and 2 goalies.
  ASSERT_EQ(TPTeamComplete(46), 1);
  ExhibSettings.homeTeam = 46;
  ExhibSettings.awayTeam = 1;
  open();
  const int rows = CTCurrentView().rows[0];
  press(CTRosterRow(0, 0));
  EXPECT_EQ(CTLastMessage(), filled(kCTTextKeepSkaters, 46));
  EXPECT_EQ(CTCurrentView().rows[0], rows);
  EXPECT_FALSE(CTCurrentView().changed);
  answer(1);
  ExhibSettings.homeTeam = 0;
  press(CTRosterRow(0, 0));
  EXPECT_EQ(CTLastMessage(), filled(kCTTextNoLongerSkaters, 46));
  EXPECT_EQ(CTCurrentView().rows[0], rows - 1);
  EXPECT_TRUE(CTCurrentView().changed);
  EXPECT_STREQ(CTCurrentView().needs[0], "Skaters: 1");
  EXPECT_EQ(TPTeamComplete(46), 1) << "the live table is untouched";
}

// A store that fails says so and keeps the screen; cancel then asks and
// leaves the live table as it was.
TEST_F(CustomTeamScreenTest, AFailedSaveShowsItsMessageAndKeepsTheScreen) {
  const db::TeamRecord before = g_dbCaches.teams[46];
  ExhibSettings.homeTeam = 0;
  ExhibSettings.awayTeam = 1;
  open();
  press(CTRosterRow(0, 0));
  answer(1);
  dbio::failAfter(0);
  press(&object(kCTObjAccept), GUI_EV_CHOSEN);
  dbio::failAfter(-1);
  driver_.run(3);
  ASSERT_NE(CTCurrentView().objects, nullptr) << "the screen stays";
  EXPECT_TRUE(CTCurrentView().changed);
  EXPECT_NE(topTexts().find(STRGet(0, 1202)), std::string::npos) << topTexts();
  EXPECT_EQ(std::memcmp(&g_dbCaches.teams[46], &before, sizeof before), 0);
  EXPECT_EQ(returns, 0);
  answer(1);
  press(&object(kCTObjCancel), GUI_EV_CHOSEN);
  EXPECT_NE(topTexts().find(STRGet(0, 857)), std::string::npos) << topTexts();
  answer(1);
  driver_.run(3);
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(std::memcmp(&g_dbCaches.teams[46], &before, sizeof before), 0);
}

}  // namespace
