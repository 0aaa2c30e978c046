// Projection into hardware vertices, outcodes, and the list, triangle and
// line clippers in front of the back ends.
#include "graphics/hwclip.h"

#include <algorithm>
#include <array>
#include <bit>

#include "graphics/hwprims.h"
#include "graphics/view.h"

ClipViewport clipviewport;

namespace {

int32_t clipformat = 0;

// A vertex of the polygon being clipped, with its outcode.
struct ClipVertex {
  HWVertex v;
  uint8_t code = 0;
};

// New vertices of one triangle. Six planes add at most two vertices each.
constexpr int32_t kPoolSize = 100;
std::array<ClipVertex, kPoolSize> pool;
int32_t poolused = 0;

// Triangles of the list clippers that wait for one list call.
constexpr int32_t kPendingSize = 200;
constexpr int32_t kPendingLimit = 197;  // flushed above this: 66 triangles
std::array<int32_t, kPendingSize> pending;
int32_t pendingcount = 0;

int32_t bits(float f) { return std::bit_cast<int32_t>(f); }

// The screen-edge bits of a vertex (no near test).
uint8_t edgecode(float x, float y) {
  uint8_t code = 0;
  if (bits(y) < 0) code |= OUT_TOP;
  if (bits(y) > bits(clipviewport.height)) code |= OUT_BOTTOM;
  if (bits(x) < 0) code |= OUT_LEFT;
  if (bits(x) > bits(clipviewport.width)) code |= OUT_RIGHT;
  return code;
}

void sendpending(const HWVertex* vertices) {
  if (pendingcount > 0) hwops.hwdrawtrianglelist(pendingcount / 3, vertices, pending.data());
  pendingcount = 0;
}

// One triangle of a list: dropped, queued for the next list call, or
// clipped and drawn at once (after a longer queue has been sent).
void listtriangle(const HWVertex* vertices, const uint8_t* outcodes, int32_t i0, int32_t i1, int32_t i2) {
  const uint8_t o0 = outcodes[i0], o1 = outcodes[i1], o2 = outcodes[i2];
  if (o0 & o1 & o2) return;
  if ((o0 | o1 | o2) == 0) {
    pending[pendingcount++] = i0;
    pending[pendingcount++] = i1;
    pending[pendingcount++] = i2;
    if (pendingcount > kPendingLimit) sendpending(vertices);
    return;
  }
  if (pendingcount > 4 * 3) sendpending(vertices);
  clippolygon(&vertices[i0], &vertices[i1], &vertices[i2], o0, o1, o2, o0 | o1 | o2);
}

uint8_t lerpbyte(uint32_t a, uint32_t b, int32_t shift, float t) {
  const float from = static_cast<float>((a >> shift) & 0xFF);
  const float to = static_cast<float>((b >> shift) & 0xFF);
  const float value = from + t * (to - from);
  // Degenerate edges can give a fraction outside 0..1 (or none at all).
  if (!(value >= 0.0f)) return 0;
  return static_cast<uint8_t>(std::min(value, 255.0f));
}

// The colour of a new vertex at t along the edge a -> b, by clip format.
uint32_t clipcolour(uint32_t a, uint32_t b, float t) {
  switch (clipformat) {
    case 2: {
      const uint32_t grey = lerpbyte(a, b, 0, t);
      return 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
    case 3:
      return static_cast<uint32_t>(lerpbyte(a, b, 24, t)) << 24 | static_cast<uint32_t>(lerpbyte(a, b, 16, t)) << 16 |
             static_cast<uint32_t>(lerpbyte(a, b, 8, t)) << 8 | lerpbyte(a, b, 0, t);
    case 4:
      return static_cast<uint32_t>(lerpbyte(a, b, 24, t)) << 24 | (a & 0x00FFFFFFu);
    default:
      return a;
  }
}

float lerp(float a, float b, float t) { return a + t * (b - a); }

// The planes in clipping order.
constexpr std::array<uint8_t, 6> kPlaneOrder = {OUT_NEAR, OUT_FAR, OUT_BOTTOM, OUT_TOP, OUT_LEFT, OUT_RIGHT};

// Where the edge a -> b crosses a screen edge, as a fraction of the edge
// on the screen.
float edgecrossing(uint8_t plane, const HWVertex& a, const HWVertex& b) {
  switch (plane) {
    case OUT_BOTTOM: return (clipviewport.height - a.y) / (b.y - a.y);
    case OUT_TOP: return (0.0f - a.y) / (b.y - a.y);
    case OUT_LEFT: return (0.0f - a.x) / (b.x - a.x);
    default: return (clipviewport.width - a.x) / (b.x - a.x);
  }
}

// z of a vertex from its 1/z; a vertex at 1/z = 0 lies as far as can be.
double vertexz(float oow) { return oow == 0.0f ? 1e30 : 1.0 / static_cast<double>(oow); }

// The point of a -> b at 1/z = target, found in camera space rather than on
// the screen: an end behind the viewer has a negative 1/z and its screen
// position is mirrored, so a fraction taken on 1/z would not lie between
// the ends. x, y and the coordinate fields (which hold u/z and v/z) times z
// are linear in space. Answers the fraction in space.
float depthcrossing(const HWVertex& a, const HWVertex& b, float target, HWVertex& out) {
  const double za = vertexz(a.oow), zb = vertexz(b.oow), zt = vertexz(target);
  const double s = (zt - za) / (zb - za);
  auto at = [&](float fa, float fb) {
    return static_cast<float>((fa * za + s * (fb * zb - fa * za)) / zt);
  };
  out.x = at(a.x, b.x);
  out.y = at(a.y, b.y);
  out.u = at(a.u, b.u);
  out.v = at(a.v, b.v);
  out.oow = target;
  return static_cast<float>(s);
}

// The new vertex where a -> b crosses the plane; its outcode holds the
// screen-edge bits (the planes still to come are among them).
ClipVertex makecrossing(uint8_t plane, const ClipVertex& a, const ClipVertex& b) {
  ClipVertex n;
  float t = 0.0f;
  if (plane == OUT_NEAR || plane == OUT_FAR) {
    const bool nearplane = plane == OUT_NEAR;
    t = depthcrossing(a.v, b.v, nearplane ? clipviewport.nearoow : clipviewport.faroow, n.v);
    n.v.depth = nearplane ? 0.0f : 1.0f;
  } else {
    t = edgecrossing(plane, a.v, b.v);
    n.v.x = lerp(a.v.x, b.v.x, t);
    n.v.y = lerp(a.v.y, b.v.y, t);
    n.v.depth = lerp(a.v.depth, b.v.depth, t);
    n.v.oow = lerp(a.v.oow, b.v.oow, t);
    n.v.u = lerp(a.v.u, b.v.u, t);
    n.v.v = lerp(a.v.v, b.v.v, t);
    // The crossing lies on the edge itself.
    switch (plane) {
      case OUT_BOTTOM: n.v.y = clipviewport.height; break;
      case OUT_TOP: n.v.y = 0.0f; break;
      case OUT_LEFT: n.v.x = 0.0f; break;
      default: n.v.x = clipviewport.width; break;
    }
  }
  n.v.colour = clipcolour(a.v.colour, b.v.colour, t);
  n.v.colour2 = a.v.colour2;
  n.code = edgecode(n.v.x, n.v.y);
  return n;
}

// Up to 3 vertices plus 2 per plane.
constexpr int32_t kMaxPolygon = 3 + 2 * 6;
using Polygon = std::array<ClipVertex*, kMaxPolygon + 1>;

// One pass of the clipper: walks the edges (previous, current) from
// (v0, v1) round to (vn-1, v0); an inside previous vertex is kept and a
// crossing edge adds its crossing. Answers the new count.
int32_t clipagainst(uint8_t plane, const Polygon& in, int32_t n, Polygon& out) {
  int32_t m = 0;
  for (int32_t i = 0; i < n; ++i) {
    ClipVertex* prev = in[i];
    ClipVertex* cur = in[(i + 1) % n];
    const bool previn = (prev->code & plane) == 0;
    const bool curin = (cur->code & plane) == 0;
    if (previn && m < kMaxPolygon) out[m++] = prev;
    if (previn != curin && poolused < kPoolSize && m < kMaxPolygon) {
      pool[poolused] = makecrossing(plane, *prev, *cur);
      out[m++] = &pool[poolused++];
    }
  }
  return m;
}

}  // namespace

void setclipviewport(float width, float height, float nearoow, float faroow) {
  clipviewport = {width, height, nearoow, faroow};
  for (ClipVertex& c : pool) c.v.depth = 0.0f;
}

void setclipformat(int32_t format) { clipformat = format; }
int32_t getclipformat() { return clipformat; }

uint8_t vertexoutcode(const HWVertex& vertex) {
  const int32_t oow = bits(vertex.oow);
  if (oow < 0 || oow >= bits(clipviewport.nearoow)) return OUT_NEAR;
  return edgecode(vertex.x, vertex.y);
}

void vertexoutcode(const HWVertex* vertex, uint8_t* outcode) { *outcode = vertexoutcode(*vertex); }

void hwprojectinstance(OriInstance* instance) {
  auto* list = static_cast<HWPrimList*>(instance->hardlist);
  if (list == nullptr || instance->viewpoints == nullptr) return;
  const float scalex = view.fscale;
  const float scaley = view.square ? view.fscale : view.fscaley;
  const auto centrex = static_cast<float>(view.centrex);
  const auto centrey = static_cast<float>(view.centrey);
  const float bias = hwzbias();
  const int32_t one = bits(1.0f);
  HWVertex* clone = list->clones;
  uint8_t* clonecode = list->cloneoutcodes;
  const int32_t points = std::min(list->pointcount, instance->pointcount);
  for (int32_t i = 0; i < points; ++i) {
    float* p = instance->viewpoints + 3 * i;
    if (bits(p[2]) == 0) p[2] = 0.001f;
    const float z = p[2];
    const float oow = 1.0f / z;
    HWVertex& v = list->vertices[i];
    v.x = oow * scalex * p[0] + centrex;
    v.y = centrey - oow * scaley * p[1];
    v.depth = z * 1.5625e-05f + bias;
    v.oow = oow;
    const uint8_t code = bits(z) < one ? OUT_NEAR : edgecode(v.x, v.y);
    list->outcodes[i] = code;
    for (int32_t k = 0; k < list->clonecounts[i]; ++k) {
      clone->x = v.x, clone->y = v.y, clone->depth = v.depth, clone->oow = v.oow;
      *clonecode = code;
      ++clone, ++clonecode;
    }
  }
}

void drawquad3d(const HWVertex* a, const HWVertex* b, const HWVertex* c, const HWVertex* d) {
  const uint8_t oa = vertexoutcode(*a), ob = vertexoutcode(*b), oc = vertexoutcode(*c), od = vertexoutcode(*d);
  if (oa & ob & oc & od) return;
  if ((oa | ob | oc | od) == 0) {
    hwops.hwdrawquad(a, b, c, d);
    return;
  }
  auto triangle = [](const HWVertex* p, const HWVertex* q, const HWVertex* r, uint8_t op, uint8_t oq, uint8_t orr) {
    if (op & oq & orr) return;
    if ((op | oq | orr) == 0) {
      hwops.hwdrawtriangle(p, q, r);
    } else {
      clippolygon(p, q, r, op, oq, orr, op | oq | orr);
    }
  };
  triangle(a, b, c, oa, ob, oc);
  triangle(a, c, d, oa, oc, od);
}

void drawtrianglelist3d(int32_t count, const HWVertex* vertices, const int32_t* indices, const uint8_t* outcodes) {
  pendingcount = 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t* i = indices + 3 * t;
    listtriangle(vertices, outcodes, i[0], i[1], i[2]);
  }
  sendpending(vertices);
}

