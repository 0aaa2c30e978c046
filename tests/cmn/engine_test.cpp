/*
 * Checks the order in which initengine brings up its parts and what it hands to the services. The
 * engine's trace callback and the fake services append to the same vector, so one comparison shows
 * how steps and service calls interleave. The fixture forces the headless backend and a stepped
 * clock, starts threads and the timer, and resets the global mouse, keyboard and display state. A
 * test then installs its services and calls initengine, or keeps the defaults and sees startup
 * stop at the display.
 */
#include "cmn/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/mouse.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "cmn/wholefile.h"
#include "graphics/display.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

std::vector<std::string> g_trace;

void trace(const char* step) { g_trace.emplace_back(step); }

// A display that opens: it records its calls in the same trace.
int32_t fake_setmode(int32_t w, int32_t h, int32_t d) {
  g_trace.push_back("display.setmode " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(d));
  // A nonzero state stands for an open display; the fixture puts it back to 0 so it does not carry
  // into the next test.
  displaystate = 7;
  return 1;
}
void fake_setpalette(int32_t first, int32_t count, const uint32_t*) {
  g_trace.push_back("display.setpalette " + std::to_string(first) + " " + std::to_string(count));
}
void fake_setfont(const void*) { g_trace.emplace_back("display.setfont"); }
// Drops the top byte. The test expects a foreground of 0xFFFFFF, so a white that still had its
// alpha byte would show that the conversion was skipped.
uint32_t fake_rgb(uint32_t argb) { return argb & 0xFFFFFF; }
// Both start at 1, which is neither expected result (0xFFFFFF and 0), so a call that never came
// cannot pass.
uint32_t g_fg = 1, g_bg = 1;
void fake_textcolour(uint32_t fg, uint32_t bg) {
  g_fg = fg;
  g_bg = bg;
  g_trace.emplace_back("display.settextcolour");
}
void fake_postload() { g_trace.emplace_back("files.postload"); }
void fake_viewdegrees(int32_t a, int32_t b, int32_t w, int32_t h) {
  g_trace.push_back("display.setviewdegrees " + std::to_string(a) + " " + std::to_string(b) + " " +
                    std::to_string(w) + " " + std::to_string(h));
}
void fake_setview(int32_t, int32_t) { g_trace.emplace_back("display.setview"); }

const uint32_t kPalette[256] = {};
const uint8_t kFont[4] = {};

int g_p = 0;
void keyp() { ++g_p; }

class EngineStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    // The game's main function starts the timer before the engine.
    initthreads();
    inittimer(120);
    g_trace.clear();
    displaystate = 0;
    setenginetrace(trace);
    resetmouse();
    resetkeyboard();
    setappkeyhandlers(keyp, nullptr);
  }
  void TearDown() override {
    resetengine();
    setpostloadhook(nullptr);
    resetkeyboard();
    resetmouse();
    displaystate = 0;
    stoptimer();
    plat::clock_shutdown();
  }
};

TEST_F(EngineStartup, WithoutADisplayStopsAfterTheModeStep) {
  // The default services have no display: their mode never opens.
  initengine();
  std::vector<std::string> want = {"initthreads"};
  // The initmem step is accepted but not demanded, since memory may already be running when the
  // engine starts.
  if (g_trace.size() > 1 && g_trace[1] == "initmem") want.push_back("initmem");
  want.push_back("setmode");
  want.push_back("nodisplay");
  EXPECT_EQ(g_trace, want);
  EXPECT_NE(lowmemadr, nullptr) << "memory is started before the display";
  // Mouse and keyboard are set up after the display step, so stopping there must leave both
  // untouched.
  EXPECT_EQ(mousepresent(), 0);
  EXPECT_EQ(rawkeymode.load(), 0);
  EXPECT_EQ(readkey(), 0) << "no key reader was set";
}

TEST_F(EngineStartup, RunsItsStepsInOrder) {
  EngineServices s;
  s.setmode = fake_setmode;
  s.setpalette = fake_setpalette;
  s.defaultpalette = kPalette;
  s.setfont = fake_setfont;
  s.builtinfont = kFont;
  s.rgbtopixel = fake_rgb;
  s.settextcolour = fake_textcolour;
  s.installcrcfcheck = fake_postload;
  s.setviewdegrees = fake_viewdegrees;
  s.setview = fake_setview;
  setengineservices(s);
  // Num Lock is switched on first, so finding it off later proves that startup cleared it.
  plat::set_lock_key_state(1, true);
  initengine();
  std::vector<std::string> want = {"initthreads"};
  if (g_trace.size() > 1 && g_trace[1] == "initmem") want.push_back("initmem");
  // Names with a dot come from the fakes and follow the engine step that called them: setpalette,
  // for instance, is followed by a call covering entries 0 to 255.
  std::vector<std::string> rest = {
      "setmode",       "display.setmode 0x0x0",   "setpalette", "display.setpalette 0 256", "inittimer",
      "getcputype",    "inittextstate",           "setfont",    "display.setfont",          "settextcolour",
      "display.settextcolour", "initmouse",       "keyboard",   "keyreader",                "postload",
      "files.postload", "view",                   "display.setviewdegrees 30 20 640 480",   "display.setview"};
  want.insert(want.end(), rest.begin(), rest.end());
  EXPECT_EQ(g_trace, want);
  EXPECT_EQ(g_fg, 0xFFFFFFu);
  EXPECT_EQ(g_bg, 0u);
  EXPECT_EQ(timerfrequency.load(), 120);
  EXPECT_EQ(mousepresent(), 1);
  EXPECT_FALSE(plat::lock_key_state(1)) << "Num Lock is off";
  EXPECT_EQ(rawkeymode.load(), 1);
  // Ctrl+P reaches the game's handler instead of the reader.
  g_p = 0;
  // Control has to go down before P for the pair to count as Ctrl+P. The empty readkey shows that
  // the key was not queued as well as handled.
  keymessage(plat::wm::keydown, 0x11, plat::key_lparam(0x1D, false, true));
  keymessage(plat::wm::keydown, 'P', plat::key_lparam(0x19, false, true));
  EXPECT_EQ(readkey(), 0);
  EXPECT_EQ(g_p, 1);
  keymessage(plat::wm::keyup, 0x11, plat::key_lparam(0x1D, false, false));
}

// Services a display fills only in part: the rest are the defaults, and the
// loaders' trailer check is installed by the default itself.
TEST_F(EngineStartup, PartialServicesStartWithTheDefaults) {
  EngineServices s;
  s.setmode = fake_setmode;
  setengineservices(s);
  // Emptied first, so finding crcfcheck afterwards proves this start installed it.
  setpostloadhook(nullptr);
  initengine();
  EXPECT_EQ(getpostloadhook(), crcfcheck);
  EXPECT_EQ(g_trace.back(), "view");
  // The default conversion returns its argument unchanged, alpha byte included, unlike fake_rgb.
  EXPECT_EQ(engineservices().rgbtopixel(0xFF123456), 0xFF123456u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(engineservices().defaultpalette[i], 0u) << i;
}

TEST_F(EngineStartup, AMouseAlreadySetUpIsKept) {
  EngineServices s;
  s.setmode = fake_setmode;
  setengineservices(s);
  initmouse();
  // The limits act as a marker: a second mouse setup during startup would replace the 10 read back
  // below.
  setmouselimits(10, 10, 20, 20);
  initengine();
  int32_t minx = 0;
  getmouselimits(&minx, nullptr, nullptr, nullptr);
  EXPECT_EQ(minx, 10);
  for (const std::string& t : g_trace) EXPECT_NE(t, "initmouse");
}

}  // namespace
