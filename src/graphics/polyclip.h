// Polygon clipping of the software rasteriser: one-edge Sutherland-Hodgman
// passes into fixed work buffers.
//
// Three families:
//  - near plane (camera-space z): a vertex is in front when its z is greater
//    than the plane; a vertex exactly on the plane counts as behind. New
//    vertices are projected with projectpoint (view.h).
//  - window edges in screen space (integer, and integer with depth for the
//    perspective floor mapper), against the current window's clip rectangle:
//    inside means x >= left, x < right, y >= top, y < bottom.
//  - float edges, for the projected-texture draw of a light (vantage.h).
//
// Every one-edge pass walks the edges (i, i + 1) from (first, second) round
// to (last, first): an inside a is output; a crossing adds the intersection
// computed from the inside end, left out when it equals that end exactly.
//
// The work buffers are fixed: NEARCLIP_MAX view points for the near plane,
// CLIP_MAX flat points and CLIPTEX_MAX textured points per window edge. A
// polygon that does not fit (on input, or because a pass would write past
// the buffer) comes back with count 0, so callers draw nothing rather than
// overrun.
//
// The window clippers hand back the output through the points argument:
// on return *points (and *uvs) address the pass's own output buffer, which
// stays valid until the same pass runs again. Each edge has its own buffer,
// so left, right, top and bottom can be chained.
//
// Main thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t NEARCLIP_MAX = 64;  // near-plane buffers (63 vertices accepted)
inline constexpr int32_t CLIP_MAX = 64;      // window buffers of flat polygons
inline constexpr int32_t CLIPTEX_MAX = 32;   // window buffers with texture coordinates

// ---- near plane ------------------------------------------------------------

// 2 when every point is in front of the plane, 1 when none is, 0 when mixed.
int32_t nearclassify(int32_t n, const float* viewpoints, float plane);
// The point of the segment a..b on the plane: t = (plane - a.z) / (b.z - a.z),
// out = (a.x + t (b.x - a.x), a.y + t (b.y - a.y), plane); returns t.
float nearintersect(const float* a, const float* b, float* out, float plane);
// Clips n view points (3 floats each) with their screen points (2 int32
// each) in place; both arrays must have room for NEARCLIP_MAX points.
// Returns the new count: 0 when no point is in front (or n is out of
// range), n unchanged when all are.
int32_t clipnearpoly(int32_t n, float* viewpoints, int32_t* screenpoints, float plane);
// As clipnearpoly, carrying texture coordinates (2 int32 each, room for
// NEARCLIP_MAX pairs): a new vertex's pair is the truncation of
// t (b - a) + a per component, from the point in front.
int32_t clipnearpolyuv(int32_t n, float* viewpoints, int32_t* screenpoints, int32_t* uvs, float plane);
// Gathers the listed view points (pointcount of them exist) and their
// screen points, clips them and writes the resulting screen points to out
// (room for NEARCLIP_MAX points). A listed index outside the arrays gives 0.
int32_t clipnearpolytex(int32_t n, const int32_t* vertices, const float* viewpoints, const int32_t* screenpoints,
                        int32_t pointcount, float plane, int32_t* out);

// ---- window edges, integer -------------------------------------------------
//
// Intersection on an x edge at c: t = (c - x0) / (x1 - x0) as an exact 16.16
// value, y = y0 + (y1 - y0) t / 65536 rounded half up; each texture
// component the same way, copied when equal at both ends. y edges swap the
// roles of x and y. The edges are the current window's clip rectangle.

int32_t clippolyleft(int32_t n, const int32_t** points);
int32_t clippolyright(int32_t n, const int32_t** points);
int32_t clippolytop(int32_t n, const int32_t** points);
int32_t clippolybottom(int32_t n, const int32_t** points);
int32_t clippolytexleft(int32_t n, const int32_t** points, const int32_t** uvs);
int32_t clippolytexright(int32_t n, const int32_t** points, const int32_t** uvs);
int32_t clippolytextop(int32_t n, const int32_t** points, const int32_t** uvs);
int32_t clippolytexbottom(int32_t n, const int32_t** points, const int32_t** uvs);

// The 16.16 fraction (c - a) / (b - a), exact (b != a).
int32_t clipfraction(int32_t c, int32_t a, int32_t b);
// a + (b - a) t / 65536 rounded half up; a itself when a == b.
int32_t cliplerp(int32_t a, int32_t b, int32_t t);

// ---- window edges with depth -------------------------------------------------
//
// Points are x, y, z (3 int32 each) with 16.16 texture pairs. t is the
// float fraction along x (or y); the new depth is the perspective-correct
// depth at that screen position, rounded, and each texture component
// round(z (u0 / z0 + t (u1 / z1 - u0 / z0))), copied when equal at both
// ends. Depths must be positive (the caller clipped at the near plane).

int32_t clippolyzleft(int32_t n, const int32_t** points, const int32_t** uvs);
int32_t clippolyzright(int32_t n, const int32_t** points, const int32_t** uvs);
int32_t clippolyztop(int32_t n, const int32_t** points, const int32_t** uvs);
int32_t clippolyzbottom(int32_t n, const int32_t** points, const int32_t** uvs);

// ---- float edges ---------------------------------------------------------------
//
// Polygons of view points (3 floats), projected points (x, y, z floats) and
// texture pairs (2 int32), clipped against one edge value given by the
// caller (a light's window). t = (c - x0) / d with d = x1 - x0 truncated to
// an integer; d = 0 gives no point. View points and projected points are
// interpolated linearly, texture pairs as the truncation of t (b - a) + a.
// Output goes to the pass's own buffers (room for NEARCLIP_MAX points),
// handed back through the pointer arguments like the window clippers.

struct FloatPoly {
  const float* view = nullptr;       // 3 floats per point
  const float* projected = nullptr;  // x, y, z per point
  const int32_t* uvs = nullptr;      // u, v per point
};
int32_t clipfloatleft(int32_t n, FloatPoly* poly, float edge);
int32_t clipfloatright(int32_t n, FloatPoly* poly, float edge);
int32_t clipfloattop(int32_t n, FloatPoly* poly, float edge);
int32_t clipfloatbottom(int32_t n, FloatPoly* poly, float edge);
