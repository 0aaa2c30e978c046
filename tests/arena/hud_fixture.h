// Shared set-up of the heads-up display tests: a memory manager, a grey
// palette (entry n is grey n, every entry usable, so a drawn grey level
// reads back as its index), empty display-manager overlays, a quiet match
// (no teams, no log) and the timer at tick 1000.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "arena/hud.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/overlays.h"
#include "graphics/palette.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"
#include "match/gamestats.h"
#include "match/objects.h"
#include "match/playgame.h"

namespace hudtest {

class HudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(initmemman(700, 64 << 20, 0), 0);
    savedflags_ = memdefaultflags;
    memdefaultflags = MEM_VMM;
    resetwindows();
    resetpalette();
    ASSERT_EQ(initrow(), 1);
    greypalette();
    resetoverlays();
    OVResetState();
    OVSetShapeFiles(nullptr, nullptr, nullptr);
    matchstate = MatchState{};
    matchstate.secondsleft = 600;
    rulesoptions = 0;
    gameobjects[kPuck].flags2 = 0;
    teamingame[0] = TeamInGame{};
    teamingame[1] = TeamInGame{};
    playsettings = PlaySettings{};
    pggame = nullptr;
    gamestats = nullptr;
    timerticks.store(1000);
  }
  void TearDown() override {
    OVShutdown();
    OVResetState();
    resetoverlays();
    resetwindows();
    resetpalette();
    memdefaultflags = savedflags_;
    restorememman();
  }

  static void greypalette() {
    uint8_t rgb[768];
    for (int i = 0; i < 256; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>(i);
    setpalette(0, 256, rgb);
    for (uint8_t& u : paletteinuse) u = 1;
  }

  // Runs one update at the given timer tick.
  static void updateat(int32_t tick) {
    timerticks.store(tick);
    OVUpdate();
  }

  // The display-manager overlay that shows the slot's bitmap, none when
  // the slot shows nothing.
  static const DMOverlay* shown(int slot) {
    const OverlaySlot& s = OVSlot(slot);
    if (s.bitmap == nullptr) return nullptr;
    for (int i = 0; i < overlaystate.count; ++i) {
      if (overlaystate.overlays[i].bitmap == s.bitmap->pixelbase) return &overlaystate.overlays[i];
    }
    return nullptr;
  }

  // Pixel (x, y) of an 8-bit window.
  static uint8_t pixel(const WIND* w, int32_t x, int32_t y) {
    return w->pixelbase[16 + static_cast<size_t>(y) * static_cast<size_t>(w->pitch) + static_cast<size_t>(x)];
  }

 private:
  uint32_t savedflags_ = 0;
};

}  // namespace hudtest
