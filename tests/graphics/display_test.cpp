// The display: the mode chooser, the window-thread protocol, surfaces,
// locks and page presentation, run through the headless display device.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cmn/abort.h"
#include "cmn/engine.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "graphics/display.h"
#include "graphics/fmv.h"
#include "graphics/surfaces.h"
#include "graphics_fixture.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {

using plat::DisplayModeDesc;

// Plain aggregate with member-wise equality, so whole mode lists can be written as brace lists and
// compared in one EXPECT_EQ; the order of the entries counts.
struct Mode {
  int32_t width, height, bpp;
  bool operator==(const Mode&) const = default;
};

// gtest finds this operator by argument lookup and prints a mismatch as 640x480x16 instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Mode& m) {
  return os << m.width << "x" << m.height << "x" << m.bpp;
}

// Reduces the device's log to the three compared fields. Modes that failed to set are in the log
// too, so a test sees the attempts and not just the final mode.
std::vector<Mode> modelog() {
  std::vector<Mode> out;
  for (const DisplayModeDesc& m : plat::display_mode_log()) out.push_back({m.width, m.height, m.bpp});
  return out;
}

// Call this before setmode, which builds its mode list from what the device offers. Fields not
// filled in here keep their defaults, so an offered mode carries no refresh rate.
void offer(const std::vector<Mode>& modes) {
  std::vector<DisplayModeDesc> list;
  for (const Mode& m : modes) {
    DisplayModeDesc d;
    d.width = m.width;
    d.height = m.height;
    d.bpp = m.bpp;
    list.push_back(d);
  }
  plat::headless_display_modes(list);
}

// Takes the faults by value and adds to failmodes, so other faults passed in f are installed
// together with the failing modes.
void failing(const std::vector<Mode>& modes, plat::DisplayFaults f = {}) {
  for (const Mode& m : modes) {
    DisplayModeDesc d;
    d.width = m.width;
    d.height = m.height;
    d.bpp = m.bpp;
    f.failmodes.push_back(d);
  }
  plat::display_faults(f);
}

// The headless window thread on the stepped clock, a memory manager, and a
// display device with no modes offered until the test says.
class DisplayTest : public gfxtest::GraphicsTest {
 protected:
  // displayconfig is set after resetdisplay and before any setmode. A test may override it in its
  // body, and the emulation bit that a failed setmode leaves behind does not reach the next test.
  void SetUp() override {
    GraphicsTest::SetUp();
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
    inittimer(120);
    resetdisplay();
    displayconfig = DCFG_DEFAULT;
  }
  void TearDown() override {
    // Several tests end with a page still selected, so the drawing lock is given up first, while
    // the window thread and the surfaces still exist. The clock goes last because the timer is
    // started after it.
    releasewindow();
    closemainwindow();
    resetdisplay();
    stoptimer();
    plat::clock_shutdown();
    GraphicsTest::TearDown();
  }
};

// ---- The chooser --------------------------------------------------------------------

struct ChooserCase {
  // Becomes the suffix of the gtest name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<Mode> offered;
  std::vector<Mode> broken;  // offered, but fail to set
  Mode request;
  std::vector<Mode> tried;   // every mode set on the device, in order
  // The values displayrecord must hold afterwards. They may differ from the request: 640x480x16
  // asked for, with 1024x768x16 the only working mode, gives 1024x768x16.
  int32_t width, height, bpp;
  // 1 when a device mode was set, 0 when the chooser ended with a window on the desktop.
  uint8_t fullscreen;
};

// Each case runs as a test of its own inside DisplayTest's SetUp and TearDown, so the display is
// reset between cases.
class Chooser : public DisplayTest, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(Chooser, TriesCandidatesInOrderAndSetsTheMode) {
  const ChooserCase& c = GetParam();
  offer(c.offered);
  failing(c.broken);
  // Success is expected even where no full-screen mode can be set, because falling back to a
  // window also counts as setting the mode.
  ASSERT_EQ(setmode(c.request.width, c.request.height, c.request.bpp), 1);
  EXPECT_EQ(modelog(), c.tried);
  EXPECT_EQ(displayrecord.width.load(), c.width);
  EXPECT_EQ(displayrecord.height.load(), c.height);
  EXPECT_EQ(displayrecord.bpp.load(), c.bpp);
  EXPECT_EQ(displayrecord.fullscreen.load(), c.fullscreen);
  EXPECT_EQ(displaystate.load(), 7);
  // Follows the mode that was chosen, not the width that was asked for.
  EXPECT_EQ(displaymodewidth, c.width);
}

