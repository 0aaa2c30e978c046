// The 3-D device's triangle rasteriser (see raster3d.h).
#include "platform/raster3d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace plat {

namespace {

// Channels run on a scale of 0 to 255 and may leave that range during blending; pack brings them
// back.
struct Colour {
  float r = 0, g = 0, b = 0, a = 0;
};

uint8_t byteof(float v) {
  // Written as a negated test because a comparison with NaN is false, so NaN lands here and never
  // reaches the integer conversion. Other values round to nearest: 127.5 becomes 128.
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v + 0.5f);
}

uint32_t pack(const Colour& c) {
  return (static_cast<uint32_t>(byteof(c.a)) << 24) | (static_cast<uint32_t>(byteof(c.r)) << 16) |
         (static_cast<uint32_t>(byteof(c.g)) << 8) | byteof(c.b);
}

Colour unpack(uint32_t argb) {
  return {static_cast<float>((argb >> 16) & 0xFF), static_cast<float>((argb >> 8) & 0xFF),
          static_cast<float>(argb & 0xFF), static_cast<float>(argb >> 24)};
}

// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 + 7 = 255,
// 16 gives 128 + 4 = 132, and 0 stays 0.
uint32_t widen5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t widen6(uint32_t v) { return (v << 2) | (v >> 4); }

// The value is the incoming fragment's and the reference is what it is held against. A function
// code not listed here passes.
bool compare(int32_t func, float value, float reference) {
  switch (func) {
    case raster::never: return false;
    case raster::less: return value < reference;
    case raster::equal: return value == reference;
    case raster::lessequal: return value <= reference;
    case raster::greater: return value > reference;
    case raster::notequal: return value != reference;
    case raster::greaterequal: return value >= reference;
    default: return true;
  }
}

float factor(int32_t f, const Colour& src, const Colour& dst) {
  switch (f) {
    case raster::zero: return 0.0f;
    case raster::srcalpha: return src.a / 255.0f;
    case raster::dstalpha: return dst.a / 255.0f;
    case raster::one: return 1.0f;
    case raster::oneminussrcalpha: return 1.0f - src.a / 255.0f;
    case raster::oneminusdstalpha: return 1.0f - dst.a / 255.0f;
    default: return 0.0f;
  }
}

// Texel coordinate i folded into 0..size-1 by wrapping or clamping.
int32_t fold(int32_t i, int32_t size, bool clamp) {
  if (clamp) return std::clamp(i, 0, size - 1);
  // The remainder takes the sign of i, so -1 with size 8 gives -1 and is moved up to 7.
  const int32_t m = i % size;
  return m < 0 ? m + size : m;
}

// The pitch is in bytes. Nothing is checked here, so callers must keep x and y within the target.
uint8_t* pixelat(const RasterTarget& t, int32_t x, int32_t y) {
  const int32_t bytes = t.format == RasterPixel::xrgb8888 ? 4 : 2;
  return t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + static_cast<std::ptrdiff_t>(x) * bytes;
}

void store(const RasterTarget& t, int32_t x, int32_t y, uint32_t argb) {
  uint8_t* p = pixelat(t, x, y);
  const uint32_t v = raster_encode(t.format, argb);
  if (t.format == RasterPixel::xrgb8888) {
    // Copied bytewise so that the pixel address needs no particular alignment.
    std::memcpy(p, &v, 4);
  } else {
    const auto h = static_cast<uint16_t>(v);
    std::memcpy(p, &h, 2);
  }
}

// The attributes of one fragment.
struct Fragment {
  // In a fragment the colour is already multiplied by oow, and sow and tow are expected to be as
  // well. These products can be interpolated linearly on screen; shade divides oow out again.
  float ooz = 0, oow = 1;
  Colour c;
  float sow = 0, tow = 0;
};

// The pixel rectangle a draw may touch: the clip window within the target.
struct Bounds {
  int32_t left, top, right, bottom;
};

// Right and bottom are exclusive. A clip window wholly outside the target gives left >= right or
// top >= bottom, which the loops and tests treat as empty.
Bounds boundsof(const RasterTarget& t, const RasterState& s) {
  return {std::max(0, s.clipleft), std::max(0, s.cliptop), std::min(t.width, s.clipright),
          std::min(t.height, s.clipbottom)};
}

