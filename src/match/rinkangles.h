// Angle helpers shared by the puck and board collisions: 16-bit angles,
// the engine's fixed-point sine, cosine and arctangent taken in floats.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "cmn/maths.h"

namespace rinkangles {

inline int16_t angle16(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF)); }
inline int32_t absangle(int32_t a) { return std::abs(static_cast<int32_t>(angle16(a))); }

inline void sincos(int32_t a, float& s, float& c) {
  int32_t s16, c16;
  fixsincos(a, s16, c16);
  s = static_cast<float>(s16) / 65536.0f;
  c = static_cast<float>(c16) / 65536.0f;
}

// Angle of a float vector through the engine's fixed-point arctangent. The
// components are scaled to 16.16 when they fit, else scaled down together
// (the angle depends only on their ratio); NaN counts as 0.
inline int16_t fangle(float x, float z) {
  if (!(x == x)) x = 0.0f;
  if (!(z == z)) z = 0.0f;
  const float m = std::max(std::abs(x), std::abs(z));
  const float scale = m < 30000.0f ? 65536.0f : 1.9e9f / m;
  return angle16(fixatan2(static_cast<int32_t>(x * scale), static_cast<int32_t>(z * scale)));
}

}  // namespace rinkangles
