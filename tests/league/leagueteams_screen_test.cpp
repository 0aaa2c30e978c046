// The league teams screen on the headless front end: a season created
// through SEASCreateLeague, the screen opened as the front end opens it,
// its rows, the refusal to continue without a human team, an owner name
// entered through the entry, the password kept off the screen, and the
// way on to the league hub.
#include "league/leagueteams_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "frontend/fe_fixture.h"
#include "frontend/rules.h"
#include "league/screenfixture.h"
#include "frontend/screens.h"
#include "gui/backdrop.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "gui/textentry.h"
#include "league/creation.h"
#include "league/hub.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "league/newseason_dialog.h"
#include "league/season.h"
#include "match/lineup.h"
#include "platform/inputscript.h"
#include "shell/dbfile.h"
#include "shell/dbio.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

// Object numbers of the screen (leagueteams_screen.h).
constexpr int kContinue = 2, kHalf = 3, kNames = 7, kOwners = 20, kPasswords = 33, kReleases = 46;

using leaguetest::LeagueScreenTest;

class LeagueTeamsScreen : public LeagueScreenTest {
 protected:
  void SetUp() override {
    LeagueScreenTest::SetUp();
    if (HasFatalFailure()) return;
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Screen"), kSEASCreated);
    ASSERT_GE(keepCurrent(), 2);
  }
  void open() {
    AddProcessCallback(LCTSOpen, 0);
    driver_.run(30);
    ASSERT_NE(LCTSObjects(), nullptr);
  }
  GUIObject& object(int i) { return LCTSObjects()[i]; }
};

TEST_F(LeagueTeamsScreen, ShowsTheEvenSlotsFirstWithComputerOwners) {
  open();
  EXPECT_EQ(LCTSShownHalf(), 0);
  for (int row = 0; row < kLCTSRows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_STREQ(TextEntryText(&object(kOwners + row)), STRGet(0, 50));
    EXPECT_FALSE(shown(object(kPasswords + row))) << "a computer team has no password entry";
    EXPECT_FALSE(shown(object(kReleases + row)));
    EXPECT_NE(object(kNames + row).items, nullptr);
  }
  guitest::expectscriptgolden("lcts_season", shot());

  // The spinner shows the odd slots.
  GUISendEvent(&object(kHalf), GUI_EV_PRESS);
  driver_.run(3);
  EXPECT_EQ(LCTSShownHalf(), 1);
}

TEST_F(LeagueTeamsScreen, ContinueNeedsAHumanTeamThenOpensTheHub) {
  open();
  const int depth = GUIGetMenuDepth();
  GUISendEvent(&object(kContinue), GUI_EV_CHOSEN);
  driver_.run(3);
  EXPECT_EQ(GUIGetMenuDepth(), depth + 1) << "the message of text 1034 is up";
  EXPECT_NE(topTexts().find(STRGet(0, kTextNoHumanTeam)), std::string::npos) << topTexts();
  EXPECT_EQ(LCCurrentView().openings, 0);
  GUIPopDialog(0);
  driver_.run(3);

  // Row 2 of half 0 is slot 4, paired for its next game: refused (1011).
  LHLoaded()->team[4].flags = kLTPaired;
  GUISendEvent(&object(kOwners + 2), GUI_EV_PRESS);
  type(object(kOwners + 2), "Bob");
  EXPECT_NE(topTexts().find(STRGet(0, kTextTeamPaired)), std::string::npos) << topTexts();
  EXPECT_FALSE(LTHuman(LHLoaded()->team[4]));
  EXPECT_STREQ(TextEntryText(&object(kOwners + 2)), STRGet(0, 50));
  GUIPopDialog(0);
  driver_.run(3);

  // Row 1 of half 0 is slot 2: an owner typed into its entry.
  GUIObject& owner = object(kOwners + 1);
  GUISendEvent(&owner, GUI_EV_PRESS);
  EXPECT_STREQ(TextEntryText(&owner), "") << "a computer team's entry starts empty";
  type(owner, "Ann");
  EXPECT_TRUE(LTHuman(LHLoaded()->team[2]));
  EXPECT_STREQ(LHLoaded()->team[2].owner, "Ann");
  EXPECT_STREQ(TextEntryText(&owner), "Ann");
  EXPECT_TRUE(shown(object(kReleases + 1)));

  // The password entry shows up when the rows are built again; the
  // password is stored and only its length is shown.
  GUISendEvent(&object(kHalf), GUI_EV_PRESS);
  GUISendEvent(&object(kHalf), GUI_EV_PRESS);
  driver_.run(3);
  GUIObject& password = object(kPasswords + 1);
  ASSERT_TRUE(shown(password));
  GUISendEvent(&password, GUI_EV_PRESS);
  type(password, "hid");
  EXPECT_STREQ(LHLoaded()->team[2].password, "hid");
  EXPECT_STREQ(TextEntryText(&password), "***");
  // Editing it again starts from nothing: the stored text is never shown.
  GUISendEvent(&password, GUI_EV_PRESS);
  EXPECT_STREQ(TextEntryText(&password), "");
  type(password, "r");
  EXPECT_STREQ(LHLoaded()->team[2].password, "r");

  GUISendEvent(&object(kContinue), GUI_EV_CHOSEN);
  driver_.run(5);
  EXPECT_EQ(LCCurrentView().openings, 1);
  EXPECT_TRUE(LCCurrentView().open);
  EXPECT_EQ(LCTSObjects(), nullptr) << "the screen is left";

  // Leaving saved the owner: the league read back from its file has it.
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_STREQ(LHLoaded()->team[2].owner, "Ann");
}

