#include "graphics/blends.h"

#include <algorithm>
#include <cstring>

#include "graphics/convert.h"
#include "graphics/palette.h"
#include "graphics/pixelio.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"

uint8_t fadetable[256];
uint8_t translucencytable[256];

namespace {

int32_t g_fadelevel = -1;  // the level fadetable holds; -1 none yet
int32_t g_fadebuilds = 0;

// Palettes of the 8-bit-on-16 override rows, prepared by the blit that uses
// them: 16-bit colour in bits 0-15 and alpha in 24-31 (blend), 32-bit colours
// already weighted by the level (fade).
uint32_t g_blend16[256];
uint32_t g_fade32[256];

inline uint32_t chan(uint32_t c, int shift) { return (c >> shift) & 255; }

// src + dst x (255 - a) / 256, kept as a byte.
inline uint32_t over(uint32_t s, uint32_t d, uint32_t a) { return (s + d * (255 - a) / 256) & 255; }

// The three colour channels of s over d; the alpha byte of the result is 0.
inline uint32_t overrgb(uint32_t s, uint32_t d, uint32_t a) {
  return over(chan(s, 16), chan(d, 16), a) << 16 | over(chan(s, 8), chan(d, 8), a) << 8 | over(chan(s, 0), chan(d, 0), a);
}

// 5:6:5 or 5:5:5 pixel from the top bits of an 8-bit-channel colour.
inline uint32_t pack16(uint32_t c, bool five) {
  const uint32_t r = chan(c, 16), g = chan(c, 8), b = chan(c, 0);
  return five ? (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3) : (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}
// A 5:6:5 or 5:5:5 pixel widened (5-bit channels x 8, 6-bit x 4).
inline uint32_t unpack16(uint32_t p, bool five) {
  if (five) return ((p >> 10) & 31) * 8 << 16 | ((p >> 5) & 31) * 8 << 8 | (p & 31) * 8;
  return ((p >> 11) & 31) * 8 << 16 | ((p >> 5) & 63) * 4 << 8 | (p & 31) * 8;
}

// One colour over a 15- or 16-bit pixel: below alpha 16 nothing, from 252 on
// the colour replaces it.
inline void over16(uint32_t s, uint8_t* d, bool five) {
  if (s < 0x10000000u) return;
  if (s >= 0xFC000000u) {
    st16(d, pack16(s, five));
    return;
  }
  st16(d, pack16(overrgb(s, unpack16(ld16(d), five), s >> 24), five));
}

// The same for an entry of a 16-bit palette with alpha, channel by channel
// in the pixel's own precision.
inline void over16entry(uint32_t e, uint8_t* d) {
  if (e < 0x10000000u) return;
  if (e >= 0xFC000000u) {
    st16(d, e & 0xFFFF);
    return;
  }
  const uint32_t a = e >> 24, p = ld16(d);
  const uint32_t r = ((e >> 11) & 31) + ((p >> 11) & 31) * (255 - a) / 256;
  const uint32_t g = ((e >> 5) & 63) + ((p >> 5) & 63) * (255 - a) / 256;
  const uint32_t b = (e & 31) + (p & 31) * (255 - a) / 256;
  st16(d, (r & 31) << 11 | (g & 63) << 5 | (b & 31));
}

// A colour over an 8-bit pixel as the alpha and fade rows do it: the
// channels are composited when the pixel's colour has alpha, else the pixel
// keeps its colour; either way the result is matched to the palette again.
inline void over8(uint32_t s, uint8_t* d) {
  const uint32_t dc = pixeltocolour(*d);
  const uint32_t c = (dc >> 24) != 0 ? overrgb(s, dc, s >> 24) : dc & 0xFFFFFF;
  *d = static_cast<uint8_t>(rgbtopixel(c));
}

inline void over24(uint32_t s, uint8_t* d) {
  const uint32_t a = s >> 24;
  for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(over(chan(s, 8 * k), d[k], a));
}

inline uint32_t fade(uint32_t s) {
  return static_cast<uint32_t>(fadetable[s >> 24]) << 24 | static_cast<uint32_t>(fadetable[chan(s, 16)]) << 16 |
         static_cast<uint32_t>(fadetable[chan(s, 8)]) << 8 | fadetable[s & 255];
}

// The nearest palette index of a colour, through the inverse map when there is one.
inline uint8_t nearestindex(uint32_t c) {
  const uint32_t r = chan(c, 16), g = chan(c, 8), b = chan(c, 0);
  if (inversetable != nullptr) return inversetable[inversecell(r, g, b)];
  return static_cast<uint8_t>(closestcolour(c & 0xFFFFFF));
}

void atpos(const uint8_t* shape, void (*draw)(const uint8_t*, int32_t, int32_t)) {
  if (shape != nullptr) draw(shape, shapeposx(shape), shapeposy(shape));
}

bool isshape8on16(const uint8_t* shape) {
  return shapebits(shapetype(shape)) == 8 && (shapetype(shape) & SHAPE_PACKED) == 0 && currentwindow.depth == 16;
}

}  // namespace

// ---- alpha rows -----------------------------------------------------------------

void alpharow4(const uint8_t*, uint8_t*, int32_t) {}

void alpharow8(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = ld32(s + 4 * i);
    if ((c >> 24) != 0) over8(c, d + i);
  }
}
void alpharow15(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) over16(ld32(s + 4 * i), d + 2 * i, true);
}
void alpharow16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) over16(ld32(s + 4 * i), d + 2 * i, false);
}
void alpharow24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = ld32(s + 4 * i);
    if ((c >> 24) != 0) over24(c, d + 3 * i);
  }
}
void alpharow32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = ld32(s + 4 * i);
    const uint32_t a = c >> 24;
    if (a == 0) continue;
    const uint32_t dc = ld32(d + 4 * i);
    const uint32_t b = dc >> 24;
    if (b == 0) {
      st32(d + 4 * i, c);
      continue;
    }
    st32(d + 4 * i, (255 - (255 - a) * (255 - b) / 256) << 24 | overrgb(c, dc, a));
  }
}
void alpharow8to16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) over16entry(g_blend16[s[i]], d + 2 * i);
}

