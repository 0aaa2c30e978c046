#include "graphics/aalines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "cmn/memory.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/windows.h"

int32_t aaclipx0 = 0, aaclipy0 = 0, aaclipx1 = 0, aaclipy1 = 0;

namespace {

bool g_extentarmed = false;

inline uint8_t nearest(int32_t r, int32_t g, int32_t b) {
  if (inversetable != nullptr) {
    return inversetable[inversecell(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b))];
  }
  return static_cast<uint8_t>(closestcolour(static_cast<uint32_t>(r << 16 | g << 8 | b)));
}

// Pixel access with the axes exchanged for x-major lines: a runs across a
// span, b along the line.
struct Axes {
  bool swapped;
  int32_t x(int32_t a, int32_t b) const { return swapped ? b : a; }
  int32_t y(int32_t a, int32_t b) const { return swapped ? a : b; }
};

// The window's clip rectangle on the span axis (a) and the line axis (b).
struct Rect {
  int32_t a0, a1, b0, b1;
};

Rect windowrect(const Axes& ax) {
  const WIND& w = currentwindow;
  return ax.swapped ? Rect{w.clipy0, w.clipy1, w.clipx0, w.clipx1} : Rect{w.clipx0, w.clipx1, w.clipy0, w.clipy1};
}
Rect boundsrect(const Axes& ax) {
  return ax.swapped ? Rect{aaclipy0, aaclipy1, aaclipx0, aaclipx1} : Rect{aaclipx0, aaclipx1, aaclipy0, aaclipy1};
}

uint8_t* pixeladdress(int32_t x, int32_t y) {
  const WIND& w = currentwindow;
  return w.pixelbase + w.rowtable[y] + w.columntable[x];
}

inline uint8_t levelof(const uint8_t* table, int32_t k, uint8_t p) { return table[AALIAS_LEVELS + (k - 1) * 256 + p]; }

// One span of a row (b) from edge L to edge R (16.16 on the a axis). The
// careful path keeps to the pixels amin..amax - 1 and goes through the
// clipped pixel calls; the direct path is taken only when the whole span
// lies inside them.
void drawspan(const Axes& ax, const uint8_t* table, int32_t b, int32_t L, int32_t R, int32_t amin, int32_t amax) {
  const int32_t lx = L >> 16, rx = R >> 16;
  const int32_t cl = (0x10000 - (L & 0xFFFF)) >> 12, cr = (R >> 12) & 15;
  const bool careful = lx < amin || rx >= amax;
  auto level = [&](int32_t a, int32_t k) {
    const int32_t x = ax.x(a, b), y = ax.y(a, b);
    if (careful) {
      if (a >= amin && a < amax) putpixel(x, y, levelof(table, k, static_cast<uint8_t>(getpixel(x, y))));
    } else {
      uint8_t* p = pixeladdress(x, y);
      *p = levelof(table, k, *p);
    }
  };
  if (rx > lx) {
    if (cl > 0) level(lx, cl);
    if (careful) {
      const int32_t from = std::max(lx + 1, amin), to = std::min(rx, amax);
      if (to > from) {
        if (ax.swapped) {
          fillrect(b, from, 1, to - from, table[0]);
        } else {
          fillrect(from, b, to - from, 1, table[0]);
        }
      }
    } else {
      for (int32_t a = lx + 1; a < rx; ++a) *pixeladdress(ax.x(a, b), ax.y(a, b)) = table[0];
    }
    if (cr > 0) level(rx, cr);
  } else if (rx == lx && cl + cr - 16 > 0) {
    level(lx, cl + cr - 16);
  }
}

// Rows of a wedge: from row b (the first whole row), count rows, with span
// edges L and R stepping by ls and rs a row.
void drawrows(const Axes& ax, const uint8_t* table, int32_t b, int32_t count, int64_t L, int64_t R, int64_t ls,
              int64_t rs) {
  const Rect bounds = boundsrect(ax), win = windowrect(ax);
  // Rows outside the bounds on the line axis are skipped with their steps.
  const int32_t first = std::max(bounds.b0 >> 16, win.b0), last = std::min(bounds.b1 >> 16, win.b1);
  if (b < first) {
    const int64_t skip = static_cast<int64_t>(first) - b;
    if (skip >= count) return;
    L += ls * skip;
    R += rs * skip;
    count -= static_cast<int32_t>(skip);
    b = first;
  }
  if (static_cast<int64_t>(b) + count > last) count = last - b;
  // Pixels are written only where both the bounds and the window's clip
  // rectangle allow.
  const int32_t amin = std::max(bounds.a0 >> 16, win.a0), amax = std::min(bounds.a1 >> 16, win.a1);
  bool started = false;
  for (int32_t i = 0; i < count; ++i, L += ls, R += rs) {
    if (R < bounds.a0 || L >= bounds.a1) {
      if (started) return;  // the span has left the bounds for good
      continue;             // not yet entered
    }
    started = true;
    if (L < std::numeric_limits<int32_t>::min() || R > std::numeric_limits<int32_t>::max()) continue;
    drawspan(ax, table, b + i, static_cast<int32_t>(L), static_cast<int32_t>(R), amin, amax);
  }
}

