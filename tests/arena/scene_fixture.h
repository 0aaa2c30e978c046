// Shared set-up of the scene and frame tests: a memory manager, the row
// pool, the default palette, a 16-bit memory front page, a settings store
// of the test's own, the call trace on; the arena's reset before and after.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/framedraw.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/random.h"
#include "fixtures/temp_dir.h"
#include "graphics/backend.h"
#include "graphics/blends.h"
#include "graphics/dispmgr.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/recording_backend.h"
#include "graphics/rowpool.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "match/calltrace.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "shell/config.h"

namespace scenetest {

// The pixels of the scene's first view, row by row, as far as it is seen.
inline std::vector<uint8_t> viewpixels() {
  const DMWindow& d = displaymanager.slots[scene.views[0].window];
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < d.visibleheight; ++y)
    out.insert(out.end(), d.window->pixelbase + d.window->rowtable[y],
               d.window->pixelbase + d.window->rowtable[y] + d.visiblewidth);
  return out;
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Files and their table start afresh: earlier tests may have left roots
    // and a table in memory that is gone.
    closefilehandles();
    plat::files_reset();
    ASSERT_GT(initmemman(700, 64 << 20, 0), 0);
    savedflags_ = memdefaultflags;
    memdefaultflags = MEM_VMM;
    resetwindows();
    resetpalette();
    ASSERT_EQ(initrow(), 1);
    PAInit();
    resetblends();
    resetview();
    resetdisplaymanager();
    front_ = createwindowsimple(640, 480, 16, MEM_VMM);
    ASSERT_NE(front_, nullptr);
    *getfrontpage() = *front_;
    savedsettings_ = gSettings;
    gSettings = Settings{};
    store_.path = (dir_.path() / "settings.reg").string();
    REGSetStore(&store_);
    ARENAResetState();
    CallTraceResetState();
    calltraceon = true;
    seedrandom(7);
  }
  void TearDown() override {
    calltraceon = false;
    CallTraceResetState();
    ARENAResetState();
    resetdisplaymanager();
    *getfrontpage() = WIND{};
    gfxtest::removerecorder();
    PAInit();
    resetblends();
    resetview();
    REGSetStore(nullptr);
    gSettings = savedsettings_;
    resetwindows();
    resetpalette();
    // The file table may live in this test's memory.
    closefilehandles();
    plat::files_reset();
    memdefaultflags = savedflags_;
    restorememman();
  }

  static std::vector<std::string> trace() { return calltrace(); }
  // An empty trace, still on.
  static void cleartrace() {
    CallTraceResetState();
    calltraceon = true;
  }

  WIND* front_ = nullptr;
  testutil::TempDir dir_;
  plat::SettingsStore store_;
  Settings savedsettings_{};
  uint32_t savedflags_ = 0;
};

}  // namespace scenetest
