// The PowerVR texture conversion: twiddled order, the 4:4:4:4 alpha
// inversion, the 5:6:5 repacking and the averaged mip levels.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/backend.h"
#include "graphics/powervr/twiddle.h"

namespace {

TEST(PVRTwiddle, IndexInterleavesYInEvenAndXInOddBits) {
  // The first 4 x 4 block: row by row, the index each texel goes to.
  const uint32_t expected[4][4] = {{0, 2, 8, 10}, {1, 3, 9, 11}, {4, 6, 12, 14}, {5, 7, 13, 15}};
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(PVRtwiddleindex(x, y), expected[y][x]) << x << "," << y;
  }
  EXPECT_EQ(PVRtwiddleindex(255, 255), 65535u);
  EXPECT_EQ(PVRtwiddleindex(128, 0), 1u << 15);
  EXPECT_EQ(PVRtwiddleindex(0, 128), 1u << 14);
}

TEST(PVRTwiddle, TexelsLandInTwiddledOrder) {
  std::vector<uint16_t> pixels(32 * 32);
  for (int i = 0; i < 32 * 32; ++i) pixels[static_cast<size_t>(i)] = static_cast<uint16_t>(i);  // 1:5:5:5 as given
  std::vector<uint16_t> out;
  ASSERT_TRUE(PVRconverttexture(pixels.data(), 32, HWFMT_1555, false, out));
  ASSERT_EQ(out.size(), 1024u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 32);   // (0, 1)
  EXPECT_EQ(out[2], 1);    // (1, 0)
  EXPECT_EQ(out[3], 33);   // (1, 1)
  EXPECT_EQ(out[PVRtwiddleindex(31, 17)], 17 * 32 + 31);
}

TEST(PVRTwiddle, AlphaIsInvertedAndFiveSixFiveRepacked) {
  std::vector<uint16_t> a(32 * 32, 0x3ABC);
  std::vector<uint16_t> out;
  ASSERT_TRUE(PVRconverttexture(a.data(), 32, HWFMT_4444, false, out));
  EXPECT_EQ(out[5], 0xCABC);
  // 5:6:5 red 0x1F, green 0x2B (101011), blue 0x05 -> 1:5:5:5 red 0x1F, green 0x15, blue 0x05
  std::vector<uint16_t> b(32 * 32, static_cast<uint16_t>(0x1F << 11 | 0x2B << 5 | 0x05));
  ASSERT_TRUE(PVRconverttexture(b.data(), 32, HWFMT_565, false, out));
  EXPECT_EQ(out[7], 0x1F << 10 | 0x15 << 5 | 0x05);
}

TEST(PVRTwiddle, MipLevelsAverageTwoByTwoDownToOneTexel) {
  // Columns alternate blue 0 and blue 3 (1:5:5:5); red grows with y.
  std::vector<uint16_t> p(32 * 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) p[static_cast<size_t>(y * 32 + x)] = static_cast<uint16_t>((y % 2) << 10 | (x % 2) * 3);
  }
  std::vector<uint16_t> out;
  ASSERT_TRUE(PVRconverttexture(p.data(), 32, HWFMT_1555, true, out));
  ASSERT_EQ(out.size(), 1024u + 256 + 64 + 16 + 4 + 1);
  // 16 x 16: blue (0 + 3 + 0 + 3 + 2) / 4 = 2, red (0 + 0 + 1 + 1 + 2) / 4 = 1.
  EXPECT_EQ(out[1024], 1 << 10 | 2);
  EXPECT_EQ(out.back(), 1 << 10 | 2);
  // 4:4:4:4 levels average in their own channels, after the inversion.
  std::vector<uint16_t> q(64 * 64, 0x0123);
  ASSERT_TRUE(PVRconverttexture(q.data(), 64, HWFMT_4444, true, out));
  EXPECT_EQ(out.back(), 0xF123);
}

TEST(PVRTwiddle, RefusesOtherSidesAndFormats) {
  std::vector<uint16_t> p(256 * 256, 0);
  std::vector<uint16_t> out = {1, 2, 3};
  EXPECT_FALSE(PVRconverttexture(p.data(), 16, HWFMT_565, false, out));
  EXPECT_FALSE(PVRconverttexture(p.data(), 48, HWFMT_565, false, out));
  EXPECT_FALSE(PVRconverttexture(p.data(), 64, HWFMT_888, false, out));
  EXPECT_FALSE(PVRconverttexture(nullptr, 64, HWFMT_565, false, out));
  EXPECT_EQ(out, (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_TRUE(PVRconverttexture(p.data(), 256, HWFMT_565, false, out));
  EXPECT_EQ(out.size(), 65536u);
}

}  // namespace
