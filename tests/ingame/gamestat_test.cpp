// The game statistics screens: the ring the arrows walk from both
// openings, leaving back to the pause menu, scrolling and its indicators,
// the team statistics values, the three stars and the shootout lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../gui/ugi_fixture.h"
#include "gui/ugi_testseam.h"
#include "ingame/gamestat.h"
#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"
#include "ingame/pause.h"
#include "ingame/tokens.h"
#include "match/playgame.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"

namespace {

std::string text(int n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

// ---- the ring as a table ------------------------------------------------------------

struct RingCase {
  const char* name;
  GStatPlace from;
  bool periodend;
  GStatPlace right, left;
};

const RingCase kRing[] = {
    {"StarsAtPeriodEnd", {kGStatStars, 0}, true, {kGStatTeam, 0}, {kGStatPlayers, 2}},
    {"TeamAtPeriodEnd", {kGStatTeam, 0}, true, {kGStatSummary, 0}, {kGStatStars, 0}},
    {"TeamFromPause", {kGStatTeam, 0}, false, {kGStatSummary, 0}, {kGStatPlayers, 2}},
    {"Summary", {kGStatSummary, 0}, false, {kGStatPlayers, 0}, {kGStatTeam, 0}},
    {"Page0", {kGStatPlayers, 0}, false, {kGStatPlayers, 1}, {kGStatSummary, 0}},
    {"Page1", {kGStatPlayers, 1}, true, {kGStatPlayers, 2}, {kGStatPlayers, 0}},
    {"Page2AtPeriodEnd", {kGStatPlayers, 2}, true, {kGStatStars, 0}, {kGStatPlayers, 1}},
    {"Page2FromPause", {kGStatPlayers, 2}, false, {kGStatTeam, 0}, {kGStatPlayers, 1}},
    // A page beyond the three (a corrupted state word) is read as the last.
    {"PageOutOfRange", {kGStatPlayers, 9}, false, {kGStatTeam, 0}, {kGStatPlayers, 1}},
};

class GStatRing : public ::testing::TestWithParam<RingCase> {};

TEST_P(GStatRing, ArrowsLeadToTheNextScreen) {
  const RingCase& c = GetParam();
  EXPECT_EQ(GSTATRingNext(c.from, true, c.periodend), c.right);
  EXPECT_EQ(GSTATRingNext(c.from, false, c.periodend), c.left);
}

INSTANTIATE_TEST_SUITE_P(Table, GStatRing, ::testing::ValuesIn(kRing),
                         [](const ::testing::TestParamInfo<RingCase>& i) { return std::string(i.param.name); });

// Walking right from either opening visits every screen once and comes back.
TEST(GStatRingWalk, SixScreensAtPeriodEndFiveFromThePause) {
  for (const bool periodend : {true, false}) {
    GStatPlace start{periodend ? kGStatStars : kGStatTeam, 0};
    GStatPlace at = start;
    int steps = 0;
    do {
      at = GSTATRingNext(at, true, periodend);
      ++steps;
    } while (!(at == start) && steps < 10);
    EXPECT_EQ(steps, periodend ? 6 : 5);
    // Left undoes right everywhere.
    at = start;
    for (int i = 0; i < 6; ++i) {
      const GStatPlace next = GSTATRingNext(at, true, periodend);
      EXPECT_EQ(GSTATRingNext(next, false, periodend), at);
      at = next;
    }
  }
}

// ---- team statistics values ------------------------------------------------------------

TEST(GStatTeamValues, CountersGiveTheRowTexts) {
  TeamGameStats s{};
  s.goalsfor = 3;
  s.shots = 24;
  s.ppgoalsfor = 1;
  s.ppopps = 4;
  s.ppseconds = 245;
  s.shgoalsfor = 2;
  s.flightgoals = 1;
  s.breakaways = 5;
  s.slapshots = 6;
  s.onetimers = 11;
  s.onetimergoals = 7;
  s.penshotgoals = 0;
  s.penshots = 1;
  s.faceoffswon = 17;
  s.hits = 9;
  s.penalties = 4;
  s.pim = 10;
  s.engoalsfor = 1;
  s.passescompleted = 80;
  s.passattempts = 123;
  s.zoneseconds = 61;
  const auto rows = GSTATTeamValues(s);
  const std::vector<std::pair<int, std::string>> want = {
      {262, "3"},   {64, "24"},     {379, "12.5"}, {380, "1 / 4"}, {381, "4:05"},  {383, "2"},
      {384, "1 / 5"}, {557, "6 / 11"}, {558, "7"},   {388, "0 / 1"}, {389, "17"},   {556, "9"},
      {45, "4"},    {85, "10"},     {433, "1"},    {293, "80 / 123"}, {392, "65.0"}, {559, "1:01"}};
  ASSERT_EQ(want.size(), rows.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(rows[i].label, want[i].first) << "row " << i;
    EXPECT_EQ(std::string(rows[i].value), want[i].second) << "row " << i;
  }
}

TEST(GStatTeamValues, NoShotsAndNoPassesGiveZeroPercent) {
  const auto rows = GSTATTeamValues(TeamGameStats{});
  EXPECT_STREQ(rows[2].value, "0.0");
  EXPECT_STREQ(rows[16].value, "0.0");
  EXPECT_STREQ(rows[4].value, "0:00");
}

// Counters from a saved game may be anything: the longest pair and negative
// values fit the row and keep one sign.
TEST(GStatTeamValues, HostileCountersFitAndKeepOneSign) {
  TeamGameStats s{};
  s.ppgoalsfor = -32768;
  s.ppopps = -32768;
  s.ppseconds = -75;
  s.goalsfor = -5;
  s.shots = 2;
  const auto rows = GSTATTeamValues(s);
  EXPECT_STREQ(rows[3].value, "-32768 / -32768");
  EXPECT_STREQ(rows[4].value, "-1:15");
  EXPECT_STREQ(rows[2].value, "-250.0");
  EXPECT_EQ(GSTATTenths(-5), "-0.5");
  EXPECT_EQ(GSTATMinutes(3599), "59:59");
}

// ---- screens driven through the in-game GUI ------------------------------------------------

class GStatScreens : public ugitest::UgiTest {
 protected:
  void SetUp() override {
    UgiTest::SetUp();
    block = std::make_unique<db::GameInfo>();
    pggame = block.get();
    gamestats = &block->stats;
    playsettings.currentmode = 0;
    pausestate.pauseactive = 1;
    PAUSESetAttendedForTests(1);
    for (int s = 0; s < 2; ++s) {
      std::memcpy(block->game.side[s].code, s == 0 ? "HOM" : "AWA", 3);
      std::memset(block->game.side[s].lines, 255, sizeof block->game.side[s].lines);
      for (int i = 0; i < db::kDressed; ++i) {
        db::DressedPlayer& p = block->game.side[s].player[i];
        std::snprintf(p.firstName, sizeof p.firstName, "F%c%d", s == 0 ? 'H' : 'A', i);
        std::snprintf(p.lastName, sizeof p.lastName, "LAST%c%d", s == 0 ? 'H' : 'A', i);
      }
    }
    std::memset(block->stats.threestars, 255, 3);
  }
  void TearDown() override {
    GSTATResetState();
    gamestats = nullptr;
    pggame = nullptr;
    playsettings.currentmode = 0;
    UgiTest::TearDown();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) UGIRunProcesses();
  }
  // A menu command to the home side, then two frames (close, build).
  void command(uint32_t c) {
    UGIMenuInput(c);
    frames(2);
  }
  int32_t focusid() {
    int32_t count = 0;
    GUIObject* o = GSTATObjects(&count);
    for (int32_t i = 0; i < count; ++i)
      if (&o[i] == UGIGetHomeFocus()) return i;
    return -1;
  }
  std::unique_ptr<db::GameInfo> block;
};

// The focus after an arrow: the arrow pressed (object after the navigation
// panel: left nav + 1, middle + 2, right + 3).
TEST_F(GStatScreens, PeriodEndRingWalksSixScreensWithTheArrowFocused) {
  UGIAddProcess(GSTATOpenAtPeriodEnd, 0);
  frames(2);
  ASSERT_EQ(gstat.kind, kGStatStars);
  EXPECT_EQ(gstat.periodend, 1);
  EXPECT_EQ(focusid(), 4 + 2);  // fresh: the middle button
  const int32_t kinds[6] = {kGStatTeam, kGStatSummary, kGStatPlayers, kGStatPlayers, kGStatPlayers, kGStatStars};
  const int32_t pages[6] = {0, 0, 0, 1, 2, 2};
  for (int i = 0; i < 6; ++i) {
    UGIPress(gstatframe::button(2));  // the right arrow
    frames(2);
    ASSERT_EQ(gstat.kind, kinds[i]) << "step " << i;
    if (kinds[i] == kGStatPlayers) {
      EXPECT_EQ(gstat.page, pages[i]);
    }
    const int32_t nav = kinds[i] == kGStatStars || kinds[i] == kGStatTeam ? 4 : 2;
    EXPECT_EQ(focusid(), nav + 3) << "step " << i;
  }
}

TEST_F(GStatScreens, FromThePauseLeftFromTheTeamPageGoesToTheLastPlayerPage) {
  UGIAddProcess(GSTATOpenFromPause, 0);
  frames(2);
  ASSERT_EQ(gstat.kind, kGStatTeam);
  EXPECT_EQ(gstat.periodend, 0);
  UGIMenuInput(GUI_EV_LEFT);
  command(GUI_EV_PRESS);
  EXPECT_EQ(gstat.kind, kGStatPlayers);
  EXPECT_EQ(gstat.page, 2);
  EXPECT_EQ(focusid(), 2 + 1);  // the left arrow
  // Right from page 2 comes back to the team page: the stars are not in the ring.
  for (int i = 0; i < 5; ++i) UGIMenuInput(GUI_EV_RIGHT);  // past sort, mode, team and back
  EXPECT_EQ(UGIGetHomeFocus(), gstatframe::button(2));
  command(GUI_EV_PRESS);
  EXPECT_EQ(gstat.kind, kGStatTeam);
}

// Leaving from every screen: the middle button or cancel closes it, resets
// goalie mode and the team shown, and reopens the pause menu in form 4.
TEST_F(GStatScreens, LeavingFromEveryScreenReturnsToThePauseMenu) {
  const UGIProcess screens[5] = {GSTATStarsScreen, GSTATTeamScreen, GSTATSummaryScreen, GSTATPlayersScreen,
                                 GSTATShootoutScreen};
  for (int i = 0; i < 5; ++i) {
    for (const uint32_t how : {uint32_t{GUI_EV_PRESS}, uint32_t{GUI_EV_CANCEL}}) {
      pausestate.pauseactive = 1;
      UGIAddProcess(screens[i], 0);
      frames(1);
      ASSERT_EQ(gstat.kind, i + 1);
      gstat.goaliemode = 1;
      gstat.teamshown = 0;
      UGIMenuInput(how);
      EXPECT_EQ(gstat.goaliemode, 0);
      EXPECT_EQ(gstat.teamshown, 1);
      EXPECT_TRUE(UGIHasProcess(GSTATClose, 0)) << "screen " << i + 1;
      EXPECT_TRUE(UGIHasProcess(PAUSEOpen, 4)) << "screen " << i + 1;
      UGIRemoveProcess(PAUSEOpen, 4);  // the pause menu itself is tested on its own
      frames(1);
      EXPECT_EQ(gstat.kind, kGStatNone) << "screen " << i + 1;
      EXPECT_EQ(UGIGetHomeMenu(), nullptr) << "screen " << i + 1;
    }
  }
}

TEST_F(GStatScreens, ShootoutModeOpensOnlyTheShootoutScreen) {
  playsettings.currentmode = 2;
  for (const UGIProcess open : {GSTATOpenFromPause, GSTATOpenAtPeriodEnd}) {
    pausestate.pauseactive = 1;
    UGIAddProcess(open, 0);
    frames(2);
    EXPECT_EQ(gstat.kind, kGStatShootout);
    GSTATClose(0);
  }
}

// A pause that ended before the screen came up (nobody at the controls)
// builds nothing.
TEST_F(GStatScreens, NoScreenOnceThePauseHasEnded) {
  UGIAddProcess(GSTATOpenFromPause, 0);
  frames(1);
  pausestate.pauseactive = 0;
  frames(1);
  EXPECT_EQ(gstat.kind, kGStatNone);
  EXPECT_EQ(UGIGetHomeMenu(), nullptr);
}

TEST_F(GStatScreens, ScrollingMovesOneRowAndTheIndicatorsFollow) {
  UGIAddProcess(GSTATOpenFromPause, 0);
  frames(2);
  ASSERT_EQ(gstat.kind, kGStatTeam);
  EXPECT_EQ(gstat.positions, 9);
  EXPECT_FALSE(GSTATIndicatorShown(0));
  EXPECT_TRUE(GSTATIndicatorShown(1));
  UGIMenuInput(GUI_EV_UP);  // at the first row: nothing moves
  EXPECT_EQ(gstat.first, 0);
  EXPECT_EQ(GSTATIndicatorColour(0), UGP_WHITE);
  UGIMenuInput(GUI_EV_DOWN);
  EXPECT_EQ(gstat.first, 1);
  EXPECT_EQ(GSTATIndicatorColour(1), UGP_RED);
  UGIMenuInput(10);  // down released
  EXPECT_EQ(GSTATIndicatorColour(1), UGP_WHITE);
  EXPECT_TRUE(GSTATIndicatorShown(0));
  for (int i = 0; i < 20; ++i) UGIMenuInput(GUI_EV_DOWN);
  EXPECT_EQ(gstat.first, 8);
  UGIMenuInput(10);
  EXPECT_FALSE(GSTATIndicatorShown(1));
  // The focus never left the middle button.
  EXPECT_EQ(focusid(), 4 + 2);
}

// The player page's buttons: sort cycles 0..4 and back; the team toggle
// keeps the sort; goalie mode shows no indicators and does not scroll.
TEST_F(GStatScreens, PlayerPageButtons) {
  block->stats.players[0][6].skater.goals = 2;
  block->stats.players[1][11].skater.goals = 4;
  gstat.page = 0;
  UGIAddProcess(GSTATPlayersScreen, 0);
  frames(1);
  ASSERT_EQ(gstat.kind, kGStatPlayers);
  int32_t count = 0;
  GUIObject* o = GSTATObjects(&count);
  ASSERT_EQ(count, 10);
  GUIObject* sort = &o[6];
  GUIObject* mode = &o[7];
  GUIObject* team = &o[8];
  // Two bars ahead of the cells; the cells carry column + 256 x row.
  GUIObject& table = o[9];
  ASSERT_EQ(table.childcount, 2 + 11 * 5);
  GUIObject* cells = table.children + 2;
  EXPECT_EQ(cells[5 * 3 + 2].identifier, 2 + 256 * 3);
  // The column bar stands under the sort column (names: 145 wide), the row
  // bar under the header row, the whole table wide (145 + 4 x 43).
  GUIObject& columnbar = table.children[0];
  GUIObject& rowbar = table.children[1];
  EXPECT_EQ(columnbar.identifier, 0);
  EXPECT_EQ(columnbar.x, 0);
  ASSERT_EQ(columnbar.itemcount, 2);
  EXPECT_EQ(columnbar.items[1].colour, 0xFF0000AAu);
  EXPECT_EQ(columnbar.items[1].width, 145);
  EXPECT_EQ(columnbar.items[1].height, 20 * 11);
  EXPECT_EQ(rowbar.identifier, 0);
  EXPECT_EQ(rowbar.y, 0);
  EXPECT_EQ(rowbar.items[1].width, 145 + 4 * 43);
  EXPECT_EQ(rowbar.items[1].height, 20);
  std::vector<int32_t> seen, barx;
  for (int i = 0; i < 5; ++i) {
    UGIPress(sort);
    seen.push_back(gstat.sortcolumn);
    barx.push_back(columnbar.x);
    EXPECT_EQ(columnbar.identifier, gstat.sortcolumn);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 0}));
  EXPECT_EQ(barx, (std::vector<int32_t>{145, 188, 231, 274, 0}));
  UGIPress(sort);  // by goals
  EXPECT_EQ(columnbar.items[1].width, 43);
  // Row 1's name cell shows the home top scorer; its goals cell is yellow.
  EXPECT_STREQ(cells[5 * 1 + 0].items[1].text, "F.LASTH6");
  EXPECT_EQ(cells[5 * 1 + 1].items[1].colour, UGP_YELLOW);
  EXPECT_EQ(cells[5 * 1 + 2].items[1].colour, UGP_WHITE);
  UGIPress(team);
  EXPECT_EQ(gstat.teamshown, 0);
  EXPECT_EQ(gstat.sortcolumn, 1);
  EXPECT_EQ(o[9].children[0].identifier, 1);
  EXPECT_EQ(o[9].children[0].x, 145);
  EXPECT_STREQ(o[9].children[2 + 5 * 1 + 0].items[1].text, "F.LASTA11");
  // Scrolling moves the rows by one.
  UGIMenuInput(GUI_EV_DOWN);
  EXPECT_EQ(gstat.first, 1);
  UGISetHomeMenu(UGIGetHomeMenu(), mode);
  UGIPress(mode);
  EXPECT_EQ(gstat.goaliemode, 1);
  EXPECT_EQ(gstat.sortcolumn, 0);
  EXPECT_EQ(gstat.first, 0);
  EXPECT_EQ(o[9].childcount, 2 + 3 * 4);
  EXPECT_FALSE(GSTATIndicatorShown(0));
  EXPECT_FALSE(GSTATIndicatorShown(1));
  UGIMenuInput(GUI_EV_DOWN);
  EXPECT_EQ(gstat.first, 0);
  // The rebuild gave the focus back to the button pressed.
  EXPECT_EQ(UGIGetHomeFocus(), mode);
}

