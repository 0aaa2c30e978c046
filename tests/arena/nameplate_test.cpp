// The name plate of a player who has just been given a controller: drawn
// below his projected position for 100 ticks after his slot lights up, and
// not at all with names off or while the palette is faded out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "arena/arena.h"
#include "arena/pmodel.h"
#include "arena/sceneparts.h"
#include "cmn/timer.h"
#include "graphics/graphics_fixture.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/view.h"
#include "graphics/windows.h"

namespace {

class NamePlateTest : public gfxtest::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    loaddefaultpalette();
    PAInit();
    resetview();
    select(200, 200, 8);
    // Projection scale 100, camera at the origin looking along +z.
    setviewfov(std::atan(1.0f), 200, 200);
    savednames_ = GraphicDetails[GD_NAMES];
    GraphicDetails[GD_NAMES] = 1;
    palettemanager.level = 0x10000;
    PMResetState();
    resetticks();
    PMDefaultModel(&model_, 2);
    PMSetNameNumber(&model_, "Lakso", 12);
    PMSetPosition(&model_, 0.0f, 0.0f, 400.0f);
  }
  void TearDown() override {
    GraphicDetails[GD_NAMES] = savednames_;
    PMResetState();
    resetticks();
    resetview();
    GraphicsTest::TearDown();
  }
  // Pixels set in the band below the model's projected point (100, 100).
  static int32_t inked() {
    int32_t n = 0;
    for (int32_t y = 100; y < 125; ++y)
      for (int32_t x = 70; x < 130; ++x) n += gfxtest::windowpixel(x, y) != 0;
    return n;
  }
  static void clear() {
    for (int32_t y = 0; y < 200; ++y)
      std::memset(currentwindow.pixelbase + currentwindow.rowtable[y], 0, 200);
  }
  PlayerModel model_{};
  int32_t savednames_ = 0;
};

TEST_F(NamePlateTest, ShowsForAHundredTicksAfterTheSlotLightsUp) {
  PMDrawNamePlate();
  EXPECT_EQ(inked(), 0);  // no controller given yet
  timerticks.store(500);
  PMSetMarkerColour(&model_, 2, 1);
  timerticks.store(599);
  PMDrawNamePlate();
  const int32_t n = inked();
  EXPECT_GT(n, 20);
  // Nothing above the plate's rows (10 pixels below the point, less the
  // grey copy's one pixel up).
  for (int32_t y = 0; y < 109; ++y)
    for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(gfxtest::windowpixel(x, y), 0u) << x << "," << y;
  clear();
  timerticks.store(600);
  PMDrawNamePlate();
  EXPECT_EQ(inked(), 0);
  EXPECT_EQ(PMNamePlateModel(), nullptr);
}

TEST_F(NamePlateTest, NothingWithNamesOffFadedOrBehindTheCamera) {
  PMSetMarkerColour(&model_, 0, 1);
  GraphicDetails[GD_NAMES] = 0;
  PMDrawNamePlate();
  EXPECT_EQ(inked(), 0);
  GraphicDetails[GD_NAMES] = 1;
  palettemanager.level = 0x7FFF;
  PMDrawNamePlate();
  EXPECT_EQ(inked(), 0);
  palettemanager.level = 0x8000;
  PMSetPosition(&model_, 0.0f, 0.0f, -400.0f);
  PMDrawNamePlate();
  EXPECT_EQ(inked(), 0);
  PMSetPosition(&model_, 0.0f, 0.0f, 400.0f);
  PMDrawNamePlate();
  EXPECT_GT(inked(), 20);
}

}  // namespace