TEST_F(LeagueTeamsScreen, ReleaseAsksThenHandsTheTeamBackToTheComputer) {
  ASSERT_EQ(LCTSOwnerEntered(0, "One"), 0);
  ASSERT_EQ(LCTSOwnerEntered(2, "Two"), 0);
  open();
  ASSERT_TRUE(shown(object(kReleases + 1)));
  const int depth = GUIGetMenuDepth();
  GUISendEvent(&object(kReleases + 1), GUI_EV_PRESS);
  driver_.run(2);
  ASSERT_EQ(GUIGetMenuDepth(), depth + 1);
  char question[160];
  std::snprintf(question, sizeof question, STRGet(0, kTextReleaseQuestion),
                g_dbCaches.rawTeams[LHLoaded()->slotTeam[2]].textName);
  EXPECT_NE(topTexts().find(question), std::string::npos) << topTexts();
  // The accept button of the question (identifier 1).
  GUIObject* yes = nullptr;
  GUIObject& level = GUIGetMenu()->levels[depth];
  for (int i = 0; i < level.childcount; ++i)
    if ((level.children[i].behaviour == MenuDialogButton || level.children[i].callback == MenuDialogButton) &&
        level.children[i].identifier == 1)
      yes = &level.children[i];
  ASSERT_NE(yes, nullptr);
  GUISendEvent(yes, GUI_EV_PRESS);
  driver_.run(4);
  EXPECT_EQ(GUIGetMenuDepth(), depth);
  EXPECT_EQ(LHLoaded()->team[2].flags, 0);
  EXPECT_STREQ(LHLoaded()->team[2].owner, STRGet(0, 50));
  EXPECT_FALSE(shown(object(kReleases + 1)));
  EXPECT_FALSE(shown(object(kPasswords + 1)));
  EXPECT_STREQ(TextEntryText(&object(kOwners + 1)), STRGet(0, 50));
  EXPECT_EQ(GUIGetFocus(), &object(kHalf));

  // The last human team stays: text 827, nothing changes.
  GUISendEvent(&object(kReleases + 0), GUI_EV_PRESS);
  driver_.run(2);
  EXPECT_NE(topTexts().find(STRGet(0, kTextLastHumanTeam)), std::string::npos) << topTexts();
  EXPECT_TRUE(LTHuman(LHLoaded()->team[0]));
}

// ---- the new season dialog over the game set-up screen ----------------------------

constexpr int kDlgName = 1, kDlgGames = 2, kDlgSeries = 3, kDlgAccept = 5, kDlgCancel = 6;

class NewSeasonDialog : public LeagueScreenTest {
 protected:
  void openDialog() {
    AddProcessCallback(GSOpenExhibition, 0);
    driver_.run(10);
    base_ = GUIGetMenuDepth();
    AddProcessCallback(SEASNewSeasonDialog, 0);
    driver_.run(10);
    ASSERT_NE(SEASSeasonDialogObjects(), nullptr);
  }
  GUIObject& item(int i) { return SEASSeasonDialogObjects()[i]; }
  // The name typed into the dialog's entry.
  void enterName(const char* name) {
    GUISendEvent(&item(kDlgName), GUI_EV_PRESS);
    type(item(kDlgName), name);
  }
  int base_ = 0;
};

