// The display manager: window sizes and zoom, borders, selection, the
// unchanged display size, and presenting in software (one blit, zoom with
// and without line doubling, the 8-bit back window onto a 16-bit screen)
// and with a back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dm_fixture.h"
#include "graphics/backend.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/shapes.h"

namespace {

using gfxtest::callsof;
using gfxtest::DisplayManagerTest;

using DisplayManager = DisplayManagerTest;

// A sized window is laid out anew: its pitch follows the visible width, so its rows move within
// the same pixel memory.
TEST_F(DisplayManager, SizeWindowRoundsTheWidthDownToFourAndLaysTheRowsOutByIt) {
  ASSERT_EQ(DMInit(2, 0, 1, MEM_VMM), 1);
  EXPECT_EQ(memdefaultflags, 0x300u);
  const int32_t slot = DMCreateWindow(640, 480, MEM_VMM);
  ASSERT_EQ(slot, 0);
  // Cleared so that the 1s expected below can come only from DMSizeWindow.
  displaymanager.spansstale = displaymanager.bordersdirty = 0;
  // 639 is rounded down to a multiple of four, 636. Row 2 then starts at 16 + 2 * 636 = 1288,
  // where 16 is the shape header in front of the pixels.
  DMSizeWindow(slot, 639, 300);
  const DMWindow& d = displaymanager.slots[slot];
  EXPECT_EQ(d.visiblewidth, 636);
  EXPECT_EQ(d.visibleheight, 300);
  EXPECT_EQ(d.window->width, 636);
  EXPECT_EQ(d.window->pitch, 636);
  EXPECT_EQ(shapewidth(d.window->pixelbase), 636);
  EXPECT_EQ(shapeheight(d.window->pixelbase), 300);
  EXPECT_EQ(d.window->rowtable[2], 16 + 2 * 636);
  EXPECT_EQ(d.window->clipx1, 636);
  EXPECT_EQ(d.window->clipy1, 300);
  EXPECT_EQ(displaymanager.spansstale, 1);
  EXPECT_EQ(displaymanager.bordersdirty, 1);
  // The back window of the same size as created keeps its own rows.
  EXPECT_EQ(displaymanager.backwindow->rowtable[2], 16 + 2 * 640);
  // Never beyond the size the window was made with.
  DMSizeWindow(slot, 1000, 900);
  // Both sizes are limited to those given at creation, not to the current 636 x 300, so a shrunken
  // window can grow back.
  EXPECT_EQ(d.visiblewidth, 640);
  EXPECT_EQ(d.visibleheight, 480);
}

TEST_F(DisplayManager, ZoomHalvesAndUnzoomDoublesOnceAndForgetsTheSpriteCache) {
  // Static, so the lambda can count without a capture; it is zeroed again below in case the test
  // is repeated in one process.
  static int32_t forgotten = 0;
  forgotten = 0;
  dmforgetspritecache = [] { ++forgotten; };
  ASSERT_EQ(DMInit(1, 0, 0, MEM_VMM), 1);
  const int32_t slot = DMCreateWindow(640, 480, MEM_VMM);
  DMZoomWindow(slot);
  DMZoomWindow(slot);
  EXPECT_EQ(displaymanager.slots[slot].visibleheight, 240);
  // The second zoom finds the window already zoomed: the height is not halved again to 120 and the
  // cache is not dropped a second time.
  EXPECT_EQ(forgotten, 1);
  DMUnzoomWindow(slot);
  DMUnzoomWindow(slot);
  EXPECT_EQ(displaymanager.slots[slot].visibleheight, 480);
  EXPECT_EQ(forgotten, 2);
  // The hook is global, so it is put back to doing nothing for the tests that follow.
  dmforgetspritecache = [] {};
}

TEST_F(DisplayManager, ZoomedViewFillsTheScreenRowsDoubledOrWithBorderRows) {
  struct Case {
    bool doubled;
    const char* name;
  };
  for (const Case c : {Case{true, "doubled"}, Case{false, "gaps"}}) {
    screen(640, 480, 8, 0);
    ASSERT_EQ(DMInit(1, 0, 0, MEM_VMM), 1);
    const int32_t slot = DMCreateWindow(640, 480, MEM_VMM);
    DMZoomWindow(slot);
    // The only difference between the two passes: a shown window gets its rows doubled, while
    // otherwise each odd screen row stays in the border colour.
    if (c.doubled) DMShowWindow(slot);
    // Column 0 gets a different value from the rest, so a row that starts at the wrong column can
    // be told apart.
    fill(slot, [](int32_t x, int32_t y) { return static_cast<uint8_t>(y % 200 + (x == 0 ? 1 : 2)); });
    DMPresent();
    const uint8_t border = displaymanager.bordercolour;
    for (int32_t row = 0; row < 480; ++row) {
      // Each view row covers two screen rows: screen row 401 shows view row 200, whose value is
      // 200 % 200 + 2 = 2.
      const uint8_t want = static_cast<uint8_t>((row / 2) % 200 + 2);
      const bool gap = !c.doubled && (row & 1);
      ASSERT_EQ(at(5, row), gap ? border : want) << c.name << " row " << row;
      ASSERT_EQ(at(639, row), gap ? border : want) << c.name << " row " << row;
    }
    // The next pass makes a new screen and starts the manager again. The front page record is
    // emptied before its window is freed, so it does not keep pointing at freed memory.
    resetdisplaymanager();
    *getfrontpage() = WIND{};
    freewindow(front_);
    front_ = nullptr;
  }
}

TEST_F(DisplayManager, BordersArePaintedOnlyOutsideTheView) {
  screen(640, 480, 8, 77);
  ASSERT_EQ(DMInit(1, 0, 0, MEM_VMM), 1);
  const int32_t slot = DMCreateWindow(320, 200, MEM_VMM);
  DMMoveWindow(slot, 100, 50);
  DMDrawBorders();
  const uint8_t border = displaymanager.bordercolour;
  // The check needs two different colours; if they were equal, painted and untouched pixels would
  // look the same.
  ASSERT_NE(border, 77);
  // The steps only sample the screen; the exact edges of the view, 100 to 419 and 50 to 249, are
  // checked one by one after the loop.
  for (int32_t y = 0; y < 480; y += 7) {
    for (int32_t x = 0; x < 640; x += 3) {
      const bool inside = x >= 100 && x < 420 && y >= 50 && y < 250;
      ASSERT_EQ(at(x, y), inside ? 77 : border) << x << "," << y;
    }
  }
  EXPECT_EQ(at(99, 50), border);
  EXPECT_EQ(at(100, 49), border);
  EXPECT_EQ(at(419, 249), 77);
  EXPECT_EQ(at(420, 249), border);
  EXPECT_EQ(at(419, 250), border);
  EXPECT_EQ(displaymanager.bordersdirty, 0);
}

TEST_F(DisplayManager, PresentWithoutOverlaysBlitsTheViewAtItsPlace) {
  screen(640, 480, 8, 0);
  ASSERT_EQ(DMInit(1, 0, 0, MEM_VMM), 1);
  const int32_t slot = DMCreateWindow(64, 32, MEM_VMM);
  DMMoveWindow(slot, 10, 20);
  // The value gives the source position: the last pixel (63, 31) holds 95 and lands on screen at
  // (73, 51).
  fill(slot, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x + y + 1); });
  DMPresent();
  EXPECT_EQ(at(10, 20), 1);
  EXPECT_EQ(at(73, 51), 63 + 31 + 1);
  EXPECT_EQ(at(74, 51), displaymanager.bordercolour);
  EXPECT_EQ(DMSpanCount(), 0);  // no span list without overlays or zoom
}

