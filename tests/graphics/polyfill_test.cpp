// Polygon fillers: the flat filler's pixel sets, the texture filler's span
// modes at 8 and 15/16 bits, and the safety of hostile coordinates.
#include "graphics/polyfill.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "graphics/blends.h"
#include "graphics/palette.h"
#include "graphics/polyclip.h"
#include "graphics/scaledblit.h"
#include "graphics/smooth.h"
#include "raster_fixture.h"

namespace {

using gfxtest::PixelSet;
using gfxtest::RasterTest;

// Draws polygons into a small window and compares the pixels read back with sets or values worked
// out by hand. Each test selects a window, calls the flat or the textured filler, then examines
// the current window. Fills are half open: the left column and top row are drawn, the right column
// and bottom row are not, so a rectangle from 10 to 20 covers pixels 10 to 19. The fillers return
// 1 when they draw and 0 when they do not. Remap and blend tables are shared state set outside the
// draw calls, so the tests that change them reset them at the end.
class Fill : public RasterTest {};

TEST_F(Fill, RectangleCoversExactlyItsPixelsEitherWinding) {
  const int32_t cw[] = {10, 10, 20, 10, 20, 15, 10, 15};
  // The same corners in the opposite order. Both lists are drawn with hint 0, so the filler has to
  // cope with either direction by itself.
  const int32_t ccw[] = {10, 10, 10, 15, 20, 15, 20, 10};
  for (const int32_t* p : {cw, ccw}) {
    select(64, 64, 8);
    EXPECT_EQ(drawpoly(5, 4, p, 0, SPAN_SOLID), 1);
    EXPECT_EQ(changed(), rect(10, 10, 20, 15));
    EXPECT_EQ(gfxtest::windowpixel(10, 10), 5u);
  }
}

TEST_F(Fill, FlatTopTriangleSkipsItsZeroHeightEdgeAndFillsBelow) {
  select(64, 64, 8);
  // Row 10 is 20 pixels wide and each row below loses one, down to the single pixel x = 10 on row
  // 29. Row 30, where the triangle ends in a point, stays empty.
  const int32_t tri[] = {10, 10, 30, 10, 10, 30};
  EXPECT_EQ(drawpoly(1, 3, tri, 0, SPAN_SOLID), 1);
  PixelSet want;
  for (int32_t y = 10; y < 30; ++y)
    for (int32_t x = 10; x < 30 - (y - 10); ++x) want.emplace(x, y);
  EXPECT_EQ(changed(), want);
}

TEST_F(Fill, HintOverridesTheComputedOrientationButStillFills) {
  // A wrong hint swaps the chains; the span rule still draws the area.
  select(64, 64, 8);
  const int32_t r[] = {10, 10, 20, 10, 20, 15, 10, 15};
  EXPECT_EQ(drawpoly(5, 4, r, 1, SPAN_SOLID), 1);
  EXPECT_EQ(changed(), rect(10, 10, 20, 15));
}

TEST_F(Fill, PolygonsAreClippedToTheClipRectangle) {
  select(64, 64, 8);
  // The right and bottom limits are exclusive too: columns 12 to 17 and rows 11 to 12 are filled.
  setcliprect(12, 11, 18, 13);
  const int32_t r[] = {0, 0, 40, 0, 40, 40, 0, 40};
  EXPECT_EQ(drawpoly(5, 4, r, 0, SPAN_SOLID), 1);
  EXPECT_EQ(changed(), rect(12, 11, 18, 13));
  const int32_t outside[] = {30, 30, 40, 30, 40, 40};
  // Nothing of this triangle lies inside the clip rectangle, which is reported as 0 rather than as
  // a successful empty draw.
  EXPECT_EQ(drawpoly(5, 3, outside, 0, SPAN_SOLID), 0);
}

TEST_F(Fill, SolidWriterAtEachDepthAndRemapWriterAtEight) {
  const int32_t r[] = {1, 1, 3, 1, 3, 2, 1, 2};
  for (const int32_t depth : {8, 16, 32}) {
    select(8, 8, depth);
    // The colour is cut to the pixel size first: 0x67 at 8 bits, 0x4567 at 16 and the full value
    // at 32.
    EXPECT_EQ(drawpoly(0x1234567u & (depth == 8 ? 0xFF : depth == 16 ? 0xFFFF : 0xFFFFFFFF), 4, r, 0, SPAN_SOLID), 1);
    EXPECT_EQ(changed(), rect(1, 1, 3, 2)) << depth;
  }
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i / 2);
  setremaptable(table);
  select(8, 8, 8, 100);
  // The remap writer takes its input from the window, not from the colour argument: the background
  // 100 becomes table[100] = 50, while colour 0 would have given 0.
  EXPECT_EQ(drawpoly(0, 4, r, 0, SPAN_REMAP), 1);
  EXPECT_EQ(gfxtest::windowpixel(1, 1), 50u);
  EXPECT_EQ(gfxtest::windowpixel(0, 0), 100u);
  select(8, 8, 16);
  // Remapping goes through a 256-entry table, so it is refused at 16 bits.
  EXPECT_EQ(drawpoly(0, 4, r, 0, SPAN_REMAP), 0);
  resetblends();
}

