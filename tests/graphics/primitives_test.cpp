// 2-D primitives and the screen capture on memory windows at every depth.
#include "test_paths.h"
#include "graphics/primitives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/files.h"
#include "graphics_fixture.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using gfxtest::GraphicsTest;

// Checks the 2-D drawing calls by drawing into small memory windows and reading the result back,
// pixel by pixel, as raw bytes, or as a saved capture file. The tests share the global current
// window: select makes the window that the drawing calls, the clip rectangle and lit() all work
// on, so loops over depths release one before selecting the next. Captures go through savescreen
// into the image directory and come back through readfile; the golden test compares those bytes
// with a checked-in image.
class Primitives : public GraphicsTest {
 protected:
  // The file layer's handle table lives in the memory manager, which the
  // fixture takes down after each test.
  void TearDown() override {
    closefilehandles();
    GraphicsTest::TearDown();
  }
  // Coordinates of every pixel of the current window that is not 0.
  static std::vector<std::pair<int32_t, int32_t>> lit() {
    // Scans row by row, left to right, so expected point lists must be in that order whatever
    // direction a line was drawn in.
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t y = 0; y < currentwindow.height; ++y)
      for (int32_t x = 0; x < currentwindow.width; ++x)
        if (gfxtest::windowpixel(x, y) != 0) out.emplace_back(x, y);
    return out;
  }
  static std::vector<uint8_t> readfile(const fs::path& p) {
    // A file that can't be opened gives an empty vector, so a missing image shows up as a size or
    // content mismatch in the caller.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static fs::path imagedir() {
    const fs::path dir = fs::path(ZEBOR_BINARY_DIR) / "images";
    fs::create_directories(dir);
    // Captures are written through the game's file layer, which writes only
    // inside its roots.
    plat::files_add_root(dir.string());
    return dir;
  }
};

using Points = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(Primitives, FourBitFillMasksTheValueAndKeepsNeighbourNibbles) {
  WIND* w = select(8, 2, 4);
  // The arguments are x, y, width and height: columns 1 to 3 of row 0. Of 0x1F only the low nibble
  // 0xF may be stored. Pixels are read 16 bytes past pixelbase, two to a byte with the even column
  // in the low nibble.
  fillrect(1, 0, 3, 1, 0x1F);
  const uint8_t* row = w->pixelbase + 16;
  EXPECT_EQ(row[0], 0xF0);  // column 0 (low nibble) untouched, column 1 filled
  EXPECT_EQ(row[1], 0xFF);
  EXPECT_EQ(row[2], 0x00);
  EXPECT_EQ(row[w->pitch], 0x00) << "the second row is untouched";
}

TEST_F(Primitives, FillsAreClippedAtEveryDepth) {
  for (int32_t depth : {4, 8, 15, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    select(10, 6, depth);
    // The right and bottom bounds are exclusive: columns 2 to 6 and rows 1 to 3, so 5 x 3 = 15
    // pixels are lit.
    setcliprect(2, 1, 7, 4);
    fillrect(-5, -5, 100, 100, 3);
    EXPECT_EQ(lit().size(), 15u);
    EXPECT_EQ(getpixel(2, 1), 3u);
    EXPECT_EQ(getpixel(6, 3), 3u);
    EXPECT_EQ(getpixel(7, 3), 0u) << "outside the clip rectangle reads 0";
    resetcliprect();
    // With the clip lifted, a 0 here is the stored pixel and no longer the answer for a clipped
    // read, which proves the fill stopped at the edge.
    EXPECT_EQ(getpixel(7, 3), 0u);
    EXPECT_EQ(getpixel(1, 1), 0u);
    releasewindow();
  }
}

TEST_F(Primitives, ClipRectangleIsLimitedToTheWindow) {
  WIND* w = select(10, 10, 8);
  setcliprect(-5, -3, 100, 200);
  EXPECT_EQ(currentwindow.clipx0, 0);
  EXPECT_EQ(currentwindow.clipy0, 0);
  EXPECT_EQ(currentwindow.clipx1, 10);
  EXPECT_EQ(currentwindow.clipy1, 10);
  clearwindow(9);
  EXPECT_EQ(lit().size(), 100u);
  EXPECT_EQ(w->pitch, 10);
}

TEST_F(Primitives, BoxCornersInEitherOrderGiveTheSameOutline) {
  select(32, 32, 8);
  drawbox(20, 20, 10, 10, 5);
  const Points first = lit();
  // Both corners are included, so 10 to 20 is 11 pixels a side, and 4 x 11 less the 4 corners
  // counted twice gives 40.
  EXPECT_EQ(first.size(), 40u);  // an 11 x 11 outline
  EXPECT_EQ(getpixel(10, 10), 5u);
  EXPECT_EQ(getpixel(20, 20), 5u);
  EXPECT_EQ(getpixel(15, 15), 0u);
  clearwindow(0);
  drawbox(10, 10, 20, 20, 5);
  EXPECT_EQ(lit(), first);
}

TEST_F(Primitives, ShortLinesPlotTheExpectedPixels) {
  struct Case {
    const char* name;
    int32_t x0, y0, x1, y1;
    Points want;  // in row order
  };
  // The minor coordinate is rounded to the nearest pixel: from (0, 0) to (3, 1), y is 1/3 at x = 1
  // and stays 0, then 2/3 at x = 2 and becomes 1. The reversed line must light the same pixels.
  const Case cases[] = {
      {"point", 2, 2, 2, 2, {{2, 2}}},
      {"xmajor", 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"xmajor_reversed", 3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"ymajor", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {"vertical", 1, 0, 1, 2, {{1, 0}, {1, 1}, {1, 2}}},
      {"rising", 0, 2, 2, 0, {{2, 0}, {1, 1}, {0, 2}}},
  };
  for (int32_t depth : {8, 16, 24}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(depth));
      select(6, 6, depth);
      drawline(c.x0, c.y0, c.x1, c.y1, 1);
      EXPECT_EQ(lit(), c.want);
      releasewindow();
    }
  }
}

