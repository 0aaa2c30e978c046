// The game set-up screen, run headless frame by frame: where each control
// leads, the exhibition and shootout variants, the swap, the device icons,
// the small logos and the newcomer's default controller.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "cmn/timer.h"
#include "frontend/setup_fixture.h"
#include "frontend/frontend_testseam.h"
#include "frontend/coach.h"
#include "frontend/ctrlselect.h"
#include "frontend/gamesetup.h"
#include "frontend/masks.h"
#include "frontend/plystat.h"
#include "frontend/screens.h"
#include "frontend/teamstat.h"
#include "frontend/userstat.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "league/createplayer.h"
#include "league/customteam_screen.h"
#include "league/editlines_screen.h"
#include "league/newseason_dialog.h"
#include "league/trade_screen.h"
#include "net/connectscreen.h"
#include "platform/window.h"
#include "shell/rfasync.h"

namespace {

// What a target's enter task saw when it ran.
struct Entered {
  // FEReturnScreen and FESetupKind are copied at the moment the task runs, because the front end
  // may change both before the test gets to look at them.
  int32_t target;
  int32_t arg;
  FETask returnscreen;
  uint8_t setupkind;
};
// Shared by every recordtask instance and emptied in GameSetupTest's SetUp, so a test sees just
// the targets it opened itself.
std::vector<Entered> entered;

// One instance per N, so each table entry gets a function of its own and the record tells which
// entry was followed. The task takes itself off the process list with the same arg it was given;
// left there it could run again on a later frame and break the check for exactly one entry.
template <int32_t N>
int32_t recordtask(int32_t arg) {
  RemoveProcessCallback(recordtask<N>, arg);
  entered.push_back({N, arg, FEReturnScreen, FESetupKind});
  return 0;
}

enum Target : int32_t {
  // The gaps hold one number per ladder row: kTM0 is 5 and covers 5 to 10 for the six team
  // management rows, kST0 is 11 and covers 11 to 14, and kSeason follows at 15. A further row
  // needs a wider gap, or two entries would share one recordtask instance.
  kTS = 1, kRU, kOPT, kCS, kTM0, kST0 = kTM0 + 6, kSeason = kST0 + 4, kPlayoffs, kGroup, kConnect, kLoad, kHigh
};

// The answer anythingtoload gives to the screen. SetUp puts it back to 1, so a test that clears it
// does not affect the next one.
int32_t loadable = 1;
int32_t anythingtoload() { return loadable; }

// Starts from the default table, so an entry not replaced below keeps its real target. The array
// indices are the ladder rows, which is how choosing row 2 of team management ends in kTM0 + 2.
GSTargetTable recordingtargets() {
  GSTargetTable t = GSDefaultTargets();
  t.TSOpen = recordtask<kTS>;
  t.RUOpen = recordtask<kRU>;
  t.OPTOpen = recordtask<kOPT>;
  t.CSOpen = recordtask<kCS>;
  t.teamManagement[0] = recordtask<kTM0>;
  t.teamManagement[1] = recordtask<kTM0 + 1>;
  t.teamManagement[2] = recordtask<kTM0 + 2>;
  t.teamManagement[3] = recordtask<kTM0 + 3>;
  t.teamManagement[4] = recordtask<kTM0 + 4>;
  t.teamManagement[5] = recordtask<kTM0 + 5>;
  t.statistics[0] = recordtask<kST0>;
  t.statistics[1] = recordtask<kST0 + 1>;
  t.statistics[2] = recordtask<kST0 + 2>;
  t.statistics[3] = recordtask<kST0 + 3>;
  t.newSeason = recordtask<kSeason>;
  t.newPlayoffs = recordtask<kPlayoffs>;
  t.newGroupLeague = recordtask<kGroup>;
  t.connect = recordtask<kConnect>;
  t.loadPopup = recordtask<kLoad>;
  t.highlights = recordtask<kHigh>;
  t.anythingToLoad = anythingtoload;
  return t;
}

class GameSetupTest : public fetest::SetupScreenTest {
 protected:
  void SetUp() override {
    fetest::SetupScreenTest::SetUp();
    entered.clear();
    loadable = 1;
    // Tests that want other targets change targets_ after this and before start().
    targets_ = recordingtargets();
  }
};

struct RouteCase {
  std::string name;
  // Corner n is stored as -1 - n, which keeps corner 0 apart from object 0. Corner 3 is written
  // -4, and the test gets it back as -1 - (-4) = 3.
  int32_t control;  // object index, or -1 - corner
  int32_t row;      // ladder row, -1 for a button
  // Used for buttons and corners only; a ladder row goes through choose(), which takes no code, so
  // those cases carry 0.
  int32_t code;     // the event the control reports
  int32_t target;
  // Tells apart controls that share a target: the network button opens the connect screen with 4,
  // the network league row with 1.
  int32_t arg;
  // 255 means the set-up screen was closed before the target ran; 0 means the exhibition set-up
  // was still open underneath.
  uint8_t setupkind;  // when the target runs: 255 the screen was left
};

class RouteTest : public GameSetupTest, public ::testing::WithParamInterface<RouteCase> {};

// Sends one control's event, lets the recorder stand in for the target, and compares what it saw.
// It then checks that the set-up screen is open in the end, whether it stayed open or had to be
// reopened.
TEST_P(RouteTest, EachControlOpensItsTargetAndComesBack) {
  const RouteCase& c = GetParam();
  start(FEMODE_EXHIBITION);
  if (c.control < 0)
    corner(-1 - c.control, c.code);
  else if (c.row >= 0)
    choose(c.control, c.row);
  else
    send(c.control, c.code);
  frames(4);
  // A fatal check, since the lines below index the first entry; it also catches a control that
  // opens its target twice.
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].target, c.target);
  EXPECT_EQ(entered[0].arg, c.arg);
  EXPECT_EQ(entered[0].returnscreen, &GSOpenExhibition);
  EXPECT_EQ(entered[0].setupkind, c.setupkind);
  // Whatever was entered, the set-up screen is the screen to return to.
  if (c.setupkind == 255) {
    EXPECT_FALSE(GSCurrentView().open);
    // The recorder never goes back by itself as a real screen would, so the test queues the return
    // task in its place.
    AddProcessCallback(FEReturnScreen, 0);
    frames(2);
  }
  EXPECT_TRUE(GSCurrentView().open);
  EXPECT_EQ(FESetupKind, 0);
}