TEST_F(Fill, EdgesLongerThanTheReciprocalTableDivideDirectly) {
  // Zero gives 1 instead of infinity, so a caller can multiply by the result even for an edge of
  // no height.
  EXPECT_FLOAT_EQ(reciprocal(0), 1.0f);
  EXPECT_FLOAT_EQ(reciprocal(3), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(reciprocal(5000), 1.0f / 5000.0f);
  select(16, 2100, 8);
  const int32_t tall[] = {0, 0, 4, 0, 12, 2000, 0, 2000};
  EXPECT_EQ(drawpoly(9, 4, tall, 0, SPAN_SOLID), 1);
  // The right edge runs from x = 4 to 12 over 2000 lines: on line 1999 it
  // lies at 4 + 8 x 1999 / 2000 = 11.996, so the span is pixels 0..10.
  EXPECT_EQ(gfxtest::windowpixel(10, 1999), 9u);
  EXPECT_EQ(gfxtest::windowpixel(11, 1999), 0u);
  // Halfway down, the right edge is at 4 + 8 x 1000 / 2000 = 8, so pixel 7 is the last one drawn.
  EXPECT_EQ(gfxtest::windowpixel(7, 1000), 9u);
  EXPECT_EQ(gfxtest::windowpixel(8, 1000), 0u);
  EXPECT_EQ(gfxtest::windowpixel(3, 0), 9u);
  EXPECT_EQ(gfxtest::windowpixel(4, 0), 0u);
  EXPECT_EQ(gfxtest::windowpixel(0, 2000), 0u);
}

TEST_F(Fill, RowTablesArePowersOfTwoOrTheCachedCustomTable) {
  // Entry n is the offset of row n in a texture 2 to the power 5, or 32, texels wide.
  const int32_t* t = powerrowtable(5);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[4 * 32 + 1], (4 * 32 + 1) * 32);
  uint8_t* square = gfxtest::makeshape(SHAPE_8, 32, 32);
  ASSERT_EQ(selecttexture(square), 1);
  // The pointers themselves are compared: a square 32-wide shape must use the shared table, not an
  // equal copy.
  EXPECT_EQ(currentrowtable(), powerrowtable(5));
  uint8_t* odd = gfxtest::makeshape(SHAPE_8, 24, 10);
  ASSERT_EQ(selecttexture(odd), 1);
  EXPECT_NE(currentrowtable(), powerrowtable(5));
  // A width of 24 is no power of two, so the table is built for this shape and row 9 starts at
  // 216.
  EXPECT_EQ(currentrowtable()[9], 9 * 24);
  // Too tall for its power-of-two table.
  uint8_t* tall = gfxtest::makeshape(SHAPE_8, 4, 40);
  ASSERT_EQ(selecttexture(tall), 1);
  EXPECT_EQ(currentrowtable()[39], 39 * 4);
  freeblock(square);
  freeblock(odd);
  freeblock(tall);
}