bool drawable(const uint8_t* table) {
  const WIND& w = currentwindow;
  return table != nullptr && w.depth == 8 && w.pixelbase != nullptr && w.rowtable != nullptr &&
         w.columntable != nullptr;
}

// A wedge given its ends (already ordered so that b grows) in (a, b) terms;
// the span is placed by place(): from the centre line's a position and the
// width at that row, the left and right edges.
enum class Place { centred, positive, negative };

void wedge(const Axes& ax, const uint8_t* table, int64_t a0, int64_t b0, int64_t a1, int64_t b1, int64_t w0,
           int64_t w1, Place place) {
  // Whole pixel rows from the first end's row up to (not including) the far
  // end's row, so that lines joined end to end leave no gap between them.
  const int64_t rows = (b1 >> 16) - (b0 >> 16);
  if (rows <= 0) return;
  const int64_t centrestep = (a1 - a0) / rows;
  int64_t L = 0, R = 0, ls = 0, rs = 0;
  switch (place) {
    case Place::centred: {
      const int64_t halfstep = (w1 - w0) / (2 * rows);
      L = a0 - w0 / 2;
      R = a0 + w0 / 2;
      ls = centrestep - halfstep;
      rs = centrestep + halfstep;
      break;
    }
    case Place::positive: {  // the line is the left edge
      const int64_t widthstep = (w1 - w0) / rows;
      L = a0;
      R = a0 + w0;
      ls = centrestep;
      rs = centrestep + widthstep;
      break;
    }
    case Place::negative: {  // the line is the right edge
      const int64_t widthstep = (w1 - w0) / rows;
      L = a0 - w0;
      R = a0;
      ls = centrestep - widthstep;
      rs = centrestep;
      break;
    }
  }
  drawrows(ax, table, static_cast<int32_t>(b0 >> 16), static_cast<int32_t>(rows), L, R, ls, rs);
}

}  // namespace

void aaclipfromwindow() {
  const WIND& w = currentwindow;
  aaclipx0 = w.clipx0 << 16;
  aaclipy0 = w.clipy0 << 16;
  aaclipx1 = w.clipx1 << 16;
  aaclipy1 = w.clipy1 << 16;
}

void resetaalines() {
  aaclipx0 = aaclipy0 = std::numeric_limits<int32_t>::min();
  aaclipx1 = aaclipy1 = std::numeric_limits<int32_t>::max();
  g_extentarmed = false;
}

uint8_t* makeaaliastable(int32_t red, int32_t green, int32_t blue, const uint8_t* palette, uint32_t flags) {
  if (palette == nullptr) return nullptr;
  auto* t = static_cast<uint8_t*>(allocblock("AALIAS", AALIAS_SIZE, flags));
  if (t == nullptr) return nullptr;
  red &= 255;
  green &= 255;
  blue &= 255;
  t[0] = nearest(red, green, blue);
  t[1] = static_cast<uint8_t>(red);
  t[2] = static_cast<uint8_t>(green);
  t[3] = static_cast<uint8_t>(blue);
  const int32_t colour[3] = {red, green, blue};
  for (int32_t k = 1; k <= 16; ++k) {
    for (int32_t p = 0; p < 256; ++p) {
      int32_t c[3];
      for (int32_t ch = 0; ch < 3; ++ch) {
        const int32_t bg = palette[3 * p + ch];
        // k/16 of the way, rounded at bit 15 (the shift floors negative steps).
        c[ch] = bg + (((colour[ch] - bg) * k * 4096 + 0x8000) >> 16);
      }
      t[AALIAS_LEVELS + (k - 1) * 256 + p] = nearest(c[0], c[1], c[2]);
    }
  }
  return t;
}

void aaline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* table, int32_t w0, int32_t w1) {
  if (!drawable(table)) return;
  const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
  if (std::llabs(dx) < 0x10000 && std::llabs(dy) < 0x10000) return;
  const Axes ax{std::llabs(dx) >= std::llabs(dy)};
  int64_t a0 = ax.swapped ? y0 : x0, b0 = ax.swapped ? x0 : y0;
  int64_t a1 = ax.swapped ? y1 : x1, b1 = ax.swapped ? x1 : y1;
  int64_t ws = w0, wf = w1;
  if (b1 < b0) {
    std::swap(a0, a1);
    std::swap(b0, b1);
    std::swap(ws, wf);
  }
  wedge(ax, table, a0, b0, a1, b1, ws, wf, Place::centred);
}