// ---- three stars --------------------------------------------------------------------------

TEST_F(GStatScreens, StarsShowTheirCategoryLines) {
  PlayerGameStats& goalie = block->stats.players[1][18];
  goalie.shotsagainst = 20;  // a shutout: 40
  PlayerGameStats& scorer = block->stats.players[0][3];
  scorer.skater.goals = 3;  // 30, one category only
  PlayerGameStats& both = block->stats.players[0][5];
  both.skater.goals = 1;
  both.skater.assists = 1;  // 10 + 3
  STThreeStars();
  const GStatStar first = GSTATStarLines(0);
  EXPECT_STREQ(first.name, "F. LASTA18");
  EXPECT_STREQ(first.team, "AWA");
  EXPECT_EQ(std::string(first.line[0]), text(473) + " 0");
  const GStatStar second = GSTATStarLines(1);
  EXPECT_EQ(std::string(second.line[0]), text(475) + " 3");
  EXPECT_STREQ(second.line[1], "");
  const GStatStar third = GSTATStarLines(2);
  EXPECT_EQ(std::string(third.line[0]), text(475) + " 1");
  EXPECT_EQ(std::string(third.line[1]), text(476) + " 1");
  // Outside league modes there are no points.
  EXPECT_STREQ(third.points, "");
}

