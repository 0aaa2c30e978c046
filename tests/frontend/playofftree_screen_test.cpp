// The playoff and tournament tree screens on the headless front end over a
// season created through SEASCreateLeague, its bracket set by hand: the
// names shown by round, the final series, the first scroll, the logos once
// their file is in, edge scrolling driven by the scripted pointer, leaving
// before the logos arrive, the podium of a decided tournament, a picture
// arriving after the screen was left, and the next-game screen's way in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cmn/memory.h"
#include "cmn/random.h"
#include "frontend/dates.h"
#include "frontend/fe_fixture.h"
#include "frontend/playofftree.h"
#include "frontend/screens.h"
#include "gui/backdrop.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "league/creation.h"
#include "league/leaguerecords.h"
#include "league/nextgame.h"
#include "league/nextgame_screen.h"
#include "league/season.h"
#include "match/lineup.h"
#include "mkdata/treelogo_writer.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/rfasync.h"
#include "shell/strings.h"

namespace {

bool tasked(GUITaskFn fn) {
  const GUILayer* l = GUIGetLayer(GUICurrentLayer());
  for (int32_t i = 0; i < GUI_TASKS; ++i)
    if (l->tasks.fn[i] == fn) return true;
  return false;
}

class TreeScreen : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    fetest::FrontEndVisitTest::SetUp();
    if (HasFatalFailure()) return;
    seedrandom(1234);
    BackdropReset();
    CornerReset();
    ASSERT_GT(RFAsyncInit(16), 0);
    FEInit();
    GUIAddInputFilter(MENUInputFilter);
    LINEUPInstallLeagueOps();
    SEASReset();
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Trees"), kSEASCreated);
    int number = -1;
    DB_currentLeagueName(&number);
    if (number >= 2) made_.push_back(number);
    ASSERT_NE(g_dbCaches.header, nullptr);
    gSettings.current_mode = FEMODE_SEASON;
    FEReturnScreen = LPOpenNextGame;
    db::LeagueHeader& h = *g_dbCaches.header;
    ASSERT_GE(h.teams, 16);
    h.flags |= db::kLeagueFlagPlayoffs;
    h.seriesLength = 7;
    h.userSlot = 0;
    for (int e = 0; e < 32; ++e) {
      h.bracket[e] = static_cast<uint8_t>(e % h.teams);
      h.seriesWins[e] = 0;
    }
    for (int i = 0; i < 600 && BackdropIdle() == 0; ++i) guitest::ScriptDriver::advance(1), frame();
  }
  void TearDown() override {
    if (PTCurrentView() != nullptr) {
      AddProcessCallback(PTClose, 0);
      frame();
    }
    FEShutdown();
    RFAsyncShutdown();
    SNReset();
    SEASReset();
    DB_freeLeague();
    for (int n : made_) DB_deleteFile(nullptr, n);
    fetest::FrontEndVisitTest::TearDown();
  }
 public:
  static void frame() {
    servicesystemtasks(0);
    GUIDispatch();
    GUIDrawPointer();
  }

 protected:
  static db::LeagueHeader& header() { return *g_dbCaches.header; }
  static void tournament(int mode) {
    header().flags = static_cast<uint8_t>((header().flags & ~db::kLeagueTypeMask) | static_cast<uint8_t>(mode));
    gSettings.current_mode = mode;
  }
  // Opens a tree and runs frames until its logos are in.
  static void open(FETask task) {
    AddProcessCallback(task, 0);
    frame();
    ASSERT_NE(PTCurrentView(), nullptr);
    for (int i = 0; i < 200 && !PTCurrentView()->logosAdded; ++i) guitest::ScriptDriver::advance(1), frame();
    ASSERT_TRUE(PTCurrentView()->logosAdded);
  }
  std::vector<int> made_;
};

uint32_t below(int n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1; }

// ---- the playoff tree by bracket state -------------------------------------------

