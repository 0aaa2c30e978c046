// The engine palette, colour matching and the inverse colour map.
#include <gtest/gtest.h>

#include <random>

#include "graphics/defaultpalette.h"
#include "graphics_fixture.h"

namespace {

using gfxtest::GraphicsTest;

// The nearest in-use entry to the centre of every cell, lower index first.
std::vector<uint8_t> bruteforcemap(const uint32_t* palette) {
  // One byte for each of the 32 x 32 x 32 cells, with red in the top five bits of the index. The
  // zero fill is also the answer when no entry is in use.
  std::vector<uint8_t> map(32768);
  for (int32_t cell = 0; cell < 32768; ++cell) {
    // A cell spans 8 values per channel and is judged by its centre: a channel of 84 falls in step
    // 10, whose centre is 4 + 80 = 84.
    const int32_t r = 4 + 8 * (cell >> 10), g = 4 + 8 * ((cell >> 5) & 31), b = 4 + 8 * (cell & 31);
    int64_t best = INT64_MAX;
    for (int32_t i = 0; i < 256; ++i) {
      // The flags come from the global paletteinuse even when the palette is a local array, so a
      // test has to set them before calling this.
      if (!paletteinuse[i]) continue;
      const int64_t dr = r - static_cast<int32_t>((palette[i] >> 16) & 255);
      const int64_t dg = g - static_cast<int32_t>((palette[i] >> 8) & 255);
      const int64_t db = b - static_cast<int32_t>(palette[i] & 255);
      const int64_t d = dr * dr + dg * dg + db * db;
      // The strict comparison keeps the first of several equally near entries, which is the lower
      // index.
      if (d < best) {
        best = d;
        map[cell] = static_cast<uint8_t>(i);
      }
    }
  }
  return map;
}

// Makes a small window of the given depth current, since rgbtopixel takes its format from the
// current window. The caller starts with a null pointer and frees the last window itself.
void selectdepth(WIND*& w, int32_t depth) {
  if (w) freewindow(w);
  w = createwindowsimple(4, 4, depth, MEM_VMM);
  ASSERT_NE(w, nullptr);
  setwindow(w);
}

TEST_F(GraphicsTest, DefaultPaletteLayout) {
  EXPECT_EQ(currentpalette[0], 0xFF000000u);
  EXPECT_EQ(currentpalette[15], 0xFFFCFCFCu);
  EXPECT_EQ(currentpalette[16], 0xFFFCFCFCu);  // grey ramp falls from 252...
  EXPECT_EQ(currentpalette[31], 0xFF202020u);  // ...to 32
  EXPECT_EQ(currentpalette[224], 0xFF000000u);
  EXPECT_EQ(currentpalette[254], 0xFFF0F0F0u);
  EXPECT_EQ(currentpalette[255], 0xFFFFFFFFu);
  // Each colour ramp runs from light to dark.
  for (int32_t ramp = 0; ramp < 12; ++ramp) {
    // Ramp 0 covers entries 32 to 47 and ramp 11 entries 208 to 223. Comparing the channel sums of
    // the first and last entry is enough to show the direction.
    auto sum = [](uint32_t c) { return ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255); };
    EXPECT_GT(sum(currentpalette[32 + 16 * ramp]), sum(currentpalette[47 + 16 * ramp])) << "ramp " << ramp;
  }
  EXPECT_EQ(paletteinuse[253], 1);
  // Entries 254 and 255 have colours but are not in use, so colour matching passes over them.
  EXPECT_EQ(paletteinuse[254], 0);
  EXPECT_EQ(paletteinuse[255], 0);
}

TEST_F(GraphicsTest, SetAndReadPaletteForms) {
  // These channels run from 0 to 63 and are widened with rounding: (32 x 255 + 32) / 63 = 130.
  const uint8_t six[6] = {63, 32, 0, 1, 2, 3};
  setpalette6(10, 2, six);
  EXPECT_EQ(currentpalette[10], 0xFFFF8200u);  // 63 -> 255, 32 -> 130
  EXPECT_EQ(currentpalette[11], 0xFF04080Cu);
  uint8_t back[6];
  getpalette6(10, 2, back);
  EXPECT_EQ(back[0], 63);
  EXPECT_EQ(back[1], 32);
  EXPECT_EQ(back[5], 3);
  const uint32_t words[2] = {0x12345678, 0x00ABCDEF};
  // The array holds two words although five are asked for, so the clip at entry 255 also keeps the
  // call from reading past it. The words are stored whole, top byte included, while triples get
  // 0xFF there.
  setpalettewords(254, 5, words);  // clipped at the end
  EXPECT_EQ(currentpalette[254], 0x12345678u);
  EXPECT_EQ(currentpalette[255], 0x00ABCDEFu);
  uint8_t rgb[3];
  getpalettergb(255, 1, rgb);
  EXPECT_EQ(rgb[0], 0xAB);
  EXPECT_EQ(rgb[2], 0xEF);
  uint32_t w[1];
  getpalettewords(254, 1, w);
  EXPECT_EQ(w[0], 0x12345678u);
  const uint8_t eight[6] = {1, 2, 3, 4, 5, 6};
  setpalette(-1, 2, eight);  // the triple for entry -1 is dropped
  EXPECT_EQ(currentpalette[0], 0xFF040506u);
  // Only the second triple fits, at entry 0, so entry 1 must still have its default colour.
  EXPECT_EQ(currentpalette[1], 0xFF0000A8u);
}

