// The awards screen on the headless front end over a season created
// through SEASCreateLeague whose statistics the test sets: the winners and
// the names shown, an award nobody won, a playoffs-only league's four
// awards, the award ladder driven by scripted clicks, the way back to the
// next-game screen, and a golden image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "frontend/awards.h"
#include "frontend/fe_fixture.h"
#include "frontend/load_wait.h"
#include "frontend/frontend_testseam.h"
#include "frontend/screens.h"
#include "gui/backdrop.h"
#include "gui/guimgr.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "league/creation.h"
#include "league/leaguerecords.h"
#include "league/season.h"
#include "match/lineup.h"
#include "mkdata/photo_writer.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/rfasync.h"
#include "shell/strings.h"

namespace {

// Both are league slots, not team numbers: the bracket stores slots, and team() turns one into a
// team number through slotTeam. They differ so that swapped finalists would show the wrong name.
constexpr int kChampionSlot = 2, kFinalistSlot = 5;

// Every test starts from a created league with known statistics but with the awards screen still
// closed. That leaves a test free to change the header first and then open the screen through
// open() or its own AWOpen callback.
class AwardsScreen : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    fetest::FrontEndVisitTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so its result has to
    // be tested before building on it.
    if (HasFatalFailure()) return;
    seedrandom(1234);
    ASSERT_GT(RFAsyncInit(16), 0);  // the winners' photos
    FEInit();
    GUIAddInputFilter(MENUInputFilter);
    LINEUPInstallLeagueOps();
    SEASReset();
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Awards"), kSEASCreated);
    int number = -1;
    DB_currentLeagueName(&number);
    // A league numbered 2 or higher is noted for TearDown to delete. The starting -1 fails the
    // test, so a number that was not filled in leads to no deletion.
    if (number >= 2) made_.push_back(number);
    db::LeagueHeader& h = *g_dbCaches.header;
    // Entries 28 and 29 hold the two finalists and 30 the champion, as slots. Slot 2 is both first
    // finalist and champion, so awards 1 and 3 go to the same team.
    h.bracket[28] = kChampionSlot;
    h.bracket[29] = kFinalistSlot;
    h.bracket[30] = kChampionSlot;
    setstatistics();
    for (int i = 0; i < 600 && BackdropIdle() == 0; ++i) guitest::ScriptDriver::advance(1), steadyframe();
  }
  void TearDown() override {
    // A test may end with the screen open. Closing it is queued as a callback and needs one frame
    // to run, which has to happen while the front end is still up.
    if (AWCurrent() != nullptr) {
      AddProcessCallback(AWClose, 0);
      frame();
    }
    FEShutdown();
    RFAsyncShutdown();
    SNReset();
    SEASReset();
    DB_freeLeague();
    // The files go last, after DB_freeLeague has let go of the league loaded from them.
    for (int n : made_) DB_deleteFile(nullptr, n);
    fetest::FrontEndVisitTest::TearDown();
  }
  // Runs one pass of tasks, input and pointer without moving the clock. Callers outside a script
  // run pair it with ScriptDriver::advance(1).
  static void frame() {
    servicesystemtasks(0);
    GUIDispatch();
    GUIDrawPointer();
  }
  // A frame after the reader has finished: the backdrop's and the photos'
  // loads arrive at fixed ticks.
  static void steadyframe() {
    fetest::readerdone();
    frame();
  }
  static int team(int slot) { return g_dbCaches.header->slotTeam[slot]; }
  static int player(int slot, int rosterSlot) {
    // A roster entry is a packed word. The player number taken from it indexes both the season
    // statistics and the raw player names.
    return static_cast<int>(db::rosterPlayer(g_dbCaches.teams[team(slot)].roster[rosterSlot]));
  }
  // Slot 0's first skater: 10 goals and 5 assists in 20 games; slot 1's
  // second: 12 goals in 20 games; the champion's first skater 7 playoff
  // points. The champion's season 30-10-2, playoffs 12-4-0.
  void setstatistics() {
    // Each chunk is read whole, changed in place, written back with the size and count it was read
    // with, and then freed. Skater records are indexed by player number and team records by team
    // number.
    uint32_t size = 0, count = 0;
    auto* stats = static_cast<db::SeasonStats*>(DB_readChunk(db::kChunkSeasonStats, &size, &count));
    ASSERT_NE(stats, nullptr);
    // Returns a reference into the chunk's buffer, so the assignments below change what is written
    // back.
    const auto skater = [&](int p) -> db::SkaterStatBlock& { return stats[p].skater.season; };
    goalScorer_ = player(1, 1);
    pointScorer_ = player(0, 0);
    playoffScorer_ = player(kChampionSlot, 0);
    // The highest record touched must end inside the chunk, counting 68 bytes a record: player 10
    // needs 10 * 68 + 68 = 748 bytes. Comparing with size + 1 lets a record end exactly at the
    // chunk's end.
    ASSERT_LT(static_cast<uint32_t>(std::max({goalScorer_, pointScorer_, playoffScorer_})) * 68 + 68, size + 1);
    // The two skaters split the scoring awards: 15 points beat 12 here, while 12 goals beat 10 on
    // the next line. A mix-up of the two fields would therefore show the wrong name.
    skater(pointScorer_) = db::SkaterStatBlock{20, 10, 5, 15, 0, 0, 0, 0, 0, 40, 4, 0, 0};
    skater(goalScorer_) = db::SkaterStatBlock{20, 12, 0, 12, 0, 0, 0, 0, 0, 50, 2, 0, 0};
    // Fills the playoffs block and leaves the season block alone, so these 7 points count for
    // award 0 and not for the season's scoring awards.
    stats[playoffScorer_].skater.playoffs = db::SkaterStatBlock{8, 3, 4, 7, 0, 0, 0, 0, 0, 20, 0, 0, 0};
    ASSERT_EQ(DB_writeChunk(db::kChunkSeasonStats, stats, size, count), 0);
    DB_freeBlock(reinterpret_cast<void**>(&stats));
    auto* teams = static_cast<db::TeamStats*>(DB_readChunk(db::kChunkTeamStats, &size, &count));
    ASSERT_NE(teams, nullptr);
    db::TeamStats& champion = teams[team(kChampionSlot)];
    champion.season.games = 42;
    champion.season.wins = 30;
    champion.season.losses = 10;
    champion.season.ties = 2;
    champion.playoffs.wins = 12;
    champion.playoffs.losses = 4;
    ASSERT_EQ(DB_writeChunk(db::kChunkTeamStats, teams, size, count), 0);
    DB_freeBlock(reinterpret_cast<void**>(&teams));
  }
  void open() {
    AddProcessCallback(AWOpen, 0);
    // The callback opens the screen from within a frame, so the view does not exist until frames
    // have run.
    for (int i = 0; i < 3; ++i) guitest::ScriptDriver::advance(1), frame();
    ASSERT_NE(AWCurrent(), nullptr);
  }
  static std::string fullname(int p) {
    const db::RawPlayer& r = DB_cachedRawPlayers()[p];
    // The name fields are 16 bytes wide and may be full without a closing zero, so strnlen bounds
    // the read.
    return std::string(r.firstName, strnlen(r.firstName, 16)) + " " + std::string(r.lastName, strnlen(r.lastName, 16));
  }
  static std::string teamname(int t) {
    return std::string(g_dbCaches.rawTeams[t].name, strnlen(g_dbCaches.rawTeams[t].name, 30));
  }
  static void choose(int award) {
    // The ladder's position is set first because AWSelect is handed just the ladder and the event.
    // Calling the handler directly changes the award at once, with no frame in between.
    LadderSetCurrent(AWCurrent()->ladder, award);
    AWSelect(AWCurrent()->ladder, GUI_EV_CHOSEN);
  }

  std::vector<int> made_;
  // Player numbers picked by setstatistics(), from which the tests build the names they expect.
  int goalScorer_ = 0, pointScorer_ = 0, playoffScorer_ = 0;
};