// ---- the texture filler ------------------------------------------------------------

// A 32 x 4 8-bit shape whose texel in column x is x + 1.
uint8_t* rampshape() {
  // Texels run from 1 to 32, so they avoid both 0, which the window background uses, and 255,
  // which some modes skip. The caller must release the shape with freeblock.
  std::vector<uint8_t> rows(32 * 4);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i % 32 + 1);
  return gfxtest::makeshape(SHAPE_8, 32, 4, rows);
}

TEST_F(Fill, OneLineTexturedPolygonIsOneSpanAndAFlatOneDrawsNothing) {
  uint8_t* shape = rampshape();
  const int32_t line[] = {10, 20, 30, 20, 20, 20};
  select(64, 64, 8);
  // Without height the flat filler has no rows to fill, whereas the textured filler below treats
  // the same points as a single span.
  EXPECT_EQ(drawpoly(7, 3, line, 0, SPAN_SOLID), 0);
  EXPECT_TRUE(changed().empty());
  // The span takes its coordinates from the leftmost and rightmost vertices, one texel per pixel.
  // The middle vertex at x = 20 carries u = 5 instead of 10, yet pixel 20 must show texel 11, so
  // that vertex has no influence.
  const int32_t uv[] = {0, 0, 20 * 65536, 0, 5 * 65536, 0};
  EXPECT_EQ(drawpolytex(shape, 3, uv, line, 0, 0), 1);
  EXPECT_EQ(changed(), rect(10, 20, 30, 21));
  for (int32_t x = 10; x < 30; ++x) EXPECT_EQ(gfxtest::windowpixel(x, 20), static_cast<uint32_t>(x - 10 + 1)) << x;
  freeblock(shape);
}

TEST_F(Fill, TexturedRectangleMapsTexelsAffinely) {
  uint8_t* shape = rampshape();
  select(64, 64, 8);
  const int32_t r[] = {0, 0, 32, 0, 32, 4, 0, 4};
  // Coordinates are fixed point with 65536 per texel. The far corners stop one unit short of 32
  // and 4, which keeps them inside the last column and row.
  const int32_t uv[] = {0, 0, 32 * 65536 - 1, 0, 32 * 65536 - 1, 4 * 65536 - 1, 0, 4 * 65536 - 1};
  EXPECT_EQ(drawpolytex(shape, 4, uv, r, 0, 0), 1);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 32; ++x) EXPECT_EQ(gfxtest::windowpixel(x, y), static_cast<uint32_t>(x + 1)) << x << "," << y;
  freeblock(shape);
}

TEST_F(Fill, SpansShorterAndLongerThanTwelveAgreeWithPixelByPixel) {
  // Mode 0 writes long spans in groups of four; mode 1 writes pixel by
  // pixel. On texels without 255 they must give the same image.
  uint8_t* shape = rampshape();
  for (int32_t x0 = 0; x0 < 4; ++x0) {
    // Widths 1, 4, 7 and so on up to 40 fall on both sides of twelve and leave every remainder
    // modulo four. With the four starting columns this exercises each alignment of the grouped
    // writes.
    for (int32_t width = 1; width <= 40; width += 3) {
      const int32_t r[] = {x0, 0, x0 + width, 0, x0 + width, 3, x0, 3};
      const int32_t uv[] = {65536, 0, 30 * 65536, 0, 30 * 65536, 3 * 65536, 65536, 3 * 65536};
      select(64, 8, 8);
      // Mode 1 supplies the reference image, which is saved before a window is selected again for
      // mode 0.
      drawpolytex(shape, 4, uv, r, 0, 1);
      std::vector<uint32_t> bytewise;
      for (int32_t x = 0; x < 64; ++x) bytewise.push_back(gfxtest::windowpixel(x, 1));
      select(64, 8, 8);
      drawpolytex(shape, 4, uv, r, 0, 0);
      for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(gfxtest::windowpixel(x, 1), bytewise[static_cast<size_t>(x)]) << x0 << " " << width;
    }
  }
  freeblock(shape);
}

