// Blended blits, the pixel blends, the fade table and the translucency table.
#include "graphics/blends.h"

#include <gtest/gtest.h>

#include <string>

#include "golden_image.h"
#include "graphics/smooth.h"
#include "graphics_fixture.h"

namespace {

using gfxtest::GraphicsTest;
using gfxtest::windowpixel;

class Blends : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    resetblends();
  }
  void TearDown() override {
    resetblends();
    GraphicsTest::TearDown();
  }
  static void setpixel(int32_t x, int32_t y, uint32_t v) { putpixel(x, y, v); }
  // The bytes go in low first: 0x80402010 is stored as 10 20 40 80, that is blue, green, red,
  // alpha.
  static uint8_t* shape32(uint32_t colour) {
    return gfxtest::makeshape(SHAPE_32, 1, 1,
                              {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                               static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)});
  }
};

// One source colour over one destination pixel, by depth. The 8-bit cases
// use a palette whose entry 20 holds the exact result.
struct OverCase {
  const char* name;
  int32_t depth;
  // The source is 0xAARRGGBB at any depth; destination and expected are in the window's own pixel
  // format, an index at depth 8.
  uint32_t source;
  uint32_t destination;
  uint32_t expected;
};

// Source colours are already weighted by their alpha and are added as they stand. Half32OverHalf:
// red 0x40 plus 63, which is 128 x 127 / 255 cut down, gives 0x7F. Half16: red 8 plus 15, about
// half of 31, gives 23, the top five bits of 0xBBEF.
const OverCase kAlphaCases[] = {
    {"Opaque32", 32, 0xFF112233, 0x80445566, 0xFF112233},
    {"Half32OverHalf", 32, 0x80402010, 0x80808080, 0xC07F5F4F},
    {"Half32OverClear", 32, 0x80402010, 0x00FFFFFF, 0x80402010},
    {"Clear32", 32, 0x00FFFFFF, 0x12345678, 0x12345678},
    {"Opaque24", 24, 0xFF0A0B0C, 0x102030, 0x0A0B0C},
    {"Half24", 24, 0x80402010, 0x808080, 0x7F5F4F},
    {"Clear24", 24, 0x00FFFFFF, 0x102030, 0x102030},
    {"Alpha12Skips16", 16, 0x0CFFFFFF, 0x1234, 0x1234},
    {"Alpha253Copies16", 16, 0xFDF8FCF8, 0x0000, 0xFFFF},
    {"Half16", 16, 0x80400000, 0xFFFF, 0xBBEF},
    {"Half15", 15, 0x80400000, 0x7FFF, 0x5DEF},
    {"Alpha253Copies15", 15, 0xFD0800F8, 0x1234, 0x041F},
    {"Half8", 8, 0x80402010, 10, 20},
    {"Clear8", 8, 0x00402010, 10, 10},
};

class AlphaRows : public Blends, public ::testing::WithParamInterface<OverCase> {};

