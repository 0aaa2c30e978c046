/*
 * Compares the fixed-point, 64-bit, vector and matrix routines with results worked out another
 * way: the standard library's sine and arctangent, 128-bit integers, or values done by hand.
 * Fixed-point numbers have 16 fraction bits, so 65536 is 1.0. A full turn is 65536 units in the
 * fix functions and 1024 in the short integer forms. Table values, edge cases and saturation are
 * checked for equality, while estimates and angles get a tolerance. Random inputs come from fixed
 * seeds, so a failure can be repeated.
 */
#include "cmn/maths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------- tables

TEST(MathsTables, SineIsTruncatedSineWithFourEntriesOneLower) {
  for (int i = 0; i <= 256; ++i) {
    // Entry i is the sine of i/1024 of a turn, and the cast cuts off the fraction: entry 128 is
    // 46340.95 and becomes 46340. The 257 entries cover a quarter turn with both ends included.
    int32_t want = static_cast<int32_t>(65536.0 * std::sin(i * kPi / 512.0));
    // These four entries are stored one below the truncated sine. Entry 105 truncates to 39362,
    // but the table holds 39361, so rebuilding the table from a formula alone would change
    // results.
    if (i == 105 || i == 142 || i == 144 || i == 222) --want;
    EXPECT_EQ(sintable[static_cast<size_t>(i)], want) << i;
  }
  EXPECT_EQ(sintable[105], 39361);
  EXPECT_EQ(sintable[142], 50145);
  EXPECT_EQ(sintable[144], 50659);
  EXPECT_EQ(sintable[222], 64114);
  EXPECT_EQ(sintable[256], 65536);
}

TEST(MathsTables, ArctangentTablesAreRoundedToNearest) {
  for (int i = 0; i <= 256; ++i) {
    const double t = std::atan(i / 256.0);
    // The index is a ratio in 1/256 steps. Half a turn is 0x8000 units here and 512 in the smaller
    // table, so ratio 1, an eighth of a turn, gives 8192 and 128. Unlike the sines, these entries
    // are rounded.
    EXPECT_EQ(atantable[static_cast<size_t>(i)], std::lround(t * 0x8000 / kPi)) << i;
    EXPECT_EQ(atantable1024[static_cast<size_t>(i)], std::lround(t * 512 / kPi)) << i;
  }
  EXPECT_EQ(atantable[256], 8192);
  EXPECT_EQ(atantable1024[256], 128);
}

// ---------------------------------------------------------------- sine, cosine

// Expected fixed-point sine and cosine built from std::sin alone: table value
// of the 1/1024-turn step below the angle plus the first-order correction.
void expected_sincos(int32_t angle, int32_t& s, int32_t& c) {
  // Must make the same four exceptions as the stored table, or every angle that uses one of those
  // entries would fail.
  auto table = [](int i) {
    int32_t v = static_cast<int32_t>(65536.0 * std::sin(i * kPi / 512.0));
    if (i == 105 || i == 142 || i == 144 || i == 222) --v;
    return v;
  };
  // The mask also handles negative angles: -0x4000 becomes 0xC000, three quarters of a turn.
  const int32_t a = angle & 0xFFFF;
  // Splits the angle into one of 1024 steps, then into a quarter and a position in it. Angle
  // 0x5000 is step 320: quarter 1, position 64.
  const int32_t step = a >> 6, q = step & 255, quarter = step >> 8;
  // The cosine reads the quarter table backwards. At position 0 that is index 256, which is why
  // the table needs its last entry.
  const int32_t t_q = table(q), t_r = table(256 - q);
  // Going on by a quarter turn, sine takes the value of cosine and cosine takes minus sine. The
  // two arrays hold those swaps and signs for quarters 0 to 3.
  const int32_t ts[4] = {t_q, t_r, -t_q, -t_r};
  const int32_t tc[4] = {t_r, -t_q, -t_r, t_q};
  // The six low bits are the part of the angle between two table steps. At most this is 63 *
  // 411774, about 26 million, which fits in 32 bits, and d is then at most 50667.
  const int32_t d = ((a & 63) * 411774) >> 9;
  // Dropping two bits first keeps the product in range: 16384 * 50667 is about 830 million, while
  // 65536 * 50667 would overflow 32 bits. The correction is therefore at most 395 units.
  s = ts[quarter] + (((tc[quarter] >> 2) * d) >> 21);
  c = tc[quarter] - (((ts[quarter] >> 2) * d) >> 21);
}

TEST(MathsTrig, SineAndCosineAtTheCardinalAngles) {
  struct Case {
    int32_t angle, sin, cos;
  };
  const Case cases[] = {
      {0, 0, 65536},       {0x4000, 65536, 0},   {0x8000, 0, -65536},
      {0xC000, -65536, 0}, {0x10000, 0, 65536},  {-0x4000, -65536, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixsin(c.angle), c.sin) << c.angle;
    EXPECT_EQ(fixcos(c.angle), c.cos) << c.angle;
  }
}

