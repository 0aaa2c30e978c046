/*
 * Draws a shape scaled and bilinearly filtered into the current window. putshapesmooth turns the
 * wanted size into 16.16 start positions and steps, clips them to the window and sends one span
 * per row to smoothspan32. Both public span functions run the smoothspan template, which picks a
 * texel sampler from the position and hands its result to composite for blending at the window's
 * depth. Everything works on currentwindow; without its pixel base and offset tables the spans
 * draw nothing.
 */
#include "graphics/smooth.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "cmn/memory.h"
#include "graphics/blends.h"
#include "graphics/blit.h"
#include "graphics/convert.h"
#include "graphics/palette.h"
#include "graphics/pixelio.h"
#include "graphics/primitives.h"
#include "graphics/samplers.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"

namespace {

inline uint32_t chan(uint32_t c, int s) { return (c >> s) & 255; }
inline int32_t to32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The source channels are added unscaled, so they must already be multiplied by their alpha: with
// a = 128, a source of 128 over 255 gives 128 + 255 * 127 / 256 = 254.
inline uint32_t overrgb(uint32_t s, uint32_t d, uint32_t a) {
  uint32_t out = 0;
  for (int k = 0; k < 24; k += 8) out |= ((chan(s, k) + chan(d, k) * (255 - a) / 256) & 255) << k;
  return out;
}

inline uint32_t pack16(uint32_t c, bool five) {
  const uint32_t r = chan(c, 16), g = chan(c, 8), b = chan(c, 0);
  return five ? (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3) : (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}
// The low bits lost in packing come back as 0, so a full 5-bit channel reads 31 * 8 = 248, not
// 255.
inline uint32_t unpack16(uint32_t p, bool five) {
  if (five) return ((p >> 10) & 31) * 8 << 16 | ((p >> 5) & 31) * 8 << 8 | (p & 31) * 8;
  return ((p >> 11) & 31) * 8 << 16 | ((p >> 5) & 63) * 4 << 8 | (p & 31) * 8;
}

// One filtered sample composited into pixel (x, y), which lies inside the
// clip rectangle.
void composite(int32_t x, int32_t y, uint32_t s) {
  const uint32_t a = s >> 24;
  if (a < 16) return;
  const WIND& w = currentwindow;
  uint8_t* p = w.pixelbase + w.rowtable[y] + w.columntable[x];
  switch (w.depth) {
    case 15:
    case 16: {
      const bool five = w.depth == 15;
      st16(p, pack16(a >= 240 ? s : overrgb(s, unpack16(ld16(p), five), a), five));
      return;
    }
    case 8: blendpixel8(p, a >= 240 ? s | 0xFF000000u : s); return;
    default:
      if (a >= 240) {
        putpixel(x, y, rgbtopixel(s));
      } else {
        blendpixel(x, y, s);
      }
      return;
  }
}

template <bool Indexed>
void smoothspan(const uint8_t* shape, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t x, int32_t y,
                int32_t count) {
  const WIND& w = currentwindow;
  if (shape == nullptr || w.pixelbase == nullptr || w.rowtable == nullptr || w.columntable == nullptr) return;
  if (y < w.clipy0 || y >= w.clipy1) return;
  const int32_t width = shapewidth(shape), height = shapeheight(shape);
  if (width <= 0 || height <= 0) return;
  const int32_t rowbytes = shaperowbytes(shape);
  const int32_t bytes = Indexed ? 1 : 4;
  const uint8_t* pixels = shapepixels(shape);
  uint32_t buffer[256];
  const uint32_t* palette = Indexed ? getclutptr(shape, buffer) : nullptr;
  // The limits are the last texel's own position, so a clamped sample there has a fraction of 0.
  const int64_t umax = static_cast<int64_t>(width - 1) << 16, vmax = static_cast<int64_t>(height - 1) << 16;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t px = x + i;
    // Pixels left of the clip edge are skipped but still counted in i, so the first drawn pixel
    // samples where it would have without clipping.
    if (px < w.clipx0) continue;
    if (px >= w.clipx1) break;
    const auto uu = static_cast<int32_t>(std::clamp<int64_t>(u + static_cast<int64_t>(i) * du, 0, umax));
    const auto vv = static_cast<int32_t>(std::clamp<int64_t>(v + static_cast<int64_t>(i) * dv, 0, vmax));
    const uint8_t* t = pixels + static_cast<int64_t>(vv >> 16) * rowbytes + static_cast<int64_t>(uu >> 16) * bytes;
    // The samplers for palette shapes start 64 entries after those for 32-bit shapes.
    const int32_t index = texelsamplerindex(uu, vv) + (Indexed ? 64 : 0);
    const uint32_t texel = Indexed ? palette[*t] : ld32(t);
    composite(px, y, texelsamplers[index](texel, t, rowbytes, palette));
  }
}

}  // namespace

