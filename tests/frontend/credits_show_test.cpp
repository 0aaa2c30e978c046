// The credits show over the generated data set: the files it loads, its
// photo steps over the stepped clock and the mouse rule with a real pointer.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cmn/mouse.h"
#include "cmn/timer.h"
#include "frontend/credits.h"
#include "frontend/credits_testseam.h"
#include "frontend/fe_fixture.h"
#include "gui/guimgr.h"
#include "gui/script_driver.h"
#include "mkdata/credits_writer.h"
#include "platform/window.h"

namespace {

// Pixel (x, y) of a presented-frame capture (uncompressed 24-bit TGA,
// bottom-up rows) as {red, green, blue}.
std::array<int32_t, 3> tgapixel(const std::vector<uint8_t>& tga, int32_t x, int32_t y) {
  if (tga.size() < 18) return {-1, -1, -1};
  const int32_t w = tga[12] | (tga[13] << 8), h = tga[14] | (tga[15] << 8);
  const size_t at = 18u + tga[0] + 3u * static_cast<size_t>((h - 1 - y) * w + x);
  if (x < 0 || y < 0 || x >= w || y >= h || at + 3 > tga.size()) return {-1, -1, -1};
  return {tga[at + 2], tga[at + 1], tga[at]};
}

class CreditsShowTest : public fetest::FrontEndVisitTest {
 protected:
  // Runs n loop passes one tick apart; false when the show ended.
  static bool frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      if (!CREDFrame()) return false;
      waittickstasks(1);
    }
    return true;
  }
  void mouse(uint32_t buttons) {
    EXPECT_TRUE(plat::headless_mouse(320, 240, buttons));
    EXPECT_TRUE(windowidle(guitest::kIdleLimitMs));
  }
};

TEST_F(CreditsShowTest, LoadsTheGeneratedFilesAndMovesThroughThePhotoCredits) {
  ASSERT_TRUE(CREDStart());
  EXPECT_EQ(CREDCurrentCredits().bank1, 24);
  EXPECT_EQ(CREDCurrentCredits().bank2, 18);
  const std::string text = mkdata::mk_credits_text();
  EXPECT_EQ(CREDLineCount(), CREDParseText(text.data(), text.size()).size());
  EXPECT_GT(CREDLineCount(), 16u);
  // One entry takes 34 steps of 3 ticks each.
  ASSERT_TRUE(frames(3 * 34 + 4));
  EXPECT_EQ(CREDCurrentShow().mode, 0);
  EXPECT_EQ(CREDCurrentShow().entry, 1);
  ASSERT_TRUE(frames(3 * 17));
  EXPECT_EQ(CREDCurrentShow().entry, 1);
  EXPECT_FALSE(CREDCurrentShow().rising);
  CREDFinish();
}

TEST_F(CreditsShowTest, AButtonHeldAtTheStartEndsItOnlyAfterARelease) {
  mouse(plat::mk_lbutton);
  ASSERT_TRUE(CREDStart());
  EXPECT_TRUE(frames(30));
  mouse(0);
  EXPECT_TRUE(frames(5));
  mouse(plat::mk_lbutton);
  EXPECT_FALSE(frames(5));
  CREDFinish();
  mouse(0);
}

// Sixty ticks in, the first photo credit is on screen: background A (its
// blue tint), the first entry's arrow at (60, 60) faded well in, its name
// on the grey band and its role below. The show's windows are memory
// windows, which a surface blit cannot read from: every frame came out black.
TEST_F(CreditsShowTest, APhotoCreditFrameShowsBackgroundPointerAndLines) {
  mouse(0);
  // The show starts from the running front end: the GUI manager, and with
  // it the game fonts, are up.
  ASSERT_EQ(GUIInit(), 0);
  ASSERT_TRUE(CREDStart());
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load("60 shot credits_photo\n61 end\n", &error)) << error;
  const auto shots = driver.run([] { return CREDFrame(); }, 100);
  EXPECT_EQ(CREDCurrentShow().mode, 0);
  EXPECT_EQ(CREDCurrentShow().entry, 0);
  CREDFinish();
  ASSERT_EQ(shots.count("credits_photo"), 1u);
  const std::vector<uint8_t>& tga = shots.at("credits_photo");
  ASSERT_GT(tga.size(), 18u + 640u * 480u * 3u - 1u);
  EXPECT_EQ(tga[12] | (tga[13] << 8), 640);
  EXPECT_EQ(tga[14] | (tga[15] << 8), 480);

  // The background: blue above the rest at its bottom right, nowhere black.
  for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{5, 5}, {600, 300}, {320, 200}}) {
    const auto p = tgapixel(tga, x, y);
    EXPECT_GT(p[2], p[0]) << "background at " << x << ", " << y;
    EXPECT_GT(p[2], 40) << "background at " << x << ", " << y;
  }
  // The arrow's shaft, white faded nearly full in, against the blue.
  const auto tip = tgapixel(tga, 60 + 8, 60 + 14);
  EXPECT_GT(tip[0], 180);
  EXPECT_GT(tip[1], 180);
  EXPECT_GT(tip[2], 180);
  // Some pixels of the lines: the name's black on the grey band, the role's
  // white on black.
  int32_t black = 0, white = 0;
  for (int32_t y = 408; y < 480; ++y)
    for (int32_t x = 100; x < 540; ++x) {
      const auto p = tgapixel(tga, x, y);
      if (p[0] < 16 && p[1] < 16 && p[2] < 16) ++black;
      if (p[0] > 235 && p[1] > 235 && p[2] > 235) ++white;
    }
  EXPECT_GT(black, 50);
  EXPECT_GT(white, 50);
  guitest::expectscriptgolden("credits_photo", tga);
}

}  // namespace