// ---- fade rows --------------------------------------------------------------------

void faderow4(const uint8_t*, uint8_t*, int32_t) {}

void faderow8(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = fade(ld32(s + 4 * i));
    d[i] = static_cast<uint8_t>(rgbtopixel(overrgb(c, pixeltocolour(d[i]), c >> 24)));
  }
}
void faderow15(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) over16(fade(ld32(s + 4 * i)), d + 2 * i, true);
}
void faderow16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) over16(fade(ld32(s + 4 * i)), d + 2 * i, false);
}
void faderow24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) over24(fade(ld32(s + 4 * i)), d + 3 * i);
}
void faderow32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = fade(ld32(s + 4 * i));
    st32(d + 4 * i, 0xFF000000u | overrgb(c, ld32(d + 4 * i), c >> 24));
  }
}
void faderow8to16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = g_fade32[s[i]];
    over16entry((c & 0xFF000000u) | pack16(c, false), d + 2 * i);
  }
}

const RowOps alphashapeops = {alpharow4, alpharow8, alpharow15, alpharow16, alpharow24, alpharow32,
                              nullptr,   3,         SHAPE_32};
const RowOps fadeshapeops = {faderow4, faderow8, faderow15, faderow16, faderow24, faderow32, nullptr, 3, SHAPE_32};

// ---- blits ------------------------------------------------------------------------

void putshapeblend(const uint8_t* shape, int32_t x, int32_t y) {
  if (shape == nullptr) return;
  if (isshape8on16(shape)) {
    // The palette as 16-bit colours with alpha, drawn without conversion.
    uint32_t buffer[256];
    std::memcpy(g_blend16, getclut16aptr(shape, buffer), sizeof g_blend16);
    RowOps ops = alphashapeops;
    ops.override = alpharow8to16;
    ops.wantedtype = SHAPE_8;
    shapeblit(shape, x, y, ops);
    return;
  }
  shapeblit(shape, x, y, alphashapeops);
}
void putshapeblendpos(const uint8_t* shape) { atpos(shape, putshapeblend); }
void putshapeblendcentre(const uint8_t* shape, int32_t x, int32_t y) {
  if (shape != nullptr) putshapeblend(shape, x - shapecentrex(shape), y - shapecentrey(shape));
}

