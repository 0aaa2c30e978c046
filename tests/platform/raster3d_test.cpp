// The 3-D device's rasteriser: coverage by the pixel-centre and top-left
// rules, perspective-correct interpolation, the texel formats, filtering
// and wrapping, the depth quantities, blending, the alpha test, the chroma
// key, the clip window, culling and both colour-buffer sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/raster3d.h"

namespace {

using plat::RasterPixel;
using plat::RasterState;
using plat::RasterTarget;
using plat::RasterTexture;
using plat::RasterVertex;
using plat::TexelFormat;
namespace raster = plat::raster;

// A small target with its own memory.
struct Canvas {
  int32_t width, height;
  RasterPixel format;
  // Always four bytes a pixel, so a 16-bit format fills only the first half, with its shorter
  // pitch.
  std::vector<uint8_t> pixels;
  // One float a pixel, row by row: in a canvas 4 wide, depth[5] is pixel (1, 1).
  std::vector<float> depth;
  Canvas(int32_t w, int32_t h, RasterPixel f = RasterPixel::xrgb8888)
      : width(w), height(h), format(f), pixels(static_cast<size_t>(w * h * 4)), depth(static_cast<size_t>(w * h), 0) {}
  // The target only points into this canvas's vectors, so it must not outlive the canvas. The
  // pitch is in bytes.
  RasterTarget target() {
    RasterTarget t;
    t.pixels = pixels.data();
    t.pitch = width * (format == RasterPixel::xrgb8888 ? 4 : 2);
    t.width = width;
    t.height = height;
    t.format = format;
    t.depth = depth.data();
    return t;
  }
  uint32_t at(int32_t x, int32_t y) { return plat::raster_read(target(), x, y); }
  // One character a pixel: '#' where the red channel is set, '.' elsewhere.
  std::string mask() {
    std::string s;
    for (int32_t y = 0; y < height; ++y) {
      // Only red counts: a pixel drawn in pure green or blue would show as '.', which is why vtx()
      // defaults to red.
      for (int32_t x = 0; x < width; ++x) s += (at(x, y) & 0xFF0000) ? '#' : '.';
      s += '\n';
    }
    return s;
  }
};

// s and t are given in texels and stored multiplied by oow, since the perspective division is
// undone for each pixel: s = 16 with oow = 0.25 is stored as 4. Colours are passed as plain values
// from 0 to 255. ooz starts at 0, and the depth cases set it afterwards.
RasterVertex vtx(float x, float y, uint32_t argb = 0xFFFF0000, float oow = 1, float s = 0, float t = 0) {
  RasterVertex v;
  v.x = x;
  v.y = y;
  v.oow = oow;
  v.ooz = 0;
  v.r = static_cast<float>((argb >> 16) & 0xFF);
  v.g = static_cast<float>((argb >> 8) & 0xFF);
  v.b = static_cast<float>(argb & 0xFF);
  v.a = static_cast<float>(argb >> 24);
  v.sow = s * oow;
  v.tow = t * oow;
  return v;
}

TEST(Raster3D, ATriangleCoversThePixelCentresInsideItByTheTopLeftRule) {
  Canvas c(8, 6);
  const RasterState s;
  // Corners on pixel corners: (1,1) (7,1) (1,5). Centres on the hypotenuse
  // belong to it only if it is a top or left edge (it is neither).
  EXPECT_EQ(plat::raster_triangle(c.target(), s, vtx(1, 1), vtx(7, 1), vtx(1, 5)), 12);
  // On row 1 the centres lie at y = 1.5, where the hypotenuse is at x = 7 - 1.5 * 0.5 = 6.25, so
  // the centres 1.5 to 5.5 give five pixels. The next rows end at 4.75, 3.25 and 1.75 and give 4,
  // 2 and 1, together 12.
  EXPECT_EQ(c.mask(),
            "........\n"
            ".#####..\n"
            ".####...\n"
            ".##.....\n"
            ".#......\n"
            "........\n");
  // Edges through pixel centres: the top and the left edge keep them, the
  // hypotenuse (x + y = 5) does not.
  Canvas d(8, 6);
  // The top row has its centres on the upper edge and keeps 0.5 to 3.5; 4.5 lies on the hypotenuse
  // and drops out. The rows give 4 + 3 + 2 + 1 = 10.
  EXPECT_EQ(plat::raster_triangle(d.target(), s, vtx(0.5f, 0.5f), vtx(4.5f, 0.5f), vtx(0.5f, 4.5f)), 10);
  EXPECT_EQ(d.mask(),
            "####....\n"
            "###.....\n"
            "##......\n"
            "#.......\n"
            "........\n"
            "........\n");
}

TEST(Raster3D, TwoTrianglesOfAQuadWriteEveryPixelOnce) {
  // Additive blending shows a pixel written twice (or not at all).
  Canvas c(10, 10);
  RasterState s;
  // With both factors one, the source is added to the buffer: a pixel hit once holds 0x10, and one
  // hit by both triangles would hold 0x20 and fail the check below.
  s.blend = true;
  s.srcfactor = raster::one;
  s.dstfactor = raster::one;
  const RasterVertex a = vtx(1.25f, 0.5f, 0xFF100000), b = vtx(9.5f, 1.75f, 0xFF100000);
  const RasterVertex d = vtx(0.5f, 8.25f, 0xFF100000), e = vtx(8.75f, 9.5f, 0xFF100000);
  // Both triangles share the edge from a to e, and a pixel centre on it may belong to only one of
  // them.
  const int32_t n = plat::raster_triangle(c.target(), s, a, b, e) + plat::raster_triangle(c.target(), s, a, e, d);
  int32_t once = 0;
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 10; ++x) {
      const uint32_t red = (c.at(x, y) >> 16) & 0xFF;
      ASSERT_TRUE(red == 0 || red == 0x10) << x << "," << y << " red " << red;
      once += red == 0x10;
    }
  }
  EXPECT_EQ(once, n);
  // The loop accepts pixels left at 0, so this bound is what catches larger holes: the quad's area
  // is 64.875 pixels.
  EXPECT_GT(n, 60);
}

