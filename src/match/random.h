// The match's random numbers and the direction octant.
//
// Every draw that can change the course of a match comes from GMRandom,
// whose state lives in the stored match state, so that a match re-run from
// the same starting seed with the same tick inputs comes out the same.
#pragma once

#include <cstdint>

// Largest range GMRandom accepts: the range is a signed 16-bit value.
inline constexpr int32_t kGMRandomMaxRange = 32767;

// Range actually used for a requested range: 0..32767; callers must keep
// within it, larger requests are clamped rather than wrapped.
constexpr int32_t GMRandomRange(int32_t n) {
  return n < 0 ? 0 : (n > kGMRandomMaxRange ? kGMRandomMaxRange : n);
}

// One step of the generator on a given state.
constexpr uint32_t GMRandomStep(uint32_t state) { return state * 0xBB40E62Du + 1u; }

// The draw for range n from an already advanced state.
constexpr int32_t GMRandomDraw(uint32_t state, int32_t n) {
  return static_cast<int32_t>((((state >> 8) & 0xFFFFu) * static_cast<uint32_t>(n)) >> 16);
}

// Next match random number in 0..n-1 (0 for n of 0 or 1). Every call
// advances the state. n must lie in 0..32767 (asserted; clamped in release
// builds).
int32_t GMRandom(int32_t n);

// Octant 0-7 of the vector (a, b) (a across, b along the rink; 0 along +b,
// 2 along +a), 8 for the zero vector. A component ratio of exactly 2:1 falls
// in the straight octant.
int GMOctant(int32_t a, int32_t b);