TEST(MathsTrig, EveryAngleMatchesTheTableRuleAndIsWithinTwoUnits) {
  // Small enough to try all 65536 angles. Equality with the table rule catches a change of one
  // unit, and the tolerance below ties that rule to the true sine.
  for (int32_t a = 0; a < 0x10000; ++a) {
    int32_t s, c, ws, wc;
    fixsincos(a, s, c);
    expected_sincos(a, ws, wc);
    ASSERT_EQ(s, ws) << a;
    ASSERT_EQ(c, wc) << a;
    ASSERT_EQ(fixsin(a), s);
    ASSERT_EQ(fixcos(a), c);
    ASSERT_LE(std::fabs(s - 65536.0 * std::sin(a * 2 * kPi / 65536)), 2.1) << a;
    ASSERT_LE(std::fabs(c - 65536.0 * std::cos(a * 2 * kPi / 65536)), 2.1) << a;
  }
  // Only the low 16 bits of the angle count.
  EXPECT_EQ(fixsin(0x12345), fixsin(0x2345));
}

TEST(MathsTrig, IsincosReadsTheTableByQuarter) {
  for (int32_t i = 0; i < 1024; ++i) {
    int32_t s, c;
    isincos(i, s, c);
    // Exact at every table step: the same values the 16-bit form gives there.
    int32_t ws, wc;
    // Shifting by 6 turns a table step into a 16-bit angle whose low bits are zero, so the
    // correction vanishes and the plain table value is left.
    expected_sincos(i << 6, ws, wc);
    EXPECT_EQ(s, ws) << i;
    EXPECT_EQ(c, wc) << i;
  }
  int32_t s, c;
  // Step 1280 is one full turn plus a quarter, so it must wrap round to step 256.
  isincos(1024 + 256, s, c);
  EXPECT_EQ(s, 65536);
  EXPECT_EQ(c, 0);
}

// ---------------------------------------------------------------- arctangent

double wrap(double d, double turn) {
  while (d > turn / 2) d -= turn;
  while (d < -turn / 2) d += turn;
  // By now d lies within half a turn either way. Without this, 0x7FFF against -0x8000 would count
  // as 65535 units apart, though the two angles are one unit from each other.
  return d;
}

TEST(MathsAtan, AxesAndDiagonalsAreExact) {
  struct Case {
    int32_t a, b, fix, i;
  };
  // The argument order is that of std::atan2. Two zeros give the diagonal, 0x2000, and the half
  // turn comes out as plus 0x8000. INT32_MIN is included because its magnitude does not fit in a
  // signed 32-bit number.
  const Case cases[] = {
      {0, 0, 0x2000, 128},        {1, 0, 0x4000, 256},        {0, 1, 0, 0},
      {0, -1, 0x8000, 512},       {-1, 0, -0x4000, -256},     {0, 10, 0, 0},
      {5, 5, 0x2000, 128},        {5, -5, 0x6000, 384},       {-5, 5, -0x2000, -128},
      {-5, -5, -0x6000, -384},    {INT32_MIN, 0, -0x4000, -256},
      {0, INT32_MIN, 0x8000, 512}, {INT32_MAX, 0, 0x4000, 256},
      {INT32_MIN, INT32_MIN, -0x6000, -384},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixatan2(c.a, c.b), c.fix) << c.a << "," << c.b;
    EXPECT_EQ(iatan2(c.a, c.b), c.i) << c.a << "," << c.b;
  }
}

TEST(MathsAtan, EveryOctantIsCloseToTheTrueAngle) {
  // Both sides of each axis and diagonal, at several scales.
  const int32_t pairs[][2] = {{1, 2},   {2, 1},   {1, -2},  {2, -1},  {-1, 2},
                              {-2, 1},  {-1, -2}, {-2, -1}, {3, 1000}, {1000, 3},
                              {-3, -1000}, {-1000, 3}, {999, 1000}, {1000, -999},
                              {-999, -1000}, {-1000, 999}};
  for (int32_t scale : {1, 37, 65536}) {
    for (const auto& p : pairs) {
      const int32_t a = p[0] * scale, b = p[1] * scale;
      const double truth = std::atan2(static_cast<double>(a), static_cast<double>(b));
      EXPECT_LE(std::fabs(wrap(fixatan2(a, b) - truth * 0x8000 / kPi, 0x10000)), 1.5) << a << "," << b;
      EXPECT_LE(std::fabs(wrap(iatan2(a, b) - truth * 512 / kPi, 1024)), 1.0) << a << "," << b;
      // Same octant as the truth: the sign agrees (or the result is on an axis).
      if (fixatan2(a, b) != 0 && fixatan2(a, b) != 0x8000) {
        EXPECT_EQ(fixatan2(a, b) > 0, truth > 0) << a << "," << b;
      }
    }
  }
}