void aalineclip(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* table, int32_t e, int32_t f,
                int32_t side) {
  const bool armed = g_extentarmed;
  g_extentarmed = false;
  if (!drawable(table)) return;
  const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
  if (std::llabs(dx) < 0x10000 && std::llabs(dy) < 0x10000) return;
  const Axes ax{std::llabs(dx) >= std::llabs(dy)};
  // Walking from the first end to the second with y growing downwards, the
  // left hand points to +x when walking down and to +y when walking left.
  const bool leftispositive = ax.swapped ? dx < 0 : dy >= 0;
  const Place place = (side == 1) == leftispositive ? Place::positive : Place::negative;
  int64_t a0 = ax.swapped ? y0 : x0, b0 = ax.swapped ? x0 : y0;
  int64_t a1 = ax.swapped ? y1 : x1, b1 = ax.swapped ? x1 : y1;
  int64_t ws = e, wf = f;
  if (b1 < b0) {
    std::swap(a0, a1);
    std::swap(b0, b1);
    std::swap(ws, wf);
  }
  if (armed && !ax.swapped && dy > 0) {
    // Only the rows between the ends: narrow the window's clip rectangle and
    // the bounds for this line, then put both back.
    const WIND saved = currentwindow;
    const int32_t by0 = aaclipy0, by1 = aaclipy1;
    currentwindow.clipy0 = std::max(currentwindow.clipy0, y0 >> 16);
    currentwindow.clipy1 = std::min(currentwindow.clipy1, (y1 >> 16) + 1);
    aaclipy0 = std::max(aaclipy0, y0);
    aaclipy1 = std::min(aaclipy1, y1);
    wedge(ax, table, a0, b0, a1, b1, ws, wf, place);
    currentwindow.clipy0 = saved.clipy0;
    currentwindow.clipy1 = saved.clipy1;
    aaclipy0 = by0;
    aaclipy1 = by1;
    return;
  }
  wedge(ax, table, a0, b0, a1, b1, ws, wf, place);
}

void aalineextent(const void* pointer, int32_t value) {
  if (pointer != nullptr || value != 0) g_extentarmed = true;
}

void aapolyfill(const int32_t* points, int32_t n, const int32_t* indices, const uint8_t* table) {
  if (points == nullptr || indices == nullptr || n < 3 || !drawable(table)) return;
  auto px = [&](int32_t i) { return static_cast<int64_t>(points[2 * indices[i]]); };
  auto py = [&](int32_t i) { return static_cast<int64_t>(points[2 * indices[i] + 1]); };
  int64_t top = py(0), bottom = py(0), left = px(0), right = px(0);
  for (int32_t i = 1; i < n; ++i) {
    top = std::min(top, py(i));
    bottom = std::max(bottom, py(i));
    left = std::min(left, px(i));
    right = std::max(right, px(i));
  }
  if (right < aaclipx0 || left >= aaclipx1 || bottom < aaclipy0 || top >= aaclipy1) return;
  const WIND& w = currentwindow;
  const int64_t rowfirst = std::max<int64_t>({top >> 16, aaclipy0 >> 16, w.clipy0});
  const int64_t rowlast = std::min<int64_t>({(bottom - 1) >> 16, (aaclipy1 >> 16) - 1, w.clipy1 - 1});
  const int64_t colfirst = std::max<int64_t>(aaclipx0 >> 16, w.clipx0);
  const int64_t collast = std::min<int64_t>((aaclipx1 >> 16) - 1, w.clipx1 - 1);
  for (int64_t row = rowfirst; row <= rowlast; ++row) {
    // The polygon's left and right edge at the middle of each quarter row.
    int64_t sl[4], sr[4];
    bool any[4] = {false, false, false, false};
    for (int32_t q = 0; q < 4; ++q) {
      const int64_t y = (row << 16) + q * 0x4000 + 0x2000;
      if (y < top || y >= bottom) continue;
      int64_t lo = std::numeric_limits<int64_t>::max(), hi = std::numeric_limits<int64_t>::min();
      for (int32_t i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        int64_t ya = py(i), yb = py(j), xa = px(i), xb = px(j);
        if (ya == yb) continue;
        if (ya > yb) {
          std::swap(ya, yb);
          std::swap(xa, xb);
        }
        if (y < ya || y >= yb) continue;
        const int64_t x = xa + (xb - xa) * (y - ya) / (yb - ya);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
      if (lo < hi) {
        sl[q] = lo;
        sr[q] = hi;
        any[q] = true;
      }
    }
    int64_t from = std::numeric_limits<int64_t>::max(), to = std::numeric_limits<int64_t>::min();
    for (int32_t q = 0; q < 4; ++q) {
      if (!any[q]) continue;
      from = std::min(from, sl[q] >> 16);
      to = std::max(to, (sr[q] - 1) >> 16);
    }
    from = std::max(from, colfirst);
    to = std::min(to, collast);
    for (int64_t col = from; col <= to; ++col) {
      // Coverage: the covered part of the pixel in each quarter row, a whole
      // quarter counting 0x10000.
      int64_t g = 0;
      for (int32_t q = 0; q < 4; ++q) {
        if (!any[q]) continue;
        const int64_t a = std::max(sl[q], col << 16), b = std::min(sr[q], (col + 1) << 16);
        if (b > a) g += b - a;
      }
      if (g < 0x4000) continue;
      const auto x = static_cast<int32_t>(col), y = static_cast<int32_t>(row);
      uint8_t* p = pixeladdress(x, y);
      *p = g >= 0x40000 ? table[0] : levelof(table, static_cast<int32_t>(g >> 14), *p);
    }
  }
}

namespace {
struct BoundsAtLoad {
  BoundsAtLoad() { resetaalines(); }
} g_boundsatload;
}  // namespace
