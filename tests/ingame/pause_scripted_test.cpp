// The pause menu played from input scripts through the match's own input
// path: keys reach the keyboard module, the control sampler reads them
// every fourth timer tick (the pause key as a team command, the menu keys
// as menu commands), and the in-game GUI runs once a tick. The menu as
// drawn in two situations is compared with golden images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "graphics/overlays.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "ingame/gamestat.h"
#include "ingame/ingame.h"
#include "ingame/pause.h"
#include "ingame_screens.h"
#include "lineup_fixture.h"
#include "match/control.h"
#include "match/devices.h"
#include "match/gameflow.h"
#include "match/gamestats.h"
#include "match/objects.h"
#include "match/tickinput.h"
#include "mkdata/hud_writer.h"
#include "mkdata/league_sources.h"
#include "platform/inputscript.h"
#include "platform/window.h"
#include "shell/config.h"

namespace {

// The user's keys: W S A D for the directions, Space and C select, P pause.
constexpr uint8_t kUp = 0x11, kDown = 0x1F, kLeft = 0x1E, kRight = 0x20, kSpace = 0x39, kC = 0x2E, kP = 0x19;

uint8_t* loadfile(const std::vector<mkdata::MkShape>& shapes) {
  const std::vector<uint8_t> bytes = mkdata::mk_shape_file(shapes);
  auto* block = static_cast<uint8_t*>(allocblock("pauseshapes", static_cast<int32_t>(bytes.size()), MEM_VMM));
  if (block == nullptr) return nullptr;
  std::memcpy(block, bytes.data(), bytes.size());
  return shapefilevalid(block, static_cast<int32_t>(bytes.size())) != 0 ? block : nullptr;
}

class PauseScripted : public lineuptest::LineupTest {
 protected:
  void SetUp() override {
    LineupTest::SetUp();
    seedrandom(1);
    savedlanguage = gSettings.language;
    gSettings.language = 0;
    mkdata::LeagueSources league;
    std::string error;
    ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
    ASSERT_GE(league.teams.size(), 9u);
    files[0] = loadfile(mkdata::mk_hud_common_shapes(&error));
    for (int side = 0; side < 2; ++side) {
      const mkdata::TeamSource& team = league.teams[static_cast<size_t>(side == 0 ? 3 : 8)];
      files[1 + side] = loadfile(mkdata::mk_hud_logo_shapes(team, &error));
      std::snprintf(block->game.side[side].code, sizeof block->game.side[side].code, "%s", team.code.c_str());
    }
    for (uint8_t* f : files) ASSERT_NE(f, nullptr);
    ingametest::setscreenfiles(files);
    gamestats = &block->stats;
    block->stats.teams[0].goalsfor = 2;
    block->stats.teams[0].shots = 14;
    block->stats.teams[1].goalsfor = 1;
    block->stats.teams[1].shots = 9;
    matchstate = MatchState{};
    matchstate.period = 1;
    matchstate.periodlength = 1200;
    matchstate.secondsleft = 754;
    rulesoptions = 2u << 16;
    playsettings.currentmode = 0;

    // One keyboard user of the home side, sampled by the match's sampler
    // from the keyboard module's key table.
    resetkeyboard();
    keptdevices = ctrldevices;
    ctrldevices = ctrlrealdevices;
    CTRLResetState();
    CTRLResetDevices();
    const int user = CTRLAddUser(0, 0, kDevKeyboard);
    ASSERT_EQ(user, 0);
    std::array<uint16_t, kCtrlKeySlots> keys{};
    keys.fill(0xFFFF);
    keys[0] = kUp;
    keys[1] = kDown;
    keys[2] = kLeft;
    keys[3] = kRight;
    keys[4] = kSpace;
    keys[5] = kC;
    keys[11] = kP;
    CTRLSetUserKeys(user, keys.data());
    CTLInit();
    CTLAddSampler(CTRLReadControllers);
    CTLStart();
    timerticks.store(0);
  }
  void TearDown() override {
    CTLResetState();
    CTRLResetState();
    CTRLResetDevices();
    ctrldevices = keptdevices;
    resetkeyboard();
    GFSetStoppage(0);
    GSTATResetState();
    PAUSESetShapeFiles(nullptr, nullptr, nullptr);
    gamestats = nullptr;
    gSettings.language = savedlanguage;
    playsettings.currentmode = 0;
    rulesoptions = 0;
    matchstate = MatchState{};
    LineupTest::TearDown();
  }