TEST_F(GStatScreens, ALeagueStarForTheThirdTimeShowsFifteen) {
  playsettings.currentmode = 3;
  block->stats.players[0][3].skater.goals = 1;
  block->season[0][3].skater.season.stars = 2;
  block->season[0][3].skater.playoffs.stars = 7;
  STThreeStars();
  EXPECT_EQ(std::string(GSTATStarLines(0).points), text(489) + "  5(15)");
  block->game.gameKind = 2;  // a playoff round: the playoff count
  EXPECT_EQ(std::string(GSTATStarLines(0).points), text(489) + "  5(40)");
  // A count that wraps to 0 in 8 bits shows no points.
  block->season[0][3].skater.playoffs.stars = 255;
  EXPECT_STREQ(GSTATStarLines(0).points, "");
}

TEST_F(GStatScreens, StarBytesNamingNoPlayerGiveEmptyStars) {
  const uint8_t hostile[3] = {0xFF, 0x1F, 0x52};  // none, home index 31, side 2
  std::memcpy(block->stats.threestars, hostile, 3);
  for (int n = 0; n < 3; ++n) {
    const GStatStar s = GSTATStarLines(n);
    EXPECT_FALSE(s.present) << n;
    EXPECT_STREQ(s.name, "") << n;
  }
  EXPECT_FALSE(GSTATStarLines(3).present);
  EXPECT_FALSE(GSTATStarLines(-1).present);
}