void putshapefade(const uint8_t* shape, int32_t x, int32_t y, int32_t level) {
  if (shape == nullptr) return;
  level = std::clamp(level, 0, 256);
  if (isshape8on16(shape)) {
    uint32_t buffer[256];
    const uint32_t* clut = getclutptr(shape, buffer);
    for (int32_t i = 0; i < 256; ++i) {
      uint32_t c = clut[i];
      if (level < 255) {
        uint32_t scaled = 0;
        for (int k = 0; k < 32; k += 8) scaled |= (chan(c, k) * static_cast<uint32_t>(level) / 256) << k;
        c = scaled;
      }
      g_fade32[i] = c;
    }
    RowOps ops = fadeshapeops;
    ops.override = faderow8to16;
    ops.wantedtype = SHAPE_8;
    shapeblit(shape, x, y, ops);
    return;
  }
  setfadelevel(level);
  shapeblit(shape, x, y, fadeshapeops);
}
void putshapefadepos(const uint8_t* shape, int32_t level) {
  if (shape != nullptr) putshapefade(shape, shapeposx(shape), shapeposy(shape), level);
}
void putshapefadecentre(const uint8_t* shape, int32_t x, int32_t y, int32_t level) {
  if (shape != nullptr) putshapefade(shape, x - shapecentrex(shape), y - shapecentrey(shape), level);
}

void setfadelevel(int32_t level) {
  level = std::clamp(level, 0, 256);
  if (level == g_fadelevel) return;
  // A running sum whose high byte is i x level / 256.
  uint32_t sum = 0;
  for (int32_t i = 0; i < 256; ++i) {
    fadetable[i] = static_cast<uint8_t>(sum >> 8);
    sum += static_cast<uint32_t>(level);
  }
  g_fadelevel = level;
  ++g_fadebuilds;
}
int32_t fadetablebuilds() { return g_fadebuilds; }

// ---- single pixels ------------------------------------------------------------------

void blendpixel(int32_t x, int32_t y, uint32_t c) {
  const WIND& w = currentwindow;
  if (x < w.clipx0 || x >= w.clipx1 || y < w.clipy0 || y >= w.clipy1) return;
  if (w.pixelbase == nullptr || w.rowtable == nullptr || w.columntable == nullptr) return;
  if (w.depth < 8) return;  // no blended drawing into 4-bit windows
  if (w.depth == 16 && w.videoflag == 0) {
    over16(c, w.pixelbase + w.rowtable[y] + w.columntable[x], false);
    return;
  }
  if (c >= 0xFF000000u) {
    putpixel(x, y, rgbtopixel(c));
    return;
  }
  if (c < 0x01000000u) return;
  const uint32_t a = c >> 24;
  const uint32_t d = pixeltocolour(getpixel(x, y));
  uint32_t out = (255 - (255 - a) * (255 - (d >> 24)) / 255) << 24;
  for (int k = 0; k < 24; k += 8) {
    const uint32_t v = chan(c, k) + (chan(d, k) * (256 - a) + 128) / 256;
    out |= std::min<uint32_t>(255, v) << k;
  }
  putpixel(x, y, rgbtopixel(out));
}

void blendpixel8(uint8_t* pixel, uint32_t c) {
  if (pixel == nullptr || c <= 0xFFFFFFu) return;
  const uint32_t a = c >> 24;
  if (a == 255) {
    *pixel = nearestindex(c);
    return;
  }
  const uint32_t d = currentpalette[*pixel];
  const uint32_t k = 0x10000 - a * 257;
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    const uint32_t v = (chan(d, s) * k + 0x8000) / 65536 + chan(c, s);
    out |= std::min<uint32_t>(255, v) << s;
  }
  *pixel = nearestindex(out);
}

// ---- the translucency table -----------------------------------------------------------

void setremaptable(const uint8_t* table) {
  if (table != nullptr) std::memcpy(translucencytable, table, sizeof translucencytable);
}
void getremaptable(uint8_t* out) {
  if (out != nullptr) std::memcpy(out, translucencytable, sizeof translucencytable);
}
void patchremaptable(int32_t offset, int32_t count, const uint8_t* source) {
  if (source == nullptr || offset < 0 || offset >= 256 || count <= 0) return;
  count = std::min(count, 256 - offset);
  std::memcpy(translucencytable + offset, source, static_cast<size_t>(count));
}

void resetblends() {
  g_fadelevel = -1;
  g_fadebuilds = 0;
  std::memset(fadetable, 0, sizeof fadetable);
  for (int32_t i = 0; i < 256; ++i) translucencytable[i] = static_cast<uint8_t>(i);
  std::memset(g_blend16, 0, sizeof g_blend16);
  std::memset(g_fade32, 0, sizeof g_fade32);
}

namespace {
// The translucency table is the identity from the start.
struct IdentityAtLoad {
  IdentityAtLoad() { resetblends(); }
} g_identityatload;
}  // namespace