// One row of the table: a shape filled with texel is drawn in the given mode over a window filled
// with destination, and a covered pixel must then equal want. The values are raw pixels of the
// given depth, and name becomes part of the test name.
struct ModeCase {
  int32_t depth;
  int32_t mode;
  uint32_t texel;
  uint32_t destination;
  uint32_t want;
  std::string name;
};

class SpanModes : public RasterTest, public ::testing::WithParamInterface<ModeCase> {};

// translucency table: d / 2; shape remap: t + 1; blend table of texel 7: d ^ 0x55.
TEST_P(SpanModes, WritesTheTexelAsItsModeSays) {
  const ModeCase& c = GetParam();
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i / 2);
  setremaptable(table);
  // The addition wraps in a byte, so 254 becomes 255 and 255 becomes 0. The cases use this to tell
  // whether a mode tests for its special values before or after remapping.
  for (int32_t i = 0; i < 256; ++i) shaperemaptable[i] = static_cast<uint8_t>(i + 1);
  std::array<uint8_t, 256> blend7{};
  for (int32_t i = 0; i < 256; ++i) blend7[static_cast<size_t>(i)] = static_cast<uint8_t>(i ^ 0x55);
  std::array<const uint8_t*, 256> tables{};
  // Only texel 7 gets a table and the other entries stay null, so a mode 7 case at 8 bits must use
  // texel 7.
  tables[7] = blend7.data();
  setblendtables(tables.data());

  const uint8_t type = c.depth == 8 ? SHAPE_8 : shapetypefordepth(c.depth);
  const int32_t bytes = c.depth == 8 ? 1 : 2;
  std::vector<uint8_t> rows(static_cast<size_t>(4 * 4 * bytes));
  // Copies the first one or two bytes of the 32-bit value, which hold its low part on a
  // little-endian machine.
  for (size_t i = 0; i < rows.size(); i += static_cast<size_t>(bytes)) std::memcpy(&rows[i], &c.texel, static_cast<size_t>(bytes));
  uint8_t* shape = gfxtest::makeshape(type, 4, 4, rows);
  select(8, 8, c.depth, c.destination);
  const int32_t r[] = {0, 0, 4, 0, 4, 4, 0, 4};
  const int32_t uv[] = {0, 0, 4 * 65536 - 1, 0, 4 * 65536 - 1, 4 * 65536 - 1, 0, 4 * 65536 - 1};
  drawpolytex(shape, 4, uv, r, 0, c.mode);
  EXPECT_EQ(gfxtest::windowpixel(1, 1), c.want);
  // The quad covers only pixels 0 to 3 in each direction, so (5, 5) must keep the background.
  EXPECT_EQ(gfxtest::windowpixel(5, 5), c.destination);
  freeblock(shape);
  // The blend tables are locals of this test, so the setting is withdrawn before they go out of
  // scope.
  setblendtables(nullptr);
  resetblends();
  resetpalette();
}