// ---- shootout lines ------------------------------------------------------------------------

TEST_F(GStatScreens, ShootoutLinesFromTheLineSlots) {
  db::TeamBlock& away = block->game.side[1];
  away.lines[18] = 4;
  away.lines[19] = 20;   // beyond the roster
  away.lines[20] = 255;  // empty
  away.lines[21] = 7;
  away.lines[22] = 9;
  away.lines[52] = 19;
  block->stats.players[1][4].skater.goals = 2;
  block->stats.players[1][19].shotsagainst = 5;
  block->stats.players[1][19].goalsagainst = 2;
  // A name that fills its field without a terminator stays within the line.
  std::memset(away.player[9].lastName, 'W', sizeof away.player[9].lastName);
  const GStatShootoutLines l = GSTATShootoutLines(1);
  EXPECT_STREQ(l.shooter[0], "1. F.LASTA4");
  EXPECT_EQ(l.goals[0], 2);
  EXPECT_EQ(std::string(l.shooter[1]), std::string("2. Screw up"));
  EXPECT_EQ(l.goals[1], 0);
  EXPECT_EQ(std::string(l.shooter[2]), std::string("3. Screw up"));
  EXPECT_STREQ(l.shooter[3], "4. F.LASTA7");
  EXPECT_EQ(l.goals[3], 0);  // has not shot yet
  EXPECT_EQ(std::string(l.shooter[4]), "5. F." + std::string(16, 'W'));
  EXPECT_EQ(std::string(l.goalie), "F.LASTA19 - 3 " + text(278));
  // The home goalie slot is empty and nobody faced a shot: 0 saves.
  EXPECT_EQ(std::string(GSTATShootoutLines(0).goalie), std::string("Screw up - 0 ") + text(278));
}

}  // namespace