TEST_P(AlphaRows, CompositesOnePixel) {
  const OverCase& c = GetParam();
  select(3, 1, c.depth);
  // Entry 10 is the destination grey of Half8 and entry 20 its exact blend, so the result has an
  // index to land on.
  currentpalette[10] = 0xFF808080;
  currentpalette[20] = 0xFF7F5F4F;
  setpixel(1, 0, c.destination);
  putshapeblend(shape32(c.source), 1, 0);
  EXPECT_EQ(windowpixel(1, 0), c.expected);
  EXPECT_EQ(windowpixel(0, 0), 0u);
  EXPECT_EQ(windowpixel(2, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, AlphaRows, ::testing::ValuesIn(kAlphaCases),
                         [](const ::testing::TestParamInfo<OverCase>& i) { return std::string(i.param.name); });

// blendpixel rounds the destination's share and lets alpha combine over 255.
const OverCase kPixelCases[] = {
    {"Half32", 32, 0x80402010, 0x80808080, 0xC0806050},
    {"Opaque32", 32, 0xFF010203, 0x80808080, 0xFF010203},
    {"AlmostClear32", 32, 0x00FFFFFF, 0x80808080, 0x80808080},
    {"Half24", 24, 0x80402010, 0x808080, 0x806050},
    {"Half16", 16, 0x80400000, 0xFFFF, 0xBBEF},
    {"Alpha12Skips16", 16, 0x0CFFFFFF, 0x1234, 0x1234},
    {"Half15", 15, 0x80400000, 0x7FFF, 0xDDEF},  // 15-bit pixels carry bit 15
};

class PixelBlend : public Blends, public ::testing::WithParamInterface<OverCase> {};

// blendpixel rounds where putshapeblend cuts off: 128 x 127 / 255 = 63.7 becomes 64, so Half32
// gives red 0x40 + 64 = 0x80 and not 0x7F. At depth 15 the blend 0x5DEF also gets bit 15 set,
// hence 0xDDEF.
TEST_P(PixelBlend, CompositesOnePixel) {
  const OverCase& c = GetParam();
  select(2, 2, c.depth);
  setpixel(1, 1, c.destination);
  blendpixel(1, 1, c.source);
  EXPECT_EQ(windowpixel(1, 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PixelBlend, ::testing::ValuesIn(kPixelCases),
                         [](const ::testing::TestParamInfo<OverCase>& i) { return std::string(i.param.name); });

TEST_F(Blends, BlendPixelOutsideTheClipRectangleDoesNothing) {
  select(4, 4, 32);
  setcliprect(1, 1, 3, 3);
  blendpixel(0, 0, 0xFF123456);
  // The rectangle's right edge is exclusive: with 1 to 3, column 3 is already outside.
  blendpixel(3, 1, 0xFF123456);
  blendpixel(-1, 9, 0xFF123456);
  resetcliprect();
  EXPECT_EQ(windowpixel(0, 0), 0u);
  EXPECT_EQ(windowpixel(3, 1), 0u);
}

TEST_F(Blends, BlendPixel8MatchesThePaletteAndWeighsByAlpha) {
  // With a grey ramp, entry i is grey i, so the indexes below can be read as brightness and these
  // greys have an exact entry.
  for (int32_t i = 0; i < 256; ++i) {
    currentpalette[i] = 0xFF000000u | static_cast<uint32_t>(i) * 0x010101u;
    paletteinuse[i] = 1;
  }
  uint8_t pixel = 200;
  blendpixel8(&pixel, 0x00FFFFFF);  // alpha 0: nothing
  EXPECT_EQ(pixel, 200);
  blendpixel8(&pixel, 0xFF404040);  // opaque: the colour's own index
  EXPECT_EQ(pixel, 0x40);
  // k = 0x10000 - 128 x 257 = 32640; 200 x 32640 / 65536 = 99.6 -> 100; + 16.
  pixel = 200;
  blendpixel8(&pixel, 0x80101010);
  EXPECT_EQ(pixel, 116);
  // Sums above 255 stop at 255.
  pixel = 255;
  // 255 keeps 239 at alpha 16 and 240 is added; the sum 479 would wrap to 223 in a byte.
  blendpixel8(&pixel, 0x10F0F0F0);
  EXPECT_EQ(pixel, 255);
}

TEST_F(Blends, EightBitShapeOnSixteenBitsBlendsThroughItsPalette) {
  select(2, 1, 16);
  // The top byte of a palette entry serves as alpha here, so index 5 blends like the Half16 case
  // and reaches the same 0xBBEF.
  currentpalette[5] = 0x80400000;
  currentpalette[6] = 0x0CFFFFFF;
  setpixel(0, 0, 0xFFFF);
  setpixel(1, 0, 0x1234);
  putshapeblend(gfxtest::makeshape(SHAPE_8, 2, 1, {5, 6}), 0, 0);
  EXPECT_EQ(windowpixel(0, 0), 0xBBEFu);
  EXPECT_EQ(windowpixel(1, 0), 0x1234u);  // alpha 12: skipped
}

TEST_F(Blends, FadeTableIsBuiltOncePerLevelAndClamped) {
  setfadelevel(255);
  // An entry is i x level / 256 cut down: at level 255, 255 gives 254 and 128 gives 127; at level
  // 64, entry 3 gives 0.
  EXPECT_EQ(fadetable[255], 254);
  EXPECT_EQ(fadetable[128], 127);
  const int32_t builds = fadetablebuilds();
  setfadelevel(255);
  EXPECT_EQ(fadetablebuilds(), builds);
  setfadelevel(300);  // clamped to 256: the identity, not a wrapped table
  EXPECT_EQ(fadetablebuilds(), builds + 1);
  for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(fadetable[i], i);
  setfadelevel(64);
  EXPECT_EQ(fadetable[200], 50);
  EXPECT_EQ(fadetable[3], 0);
}

// At level 0 the shape adds nothing, yet at 24 and 32 bits the destination's 0x80 drops one step
// to 0x7F, and at 32 bits the alpha becomes 255. At 16 bits the pixel is left as it was.
TEST_F(Blends, FadeLevelZeroSkipsAtSixteenAndDarkensAtTwentyFourAndThirtyTwo) {
  select(1, 1, 16);
  setpixel(0, 0, 0x1234);
  putshapefade(shape32(0xFFFFFFFF), 0, 0, 0);
  EXPECT_EQ(windowpixel(0, 0), 0x1234u);
  select(1, 1, 24);
  setpixel(0, 0, 0x808080);
  putshapefade(shape32(0xFFFFFFFF), 0, 0, 0);
  EXPECT_EQ(windowpixel(0, 0), 0x7F7F7Fu);
  select(1, 1, 32);
  setpixel(0, 0, 0x00808080);
  putshapefade(shape32(0xFFFFFFFF), 0, 0, 0);
  EXPECT_EQ(windowpixel(0, 0), 0xFF7F7F7Fu);
}

TEST_F(Blends, FadeAtHalfWeighsAllFourChannels) {
  select(1, 1, 32);
  setpixel(0, 0, 0xFF000000);
  // 0xFF404040 at level 128 becomes 0x7F202020, over black: 0x202020 + 0.
  putshapefade(shape32(0xFF404040), 0, 0, 128);
  EXPECT_EQ(windowpixel(0, 0), 0xFF202020u);
  select(1, 1, 16);
  setpixel(0, 0, 0);
  putshapefade(shape32(0xFFF8FCF8), 0, 0, 256);  // 256: unchanged, copied
  EXPECT_EQ(windowpixel(0, 0), 0xFFFFu);
}

TEST_F(Blends, EightBitShapeFadesOnSixteenBitsThroughItsScaledPalette) {
  select(1, 1, 16);
  currentpalette[7] = 0xFFF8FCF8;
  // Scaled by 255 / 256, 0xF8 would become 0xF7, whose top five bits are 30 and not 31; reaching
  // 0xFFFF shows the entry was used unscaled.
  putshapefade(gfxtest::makeshape(SHAPE_8, 1, 1, {7}), 0, 0, 255);  // 255 keeps the palette
  EXPECT_EQ(windowpixel(0, 0), 0xFFFFu);
  setpixel(0, 0, 0);
  // Level 128: 0x7F7C7E7C over black: r 0x7C>>3 = 15, g 0x7E>>2 = 31, b 15.
  putshapefade(gfxtest::makeshape(SHAPE_8, 1, 1, {7}), 0, 0, 128);
  EXPECT_EQ(windowpixel(0, 0), static_cast<uint32_t>(15 << 11 | 31 << 5 | 15));
}

TEST_F(Blends, FourBitWindowsTakeNoBlends) {
  select(4, 1, 4);
  putshapeblend(shape32(0xFFFFFFFF), 0, 0);
  putshapefade(shape32(0xFFFFFFFF), 1, 0, 128);
  EXPECT_EQ(windowpixel(0, 0), 0u);
  EXPECT_EQ(windowpixel(1, 0), 0u);
}

TEST_F(Blends, CentreAndPositionVariantsPlaceTheShape) {
  select(8, 8, 32);
  uint8_t* s = shape32(0xFF00FF00);
  // The centre is subtracted from the point given: centre 1, 1 drawn at 3, 3 lands on 2, 2. The
  // pos variants use the stored position and ignore the centre.
  setshapecentre(s, 1, 1);
  setshapeposition(s, 5, 6);
  putshapeblendcentre(s, 3, 3);
  EXPECT_EQ(windowpixel(2, 2), 0xFF00FF00u);
  putshapeblendpos(s);
  EXPECT_EQ(windowpixel(5, 6), 0xFF00FF00u);
  putshapefadecentre(s, 7, 2, 256);
  EXPECT_EQ(windowpixel(6, 1), 0xFF00FF00u);
  putshapefadepos(shape32(0xFF0000FF), 256);  // position 0, 0
  EXPECT_EQ(windowpixel(0, 0), 0xFF0000FFu);
}

TEST_F(Blends, RemapTableCopiesPatchesAndKeepsItsBounds) {
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
  setremaptable(table);
  uint8_t out[256];
  getremaptable(out);
  EXPECT_EQ(std::memcmp(out, table, 256), 0);
  const uint8_t patch[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Seven of the eight bytes are asked for; entry 17 keeping its old value shows that the eighth
  // was not copied.
  patchremaptable(10, 7, patch);
  getremaptable(out);
  EXPECT_EQ(out[9], 255 - 9);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(out[10 + i], i + 1);
  EXPECT_EQ(out[17], 255 - 17);
  patchremaptable(250, 8, patch);  // cut at the table's end
  EXPECT_EQ(translucencytable[255], 6);
  // A negative start drops the whole patch; cutting it at the front would have put 2 in entry 0.
  patchremaptable(-1, 8, patch);  // outside: nothing
  EXPECT_EQ(translucencytable[0], 255);
}

// A 32-bit gallery over a striped pattern at every depth: blended, faded
// and smoothly scaled shapes with soft edges and a gradient of alpha.
class BlendGallery : public Blends, public ::testing::WithParamInterface<int32_t> {};

uint8_t* gallery() {
  const int32_t w = 16, h = 12;
  std::vector<uint8_t> rows;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = static_cast<uint32_t>(x * 17);  // 0 at the left, 255 at the right
      // Channels are weighted by alpha, as the blits expect, and none exceeds it. At x = 8, a is
      // 136, r is 136 and b is 119 x 136 / 255 = 63.
      const uint32_t r = 255 * a / 255, g = static_cast<uint32_t>(y * 21) * a / 255, b = (255 - a) * a / 255;
      const uint32_t c = a << 24 | r << 16 | g << 8 | b;
      for (int k = 0; k < 4; ++k) rows.push_back(static_cast<uint8_t>(c >> (8 * k)));
    }
  }
  return gfxtest::makeshape(SHAPE_32, w, h, rows);
}

TEST_P(BlendGallery, MatchesItsImage) {
  const int32_t depth = GetParam();
  select(48, 36, depth);
  for (int32_t y = 0; y < 36; ++y) {
    for (int32_t x = 0; x < 48; ++x) {
      const uint32_t c = ((x / 4 + y / 4) & 1) != 0 ? 0xFF3060C0 : 0xFFE0E0E0;
      // At depth 4 the pattern is written as indexes 0 to 11, one per four columns, which gives
      // vertical stripes instead of a checkerboard.
      putpixel(x, y, depth == 4 ? ((x / 4) & 15) : rgbtopixel(c));
    }
  }
  uint8_t* g = gallery();
  putshapeblend(g, 2, 2);
  putshapefade(g, 22, 2, 160);
  putshapesmooth(g, 2, 16, 30, 18);
  putshapesmooth(g, 40, 16, -6, 10);
  // Starts above the top edge and, 16 wide from column 38, runs past the right edge at 48, so
  // clipping is exercised on two sides.
  putshapeblend(g, 38, -4);
  for (int32_t i = 0; i < 10; ++i) blendpixel(34 + i, 30, 0x80000000u | static_cast<uint32_t>(i) * 0x180818u);
  gfxtest::expectgolden("blends_" + std::to_string(depth) + ".tga");
}

// Depth 4 stays in the list although putshapeblend and putshapefade draw nothing there: its image
// pins that.
INSTANTIATE_TEST_SUITE_P(Depths, BlendGallery, ::testing::Values(4, 8, 15, 16, 24, 32),
                         [](const ::testing::TestParamInfo<int32_t>& i) { return "Depth" + std::to_string(i.param); });

}  // namespace
