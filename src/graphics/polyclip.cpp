// Polygon clipping: near plane, window edges (integer, with depth, float).
#include "graphics/polyclip.h"

#include <cmath>
#include <cstring>

#include "graphics/view.h"
#include "graphics/windows.h"

namespace {

// Collects the output of one pass and refuses to write past its buffer.
struct Sink {
  int32_t count = 0;
  int32_t capacity = 0;
  // Set at the first refused point and never cleared, so one overflow spoils the whole pass.
  bool overflow = false;
  bool room() {
    if (count < capacity) return true;
    overflow = true;
    return false;
  }
  // An overflowing pass reports 0 instead of its partial polygon, since a polygon missing its last
  // corners would be drawn in the wrong shape.
  int32_t result() const { return overflow ? 0 : count; }
};

// Works in double because the difference of two int32 values may not fit in an int32. With t =
// 0.25, a = 10 and b = -1 the value 7.25 gives 7. The test is negated so that a NaN fails it too
// and falls back to a.
int32_t truncpair(float t, int32_t a, int32_t b) {
  const double v = std::trunc(static_cast<double>(t) * (static_cast<double>(b) - a) + a);
  if (!(v >= -2147483648.0 && v < 2147483648.0)) return a;
  return static_cast<int32_t>(v);
}

// Rounds halves to the even neighbour in the default rounding mode, 2.5 to 2 and 3.5 to 4. NaN and
// values outside int32 give 0.
int32_t roundd(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r < 2147483648.0)) return 0;
  return static_cast<int32_t>(r);
}

}  // namespace

// ---- near plane ----------------------------------------------------------------

int32_t nearclassify(int32_t n, const float* viewpoints, float plane) {
  int32_t front = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (viewpoints[3 * i + 2] > plane) ++front;
  }
  if (front == n) return 2;
  return front == 0 ? 1 : 0;
}

// The ends must differ in z; clipnear calls it just for edges with one end on each side. From z =
// 10 to z = 2 with the plane at 4, t is -6 / -8 = 0.75, so x running from 0 to 8 comes out as 6.
// The depth is stored as the plane itself, free of rounding.
float nearintersect(const float* a, const float* b, float* out, float plane) {
  const float t = (plane - a[2]) / (b[2] - a[2]);
  out[0] = a[0] + t * (b[0] - a[0]);
  out[1] = a[1] + t * (b[1] - a[1]);
  out[2] = plane;
  return t;
}

namespace {

int32_t clipnear(int32_t n, float* viewpoints, int32_t* screenpoints, int32_t* uvs, float plane) {
  // One slot is held back: cutting a convex polygon with a plane adds at most one vertex, so 63
  // points grow to 64 at most.
  if (n <= 0 || n >= NEARCLIP_MAX) return 0;
  const int32_t kind = nearclassify(n, viewpoints, plane);
  if (kind == 1) return 0;
  if (kind == 2) return n;
  // The result is built in local arrays because a crossing can take the slot of a vertex not yet
  // read: when only vertex 0 is in front, its first crossing lands in slot 1.
  float view[3 * NEARCLIP_MAX];
  int32_t screen[2 * NEARCLIP_MAX];
  int32_t uv[2 * NEARCLIP_MAX];
  Sink out{0, NEARCLIP_MAX};
  auto emit = [&](const float* v, const int32_t* s, const int32_t* w) {
    if (!out.room()) return;
    std::memcpy(view + 3 * out.count, v, 3 * sizeof(float));
    std::memcpy(screen + 2 * out.count, s, 2 * sizeof(int32_t));
    if (uvs != nullptr) std::memcpy(uv + 2 * out.count, w, 2 * sizeof(int32_t));
    ++out.count;
  };
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = i + 1 == n ? 0 : i + 1;
    const bool fa = viewpoints[3 * i + 2] > plane;
    const bool fb = viewpoints[3 * j + 2] > plane;
    if (fa) emit(viewpoints + 3 * i, screenpoints + 2 * i, uvs != nullptr ? uvs + 2 * i : nullptr);
    if (fa == fb) continue;
    // Always from the point in front towards the other.
    const int32_t from = fa ? i : j;
    // Two polygons sharing this edge may walk it in opposite directions; a fixed starting end
    // gives both the same t and the same rounding, so no crack opens between them.
    const int32_t to = fa ? j : i;
    float p[3];
    const float t = nearintersect(viewpoints + 3 * from, viewpoints + 3 * to, p, plane);
    int32_t s[2] = {screenpoints[2 * from], screenpoints[2 * from + 1]};
    projectpoint(p, s);
    int32_t w[2] = {};
    if (uvs != nullptr) {
      w[0] = truncpair(t, uvs[2 * from], uvs[2 * to]);
      w[1] = truncpair(t, uvs[2 * from + 1], uvs[2 * to + 1]);
    }
    emit(p, s, w);
  }
  // The caller's arrays are written only from here on, so an overflow leaves them as they were.
  const int32_t m = out.result();
  if (m == 0) return 0;
  std::memcpy(viewpoints, view, sizeof(float) * 3 * static_cast<size_t>(m));
  std::memcpy(screenpoints, screen, sizeof(int32_t) * 2 * static_cast<size_t>(m));
  if (uvs != nullptr) std::memcpy(uvs, uv, sizeof(int32_t) * 2 * static_cast<size_t>(m));
  return m;
}

}  // namespace

