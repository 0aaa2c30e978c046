// Scaled blits, the texel samplers and the smooth scaled drawing.
#include "graphics/scaledblit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/blends.h"
#include "graphics/primitives.h"
#include "graphics/samplers.h"
#include "graphics/smooth.h"
#include "graphics_fixture.h"

namespace {

using gfxtest::GraphicsTest;
using gfxtest::windowpixel;

// A test must select a window of the size and depth it needs before it draws or calls at(),
// because at() reads the tables of the current window.
class Scaled : public GraphicsTest {
 protected:
  // The offset of pixel (x, y) from the window's pixel base, as the row
  // operations take it.
  static int32_t at(int32_t x, int32_t y) { return currentwindow.rowtable[y] + currentwindow.columntable[x]; }
  // A 10 x 10 8-bit shape whose pixel (x, y) is 10 y + x.
  static uint8_t* numbered(int32_t w = 10, int32_t h = 10) {
    // A 10 x 10 shape ends at 99, so nothing wraps at 256 and nothing reaches 255, the value the
    // 8-bit blit skips. Pixel (0, 0) is 0, the same as an untouched window, so a check on it
    // cannot tell drawn from not drawn.
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) rows.push_back(static_cast<uint8_t>(10 * y + x));
    return gfxtest::makeshape(SHAPE_8, w, h, rows);
  }
};

