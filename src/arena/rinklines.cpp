// The rink's lines, face-off circles, hash ticks, dots, creases and the
// shadows on the ice.
//
// Circles, dots, creases and shadows are templates of points on the ice
// plane around the origin: turned by the camera once, then moved to each
// place by adding the place's camera-space position. In software they are
// antialiased lines and polygons whose width follows depth, camera height
// and the line's direction on the screen; with a back end the circles and
// creases are small models and dots and shadows flat polygons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "arena/arena.h"
#include "arena/framedraw.h"
#include "arena/rink.h"
#include "cmn/maths.h"
#include "graphics/aalines.h"
#include "graphics/backend.h"
#include "graphics/draw2d.h"
#include "graphics/polyfill.h"
#include "graphics/view.h"
#include "match/calltrace.h"

RinkTemplatePoints rinktemplates[RT_COUNT];
RinkLines rinklines;
RinkDrawCounts rinkcounts;

namespace {

// The hash ticks beside an end-zone circle before their scale of 4.5: four
// segments, two on each side, each standing 2 feet out from the circle.
constexpr float kTickScale = 4.5f;
constexpr float kTicks[RINK_TICKPOINTS][2] = {{152, 16},  {173, 16},  {152, -16},  {173, -16},
                                              {-152, 16}, {-173, 16}, {-152, -16}, {-173, -16}};
// The goal creases centre on the goal lines; the referee's crease lies
// against the +x boards at centre ice.
constexpr float kGoalLine = 4272.0f;
constexpr float kBoardsX = 2040.0f;

constexpr float kFatLine = 45.0f;
constexpr float kThinLine = 18.0f;
constexpr float kShadowNear = 2500.0f;
constexpr float kShadowFar = 5000.0f;

// Colours of the back end's circles.
constexpr uint32_t kHwRed = 0x40FF0000u;
constexpr uint32_t kHwBlue = 0x400000FFu;

int32_t lastcirclekind = -1;  // back end: the colour the circle model holds

// A template of n points around a circle of radius r at the angles of a
// float turn (x = sin, z = cos).
void circlef(RinkTemplatePoints& t, int32_t n, float r) {
  t.count = n;
  t.radius = r;
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    t.points[i][0] = static_cast<float>(std::sin(a) * r);
    t.points[i][1] = 0.0f;
    t.points[i][2] = static_cast<float>(std::cos(a) * r);
  }
}

// The same from the engine's 16-bit angles and its sine table.
void circle16(RinkTemplatePoints& t, int32_t n, float r, int32_t first, int32_t step, bool swapped) {
  t.count = n;
  t.radius = r;
  for (int32_t i = 0; i < n; ++i) {
    int32_t s, c;
    fixsincos(first + i * step, s, c);
    const float sf = static_cast<float>(s) / 65536.0f, cf = static_cast<float>(c) / 65536.0f;
    t.points[i][0] = (swapped ? cf : sf) * r;
    t.points[i][1] = 0.0f;
    t.points[i][2] = (swapped ? sf : cf) * r;
  }
}

void buildtemplates() {
  const int32_t shadowpoints[3] = {14, 10, 6}, smallpoints[3] = {8, 6, 4};
  for (int32_t level = 0; level < 3; ++level) {
    circlef(rinktemplates[RT_SHADOW_NEAR + level], shadowpoints[level], 80.0f);
    circlef(rinktemplates[RT_LARGE_NEAR + level], shadowpoints[level], 110.0f);
    circlef(rinktemplates[RT_SMALL_NEAR + level], smallpoints[level], 40.0f);
  }
  circle16(rinktemplates[RT_CIRCLE], RINK_CIRCLEPOINTS, 684.0f, 0, 0x10000 / 32, false);
  circle16(rinktemplates[RT_DOT], RINK_DOTPOINTS, 45.0f, 0, 0x10000 / 8, false);
  circle16(rinktemplates[RT_CREASE], RINK_CREASEPOINTS, 270.0f, 0x4000, 0x1000, false);
  circle16(rinktemplates[RT_REFCREASE], RINK_CREASEPOINTS, 450.0f, 0x4000, 0x1000, true);
  RinkTemplatePoints& ticks = rinktemplates[RT_TICKS];
  ticks.count = RINK_TICKPOINTS;
  ticks.radius = 0.0f;
  for (int32_t i = 0; i < RINK_TICKPOINTS; ++i) {
    ticks.points[i][0] = kTicks[i][0] * kTickScale;
    ticks.points[i][1] = 0.0f;
    ticks.points[i][2] = kTicks[i][1] * kTickScale;
  }
  for (RinkTemplatePoints& t : rinktemplates) t.turned = 0;
}

