// A composed frame as golden images: a view drawn at 8 bits, two HUD-like
// overlays (a score bar with transparent and shadow pixels, a translucent
// panel) and one step of a fade, presented double-buffered onto a 16-bit
// screen; the frame before and after the fade step.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cmn/timer.h"
#include "dm_fixture.h"
#include "golden_image.h"
#include "graphics/palblend.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/polyfill.h"
#include "graphics/primitives.h"

namespace {

class ComposedFrame : public gfxtest::DisplayManagerTest {
 protected:
  void SetUp() override {
    DisplayManagerTest::SetUp();
    savedticks_ = timerticks.load();
    timerticks.store(500);
    resetpolyfill();
  }
  void TearDown() override {
    timerticks.store(savedticks_);
    resetpolyfill();
    DisplayManagerTest::TearDown();
  }
  // The "rendered" view: sky, a floor of bands and three polygons.
  static void drawview() {
    DMSelectWindow(0);
    fillrect(0, 0, 320, 100, 20);
    for (int32_t y = 100; y < 240; ++y) fillrect(0, y, 320, 1, static_cast<uint32_t>(30 + (y - 100) / 10));
    const int32_t a[] = {50, 75, 130, 60, 150, 165, 40, 180};
    const int32_t b[] = {200, 130, 280, 150, 235, 210};
    const int32_t c[] = {125, 190, 195, 190, 195, 235, 125, 235};
    drawpoly(60, 4, a, 0, SPAN_SOLID);
    drawpoly(90, 3, b, 0, SPAN_SOLID);
    drawpoly(120, 4, c, 0, SPAN_SOLID);
    releasewindow();
  }
  // A score bar: a dark rounded box, shadowed under its lower edge,
  // transparent at its corners.
  static uint8_t* scorebar() {
    std::vector<std::vector<uint8_t>> rows(24, std::vector<uint8_t>(200, 100));
    for (int32_t x = 0; x < 200; ++x) {
      rows[20][x] = rows[21][x] = rows[22][x] = rows[23][x] = 254;
      if ((x / 10) % 2) rows[8][x] = rows[9][x] = 15;
    }
    for (const int32_t y : {0, 1, 18, 19}) rows[y][0] = rows[y][1] = rows[y][198] = rows[y][199] = 255;
    for (int32_t x = 60; x < 140; ++x) rows[12][x] = 255;  // a hole shows the view
    return bitmap(rows);
  }
  // A translucent panel of colour 250 with a frame of colour 5.
  static uint8_t* panel() {
    std::vector<std::vector<uint8_t>> rows(90, std::vector<uint8_t>(150, 250));
    for (int32_t x = 0; x < 150; ++x) rows[0][x] = rows[89][x] = 5;
    for (auto& r : rows) r[0] = r[149] = 5;
    for (int32_t y = 30; y < 40; ++y)
      for (int32_t x = 20; x < 130; ++x) rows[y][x] = 255;
    return bitmap(rows);
  }

 private:
  int32_t savedticks_ = 0;
};

TEST_F(ComposedFrame, ViewWithTwoOverlaysAndAFadeStepAtSixteenBits) {
  // A 320 x 240 screen keeps the images small; the frame is composed in
  // the 640 x 480 back window as always.
  screen(320, 240, 16, 0);
  ASSERT_EQ(DMInit(1, 0, 1, MEM_VMM), 1);
  ASSERT_EQ(DMCreateWindow(320, 240, MEM_VMM), 0);
  // The whole palette is one range of the palette manager.
  uint8_t colours[768];
  getpalettergb(0, 256, colours);
  const int32_t range = PADefineRange("render", 0, 247);
  PASetRangeColours(range, colours);
  palettemanager.level = 0x10000;
  // Shadow: the entry nearest half of each colour.
  uint8_t shadow[256];
  for (int32_t i = 0; i < 256; ++i) {
    const uint32_t c = currentpalette[i];
    shadow[i] = static_cast<uint8_t>(closestcolour((c >> 1) & 0x7F7F7F));
  }
  DMSetShadowTable(shadow);
  const uint8_t blue[3] = {40, 60, 220};
  DMSetOverlayColour(250, 0x6000, blue);
  drawview();
  ASSERT_EQ(DMAddOverlay(10, 10, scorebar(), OVF_TRANSPARENT | OVF_SHADOW), 1);
  ASSERT_EQ(DMAddOverlay(160, 140, panel(), OVF_TRANSLUCENT | OVF_TRANSPARENT), 1);
  DMPresent();
  setfrontpage();
  gfxtest::expectgolden("dm_frame16.tga");
  releasewindow();

  // A fade towards half: one tick of four.
  PAFadeTo(1u << range, 0x8000, 4);
  timerticks.fetch_add(1);
  PAFadeUpdate();
  DMPresent();
  setfrontpage();
  gfxtest::expectgolden("dm_frame16_fade.tga");
  releasewindow();
  // The view behind the panel's hole and the bar's hole still shows.
  EXPECT_NE(at16(90, 22), at16(90, 21));
}

}  // namespace