TEST(Raster3D, ColoursAreInterpolatedPerspectiveCorrect) {
  // A horizontal span from black (w = 1) to white (w = 4): at the middle
  // pixel the perspective-correct value is (0 * 1 + 255 * 0.25) / 1.25 of
  // the way, 51, not the screen-space 127.
  Canvas c(16, 4);
  const RasterState s;
  RasterVertex l0 = vtx(0, 0, 0xFF000000, 1.0f), l1 = vtx(0, 4, 0xFF000000, 1.0f);
  // oow is 1 / w, so 0.25 stands for w = 4.
  RasterVertex r0 = vtx(16, 0, 0xFFFFFFFF, 0.25f), r1 = vtx(16, 4, 0xFFFFFFFF, 0.25f);
  plat::raster_triangle(c.target(), s, l0, r0, r1);
  plat::raster_triangle(c.target(), s, l0, r1, l1);
  // Pixel 7's centre is at 7.5 / 16 of the span.
  const double k = 7.5 / 16.0;
  // k is 0.46875, which gives 255 * 0.1172 / 0.6484 = 46.08, so 46 is expected. Plain screen-space
  // interpolation would give about 120, which the bound of 100 below rules out.
  const double value = 255.0 * (k * 0.25) / ((1 - k) * 1.0 + k * 0.25);
  EXPECT_EQ(c.at(7, 2) & 0xFF, static_cast<uint32_t>(std::lround(value)));
  EXPECT_LT(c.at(7, 2) & 0xFF, 100u);
}

TEST(Raster3D, TextureCoordinatesArePerspectiveCorrect) {
  // A 16 x 1 ramp texture: texel i holds blue i * 16. With w going from 1
  // to 4 the texel at a pixel is the perspective-correct one.
  std::vector<uint8_t> texels(16 * 4);
  // Blue is the first byte of an xrgb8888 texel, and the step of 16 lets the texel index be read
  // back from the colour.
  for (int i = 0; i < 16; ++i) texels[static_cast<size_t>(i) * 4] = static_cast<uint8_t>(i * 16);
  RasterTexture tex{TexelFormat::xrgb8888, 16, 1, texels.data(), nullptr};
  Canvas c(16, 2);
  RasterState s;
  s.texture = &tex;
  s.colour = raster::source_texture;
  const RasterVertex a = vtx(0, 0, 0xFFFFFFFF, 1.0f, 0, 0), b = vtx(16, 0, 0xFFFFFFFF, 0.25f, 16, 0);
  const RasterVertex e = vtx(16, 2, 0xFFFFFFFF, 0.25f, 16, 1), d = vtx(0, 2, 0xFFFFFFFF, 1.0f, 0, 1);
  plat::raster_triangle(c.target(), s, a, b, e);
  plat::raster_triangle(c.target(), s, a, e, d);
  for (int32_t x : {0, 5, 10, 15}) {
    const double k = (x + 0.5) / 16.0;
    // At x = 5, k is 0.34375 and the coordinate 16 * 0.0859 / 0.7422 = 1.85, so texel 1 with blue
    // 16 is expected. Without the perspective division it would be texel 5.
    const double texel = 16.0 * (k * 0.25) / ((1 - k) + k * 0.25);
    EXPECT_EQ(c.at(x, 0) & 0xFF, static_cast<uint32_t>(std::floor(texel)) * 16) << x;
  }
}