TEST_F(NewSeasonDialog, AcceptCreatesTheSeasonAndOpensTheLeagueTeamsScreen) {
  openDialog();
  guitest::expectscriptgolden("newseason_dialog", shot());
  enterName("Winter");
  GUISendEvent(&item(kDlgGames), GUI_EV_PRESS);   // 25 games
  GUISendEvent(&item(kDlgSeries), GUI_EV_PRESS);  // best of 5
  GUISendEvent(&item(kDlgAccept), GUI_EV_PRESS);
  driver_.run(30);
  ASSERT_GE(keepCurrent(), 2);
  EXPECT_EQ(SEASSeasonDialogObjects(), nullptr) << "the dialog is closed";
  ASSERT_NE(LCTSObjects(), nullptr) << "the league teams screen is open";
  EXPECT_EQ(FEMode(), kLeagueSeason);
  int number = 0;
  EXPECT_STREQ(DB_currentLeagueName(&number), "\"Winter\" Season");
  const db::LeagueHeader& h = *LHLoaded();
  EXPECT_EQ(h.games, 13 * 25);
  EXPECT_EQ(h.seriesLength, 5);
  guitest::expectscriptgolden("lcts_after_dialog", shot());
}

TEST_F(NewSeasonDialog, EmptyAndTakenNamesAreRefusedWithTheirMessages) {
  ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Taken"), kSEASCreated);
  ASSERT_GE(keepCurrent(), 2);
  DB_setCurrentLeague(FEMODE_EXHIBITION, 0);
  openDialog();

  // Accept without a name: text 994.
  GUISendEvent(&item(kDlgAccept), GUI_EV_PRESS);
  driver_.run(3);
  EXPECT_EQ(GUIGetMenuDepth(), base_ + 2) << "a message over the dialog";
  EXPECT_NE(topTexts().find(STRGet(0, kTextNameEmpty)), std::string::npos) << topTexts();
  GUIPopDialog(0);
  driver_.run(3);

  // A name of a season that exists: "%s %s" with text 993, entry emptied.
  enterName("Taken");
  EXPECT_EQ(GUIGetMenuDepth(), base_ + 2);
  EXPECT_NE(topTexts().find(std::string("\"Taken\" Season ") + STRGet(0, kTextNameTaken)), std::string::npos)
      << topTexts();
  EXPECT_STREQ(SEASState.leagueName, "");
  GUIPopDialog(0);
  driver_.run(3);

  // Nothing was made: the same leagues as before, the mode unchanged.
  const int before = static_cast<int>(made_.size());
  GUISendEvent(&item(kDlgAccept), GUI_EV_PRESS);
  driver_.run(3);
  GUIPopDialog(0);
  driver_.run(3);
  EXPECT_EQ(static_cast<int>(made_.size()), before);
  EXPECT_EQ(FEMode(), FEMODE_EXHIBITION);

  // Cancel closes the dialog and leaves the set-up screen as it was.
  GUISendEvent(&item(kDlgCancel), GUI_EV_PRESS);
  driver_.run(3);
  EXPECT_EQ(SEASSeasonDialogObjects(), nullptr);
  EXPECT_EQ(GUIGetMenuDepth(), base_);
  EXPECT_EQ(LCTSObjects(), nullptr);
}

TEST_F(NewSeasonDialog, AFailedCreationShowsItsMessageAndKeepsTheDialog) {
  openDialog();
  const int mode = FEMode(), league = gSettings.current_league;
  enterName("Broken");
  dbio::failAfter(5);  // the disk fails early in the creation
  GUISendEvent(&item(kDlgAccept), GUI_EV_PRESS);
  dbio::failAfter(-1);
  driver_.run(3);
  EXPECT_NE(topTexts().find(STRGet(0, kTextCreateFailed)), std::string::npos) << topTexts();
  EXPECT_EQ(FEMode(), mode);
  EXPECT_EQ(gSettings.current_league, league);
  EXPECT_EQ(LCTSObjects(), nullptr) << "the league teams screen did not open";
  GUIPopDialog(0);
  driver_.run(3);
  EXPECT_NE(SEASSeasonDialogObjects(), nullptr) << "the dialog stays for another try";
  const char* found = nullptr;
  int number = 0;
  for (int n = 2; n < 100; ++n) {
    found = nullptr;
    number = n;
    EXPECT_NE(DB_findLeague(&found, &number), DB_OK) << "no league file was left behind: " << n;
  }
}


// ---- the rules button of the three new-league dialogs ---------------------------------

struct RulesCase {
  std::string name;
  FETask open;
  int rulesObject;  // the last object of the dialog
  int cancelObject;
};

