// The scene every 3-D path draws for the comparisons across back ends: a
// textured cube in perspective, a two-part arm in front of it, a 4:4:4:4
// overlay and a fade quad, on a 320 x 240 area, through any row of the
// back-end table.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/backend.h"

namespace backendscene {

constexpr int32_t kW = 320, kH = 240;

inline HWVertex vertex(float x, float y, float z, uint32_t colour, float u = 0, float v = 0) {
  HWVertex h;
  h.x = x;
  h.y = y;
  h.depth = (z - 1.0f) / 10.0f;
  h.oow = 1.0f / z;
  h.colour = colour;
  h.u = u;
  h.v = v;
  return h;
}

// A camera-space point projected onto the 320 x 240 area.
inline HWVertex project(const std::array<float, 3>& p, uint32_t colour, float u, float v) {
  return vertex(160.0f + 200.0f * p[0] / p[2], 120.0f - 200.0f * p[1] / p[2], p[2], colour, u, v);
}

// A gradient (red along u, green along v): the texel shifts between
// perspective-correct and affine texturing change its colours only a little.
inline std::vector<uint16_t> checker() {
  std::vector<uint16_t> t(64 * 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      t[static_cast<size_t>(y * 64 + x)] = static_cast<uint16_t>((x / 2) << 11 | y << 5 | 16);
    }
  }
  return t;
}

inline std::vector<uint16_t> stripes() {
  std::vector<uint16_t> t(64 * 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) t[static_cast<size_t>(y * 64 + x)] = (y / 4) % 2 ? 0xFF0F : 0xF0F0;
  }
  return t;
}

// The scene up to (not including) the fade, through any back end's row.
inline void drawscene(const BackEndOps& ops) {
  ops.hwselectbuffer(2);
  ops.hwclipwindow(0, 0, kW, kH);
  ops.hwsetstate(HWSTATE_CLEARCOLOUR, 0xFF102040);
  ops.hwclearbuffer();
  ops.hwsetstate(HWSTATE_CULL, 0);
  ops.hwsetstate(HWSTATE_FILTER, 0);
  ops.hwsetstate(HWSTATE_DEPTH, 1);

  static const std::vector<uint16_t> checkers = checker();
  static const std::vector<uint16_t> stripe = stripes();
  HWTexture cube = ops.hwalloctexture(64, 64, HWFMT_565, 0, 0);
  ops.hwdownloadtexture(cube, checkers.data(), nullptr);
  ops.hwsettexture(cube);
  // A cube of side 2 at z = 6, turned 20 degrees about y and 12 about x.
  const float ay = 0.3490659f, ax = 0.2094395f;
  auto place = [&](float x, float y, float z) -> std::array<float, 3> {
    const float x1 = x * std::cos(ay) + z * std::sin(ay), z1 = -x * std::sin(ay) + z * std::cos(ay);
    const float y2 = y * std::cos(ax) - z1 * std::sin(ax), z2 = y * std::sin(ax) + z1 * std::cos(ax);
    return {x1, y2, z2 + 6.0f};
  };
  // The three faces that face the camera (no face hides another).
  const int faces[3][4][3] = {{{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},   // front
                              {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},       // right
                              {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}};  // bottom
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (const auto& f : faces) {
    HWVertex q[4];
    for (int k = 0; k < 4; ++k) {
      q[k] = project(place(static_cast<float>(f[k][0]), static_cast<float>(f[k][1]), static_cast<float>(f[k][2])),
                     0xFFFFFFFF, uv[k][0], uv[k][1]);
    }
    ops.hwdrawquad(&q[0], &q[1], &q[2], &q[3]);
  }
  ops.hwsettexture(nullptr);
  // The arm: an upper part and a forearm, flat, in front of the cube.
  const HWVertex upper[4] = {vertex(40, 150, 2, 0xFFC08040), vertex(120, 130, 2, 0xFFC08040),
                             vertex(126, 150, 2, 0xFFC08040), vertex(46, 170, 2, 0xFFC08040)};
  ops.hwdrawquad(&upper[0], &upper[1], &upper[2], &upper[3]);
  const HWVertex fore[3] = {vertex(120, 130, 1.5f, 0xFFE0A060), vertex(190, 70, 1.5f, 0xFFE0A060),
                            vertex(130, 148, 1.5f, 0xFFE0A060)};
  ops.hwdrawtriangle(&fore[0], &fore[1], &fore[2]);
  // A 64 x 64 overlay in the corner, depth off.
  ops.hwsetstate(HWSTATE_DEPTH, 0);
  HWTexture overlay = ops.hwalloctexture(64, 64, HWFMT_4444, 0, 0);
  ops.hwdownloadtexture(overlay, stripe.data(), nullptr);
  ops.hwsettexture(overlay);
  const HWVertex o[4] = {vertex(246, 10, 1, 0xFFFFFFFF, 0, 0), vertex(310, 10, 1, 0xFFFFFFFF, 1, 0),
                         vertex(310, 74, 1, 0xFFFFFFFF, 1, 1), vertex(246, 74, 1, 0xFFFFFFFF, 0, 1)};
  ops.hwdrawquad(&o[0], &o[1], &o[2], &o[3]);
  ops.hwsettexture(nullptr);
  ops.hwsetstate(HWSTATE_DEPTH, 1);
}

// A black quad of alpha 63 over the area, texturing and depth off.
inline void drawfade(const BackEndOps& ops) {
  ops.hwsetstate(HWSTATE_TEXTURE, 0);
  ops.hwsetstate(HWSTATE_DEPTH, 0);
  const HWVertex f[4] = {vertex(0, 0, 1, 0x3F000000), vertex(kW, 0, 1, 0x3F000000), vertex(kW, kH, 1, 0x3F000000),
                         vertex(0, kH, 1, 0x3F000000)};
  ops.hwdrawquad(&f[0], &f[1], &f[2], &f[3]);
  ops.hwsetstate(HWSTATE_DEPTH, 1);
}

inline uint32_t widen(uint16_t p) {
  const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Pixels that differ by more than `limit` in some channel between two
// images of 0xRRGGBB words.
inline int32_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int32_t limit) {
  int32_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)) > limit) {
        ++n;
        break;
      }
    }
  }
  return n;
}

}  // namespace backendscene
