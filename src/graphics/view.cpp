/*
 * Holds the current 3-D view and turns camera-space points into screen positions. The setters fill
 * the shared view record: setviewangles and setviewdegrees give the integer scales, setviewfov
 * both the float and the integer ones, and the projections only read them. An instance goes
 * through instancetransform, which fills its viewpoints, then through instanceproject, which makes
 * screen points from them; orisortfaces takes its sort keys from the same viewpoints. Projection
 * and sorting therefore need the transform to have run first for the current camera.
 */
#include "graphics/view.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "cmn/engine.h"
#include "cmn/maths.h"
#include "cmn/random.h"

ViewState view;

namespace {

constexpr int32_t kMaxSortedFaces = 1000;

// Built on first use. Entry 0 is 0, entry 128 is 46341 and entry 256 is 65536; the 257th entry
// lets the folding in viewsin reach the peak itself.
const std::array<int32_t, 257>& quarterwave() {
  static const std::array<int32_t, 257> table = [] {
    std::array<int32_t, 257> t{};
    for (int32_t k = 0; k <= 256; ++k) {
      t[k] = static_cast<int32_t>(std::lround(65536.0 * std::sin(k * 2.0 * M_PI / 1024.0)));
    }
    return t;
  }();
  return table;
}

// Float to integer as the processor converts: to nearest (or toward zero),
// and INT32_MIN for NaN and values outside the 32-bit range.
bool fits(double v) { return std::isfinite(v) && v >= -2147483648.0 && v < 2147483648.0; }
// With the default rounding mode ties go to the even number, so 2.5 gives 2 and 3.5 gives 4. The
// range test runs in double, where both limits are exact, and before the cast, which is undefined
// for values that do not fit.
int32_t roundint(float v) {
  const double r = std::nearbyint(static_cast<double>(v));
  return fits(r) ? static_cast<int32_t>(r) : INT32_MIN;
}
int32_t truncint(double v) {
  const double t = std::trunc(v);
  return fits(t) ? static_cast<int32_t>(t) : INT32_MIN;
}

}  // namespace

// The mask wraps any angle, negative ones included, into one turn. The second quarter reads the
// table backwards and the second half negates: 300 reads entry 212, 600 reads entry 88 negated,
// and -256 becomes 768, which gives -65536.
int32_t viewsin(int32_t angle) {
  const int32_t a = angle & 1023;
  const int32_t q = a & 511;
  const int32_t v = q <= 256 ? quarterwave()[q] : quarterwave()[512 - q];
  return a < 512 ? v : -v;
}
int32_t viewcos(int32_t angle) { return viewsin(angle + 256); }

void resetview() { view = ViewState{}; }

// Moves the integer centre with the origin. The float centres and viewprojection are written by
// setviewfov alone, so the float path follows a new origin only after its next call.
void setview(int32_t x, int32_t y) {
  view.originx = x;
  view.originy = y;
  view.centrex = x + view.halfwidth;
  view.centrey = y + view.halfheight;
}

// Leaves the centre where it was; the new origin counts from the next setviewangles or setviewfov.
void setvieworigin(int32_t x, int32_t y) {
  view.originx = x;
  view.originy = y;
}

void setviewangles(int32_t horizontal, int32_t vertical, int32_t width, int32_t height) {
  view.halfwidth = width >> 1;
  view.halfheight = height >> 1;
  view.centrex = view.originx + view.halfwidth;
  view.centrey = view.originy + view.halfheight;
  view.hangle = horizontal;
  const int32_t hs = viewsin(horizontal);
  if (hs == 0) return;  // no scale for this angle: the scales stay
  // Half the width times the cotangent of the half-angle; the 16.16 factors cancel, and the
  // product needs 64 bits. A width of 320 and an angle of 128 (45 degrees) give 160 * 46341 /
  // 46341 = 160.
  view.scalex = static_cast<int32_t>(int64_t{view.halfwidth} * viewcos(horizontal) / hs);
  const int32_t vs = viewsin(vertical);
  if (vertical != 0 && vs != 0) {
    view.scaley = -static_cast<int32_t>(int64_t{view.halfheight} * viewcos(vertical) / vs);
  } else {
    // Without a usable vertical angle the vertical scale follows the horizontal one through the
    // 16.16 aspect, rounded to nearest: 160 with an aspect of 65536 gives -160.
    view.scaley = -static_cast<int32_t>((int64_t{view.scalex} * view.aspect + 0x8000) >> 16);
  }
}