// Runs one fragment through the pipeline; true when the pixel was written.
bool shade(const RasterTarget& t, const RasterState& s, int32_t x, int32_t y, const Fragment& f) {
  // Undoes the multiplication by oow: a red of 100 at oow 0.5 arrives as 50 and is multiplied by 2
  // here. A zero, negative or NaN oow uses 1 instead of dividing.
  const float w = f.oow > 1e-30f ? 1.0f / f.oow : 1.0f;
  const Colour iterated{f.c.r * w, f.c.g * w, f.c.b * w, f.c.a * w};
  Colour texel = iterated;
  bool textured = s.texture != nullptr && s.texture->texels != nullptr && s.texture->width > 0 &&
                  s.texture->height > 0;
  uint32_t rawtexel = 0;
  if (textured) {
    rawtexel = raster_sample(*s.texture, f.sow * w, f.tow * w, s.bilinear, s.clamps, s.clampt);
    texel = unpack(rawtexel);
  }
  // Without a usable texture the iterated value is taken whatever the source says. A source that
  // is neither iterated nor texture multiplies the two on the 255 scale: 128 with 255 stays 128.
  auto pick = [&](int32_t source, float it, float tx) {
    if (!textured || source == raster::source_iterated) return it;
    if (source == raster::source_texture) return tx;
    return tx * it / 255.0f;
  };
  Colour src{pick(s.colour, iterated.r, texel.r), pick(s.colour, iterated.g, texel.g),
             pick(s.colour, iterated.b, texel.b), pick(s.alpha, iterated.a, texel.a)};
  // The key is compared with the sampled texel, before it is combined with the iterated colour,
  // and alpha is ignored. With bilinear sampling it is the mixed colour that must match.
  if (s.chromakey && textured && (rawtexel & 0xFFFFFF) == (s.chromakeyvalue & 0xFFFFFF)) return false;
  // Alpha is rounded to a whole number first, so the equality tests can match the reference
  // exactly.
  if (!compare(s.alphafunc, static_cast<float>(byteof(src.a)), static_cast<float>(s.alpharef))) return false;
  float* depthcell = nullptr;
  float depth = 0;
  if (t.depth != nullptr && s.depthmode != raster::depth_off) {
    // Depth cells are counted by the target's width, one float per pixel with no padding, unlike
    // the colour rows and their byte pitch.
    depthcell = t.depth + static_cast<std::ptrdiff_t>(y) * t.width + x;
    // The bias goes into the value that is tested and also into the one stored. Modes other than
    // depth_z and depth_w use oow, which grows as w shrinks, so the compare function has to suit
    // the mode.
    depth = (s.depthmode == raster::depth_z ? f.ooz : s.depthmode == raster::depth_w ? w : f.oow) + s.depthbias;
    if (!compare(s.depthfunc, depth, *depthcell)) return false;
  }
  Colour out = src;
  if (s.blend) {
    // A target format without alpha reads back as 255, so dstalpha then acts as one. Sums may
    // exceed 255 here; pack clamps them.
    const Colour dst = unpack(raster_read(t, x, y));
    const float sf = factor(s.srcfactor, src, dst);
    const float df = factor(s.dstfactor, src, dst);
    out = {src.r * sf + dst.r * df, src.g * sf + dst.g * df, src.b * sf + dst.b * df, src.a * sf + dst.a * df};
  }
  store(t, x, y, pack(out));
  // Reached only after every test has passed, so a rejected fragment changes neither colour nor
  // depth. With the depth test off the cell is null and depth is not written either.
  if (depthcell != nullptr && s.depthwrite) *depthcell = depth;
  return true;
}

// Twice the signed area of the triangle a, b, p. With y running down, a = (0,0), b = (4,0) and p =
// (0,4) give 4 * 4 - 0 = 16: positive, as p lies below an edge that runs right.
double edge(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// A top edge is horizontal with the interior below; a left edge runs
// upwards on the left of the interior. With the vertices in the order that
// makes the area positive (clockwise on screen), that is: dy < 0, or dy == 0
// and dx > 0.
bool topleft(double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  return dy < 0 || (dy == 0 && dx > 0);
}

}  // namespace

int32_t raster_texel_bytes(TexelFormat format) {
  switch (format) {
    case TexelFormat::p8: return 1;
    case TexelFormat::rgb888: return 3;
    case TexelFormat::xrgb8888: return 4;
    default: return 2;
  }
}