void turn(RinkTemplatePoints& t) {
  for (int32_t i = 0; i < t.count; ++i) matrixapplyf(t.points[i], view.camera, t.view[i]);
  t.turned = 1;
}

// A world point in camera space.
void tocamera(const float* world, float* out) {
  const float rel[3] = {world[0] - view.camerapos[0], world[1] - view.camerapos[1], world[2] - view.camerapos[2]};
  matrixapplyf(rel, view.camera, out);
}

// The world position of a named point of the lines instance; false when
// the instance or the point is missing.
bool linespoint(int32_t point, float* world) {
  OriInstance* lines = rinklines.lines;
  if (lines == nullptr || point < 0 || point >= lines->pointcount) return false;
  const float* p = origetpoint(lines->object, point);
  for (int32_t c = 0; c < 3; ++c) world[c] = p[c] + lines->position[c];
  return true;
}

// The template's points moved to a camera-space position (sign -1: the
// template mirrored through the position).
void place(const RinkTemplatePoints& t, const float* centre, float sign, float (*out)[3]) {
  for (int32_t i = 0; i < t.count; ++i) {
    for (int32_t c = 0; c < 3; ++c) out[i][c] = centre[c] + sign * t.view[i][c];
  }
}

bool beyondnear(const float* p) { return p[2] > view.nearz; }

// The shared visibility tests of circles and creases: some point beyond the
// near plane and not below the plane y = -z, and some point beyond the near
// plane inside the antialiasing clip rows.
bool outlinevisible(int32_t n, const float (*points)[3], const int32_t* fixed) {
  bool any = false;
  for (int32_t i = 0; i < n; ++i) {
    if (beyondnear(points[i]) && !(points[i][1] < -points[i][2])) any = true;
  }
  if (!any) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (beyondnear(points[i]) && fixed[2 * i + 1] >= aaclipy0 && fixed[2 * i + 1] < aaclipy1) return true;
  }
  return false;
}

void project16(int32_t n, const float (*points)[3], int32_t* fixed) {
  for (int32_t i = 0; i < n; ++i) {
    if (beyondnear(points[i])) {
      projectpointsf(1, points[i], fixed + 2 * i);
    } else {
      fixed[2 * i] = fixed[2 * i + 1] = 0;
    }
  }
}

float screenangle(const int32_t* a, const int32_t* b) {
  return static_cast<float>(std::atan2(static_cast<double>(b[1]) - a[1], static_cast<double>(b[0]) - a[0]));
}

// A closed or open chain of segments of a placed template as one-sided
// antialiased wedges, each end as wide as the width rule gives.
void drawchain(int32_t n, const float (*points)[3], const int32_t* fixed, bool closed, const uint8_t* table,
               float thickness) {
  if (table == nullptr) return;
  const float h = view.camerapos[1];
  const int32_t segments = closed ? n : n - 1;
  for (int32_t i = 0; i < segments; ++i) {
    const int32_t j = (i + 1) % n;
    if (!beyondnear(points[i]) || !beyondnear(points[j])) continue;
    const float t = screenangle(fixed + 2 * i, fixed + 2 * j);
    const int32_t w0 = RINKLineWidth(points[i][2], t, h, thickness);
    const int32_t w1 = RINKLineWidth(points[j][2], t, h, thickness);
    aalineclip(fixed[2 * i], fixed[2 * i + 1], fixed[2 * j], fixed[2 * j + 1], table, w0, w1, 1);
  }
}

// ---- face-off circles --------------------------------------------------------------

void hwcircle(const float* world, const float* centre, bool endzone) {
  OriInstance* c = rink.circle;
  if (c == nullptr || centre[2] < RINK_CIRCLECULL) return;
  orisetinstancepos(c, world);
  instancetransform(c);
  if (instanceproject(c) & 1) {
    c->options |= OPT_NEARTEST;
  } else {
    c->options &= ~OPT_NEARTEST;
  }
  const int32_t kind = endzone ? 1 : 0;
  if (kind != lastcirclekind) {
    for (int32_t m = 0; m < c->materialcount; ++m) orisetmaterialcolour(c, m, endzone ? kHwRed : kHwBlue);
    lastcirclekind = kind;
  }
  if (endzone) {
    drawinstance(c);
  } else {
    drawinstancepart(c, rink.circlepart);
  }
  ++rinkcounts.circles;
}