void setviewdegrees(int32_t horizontal, int32_t vertical, int32_t width, int32_t height) {
  // Whole units, cut toward zero: 45 degrees is 128, 50 degrees is 142.
  setviewangles(horizontal * 1024 / 360, vertical * 1024 / 360, width, height);
}

// Reads the origin and aspectratio as they stand, so setvieworigin and setaspect must come before
// it. A width of 640 and a half-angle of pi / 4 radians give a scale of about 320.
void setviewfov(float halfangle, int32_t width, int32_t height) {
  view.centrex = view.originx + width / 2;
  view.centrey = view.originy + height / 2;
  view.fscale = static_cast<float>(width) * std::cos(halfangle) * 0.5f / std::sin(halfangle);
  view.fscaley = view.fscale * view.aspectratio;
  view.fscale65536 = view.fscale * 65536.0f;
  view.fscaley65536 = view.fscaley * 65536.0f;
  view.fcentrex = static_cast<float>(view.centrex) + 0.5f;
  view.fcentrey = static_cast<float>(view.centrey) + 0.5f;
  view.fcentrex65536 = static_cast<float>(view.centrex) * 65536.0f;
  view.fcentrey65536 = static_cast<float>(view.centrey) * 65536.0f;
  view.scalex = roundint(view.fscale);
  view.scaley = -roundint(view.fscaley);
  viewprojection = {view.fscale, static_cast<float>(view.centrex), static_cast<float>(view.centrey)};
}

void setaspect(float ratio) {
  view.aspectratio = ratio;
  // Ratios strictly between 0.9 and 1.1 count as square, and scaley() then uses the horizontal
  // scale for both axes.
  view.square = ratio > 0.9f && ratio < 1.1f ? 1 : 0;
}

void setnearz(float distance) {
  view.nearz = distance;
  view.nearzint = static_cast<int32_t>(distance);
}

void setcameramatrix(const float* matrix) {
  for (int32_t i = 0; i < 9; ++i) view.camera[i] = matrix[i];
}
void setcamerapos(const float* position) {
  for (int32_t i = 0; i < 3; ++i) view.camerapos[i] = position[i];
}

// ---- projection -----------------------------------------------------------------

namespace {
float scaley() { return view.square ? view.fscale : view.fscaley; }
float scaley65536() { return view.square ? view.fscale65536 : view.fscaley65536; }
}  // namespace

float projectscale(float z) { return view.fscale / z; }
float projectx(float z, float x) { return x * view.fscale / z; }
int32_t projectyint(float z, float v) { return roundint(v * view.fscale65536 / z); }

void projectpoint(const float* p, int32_t* out) {
  // Written as a negated test so that a NaN depth is refused as well as zero and negative ones.
  if (!(p[2] > 0.0f)) return;
  out[0] = roundint(p[0] * view.fscale / p[2] + view.fcentrex);
  out[1] = roundint(view.fcentrey - p[1] * scaley() / p[2]);
}

void projectpointf(const float* p, float* out) {
  if (!(p[2] > 0.0f)) return;
  out[0] = p[0] * view.fscale / p[2] + view.fcentrex;
  out[1] = view.fcentrey - p[1] * scaley() / p[2];
}

int32_t projectpoints(int32_t n, const float* points, int32_t* out) {
  int32_t behind = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    if (!(points[3 * i + 2] > 0.0f)) behind = 1;
    projectpoint(points + 3 * i, out + 2 * i);
  }
  return behind;
}

int32_t projectpointsclip(int32_t n, const float* points, float* out) {
  int32_t behind = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    if (!(points[3 * i + 2] > 0.0f)) behind = 1;
    projectpointf(points + 3 * i, out + 2 * i);
  }
  return behind;
}

void projectpointsf(int32_t n, const float* points, int32_t* out) {
  for (int32_t i = n - 1; i >= 0; --i) {
    const float* p = points + 3 * i;
    // Points behind the camera are projected too, and the negative divisor mirrors them through
    // the centre.
    if (p[2] == 0.0f) continue;
    out[2 * i] = roundint(p[0] * view.fscale65536 / p[2] + view.fcentrex65536);
    out[2 * i + 1] = roundint(view.fcentrey65536 - p[1] * scaley65536() / p[2]);
  }
}