// Values follow the field order of ChooserCase. With 640 wanted, 800 is 160 too wide and 1024 is
// 384 too wide, so 800 is tried first although it is listed second. A smaller 16-bit mode comes
// before an 8-bit one of the exact size. In the last case the 32-bit mode is not tried for a
// 16-bit request. An empty tried list means the window was made without setting a device mode.
const ChooserCase kChooserCases[] = {
    {"OnlyEightBitsGoesDownToEight", {{640, 480, 8}}, {}, {640, 480, 16}, {{640, 480, 8}}, 640, 480, 8, 1},
    {"SmallestWidthExcessWins",
     {{1024, 768, 16}, {800, 600, 16}},
     {},
     {640, 480, 16},
     {{800, 600, 16}},
     800,
     600,
     16,
     1},
    {"FailedModeMovesToTheNext",
     {{800, 600, 16}, {1024, 768, 16}},
     {{800, 600, 16}},
     {640, 480, 16},
     {{800, 600, 16}, {1024, 768, 16}},
     1024,
     768,
     16,
     1},
    {"SmallerSizeBeforeEightBits",
     {{640, 480, 8}, {440, 280, 16}},
     {},
     {640, 480, 16},
     {{440, 280, 16}},
     440,
     280,
     16,
     1},
    {"DefaultsAsk640x480x16", {}, {}, {0, 0, 0}, {}, 640, 480, 16, 0},
    {"MinusOneAsks1024x768", {{1024, 768, 16}}, {}, {-1, -1, 15}, {{1024, 768, 16}}, 1024, 768, 16, 1},
    {"NothingFullScreenGivesAWindow",
     {{640, 480, 32}, {640, 480, 8}},
     {{640, 480, 8}},
     {640, 480, 16},
     {{640, 480, 8}},
     640,
     480,
     16,
     0},
};

// The lambda names each instance after its case, so a failure shows SmallestWidthExcessWins rather
// than a bare index.
INSTANTIATE_TEST_SUITE_P(Display, Chooser, ::testing::ValuesIn(kChooserCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, AFailedModeIsNeverOfferedAgain) {
  offer({{800, 600, 16}, {1024, 768, 16}});
  failing({{800, 600, 16}});
  // The first call tries 800x600, marks it as failed and settles on 1024x768. The second call
  // finds the mark still in the mode list and goes straight to 1024x768, which makes three log
  // entries and not four.
  ASSERT_EQ(setmode(640, 480, 16), 1);
  ASSERT_EQ(setmode(640, 480, 16), 1);
  EXPECT_EQ(modelog(), (std::vector<Mode>{{800, 600, 16}, {1024, 768, 16}, {1024, 768, 16}}));
  EXPECT_NE(displayrecord.modelist[0].caps & DMCAP_FAILED, 0u);
  EXPECT_EQ(displayrecord.modelist[1].caps & DMCAP_FAILED, 0u);
}

TEST_F(DisplayTest, EverythingFailingTriesAgainInEmulationOnlyMode) {
  // The one full-screen mode fails, and a window of 800 x 600 does not fit
  // the 640 x 480 desktop.
  offer({{800, 600, 16}});
  failing({{800, 600, 16}});
  EXPECT_EQ(setmode(800, 600, 16), 0);
  // Once with the default driver, once in emulation-only mode (the list is
  // made again when the device reopens, so the mode is offered again).
  EXPECT_EQ(modelog(), (std::vector<Mode>{{800, 600, 16}, {800, 600, 16}}));
  // setmode itself switches the emulation bit on for its second pass, and the bit stays set after
  // that pass has failed as well.
  EXPECT_NE(displayconfig.load() & DCFG_EMULATION, 0);
  EXPECT_TRUE(plat::display_emulation_only());
  EXPECT_EQ(graphicsready, 0);
}

TEST_F(DisplayTest, LostExclusiveModeIsRetriedBoundedly) {
  offer({{640, 480, 16}, {800, 600, 16}});
  plat::DisplayFaults f;
  // Each refusal uses up one try of the same mode. With as many refusals as there are retries, the
  // chooser gives up on 640x480 and moves to the next candidate, where no refusal is left.
  f.noexclusive = DISPLAY_EXCLUSIVE_RETRIES;
  plat::display_faults(f);
  ASSERT_EQ(setmode(640, 480, 16), 1);
  std::vector<Mode> want(DISPLAY_EXCLUSIVE_RETRIES, Mode{640, 480, 16});
  want.push_back({800, 600, 16});
  EXPECT_EQ(modelog(), want);
  EXPECT_EQ(displayrecord.width.load(), 800);
}

TEST_F(DisplayTest, AShortLossOfExclusiveModeStillSetsTheMode) {
  offer({{640, 480, 16}, {800, 600, 16}});
  plat::DisplayFaults f;
  // Two refusals stay below the retry limit, so the third try of the same mode succeeds and
  // 800x600 is never touched. The log therefore holds 640x480 three times.
  f.noexclusive = 2;
  plat::display_faults(f);
  ASSERT_EQ(setmode(640, 480, 16), 1);
  EXPECT_EQ(modelog(), (std::vector<Mode>{{640, 480, 16}, {640, 480, 16}, {640, 480, 16}}));
  EXPECT_EQ(displayrecord.width.load(), 640);
}

TEST_F(DisplayTest, ModeListEntriesAndQueries) {
  offer({{640, 480, 8}, {800, 600, 16}});
  ASSERT_EQ(setmode(640, 480, 8), 1);
  ASSERT_EQ(getmodecount(), 2);
  // Room in the array, not the number of modes: only entries 0 and 1 are filled here.
  EXPECT_EQ(displayrecord.modecapacity, 16);
  const DisplayMode& m = displayrecord.modelist[1];
  EXPECT_EQ(m.width, 800u);
  EXPECT_EQ(m.bpp, 16);
  EXPECT_EQ(m.depth, 16);
  EXPECT_EQ(m.pages, 2);
  ModeInfo info;
  ASSERT_EQ(getmodeinfo(1, &info), 1);
  EXPECT_EQ(info.width, 800);
  EXPECT_EQ(info.depth, 16);
  // Default device: flips, blits, fills, stretches, keys, system-memory
  // blits and vertical-blank information.
  EXPECT_EQ(info.flags, (1u << 3) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 11));
  // Two modes have indices 0 and 1, so 2 is the first index out of range and is answered with 0.
  EXPECT_EQ(getmodeinfo(2, &info), 0);
  uint32_t depths = 0;
  // Starts at -1 so that the 0 expected below proves the call wrote it.
  int32_t banked = -1;
  EXPECT_GT(getvideomemory(&depths, &banked), 0);
  EXPECT_EQ(depths, 1u | 4u);
  EXPECT_EQ(banked, 0);
}