void swcircle(const float* centre, bool endzone) {
  if (!RINKCircleConsidered(centre[2])) return;
  const RinkTemplatePoints& t = rinktemplates[RT_CIRCLE];
  float pts[RINK_CIRCLEPOINTS][3];
  int32_t fixed[2 * RINK_CIRCLEPOINTS];
  place(t, centre, 1.0f, pts);
  project16(t.count, pts, fixed);
  if (!outlinevisible(t.count, pts, fixed)) return;
  const uint8_t* table = endzone ? rinklines.red : rinklines.blue;
  drawchain(t.count, pts, fixed, true, table, kThinLine);
  ++rinkcounts.circles;
  if (!endzone) return;
  // The hash ticks: the first two with the width at the first tick point,
  // the last two with the width at the fifth.
  const RinkTemplatePoints& k = rinktemplates[RT_TICKS];
  float tp[RINK_TICKPOINTS][3];
  int32_t tf[2 * RINK_TICKPOINTS];
  place(k, centre, 1.0f, tp);
  project16(k.count, tp, tf);
  const float h = view.camerapos[1];
  for (int32_t s = 0; s < 4; ++s) {
    const int32_t a = 2 * s, b = 2 * s + 1, w = s < 2 ? 0 : 4;
    if (!beyondnear(tp[a]) || !beyondnear(tp[b])) continue;
    const int32_t width = RINKLineWidth(tp[w][2], screenangle(tf + 2 * a, tf + 2 * b), h, kThinLine);
    if (table != nullptr) aaline(tf[2 * a], tf[2 * a + 1], tf[2 * b], tf[2 * b + 1], table, width, width);
    ++rinkcounts.ticks;
  }
}

void faceoffcircle(int32_t point, bool endzone) {
  float world[3], centre[3];
  if (!linespoint(point, world)) return;
  tocamera(world, centre);
  if (rink.backend) {
    hwcircle(world, centre, endzone);
  } else {
    swcircle(centre, endzone);
  }
}

// ---- dots and creases ----------------------------------------------------------------

void dot(int32_t point, const uint8_t* table) {
  float world[3], centre[3];
  if (!linespoint(point, world)) return;
  tocamera(world, centre);
  if (!RINKDotVisible(centre[2])) return;
  const RinkTemplatePoints& t = rinktemplates[RT_DOT];
  float pts[RINK_DOTPOINTS][3];
  place(t, centre, 1.0f, pts);
  ++rinkcounts.dots;
  if (rink.backend) {
    int32_t screen[2 * RINK_DOTPOINTS];
    projectpoints(t.count, &pts[0][0], screen);
    HW2DPolygon(rinklines.dotpixel, t.count, screen, 0, SPAN_SOLID);
    return;
  }
  int32_t fixed[2 * RINK_DOTPOINTS];
  project16(t.count, pts, fixed);
  const int32_t order[RINK_DOTPOINTS] = {0, 1, 2, 3, 4, 5, 6, 7};
  RINKFillPoly(&pts[0][0], fixed, t.count, order, table);
}

// A 9-point crease outline: filled when wholly in front (goal creases),
// outlined in red.
void swcrease(const RinkTemplatePoints& t, const float* centre, float sign, bool fill) {
  float pts[RINK_CREASEPOINTS][3];
  int32_t fixed[2 * RINK_CREASEPOINTS];
  place(t, centre, sign, pts);
  project16(t.count, pts, fixed);
  if (!outlinevisible(t.count, pts, fixed)) return;
  bool allfront = true;
  for (int32_t i = 0; i < t.count; ++i) allfront = allfront && beyondnear(pts[i]);
  if (fill && allfront) {
    int32_t screen[2 * RINK_CREASEPOINTS];
    for (int32_t i = 0; i < 2 * t.count; ++i) screen[i] = fixed[i] >> 16;
    drawpoly(rink.creasepixel, t.count, screen, 0, SPAN_SOLID);
    ++rinkcounts.creasefills;
  }
  drawchain(t.count, pts, fixed, false, rinklines.red, kThinLine);
  if (fill) {
    ++rinkcounts.creases;
  } else {
    ++rinkcounts.refcreases;
  }
}