struct Shown {
  const char* name;
  int award;
  // Tells where the expected name comes from. It is looked up in the test body because the league
  // does not exist yet when the table of cases is built.
  enum Who { kGoals, kPoints, kPlayoffs, kChampion, kFinalist, kNobody } who;
};

// WithParamInterface adds the parameter alone; the fixture already brings in testing::Test, which
// TestWithParam would inherit a second time.
class AwardsShown : public AwardsScreen, public testing::WithParamInterface<Shown> {};

TEST_P(AwardsShown, WinnerLine) {
  open();
  choose(GetParam().award);
  const AWView* v = AWCurrent();
  ASSERT_EQ(v->award, GetParam().award);
  std::string want;
  switch (GetParam().who) {
    case Shown::kGoals: want = fullname(goalScorer_); break;
    case Shown::kPoints: want = fullname(pointScorer_); break;
    case Shown::kPlayoffs: want = fullname(playoffScorer_); break;
    case Shown::kChampion: want = teamname(team(kChampionSlot)); break;
    case Shown::kFinalist: want = teamname(team(kFinalistSlot)); break;
    case Shown::kNobody: want = STRGet(0, kAWTextNoPlayer); break;
  }
  EXPECT_EQ(v->name, want);
  // Captions belong to a winner's statistics, so they are off when nobody won. The trophy and the
  // history below are expected in either case.
  EXPECT_EQ(v->captions, GetParam().who != Shown::kNobody);
  EXPECT_TRUE(v->trophy) << "trophy " << AwardTable[static_cast<size_t>(GetParam().award)].trophyTag;
  EXPECT_EQ(v->history, AWFormatHistory(GetParam().award));
}