namespace {

// ---- scoring summary ------------------------------------------------------------------------

GameEvent goal(int period, int minute, int second, int side, int scorer, int a1, int a2, int flags) {
  GameEvent e{};
  e.period = static_cast<uint8_t>(period);
  e.minutes = static_cast<uint8_t>(minute);
  e.seconds = static_cast<uint8_t>(second);
  e.kind = static_cast<uint8_t>(kEventGoal | flags);
  e.who.side = static_cast<uint8_t>(side);
  e.who.player = static_cast<uint8_t>(scorer);
  e.assist1 = static_cast<uint8_t>(a1);
  e.assist2 = static_cast<uint8_t>(a2);
  return e;
}

GameEvent penalty(int period, int minute, int second, int side, int player, int first, int second2) {
  GameEvent e{};
  e.period = static_cast<uint8_t>(period);
  e.minutes = static_cast<uint8_t>(minute);
  e.seconds = static_cast<uint8_t>(second);
  e.kind = kEventPenalty;
  e.who.side = static_cast<uint8_t>(side);
  e.who.player = static_cast<uint8_t>(player);
  e.code = static_cast<uint8_t>(first);
  e.pflags = static_cast<uint8_t>(second2);
  return e;
}

class GStatSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    block = std::make_unique<db::GameInfo>();
    for (int s = 0; s < 2; ++s) {
      std::memcpy(block->game.side[s].code, s == 0 ? "HOM" : "AWA", 3);
      for (int i = 0; i < db::kDressed; ++i)
        std::snprintf(block->game.side[s].player[i].lastName, 16, "L%c%d", s == 0 ? 'H' : 'A', i);
    }
  }
  void log(std::initializer_list<GameEvent> events) {
    int n = 0;
    for (const GameEvent& e : events) block->stats.eventlog.events[n++] = e;
    block->stats.eventlog.count = static_cast<int16_t>(n);
  }
  std::vector<std::string> rows(bool league = false, bool playoffs = false) {
    GStatSummaryInput in;
    in.game = block.get();
    in.league = league;
    in.playoffs = playoffs;
    in.regulation = 1200;
    std::vector<std::string> out;
    for (const GStatSummaryRow& r : GSTATSummaryRows(in)) out.emplace_back(r.text);
    return out;
  }
  static std::string title(int p) {
    std::string t = text(121);
    const size_t at = t.find("%s");
    if (at != std::string::npos) t.replace(at, 2, text(144 + p));
    return t;
  }
  static std::string nopenalties() { return text(45) + " - " + text(103); }
  std::unique_ptr<db::GameInfo> block;
};

