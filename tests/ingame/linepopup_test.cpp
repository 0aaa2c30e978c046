// The line-change and coach pop-ups: situations and rows, the team
// commands their events send, the automatic form's deadline and pending
// bit, two pop-ups open at once, the pause and the game flow's wait, and
// the picture of a home and an away pop-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"
#include "../graphics/golden_image.h"
#include "../gui/ugi_fixture.h"
#include "arena/hud.h"
#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/overlays.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"
#include "ingame/linepopup.h"
#include "ingame/pause.h"
#include "match/control.h"
#include "match/devices.h"
#include "match/gameflow.h"
#include "match/gameloop.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/tickinput.h"
#include "mkdata/hud_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/strings_writer.h"
#include "platform/inputscript.h"
#include "platform/window.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"
#include "fixtures/string_tables.h"

namespace {

constexpr uint32_t kFocusBox = 0xFF0000AA;

// The English in-game texts as the match loads them.
void loadgametexts() {
  std::string error;
  ASSERT_TRUE(testutil::set_string_table(0, "game-english.txt", &error)) << error;
}

std::string text(int n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

class LinePopupTest : public ugitest::UgiTest {
 protected:
  void SetUp() override {
    UgiTest::SetUp();
    CTRLResetState();
    loadgametexts();
    block = std::make_unique<db::GameInfo>();
    pggame = block.get();
    std::memcpy(block->game.side[0].code, "HOM", 3);
    std::memcpy(block->game.side[1].code, "AWY", 3);
    matchstate = MatchState{};
    for (int s = 0; s < 2; ++s) {
      teamingame[s] = TeamInGame{};
      teamingame[s].onice = 6;
      teamlinks[s].teamblock = reinterpret_cast<uint8_t*>(&block->game.side[s]);
      // Forward line n holds roster slots 3n..3n+2; every other place empty.
      std::memset(block->game.side[s].lines, 255, sizeof block->game.side[s].lines);
      for (int p = 0; p < 12; ++p) block->game.side[s].lines[p] = static_cast<uint8_t>(p);
    }
    gameobjects[kPuck].carrier = -1;
    rulesoptions = 1u << 9;  // manual line changes
    home = CTRLAddUser(0, 0, kDevKeyboard);
    away = CTRLAddUser(1, 0, kDevKeyboard);
    savedparts = matchparts;
    timerticks.store(5000);
    OVEnable();
    PAUSESetActive(false);
  }
  void TearDown() override {
    matchparts = savedparts;
    PAUSESetActive(false);
    LCHGCloseBoth();
    for (int s = 0; s < 2; ++s) teamlinks[s].teamblock = nullptr;
    pggame = nullptr;
    CTRLResetState();
    OVDisable();
    UgiTest::TearDown();
  }

  void frame() { UGIRunProcesses(); }
  void send(int code) {
    CTRLPostCommand(code);
    frame();
  }
  // The unit energy of forward line n.
  void lineenergy(int side, int n, int16_t e) {
    for (int p = 0; p < 3; ++p) teamingame[side].energy[3 * n + p] = e;
  }
  void openline(int argument) {
    UGIAddProcess(LCHGLineChangePopup, argument);
    frame();
  }
  void opencoach(int side) {
    UGIAddProcess(LCHGCoachPopup, side);
    frame();
  }
  // The commands waiting in a side's team event queue, oldest first.
  static std::vector<int> commands(int side) {
    std::vector<int> out[2];
    while (CTRLQueuedEvents(0) + CTRLQueuedEvents(1) > 0) {
      const int had[2] = {CTRLQueuedEvents(0), CTRLQueuedEvents(1)};
      int hu = 0, au = 0;
      const uint16_t w = CTRLPopEvent(&hu, &au);
      if (had[0]) {
        EXPECT_EQ(hu, 7);
        out[0].push_back((w >> 4) & 0x3F);
      }
      if (had[1]) {
        EXPECT_EQ(au, 7);
        out[1].push_back((w >> 10) & 0x3F);
      }
    }
    return out[side];
  }
  static GUIObject* focus(int side) { return side == 0 ? UGIGetHomeFocus() : UGIGetAwayFocus(); }
  static bool open(int side) { return side == 0 ? LCHGHomeOpen() : LCHGAwayOpen(); }

  std::unique_ptr<db::GameInfo> block;
  MatchParts savedparts{};
  int home = -1, away = -1;
};

// ---- situations and layout --------------------------------------------------------------

struct SituationCase {
  const char* name;
  friend void PrintTo(const SituationCase& c, std::ostream* os) { *os << c.name; }
  int side, homeonice, awayonice, carrier, unit;
  int situation, text, rows, firstunit, initial;
};

const SituationCase kSituations[] = {
    {"EvenHomeCarriesHome", 0, 6, 6, 2, 2, 0, 572, 4, 0, 2},
    {"EvenAwayCarriesHome", 0, 6, 6, 8, 3, 1, 572, 4, 0, 3},
    {"EvenLoosePuckAway", 1, 6, 6, -1, 1, 1, 572, 4, 0, 1},
    {"EvenAwayCarriesAway", 1, 6, 6, 11, 0, 0, 572, 4, 0, 0},
    {"EvenRefereeHasIt", 0, 5, 5, 12, 0, 1, 572, 4, 0, 0},
    {"EvenFromPowerPlayUnit", 0, 6, 6, 0, 5, 0, 572, 4, 0, 0},
    {"PowerPlayHomeOnSecondUnit", 0, 6, 5, -1, 5, 2, 570, 2, 4, 1},
    {"PowerPlayFromEvenLine", 0, 6, 4, 3, 1, 2, 570, 2, 4, 0},
    {"ShortHandedAwayOnSecondUnit", 1, 6, 5, 7, 7, 3, 571, 2, 6, 1},
    {"ShortHandedHomeFirstUnit", 0, 4, 6, 2, 6, 3, 571, 2, 6, 0},
    {"ShortHandedHomeFromPowerPlayUnit", 0, 5, 6, 2, 4, 3, 571, 2, 6, 0},
};

class LinePopupSituation : public LinePopupTest, public ::testing::WithParamInterface<SituationCase> {};

TEST_P(LinePopupSituation, TextRowsUnitsAndInitialRow) {
  const SituationCase& c = GetParam();
  teamingame[0].onice = static_cast<int16_t>(c.homeonice);
  teamingame[1].onice = static_cast<int16_t>(c.awayonice);
  gameobjects[kPuck].carrier = static_cast<int8_t>(c.carrier);
  teamingame[c.side].unit = static_cast<int16_t>(c.unit);
  EXPECT_EQ(LCHGSituation(c.side), c.situation);
  const LCHGRows plan = LCHGPlanRows(c.situation, c.unit);
  EXPECT_EQ(plan.text, c.text);
  EXPECT_EQ(plan.rows, c.rows);
  EXPECT_EQ(plan.firstunit, c.firstunit);
  EXPECT_EQ(plan.initial, c.initial);

  // The pop-up built from it.
  openline(c.side);
  ASSERT_TRUE(open(c.side));
  GUIObject* panel = LCHGPanel(c.side);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->x, c.side == 0 ? 330 : 10);
  EXPECT_EQ(panel->y, 10);
  EXPECT_EQ(panel->childcount, c.rows);
  EXPECT_EQ(std::string(panel->items[3].text), text(c.text));
  EXPECT_EQ(std::string(panel->items[1].text), c.side == 0 ? "HOM" : "AWY");
  ASSERT_EQ(focus(c.side), &panel->children[c.initial]);
  for (int n = 0; n < c.rows; ++n) {
    const GUIObject& row = panel->children[n];
    EXPECT_EQ(row.x, 68);
    EXPECT_EQ(row.y, 24 + 27 * n);
    EXPECT_EQ(std::string(row.items[2].text), text(104 + n));
    EXPECT_EQ(std::string(row.items[3].text), std::string("F") + std::to_string((c.side == 0 ? 5 : 1) + n));
    EXPECT_EQ(row.items[1].colour, n == c.initial ? kFocusBox : UGP_PANELFILL) << n;
    EXPECT_EQ(row.items[2].colour, n == c.initial ? UGP_YELLOW : UGP_WHITE) << n;
    // Ring links.
    EXPECT_EQ(row.neighbours[GUI_EV_DOWN], &panel->children[(n + 1) % c.rows]);
    EXPECT_EQ(row.neighbours[GUI_EV_UP], &panel->children[(n + c.rows - 1) % c.rows]);
  }
}

INSTANTIATE_TEST_SUITE_P(Situations, LinePopupSituation, ::testing::ValuesIn(kSituations),
                         [](const auto& info) { return std::string(info.param.name); });

struct EnergyCase {
  int32_t energy, width;
  uint32_t colour;
};

TEST(LinePopupEnergy, WidthAndColourByEnergy) {
  const EnergyCase cases[] = {
      {0, 0, 0xFFCA0C07},     {1023, 21, 0xFFCA0C07}, {1024, 22, 0xFFFF4F02}, {2047, 43, 0xFFFF4F02},
      {2048, 44, 0xFFFFE502}, {3071, 65, 0xFFFFE502}, {3072, 66, 0xFF01A905}, {4096, 88, 0xFF01A905},
      {9000, 88, 0xFF01A905}, {-40, 0, 0xFFCA0C07},
  };
  for (const EnergyCase& c : cases) {
    EXPECT_EQ(LCHGEnergyWidth(c.energy), c.width) << c.energy;
    EXPECT_EQ(LCHGEnergyColour(c.energy), c.colour) << c.energy;
  }
}

TEST_F(LinePopupTest, EachRowShowsItsUnitsEnergyBar) {
  lineenergy(0, 0, 4096);
  lineenergy(0, 1, 2048);
  lineenergy(0, 2, 1000);
  lineenergy(0, 3, 3100);
  openline(0);
  GUIObject* panel = LCHGPanel(0);
  ASSERT_NE(panel, nullptr);
  const int32_t widths[4] = {88, 44, 21, 66};
  const uint32_t colours[4] = {0xFF01A905, 0xFFFFE502, 0xFFCA0C07, 0xFF01A905};
  for (int n = 0; n < 4; ++n) {
    const GUIDrawItem& bar = panel->children[n].items[4];
    EXPECT_EQ(bar.width, widths[n]) << n;
    EXPECT_EQ(bar.height, 13);
    EXPECT_EQ(bar.x, 98);
    EXPECT_EQ(bar.y, 5);
    EXPECT_EQ(bar.colour, colours[n]) << n;
  }
}

TEST_F(LinePopupTest, AFullFourByteAbbreviationIsCutAtItsField) {
  std::memcpy(block->game.side[0].code, "ABCD", 4);
  std::memcpy(block->game.side[0].textName, "Overflowing", 11);
  openline(0);
  ASSERT_NE(LCHGPanel(0), nullptr);
  EXPECT_EQ(std::string(LCHGPanel(0)->items[1].text), "ABCD");
}

// ---- line-change commands ------------------------------------------------------------------

struct LineCommandCase {
  const char* name;
  friend void PrintTo(const LineCommandCase& c, std::ostream* os) { *os << c.name; }
  int side, homeonice, awayonice, unit;
  std::vector<int> ignored;  // commands that must leave the pop-up open
  std::vector<int> events;
  int command;  // the team command pushed, -1 none
};

const LineCommandCase kLineCommands[] = {
    {"HomePressAfterDown", 0, 6, 6, 0, {}, {2, 12}, 6},
    {"HomeUpWrapsToTheLastRow", 0, 6, 6, 0, {}, {0, 12}, 8},
    {"HomeDownWrapsToTheFirstRow", 0, 6, 6, 3, {}, {2, 12}, 5},
    {"HomeCancelSendsTheInitialRow", 0, 6, 6, 2, {}, {2, 18}, 7},
    {"HomeDirectKeyRow3", 0, 6, 6, 0, {}, {30}, 8},
    {"HomeDirectKeyRow1", 0, 6, 6, 3, {}, {28}, 6},
    {"AwayPressAfterDown", 1, 6, 6, 0, {}, {22, 24}, 6},
    {"AwayCancelSendsTheInitialRow", 1, 6, 6, 3, {}, {20, 26}, 8},
    {"AwayDirectKeyRow4", 1, 6, 6, 0, {}, {38}, 8},
    {"AwayIgnoresHomeKeys", 1, 6, 6, 0, {28, 12, 18}, {36}, 6},
    {"HomePowerPlayIgnoresRows3And4", 0, 6, 5, 4, {29, 30}, {28}, 6},
    {"AwayShortHandedIgnoresRows3And4", 1, 6, 5, 6, {37, 38}, {35}, 5},
    {"PowerPlayRingOfTwo", 0, 6, 5, 5, {}, {2, 12}, 5},
};

class LinePopupCommand : public LinePopupTest, public ::testing::WithParamInterface<LineCommandCase> {};

TEST_P(LinePopupCommand, PushesTheRowsCommandAndCloses) {
  const LineCommandCase& c = GetParam();
  teamingame[0].onice = static_cast<int16_t>(c.homeonice);
  teamingame[1].onice = static_cast<int16_t>(c.awayonice);
  teamingame[c.side].unit = static_cast<int16_t>(c.unit);
  openline(c.side);
  ASSERT_TRUE(open(c.side));
  EXPECT_FALSE(OVEnabled());
  EXPECT_EQ(UGIInputAt(0), &UGIMenuInput);
  EXPECT_EQ(CTRLUser(c.side == 0 ? home : away).mode, c.side == 0 ? 1 : 2);
  EXPECT_EQ(CTRLUser(c.side == 0 ? away : home).mode, kModePlay);
  for (int code : c.ignored) send(code);
  EXPECT_TRUE(open(c.side));
  EXPECT_EQ(CTRLQueuedEvents(c.side), 0);
  for (int code : c.events) send(code);
  EXPECT_FALSE(open(c.side));
  EXPECT_EQ(LCHGPanel(c.side), nullptr);
  EXPECT_EQ(c.side == 0 ? UGIGetHomeMenu() : UGIGetAwayMenu(), nullptr);
  EXPECT_EQ(CTRLUser(c.side == 0 ? home : away).mode, kModePlay);
  EXPECT_TRUE(OVEnabled());
  EXPECT_EQ(UGIInputAt(0), nullptr);
  EXPECT_EQ(commands(c.side), (c.command < 0 ? std::vector<int>{} : std::vector<int>{c.command}));
  EXPECT_TRUE(commands(1 - c.side).empty());
}

INSTANTIATE_TEST_SUITE_P(Events, LinePopupCommand, ::testing::ValuesIn(kLineCommands),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the automatic form -----------------------------------------------------------------------

struct TimeoutCase {
  const char* name;
  friend void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }
  int side;
  int32_t wait;
  int move;  // the down command of the side
};

class LinePopupTimeout : public LinePopupTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(LinePopupTimeout, SendsTheHighlightedRowAtItsDeadline) {
  const TimeoutCase& c = GetParam();
  openline(2 + c.side);
  ASSERT_TRUE(open(c.side));
  EXPECT_EQ(LCHGPendingPopups, 1 << c.side);
  EXPECT_FALSE(LCHGNonePending());
  EXPECT_EQ(LCHGDeadline(c.side), 5000 + c.wait);
  send(c.move);
  send(c.move);  // the third row highlighted
  timerticks.store(5000 + c.wait);
  frame();
  EXPECT_TRUE(open(c.side));
  timerticks.store(5000 + c.wait + 1);
  frame();
  EXPECT_FALSE(open(c.side));
  EXPECT_EQ(commands(c.side), std::vector<int>{7});
  EXPECT_FALSE(LCHGNonePending());  // until the match executes it
}

INSTANTIATE_TEST_SUITE_P(Sides, LinePopupTimeout,
                         ::testing::Values(TimeoutCase{"Home1200", 0, 1200, 2}, TimeoutCase{"Away840", 1, 840, 22}),
                         [](const auto& info) { return std::string(info.param.name); });

// The command as the next game tick's executor gets it: the line change is
// asked for and the side's pending bit cleared.
TEST_F(LinePopupTest, TheNextTickExecutesTheCommandAndClearsThePendingBit) {
  static std::vector<int> requested;
  requested.clear();
  matchparts.LINERequestChange = [](int side, int unit) {
    requested.push_back(side * 10 + unit);
    return 1;
  };
  openline(2);
  openline(3);
  EXPECT_EQ(LCHGPendingPopups, 3);
  send(30);  // home: row 4
  send(26);  // away: cancel, the initial row 1
  ASSERT_EQ(CTRLQueuedEvents(0), 1);
  ASSERT_EQ(CTRLQueuedEvents(1), 1);
  int hu = 0, au = 0;
  GLDoCommand(CTRLPopEvent(&hu, &au));
  EXPECT_EQ(requested, (std::vector<int>{3, 10}));
  EXPECT_TRUE(LCHGNonePending());
  EXPECT_EQ(matchstate.linechangereq[2], 3);
  EXPECT_EQ(matchstate.linechangereq[3], 0);
}

TEST_F(LinePopupTest, AnAutomaticRequestWhilePausedOpensAfterResuming) {
  PAUSESetActive(true);
  openline(3);
  EXPECT_FALSE(LCHGAwayOpen());
  EXPECT_EQ(UGIGetAwayMenu(), nullptr);
  EXPECT_EQ(LCHGPendingPopups, 2);
  EXPECT_TRUE(OVEnabled());
  EXPECT_EQ(UGIProcessCount(), 0);
  PAUSESetActive(false);
  PAUSEResumePopupsTask(0);
  frame();
  EXPECT_TRUE(LCHGAwayOpen());
  EXPECT_EQ(LCHGPendingPopups, 2);
  EXPECT_EQ(LCHGDeadline(1), 5000 + 840);
}

TEST_F(LinePopupTest, ARequestFindingItsSidesPopupOpenDoesNothing) {
  opencoach(0);
  GUIObject* coach = LCHGPanel(0);
  openline(0);
  EXPECT_EQ(LCHGPanel(0), coach);
  // The automatic form replaces it: the game flow waits for its answer.
  openline(2);
  ASSERT_NE(LCHGPanel(0), nullptr);
  EXPECT_EQ(LCHGPanel(0)->kinddata.word[kLCHGKind], 0);
  EXPECT_EQ(LCHGPendingPopups, 1);
  EXPECT_TRUE(commands(0).empty());
}

TEST_F(LinePopupTest, CloseSendsNothingAndRemovesTheDeadline) {
  openline(2);
  LCHGCloseHome();
  EXPECT_FALSE(LCHGHomeOpen());
  EXPECT_EQ(UGIGetHomeMenu(), nullptr);
  EXPECT_TRUE(OVEnabled());
  EXPECT_EQ(UGIInputAt(0), nullptr);
  EXPECT_EQ(CTRLUser(home).mode, kModePlay);
  EXPECT_EQ(UGIProcessCount(), 0);
  timerticks.store(9000);
  frame();
  EXPECT_TRUE(commands(0).empty());
  // A choice queued before the close is not sent by a closed pop-up.
  openline(0);
  UGIMenuInput(12);  // the choice's process is queued...
  LCHGCloseHome();   // ...and the pop-up closed before it runs
  frame();
  EXPECT_TRUE(commands(0).empty());
}

TEST_F(LinePopupTest, WithBothOpenClosingOneKeepsTheHudStopped) {
  openline(0);
  opencoach(1);
  ASSERT_TRUE(LCHGHomeOpen());
  ASSERT_TRUE(LCHGAwayOpen());
  send(29);  // home: row 3
  EXPECT_FALSE(LCHGHomeOpen());
  EXPECT_TRUE(LCHGAwayOpen());
  EXPECT_FALSE(OVEnabled());
  EXPECT_EQ(UGIInputAt(0), &UGIMenuInput);
  EXPECT_NE(UGIGetAwayMenu(), nullptr);
  send(26);  // away: cancel
  EXPECT_FALSE(LCHGAwayOpen());
  EXPECT_TRUE(OVEnabled());
  EXPECT_EQ(UGIInputAt(0), nullptr);
  EXPECT_EQ(commands(0), std::vector<int>{7});
  EXPECT_TRUE(commands(1).empty());
  // Closing both at once does the same.
  openline(1);
  opencoach(0);
  LCHGCloseBoth();
  EXPECT_FALSE(LCHGHomeOpen() || LCHGAwayOpen());
  EXPECT_TRUE(OVEnabled());
  EXPECT_EQ(UGIInputAt(0), nullptr);
}

// ---- coach -------------------------------------------------------------------------------------

struct CoachCase {
  const char* name;
  friend void PrintTo(const CoachCase& c, std::ostream* os) { *os << c.name; }
  int side;
  int carrier;          // sets the situation at equal strength
  std::vector<int> events;
  int category;         // after the events
  int focusrow;         // after the events
  int command;          // -1 none
};

// Strategy settings: offence 2, defence 1, power play 3, penalty kill 0.
const CoachCase kCoachCases[] = {
    {"HomeOffencePress", 0, 2, {12}, 0, 2, 25},
    {"HomeRightToDefence", 0, 2, {1, 12}, 1, 1, 20},
    {"HomeLeftWrapsToPenaltyKill", 0, 2, {3, 12}, 3, 0, 31},
    {"HomeDownThenPress", 0, 2, {2, 12}, 0, 3, 26},
    {"HomeDirectKey", 0, 2, {33}, 0, 2, 25},
    {"HomeDefenceDirectKey", 0, 8, {34}, 1, 1, 22},
    {"HomeCancelSendsNothing", 0, 2, {18}, 0, 2, -1},
    {"AwayDefenceStart", 1, 2, {24}, 1, 1, 20},
    {"AwayRightToPowerPlay", 1, 2, {21, 24}, 2, 3, 30},
    {"AwayLeftToOffence", 1, 2, {23, 24}, 0, 2, 25},
    {"AwayFourRightsComeBack", 1, 2, {21, 21, 21, 21, 24}, 1, 1, 20},
    {"AwayDirectKey", 1, 2, {42}, 1, 1, 22},
    {"AwayCancelSendsNothing", 1, 2, {26}, 1, 1, -1},
};

class LinePopupCoach : public LinePopupTest, public ::testing::WithParamInterface<CoachCase> {};

TEST_P(LinePopupCoach, CategoryFocusAndCommand) {
  const CoachCase& c = GetParam();
  gameobjects[kPuck].carrier = static_cast<int8_t>(c.carrier);
  // The settings are packed into the strategy word when the pop-up opens.
  block->game.side[c.side].strategy = 0;
  const int32_t values[4][2] = {{22, 2}, {26, 1}, {30, 3}, {34, 0}};
  for (const auto& v : values) std::memcpy(&matchstate.teamai[c.side][v[0]], &v[1], 4);
  opencoach(c.side);
  ASSERT_TRUE(open(c.side));
  EXPECT_EQ(block->game.side[c.side].strategy & 0xFF, 2u | 1u << 2 | 3u << 4);
  GUIObject* panel = LCHGPanel(c.side);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->childcount, 4);
  EXPECT_EQ(std::string(panel->children[0].items[3].text), c.side == 0 ? "5" : "1");
  EXPECT_EQ(panel->children[0].itemcount, 4);  // no energy bar
  const std::vector<int> last(c.events.end() - 1, c.events.end());
  for (size_t i = 0; i + 1 < c.events.size(); ++i) send(c.events[i]);
  // Before the choosing event: the category, its texts and the focus.
  const int32_t texts[4][4] = {{25, 26, 27, 28}, {33, 584, 34, 35}, {29, 30, 31, 32}, {585, 36, 37, 38}};
  EXPECT_EQ(panel->kinddata.word[kLCHGInitial], c.category);
  EXPECT_EQ(std::string(panel->items[3].text), text(458 + c.category));
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(std::string(panel->children[n].items[2].text), text(texts[c.category][n])) << n;
    EXPECT_EQ(panel->children[n].items[1].colour, n == c.focusrow ? kFocusBox : UGP_PANELFILL) << n;
  }
  EXPECT_EQ(focus(c.side), &panel->children[c.focusrow]);
  send(last[0]);
  EXPECT_FALSE(open(c.side));
  EXPECT_TRUE(OVEnabled());
  EXPECT_EQ(commands(c.side), (c.command < 0 ? std::vector<int>{} : std::vector<int>{c.command}));
}

