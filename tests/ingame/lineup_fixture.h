// Shared set-up of the line-up screen tests: the in-game GUI fixture, the
// English in-game texts in string slot 0 and a game block whose rosters
// have plain names ("A.PLAYER07"), numbers 10 + index and position
// classes (0-17 skaters cycling C, LW, RW, D, D; 18 and 19 goalies).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ingame_screens.h"
#include "test_paths.h"
#include "../graphics/golden_image.h"
#include "../gui/ugi_fixture.h"
#include "graphics/windows.h"
#include "ingame/ingame_testseam.h"
#include "match/control.h"
#include "match/playgame.h"
#include "match/tickinput.h"
#include "mkdata/strings_writer.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"

namespace lineuptest {

class LineupTest : public ugitest::UgiTest {
 protected:
  void SetUp() override {
    ugitest::UgiTest::SetUp();
    ingametest::setenglishtexts();
    PAUSESetAttendedForTests(1);  // somebody answers the screens
    block = std::make_unique<db::GameInfo>();
    pggame = block.get();
    for (int s = 0; s < 2; ++s) {
      db::TeamBlock& t = block->game.side[s];
      std::snprintf(t.name, sizeof t.name, "%s", s == 0 ? "HOME TEAM" : "AWAY TEAM");
      for (int i = 0; i < 20; ++i) {
        db::DressedPlayer& p = t.player[i];
        std::snprintf(p.firstName, sizeof p.firstName, "%c%s", 'A' + i, "NDY");
        std::snprintf(p.lastName, sizeof p.lastName, "PLAYER%02d", i);
        p.number = static_cast<uint8_t>(10 + i);
        static constexpr uint32_t kClass[5] = {1, 2, 3, 4, 4};
        p.word1 = i >= 18 ? 5u : kClass[i % 5];
        p.ai.word[0] = 0x11111111u * static_cast<uint32_t>(i % 16);
      }
      for (int e = 0; e < db::kLineEntries; ++e) t.lines[e] = static_cast<uint8_t>(e % 18);
      t.lines[52] = 18;
      t.lines[53] = 19;
    }
  }
  void TearDown() override {
    // A screen's last close starts the control sampling again.
    CTLResetState();
    pggame = nullptr;
    STRFreeTable(0);
    ugitest::UgiTest::TearDown();
  }

  // One frame of the in-game GUI, with a menu command when given.
  void frame(int command = -1) {
    if (command >= 0) CTRLPostCommand(command);
    UGIRunProcesses();
  }
  void commands(std::initializer_list<int> list) {
    for (int c : list) frame(c);
  }

  // The home menu's top-level objects (the frame's children).
  GUIObject* screenobjects() {
    MainMenu* m = UGIGetHomeMenu();
    if (!m || m->levels[0].childcount < 1 || !m->levels[0].children) return nullptr;
    return m->levels[0].children[0].children;
  }

  // The composed picture compared with tests/ingame/golden/NAME.
  void golden(const std::string& name) {
    WIND* w = compose();
    ASSERT_EQ(setwindow(w), 1);
    gfxtest::expectgolden(name, "ingame");
    releasewindow();
  }

  std::unique_ptr<db::GameInfo> block;
};

}  // namespace lineuptest