void hwcrease(const float* world, float sign) {
  OriInstance* c = rink.crease;
  if (c == nullptr) return;
  // The model is the software template mirrored; the first crease takes it
  // mirrored back, so both paths bulge into the rink.
  float matrix[9] = {sign * -1.0f, 0, 0, 0, 1, 0, 0, 0, sign * -1.0f};
  orisetinstancematrix(c, matrix);
  orisetinstancepos(c, world);
  instancetransform(c);
  if (instanceproject(c) & 1) {
    c->options |= OPT_NEARTEST;
  } else {
    c->options &= ~OPT_NEARTEST;
  }
  drawinstance(c);
  ++rinkcounts.creases;
}

void goalcreases() {
  for (int32_t k = 0; k < 2; ++k) {
    const float sign = k == 0 ? 1.0f : -1.0f;
    const float world[3] = {0.0f, 0.0f, sign * kGoalLine};
    float centre[3];
    tocamera(world, centre);
    if (!beyondnear(centre) || !(std::fabs(centre[1]) < centre[2])) continue;
    if (rink.backend) {
      hwcrease(world, sign);
    } else {
      swcrease(rinktemplates[RT_CREASE], centre, sign, true);
    }
  }
}

void refereecrease() {
  const float world[3] = {kBoardsX, 0.0f, 0.0f};
  float centre[3];
  tocamera(world, centre);
  swcrease(rinktemplates[RT_REFCREASE], centre, 1.0f, false);
}

// ---- the line materials of the lines model ----------------------------------------------

// Clips a segment in camera space to z beyond the near plane and to
// |x| <= z, |y| <= z; false when nothing is left. Moved ends are marked.
bool clipsegment(float* a, float* b, bool* moveda, bool* movedb) {
  // Planes as dot(n, p) + d >= 0.
  const float planes[5][4] = {{0, 0, 1, -view.nearz}, {-1, 0, 1, 0}, {1, 0, 1, 0}, {0, -1, 1, 0}, {0, 1, 1, 0}};
  for (const auto& pl : planes) {
    const float da = pl[0] * a[0] + pl[1] * a[1] + pl[2] * a[2] + pl[3];
    const float db = pl[0] * b[0] + pl[1] * b[1] + pl[2] * b[2] + pl[3];
    if (da < 0 && db < 0) return false;
    if (da >= 0 && db >= 0) continue;
    const float t = da / (da - db);
    float* out = da < 0 ? a : b;
    for (int32_t c = 0; c < 3; ++c) out[c] = a[c] + t * (b[c] - a[c]);
    if (da < 0) {
      *moveda = true;
    } else {
      *movedb = true;
    }
  }
  return a[2] > view.nearz && b[2] > view.nearz;
}

void fixedof(const float* p, int32_t* out) { projectpointsf(1, p, out); }

void drawlineface(SwPrim* prim, const uint8_t* table, float thickness) {
  OriInstance* lines = rinklines.lines;
  if (lines == nullptr || table == nullptr || prim->count < 2) return;
  const int32_t i0 = prim->vertices[0], i1 = prim->vertices[1];
  float a[3], b[3];
  std::memcpy(a, lines->viewpoints + 3 * i0, sizeof a);
  std::memcpy(b, lines->viewpoints + 3 * i1, sizeof b);
  bool ma = false, mb = false;
  if (!clipsegment(a, b, &ma, &mb)) return;
  int32_t fa[2], fb[2];
  fixedof(a, fa);
  fixedof(b, fb);
  const float t = screenangle(fa, fb);
  const float h = view.camerapos[1];
  aalineclip(fa[0], fa[1], fb[0], fb[1], table, RINKLineWidth(a[2], t, h, thickness),
             RINKLineWidth(b[2], t, h, thickness), 1);
}

void fatredhandler(SwPrim* prim) { drawlineface(prim, rinklines.red, kFatLine); }
void thinredhandler(SwPrim* prim) { drawlineface(prim, rinklines.red, kThinLine); }
void fatbluehandler(SwPrim* prim) { drawlineface(prim, rinklines.blue, kFatLine); }