int32_t clipnearpoly(int32_t n, float* viewpoints, int32_t* screenpoints, float plane) {
  return clipnear(n, viewpoints, screenpoints, nullptr, plane);
}

int32_t clipnearpolyuv(int32_t n, float* viewpoints, int32_t* screenpoints, int32_t* uvs, float plane) {
  return clipnear(n, viewpoints, screenpoints, uvs, plane);
}

// Clips a local copy of the view points, so the indexed array stays unchanged for other polygons
// that use it; out serves clipnearpoly as both input and output. A bad index stops the gathering
// with out partly filled.
int32_t clipnearpolytex(int32_t n, const int32_t* vertices, const float* viewpoints, const int32_t* screenpoints,
                        int32_t pointcount, float plane, int32_t* out) {
  if (n <= 0 || n >= NEARCLIP_MAX) return 0;
  float view[3 * NEARCLIP_MAX];
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = vertices[i];
    if (k < 0 || k >= pointcount) return 0;
    std::memcpy(view + 3 * i, viewpoints + 3 * k, 3 * sizeof(float));
    out[2 * i] = screenpoints[2 * k];
    out[2 * i + 1] = screenpoints[2 * k + 1];
  }
  return clipnearpoly(n, view, out, plane);
}

// ---- window edges, integer ---------------------------------------------------------

int32_t clipfraction(int32_t c, int32_t a, int32_t b) {
  // Both differences are taken in 64 bits, as two int32 values can lie further apart than an int32
  // can hold. For c = 10, a = 4, b = 20 the remainder 6 gives 6 * 65536 / 16 = 24576, which is
  // 0.375. For a crossing, c lies between the ends and the result stays within 0..65536.
  const int64_t num = int64_t{c} - a;
  const int64_t d = int64_t{b} - a;
  return static_cast<int32_t>((num % d) * 65536 / d + (num / d) * 65536);
}

int32_t cliplerp(int32_t a, int32_t b, int32_t t) {
  if (a == b) return a;
  // The shift floors towards minus infinity, so halves go up for negative values too: a = 0, b =
  // -3, t = 32768 gives -98304 + 32768 = -65536, hence -1. At t = 65536 the result is exactly b.
  return static_cast<int32_t>(a + (((int64_t{b} - a) * t + 32768) >> 16));
}