TEST_F(Scaled, DoubledShapeRepeatsEverySourcePixelTwice) {
  select(24, 24, 8);
  // The 20 x 20 result covers x and y from 2 to 21. Window pixel (9, 7) is 7 right and 5 down from
  // the corner, so it shows source column 3 of row 2, which is 23.
  putshapescaled(numbered(), 2, 2, 20, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(windowpixel(2 + x, 2 + y), static_cast<uint32_t>(10 * (y / 2) + x / 2));
  // Columns 1 and 22 lie just outside the two edges and must keep the cleared value.
  EXPECT_EQ(windowpixel(1, 2), 0u);
  EXPECT_EQ(windowpixel(22, 2), 0u);
}

TEST_F(Scaled, NegativeSizesMirror) {
  select(10, 10, 8);
  // A negative width turns the picture over but does not move it: it still fills x = 0 to 9. Row 3
  // then starts with source column 9, so x = 0 shows 39.
  putshapescaled(numbered(), 0, 0, -10, 10);
  for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(windowpixel(x, 3), static_cast<uint32_t>(30 + 9 - x));
  // This draw covers all of the first one, since no value in the shape is skipped, so no clearing
  // is needed between them. The top line now shows source row 9, and (4, 0) is 94.
  putshapescaled(numbered(), 0, 0, 10, -10);
  for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(windowpixel(4, y), static_cast<uint32_t>(10 * (9 - y) + 4));
}

// The step is 10 / 3 in 16.16 fixed point, truncated to 218453, and the first sample lies half a
// step in, at 109226. The samples are 109226, 327679 and 546132, whose whole parts are 1, 4 and 8.
// The second falls just short of 5 x 65536 = 327680, so rounding the step up would change the
// column.
TEST_F(Scaled, TenToThreeSamplesColumnsOneFourAndEight) {
  select(4, 1, 8);
  putshapescaled(numbered(10, 1), 0, 0, 3, 1);
  EXPECT_EQ(windowpixel(0, 0), 1u);
  EXPECT_EQ(windowpixel(1, 0), 4u);
  EXPECT_EQ(windowpixel(2, 0), 8u);
  int32_t table[3];
  buildsteptable(table, 109226, 0, 218453, 0, 10, 3);
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(table[1], 4);
  EXPECT_EQ(table[2], 8);
}

TEST_F(Scaled, StepTableUsesRowsAndIgnoresBadCounts) {
  // The value -1 marks entries that were not written. With a count of 0 it must survive, where a
  // stray write for these arguments would leave 0.
  int32_t table[4] = {-1, -1, -1, -1};
  buildsteptable(table, 0, 0, 65536, 0, 10, 0);
  EXPECT_EQ(table[0], -1);
  // The column starts at 0.5 and grows by 1, the row starts at 1.5 and grows by 0.5. An entry is
  // the whole row times the 64-byte stride plus the whole column, so the second is 2 x 64 + 1 =
  // 129.
  buildsteptable(table, 0x8000, 0x18000, 0x10000, 0x8000, 64, 4);
  // Rows 1, 2, 2, 3 of 64 bytes; columns 0, 1, 2, 3.
  EXPECT_EQ(table[0], 64);
  EXPECT_EQ(table[1], 129);
  EXPECT_EQ(table[2], 130);
  EXPECT_EQ(table[3], 195);
}

TEST_F(Scaled, CentreVariantPutsTheCentreOnThePoint) {
  select(64, 4, 8);
  // With the centre at column 8 and the width doubled, the centre lies 16 pixels into the picture,
  // so drawing at x = 40 fills 24 to 55.
  uint8_t* s = numbered(16, 1);
  setshapecentre(s, 8, 0);
  putshapescaledcentre(s, 40, 0, 32, 1);  // twice as wide: left edge 16 left of x
  EXPECT_EQ(windowpixel(23, 0), 0u);
  EXPECT_EQ(windowpixel(24, 0), 0u);  // source pixel 0 is 0
  // Source pixel 0 looks like the background, so it is this pixel, the first one showing source
  // column 1, that fixes the left edge at 24.
  EXPECT_EQ(windowpixel(26, 0), 1u);
  EXPECT_EQ(windowpixel(55, 0), 15u);
  EXPECT_EQ(windowpixel(56, 0), 0u);
  putshapescaledcentrewh(-32, 1, s, 40, 1);  // mirrored: left edge 16 left of x too
  EXPECT_EQ(windowpixel(24, 1), 15u);
  EXPECT_EQ(windowpixel(55, 1), 0u);
  // Pixel 53 is 29 to the right of the edge at 24. Mirrored, that is 31 - 29 = 2 from the far end,
  // which halves to source column 1.
  EXPECT_EQ(windowpixel(53, 1), 1u);
}

// Both values are raw pixels in the format of the depth. The opaque 32-bit value has a zero top
// byte and must still be drawn, so this blit does not go by alpha.
struct TransparentCase {
  int32_t depth;
  uint32_t transparent;
  uint32_t opaque;
};

class ScaledTransparent : public Scaled, public ::testing::WithParamInterface<TransparentCase> {};

TEST_P(ScaledTransparent, SkipsTheTransparentValue) {
  const TransparentCase c = GetParam();
  select(4, 2, c.depth);
  // Depths 15 and 16 both take two bytes a pixel.
  const int32_t bytes = c.depth == 8 ? 1 : c.depth == 32 ? 4 : 2;
  std::vector<uint8_t> rows;
  // The bytes go in low byte first, so 0x1234 is stored as 0x34, 0x12.
  for (uint32_t v : {c.transparent, c.opaque})
    for (int32_t k = 0; k < bytes; ++k) rows.push_back(static_cast<uint8_t>(v >> (8 * k)));
  uint8_t* s = gfxtest::makeshape(shapetypefordepth(c.depth), 2, 1, rows);
  // The 7s lie under the left half, which the transparent source pixel covers once it is doubled.
  // They differ from both source values and from the cleared window, so they survive only if
  // nothing was written there.
  putpixel(0, 0, 7);
  putpixel(1, 1, 7);
  putshapescaled(s, 0, 0, 4, 2);
  EXPECT_EQ(windowpixel(0, 0), 7u);
  EXPECT_EQ(windowpixel(1, 1), 7u);
  EXPECT_EQ(windowpixel(2, 0), c.opaque);
  EXPECT_EQ(windowpixel(3, 1), c.opaque);
}

INSTANTIATE_TEST_SUITE_P(Depths, ScaledTransparent,
                         ::testing::Values(TransparentCase{8, 255, 9}, TransparentCase{16, 0, 0x1234},
                                           TransparentCase{15, 0, 0x1234}, TransparentCase{32, 0, 0x00000001}),
                         [](const ::testing::TestParamInfo<TransparentCase>& i) {
                           // The suffix becomes part of the test's name, so it may hold only
                           // letters, digits and underscores and must differ between the cases.
                           return "Depth" + std::to_string(i.param.depth);
                         });

TEST_F(Scaled, ClipsAndSkipsSourceForCutOffRowsAndColumns) {
  select(8, 8, 8);
  // The right and bottom edges are exclusive: the rectangle lets through columns 3 to 5 and rows 2
  // to 4.
  setcliprect(3, 2, 6, 5);
  putshapescaled(numbered(), 0, 0, 20, 20);
  resetcliprect();
  EXPECT_EQ(windowpixel(2, 2), 0u);
  EXPECT_EQ(windowpixel(3, 2), 11u);  // column 3 / 2 = 1, row 1
  // Clipping must not shift the sampling. Pixel (5, 4) still shows source (2, 2), as it would
  // without the rectangle, and not a position counted from the clipped corner.
  EXPECT_EQ(windowpixel(5, 4), 22u);
  EXPECT_EQ(windowpixel(6, 4), 0u);
  EXPECT_EQ(windowpixel(5, 5), 0u);
}

TEST_F(Scaled, RowsWiderThanTheColumnTableAreDrawnInPieces) {
  select(2000, 1, 8);
  putshapescaled(numbered(2, 1), 0, 0, 2000, 1);
  EXPECT_EQ(windowpixel(0, 0), 0u);
  // du = 65 (131072 / 2000 truncated), first sample 32: column 1 from 1008.
  EXPECT_EQ(windowpixel(1007, 0), 0u);
  // The sample at x = 1007 is 65 x 1007 + 32 = 65487, still below 65536, and at x = 1008 it is
  // 65552. The truncated step moves the change from the middle at 1000 to here.
  EXPECT_EQ(windowpixel(1008, 0), 1u);
  EXPECT_EQ(windowpixel(1600, 0), 1u);
  // A later piece has to carry on from the column the previous one reached; one that began again
  // at the left of the source could show 0 here.
  EXPECT_EQ(windowpixel(1999, 0), 1u);
}

TEST_F(Scaled, EightBitShapeOnSixteenBitsGoesThroughItsPalette) {
  select(2, 1, 16);
  // The entry is 0xAARRGGBB. Its red 0xF8 keeps its top five bits, all ones, which gives 0xF800 in
  // 5-6-5.
  currentpalette[3] = 0xFFF80000;
  putshapescaled(gfxtest::makeshape(SHAPE_8, 1, 1, {3}), 0, 0, 2, 1);
  EXPECT_EQ(windowpixel(0, 0), 0xF800u);
  EXPECT_EQ(windowpixel(1, 0), 0xF800u);
}

TEST_F(Scaled, ZeroSizesAndUnsupportedDepthsDrawNothing) {
  select(4, 4, 8);
  putshapescaled(numbered(), 0, 0, 0, 4);
  putshapescaled(numbered(), 0, 0, 4, 0);
  EXPECT_EQ(windowpixel(1, 1), 0u);
  // The shape has the same depth as the window, so what stops the drawing here is the depth itself
  // and not a mismatch.
  select(4, 4, 24);
  putshapescaled(gfxtest::makeshape(SHAPE_24, 1, 1, {1, 2, 3}), 0, 0, 4, 4);
  EXPECT_EQ(windowpixel(1, 1), 0u);
}

// ---- the other row operations, driven directly --------------------------------------

TEST_F(Scaled, RowOperationsReadThroughTheColumnTable) {
  select(4, 1, 8);
  const uint8_t source[4] = {5, 254, 255, 7};
  // The table reverses the source, so the row operations see 7, 255, 254, 5 from left to right.
  const int32_t columns[4] = {3, 2, 1, 0};
  setscaledsource(source, columns);
  // The table is looked up with the pixel already in the window. A source value of 254 over a 1
  // therefore gives entry 1, which is 101.
  for (int32_t i = 0; i < 256; ++i) translucencytable[i] = static_cast<uint8_t>(i + 100);
  for (int32_t i = 0; i < 4; ++i) putpixel(i, 0, 1);
  scalerowtranslucent(at(0, 0), 0, 4);  // 7, 255 skipped, 254 -> table[1], 5
  EXPECT_EQ(windowpixel(0, 0), 7u);
  EXPECT_EQ(windowpixel(1, 0), 1u);
  EXPECT_EQ(windowpixel(2, 0), 101u);
  EXPECT_EQ(windowpixel(3, 0), 5u);
  scalerowopaque(at(0, 0), 0, 4);
  EXPECT_EQ(windowpixel(1, 0), 255u);
  // Here 7 becomes 255 and other values go up by one. The transparency test thus applies to the
  // remapped value: a source pixel that is not 255 itself can still be skipped.
  for (int32_t i = 0; i < 256; ++i) shaperemaptable[i] = static_cast<uint8_t>(i == 7 ? 255 : i + 1);
  // The opaque row left 7 here, so the pixel is set back to a known value before the skip is
  // checked.
  putpixel(0, 0, 1);
  scalerowremap(at(0, 0), 0, 4);  // 7 remaps to 255: skipped
  EXPECT_EQ(windowpixel(0, 0), 1u);
  EXPECT_EQ(windowpixel(3, 0), 6u);
  scalerowremapopaque(at(0, 0), 0, 4);
  EXPECT_EQ(windowpixel(0, 0), 255u);
  std::vector<uint8_t> blend(256 * 256);
  std::vector<const uint8_t*> rows(256);
  for (int32_t s = 0; s < 256; ++s) {
    // The back end takes one row pointer per source value. The blend vector is not resized after
    // this point, so these pointers stay valid.
    rows[s] = &blend[static_cast<size_t>(s) * 256];
    for (int32_t d = 0; d < 256; ++d) blend[static_cast<size_t>(s) * 256 + d] = static_cast<uint8_t>(s ^ d);
  }
  setblendtables(rows.data());
  putpixel(3, 0, 3);
  scalerowblend(at(3, 0), 0, 1);  // column entry 0 reads source 3 (7), over 3
  EXPECT_EQ(windowpixel(3, 0), 4u);
  // The tables are local vectors, so they are withdrawn before the test ends and frees them.
  setblendtables(nullptr);
  resetblends();
}

TEST_F(Scaled, ShadeRowDarkensAndHalves) {
  select(3, 1, 16);
  // In a shade row these three values pick an effect on the pixel underneath and are not colours:
  // 253 takes off a quarter, 254 halves it and 255 leaves it alone.
  const uint8_t source[3] = {253, 254, 255};
  const int32_t columns[3] = {0, 1, 2};
  setscaledsource(source, columns);
  for (int32_t i = 0; i < 3; ++i) putpixel(i, 0, 0xFFFF);
  scalerow8to16shade(at(0, 0), 0, 3);
  // The mask clears bits that the shift moved into a neighbouring field. White loses 0x39E7, that
  // is 7, 15 and 7 from its three fields, and ends as 0xC618.
  EXPECT_EQ(windowpixel(0, 0), 0xFFFFu - ((0xFFFFu >> 2) & 0x39E7u));
  EXPECT_EQ(windowpixel(1, 0), 0x7BEFu);
  EXPECT_EQ(windowpixel(2, 0), 0xFFFFu);
  scalepalette16[255] = 0x1111;
  scalerow8to16opaque(at(0, 0), 0, 3);
  EXPECT_EQ(windowpixel(2, 0), 0x1111u);
}

// ---- texel samplers ------------------------------------------------------------------

// The weight table, T/R/D/DR eighths, rows fy, columns fx.
const char* const kWeights[8] = {
    "8000 7100 6200 5300 4400 3500 2600 1700", "7010 6110 5210 4310 4400 3401 2501 1601",
    "6020 5120 4220 4211 3311 2411 2402 1502", "5030 4130 4121 3221 2222 2312 1412 1403",
    "4040 4040 3131 2222 2222 2222 1313 0404", "3050 3041 2141 2132 2222 1223 1214 0314",
    "2060 2051 2042 1142 1133 1124 0224 0215", "1070 1061 1052 1043 0044 0134 0125 0116",
};

// w eighths of one byte, each term truncated on its own.
uint32_t weighbyte(uint32_t b, int w) {
  if (w == 8) return b;
  // Seven eighths is the byte less one eighth, not the sum of three terms, and truncation makes
  // these differ: for 7 it gives 7 - 0 = 7, where 3 + 1 + 0 would be 4.
  if (w == 7) return b - (b >> 3);
  // For a weight of 3 and the byte 63 this is 15 + 7 = 22, one less than truncating 189 / 8 once.
  return ((w & 4) ? b >> 1 : 0) + ((w & 2) ? b >> 2 : 0) + ((w & 1) ? b >> 3 : 0);
}
uint32_t weighword(uint32_t x, int w) {
  uint32_t out = 0;
  // Weighing the bytes apart keeps the low bits of one from running into the next, which a shift
  // of the whole word would allow.
  for (int k = 0; k < 32; k += 8) out |= weighbyte((x >> k) & 255, w) << k;
  return out;
}

TEST(TexelSamplers, EveryEntryWeighsEachNeighbourAsTheTableSays) {
  const uint32_t value = 0xFF9B3F07;  // bytes whose truncations differ by weight
  for (int32_t fy = 0; fy < 8; ++fy) {
    for (int32_t fx = 0; fx < 8; ++fx) {
      // An entry is four digits and a space, so entry fx starts at 5 x fx. In row 0 the third
      // entry, 6200, gives T six eighths and R two.
      const char* w = kWeights[fy] + 5 * fx;
      const int weights[4] = {w[0] - '0', w[1] - '0', w[2] - '0', w[3] - '0'};
      const TexelWeights& tw = texelweights[8 * fy + fx];
      // Adding 0 promotes the field to int, so a narrow integer type prints as a number when the
      // check fails.
      EXPECT_EQ(tw.t + 0, weights[0]);
      EXPECT_EQ(tw.r + 0, weights[1]);
      EXPECT_EQ(tw.d + 0, weights[2]);
      EXPECT_EQ(tw.dr + 0, weights[3]);
      // Each neighbour alone, then all four together: the sum of the terms.
      for (int32_t which = 0; which <= 4; ++which) {
        uint32_t texels[4] = {0, 0, 0, 0};  // T, R, D, DR
        for (int32_t k = 0; k < 4; ++k)
          if (which == k || which == 4) texels[k] = value >> k;
        // Two rows of two 32-bit texels; and the same as an 8-bit shape with a palette.
        uint8_t block32[16];
        std::memcpy(block32, &texels[0], 4);
        std::memcpy(block32 + 4, &texels[1], 4);
        std::memcpy(block32 + 8, &texels[2], 4);
        std::memcpy(block32 + 12, &texels[3], 4);
        const uint8_t block8[4] = {0, 1, 2, 3};
        uint32_t expected = 0;
        // Whole words can be added here because the four weights sum to 8 and no byte sum exceeds
        // 255, so nothing carries into the next byte.
        for (int32_t k = 0; k < 4; ++k) expected += weighword(texels[k], weights[k]);
        const int32_t index = 8 * fy + fx;
        EXPECT_EQ(texelsamplers[index](texels[0], block32, 8, nullptr), expected) << fx << "," << fy << " " << which;
        // The second 64 entries do the same on 8-bit indices. They get a stride of 2 bytes, and
        // the texels serve as the palette, so both halves must give the same sum.
        EXPECT_EQ(texelsamplers[64 + index](texels[0], block8, 2, texels), expected) << fx << "," << fy << " " << which;
      }
    }
  }
}

TEST(TexelSamplers, FirstEntryReturnsTheTexelAndReadsNothingElse) {
  // A heap buffer of exactly one texel: a neighbour read would leave it.
  std::vector<uint8_t> one = {1, 2, 3, 4};
  EXPECT_EQ(texelsamplers[0](0x04030201, one.data(), 4, nullptr), 0x04030201u);
  std::vector<uint8_t> index = {9};
  // The palette is null, so the texel passed in has to come back without a look-up.
  EXPECT_EQ(texelsamplers[64](0xDEADBEEF, index.data(), 1, nullptr), 0xDEADBEEFu);
}

TEST(TexelSamplers, CentreEntryAveragesFourTexelsTruncatingEachQuarter) {
  // The exact average of the colour bytes is 9, so a sampler that added first and divided
  // afterwards would not give the expected 6.
  const uint32_t t[4] = {0xFF030303, 0xFF070707, 0xFF0B0B0B, 0xFF0F0F0F};
  uint8_t block[16];
  std::memcpy(block, t, 16);
  // Quarters: 0 + 1 + 2 + 3 = 6 per colour byte, 0x3F x 4 = 0xFC alpha.
  EXPECT_EQ(texelsamplers[texelsamplerindex(0x8000, 0x8000)](t[0], block, 8, nullptr), 0xFC060606u);
}

// ---- smooth scaled drawing -------------------------------------------------------------

TEST_F(Scaled, SmoothAtOwnSizeCopiesOpaquePixels) {
  select(4, 4, 32);
  const std::vector<uint8_t> rows = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF,
                                     0x70, 0x80, 0x90, 0xFF, 0xA0, 0xB0, 0xC0, 0xFF};
  putshapesmooth(gfxtest::makeshape(SHAPE_32, 2, 2, rows), 1, 1, 2, 2);
  // A 32-bit texel is stored as blue, green, red, alpha, so the bytes 10 20 30 FF read back as
  // 0xFF302010.
  EXPECT_EQ(windowpixel(1, 1), 0xFF302010u);
  EXPECT_EQ(windowpixel(2, 1), 0xFF605040u);
  EXPECT_EQ(windowpixel(1, 2), 0xFF908070u);
  EXPECT_EQ(windowpixel(2, 2), 0xFFC0B0A0u);
  EXPECT_EQ(windowpixel(0, 0), 0u);
  EXPECT_EQ(windowpixel(3, 3), 0u);
}