TEST_F(DisplayManager, DoubleBufferedPresentConvertsTheBackWindowOntoTheSixteenBitScreen) {
  screen(640, 480, 16, 0);
  ASSERT_EQ(DMInit(1, 0, 1, MEM_VMM), 1);
  const int32_t slot = DMCreateWindow(640, 480, MEM_VMM);
  fill(slot, [](int32_t x, int32_t) { return static_cast<uint8_t>(x & 0xFF); });
  // Two entries from 40 on, three bytes each: 40 is red and 41 is blue. They are set after the
  // pixels are drawn, as the colours are looked up when presenting.
  const uint8_t rgb[6] = {255, 0, 0, 0, 0, 255};
  setpalette(40, 2, rgb);
  DMPresent();
  EXPECT_EQ(at16(40, 10), 0xF800);  // red at 5:6:5
  EXPECT_EQ(at16(41, 300), 0x001F);
  // The back window still holds the index 40; the conversion to 16 bits happens on the way to the
  // screen.
  EXPECT_EQ(displaymanager.backwindow->pixelbase[displaymanager.backwindow->rowtable[10] + 40], 40);
}

TEST_F(DisplayManager, SelectWindowHalvesTheAspectWhenZoomedAndSetsTheViewport) {
  ASSERT_EQ(DMInit(1, 0, 0, MEM_VMM), 1);
  const int32_t slot = DMCreateWindow(640, 480, MEM_VMM);
  displaymanager.aspect = 0.8f;
  DMSelectWindow(slot);
  EXPECT_FLOAT_EQ(view.aspectratio, 0.8f);
  EXPECT_EQ(view.halfwidth, 320);
  EXPECT_EQ(view.halfheight, 240);
  EXPECT_EQ(selectedwindow(), displaymanager.slots[slot].window);
  DMZoomWindow(slot);
  // Selected again after the zoom, since this call derives the viewport from the window: 480 rows
  // become 240, so half the height is 120 and the aspect drops from 0.8 to 0.4.
  DMSelectWindow(slot);
  EXPECT_FLOAT_EQ(view.aspectratio, 0.4f);
  EXPECT_EQ(view.halfheight, 120);
  EXPECT_EQ(currentwindow.height, 240);
}