TEST_F(GStatSummary, GoalsAndPenaltiesByPeriod) {
  log({goal(0, 4, 59, 0, 3, 5, 7, kGoalPowerPlay),
       penalty(0, 10, 0, 1, 2, (1 << 5) | 4, 0),
       penalty(0, 11, 0, 1, 2, 0, 5),  // infraction code 0: not listed
       goal(0, 18, 30, 0, 3, 0x80, 0xFF, kGoalEmptyNet),
       goal(2, 0, 5, 1, 4, 6, 0xFF, kGoalShortHanded | kGoalEmptyNet),
       penalty(2, 3, 0, 0, 8, (2 << 5) | 1, 5)});
  const std::vector<std::string> want = {
      title(0),
      " 1. HOM  LH3 1   (LH5, LH7)" + text(442) + " 15:01",
      " 2. HOM  LH3 2  " + text(441) + " 1:30",
      text(45) + " - ",
      "LA2 AWA (" + text(3) + text(447) + ") 10:00",
      title(1),
      text(129),
      nopenalties(),
      title(2),
      " 3. AWA  LA4 1   (LA6)" + text(445) + " 19:55",
      text(45) + " - ",
      "LH8 HOM (" + text(453) + ", " + text(4) + text(446) + ") 17:00",
  };
  EXPECT_EQ(rows(), want);
}