uint32_t raster_texel(const RasterTexture& tex, int32_t index) {
  const uint8_t* p = tex.texels + static_cast<std::ptrdiff_t>(index) * raster_texel_bytes(tex.format);
  // For one-byte texels 1 % 1 is 0, so the first byte is read twice instead of reading past the
  // end of the texture. The wider formats read byte 1.
  const uint32_t v16 = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1 % raster_texel_bytes(tex.format)]) << 8);
  switch (tex.format) {
    case TexelFormat::p8: {
      // Without a palette the index itself becomes a grey: 0x40 gives 0x404040.
      if (tex.palette == nullptr) return 0xFF000000u | (p[0] * 0x010101u);
      return 0xFF000000u | (tex.palette[p[0]] & 0xFFFFFF);
    }
    case TexelFormat::argb1555:
      return ((v16 & 0x8000) ? 0xFF000000u : 0u) | (widen5((v16 >> 10) & 31) << 16) | (widen5((v16 >> 5) & 31) << 8) |
             widen5(v16 & 31);
    case TexelFormat::rgb565:
      return 0xFF000000u | (widen5(v16 >> 11) << 16) | (widen6((v16 >> 5) & 63) << 8) | widen5(v16 & 31);
    case TexelFormat::argb4444:
      // Multiplying by 0x11 repeats the four bits, so 0x8 becomes 0x88 and 0xF becomes 0xFF.
      return (((v16 >> 12) & 15) * 0x11u << 24) | (((v16 >> 8) & 15) * 0x11u << 16) | (((v16 >> 4) & 15) * 0x11u << 8) |
             ((v16 & 15) * 0x11u);
    case TexelFormat::rgb888:
    case TexelFormat::xrgb8888:
      // The bytes lie in the order blue, green, red. A fourth byte is ignored and the texel counts
      // as opaque.
      return 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
  }
  return 0;
}

// Coordinates are in texels, not in the range 0 to 1. Both axes are folded separately in at(), so
// a bilinear neighbour beyond the edge wraps or clamps like any other texel.
uint32_t raster_sample(const RasterTexture& tex, float s, float t, bool bilinear, bool clamps, bool clampt) {
  auto at = [&](int32_t x, int32_t y) {
    return raster_texel(tex, fold(y, tex.height, clampt) * tex.width + fold(x, tex.width, clamps));
  };
  // Far outside coordinates (and NaN) are pulled into a range where the
  // integer conversions below are defined; the folding does the rest.
  const float limit = 1 << 20;
  s = std::isnan(s) ? 0.0f : std::clamp(s, -limit, limit);
  t = std::isnan(t) ? 0.0f : std::clamp(t, -limit, limit);
  if (!bilinear) return at(static_cast<int32_t>(std::floor(s)), static_cast<int32_t>(std::floor(t)));
  // Texel centres lie at halves, hence the shift. With s = 2.5, x0 is 2 and ax is 0, so texel 2
  // counts alone; with s = 3.0, ax is 0.5 and texels 2 and 3 count equally.
  const float fs = s - 0.5f;
  const float ft = t - 0.5f;
  const auto x0 = static_cast<int32_t>(std::floor(fs));
  const auto y0 = static_cast<int32_t>(std::floor(ft));
  const float ax = fs - static_cast<float>(x0);
  const float ay = ft - static_cast<float>(y0);
  const Colour c00 = unpack(at(x0, y0)), c10 = unpack(at(x0 + 1, y0));
  const Colour c01 = unpack(at(x0, y0 + 1)), c11 = unpack(at(x0 + 1, y0 + 1));
  auto mix = [&](float a, float b, float c, float d) {
    return (a * (1 - ax) + b * ax) * (1 - ay) + (c * (1 - ax) + d * ax) * ay;
  };
  return pack({mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
               mix(c00.a, c10.a, c01.a, c11.a)});
}

// Low bits are cut off, not rounded. For argb1555 only the top alpha bit survives, so alpha 128
// and above sets it.
uint32_t raster_encode(RasterPixel format, uint32_t argb) {
  const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (format) {
    case RasterPixel::rgb565: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case RasterPixel::argb1555: return ((argb >> 31) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case RasterPixel::xrgb8888: return argb | 0xFF000000u;
  }
  return 0;
}

uint32_t raster_decode(RasterPixel format, uint32_t v) {
  switch (format) {
    case RasterPixel::rgb565:
      return 0xFF000000u | (widen5((v >> 11) & 31) << 16) | (widen6((v >> 5) & 63) << 8) | widen5(v & 31);
    case RasterPixel::argb1555:
      return ((v & 0x8000) ? 0xFF000000u : 0u) | (widen5((v >> 10) & 31) << 16) | (widen5((v >> 5) & 31) << 8) |
             widen5(v & 31);
    case RasterPixel::xrgb8888: return v | 0xFF000000u;
  }
  return 0;
}

uint32_t raster_read(const RasterTarget& t, int32_t x, int32_t y) {
  const uint8_t* p = pixelat(t, x, y);
  if (t.format == RasterPixel::xrgb8888) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return raster_decode(t.format, v);
  }
  uint16_t h = 0;
  std::memcpy(&h, p, 2);
  return raster_decode(t.format, h);
}