// The label becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique in the list.
struct PixelCase {
  const char* label;
  int32_t depth;
  uint32_t colour;
  uint32_t pixel;
};

class RgbToPixel : public GraphicsTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(RgbToPixel, AtDepth) {
  WIND* w = nullptr;
  selectdepth(w, GetParam().depth);
  EXPECT_EQ(rgbtopixel(GetParam().colour), GetParam().pixel);
  freewindow(w);
}

// At 15 bits every listed colour but black has the top bit set: 0xF80804 gives 31 << 10 | 1 << 5 =
// 0x7C20, and with that bit 0xFC20. At 16 bits green has six bits, so 0x0804F8 gives 0x0800 | 0x20
// | 0x1F = 0x083F.
INSTANTIATE_TEST_SUITE_P(
    Depths, RgbToPixel,
    ::testing::Values(PixelCase{"Black15", 15, 0x000000, 0}, PixelCase{"Blue8At15", 15, 0x000008, 0x8001},
                      PixelCase{"Mixed15", 15, 0xF80804, 0xFC20}, PixelCase{"White16", 16, 0xFFFFFF, 0xFFFF},
                      PixelCase{"Mixed16", 16, 0x0804F8, 0x083F}, PixelCase{"Black16", 16, 0, 0},
                      PixelCase{"Any24", 24, 0x123456, 0x123456}, PixelCase{"Any32", 32, 0xABCDEF, 0xABCDEF},
                      PixelCase{"Red8", 8, 0xA80000, 4}, PixelCase{"White4", 4, 0xFCFCFC, 15}),
    [](const ::testing::TestParamInfo<PixelCase>& i) { return std::string(i.param.label); });

TEST_F(GraphicsTest, EightBitMatchingUsesTheMapWhenOneExists) {
  WIND* w = nullptr;
  selectdepth(w, 8);
  // Without a map: the direct search (exact default colour 9 is (84,84,252)).
  EXPECT_EQ(rgbtopixel(0x5454FC), 9u);
  ASSERT_NE(buildinversetablecurrent(), nullptr);
  // The map answers for the cell, which a poisoned cell shows.
  inversetable[inversecell(0x54, 0x54, 0xFC)] = 200;
  EXPECT_EQ(rgbtopixel(0x5454FC), 200u);
  const uint8_t rgb[3] = {0x54, 0x54, 0xFC};
  rgbtoremap(40, 1, rgb);
  EXPECT_EQ(shaperemaptable[40], 200);
  // With the map gone both calls must fall back to the direct search, which gives 9 again instead
  // of the planted 200.
  freeinversetable();
  rgbtoremap(40, 1, rgb);
  EXPECT_EQ(shaperemaptable[40], 9);
  freewindow(w);
}

TEST_F(GraphicsTest, EntriesOutOfUseAreNeverMatched) {
  // 255 is white and out of use: white matches 15 (252,252,252) instead.
  EXPECT_EQ(closestcolour(0xFFFFFF), 15);
  for (int32_t i = 0; i < 256; ++i) paletteinuse[i] = 0;
  EXPECT_EQ(closestcolour(0x123456), 0);  // none in use
  // The only entry in use is as far as can be from black: still chosen,
  // not entry 0, which is out of use.
  paletteinuse[5] = 1;
  // The distance from white to black is 3 x 255 x 255 = 195075, the largest there is, so the
  // search has to start from a bound above that.
  currentpalette[5] = 0xFFFFFFFF;
  EXPECT_EQ(closestcolour(0x000000), 5);
}

TEST_F(GraphicsTest, RemapTableFromTriplesClipsItsRange) {
  const uint8_t rgb[9] = {0xFC, 0xFC, 0xFC, 0xA8, 0x00, 0x00, 0x00, 0x00, 0xA8};
  rgbtoremap(-1, 3, rgb);  // the triple for entry -1 is dropped
  // The second triple lands at entry 0 and the third at entry 1, and entry 2 keeps its value.
  EXPECT_EQ(shaperemaptable[0], 4);
  EXPECT_EQ(shaperemaptable[1], 1);
  EXPECT_EQ(shaperemaptable[2], 2);  // untouched
  rgbtoremap(255, 3, rgb);
  // Only the first triple fits here. Entries 15 and 16 are both (252, 252, 252), and the lower one
  // is chosen.
  EXPECT_EQ(shaperemaptable[255], 15);
}