TEST_F(Primitives, ClippedLinesStayInsideTheClipRectangle) {
  select(10, 10, 8);
  setcliprect(2, 2, 6, 6);
  drawline(0, 0, 9, 9, 7);
  // The clip's far edge is exclusive, so of the diagonal only 2 to 5 remain, and clipping must not
  // shift them off it.
  EXPECT_EQ(lit(), (Points{{2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  clearwindow(0);
  drawline(0, 8, 9, 8, 7);  // wholly outside
  EXPECT_TRUE(lit().empty());
}

TEST_F(Primitives, LinesThroughPutpixelStopAfter1999Pixels) {
  select(2100, 2100, 24);
  drawline(0, 0, 2099, 2099, 0xABCDEF);
  // The count includes the starting pixel: 0 to 1998 are the 1999 pixels drawn, and 1999 is the
  // first one left out.
  EXPECT_EQ(getpixel(1998, 1998), 0xABCDEFu);
  EXPECT_EQ(getpixel(1999, 1999), 0u);
  releasewindow();
  select(2100, 2100, 16);
  drawline(0, 0, 2099, 2099, 0x1234);
  EXPECT_EQ(getpixel(2099, 2099), 0x1234u) << "direct lines have no limit";
}

TEST_F(Primitives, PutpixelKeepsTheOtherNibble) {
  WIND* w = select(4, 1, 4);
  putpixel(1, 0, 0xA);
  putpixel(0, 0, 0x5);
  // Column 4 is one past the width; unclipped, it would land in the low nibble of the next byte,
  // which is checked to be 0 below.
  putpixel(4, 0, 0xF);  // outside
  EXPECT_EQ(w->pixelbase[16], 0xA5);
  EXPECT_EQ(getpixel(1, 0), 0xAu);
  EXPECT_EQ(w->pixelbase[17], 0x00);
}

TEST_F(Primitives, ArithmeticHelpers) {
  EXPECT_EQ(lerp1616(0, 100, 0x8000), 50);
  // The fraction is 16.16 fixed point, so 0x8000 is one half: 10.5 gives 11, while 0x7FFF falls
  // just short of it and gives 10.
  EXPECT_EQ(lerp1616(10, 11, 0x8000), 11) << "half rounds up";
  EXPECT_EQ(lerp1616(10, 11, 0x7FFF), 10);
  EXPECT_EQ(lerp1616(100, 0, 0x4000), 75);
  buildrecip4();
  initrecip4();
  // Entry 0 has no reciprocal and holds 0. The others checked are 2^30 / i, truncated, plus 1: for
  // i = 3, 0x15555555 + 1.
  EXPECT_EQ(recip4a[0], 0u);
  EXPECT_EQ(recip4a[1], 0x40000001u);
  EXPECT_EQ(recip4a[1024], (1u << 20) + 1);
  EXPECT_EQ(recip4b[3], 0x15555556u);
}

TEST_F(Primitives, PointInConvexPolygon) {
  // Clockwise on screen (y down): the products are non-positive inside.
  const int32_t square[] = {0, 0, 10, 0, 10, 10, 0, 10};
  EXPECT_EQ(pointinpoly(5, 5, 4, square), 1);
  // On a vertex or an edge a product is 0, which still counts as inside; only a product of the
  // wrong sign rejects the point.
  EXPECT_EQ(pointinpoly(0, 0, 4, square), 1) << "a vertex";
  EXPECT_EQ(pointinpoly(10, 5, 4, square), 1) << "an edge";
  EXPECT_EQ(pointinpoly(11, 5, 4, square), 0);
  EXPECT_EQ(pointinpoly(5, -1, 4, square), 0);
}

TEST_F(Primitives, CaptureSizesAndHeaders) {
  struct Case {
    int32_t depth;
    int32_t size;
    uint8_t maptype, imagetype, bits;
  };
  // An 18-byte TGA header comes first. At 8 bits a palette of 256 x 3 = 768 bytes follows, so
  // pixels start at 786; at 16 bits they start at 18 and take two bytes each.
  const Case cases[] = {{8, 786 + 320 * 200, 1, 1, 8}, {16, 18 + 320 * 200 * 2, 0, 2, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    select(400, 300, c.depth);
    // The capture covers the clip rectangle, not the whole 400 x 300 window: 330 - 10 = 320 by 220
    // - 20 = 200. Its top left pixel is therefore (10, 20), the first one in the file.
    setcliprect(10, 20, 330, 220);
    putpixel(10, 20, c.depth == 16 ? 0xF800 : 7);
    putpixel(11, 20, c.depth == 16 ? 0x07E0 : 7);
    const fs::path file = imagedir() / ("capture_" + std::to_string(c.depth) + ".tga");
    ASSERT_EQ(savescreen(file.c_str()), c.size);
    const std::vector<uint8_t> got = readfile(file);
    ASSERT_EQ(static_cast<int32_t>(got.size()), c.size);
    EXPECT_EQ(got[1], c.maptype);
    EXPECT_EQ(got[2], c.imagetype);
    EXPECT_EQ(gfxtest::rd16(&got[5]), c.maptype ? 256 : 0);
    EXPECT_EQ(got[7], c.maptype ? 24 : 0);
    EXPECT_EQ(gfxtest::rd16(&got[8]), 10);
    // The vertical origin is measured from the bottom of the window: 300 - 220 = 80 rows lie below
    // the captured area.
    EXPECT_EQ(gfxtest::rd16(&got[10]), 300 - 220);
    EXPECT_EQ(gfxtest::rd16(&got[12]), 320);
    EXPECT_EQ(gfxtest::rd16(&got[14]), 200);
    EXPECT_EQ(got[16], c.bits);
    // Bit 5 of the descriptor marks the rows as stored from the top down.
    EXPECT_EQ(got[17], 0x20);
    if (c.depth == 8) {
      const uint32_t colour = currentpalette[7];
      // Palette entry 7 starts 7 x 3 = 21 bytes into the palette, with blue, green and red in that
      // order.
      EXPECT_EQ(got[18 + 21], static_cast<uint8_t>(colour)) << "blue first";
      EXPECT_EQ(got[18 + 23], static_cast<uint8_t>(colour >> 16));
      EXPECT_EQ(got[786], 7);
    } else {
      EXPECT_EQ(gfxtest::rd16(&got[18]), 0x7C00) << "red as 5:5:5";
      // Six bits of green become five, so 0x07E0 loses its lowest green bit and moves down to
      // 0x03E0.
      EXPECT_EQ(gfxtest::rd16(&got[20]), 0x03E0) << "green as 5:5:5";
    }
    EXPECT_EQ(currentwindow.clipx0, 10) << "the drawing state comes back";
    releasewindow();
  }
}

// ---- golden images --------------------------------------------------------------------
//
// A scene of fills, boxes and lines at every depth, captured with savescreen
// into images/ beside the test executables and compared with the checked-in
// image. Set ZEBOR_UPDATE_GOLDEN=1 to write the images again (only on purpose).

class PrimitiveGolden : public Primitives, public ::testing::WithParamInterface<int32_t> {};

TEST_P(PrimitiveGolden, SceneMatchesItsImage) {
  const int32_t depth = GetParam();
  select(48, 36, depth);
  // Up to 8 bits the colours are small palette indices; deeper windows all get the same wider
  // values.
  const uint32_t a = depth <= 8 ? 3 : 0x00C0FFEE, b = depth <= 8 ? 9 : 0x00F81F07, c = depth <= 8 ? 12 : 0x7E0;
  clearwindow(depth <= 8 ? 1 : 0x00102030);
  fillrect(-3, 5, 20, 9, a);
  fillrect(30, 28, 40, 40, b);
  drawbox(44, 2, 25, 20, c);
  drawline(0, 35, 47, 0, b);
  drawline(2, 2, 12, 33, a);
  drawline(-10, 18, 60, 22, c);
  setcliprect(5, 3, 40, 30);
  drawline(0, 0, 47, 35, c);
  // Only columns 36 to 39 and rows 3 to 5 of this fill lie inside the clip rectangle.
  fillrect(36, 0, 20, 6, a);
  const std::string name = "primitives_" + std::to_string(depth) + ".tga";
  const fs::path file = imagedir() / name;
  // savescreen writes just the clip rectangle, so without this reset the image would lack
  // everything outside it.
  resetcliprect();
  ASSERT_GT(savescreen(file.c_str()), 0);
  const std::vector<uint8_t> got = readfile(file);
  const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests" / "graphics" / "golden" / name;
  // The new image is written before the comparison reads it, so a run with the variable set
  // compares the capture with itself.
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary)
        .write(reinterpret_cast<const char*>(got.data()), static_cast<std::streamsize>(got.size()));
  }
  EXPECT_TRUE(got == readfile(golden)) << file << " differs from " << golden;
}

// Each depth listed needs its own primitives_<depth>.tga among the golden images; a new depth
// fails until that image exists.
INSTANTIATE_TEST_SUITE_P(Depths, PrimitiveGolden, ::testing::Values(4, 8, 15, 16, 24, 32),
                         [](const ::testing::TestParamInfo<int32_t>& i) { return "Depth" + std::to_string(i.param); });

}  // namespace