namespace {

// One edge of the clip rectangle: the axis it cuts (0 x, 1 y), its value and
// which side is inside.
struct Edge {
  int32_t axis;
  int32_t c;
  bool lower;  // inside when the coordinate >= c; otherwise when it is < c
  // The upper edges exclude c itself, yet their crossings are placed at c; a clipped polygon can
  // therefore still have corners at clipx1 or clipy1.
  bool inside(int32_t v) const { return lower ? v >= c : v < c; }
};

Edge leftedge() { return {0, currentwindow.clipx0, true}; }
Edge rightedge() { return {0, currentwindow.clipx1, false}; }
Edge topedge() { return {1, currentwindow.clipy0, true}; }
Edge bottomedge() { return {1, currentwindow.clipy1, false}; }

// The one-edge pass of the integer clippers; uvs may be null.
template <int32_t Capacity>
int32_t clipint(int32_t n, const int32_t** points, const int32_t** uvs, const Edge& e, int32_t* outp,
                int32_t* outuv) {
  // A full buffer is accepted as input, but a pass that then adds a vertex overflows and returns
  // 0.
  if (n <= 0 || n > Capacity) return 0;
  // The input must not lie in this pass's own output buffer, which is overwritten while the input
  // is still being read.
  const int32_t* p = *points;
  const int32_t* u = uvs != nullptr ? *uvs : nullptr;
  const int32_t other = 1 - e.axis;
  Sink out{0, Capacity};
  auto emit = [&](const int32_t* q, const int32_t* w) {
    if (!out.room()) return;
    outp[2 * out.count] = q[0];
    outp[2 * out.count + 1] = q[1];
    if (u != nullptr) {
      outuv[2 * out.count] = w[0];
      outuv[2 * out.count + 1] = w[1];
    }
    ++out.count;
  };
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = i + 1 == n ? 0 : i + 1;
    const bool ia = e.inside(p[2 * i + e.axis]);
    const bool ib = e.inside(p[2 * j + e.axis]);
    if (ia) emit(p + 2 * i, u != nullptr ? u + 2 * i : nullptr);
    if (ia == ib) continue;
    const int32_t from = ia ? i : j;
    const int32_t to = ia ? j : i;
    const int32_t t = clipfraction(e.c, p[2 * from + e.axis], p[2 * to + e.axis]);
    int32_t q[2];
    q[e.axis] = e.c;
    q[other] = cliplerp(p[2 * from + other], p[2 * to + other], t);
    // Happens when the inside end lies on a left or top edge: t is then 0 and the crossing repeats
    // that end. With the edge at 0, (0, 5) to (-4, 9) gives (0, 5) again, which is output as a
    // vertex anyway.
    if (q[0] == p[2 * from] && q[1] == p[2 * from + 1]) continue;
    int32_t w[2] = {};
    if (u != nullptr) {
      w[0] = cliplerp(u[2 * from], u[2 * to], t);
      w[1] = cliplerp(u[2 * from + 1], u[2 * to + 1], t);
    }
    emit(q, w);
  }
  *points = outp;
  if (uvs != nullptr) *uvs = outuv;
  return out.result();
}

// The first index is the edge: 0 left, 1 right, 2 top, 3 bottom. Were two edges to share one, a
// chained pass would overwrite the polygon it is reading.
int32_t flatbuffers[4][2 * CLIP_MAX];
int32_t texbuffers[4][2 * CLIPTEX_MAX];
int32_t texuvbuffers[4][2 * CLIPTEX_MAX];

int32_t flatpass(int32_t n, const int32_t** points, const Edge& e, int32_t k) {
  return clipint<CLIP_MAX>(n, points, nullptr, e, flatbuffers[k], nullptr);
}
int32_t texpass(int32_t n, const int32_t** points, const int32_t** uvs, const Edge& e, int32_t k) {
  return clipint<CLIPTEX_MAX>(n, points, uvs, e, texbuffers[k], texuvbuffers[k]);
}

}  // namespace

int32_t clippolyleft(int32_t n, const int32_t** points) { return flatpass(n, points, leftedge(), 0); }
int32_t clippolyright(int32_t n, const int32_t** points) { return flatpass(n, points, rightedge(), 1); }
int32_t clippolytop(int32_t n, const int32_t** points) { return flatpass(n, points, topedge(), 2); }
int32_t clippolybottom(int32_t n, const int32_t** points) { return flatpass(n, points, bottomedge(), 3); }
int32_t clippolytexleft(int32_t n, const int32_t** points, const int32_t** uvs) {
  return texpass(n, points, uvs, leftedge(), 0);
}
int32_t clippolytexright(int32_t n, const int32_t** points, const int32_t** uvs) {
  return texpass(n, points, uvs, rightedge(), 1);
}
int32_t clippolytextop(int32_t n, const int32_t** points, const int32_t** uvs) {
  return texpass(n, points, uvs, topedge(), 2);
}
int32_t clippolytexbottom(int32_t n, const int32_t** points, const int32_t** uvs) {
  return texpass(n, points, uvs, bottomedge(), 3);
}

