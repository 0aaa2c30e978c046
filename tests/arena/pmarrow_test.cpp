// The arrow to a controlled player out of view: where it stands on the
// window border for each direction, and that it is drawn only for a
// player with a controller slot who is out of view, in his slot's colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "arena/arena.h"
#include "arena/pmodel.h"
#include "arena/sceneparts.h"
#include "graphics/graphics_fixture.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/view.h"
#include "graphics/windows.h"

namespace {

TEST(PlayerArrowPlaceTest, TheArrowMeetsTheBorderLessEightPixels) {
  struct Case {
    const char* name;
    float viewx, viewz;
    int32_t centrex, centrey, halfwidth, halfheight;
    int32_t x, y, quadrant;
  };
  const Case cases[] = {
      {"behind", 0, -500, 100, 100, 100, 100, 100, 192, 0},
      {"right", 500, 0, 100, 100, 100, 100, 192, 100, 1},
      {"ahead", 0, 500, 100, 100, 100, 100, 100, 8, 2},
      {"left", -500, 0, 100, 100, 100, 100, 8, 100, 3},
      {"behind_right_diagonal", 500, -500, 100, 100, 100, 100, 192, 192, 1},
      {"ahead_left_diagonal", -500, 500, 100, 100, 100, 100, 8, 8, 3},
      // A wide window: the bottom border is met first, right of the centre.
      {"wide_behind_right", 300, -1000, 160, 100, 160, 100, 188, 192, 0},
      {"wide_left_of_ahead", -1000, 100, 160, 100, 160, 100, 8, 85, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t x = -1, y = -1;
    EXPECT_EQ(PMArrowPlace(c.viewx, c.viewz, c.centrex, c.centrey, c.halfwidth, c.halfheight, &x, &y), c.quadrant);
    EXPECT_NEAR(x, c.x, 1);
    EXPECT_NEAR(y, c.y, 1);
  }
}

class PlayerArrowDrawTest : public gfxtest::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    loaddefaultpalette();
    PAInit();
    resetview();
    select(200, 200, 8);
    // Camera at the origin looking along +z, the window 200 x 200.
    setviewfov(std::atan(1.0f), 200, 200);
    palettemanager.level = 0x10000;
    PMResetState();
    PMDefaultModel(&model_, 2);
    model_.indicatorslot = 3;
  }
  void TearDown() override {
    PMResetState();
    resetview();
    GraphicsTest::TearDown();
  }
  // Pixels of value v in the box [x0, x1) x [y0, y1).
  static int32_t count(uint32_t v, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) n += gfxtest::windowpixel(x, y) == v;
    return n;
  }
  PlayerModel model_{};
};

TEST_F(PlayerArrowDrawTest, APlayerBehindTheCameraGetsAnArrowAtTheBottomInHisSlotsColour) {
  PMSetPosition(&model_, 0.0f, 0.0f, -400.0f);
  PMDrawOffscreenArrow(&model_);
  const uint32_t colour = PM_MARKERPALETTE + 3;
  // The arrowhead: its tip at (100, 192), 12 long and 14 wide, pointing down.
  const int32_t inside = count(colour, 90, 178, 111, 194);
  EXPECT_GT(inside, 50);
  EXPECT_EQ(count(colour, 0, 0, 200, 200), inside);
  EXPECT_EQ(gfxtest::windowpixel(100, 186), colour);
}

TEST_F(PlayerArrowDrawTest, NoArrowInViewWithoutASlotOrWhileFaded) {
  struct Case {
    const char* name;
    float z;
    int32_t slot;
    int32_t level;
  };
  const Case cases[] = {
      {"in_view", 400.0f, 3, 0x10000},
      {"no_slot", -400.0f, -1, 0x10000},
      {"slot_out_of_range", -400.0f, 12, 0x10000},
      {"faded", -400.0f, 3, 0x7FFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_.indicatorslot = c.slot;
    palettemanager.level = c.level;
    PMSetPosition(&model_, 0.0f, 0.0f, c.z);
    PMDrawOffscreenArrow(&model_);
    EXPECT_EQ(count(0, 0, 0, 200, 200), 200 * 200);
  }
}

}  // namespace
