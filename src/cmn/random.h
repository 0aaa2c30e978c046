// The engine's own pseudo-random generator (five words and a counter added
// with carries: cheap, no multiplication) and the Shell sort of parallel key
// and value arrays.
//
// This generator serves presentation code (particles, effects, the front
// end); match logic draws only from the match's own generator.
#pragma once

#include <cstdint>

struct RandomState {
  uint32_t w[5];  // w0..w4
  uint32_t c;     // the counter
};

// The state at load, equal to the state that seedrandom(0) gives.
inline constexpr RandomState randominitialstate = {
    {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du}, 0x6FDF3B64u};

// Next 32-bit value.
uint32_t random32();
// Sets the state from a seed (every word an offset of the seed, modulo 2^32).
void seedrandom(uint32_t seed);
// (random32() & 0xFFFF) / 65535: 0.0 to 1.0, both ends included.
float randomfloat();

// Reading and restoring the whole state (tests, saving a sequence point).
RandomState getrandomstate();
void setrandomstate(const RandomState& state);

// Sorts n signed keys in descending order, carrying values[i] with keys[i].
// Gaps 1, 4, 13, 40, ... (3h + 1); each pass is an insertion pass that moves
// a key forward only past a strictly smaller key. values may be null when
// only the keys are to be sorted. n <= 1 does nothing.
void shellsort(int32_t n, int32_t* keys, int32_t* values);
