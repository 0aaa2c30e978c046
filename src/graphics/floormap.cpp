// The perspective floor mapper and the filtered quad fill.
#include "graphics/floormap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "cmn/memory.h"
#include "graphics/convert.h"
#include "graphics/polyclip.h"
#include "graphics/polyfill.h"
#include "graphics/shapes.h"
#include "graphics/smooth.h"
#include "graphics/view.h"
#include "graphics/windows.h"

namespace {

// Indices 0 to 640, so a span up to 640 pixels wide finds its reciprocal in the table;
// perspreciprocal divides for wider ones.
constexpr int32_t PERSP_RECIPROCALS = 641;

// Depth of the floor at each screen line, written by setfloordepth and read by drawpolypersp. It
// persists between calls, so a line no call has set keeps FLOOR_DEFAULT_DEPTH.
std::array<float, LINE_TABLE> linedepths;
std::array<float, PERSP_RECIPROCALS> perspreciprocals;
bool floorbuilt = false;

void buildfloortables() {
  linedepths.fill(FLOOR_DEFAULT_DEPTH);
  perspreciprocals[0] = 1.0f;
  for (int32_t n = 1; n < PERSP_RECIPROCALS; ++n) perspreciprocals[static_cast<size_t>(n)] = 1.0f / static_cast<float>(n);
  floorbuilt = true;
}

float perspreciprocal(int32_t n) {
  if (n > 0 && n < PERSP_RECIPROCALS) return perspreciprocals[static_cast<size_t>(n)];
  return 1.0f / static_cast<float>(std::max(n, 1));
}

// Rounds and then saturates: a value above the int32_t range gives INT32_MAX, one below it
// INT32_MIN. A NaN fails the range test and also ends as INT32_MAX.
int32_t fixedof(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r < 2147483648.0)) return r < 0 ? INT32_MIN : INT32_MAX;
  return static_cast<int32_t>(r);
}

// The shape as the given type, or a converted copy freed on leaving.
struct TypedShape {
  // Stays null when the input is null or the conversion yields nothing, so test it before use.
  // copy is set just for a converted shape, and it alone is freed; the caller's shape is not.
  const uint8_t* shape = nullptr;
  uint8_t* copy = nullptr;
  TypedShape(const uint8_t* s, uint8_t type, bool keep8and32) {
    if (s == nullptr) return;
    const uint8_t t = shapetype(s);
    if (t == type || (keep8and32 && (t == SHAPE_8 || t == SHAPE_32))) {
      shape = s;
    } else {
      copy = convshptype(s, type);
      shape = copy;
    }
  }
  ~TypedShape() {
    if (copy != nullptr) freeblock(copy);
  }
  TypedShape(const TypedShape&) = delete;
  TypedShape& operator=(const TypedShape&) = delete;
};

// Turn at the middle of three successive points. Going down first and then right, (0, 0), (0, 10),
// (10, 10) gives 0 - 10 * -10 = 100; a positive value means the forward order runs down the left
// side.
int64_t cross3(const int32_t* p, int32_t stride, int32_t n, int32_t i) {
  const int32_t* a = p + stride * i;
  const int32_t* b = p + stride * ((i + 1) % n);
  const int32_t* c = p + stride * ((i + 2) % n);
  return (int64_t{c[1]} - b[1]) * (int64_t{a[0]} - b[0]) - (int64_t{c[0]} - b[0]) * (int64_t{a[1]} - b[1]);
}

// A hint other than 0 decides by its sign. Otherwise the first corner that bends decides, since
// points in a line give 0; a polygon with no bend at all counts as 1.
int32_t orientationof(const int32_t* p, int32_t stride, int32_t n, int32_t hint) {
  if (hint != 0) return hint > 0 ? 1 : -1;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t c = cross3(p, stride, n, i);
    if (c != 0) return c > 0 ? 1 : -1;
  }
  return 1;
}

int32_t topof(const int32_t* p, int32_t stride, int32_t n) {
  int32_t top = 0;
  for (int32_t i = 1; i < n; ++i) {
    if (p[stride * i + 1] < p[stride * top + 1]) top = i;
  }
  return top;
}

}  // namespace

float floorlinedepth(int32_t y) {
  if (!floorbuilt) buildfloortables();
  return y >= 0 && y < LINE_TABLE ? linedepths[static_cast<size_t>(y)] : 0.0f;
}

void resetfloormap() { buildfloortables(); }

