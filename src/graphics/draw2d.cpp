/*
 * Draws flat elements either through the software primitives or, when active3d is set, as vertices
 * for the back end. The back-end route has the same shape throughout: check the input, fill
 * HWVertex records, set the state with flatstate or shapestate, then send a line, a quad or a fan.
 * The state is set right before the draw, as other drawing binds textures of its own. HW2DRect
 * goes through HW2DPolygon, and polygons and textured fans both end in drawfan, which works out
 * the outcodes.
 */
#include "graphics/draw2d.h"

#include <cmath>

#include "graphics/backend.h"
#include "graphics/display.h"
#include "graphics/hwclip.h"
#include "graphics/hwprims.h"
#include "graphics/palette.h"
#include "graphics/polyfill.h"
#include "graphics/primitives.h"
#include "graphics/scaledblit.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/view.h"

namespace {

// Gives 1/z = 0.2 and a depth field of 5 / 64000 to lines, rectangles and polygons.
constexpr float FLAT_Z = 5.0f;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// On a 640 x 480 display x may run from -1000 to 1640 and y from -1000 to 1480, ends included.
bool inbounds(float x, float y) {
  const auto w = static_cast<float>(displayrecord.width.load());
  const auto h = static_cast<float>(displayrecord.height.load());
  // Written so that a NaN fails every comparison and is rejected.
  return x >= -HW2D_BOUNDS && x <= w + HW2D_BOUNDS && y >= -HW2D_BOUNDS && y <= h + HW2D_BOUNDS;
}

HWVertex flatvertex(float x, float y, uint32_t colour) {
  HWVertex v;
  v.x = x;
  v.y = y;
  v.oow = 1.0f / FLAT_Z;
  v.depth = FLAT_Z / 64000.0f;
  v.colour = colour;
  return v;
}

// Untextured, two-sided (sent even when it seems unchanged, as below).
void flatstate() {
  hwforgettexturelevel();
  hwsetprimstate(0);
}

// The shape's page made the current texture, two-sided. The level is bound
// even when it seems unchanged: the overlays bind textures of their own.
void shapestate(const uint8_t* shape) {
  hwforgettexturelevel();
  hwsetprimstate(static_cast<uint32_t>(TXPShapeLevel(shape)) << 8);
}

// The shape's page corners on a quad of four vertices.
void texturecorners(const uint8_t* shape, HWVertex* q) {
  // Corners lie on the last pixel, not one past it: a 64 x 32 shape runs to (63, 31).
  const auto right = static_cast<float>(shapewidth(shape) - 1);
  const auto bottom = static_cast<float>(shapeheight(shape) - 1);
  const float corners[4][2] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
  for (int32_t i = 0; i < 4; ++i) {
    q[i].u = TXPShapeU(shape, corners[i][0]);
    q[i].v = TXPShapeV(shape, corners[i][1]);
    q[i].colour = WHITE;
    q[i].colour2 = 0;
  }
}

// A fan of n vertices as a triangle list (0, i + 1, i + 2).
void drawfan(int32_t n, const HWVertex* vertices) {
  // Five points give (0, 1, 2), (0, 2, 3) and (0, 3, 4). The arrays hold HW2D_MAXPOINTS points, so
  // callers check n first.
  int32_t indices[3 * (HW2D_MAXPOINTS - 2)];
  uint8_t outcodes[HW2D_MAXPOINTS];
  for (int32_t i = 0; i < n; ++i) outcodes[i] = vertexoutcode(vertices[i]);
  for (int32_t i = 0; i < n - 2; ++i) {
    indices[3 * i] = 0;
    indices[3 * i + 1] = i + 1;
    indices[3 * i + 2] = i + 2;
  }
  drawtrianglelist3d(n - 2, vertices, indices, outcodes);
}

int32_t roundtoint(float v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

void HW2DLine(const int32_t* a, const int32_t* b, uint32_t colour) {
  if (a == nullptr || b == nullptr) return;
  if (active3d == nullptr) {
    drawline(a[0], a[1], b[0], b[1], rgbtopixel(colour));
    return;
  }
  const auto ax = static_cast<float>(a[0]), ay = static_cast<float>(a[1]);
  const auto bx = static_cast<float>(b[0]), by = static_cast<float>(b[1]);
  if (!inbounds(ax, ay) || !inbounds(bx, by)) return;
  const HWVertex va = flatvertex(ax, ay, colour | 0xFF000000u);
  const HWVertex vb = flatvertex(bx, by, colour | 0xFF000000u);
  flatstate();
  drawline3d(&va, &vb, vertexoutcode(va), vertexoutcode(vb));
}

void HW2DRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  if (active3d == nullptr) {
    fillrect(x, y, w, h, rgbtopixel(colour));
    return;
  }
  // Goes round the rectangle, so fan order covers it. active3d is set here, so HW2DPolygon takes
  // the word as a colour and not as a pixel value.
  const int32_t corners[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
  HW2DPolygon(colour | 0xFF000000u, 4, corners, 0, 0);
}

void HW2DPolygon(uint32_t colour, int32_t n, const int32_t* points, int32_t mode, int32_t table) {
  if (points == nullptr || n < 3 || n > HW2D_MAXPOINTS) return;
  if (active3d == nullptr) {
    drawpoly(colour, n, points, mode, table);
    return;
  }
  HWVertex vertices[HW2D_MAXPOINTS];
  for (int32_t i = 0; i < n; ++i) {
    const auto x = static_cast<float>(points[2 * i]), y = static_cast<float>(points[2 * i + 1]);
    if (!inbounds(x, y)) return;
    vertices[i] = flatvertex(x, y, colour);
  }
  flatstate();
  drawfan(n, vertices);
}

void HW2DTexturedFan(const uint8_t* shape, int32_t n, const int32_t* screenpoints, const int32_t* shapepoints,
                     const float* depths) {
  if (active3d == nullptr || shape == nullptr || screenpoints == nullptr || shapepoints == nullptr ||
      depths == nullptr || n < 3 || n > HW2D_MAXPOINTS)
    return;
  HWVertex vertices[HW2D_MAXPOINTS];
  for (int32_t i = 0; i < n; ++i) {
    const float z = depths[3 * i + 2];
    // Written so that a NaN depth fails too; one bad point drops the whole fan.
    if (!(z > 0.0f) || !std::isfinite(z)) return;
    HWVertex& v = vertices[i];
    v.x = static_cast<float>(screenpoints[2 * i]);
    v.y = static_cast<float>(screenpoints[2 * i + 1]);
    v.oow = 1.0f / z;
    // z = 720 gives a depth of 640 / 64000 = 0.01. The shape points below are 16.16, so 65536 is
    // one pixel.
    v.depth = (z - 80.0f) / 64000.0f;
    v.colour = 0x40FFFFFFu;
    v.colour2 = 0;
    v.u = TXPShapeU(shape, static_cast<float>(shapepoints[2 * i]) * (1.0f / 65536.0f));
    v.v = TXPShapeV(shape, static_cast<float>(shapepoints[2 * i + 1]) * (1.0f / 65536.0f));
  }
  shapestate(shape);
  drawfan(n, vertices);
}

void HW2DSprite(const uint8_t* shape, float x, float y, float w, float h, float z) {
  if (shape == nullptr) return;
  if (active3d == nullptr) {
    const float tall = h * view.aspectratio;
    // Tested before rounding, since lround gives no dependable result for a NaN or a value out of
    // its range.
    if (!inbounds(x, y) || !inbounds(x + w, y + tall)) return;
    putshapescaled(shape, roundtoint(x), roundtoint(y), roundtoint(w), roundtoint(tall));
    return;
  }
  // The height is not scaled by the aspect ratio here, and z, which the software path ignores,
  // must be positive.
  if (!inbounds(x, y) || !inbounds(x + w, y + h) || !(z > 0.0f) || !std::isfinite(z)) return;
  HWVertex q[4];
  const float corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  texturecorners(shape, q);
  for (int32_t i = 0; i < 4; ++i) {
    q[i].x = corners[i][0];
    q[i].y = corners[i][1];
    q[i].oow = 1.0f / z;
    q[i].depth = z / 64000.0f;
  }
  shapestate(shape);
  hwops.hwdrawquad(&q[0], &q[1], &q[2], &q[3]);
}

int32_t HW2DShadow(const uint8_t* shape, const float* points, float z) {
  if (active3d == nullptr || shape == nullptr || points == nullptr || !std::isfinite(z)) return 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (!inbounds(points[2 * i], points[2 * i + 1])) return 0;
  }
  HWVertex q[4];
  texturecorners(shape, q);
  for (int32_t i = 0; i < 4; ++i) {
    q[i].x = points[2 * i];
    q[i].y = points[2 * i + 1];
    // The same 1/z at each corner maps the shape evenly over the quad, without perspective. The
    // depth is 20 / 64000 below a sprite's at the same z.
    q[i].oow = 1.0f;
    q[i].depth = (z - 20.0f) / 64000.0f;
  }
  shapestate(shape);
  hwops.hwdrawquad(&q[0], &q[1], &q[2], &q[3]);
  return 1;
}