TEST_F(GraphicsTest, InverseMapWithNothingInUseIsAllZero) {
  for (int32_t i = 0; i < 256; ++i) paletteinuse[i] = 0;
  uint8_t* map = buildinversetable(currentpalette);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(std::count(map, map + 32768, 0), 32768);
  freeblock(map);
}

TEST_F(GraphicsTest, EqualColoursGiveTheLowerIndexBothWays) {
  // The higher index is written first, so neither the order of writing nor the last write may
  // decide the match.
  currentpalette[100] = 0xFF336699;
  currentpalette[60] = 0xFF336699;
  EXPECT_EQ(closestcolour(0x336699), 60);
  ASSERT_NE(buildinversetablecurrent(), nullptr);
  EXPECT_EQ(inversetable[inversecell(0x33, 0x66, 0x99)], 60);
}

TEST_F(GraphicsTest, RemapBytes) {
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
  uint8_t bytes[4] = {0, 1, 128, 255};
  remapbytes(bytes, table, 3);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 254);
  EXPECT_EQ(bytes[2], 127);
  EXPECT_EQ(bytes[3], 255);  // beyond n: untouched
}

TEST_F(GraphicsTest, InverseMapOfTheDefaultPaletteEqualsBruteForce) {
  uint8_t* map = buildinversetable(currentpalette);
  ASSERT_NE(map, nullptr);
  const std::vector<uint8_t> expected = bruteforcemap(currentpalette);
  int32_t wrong = 0;
  // Mismatches are counted instead of checked one by one, so a broken map gives one failure with a
  // number and not thousands of messages.
  for (int32_t c = 0; c < 32768; ++c) wrong += map[c] != expected[c];
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(findblockbyname("inversetmp", MEM_VMM), nullptr);  // the distance buffer is gone
  freeblock(map);
}

TEST_F(GraphicsTest, InverseMapOfARandomPaletteWithGapsEqualsBruteForce) {
  // The fixed seed gives the same palette on each run, so a failure can be repeated.
  std::mt19937 rng(31);
  uint32_t palette[256];
  for (int32_t i = 0; i < 256; ++i) {
    palette[i] = 0xFF000000u | (rng() & 0xFFFFFF);
    paletteinuse[i] = (rng() % 4) != 0;
  }
  // Both copies are in use, so cells nearest to this colour must get 12 and not 77.
  palette[77] = palette[12];  // a duplicate colour
  paletteinuse[12] = paletteinuse[77] = 1;
  for (const auto& [form, map] : {std::pair{"words", buildinversetable(palette)}}) {
    ASSERT_NE(map, nullptr) << form;
    const std::vector<uint8_t> expected = bruteforcemap(palette);
    int32_t wrong = 0;
    for (int32_t c = 0; c < 32768; ++c) wrong += map[c] != expected[c];
    EXPECT_EQ(wrong, 0) << form;
    freeblock(map);
  }
  // The triple forms build the same map from the same colours.
  uint8_t rgb[768], rgb6[768];
  for (int32_t i = 0; i < 256; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(palette[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(palette[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(palette[i]);
  }
  uint8_t* fromrgb = buildinversetablergb(rgb);
  const std::vector<uint8_t> expected = bruteforcemap(palette);
  EXPECT_TRUE(std::equal(fromrgb, fromrgb + 32768, expected.begin()));
  freeblock(fromrgb);
  // Dropping the low two bits loses detail, so the six-bit map is compared with a map of the
  // widened colours and not of the original ones. For example 130 >> 2 is 32, which widens to 130,
  // but 131 also ends up as 130.
  uint32_t widened[256];
  for (int32_t i = 0; i < 768; ++i) rgb6[i] = static_cast<uint8_t>(rgb[i] >> 2);
  for (int32_t i = 0; i < 256; ++i) {
    auto w = [&](int k) { return static_cast<uint32_t>((rgb6[3 * i + k] * 255 + 32) / 63); };
    widened[i] = 0xFF000000u | w(0) << 16 | w(1) << 8 | w(2);
  }
  uint8_t* from6 = buildinversetable6(rgb6);
  const std::vector<uint8_t> expected6 = bruteforcemap(widened);
  EXPECT_TRUE(std::equal(from6, from6 + 32768, expected6.begin()));
  freeblock(from6);
}

}  // namespace