INSTANTIATE_TEST_SUITE_P(Table, AwardsShown,
                         testing::Values(Shown{"PlayoffScorer", 0, Shown::kPlayoffs},
                                         Shown{"FirstFinalist", 1, Shown::kChampion},
                                         Shown{"SecondFinalist", 2, Shown::kFinalist},
                                         Shown{"Champion", 3, Shown::kChampion},
                                         Shown{"MostPoints", 11, Shown::kPoints},
                                         Shown{"MostGoals", 14, Shown::kGoals},
                                         // No goalie has played: nobody wins the average award.
                                         Shown{"GoalieAverageNobody", 13, Shown::kNobody}),
                         [](const testing::TestParamInfo<Shown>& info) { return info.param.name; });

TEST_F(AwardsScreen, EveryAwardFindsItsGeneratedTrophy) {
  open();
  for (int award = 0; award < kAwards; ++award) {
    choose(award);
    EXPECT_TRUE(AWCurrent()->trophy) << AwardTable[static_cast<size_t>(award)].trophyTag;
  }
}

TEST_F(AwardsScreen, PlayoffsOnlyLeagueOffersFourAwards) {
  db::LeagueHeader& h = *g_dbCaches.header;
  // Replaces the type bits and keeps the other flags. It comes before open() because the checks
  // read what the view holds once opened.
  h.flags = static_cast<uint8_t>((h.flags & ~kLHTypeMask) | kLeaguePlayoffsOnly);
  open();
  EXPECT_EQ(AWCurrent()->awards, 4);
  EXPECT_FALSE(AWCurrent()->season);
  EXPECT_EQ(LadderCount(AWCurrent()->ladder), 4);
  // Season awards are not computed in a playoffs-only league.
  EXPECT_EQ(AWCurrent()->winners[14].team, -1);
  EXPECT_EQ(AWCurrent()->winners[3].team, team(kChampionSlot));
}

TEST_F(AwardsScreen, ScriptedArrowsStepTheAwardsThenAcceptLeaves) {
  open();
  GUIObject* ladder = AWCurrent()->ladder;
  ASSERT_EQ(ladder->childcount, 3) << "the award ladder has its arrows";
  const GUIObject& next = ladder->children[2];
  // The centre of the arrow's bounds, so the scripted click lands inside it wherever the ladder is
  // laid out.
  const int x = (next.bounds.x0 + next.bounds.x1) / 2, y = (next.bounds.y0 + next.bounds.y1) / 2;
  const std::string at = " mouse " + std::to_string(x) + " " + std::to_string(y);
  std::string script;
  for (int tick : {5, 20}) {
    // Each click is a move with the button up, a press and a release two ticks later. For tick 5
    // that gives events at 2, 5 and 7; for tick 20, at 17, 20 and 22.
    script += std::to_string(tick - 3) + at + " 0\n" + std::to_string(tick) + at + " 1\n" + std::to_string(tick + 2) +
              at + " 0\n";
  }
  script += "35 end\n";
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load(script, &error)) << error;
  std::vector<int> seen;
  driver.run([&] {
    frame();
    // Notes an award when it changes, so one that stays up for many frames counts once and a
    // skipped or repeated step shows in the list.
    if (seen.empty() || seen.back() != AWCurrent()->award) seen.push_back(AWCurrent()->award);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(AWCurrent()->name, teamname(team(kFinalistSlot)));

  // Drops the screens recorded so far, so the final check sees just what leaving opened.
  FEOpenedScreens().clear();
  AWDone(nullptr, GUI_EV_PRESS);
  frame();
  EXPECT_NE(AWCurrent(), nullptr) << "only the end of the button's animation leaves";
  AWDone(nullptr, GUI_EV_CHOSEN);
  frame();
  EXPECT_EQ(AWCurrent(), nullptr);
  EXPECT_EQ(FEOpenedScreens(), (std::vector<int32_t>{FESCREEN_NEXTGAME}));
}

TEST_F(AwardsScreen, GoldenChampion) {
  // Seeded again because the set-up may have drawn numbers since its own seeding, and the image
  // must come out the same each run.
  seedrandom(1234);
  AddProcessCallback(AWOpen, 0);
  guitest::ScriptDriver driver;
  std::string error;
  // The pointer is parked at a fixed place from tick 1, since it would be part of the picture.
  ASSERT_TRUE(driver.load("1 mouse 8 470 0\n90 shot awards_champion\n92 end\n", &error)) << error;
  bool settled = false;
  const auto shots = driver.run(
      [&] {
        steadyframe();
        // The champion's page once the screen is up.
        if (AWCurrent() != nullptr && AWCurrent()->award != 3) {
          LadderSetCurrent(AWCurrent()->ladder, 3);
          AWSelect(AWCurrent()->ladder, GUI_EV_CHOSEN);
        }
        // What the screen loads is in before the shot, however fast the reader.
        if (AWCurrent() != nullptr && !settled) {
          fetest::settleloads([] { guitest::ScriptDriver::advance(1), steadyframe(); });
          // Settling advances the clock itself, so it is done once and not on each callback.
          settled = true;
        }
        return true;
      },
      120);
  ASSERT_EQ(shots.size(), 1u);
  for (const auto& [name, tga] : shots) guitest::expectscriptgolden(name, tga);
}

}  // namespace