// texel holds the bytes in memory order, low byte first, and its length is also the expected size
// of one texel.
struct FormatCase {
  const char* name;
  TexelFormat format;
  std::vector<uint8_t> texel;
  uint32_t argb;
};

class TexelFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TexelFormats, DecodeToARGB) {
  const FormatCase& fc = GetParam();
  // The entries have alpha 0, yet the palettised case expects 0xFF, so the decoder must supply the
  // alpha itself.
  static const uint32_t palette[256] = {0, 0x00123456, 0x00ABCDEF};
  RasterTexture tex{fc.format, 1, 1, fc.texel.data(), palette};
  EXPECT_EQ(plat::raster_texel(tex, 0), fc.argb);
  EXPECT_EQ(static_cast<size_t>(plat::raster_texel_bytes(fc.format)), fc.texel.size());
}

// Narrow channels are stretched so that their maximum becomes 255: five-bit 16 turns into 0x84 and
// 31 into 0xFF. A four-bit digit is doubled, so 0x835A becomes 0x883355AA. The single alpha bit of
// argb1555 gives 0xFF or 0, while formats without alpha come out opaque.
INSTANTIATE_TEST_SUITE_P(
    Raster3D, TexelFormats,
    ::testing::Values(FormatCase{"palettised", TexelFormat::p8, {2}, 0xFFABCDEF},
                      // 1 11111 00000 10000: opaque red 31, blue 16
                      FormatCase{"argb1555", TexelFormat::argb1555, {0x10, 0xFC}, 0xFFFF0084},
                      FormatCase{"argb1555_clear", TexelFormat::argb1555, {0x1F, 0x00}, 0x000000FF},
                      // 00001 111111 00010: red 1, green 63, blue 2
                      FormatCase{"rgb565", TexelFormat::rgb565, {0xE2, 0x0F}, 0xFF08FF10},
                      FormatCase{"argb4444", TexelFormat::argb4444, {0x5A, 0x83}, 0x883355AA},
                      FormatCase{"rgb888", TexelFormat::rgb888, {0x01, 0x02, 0x03}, 0xFF030201},
                      FormatCase{"xrgb8888", TexelFormat::xrgb8888, {0x01, 0x02, 0x03, 0x00}, 0xFF030201}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Raster3D, PointSamplingWrapsOrClampsEachDirection) {
  // 2 x 2: 10 20 / 30 40 in blue.
  const uint8_t texels[] = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0};
  RasterTexture tex{TexelFormat::xrgb8888, 2, 2, texels, nullptr};
  // After s and t come the filter switch and then the clamp switches for s and t; false in a clamp
  // switch means wrapping.
  EXPECT_EQ(plat::raster_sample(tex, 0.5f, 0.5f, false, true, true) & 0xFF, 10u);
  EXPECT_EQ(plat::raster_sample(tex, 1.99f, 1.0f, false, true, true) & 0xFF, 40u);
  EXPECT_EQ(plat::raster_sample(tex, 2.5f, 0.5f, false, true, true) & 0xFF, 20u);   // clamped
  EXPECT_EQ(plat::raster_sample(tex, 2.5f, 0.5f, false, false, true) & 0xFF, 10u);  // wrapped
  // -0.5 must round down to texel -1, which wraps to column 1. Cutting it towards zero would pick
  // column 0 and give 10.
  EXPECT_EQ(plat::raster_sample(tex, -0.5f, 0.5f, false, false, true) & 0xFF, 20u);
  EXPECT_EQ(plat::raster_sample(tex, 0.5f, 2.5f, false, true, false) & 0xFF, 10u);
  EXPECT_EQ(plat::raster_sample(tex, 0.5f, 2.5f, false, true, true) & 0xFF, 30u);
  // Absurd coordinates stay defined.
  EXPECT_EQ(plat::raster_sample(tex, std::numeric_limits<float>::quiet_NaN(), 1e30f, false, false, false) & 0xFF, 10u);
}

