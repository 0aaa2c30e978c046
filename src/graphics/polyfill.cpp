// Polygon fillers: tables, span routines, the flat and the texture filler.
#include "graphics/polyfill.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "cmn/memory.h"
#include "graphics/blends.h"
#include "graphics/convert.h"
#include "graphics/palette.h"
#include "graphics/polyclip.h"
#include "graphics/scaledblit.h"
#include "graphics/shapes.h"
#include "graphics/smooth.h"
#include "graphics/windows.h"

namespace {

constexpr int32_t RECIPROCALS = 1024;
float reciprocals[RECIPROCALS];
bool reciprocalsbuilt = false;

std::vector<int32_t> powertables[10];
bool powertablesbuilt = false;
std::vector<int32_t> customtable;
int32_t customrowbytes = -1;

// The current texture.
struct Texture {
  // Borrowed pointers: the shape must outlive its use here, and rows may point into customtable,
  // whose storage can move when that table grows.
  const uint8_t* shape = nullptr;
  const uint8_t* texels = nullptr;
  const int32_t* rows = nullptr;
  int32_t umax = 0;  // largest in-shape 16.16 u
  int32_t vmax = 0;
};
Texture tex;

// Per-span steps of the texture filler.
int32_t spandu = 0;
// The span routines take no steps as arguments; whoever calls one sets spandu and spandv first, as
// texturespan does.
int32_t spandv = 0;

// 16.16 value of a double holding x * 65536, rounded to nearest.
inline int32_t fixed(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r < 2147483648.0)) return r < 0 ? INT32_MIN : INT32_MAX;
  return static_cast<int32_t>(r);
}

// Clears the fraction bits, which floors negative values too: -1.5 is 0xFFFE8000 and becomes
// 0xFFFE0000, or -2.
inline int32_t floorfix(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFFF0000u); }

}  // namespace

// ---- tables -------------------------------------------------------------------------

void initreciprocals() {
  // A length of 0 counts as 1, so callers get a finite step rather than infinity.
  reciprocals[0] = 1.0f;
  for (int32_t n = 1; n < RECIPROCALS; ++n) reciprocals[n] = 1.0f / static_cast<float>(n);
  reciprocalsbuilt = true;
}

float reciprocal(int32_t n) {
  if (!reciprocalsbuilt) initreciprocals();
  if (n >= 0 && n < RECIPROCALS) return reciprocals[n];
  return 1.0f / static_cast<float>(n);
}

void inittextables() {
  for (int32_t i = 0; i < 10; ++i) {
    // Table i holds row offsets for rows of 2^i bytes, with 4 * size + 2 entries: i = 6 gives 258
    // offsets, 0, 64, 128 and so on. selecttexture relies on that length when it admits heights up
    // to 4 * size.
    const int32_t size = 1 << i;
    std::vector<int32_t>& t = powertables[i];
    t.resize(static_cast<size_t>(4 * size + 2));
    for (size_t r = 0; r < t.size(); ++r) t[r] = static_cast<int32_t>(r) * size;
  }
  powertablesbuilt = true;
}

const int32_t* powerrowtable(int32_t i) {
  if (!powertablesbuilt) inittextables();
  return i >= 0 && i < 10 ? powertables[i].data() : nullptr;
}

const int32_t* buildrowtable(int32_t rowbytes, int32_t rows) {
  rows = std::max(rows, 1);
  if (rowbytes != customrowbytes) {
    customtable.clear();
    customrowbytes = rowbytes;
  }
  if (static_cast<int32_t>(customtable.size()) < rows) {
    const auto from = static_cast<int32_t>(customtable.size());
    customtable.resize(static_cast<size_t>(rows));
    for (int32_t r = from; r < rows; ++r) customtable[static_cast<size_t>(r)] = r * rowbytes;
  }
  // The returned pointer is good until the next call, since a larger request can move the vector's
  // storage and another row length refills it.
  return customtable.data();
}

const int32_t* buildshaperowtable(const uint8_t* shape) {
  return buildrowtable(shaperowbytes(shape), shapeheight(shape) + 2);
}

