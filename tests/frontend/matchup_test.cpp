// The match-up picture: the logo cache over the generated logos, the team
// data, the one final drawing whenever the announcer ends, and the loading
// bar's bounded wait for the announcer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arena/arenaparts.h"
#include "cmn/timer.h"
#include "frontend/fe_fixture.h"
#include "frontend/logos.h"
#include "graphics/golden_image.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "frontend/feservices.h"
#include "platform/display.h"
#include "shell/gameinfo.h"

namespace {

using fetest::FrontEndVisitTest;

class LogoCacheTest : public FrontEndVisitTest {
 protected:
  void TearDown() override {
    LOGOFreeAll();
    FrontEndVisitTest::TearDown();
  }
  static const uint8_t* paletteof(const uint8_t* shape) {
    const uint32_t link = static_cast<uint32_t>(shape[1] | shape[2] << 8 | shape[3] << 16);
    return shape + link + 16;
  }
};

TEST_F(LogoCacheTest, GetFixesThePaletteOfTheGeneratedLogos) {
  ASSERT_NE(LOGOLoadAll(), nullptr);
  const uint8_t* shape = LOGOGet(5);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shapewidth(shape), 96);
  const uint8_t* p = paletteof(shape);
  // Team 5's colours 7A2E8E and F4D03F; the near-black entry 3 raised to
  // (8, 8, 8); the grey ramp's dark entries too; 255 black.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 6), (std::vector<uint8_t>{0x7A, 0x2E, 0x8E, 0xF4, 0xD0, 0x3F}));
  EXPECT_EQ(std::vector<uint8_t>(p + 9, p + 12), (std::vector<uint8_t>{8, 8, 8}));
  EXPECT_EQ(std::vector<uint8_t>(p + 15, p + 18), (std::vector<uint8_t>{8, 8, 8}));  // grey 5
  EXPECT_EQ(std::vector<uint8_t>(p + 24, p + 27), (std::vector<uint8_t>{8, 8, 8}));  // grey 8 as it was
  EXPECT_EQ(std::vector<uint8_t>(p + 27, p + 30), (std::vector<uint8_t>{9, 9, 9}));
  EXPECT_EQ(std::vector<uint8_t>(p + 765, p + 768), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(LogoCacheTest, TheNextGetOverwritesTheShapeAndBadNumbersGetTheFallback) {
  ASSERT_NE(LOGOLoadAll(), nullptr);
  const uint8_t* first = LOGOGet(0);
  ASSERT_NE(first, nullptr);
  const uint8_t* second = LOGOGet(1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(paletteof(first)[0], 0x1E);  // team 1's first colour now
  for (int32_t bad : {-1, 49, 255}) {
    const uint8_t* s = LOGOGet(bad);
    ASSERT_NE(s, nullptr) << bad;
    EXPECT_EQ(paletteof(s)[0], 0x1B) << bad;  // team 0's first colour 1B4F8C
  }
}

TEST_F(LogoCacheTest, ImagesAreScaledWithTruncatedSizes) {
  ASSERT_NE(LOGOLoadAll(), nullptr);
  WIND* full = LOGOImage(3, 1.0f);
  WIND* small = LOGOImage(3, 0.61f);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(shapewidth(full->pixelbase), 96);
  EXPECT_EQ(shapewidth(small->pixelbase), 58);  // 96 x 0.61 = 58.56
  EXPECT_EQ(shapeheight(small->pixelbase), 58);
  freewindow(full);
  freewindow(small);
}

// ---- the final drawing -------------------------------------------------------------

int32_t endat = 0;
int32_t endtask(int32_t, int32_t) {
  delsystemtask(endtask);
  FEIntroSpeechEnd();
  endat = timerticks.load();
  return 0;
}

class MatchUpTest : public FrontEndVisitTest {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    if (HasFatalFailure()) return;
    gSettings.current_mode = 0;
    gSettings.language = 0;
    ASSERT_EQ(DB_init(), 0);
    ASSERT_NE(LOGOLoadAll(), nullptr);
    ASSERT_EQ(STRLoadTable(0, STRFrontFile(0)), 0);
    db::ConstructedGame& g = FEGameBlock().game;
    std::memset(&g, 0, sizeof g);
    g.homeTeam = 3;
    g.awayTeam = 1;
    g.arena = 1;
    std::snprintf(g.side[0].arena, sizeof g.side[0].arena, "Quarry Hall");
    std::snprintf(g.side[0].location, sizeof g.side[0].location, "Granite Falls");
    FEIntroDone = 0;
    endat = 0;
  }
  void TearDown() override {
    delsystemtask(endtask);
    LOGOFreeAll();
    FrontEndVisitTest::TearDown();
  }
};

TEST_F(MatchUpTest, PrepareCopiesTheRatingsOfBothTeams) {
  ARENASetTeamValue(0, -1);
  ARENASetTeamValue(1, -1);
  MUPrepare();
  const MUView v = MUViewState();
  EXPECT_FALSE(v.shown);
  EXPECT_TRUE(v.speechrunning);
  uint32_t size = 0, count = 0;
  auto* teams = static_cast<db::TeamRecord*>(DB_readChunk(db::kChunkTeamRecords, &size, &count));
  ASSERT_NE(teams, nullptr);
  EXPECT_EQ(0, std::memcmp(v.home.data(), teams[3].ratingDisplay, 8));
  EXPECT_EQ(0, std::memcmp(v.road.data(), teams[1].ratingDisplay, 8));
  DB_freeBlock(reinterpret_cast<void**>(&teams));
  // Two clubs: both arena values 0.
  EXPECT_EQ(ARENATeamValue(0), 0);
  EXPECT_EQ(ARENATeamValue(1), 0);
  MUFreeScreen();
}

TEST_F(MatchUpTest, TeamNumbersOutsideTheTablesReadNothingOutside) {
  FEGameBlock().game.homeTeam = 200;
  FEGameBlock().game.awayTeam = 49;
  MUPrepare();
  EXPECT_EQ(MUViewState().home, (std::array<uint8_t, 8>{}));
  EXPECT_EQ(ARENATeamValue(0), 200);  // a national team's value is its number
  MUBuildScreen();
  MUCancelFinal();
  FEIntroSpeechEnd();
  EXPECT_EQ(MUViewState().finaldraws, 1);
  MUFreeScreen();
}

struct EndCase {
  std::string name;
  int32_t endtick;  // ticks after the build starts; -1 before it, 0 never during it
};

class FinalDrawingTest : public MatchUpTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FinalDrawingTest, ExactlyOneFinalDrawing) {
  MUPrepare();
  const int32_t end = GetParam().endtick;
  if (end < 0) FEIntroSpeechEnd();  // before the first picture: the final form is left to the pause's end
  if (end > 0) addsystemtask(endtask, 1, end);
  const int32_t start = timerticks.load();
  MUBuildScreen();
  const int32_t built = tickdiff(timerticks.load(), start);
  EXPECT_TRUE(MUViewState().shown);
  if (end == 0 || end > 500) {
    // Still speaking after the 500-tick pause: only the first picture.
    EXPECT_EQ(MUViewState().finaldraws, 0);
    EXPECT_GE(built, 500);
    FEIntroSpeechEnd();
  }
  EXPECT_EQ(MUViewState().finaldraws, 1);
  // Nothing draws it again: not a late end hook, not the loading bar.
  MUShowProgress(50);
  EXPECT_EQ(MUViewState().finaldraws, 1);
  EXPECT_EQ(MUViewState().lastprogress, 50);
  EXPECT_NE(FEIntroDone, 0);
  MUFreeScreen();
}

INSTANTIATE_TEST_SUITE_P(Ends, FinalDrawingTest,
                         ::testing::Values(EndCase{"BeforeThePicture", -1}, EndCase{"DuringThePause", 100},
                                           EndCase{"AfterThePause", 0}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// The two forms of the picture for one fixed pair of generated teams
// (Granite Falls at home to Pinecrest, in the fallback city picture).
TEST_F(MatchUpTest, GoldenPictures) {
  MUPrepare();
  MUBuildScreen();
  ASSERT_EQ(MUViewState().finaldraws, 0);
  ASSERT_NE(MUPictureWindow(), nullptr);
  ASSERT_EQ(setwindow(MUPictureWindow()), 1);
  gfxtest::expectgolden("matchup_first.tga", "frontend");
  releasewindow();
  FEIntroSpeechEnd();
  ASSERT_EQ(MUViewState().finaldraws, 1);
  ASSERT_EQ(setwindow(MUPictureWindow()), 1);
  gfxtest::expectgolden("matchup_final.tga", "frontend");
  releasewindow();
  MUFreeScreen();
}

TEST_F(MatchUpTest, LoadingBarAt95WaitsForTheAnnouncer) {
  MUPrepare();
  MUBuildScreen();
  addsystemtask(endtask, 1, 100);
  const int32_t start = timerticks.load();
  MUShowProgress(95);
  const int32_t waited = tickdiff(timerticks.load(), start);
  EXPECT_NE(FEIntroDone, 0);
  EXPECT_GE(waited, 100);
  EXPECT_LT(waited, MU_INTRO_WAIT_LIMIT);
  EXPECT_FALSE(MUViewState().surface);  // freed after the wait
  MUFreeScreen();
}

TEST_F(MatchUpTest, LoadingBarGivesUpOnAnAnnouncerThatNeverEnds) {
  MUPrepare();
  MUBuildScreen();
  const int32_t start = timerticks.load();
  MUShowProgress(95);
  const int32_t waited = tickdiff(timerticks.load(), start);
  EXPECT_EQ(FEIntroDone, 0);
  EXPECT_GE(waited, MU_INTRO_WAIT_LIMIT);
  EXPECT_LT(waited, MU_INTRO_WAIT_LIMIT + 10);
  EXPECT_FALSE(MUViewState().surface);
  // Below 90 the bar never waits.
  const int32_t again = timerticks.load();
  MUShowProgress(40);
  EXPECT_EQ(tickdiff(timerticks.load(), again), 0);
  MUFreeScreen();
}


// ---- the 3-D card path -------------------------------------------------------------

std::vector<WIND*> shown3d;
int32_t show3dresult = 1;
int32_t recordshow3d(WIND* window) {
  shown3d.push_back(window);
  return show3dresult;
}

struct CardCase {
  std::string name;
  int32_t card;        // "3D Accelerator"
  int32_t backend;     // what the 3-D show answers (1 shown, 0 no back end)
  size_t shows3d;      // pictures handed to the 3-D back end
  uint32_t presented;  // 2-D page flips of the final form and one loading bar
};

class CardPathTest : public MatchUpTest, public ::testing::WithParamInterface<CardCase> {
 protected:
  void TearDown() override {
    FESetServices(nullptr);
    gSettings.accelerator_3d = 0;
    MatchUpTest::TearDown();
  }
};

// The first picture is always flipped the 2-D way; the final form and the
// loading bar go through the 3-D back end with a card, unless no back end
// is started (then 2-D as well).
TEST_P(CardPathTest, FinalFormAndLoadingBarGoThroughTheBackEnd) {
  const CardCase& c = GetParam();
  gSettings.accelerator_3d = c.card;
  shown3d.clear();
  show3dresult = c.backend;
  FEServiceTable t = FEDefaultServices();
  t.RMShowBitmap3D = recordshow3d;
  FESetServices(&t);
  MUPrepare();
  MUBuildScreen();
  ASSERT_NE(MUPictureWindow(), nullptr);
  EXPECT_EQ(MUPictureWindow()->depth, c.card != 0 ? 16 : screendepth() != 0 ? screendepth() : 8);
  EXPECT_TRUE(shown3d.empty()) << "the first picture is not shown through the back end";
  const uint32_t before = plat::display_presented().count;
  FEIntroSpeechEnd();
  ASSERT_EQ(MUViewState().finaldraws, 1);
  MUShowProgress(50);
  EXPECT_EQ(shown3d.size(), c.shows3d);
  for (WIND* w : shown3d) EXPECT_EQ(w, MUPictureWindow());
  EXPECT_EQ(plat::display_presented().count - before, c.presented);
  MUFreeScreen();
}

INSTANTIATE_TEST_SUITE_P(Cards, CardPathTest,
                         ::testing::Values(CardCase{"NoCard", 0, 1, 0, 2}, CardCase{"CardWithBackEnd", 1, 1, 2, 0},
                                           CardCase{"CardWithoutBackEnd", 1, 0, 2, 2}),
                         [](const ::testing::TestParamInfo<CardCase>& info) { return info.param.name; });

}  // namespace