TEST(Raster3D, BilinearFilteringMixesTheFourNearestTexels) {
  const uint8_t texels[] = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 50, 0, 0, 0};
  RasterTexture tex{TexelFormat::xrgb8888, 2, 2, texels, nullptr};
  EXPECT_EQ(plat::raster_sample(tex, 0.5f, 0.5f, true, true, true) & 0xFF, 10u);  // a texel centre
  // Texel centres lie at 0.5 and 1.5, so 1.0 is halfway between them and mixes 10 and 20 equally.
  EXPECT_EQ(plat::raster_sample(tex, 1.0f, 0.5f, true, true, true) & 0xFF, 15u);
  EXPECT_EQ(plat::raster_sample(tex, 1.0f, 1.0f, true, true, true) & 0xFF, 28u);  // (10+20+30+50)/4 = 27.5
  // Wrapping mixes the last column with the first.
  EXPECT_EQ(plat::raster_sample(tex, 0.0f, 0.5f, true, false, true) & 0xFF, 15u);
  // With clamping, the neighbour left of column 0 is column 0 again, so nothing of the 20 gets in.
  EXPECT_EQ(plat::raster_sample(tex, 0.0f, 0.5f, true, true, true) & 0xFF, 10u);
}

struct DepthCase {
  const char* name;
  int32_t mode;
  int32_t func;
  // The farthest value for the mode, so that the first triangle passes: 65535 when smaller is
  // nearer, 0 when larger is nearer.
  float clear;
  // The near and far triangle's depth inputs: ooz and oow.
  float nearooz, nearoow, farooz, faroow;
};

class DepthModes : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthModes, TheNearerTriangleWinsInEitherOrder) {
  const DepthCase& dc = GetParam();
  // Near first shows that the far triangle is rejected; far first shows that the near one replaces
  // it.
  for (bool nearfirst : {true, false}) {
    Canvas c(4, 4);
    RasterState s;
    s.depthmode = dc.mode;
    s.depthfunc = dc.func;
    s.depthwrite = true;
    plat::raster_clear(c.target(), s, 0, true, dc.clear, true);
    auto tri = [&](uint32_t colour, float ooz, float oow) {
      // The long edge x + y = 8 passes beyond the last pixel centre (3.5, 3.5), so all 16 pixels
      // are covered.
      RasterVertex a = vtx(0, 0, colour, oow), b = vtx(8, 0, colour, oow), d = vtx(0, 8, colour, oow);
      a.ooz = b.ooz = d.ooz = ooz;
      plat::raster_triangle(c.target(), s, a, b, d);
    };
    if (nearfirst) {
      tri(0xFF00FF00, dc.nearooz, dc.nearoow);
      tri(0xFFFF0000, dc.farooz, dc.faroow);
    } else {
      tri(0xFFFF0000, dc.farooz, dc.faroow);
      tri(0xFF00FF00, dc.nearooz, dc.nearoow);
    }
    EXPECT_EQ(c.at(1, 1), 0xFF00FF00u) << (nearfirst ? "near first" : "far first");
  }
}