// Mode rows 0 and 5 are absent because they switch between exhibition and shootout without using
// the target table; TheVariantsSwitchAndTheOpenOneStays covers them.
INSTANTIATE_TEST_SUITE_P(
    Controls, RouteTest,
    ::testing::Values(RouteCase{"Teams", GS_OBJ_TEAMS, -1, GUI_EV_PRESS, kTS, 1, 255},
                      RouteCase{"Rules", GS_OBJ_RULES, -1, GUI_EV_PRESS, kRU, 0, 0},
                      RouteCase{"Options", GS_OBJ_OPTIONS, -1, GUI_EV_PRESS, kOPT, 0, 0},
                      RouteCase{"NetworkGame", GS_OBJ_NETWORK, -1, GUI_EV_PRESS, kConnect, 4, 255},
                      RouteCase{"Controllers", -1 - 3, -1, GUI_EV_CHOSEN, kCS, 0, 255},
                      RouteCase{"Trade", GS_OBJ_TEAMMGMT, 0, 0, kTM0, 0, 255},
                      RouteCase{"FreeAgents", GS_OBJ_TEAMMGMT, 1, 0, kTM0 + 1, 0, 255},
                      RouteCase{"CreatePlayer", GS_OBJ_TEAMMGMT, 2, 0, kTM0 + 2, 0, 255},
                      RouteCase{"EditLines", GS_OBJ_TEAMMGMT, 3, 0, kTM0 + 3, 0, 255},
                      RouteCase{"CustomTeam", GS_OBJ_TEAMMGMT, 4, 0, kTM0 + 4, 0, 255},
                      RouteCase{"Coach", GS_OBJ_TEAMMGMT, 5, 0, kTM0 + 5, 0, 255},
                      RouteCase{"TeamStatistics", GS_OBJ_STATS, 0, 0, kST0, 0, 255},
                      RouteCase{"PlayerStatistics", GS_OBJ_STATS, 1, 0, kST0 + 1, 0, 255},
                      RouteCase{"GoalieMasks", GS_OBJ_STATS, 2, 0, kST0 + 2, 0, 255},
                      RouteCase{"UserStatistics", GS_OBJ_STATS, 3, 0, kST0 + 3, 0, 255},
                      RouteCase{"NewSeason", GS_OBJ_MODE, 1, 0, kSeason, 0, 0},
                      RouteCase{"NewPlayoffs", GS_OBJ_MODE, 2, 0, kPlayoffs, 0, 0},
                      RouteCase{"NewGroupLeague", GS_OBJ_MODE, 3, 0, kGroup, 0, 0},
                      RouteCase{"NetworkLeague", GS_OBJ_MODE, 4, 0, kConnect, 1, 255},
                      RouteCase{"Load", GS_OBJ_MODE, 6, 0, kLoad, 0, 0},
                      RouteCase{"Highlights", GS_OBJ_MODE, 7, 0, kHigh, 0, 0}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return info.param.name; });