// ---- window edges with depth ---------------------------------------------------------

namespace {

int32_t zbuffers[4][3 * CLIPTEX_MAX];
int32_t zuvbuffers[4][2 * CLIPTEX_MAX];

// The perspective-correct depth at fraction t of the screen segment.
double depthat(double t, double z0, double z1) {
  // Across the screen 1 / z is linear, not z; both forms solve 1 / z = (1 - t) / z0 + t / z1.
  // Choosing by the nearer end keeps the depth ratio at or below 1. For z0 = 100, z1 = 300 and t =
  // 0.5 the result is 150, where a straight average gives 200.
  if (z0 < z1) return z0 / (1.0 + t * (z0 / z1 - 1.0));
  return z1 / (t * (1.0 - z1 / z0) + z1 / z0);
}

int32_t clipz(int32_t n, const int32_t** points, const int32_t** uvs, const Edge& e, int32_t k) {
  if (n <= 0 || n > CLIPTEX_MAX) return 0;
  const int32_t* p = *points;
  const int32_t* u = *uvs;
  int32_t* outp = zbuffers[k];
  int32_t* outuv = zuvbuffers[k];
  const int32_t other = 1 - e.axis;
  Sink out{0, CLIPTEX_MAX};
  auto emit = [&](const int32_t* q, const int32_t* w) {
    if (!out.room()) return;
    std::memcpy(outp + 3 * out.count, q, 3 * sizeof(int32_t));
    std::memcpy(outuv + 2 * out.count, w, 2 * sizeof(int32_t));
    ++out.count;
  };
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = i + 1 == n ? 0 : i + 1;
    const bool ia = e.inside(p[3 * i + e.axis]);
    const bool ib = e.inside(p[3 * j + e.axis]);
    if (ia) emit(p + 3 * i, u + 2 * i);
    if (ia == ib) continue;
    const int32_t* a = p + 3 * (ia ? i : j);
    const int32_t* b = p + 3 * (ia ? j : i);
    const int32_t* ua = u + 2 * (ia ? i : j);
    const int32_t* ub = u + 2 * (ia ? j : i);
    const double t = static_cast<double>(static_cast<float>(e.c - a[e.axis]) / static_cast<float>(b[e.axis] - a[e.axis]));
    int32_t q[3];
    q[e.axis] = e.c;
    q[other] = a[other] + roundd((static_cast<double>(b[other]) - a[other]) * t);
    // Depths of zero or less are taken as 1, so the divisions below stay finite.
    const double z0 = a[2] > 0 ? a[2] : 1;
    const double z1 = b[2] > 0 ? b[2] : 1;
    q[2] = roundd(depthat(t, z0, z1));
    if (q[0] == a[0] && q[1] == a[1] && q[2] == a[2]) continue;
    int32_t w[2];
    for (int32_t c = 0; c < 2; ++c) {
      // Texture coordinates divided by depth are linear on the screen, so u / z is interpolated
      // and multiplied by the new depth. With depths 100 and 300, t = 0.5 and u from 0 to 600,
      // this gives 150 * 0.5 * 2 = 150, not 300. Equal ends are copied, so that rounding cannot
      // shift a constant coordinate.
      w[c] = ua[c] == ub[c] ? ua[c] : roundd(q[2] * (ua[c] / z0 + t * (ub[c] / z1 - ua[c] / z0)));
    }
    emit(q, w);
  }
  *points = outp;
  *uvs = outuv;
  return out.result();
}

}  // namespace

