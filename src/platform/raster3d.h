// The 3-D device's triangle rasteriser: the one software renderer that both
// stand-in 3-D libraries (glide.h, sgl.h) draw with. It is separate from the
// engine's own software renderer on purpose: the engine's back ends are
// tested against a device that knows nothing of the engine.
//
// A draw call takes a target (a colour buffer of 16 or 32 bits and an
// optional depth buffer of floats, one per pixel), the render state and the
// vertices. Pixels are sampled at their centres; an edge that passes exactly
// through a centre owns it only when it is a top or a left edge, so shared
// edges are drawn once. Texture coordinates and colours are interpolated
// perspective-correct through 1/w; depth is interpolated linearly in the
// chosen depth quantity.
//
// Fragments go through: colour and alpha sources (iterated, texture or
// texture times iterated), chroma key on the texel, alpha test, depth test,
// blending, and the write of colour and (when enabled) depth. The clip
// window and the target's edges bound every write.
//
// Plain functions over plain records; no state of its own, so any number of
// devices may use it at once from one thread each.
#pragma once

#include <cstdint>
#include <limits>

namespace plat {

// Colour-buffer layouts.
enum class RasterPixel : int32_t {
  rgb565 = 0,    // 16 bits
  argb1555 = 1,  // 16 bits
  xrgb8888 = 2,  // 32 bits
};

struct RasterTarget {
  uint8_t* pixels = nullptr;
  int32_t pitch = 0;  // bytes
  int32_t width = 0;
  int32_t height = 0;
  RasterPixel format = RasterPixel::rgb565;
  float* depth = nullptr;  // width x height floats, or null (no depth test or write)
};

// Texture layouts.
enum class TexelFormat : int32_t {
  p8 = 0,        // 8-bit index into a palette of 0x..RRGGBB words (alpha 255)
  argb1555 = 1,
  rgb565 = 2,
  argb4444 = 3,
  rgb888 = 4,    // 3 bytes a texel: blue, green, red
  xrgb8888 = 5,  // 4 bytes a texel: blue, green, red, unused (alpha 255)
};

struct RasterTexture {
  TexelFormat format = TexelFormat::rgb565;
  int32_t width = 0;   // texels
  int32_t height = 0;
  const uint8_t* texels = nullptr;   // rows of width texels, packed
  const uint32_t* palette = nullptr; // 256 entries, p8 only (null: grey ramp)
};

// A vertex as the device takes it: screen position, a linear depth (used by
// the z mode), 1/w, colour channels 0..255 and texture coordinates in texels
// multiplied by 1/w.
struct RasterVertex {
  float x = 0, y = 0;
  float ooz = 0;
  float oow = 1;
  float r = 0, g = 0, b = 0, a = 0;
  float sow = 0, tow = 0;
};

namespace raster {
// Comparison functions of the depth and alpha tests.
inline constexpr int32_t never = 0, less = 1, equal = 2, lessequal = 3, greater = 4, notequal = 5,
                         greaterequal = 6, always = 7;
// Depth quantities: off, ooz, w (1/oow, near is small), 1/w (near is large).
inline constexpr int32_t depth_off = 0, depth_z = 1, depth_w = 2, depth_invw = 3;
// Colour and alpha sources.
inline constexpr int32_t source_iterated = 0, source_texture = 1, source_modulate = 2;
// Blend factors.
inline constexpr int32_t zero = 0, srcalpha = 1, dstalpha = 3, one = 4, oneminussrcalpha = 5,
                         oneminusdstalpha = 7;
// Culling: none, drop triangles of negative area, drop those of positive
// area (area of (v1 - v0) x (v2 - v0) in screen coordinates, y down).
inline constexpr int32_t cull_none = 0, cull_negative = 1, cull_positive = 2;
}  // namespace raster

struct RasterState {
  int32_t depthmode = raster::depth_off;
  int32_t depthfunc = raster::always;
  bool depthwrite = false;
  float depthbias = 0;  // added to the depth quantity before the test
  int32_t colour = raster::source_iterated;
  int32_t alpha = raster::source_iterated;
  const RasterTexture* texture = nullptr;  // null: the sources fall back to iterated
  bool bilinear = false;
  bool clamps = true;  // false wraps
  bool clampt = true;
  bool blend = false;
  int32_t srcfactor = raster::one;
  int32_t dstfactor = raster::zero;
  int32_t alphafunc = raster::always;
  uint8_t alpharef = 0;
  bool chromakey = false;
  uint32_t chromakeyvalue = 0;  // 0x..RRGGBB; texels of this colour are dropped
  int32_t cull = raster::cull_none;
  // Pixels with clipleft <= x < clipright and cliptop <= y < clipbottom.
  int32_t clipleft = 0, cliptop = 0;
  int32_t clipright = std::numeric_limits<int32_t>::max();
  int32_t clipbottom = std::numeric_limits<int32_t>::max();
};

// Draws one triangle; answers the number of pixels written.
int32_t raster_triangle(const RasterTarget& target, const RasterState& state, const RasterVertex& v0,
                        const RasterVertex& v1, const RasterVertex& v2);
// One-pixel-wide line from a towards b (b's own pixel is not drawn).
int32_t raster_line(const RasterTarget& target, const RasterState& state, const RasterVertex& a,
                    const RasterVertex& b);
// The pixel that holds the vertex.
int32_t raster_point(const RasterTarget& target, const RasterState& state, const RasterVertex& v);
// Fills the clip window: the colour (0xAARRGGBB) when colourwrite, the
// depth value when the target has a depth buffer and depthwrite.
void raster_clear(const RasterTarget& target, const RasterState& state, uint32_t colour, bool colourwrite,
                  float depth, bool depthwrite);

// The texel colour at (s, t) in texels, 0xAARRGGBB.
uint32_t raster_sample(const RasterTexture& texture, float s, float t, bool bilinear, bool clamps, bool clampt);
// One texel decoded to 0xAARRGGBB (index = y * width + x).
uint32_t raster_texel(const RasterTexture& texture, int32_t index);
// Bytes a texel of the format takes.
int32_t raster_texel_bytes(TexelFormat format);
// A pixel of the target as 0xAARRGGBB (16-bit channels widened by
// repeating their high bits; 565 and 8888 pixels read with alpha 255),
// and the encoding of a colour into the target's layout.
uint32_t raster_read(const RasterTarget& target, int32_t x, int32_t y);
uint32_t raster_encode(RasterPixel format, uint32_t argb);
uint32_t raster_decode(RasterPixel format, uint32_t pixel);

}  // namespace plat