// At 8 bits, 255 is the value skipped by modes 1, 2, 5 and 6, and 254 makes modes 2 and 6 shade
// the destination, 100 to 50. Modes 4 to 6 remap first, so a texel of 253 shades in mode 6. Mode 7
// looks the destination up in the texel's table. At 15 and 16 bits the skipped value is 0, modes 0
// and 4 write even that, and modes 5 and 7 store the texel unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, SpanModes,
    ::testing::Values(ModeCase{8, 0, 255, 100, 255, "m0_255_written"}, ModeCase{8, 0, 7, 100, 7, "m0_written"},
                      ModeCase{8, 1, 255, 100, 100, "m1_255_skipped"}, ModeCase{8, 1, 7, 100, 7, "m1_written"},
                      ModeCase{8, 2, 255, 100, 100, "m2_255_skipped"}, ModeCase{8, 2, 254, 100, 50, "m2_254_shades"},
                      ModeCase{8, 2, 7, 100, 7, "m2_written"}, ModeCase{8, 4, 7, 100, 8, "m4_remapped"},
                      ModeCase{8, 4, 255, 100, 0, "m4_255_remapped_to_0"},
                      ModeCase{8, 5, 254, 100, 100, "m5_remapped_255_skipped"},
                      ModeCase{8, 5, 7, 100, 8, "m5_remapped"}, ModeCase{8, 6, 253, 100, 50, "m6_remapped_254_shades"},
                      ModeCase{8, 6, 254, 100, 100, "m6_remapped_255_skipped"},
                      ModeCase{8, 6, 7, 100, 8, "m6_remapped"}, ModeCase{8, 7, 7, 100, 100 ^ 0x55, "m7_blend"},
                      ModeCase{16, 0, 0, 0x1234, 0, "d16_m0_0_written"},
                      ModeCase{16, 0, 0x8421, 0x1234, 0x8421, "d16_m0_written"},
                      ModeCase{16, 4, 0, 0x1234, 0, "d16_m4_0_written"},
                      ModeCase{16, 1, 0, 0x1234, 0x1234, "d16_m1_0_skipped"},
                      ModeCase{16, 2, 0, 0x1234, 0x1234, "d16_m2_0_skipped"},
                      ModeCase{16, 3, 0, 0x1234, 0x1234, "d16_m3_0_skipped"},
                      ModeCase{16, 5, 0, 0x1234, 0x1234, "d16_m5_0_skipped"},
                      ModeCase{16, 5, 0x8421, 0x1234, 0x8421, "d16_m5_written"},
                      ModeCase{16, 6, 0, 0x1234, 0x1234, "d16_m6_0_skipped"},
                      ModeCase{16, 7, 0, 0x1234, 0x1234, "d16_m7_0_skipped"},
                      ModeCase{16, 7, 0x8421, 0x1234, 0x8421, "d16_m7_written"},
                      ModeCase{15, 1, 0, 0x1234, 0x1234, "d15_m1_0_skipped"},
                      ModeCase{15, 0, 0x7C00, 0x1234, 0x7C00, "d15_m0_written"}),
    [](const ::testing::TestParamInfo<ModeCase>& i) { return i.param.name; });

TEST_F(Fill, TextureCoordinatesOutsideTheShapeReadOnlyItsTexels) {
  uint8_t* shape = rampshape();
  select(64, 64, 8);
  const int32_t r[] = {0, 0, 60, 0, 60, 60, 0, 60};
  // The corners lie far outside the 32 x 4 shape, some negative and some near the limit of 32
  // bits. Each pixel must still come from a real texel, hence the range 1 to 32.
  const int32_t uv[] = {-5000000, -900000000, 900000000, -3, 2000000000, 1900000000, -77, 1000000};
  EXPECT_EQ(drawpolytex(shape, 4, uv, r, 0, 0), 1);
  for (const auto& [x, y] : changed()) {
    const uint32_t t = gfxtest::windowpixel(x, y);
    EXPECT_GE(t, 1u);
    EXPECT_LE(t, 32u);
  }
  // No texel is 0, so a full square also proves that no pixel was left out.
  EXPECT_EQ(changed(), rect(0, 0, 60, 60));
  freeblock(shape);
}