namespace {

// The photo's place on the awards screen.
constexpr int32_t kPhotoX = 460, kPhotoY = 186;

TEST_F(AwardsScreen, PlayerAwardShowsTheWinnersPhotoTeamAwardNone) {
  open();
  choose(11);  // most points: slot 0's first skater
  fetest::settleloads([] { guitest::ScriptDriver::advance(1), steadyframe(); });
  // His photo is his number.
  const int want = pointScorer_;
  // The roster's player number is also the photo's number.
  EXPECT_EQ(AWCurrent()->photo, want);
  // The photo's backdrop and face, as generated (the jersey's colours do
  // not reach these pixels).
  const mkdata::MkShape face = mkdata::mk_photo(want, true, 0, 0);
  for (const auto& [x, y] : {std::pair{4, 4}, std::pair{88, 110}, std::pair{88, 150}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    // Pixels are stored row by row at two bytes each, low byte first. Point (88, 110) of the photo
    // is compared with screen pixel (548, 296).
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(face.width) + static_cast<size_t>(x)) * 2;
    EXPECT_EQ(guitest::backpixel(kPhotoX + x, kPhotoY + y), static_cast<uint32_t>(face.rows[at] | face.rows[at + 1] << 8));
  }
  choose(3);  // a team award: the photo goes
  EXPECT_EQ(AWCurrent()->photo, -1);
  // No frame has run since the choice, so a load asked for by mistake would still be pending here.
  EXPECT_FALSE(fetest::loadspending());
  choose(13);  // nobody: no photo is asked for
  EXPECT_EQ(AWCurrent()->photo, -1);
  EXPECT_FALSE(fetest::loadspending());
  // Leaving while a photo loads cancels it and queues nothing.
  choose(14);
  // The goal scorer's photo must really be on its way, or the check after closing would prove
  // nothing.
  EXPECT_TRUE(fetest::loadspending());
  AddProcessCallback(AWClose, 0);
  frame();
  EXPECT_EQ(AWCurrent(), nullptr);
  EXPECT_FALSE(fetest::loadspending());
}

TEST_F(AwardsScreen, GoldenPointsWinnerWithPhoto) {
  seedrandom(1234);
  AddProcessCallback(AWOpen, 0);
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load("1 mouse 8 470 0\n90 shot awards_points\n92 end\n", &error)) << error;
  bool settled = false;
  const auto shots = driver.run(
      [&] {
        steadyframe();
        if (AWCurrent() != nullptr && AWCurrent()->award != 11) {
          LadderSetCurrent(AWCurrent()->ladder, 11);
          AWSelect(AWCurrent()->ladder, GUI_EV_CHOSEN);
        }
        // The photo is in before the shot is taken.
        if (AWCurrent() != nullptr && !settled) {
          fetest::settleloads([] { guitest::ScriptDriver::advance(1), steadyframe(); });
          settled = true;
        }
        return true;
      },
      120);
  ASSERT_EQ(shots.size(), 1u);
  // Catches a page without a photo before the image is compared; a closed screen counts as -1 and
  // fails too.
  EXPECT_GE(AWCurrent() != nullptr ? AWCurrent()->photo : -1, 0);
  for (const auto& [name, tga] : shots) guitest::expectscriptgolden(name, tga);
}

}  // namespace
