/*
 * Draws numbers by advancing the one stored match state, and sorts vectors into octants by
 * comparing magnitudes.
 */
#include "match/random.h"

#include "match/objects.h"

#include <cassert>
#include <cstdlib>

int32_t GMRandom(int32_t n) {
  assert(n >= 0 && n <= kGMRandomMaxRange && "GMRandom range must fit a signed 16-bit value");
  const uint32_t state = GMRandomStep(matchstate.randomstate);
  matchstate.randomstate = state;
  return GMRandomDraw(state, GMRandomRange(n));
}

int GMOctant(int32_t a, int32_t b) {
  // Without this exit, zero would fail both ratio tests below and return 2.
  if (a == 0 && b == 0) return 8;
  // 64-bit magnitudes: doubling a 32-bit component must not overflow.
  const int64_t aa = std::llabs(static_cast<int64_t>(a));
  const int64_t ab = std::llabs(static_cast<int64_t>(b));
  // Diagonal when neither magnitude reaches twice the other: (3, -2) passes 3 < 4 and 2 < 6,
  // giving 3.
  if (aa < 2 * ab && ab < 2 * aa) {
    if (a >= 0) return b >= 0 ? 1 : 3;
    return b < 0 ? 5 : 7;
  }
  if (aa < 2 * ab) return b >= 0 ? 0 : 4;
  return a >= 0 ? 2 : 6;
}