TEST(MathsAtan, DenseGridStaysWithinTableAccuracy) {
  std::mt19937 gen(3);
  for (int k = 0; k < 200000; ++k) {
    // The random shift of 0 to 30 bits mixes tiny and huge values, so very steep and very flat
    // ratios both occur.
    const int32_t a = static_cast<int32_t>(gen()) >> (gen() % 31);
    const int32_t b = static_cast<int32_t>(gen()) >> (gen() % 31);
    // Two zeros have no true angle to compare with; their fixed result is checked with the axes
    // above.
    if (a == 0 && b == 0) continue;
    const double truth = std::atan2(static_cast<double>(a), static_cast<double>(b));
    const int32_t f = fixatan2(a, b), i = iatan2(a, b);
    ASSERT_LE(std::fabs(wrap(f - truth * 0x8000 / kPi, 0x10000)), 1.5) << a << "," << b;
    ASSERT_LE(std::fabs(wrap(i - truth * 512 / kPi, 1024)), 1.0) << a << "," << b;
    // Both ends are allowed: rounding next to the half turn may give either sign of it.
    ASSERT_GE(f, -0x8000);
    ASSERT_LE(f, 0x8000);
    ASSERT_GE(i, -512);
    ASSERT_LE(i, 512);
  }
}

// ---------------------------------------------------------------- distance

TEST(MathsDist, KnownLengths) {
  struct Case {
    int32_t a, b, len;
  };
  const Case cases[] = {{3, 4, 5},     {4, 3, 5},      {-3, 4, 5},    {0, 0, 0},  {0, -7, 7},
                        {7, 0, 7},     {100, 0, 100},  {0, 4272, 4272}, {-4272, 0, 4272}};
  for (const Case& c : cases) EXPECT_EQ(fixdist(c.a, c.b), c.len) << c.a << "," << c.b;
}

TEST(MathsDist, WithinTheAngleTablesAccuracyAndSaturated) {
  std::mt19937 gen(5);
  for (int k = 0; k < 100000; ++k) {
    const int32_t a = static_cast<int32_t>(gen() % 2000001) - 1000000;
    const int32_t b = static_cast<int32_t>(gen() % 2000001) - 1000000;
    const double truth = std::hypot(a, b);
    // Short lengths are left out because the result is a whole number: one unit is 10 percent of a
    // length of 10, but at most 1 percent from 100 up.
    if (truth < 100) continue;
    ASSERT_LE(std::fabs(fixdist(a, b) - truth) / truth, 0.021) << a << "," << b;
    ASSERT_GE(fixdist(a, b), 0);
  }
  // The true length is about 3.04 thousand million, beyond a signed 32-bit number, so the result
  // stops at the maximum instead of turning negative.
  EXPECT_EQ(fixdist(INT32_MIN, INT32_MIN), INT32_MAX);
  EXPECT_GT(fixdist(INT32_MIN, 0), 0);
}

// ---------------------------------------------------------------- fixed-point products

int64_t rounded_product(int32_t a, int32_t b) {
  // Adding a half before floor sends ties upward: 1 * 32768 is 0.5 and gives 1, while -1 * 32768
  // gives 0. The products tested here stay far below 2^53, so the double is exact.
  return static_cast<int64_t>(std::floor(static_cast<double>(a) * b / 65536.0 + 0.5));
}

TEST(MathsFixed, CrossProductRoundsEachProduct) {
  const IntVector vs[] = {{65536, 0, 0}, {0, 65536, 0}, {0, 0, 65536}, {3, -5, 7}, {98304, -32768, 1},
                          {-40000, 12345, 65535}, {1 << 20, -(1 << 19), 77}};
  for (const IntVector& a : vs) {
    for (const IntVector& b : vs) {
      IntVector r;
      fixcross(a, b, r);
      // The two products are rounded before they are subtracted. With 0.5 and 0.4 that gives 1 - 0
      // = 1, whereas rounding the difference 0.1 would give 0.
      EXPECT_EQ(r.x, rounded_product(a.y, b.z) - rounded_product(a.z, b.y));
      EXPECT_EQ(r.y, rounded_product(a.z, b.x) - rounded_product(a.x, b.z));
      EXPECT_EQ(r.z, rounded_product(a.x, b.y) - rounded_product(a.y, b.x));
    }
  }
  IntVector r;
  fixcross({65536, 0, 0}, {0, 65536, 0}, r);
  EXPECT_EQ(r.z, 65536);
  // The output may be one of the inputs.
  IntVector a = {0, 65536, 0};
  // All inputs must be read before anything is written. If x were stored first, y would be worked
  // out from the new 65536 and come out as -65536 instead of 0.
  fixcross(a, {0, 0, 65536}, a);
  EXPECT_EQ(a.x, 65536);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(a.z, 0);
}

