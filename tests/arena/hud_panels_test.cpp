// The bevelled panel painters: the grey level of every row of a light and
// a dark panel, 10 x 20 at (2, 3), at 8 bits (grey palette: index = level)
// and at 16 bits (5:6:5).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "graphics/primitives.h"
#include "hud_fixture.h"

namespace {

using hudtest::HudTest;

// The gradient of a 20-row panel grows by 2032 / 20 = 101 a row, so row
// r = 2..17 holds base + (101 (r - 2)) >> 4.
constexpr std::array<int, 16> kRamp = {0, 6, 12, 18, 25, 31, 37, 44, 50, 56, 63, 69, 75, 82, 88, 94};

struct PanelWant {
  std::array<int, 20> middle;  // column 4 of every row
  std::array<int, 20> left;    // column 0
  std::array<int, 20> right;   // column 9
};

PanelWant light() {
  PanelWant w{};
  for (int r = 0; r < 20; ++r) {
    w.middle[r] = r < 2 || r >= 18 ? 191 : 128 + kRamp[static_cast<size_t>(r - 2)];
    w.left[r] = 255;
    w.right[r] = 128;
  }
  return w;
}

PanelWant dark() {
  PanelWant w{};
  for (int r = 0; r < 20; ++r) {
    w.middle[r] = r < 2 || r >= 18 ? 95 : kRamp[static_cast<size_t>(r - 2)];
    w.left[r] = 127;
    w.right[r] = 64;
  }
  w.middle[19] = w.left[19] = w.right[19] = 0;  // the black foot row
  return w;
}

uint32_t at16(int n) {
  const auto v = static_cast<uint32_t>(n);
  return (v >> 3) << 11 | (v >> 2) << 5 | (v >> 3);
}

struct PanelCase {
  const char* name;
  int depth;
  bool islight;
};

class Panel : public HudTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(Panel, EveryRowHasItsGreyLevel) {
  const PanelCase& c = GetParam();
  WIND* w = createwindowsimple(16, 26, c.depth, MEM_VMM);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(setwindow(w), 1);
  clearwindow(0);
  if (c.islight) {
    OVPanelLight(2, 3, 10, 20);
  } else {
    OVPanelDark(2, 3, 10, 20);
  }
  const PanelWant want = c.islight ? light() : dark();
  auto expect = [&](int level) { return c.depth == 8 ? static_cast<uint32_t>(level) : at16(level); };
  for (int r = 0; r < 20; ++r) {
    EXPECT_EQ(getpixel(2 + 4, 3 + r), expect(want.middle[static_cast<size_t>(r)])) << "middle of row " << r;
    EXPECT_EQ(getpixel(2 + 0, 3 + r), expect(want.left[static_cast<size_t>(r)])) << "left band, row " << r;
    EXPECT_EQ(getpixel(2 + 1, 3 + r), expect(want.left[static_cast<size_t>(r)])) << "left band, row " << r;
    EXPECT_EQ(getpixel(2 + 8, 3 + r), expect(want.right[static_cast<size_t>(r)])) << "right band, row " << r;
    EXPECT_EQ(getpixel(2 + 9, 3 + r), expect(want.right[static_cast<size_t>(r)])) << "right band, row " << r;
    // Nothing outside the panel.
    EXPECT_EQ(getpixel(1, 3 + r), 0u);
    EXPECT_EQ(getpixel(12, 3 + r), 0u);
  }
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(getpixel(x, 2), 0u) << "above, column " << x;
    EXPECT_EQ(getpixel(x, 23), 0u) << "below, column " << x;
  }
  // A gradient row is one level across its whole width.
  for (int x = 2 + 2; x <= 2 + 7; ++x) EXPECT_EQ(getpixel(x, 3 + 10), expect(want.middle[10]));
  releasewindow();
}

INSTANTIATE_TEST_SUITE_P(Depths, Panel,
                         ::testing::Values(PanelCase{"light_8_bits", 8, true}, PanelCase{"dark_8_bits", 8, false},
                                           PanelCase{"light_16_bits", 16, true},
                                           PanelCase{"dark_16_bits", 16, false}),
                         [](const ::testing::TestParamInfo<PanelCase>& i) { return std::string(i.param.name); });

TEST_F(HudTest, AShortPanelHasNoGradientRowsAndAZeroHeightDrawsNothing) {
  WIND* w = createwindowsimple(16, 8, 8, MEM_VMM);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(setwindow(w), 1);
  clearwindow(7);
  OVPanelLight(0, 0, 10, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(getpixel(x, y), 7u);
  }
  OVPanelLight(0, 0, 10, 4);  // bands only
  EXPECT_EQ(getpixel(4, 0), 191u);
  EXPECT_EQ(getpixel(4, 3), 191u);
  EXPECT_EQ(getpixel(4, 4), 7u);
  releasewindow();
}

}  // namespace