int32_t selecttexture(const uint8_t* shape) {
  if (shape == nullptr) return 0;
  const int32_t w = shapewidth(shape);
  const int32_t h = shapeheight(shape);
  const int32_t rowbytes = shaperowbytes(shape);
  // On 0 the earlier texture stays current, because nothing is stored before the checks pass. The
  // texture is shared state read by the span routines, so it must be selected before one runs.
  if (w <= 0 || h <= 0 || rowbytes <= 0) return 0;
  tex.shape = shape;
  tex.texels = shapepixels(shape);
  // One unit below the width, so that the largest u still falls in the last column: width 64 gives
  // 4194303, and 4194303 >> 16 is 63. The 64-bit product keeps widths of 32768 and more from
  // overflowing.
  tex.umax = static_cast<int32_t>(std::min<int64_t>(int64_t{w} * 65536 - 1, INT32_MAX));
  tex.vmax = static_cast<int32_t>(std::min<int64_t>(int64_t{h} * 65536 - 1, INT32_MAX));
  // The prebuilt tables fit when the row length is a power of two up to 512 and the shape is no
  // taller than four times that. Rows of 64 bytes take table 6 up to a height of 256; at 300 rows
  // the custom table is used.
  if (std::has_single_bit(static_cast<uint32_t>(rowbytes)) && rowbytes <= 512 && h <= 4 * rowbytes) {
    tex.rows = powerrowtable(std::countr_zero(static_cast<uint32_t>(rowbytes)));
  } else {
    tex.rows = buildshaperowtable(shape);
  }
  return 1;
}

const int32_t* currentrowtable() { return tex.rows; }
const uint8_t* currenttexels() { return tex.texels; }

float lerpf(float a, float b, float t) { return a + (b - a) * t; }

// Clears the texture along with the tables, because tex.rows would otherwise point into emptied
// storage. The tables are built again on demand, but a texture must be selected anew.
void resetpolyfill() {
  reciprocalsbuilt = false;
  powertablesbuilt = false;
  for (auto& t : powertables) t.clear();
  customtable.clear();
  customrowbytes = -1;
  tex = Texture{};
  spandu = spandv = 0;
}

// ---- span routines --------------------------------------------------------------------