TEST(MathsFixed, FixdivDividesAndSaturates) {
  struct Case {
    int32_t a, b, q, r;
  };
  // The quotient is the dividend times 65536 over the divisor, with the remainder in the same
  // scaled units. 1 << 15 is the first dividend too large for divisor 1, as it scales to 2^31; one
  // less still fits as 0x7FFF0000.
  const Case cases[] = {
      {1, 2, 32768, 0},
      {65536, 65536, 65536, 0},
      {7, 3, 152917, 1},     // 458752 / 3
      {-7, 3, -152917, -1},  // truncated toward zero, remainder takes the dividend's sign
      {7, -3, -152917, 1},
      {0, 5, 0, 0},
      // Division by zero: saturated by the sign of the dividend.
      {5, 0, INT32_MAX, 0},
      {-5, 0, INT32_MIN, 0},
      {0, 0, 0, 0},
      // Quotients beyond 32 bits saturate too.
      {INT32_MAX, 1, INT32_MAX, 0},
      {INT32_MIN, 1, INT32_MIN, 0},
      {INT32_MIN, -1, INT32_MAX, 0},
      {1 << 15, 1, INT32_MAX, 0},
      {-(1 << 15), 1, INT32_MIN, 0},
      {(1 << 15) - 1, 1, 0x7FFF0000, 0},
  };
  for (const Case& c : cases) {
    // The odd starting value shows that the remainder is written in every case, including the
    // saturated ones, where it must be 0.
    int32_t rem = 12345;
    EXPECT_EQ(fixdiv(c.a, c.b, rem), c.q) << c.a << "/" << c.b;
    EXPECT_EQ(rem, c.r) << c.a << "/" << c.b;
  }
}

// ---------------------------------------------------------------- 64-bit helpers

TEST(Maths64, AgainstWideArithmetic) {
  const uint32_t us[] = {0, 1, 2, 3, 7, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 123456789};
  for (uint32_t a : us) {
    for (uint32_t b : us) {
      EXPECT_EQ(mulu64(a, b), static_cast<unsigned __int128>(a) * b);
      const int32_t sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
      EXPECT_EQ(muls64(sa, sb), static_cast<__int128>(sa) * sb);
      // Builds dividends wider than 32 bits. They stay below 2^53, so negating them for the signed
      // checks cannot overflow.
      const uint64_t n = (uint64_t{a} << 20) + b;
      // Only quotients that fit in 32 bits are compared here. Larger ones and division by zero
      // saturate and have their own test.
      if (b != 0 && n / b <= 0xFFFFFFFFu) {
        EXPECT_EQ(divu64(n, b), n / b);
        EXPECT_EQ(modu64(n, b), n % b);
      }
      const int64_t sn = -static_cast<int64_t>(n);
      if (sb != 0) {
        // The 128-bit type holds the exact quotient, so the range check cannot itself overflow.
        const __int128 q = static_cast<__int128>(sn) / sb;
        if (q >= INT32_MIN && q <= INT32_MAX) {
          EXPECT_EQ(divs64(sn, sb), q) << sn << "/" << sb;
          EXPECT_EQ(mods64(sn, sb), static_cast<__int128>(sn) % sb) << sn << "%" << sb;
        }
      }
    }
  }
}

TEST(Maths64, DivisionEdgesSaturate) {
  EXPECT_EQ(divu64(uint64_t{1} << 32, 1), 0xFFFFFFFFu);
  EXPECT_EQ(divu64(5, 0), 0xFFFFFFFFu);
  // Zero over zero is 0, while any other dividend over zero gives the maximum. The remainder after
  // division by zero is the dividend itself.
  EXPECT_EQ(divu64(0, 0), 0u);
  EXPECT_EQ(divu64(0xFFFFFFFFu, 1), 0xFFFFFFFFu);
  EXPECT_EQ(modu64(10, 0), 10u);
  // The true quotient, 2^63, does not even fit in 64 bits, and the built-in division is undefined
  // for it, so the case has to be caught before dividing.
  EXPECT_EQ(divs64(INT64_MIN, -1), INT32_MAX);
  EXPECT_EQ(divs64(INT64_MIN, 1), INT32_MIN);
  // Minus 2^31 fits exactly and is not a saturated result; plus 2^31 is one too many and stops at
  // INT32_MAX.
  EXPECT_EQ(divs64(-(int64_t{1} << 31), 1), INT32_MIN);
  EXPECT_EQ(divs64(int64_t{1} << 31, 1), INT32_MAX);
  EXPECT_EQ(divs64(-9, 0), INT32_MIN);
  EXPECT_EQ(divs64(9, 0), INT32_MAX);
  // Quotients are cut toward zero and the remainder takes the sign of the dividend: -3 * 2 + -1 is
  // -7 again.
  EXPECT_EQ(divs64(-7, 2), -3);
  EXPECT_EQ(mods64(-7, 2), -1);
  EXPECT_EQ(divs64(7, -2), -3);
  EXPECT_EQ(mods64(7, -2), 1);
}

