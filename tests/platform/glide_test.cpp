// The "glide2x.dll" module: its entry points in the registry, texture
// memory sizes and the 2 MB line, the board's fixed-point coordinates,
// frame-buffer regions and a swap that reaches the display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/glide.h"
#include "platform/module.h"

namespace {

namespace glide = plat::glide;

// Takes the board through its public calls and then checks three things: what the calls return,
// the counters kept in glide_board(), and the pixels or texels left in memory. The cases share one
// global board, so the fixture resets it and the module registry around each case; exact counts
// such as one straddle or one swap depend on that. A case that needs a window calls open(), which
// runs init, select and window open in that order. The memory-size table has its own fixture
// without a reset, because it only asks for a size computed from four arguments.
class GlideBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::module_reset();
    plat::glide_reset();
  }
  // The display is reset here as well, because the swap case opens it, sets a mode and creates a
  // primary surface.
  void TearDown() override {
    plat::glide_reset();
    plat::module_reset();
    plat::display_reset();
  }
  // ASSERT_EQ needs a void function and returns only from open() itself, so after a failed open
  // the calling case still runs on.
  static void open(int32_t resolution = 7) {
    plat::grGlideInit();
    plat::grSstSelect(0);
    ASSERT_EQ(plat::grSstWinOpen(0, resolution, 0, 0, 0, 2, 1), 1);
  }
};

TEST_F(GlideBoard, TheModuleExportsItsEntryPointsByDecoratedName) {
  const plat::ModuleHandle h = plat::module_load("GLIDE2X.DLL");
  ASSERT_NE(h, 0);
  // The number after @ is the size of the arguments in bytes: the seven 4-byte arguments of
  // grSstWinOpen give 28, the four of grTexSource give 16.
  for (const char* name : {"_grGlideInit@0", "_grSstWinOpen@28", "_grLfbReadRegion@28", "_grTexSource@16",
                           "_grGlideGetVersion@4", "_grDrawTriangle@12"}) {
    EXPECT_NE(plat::module_symbol(h, name), nullptr) << name;
  }
  EXPECT_EQ(plat::module_symbol(h, "grGlideInit"), nullptr);
  char text[80];
  // 200 characters cannot fit in text[80], so the copy must stop at 79 and leave room for the
  // terminator.
  plat::glide_board().version = std::string(200, '7');
  plat::module_cast<void(char*)>(plat::module_symbol(h, "_grGlideGetVersion@4"))(text);
  EXPECT_EQ(std::strlen(text), 79u);  // never more than the buffer
  EXPECT_TRUE(plat::module_free(h));
}

TEST_F(GlideBoard, QueryAnswersTheBoardCountAfterInit) {
  plat::GlideHwConfig config;
  EXPECT_EQ(plat::grSstQueryHardware(&config), 0);  // not initialised
  plat::grGlideInit();
  plat::glide_board().boards = 3;
  EXPECT_EQ(plat::grSstQueryHardware(&config), 1);
  EXPECT_EQ(config.boards, 3);
  plat::glide_board().boards = 0;
  EXPECT_EQ(plat::grSstQueryHardware(&config), 0);
  // These are the arguments open() passes with success; here grSstSelect has not run and the board
  // count is 0.
  EXPECT_EQ(plat::grSstWinOpen(0, 7, 0, 0, 0, 2, 1), 0);  // no board selected
}

// A level halves the 256-texel longer side once per step, so 2 means 64 and 8 means 1. Aspect 3 is
// square, 2 is twice as wide as high, and 6 is eight times as high as wide.
struct MemCase {
  const char* name;
  int32_t smalllod, largelod, aspect, format;
  uint32_t bytes;
};

class GlideMemory : public ::testing::TestWithParam<MemCase> {};

TEST_P(GlideMemory, RequiredBytes) {
  const MemCase& c = GetParam();
  EXPECT_EQ(plat::grTexCalcMemRequired(c.smalllod, c.largelod, c.aspect, c.format), c.bytes);
}