struct PlayoffCase {
  const char* name;
  uint8_t round;
  uint8_t user;
  std::vector<int> decided;  // entries given the four wins of a best-of-seven
  uint32_t named, logos;
  bool final;
  int32_t offset;
};

const PlayoffCase kPlayoffs[] = {
    {"FirstRoundUserEven", 0, 0, {}, below(16), below(16), false, 0},
    {"FirstRoundUserOdd", 0, 3, {}, below(16), below(16), false, -PT_PLAYOFF_LIMIT},
    {"SecondRound", 1, 2, {0, 3, 5}, below(24), below(24), false, 0},
    {"ThirdRoundOneSeriesLeft", 2, 1, {24}, below(28), below(28), false, -PT_PLAYOFF_LIMIT},
    {"FinalSeries", 3, 1, {25, 26}, below(30), below(28), true, -304},
    {"NoUserSlot", 3, 255, {25, 26}, below(30), below(28), true, 0},
};

class PlayoffTreeCase : public TreeScreen, public ::testing::WithParamInterface<PlayoffCase> {};

TEST_P(PlayoffTreeCase, ShowsTheBracket) {
  const PlayoffCase& c = GetParam();
  header().round = c.round;
  header().userSlot = c.user;
  for (int e : c.decided) header().seriesWins[e] = 4;
  open(PTOpenPlayoffs);
  ASSERT_FALSE(HasFatalFailure());
  const PTView* v = PTCurrentView();
  EXPECT_FALSE(v->tournament);
  EXPECT_EQ(v->boxes, c.final ? 29 : 28);
  EXPECT_EQ(v->finalBox, c.final);
  EXPECT_EQ(v->named, c.named);
  EXPECT_EQ(v->logos, c.logos);
  EXPECT_EQ(v->offset, c.offset);
  EXPECT_EQ(PTTree()->x, c.offset);
  EXPECT_EQ(FEScreenExit, PTClose);
}