class NewLeagueRules : public LeagueScreenTest, public ::testing::WithParamInterface<RulesCase> {
 protected:
  // The set-up screen, a league's mode remembered (as when a league was
  // current), the dialog over it.
  void openDialog(FETask open) {
    AddProcessCallback(GSOpenExhibition, 0);
    driver_.run(10);
    gSettings.current_mode = FEMODE_SEASON;
    base_ = GUIGetMenuDepth();
    AddProcessCallback(open, 0);
    driver_.run(10);
    ASSERT_NE(SEASSeasonDialogObjects(), nullptr);
    ASSERT_EQ(GUIGetMenuDepth(), base_ + 1);
  }
  void pressRules(int index) {
    GUIObject& rules = SEASSeasonDialogObjects()[index];
    ASSERT_STREQ(rules.items != nullptr ? buttonText(rules) : "", STRGet(0, kTextRules));
    ASSERT_NE(rules.callback, nullptr);
    rules.callback(&rules, GUI_EV_PRESS);
    driver_.run(3);
  }
  static const char* buttonText(const GUIObject& o) {
    for (int k = 0; k < o.itemcount; ++k) {
      if (o.items[k].text) return o.items[k].text;
      for (int c = 0; c < o.items[k].childcount; ++c)
        if (o.items[k].children[c].text) return o.items[k].children[c].text;
    }
    return "";
  }
  // Accept or cancel of the rules pop-up.
  void closeRules(bool accept) {
    GUIObject* b = accept ? RUCurrentView().accept : RUCurrentView().cancel;
    ASSERT_NE(b, nullptr);
    b->callback(b, GUI_EV_PRESS);
    driver_.run(3);
  }
  int base_ = 0;
};

TEST_P(NewLeagueRules, TheRulesButtonOpensTheExhibitionRulesOverTheDialog) {
  openDialog(GetParam().open);
  if (HasFatalFailure()) return;
  pressRules(GetParam().rulesObject);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RUCurrentView().open);
  EXPECT_EQ(GUIGetMenuDepth(), base_ + 2) << "the pop-up lies over the dialog";
  EXPECT_EQ(FEMode(), FEMODE_EXHIBITION);
  EXPECT_EQ(RUCurrentView().word, &ExhibSettings.rules) << "the exhibition rules are edited";
  closeRules(false);
  EXPECT_FALSE(RUCurrentView().open);
  EXPECT_EQ(GUIGetMenuDepth(), base_ + 1);
  ASSERT_NE(SEASSeasonDialogObjects(), nullptr) << "the dialog stays";
  // Cancel of the dialog puts the remembered mode back.
  GUIObject& cancel = SEASSeasonDialogObjects()[GetParam().cancelObject];
  ASSERT_NE(cancel.callback, nullptr);
  cancel.callback(&cancel, GUI_EV_PRESS);
  driver_.run(3);
  EXPECT_EQ(SEASSeasonDialogObjects(), nullptr);
  EXPECT_EQ(FEMode(), FEMODE_SEASON);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, NewLeagueRules,
                         ::testing::Values(RulesCase{"Season", SEASNewSeasonDialog, 12, 6},
                                           RulesCase{"Playoffs", SEASNewPlayoffsDialog, 10, 5},
                                           RulesCase{"GroupLeague", SEASNewGroupLeagueDialog, 12, 6}),
                         [](const ::testing::TestParamInfo<RulesCase>& info) { return info.param.name; });

// Rules changed over the season dialog are stored with the exhibition
// settings and become the new league's rules.
TEST_F(NewLeagueRules, RulesAcceptedOverTheDialogBecomeTheNewSeasonsRules) {
  openDialog(SEASNewSeasonDialog);
  if (HasFatalFailure()) return;
  const uint32_t before = ExhibSettings.rules;
  pressRules(12);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RUCurrentView().open);
  guitest::expectscriptgolden("newseason_rules", shot());
  GUIObject* fights = RUCurrentView().rows[2];  // bit 15
  SpinnerSetIndex(fights, 1 - SpinnerCurrent(fights));
  fights->kinddata.handler(fights, GUI_EV_PRESS);
  closeRules(true);
  const uint32_t after = before ^ (1u << 15);
  EXPECT_EQ(ExhibSettings.rules, after);
  db::ExhibSettings stored{};
  ASSERT_EQ(DB_readExhibSettings(&stored), 0);
  EXPECT_EQ(stored.rules, after);
  ASSERT_NE(SEASSeasonDialogObjects(), nullptr);

  GUIObject& entry = SEASSeasonDialogObjects()[kDlgName];
  GUISendEvent(&entry, GUI_EV_PRESS);
  type(entry, "Fights");
  GUIObject& accept = SEASSeasonDialogObjects()[kDlgAccept];
  GUISendEvent(&accept, GUI_EV_PRESS);
  driver_.run(30);
  ASSERT_GE(keepCurrent(), 2);
  ASSERT_NE(LHLoaded(), nullptr);
  EXPECT_EQ(LHLoaded()->rules, after);
  EXPECT_EQ(FEMode(), kLeagueSeason);
}

}  // namespace
