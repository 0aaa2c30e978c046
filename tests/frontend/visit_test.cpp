// Whole front-end visits: FEMain headless on the stepped clock, driven by
// the headless platform's scripted keys and mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/archive.h"
#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "frontend/fe_fixture.h"
#include "frontend/frontend_testseam.h"
#include "frontend/gamesetup.h"
#include "frontend/screens.h"
#include "platform/window.h"
#include "shell/config.h"
#include "shell/strings.h"

namespace {

using fetest::FrontEndVisitTest;

// Scripted pointer input handed to the headless window at given ticks from
// a system task, so that it arrives while FEMain runs its own frame loop.
// An x below 0 names a corner button of the set-up screen instead
// (-1 - GSCornerIndex's argument), found where it is when the step is due.
struct Step {
  int32_t tick;
  int32_t x, y;
  uint32_t buttons;
};
std::vector<Step> script;
size_t scriptat = 0;
int32_t scriptstart = 0;
// A step with this x closes the window instead.
constexpr int32_t kCloseStep = -1000;
// A visit that never ends fails the test instead of hanging it.
constexpr int32_t kVisitLimit = 20 * 120;

int32_t inputtask(int32_t, int32_t) {
  const int32_t now = tickdiff(timerticks.load(), scriptstart);
  bool any = false;
  while (scriptat < script.size() && script[scriptat].tick <= now) {
    Step s = script[scriptat++];
    if (s.x == kCloseStep) {
      EXPECT_TRUE(plat::headless_window_event(plat::wm::close));
      any = true;
      continue;
    }
    if (s.x < 0) {
      const GSView view = GSCurrentView();
      EXPECT_TRUE(view.open);
      if (!view.open) continue;
      const GUIRect& r = view.objects[GSCornerIndex(-1 - s.x)].bounds;
      s.x = (r.x0 + r.x1) / 2;
      s.y = (r.y0 + r.y1) / 2;
    }
    EXPECT_TRUE(plat::headless_mouse(s.x, s.y, s.buttons));
    any = true;
  }
  if (any) {
    EXPECT_TRUE(windowidle(guitest::kIdleLimitMs));
  }
  if (now > kVisitLimit && FEExitFlag == FE_STAY) {
    ADD_FAILURE() << "the visit did not end";
    FEExitFlag = FE_QUIT;
  }
  return 0;
}

void runscript(std::vector<Step> steps) {
  script = std::move(steps);
  scriptat = 0;
  scriptstart = timerticks.load();
  addsystemtask(inputtask, 1, 0);
}

// A click: move there, press, release.
std::vector<Step> clickat(int32_t tick, int32_t x, int32_t y) {
  return {{tick, x, y, 0}, {tick + 4, x, y, plat::mk_lbutton}, {tick + 8, x, y, 0}};
}


// A click on a corner button of the set-up screen: 0 exit, 2 start. The
// button reports the press once its animation is over.
std::vector<Step> clickcorner(int32_t tick, int32_t which) { return clickat(tick, -1 - which, 0); }
constexpr int32_t kExitCorner = 0, kStartCorner = 2, kControllersCorner = 3;

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The names of the blocks in use, sorted (the memory manager's regions
// walked from end to end). The file layer's own caches (its table of open
// handles, the current archive's directory) are emptied first: they belong
// to no visit.
std::vector<std::string> blocknames() {
  setbigfile(nullptr);
  closefilehandles();
  std::vector<std::string> names;
  for (int32_t r = 0; r < MEM_REGIONS; ++r) {
    const MemRegion* region = memregion(r);
    if (region == nullptr || region->tail == nullptr) continue;
    for (const MemBlock* b = region->head->next; b != nullptr && b != region->tail; b = b->next)
      if (b->name[0] != 0) names.emplace_back(b->name, strnlen(b->name, MEM_NAMELEN));
  }
  std::sort(names.begin(), names.end());
  return names;
}

class VisitTest : public FrontEndVisitTest {
 protected:
  void TearDown() override {
    delsystemtask(inputtask);
    FrontEndVisitTest::TearDown();
  }
};

struct ModeCase {
  std::string name;
  int32_t mode;
  int32_t league;        // "Current League"
  int32_t screen;        // the first screen opened
  int32_t leagueafter;   // "Current League" after the start-up
};

class FirstScreenTest : public VisitTest, public ::testing::WithParamInterface<ModeCase> {};

// Quitting through the exit dialog ends every visit: the first screen is
// the one the mode names.
TEST_P(FirstScreenTest, OpensTheScreenOfTheMode) {
  const ModeCase& c = GetParam();
  gSettings.current_mode = c.mode;
  gSettings.current_league = c.league;
  savesettings();
  runscript(clickcorner(20, kExitCorner) + clickat(160, 318, 224));
  EXPECT_EQ(FEMain(), 0);
  EXPECT_EQ(FEExitFlag, FE_QUIT);
  ASSERT_FALSE(FEOpenedScreens().empty());
  EXPECT_EQ(FEOpenedScreens().front(), c.screen);
  EXPECT_EQ(gSettings.current_league, c.leagueafter);
}

// League file 2 does not exist in the data set: every league mode falls
// back to the exhibition set-up and forgets the league.
INSTANTIATE_TEST_SUITE_P(
    Modes, FirstScreenTest,
    ::testing::Values(ModeCase{"Exhibition", 0, 0, FESCREEN_EXHIBITION, 0},
                      ModeCase{"Attract", 1, 0, FESCREEN_EXHIBITION, 0},
                      ModeCase{"Shootout", 2, 0, FESCREEN_SHOOTOUT, 0},
                      ModeCase{"SeasonLeagueGone", 3, 2, FESCREEN_EXHIBITION, 0},
                      ModeCase{"PlayoffsLeagueGone", 4, 7, FESCREEN_EXHIBITION, 0},
                      ModeCase{"TournamentLeagueGone", 5, 99, FESCREEN_EXHIBITION, 0},
                      ModeCase{"GroupLeagueNoNumber", 6, 0, FESCREEN_EXHIBITION, 0},
                      ModeCase{"TournamentNoMedalsGone", 7, 2, FESCREEN_EXHIBITION, 0}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST_F(VisitTest, TheStartButtonPlaysAndTheVisitLeavesNoBlockBehind) {
  gSettings.current_mode = 0;
  savesettings();
  ASSERT_EQ(DB_init(), 0);
  const std::vector<std::string> before = blocknames();
  runscript(clickcorner(20, kStartCorner));
  EXPECT_EQ(FEMain(), 1);
  EXPECT_EQ(FEExitFlag, FE_PLAY);
  // Without sound the intro is over at once, and the match-up picture went
  // through its final form.
  EXPECT_NE(FEIntroDone, 0);
  EXPECT_EQ(MUViewState().finaldraws, 1);
  // The game block names the exhibition's teams.
  EXPECT_EQ(FEGameBlock().game.homeTeam, ExhibSettings.homeTeam);
  EXPECT_EQ(FEGameBlock().game.awayTeam, ExhibSettings.awayTeam);
  // The picture surface stays for the loading bar; the match set-up frees
  // it. Then nothing of the front end is left.
  MUFreeScreen();
  EXPECT_EQ(blocknames(), before);
}

TEST_F(VisitTest, QuittingLeavesNoBlockBehindAndBuildsNoPicture) {
  gSettings.current_mode = 0;
  savesettings();
  ASSERT_EQ(DB_init(), 0);
  const std::vector<std::string> before = blocknames();
  runscript(clickcorner(20, kExitCorner) + clickat(160, 318, 224));
  EXPECT_EQ(FEMain(), 0);
  EXPECT_FALSE(MUViewState().surface);
  EXPECT_EQ(MUViewState().finaldraws, 0);
  EXPECT_EQ(blocknames(), before);
}

TEST_F(VisitTest, TheCloseButtonKeepsTheVisitGoing) {
  gSettings.current_mode = 2;
  savesettings();
  // Open the dialog, close it, open it again and quit.
  runscript(clickcorner(20, kExitCorner) + clickat(160, 240, 282) + clickcorner(400, kExitCorner) +
            clickat(560, 318, 224));
  EXPECT_EQ(FEMain(), 0);
  EXPECT_EQ(FEOpenedScreens(), std::vector<int32_t>{FESCREEN_SHOOTOUT});
}

TEST_F(VisitTest, TheCreditsEndOnAClickAndReturnToTheScreen) {
  gSettings.current_mode = 0;
  savesettings();
  // The credits start from the exit dialog; the click that chose them is
  // released before the show looks at the mouse, so only the next press
  // ends it. The set-up screen opens again; the exit dialog then quits.
  runscript(clickcorner(20, kExitCorner) + clickat(160, 318, 254) + clickat(400, 320, 264) +
            clickcorner(520, kExitCorner) + clickat(660, 318, 224));
  EXPECT_EQ(FEMain(), 0);
  EXPECT_EQ(FEExitFlag, FE_QUIT);
  EXPECT_EQ(FEOpenedScreens(), (std::vector<int32_t>{FESCREEN_EXHIBITION, FESCREEN_EXHIBITION}));
}

TEST_F(VisitTest, AWindowCloseEndsTheCreditsAndTheVisit) {
  gSettings.current_mode = 0;
  savesettings();
  runscript(clickcorner(20, kExitCorner) + clickat(160, 318, 254) + std::vector<Step>{{400, kCloseStep, 0, 0}});
  EXPECT_EQ(FEMain(), 0);
  EXPECT_EQ(FEExitFlag, FE_QUIT);
  // No return to the set-up screen after the show.
  EXPECT_EQ(FEOpenedScreens(), (std::vector<int32_t>{FESCREEN_EXHIBITION}));
}

// The text walk: in each of the four languages the newcomer's screens ask
// the string files only for texts they hold. The set-up screen, the exit
// dialog, the credits and the set-up screen again, then the controller screen and the start to the match-up
// picture: no look-up answered with the placeholder.
class TextWalkTest : public VisitTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(TextWalkTest, EveryTextOfThePathIsInTheLanguagesFiles) {
  gSettings.language = GetParam();
  gSettings.current_mode = 0;
  savesettings();
  STRResetPlaceholderAnswers();
  runscript(clickcorner(20, kExitCorner) + clickat(160, 318, 254) + clickat(400, 320, 264) +
            clickcorner(520, kExitCorner) + clickat(660, 318, 224));
  EXPECT_EQ(FEMain(), 0);
  EXPECT_EQ(FEOpenedScreens(), (std::vector<int32_t>{FESCREEN_EXHIBITION, FESCREEN_EXHIBITION}));
  EXPECT_EQ(STRPlaceholderAnswers(), 0u) << "a screen asked for a text the language's files lack";

  delsystemtask(inputtask);
  FEResetState();
  STRResetPlaceholderAnswers();
  // The controller screen's start corner button, hit on its frame's rim.
  runscript(clickcorner(20, kControllersCorner) + clickat(700, 572, 462));
  EXPECT_EQ(FEMain(), 1);
  EXPECT_EQ(MUViewState().finaldraws, 1) << "the match-up picture was not reached";
  EXPECT_EQ(STRPlaceholderAnswers(), 0u) << "a screen asked for a text the language's files lack";
}

std::string languagename(const ::testing::TestParamInfo<int32_t>& info) {
  static const char* const kNames[] = {"English", "Swedish", "German", "Finnish"};
  return kNames[info.param];
}
INSTANTIATE_TEST_SUITE_P(Languages, TextWalkTest, ::testing::Values(0, 1, 2, 3), languagename);

}  // namespace
