// Shared set-up of the GUI tests and the front-end frame driver.
//
// FrontEndTest: the headless display at 640 x 480 x 16 with the window
// thread, the tick timer on the stepped clock, keyboard and mouse, a small
// data set holding the pointer file, and the GUI manager started.
//
// FrontEndDriver runs front-end frames on the stepped clock with scripted
// input: each frame first hands the input due by its tick to the headless
// window (and waits until the window thread has taken it), then runs the
// front end's frame: servicesystemtasks, GUIDispatch, GUIDrawPointer. As in
// the game, the pointer's position reaches the GUI through the pointer's
// draw at the end of a frame (so a move is polled one frame later) while
// the buttons are read live.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cmn/archive.h"
#include "cmn/files.h"
#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/mouse.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"
#include "gui/backdrop.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/chatbox.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/help.h"
#include "mkdata/backdrop_writer.h"
#include "mkdata/font_writer.h"
#include "mkdata/gui_writer.h"
#include "mkdata/help_writer.h"
#include "mkdata/writers.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/window.h"
#include "shell/config.h"
#include "shell/resfile.h"
#include "sound/fesfx_testseam.h"
#include "fixtures/shared_data.h"
#include "fixtures/temp_dir.h"

namespace guitest {

// The window thread runs in real time; a wait for it gives up only after a
// minute, a bound no busy machine reaches.
inline constexpr uint32_t kIdleLimitMs = 60000;

// A data set with the directory tree, the fonts, the GUI's shape files, the
// backdrops and every other row as its placeholder, written once per test
// program and build tree; each process works on its own copy.
inline const std::filesystem::path& guidata() {
  static testutil::TempDir dir;
  static std::filesystem::path out = dir.path() / "data";
  static bool written = false;
  if (!written) {
    const std::filesystem::path shared = testutil::shared_written_set("gui-data", [](const std::filesystem::path& to) {
      const mkdata::MkContext ctx = mkdata::mk_context(to);
      bool ok = true;
      for (bool (*write)(const mkdata::MkContext&) : {mkdata::write_tree, mkdata::write_fonts, mkdata::write_gui,
                                                     mkdata::write_backdrops, mkdata::write_help, mkdata::write_rows})
        ok = write(ctx) && ok;
      return ok;
    });
    EXPECT_TRUE(testutil::copy_data_set(shared, out));
    written = true;
  }
  return out;
}

inline void pointsettingsat(const std::filesystem::path& data) {
  CFGSetDefaults(gSettings);
  std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", (data / "game").c_str());
  std::snprintf(gSettings.cd_directory, sizeof gSettings.cd_directory, "%s/", (data / "cd").c_str());
  gSettings.install_type = 1;
  for (DirEntry& d : gRFDirs) d.on_hard_disk = RFAlwaysOnHardDisk(d.index) ? 1 : 0;
  plat::files_reset();
  RFSetupRoots();
}

// One scripted input: a pointer move with the buttons then held (mk_*
// bits), or a key going down or up, due at a timer tick.
struct ScriptedInput {
  int32_t tick = 0;
  bool iskey = false;
  int32_t x = 0, y = 0;
  uint32_t buttons = 0;
  uint8_t scan = 0;
  bool down = false;
};

class FrontEndDriver {
 public:
  void mouse(int32_t tick, int32_t x, int32_t y, uint32_t buttons = 0) {
    add(ScriptedInput{tick, false, x, y, buttons, 0, false});
  }
  void key(int32_t tick, uint8_t scan, bool down) { add(ScriptedInput{tick, true, 0, 0, 0, scan, down}); }

  // Runs n frames, the first at the current tick, each ticks apart;
  // afterframe (when set) runs after each frame.
  void run(int32_t frames, int32_t ticks = 1, const std::function<void()>& afterframe = {}) {
    for (int32_t i = 0; i < frames; ++i) {
      if (i > 0) advance(ticks);
      inject();
      servicesystemtasks(0);
      GUIDispatch();
      GUIDrawPointer();
      if (afterframe) afterframe();
    }
  }
  // Lets ticks timer ticks pass.
  static void advance(int32_t ticks) {
    const int32_t target = timerticks.load() + ticks;
    while (tickdiff(target, timerticks.load()) > 0) timeridle();
  }

