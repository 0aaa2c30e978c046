#include "match/random.h"

#include "match_fixture.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The generator written out again with 64-bit arithmetic: state times
// 0xBB40E62D plus 1, modulo 2^32; the draw is bits 8-23 of the state times
// n, shifted right by 16.
std::vector<int32_t> reference(uint32_t seed, const std::vector<int32_t>& ranges,
                               uint32_t* finalstate) {
  uint64_t state = seed;
  std::vector<int32_t> out;
  for (int32_t n : ranges) {
    state = (state * 0xBB40E62DULL + 1ULL) % (1ULL << 32);
    const uint64_t mid = (state / 256) % 65536;
    out.push_back(static_cast<int32_t>((mid * static_cast<uint64_t>(n)) / 65536));
  }
  *finalstate = static_cast<uint32_t>(state);
  return out;
}

class Random : public MatchTest {};

TEST_F(Random, KnownFirstDraws) {
  // Seed 1: state 0xBB40E62E, middle bits 0x40E6 = 16614; 16614 * 100 >> 16 = 25.
  matchstate.randomstate = 1;
  EXPECT_EQ(GMRandom(100), 25);
  EXPECT_EQ(v(matchstate.randomstate), 0xBB40E62Eu);
  // Seed 0: state 1, middle bits 0.
  matchstate.randomstate = 0;
  EXPECT_EQ(GMRandom(32767), 0);
  EXPECT_EQ(v(matchstate.randomstate), 1u);
}

TEST_F(Random, SequencesFromGivenStatesMatchTheFormula) {
  const uint32_t seeds[] = {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu, 0x80000000u, 123456789u};
  std::vector<int32_t> ranges;
  for (int i = 0; i < 500; ++i) ranges.push_back((i * 97) % 32768);
  ranges.push_back(32767);
  ranges.push_back(1);
  ranges.push_back(0);
  for (uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    uint32_t expectstate = 0;
    const auto expected = reference(seed, ranges, &expectstate);
    matchstate.randomstate = seed;
    for (size_t i = 0; i < ranges.size(); ++i) {
      const int32_t got = GMRandom(ranges[i]);
      ASSERT_EQ(got, expected[i]) << "draw " << i << " n " << ranges[i];
      if (ranges[i] > 0) {
        ASSERT_GE(got, 0);
        ASSERT_LT(got, ranges[i]);
      }
    }
    EXPECT_EQ(v(matchstate.randomstate), expectstate);
  }
}

TEST_F(Random, RangeOneAndZeroGiveZeroButStillAdvance) {
  matchstate.randomstate = 42;
  for (int i = 0; i < 50; ++i) {
    const uint32_t before = matchstate.randomstate;
    EXPECT_EQ(GMRandom(i % 2), 0);
    EXPECT_EQ(v(matchstate.randomstate), GMRandomStep(before));
  }
}

TEST_F(Random, SameSeedSameDraws) {
  matchstate.randomstate = 0x0BADF00D;
  std::vector<int32_t> first;
  for (int i = 0; i < 100; ++i) first.push_back(GMRandom(1000));
  matchstate.randomstate = 0x0BADF00D;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(GMRandom(1000), first[i]);
}

TEST(GMRandomRangeTest, RangeIsClampedToSignedSixteenBits) {
  struct Case {
    int32_t in, out;
  } cases[] = {{0, 0}, {1, 1}, {32767, 32767}, {32768, 32767}, {65535, 32767},
               {1 << 20, 32767}, {-1, 0}, {INT_MIN, 0}};
  for (const auto& c : cases) EXPECT_EQ(GMRandomRange(c.in), v(c.out)) << c.in;
}

TEST_F(Random, OutOfRangeRequestIsCaughtInDebugAndClampedOtherwise) {
  matchstate.randomstate = 7;
  EXPECT_DEBUG_DEATH(
      {
        const int32_t r = GMRandom(40000);
        // Release builds: the draw of the largest valid range, never a
        // wrapped (negative-range) value.
        if (r != GMRandomDraw(GMRandomStep(7), 32767)) std::abort();
      },
      "");
}

// Octant by the second description of the rule: a component at least twice
// the other gives the straight octant along it; otherwise the diagonal
// between the two component signs.
int referenceoctant(int64_t a, int64_t b) {
  if (a == 0 && b == 0) return 8;
  const int64_t aa = a < 0 ? -a : a, ab = b < 0 ? -b : b;
  if (aa >= 2 * ab) return a >= 0 ? 2 : 6;
  if (ab >= 2 * aa) return b >= 0 ? 0 : 4;
  if (a >= 0) return b >= 0 ? 1 : 3;
  return b >= 0 ? 7 : 5;
}

TEST(GMOctantTest, EveryDirectionOfAGridMatchesTheRule) {
  for (int a = -60; a <= 60; ++a)
    for (int b = -60; b <= 60; ++b) ASSERT_EQ(GMOctant(a, b), referenceoctant(a, b)) << a << "," << b;
}

TEST(GMOctantTest, TiesAndAxes) {
  struct Case {
    int32_t a, b;
    int octant;
  } cases[] = {
      {0, 0, 8},      {0, 5, 0},     {5, 0, 2},     {0, -5, 4},    {-5, 0, 6},
      {1, 1, 1},      {1, -1, 3},    {-1, -1, 5},   {-1, 1, 7},
      // Exactly 2:1 goes to the straight octant.
      {2, 1, 2},      {1, 2, 0},     {-2, 1, 6},    {2, -1, 2},    {1, -2, 4},
      {-1, -2, 4},    {-1, 2, 0},    {-2, -1, 6},
      // Just inside the diagonal.
      {3, 2, 1},      {2, 3, 1},     {-3, 2, 7},    {3, -2, 3},    {-2, -3, 5},
      // Extreme components do not overflow.
      {INT_MIN, 0, 6}, {INT_MAX, 0, 2}, {0, INT_MIN, 4}, {INT_MIN, INT_MIN, 5},
      {INT_MAX, INT_MAX, 1}, {INT_MIN, INT_MAX, 7}, {INT_MAX / 2 + 1, INT_MAX, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(GMOctant(c.a, c.b), v(c.octant)) << c.a << "," << c.b;
}

TEST(GMOctantTest, DirectionsAroundACircle) {
  // Vectors at every 1/4096 of a turn on circles of several radii.
  for (double r : {3.0, 100.0, 4272.0, 1e6}) {
    for (int i = 0; i < 4096; ++i) {
      const double ang = i * 6.283185307179586 / 4096;
      const auto a = static_cast<int32_t>(std::lround(r * std::sin(ang)));
      const auto b = static_cast<int32_t>(std::lround(r * std::cos(ang)));
      ASSERT_EQ(GMOctant(a, b), referenceoctant(a, b)) << a << "," << b;
    }
  }
}

}  // namespace
