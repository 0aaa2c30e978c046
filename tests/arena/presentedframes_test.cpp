// A seeded match's frames as the display shows them: zebor-match --present
// gives the 8-bit view with its overlays to a headless 640 x 480 16-bit
// display, and what that display shows is the 8-bit frame through its
// palette, each channel cut to the display's five bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "matchframes_fixture.h"

namespace {

using matchframes::Image;
using matchframes::Installed;
using matchframes::tickname;

// A true-colour 24-bit image as zebor-match writes the presented frame,
// 0xRRGGBB per pixel, rows from the top; empty for anything else.
std::vector<uint32_t> readtruecolour(const std::vector<uint8_t>& f, int32_t& width, int32_t& height) {
  if (f.size() < 18 || f[1] != 0 || f[2] != 2 || f[16] != 24) return {};
  width = f[12] | (f[13] << 8);
  height = f[14] | (f[15] << 8);
  const bool topdown = (f[17] & 0x20) != 0;
  const size_t start = 18 + f[0], count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (width <= 0 || height <= 0 || f.size() < start + 3 * count) return {};
  std::vector<uint32_t> out(count);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const int32_t row = topdown ? y : height - 1 - y;
      const uint8_t* p = f.data() + start + 3 * (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x));
      out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
  return out;
}

// A colour as a 5-bit-per-channel display shows it, widened back to 8 bits
// with the top bits repeated below.
uint32_t throughfivebits(uint32_t rgb) {
  uint32_t out = 0;
  for (const int shift : {16, 8, 0}) {
    const uint32_t five = (rgb >> shift & 0xFF) >> 3;
    out |= ((five << 3) | (five >> 2)) << shift;
  }
  return out;
}

TEST(PresentedFrames, TheDisplayShowsTheEightBitFrameThroughItsPaletteInSixteenBits) {
  const Installed run;
  ASSERT_TRUE(run.installed());
  // The first shot is the one drawn and presented every frame.
  ASSERT_EQ(run.match("--seed 9 --frames frames --present --shot cam4,broadcast --ticks 120,900", "presented.txt"), 0)
      << run.text("presented.txt.err");
  for (const uint32_t tick : {120u, 900u}) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    Image view;
    ASSERT_TRUE(matchframes::readimage(testutil::read_bytes(run.dir() / "frames" / (tickname(tick) + "-cam4.tga")), view));
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> shown =
        readtruecolour(testutil::read_bytes(run.dir() / "frames" / (tickname(tick) + "-presented.tga")), width, height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    ASSERT_EQ(view.width, 640);
    ASSERT_EQ(view.height, 480);
    int64_t different = 0, cut = 0;
    std::string first;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t want = throughfivebits(view.rgb(x, y));
        const uint32_t got = shown[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        cut += want != view.rgb(x, y);
        if (got == want) continue;
        if (different++ == 0) {
          char text[96];
          std::snprintf(text, sizeof text, "first at (%d, %d): %06x, the view %06x", x, y, got, view.rgb(x, y));
          first = text;
        }
      }
    EXPECT_EQ(different, 0) << first;
    // The palette's colours are not all of five bits: the cut is seen.
    EXPECT_GT(cut, 1000);
  }
}

// The presented frames are written per asked tick: without --ticks the
// option is refused before any match.
TEST(PresentedFrames, PresentingWithoutTicksIsRefused) {
  const Installed run;
  ASSERT_TRUE(run.installed());
  EXPECT_EQ(run.match("--seed 9 --frames frames --present --every 10", "refused.txt"), 2);
  EXPECT_NE(run.text("refused.txt.err").find("--present needs --frames and --ticks"), std::string::npos)
      << run.text("refused.txt.err");
}

}  // namespace
