// The goalie mask showcase: the mask table's names, captions and movie
// rows, and the screen up in the real front end with a recording movie
// player: no movie before the backdrop is idle, the loop, the hold while the
// list is open, pause, choosing, the pointer kept below the movie, leaving
// to another statistics screen, and a golden image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "cmn/window.h"
#include "fe_fixture.h"
#include "frontend/masks.h"
#include "frontend/plystat.h"
#include "gui/backdrop.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/script_driver.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/rfasync.h"

namespace {

// ---- the table --------------------------------------------------------------------------

TEST(MaskTable, MovieRowsFollowTheTable) {
  struct Case {
    int32_t mask, row;
  };
  for (const Case c : {Case{0, 307}, Case{1, 308}, Case{2, 330}, Case{12, 319}, Case{19, 325}, Case{29, 318},
                       Case{36, 341}, Case{38, 344}, Case{39, 346}}) {
    EXPECT_EQ(MASKMovieRow(c.mask), c.row) << c.mask;
  }
  // A mask number outside the table never reads past it.
  EXPECT_EQ(MASKMovieRow(40), 307);
  EXPECT_EQ(MASKMovieRow(-1), 307);
}

TEST(MaskTable, EveryRowOf307To346IsUsedOnce) {
  std::vector<int32_t> seen(40, 0);
  for (int32_t m = 0; m < MASK_COUNT; ++m) {
    const int32_t row = MASKMovieRow(m);
    ASSERT_GE(row, 307);
    ASSERT_LE(row, 346);
    ++seen[static_cast<size_t>(row - 307)];
  }
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << 307 + i;
}

class MaskTableTeams : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_dbCaches.rawTeams;
    for (int32_t t = 0; t < 48; ++t) std::snprintf(teams_[t].textName, sizeof teams_[t].textName, "Team%02d", t);
  }
  void TearDown() override { g_dbCaches.rawTeams = saved_; }
  db::RawTeam teams_[48] = {};
  db::RawTeam* saved_ = nullptr;
};

TEST_F(MaskTableTeams, NamesAndCaptions) {
  g_dbCaches.rawTeams = teams_;
  MASKTexts t;
  MASKFillTable(&t);
  EXPECT_STREQ(t.names[0], "Aarne Koskivuori");
  EXPECT_STREQ(t.captions[0], "Team00  1997/98");
  // Three masks are named after their team.
  EXPECT_STREQ(t.names[5], "Team05");
  EXPECT_STREQ(t.names[17], "Team17");
  EXPECT_STREQ(t.names[31], "Team12");
  // Two captions name a city.
  EXPECT_STREQ(t.captions[26], "Nordhavn  1998");
  EXPECT_STREQ(t.captions[34], "Vellberg  1998");
  EXPECT_STREQ(t.names[39], "VOLTAROS");
  EXPECT_STREQ(t.captions[39], "");
}

TEST_F(MaskTableTeams, DamagedOrMissingTeamTableGivesEmptyTeamNames) {
  // A name field without its terminator is not read past its end.
  std::memset(teams_[5].textName, 'X', sizeof teams_[5].textName);
  g_dbCaches.rawTeams = teams_;
  MASKTexts t;
  std::memset(&t, 'Q', sizeof t);
  MASKFillTable(&t);
  EXPECT_STREQ(t.names[5], "");
  EXPECT_STREQ(t.captions[5], "  1996/97");
  g_dbCaches.rawTeams = nullptr;
  MASKFillTable(&t);
  EXPECT_STREQ(t.names[17], "");
  EXPECT_STREQ(t.captions[1], "  1996/97");
  for (int32_t m = 0; m < MASK_COUNT; ++m) {
    EXPECT_NE(std::memchr(t.names[m], '\0', MASK_TEXT_SIZE), nullptr) << m;
    EXPECT_NE(std::memchr(t.captions[m], '\0', MASK_TEXT_SIZE), nullptr) << m;
  }
}

// ---- the screen -------------------------------------------------------------------------

// The recording movie player.
struct Player {
  std::vector<std::string> calls;
  int32_t playing = 0;
  int32_t idle = 0;
};
Player player;

void recplay(int32_t row, int32_t x, int32_t y) {
  player.calls.push_back("play " + std::to_string(row) + " " + std::to_string(x) + " " + std::to_string(y));
  player.playing = 1;
}
void recstop() {
  player.calls.push_back("stop");
  player.playing = 0;
}
void recpause() { player.calls.push_back("pause"); }
void recresume() { player.calls.push_back("resume"); }
int32_t recplaying() { return player.playing; }
int32_t recidle() { return player.idle; }