TEST_F(Fill, ShapeOfAnotherTypeIsDrawnFromAConvertedCopy) {
  // An 8-bit shape on a 16-bit window: the texels arrive as the 16-bit
  // colours of their palette entries (all distinct and not black here).
  uint8_t rgb[3 * 33];
  for (int32_t i = 0; i < 33; ++i) {
    // Steps of 8 remain distinct when red is reduced to five bits. Entry 32 wraps to 0 and so
    // shares its red only with entry 0, which the ramp never uses.
    rgb[3 * i] = static_cast<uint8_t>(i * 8);
    rgb[3 * i + 1] = static_cast<uint8_t>(255 - i * 4);
    rgb[3 * i + 2] = 200;
  }
  setpalette(0, 33, rgb);
  uint8_t* shape = rampshape();
  select(64, 8, 16);
  const int32_t r[] = {0, 0, 32, 0, 32, 4, 0, 4};
  const int32_t uv[] = {0, 0, 32 * 65536 - 1, 0, 32 * 65536 - 1, 4 * 65536 - 1, 0, 4 * 65536 - 1};
  EXPECT_EQ(drawpolytex(shape, 4, uv, r, 0, 0), 1);
  EXPECT_EQ(changed(), rect(0, 0, 32, 4));
  std::set<uint32_t> colours;
  for (int32_t x = 0; x < 32; ++x) colours.insert(gfxtest::windowpixel(x, 2));
  // As many colours as columns means that no two texels were merged by the conversion.
  EXPECT_EQ(colours.size(), 32u);
  freeblock(shape);
}

TEST_F(Fill, ShapeQuadMapsTheWholeShape) {
  uint8_t* shape = rampshape();
  select(64, 64, 8);
  const int32_t r[] = {0, 0, 32, 0, 32, 4, 0, 4};
  // No texture coordinates are passed: the corners of the shape are matched to the four points in
  // order, so the last pixel shows the last texel of its row, 32.
  EXPECT_EQ(drawshapequad(shape, r, 0, 0), 1);
  EXPECT_EQ(gfxtest::windowpixel(0, 0), 1u);
  EXPECT_EQ(gfxtest::windowpixel(31, 3), 32u);
  freeblock(shape);
}

TEST_F(Fill, SpanModeThreeHandsEachLineToTheFilteredSampler) {
  // The same line through the filter directly, on a second window.
  uint8_t* shape = rampshape();
  const int32_t line[] = {5, 3, 25, 3, 15, 3};
  const int32_t uv[] = {0, 65536, 20 * 65536, 65536, 9 * 65536, 65536};
  WIND* sampled = select(32, 8, 8);
  WIND* direct = createwindowsimple(32, 8, 8, MEM_VMM);
  // Pixels start SHAPE_HEADER bytes after pixelbase. This window is created directly rather than
  // through select, so its eight rows are cleared here before all 32 columns are compared.
  std::memset(direct->pixelbase + SHAPE_HEADER, 0, static_cast<size_t>(direct->pitch) * 8);
  EXPECT_EQ(drawpolytex(shape, 3, uv, line, 0, 3), 1);
  std::vector<uint32_t> got;
  // windowpixel reads the current window, so the first result has to be saved before the other
  // window is made current.
  for (int32_t x = 0; x < 32; ++x) got.push_back(gfxtest::windowpixel(x, 3));
  ASSERT_EQ(setwindow(direct), 1);
  smoothspan8(shape, 0, 65536, 65536, 0, 5, 3, 20);
  for (int32_t x = 0; x < 32; ++x) EXPECT_EQ(gfxtest::windowpixel(x, 3), got[static_cast<size_t>(x)]) << x;
  // Two blank lines would also match, so something must have been drawn.
  EXPECT_FALSE(changed().empty());
  // The direct window is still current and has to be released before it is freed.
  releasewindow();
  freewindow(direct);
  freewindow(sampled);
  freeblock(shape);
}

TEST_F(Fill, LerpfIsAPlusTTimesTheDifference) {
  EXPECT_FLOAT_EQ(lerpf(2.0f, 6.0f, 0.25f), 3.0f);
  // At t = 1 the result is the second value itself, also when the difference is negative.
  EXPECT_FLOAT_EQ(lerpf(2.0f, -6.0f, 1.0f), -6.0f);
}

}  // namespace