// w64x32 is 64 * 32 * 2 = 4096 bytes. In the mip chain the exact sizes add up to 10922; the 1 x 1
// level needs 2 bytes but counts as 8, which gives 10928. Aspect 7 and level 9 lie just past the
// last accepted values, and bad input yields 0.
INSTANTIATE_TEST_SUITE_P(
    Glide, GlideMemory,
    ::testing::Values(MemCase{"s256_16bit", 0, 0, 3, glide::fmt_rgb565, 131072},
                      MemCase{"s256_8bit", 0, 0, 3, glide::fmt_p8, 65536},
                      MemCase{"w64x32", 2, 2, 2, glide::fmt_argb4444, 4096},
                      MemCase{"t8x64", 2, 2, 6, glide::fmt_argb1555, 1024},
                      MemCase{"s1_rounded_to_8", 8, 8, 3, glide::fmt_rgb565, 8},
                      MemCase{"mip_64_down_to_1", 8, 2, 3, glide::fmt_rgb565,
                              8192 + 2048 + 512 + 128 + 32 + 8 + 8},
                      MemCase{"unknown_format", 0, 0, 3, 0, 0}, MemCase{"bad_aspect", 0, 0, 7, glide::fmt_p8, 0},
                      MemCase{"bad_level", 9, 9, 3, glide::fmt_p8, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlideBoard, NoTextureStraddlesThe2MBLine) {
  std::vector<uint16_t> texels(256 * 256, 0xABCD);
  plat::GlideTexInfo info{0, 0, 3, glide::fmt_rgb565, texels.data()};
  // The texture takes 256 * 256 * 2 = 131072 bytes, so from here half of it would lie beyond the
  // line. The download is refused whole: the counter rises and the first byte stays 0.
  plat::grTexDownloadMipMap(0, glide::line_2mb - 65536, glide::evenodd_both, &info);
  EXPECT_EQ(plat::glide_board().straddles, 1);
  EXPECT_EQ(plat::glide_texture_memory()[glide::line_2mb - 65536], 0);
  plat::grTexDownloadMipMap(0, glide::line_2mb, glide::evenodd_both, &info);
  plat::grTexDownloadMipMap(0, (4u << 20) - 65536, glide::evenodd_both, &info);  // past the end
  // The download past the end of memory does not count as a straddle, so the counter stays at 1.
  EXPECT_EQ(plat::glide_board().straddles, 1);
  // 0xCD is the low byte of 0xABCD, which comes first in little-endian memory.
  EXPECT_EQ(plat::glide_texture_memory()[glide::line_2mb], 0xCD);
  plat::grTexSource(0, glide::line_2mb - 2, glide::evenodd_both, &info);
  EXPECT_FALSE(plat::glide_board().textureset);
  plat::grTexSource(0, glide::line_2mb, glide::evenodd_both, &info);
  EXPECT_TRUE(plat::glide_board().textureset);
}

TEST_F(GlideBoard, CoordinatesAreKeptAsTwelveFourFixedPoint) {
  open();
  plat::GlideVertex v{};
  v.r = 255;
  v.a = 255;
  v.oow = 1;
  // At 786432 a float has steps of 1/16, so adding 10.03 already rounds to 10.0. With base 0 the
  // board has to do that snapping itself, and both bases must hit pixel (10, 20).
  for (float base : {0.0f, 786432.0f}) {
    plat::glide_reset();
    open();
    v.x = base + 10.03f;
    v.y = base + 20.02f;  // 20.99 would snap to 21
    plat::grDrawPoint(&v);
    EXPECT_EQ(plat::raster_read(plat::glide_target(glide::buffer_back), 10, 20), 0xFFFF0000u) << base;
  }
}

TEST_F(GlideBoard, RegionsAreCheckedAgainstTheWindow) {
  open(0);  // 320 x 200
  std::vector<uint16_t> row(4, 0x1234);
  // 316 + 4 = 320 and row 199 is the last, so this region just fits. One column further right the
  // call fails instead of being clipped.
  EXPECT_EQ(plat::grLfbWriteRegion(1, 316, 199, 0, 4, 1, 8, row.data()), 1);
  EXPECT_EQ(plat::grLfbWriteRegion(1, 317, 199, 0, 4, 1, 8, row.data()), 0);
  EXPECT_EQ(plat::grLfbWriteRegion(1, 0, 0, 0, 4, 1, 6, row.data()), 0);  // stride shorter than a row
  EXPECT_EQ(plat::grLfbWriteRegion(1, 0, 0, 1, 4, 1, 8, row.data()), 0);  // not a 5:6:5 source
  EXPECT_EQ(plat::grLfbWriteRegion(2, 0, 0, 0, 4, 1, 8, row.data()), 0);
  std::vector<uint16_t> back(4, 0);
  EXPECT_EQ(plat::grLfbReadRegion(1, 316, 199, 4, 1, 8, back.data()), 1);
  EXPECT_EQ(back, row);
  // back still holds 0x1234 from the read before, so the zeros show that this read filled it and
  // that the write reached buffer 1 only.
  EXPECT_EQ(plat::grLfbReadRegion(0, 316, 199, 4, 1, 8, back.data()), 1);
  EXPECT_EQ(back, std::vector<uint16_t>(4, 0));
}

TEST_F(GlideBoard, ASwapPresentsTheNewFrontOnTheDisplay) {
  ASSERT_TRUE(plat::display_open(false));
  ASSERT_EQ(plat::display_set_mode(640, 480, 16, 0), plat::dd::ok);
  plat::SurfaceDesc desc;
  desc.primary = true;
  ASSERT_NE(plat::surface_create(desc), 0u);
  open();
  plat::grRenderBuffer(glide::buffer_back);
  plat::grBufferClear(0x0000FF00, 0, 0xFFFF);
  const uint32_t before = plat::display_presented().count;
  plat::grBufferSwap(1);
  EXPECT_EQ(plat::glide_board().swaps, 1);
  const plat::PresentedFrame f = plat::display_presented();
  EXPECT_EQ(f.count, before + 1);
  uint16_t pixel = 0;
  // Row 100, byte 200, which is pixel 100 at two bytes each. Full green in 5:6:5 is 63 << 5 =
  // 0x07E0.
  std::memcpy(&pixel, f.pixels.data() + 100 * f.pitch + 200, 2);
  EXPECT_EQ(pixel, 0x07E0);
  // The old front is now the back buffer.
  EXPECT_EQ(plat::raster_read(plat::glide_target(glide::buffer_back), 0, 0), 0xFF000000u);
}

}  // namespace