int32_t clippolyzleft(int32_t n, const int32_t** points, const int32_t** uvs) {
  return clipz(n, points, uvs, leftedge(), 0);
}
int32_t clippolyzright(int32_t n, const int32_t** points, const int32_t** uvs) {
  return clipz(n, points, uvs, rightedge(), 1);
}
int32_t clippolyztop(int32_t n, const int32_t** points, const int32_t** uvs) {
  return clipz(n, points, uvs, topedge(), 2);
}
int32_t clippolyzbottom(int32_t n, const int32_t** points, const int32_t** uvs) {
  return clipz(n, points, uvs, bottomedge(), 3);
}

// ---- float edges ------------------------------------------------------------------------

namespace {

float fviewbuffers[4][3 * NEARCLIP_MAX];
float fprojbuffers[4][3 * NEARCLIP_MAX];
int32_t fuvbuffers[4][2 * NEARCLIP_MAX];

struct FloatEdge {
  int32_t axis;
  float c;
  bool lower;
  bool inside(float v) const { return lower ? v >= c : v < c; }
};

// Sides are tested on the projected points, and one t then serves view points, projected points
// and texture pairs. All three pointers must be set, as uvs is read without a null test.
int32_t clipfloat(int32_t n, FloatPoly* poly, const FloatEdge& e, int32_t k) {
  if (n <= 0 || n >= NEARCLIP_MAX) return 0;
  const float* v = poly->view;
  const float* p = poly->projected;
  const int32_t* u = poly->uvs;
  float* outv = fviewbuffers[k];
  float* outp = fprojbuffers[k];
  int32_t* outuv = fuvbuffers[k];
  const int32_t other = 1 - e.axis;
  Sink out{0, NEARCLIP_MAX};
  auto emit = [&](const float* a, const float* b, const int32_t* w) {
    if (!out.room()) return;
    std::memcpy(outv + 3 * out.count, a, 3 * sizeof(float));
    std::memcpy(outp + 3 * out.count, b, 3 * sizeof(float));
    std::memcpy(outuv + 2 * out.count, w, 2 * sizeof(int32_t));
    ++out.count;
  };
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = i + 1 == n ? 0 : i + 1;
    const bool ia = e.inside(p[3 * i + e.axis]);
    const bool ib = e.inside(p[3 * j + e.axis]);
    if (ia) emit(v + 3 * i, p + 3 * i, u + 2 * i);
    if (ia == ib) continue;
    const int32_t from = ia ? i : j;
    const int32_t to = ia ? j : i;
    const float* pa = p + 3 * from;
    const float* pb = p + 3 * to;
    // From 9.7 to 10.4 the truncated span is 0, so an edge crossing at 10 adds no point, and the
    // test below prevents a division by zero.
    const float span = std::trunc(pb[e.axis] - pa[e.axis]);
    if (span == 0.0f) continue;
    const float t = (e.c - pa[e.axis]) / span;
    float q[3];
    q[e.axis] = e.c;
    q[other] = pa[other] + t * (pb[other] - pa[other]);
    q[2] = pa[2] + t * (pb[2] - pa[2]);
    if (q[0] == pa[0] && q[1] == pa[1]) continue;
    float w[3];
    for (int32_t c = 0; c < 3; ++c) w[c] = v[3 * from + c] + t * (v[3 * to + c] - v[3 * from + c]);
    const int32_t uv[2] = {truncpair(t, u[2 * from], u[2 * to]), truncpair(t, u[2 * from + 1], u[2 * to + 1])};
    emit(w, q, uv);
  }
  poly->view = outv;
  poly->projected = outp;
  poly->uvs = outuv;
  return out.result();
}

}  // namespace

int32_t clipfloatleft(int32_t n, FloatPoly* poly, float edge) { return clipfloat(n, poly, {0, edge, true}, 0); }
int32_t clipfloatright(int32_t n, FloatPoly* poly, float edge) { return clipfloat(n, poly, {0, edge, false}, 1); }
int32_t clipfloattop(int32_t n, FloatPoly* poly, float edge) { return clipfloat(n, poly, {1, edge, true}, 2); }
int32_t clipfloatbottom(int32_t n, FloatPoly* poly, float edge) { return clipfloat(n, poly, {1, edge, false}, 3); }