// ---- line depths ----------------------------------------------------------------------

void setfloordepth(int32_t n, const float* viewpoints, const int32_t* screenpoints) {
  if (!floorbuilt) buildfloortables();
  if (n <= 0 || viewpoints == nullptr || screenpoints == nullptr) return;
  int32_t nearest = 0;
  int32_t farthest = 0;
  for (int32_t i = 1; i < n; ++i) {
    if (viewpoints[3 * i + 2] < viewpoints[3 * nearest + 2]) nearest = i;
    if (viewpoints[3 * i + 2] > viewpoints[3 * farthest + 2]) farthest = i;
  }
  const float plane = view.nearz;
  const float zfar = viewpoints[3 * farthest + 2];
  if (!(zfar > plane)) return;
  float znear = viewpoints[3 * nearest + 2];
  int32_t l = screenpoints[2 * nearest + 1];
  // The nearest point is not beyond the plane, so the line towards the farthest point is cut there
  // and the cut's projected screen line is used instead.
  if (!(znear > plane)) {
    float p[3];
    nearintersect(viewpoints + 3 * nearest, viewpoints + 3 * farthest, p, plane);
    int32_t s[2] = {0, l};
    projectpoint(p, s);
    l = s[1];
    znear = plane;
  }
  const int32_t f = screenpoints[2 * farthest + 1];
  if (!(f < l)) return;
  const double step = (1.0 / zfar - 1.0 / znear) / (static_cast<double>(l) - f + 1.0);
  double m = 1.0 / znear;
  const int32_t bottom = std::min(currentwindow.clipy1, LINE_TABLE) - 1;
  const int32_t top = std::max(currentwindow.clipy0, 0);
  const int32_t first = std::min(l, bottom);
  // Lines below the clip bottom are not written, but m still advances past them, so line first
  // gets its own depth.
  m += step * (static_cast<double>(l) - first);
  for (int32_t y = first; y >= std::max(f, top); --y) {
    linedepths[static_cast<size_t>(y)] = static_cast<float>(1.0 / m);
    m += step;
  }
}

// ---- the perspective mapper --------------------------------------------------------------

namespace {

// One chain's edge: x in exact integer steps, u / z and v / z per line.
struct PerspEdge {
  const int32_t* p = nullptr;  // x, y, z per point
  const int32_t* uv = nullptr;
  int32_t n = 0;
  int32_t dir = 1;
  int32_t at = 0;
  int32_t lines = 0;
  int32_t x = 0, xstep = 0, err = 0, rem = 0, dy = 1;
  double uz = 0, duz = 0, vz = 0, dvz = 0;
  bool uvaries = false, vvaries = false;
  int32_t uconst = 0, vconst = 0;

  // Loads edges until one has lines left. An edge of no height is passed over, and an edge that
  // goes up means this side has reached its bottom. edgesleft is shared by both sides, so no edge
  // is walked twice and the walk ends.
  bool ready(int32_t& edgesleft) {
    while (lines == 0) {
      if (edgesleft <= 0) return false;
      const int32_t next = (at + dir + n) % n;
      const int32_t* a = p + 3 * at;
      const int32_t* b = p + 3 * next;
      const int32_t d = b[1] - a[1];
      if (d < 0) return false;
      --edgesleft;
      if (d > 0) {
        const int32_t dx = b[0] - a[0];
        dy = d;
        x = a[0];
        // Rounded towards minus infinity so that rem is never negative. dx = -7 over 3 lines gives
        // xstep -3 and rem 2, and step then moves x by -3, -5 and -7 in all, ending exactly on the
        // end point.
        xstep = dx >= 0 ? dx / d : -((-dx + d - 1) / d);
        rem = dx - xstep * d;  // 0 .. d - 1
        err = 0;
        const double za = std::max(a[2], 1);
        const double zb = std::max(b[2], 1);
        const int32_t* ua = uv + 2 * at;
        const int32_t* ub = uv + 2 * next;
        // A coordinate equal at both ends is returned as it is, since dividing by the edge's z and
        // multiplying by the line's need not give it back exactly.
        uvaries = ua[0] != ub[0];
        vvaries = ua[1] != ub[1];
        uconst = ua[0];
        vconst = ua[1];
        uz = ua[0] / za;
        vz = ua[1] / za;
        duz = uvaries ? (ub[0] / zb - uz) / d : 0.0;
        dvz = vvaries ? (ub[1] / zb - vz) / d : 0.0;
      }
      lines = d;
      at = next;
    }
    return true;
  }
  void step() {
    --lines;
    x += xstep;
    err += rem;
    if (err >= dy) {
      ++x;
      err -= dy;
    }
    uz += duz;
    vz += dvz;
  }
  int32_t u(double z) const { return uvaries ? fixedof(uz * z) : uconst; }
  int32_t v(double z) const { return vvaries ? fixedof(vz * z) : vconst; }
};

}  // namespace