// Choosing the variant already open must not open it again, so the list of opened screens is
// compared after each choice: it grows from one entry to two on the first change and stays at two
// when shootout is chosen again.
TEST_F(GameSetupTest, TheVariantsSwitchAndTheOpenOneStays) {
  start(FEMODE_EXHIBITION);
  EXPECT_EQ(GSCurrentView().objectcount, 14);
  choose(GS_OBJ_MODE, 0);  // exhibition again: nothing
  frames(3);
  EXPECT_EQ(FEOpenedScreens(), std::vector<int32_t>{FESCREEN_EXHIBITION});
  EXPECT_EQ(FESetupKind, 0);
  choose(GS_OBJ_MODE, 5);
  frames(3);
  EXPECT_EQ(FEOpenedScreens(), (std::vector<int32_t>{FESCREEN_EXHIBITION, FESCREEN_SHOOTOUT}));
  EXPECT_EQ(FESetupKind, 6);
  EXPECT_EQ(FEMode(), FEMODE_SHOOTOUT);
  EXPECT_EQ(FEReturnScreen, &GSOpenShootout);
  const GSView view = GSCurrentView();
  EXPECT_EQ(view.objectcount, 13);
  // No rules button to focus, no coach row, no network button.
  EXPECT_EQ(view.objects[GS_OBJ_RULES].flags & GUI_SELECTABLE, 0);
  // Exhibition has a sixth row, the coach, which is row 5 in the route cases.
  EXPECT_EQ(LadderCount(&view.objects[GS_OBJ_TEAMMGMT]), 5);
  choose(GS_OBJ_MODE, 5);  // shootout again: nothing
  frames(3);
  EXPECT_EQ(FEOpenedScreens().size(), 2u);
  choose(GS_OBJ_MODE, 0);
  frames(3);
  EXPECT_EQ(FEOpenedScreens().back(), FESCREEN_EXHIBITION);
  EXPECT_EQ(FEMode(), FEMODE_EXHIBITION);
  // Neither switch went through a recorded target.
  EXPECT_TRUE(entered.empty());
}

// The default table leads to the screens that are in place: each control
// leaves the set-up screen for its screen, whose exit task is then the
// front end's.
struct BuiltCase {
  std::string name;
  int32_t control;  // object index, or -1 - corner
  int32_t row;      // ladder row, -1 for a button
  // Serves twice: as the value FEScreenExit must hold once the screen is up, and as the task that
  // closes the screen again.
  FETask exit;
};
// Derives from SetupScreenTest and not GameSetupTest, so the recorders are not installed and the
// real screens open.
class BuiltTargetTest : public fetest::SetupScreenTest, public ::testing::WithParamInterface<BuiltCase> {};

TEST_P(BuiltTargetTest, TheDefaultTableOpensTheBuiltScreen) {
  const BuiltCase& c = GetParam();
  start(FEMODE_EXHIBITION);
  if (c.control < 0)
    corner(-1 - c.control, GUI_EV_CHOSEN);
  else if (c.row < 0)
    send(c.control, GUI_EV_PRESS);
  else
    choose(c.control, c.row);
  frames(6);
  EXPECT_FALSE(GSCurrentView().open);
  // Fatal on purpose: if another screen opened, queuing c.exit would run the exit task of a screen
  // that was never entered.
  ASSERT_EQ(FEScreenExit, c.exit);
  AddProcessCallback(c.exit, 0);  // leaves the screen, freeing what it holds
  frames(2);
}