INSTANTIATE_TEST_SUITE_P(Brackets, PlayoffTreeCase, ::testing::ValuesIn(kPlayoffs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeScreen, NextGameLineNamesBothTeamsAndTheDate) {
  // The season's own schedule holds the user team's next game.
  header().flags = static_cast<uint8_t>(header().flags & ~db::kLeagueFlagPlayoffs);
  open(PTOpenPlayoffs);
  ASSERT_FALSE(HasFatalFailure());
  db::SchedGame g{};
  ASSERT_GE(LPFindNextGame(0, &g), 0) << "the new season has games for slot 0";
  const std::string line = PTCurrentView()->nextGameLine;
  const auto shortname = [](int slot) { return std::string(g_dbCaches.rawTeams[header().slotTeam[slot]].textName); };
  const std::string start = shortname(g.away) + " " + STRGet(0, 185) + " " + shortname(g.home) + "   ";
  EXPECT_EQ(line.substr(0, start.size()), start);
  char date[64];
  DATEFormatDay(date, sizeof date, g.day);
  EXPECT_NE(line.find(date), std::string::npos) << line;
}

// ---- edge scrolling through the scripted pointer -------------------------------------------

TEST_F(TreeScreen, PointerAtTheEdgesScrollsTheTreeWithinItsLimits) {
  open(PTOpenPlayoffs);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(PTCurrentView()->offset, 0);
  std::vector<int32_t> offsets{0};
  // Three frames at the far right edge (8 a frame), three near it (2 a
  // frame), the far right edge until the limit, two frames at the far left
  // edge, then inside the screen (no move).
  const std::string script =
      "0 mouse 300 200 0\n1 mouse 639 200 0\n4 mouse 620 200 0\n7 mouse 639 200 0\n90 mouse 3 200 0\n"
      "92 mouse 300 200 0\n95 end\n";
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load(script, &error)) << error;
  driver.run([&] {
    frame();
    offsets.push_back(PTCurrentView()->offset);
    return true;
  });
  // The moves frame by frame as runs of equal steps: moving right stops
  // once the tree is within 2 of its limit, and it holds there while the
  // pointer stays at the edge.
  std::vector<std::pair<int32_t, int32_t>> runs;  // step, frames
  int32_t lowest = 0;
  for (size_t i = 1; i < offsets.size(); ++i) {
    const int32_t step = offsets[i] - offsets[i - 1];
    lowest = std::min(lowest, offsets[i]);
    if (step == 0) continue;
    if (!runs.empty() && runs.back().first == step) {
      ++runs.back().second;
    } else {
      runs.emplace_back(step, 1);
    }
  }
  const std::vector<std::pair<int32_t, int32_t>> want = {{-8, 3}, {-2, 3}, {-8, 72}, {8, 2}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(lowest, 2 - PT_PLAYOFF_LIMIT);
  EXPECT_EQ(offsets.back(), 2 - PT_PLAYOFF_LIMIT + 16);
  EXPECT_EQ(PTTree()->x, PTCurrentView()->offset);
}

// ---- leaving ---------------------------------------------------------------------------

TEST_F(TreeScreen, LeavingBeforeTheLogosArriveCancelsTheirLoad) {
  AddProcessCallback(PTOpenPlayoffs, 0);
  frame();
  ASSERT_NE(PTCurrentView(), nullptr);
  ASSERT_FALSE(PTCurrentView()->logosAdded);
  ASSERT_TRUE(tasked(PTAddLogos));
  PTDone(nullptr, GUI_EV_CHOSEN);
  frame();
  EXPECT_EQ(PTCurrentView(), nullptr);
  EXPECT_FALSE(tasked(PTAddLogos));
  EXPECT_FALSE(tasked(PTEdgeScroll));
  // The way back is the front end's return screen.
  EXPECT_EQ(FEScreenExit, LPClose);
  for (int i = 0; i < 60; ++i) guitest::ScriptDriver::advance(1), frame();
  EXPECT_EQ(PTCurrentView(), nullptr);
}

TEST_F(TreeScreen, NextGameScreenOpensTheTreeOfItsLeagueType) {
  const LPTargetTable t = LPDefaultTargets();
  EXPECT_EQ(t.playoffTree, PTOpenPlayoffs);
  EXPECT_EQ(t.tournamentTree, PTOpenTournament);
}

// ---- the tournament tree -----------------------------------------------------------------

TEST_F(TreeScreen, DecidedTournamentShowsMedalsNamesAndPictures) {
  tournament(5);
  header().round = 3;
  header().userSlot = 5;
  for (int e : {1, 5, 7, 8, 11, 12, 15}) header().seriesWins[e] = 4;
  header().bracket[16] = header().bracket[12];
  header().bracket[17] = header().bracket[13];
  header().bracket[18] = header().bracket[15];
  open(PTOpenTournament);
  ASSERT_FALSE(HasFatalFailure());
  for (int i = 0; i < 200 && PTCurrentView()->pictures != 7; ++i) guitest::ScriptDriver::advance(1), frame();
  const PTView* v = PTCurrentView();
  EXPECT_TRUE(v->tournament);
  EXPECT_EQ(v->offset, -247);
  EXPECT_EQ(v->named, below(16));
  EXPECT_EQ(v->medals, 3);
  EXPECT_EQ(v->pictures, 7);
  // Quarter-finals always; a semi-final box when its quarter-final is won
  // (1 -> 8, 5 -> 10, 7 -> 11, not 9); both medal games' first boxes when a
  // semi-final of the upper pair is won (8), the second boxes when one of
  // the lower pair is (11).
  const uint32_t want = below(8) | 1u << 8 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 14 | 1u << 13 | 1u << 15;
  EXPECT_EQ(v->logos, want);
}

TEST_F(TreeScreen, TournamentOpensOnTheUsersHalf) {
  tournament(6);
  header().round = 0;
  header().userSlot = 6;  // entry 6: the right half
  open(PTOpenTournament);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(PTCurrentView()->offset, -PT_TOURNAMENT_LIMIT);
  EXPECT_EQ(PTCurrentView()->named, below(8));
  EXPECT_EQ(PTCurrentView()->pictures, 0);
  EXPECT_EQ(PTCurrentView()->logos, below(8));
}

TEST_F(TreeScreen, PictureArrivingAfterTheScreenWasLeftIsFreedUndrawn) {
  tournament(5);
  open(PTOpenTournament);
  ASSERT_FALSE(HasFatalFailure());
  AddProcessCallback(PTClose, 0);
  frame();
  ASSERT_EQ(PTCurrentView(), nullptr);
  void* late = allocblock("late picture", 4096, memdefaultflags);
  ASSERT_NE(late, nullptr);
  ASSERT_NE(findblock(late), nullptr);
  PTPictureLoadedSilver(1, late);
  EXPECT_EQ(findblock(late), nullptr) << "the late file is freed";
  PTPodiumDraw();  // nothing to draw, nothing touched
}

// ---- golden images --------------------------------------------------------------------

// The screen as shown once its logos (and pictures) are in, the pointer
// resting inside the screen (no edge scrolling).
void expecttreegolden(const char* name) {
  seedrandom(1234);
  guitest::ScriptDriver driver;
  std::string error;
  const std::string script = std::string("1 mouse 320 300 0\n40 shot ") + name + "\n42 end\n";
  ASSERT_TRUE(driver.load(script, &error)) << error;
  const auto shots = driver.run([] { return TreeScreen::frame(), true; }, 60);
  ASSERT_EQ(shots.size(), 1u);
  for (const auto& [shot, tga] : shots) guitest::expectscriptgolden(shot, tga);
}

// The final series between the two conference champions, the user's team
// in it: the tree opens scrolled to the final box.
TEST_F(TreeScreen, GoldenPlayoffTreeAtTheFinalSeries) {
  header().round = 3;
  header().userSlot = 1;
  for (int e : {25, 26}) header().seriesWins[e] = 4;
  open(PTOpenPlayoffs);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(PTCurrentView()->offset, -304);
  expecttreegolden("playoff_tree_final");
}

// A decided tournament: the podium with its medals, names and pictures.
TEST_F(TreeScreen, GoldenDecidedTournament) {
  tournament(5);
  header().round = 3;
  header().userSlot = 5;
  for (int e : {1, 5, 7, 8, 11, 12, 15}) header().seriesWins[e] = 4;
  header().bracket[16] = header().bracket[12];
  header().bracket[17] = header().bracket[13];
  header().bracket[18] = header().bracket[15];
  open(PTOpenTournament);
  ASSERT_FALSE(HasFatalFailure());
  for (int i = 0; i < 200 && PTCurrentView()->pictures != 7; ++i) guitest::ScriptDriver::advance(1), frame();
  ASSERT_EQ(PTCurrentView()->pictures, 7);
  expecttreegolden("tournament_tree_podium");
}

// ---- the generated pictures ------------------------------------------------------------------

TEST(TreeLogos, EveryTeamHasABadgeAndAPictureAndTheMedalsFollow) {
  mkdata::LeagueSources league;
  std::string error;
  ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
  const std::vector<mkdata::MkShape> logos = mkdata::mk_tree_logos(league);
  ASSERT_EQ(logos.size(), static_cast<size_t>(mkdata::kTreeTeams + 3));
  EXPECT_EQ(logos[0].tag, "PL00");
  EXPECT_EQ(logos[47].tag, "PL47");
  EXPECT_EQ(logos[48].tag, "MD00");
  EXPECT_EQ(logos[50].tag, "MD02");
  // Two teams of different colours get different badges.
  EXPECT_NE(logos[0].rows, logos[1].rows);
  const mkdata::MkShape p = mkdata::mk_team_picture(league, 3);
  EXPECT_EQ(p.tag, "pc03");
  EXPECT_EQ(p.width, mkdata::kTeamPictureWidth);
  EXPECT_EQ(p.height, mkdata::kTeamPictureHeight);
}

}  // namespace