INSTANTIATE_TEST_SUITE_P(Events, LinePopupCoach, ::testing::ValuesIn(kCoachCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinePopupCoachTable, BasesAndOptions) {
  EXPECT_EQ(LCHGCoachBase(0), 23);
  EXPECT_EQ(LCHGCoachBase(1), 19);
  EXPECT_EQ(LCHGCoachBase(2), 27);
  EXPECT_EQ(LCHGCoachBase(3), 31);
  const uint32_t w = 0xFFFFFF00u | 1u | 2u << 2 | 3u << 4 | 0u << 6;
  EXPECT_EQ(LCHGCoachOption(w, 0), 1);
  EXPECT_EQ(LCHGCoachOption(w, 1), 2);
  EXPECT_EQ(LCHGCoachOption(w, 2), 3);
  EXPECT_EQ(LCHGCoachOption(w, 3), 0);
}

// ---- the game flow's wait ------------------------------------------------------------------------

TEST_F(LinePopupTest, TheFlowsWaitEndsOnceTheAutomaticCommandIsExecuted) {
  GFResetState();
  matchparts.LINERequestChange = [](int, int) { return 1; };
  block->game.users[0][0] = 1;  // a human player at home only
  EXPECT_EQ(GFLineChangePopups(), 1);  // opens home's pop-up; not answered yet
  frame();
  ASSERT_TRUE(LCHGHomeOpen());
  EXPECT_FALSE(LCHGAwayOpen());
  EXPECT_EQ(GFLineChangePopups(), 1);
  timerticks.store(5000 + 1201);
  frame();  // timed out: the initial row goes
  EXPECT_EQ(GFLineChangePopups(), 1);
  int hu = 0, au = 0;
  GLDoCommand(CTRLPopEvent(&hu, &au));
  EXPECT_EQ(GFLineChangePopups(), 0);
}

TEST_F(LinePopupTest, APendingBitWithNobodyAtTheControlsDoesNotHoldTheFlow) {
  LCHGPendingPopups = 2;  // left by a pop-up closed for good
  EXPECT_EQ(GFLineChangesAnswered(), 1);
  EXPECT_TRUE(LCHGNonePending());
  // With a human player the bit is an answer still to come.
  block->game.users[1][3] = 2;
  LCHGPendingPopups = 2;
  EXPECT_EQ(GFLineChangesAnswered(), 0);
}

// ---- the picture ----------------------------------------------------------------------------

// A generated logo file in a memory block, remapped from its own palette
// to the screen's as the game flow remaps it (overlay values 248-255 kept).
uint8_t* logofile(const mkdata::TeamSource& team) {
  std::string error;
  const std::vector<uint8_t> bytes = mkdata::mk_shape_file(mkdata::mk_hud_logo_shapes(team, &error));
  auto* block = static_cast<uint8_t*>(allocblock("lchglogo", static_cast<int32_t>(bytes.size()), MEM_VMM));
  if (block == nullptr) return nullptr;
  std::memcpy(block, bytes.data(), bytes.size());
  if (shapefilevalid(block, static_cast<int32_t>(bytes.size())) == 0) return nullptr;
  PARemapBankOwnPal(0, block, PAF_KEEP248);
  return block;
}

// Both pop-ups opened and driven by keys: two keyboard users (home on the
// arrows and Enter with L for the line pop-up, away on W S A D and Space
// with K for the coach pop-up) whose keys reach the keyboard module as the
// window's key messages do; the match's control sampler reads them every
// fourth timer tick and the in-game GUI runs once a tick.
constexpr int kPanelLogoItem = 4;  // the pop-up panel's logo item

class LinePopupKeys : public LinePopupTest {
 protected:
  static constexpr uint16_t kLineKey = 0x26, kCoachKey = 0x25;

  void SetUp() override {
    LinePopupTest::SetUp();
    mkdata::LeagueSources league;
    std::string error;
    ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
    ASSERT_GE(league.teams.size(), 9u);
    PAInit();
    for (int side = 0; side < 2; ++side) {
      const mkdata::TeamSource& team = league.teams[static_cast<size_t>(side == 0 ? 3 : 8)];
      logos[side] = logofile(team);
      ASSERT_NE(logos[side], nullptr);
      std::memset(block->game.side[side].code, 0, sizeof block->game.side[side].code);
      std::memcpy(block->game.side[side].code, team.code.data(),
                  std::min(team.code.size(), sizeof block->game.side[side].code));
    }
    // The logos' translucent colours, as the match sets them from the
    // logo palettes: home 253-251, away 250-248.
    for (int side = 0; side < 2; ++side) {
      uint8_t palette[768];
      PAGetShapefilePal(logos[side], palette);
      for (int i = 0; i < 3; ++i) DMSetOverlayColour((side == 0 ? 253 : 250) - i, 0x8000, palette + 3 * (255 - i));
    }
    LCHGSetLogoFiles(logos[0], logos[1]);

    resetkeyboard();
    keptdevices = ctrldevices;
    ctrldevices = ctrlrealdevices;
    std::array<uint16_t, kCtrlKeySlots> keys{};
    keys.fill(0xFFFF);
    keys[0] = kScanUp, keys[1] = kScanDown, keys[2] = kScanLeft, keys[3] = kScanRight;
    keys[4] = kScanEnter, keys[9] = kLineKey;
    CTRLSetUserKeys(home, keys.data());
    keys.fill(0xFFFF);
    keys[0] = 0x11, keys[1] = 0x1F, keys[2] = 0x1E, keys[3] = 0x20;
    keys[4] = 0x39, keys[10] = kCoachKey;
    CTRLSetUserKeys(away, keys.data());
    CTLInit();
    CTLAddSampler(CTRLReadControllers);
    CTLStart();
    CtrlGameState live;
    live.playlive = true;
    live.linechanges = true;
    CTRLPublishState(live);
  }
  void TearDown() override {
    CTLResetState();
    ctrldevices = keptdevices;
    resetkeyboard();
    LCHGSetLogoFiles(nullptr, nullptr);
    LinePopupTest::TearDown();
  }

  // Plays the script a timer tick a frame: the keys due, the control
  // timer's tick, the in-game GUI, then every sample taken (its team
  // commands kept for the caller).
  void play(const std::string& script) {
    std::vector<plat::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(plat::parse_input_script(script, &events, &error)) << error;
    size_t next = 0;
    for (int32_t tick = 0; tick < 2000; ++tick) {
      while (next < events.size() && events[next].tick <= tick) {
        const plat::ScriptEvent& e = events[next++];
        if (e.kind == plat::ScriptKind::end) return;
        const uint8_t vk = plat::vk_from_scan(e.scan, e.extended, false);
        keymessage(e.down ? plat::wm::keydown : plat::wm::keyup, vk, plat::key_lparam(e.scan, e.extended, e.down));
      }
      timerticks.fetch_add(1);
      CTLTimerTick();
      UGIRunProcesses();
      TickInput record{};
      while (ctlops.next(&record) != 0) {
        if (TickHomeCommand(record.word0)) sent[0].push_back(TickHomeCommand(record.word0));
        if (TickAwayCommand(record.word0)) sent[1].push_back(TickAwayCommand(record.word0));
      }
    }
    ADD_FAILURE() << "the script has no end";
  }

  uint8_t* logos[2] = {};
  CtrlDeviceOps keptdevices{};
  std::vector<int> sent[2];  // team commands that reached the tick records
};

// Home on the power play opens his line pop-up with L and moves down to
// the second unit; away, short-handed, opens the coach pop-up with K and
// steps to the next category; the picture shows both with their logos.
// Enter then sends home's row, and Space the away option.
TEST_F(LinePopupKeys, BothPopupsDrivenByKeysMatchTheirGoldenImage) {
  teamingame[1].onice = 5;  // home on the power play, away short-handed
  teamingame[0].unit = 4;
  teamingame[1].unit = 7;
  block->game.side[1].strategy = 2u << 2;
  for (int s = 0; s < 2; ++s) {
    lineenergy(s, 0, 3500);
    lineenergy(s, 1, 2500);
    lineenergy(s, 2, 1500);
    lineenergy(s, 3, 500);
    // The units' places from slot 18 on hold roster slots 0-4 (the power-play
    // units' players, with the first line's energy); the rest empty.
    std::memset(block->game.side[s].lines + 18, 255, 36);
    for (int p = 0; p < 5; ++p) block->game.side[s].lines[18 + p] = static_cast<uint8_t>(p);
  }
  play(
      "4 key 0x26 down\n"
      "16 key 0x26 up\n"
      "24 key 0x25 down\n"
      "36 key 0x25 up\n"
      "48 key 0x50 down\n"
      "60 key 0x50 up\n"
      "72 key 0x20 down\n"
      "84 key 0x20 up\n"
      "100 end\n");
  ASSERT_TRUE(LCHGHomeOpen());
  ASSERT_TRUE(LCHGAwayOpen());
  EXPECT_EQ(LCHGPanel(0)->kinddata.word[kLCHGKind], 0);
  EXPECT_NE(LCHGPanel(1)->kinddata.word[kLCHGKind], 0);
  EXPECT_EQ(UGIGetHomeFocus(), &LCHGPanel(0)->children[1]);
  EXPECT_EQ(LCHGPanel(1)->kinddata.word[kLCHGInitial], 0);  // from penalty kill (3) on to offence (0)
  EXPECT_EQ(LCHGPanel(1)->items[kPanelLogoItem].shape, findshape(logos[1], "LOGO"));
  WIND* picture = compose();
  setwindow(picture);
  gfxtest::expectgolden("line_popups.tga", "ingame");
  releasewindow();

  // Enter sends the power play's second unit (command 5 + 1), Space the
  // offence option the away focus rests on.
  play(
      "0 key 0x1C down\n"
      "12 key 0x1C up\n"
      "20 key 0x39 down\n"
      "32 key 0x39 up\n"
      "60 end\n");
  EXPECT_FALSE(LCHGHomeOpen());
  EXPECT_FALSE(LCHGAwayOpen());
  EXPECT_EQ(sent[0], std::vector<int>{kCmdLineChange0 + 1});
  ASSERT_EQ(sent[1].size(), 1u);
  EXPECT_GE(sent[1][0], kCmdOffence0);
  EXPECT_LE(sent[1][0], kCmdOffence0 + 3);
}

}  // namespace

namespace {

// The pop-ups' own texts (situation and coach titles; the row and option
// texts are shared with other screens) are given in every language.
class LinePopupTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(LinePopupTexts, EveryTitleIsGiven) {
  mkdata::StringSource s;
  std::string error;
  ASSERT_TRUE(testutil::read_string_source(std::string("game-") + GetParam() + ".txt", s, &error)) << error;
  for (int n : {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 104, 105, 106, 107, 458, 459, 460, 461, 570,
                571, 572, 584, 585}) {
    ASSERT_TRUE(s.count(n)) << n;
    EXPECT_FALSE(s.at(n).empty()) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LinePopupTexts, ::testing::Values("english", "finnish", "german", "swedish"));

}  // namespace
