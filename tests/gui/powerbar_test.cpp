// The power bar: ramps, picture, cover lengths and anchoring.
#include <gtest/gtest.h>

#include <string>

#include "graphics/shapes.h"
#include "gui/powerbar.h"
#include "gui_fixture.h"

namespace {

// Builds bars with PowerBarCreate and checks them through their draw items: items[0] holds the
// painted picture and items[1] a cover laid over the part not yet filled. PowerBarSet changes the
// value and with it the length of the cover, so the value cases compare cover sizes, while the
// picture tests read pixels straight from the picture's window. The bar is a plain member of the
// fixture, and TearDown frees its item list before the base fixture's own teardown.
class PowerBar : public guitest::FrontEndTest {
 protected:
  void TearDown() override {
    GPFreeList(bar_.items, bar_.itemcount);
    FrontEndTest::TearDown();
  }
  GUIObject bar_;
};

// Ramp 0 raises red and blue by the same amount: 0x42 + 0x89 = 0xCB at index 63. Ramp 1 keeps red
// full and raises green, dropping fractions: 235 at index 63, and 2 * 235 / 63 = 7 at index 2.
TEST_F(PowerBar, RampsRunFromDarkRedAndFromRedToYellow) {
  EXPECT_EQ(PowerBarRamp(0, 0), 0xFF420000u);
  EXPECT_EQ(PowerBarRamp(0, 63), 0xFFCB0089u);
  EXPECT_EQ(PowerBarRamp(1, 0), 0xFFFF0000u);
  EXPECT_EQ(PowerBarRamp(1, 2), 0xFFFF0700u);
  EXPECT_EQ(PowerBarRamp(1, 63), 0xFFFFEB00u);
}

struct CoverCase {
  const char* name;
  int32_t maximum;
  int32_t value;
  int32_t stored;
  // (maximum - stored) * 100 / maximum, rounded down: third gives 2 * 100 / 3 = 66, not 100 - 33 =
  // 67. Without a positive maximum the cover takes the full 100.
  int32_t cover;
};
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class PowerBarCover : public PowerBar, public ::testing::WithParamInterface<CoverCase> {};

// A vertical bar 20 x 108: fill length 100.
TEST_P(PowerBarCover, HidesTheEmptyPart) {
  const CoverCase& c = GetParam();
  ASSERT_EQ(PowerBarCreate(&bar_, 10, 10, 20, 108, c.maximum, 0, 0), 0);
  PowerBarSet(&bar_, c.value);
  EXPECT_EQ(PowerBarValue(&bar_), c.stored);
  EXPECT_EQ(bar_.items[1].height, c.cover);
  EXPECT_EQ(bar_.items[1].width, 12) << "the cover's width stays";
}

INSTANTIATE_TEST_SUITE_P(Values, PowerBarCover,
                         ::testing::Values(CoverCase{"empty", 100, 0, 0, 100}, CoverCase{"full", 100, 100, 100, 0},
                                           CoverCase{"half", 100, 50, 50, 50}, CoverCase{"third", 3, 1, 1, 66},
                                           CoverCase{"negative", 100, -5, 0, 100},
                                           CoverCase{"above", 100, 150, 100, 0},
                                           CoverCase{"maximum0", 0, 5, 0, 100},
                                           CoverCase{"maximumNegative", -4, 2, 0, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PowerBar, CreateClampsTheValueToTheMaximum) {
  ASSERT_EQ(PowerBarCreate(&bar_, 0, 0, 20, 108, 40, 90, 0), 0);
  EXPECT_EQ(PowerBarValue(&bar_), 40);
  EXPECT_EQ(bar_.items[1].height, 0);
  EXPECT_EQ(PowerBarCreate(nullptr, 0, 0, 20, 108, 40, 90, 0), 1);
}

struct AnchorCase {
  const char* name;
  int32_t w, h, flags;
  // length is the longer side less a margin of 4 at both ends: 108 - 8 = 100, 100 - 8 = 92.
  int32_t vertical, length;
  // The cover is anchored at the end where the fill finishes, opposite to the bar's own flags: 4 +
  // 100 = 104, negated when the fill starts at the bottom or right.
  int32_t justify, x, y;
};
void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

class PowerBarAnchor : public PowerBar, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(PowerBarAnchor, OrientationAndCoverPlacement) {
  const AnchorCase& c = GetParam();
  ASSERT_EQ(PowerBarCreate(&bar_, 0, 0, c.w, c.h, 10, 0, c.flags), 0);
  EXPECT_EQ(PowerBarVertical(&bar_), c.vertical);
  EXPECT_EQ(PowerBarLength(&bar_), c.length);
  const GUIDrawItem& cover = bar_.items[1];
  EXPECT_EQ(cover.justify, c.justify);
  EXPECT_EQ(cover.x, c.x);
  EXPECT_EQ(cover.y, c.y);
  EXPECT_EQ(bar_.items[0].justify, c.flags) << "the picture is justified by the bar's flags";
  EXPECT_EQ(c.vertical ? cover.height : cover.width, c.length) << "value 0: the whole fill covered";
}

INSTANTIATE_TEST_SUITE_P(Shapes, PowerBarAnchor,
                         ::testing::Values(AnchorCase{"verticalFromTop", 20, 108, 0, 1, 100, 8, 4, 104},
                                           AnchorCase{"verticalFromBottom", 20, 108, 8, 1, 100, 0, 4, -104},
                                           AnchorCase{"wideFromLeft", 100, 10, 0, 0, 92, 2, 96, 4},
                                           AnchorCase{"wideFromRight", 100, 10, 2, 0, 92, 0, -96, 4},
                                           AnchorCase{"squareIsHorizontal", 30, 30, 0, 0, 22, 2, 26, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 16-bit pixel of a picture window.
uint32_t windowpixel(const WIND* w, int32_t x, int32_t y) {
  const uint8_t* p = shapepixels(w->pixelbase) + static_cast<int64_t>(y) * shaperowbytes(w->pixelbase) + 2 * x;
  return static_cast<uint32_t>(p[0] | p[1] << 8);
}
// Keeps the top five, six and five bits of red, green and blue and drops alpha: 0xFFFF0000 becomes
// 0xF800. Expected colours need the same loss of bits before they can equal a window pixel.
uint32_t rgb565(uint32_t c) { return (c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x001F); }

TEST_F(PowerBar, PictureHasRampBorderDarkGroundTicksAndFill) {
  // Vertical, filling from the top: red at the far (bottom) end.
  ASSERT_EQ(PowerBarCreate(&bar_, 0, 0, 20, 108, 10, 0, 0), 0);
  const WIND* w = bar_.items[0].window;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(windowpixel(w, 10, 0), rgb565(PowerBarRamp(0, 0)));
  // The border ramp climbs to the middle and falls again: row 54 gives index 62, while row 107 is
  // counted from the bottom and gives 1.
  EXPECT_EQ(windowpixel(w, 0, 54), rgb565(PowerBarRamp(0, 54 * 64 / 55)));
  EXPECT_EQ(windowpixel(w, 10, 107), rgb565(PowerBarRamp(0, 1 * 64 / 55)));
  EXPECT_EQ(windowpixel(w, 3, 30), rgb565(POWERBAR_DARK));
  EXPECT_EQ(windowpixel(w, 10, 103), rgb565(PowerBarRamp(1, 256 / 108)));
  // With d the distance from the far end, the fill's index is (256 + 64 * d) / 108: d = 0 at row
  // 103 gives 2, d = 99 here gives 61.
  EXPECT_EQ(windowpixel(w, 10, 4), rgb565(PowerBarRamp(1, (256 + 64 * 99) / 108)));
  EXPECT_EQ(windowpixel(w, 2, 53), rgb565(POWERBAR_DARK)) << "a tick at m = 53";
  EXPECT_EQ(windowpixel(w, 1, 81), rgb565(POWERBAR_DARK)) << "ticks of two rows at m + 27";
  EXPECT_EQ(windowpixel(w, 1, 82), rgb565(PowerBarRamp(0, (108 - 82) * 64 / 55)));
  EXPECT_EQ(windowpixel(w, 17, 26), rgb565(POWERBAR_DARK)) << "and at m - 27 on the right";
}

TEST_F(PowerBar, FillFromTheBottomPutsYellowBelow) {
  ASSERT_EQ(PowerBarCreate(&bar_, 0, 0, 20, 108, 10, 0, POWERBAR_FROMBOTTOM), 0);
  const WIND* w = bar_.items[0].window;
  EXPECT_EQ(windowpixel(w, 10, 4), rgb565(PowerBarRamp(1, 256 / 108)));
  EXPECT_EQ(windowpixel(w, 10, 103), rgb565(PowerBarRamp(1, (256 + 64 * 99) / 108)));
}

}  // namespace
