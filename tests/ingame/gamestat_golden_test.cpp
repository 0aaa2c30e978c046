// The statistics screens as drawn: each screen of the ring (three stars,
// team statistics, scoring summary, a player page sorted by a column) and
// the shootout screen, walked with menu commands from a fixed game block
// at the end of the first period, with the match's generated shape files
// (logos, stripes, the star, the headings); and which shapes each screen
// takes from the match's files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "cmn/random.h"
#include "graphics/overlays.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "gui/drawitem.h"
#include "gui/ugi_testseam.h"
#include "ingame/gamestat.h"
#include "ingame/ingame.h"
#include "ingame/pause.h"
#include "ingame_screens.h"
#include "lineup_fixture.h"
#include "match/gamestats.h"
#include "match/objects.h"
#include "mkdata/hud_writer.h"
#include "mkdata/league_sources.h"
#include "shell/config.h"

namespace {

constexpr uint32_t kRight = GUI_EV_RIGHT, kPress = GUI_EV_PRESS;

GameEvent goal(int minute, int second, int side, int scorer, int a1, int a2, int flags) {
  GameEvent e{};
  e.minutes = static_cast<uint8_t>(minute);
  e.seconds = static_cast<uint8_t>(second);
  e.kind = static_cast<uint8_t>(0x20 | flags);
  e.who.side = static_cast<uint8_t>(side);
  e.who.player = static_cast<uint8_t>(scorer);
  e.assist1 = static_cast<uint8_t>(a1);
  e.assist2 = static_cast<uint8_t>(a2);
  return e;
}

GameEvent penalty(int minute, int second, int side, int player, int code) {
  GameEvent e{};
  e.minutes = static_cast<uint8_t>(minute);
  e.seconds = static_cast<uint8_t>(second);
  e.kind = 0x80;
  e.who.side = static_cast<uint8_t>(side);
  e.who.player = static_cast<uint8_t>(player);
  e.code = static_cast<uint8_t>(code);
  return e;
}

class GStatDrawn : public lineuptest::LineupTest {
 protected:
  void SetUp() override {
    LineupTest::SetUp();
    seedrandom(1);
    gamestats = &block->stats;
    playsettings.currentmode = 0;
    pausestate.pauseactive = 1;
    savedlanguage = gSettings.language;
    gSettings.language = 0;
    mkdata::LeagueSources league;
    std::string error;
    ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
    ASSERT_GE(league.teams.size(), 2u);
    ingametest::loadscreenfiles(league, 3, 8, files);
    if (HasFatalFailure()) return;
    for (int side = 0; side < 2; ++side) {
      const mkdata::TeamSource& team = league.teams[static_cast<size_t>(side == 0 ? 3 : 8)];
      std::snprintf(block->game.side[side].code, sizeof block->game.side[side].code, "%s", team.code.c_str());
    }
    ingametest::setscreenfiles(files);
    fillgame();
  }
  void TearDown() override {
    GSTATResetState();
    PAUSESetShapeFiles(nullptr, nullptr, nullptr);
    gSettings.language = savedlanguage;
    gamestats = nullptr;
    playsettings.currentmode = 0;
    rulesoptions = 0;
    matchstate.period = 0;
    LineupTest::TearDown();  // frees every block with the memory manager
  }