void drawquadlist3d(int32_t count, const HWVertex* vertices, const int32_t* indices, const uint8_t* outcodes) {
  pendingcount = 0;
  for (int32_t q = 0; q < count; ++q) {
    const int32_t* i = indices + 4 * q;
    listtriangle(vertices, outcodes, i[0], i[1], i[2]);
    listtriangle(vertices, outcodes, i[0], i[2], i[3]);
  }
  sendpending(vertices);
}

void drawlinelist3d(int32_t count, const HWVertex* vertices, const int32_t* indices, const uint8_t* outcodes) {
  for (int32_t l = 0; l < count; ++l) {
    const int32_t a = indices[2 * l], b = indices[2 * l + 1];
    if (outcodes[a] & outcodes[b]) continue;
    drawline3d(&vertices[a], &vertices[b], outcodes[a], outcodes[b]);
  }
}

int32_t clippolygon(const HWVertex* a, const HWVertex* b, const HWVertex* c, uint8_t oa, uint8_t ob, uint8_t oc,
                    uint8_t planes) {
  if (clipformat != 0 && clipformat != 2 && clipformat != 3 && clipformat != 4) return -1;
  std::array<ClipVertex, 3> corners = {ClipVertex{*a, oa}, ClipVertex{*b, ob}, ClipVertex{*c, oc}};
  Polygon polygon{}, next{};
  for (int32_t k = 0; k < 3; ++k) {
    corners[k].v.u *= corners[k].v.oow;
    corners[k].v.v *= corners[k].v.oow;
    polygon[k] = &corners[k];
  }
  int32_t n = 3;
  poolused = 0;
  for (const uint8_t plane : kPlaneOrder) {
    if ((planes & plane) == 0) continue;
    n = clipagainst(plane, polygon, n, next);
    if (n < 3) return -1;
    polygon = next;
    // A vertex made on the near or far plane can lie off a screen edge that
    // no corner was tested against (a corner behind the viewer has no edge
    // bits); the back ends clip nothing, so those edges are clipped too.
    for (int32_t k = 0; k < n; ++k) planes |= polygon[k]->code;
  }
  for (int32_t k = 0; k < n; ++k) {
    HWVertex& v = polygon[k]->v;
    if (v.oow != 0.0f) v.u /= v.oow, v.v /= v.oow;
  }
  for (int32_t k = n - 1; k >= 2; --k) hwops.hwdrawtriangle(&polygon[0]->v, &polygon[k - 1]->v, &polygon[k]->v);
  return 0;
}

