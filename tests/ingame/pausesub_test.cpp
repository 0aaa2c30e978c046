// The pause menu's sub-screens: the coach screen's strategy bits, level
// clamps and queued team commands; the details rows' words; the rules rows'
// bits and which rows can be reached.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../gui/ugi_fixture.h"
#include "arena/arena.h"
#include "arena/scene.h"
#include "graphics/dispmgr.h"
#include "ingame/ingame.h"
#include "ingame/pause.h"
#include "ingame/pausesub.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/config.h"
#include "shell/gameinfo.h"

namespace {

// Shared ground for the tests that need no screen: one blank game block, reached through the
// global pggame, and zeroed request and rules words. Tests compare whole words, so anything left
// over from an earlier test would show up as a wrong bit.
class PauseSub : public ::testing::Test {
 protected:
  void SetUp() override {
    block = std::make_unique<db::GameInfo>();
    pggame = block.get();
    PAUSEClearRequests();
    rulesoptions = 0;
  }
  // The requests and rulesoptions are globals that outlive the fixture, so they are cleared again
  // here. pggame is nulled before the block it points to is freed with the fixture.
  void TearDown() override {
    pggame = nullptr;
    PAUSEClearRequests();
    rulesoptions = 0;
  }
  std::unique_ptr<db::GameInfo> block;
};

// Begin takes the side's strategy as the reference and the queueing step works from what has
// changed since. A nonzero word such as 0x1234 must therefore queue nothing when no store came
// between the two calls.
TEST_F(PauseSub, CoachLeftUnchangedQueuesNothing) {
  block->game.side[1].strategy = 0x1234;
  PAUSECoachBegin(1);
  PAUSECoachQueueChanges();
  for (int s = 0; s < 2; ++s)
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(pauserequests.request[s][slot], 0) << s << " " << slot;
  EXPECT_EQ(block->game.side[1].strategy, 0x1234u);
}

// Two-bit fields start at bits 0, 2, 4 and 6, and three-bit fields at 8 and 11. The values stored
// here add up to 0x2C9E, and the upper half starts as all ones to show that a store leaves the
// bits outside its own field alone.
TEST_F(PauseSub, CoachChangesWriteTheirBitsAndQueueTheirCommands) {
  block->game.side[0].strategy = 0xFFFF0000u;
  PAUSECoachBegin(0);
  PAUSECoachStore(0, kCoachOffence, 2);
  PAUSECoachStore(0, kCoachDefence, 3);
  PAUSECoachStore(0, kCoachPowerPlay, 1);
  PAUSECoachStore(0, kCoachPenaltyKill, 2);
  PAUSECoachStore(0, kCoachChecking, 4);
  PAUSECoachStore(0, kCoachShooting, 5);
  EXPECT_EQ(block->game.side[0].strategy, 0xFFFF0000u | 2u | (3u << 2) | (1u << 4) | (2u << 6) | (4u << 8) | (5u << 11));
  PAUSECoachQueueChanges();
  // Each byte depends on both the setting and its new level: checking at level 4 gives 49 here,
  // while level 1 gives 46 in the screen test further down. Slots 6 and 7 belong to no coach
  // setting and stay 0.
  const uint8_t want[8] = {25, 22, 28, 33, 49, 55, 0, 0};  // slots 0-5 by setting
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(pauserequests.request[0][slot], want[slot]) << slot;
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(pauserequests.request[1][slot], 0);
}

// A three-bit field can hold up to 7 but the bar ends at 5, so 6 and 7 are both drawn as 5.
TEST_F(PauseSub, StoredLevelsOutsideTheBarAreClamped) {
  EXPECT_EQ(PAUSECoachLevelBar(0), 0);
  EXPECT_EQ(PAUSECoachLevelBar(3), 3);
  EXPECT_EQ(PAUSECoachLevelBar(6), 5);
  EXPECT_EQ(PAUSECoachLevelBar(7), 5);
}

// The block has two sides, so 2 and -1 lie just past either end. The store has to drop them before
// using the side as an index.
TEST_F(PauseSub, ABadSideWritesNothing) {
  PAUSECoachStore(2, kCoachOffence, 3);
  PAUSECoachStore(-1, kCoachOffence, 3);
  EXPECT_EQ(block->game.side[0].strategy, 0u);
  EXPECT_EQ(block->game.side[1].strategy, 0u);
}

// One row of the rules screen, the choice stored in it, and the complete rules word expected when
// starting from zero.
struct RulesCase {
  const char* name;
  int row, choice;
  uint32_t bits;
};

// The penalties row fills two three-bit fields, at bits 0 and 3. Choice 4 puts 4 in both, giving 4
// + 32 = 36, but choice 0 puts 0 in the first and 1 in the second, giving 8. Line changes and goal
// replays take two bits each, and the remaining rows a single bit.
const RulesCase kRules[] = {
    {"PenaltiesZeroKeepsOneInTheSecondField", 1, 0, 0u | (1u << 3)},
    {"PenaltiesFour", 1, 4, 4u | (4u << 3)},
    {"Fights", 2, 1, 1u << 15},
    {"Offside", 3, 1, 1u << 6},
    {"Icing", 4, 1, 1u << 8},
    {"TwoLinePass", 5, 1, 1u << 7},
    {"Row6", 6, 1, 1u << 11},
    {"LineChangesAutomatic", 7, 2, 2u << 9},
    {"GoalReplaysTwice", 8, 2, 2u << 19},
    {"Row9", 9, 1, 1u << 24},
};

class RulesRows : public PauseSub, public ::testing::WithParamInterface<RulesCase> {};

// The choice must land in both copies of the rules, the global word and the game block's, and read
// back unchanged. For penalties choice 0 that means reading 0 although the second field holds 1.
// No case here turns line changes off, so none may ask for the resend.
TEST_P(RulesRows, WriteTheirBits) {
  PAUSERulesStore(GetParam().row, GetParam().choice);
  EXPECT_EQ(rulesoptions, GetParam().bits);
  EXPECT_EQ(block->game.rules, GetParam().bits);
  EXPECT_EQ(PAUSERulesValue(GetParam().row), GetParam().choice);
  EXPECT_EQ(pauserequests.strategyresend, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, RulesRows, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

// The field starts at choice 1, so storing 0 has a bit to clear. Of the line change choices
// tested, off raises strategyresend, while automatic, in the table above, leaves it at 0.
TEST_F(PauseSub, LineChangesOffAsksForTheResend) {
  rulesoptions = 1u << 9;
  PAUSERulesStore(7, 0);
  EXPECT_EQ(rulesoptions & (3u << 9), 0u);
  EXPECT_EQ(pauserequests.strategyresend, 1);
}

// With the first flag set no row can be reached. The second removes rows 1 and 6, and with it set,
// a false third flag removes row 7 as well. The same vector is passed each time, so a call must
// replace its contents and not append to them.
TEST_F(PauseSub, RulesRowsReachable) {
  std::vector<int> rows;
  PAUSERulesLinks(false, false, true, &rows);
  EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  PAUSERulesLinks(false, true, true, &rows);
  EXPECT_EQ(rows, (std::vector<int>{2, 3, 4, 5, 7, 8, 9}));
  PAUSERulesLinks(false, true, false, &rows);
  EXPECT_EQ(rows, (std::vector<int>{2, 3, 4, 5, 8, 9}));
  PAUSERulesLinks(true, false, true, &rows);
  EXPECT_TRUE(rows.empty());
}

// GraphicDetails and gSettings are globals this fixture does not restore, so the test keeps copies
// itself. Its checks are all EXPECT, which lets the restoring lines at the end run even after a
// failure.
TEST_F(PauseSub, DetailRowsWriteTheirWords) {
  int32_t kept[GD_COUNT];
  std::copy(std::begin(GraphicDetails), std::end(GraphicDetails), kept);
  const Settings keptsettings = gSettings;
  for (int32_t& w : GraphicDetails) w = 0;
  // Row 1 is one choice on the screen but sets two words, which have to stay equal.
  PAUSEDetailStore(1, 1);
  EXPECT_EQ(GraphicDetails[GD_CROWD], 1);
  EXPECT_EQ(GraphicDetails[GD_CROWD2], 1);
  PAUSEDetailStore(8, 1);
  EXPECT_EQ(GraphicDetails[GD_REFLECTIONS], 1);
  PAUSEDetailStore(9, 1);
  EXPECT_EQ(GraphicDetails[GD_PLAYERDETAIL], 1);
  // Window sizes are stored as 2 x choice + 4, so choice 2 becomes 8, and reading the row turns 8
  // back into 2.
  PAUSEDetailStore(11, 2);
  EXPECT_EQ(gSettings.window_size, 8);
  EXPECT_EQ(PAUSEDetailValue(11), 2);
  PAUSEDetailStore(10, 2);
  EXPECT_EQ(gSettings.interlacing, 2);
  std::vector<int> rows;
  PAUSEDetailLinks(true, &rows);
  EXPECT_EQ(rows, (std::vector<int>{8, 9}));
  PAUSEDetailLinks(false, &rows);
  EXPECT_EQ(rows.size(), 11u);
  std::copy(std::begin(kept), std::end(kept), GraphicDetails);
  gSettings = keptsettings;
}

// "Interlacing" and "Window Size" act on the match's 3-D view window: its
// visible size, place, zoom (half the lines drawn) and line doubling.
struct ViewCase {
  const char* name;
  int interlacing, sizechoice;
  int32_t width, height, x, y;
  bool zoomed, doubled;
};

// Each size step is 64 x 48, so choice 1 stores 6 and gives 384 x 288. The place comes from the
// full height, (480 - 288) / 2 = 96, and only then does interlacing halve the lines to 144.
// Interlacing 1 sets zoom alone, and 2 sets zoom and doubling.
const ViewCase kViewCases[] = {
    {"FullScreen", 0, 3, 640, 480, 0, 0, false, false},
    {"SmallestCentred", 0, 0, 256, 192, 192, 144, false, false},
    {"InterlacedDoubled", 2, 2, 512, 192, 64, 48, true, true},
    {"InterlacedAlternateLines", 1, 1, 384, 144, 128, 96, true, false},
};

// Runs the details rows against a real display window. The stores reach into the scene, the
// settings and the play settings, all globals, so each is kept in SetUp and put back before the
// base fixture goes down.
class DetailsView : public ugitest::UgiTest, public ::testing::WithParamInterface<ViewCase> {
 protected:
  void SetUp() override {
    UgiTest::SetUp();
    keptview = scene.views[0];
    std::copy(std::begin(scene.params), std::end(scene.params), keptparams);
    keptsettings = gSettings;
    keptplay = playsettings;
    // The fixture's 640 x 480 window in slot 0 is the match's view.
    scene.views[0] = SceneView{0, RMV_USED};
    // Device 0 is the case in which the rows act on the window; with 1 they leave it alone.
    scene.params[RMP_DEVICE] = 0;
    gSettings.interlacing = 0;
  }
  void TearDown() override {
    scene.views[0] = keptview;
    std::copy(std::begin(keptparams), std::end(keptparams), scene.params);
    gSettings = keptsettings;
    playsettings = keptplay;
    UgiTest::TearDown();
  }
  static const DMWindow& view() { return displaymanager.slots[0]; }

  SceneView keptview{};
  int32_t keptparams[RM_PARAMWORDS] = {};
  Settings keptsettings{};
  PlaySettings keptplay{};
};

TEST_P(DetailsView, RowsSizePlaceAndZoomTheView) {
  const ViewCase& c = GetParam();
  // Interlacing is stored first, at whatever size the settings then hold, so the size store that
  // follows has to apply both settings together to reach the expected window.
  PAUSEDetailStore(10, c.interlacing);
  PAUSEDetailStore(11, c.sizechoice);
  EXPECT_EQ(view().visiblewidth, c.width);
  EXPECT_EQ(view().visibleheight, c.height);
  EXPECT_EQ(view().x, c.x);
  EXPECT_EQ(view().y, c.y);
  EXPECT_EQ((view().flags & DMW_ZOOMED) != 0, c.zoomed);
  EXPECT_EQ((view().flags & DMW_DOUBLED) != 0, c.doubled);
  EXPECT_EQ(gSettings.window_size, 2 * c.sizechoice + 4);
  EXPECT_EQ(playsettings.windowsize, 2 * c.sizechoice + 4);
  EXPECT_EQ(gSettings.interlacing, c.interlacing);
  // The scene's record, which the match's end hands back to the settings.
  EXPECT_EQ(scene.params[RMP_ZOOM], c.zoomed ? 1 : 0);
  EXPECT_EQ(scene.params[RMP_SHOW], c.doubled ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetailsView, ::testing::ValuesIn(kViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Choice 2 is 512 x 384, halved to 192 lines while interlaced. Turning it off must return to 384,
// so the height has to be worked out from the stored size and not from the current window. The
// width stays the same throughout.
TEST_F(DetailsView, InterlacingOffDrawsEveryLineAgain) {
  PAUSEDetailStore(11, 2);
  PAUSEDetailStore(10, 2);
  EXPECT_EQ(view().visibleheight, 192);
  PAUSEDetailStore(10, 0);
  EXPECT_EQ(view().visibleheight, 384);
  EXPECT_EQ(view().flags & (DMW_ZOOMED | DMW_DOUBLED), 0u);
  EXPECT_EQ(view().visiblewidth, 512);
}

// With a 3-D back end drawing the screen the rows only store their
// settings.
TEST_F(DetailsView, ABackEndsViewIsLeftAlone) {
  scene.params[RMP_DEVICE] = 1;
  PAUSEDetailStore(10, 2);
  PAUSEDetailStore(11, 0);
  EXPECT_EQ(view().visiblewidth, 640);
  EXPECT_EQ(view().visibleheight, 480);
  EXPECT_EQ(view().flags & (DMW_ZOOMED | DMW_DOUBLED), 0u);
  EXPECT_EQ(gSettings.window_size, 4);
  EXPECT_EQ(gSettings.interlacing, 2);
}

// The coach screen over the in-game GUI: left by its done button, it
// comes back to the pause menu and queues nothing.
class CoachScreen : public ugitest::UgiTest {
 protected:
  void SetUp() override {
    UgiTest::SetUp();
    block = std::make_unique<db::GameInfo>();
    pggame = block.get();
    block->game.side[0].strategy = 7u << 11;  // a shooting level the bar cannot show
  }
  void TearDown() override {
    pggame = nullptr;
    UgiTest::TearDown();
  }
  std::unique_ptr<db::GameInfo> block;
};

TEST_F(CoachScreen, DoneWithoutChangesReturnsToThePauseMenu) {
  // The screen is a queued process whose argument is the side; nothing exists until the processes
  // run, so the menu can be looked up only after that.
  UGIAddProcess(PAUSECoachScreen, 0);
  UGIRunProcesses();
  MainMenu* m = UGIGetHomeMenu();
  ASSERT_NE(m, nullptr);
  GUIObject* objects = m->levels[0].children[0].children;
  EXPECT_EQ(UGIGetHomeFocus(), &objects[7]);
  // The shooting level: bar at 5, text the stored 7 x 20.
  EXPECT_EQ(objects[1].kinddata.word[3], 5);
  EXPECT_STREQ(objects[1].items[6].text, "140 %");
  // Select on 100 % changes nothing.
  UGIPassButton(&objects[1], GUI_EV_PRESS);
  // The word still holds 7 and not the 5 that the bar shows: the clamp is for drawing and must not
  // be written back.
  EXPECT_EQ(block->game.side[0].strategy, 7u << 11);
  UGIPassButton(&objects[7], GUI_EV_PRESS);
  UGIRunProcesses();
  EXPECT_EQ(UGIGetHomeMenu(), nullptr);
  // Leaving only queues the pause menu. It is checked before it runs, and the queue is then
  // emptied so that the menu does not open in a later test.
  EXPECT_TRUE(UGIHasProcess(PAUSEOpen, 2));
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(pauserequests.request[0][slot], 0);
  UGIClearProcesses();
}

TEST_F(CoachScreen, LeftOnALevelLowersItAndQueuesIt) {
  // Set before the screen's process runs, so that the screen opens on checking level 3.
  block->game.side[0].strategy = 3u << 8;
  UGIAddProcess(PAUSECoachScreen, 0);
  UGIRunProcesses();
  GUIObject* objects = UGIGetHomeMenu()->levels[0].children[0].children;
  UGIPassButton(&objects[4], GUI_EV_LEFT);
  EXPECT_EQ((block->game.side[0].strategy >> 8) & 7, 2u);
  EXPECT_STREQ(objects[4].items[6].text, "40 %");
  UGIPassButton(&objects[4], GUI_EV_LEFT);
  UGIPassButton(&objects[4], GUI_EV_LEFT);  // not below 20 %
  // Three presses go 3, 2, 1 and then stay at 1, so Left cannot bring the level to 0.
  EXPECT_EQ((block->game.side[0].strategy >> 8) & 7, 1u);
  UGIPassButton(&objects[7], GUI_EV_CANCEL);
  UGIRunProcesses();
  // Cancel queues changes just as the done button does. Only the final level counts: the steps
  // through 2 and 1 leave the single byte 46.
  EXPECT_EQ(pauserequests.request[0][4], 46);
  UGIClearProcesses();
}

}  // namespace