namespace {

// The texture as locals of a span: the destination's byte stores cannot
// alias them, so the loops keep them in registers.
struct Texels {
  const uint8_t* base;
  const int32_t* rows;
  // The shift drops the fraction and leaves whole rows and columns. Nothing is checked here:
  // guardaxis must have bounded u and v for the entire span.
  uint8_t at8(int32_t u, int32_t v) const { return base[rows[v >> 16] + (u >> 16)]; }
  uint16_t at16(int32_t u, int32_t v) const {
    uint16_t t;
    std::memcpy(&t, base + rows[v >> 16] + 2 * (u >> 16), 2);
    return t;
  }
};
inline Texels texels() { return {tex.texels, tex.rows}; }

// Keeps a span inside the texture: the start clamped, and the step cut so
// that the last texel read stays inside (only rounding or hostile
// coordinates ever need it).
inline void guardaxis(int32_t& u, int32_t& du, int32_t count, int32_t umax) {
  // Coordinates run linearly, so with the first and last inside, all between are too. Example with
  // width 64: u = 60.0, step 1.0 and 8 pixels would end at 67.0; the step becomes (4194303 -
  // 3932160) / 7 = 37449, and the last read lands on 4194303, column 63.
  u = std::clamp(u, 0, umax);
  // One pixel reads just the start, and the divisions below need count - 1 above zero.
  if (count <= 1) return;
  const int64_t end = int64_t{u} + int64_t{du} * (count - 1);
  if (end > umax) du = static_cast<int32_t>((int64_t{umax} - u) / (count - 1));
  if (end < 0) du = static_cast<int32_t>(-int64_t{u} / (count - 1));
}

// 8-bit opaque spans: pixel by pixel below 12, else aligned groups of four.
template <typename Fetch>
void opaquespan8(int32_t u, int32_t v, int32_t du, int32_t dv, uint8_t* d, int32_t count, Fetch fetch) {
  if (count >= 12) {
    // Uses at most 3 pixels of the 12 or more, so count needs no test here.
    while ((reinterpret_cast<uintptr_t>(d) & 3) != 0) {
      *d++ = fetch(u, v);
      u += du;
      v += dv;
      --count;
    }
    for (; count >= 4; count -= 4) {
      uint8_t group[4];
      for (uint8_t& g : group) {
        g = fetch(u, v);
        u += du;
        v += dv;
      }
      std::memcpy(d, group, 4);
      d += 4;
    }
  }
  for (; count > 0; --count) {
    *d++ = fetch(u, v);
    u += du;
    v += dv;
  }
}

using SpanRoutine = void (*)(int32_t u, int32_t v, uint8_t* dst, int32_t count, int32_t x, int32_t y);

// One template makes the eight routines. Modes 0 and 4 draw every texel; 1 and 5 skip 255; 2 and 6
// do so too and pass the destination through the translucency table where the texel is 254; 4, 5
// and 6 remap the texel first; 3 hands over to smoothspan8; 7 blends.
template <int32_t Mode>
void span8(int32_t u, int32_t v, uint8_t* d, int32_t count, int32_t x, int32_t y) {
  const int32_t du = spandu;
  const int32_t dv = spandv;
  if constexpr (Mode == 0) {
    const Texels t = texels();
    opaquespan8(u, v, du, dv, d, count, [t](int32_t a, int32_t b) { return t.at8(a, b); });
  } else if constexpr (Mode == 4) {
    const Texels t = texels();
    opaquespan8(u, v, du, dv, d, count, [t](int32_t a, int32_t b) { return shaperemaptable[t.at8(a, b)]; });
  } else if constexpr (Mode == 3) {
    smoothspan8(tex.shape, u, v, du, dv, x, y, count);
  } else {
    const uint8_t* const* blend = getblendtables();
    const Texels src = texels();
    for (int32_t i = 0; i < count; ++i, u += du, v += dv, ++d) {
      uint8_t t = src.at8(u, v);
      if constexpr (Mode == 7) {
        // The texel picks a table and the pixel underneath is the index into it; texels without a
        // table leave the pixel alone.
        if (blend != nullptr && blend[t] != nullptr) *d = blend[t][*d];
        continue;
      }
      // Remapping comes before the tests, so 255 and 254 are judged on the remapped value.
      if constexpr (Mode >= 5) t = shaperemaptable[t];
      if (t == 255) continue;
      if constexpr (Mode == 2 || Mode == 6) {
        if (t == 254) {
          *d = translucencytable[*d];
          continue;
        }
      }
      *d = t;
    }
  }
}

template <bool Opaque>
void span16(int32_t u, int32_t v, uint8_t* d, int32_t count, int32_t, int32_t) {
  const int32_t du = spandu;
  const int32_t dv = spandv;
  const Texels src = texels();
  for (int32_t i = 0; i < count; ++i, u += du, v += dv, d += 2) {
    const uint16_t t = src.at16(u, v);
    if (!Opaque && t == 0) continue;
    std::memcpy(d, &t, 2);
  }
}

constexpr SpanRoutine spans8[TEXMODES] = {span8<0>, span8<1>, span8<2>, span8<3>,
                                          span8<4>, span8<5>, span8<6>, span8<7>};
// Same order as spans8. Remapping, translucency and blending have no counterpart at this depth:
// modes 0 and 4 are opaque, the rest skip texels of 0.
constexpr SpanRoutine spans16[TEXMODES] = {span16<true>,  span16<false>, span16<false>, span16<false>,
                                           span16<true>,  span16<false>, span16<false>, span16<false>};

SpanRoutine spanroutine(int32_t depth, int32_t mode) {
  if (mode < 0 || mode >= TEXMODES) return nullptr;
  if (depth == 8) return spans8[mode];
  if (depth == 15 || depth == 16) return spans16[mode];
  return nullptr;
}

inline uint8_t* pixelat(int32_t x, int32_t y) {
  const WIND& w = currentwindow;
  return w.pixelbase + w.rowtable[y] + w.columntable[x];
}

// Flat span writers.
uint32_t fillpixel = 0;
// count must be positive, since memset would take a negative one as a huge size; drawpoly drops
// such spans beforehand.
void solidspan(int32_t x, int32_t y, int32_t count) {
  uint8_t* d = pixelat(x, y);
  switch (currentwindow.depth) {
    case 8:
      std::memset(d, static_cast<int>(fillpixel & 0xFF), static_cast<size_t>(count));
      break;
    case 15:
    case 16: {
      const auto p = static_cast<uint16_t>(fillpixel);
      for (int32_t i = 0; i < count; ++i) std::memcpy(d + 2 * i, &p, 2);
      break;
    }
    case 32:
      for (int32_t i = 0; i < count; ++i) std::memcpy(d + 4 * i, &fillpixel, 4);
      break;
    default:
      break;
  }
}
void remapspan(int32_t x, int32_t y, int32_t count) {
  uint8_t* d = pixelat(x, y);
  for (int32_t i = 0; i < count; ++i) d[i] = translucencytable[d[i]];
}

// ---- the edge walk --------------------------------------------------------------------

// One chain of edges from the top vertex, forward or backward.
struct Chain {
  const int32_t* points = nullptr;
  const int32_t* uvs = nullptr;
  int32_t n = 0;
  int32_t dir = 1;
  int32_t at = 0;     // the vertex the current edge ends at
  int32_t lines = 0;  // lines left on the current edge
  double x = 0, dx = 0, u = 0, du = 0, v = 0, dv = 0;