TEST_F(DisplayManager, SetDisplayWithTheSelectedVisibleSizeChangesNothing) {
  ASSERT_EQ(DMInit(1, 1, 0, MEM_VMM), 1);  // the back-end form: no mode is set here
  const int32_t slot = DMCreateWindow(640, 400, MEM_VMM);
  DMSelectWindow(slot);
  displaymanager.aspect = 0.5f;
  // Cleared, with an aspect set by hand above, so that any recalculation for the unchanged size
  // would show.
  displaymanager.bordersdirty = displaymanager.spansstale = 0;
  DMsetdisplay(640, 400);
  EXPECT_FLOAT_EQ(displaymanager.aspect, 0.5f);
  EXPECT_EQ(displaymanager.bordersdirty, 0);
  EXPECT_EQ(displaymanager.spansstale, 0);
  // Another size: the aspect from the screen's size, borders and spans renewed.
  const int32_t w = displayrecord.width, h = displayrecord.height;
  // The screen size is faked here, because the back-end form sets no mode that would fill it in.
  // The aspect becomes 1600 / 1920, about 0.833.
  displayrecord.width = 640;
  displayrecord.height = 400;
  DMsetdisplay(640, 480);
  EXPECT_FLOAT_EQ(displaymanager.aspect, 400.0f * 4 / (640.0f * 3));
  EXPECT_EQ(displaymanager.bordersdirty, 1);
  EXPECT_EQ(displaymanager.spansstale, 1);
  // displayrecord is shared by all tests in the program, so its old size is put back.
  displayrecord.width = w;
  displayrecord.height = h;
}

TEST_F(DisplayManager, MoveWindowKeepsTheFlagNibblesOfThePositionWord) {
  ASSERT_EQ(DMInit(1, 0, 0, MEM_VMM), 1);
  const int32_t slot = DMCreateWindow(64, 64, MEM_VMM);
  uint8_t* header = displaymanager.slots[slot].window->pixelbase;
  header[13] = 0xA0;  // flag nibble of x
  header[15] = 0x50;  // flag nibble of y
  // The header keeps twelve bits of a position, so 0x1234 is stored as 0x234 below the flag
  // nibble, while the slot record keeps the full value.
  DMMoveWindow(slot, 0x1234, 7);
  EXPECT_EQ(shapeposx(header), 0x234);
  EXPECT_EQ(shapeposy(header), 7);
  EXPECT_EQ(header[13] & 0xF0, 0xA0);
  EXPECT_EQ(header[15] & 0xF0, 0x50);
  EXPECT_EQ(displaymanager.slots[slot].x, 0x1234);
}

TEST_F(DisplayManager, SlotsRunOutAndDestroyedSlotsAreTakenAgain) {
  ASSERT_EQ(DMInit(2, 0, 0, MEM_VMM), 1);
  EXPECT_EQ(DMCreateWindow(32, 32, MEM_VMM), 0);
  EXPECT_EQ(DMCreateWindow(32, 32, MEM_VMM), 1);
  // Both slots given to DMInit are taken, so there is no index to return. Destroying slot 0 makes
  // that same index available again.
  EXPECT_EQ(DMCreateWindow(32, 32, MEM_VMM), -1);
  DMDestroyWindow(0);
  EXPECT_EQ(DMCreateWindow(16, 16, MEM_VMM), 0);
  DMShutdown();
  EXPECT_EQ(displaymanager.slots, nullptr);
  // After the shutdown there is no slot table, and creating a window must fail with -1 instead of
  // reaching into it.
  EXPECT_EQ(DMCreateWindow(16, 16, MEM_VMM), -1);
}

TEST_F(DisplayManager, BackEndPathSelectsTheBackBufferAndPresentsOverlaysThenFlushAndSwap) {
  // Installed before DMInit, which already calls the back end to select a buffer.
  gfxtest::installrecorder();
  ASSERT_EQ(DMInit(1, 1, 0, MEM_VMM), 1);
  EXPECT_EQ(callsof("hwselectbuffer").at(0)->args, (std::vector<int64_t>{2}));
  DMAllocTexturePages();
  const uint8_t* hud = solid(8, 8, 3);
  ASSERT_EQ(DMAddOverlay(0, 0, hud, 0), 1);
  // Dropped so that the names read below come from DMPresent alone.
  gfxtest::recorder().calls.clear();
  DMPresent();
  const std::vector<std::string> names = gfxtest::slotnames();
  // Guards the index of the last but one name. The flush has to come directly before the swap,
  // after the overlay's single quad.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[names.size() - 2], "hwflushwindow");
  EXPECT_EQ(names.back(), "hwswapbuffers");
  EXPECT_EQ(callsof("hwdrawquad").size(), 1u);
  DMShutdown();
  EXPECT_EQ(gfxtest::slotnames().back(), "hwshutdown");
}

}  // namespace
