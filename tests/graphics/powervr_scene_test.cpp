// The scene of backend_scene.h drawn through the PowerVR back end onto the
// headless display, compared with its golden image exactly, and with the
// two other paths: the Glide back end and the recording back end's
// reference rasteriser.
//
// Stated tolerance: the paths may differ where the texel choice differs
// (Glide scales texture coordinates by 255 where the board here spans
// the texture exactly, and the reference is affine) and on triangle
// edges; the 5:6:5 cube texture loses its lowest green bit on this board.
// At most 3 % of the covered pixels may differ by more than 24 in a
// channel, against either path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "test_paths.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "graphics/backend.h"
#include "graphics/headless_modes.h"
#include "graphics/backend_scene.h"
#include "graphics/glide/glide.h"
#include "graphics/powervr/powervr.h"
#include "graphics/recording_backend.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/glide.h"
#include "platform/module.h"
#include "platform/sgl.h"

namespace {


using namespace backendscene;

class PowerVRScene : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
    inittimer(120);
    plat::display_reset();
    plat::module_reset();
    plat::sgl_reset();
    plat::glide_reset();
    PVRReset();
    GLIDEReset();
    offer565modes();
    ASSERT_NE(initwindow(640, 480, 0), 0u);
  }
  void TearDown() override {
    PVRReset();
    GLIDEReset();
    gfxtest::removerecorder();
    resetbackends();
    closemainwindow();
    plat::display_reset();
    plat::glide_reset();
    plat::sgl_reset();
    plat::module_reset();
    stoptimer();
    plat::clock_shutdown();
  }
};

std::vector<uint32_t> widened(const std::vector<uint16_t>& pixels) {
  std::vector<uint32_t> out(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) out[i] = widen(pixels[i]);
  return out;
}

// The scene (and the fade when asked) as one frame through the PowerVR
// back end, read back from the rendered buffer.
std::vector<uint16_t> powervrframe(const BackEndOps& ops, bool fade) {
  drawscene(ops);
  if (fade) drawfade(ops);
  ops.hwflushwindow();
  std::vector<uint16_t> image(static_cast<size_t>(kW * kH));
  EXPECT_EQ(ops.hwreadregion(0, 0, kW, kH, image.data()), 1);
  ops.hwswapbuffers();
  ops.hwfreetextures();
  return image;
}

TEST_F(PowerVRScene, MatchesItsGoldenImageAndTheOtherPaths) {
  // The reference path.
  gfxtest::installrecorder(3);
  drawscene(backendrow(3));
  const std::vector<uint32_t> reference = gfxtest::recorder().image;
  gfxtest::removerecorder();
  // The Glide path.
  const BackEndOps glide = GLIDEOps();
  ASSERT_EQ(glide.hwinit(), 1);
  ASSERT_EQ(glide.hwsetvideomode(1, 2, 1), 1);
  drawscene(glide);
  std::vector<uint16_t> glideimage(static_cast<size_t>(kW * kH));
  ASSERT_EQ(glide.hwreadregion(0, 0, kW, kH, glideimage.data()), 1);
  GLIDEReset();
  // The PowerVR path.
  const BackEndOps pvr = POWERVROps();
  ASSERT_EQ(pvr.hwinit(), 1);
  ASSERT_EQ(pvr.hwsetvideomode(1, 2, 1), 1);
  const std::vector<uint32_t> before = widened(powervrframe(pvr, false));

  // Against Glide: every pixel (both clear to the same background).
  const int32_t againstglide = differing(before, widened(glideimage), 24);
  EXPECT_LE(againstglide, kW * kH * 3 / 100) << againstglide << " pixels differ from the Glide path";
  // Against the reference: where it drew (it clears to 0).
  int32_t covered = 0, againstreference = 0;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t b = reference[static_cast<size_t>(y * 640 + x)] & 0xFFFFFF;
      if (b == 0) continue;
      ++covered;
      againstreference += differing({before[static_cast<size_t>(y * kW + x)]}, {b}, 24);
    }
  }
  EXPECT_GT(covered, 8000);
  EXPECT_LE(againstreference, covered * 3 / 100) << againstreference << " of " << covered;
  // The arm and the overlay stripe are where they belong. The arm's
  // 0xC08040 in 5:6:5 as on the Glide path; the 4:4:4:4 stripe 0xF0F0
  // (alpha 15, red 0, green 15, blue 0) is pure green.
  EXPECT_EQ(before[static_cast<size_t>(150 * kW + 86)], 0xC68242u);
  EXPECT_EQ(before[static_cast<size_t>(40 * kW + 278)], widen(glideimage[static_cast<size_t>(40 * kW + 278)]));

  const std::vector<uint16_t> after = powervrframe(pvr, true);
  // Background 0x102040 darkened by 192/255 under the fade.
  EXPECT_EQ(widen(after[5]), widen(static_cast<uint16_t>((12 >> 3) << 11 | (24 >> 2) << 5 | (48 >> 3))));

  namespace fs = std::filesystem;
  const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests/graphics/golden/powervr_scene.bin";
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