class MaskScreen : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    if (HasFatalFailure()) return;
    gSettings.current_mode = 0;
    gSettings.language = 0;
    seedrandom(1234);
    // Shared animation and backdrop state starts afresh, so that an image
    // does not depend on the tests run before it.
    BackdropReset();
    CornerReset();
    // The game's main starts the asynchronous reader; the screen's files need it.
    ASSERT_GT(RFAsyncInit(16), 0);
    FEInit();
    GUIAddInputFilter(MENUInputFilter);
    ASSERT_EQ(DB_loadLeague(), 0);
    player = Player{};
    const MASKMovieServices s{recplay, recstop, recpause, recresume, recplaying, recidle};
    MASKSetMovieServices(&s);
  }
  void TearDown() override {
    if (MASKCurrent() != nullptr) {
      AddProcessCallback(MASKClose, 0);
      frame();
    }
    if (PSCurrent() != nullptr) {
      AddProcessCallback(PSClose, 0);
      frame();
    }
    MASKSetMovieServices(nullptr);
    FEShutdown();
    RFAsyncShutdown();
    FrontEndVisitTest::TearDown();
  }
  static void frame() {
    servicesystemtasks(0);
    GUIDispatch();
    GUIDrawPointer();
  }
  void open() {
    seedrandom(1234);
    AddProcessCallback(MASKOpen, 0);
    frame();
    ASSERT_NE(MASKCurrent(), nullptr);
  }
  // Opens with the backdrop idle and the first movie started.
  void openplaying() {
    player.idle = 1;
    open();
    frame();
    ASSERT_EQ(player.playing, 1);
    player.calls.clear();
  }
  static int32_t plays() {
    int32_t n = 0;
    for (const std::string& c : player.calls) n += c.rfind("play", 0) == 0 ? 1 : 0;
    return n;
  }
};

TEST_F(MaskScreen, NoMovieUntilTheBackdropIsIdleThenTheFirstMaskLoops) {
  open();
  for (int32_t i = 0; i < 5; ++i) frame();
  EXPECT_TRUE(player.calls.empty());
  player.idle = 1;
  frame();
  ASSERT_EQ(player.calls.size(), 1u);
  EXPECT_EQ(player.calls[0], "play 307 160 98");
  frame();
  EXPECT_EQ(player.calls.size(), 1u);  // playing: nothing more
  // The movie ends; the next frame starts it again, even when the backdrop
  // changes once more.
  player.playing = 0;
  player.idle = 0;
  frame();
  ASSERT_EQ(player.calls.size(), 2u);
  EXPECT_EQ(player.calls[1], "play 307 160 98");
}

TEST_F(MaskScreen, OpeningTheListHoldsTheMovieAndCancellingResumesUnlessPaused) {
  openplaying();
  GUIObject* ladder = MASKObject(MASK_OBJ_LADDER);
  MASKChosen(ladder, GUI_EV_PRESS);
  EXPECT_EQ(MASKCurrent()->held, 1);
  player.playing = 0;  // even a movie that ends meanwhile is not restarted
  frame();
  EXPECT_EQ(plays(), 0);
  MASKChosen(ladder, GUI_EV_LADDERCLOSED);
  EXPECT_EQ(MASKCurrent()->held, 0);
  EXPECT_EQ(player.calls, (std::vector<std::string>{"pause", "resume"}));

  player.playing = 1;
  player.calls.clear();
  MASKPauseToggled(MASKObject(MASK_OBJ_PAUSE), GUI_EV_PRESS);
  EXPECT_EQ(MASKCurrent()->paused, 1);
  MASKChosen(ladder, GUI_EV_PRESS);
  MASKChosen(ladder, GUI_EV_LADDERCLOSED);
  // Cancelled while paused: nothing resumes.
  EXPECT_EQ(player.calls, (std::vector<std::string>{"pause", "pause"}));
  MASKPauseToggled(MASKObject(MASK_OBJ_PAUSE), GUI_EV_PRESS);
  EXPECT_EQ(MASKCurrent()->paused, 0);
  EXPECT_EQ(player.calls.back(), "resume");
}