// Copies the points, clips them at the near plane and to the window, then walks both sides line by
// line. The depth of each line comes from linedepths, so setfloordepth has to run first for the
// same floor; the polygon's own z serves u / z and v / z along the edges. Returns 1 if a span was
// drawn.
int32_t drawpolypersp(const uint8_t* shape, int32_t n, const int32_t* uvs, const int32_t* screenpoints,
                      const float* viewpoints, int32_t hint) {
  if (!floorbuilt) buildfloortables();
  if (shape == nullptr || uvs == nullptr || screenpoints == nullptr || viewpoints == nullptr) return 0;
  // n below NEARCLIP_MAX leaves room for the point a near clip can add to a convex polygon.
  if (n < 3 || n >= NEARCLIP_MAX || currentwindow.depth != 8 || currentwindow.pixelbase == nullptr) return 0;
  float view3[3 * NEARCLIP_MAX];
  int32_t screen[2 * NEARCLIP_MAX];
  int32_t uv[2 * NEARCLIP_MAX];
  std::memcpy(view3, viewpoints, sizeof(float) * 3 * static_cast<size_t>(n));
  std::memcpy(screen, screenpoints, sizeof(int32_t) * 2 * static_cast<size_t>(n));
  std::memcpy(uv, uvs, sizeof(int32_t) * 2 * static_cast<size_t>(n));
  n = clipnearpolyuv(n, view3, screen, uv, static_cast<float>(view.nearzint + 1));
  if (n < 3 || n > CLIPTEX_MAX) return 0;
  int32_t pts[3 * CLIPTEX_MAX];
  int32_t minx = screen[0], maxx = screen[0], miny = screen[1], maxy = screen[1];
  for (int32_t i = 0; i < n; ++i) {
    pts[3 * i] = screen[2 * i];
    pts[3 * i + 1] = screen[2 * i + 1];
    pts[3 * i + 2] = std::max(fixedof(view3[3 * i + 2]), 1);
    minx = std::min(minx, pts[3 * i]);
    maxx = std::max(maxx, pts[3 * i]);
    miny = std::min(miny, pts[3 * i + 1]);
    maxy = std::max(maxy, pts[3 * i + 1]);
  }
  const WIND& w = currentwindow;
  if (!(miny < w.clipy1 && maxy >= w.clipy0 && minx < w.clipx1 && maxx >= w.clipx0)) return 0;
  const int32_t orient = orientationof(pts, 3, n, hint);
  const int32_t* p = pts;
  const int32_t* u = uv;
  // Each clip points p and u at its result, so the next works on the clipped polygon; n can fall
  // below 3 on the way.
  if (minx < w.clipx0 && n >= 3) n = clippolyzleft(n, &p, &u);
  if (maxx > w.clipx1 && n >= 3) n = clippolyzright(n, &p, &u);
  if (miny < w.clipy0 && n >= 3) n = clippolyztop(n, &p, &u);
  if (maxy > w.clipy1 && n >= 3) n = clippolyzbottom(n, &p, &u);
  if (n < 3) return 0;
  TypedShape texture(shape, SHAPE_8, false);
  if (texture.shape == nullptr || !selecttexture(texture.shape)) return 0;
  const int32_t top = topof(p, 3, n);
  PerspEdge fwd{p, u, n, 1, top};
  PerspEdge back{p, u, n, -1, top};
  PerspEdge& left = orient > 0 ? fwd : back;
  PerspEdge& right = orient > 0 ? back : fwd;
  int32_t edgesleft = n;
  bool drawn = false;
  for (int32_t y = p[3 * top + 1]; left.ready(edgesleft) && right.ready(edgesleft); ++y) {
    if (y >= w.clipy1 || y >= LINE_TABLE) break;
    int32_t width = right.x - left.x;
    if (y >= w.clipy0 && width > 0) {
      const double z = linedepths[static_cast<size_t>(y)];
      int32_t ul = left.u(z);
      int32_t vl = left.v(z);
      const double r = perspreciprocal(width);
      // From 0 to 64 pixels (4194304) over a width of 128, du is 32768, half a pixel. It is taken
      // over the whole width before the clip below.
      const int32_t du = fixedof((static_cast<double>(right.u(z)) - ul) * r);
      const int32_t dv = fixedof((static_cast<double>(right.v(z)) - vl) * r);
      int32_t x = left.x;
      if (x < w.clipx0) {
        // The texture start moves on by the pixels cut off: at x = -3 with clipx0 = 0, by three
        // steps of du and dv.
        const int32_t cut = w.clipx0 - x;
        ul = static_cast<int32_t>(std::clamp<int64_t>(ul + int64_t{du} * cut, INT32_MIN, INT32_MAX));
        vl = static_cast<int32_t>(std::clamp<int64_t>(vl + int64_t{dv} * cut, INT32_MIN, INT32_MAX));
        width -= cut;
        x = w.clipx0;
      }
      width = std::min(width, w.clipx1 - x);
      if (width > 0) {
        texspan8(ul, vl, du, dv, w.pixelbase + w.rowtable[y] + w.columntable[x], width);
        drawn = true;
      }
    }
    left.step();
    right.step();
  }
  return drawn ? 1 : 0;
}