void projectpointint(const int32_t* p, int32_t* out) {
  if (p[2] < 1) {
    out[0] = INT32_MIN;
    out[1] = INT32_MIN;
    return;
  }
  out[0] = static_cast<int32_t>(int64_t{p[0]} * view.scalex / p[2] + view.centrex);
  // The centre is added here because scaley is already negative. With scales 160 and -160 and the
  // centre at (160, 100), the point (50, 50, 100) lands on (240, 20).
  out[1] = static_cast<int32_t>(int64_t{p[1]} * view.scaley / p[2] + view.centrey);
}

// ---- instances ---------------------------------------------------------------------

void instancetransform(OriInstance* instance) {
  // The combined matrix turns the instance's points straight into camera axes; without a matrix of
  // its own the instance has the camera's orientation alone.
  if (instance->options & OPT_MATRIX) {
    mulmatrixf(instance->matrix, view.camera, instance->combined);
  } else {
    for (int32_t i = 0; i < 9; ++i) instance->combined[i] = view.camera[i];
  }
  const float rel[3] = {instance->position[0] - view.camerapos[0], instance->position[1] - view.camerapos[1],
                        instance->position[2] - view.camerapos[2]};
  float offset[3];
  // The position is rotated by the camera matrix only, since the instance's own matrix turns
  // points about that position. The result is added to each rotated point below, and its z becomes
  // the sort depth.
  matrixapplyf(rel, view.camera, offset);
  instance->depth = roundint(offset[2]);
  if (instance->viewpoints == nullptr) return;
  for (int32_t i = 0; i < instance->pointcount; ++i) {
    float* v = instance->viewpoints + 3 * i;
    matrixapplyf(instance->worldpoints + 3 * i, instance->combined, v);
    for (int32_t c = 0; c < 3; ++c) v[c] += offset[c];
  }
}

int32_t instanceproject(OriInstance* instance) {
  if (instance->hardlist != nullptr) {
    oriprimhooks.projecthw(instance);
    return 46;
  }
  if (instance->viewpoints == nullptr || instance->screenpoints == nullptr) return 0;
  const int32_t result = projectpoints(instance->pointcount, instance->viewpoints, instance->screenpoints);
  if (instance->options & OPT_FIXEDSCREEN) {
    for (int32_t i = 0; i < 2 * instance->pointcount; ++i) {
      // Shifted as unsigned so that negative coordinates are well defined: 100 becomes 6553600.
      instance->fixedscreenpoints[i] = static_cast<int32_t>(static_cast<uint32_t>(instance->screenpoints[i]) << 16);
    }
  }
  return result;
}

void orisortfaces(OriInstance* instance, int32_t n, int32_t* facelist) {
  if (instance->viewpoints == nullptr) return;
  // Entries past the limit keep their places after the sorted ones.
  n = std::min(n, kMaxSortedFaces);
  if (n <= 1) return;
  std::array<int32_t, kMaxSortedFaces> keys{};
  for (int32_t i = 0; i < n; ++i) {
    const OriFace* face = origetface(instance->object, facelist[i]);
    const int32_t* v = orifacevertices(instance->object, face);
    const float z1 = facevertexcount(face->flags) > 0 ? instance->viewpoints[3 * v[0] + 2] : 0.0f;
    const float z2 = facevertexcount(face->flags) > 1 ? instance->viewpoints[3 * v[1] + 2] : 0.0f;
    // The key is the depth sum of the first two vertices, with the first cut to a whole number
    // before adding: 10.7 and 5.6 give 10 + 5.6, so 15. A vertex the face lacks counts as 0.
    keys[i] = truncint(static_cast<float>(truncint(z1)) + z2);
  }
  shellsort(n, keys.data(), facelist);
}

void orisortallfaces(OriInstance* instance) {
  if (instance->facelist) orisortfaces(instance, instance->facelistlength, instance->facelist);
}

void viewengineservices(EngineServices& services) {
  services.setviewdegrees = setviewdegrees;
  services.setview = setview;
}
