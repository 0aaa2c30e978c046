// Shape blits: clipping, the row-operation calls, every family at every
// depth against golden images, and hand-computed pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_paths.h"
#include "graphics/blit.h"
#include "graphics/convert.h"
#include "graphics_fixture.h"
#include "mkdata/shape_writer.h"

namespace {

namespace fs = std::filesystem;
using gfxtest::GraphicsTest;
using gfxtest::makeshape;
using gfxtest::rd16;
using gfxtest::rd32;
using gfxtest::windowpixel;

// Holds the windows of one test. window() makes each new window current, so the drawing calls and
// windowpixel, which take no window argument, work on the latest one.
class Blit : public GraphicsTest {
 protected:
  WIND* window(int32_t width, int32_t height, int32_t depth, uint8_t fill = 0) {
    WIND* w = createwindowsimple(width, height, depth, MEM_VMM);
    EXPECT_NE(w, nullptr);
    // Pixel data starts 16 bytes past pixelbase. The fill is bytewise, so at 16 bits a fill of
    // 0x55 reads back as 0x5555, and at 4 bits 0x99 gives two pixels of 9.
    std::memset(w->pixelbase + 16, fill, static_cast<size_t>(w->pitch) * height);
    setwindow(w);
    windows_.push_back(w);
    return w;
  }
  void TearDown() override {
    // The current window is released before the loop frees the windows, since the last one made is
    // still set. The base class cleans up after that.
    releasewindow();
    for (WIND* w : windows_) freewindow(w);
    GraphicsTest::TearDown();
  }
  std::vector<WIND*> windows_;
};

TEST_F(Blit, ClipsAtTheLeftEdgeAndDrawsNothingOutside) {
  std::vector<uint8_t> px(20);
  for (int i = 0; i < 20; ++i) px[i] = static_cast<uint8_t>(i + 1);
  uint8_t* s = makeshape(SHAPE_8, 20, 1, px);
  window(30, 4, 8);
  // At x = -10 the first ten columns fall outside, so column 10 (value 11) lands on window column
  // 0 and column 19 (value 20) on column 9.
  blitshape(s, -10, 1);
  EXPECT_EQ(windowpixel(0, 1), 11u);  // the shape's 11th column
  EXPECT_EQ(windowpixel(9, 1), 20u);
  EXPECT_EQ(windowpixel(10, 1), 0u);
  EXPECT_EQ(windowpixel(0, 0), 0u);
  // The right edge is exclusive: columns 5 to 7 can be drawn and column 8 cannot. The shape at 9
  // starts beyond it, and the one at -30 ends at column -11.
  setcliprect(5, 0, 8, 4);
  blitshape(s, 9, 2);  // wholly right of the clip rectangle
  blitshape(s, -30, 2);
  for (int x = 0; x < 30; ++x) EXPECT_EQ(windowpixel(x, 2), 0u) << x;
  blitshape(s, 0, 3);  // clipped on both sides
  EXPECT_EQ(windowpixel(4, 3), 0u);
  EXPECT_EQ(windowpixel(5, 3), 6u);
  EXPECT_EQ(windowpixel(7, 3), 8u);
  EXPECT_EQ(windowpixel(8, 3), 0u);
  freeblock(s);
}

// Stands in for a row operation and writes no pixels. RowOps takes plain functions with no object
// behind them, so the counts are static and each measurement has to reset calls first.
struct CallLog {
  static inline int calls = 0;
  static inline int32_t last = 0;
  static void row(const uint8_t*, uint8_t*, int32_t n) {
    ++calls;
    last = n;
  }
};

TEST_F(Blit, ContiguousBlockIsOneRowOperationCall) {
  uint8_t* s = makeshape(SHAPE_8, 640, 480);
  window(640, 480, 8);
  // The same counter fills all six row entries, so a call is counted whichever of them shapeblit
  // picks.
  const RowOps counting = {CallLog::row, CallLog::row, CallLog::row, CallLog::row, CallLog::row, CallLog::row, nullptr, 2, 0};
  CallLog::calls = 0;
  shapeblit(s, 0, 0, counting);
  EXPECT_EQ(CallLog::calls, 1);
  EXPECT_EQ(CallLog::last, 640 * 480);
  // Clipped rows are no longer contiguous: one call per row.
  CallLog::calls = 0;
  // One column to the right, the 640 wide shape loses its last column. Source and window rows then
  // have gaps between the 639 drawn pixels, so the 480 rows can't be joined.
  shapeblit(s, 1, 0, counting);
  EXPECT_EQ(CallLog::calls, 480);
  EXPECT_EQ(CallLog::last, 639);
  freeblock(s);
}

TEST_F(Blit, FourBitAtAnOddColumnLandsOnTheEvenColumnToItsLeft) {
  // The low nibble is the left pixel: 0x21 holds 1 then 2.
  uint8_t* s = makeshape(SHAPE_4, 4, 1, {0x21, 0x43});  // 1 2 3 4
  window(8, 2, 4);
  // Whole bytes are copied without shifting nibbles. Column 3 is in byte 3 / 2 = 1, which covers
  // columns 2 and 3, so the four pixels land on columns 2 to 5 instead of 3 to 6.
  blitshape(s, 3, 0);
  // Column 3's byte is 1; the row starts at its low nibble (column 2).
  EXPECT_EQ(windowpixel(2, 0), 1u);
  EXPECT_EQ(windowpixel(3, 0), 2u);
  EXPECT_EQ(windowpixel(5, 0), 4u);
  EXPECT_EQ(windowpixel(6, 0), 0u);
  // Clipped by one column: the source skips 4 / 8 = 0 bytes, so the shape's
  // first pixel lands on column 0.
  blitshape(s, -1, 1);
  EXPECT_EQ(windowpixel(0, 1), 1u);
  EXPECT_EQ(windowpixel(1, 1), 2u);
  EXPECT_EQ(windowpixel(2, 1), 0u);  // 3 pixels left: one whole byte copied
  freeblock(s);
}

TEST_F(Blit, TransparentFourBitKeepsTheDestinationNibble) {
  uint8_t* s = makeshape(SHAPE_4, 4, 1, {0x20, 0x03});  // 0 2 3 0
  window(4, 1, 4, 0x99);
  // Index 0 is the transparent one at 4 bits, and it is tested per nibble, not per byte: 0x20 over
  // 0x99 gives 0x29, and 0x03 over 0x99 gives 0x93.
  putshapetrans(s, 0, 0);
  EXPECT_EQ(windowpixel(0, 0), 9u);
  EXPECT_EQ(windowpixel(1, 0), 2u);
  EXPECT_EQ(windowpixel(2, 0), 3u);
  EXPECT_EQ(windowpixel(3, 0), 9u);
  freeblock(s);
}

TEST_F(Blit, TransparentEightOnSixteenSkips255AndWritesBlack) {
  uint8_t* s = makeshape(SHAPE_8, 4, 1, {255, 0, 15, 255});
  window(4, 1, 16, 0x55);
  // Kept for comparison after the blit, because a change left in the shared palette would alter
  // later drawing.
  const uint32_t saved = currentpalette[255];
  putshapetrans(s, 0, 0);
  EXPECT_EQ(windowpixel(0, 0), 0x5555u);
  EXPECT_EQ(windowpixel(1, 0), 0u);  // black is written
  // Palette entry 15 has 252 in every channel: 252 / 8 = 31 for red and blue and 252 / 4 = 63 for
  // green, which together give 0xFFFF.
  EXPECT_EQ(windowpixel(2, 0), 0xFFFFu & ((31 << 11) | (63 << 5) | 31));
  EXPECT_EQ(windowpixel(3, 0), 0x5555u);
  EXPECT_EQ(currentpalette[255], saved);  // the patched entry is restored
  freeblock(s);
}

TEST_F(Blit, ThirtyTwoOnSixteenOpaqueIgnoresAlphaTransparentKeys) {
  std::vector<uint8_t> px;
  // Opaque black, white with alpha 0x30 (48), opaque white, and black with alpha 0. The inner loop
  // stores each value low byte first.
  for (uint32_t v : {0xFF000000u, 0x30FFFFFFu, 0xFFFFFFFFu, 0x00000000u}) {
    for (int i = 0; i < 4; ++i) px.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  uint8_t* s = makeshape(SHAPE_32, 4, 1, px);
  window(4, 2, 16, 0x55);
  blitshape(s, 0, 0);
  EXPECT_EQ(windowpixel(0, 0), 0u);       // black
  EXPECT_EQ(windowpixel(1, 0), 0xFFFFu);  // alpha ignored
  EXPECT_EQ(windowpixel(2, 0), 0xFFFFu);
  EXPECT_EQ(windowpixel(3, 0), 0u);
  // The transparent blit uses 0 as its "skip" colour at 16 bits, so opaque black has to become 1
  // to be drawn at all. Row 1 still holds the 0x5555 fill, which shows through where a pixel is
  // skipped.
  putshapetrans(s, 0, 1);
  EXPECT_EQ(windowpixel(0, 1), 1u);       // black becomes 1
  EXPECT_EQ(windowpixel(1, 1), 0x5555u);  // alpha below 64: skipped
  EXPECT_EQ(windowpixel(2, 1), 0xFFFFu);
  EXPECT_EQ(windowpixel(3, 1), 0x5555u);
  freeblock(s);
}

TEST_F(Blit, CentredAndOwnPositionEntries) {
  uint8_t* s = makeshape(SHAPE_8, 16, 16);
  std::memset(shapepixels(s), 7, 256);
  setshapecentre(s, 8, 8);
  window(200, 200, 8);
  // The centre is subtracted from the given point: 100 - 8 = 92 is the first column and row drawn,
  // and 92 + 15 = 107 the last.
  blitshapecentre(s, 100, 100);
  EXPECT_EQ(windowpixel(91, 92), 0u);
  EXPECT_EQ(windowpixel(92, 92), 7u);
  EXPECT_EQ(windowpixel(107, 107), 7u);
  EXPECT_EQ(windowpixel(108, 107), 0u);
  setshapeposition(s, 20, 30);
  std::memset(shapepixels(s), 9, 256);
  // The target comes from the position stored in the shape. The pixels were changed to 9 first, so
  // the result can't be mistaken for the earlier blit's 7.
  copyshapepos(s);
  EXPECT_EQ(windowpixel(20, 30), 9u);
  EXPECT_EQ(windowpixel(19, 30), 0u);
  freeblock(s);
}

TEST_F(Blit, RowsWiderThanTheConversionBufferAreConvertedInPieces) {
  constexpr int32_t width = 3000;  // 12000 bytes at 32 bits
  std::vector<uint8_t> px(width);
  // Indices stay below 200, so no pixel is the transparent 255 and every column has a known
  // colour.
  for (int32_t i = 0; i < width; ++i) px[i] = static_cast<uint8_t>(i % 200);
  uint8_t* s = makeshape(SHAPE_8, width, 1, px);
  // One spare pixel on each side of the shape keeps the 0xAB fill, which shows a write before the
  // first or past the last column.
  window(width + 2, 1, 32, 0xAB);
  putshapetrans(s, 1, 0);
  EXPECT_EQ(windowpixel(0, 0), 0xABABABABu);
  // Besides both ends, the columns lie around 1280 and 2560, where a pixel lost or repeated at a
  // join between pieces would show.
  for (int32_t x : {0, 1279, 1280, 1281, 2559, 2560, 2999}) {
    EXPECT_EQ(windowpixel(x + 1, 0), currentpalette[x % 200]) << x;
  }
  EXPECT_EQ(windowpixel(width + 1, 0), 0xABABABABu);
  freeblock(s);
}

TEST_F(Blit, RemappedBlitRemapsThenSkips255) {
  uint8_t* s = makeshape(SHAPE_8, 4, 1, {1, 2, 3, 255});
  shaperemaptable[1] = 40;
  shaperemaptable[2] = 255;  // remapped to transparent
  shaperemaptable[3] = 3;
  window(4, 2, 8, 5);
  // The transparency test is made on the remapped index: pixel 2 becomes 255 and is skipped, so
  // the window's 5 stays.
  putshaperemap(s, 0, 0);
  EXPECT_EQ(windowpixel(0, 0), 40u);
  EXPECT_EQ(windowpixel(1, 0), 5u);
  EXPECT_EQ(windowpixel(2, 0), 3u);
  EXPECT_EQ(windowpixel(3, 0), 5u);  // 255 remaps to itself (identity), skipped
  EXPECT_EQ(shaperemaptable[255], 255);
  freeblock(s);
}

TEST_F(Blit, RemappedEightOnSixteenUsesKeyedColoursOfTheRemappedIndex) {
  uint8_t* s = makeshape(SHAPE_8, 3, 1, {1, 2, 3});
  shaperemaptable[1] = 0;    // black: keyed to 1
  shaperemaptable[2] = 255;  // transparent
  shaperemaptable[3] = 12;   // (252, 84, 84)
  window(3, 1, 16, 0x55);
  putshaperemap(s, 0, 0);
  // Black is keyed to 1 here, whereas the plain transparent blit of 8 on 16 bits writes it as 0.
  EXPECT_EQ(windowpixel(0, 0), 1u);
  EXPECT_EQ(windowpixel(1, 0), 0x5555u);
  // Entry 12 in 5-6-5 bits: 252 / 8 = 31, 84 / 4 = 21 and 84 / 8 = 10.
  EXPECT_EQ(windowpixel(2, 0), static_cast<uint32_t>((31 << 11) | (21 << 5) | 10));
  freeblock(s);
}

TEST_F(Blit, GrabCopiesTheClippedWindowAndKeepsTheFlagNibbles) {
  // Each window pixel holds 10 * y + x, so a grabbed value tells where it came from: 21 is row 2,
  // column 1.
  WIND* w = window(6, 4, 8);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) w->pixelbase[16 + y * 6 + x] = static_cast<uint8_t>(10 * y + x);
  uint8_t* s = makeshape(SHAPE_8, 3, 2);
  std::memset(shapepixels(s), 0xEE, 6);
  // The top nibbles of bytes 13 and 15 are flags that share the position word with the
  // coordinates. Read low byte first, they appear as 0x5000A000 and must survive a new position.
  s[13] = 0xA0;
  s[15] = 0x50;
  grabshape(s, -1, 2);
  // Only the part inside the clip rectangle is filled: shape column 0 lies
  // left of the window.
  const uint8_t want[6] = {0xEE, 20, 21, 0xEE, 30, 31};
  EXPECT_TRUE(std::equal(want, want + 6, shapepixels(s)));
  EXPECT_EQ(shapeposx(s), -1);
  EXPECT_EQ(shapeposy(s), 2);
  EXPECT_EQ(shapeposition(s) & 0xF000F000u, 0x5000A000u);
  // Filled again so that the next comparison can't pass on the pixels left by the first grab.
  std::memset(shapepixels(s), 0xEE, 6);
  grabshapepos(s);  // again at its own position
  EXPECT_TRUE(std::equal(want, want + 6, shapepixels(s)));
  grabshapecentre(s, 1, 1);  // centre (0, 0): at (1, 1)
  // The grab covers columns 1 to 3 of rows 1 and 2: the first pixel is 10 * 1 + 1 = 11 and the
  // last 10 * 2 + 3 = 23.
  EXPECT_EQ(shapepixels(s)[0], 11);
  EXPECT_EQ(shapepixels(s)[5], 23);
  putshapeflip(s, 3, 0);  // the pointer's background save
  EXPECT_EQ(shapepixels(s)[0], 3);
  EXPECT_EQ(shapepixels(s)[5], 15);
  EXPECT_EQ(shapeposx(s), 3);
  EXPECT_EQ(shapeposy(s), 0);
  // A shape of another type is left unchanged (its pixels converted into a
  // temporary copy that receives the window's).
  uint8_t* wide = makeshape(SHAPE_16, 2, 1, {1, 2, 3, 4});
  grabshape(wide, 0, 0);
  EXPECT_EQ(rd32(shapepixels(wide)), 0x04030201u);
  EXPECT_EQ(shapeposx(wide), 0);
  freeblock(s);
  freeblock(wide);
}

TEST_F(Blit, PackedShapesAndOneBitWindowsDrawNothing) {
  uint8_t* s = makeshape(SHAPE_8, 2, 1, {1, 2});
  s[0] |= SHAPE_PACKED;
  window(2, 1, 8);
  blitshape(s, 0, 0);
  putshapetrans(s, 0, 0);
  putshaperemap(s, 0, 0);
  grabshape(s, 0, 0);
  EXPECT_EQ(windowpixel(0, 0), 0u);
  // A refused grab leaves the stored position alone too, not just the pixels.
  EXPECT_EQ(shapeposition(s), 0u);
  // The packed flag is cleared, so from here the window's depth of 1 is the sole reason for
  // drawing nothing.
  s[0] = SHAPE_8;
  WIND* one = window(8, 1, 1);
  blitshape(s, 0, 0);
  putshapetrans(s, 0, 0);
  EXPECT_EQ(one->pixelbase[16], 0);
  freeblock(s);
}

TEST_F(Blit, PixelToColour) {
  struct Case {
    int32_t depth;
    uint32_t pixel, colour;
  };
  // At 15 bits, bit 15 decides the alpha: 0x8001 is opaque with blue 1 * 8, while 0x7C00 has red
  // 31 * 8 = 0xF8 and alpha 0. At 8 and 4 bits the pixel indexes the current palette, and at 1 bit
  // the result is 0.
  const Case cases[] = {{15, 0x8001, 0xFF000008}, {15, 0x7C00, 0x00F80000}, {16, 0xFFFF, 0xFFF8FCF8},
                        {16, 0, 0},               {24, 0x123456, 0x123456}, {32, 0x80123456, 0x80123456},
                        {8, 12, 0xFFFC5454},      {4, 9, 0xFF5454FC},       {1, 1, 0}};
  for (const Case& c : cases) {
    // pixeltocolour gets no depth and reads the pixel as one of the current window, so each case
    // needs its own window.
    window(2, 2, c.depth);
    EXPECT_EQ(pixeltocolour(c.pixel), c.colour) << c.depth;
  }
}

// ---- golden images ---------------------------------------------------------------------
//
// The gallery (every pixel type and palette format) drawn by each family at
// each depth on a 56 x 38 window: a 5 x 4 grid from (-4, -3) in steps of
// (13, 12), so the shapes of the outer cells are clipped at every edge.
// Set ZEBOR_UPDATE_GOLDEN=1 to write the images again (only on purpose).

struct Family {
  // Also the first part of the image's file name, as in blitshape_8.bin, so renaming a family
  // orphans its images.
  const char* name;
  void (*draw)(const uint8_t*, int32_t, int32_t);
};
const Family kFamilies[] = {{"blitshape", blitshape},
                            {"copyshape", copyshape},
                            {"drawshape", drawshape},
                            {"putshapetrans", putshapetrans},
                            {"putshaperemap", putshaperemap}};
const int32_t kDepths[] = {4, 8, 15, 16, 24, 32};

class Golden : public Blit, public ::testing::WithParamInterface<int32_t> {
 protected:
  // Builds the gallery, the remap table and the window afresh for each family, so nothing drawn by
  // one shows in the next. The result is a copy, as the window is freed in TearDown.
  std::vector<uint8_t> draw(const Family& f, int32_t depth) {
    const std::vector<uint8_t> image = mkdata::mk_shape_file(mkdata::mk_shape_gallery());
    auto* file = static_cast<uint8_t*>(allocblock("gallery.fsh", static_cast<int32_t>(image.size()), MEM_VMM));
    std::memcpy(file, image.data(), image.size());
    EXPECT_EQ(shapefilevalid(file, static_cast<int32_t>(image.size())), 1);
    // Since 7 and 255 share no factor, this permutes 0 to 254 (0 becomes 3, 36 becomes 0) and
    // leaves 255, the transparent index, in place.
    for (int32_t i = 0; i < 256; ++i) shaperemaptable[i] = static_cast<uint8_t>(i < 255 ? (i * 7 + 3) % 255 : 255);
    WIND* w = window(56, 38, depth);
    // A varied background rather than a flat one: skipped pixels and misplaced writes then differ
    // from their neighbours and change the image.
    for (int32_t i = 0; i < w->pitch * 38; ++i) w->pixelbase[16 + i] = static_cast<uint8_t>(0x5A ^ (i * 13));
    for (int32_t n = 0; n < numshapes(file); ++n) {
      f.draw(getshape(file, static_cast<uint32_t>(n)), -4 + 13 * (n % 5), -3 + 12 * (n / 5));
    }
    // Takes whole rows by pitch, so bytes past the visible columns are compared as well.
    std::vector<uint8_t> out(w->pixelbase + 16, w->pixelbase + 16 + w->pitch * 38);
    freeblock(file);
    return out;
  }
};

TEST_P(Golden, EveryFamilyMatchesItsImage) {
  const int32_t depth = GetParam();
  const fs::path dir = fs::path(ZEBOR_SOURCE_DIR) / "tests" / "graphics" / "golden";
  const bool update = std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr;
  std::vector<uint8_t> opaque;
  for (const Family& f : kFamilies) {
    const std::vector<uint8_t> got = draw(f, depth);
    const fs::path file = dir / (std::string(f.name) + "_" + std::to_string(depth) + ".bin");
    if (update) {
      // The stream is a temporary, closed at the end of this statement, so the data is on file
      // before it is read back below.
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(got.data()), static_cast<std::streamsize>(got.size()));
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An image that can't be opened reads as empty and fails here with 0 bytes wanted.
    EXPECT_TRUE(got == want) << file << " differs (" << got.size() << " vs " << want.size() << " bytes)";
    // The three opaque families give identical pixels.
    if (std::string(f.name).find("shape") != std::string::npos && f.draw != putshapetrans && f.draw != putshaperemap) {
      // The first opaque family sets the reference for the other two. This check compares drawn
      // results with each other, so it holds even while the images are being rewritten.
      if (opaque.empty()) {
        opaque = got;
      } else {
        EXPECT_TRUE(got == opaque) << f.name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, Golden, ::testing::ValuesIn(kDepths),
                         [](const ::testing::TestParamInfo<int32_t>& i) { return "Depth" + std::to_string(i.param); });

}  // namespace