// Width of a segment of another model at one end: the thickness projected
// at its depth, narrowed for lines running across the screen when the
// view's pixels are not square.
int32_t drawlinewidth(float z, float thickness, const int32_t* fa, const int32_t* fb) {
  if (!(z > view.nearz)) return 0;
  // projectyint already gives 16.16 pixels.
  int64_t w = std::abs(static_cast<int64_t>(projectyint(z, thickness)));
  if (!view.square) {
    const int32_t dx = (fb[0] - fa[0]) >> 8, dy = (fb[1] - fa[1]) >> 8;
    const int32_t len = fixdist(dx, dy);
    if (len > 0) {
      const double c = std::fabs(static_cast<double>(dx) / len);
      w = static_cast<int64_t>(static_cast<double>(w) * (1.0 - c / 2.0));
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
}

void drawmodelline(const float* viewpoints, const int32_t* segment, const uint8_t* table, float thickness,
                   bool eachend) {
  SCNPassScope timed(SCNP_LINES);
  if (table == nullptr) return;
  float a[3], b[3];
  std::memcpy(a, viewpoints + 3 * segment[0], sizeof a);
  std::memcpy(b, viewpoints + 3 * segment[1], sizeof b);
  bool ma = false, mb = false;
  if (!clipsegment(a, b, &ma, &mb)) return;
  int32_t fa[2], fb[2];
  fixedof(a, fa);
  fixedof(b, fb);
  const int32_t w0 = drawlinewidth(a[2], thickness, fa, fb);
  const int32_t w1 = eachend ? drawlinewidth(b[2], thickness, fa, fb) : w0;
  aaline(fa[0], fa[1], fb[0], fb[1], table, w0, w1);
}

}  // namespace

int32_t RINKLineWidth(float z, float t, float h, float b) {
  if (!(z > view.nearz)) return 0;
  const float g = h > z ? 1.0f : h / z;
  const float s = std::fabs(std::sin(t));
  float width = b * view.fscale / z * (g + (1.0f - g) * s);
  if (!view.square) width *= (1.0f + s) * 0.5f;
  const double fixed = static_cast<double>(width) * 65536.0;
  if (!(fixed > 0.0)) return 0;
  return fixed >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(fixed);
}

int32_t RINKShadowLevel(float z) {
  if (z > kShadowFar) return 2;
  if (z <= kShadowNear) return 0;
  return 1;
}

int32_t RINKCircleConsidered(float z) { return z < RINK_CIRCLECULL ? 0 : 1; }
int32_t RINKDotVisible(float z) { return z > view.nearz + 45.0f ? 1 : 0; }
int32_t RINKShadowVisible(float z, float radius) { return z > view.nearz + radius ? 1 : 0; }

void RINKResetTemplates() {
  buildtemplates();
  lastcirclekind = -1;
}

void RINKInitLines() {
  buildtemplates();
  lastcirclekind = -1;
  OriInstance* lines = rinklines.lines;
  if (lines == nullptr) return;
  const OriHeader* object = lines->object;
  rinklines.iceline = orifindpart(object, "ice_line");
  rinklines.ctrline = orifindpart(object, "ctr_line");
  rinklines.crease = orifindmaterial(object, "crease");
  rinklines.fatred = orifindmaterial(object, "fat_red_lines");
  rinklines.fatblue = orifindmaterial(object, "fat_blue_lines");
  rinklines.thinred = orifindmaterial(object, "thin_red_lines");
  rinklines.center = orifindnamedpoint(object, "center");
  for (int32_t i = 0; i < 8; ++i) {
    char name[12];
    std::snprintf(name, sizeof name, "faceoff%d", i);
    rinklines.faceoff[i] = orifindnamedpoint(object, name);
  }
  if (rinklines.crease >= 0 && lines->materials != nullptr) rink.creasepixel = lines->materials[rinklines.crease].pixel;
  if (active3d != nullptr) {
    if (rinklines.fatred >= 0) orisetmaterialcolour(lines, rinklines.fatred, 0);
    return;
  }
  if (rinklines.fatred >= 0) swprimsethandler(lines, rinklines.fatred, fatredhandler);
  if (rinklines.thinred >= 0) swprimsethandler(lines, rinklines.thinred, thinredhandler);
  if (rinklines.fatblue >= 0) swprimsethandler(lines, rinklines.fatblue, fatbluehandler);
}

void RINKProjectLines() {
  OriInstance* lines = rinklines.lines;
  if (lines == nullptr) return;
  instancetransform(lines);
  if (instanceproject(lines) & 1) {
    lines->options |= OPT_NEARTEST;
  } else {
    lines->options &= ~OPT_NEARTEST;
  }
}

void RINKDrawLines() {
  SCNPassScope timed(SCNP_LINES);
  rinkcounts = RinkDrawCounts{};
  if (rinklines.lines == nullptr) return;
  // 1. The templates by this camera.
  if (rink.backend) {
    turn(rinktemplates[RT_DOT]);
  } else {
    for (RinkTemplate t : {RT_CIRCLE, RT_TICKS, RT_CREASE, RT_DOT, RT_REFCREASE}) turn(rinktemplates[t]);
  }
  // 2. Circles: the centre one when its detail switch is on, then the four
  // end-zone circles.
  if (GraphicDetails[GD_CENTRECIRCLE] != 0) faceoffcircle(rinklines.center, false);
  for (int32_t i = 0; i < 4; ++i) faceoffcircle(rinklines.faceoff[i], true);
  // 3. The goal creases.
  goalcreases();
  // 4. Dots.
  if (!rink.backend) {
    for (int32_t i = 0; i < 4; ++i) dot(rinklines.faceoff[i], rinklines.red);
  }
  for (int32_t i = 4; i < 8; ++i) dot(rinklines.faceoff[i], rinklines.red);
  // 5. The straight lines; in software the centre line, dot and the
  // referee's crease.
  if (rinklines.iceline >= 0) drawinstancepart(rinklines.lines, rinklines.iceline);
  if (!rink.backend) {
    if (rinklines.ctrline >= 0) drawinstancepart(rinklines.lines, rinklines.ctrline);
    dot(rinklines.center, rinklines.blue);
    refereecrease();
  }
}

void RINKResetShadows() {
  CallTrace("RINKResetShadows");
  for (int32_t t = RT_SHADOW_NEAR; t <= RT_SMALL_FAR; ++t) rinktemplates[t].turned = 0;
}

namespace {

void drawshadow(const float* position, int32_t pixel, RinkTemplate nearest, float radius) {
  const float ground[3] = {position[0], 0.0f, position[2]};
  float centre[3];
  tocamera(ground, centre);
  if (!RINKShadowVisible(centre[2], radius)) return;
  RinkTemplatePoints& t = rinktemplates[nearest + RINKShadowLevel(centre[2])];
  if (t.count == 0) buildtemplates();
  if (!t.turned) turn(t);
  float pts[RINK_CIRCLEPOINTS][3];
  place(t, centre, 1.0f, pts);
  int32_t screen[2 * RINK_CIRCLEPOINTS];
  projectpoints(t.count, &pts[0][0], screen);
  const bool translucent = pixel < 0;
  const uint32_t colour = active3d != nullptr ? static_cast<uint32_t>(pixel) : static_cast<uint32_t>(pixel) & 0xFFu;
  HW2DPolygon(colour, t.count, screen, 0, translucent ? SPAN_REMAP : SPAN_SOLID);
  ++rinkcounts.shadows;
  rinkcounts.shadowpoints = t.count;
}

}  // namespace

void RINKDrawShadow(const float* position, int32_t pixel) { drawshadow(position, pixel, RT_SHADOW_NEAR, 80.0f); }
void RINKDrawLargeShadow(const float* position, int32_t pixel) {
  drawshadow(position, pixel, RT_LARGE_NEAR, 110.0f);
}
void RINKDrawSmallShadow(const float* position, int32_t pixel) {
  drawshadow(position, pixel, RT_SMALL_NEAR, 40.0f);
}

void RINKDrawLine(const float* viewpoints, const int32_t*, const int32_t* segment, const uint8_t* table,
                  float thickness) {
  drawmodelline(viewpoints, segment, table, thickness, false);
}
void RINKDrawLine2(const float* viewpoints, const int32_t*, const int32_t* segment, const uint8_t* table,
                   float thickness) {
  drawmodelline(viewpoints, segment, table, thickness, true);
}

void RINKFillPoly(const float* viewpoints, const int32_t* screenpoints, int32_t n, const int32_t* vertices,
                  const uint8_t* table) {
  if (table == nullptr || n < 3) return;
  for (int32_t i = 0; i < n; ++i) {
    const float* p = viewpoints + 3 * vertices[i];
    if (!(p[2] > view.nearz) || std::fabs(p[0]) > p[2]) return;
  }
  aapolyfill(screenpoints, n, vertices, table);
}