  // The first period as it ended: two goals to one, penalties, counters.
  void fillgame() {
    GameStatsPart& s = block->stats;
    TeamGameStats& home = s.teams[0];
    TeamGameStats& away = s.teams[1];
    home.shots = 14;
    home.goalsfor = 2;
    home.ppopps = 2;
    home.ppgoalsfor = 1;
    home.ppseconds = 155;
    home.faceoffswon = 9;
    home.hits = 11;
    home.penalties = 1;
    home.pim = 2;
    home.passattempts = 61;
    home.passescompleted = 44;
    home.zoneseconds = 402;
    away.shots = 9;
    away.goalsfor = 1;
    away.ppopps = 1;
    away.faceoffswon = 7;
    away.hits = 6;
    away.penalties = 2;
    away.pim = 4;
    away.passattempts = 48;
    away.passescompleted = 30;
    away.zoneseconds = 311;
    PlayerGameStats* hp = s.players[0];
    hp[0].skater.goals = 1;
    hp[0].skater.assists = 1;
    hp[0].packed = 4;
    hp[0].seconds = 410;
    hp[4].skater.goals = 1;
    hp[4].packed = 3;
    hp[4].seconds = 385;
    hp[2].skater.assists = 1;
    hp[7].skater.assists = 1;
    hp[7].packed = 2;
    hp[18].seconds = 1200;
    hp[18].shotsagainst = 9;
    hp[18].goalsagainst = 1;
    PlayerGameStats* ap = s.players[1];
    ap[5].skater.goals = 1;
    ap[5].packed = 5;
    ap[5].seconds = 402;
    ap[1].skater.assists = 1;
    ap[1].pim = 2;
    ap[19].seconds = 1200;
    ap[19].shotsagainst = 14;
    ap[19].goalsagainst = 2;
    GameEventLog& log = s.eventlog;
    const GameEvent events[] = {goal(4, 12, 0, 0, 2, 7, 0),  penalty(6, 40, 1, 1, (1 << 5) | 3),
                                goal(7, 5, 0, 4, 0, 255, 1), penalty(11, 2, 0, 9, 6),
                                penalty(15, 30, 1, 12, 8),   goal(17, 48, 1, 5, 1, 255, 0)};
    int n = 0;
    for (const GameEvent& e : events) log.events[n++] = e;
    log.count = static_cast<int16_t>(n);
    matchstate.period = 1;
    rulesoptions = 2u << 16;  // 20-minute periods
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // A menu command to the screen and the frames that build the next one.
  void command(uint32_t c) {
    UGIMenuInput(c);
    frames(2);
  }
  GUIObject* object(int n) {
    int32_t count = 0;
    GUIObject* o = GSTATObjects(&count);
    return o && n < count ? &o[n] : nullptr;
  }

  uint8_t* files[3] = {};
  int32_t savedlanguage = 0;
};

// The ring from a period end: stars, team page, summary, the first player
// page, each drawn; then the player page sorted by goals.
TEST_F(GStatDrawn, TheRingAtThePeriodEndAsItsImagesShow) {
  UGIAddProcess(GSTATOpenAtPeriodEnd, 0);
  frames(2);
  ingametest::walkstatisticsring(
      "gamestat_", [this](uint32_t c) { command(c); }, [this](const std::string& n) { golden(n); });
  if (HasFatalFailure()) return;
  ASSERT_EQ(gstat.page, 0);
  GUIObject* sort = object(6);
  ASSERT_NE(sort, nullptr);
  UGIPress(sort);
  frames(1);
  ASSERT_EQ(gstat.sortcolumn, 1);
  golden("gamestat_players.tga");
}

TEST_F(GStatDrawn, TheShootoutScreenAsItsImageShows) {
  playsettings.currentmode = 2;
  db::TeamBlock& away = block->game.side[1];
  away.lines[20] = 20;  // an empty place
  block->stats.players[1][away.lines[18]].skater.goals = 1;
  block->stats.players[0][block->game.side[0].lines[19]].skater.goals = 1;
  block->stats.players[0][18].shotsagainst = 3;
  block->stats.players[0][18].goalsagainst = 1;
  UGIAddProcess(GSTATOpenAtPeriodEnd, 0);
  frames(2);
  ASSERT_EQ(gstat.kind, kGStatShootout);
  golden("gamestat_shootout.tga");
}

// ---- the shapes each screen takes from the match's files ----------------------------

// The shape item of a panel's draw item, null when the item draws none.
const uint8_t* shapeof(const GUIObject* o, int item) {
  if (o == nullptr || o->items == nullptr || item >= o->itemcount) return nullptr;
  const GUIDrawItem& it = o->items[item];
  return it.type == GP_SHAPE ? it.shape : nullptr;
}

TEST_F(GStatDrawn, TeamPanelsTakeEachSidesLogoAndStripe) {
  UGIAddProcess(GSTATTeamScreen, 0);
  frames(1);
  // Object 0 is the away panel (left), 1 the home panel (right).
  EXPECT_EQ(shapeof(object(0), 2), findshape(files[2], "LOGO"));
  EXPECT_EQ(shapeof(object(1), 2), findshape(files[1], "LOGO"));
  EXPECT_EQ(object(0)->items[3].shape, findshape(files[2], "STP2"));
  EXPECT_EQ(object(1)->items[3].shape, findshape(files[1], "STP1"));
  EXPECT_EQ(object(1)->items[3].draw, PAUSEDrawStripe);
  EXPECT_EQ(object(1)->items[3].height, 420 - 138);
  // The title's maker label.
  EXPECT_EQ(shapeof(object(2), 1), findshape(files[0], "kvbg"));
}

TEST_F(GStatDrawn, StarsUseTheStarShape) {
  UGIAddProcess(GSTATOpenAtPeriodEnd, 0);
  frames(2);
  ASSERT_EQ(gstat.kind, kGStatStars);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(shapeof(object(3), 7 * n), findshape(files[0], "STR2")) << n;
}

// The summary heading follows the language setting; a setting out of range
// reads as English.
struct HeadingCase {
  int32_t language;
  const char* tag;
};
class GStatHeading : public GStatDrawn, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(GStatHeading, SummaryHeadingByLanguage) {
  gSettings.language = GetParam().language;
  UGIAddProcess(GSTATSummaryScreen, 0);
  frames(1);
  ASSERT_EQ(gstat.kind, kGStatSummary);
  EXPECT_EQ(shapeof(object(0), 4), findshape(files[0], GetParam().tag));
  EXPECT_EQ(shapeof(object(0), 0), findshape(files[0], "VOLT"));
  EXPECT_EQ(shapeof(object(0), 1), findshape(files[0], "ZEB3"));
}

INSTANTIATE_TEST_SUITE_P(Languages, GStatHeading,
                         ::testing::Values(HeadingCase{0, "SUME"}, HeadingCase{1, "SUMS"}, HeadingCase{2, "SUMG"},
                                           HeadingCase{3, "SUMF"}, HeadingCase{7, "SUME"},
                                           HeadingCase{-1, "SUME"}),
                         [](const auto& info) { return std::string(info.param.tag) + "_" +
                                                       std::to_string(info.index); });

// The player page's side panel shows the shown team's logo and stripe and
// changes with the team button.
TEST_F(GStatDrawn, PlayerPageSidePanelFollowsTheTeamShown) {
  gstat.page = 0;
  UGIAddProcess(GSTATPlayersScreen, 0);
  frames(1);
  ASSERT_EQ(gstat.kind, kGStatPlayers);
  EXPECT_EQ(shapeof(object(0), 0), findshape(files[1], "LOGO"));
  EXPECT_EQ(object(0)->items[1].shape, findshape(files[1], "STP1"));
  UGIPress(object(8));
  EXPECT_EQ(gstat.teamshown, 0);
  EXPECT_EQ(shapeof(object(0), 0), findshape(files[2], "LOGO"));
  EXPECT_EQ(object(0)->items[1].shape, findshape(files[2], "STP2"));
}

// The stripe fills its own place in the panel, from y 138 to the bottom of
// the frame, with the runs of the stripe shape's first row.
TEST_F(GStatDrawn, TheStripeFillsItsPlaceDownToTheFrameBottom) {
  UGIAddProcess(GSTATTeamScreen, 0);
  frames(1);
  GUIObject* away = object(0);
  ASSERT_NE(away, nullptr);
  const WIND* surface = away->parent->surface;
  ASSERT_NE(surface, nullptr);
  const uint8_t* stripe = findshape(files[2], "STP2");
  ASSERT_NE(stripe, nullptr);
  const uint8_t* row = shapepixels(stripe);
  // Rows between the goals and the shots texts hold the stripe exactly
  // (drawn at the item's place, not offset by it twice).
  for (int32_t y : {170, 200, 280})
    for (int32_t x = 0; x < 68; ++x) ASSERT_EQ(ugitest::pixelof(surface, x, y), row[x]) << x << "," << y;
}

// The pause menu's header takes the same files: the away column on the
// left, the home column at W - L with L the away logo's width (68 here).
TEST_F(GStatDrawn, ThePauseHeaderDrawsBothTeamsLogosAndStripes) {
  GUIObject* header = GUIAllocObjects("header", 1);
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(PAUSEHeaderCreate(header, 365, 0, 0, 420, 248), 0);
  ASSERT_EQ(header->itemcount, 22);
  const GUIDrawItem* it = header->items;
  EXPECT_EQ(it[2].shape, findshape(files[2], "LOGO"));
  EXPECT_EQ(it[3].shape, findshape(files[2], "STP2"));
  EXPECT_EQ(it[3].y, 108 + 30);
  EXPECT_EQ(it[3].height, 248 - 30 - 108);
  EXPECT_EQ(it[7 + 2].shape, findshape(files[1], "LOGO"));
  EXPECT_EQ(it[7 + 2].x, 420 - 68);
  EXPECT_EQ(it[7 + 3].shape, findshape(files[1], "STP1"));
  EXPECT_EQ(it[17].shape, findshape(files[0], "kvbg"));
  UGIFreeObjects(header, 1);
}

// Without the match's files every screen still builds, drawing no shapes.
TEST_F(GStatDrawn, WithoutShapeFilesTheScreensBuildWithoutShapes) {
  PAUSESetShapeFiles(nullptr, nullptr, nullptr);
  UGIAddProcess(GSTATOpenAtPeriodEnd, 0);
  frames(2);
  ASSERT_EQ(gstat.kind, kGStatStars);
  EXPECT_EQ(shapeof(object(3), 0), nullptr);
  EXPECT_EQ(shapeof(object(0), 2), nullptr);
  EXPECT_EQ(object(0)->items[3].shape, nullptr);
  command(kRight);
  command(kPress);
  ASSERT_EQ(gstat.kind, kGStatTeam);
}

}  // namespace