TEST_F(Scaled, SmoothStretchFiltersBetweenTexels) {
  select(3, 2, 32);
  // Black and white, opaque; three wide: the middle sample is half of each.
  const std::vector<uint8_t> rows = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  putshapesmooth(gfxtest::makeshape(SHAPE_32, 2, 1, rows), 0, 0, 3, 1);
  EXPECT_EQ(windowpixel(0, 0), 0xFF000000u);
  // Two columns spread over three pixels are sampled at 0, 0.5 and 1. Each half of 0xFF truncates
  // to 0x7F, so alpha comes to 0xFE and the colours to 0x7F.
  EXPECT_EQ(windowpixel(1, 0), 0xFE7F7F7Fu);
  EXPECT_EQ(windowpixel(2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(windowpixel(1, 1), 0xFE7F7F7Fu);  // heights below 2 count as 2
}

TEST_F(Scaled, SmoothDrawsNothingBelowOnePercentOrForEmptyShapes) {
  select(8, 8, 32);
  // Three pixels out of 640 is a scale of about 0.47 percent, which is under the limit.
  putshapesmooth(gfxtest::makeshape(SHAPE_32, 640, 1), 0, 0, 3, 3);
  putshapesmooth(gfxtest::makeshape(SHAPE_32, 0, 4), 0, 0, 4, 4);
  putshapesmooth(gfxtest::makeshape(SHAPE_32, 4, 0), 0, 0, 4, 4);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(windowpixel(x, y), 0u);
}

TEST_F(Scaled, SmoothCompositesBySixteenBitThresholds) {
  select(3, 1, 16);
  for (int32_t i = 0; i < 3; ++i) putpixel(i, 0, 0xFFFF);
  // Alpha 12 leaves the pixel, 128 blends, 250 replaces.
  const std::vector<uint8_t> rows = {0, 0, 0, 12, 0, 0, 0x40, 128, 0, 0, 0xF8, 250};
  putshapesmooth(gfxtest::makeshape(SHAPE_32, 3, 1, rows), 0, 0, 3, 1);
  EXPECT_EQ(windowpixel(0, 0), 0xFFFFu);
  // White is halved to 0x7BEF and the source red is added without being scaled by alpha: 0x40 is 8
  // in five bits, 15 + 8 = 23, which makes 0xBBEF.
  EXPECT_EQ(windowpixel(1, 0), 0xBBEFu);
  EXPECT_EQ(windowpixel(2, 0), 0xF800u);
}

TEST_F(Scaled, SmoothSpanEightReadsThroughThePalette) {
  select(2, 1, 32);
  currentpalette[1] = 0xFF112233;
  currentpalette[2] = 0xFF445566;
  uint8_t* s = gfxtest::makeshape(SHAPE_8, 2, 1, {1, 2});
  // The step of 0x10000 is one texel per pixel, and with no fraction in the start the samples fall
  // on the texels, so the palette colours arrive unmixed.
  smoothspan8(s, 0, 0, 0x10000, 0, 0, 0, 2);
  EXPECT_EQ(windowpixel(0, 0), 0xFF112233u);
  EXPECT_EQ(windowpixel(1, 0), 0xFF445566u);
}

}  // namespace