// For the two w modes oow 0.5 is w = 2 and 0.01 is w = 100: the w buffer keeps the smaller w, the
// inverse one the larger oow. Their ooz values are equal, so a test on z would tie and let the
// later triangle win, which fails with near first.
INSTANTIATE_TEST_SUITE_P(Raster3D, DepthModes,
                         ::testing::Values(DepthCase{"z_buffer", raster::depth_z, raster::lessequal, 65535, 100, 1,
                                                     5000, 1},
                                           DepthCase{"w_buffer", raster::depth_w, raster::lessequal, 65535, 0, 0.5f,
                                                     0, 0.01f},
                                           DepthCase{"inverse_w", raster::depth_invw, raster::greaterequal, 0, 0,
                                                     0.5f, 0, 0.01f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Raster3D, DepthIsWrittenOnlyWhenWritesAreOn) {
  Canvas c(4, 4);
  RasterState s;
  s.depthmode = raster::depth_z;
  s.depthfunc = raster::less;
  // Only the depth is cleared, to 1000; the colour is left alone.
  plat::raster_clear(c.target(), s, 0, false, 1000, true);
  RasterVertex a = vtx(0, 0), b = vtx(8, 0), d = vtx(0, 8);
  a.ooz = b.ooz = d.ooz = 10;
  plat::raster_triangle(c.target(), s, a, b, d);
  EXPECT_EQ(c.depth[5], 1000.0f);
  s.depthwrite = true;
  // The first draw passed the test but stored nothing, so this one meets 1000 again, passes, and
  // now leaves 10 behind.
  plat::raster_triangle(c.target(), s, a, b, d);
  EXPECT_EQ(c.depth[5], 10.0f);
  EXPECT_EQ(plat::raster_triangle(c.target(), s, a, b, d), 0);  // 10 is not less than 10
}

TEST(Raster3D, SourceAlphaBlendingMixesWithTheBuffer) {
  Canvas c(2, 2);
  RasterState s;
  plat::raster_clear(c.target(), s, 0xFF0000C8, true, 0, false);  // blue 200
  s.blend = true;
  s.srcfactor = raster::srcalpha;
  s.dstfactor = raster::oneminussrcalpha;
  // Alpha 64: red 255 * 64/255 = 64, blue 200 * 191/255 = 149.8
  EXPECT_EQ(plat::raster_point(c.target(), s, vtx(0.5f, 0.5f, 0x40FF0000)), 1);
  // Red 64 is 0x40, and blue 149.8 is rounded to 150 = 0x96; cutting it off would give 0x95. The
  // buffer had no red to add.
  EXPECT_EQ(c.at(0, 0) & 0xFFFFFF, 0x400096u);
}

TEST(Raster3D, TextureModulatedByIteratedColourAndAlpha) {
  const uint8_t texel[] = {0x80, 0x80, 0x80, 0x00};  // grey 128
  RasterTexture tex{TexelFormat::xrgb8888, 1, 1, texel, nullptr};
  Canvas c(2, 2);
  RasterState s;
  s.texture = &tex;
  s.colour = raster::source_modulate;
  s.alpha = raster::source_modulate;
  plat::raster_point(c.target(), s, vtx(0, 0, 0x80FF4000));
  // 128 * 255 / 255, 128 * 64 / 255; alpha 255 * 128 / 255
  EXPECT_EQ(plat::raster_sample(tex, 0, 0, false, true, true), 0xFF808080u);
  // 128 * 64 / 255 = 32.1 gives green 0x20, and blue stays 0 because the vertex has none. The mask
  // leaves the alpha out of the comparison.
  EXPECT_EQ(c.at(0, 0) & 0xFFFFFF, 0x802000u);
}

TEST(Raster3D, AlphaTestAndChromaKeyDropFragments) {
  const uint8_t texels[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x20, 0x30, 0x00};  // black, then a colour
  RasterTexture tex{TexelFormat::xrgb8888, 2, 1, texels, nullptr};
  Canvas c(2, 1);
  RasterState s;
  s.texture = &tex;
  s.colour = raster::source_texture;
  s.chromakey = true;
  s.chromakeyvalue = 0;
  // s = 0.5 picks the black texel. It decodes with alpha 0xFF and still matches the key 0, so the
  // key is compared by colour alone.
  EXPECT_EQ(plat::raster_point(c.target(), s, vtx(0, 0, 0xFFFFFFFF, 1, 0.5f, 0.5f)), 0);
  EXPECT_EQ(plat::raster_point(c.target(), s, vtx(1, 0, 0xFFFFFFFF, 1, 1.5f, 0.5f)), 1);
  EXPECT_EQ(c.at(1, 0) & 0xFFFFFF, 0x302010u);
  // A fresh state, without texture or key, so only the alpha test can drop these points: 16 is not
  // greater than 16, but 17 is.
  RasterState t;
  t.alphafunc = raster::greater;
  t.alpharef = 16;
  EXPECT_EQ(plat::raster_point(c.target(), t, vtx(0, 0, 0x10FFFFFF)), 0);
  EXPECT_EQ(plat::raster_point(c.target(), t, vtx(0, 0, 0x11FFFFFF)), 1);
}

TEST(Raster3D, TheClipWindowBoundsDrawingAndClearing) {
  Canvas c(8, 4);
  RasterState s;
  // Left and top are inside the window, right and bottom are not: columns 2 to 4 and rows 1 to 2
  // remain.
  s.clipleft = 2;
  s.cliptop = 1;
  s.clipright = 5;
  s.clipbottom = 3;
  // The triangle covers the whole canvas, so the edges in the mask come from the window alone.
  plat::raster_triangle(c.target(), s, vtx(-100, -100), vtx(300, -100), vtx(-100, 300));
  EXPECT_EQ(c.mask(),
            "........\n"
            "..###...\n"
            "..###...\n"
            "........\n");
  RasterState all;
  // Wipes the canvas through a state with the default window; otherwise the old triangle would
  // hide a clear that did nothing.
  plat::raster_clear(c.target(), all, 0, true, 0, false);
  plat::raster_clear(c.target(), s, 0xFFFF0000, true, 0, false);
  EXPECT_EQ(c.mask(),
            "........\n"
            "..###...\n"
            "..###...\n"
            "........\n");
}

TEST(Raster3D, CullingDropsOneWindingOnly) {
  Canvas c(4, 4);
  RasterState s;
  // The area's sign comes from 4 * 4 - 0 * 0 = 16; swapping b and d makes it -16, the other
  // winding.
  const RasterVertex a = vtx(0, 0), b = vtx(4, 0), d = vtx(0, 4);  // positive area, y down
  s.cull = raster::cull_positive;
  EXPECT_EQ(plat::raster_triangle(c.target(), s, a, b, d), 0);
  EXPECT_GT(plat::raster_triangle(c.target(), s, a, d, b), 0);
  s.cull = raster::cull_negative;
  EXPECT_GT(plat::raster_triangle(c.target(), s, a, b, d), 0);
  EXPECT_EQ(plat::raster_triangle(c.target(), s, a, d, b), 0);
}

TEST(Raster3D, SixteenAndThirtyTwoBitBuffersEncodeTheirWay) {
  // Red 8 >> 3 = 1, green 255 >> 2 = 63 and blue 16 >> 3 = 2, the reverse of the rgb565 decoding
  // case above.
  EXPECT_EQ(plat::raster_encode(RasterPixel::rgb565, 0xFF08FF10), 0x0FE2u);
  // Alpha 0x80 is enough to set the single alpha bit.
  EXPECT_EQ(plat::raster_encode(RasterPixel::argb1555, 0x80FF0084), 0xFC10u);
  EXPECT_EQ(plat::raster_encode(RasterPixel::xrgb8888, 0x00123456), 0xFF123456u);
  for (RasterPixel f : {RasterPixel::rgb565, RasterPixel::argb1555, RasterPixel::xrgb8888}) {
    Canvas c(3, 1, f);
    const RasterState s;
    plat::raster_point(c.target(), s, vtx(1, 0, 0xFFF80408));
    EXPECT_EQ(c.at(1, 0), plat::raster_decode(f, plat::raster_encode(f, 0xFFF80408)));
    // The pixels on both sides must stay empty: a write of the wrong width or at the wrong offset
    // would spill into them.
    EXPECT_EQ(c.at(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(c.at(2, 0) & 0xFFFFFF, 0u);
  }
  // The loop compares against the encoder's own result, so this checks the stored bytes against a
  // fixed number: 31 << 11, 1 << 5 and 1 make 0xF821.
  Canvas c(1, 1, RasterPixel::rgb565);
  plat::raster_point(c.target(), RasterState{}, vtx(0, 0, 0xFFF80408));
  uint16_t raw = 0;
  std::memcpy(&raw, c.pixels.data(), 2);
  EXPECT_EQ(raw, 0xF821u);
}

TEST(Raster3D, LinesAndPointsStayInsideTheTarget) {
  Canvas c(6, 3);
  const RasterState s;
  // The pixel holding the end point is not drawn: from 0.5 to 5.5 the line fills columns 0 to 4.
  EXPECT_EQ(plat::raster_line(c.target(), s, vtx(0.5f, 1.5f), vtx(5.5f, 1.5f)), 5);
  EXPECT_EQ(c.mask(),
            "......\n"
            "#####.\n"
            "......\n");
  // Far too long: cut to a bounded number of steps, nearly all off the target.
  EXPECT_LE(plat::raster_line(c.target(), s, vtx(-1e30f, 0), vtx(1e30f, 0)), 6);
  // Column 6 is the first one outside, as columns run from 0 to 5.
  EXPECT_EQ(plat::raster_point(c.target(), s, vtx(6, 0)), 0);
  EXPECT_EQ(plat::raster_point(c.target(), s, vtx(std::numeric_limits<float>::infinity(), 0)), 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One corner that is not a number drops the whole triangle.
  EXPECT_EQ(plat::raster_triangle(c.target(), s, vtx(nan, 0), vtx(4, 0), vtx(0, 4)), 0);
  // Huge but finite corners must still fill the target exactly: 6 * 3 = 18 pixels.
  EXPECT_EQ(plat::raster_triangle(c.target(), s, vtx(0, 0), vtx(1e30f, 0), vtx(0, 1e30f)), 18);
}

}  // namespace