TEST(Maths64, ShiftsAcrossTheWordBoundary) {
  // The top bit is set, so the arithmetic shift fills with ones and differs from the logical one.
  const uint64_t v = 0x8123456789ABCDEFull;
  struct Case {
    int32_t n;
    uint64_t shl, shr;
    int64_t sar;
  };
  // Counts of 64 and more are undefined for the built-in shifts. Here they have fixed results:
  // zero, or all sign bits for the arithmetic shift.
  const Case cases[] = {
      {0, v, v, static_cast<int64_t>(v)},
      {4, 0x123456789ABCDEF0ull, 0x08123456789ABCDEull, static_cast<int64_t>(0xF8123456789ABCDEull)},
      {32, 0x89ABCDEF00000000ull, 0x81234567ull, static_cast<int64_t>(0xFFFFFFFF81234567ull)},
      {36, 0x9ABCDEF000000000ull, 0x08123456ull, static_cast<int64_t>(0xFFFFFFFFF8123456ull)},
      {63, 0x8000000000000000ull, 1, -1},
      {64, 0, 0, -1},
      {100, 0, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shl64(v, c.n), c.shl) << c.n;
    EXPECT_EQ(shr64(v, c.n), c.shr) << c.n;
    EXPECT_EQ(sar64(static_cast<int64_t>(v), c.n), c.sar) << c.n;
  }
  EXPECT_EQ(sar64(0x7000000000000000ll, 64), 0);
  // The value is widened with its sign before it is shifted, so the upper half is all ones.
  EXPECT_EQ(toint64shl(-1, 32), static_cast<int64_t>(0xFFFFFFFF00000000ull));
  EXPECT_EQ(toint64shl(0x12345678, 16), 0x123456780000ll);
  EXPECT_EQ(add64(0xFFFFFFFFull, 1), 0x100000000ull);
  EXPECT_EQ(add64(~0ull, 2), 1u);
  EXPECT_EQ(neg64(5), -5);
  // The most negative value has no positive partner in 64 bits and comes back unchanged.
  EXPECT_EQ(neg64(INT64_MIN), INT64_MIN);
}

// ---------------------------------------------------------------- conversions

TEST(MathsFloat, ConversionsRoundAndSaturate) {
  // Ties go to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2. NaN and anything
  // out of range give INT32_MIN, even for 1e10. The last input is the largest float below 2^31 and
  // still converts exactly.
  const float in[] = {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 3.49f, -3.51f, 1e10f, -1e10f,
                      std::numeric_limits<float>::quiet_NaN(), 2147483520.0f};
  const int32_t want[] = {0, 2, 2, 0, -2, 3, -4, INT32_MIN, INT32_MIN, INT32_MIN, 2147483520};
  int32_t out[11];
  floattoint4(11, in, out);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(out[i], want[i]) << i;

  // Values are multiplied by 65536 before rounding. 1/131072 becomes 0.5 and rounds to 0, 3/131072
  // becomes 1.5 and rounds to 2, and 40000 lands beyond 32 bits.
  const float fx[] = {1.0f, -0.5f, 1.0f / 131072.0f, 3.0f / 131072.0f, 40000.0f};
  const int32_t wfx[] = {65536, -32768, 0, 2, INT32_MIN};
  int32_t ofx[5];
  scalefloattoint(5, fx, ofx);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ofx[i], wfx[i]) << i;

  const int32_t fixed[] = {65536, -98304, 1};
  float f[3];
  fixtofloat(3, fixed, f);
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], -1.5f);
  EXPECT_EQ(f[2], 1.0f / 65536.0f);

  // In place, the integers and their floats sharing the same memory.
  union Cell {
    int32_t i;
    float f;
  };
  // Each integer has to be read before its float is written over the same four bytes. 1 << 24 is
  // the end of the range in which a float holds every whole number.
  Cell cells[3] = {{7}, {-3}, {1 << 24}};
  static_assert(sizeof(Cell) == 4);
  inttofloat(3, &cells[0].i, &cells[0].f);
  float back[3];
  // Copies the bytes out, so the floats are read without touching a union member other than the
  // one last set.
  std::memcpy(back, cells, sizeof back);
  EXPECT_EQ(back[0], 7.0f);
  EXPECT_EQ(back[1], -3.0f);
  EXPECT_EQ(back[2], 16777216.0f);

  IntVector iv;
  // This conversion cuts toward zero, so 1.9 gives 1; the array conversions above would round it
  // to 2.
  floatvectoint({1.9f, -1.9f, 0.0f}, iv);
  EXPECT_EQ(iv.x, 1);
  EXPECT_EQ(iv.y, -1);
  EXPECT_EQ(iv.z, 0);
  Vector fv;
  intvectofloat({-4, 5, 6}, fv);
  EXPECT_EQ(fv.x, -4.0f);
  EXPECT_EQ(fv.z, 6.0f);

  float s, c;
  fixsincosf(0x4000, s, c);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(c, 0.0f);
}

