#include "cmn/random.h"

#include <array>
#include <cstddef>

namespace {

RandomState g_state = randominitialstate;

// Gap table of the Shell sort: each gap is 3h + 1 of the one before; the last
// entry closes the table so that the search for a starting gap always stops.
constexpr std::array<int32_t, 14> kGaps = {1,     4,     13,     40,     121,    364,     1093,
                                          3280,  9841,  29524,  88573,  265720, 797161,  2147483647};

// a + b + carry_in, with the carry out.
inline uint32_t addc(uint32_t a, uint32_t b, uint32_t& carry) {
  uint64_t s = uint64_t{a} + b + carry;
  carry = static_cast<uint32_t>(s >> 32);
  return static_cast<uint32_t>(s);
}

}  // namespace

uint32_t random32() {
  RandomState& s = g_state;
  uint32_t carry = 0;
  s.w[4] = addc(s.c, s.w[4], carry);
  s.w[3] = addc(s.w[4], s.w[3], carry);
  s.w[2] = addc(s.w[3], s.w[2], carry);
  s.w[1] = addc(s.w[2], s.w[1], carry);
  uint32_t r = addc(s.w[1], s.w[0], carry);

  // Step the counter; a wrap ripples up through w4..w1 and finally into r.
  if (++s.c == 0 && ++s.w[4] == 0 && ++s.w[3] == 0 && ++s.w[2] == 0 && ++s.w[1] == 0) {
    ++r;
  }
  s.w[0] = r;
  return r;
}

void seedrandom(uint32_t seed) {
  g_state.w[0] = seed - 231928234u;
  g_state.w[1] = seed - 2010044695u;
  g_state.w[2] = seed - 970662609u;
  g_state.w[3] = seed + 117621916u;
  g_state.w[4] = seed - 1640677507u;
  g_state.c = seed + 1876900708u;
}

float randomfloat() { return static_cast<float>(random32() & 0xFFFFu) / 65535.0f; }

RandomState getrandomstate() { return g_state; }

void setrandomstate(const RandomState& state) { g_state = state; }

void shellsort(int32_t n, int32_t* keys, int32_t* values) {
  if (n <= 1 || keys == nullptr) return;
  // Start from the largest gap below n (gap 1 for up to 4 keys).
  std::size_t g = 0;
  while (kGaps[g + 1] < n) ++g;
  for (;;) {
    const int32_t gap = kGaps[g];
    for (int32_t i = gap; i < n; ++i) {
      const int32_t key = keys[i];
      const int32_t value = values ? values[i] : 0;
      int32_t j = i;
      while (j >= gap && keys[j - gap] < key) {
        keys[j] = keys[j - gap];
        if (values) values[j] = values[j - gap];
        j -= gap;
      }
      keys[j] = key;
      if (values) values[j] = value;
    }
    if (g == 0) break;
    --g;
  }
}
