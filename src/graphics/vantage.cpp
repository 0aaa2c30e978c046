// Vantages and lights.
#include "graphics/vantage.h"

#include <algorithm>
#include <cmath>

#include "cmn/maths.h"
#include "cmn/memory.h"
#include "graphics/backend.h"
#include "graphics/display.h"
#include "graphics/draw2d.h"
#include "graphics/palette.h"
#include "graphics/polyclip.h"
#include "graphics/polyfill.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/view.h"

// Per frame, vantagelookat has to run before drawobjectclipped, which reads camerapos and
// camerarelative and widens the lit extremes; drawvantagelines then uses both results.
Vantage vantages[VANTAGES];
Lite lites[LITES];

namespace {

// Stands in for the view's own scale while projecting from a vantage, so the size of the lit area
// does not follow the main view's scale.
constexpr float LITE_SCALE = 800.0f;

// Starts with an empty range, left beyond right, so that the first lit point on the screen sets
// both ends. drawvantagelines compares with the same two values to tell whether anything was lit.
void resetextremes(Vantage& v) {
  v.leftx = 9999;
  v.lefty = 0;
  v.rightx = -9999;
  v.righty = 0;
}

int32_t truncto(float v) {
  const double t = std::trunc(static_cast<double>(v));
  // Converting a float outside the int32_t range is undefined, so such values become 0. A NaN
  // fails both comparisons and gives 0 too.
  return t >= -2147483648.0 && t < 2147483648.0 ? static_cast<int32_t>(t) : 0;
}

}  // namespace

Vantage* NewVantage() {
  for (Vantage& v : vantages) {
    if (v.inuse & 1) continue;
    v = Vantage{};
    v.inuse = 1;
    // A fresh Vantage has an all-zero matrix; this call turns it into a valid rotation.
    setvantageangles(&v, 0, 0);
    return &v;
  }
  return nullptr;
}

Lite* NewLite(Vantage* vantage) {
  for (Lite& l : lites) {
    if (l.inuse & 1) continue;
    l = Lite{1, vantage, 220, 100, 200, 200};
    return &l;
  }
  return nullptr;
}

void setlitesize(Lite* light, int32_t width, int32_t height) {
  if (light == nullptr) return;
  light->width = width;
  light->height = height;
  // On a display 640 wide, a light 200 wide starts at column 220. A light larger than the display
  // gets a negative origin.
  light->x = (displayrecord.width.load() - width) / 2;
  light->y = (displayrecord.height.load() - height) / 2;
}

void setvantageangles(Vantage* vantage, int32_t heading, int32_t pitch) {
  if (vantage == nullptr) return;
  vantage->heading = heading;
  vantage->pitch = pitch;
  Matrix y{};
  Matrix x{};
  Matrix out{};
  rotymatrix(y, heading);
  rotxmatrix(x, pitch);
  mulmatrix(y, x, out);
  std::copy(out.m, out.m + 9, vantage->matrix);
}

void aimvantage(Vantage* vantage, const float* target) {
  if (vantage == nullptr || target == nullptr) return;
  const int32_t dx = truncto(target[0] - vantage->position[0]);
  const int32_t dy = truncto(target[1] - vantage->position[1]);
  const int32_t dz = truncto(target[2] - vantage->position[2]);
  // The pitch is measured against the horizontal distance, so it does not depend on the heading.
  setvantageangles(vantage, -fixatan2(dx, dz), fixatan2(dy, fixdist(dx, dz)));
}

void setvantagepos(Vantage* vantage, const float* position) {
  if (vantage == nullptr || position == nullptr) return;
  std::copy(position, position + 3, vantage->position);
}

void vantagelookat(const float* camerapos, const float* cameramatrix) {
  // For a rotation the transpose is the inverse, so this matrix leads from the camera's frame back
  // to the world's axes.
  float transposed[9];
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) transposed[3 * r + c] = cameramatrix[3 * c + r];
  for (Vantage& v : vantages) {
    if (!(v.inuse & 1)) continue;
    const float rel[3] = {v.position[0] - camerapos[0], v.position[1] - camerapos[1], v.position[2] - camerapos[2]};
    matrixapplyf(rel, cameramatrix, v.camerapos);
    // Joins two steps in one matrix, camera frame to world axes and then to the vantage's frame,
    // so that projectfromvantage needs a single multiplication per point.
    mulmatrixf(transposed, v.matrix, v.camerarelative);
    resetextremes(v);
  }
}

void freeallvantages() {
  // Lights go first, so that none is left linked to a vantage that has been cleared.
  for (Lite& l : lites) l = Lite{};
  for (Vantage& v : vantages) {
    if (v.ownsblock && v.block != nullptr) freeblock(v.block);
    v = Vantage{};
  }
}

