// The end of the first period of a whole headless match with a home
// keyboard user at the controls: the flow opens the pause menu and halts
// the control timer; keys alone, sent through the keyboard module as the
// window's key messages are, must close it and let the second period run.
#include "match/play_fixture.h"

#include "ingame_screens.h"
#include "graphics/windows.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmn/files.h"
#include "cmn/keyboard.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "ingame/pause.h"
#include "match/devices.h"
#include "match/gameflow.h"
#include "match/objects.h"
#include "mkdata/hud_writer.h"
#include "mkdata/league_sources.h"
#include "platform/inputscript.h"
#include "platform/window.h"

namespace {

// Keys timed from the timer tick the period-end menu was first seen up.
std::vector<plat::ScriptEvent> keys;
size_t nextkey = 0;
int32_t menuseenat = -1;     // the menu first seen up after the first period
int32_t menuclosedat = -1;   // then first seen down again
int32_t secondperiodat = -1; // the second period's clock first seen running
int reopened = 0;            // frames the menu was seen up after the close
bool gaveup = false;         // the menu was quit after waiting in vain
uint8_t** shapefiles = nullptr;  // the menu's pictures, given once the match runs

void sendkey(const plat::ScriptEvent& e) {
  const uint8_t vk = plat::vk_from_scan(e.scan, e.extended, false);
  keymessage(e.down ? plat::wm::keydown : plat::wm::keyup, vk, plat::key_lparam(e.scan, e.extended, e.down));
  // Escape reaches the key buffer as a character message, as the window
  // turns it into one.
  if (e.down && vk == 0x1B) keymessage(plat::wm::character, 27, plat::key_lparam(e.scan, e.extended, true));
}

bool firstperiodover() { return matchstate.period == 0 && matchstate.secondsleft == 0; }

// A system task: it runs on every frame, also while the control timer is
// halted under the menu (as the key poll does).
int32_t watchandtype(int32_t, int32_t) {
  const int32_t now = timerticks.load();
  // The match's set-up resets the in-game menus: somebody is at the
  // controls (the menu waits for the keys) and the menu's pictures are
  // given once it runs.
  if (shapefiles != nullptr) {
    PAUSESetAttendedForTests(1);
    PAUSESetShapeFiles(shapefiles[0], shapefiles[1], shapefiles[2]);
    shapefiles = nullptr;
  }
  const bool up = PAUSEMenuUp();
  if (menuseenat < 0) {
    if (up && firstperiodover()) menuseenat = now;
    return 0;
  }
  while (nextkey < keys.size() && keys[nextkey].tick <= now - menuseenat) sendkey(keys[nextkey++]);
  if (menuclosedat < 0 && !up) menuclosedat = now;
  else if (menuclosedat >= 0 && up) ++reopened;
  // Nothing brought the menu down: the match is quit from it (the game
  // flow does not run while the menu halts the timer).
  if (menuclosedat < 0 && up && now - menuseenat > 3000 && !gaveup) {
    gaveup = true;
    PAUSEResume(1);
  }
  return 0;
}

// The game flow as the match runs it, ended ten game seconds into the
// second period.
int flowintosecondperiod() {
  const int r = GFUpdate();
  if (matchstate.period == 1 && matchstate.secondsleft < matchstate.periodlength) {
    if (secondperiodat < 0) secondperiodat = timerticks.load();
    if (matchstate.secondsleft <= matchstate.periodlength - 10) return -1;
  }
  if (gaveup) return -1;
  return r;
}

struct KeyCase {
  const char* name;
  const char* script;  // ticks after the menu was seen
};

class PausePeriodEnd : public PlayTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    ingametest::setupdisplay(&front);
    releasewindow();
    starttimer();
    resetkeyboard();
    // The engine's key reader, as the game's start-up installs it: the hot
    // keys (Escape's pause command) are read through it.
    setkeyreader(keyreader);
    keys.clear();
    nextkey = 0;
    menuseenat = menuclosedat = secondperiodat = -1;
    gaveup = false;
    reopened = 0;
    shapefiles = nullptr;
    addsystemtask(watchandtype, 1, 1);
    // The menu's texts and pictures as the match loads them.
    savedlanguage = gSettings.language;
    gSettings.language = 0;
    ingametest::setenglishtexts();
    std::string error;
    mkdata::LeagueSources league;
    ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
    ASSERT_GT(league.teams.size(), 3u);
    ingametest::loadscreenfiles(league, 2, 3, files);
    if (HasFatalFailure()) return;
    shapefiles = files;
  }
  void TearDown() override {
    delsystemtask(watchandtype);
    PAUSESetAttendedForTests(-1);
    PAUSESetShapeFiles(nullptr, nullptr, nullptr);
    STRFreeTable(0);
    gSettings.language = savedlanguage;
    setkeyreader(nullptr);
    resetkeyboard();
    PlayTest::TearDown();
    closefilehandles();
    ingametest::teardowndisplay();
  }
  WIND* front = nullptr;
  uint8_t* files[3] = {};
  int32_t savedlanguage = 0;
};

TEST_P(PausePeriodEnd, AKeyClosesTheMenuAndTheSecondPeriodRuns) {
  std::string error;
  ASSERT_TRUE(plat::parse_input_script(GetParam().script, &keys, &error)) << error;
  PGBuildPlainGame(*block, 2, 3, kShortRules, 4242);
  db::ConstructedGame& g = block->game;
  g.localMachine = 1;
  g.users[0][0] = 1, g.owner[0][0] = 1, g.devices[0][0] = kDevKeyboard;
  ctrldevices = ctrlrealdevices;
  matchparts.GFUpdate = flowintosecondperiod;
  PGPrepareGame();
  PGPlayGame();

  ASSERT_GE(menuseenat, 0) << "no menu at the end of the first period";
  ASSERT_FALSE(gaveup) << "the keys did not close the menu";
  EXPECT_EQ(nextkey, keys.size()) << "the keys were not all sent";
  ASSERT_GE(menuclosedat, 0) << "the keys did not close the menu";
  // The menu stayed up until the first key (sent 200 ticks after it was
  // seen) and closed soon after it.
  EXPECT_GE(menuclosedat - menuseenat, 200);
  EXPECT_LE(menuclosedat - menuseenat, 200 + 60);
  ASSERT_GE(secondperiodat, 0) << "the second period did not start";
  EXPECT_EQ(matchstate.period, 1);
  EXPECT_LE(matchstate.secondsleft, matchstate.periodlength - 10);
  // The key left nothing queued that opened the menu again.
  EXPECT_EQ(reopened, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, PausePeriodEnd,
                         ::testing::Values(KeyCase{"Escape", "200 key 1 down\n212 key 1 up\n"},
                                           KeyCase{"Enter", "200 key 0x1C down\n212 key 0x1C up\n"}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
