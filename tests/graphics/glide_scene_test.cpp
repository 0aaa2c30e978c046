// One scene (a textured cube in perspective, a two-part arm in front of
// it, a 4:4:4:4 overlay and a fade quad) drawn through the Glide back end
// onto the board, compared with its golden image exactly, and with the
// recording back end's reference rasteriser before the fade: the two paths
// may differ only where perspective-correct and affine texturing pick
// different texels (most on the cube face seen edge-on) and on triangle
// edges: at most 3 % of the pixels the reference covers, by more than 24
// in a channel (5:6:5 rounding is less).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "test_paths.h"
#include "graphics/backend.h"
#include "graphics/backend_scene.h"
#include "graphics/glide/glide.h"
#include "graphics/recording_backend.h"
#include "platform/glide.h"
#include "platform/module.h"

namespace {

using namespace backendscene;

class GlideScene : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::module_reset();
    plat::glide_reset();
    GLIDEReset();
  }
  void TearDown() override {
    GLIDEReset();
    gfxtest::removerecorder();
    resetbackends();
    plat::glide_reset();
    plat::module_reset();
  }
};

TEST_F(GlideScene, MatchesItsGoldenImageAndTheReferencePath) {
  gfxtest::installrecorder(3);
  drawscene(backendrow(3));
  const std::vector<uint32_t> reference = gfxtest::recorder().image;
  gfxtest::removerecorder();

  const BackEndOps glide = GLIDEOps();
  ASSERT_EQ(glide.hwinit(), 1);
  ASSERT_EQ(glide.hwsetvideomode(1, 2, 1), 1);
  drawscene(glide);
  std::vector<uint16_t> before(static_cast<size_t>(kW * kH));
  ASSERT_EQ(glide.hwreadregion(0, 0, kW, kH, before.data()), 1);
  // The reference clears to 0 whatever the clear colour: there, the board
  // must show its background; elsewhere the colours must agree.
  const uint32_t background = widen(0x1108);  // 0x102040 in 5:6:5
  int32_t differing = 0;
  int32_t covered = 0;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t a = widen(before[static_cast<size_t>(y * kW + x)]);
      const uint32_t b = reference[static_cast<size_t>(y * 640 + x)] & 0xFFFFFF;
      if (b == 0) {
        differing += a != background;
        continue;
      }
      ++covered;
      for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) {
          ++differing;
          break;
        }
      }
    }
  }
  EXPECT_GT(covered, 8000);
  EXPECT_LE(differing, covered * 3 / 100) << differing << " of " << covered << " pixels differ";
  // The checker, the arm and the overlay are all there.
  EXPECT_EQ(widen(before[static_cast<size_t>(150 * kW + 86)]), 0xC68242u);   // upper arm, 0xC08040 in 5:6:5
  EXPECT_EQ(widen(before[static_cast<size_t>(40 * kW + 278)]), 0xFF00FFu);  // overlay stripe

  drawfade(glide);
  std::vector<uint16_t> after(static_cast<size_t>(kW * kH));
  ASSERT_EQ(glide.hwreadregion(0, 0, kW, kH, after.data()), 1);
  // Background 0x102040 darkened by 192/255: 12, 24, 48 before the 5:6:5 cut.
  EXPECT_EQ(widen(after[5]), widen(static_cast<uint16_t>((12 >> 3) << 11 | (24 >> 2) << 5 | (48 >> 3))));

  namespace fs = std::filesystem;
  const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests/graphics/golden/glide_scene.bin";
  const auto* bytes = reinterpret_cast<const char*>(after.data());
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary).write(bytes, static_cast<std::streamsize>(after.size() * 2));
  }
  std::ifstream in(golden, std::ios::binary);
  const std::vector<char> expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(expected.size(), after.size() * 2) << golden;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes)) << "differs from " << golden;
}

}  // namespace