TEST(MathsFloat, NanAndInfinityAreCleared) {
  struct Case {
    float f;
    int32_t result;
    float after;
  };
  const Case cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), 1, 0.0f},
      {std::numeric_limits<float>::infinity(), 1, 0.0f},
      {-std::numeric_limits<float>::infinity(), 1, 0.0f},
      {std::numeric_limits<float>::max(), 0, std::numeric_limits<float>::max()},
      {-2.5f, 0, -2.5f},
      {std::numeric_limits<float>::denorm_min(), 0, std::numeric_limits<float>::denorm_min()},
  };
  for (const Case& c : cases) {
    // The function changes its argument in place, so it works on a copy of the constant case.
    // Finite values, even the smallest denormal, must come back untouched.
    float f = c.f;
    EXPECT_EQ(fixnanfloat(f), c.result);
    EXPECT_EQ(f, c.after);
  }
  EXPECT_DOUBLE_EQ(hypotd(3, 4), 5.0);
}

// The field starts at 123 so that a replaced result can be told from one left alone. Domain errors
// overwrite it, an overflow keeps it, and in both cases the call reports non-zero.
TEST(MathsFloat, MatherrReplacesDomainErrors) {
  MathErr e{MathErrType::domain, "acos", 1.5, 0, 123};
  EXPECT_NE(matherr(e), 0);
  EXPECT_DOUBLE_EQ(e.retval, kPi);
  e = {MathErrType::domain, "acos", -1.5, 0, 123};
  matherr(e);
  EXPECT_DOUBLE_EQ(e.retval, -kPi);
  e = {MathErrType::domain, "sqrt", -1, 0, 123};
  matherr(e);
  EXPECT_EQ(e.retval, 0.0);
  e = {MathErrType::overflow, "exp", 1000, 0, 123};
  EXPECT_NE(matherr(e), 0);
  EXPECT_EQ(e.retval, 123.0);
}

// ---------------------------------------------------------------- vectors