  static void key(const plat::ScriptEvent& e) {
    const uint8_t vk = plat::vk_from_scan(e.scan, e.extended, false);
    keymessage(e.down ? plat::wm::keydown : plat::wm::keyup, vk, plat::key_lparam(e.scan, e.extended, e.down));
  }

  // Plays the script a timer tick a frame: the keys due, the tick (the
  // control timer's callback), the in-game GUI, then the game loop taking
  // every input due; each shot compares the composed picture.
  void play(const std::string& script) {
    std::vector<plat::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(plat::parse_input_script(script, &events, &error)) << error;
    size_t next = 0;
    for (int32_t tick = 0; tick < 1000; ++tick) {
      std::vector<std::string> shots;
      bool ended = false;
      while (next < events.size() && events[next].tick <= tick) {
        const plat::ScriptEvent& e = events[next++];
        if (e.kind == plat::ScriptKind::key) key(e);
        if (e.kind == plat::ScriptKind::shot) shots.push_back(e.name);
        if (e.kind == plat::ScriptKind::end) ended = true;
      }
      if (ended) return;
      timerticks.fetch_add(1);
      CtrlGameState s;
      s.playlive = !GFStoppageIs2();
      s.pauseactive = PAUSEIsActive();
      CTRLPublishState(s);
      CTLTimerTick();
      UGIRunProcesses();
      TickInput record{};
      while (ctlops.next(&record) != 0) ++gameticks;
      for (const std::string& name : shots) golden(name + ".tga");
    }
    ADD_FAILURE() << "the script has no end";
  }

  uint8_t* files[3] = {};
  int32_t savedlanguage = 0;
  CtrlDeviceOps keptdevices{};
  int32_t gameticks = 0;
};

// Select is held down while the pause key is pressed, and let go once the
// menu takes input: the focused resume item is not chosen. The menu then
// moves down to quit.
TEST_F(PauseScripted, AButtonHeldAtThePauseChoosesNothing) {
  play(
      "2 key 0x39 down\n"
      "6 key 0x19 down\n"
      "12 key 0x19 up\n"
      "60 key 0x39 up\n"
      "80 tap 0x1F\n"
      "100 shot pause_midgame\n"
      "101 end\n");
  EXPECT_TRUE(PAUSEMenuUp());
  EXPECT_TRUE(pausestate.pauseactive);
  EXPECT_EQ(UGIGetHomeFocus(), PAUSEItemObject(kPauseQuit));
  // The game took its ticks until the pause and none after it.
  EXPECT_GT(gameticks, 0);
  EXPECT_LT(gameticks, 6);
}

// After a league game's end: no resume, goalie, save or restart; select on
// the quit item asks the question with "no" focused.
TEST_F(PauseScripted, TheQuitQuestionAfterALeagueGamesEnd) {
  playsettings.currentmode = 3;
  matchstate.secondsleft = 0;
  matchstate.period = 2;
  GFSetStoppage(2);
  play(
      "4 tap 0x19\n"
      "60 tap 0x39\n"
      "80 shot pause_gameover_quit\n"
      "81 end\n");
  ASSERT_TRUE(PAUSEMenuUp());
  EXPECT_EQ(PAUSEItemObject(kPauseResume), nullptr);
  EXPECT_EQ(PAUSEItemObject(kPauseRestart), nullptr);
  const GUIObject* focus = UGIGetHomeFocus();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->identifier, 0) << "line B, no";
  ASSERT_NE(focus->items, nullptr);
  EXPECT_STREQ(focus->items[1].text, STRGet(0, 378));
}

}  // namespace