TEST_F(GStatSummary, AnEmptyLogShowsTheFirstPeriodWithoutGoals) {
  EXPECT_EQ(rows(), (std::vector<std::string>{title(0), text(129), nopenalties()}));
}

// Overtime lasts 300 seconds, except in league playoffs where it is as long
// as a regulation period; league games add the earlier goals.
TEST_F(GStatSummary, OvertimeLengthAndLeagueGoals) {
  log({goal(3, 4, 0, 0, 3, 0xFF, 0xFF, 0)});
  block->season[0][3].skater.season.goals = 10;
  block->season[0][3].skater.playoffs.goals = 4;
  EXPECT_EQ(rows()[9], text(120));
  EXPECT_EQ(rows()[10], " 1. HOM  LH3 1   1:00");
  std::string ot = text(573);
  const size_t at = ot.find("%d");
  if (at != std::string::npos) ot.replace(at, 2, "1");
  EXPECT_EQ(rows(true, true)[9], ot);
  EXPECT_EQ(rows(true, true)[10], " 1. HOM  LH3 5   16:00");
  EXPECT_EQ(rows(true, false)[10], " 1. HOM  LH3 11   1:00");
}

// Records from a saved game may name anything: they are skipped, never used
// as indexes; the count is clamped and the periods are bounded.
TEST_F(GStatSummary, HostileRecordsAreSkipped) {
  log({goal(0, 1, 0, 2, 3, 0xFF, 0xFF, 0),     // side 2
       goal(0, 1, 0, 0, 20, 0xFF, 0xFF, 0),    // scorer beyond the roster
       goal(0, 1, 0, 1, 1, 25, 0xFF, 0),       // an assistant beyond it: none
       penalty(0, 1, 0, 0, 31, 4, 0),          // player beyond the roster
       goal(0, 25, 0, 0, 1, 0xFF, 0xFF, 0)});  // a time beyond the period: 0:00
  std::vector<std::string> r = rows();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[1], " 1. AWA  LA1 1   19:00");
  EXPECT_EQ(r[2], " 2. HOM  LH1 1   0:00");
  EXPECT_EQ(r[3], nopenalties());
  // A count beyond the capacity reads the 256 records; a last period of 255
  // lists at most the bounded number of periods.
  block->stats.eventlog.count = 30000;
  block->stats.eventlog.events[255] = goal(255, 0, 0, 0, 1, 0xFF, 0xFF, 0);
  r = rows();
  EXPECT_EQ(std::count(r.begin(), r.end(), nopenalties()) + std::count(r.begin(), r.end(), text(45) + " - "),
            kGStatMaxPeriods);
  block->stats.eventlog.count = -4;
  EXPECT_EQ(rows().size(), 3u);
}

TEST(GStatSummaryPositions, TenRowsFitElseRowsMinusNine) {
  EXPECT_EQ(GSTATSummaryPositions(3), 0);
  EXPECT_EQ(GSTATSummaryPositions(10), 0);
  EXPECT_EQ(GSTATSummaryPositions(11), 2);
  EXPECT_EQ(GSTATSummaryPositions(25), 16);
}

}  // namespace

