// The statistics ring over a real game: a headless match of two generated
// teams played (short rules, 300-second periods) until the first period's
// clock runs out; the ring is then opened as at a period end over the game
// block the match filled (statistics, event log, line-ups) and each screen
// compared with its golden image.
#include "match/play_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../graphics/golden_image.h"
#include "ingame_screens.h"
#include "cmn/files.h"
#include "graphics/overlays.h"
#include "graphics/palmanager.h"
#include "graphics/windows.h"
#include "ingame/gamestat.h"
#include "ingame/pause.h"
#include "match/gamestats.h"
#include "match/objects.h"
#include "mkdata/hud_writer.h"
#include "mkdata/league_sources.h"

namespace {

int endedat = -1;  // the timer tick the first period's clock ran out

// The game flow as the match runs it, ended once the first period is over.
int flowtofirstperiodend() {
  const int r = GFUpdate();
  if (matchstate.period == 0 && matchstate.secondsleft == 0) {
    if (endedat < 0) endedat = timerticks.load();
    return -1;
  }
  return r;
}

class GStatMatch : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    starttimer();
    endedat = -1;
  }
  void TearDown() override {
    GSTATResetState();
    PAUSESetShapeFiles(nullptr, nullptr, nullptr);
    gamestats = nullptr;
    UGIResetState();
    PlayTest::TearDown();
    closefilehandles();
    ingametest::teardowndisplay();
    STRFreeTable(0);
    gSettings.language = savedlanguage;
  }

  // The display, fonts, English texts and the match's generated shape
  // files remapped to the screen palette, as the game has them.
  void screens(int hometeam, int awayteam) {
    ingametest::setupdisplay(nullptr);
    clearwindow(17);  // the view colour of the other in-game images
    releasewindow();
    UGIResetState();

    savedlanguage = gSettings.language;
    gSettings.language = 0;
    ingametest::setenglishtexts();
    std::string error;

    mkdata::LeagueSources league;
    ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
    ingametest::loadscreenfiles(league, static_cast<size_t>(hometeam), static_cast<size_t>(awayteam), files);
    if (HasFatalFailure()) return;
    ingametest::setscreenfiles(files);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) UGIRunProcesses();
  }
  void command(uint32_t c) {
    UGIMenuInput(c);
    frames(2);
  }
  void golden(const std::string& name) {
    if (capture == nullptr) capture = createwindowsimple(640, 480, 8, MEM_VMM);
    DMComposeInto(capture);
    ASSERT_EQ(setwindow(capture), 1);
    gfxtest::expectgolden(name, "ingame");
    releasewindow();
  }

  uint8_t* files[3] = {};
  WIND* capture = nullptr;
  int32_t savedlanguage = 0;
};

TEST_F(GStatMatch, TheRingAfterAPlayedFirstPeriod) {
  PGBuildPlainGame(*block, 2, 3, kShortRules, 4242);
  // The teams' codes of the generated league whose logos the screens show.
  mkdata::LeagueSources league;
  std::string error;
  ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
  ASSERT_GT(league.teams.size(), 3u);
  for (int side = 0; side < 2; ++side) {
    char* code = block->game.side[side].code;
    std::memset(code, 0, sizeof block->game.side[side].code);
    std::memcpy(code, league.teams[static_cast<size_t>(2 + side)].code.data(),
                std::min(league.teams[static_cast<size_t>(2 + side)].code.size(), sizeof block->game.side[side].code));
  }
  matchparts.GFUpdate = flowtofirstperiodend;
  PGPrepareGame();
  PGPlayGame();
  ASSERT_GT(endedat, 0) << "the first period did not end";
  const GameStatsPart played = block->stats;
  const int shots = played.teams[0].shots + played.teams[1].shots;
  EXPECT_GT(shots, 0);

  screens(2, 3);
  gamestats = &block->stats;
  pggame = block.get();
  matchstate.period = 0;
  pausestate.pauseactive = 1;
  UGIAddProcess(GSTATOpenAtPeriodEnd, 0);
  frames(2);
  ingametest::walkstatisticsring(
      "match_gamestat_", [this](uint32_t c) { command(c); }, [this](const std::string& n) { golden(n); });
  if (HasFatalFailure()) return;
  golden("match_gamestat_players.tga");
  // The team page's counters are the match's own.
  EXPECT_EQ(block->stats.teams[0].shots, played.teams[0].shots);
  EXPECT_EQ(block->stats.teams[1].shots, played.teams[1].shots);
}

}  // namespace