  // Takes edges until one has lines left; false when the walk must end.
  bool ready(int32_t& edgesleft) {
    // Horizontal edges leave lines at 0 and the loop moves on to the next, so a flat top is passed
    // without drawing. edgesleft is shared by both chains, which bounds the walk at n edges in
    // total.
    while (lines == 0) {
      if (edgesleft <= 0) return false;
      // Adding n keeps the index from going negative: backwards from vertex 0 of 4 gives (0 - 1 +
      // 4) % 4 = 3.
      const int32_t next = (at + dir + n) % n;
      const int32_t y0 = points[2 * at + 1];
      const int32_t dy = points[2 * next + 1] - y0;
      if (dy < 0) return false;  // an edge going up: the chains have met
      --edgesleft;
      if (dy > 0) {
        const double r = static_cast<double>(reciprocal(dy));
        x = static_cast<double>(points[2 * at]) * 65536.0;
        dx = (static_cast<double>(points[2 * next]) - points[2 * at]) * 65536.0 * r;
        if (uvs != nullptr) {
          u = uvs[2 * at];
          v = uvs[2 * at + 1];
          du = (static_cast<double>(uvs[2 * next]) - uvs[2 * at]) * r;
          dv = (static_cast<double>(uvs[2 * next + 1]) - uvs[2 * at + 1]) * r;
        }
      }
      // Covers y0 up to but not including the end vertex's line, which belongs to the next edge,
      // so no line is drawn twice.
      lines = dy;
      at = next;
    }
    return true;
  }
  void step() {
    --lines;
    x += dx;
    u += du;
    v += dv;
  }
};

int32_t crossat(const int32_t* p, int32_t n, int32_t i) {
  const int32_t* a = p + 2 * i;
  const int32_t* b = p + 2 * ((i + 1) % n);
  const int32_t* c = p + 2 * ((i + 2) % n);
  // For (0, 0), (4, 0), (4, 4) this is 4 * -4 - 0 * 0 = -16, so -1: clockwise on a screen whose y
  // grows downwards.
  const int64_t v = (int64_t{c[1]} - b[1]) * (int64_t{a[0]} - b[0]) - (int64_t{c[0]} - b[0]) * (int64_t{a[1]} - b[1]);
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// The orientation: the hint's sign, else the first non-zero cross product.
int32_t orientation(const int32_t* p, int32_t n, int32_t hint) {
  if (hint != 0) return hint > 0 ? 1 : -1;
  for (int32_t i = 0; i < n; ++i) {
    if (const int32_t s = crossat(p, n, i)) return s;
  }
  return 1;
}

struct Box {
  int32_t minx, miny, maxx, maxy;
};
Box boundingbox(const int32_t* p, int32_t n) {
  Box b{p[0], p[1], p[0], p[1]};
  for (int32_t i = 1; i < n; ++i) {
    b.minx = std::min(b.minx, p[2 * i]);
    b.maxx = std::max(b.maxx, p[2 * i]);
    b.miny = std::min(b.miny, p[2 * i + 1]);
    b.maxy = std::max(b.maxy, p[2 * i + 1]);
  }
  return b;
}
bool rejected(const Box& b) {
  const WIND& w = currentwindow;
  return !(b.miny < w.clipy1 && b.maxy >= w.clipy0 && b.minx < w.clipx1 && b.maxx >= w.clipx0);
}
int32_t topvertex(const int32_t* p, int32_t n) {
  int32_t top = 0;
  for (int32_t i = 1; i < n; ++i) {
    if (p[2 * i + 1] < p[2 * top + 1]) top = i;
  }
  return top;
}

// Clips against the crossed edges, left, right, top, bottom; uvs may be null.
int32_t clipcrossed(int32_t n, const int32_t** p, const int32_t** uv, const Box& b) {
  // Passes whose edge the box does not cross are skipped, so a polygon wholly inside keeps the
  // caller's own points. The count is tested between passes, since fewer than three corners leave
  // nothing to fill.
  const WIND& w = currentwindow;
  if (b.minx < w.clipx0 && n >= 3) n = uv ? clippolytexleft(n, p, uv) : clippolyleft(n, p);
  if (b.maxx > w.clipx1 && n >= 3) n = uv ? clippolytexright(n, p, uv) : clippolyright(n, p);
  if (b.miny < w.clipy0 && n >= 3) n = uv ? clippolytextop(n, p, uv) : clippolytop(n, p);
  if (b.maxy > w.clipy1 && n >= 3) n = uv ? clippolytexbottom(n, p, uv) : clippolybottom(n, p);
  return n >= 3 ? n : 0;
}

// A span of one line, cut to the clip rectangle: start pixel and count.
struct Span {
  int32_t x = 0;
  int32_t count = 0;
  bool fromsecond = false;  // the span starts at the second chain
};
Span spanof(int32_t f, int32_t s) {
  Span sp;
  if (s >= f) {
    sp.x = f >> 16;
    // Equals floor(s) - floor(f), so neighbours sharing an edge neither overlap nor leave a gap:
    // 2.5 to 6.25 covers pixels 2 to 5, and the next span starts at 6.
    sp.count = (s - floorfix(f)) >> 16;
  } else {
    sp.x = s >> 16;
    // Crossed chains draw at least one pixel: 3.75 and 3.25 give pixel 3, where the ordered case
    // would give none.
    sp.count = std::max((f - floorfix(s)) >> 16, 1);
    sp.fromsecond = true;
  }
  return sp;
}

// Walks the polygon from its top vertex; line(y, first, second) draws one line.
template <typename Line>
void walk(const int32_t* p, const int32_t* uv, int32_t n, int32_t orient, Line line) {
  const int32_t top = topvertex(p, n);
  Chain fwd{p, uv, n, 1, top};
  Chain back{p, uv, n, -1, top};
  // The order decides which chain spanof expects on the left. A polygon clockwise on the screen
  // has orientation -1, and its backward chain runs down the left side.
  Chain& first = orient > 0 ? fwd : back;
  Chain& second = orient > 0 ? back : fwd;
  int32_t edgesleft = n;
  int32_t y = p[2 * top + 1];
  while (first.ready(edgesleft) && second.ready(edgesleft)) {
    // Lines above the clip rectangle are stepped through without drawing to keep the chains in
    // time with y; below it nothing more can appear.
    if (y >= currentwindow.clipy1) break;
    if (y >= currentwindow.clipy0) line(y, first, second);
    first.step();
    second.step();
    ++y;
  }
}

// Cuts a span to the clip rectangle; returns the pixels cut at its start.
int32_t cutspan(Span& sp) {
  // Callers must test the count, which can fall to 0 or below. With clipx0 = 10, a span of 8
  // pixels at 7 becomes 5 pixels at 10, and 3 is returned.
  const WIND& w = currentwindow;
  int32_t cut = 0;
  if (sp.x < w.clipx0) {
    cut = w.clipx0 - sp.x;
    sp.count -= cut;
    sp.x = w.clipx0;
  }
  if (sp.x + sp.count > w.clipx1) sp.count = w.clipx1 - sp.x;
  return cut;
}

// Draws one textured span from (u, v) at its left end to (ur, vr).
bool texturespan(SpanRoutine routine, int32_t x, int32_t y, int32_t count, int32_t width, int32_t u, int32_t v,
                 int32_t ur, int32_t vr) {
  const double r = static_cast<double>(reciprocal(width));
  // Steps come from the full width before the cut, so clipping does not stretch the texture.
  int32_t du = fixed((static_cast<double>(ur) - u) * r);
  int32_t dv = fixed((static_cast<double>(vr) - v) * r);
  Span sp{x, count};
  const int32_t cut = cutspan(sp);
  if (sp.count <= 0) return false;
  // Moves the start past the cut pixels; the sum is made in 64 bits and saturated, and guardaxis
  // then brings it inside the texture.
  u = static_cast<int32_t>(std::clamp<int64_t>(u + int64_t{du} * cut, INT32_MIN, INT32_MAX));
  v = static_cast<int32_t>(std::clamp<int64_t>(v + int64_t{dv} * cut, INT32_MIN, INT32_MAX));
  guardaxis(u, du, sp.count, tex.umax);
  guardaxis(v, dv, sp.count, tex.vmax);
  spandu = du;
  spandv = dv;
  routine(u, v, pixelat(sp.x, y), sp.count, sp.x, y);
  return true;
}

bool fillabledepth(int32_t writer) {
  const int32_t d = currentwindow.depth;
  if (writer == SPAN_REMAP) return d == 8;
  return d == 8 || d == 15 || d == 16 || d == 32;
}

// A shape of the window's own type, or a converted copy freed on leaving.
struct WindowShape {
  const uint8_t* shape = nullptr;
  uint8_t* copy = nullptr;
  explicit WindowShape(const uint8_t* s) {
    if (s == nullptr) return;
    // A shape already in the window's format is used in place and never freed. If conversion
    // yields null, shape stays null and drawpolytex gives up.
    if (shapetype(s) == currentwindow.shapetype) {
      shape = s;
    } else {
      copy = convshptype(s, currentwindow.shapetype);
      shape = copy;
    }
  }
  ~WindowShape() {
    if (copy != nullptr) freeblock(copy);
  }
  WindowShape(const WindowShape&) = delete;
  WindowShape& operator=(const WindowShape&) = delete;
};

}  // namespace

void texspan8(int32_t u, int32_t v, int32_t du, int32_t dv, uint8_t* dst, int32_t count) {
  guardaxis(u, du, count, tex.umax);
  guardaxis(v, dv, count, tex.vmax);
  const Texels t = texels();
  opaquespan8(u, v, du, dv, dst, count, [t](int32_t a, int32_t b) { return t.at8(a, b); });
}

// ---- the flat filler ----------------------------------------------------------------------

int32_t drawpoly(uint32_t pixel, int32_t n, const int32_t* points, int32_t hint, int32_t writer) {
  if (!reciprocalsbuilt) initreciprocals();
  if (n < 3 || points == nullptr || currentwindow.pixelbase == nullptr || !fillabledepth(writer)) return 0;
  fillpixel = pixel;
  auto* span = writer == SPAN_REMAP ? remapspan : solidspan;
  const Box b = boundingbox(points, n);
  if (rejected(b)) return 0;
  // Taken from the uncut points; clipping keeps the winding, so it holds for the result too.
  const int32_t orient = orientation(points, n, hint);
  const int32_t* p = points;
  // Polygons of more than CLIP_MAX points are filled when they need no clipping, but come back as
  // 0 from a clip pass.
  n = clipcrossed(n, &p, nullptr, b);
  if (n == 0) return 0;
  bool drawn = false;
  walk(p, nullptr, n, orient, [&](int32_t y, const Chain& first, const Chain& second) {
    Span sp = spanof(fixed(first.x), fixed(second.x));
    cutspan(sp);
    if (sp.count <= 0) return;
    span(sp.x, y, sp.count);
    drawn = true;
  });
  return drawn ? 1 : 0;
}

int32_t drawpolylist(uint32_t pixel, int32_t n, const int32_t* const* list, int32_t hint, int32_t writer) {
  if (n < 3 || n > CLIP_MAX || list == nullptr) return 0;
  int32_t points[2 * CLIP_MAX];
  for (int32_t i = 0; i < n; ++i) {
    points[2 * i] = list[i][0];
    points[2 * i + 1] = list[i][1];
  }
  return drawpoly(pixel, n, points, hint, writer);
}

// ---- the texture filler ---------------------------------------------------------------------

int32_t drawpolytex(const uint8_t* shape, int32_t n, const int32_t* uvs, const int32_t* points, int32_t hint,
                    int32_t mode) {
  if (!reciprocalsbuilt) initreciprocals();
  if (n < 3 || n > CLIPTEX_MAX || shape == nullptr || uvs == nullptr || points == nullptr) return 0;
  if (currentwindow.pixelbase == nullptr) return 0;
  const SpanRoutine routine = spanroutine(currentwindow.depth, mode);
  if (routine == nullptr) return 0;
  const Box b = boundingbox(points, n);
  if (rejected(b)) return 0;
  // Made after the box test, so a polygon out of view costs no conversion. It must live to the end
  // of the function, as the current texture points into it.
  WindowShape texture(shape);
  if (texture.shape == nullptr || !selecttexture(texture.shape)) return 0;
  // Coordinates from files may point outside the texture: clamp them here.
  int32_t clamped[2 * CLIPTEX_MAX];
  for (int32_t i = 0; i < n; ++i) {
    clamped[2 * i] = std::clamp(uvs[2 * i], 0, tex.umax);
    clamped[2 * i + 1] = std::clamp(uvs[2 * i + 1], 0, tex.vmax);
  }
  // With no edge going down, walk would draw nothing, so this case is handled apart. The box test
  // has already placed y inside the clip rectangle, which leaves x to be cut.
  if (b.miny == b.maxy) {
    // One line: one span from the leftmost to the rightmost vertex.
    int32_t l = 0;
    int32_t r = 0;
    for (int32_t i = 1; i < n; ++i) {
      if (points[2 * i] < points[2 * l]) l = i;
      if (points[2 * i] > points[2 * r]) r = i;
    }
    const int32_t width = std::max(points[2 * r] - points[2 * l], 1);
    return texturespan(routine, points[2 * l], b.miny, width, width, clamped[2 * l], clamped[2 * l + 1],
                       clamped[2 * r], clamped[2 * r + 1])
               ? 1
               : 0;
  }
  const int32_t orient = orientation(points, n, hint);
  const int32_t* p = points;
  const int32_t* uv = clamped;
  n = clipcrossed(n, &p, &uv, b);
  if (n == 0) return 0;
  bool drawn = false;
  walk(p, uv, n, orient, [&](int32_t y, const Chain& first, const Chain& second) {
    const Span sp = spanof(fixed(first.x), fixed(second.x));
    if (sp.count <= 0) return;
    const Chain& left = sp.fromsecond ? second : first;
    const Chain& right = sp.fromsecond ? first : second;
    // Combined with |= because || would stop calling texturespan after the first success.
    drawn |= texturespan(routine, sp.x, y, sp.count, sp.count, fixed(left.u), fixed(left.v), fixed(right.u),
                         fixed(right.v));
  });
  return drawn ? 1 : 0;
}

int32_t drawpolytexlist(const uint8_t* shape, int32_t n, const int32_t* uvs, const int32_t* const* list,
                        int32_t hint, int32_t mode) {
  if (n < 3 || n > CLIPTEX_MAX || list == nullptr) return 0;
  int32_t points[2 * CLIPTEX_MAX];
  for (int32_t i = 0; i < n; ++i) {
    points[2 * i] = list[i][0];
    points[2 * i + 1] = list[i][1];
  }
  return drawpolytex(shape, n, uvs, points, hint, mode);
}

int32_t drawshapequad(const uint8_t* shape, const int32_t* points, int32_t hint, int32_t mode) {
  if (shape == nullptr) return 0;
  const int32_t w = shapewidth(shape);
  const int32_t h = shapeheight(shape);
  // points must list the corners for the shape's top left, top right, bottom right and bottom left
  // to match these pairs. The -1 keeps the far corners in the last texel: 64 * 65536 - 1 falls in
  // column 63.
  const int32_t uvs[8] = {0, 0, w * 65536 - 1, 0, w * 65536 - 1, h * 65536 - 1, 0, h * 65536 - 1};
  return drawpolytex(shape, 4, uvs, points, hint, mode);
}