void smoothspan32(const uint8_t* shape, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t x, int32_t y,
                  int32_t count) {
  if (shape == nullptr || shapetype(shape) != SHAPE_32) return;
  smoothspan<false>(shape, u, v, du, dv, x, y, count);
}

void smoothspan8(const uint8_t* shape, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t x, int32_t y,
                 int32_t count) {
  if (shape == nullptr || shapetype(shape) != SHAPE_8) return;
  smoothspan<true>(shape, u, v, du, dv, x, y, count);
}

void putshapesmooth(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (shape == nullptr || (shapetype(shape) & SHAPE_PACKED) != 0) return;
  const int32_t width = shapewidth(shape), height = shapeheight(shape);
  // An empty shape has no texel to sample (and would divide by 0).
  if (width <= 0 || height <= 0) return;
  const int64_t factor = static_cast<int64_t>(w) * 65536 / width;
  // factor is 16.16, so 655 is one hundredth. It is taken before w is raised to 2 and so keeps the
  // sign that decides the swap below.
  if (std::llabs(factor) <= 655) return;
  // At least two pixels each way, because the steps divide by w - 1 and h - 1.
  w = std::max(w, 2);
  h = std::max(h, 2);

  // Half-texel inset: when shrinking, sampling starts half a destination
  // pixel (in source units) less half a texel inside each edge.
  int64_t m = ((int64_t{1} << 32) / std::llabs(factor)) / 2;
  // Halving 100 texels to 50 pixels gives factor 32768 and m = 65536, less half a texel = 32768.
  // Sampling then runs from 0.5 to 98.5 in steps of 98 / 49 = 2 texels. At full size or larger the
  // inset is 0.
  m = m > 0x7FFF ? m - 0x8000 : 0;
  int64_t u0 = m, u1 = static_cast<int64_t>(width) * 65536 - m - 65536;
  int64_t v0 = m, v1 = static_cast<int64_t>(height) * 65536 - m - 65536;
  if (factor < 0) {
    std::swap(u0, u1);
    std::swap(v0, v1);
  }
  const int64_t du = (u1 - u0) / (w - 1), dv = (v1 - v0) / (h - 1);

  const WIND& win = currentwindow;
  if (win.depth < 8) return;  // no blended drawing into 4-bit windows
  int64_t left = x, top = y, right = static_cast<int64_t>(x) + w, bottom = static_cast<int64_t>(y) + h;
  if (left < win.clipx0) {
    u0 += du * (win.clipx0 - left);
    left = win.clipx0;
  }
  if (top < win.clipy0) {
    v0 += dv * (win.clipy0 - top);
    top = win.clipy0;
  }
  right = std::min<int64_t>(right, win.clipx1);
  bottom = std::min<int64_t>(bottom, win.clipy1);
  // Leaving here, before the conversion, means there is no temporary copy to free.
  if (left >= right || top >= bottom) return;

  const uint8_t* src = shape;
  uint8_t* temp = nullptr;
  if (shapetype(shape) != SHAPE_32) {
    temp = convshp(shape, SHAPE_32, 0, 1);
    if (temp == nullptr) return;
    src = temp;
  }
  int64_t v = v0;
  for (int64_t row = top; row < bottom; ++row, v += dv) {
    smoothspan32(src, to32(u0), to32(v), to32(du), 0,
                 static_cast<int32_t>(left), static_cast<int32_t>(row), static_cast<int32_t>(right - left));
  }
  if (temp != nullptr) freeblock(temp);
}