int32_t drawtexrect(const uint8_t* shape, const int32_t* screenpoints, const float* viewpoints, int32_t hint) {
  if (shape == nullptr) return 0;
  const int32_t w = shapewidth(shape);
  const int32_t h = shapeheight(shape);
  // One unit short of the last pixel: a width of 64 ends at 63 * 65536 - 1 = 4128767, whose whole
  // part is 62.
  const int32_t uvs[8] = {0, 0, (w - 1) * 65536 - 1, 0, (w - 1) * 65536 - 1, (h - 1) * 65536 - 1, 0,
                          (h - 1) * 65536 - 1};
  return drawpolypersp(shape, 4, uvs, screenpoints, viewpoints, hint);
}

// ---- the filtered quad fill ----------------------------------------------------------------

namespace {

struct LineTable {
  std::array<int32_t, LINE_TABLE> x, u, v;
  // A line counts as filled when its stamp equals generation, so the tables need no clearing
  // between quads.
  std::array<uint32_t, LINE_TABLE> stamp;
};
LineTable lefttable{};
LineTable righttable{};
uint32_t generation = 0;

// Fills one chain's lines: each edge from its upper end over dy + 1 lines,
// starting one step in when its step points into the polygon.
void walkchain(LineTable& t, bool isleft, const int32_t* p, const int32_t* uv, int32_t top, int32_t dir) {
  const int32_t n = 4;
  int32_t at = top;
  for (int32_t e = 0; e < n; ++e) {
    const int32_t next = (at + dir + n) % n;
    const int32_t y0 = p[2 * at + 1];
    const int32_t dy = p[2 * next + 1] - y0;
    // The chain has passed its lowest point; the rest belongs to the other side.
    if (dy < 0) return;
    // The + 1 also keeps a flat edge from dividing by zero. From x 0 to 10 with dy 4, xstep is 2
    // pixels: a left edge gets 0, 2, 4, 6, 8 and a right edge, one step in, 2, 4, 6, 8, 10.
    const int64_t lines = int64_t{dy} + 1;
    const auto xstep = static_cast<int32_t>((int64_t{p[2 * next]} - p[2 * at]) * 65536 / lines);
    const auto ustep = static_cast<int32_t>((int64_t{uv[2 * next]} - uv[2 * at]) / lines);
    const auto vstep = static_cast<int32_t>((int64_t{uv[2 * next + 1]} - uv[2 * at + 1]) / lines);
    const bool stepin = isleft ? xstep < 0 : xstep > 0;
    int64_t x = int64_t{p[2 * at]} * 65536 + (stepin ? xstep : 0);
    int64_t u = int64_t{uv[2 * at]} + (stepin ? ustep : 0);
    int64_t v = int64_t{uv[2 * at + 1]} + (stepin ? vstep : 0);
    const int32_t from = std::max(y0, currentwindow.clipy0);
    const auto to = static_cast<int32_t>(std::min<int64_t>(int64_t{y0} + dy, std::min(currentwindow.clipy1, LINE_TABLE) - 1));
    if (from > y0) {
      x += int64_t{xstep} * (from - y0);
      u += int64_t{ustep} * (from - y0);
      v += int64_t{vstep} * (from - y0);
    }
    for (int32_t y = from; y <= to; ++y) {
      const auto i = static_cast<size_t>(y);
      t.x[i] = static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
      t.u[i] = static_cast<int32_t>(std::clamp<int64_t>(u, INT32_MIN, INT32_MAX));
      t.v[i] = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
      t.stamp[i] = generation;
      x += xstep;
      u += ustep;
      v += vstep;
    }
    at = next;
  }
}

}  // namespace