INSTANTIATE_TEST_SUITE_P(Defaults, BuiltTargetTest,
                         ::testing::Values(BuiltCase{"Controllers", -1 - 3, -1, CSClose},
                                           BuiltCase{"TeamStatistics", GS_OBJ_STATS, 0, TMClose},
                                           BuiltCase{"PlayerStatistics", GS_OBJ_STATS, 1, PSClose},
                                           BuiltCase{"UserStatistics", GS_OBJ_STATS, 3, USClose},
                                           BuiltCase{"NetworkGame", GS_OBJ_NETWORK, -1, ConnectLeave},
                                           BuiltCase{"Trade", GS_OBJ_TEAMMGMT, 0, TPClose},
                                           BuiltCase{"FreeAgents", GS_OBJ_TEAMMGMT, 1, FAClose},
                                           BuiltCase{"CreatePlayer", GS_OBJ_TEAMMGMT, 2, CPClose},
                                           BuiltCase{"EditLines", GS_OBJ_TEAMMGMT, 3, ELClose},
                                           BuiltCase{"CustomTeam", GS_OBJ_TEAMMGMT, 4, CTClose},
                                           BuiltCase{"Coach", GS_OBJ_TEAMMGMT, 5, COACHClose},
                                           BuiltCase{"GoalieMasks", GS_OBJ_STATS, 2, MASKClose}),
                         [](const ::testing::TestParamInfo<BuiltCase>& info) { return info.param.name; });

// The mode ladder's league rows open their dialogs over the set-up screen.
struct DialogCase {
  std::string name;
  int32_t row;
  // The expected dialog type does not follow from the row by a fixed offset: rows 1, 2 and 3 give
  // 3, 4 and 6.
  int type;
};
class DefaultDialogTest : public fetest::SetupScreenTest, public ::testing::WithParamInterface<DialogCase> {};

// Unlike the screens of BuiltTargetTest, a dialog leaves the set-up screen open below it, so both
// are checked. The dialog is still up at the end and is reset by hand, so that it does not outlive
// the test.
TEST_P(DefaultDialogTest, TheModeLadderOpensTheLeagueDialogOverTheSetUpScreen) {
  start(FEMODE_EXHIBITION);
  choose(GS_OBJ_MODE, GetParam().row);
  frames(6);
  EXPECT_NE(SEASSeasonDialogObjects(), nullptr);
  EXPECT_EQ(SEASDialogType(), GetParam().type);
  EXPECT_TRUE(GSCurrentView().open);
  SEASResetSeasonDialog();
}