// ---- The protocol -------------------------------------------------------------------

TEST_F(DisplayTest, InactiveWindowMakesTheSenderWaitUntilActiveAgain) {
  offer({{640, 480, 16}, {800, 600, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  // The event is handled on the window thread, so windowidle has to come before active is read;
  // otherwise the old value could still be there.
  ASSERT_TRUE(plat::headless_window_event(plat::wm::activateapp, 0));
  ASSERT_TRUE(windowidle(60000));
  ASSERT_EQ(displayrecord.active.load(), 0);
  std::atomic<bool> sawretry{false};
  // A second thread is needed because setmode blocks this one for as long as the window is
  // inactive.
  std::thread reactivate([&] {
    // Once the handler has answered "retry", the user comes back.
    while (displayrequeststate.load() != -1) std::this_thread::yield();
    sawretry = true;
    plat::headless_window_event(plat::wm::activateapp, 1);
  });
  // Sends its request while the window is inactive, is told to retry, and returns only after the
  // other thread has reactivated the window.
  EXPECT_EQ(setmode(800, 600, 16), 1);
  // Joined before sawretry is read and before the locals captured by reference go out of scope.
  reactivate.join();
  EXPECT_TRUE(sawretry.load());
  EXPECT_EQ(displayrecord.width.load(), 800);
}

TEST_F(DisplayTest, AGoneWindowThreadGivesFailureNotAHang) {
  offer({{640, 480, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  // Ends the window thread that setmode relied on, so the message below has nobody to answer it.
  // The sender must notice this and return; a non-null result is the failure.
  closemainwindow();
  ASSERT_FALSE(windowthreadrunning());
  EXPECT_NE(senddisplaymsg(WM_SETDISPLAYMODE, 0), nullptr);
}

// ---- Surfaces and pages -------------------------------------------------------------

// Pixel (x, y) of the presented frame as 0xRRGGBB.
uint32_t presented(int32_t x, int32_t y) {
  // Rows are as long as the frame is wide: in a 640-wide frame pixel (10, 20) is entry 20 * 640 +
  // 10 = 12810.
  const plat::PresentedFrame f = plat::display_presented();
  return plat::display_presented_rgb()[static_cast<size_t>(y * f.width + x)];
}

// Writes to the selected window, so one must be selected, and (x, y) must lie inside it because
// nothing is clipped. Both tables hold byte offsets: column 10 of a 16-bit window is at byte 20.
// memcpy avoids assumptions about alignment.
void drawpixel16(int32_t x, int32_t y, uint16_t v) {
  uint8_t* p = currentwindow.pixelbase + currentwindow.rowtable[y] + currentwindow.columntable[x];
  std::memcpy(p, &v, 2);
}

TEST_F(DisplayTest, DefaultConfigurationCopiesAnOffscreenBackPage) {
  offer({{640, 480, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  // Page mode 1 copies: the primary has no attached back buffer, and the back page is a separate
  // surface that pageflip copies to the front.
  EXPECT_EQ(displayrecord.pagemode, 1);
  ASSERT_NE(displayrecord.primary, 0u);
  EXPECT_EQ(plat::surface_back_buffer(displayrecord.primary), 0u);
  ASSERT_NE(displayrecord.back, 0u);
  EXPECT_EQ(displayrecord.frontwindow, getfrontpage());
  EXPECT_EQ(displayrecord.backwindow, getbackpage());
  EXPECT_EQ(screenpages, 2);
  // The key of a 16-bit page is 0; the palette test below finds 255 on an 8-bit primary.
  EXPECT_EQ(plat::surface_colour_key(displayrecord.back), 0u);
  ASSERT_EQ(setbackpage(), 1);
  drawpixel16(10, 20, 0xF800);
  pageflip();
  // 0xF800 has all five red bits set, which widen to a full 0xFF. The untouched neighbour shows
  // that a single pixel was written.
  EXPECT_EQ(presented(10, 20), 0xFF0000u);
  EXPECT_EQ(presented(11, 20), 0u);
}

TEST_F(DisplayTest, FlippingPagesPresentExactlyTheBackPage) {
  offer({{640, 480, 16}});
  // Must be set before setmode, which decides the page arrangement from it.
  displayconfig = DCFG_FULLSCREEN;  // two pages that flip
  ASSERT_EQ(setmode(640, 480, 16), 1);
  EXPECT_EQ(displayrecord.pagemode, 2);
  // In page mode 2 the back page is the primary's own attached buffer and not a surface made
  // separately.
  EXPECT_EQ(displayrecord.back, plat::surface_back_buffer(displayrecord.primary));
  ASSERT_EQ(setbackpage(), 1);
  drawpixel16(1, 2, 0x001F);
  pageflip();
  EXPECT_EQ(presented(1, 2), 0x0000FFu);
  // The old front is now the back page: draw there and flip again.
  ASSERT_EQ(setbackpage(), 1);
  drawpixel16(3, 4, 0x07E0);
  pageflip();
  EXPECT_EQ(presented(3, 4), 0x00FF00u);
  // Blue was drawn on the other page. Its absence shows that the pages were exchanged, since a
  // copy would have kept it in the frame.
  EXPECT_EQ(presented(1, 2), 0u);
}

TEST_F(DisplayTest, MemoryBackWindowIsDrawnOntoTheFront) {
  offer({{640, 480, 16}});
  plat::DisplayFaults f;
  // Without an off-screen surface the back page becomes an ordinary memory window: back stays 0,
  // videoflag is 0, and pageflip has to draw the window onto the front.
  f.nooffscreen = true;
  plat::display_faults(f);
  ASSERT_EQ(setmode(640, 480, 16), 1);
  EXPECT_EQ(displayrecord.back, 0u);
  ASSERT_NE(displayrecord.backwindow, nullptr);
  EXPECT_EQ(displayrecord.backwindow->videoflag, 0);
  ASSERT_EQ(setwindow(displayrecord.backwindow), 1);
  drawpixel16(5, 6, 0xFFFF);
  pageflip();
  EXPECT_EQ(presented(5, 6), 0xFFFFFFu);
}

TEST_F(DisplayTest, EightBitFramePresentsThroughThePalette) {
  offer({{640, 480, 8}});
  ASSERT_EQ(setmode(640, 480, 8), 1);
  const uint32_t word = 0xFF123456;
  // Entry 5 gets the colour and the pixel below stores only the index 5, so the expected RGB value
  // can come only from the palette lookup during presentation. The top byte of the word is not
  // part of the presented colour.
  setpalettewords(5, 1, &word);
  ASSERT_EQ(setbackpage(), 1);
  currentwindow.pixelbase[currentwindow.rowtable[7] + currentwindow.columntable[8]] = 5;
  pageflip();
  EXPECT_EQ(presented(8, 7), 0x123456u);
  EXPECT_EQ(plat::surface_colour_key(displayrecord.primary), 255u);
}

TEST_F(DisplayTest, ModeXPrimaryEndsFlippingWithOneBackBuffer) {
  offer({{640, 480, 8}});
  plat::DisplayFaults f;
  // The default configuration copies pages, as tested above. A Mode X primary overrides that and
  // ends in page mode 2 with a real back buffer.
  f.modexprimary = true;
  plat::display_faults(f);
  ASSERT_EQ(setmode(640, 480, 8), 1);
  EXPECT_EQ(displayrecord.modex, 1);
  EXPECT_EQ(displayrecord.pagemode, 2);
  EXPECT_NE(plat::surface_back_buffer(displayrecord.primary), 0u);
}

TEST_F(DisplayTest, AThirdPageIsRefused) {
  offer({{640, 480, 16}});
  // Set before setmode, because the page count is checked while the surfaces are made. The refusal
  // must leave no primary behind.
  screenpages = 3;
  EXPECT_EQ(setmode(640, 480, 16), 0);
  EXPECT_EQ(displayrecord.primary, 0u);
}

TEST_F(DisplayTest, VideoWindowsAreAtMost1280x1024) {
  // One pixel over the limit in either direction is refused, while exactly 1280 x 1024 below is
  // accepted.
  EXPECT_EQ(makevideowindow(1281, 10, 2562, 16, MEM_VMM, nullptr, 0), nullptr);
  EXPECT_EQ(makevideowindow(10, 1025, 20, 16, MEM_VMM, nullptr, 0), nullptr);
  WIND* w = makevideowindow(1280, 1024, 2560, 16, MEM_VMM, nullptr, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->videoflag, 255);
  // Rows start at offset 0, as no shape header precedes the pixels, and advance by the given
  // pitch: 3 * 2560 = 7680. Columns advance by 2 bytes at 16 bits.
  EXPECT_EQ(w->rowtable[3], 3 * 2560);
  EXPECT_EQ(w->columntable[3], 6);
  freevideowindow(w);
}

TEST_F(DisplayTest, BlitWindowToClipsTheSourceStart) {
  offer({{640, 480, 8}});
  ASSERT_EQ(setmode(640, 480, 8), 1);
  WIND* src = makesurfacewindow(100, 100, 8, MEM_VMM, SURF_VIDEOMEM);
  WIND* dst = makesurfacewindow(100, 100, 8, MEM_VMM, SURF_VIDEOMEM);
  ASSERT_NE(src, nullptr);
  ASSERT_NE(dst, nullptr);
  ASSERT_EQ(setwindow(src), 1);
  // Each pixel holds x + y, so a value read back tells which source pixel it came from. The
  // largest, 99 + 99 = 198, fits a byte.
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) currentwindow.pixelbase[currentwindow.rowtable[y] + x] = static_cast<uint8_t>(x + y);
  releasewindow();
  // 7 marks destination pixels that the blit must leave alone.
  ASSERT_EQ(fillwindowrect(dst, 0, 0, 100, 100, 7), 1);
  // A target of (-20, -20) cuts 20 columns and rows off the source's start. The remaining 80 x 80
  // pixels land at the origin, so columns and rows from 80 on keep the fill.
  ASSERT_EQ(blitwindowto(src, dst, -20, -20, 0), 1);
  ASSERT_EQ(setwindow(dst), 1);
  // Reads through currentwindow, so it gives pixels of whichever window is selected at the time of
  // the call; dst must be selected first.
  auto at = [](int32_t x, int32_t y) { return currentwindow.pixelbase[currentwindow.rowtable[y] + x]; };
  EXPECT_EQ(at(0, 0), 40);     // source (20, 20)
  EXPECT_EQ(at(79, 79), 198);  // source (99, 99)
  EXPECT_EQ(at(80, 0), 7);
  EXPECT_EQ(at(0, 80), 7);
  releasewindow();
  freewindow(src);
  freewindow(dst);
}

// A memory window (no display surface) reaches the page through the shape
// path: a positive shift takes the source from (x, y), a negative one places
// it further right and down; the selected window stays selected.
TEST_F(DisplayTest, AMemoryWindowIsBlittedOntoThePage) {
  offer({{640, 480, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  WIND* src = createwindowsimple(40, 30, 0, 0);
  ASSERT_NE(src, nullptr);
  ASSERT_EQ(src->surface, nullptr);
  ASSERT_EQ(setwindow(src), 1);
  // One red pixel at (5, 6) in a blue field makes the placement visible to the exact pixel.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) drawpixel16(x, y, x == 5 && y == 6 ? 0xF800 : 0x001F);
  releasewindow();
  ASSERT_EQ(setbackpage(), 1);
  WIND* const selected = selectedwindow();
  // The shift is subtracted: source (5, 6) goes to (105, 56), and the 40 x 30 window covers (100,
  // 50) to (139, 79).
  ASSERT_EQ(blitwindowat(src, getbackpage(), -100, -50), 1);
  // The blit needs the page as its target, but the caller's selection must be the same afterwards.
  EXPECT_EQ(selectedwindow(), selected);
  // Five columns and six rows fall off, leaving 35 x 24 pixels, so (34, 23) is the last blue one
  // and (35, 24) is still empty.
  ASSERT_EQ(blitwindowat(src, getbackpage(), 5, 6), 1);  // source (5, 6) at the page's origin
  pageflip();
  EXPECT_EQ(presented(105, 56), 0xFF0000u);
  EXPECT_EQ(presented(100, 50), 0x0000FFu);
  EXPECT_EQ(presented(139, 79), 0x0000FFu);
  EXPECT_EQ(presented(140, 80), 0u);
  EXPECT_EQ(presented(99, 49), 0u);
  EXPECT_EQ(presented(0, 0), 0xFF0000u);
  EXPECT_EQ(presented(34, 23), 0x0000FFu);
  EXPECT_EQ(presented(35, 24), 0u);
  freewindow(src);
}

TEST_F(DisplayTest, UnclippedBlitsStartAtTheSourceOriginAndScaledSizesRound) {
  offer({{640, 480, 8}});
  ASSERT_EQ(setmode(640, 480, 8), 1);
  WIND* src = makesurfacewindow(100, 100, 8, MEM_VMM, SURF_VIDEOMEM);
  WIND* dst = makesurfacewindow(100, 100, 8, MEM_VMM, SURF_VIDEOMEM);
  ASSERT_NE(src, nullptr);
  ASSERT_NE(dst, nullptr);
  ASSERT_EQ(setwindow(src), 1);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) currentwindow.pixelbase[currentwindow.rowtable[y] + x] = static_cast<uint8_t>(x + y);
  releasewindow();
  auto at = [](int32_t x, int32_t y) { return currentwindow.pixelbase[currentwindow.rowtable[y] + x]; };

  ASSERT_EQ(fillwindowrect(dst, 0, 0, 100, 100, 7), 1);
  // A positive target leaves the source start alone and clips at the far edge: 90 x 80 pixels fit,
  // the last being source (89, 79) with 89 + 79 = 168.
  ASSERT_EQ(blitwindowto(src, dst, 10, 20, 0), 1);
  ASSERT_EQ(setwindow(dst), 1);
  EXPECT_EQ(at(10, 20), 0);     // source (0, 0)
  EXPECT_EQ(at(99, 99), 168);   // source (89, 79)
  EXPECT_EQ(at(9, 20), 7);
  EXPECT_EQ(at(10, 19), 7);
  releasewindow();

  // Three pixels at half size: 1.5 rounds to 2.
  ASSERT_EQ(fillwindowrect(dst, 0, 0, 100, 100, 7), 1);
  // The scale is 16.16 fixed point, so 0x8000 is one half. 3 * 0x8000 = 0x18000, which is 1.5 and
  // gives a 2 x 2 result; column and row 2 keep the fill.
  ASSERT_EQ(blitwindowscaled(src, 0, 0, 3, 3, dst, 0, 0, 0x8000, 0), 1);
  ASSERT_EQ(setwindow(dst), 1);
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(1, 1), 2);  // source (1, 1)
  EXPECT_EQ(at(2, 0), 7);
  EXPECT_EQ(at(0, 2), 7);
  releasewindow();
  EXPECT_EQ(blitwindowscaled(src, 0, 0, 1, 1, dst, 0, 0, 0x7FFF, 0), 0) << "under half a pixel is nothing";
  freewindow(src);
  freewindow(dst);
}

TEST_F(DisplayTest, LostSurfaceIsRestoredOnTheNextLockWithARepaint) {
  offer({{640, 480, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  // Taken after setmode, so only the repaint caused by the restore is counted.
  const int32_t before = repaintcount.load();
  plat::display_lose_surfaces();
  // Locking just the front page restores the back page as well, and the pair asks for one repaint,
  // not two.
  EXPECT_EQ(setfrontpage(), 1);
  EXPECT_FALSE(plat::surface_lost(displayrecord.primary));
  EXPECT_FALSE(plat::surface_lost(displayrecord.back));
  EXPECT_EQ(repaintcount.load(), before + 1);
}

TEST_F(DisplayTest, WhileInactiveDrawingLandsInTheDummyWindow) {
  offer({{640, 480, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  // Set directly, without a window message, so no mode change or surface loss plays a part.
  displayrecord.active = 0;
  // A refused lock returns 0 but still selects a window. Drawing code that goes on regardless
  // writes into the 8-pixel-wide dummy instead of through a stale pointer.
  EXPECT_EQ(setfrontpage(), 0);
  EXPECT_EQ(selectedwindow(), dummywindow());
  EXPECT_EQ(currentwindow.width, 8);
  displayrecord.active = 1;
  EXPECT_EQ(setfrontpage(), 1);
}

TEST_F(DisplayTest, RelockKeepsTheWindowWhileTheAddressHolds) {
  offer({{640, 480, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  ASSERT_EQ(setbackpage(), 1);
  EXPECT_EQ(relockwindow(), 1);
  EXPECT_EQ(selectedwindow(), getbackpage());
  plat::DisplayFaults f;
  f.faillocks = true;
  // From here on locks fail, so relockwindow cannot get the page back. It must switch to the dummy
  // window and forget the locked surface, or later drawing would use an address that is no longer
  // locked.
  plat::display_faults(f);
  EXPECT_EQ(relockwindow(), 0);
  EXPECT_EQ(selectedwindow(), dummywindow());
  EXPECT_EQ(displayrecord.lockedsurface, 0u);
}

// ---- Small queries --------------------------------------------------------------------

int32_t collectdriver(uint32_t id, const char* description, const char* name, void* user) {
  // The user pointer comes back as it was given to ddenumdrivers.
  auto* seen = static_cast<std::vector<std::string>*>(user);
  seen->push_back(std::to_string(id) + " " + description + " " + name);
  // 1 asks for the next driver and 0 ends the enumeration: the size is 1 after the first call and
  // 2 after the second.
  return seen->size() < 2 ? 1 : 0;
}

TEST_F(DisplayTest, SmallQueriesAnswerForTheDisplayObjects) {
  offer({{640, 480, 16}});
  displayconfig = DCFG_FULLSCREEN;  // a flipping primary with its back buffer
  ASSERT_EQ(setmode(640, 480, 16), 1);
  const uint32_t primary = displayrecord.primary;
  EXPECT_EQ(ddmonitorfrequency(), -1) << "the offered mode names no rate";
  EXPECT_EQ(ddattachedsurface(primary, DDATTACH_BACK), displayrecord.back);
  EXPECT_EQ(ddattachedsurface(primary, DDATTACH_ZBUFFER), 0u);
  EXPECT_EQ(ddcanlock(primary), 1);
  EXPECT_EQ(ddislost(primary), 0);
  plat::DisplayFaults f;
  // One busy answer is stored and the first status query uses it up, so the same query then
  // reports ready.
  f.busyflips = 1;
  plat::display_faults(f);
  EXPECT_EQ(ddflipstatus(), 0);
  EXPECT_EQ(ddflipstatus(), 1);
  EXPECT_EQ(ddbltstatus(primary), 1);
  // Argument 1 returns inside the vertical blank and 2 returns after it has ended, as the status
  // query after each call shows.
  EXPECT_EQ(ddwaitvblank(1), 1);
  EXPECT_EQ(ddvblankstatus(), 1);
  EXPECT_EQ(ddwaitvblank(2), 1);
  EXPECT_EQ(ddvblankstatus(), 0);
  plat::display_lose_surfaces();
  EXPECT_EQ(ddislost(primary), 1);
  EXPECT_EQ(ddcanlock(primary), 0);
}

TEST_F(DisplayTest, PaletteReadsBackAsOpaqueWords) {
  offer({{640, 480, 8}});
  ASSERT_EQ(setmode(640, 480, 8), 1);
  // The top bytes are 0 here and must read back as 0xFF.
  const uint32_t words[2] = {0x00123456, 0x00ABCDEF};
  setpalettewords(10, 2, words);
  ASSERT_EQ(setfrontpage(), 1);  // a lock gives the device the dirty entries
  releasewindow();
  std::vector<uint32_t> back(256, 0);
  ASSERT_EQ(ddgetpalette(back.data()), 1);
  EXPECT_EQ(back[10], 0xFF123456u);
  EXPECT_EQ(back[11], 0xFFABCDEFu);
}

TEST_F(DisplayTest, OffsetsMoveOnlyPointsOnThePrimary) {
  offer({{640, 480, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  // Offsets are put in by hand, as setmode on an exact fit would not show the shift. Both corners
  // of a rectangle move by (80, 60), so its size stays the same.
  displayrecord.xoffset = 80;
  displayrecord.yoffset = 60;
  int32_t x = 5, y = 7;
  ddoffsetpoint(displayrecord.primary, &x, &y);
  EXPECT_EQ(x, 85);
  EXPECT_EQ(y, 67);
  int32_t x0 = 1, y0 = 2, x1 = 3, y1 = 4;
  ddoffsetrect(displayrecord.primary, &x0, &y0, &x1, &y1);
  EXPECT_EQ((std::vector<int32_t>{x0, y0, x1, y1}), (std::vector<int32_t>{81, 62, 83, 64}));
  x = 5;
  y = 7;
  // The back page has no place on the screen, so its coordinates stay as they are.
  ddoffsetpoint(displayrecord.back, &x, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 7);
}

TEST_F(DisplayTest, MainWindowSizeVisibilityPageLocksAndDrivers) {
  offer({{640, 480, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  int32_t w = 0, h = 0;
  ASSERT_EQ(ddclientsize(&w, &h), 1);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  ASSERT_EQ(ddshowwindow(0), 1);
  EXPECT_FALSE(plat::window_visible(displayrecord.window.load()));
  ASSERT_EQ(ddshowwindow(1), 1);
  EXPECT_TRUE(plat::window_visible(displayrecord.window.load()));
  ddforeground();

  // Page locks are counted on the surface behind the window: one lock, one unlock, and the next
  // unlock has nothing to undo. A null window is refused.
  EXPECT_EQ(ddpagelock(getfrontpage()), 1);
  EXPECT_EQ(plat::surface_page_locks(displayrecord.primary), 1);
  EXPECT_EQ(ddpageunlock(getfrontpage()), 1);
  EXPECT_EQ(ddpageunlock(getfrontpage()), 0) << "no page lock left";
  EXPECT_EQ(ddpagelock(nullptr), 0);

  const plat::DisplayDriver drivers[3] = {{0, "Main", "a"}, {1, "Second", "b"}, {2, "Third", "c"}};
  plat::headless_display_drivers(drivers);
  std::vector<std::string> seen;
  EXPECT_EQ(ddenumdrivers(collectdriver, &seen), 2) << "the callback stops after two";
  EXPECT_EQ(seen, (std::vector<std::string>{"0 Main a", "1 Second b"}));
}

// ---- Long drawing pauses for the window thread ---------------------------------------

uint16_t backpixel(int32_t x, int32_t y) {
  // The reading counterpart of drawpixel16: it also goes through currentwindow, so the back page
  // must be selected.
  uint16_t v = 0;
  std::memcpy(&v, currentwindow.pixelbase + currentwindow.rowtable[y] + currentwindow.columntable[x], 2);
  return v;
}

TEST_F(DisplayTest, DoubledMovieFrameRelocksBeforeTheRowsBetween) {
  offer({{640, 480, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  fmvreset();
  // Each word carries two pixels, two luma bytes and two chroma bytes, so a 320 x 240 frame takes
  // 160 * 240 words. Luma 127 comes out as full white, 0xFFFF.
  const std::vector<uint32_t> white(160 * 240, 0x7F7F4040u);  // Y 127, no colour
  ASSERT_EQ(setbackpage(), 1);
  // Doubling 240 rows fills 480: the even rows are drawn first, then the page is relocked, and the
  // odd rows follow.
  ASSERT_EQ(fmvblitframe(0, 0, white, 320, 240, FMV_DOUBLEROWS), 0);
  EXPECT_EQ(backpixel(5, 0), 0xFFFF);
  EXPECT_EQ(backpixel(5, 1), 0xFFFF) << "the rows between drawn after the pause";
  EXPECT_EQ(selectedwindow(), getbackpage());
  releasewindow();

  // The surface cannot be locked again after the pause: the rows drawn stay,
  // the rows between are left out and drawing goes on into the dummy window.
  plat::display_lose_surfaces();
  ASSERT_EQ(setbackpage(), 1);
  plat::DisplayFaults f;
  f.faillocks = true;
  f.failrestore = true;
  plat::display_faults(f);
  // Still returns 0, because a lock lost midway is no error for the movie player.
  ASSERT_EQ(fmvblitframe(0, 0, white, 320, 240, FMV_DOUBLESMOOTH), 0);
  EXPECT_EQ(selectedwindow(), dummywindow());
  // Faults are cleared so that the page can be locked again and examined.
  plat::display_faults(plat::DisplayFaults{});
  ASSERT_EQ(setbackpage(), 1);
  EXPECT_EQ(backpixel(5, 0), 0xFFFF);
  // The first frame had made this row white. Reading 0 shows that the old content was lost with
  // the surface and that the second pass did not reach it.
  EXPECT_EQ(backpixel(5, 1), 0x0000);
  EXPECT_EQ(backpixel(5, 479), 0x0000);
  EXPECT_EQ(backpixel(5, 478), 0xFFFF);
}

TEST_F(DisplayTest, TheAbortHookReleasesTheDrawingLockOnTheMainThread) {
  offer({{640, 480, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  ASSERT_NE(aborthook, nullptr) << "installed with the display";
  ASSERT_EQ(setbackpage(), 1);
  ASSERT_NE(displayrecord.lockedsurface, 0u);
  // The hook gives up the drawing lock, which would otherwise be held while the message box is up.
  void* lock = aborthook();
  EXPECT_EQ(lock, nullptr) << "the main thread holds no lock over the message box";
  EXPECT_EQ(displayrecord.lockedsurface, 0u);
  // The hook's result goes back to its counterpart, which has to accept the null it gets here.
  abortunlockhook(lock);
}

TEST_F(DisplayTest, APrimaryThatCannotFlipFallsBackToCopyingPages) {
  offer({{640, 480, 16}});
  plat::DisplayCaps caps;
  // Given to the device before setmode, so flipping fails only once the mode is already set. The
  // single log entry shows that just the pages are rearranged, without another mode change.
  caps.canflip = false;
  plat::headless_display_caps(caps);
  displayconfig = DCFG_FULLSCREEN;  // two pages that would flip
  ASSERT_EQ(setmode(640, 480, 16), 1);
  EXPECT_EQ(displayrecord.fullscreen.load(), 1) << "the mode itself, not a window";
  EXPECT_EQ(modelog(), (std::vector<Mode>{{640, 480, 16}}));
  EXPECT_EQ(displayrecord.pagemode, 1);
  ASSERT_NE(displayrecord.primary, 0u);
  EXPECT_EQ(plat::surface_back_buffer(displayrecord.primary), 0u);
  EXPECT_NE(displayrecord.back, 0u) << "an off-screen back page instead";
  EXPECT_EQ(displayrecord.modex, 0);
}

TEST_F(DisplayTest, AFailedLockLeavesTheDummyWindowSelected) {
  offer({{640, 480, 16}});
  ASSERT_EQ(setmode(640, 480, 16), 1);
  plat::DisplayFaults f;
  f.faillocks = true;
  // Installed after setmode, so setting up the display is not affected and only the page lock
  // fails.
  plat::display_faults(f);
  EXPECT_EQ(setbackpage(), 0);
  EXPECT_EQ(selectedwindow(), dummywindow());
  EXPECT_EQ(displayrecord.lockedsurface, 0u);
}

}  // namespace