void drawline3d(const HWVertex* a, const HWVertex* b, uint8_t oa, uint8_t ob) {
  if (oa & ob) return;
  HWVertex end[2] = {*a, *b};
  uint8_t code[2] = {oa, ob};
  for (HWVertex& e : end) e.u = e.v = 0.0f;
  if ((oa | ob) != 0) {
    for (int32_t k = 0; k < 2; ++k) {
      HWVertex& p = end[k];
      const HWVertex& q = end[1 - k];
      if (code[k] & OUT_NEAR) {
        HWVertex moved = p;
        depthcrossing(p, q, clipviewport.nearoow, moved);
        p.x = moved.x, p.y = moved.y;
        p.oow = clipviewport.nearoow, p.depth = 0.0f;
        code[k] = edgecode(p.x, p.y);
        if (code[0] & code[1]) return;
      }
      if (code[k] & (OUT_LEFT | OUT_RIGHT)) {
        const float edge = (code[k] & OUT_LEFT) ? 0.0f : clipviewport.width;
        const float t = (edge - p.x) / (q.x - p.x);
        p.y = lerp(p.y, q.y, t), p.depth = lerp(p.depth, q.depth, t), p.oow = lerp(p.oow, q.oow, t);
        p.x = edge;
        code[k] = edgecode(p.x, p.y) & (OUT_TOP | OUT_BOTTOM);
        if (code[0] & code[1]) return;
      }
      if (code[k] & (OUT_TOP | OUT_BOTTOM)) {
        const float edge = (code[k] & OUT_TOP) ? 0.0f : clipviewport.height;
        const float t = (edge - p.y) / (q.y - p.y);
        p.x = lerp(p.x, q.x, t), p.depth = lerp(p.depth, q.depth, t), p.oow = lerp(p.oow, q.oow, t);
        p.y = edge;
        code[k] = 0;
      }
    }
  }
  hwops.hwdrawline(&end[0], &end[1]);
}

void resethwclip() {
  clipviewport = ClipViewport{};
  clipformat = 0;
  pendingcount = 0;
  poolused = 0;
}
