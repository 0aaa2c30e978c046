// Translucent fills and polygons on memory windows of each depth.
#include "gui/polyfill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "graphics/graphics_fixture.h"
#include "graphics/polyfill.h"
#include "graphics/primitives.h"

namespace {

using gfxtest::GraphicsTest;

// One channel layout: shifts and widths of red, green, blue.
struct Format {
  int32_t rs, gs, bs, rb, gb, bb;
};
// The depth of a case picks the format: 16 takes this one, with the wider green, and 15 takes
// k555, which leaves the top bit unused.
constexpr Format k565{11, 5, 0, 5, 6, 5};
constexpr Format k555{10, 5, 0, 5, 5, 5};

// The blend as the front end defines it, one channel at a time.
uint16_t reference(uint32_t pixel, uint32_t background, uint32_t level, const Format& f) {
  auto chan = [&](uint32_t v, int32_t shift, int32_t bits) { return (v >> shift) & ((1u << bits) - 1); };
  auto mix = [&](int32_t shift, int32_t bits) {
    // Weights the two channels by level and 32 - level and drops the remainder. White over black
    // at level 16 gives 31 * 16 / 32 = 15 for red and blue and 63 * 16 / 32 = 31 for green,
    // together 0x7BEF.
    return ((chan(pixel, shift, bits) * level + chan(background, shift, bits) * (32 - level)) / 32) << shift;
  };
  return static_cast<uint16_t>(mix(f.rs, f.rb) | mix(f.gs, f.gb) | mix(f.bs, f.bb));
}

// Reads two bytes, so it suits windows of depth 15 and 16 only.
uint16_t px(int32_t x, int32_t y) {
  const WIND& w = currentwindow;
  return gfxtest::rd16(w.pixelbase + w.rowtable[y] + w.columntable[x]);
}

void fill16(uint16_t v) {
  for (int32_t y = 0; y < currentwindow.height; ++y)
    for (int32_t x = 0; x < currentwindow.width; ++x) putpixel(x, y, v);
}

struct BlendCase {
  std::string name;
  int32_t depth;
  uint32_t level, pixel, background;
  uint16_t expected;  // worked out by hand, channel by channel
};
// GoogleTest picks this up when it prints a parameter, so a failure shows the case's name.
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

class BlendTable : public GraphicsTest, public ::testing::WithParamInterface<BlendCase> {};

// Every start column 0..3 and width 0..7, so both the single first pixel of
// an unaligned start and the single last pixel of an odd count are met;
// pixels around the rectangle keep the background.
TEST_P(BlendTable, EveryAlignmentAndWidthBlendsPerChannel) {
  const BlendCase& c = GetParam();
  const Format& f = c.depth == 16 ? k565 : k555;
  // Checks the hand-worked value against the formula first, so a wrong table row fails here and
  // not as a fault of the filler.
  ASSERT_EQ(reference(c.pixel, c.background, c.level, f), c.expected);
  // Three rows leave one above and one below the filled row, and the widest case ends at column 3
  // + 7 = 10, well short of 16.
  select(16, 3, c.depth);
  for (int32_t x = 0; x < 4; ++x) {
    for (int32_t w = 0; w < 8; ++w) {
      fill16(static_cast<uint16_t>(c.background));
      // The level sits above bit 16 and the pixel below it. A width of 0 also answers 0 and must
      // draw nothing.
      ASSERT_EQ(POLYFillBlend(x, 1, w, 1, c.level << 16 | c.pixel), 0);
      for (int32_t y = 0; y < 3; ++y) {
        for (int32_t col = 0; col < 16; ++col) {
          const bool inside = y == 1 && col >= x && col < x + w;
          EXPECT_EQ(px(col, y), inside ? c.expected : c.background) << "x " << x << " w " << w << " col " << col;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Gui, BlendTable,
    ::testing::Values(BlendCase{"565 half white over black", 16, 16, 0xFFFF, 0x0000, 0x7BEF},
                      BlendCase{"565 level 1 red over blue", 16, 1, 0xF800, 0x001F, 0x001E},
                      BlendCase{"565 level 31 red over green", 16, 31, 0xF800, 0x07E0, 0xF020},
                      BlendCase{"565 level 20 mixed", 16, 20, 0x1234, 0xFEDC, 0x63D7},
                      BlendCase{"555 half white over black", 15, 16, 0x7FFF, 0x0000, 0x3DEF},
                      BlendCase{"555 level 8 red over cyan", 15, 8, 0x7C00, 0x03FF, 0x1EF7},
                      BlendCase{"555 level 31 blue over white", 15, 31, 0x001F, 0x7FFF, 0x001F}),
    [](const ::testing::TestParamInfo<BlendCase>& i) { return testutil::case_name(i.param.name); });

TEST_F(GraphicsTest, BlendKeepsInsideTheClipRectangle) {
  select(16, 4, 16);
  fill16(0);
  // The right and bottom edges are exclusive: columns 3 to 6 and rows 1 to 2 stay open. The fill
  // below overshoots the window on all sides, so only clipping can limit it.
  setcliprect(3, 1, 7, 3);
  EXPECT_EQ(POLYFillBlend(-5, -5, 40, 40, 16u << 16 | 0xFFFF), 0);
  resetcliprect();
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 16; ++x)
      EXPECT_EQ(px(x, y), (x >= 3 && x < 7 && y >= 1 && y < 3) ? 0x7BEF : 0) << x << "," << y;
}

TEST_F(GraphicsTest, BlendRefusesOtherDepthsAndLevelZero) {
  for (int32_t depth : {8, 24, 32}) {
    WIND* w = select(4, 4, depth);
    EXPECT_EQ(POLYFillBlend(0, 0, 4, 4, 16u << 16 | 0xFFFF), 1) << depth;
    EXPECT_EQ(POLYFillAlpha(0, 0, 4, 4, 0xFFFFFFFF), 1) << depth;
    const std::vector<uint8_t> zero(static_cast<size_t>(w->pitch) * 4, 0);
    // Compares four rows' worth of bytes, starting at offset 16 from pixelbase, to show that a
    // refused call drew nothing.
    EXPECT_EQ(std::vector<uint8_t>(w->pixelbase + 16, w->pixelbase + 16 + zero.size()), zero) << depth;
  }
  select(4, 4, 16);
  // Nothing is set above bit 16 here, so the level is 0 and the call is refused.
  EXPECT_EQ(POLYFillBlend(0, 0, 4, 4, 0xFFFF), 1);
  EXPECT_EQ(px(0, 0), 0);
}

// Alpha byte to level: (AA + 1) / 8, so 0x07 is the faintest level and
// 0x06 draws nothing; 0xFF is a plain fill.
TEST_F(GraphicsTest, AlphaGivesTheLevel) {
  select(4, 1, 16);
  struct Row {
    uint32_t colour;
    uint16_t expected;
  };
  // Alpha 0x07 gives (7 + 1) / 8 = 1: green 63 / 32 is 1, while red and blue, 31 / 32, drop to 0.
  // Alpha 0x80 gives 129 / 8 = 16, the half blend.
  const Row rows[] = {{0x00FFFFFF, 0x0000}, {0x06FFFFFF, 0x0000}, {0x07FFFFFF, 0x0000 | 0 << 11 | 1 << 5 | 0},
                      {0x80FFFFFF, 0x7BEF}, {0xFFFF0000, 0xF800}, {0xFF123456, 0x11AA}};
  for (const Row& r : rows) {
    fill16(0);
    POLYFillAlpha(0, 0, 4, 1, r.colour);
    EXPECT_EQ(px(3, 0), r.expected) << std::hex << r.colour;
  }
}

// The polygon through its temporary window covers what the polygon filler
// covers drawn straight onto the window, far edges included.
TEST_F(GraphicsTest, FunkyPolygonCoversWhatTheFillerCovers) {
  // Four corners as x, y pairs.
  const int32_t points[] = {10, 5, 30, 8, 26, 25, 12, 20};
  select(40, 32, 16);
  fill16(0);
  drawpoly(0xFFFF, 4, points, 0, SPAN_SOLID);
  std::vector<uint16_t> direct;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 40; ++x) direct.push_back(px(x, y));
  fill16(0);
  ASSERT_EQ(POLYDrawFunky(0xFFFFFF, 4, points, 256), 0);
  int32_t covered = 0;
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      EXPECT_EQ(px(x, y), direct[static_cast<size_t>(y * 40 + x)]) << x << "," << y;
      covered += px(x, y) != 0;
    }
  }
  // Two empty windows would match as well, so a minimum is required; the corners enclose an area
  // of 276 pixels.
  EXPECT_GT(covered, 200);
}

TEST_F(GraphicsTest, FunkyPolygonRefusesBadCounts) {
  // The array holds 11 full points, so the count of 11 is refused for being too large and not for
  // want of data.
  const int32_t points[22] = {1, 1, 9, 1, 9, 9, 1, 9, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8};
  select(12, 12, 16);
  fill16(0);
  EXPECT_EQ(POLYDrawFunky(0xFFFFFF, 11, points, 256), 1);
  EXPECT_EQ(POLYDrawFunky(0xFFFFFF, 2, points, 256), 1);
  EXPECT_EQ(POLYDrawFunky(0xFFFFFF, 4, nullptr, 256), 1);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(px(x, y), 0);
}

TEST_F(GraphicsTest, ReplaceColourByShapeDepth) {
  uint8_t* s8 = gfxtest::makeshape(SHAPE_8, 3, 1, {5, 7, 5});
  // The return value is the number of pixels replaced, here the two that hold 5, since 0x105 is
  // cut to 0x05.
  EXPECT_EQ(POLYReplaceColour(s8, 0x105, 9, 0), 2);  // the low byte only
  EXPECT_EQ(std::vector<uint8_t>(s8 + 16, s8 + 19), (std::vector<uint8_t>{9, 7, 9}));

  // Pixels are stored low byte first, so 0x34, 0x12 reads as 0x1234.
  uint8_t* s16 = gfxtest::makeshape(SHAPE_16, 2, 1, {0x00, 0x00, 0x34, 0x12});
  EXPECT_EQ(POLYReplaceColour(s16, 0, 1, 0), 1);
  EXPECT_EQ(gfxtest::rd16(s16 + 16), 1);
  EXPECT_EQ(gfxtest::rd16(s16 + 18), 0x1234);

  uint8_t* s32 = gfxtest::makeshape(SHAPE_32, 1, 2, {1, 2, 3, 4, 1, 2, 3, 5});
  // All four bytes take part in the comparison: the second pixel differs only in its top byte and
  // is kept.
  EXPECT_EQ(POLYReplaceColour(s32, 0x04030201, 0xFF, 0), 1);
  EXPECT_EQ(gfxtest::rd32(s32 + 16), 0xFFu);
  EXPECT_EQ(gfxtest::rd32(s32 + 20), 0x05030201u);

  uint8_t* s24 = gfxtest::makeshape(SHAPE_24, 1, 1, {0, 0, 0});
  // A 24-bit shape is left unchanged and reports 0, even though its pixel matches the colour
  // sought.
  EXPECT_EQ(POLYReplaceColour(s24, 0, 0xFFFFFF, 0), 0);
  EXPECT_EQ(s24[16], 0);

  // Converted through the current window: white is 0xFFFF at 16 bits.
  select(2, 2, 16);
  uint8_t* c16 = gfxtest::makeshape(SHAPE_16, 2, 1, {0xFF, 0xFF, 0x00, 0x00});
  // The last argument, 1, asks for both colours to be converted first, so 0xFFFFFF matches the
  // stored 0xFFFF and 0xFF0000 is written as 0xF800. With 0, as above, the values are used as they
  // stand.
  EXPECT_EQ(POLYReplaceColour(c16, 0xFFFFFF, 0xFF0000, 1), 1);
  EXPECT_EQ(gfxtest::rd16(c16 + 16), 0xF800);
}

}  // namespace