// Tests the centre of each pixel in the clipped bounding box against the three edges, and passes
// those inside to shade with weighted vertex attributes. Returns the number of pixels written,
// which leaves out fragments that failed a test.
int32_t raster_triangle(const RasterTarget& t, const RasterState& s, const RasterVertex& v0, const RasterVertex& v1,
                        const RasterVertex& v2) {
  double area = edge(v0.x, v0.y, v1.x, v1.y, v2.x, v2.y);
  if (!(area != 0.0) || !std::isfinite(area)) return 0;  // degenerate, NaN or infinite
  // Must come before the swap below, which makes the area positive and loses the winding.
  if ((s.cull == raster::cull_negative && area < 0) || (s.cull == raster::cull_positive && area > 0)) return 0;
  // Work with positive area: swap two vertices when needed.
  const RasterVertex* a = &v0;
  const RasterVertex* b = &v1;
  const RasterVertex* c = &v2;
  if (area < 0) {
    // Exchanging two vertices reverses the winding. The attributes follow, since only pointers are
    // swapped.
    std::swap(b, c);
    area = -area;
  }
  const Bounds bounds = boundsof(t, s);
  const double minx = std::min({a->x, b->x, c->x}), maxx = std::max({a->x, b->x, c->x});
  const double miny = std::min({a->y, b->y, c->y}), maxy = std::max({a->y, b->y, c->y});
  // Finds the first and last pixels whose centres can lie inside: a minx of 2.3 gives ceil(1.8) =
  // 2, with its centre at 2.5, and a maxx of 5.2 gives floor(4.7) = 4, with its centre at 4.5.
  const auto x0 = static_cast<int32_t>(std::max<double>(bounds.left, std::ceil(minx - 0.5)));
  const auto x1 = static_cast<int32_t>(std::min<double>(bounds.right - 1, std::floor(maxx - 0.5)));
  const auto y0 = static_cast<int32_t>(std::max<double>(bounds.top, std::ceil(miny - 0.5)));
  const auto y1 = static_cast<int32_t>(std::min<double>(bounds.bottom - 1, std::floor(maxy - 0.5)));
  // Edge k lies opposite vertex k.
  const bool own0 = topleft(b->x, b->y, c->x, c->y);
  const bool own1 = topleft(c->x, c->y, a->x, a->y);
  const bool own2 = topleft(a->x, a->y, b->x, b->y);
  const RasterVertex* v[3] = {a, b, c};
  int32_t written = 0;
  for (int32_t y = y0; y <= y1; ++y) {
    const double py = y + 0.5;
    for (int32_t x = x0; x <= x1; ++x) {
      const double px = x + 0.5;
      const double e0 = edge(b->x, b->y, c->x, c->y, px, py);
      const double e1 = edge(c->x, c->y, a->x, a->y, px, py);
      const double e2 = edge(a->x, a->y, b->x, b->y, px, py);
      if (e0 < 0 || e1 < 0 || e2 < 0) continue;
      if ((e0 == 0 && !own0) || (e1 == 0 && !own1) || (e2 == 0 && !own2)) continue;
      // Each edge value over the whole area is the weight of the opposite vertex: 1 at that
      // vertex, 0 along the edge, and the three add up to 1.
      const double l[3] = {e0 / area, e1 / area, e2 / area};
      Fragment f{};
      // Needed because a new Fragment starts with oow at 1, which would be added to the sums.
      f.ooz = f.oow = f.c.r = f.c.g = f.c.b = f.c.a = f.sow = f.tow = 0;
      for (int k = 0; k < 3; ++k) {
        const auto lk = static_cast<float>(l[k]);
        f.ooz += lk * v[k]->ooz;
        f.oow += lk * v[k]->oow;
        // Colour is weighted by each vertex's oow here, which makes it perspective correct. sow
        // and tow are summed as given, so the caller must supply them already multiplied by oow.
        f.c.r += lk * v[k]->r * v[k]->oow;
        f.c.g += lk * v[k]->g * v[k]->oow;
        f.c.b += lk * v[k]->b * v[k]->oow;
        f.c.a += lk * v[k]->a * v[k]->oow;
        f.sow += lk * v[k]->sow;
        f.tow += lk * v[k]->tow;
      }
      if (shade(t, s, x, y, f)) ++written;
    }
  }
  return written;
}