TEST(MathsVector, BasicOperations) {
  const Vector a = {1, 2, 3}, b = {4, -5, 6};
  Vector r;
  vecadd(a, b, r);
  EXPECT_EQ(r.x, 5.0f);
  EXPECT_EQ(r.y, -3.0f);
  vecsub(a, b, r);
  EXPECT_EQ(r.z, -3.0f);
  vecscale(a, 2, r);
  EXPECT_EQ(r.z, 6.0f);
  EXPECT_EQ(vecdot(a, b), 4 - 10 + 18);
  veccross(a, b, r);
  EXPECT_EQ(r.x, 2 * 6 - 3 * -5);
  EXPECT_EQ(r.y, 3 * 4 - 1 * 6);
  EXPECT_EQ(r.z, 1 * -5 - 2 * 4);
  EXPECT_FLOAT_EQ(veclength({3, 4, 12}), 13.0f);
  EXPECT_FLOAT_EQ(vecdistance({1, 1, 1}, {4, 5, 1}), 5.0f);

  Vector pts[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  // The array operations build on each other: after these two calls pts[1] is {2, 0, 1}, so the z
  // values 6 and -4 below are 1 + 5 and 1 - 5.
  vecaddn(3, pts, {1, 0, 0});
  EXPECT_EQ(pts[2].x, 3.0f);
  vecsubn(3, pts, {0, 1, 0});
  EXPECT_EQ(pts[0].y, -1.0f);
  Vector out[3];
  vecaddnto(3, pts, {0, 0, 5}, out);
  EXPECT_EQ(out[1].z, 6.0f);
  vecsubnto(3, pts, {0, 0, 5}, out);
  EXPECT_EQ(out[1].z, -4.0f);
  // Adding one of the vectors themselves uses its value from before the loop.
  Vector self[2] = {{1, 1, 1}, {2, 2, 2}};
  // The first step turns self[0] into 2, so using the live value for the second would give 4
  // instead of 3.
  vecaddn(2, self, self[0]);
  EXPECT_EQ(self[1].x, 3.0f);

  float fl[4] = {1, 2, 3, 4}, acc[4] = {10, 10, 10, 10};
  addscaledfloats(4, fl, 0.5f, acc);
  EXPECT_EQ(acc[3], 12.0f);
  scalefloats(4, fl, 3, fl);
  EXPECT_EQ(fl[0], 3.0f);
  EXPECT_EQ(fl[3], 12.0f);
}

TEST(MathsVector, FastNormalisationIsCloseAndZeroStaysZero) {
  const Vector vs[] = {{1, 0, 0}, {3, 4, 0}, {1e-3f, 2e-3f, -3e-3f}, {1000, -2000, 500}, {7, 7, 7}};
  for (const Vector& v : vs) {
    Vector n;
    vecnormalize(v, n);
    // The length comes from an estimated reciprocal square root, so it is only near 1. The
    // allowance for length 10 is ten times as wide for the same reason.
    EXPECT_NEAR(veclength(n), 1.0f, 0.007f);
    vecsetlength(v, 10, n);
    EXPECT_NEAR(veclength(n), 10.0f, 0.07f);
    // Direction kept.
    Vector c;
    veccross(v, n, c);
    // Parallel vectors have a zero cross product. Rounding errors grow with both lengths, so the
    // tolerance is scaled by the length of v and by 10.
    EXPECT_NEAR(veclength(c), 0.0f, 1e-3f * veclength(v) * 10);
  }
  Vector z;
  vecnormalize({0, 0, 0}, z);
  EXPECT_EQ(z.x, 0.0f);
  EXPECT_EQ(z.y, 0.0f);
  EXPECT_EQ(z.z, 0.0f);
  // The estimate for 0 must be finite: zero times infinity would be NaN, and the zero vector would
  // not stay zero.
  EXPECT_TRUE(std::isfinite(fastrsqrt(0.0f)));
  // The estimate itself, from its definition.
  const float s = 2.0f;
  // Halving the bit pattern and subtracting it gives a first guess: for 2.0 it is 0x3F400000, or
  // 0.75. The one correction step below brings that to about 0.7059, against a true 0.7071.
  const float y0 = std::bit_cast<float>(0x5F400000u - (std::bit_cast<uint32_t>(s) >> 1));
  EXPECT_EQ(fastrsqrt(s), y0 * (1.47f - 0.47f * s * y0 * y0));

  Vector cn;
  veccrossnormal({2, 0, 0}, {0, 3, 0}, cn);
  EXPECT_NEAR(cn.z, 1.0f, 0.007f);
}

TEST(MathsVector, AngleBetweenVectors) {
  EXPECT_NEAR(vecangle({1, 0, 0}, {0, 1, 0}), kPi / 2, 1e-6);
  EXPECT_NEAR(vecangle({1, 0, 0}, {-1, 0, 0}), kPi, 1e-6);
  // Parallel vectors whose rounded cosine lands just above 1 give 0, not pi.
  const Vector v = {0.1f, 0.7f, 0.3f};
  Vector w;
  vecscale(v, 3.3f, w);
  // The arccosine is very steep near 1: a cosine off by 1e-7 already moves the angle by about
  // 4.5e-4, hence the wide tolerance.
  EXPECT_NEAR(vecangle(v, w), 0.0f, 1e-3f);
  // A zero vector has no direction; the result is defined as 0 instead of a NaN from dividing by
  // its length.
  EXPECT_EQ(vecangle({0, 0, 0}, {1, 0, 0}), 0.0f);
}

// ---------------------------------------------------------------- matrices

void expect_matrix_near(const Matrix& a, const Matrix& b, float tol) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

TEST(MathsMatrix, AxisRotationsFollowTheRowLayout) {
  const double t = 0.3;
  const float s = static_cast<float>(std::sin(t)), c = static_cast<float>(std::cos(t));
  Matrix m;
  rotxmatrixf(m, 0.3f);
  // The nine elements are listed row by row. The positive sine stands above the diagonal for x and
  // z but below it for y.
  expect_matrix_near(m, {{1, 0, 0, 0, c, s, 0, -s, c}}, 1e-6f);
  rotymatrixf(m, 0.3f);
  expect_matrix_near(m, {{c, 0, -s, 0, 1, 0, s, 0, c}}, 1e-6f);
  rotzmatrixf(m, 0.3f);
  expect_matrix_near(m, {{c, s, 0, -s, c, 0, 0, 0, 1}}, 1e-6f);
  // A quarter turn as a 16-bit angle.
  rotzmatrix(m, 0x4000);
  expect_matrix_near(m, {{0, 1, 0, -1, 0, 0, 0, 0, 1}}, 1e-6f);
  rotxmatrix(m, 0x8000);
  expect_matrix_near(m, {{1, 0, 0, 0, -1, 0, 0, 0, -1}}, 1e-6f);
  rotymatrix(m, -0x4000);
  // The sine of a negative quarter turn is -1, so -s in the top row becomes 1 and s in the bottom
  // row becomes -1.
  expect_matrix_near(m, {{0, 0, 1, 0, 1, 0, -1, 0, 0}}, 1e-6f);
}

TEST(MathsMatrix, ProductTransposeAndDeterminant) {
  // The last element is 10 because 9 would make the determinant 0, and the product rule checked
  // below would then hold for almost any b.
  const Matrix a = {{1, 2, 3, 4, 5, 6, 7, 8, 10}};
  const Matrix b = {{2, 0, 1, 1, 3, 0, 0, 1, 4}};
  Matrix p;
  mulmatrix(a, b, p);
  // Row i of a times b.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float want = 0;
      for (int k = 0; k < 3; ++k) want += a.m[i * 3 + k] * b.m[k * 3 + j];
      // All values are small whole numbers, which floats hold exactly, so equality is fair here.
      EXPECT_EQ(p.m[i * 3 + j], want);
    }
  }
  EXPECT_FLOAT_EQ(matrixdet(a), -3.0f);
  EXPECT_FLOAT_EQ(matrixdet(p), matrixdet(a) * matrixdet(b));
  Matrix t;
  transposematrix(a, t);
  EXPECT_EQ(t.m[1], 4.0f);
  EXPECT_EQ(t.m[5], 8.0f);
  Matrix self = a;
  // Output and both inputs are the same matrix, so the product must be finished before any element
  // is overwritten.
  mulmatrix(self, self, self);
  Matrix sq;
  mulmatrix(a, a, sq);
  expect_matrix_near(self, sq, 0);
  transposematrix(self, self);
  EXPECT_EQ(self.m[1], sq.m[3]);
}