int32_t drawquadfiltered(const uint8_t* shape, const int32_t* uvs, const int32_t* screenpoints) {
  if (shape == nullptr || uvs == nullptr || screenpoints == nullptr || currentwindow.pixelbase == nullptr) return 0;
  if (currentwindow.depth < 8) return 0;
  const WIND& w = currentwindow;
  int32_t minx = screenpoints[0], maxx = minx, miny = screenpoints[1], maxy = miny;
  for (int32_t i = 1; i < 4; ++i) {
    minx = std::min(minx, screenpoints[2 * i]);
    maxx = std::max(maxx, screenpoints[2 * i]);
    miny = std::min(miny, screenpoints[2 * i + 1]);
    maxy = std::max(maxy, screenpoints[2 * i + 1]);
  }
  if (!(miny < w.clipy1 && maxy >= w.clipy0 && minx < w.clipx1 && maxx >= w.clipx0)) return 0;
  // 8-bit and 32-bit shapes are sampled as they are; others are converted to 32 bits for this
  // call.
  TypedShape sampled(shape, SHAPE_32, true);
  if (sampled.shape == nullptr) return 0;
  const bool eight = shapetype(sampled.shape) == SHAPE_8;
  // Raised before the chains are walked, so entries of the quad before no longer match.
  ++generation;
  const int32_t top = topof(screenpoints, 2, 4);
  const bool forwardleft = orientationof(screenpoints, 2, 4, 0) > 0;
  walkchain(lefttable, true, screenpoints, uvs, top, forwardleft ? 1 : -1);
  walkchain(righttable, false, screenpoints, uvs, top, forwardleft ? -1 : 1);
  bool drawn = false;
  const int32_t from = std::max(miny, w.clipy0);
  const int32_t to = std::min({maxy, w.clipy1 - 1, LINE_TABLE - 1});
  for (int32_t y = from; y <= to; ++y) {
    const auto i = static_cast<size_t>(y);
    if (lefttable.stamp[i] != generation || righttable.stamp[i] != generation) continue;
    int32_t xs = lefttable.x[i] >> 16;
    const int32_t xe = righttable.x[i] >> 16;
    int32_t count = xe - xs;
    if (count <= 0) continue;
    int32_t u = lefttable.u[i];
    int32_t v = lefttable.v[i];
    // Divided by the unclipped count, so clipping the span does not stretch the texture.
    const auto du = static_cast<int32_t>((int64_t{righttable.u[i]} - u) / count);
    const auto dv = static_cast<int32_t>((int64_t{righttable.v[i]} - v) / count);
    if (xs < w.clipx0) {
      const int32_t cut = w.clipx0 - xs;
      u = static_cast<int32_t>(std::clamp<int64_t>(u + int64_t{du} * cut, INT32_MIN, INT32_MAX));
      v = static_cast<int32_t>(std::clamp<int64_t>(v + int64_t{dv} * cut, INT32_MIN, INT32_MAX));
      count -= cut;
      xs = w.clipx0;
    }
    count = std::min(count, w.clipx1 - xs);
    if (count <= 0) continue;
    if (eight) {
      smoothspan8(sampled.shape, u, v, du, dv, xs, y, count);
    } else {
      smoothspan32(sampled.shape, u, v, du, dv, xs, y, count);
    }
    drawn = true;
  }
  return drawn ? 1 : 0;
}

int32_t drawshapepoly(const uint8_t* shape, const int32_t* screenpoints) {
  if (shape == nullptr) return 0;
  const int32_t w = shapewidth(shape) - 1;
  const int32_t h = shapeheight(shape) - 1;
  // Runs to the last pixel exactly, unlike drawtexrect: a width of 64 ends at 63 * 65536.
  const int32_t uvs[8] = {0, 0, w * 65536, 0, w * 65536, h * 65536, 0, h * 65536};
  return drawquadfiltered(shape, uvs, screenpoints);
}
