// Player shadows in real match frames: under every skater in view the ice
// is darkened by the arena's remap table (ice times 0.9) where his body and
// joint quads fall.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "matchframes_fixture.h"

namespace {

using matchframes::Image;

// The frame's ice: the commonest entry of its lower half.
uint8_t iceentry(const Image& im) {
  int32_t counts[256] = {};
  for (int32_t y = im.height / 2; y < im.height; ++y)
    for (int32_t x = 0; x < im.width; ++x) ++counts[im.at(x, y)];
  int32_t best = 0;
  for (int32_t i = 1; i < 256; ++i)
    if (counts[i] > counts[best]) best = i;
  return static_cast<uint8_t>(best);
}

// Entries whose colour is the ice's darkened by the shadow remap (0.9), each
// channel within 8.
std::vector<bool> shadowentries(const Image& im, uint8_t ice) {
  std::vector<bool> out(256, false);
  const uint8_t* c = &im.palette[3u * ice];
  for (int32_t i = 0; i < 256; ++i) {
    bool near = true;
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t want = c[k] * 9 / 10, got = im.palette[3u * static_cast<uint32_t>(i) + static_cast<uint32_t>(k)];
      near = near && got >= want - 8 && got <= want + 8;
    }
    out[static_cast<size_t>(i)] = near;
  }
  return out;
}

class PlayerShadowFrames : public matchframes::MatchRunTest<PlayerShadowFrames> {
 protected:
  static void SetUpTestSuite() {
    startrun("--seed " + std::to_string(matchframes::kSeed) + " --frames frames --shot broadcast,rafters --ticks " +
                 std::to_string(matchframes::kLineupTick) + "," + std::to_string(matchframes::kPlayTick),
             "shadows.txt");
  }
};

TEST_F(PlayerShadowFrames, EverySkaterInViewDarkensTheIceAtHisFeet) {
  int32_t skaters = 0, shadowed = 0;
  for (const uint32_t tick : {matchframes::kLineupTick, matchframes::kPlayTick})
    for (const std::string shot : {"broadcast", "rafters"}) {
      const std::string base = matchframes::framelead(tick, shot);
      Image im;
      ASSERT_TRUE(matchframes::readimage(testutil::read_bytes(run_->dir() / "frames" / (base + ".tga")), im)) << base;
      const uint8_t ice = iceentry(im);
      const std::vector<bool> shadow = shadowentries(im, ice);
      ASSERT_FALSE(shadow[ice]) << base;
      for (const matchframes::Facts::Box& b : matchframes::parsefacts(run_->text("frames/" + base + ".txt")).boxes) {
        // Skaters wholly in the picture, not the goalies or the referee.
        if (b.model % 6 == 0 || b.model > 11) continue;
        if (b.x0 < 8 || b.y0 < 0 || b.x1 >= im.width - 8 || b.y1 >= im.height - 4) continue;
        // The band of his feet: the lowest 12 rows of his box and 4 below,
        // 8 columns wider on each side.
        int32_t dark = 0, plain = 0, all = 0;
        for (int32_t y = b.y1 - 12; y < b.y1 + 4; ++y)
          for (int32_t x = b.x0 - 8; x < b.x1 + 8; ++x) {
            if (y < 0) continue;
            const uint8_t v = im.at(x, y);
            dark += shadow[v] ? 1 : 0;
            plain += v == ice ? 1 : 0;
            ++all;
          }
        // Only where he stands on open ice.
        if (plain * 3 < all) continue;
        ++skaters;
        if (dark >= 3) ++shadowed;
        else ADD_FAILURE() << base << ": model " << b.model << " has " << dark << " shadow pixels at his feet";
      }
    }
  EXPECT_GT(skaters, 20);  // the check saw players, not empty frames
  EXPECT_EQ(shadowed, skaters);
}

}  // namespace