namespace {

// ---- player statistics table ------------------------------------------------------------

class GStatPlayers : public ::testing::Test {
 protected:
  void SetUp() override {
    block = std::make_unique<db::GameInfo>();
    // Names in reverse roster order, so name order differs from index order.
    for (int i = 0; i < db::kDressed; ++i) {
      db::DressedPlayer& p = block->game.side[0].player[i];
      std::snprintf(p.firstName, sizeof p.firstName, "F%02d", i);
      std::snprintf(p.lastName, sizeof p.lastName, "N%02d", 30 - i);
    }
  }
  PlayerGameStats& stats(int i) { return block->stats.players[0][i]; }
  std::vector<int> order(bool goalies, int page, int column) {
    return GSTATPlayerOrder(*block, 0, goalies, page, column);
  }
  std::unique_ptr<db::GameInfo> block;
};

TEST_F(GStatPlayers, NamesSortAscendingAndEqualValuesFallBackToThem) {
  const std::vector<int> byname = order(false, 0, 0);
  ASSERT_EQ(byname.size(), 18u);
  EXPECT_EQ(byname.front(), 17);  // N13
  EXPECT_EQ(byname.back(), 0);    // N30
  stats(2).skater.goals = 3;
  stats(9).skater.goals = 1;
  stats(4).skater.goals = 1;
  const std::vector<int> bygoals = order(false, 0, 1);
  EXPECT_EQ((std::vector<int>(bygoals.begin(), bygoals.begin() + 3)), (std::vector<int>{2, 9, 4}));
}

// Equal names fall back to the roster index, whatever the sort's library.
TEST_F(GStatPlayers, EqualNamesKeepRosterOrder) {
  for (int i = 0; i < 18; ++i) {
    std::memcpy(block->game.side[0].player[i].lastName, "SAME", 5);
    std::memcpy(block->game.side[0].player[i].firstName, "X", 2);
  }
  std::vector<int> want;
  for (int i = 0; i < 18; ++i) want.push_back(i);
  EXPECT_EQ(order(false, 1, 3), want);
  EXPECT_EQ(order(false, 0, 0), want);
}

TEST_F(GStatPlayers, ShootingPercentSortsByWholePercent) {
  stats(1).skater.goals = 1;  // 12.5
  stats(1).packed = 8;
  stats(5).skater.goals = 10;  // 12.3
  stats(5).packed = 81;
  stats(7).skater.goals = 1;  // 11.1
  stats(7).packed = 9;
  EXPECT_EQ(GSTATPlayerCell(*block, 0, false, 1, 4, 1), "12.5");
  EXPECT_EQ(GSTATPlayerCell(*block, 0, false, 1, 4, 5), "12.3");
  EXPECT_EQ(GSTATPlayerCell(*block, 0, false, 1, 4, 0), " 0.0");
  const std::vector<int> o = order(false, 1, 4);
  // 12 percent each: name order (N25 before N29), then 11 percent; no
  // shots (-1) after every shooter.
  EXPECT_EQ((std::vector<int>(o.begin(), o.begin() + 3)), (std::vector<int>{5, 1, 7}));
}

struct GoalieCase {
  const char* name;
  int page, column;
  std::string cell18, cell19;
  int first;
};

const GoalieCase kGoalieCases[] = {
    // Goalie 18 faced 30 shots and let in 3 in 3600 s; goalie 19 never played.
    {"SavePercent", 0, 3, "90.0", " 0.0", 18},
    {"Saves", 0, 2, "27", " 0", 18},
    {"GoalsAgainstAverage", 1, 2, "  3.00", "0.00", 18},
    {"TimeOnIce", 2, 3, "60:00", "0:00", 18},
};

class GStatGoalies : public GStatPlayers, public ::testing::WithParamInterface<GoalieCase> {};

TEST_P(GStatGoalies, CellsAndOrder) {
  const GoalieCase& c = GetParam();
  stats(18).shotsagainst = 30;
  stats(18).goalsagainst = 3;
  stats(18).seconds = 3600;
  // N11 (19) before N12 (18) by name: a value must put 18 first.
  EXPECT_EQ(GSTATPlayerCell(*block, 0, true, c.page, c.column, 18), c.cell18);
  EXPECT_EQ(GSTATPlayerCell(*block, 0, true, c.page, c.column, 19), c.cell19);
  EXPECT_EQ(order(true, c.page, c.column).front(), c.first);
  EXPECT_EQ(order(true, c.page, 0).front(), 19);
}

INSTANTIATE_TEST_SUITE_P(Table, GStatGoalies, ::testing::ValuesIn(kGoalieCases),
                         [](const ::testing::TestParamInfo<GoalieCase>& i) { return std::string(i.param.name); });

// A goals-against average sorts high first: without time (-1) the goalie
// comes after one with any value, even 0.00.
TEST_F(GStatPlayers, NoTimeGoalieAfterAShutout) {
  stats(18).seconds = 600;  // 0 goals against: 0.00
  EXPECT_EQ(order(true, 1, 2), (std::vector<int>{18, 19}));
}

TEST(GStatPlayerColumns, PagesAndTitles) {
  const int want[2][3][4] = {{{47, 48, 49, 50}, {260, 261, 53, 457}, {51, 569, 468, 0}},
                             {{54, 470, 471, 0}, {46, 96, 469, 0}, {47, 48, 468, 0}}};
  for (int g = 0; g < 2; ++g)
    for (int p = 0; p < 3; ++p) {
      const std::vector<GStatColumn> c = GSTATPlayerColumns(g == 1, p);
      for (size_t k = 0; k < 4; ++k) {
        if (want[g][p][k] == 0) {
          EXPECT_EQ(c.size(), k);
          break;
        }
        ASSERT_LT(k, c.size());
        EXPECT_EQ(c[k].title, want[g][p][k]);
      }
    }
}

}  // namespace