TEST_F(MaskScreen, ChoosingTheShownMaskRestartsNothingAnotherSwitchesTheMovie) {
  openplaying();
  GUIObject* ladder = MASKObject(MASK_OBJ_LADDER);
  MASKChosen(ladder, GUI_EV_PRESS);
  MASKChosen(ladder, GUI_EV_CHOSEN);
  frame();
  EXPECT_EQ(player.calls, (std::vector<std::string>{"pause", "resume"}));
  player.calls.clear();
  MASKChosen(ladder, GUI_EV_PRESS);
  LadderCurrent(ladder) = 2;
  MASKChosen(ladder, GUI_EV_CHOSEN);
  EXPECT_EQ(MASKCurrent()->current, 2);
  frame();
  EXPECT_EQ(player.calls, (std::vector<std::string>{"pause", "resume", "stop", "play 330 160 98"}));
}

TEST_F(MaskScreen, PausedChoiceWaitsForUnpause) {
  openplaying();
  MASKPauseToggled(MASKObject(MASK_OBJ_PAUSE), GUI_EV_PRESS);
  GUIObject* ladder = MASKObject(MASK_OBJ_LADDER);
  LadderCurrent(ladder) = 39;
  MASKChosen(ladder, GUI_EV_CHOSEN);
  frame();
  EXPECT_EQ(plays(), 0);
  MASKPauseToggled(MASKObject(MASK_OBJ_PAUSE), GUI_EV_PRESS);
  frame();
  EXPECT_EQ(player.calls.back(), "play 346 160 98");
}

TEST_F(MaskScreen, PointerStaysBelowTheMovieWhileOpen) {
  const int32_t before = PTRLimitStack().top;
  open();
  ASSERT_EQ(PTRLimitStack().top, before + 1);
  const PointerLimit& l = PTRLimitStack().entries[PTRLimitStack().top];
  EXPECT_EQ(l, (PointerLimit{200, 358, 639, 479}));
  AddProcessCallback(MASKClose, 0);
  frame();
  EXPECT_EQ(MASKCurrent(), nullptr);
  EXPECT_EQ(PTRLimitStack().top, before);
}

// The screen swallows the task-switch keys while it is up and gives the
// hook back as it found it: removed when there was none, the game's own
// (another alt mode) when there was one.
TEST_F(MaskScreen, TheKeyboardHookIsHeldWhileOpenAndRestoredOnClose) {
  removekeyhook();
  open();
  EXPECT_EQ(keyhookstate().active, 1);
  EXPECT_EQ(keyhookstate().altmode, 1);
  AddProcessCallback(MASKClose, 0);
  frame();
  EXPECT_EQ(keyhookstate().active, 0);

  installkeyhook(0, nullptr);
  open();
  EXPECT_EQ(keyhookstate().active, 1);
  EXPECT_EQ(keyhookstate().altmode, 1);
  AddProcessCallback(MASKClose, 0);
  frame();
  EXPECT_EQ(keyhookstate().active, 1);
  EXPECT_EQ(keyhookstate().altmode, 0);
  removekeyhook();
}

TEST_F(MaskScreen, NavigationLeavesForThePlayerStatistics) {
  openplaying();
  GUIObject* nav = MASKObject(MASK_OBJ_NAV);
  LadderCurrent(nav) = 1;
  MASKNavigate(nav, GUI_EV_CHOSEN);
  frame();
  EXPECT_EQ(MASKCurrent(), nullptr);
  EXPECT_NE(PSCurrent(), nullptr);
  EXPECT_EQ(player.calls, (std::vector<std::string>{"stop"}));
}

TEST_F(MaskScreen, TheStatisticsTableOpensTheShowcase) {
  player.idle = 1;
  AddProcessCallback(StatsScreenTable[2], 0);
  frame();
  EXPECT_NE(MASKCurrent(), nullptr);
}

constexpr const char* kScript = R"(# the screen comes up, a shot
1  mouse 300 420 0
60 shot masks-exhibition
62 end
)";

TEST_F(MaskScreen, Golden) {
  player.idle = 1;
  seedrandom(1234);
  AddProcessCallback(MASKOpen, 0);
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load(kScript, &error)) << error;
  const auto shots = driver.run([] { return frame(), true; }, 90);
  ASSERT_EQ(shots.size(), 1u);
  for (const auto& [name, tga] : shots) guitest::expectscriptgolden(name, tga);
}

}  // namespace
