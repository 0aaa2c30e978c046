// The league teams screen on the headless front end: a season created
// through SEASCreateLeague, the screen opened as the front end opens it,
// its rows, the refusal to continue without a human team, an owner name
// entered through the entry, the password kept off the screen, and the
// way on to the league hub.
#include <gtest/gtest.h>

#include <cstring>

#include "cmn/random.h"
#include "frontend/fe_fixture.h"
#include "gui/backdrop.h"
#include "gui/guimgr.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "gui/textentry.h"
#include "league/creation.h"
#include "league/hub_testseam.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "league/leagueteams_screen.h"
#include "league/season.h"
#include "match/lineup.h"
#include "platform/inputscript.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"

namespace {

// Object numbers of the screen (leagueteams_screen.h).
constexpr int kContinue = 2, kHalf = 3, kNames = 7, kOwners = 20, kPasswords = 33, kReleases = 46;

class LeagueTeamsScreen : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    fetest::FrontEndVisitTest::SetUp();
    if (HasFatalFailure()) return;
    FEInit();
    GUIAddInputFilter(MENUInputFilter);
    LINEUPInstallLeagueOps();
    SEASReset();
    LCStandinReset();
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Screen"), kSEASCreated);
    DB_currentLeagueName(&number_);
    ASSERT_GE(number_, 2);
  }
  void TearDown() override {
    FEShutdown();
    SNReset();
    SEASReset();
    DB_freeLeague();
    if (number_ >= 2) DB_deleteFile(nullptr, number_);
    fetest::FrontEndVisitTest::TearDown();
  }
  void open() {
    // The title's ice texture moves by random steps: the same seed each run.
    seedrandom(1234);
    driver_.mouse(timerticks.load(), 600, 20);
    // The backdrop's first picture is up before the screen is drawn.
    for (int i = 0; i < 600 && BackdropIdle() == 0; ++i) driver_.run(1);
    driver_.run(2);
    AddProcessCallback(LCTSOpen, 0);
    driver_.run(30);
    ASSERT_NE(LCTSObjects(), nullptr);
  }
  // Characters typed into the entry's open editing level, then the level
  // closed as Enter closes it.
  void type(GUIObject& entry, const char* text) {
    GUIObject* copy = TextEntryEditing(&entry);
    ASSERT_NE(copy, nullptr) << "the entry is not being edited";
    for (const char* c = text; *c; ++c) TextEntryApplyKey(copy, *c);
    GUISendEvent(copy, GUI_EV_PRESS);
    driver_.run(5);
  }
  GUIObject& object(int i) { return LCTSObjects()[i]; }
  static bool shown(const GUIObject& o) { return (o.flags & GUI_VISIBLE) != 0; }

  int number_ = -1;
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
  // On the headless front end the screen's first full redraw does not
  // survive into the presented frame (only the title's own animation
  // does); the frame compared is the one after the next full redraw.
  GUIRedrawScreen();
  driver_.run(2);
  guitest::expectscriptgolden("lcts_season", plat::presented_frame_tga());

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
  EXPECT_EQ(LCStandinOpenings(), 0);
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
  EXPECT_EQ(LCStandinOpenings(), 1);
  EXPECT_EQ(LCTSObjects(), nullptr) << "the screen is left";

  // Leaving saved the owner: the league read back from its file has it.
  DB_freeLeague();
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_STREQ(LHLoaded()->team[2].owner, "Ann");
}

}  // namespace