TEST(MathsMatrix, FromAnglesIsARotationBuiltFromFixedSines) {
  for (float a : {0.0f, 100.0f, 256.0f, 700.5f}) {
    for (float b : {0.0f, 64.0f, 300.0f}) {
      for (float c : {0.0f, 512.0f, 1000.0f}) {
        Matrix m;
        matrixfromangles(m, a, b, c);
        // A determinant of 1 rules out a mirrored matrix, which would also pass the transpose
        // check below.
        EXPECT_NEAR(matrixdet(m), 1.0f, 1e-4f);
        Matrix t, p;
        transposematrix(m, t);
        mulmatrix(m, t, p);
        expect_matrix_near(p, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 1e-4f);
        float s2, c2;
        // These angles have 1024 units to the turn, and 64 scales them to the 16-bit form: 300
        // becomes 19200. Equality with element 6 shows that the sine comes from the fixed-point
        // routine.
        fixsincosf(static_cast<int32_t>(b * 64) & 0xFFFF, s2, c2);
        EXPECT_EQ(m.m[6], s2);
      }
    }
  }
  Matrix m;
  matrixfromangles(m, 0, 0, 256);  // a quarter turn about the third angle's axis
  // The tolerance can be 0 because the fixed-point sine and cosine are exactly 1 and 0 at a
  // quarter turn.
  expect_matrix_near(m, {{0, 1, 0, -1, 0, 0, 0, 0, 1}}, 0);
}

TEST(MathsMatrix, TransformsAndProjection) {
  Matrix rz;
  rotzmatrix(rz, 0x4000);
  const Vector in[3] = {{1, 0, 0}, {0, 2, 5}, {1, 1, -20}};
  Vector out[3];
  matrixapply(in[1], rz, out[0]);
  // Points are row vectors multiplied from the left: x is 2 times the first element of the second
  // row, -1.
  EXPECT_NEAR(out[0].x, -2.0f, 1e-6f);
  EXPECT_NEAR(out[0].y, 0.0f, 1e-6f);
  EXPECT_NEAR(out[0].z, 5.0f, 1e-6f);

  Vector inplace[3] = {in[0], in[1], in[2]};
  transformpoints(3, inplace, rz, inplace);
  EXPECT_NEAR(inplace[0].y, 1.0f, 1e-6f);

  const Matrix id = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  transformpointstrans(3, in, id, {10, 0, 0}, out);
  EXPECT_EQ(out[2].x, 11.0f);

  // The projection is a global holding the scale and the screen centre, so it must be set before
  // the call. Screen x is 320 + 256 * x / z, and y is subtracted from 240 because it runs
  // downward.
  viewprojection = {256, 320, 240};
  // The -1 values mark screen points that were never written.
  ScreenPoint sp[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
  EXPECT_EQ(transformpointsview(2, in, id, {0, 0, 1}, out, sp), 0);
  EXPECT_FLOAT_EQ(sp[0].x, 256.0f / 1 * 1 + 320);
  EXPECT_FLOAT_EQ(sp[0].y, 240.0f);
  EXPECT_FLOAT_EQ(sp[1].x, 320.0f);
  EXPECT_FLOAT_EQ(sp[1].y, 240.0f - 256.0f / 6 * 2);
  // A point at or behind z = 0 is moved but gets no screen point.
  EXPECT_EQ(transformpointsview(3, in, id, {0, 0, 0}, out, sp), 1);
  // Points 0 and 2 both fail the depth test, yet the result above is 1, so it is a flag and not a
  // count.
  EXPECT_EQ(out[0].z, 0.0f);
  EXPECT_EQ(out[2].z, -20.0f);
  EXPECT_FLOAT_EQ(sp[2].x, -1.0f);
  // Replaces the test's projection, which would otherwise stay in the global for whatever runs
  // next.
  viewprojection = {1, 0, 0};
}

}  // namespace