namespace {

// The view's float scales, saved around the light's own projection.
struct SavedScales {
  float fscale, fscaley, fscale65536, fscaley65536;
  // The destructor puts the scales back on every way out of projectfromvantage, including its
  // early returns.
  SavedScales() : fscale(view.fscale), fscaley(view.fscaley), fscale65536(view.fscale65536), fscaley65536(view.fscaley65536) {}
  ~SavedScales() {
    view.fscale = fscale;
    view.fscaley = fscaley;
    view.fscale65536 = fscale65536;
    view.fscaley65536 = fscaley65536;
  }
  SavedScales(const SavedScales&) = delete;
  SavedScales& operator=(const SavedScales&) = delete;
};

// Projects the points from the vantage with its fixed scales; false when a
// point lies on the near side of the near plane in either frame.
bool projectfromvantage(const Vantage& v, int32_t n, const float* points, float* projected) {
  SavedScales saved;
  view.fscale = LITE_SCALE;
  view.fscaley = view.square ? LITE_SCALE : LITE_SCALE * view.aspectratio;
  for (int32_t i = 0; i < n; ++i) {
    const float* p = points + 3 * i;
    // One point too near rejects the whole polygon; nothing is clipped against the near plane
    // here.
    if (p[2] < view.nearz) return false;
    const float rel[3] = {p[0] - v.camerapos[0], p[1] - v.camerapos[1], p[2] - v.camerapos[2]};
    float q[3];
    matrixapplyf(rel, v.camerarelative, q);
    if (q[2] < view.nearz) return false;
    float s[2] = {0, 0};
    projectpointf(q, s);
    projected[3 * i] = s[0];
    projected[3 * i + 1] = s[1];
    // The third value is the depth in the vantage's frame, not the main view's.
    projected[3 * i + 2] = q[2];
  }
  return true;
}

}  // namespace

void drawobjectclipped(const uint8_t* shape, Lite* light, int32_t n, const float* viewpoints) {
  if (shape == nullptr || light == nullptr || light->vantage == nullptr || viewpoints == nullptr) return;
  // The arrays below hold NEARCLIP_MAX points, and the divisions by the light's size need it above
  // zero.
  if (n < 3 || n >= NEARCLIP_MAX || light->width <= 0 || light->height <= 0) return;
  Vantage& v = *light->vantage;
  float projected[3 * NEARCLIP_MAX];
  if (!projectfromvantage(v, n, viewpoints, projected)) return;
  float minx = projected[0], maxx = minx, miny = projected[1], maxy = miny;
  for (int32_t i = 1; i < n; ++i) {
    minx = std::min(minx, projected[3 * i]);
    maxx = std::max(maxx, projected[3 * i]);
    miny = std::min(miny, projected[3 * i + 1]);
    maxy = std::max(maxy, projected[3 * i + 1]);
  }
  const auto wx0 = static_cast<float>(light->x);
  const auto wy0 = static_cast<float>(light->y);
  const float wx1 = wx0 + static_cast<float>(light->width);
  const float wy1 = wy0 + static_cast<float>(light->height);
  // The window includes its left and top edges but not its right and bottom ones.
  if (maxx < wx0 || minx >= wx1 || maxy < wy0 || miny >= wy1) return;
  // Texture coordinates from the position inside the light's window.
  const float ku = static_cast<float>((shapewidth(shape) - 1) * 65536) / static_cast<float>(light->width);
  const float kv = static_cast<float>((shapeheight(shape) - 1) * 65536) / static_cast<float>(light->height);
  int32_t uvs[2 * NEARCLIP_MAX];
  for (int32_t i = 0; i < n; ++i) {
    // The result is in 16.16 texels. With a shape 64 wide and a light 200 wide, ku is 63 * 65536 /
    // 200 = 20643.84; a point 98 pixels into the window becomes 100 with the added 2 and gives
    // 2064384, or 31.5 texels.
    uvs[2 * i] = truncto(ku * (projected[3 * i] - wx0 + 2.0f));
    uvs[2 * i + 1] = truncto(kv * (projected[3 * i + 1] - wy0 + 2.0f));
  }
  FloatPoly poly{viewpoints, projected, uvs};
  // Clipping is done in the vantage's projection, and only on sides the polygon crosses. Each call
  // can leave fewer than 3 points, hence the repeated test. From here on the points are read
  // through poly, not from the original arrays.
  if (minx < wx0 && n >= 3) n = clipfloatleft(n, &poly, wx0);
  if (maxx >= wx1 && n >= 3) n = clipfloatright(n, &poly, wx1);
  if (miny < wy0 && n >= 3) n = clipfloattop(n, &poly, wy0);
  if (maxy >= wy1 && n >= 3) n = clipfloatbottom(n, &poly, wy1);
  if (n < 3 || n > CLIPTEX_MAX) return;
  int32_t screen[2 * NEARCLIP_MAX];
  // The clipped polygon is drawn where the main view sees it, so its camera-space points are
  // projected again. This relies on projectfromvantage having restored the view's scales.
  projectpoints(n, poly.view, screen);
  if (active3d != nullptr) {
    HW2DTexturedFan(shape, n, screen, poly.uvs, poly.view);
  } else {
    drawpolytex(shape, n, poly.uvs, screen, 0, 2);
  }
  // Uses the clipped points, so only lit ones count. The extremes keep growing over all polygons
  // lit from this vantage until the next vantagelookat.
  for (int32_t i = 0; i < n; ++i) {
    if (screen[2 * i] < v.leftx) {
      v.leftx = screen[2 * i];
      v.lefty = screen[2 * i + 1];
    }
    if (screen[2 * i] > v.rightx) {
      v.rightx = screen[2 * i];
      v.righty = screen[2 * i + 1];
    }
  }
}

void drawvantagelines(Lite* light) {
  if (light == nullptr || light->vantage == nullptr) return;
  const Vantage& v = *light->vantage;
  // A vantage level with or behind the camera has no usable screen position. Written this way
  // round, the test also rejects a NaN.
  if (!(v.camerapos[2] > 0.0f)) return;
  int32_t at[2] = {0, 0};
  projectpoint(v.camerapos, at);
  const uint32_t grey = rgbtopixel(0xFFAAAAAA);
  if (v.leftx != 9999) drawline(at[0], at[1], v.leftx, v.lefty, grey);
  if (v.rightx != -9999) drawline(at[0], at[1], v.rightx, v.righty, grey);
}