 private:
  void add(const ScriptedInput& in) {
    pending_.push_back(in);
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const ScriptedInput& a, const ScriptedInput& b) { return tickdiff(a.tick, b.tick) < 0; });
  }
  void inject() {
    bool any = false;
    while (!pending_.empty() && tickdiff(timerticks.load(), pending_.front().tick) >= 0) {
      const ScriptedInput in = pending_.front();
      pending_.erase(pending_.begin());
      if (in.iskey) {
        EXPECT_TRUE(plat::headless_key(in.scan, false, in.down));
      } else {
        EXPECT_TRUE(plat::headless_mouse(in.x, in.y, in.buttons));
      }
      any = true;
    }
    if (any) {
      EXPECT_TRUE(windowidle(kIdleLimitMs));
    }
  }
  std::vector<ScriptedInput> pending_;
};

// The back page's pixel (x, y) as stored (16 bits).
inline uint32_t backpixel(int32_t x, int32_t y) {
  setbackpage();
  const WIND& w = currentwindow;
  const uint8_t* p = w.pixelbase + w.rowtable[y] + w.columntable[x];
  const uint32_t v = static_cast<uint32_t>(p[0] | p[1] << 8);
  releasewindow();
  return v;
}

// Everything a front-end frame needs, started for each test.
class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    pointsettingsat(guidata());
    ASSERT_GT(initmemman(700, 64 << 20, 0), 0);
    savedflags_ = memdefaultflags;
    memdefaultflags = MEM_VMM;
    resetwindows();
    resetpalette();
    ASSERT_EQ(initrow(), 1);
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
    inittimer(120);
    resetdisplay();
    displayconfig = DCFG_DEFAULT;
    plat::DisplayModeDesc mode;
    mode.width = 640;
    mode.height = 480;
    mode.bpp = 16;
    const std::vector<plat::DisplayModeDesc> modes{mode};
    plat::headless_display_modes(modes);
    ASSERT_EQ(setmode(640, 480, 16), 1);
    resetkeyboard();
    initkeyboard();
    resetmouse();
    initmouse();
    resetfesfx();
    HelpReset();
    CornerReset();
    MenuDialogReset();
    ChatBoxReset();
    GUIResetManager();
    GPResetDrawItems();
    BackdropReset();
    if (startgui_) {
      ASSERT_EQ(GUIInit(), 0);
    }
  }
  void TearDown() override {
    BackdropShutdown();
    BackdropReset();
    GUIShutdown();
    GUIResetManager();
    releasewindow();
    closemainwindow();
    resetdisplay();
    resetkeyboard();
    resetmouse();
    stoptimer();
    plat::clock_shutdown();
    setbigfile(nullptr);  // its directory buffer lives in this test's memory
    closefilehandles();
    resetwindows();
    resetpalette();
    memdefaultflags = savedflags_;
    restorememman();
    plat::files_reset();
    CFGSetDefaults(gSettings);
  }

  bool startgui_ = true;
  FrontEndDriver driver_;

 private:
  uint32_t savedflags_ = 0;
};

// ---- objects built for the tests -------------------------------------------------

// Gives the object one hit-testable box of w x h at (0, 0) of the object.
inline void givebox(GUIObject& o, int32_t w, int32_t h, uint32_t colour = 0xFFFFFFFF) {
  o.items = GPAllocList("test items", 1);
  o.itemcount = 1;
  GPBox(&o.items[0], GP_HITTEST, w, h, colour, 0, 0);
}

// A button-like object: visible and selectable, at (x, y), with a box.
inline void makebutton(GUIObject& o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t id) {
  o.identifier = id;
  o.kind = GUI_KIND_BUTTON;
  o.state = GUI_STATE_NORMAL;
  o.flags = GUI_VISIBLE | GUI_SELECTABLE;
  o.x = static_cast<int16_t>(x);
  o.y = static_cast<int16_t>(y);
  o.focussound = -1;
  o.presssound = -1;
  givebox(o, w, h);
}

// Makes children an array of n objects under parent.
inline GUIObject* addchildren(GUIObject& parent, int32_t n) {
  parent.children = GUIAllocObjects("test children", n);
  parent.childcount = n;
  for (int32_t i = 0; i < n; ++i) parent.children[i].parent = &parent;
  return parent.children;
}

}  // namespace guitest