INSTANTIATE_TEST_SUITE_P(Defaults, DefaultDialogTest,
                         ::testing::Values(DialogCase{"NewSeason", 1, 3}, DialogCase{"NewPlayoffs", 2, 4},
                                           DialogCase{"NewGroupLeague", 3, 6}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

// With loadable at 0 the load row must stop before its target: nothing is recorded, and the menu
// depth of 2 is the set-up screen plus the message.
TEST_F(GameSetupTest, LoadWithNothingToLoadShowsAMessageAndStays) {
  loadable = 0;
  start(FEMODE_EXHIBITION);
  choose(GS_OBJ_MODE, 6);
  frames(3);
  EXPECT_TRUE(entered.empty());
  EXPECT_EQ(GUIGetMenuDepth(), 2);  // the message over the screen
  EXPECT_TRUE(GSCurrentView().open);
}

TEST_F(GameSetupTest, ATargetNotBuiltComesBackToTheScreen) {
  // Replaces the recorders that SetUp installed, so only the one entry below differs from the
  // default table.
  targets_ = GSDefaultTargets();
  targets_.teamManagement[2] = GSNotBuilt;  // as a screen not built yet
  start(FEMODE_EXHIBITION);
  choose(GS_OBJ_TEAMMGMT, 2);
  frames(4);
  EXPECT_TRUE(GSCurrentView().open);
  EXPECT_EQ(FESetupKind, 0);
  EXPECT_EQ(GUIGetMenuDepth(), 2);
}

// The first index of users and devices is the side, 0 for home and 1 for away, and the second is
// the controller slot. One controller on each side lets the icon checks tell the two rows apart.
// The view taken before the first swap is what both later views are compared with.
TEST_F(GameSetupTest, SwapTwiceRestoresTeamsLogosAndIcons) {
  db::ExhibSettings s{};
  s.homeTeam = 3;
  s.awayTeam = 17;
  s.users[0][0] = 1;
  s.devices[0][0] = 1;
  s.users[1][2] = 2;
  s.devices[1][2] = 3;
  start(FEMODE_EXHIBITION, &s);
  frames(60);  // the small logos arrive
  const GSView first = GSCurrentView();
  EXPECT_EQ(first.home, 3);
  EXPECT_EQ(first.road, 17);
  // State 2 is a small logo that has arrived; right after start() it is still 1, as the
  // late-arrival test below shows.
  EXPECT_EQ(first.smallstate[0], 2);
  EXPECT_EQ(first.smallstate[1], 2);
  // Large logos centred on (558, 346) home and (266, 154) road.
  EXPECT_EQ(first.largex[0] + first.largew[0] / 2, 558);
  EXPECT_EQ(first.largey[1] + first.largeh[1] / 2, 154);
  ASSERT_EQ(first.iconcount, 2);
  EXPECT_EQ(first.iconx[0], 404);
  EXPECT_EQ(first.icony[0], 364);
  EXPECT_STREQ(first.icontag[0], "MOUS");
  EXPECT_EQ(first.iconx[1], 359);
  EXPECT_EQ(first.icony[1], 168);
  EXPECT_STREQ(first.icontag[1], "PADS");

  corner(4, GUI_EV_PRESS);
  const GSView swapped = GSCurrentView();
  EXPECT_EQ(swapped.home, 17);
  EXPECT_EQ(swapped.road, 3);
  EXPECT_EQ(ExhibSettings.homeTeam, 17);
  EXPECT_EQ(ExhibSettings.awayTeam, 3);
  // The same shape pointer must turn up on the other side, so the loaded logo moves with its team.
  EXPECT_EQ(swapped.smallshape[0], first.smallshape[1]);
  // The width follows the team, while the centre belongs to the side. The left edge therefore has
  // to be worked out again for logos of different widths, or the home centre would drift from 558.
  EXPECT_EQ(swapped.largew[0], first.largew[1]);
  EXPECT_EQ(swapped.largex[0] + swapped.largew[0] / 2, 558);

  corner(4, GUI_EV_PRESS);
  const GSView back = GSCurrentView();
  EXPECT_EQ(back.home, 3);
  EXPECT_EQ(back.road, 17);
  EXPECT_EQ(back.smallshape[0], first.smallshape[0]);
  EXPECT_EQ(back.smallshape[1], first.smallshape[1]);
  for (int32_t side = 0; side < 2; ++side) {
    EXPECT_EQ(back.largex[side], first.largex[side]);
    EXPECT_EQ(back.largey[side], first.largey[side]);
  }
  EXPECT_EQ(back.iconcount, first.iconcount);
  EXPECT_EQ(back.iconx[0], first.iconx[0]);
}

// User numbers start at 1 because 0 marks a free slot. The icons step left by 42 pixels from 404,
// so slot 5 stands at 404 - 5 * 42 = 194. Device 0 shows the keyboard tag, 1 the mouse, and 2 to 5
// all share the pad tag.
TEST_F(GameSetupTest, SixHomeControllersLineUpRightToLeft) {
  db::ExhibSettings s{};
  s.homeTeam = 0;
  s.awayTeam = 1;
  for (int32_t i = 0; i < 6; ++i) {
    s.users[0][i] = static_cast<int16_t>(i + 1);
    s.devices[0][i] = static_cast<uint8_t>(i);
  }
  start(FEMODE_EXHIBITION, &s);
  const GSView view = GSCurrentView();
  ASSERT_EQ(view.iconcount, 6);
  const int32_t xs[6] = {404, 362, 320, 278, 236, 194};
  const char* tags[6] = {"KEYB", "MOUS", "PADS", "PADS", "PADS", "PADS"};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(view.iconx[i], xs[i]);
    EXPECT_EQ(view.icony[i], 364);
    EXPECT_STREQ(view.icontag[i], tags[i]);
  }
}

// One bad number discards both: 200 against 5 becomes 0 against 1 although 5 is valid. The direct
// calls test the limit, where 47 is still accepted and 48 is not.
TEST_F(GameSetupTest, DamagedTeamNumbersFallBackToTheFirstTwoTeams) {
  db::ExhibSettings s{};
  s.homeTeam = 200;
  s.awayTeam = 5;
  start(FEMODE_EXHIBITION, &s);
  EXPECT_EQ(GSCurrentView().home, 0);
  EXPECT_EQ(GSCurrentView().road, 1);
  int32_t home = -1, road = -1;
  s.homeTeam = 47;
  s.awayTeam = 48;
  GSValidTeams(s, &home, &road);
  EXPECT_EQ(home, 0);
  EXPECT_EQ(road, 1);
  s.awayTeam = 0;
  GSValidTeams(s, &home, &road);
  EXPECT_EQ(home, 47);
  EXPECT_EQ(road, 0);
}

// State 1 shows that the logo is still on its way when the close is queued. The 60 frames are the
// wait after which the swap test finds its logos loaded, and here both shapes must still be null.
TEST_F(GameSetupTest, ASmallLogoArrivingAfterTheScreenClosedIsDropped) {
  start(FEMODE_EXHIBITION);
  EXPECT_EQ(GSCurrentView().smallstate[0], 1);
  AddProcessCallback(GSClose, 0);
  frames(60);
  const GSView view = GSCurrentView();
  EXPECT_FALSE(view.open);
  EXPECT_EQ(view.smallshape[0], nullptr);
  EXPECT_EQ(view.smallshape[1], nullptr);
}

// Bits 25 to 27 start clear and all others set, so a write that spills over or clears a neighbour
// shows. Row 2 adds 2 << 25, or 0x04000000, which makes 0xF5FFFFFF.
TEST_F(GameSetupTest, TheSkillLadderWritesRulesBits25To27Only) {
  db::ExhibSettings s{};
  s.rules = 0xF1FFFFFFu;  // every bit but the skill level
  s.awayTeam = 1;
  start(FEMODE_EXHIBITION, &s);
  // Moves the ladder's current row directly; the event sent next is what makes the screen read it
  // and store the level.
  LadderCurrent(object(GS_OBJ_SKILL)) = 2;
  send(GS_OBJ_SKILL, GUI_EV_PRESS);
  EXPECT_EQ(ExhibSettings.rules, 0xF1FFFFFFu | (2u << 25));
}

// Needs no fixture, as the function works on the settings block alone. It returns 1 when it
// assigned the keyboard and 0 when a controller was already there. The second block has its only
// user on away slot 3, so looking at the first slot alone would not pass, and the block must come
// back unchanged byte for byte.
TEST(GameSetupDefaults, AnEmptyGameGetsTheKeyboardOnHomeSlotZero) {
  db::ExhibSettings s{};
  EXPECT_EQ(GSDefaultController(&s), 1);
  EXPECT_NE(s.users[0][0], 0);
  EXPECT_EQ(s.devices[0][0], 0);
  db::ExhibSettings kept{};
  kept.users[1][3] = 4;
  kept.devices[1][3] = 2;
  const db::ExhibSettings before = kept;
  EXPECT_EQ(GSDefaultController(&kept), 0);
  EXPECT_EQ(std::memcmp(&kept, &before, sizeof kept), 0);
}

struct ShotCase {
  // Names both the test case and the golden picture it is compared with, so renaming a case also
  // needs its picture renamed.
  std::string name;
  int32_t mode;
  int32_t language;
};
class SetupGoldenTest : public GameSetupTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(SetupGoldenTest, TheScreenAsShown) {
  const ShotCase& c = GetParam();
  // Set before start(), so the screen is opened in the language of the case.
  gSettings.language = c.language;
  db::ExhibSettings s{};
  s.homeTeam = 2;
  s.awayTeam = 9;
  s.users[0][0] = 1;
  s.users[1][0] = 2;
  s.devices[1][0] = 2;
  start(c.mode, &s);
  // Twice the wait the swap test uses for the small logos, so they are in the picture and the shot
  // does not depend on when they arrive.
  frames(120);
  ASSERT_TRUE(GSCurrentView().open);
  guitest::expectscriptgolden(c.name, plat::presented_frame_tga());
}

INSTANTIATE_TEST_SUITE_P(Shots, SetupGoldenTest,
                         ::testing::Values(ShotCase{"gamesetup_exhibition_english", FEMODE_EXHIBITION, 0},
                                           ShotCase{"gamesetup_shootout_english", FEMODE_SHOOTOUT, 0},
                                           ShotCase{"gamesetup_exhibition_german", FEMODE_EXHIBITION, 2}),
                         [](const ::testing::TestParamInfo<ShotCase>& info) { return info.param.name; });

}  // namespace