namespace {

// Prepares a vertex in the form shade expects, with the colour multiplied by oow as in
// raster_triangle.
Fragment fragmentof(const RasterVertex& v) {
  Fragment f;
  f.ooz = v.ooz;
  f.oow = v.oow;
  f.c = {v.r * v.oow, v.g * v.oow, v.b * v.oow, v.a * v.oow};
  f.sow = v.sow;
  f.tow = v.tow;
  return f;
}

bool inside(const Bounds& b, int32_t x, int32_t y) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; }

}  // namespace

int32_t raster_line(const RasterTarget& t, const RasterState& s, const RasterVertex& a, const RasterVertex& b) {
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = static_cast<double>(b.y) - a.y;
  // The longer axis sets the number of steps, so the pixels follow one another without gaps along
  // it.
  const double length = std::max(std::fabs(dx), std::fabs(dy));
  if (!std::isfinite(length)) return 0;
  // A line longer than any target is cut to the targets' largest size.
  const auto steps = static_cast<int32_t>(std::min(std::ceil(length), 65536.0));
  const Bounds bounds = boundsof(t, s);
  const Fragment fa = fragmentof(a);
  const Fragment fb = fragmentof(b);
  int32_t written = 0;
  // The end point is left out: a line from (0,0) to (4,0) takes 4 steps and touches x = 0 to 3, so
  // joined lines do not draw their common point twice. A line of zero length draws nothing.
  for (int32_t i = 0; i < steps; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(steps);
    const double fx = std::floor(a.x + dx * k);
    const double fy = std::floor(a.y + dy * k);
    // Tested while still in double, so positions far outside the target are dropped before the
    // integer conversion.
    if (fx < bounds.left || fx >= bounds.right || fy < bounds.top || fy >= bounds.bottom) continue;
    const auto x = static_cast<int32_t>(fx);
    const auto y = static_cast<int32_t>(fy);
    Fragment f;
    f.ooz = fa.ooz + (fb.ooz - fa.ooz) * k;
    f.oow = fa.oow + (fb.oow - fa.oow) * k;
    f.c = {fa.c.r + (fb.c.r - fa.c.r) * k, fa.c.g + (fb.c.g - fa.c.g) * k, fa.c.b + (fb.c.b - fa.c.b) * k,
           fa.c.a + (fb.c.a - fa.c.a) * k};
    f.sow = fa.sow + (fb.sow - fa.sow) * k;
    f.tow = fa.tow + (fb.tow - fa.tow) * k;
    if (shade(t, s, x, y, f)) ++written;
  }
  return written;
}

int32_t raster_point(const RasterTarget& t, const RasterState& s, const RasterVertex& v) {
  // The limit of 1e9 lies below the largest int32_t, about 2.1e9, so the conversions below are
  // defined.
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || std::fabs(v.x) > 1e9f || std::fabs(v.y) > 1e9f) return 0;
  const auto x = static_cast<int32_t>(std::floor(v.x));
  const auto y = static_cast<int32_t>(std::floor(v.y));
  if (!inside(boundsof(t, s), x, y)) return 0;
  return shade(t, s, x, y, fragmentof(v)) ? 1 : 0;
}

// Fills only the clip window and goes past the pipeline: no depth, alpha or chroma test and no
// blending applies. The depth is stored as given, without the state's bias, so it must be on the
// scale of the depth mode in use.
void raster_clear(const RasterTarget& t, const RasterState& s, uint32_t colour, bool colourwrite, float depth,
                  bool depthwrite) {
  const Bounds b = boundsof(t, s);
  for (int32_t y = b.top; y < b.bottom; ++y) {
    for (int32_t x = b.left; x < b.right; ++x) {
      if (colourwrite) store(t, x, y, colour);
      if (depthwrite && t.depth != nullptr) t.depth[static_cast<std::ptrdiff_t>(y) * t.width + x] = depth;
    }
  }
}

}  // namespace plat
