/*
 * Supplies integer trigonometry, clipped 64-bit division, number conversion, and 3-D vector and
 * matrix arithmetic. Integer angles use 1024 or 65536 steps per turn: isincos reads a quarter-wave
 * table, fixsincos refines its answer, and fixsincosf hands the result as floats to
 * matrixfromangles. The two arctangents fold their arguments into one octant, look up a ratio, and
 * unfold the angle again. Matrices hold nine floats row by row and multiply row vectors, so in a
 * product the left factor acts first. The only changeable shared state is viewprojection, which
 * transformpointsview reads for the points it projects.
 */
#include "cmn/maths.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

// A quarter sine wave in 16.16, 256 steps from 0 to 65536. Entry 256 must exist because isincos
// reads the cosine backwards as entry 256 - q, which is entry 256 when q is 0.
constexpr std::array<int32_t, 257> k_sintable = {
    0, 402, 804, 1206, 1608, 2010, 2412, 2814, 3215, 3617,
    4018, 4420, 4821, 5222, 5622, 6023, 6423, 6823, 7223, 7623,
    8022, 8421, 8819, 9218, 9616, 10013, 10410, 10807, 11204, 11600,
    11995, 12390, 12785, 13179, 13573, 13966, 14359, 14751, 15142, 15533,
    15923, 16313, 16702, 17091, 17479, 17866, 18253, 18638, 19024, 19408,
    19792, 20175, 20557, 20938, 21319, 21699, 22078, 22456, 22833, 23210,
    23586, 23960, 24334, 24707, 25079, 25450, 25820, 26189, 26557, 26925,
    27291, 27656, 28020, 28383, 28745, 29105, 29465, 29824, 30181, 30538,
    30893, 31247, 31600, 31952, 32302, 32651, 32999, 33346, 33692, 34036,
    34379, 34721, 35061, 35400, 35738, 36074, 36409, 36743, 37075, 37406,
    37736, 38064, 38390, 38716, 39039, 39361, 39682, 40002, 40319, 40636,
    40950, 41263, 41575, 41885, 42194, 42501, 42806, 43110, 43412, 43712,
    44011, 44308, 44603, 44897, 45189, 45480, 45768, 46055, 46340, 46624,
    46906, 47186, 47464, 47740, 48015, 48288, 48558, 48828, 49095, 49360,
    49624, 49886, 50145, 50403, 50659, 50914, 51166, 51416, 51665, 51911,
    52155, 52398, 52639, 52877, 53114, 53348, 53581, 53811, 54040, 54266,
    54491, 54713, 54933, 55152, 55368, 55582, 55794, 56004, 56212, 56417,
    56621, 56822, 57022, 57219, 57414, 57606, 57797, 57986, 58172, 58356,
    58538, 58718, 58895, 59070, 59243, 59414, 59583, 59749, 59913, 60075,
    60235, 60392, 60547, 60700, 60850, 60998, 61144, 61288, 61429, 61568,
    61705, 61839, 61971, 62100, 62228, 62353, 62475, 62596, 62714, 62829,
    62942, 63053, 63162, 63268, 63371, 63473, 63571, 63668, 63762, 63854,
    63943, 64030, 64114, 64197, 64276, 64353, 64428, 64501, 64571, 64638,
    64703, 64766, 64826, 64884, 64939, 64992, 65043, 65091, 65136, 65179,
    65220, 65258, 65294, 65327, 65358, 65386, 65412, 65436, 65457, 65475,
    65491, 65505, 65516, 65524, 65531, 65534, 65536,
};

// Arctangent of i/256 in units of 65536 per turn, so the last entry, for ratio 1, is 8192, an
// eighth of a turn. fixatan2 interpolates between entries i and i + 1, so i = 255 needs entry 256.
constexpr std::array<int32_t, 257> k_atantable = {
    0, 41, 81, 122, 163, 204, 244, 285, 326, 367,
    407, 448, 489, 529, 570, 610, 651, 692, 732, 773,
    813, 854, 894, 935, 975, 1015, 1056, 1096, 1136, 1177,
    1217, 1257, 1297, 1337, 1377, 1417, 1457, 1497, 1537, 1577,
    1617, 1656, 1696, 1736, 1775, 1815, 1854, 1894, 1933, 1973,
    2012, 2051, 2090, 2129, 2168, 2207, 2246, 2285, 2324, 2363,
    2401, 2440, 2478, 2517, 2555, 2594, 2632, 2670, 2708, 2746,
    2784, 2822, 2860, 2897, 2935, 2973, 3010, 3047, 3085, 3122,
    3159, 3196, 3233, 3270, 3307, 3344, 3380, 3417, 3453, 3490,
    3526, 3562, 3599, 3635, 3670, 3706, 3742, 3778, 3813, 3849,
    3884, 3920, 3955, 3990, 4025, 4060, 4095, 4129, 4164, 4199,
    4233, 4267, 4302, 4336, 4370, 4404, 4438, 4471, 4505, 4539,
    4572, 4605, 4639, 4672, 4705, 4738, 4771, 4803, 4836, 4869,
    4901, 4933, 4966, 4998, 5030, 5062, 5094, 5125, 5157, 5188,
    5220, 5251, 5282, 5313, 5344, 5375, 5406, 5437, 5467, 5498,
    5528, 5559, 5589, 5619, 5649, 5679, 5708, 5738, 5768, 5797,
    5826, 5856, 5885, 5914, 5943, 5972, 6000, 6029, 6058, 6086,
    6114, 6142, 6171, 6199, 6227, 6254, 6282, 6310, 6337, 6365,
    6392, 6419, 6446, 6473, 6500, 6527, 6554, 6580, 6607, 6633,
    6660, 6686, 6712, 6738, 6764, 6790, 6815, 6841, 6867, 6892,
    6917, 6943, 6968, 6993, 7018, 7043, 7068, 7092, 7117, 7141,
    7166, 7190, 7214, 7238, 7262, 7286, 7310, 7334, 7358, 7381,
    7405, 7428, 7451, 7475, 7498, 7521, 7544, 7566, 7589, 7612,
    7635, 7657, 7679, 7702, 7724, 7746, 7768, 7790, 7812, 7834,
    7856, 7877, 7899, 7920, 7942, 7963, 7984, 8005, 8026, 8047,
    8068, 8089, 8110, 8131, 8151, 8172, 8192,
};

// The same arctangent in units of 1024 per turn, ending at 128. iatan2 rounds its index, so a
// ratio just below 1 reaches entry 256.
constexpr std::array<int32_t, 257> k_atantable1024 = {
    0, 1, 1, 2, 3, 3, 4, 4, 5, 6,
    6, 7, 8, 8, 9, 10, 10, 11, 11, 12,
    13, 13, 14, 15, 15, 16, 16, 17, 18, 18,
    19, 20, 20, 21, 22, 22, 23, 23, 24, 25,
    25, 26, 27, 27, 28, 28, 29, 30, 30, 31,
    31, 32, 33, 33, 34, 34, 35, 36, 36, 37,
    38, 38, 39, 39, 40, 41, 41, 42, 42, 43,
    44, 44, 45, 45, 46, 46, 47, 48, 48, 49,
    49, 50, 51, 51, 52, 52, 53, 53, 54, 55,
    55, 56, 56, 57, 57, 58, 58, 59, 60, 60,
    61, 61, 62, 62, 63, 63, 64, 65, 65, 66,
    66, 67, 67, 68, 68, 69, 69, 70, 70, 71,
    71, 72, 72, 73, 74, 74, 75, 75, 76, 76,
    77, 77, 78, 78, 79, 79, 80, 80, 81, 81,
    82, 82, 83, 83, 84, 84, 84, 85, 85, 86,
    86, 87, 87, 88, 88, 89, 89, 90, 90, 91,
    91, 91, 92, 92, 93, 93, 94, 94, 95, 95,
    96, 96, 96, 97, 97, 98, 98, 99, 99, 99,
    100, 100, 101, 101, 102, 102, 102, 103, 103, 104,
    104, 104, 105, 105, 106, 106, 106, 107, 107, 108,
    108, 108, 109, 109, 110, 110, 110, 111, 111, 112,
    112, 112, 113, 113, 113, 114, 114, 115, 115, 115,
    116, 116, 116, 117, 117, 118, 118, 118, 119, 119,
    119, 120, 120, 120, 121, 121, 121, 122, 122, 122,
    123, 123, 123, 124, 124, 124, 125, 125, 125, 126,
    126, 126, 127, 127, 127, 128, 128,
};

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// Saturating float-to-integer conversions: NaN and out-of-range values give
// INT32_MIN, as the processor's conversion does, instead of undefined
// behaviour.
int32_t sat_int(double x) {
  // Written as a negated range test because a comparison with NaN is false; testing for "too small
  // or too large" would let NaN through to the cast.
  if (!(x >= -2147483648.0 && x <= 2147483647.0)) return kInt32Min;
  return static_cast<int32_t>(x);
}
// Rounds in the current floating-point mode, by default to nearest with ties to even, so 2.5 gives
// 2. The range check comes after rounding, so 2147483647.4 still fits.
int32_t round_int(double x) { return sat_int(std::nearbyint(x)); }
int32_t trunc_int(double x) { return sat_int(std::trunc(x)); }

// The result of an exact 64-bit quotient clipped to 32 bits.
int32_t saturate32(int64_t q) {
  if (q > kInt32Max) return kInt32Max;
  if (q < kInt32Min) return kInt32Min;
  return static_cast<int32_t>(q);
}

// Octant of (a, b) and the ratio of the smaller magnitude to the larger as a
// 0.32 fraction. Returns false when the magnitudes are equal.
struct Octant {
  bool a_neg, b_neg, b_larger;
  // Left unset when octant_of returns false, so callers must take the diagonal path then.
  uint32_t ratio;
};

bool octant_of(int32_t a, int32_t b, Octant& o) {
  // Widened before taking the magnitude because that of INT32_MIN, 2^31, does not fit in 32 bits.
  const uint64_t aa = static_cast<uint64_t>(std::llabs(int64_t{a}));
  const uint64_t bb = static_cast<uint64_t>(std::llabs(int64_t{b}));
  o.a_neg = a < 0;
  o.b_neg = b < 0;
  // Equal magnitudes would give a ratio of exactly 1, which overflows the 0.32 fraction. Leaving
  // here also covers (0, 0), so hi below is never zero.
  if (aa == bb) return false;
  o.b_larger = bb > aa;
  const uint64_t lo = o.b_larger ? aa : bb;
  const uint64_t hi = o.b_larger ? bb : aa;
  // lo is less than hi, so the quotient stays below 2^32; for magnitudes 1 and 2 it is 0x80000000,
  // one half.
  o.ratio = static_cast<uint32_t>((lo << 32) / hi);
  return true;
}

// Places v, the angle within the first octant, into the octant of (a, b);
// eighth is the angle of the diagonal (0x2000 or 128).
int32_t place_in_octant(const Octant& o, int32_t v, int32_t eighth) {
  // Angles start at the positive b axis and grow towards positive a: a = 0 with b > 0 gives 0, and
  // b = 0 with a > 0 gives a quarter turn. Negative a gives negative angles, so results run from
  // -half to half.
  const int32_t quarter = eighth * 2, half = eighth * 4;
  if (!o.b_neg && !o.a_neg) return o.b_larger ? v : quarter - v;
  if (o.b_neg && !o.a_neg) return o.b_larger ? half - v : quarter + v;
  if (!o.b_neg && o.a_neg) return o.b_larger ? -v : v - quarter;
  return o.b_larger ? v - half : -v - quarter;
}

// Angle for equal magnitudes, where octant_of gives no ratio. Zero counts as positive, so (0, 0)
// yields one eighth of a turn.
int32_t diagonal(int32_t a, int32_t b, int32_t eighth) {
  if (a >= 0) return b >= 0 ? eighth : 3 * eighth;
  return b >= 0 ? -eighth : -3 * eighth;
}

// A 16.16 product rounded at bit 15.
int32_t fixmulround(int32_t a, int32_t b) {
  const int64_t p = int64_t{a} * b;
  // The shift rounds down and bit 15 adds the half back: a product of 0x18000 gives 1 + 1 = 2, and
  // -0x8000 gives -1 + 1 = 0, so ties go upwards.
  return static_cast<int32_t>((p >> 16) + ((p >> 15) & 1));
}

}  // namespace

const std::array<int32_t, 257> sintable = k_sintable;
const std::array<int32_t, 257> atantable = k_atantable;
const std::array<int32_t, 257> atantable1024 = k_atantable1024;

// A projection scale and a screen centre. Set them before transformpointsview is asked for screen
// positions, as it reads them afresh for each point it projects.
ViewProjection viewprojection = {1.0f, 0.0f, 0.0f};

// ---------------------------------------------------------------- fixed point

void isincos(int32_t angle, int32_t& sine, int32_t& cosine) {
  // The low eight bits are the place within a quadrant and the next two pick the quadrant. Masking
  // accepts negative angles and whole extra turns. Angle 300 has q = 44 in quadrant 1, so the sine
  // is entry 212 (63162) and the cosine is minus entry 44 (-17479).
  const int32_t q = angle & 255;
  switch ((angle >> 8) & 3) {
    case 0:
      sine = k_sintable[q];
      cosine = k_sintable[256 - q];
      break;
    case 1:
      sine = k_sintable[256 - q];
      cosine = -k_sintable[q];
      break;
    case 2:
      sine = -k_sintable[q];
      cosine = -k_sintable[256 - q];
      break;
    default:
      sine = -k_sintable[256 - q];
      cosine = k_sintable[q];
      break;
  }
}

void fixsincos(int32_t angle, int32_t& sine, int32_t& cosine) {
  // The upper ten of these 16 bits select the table step for isincos; the lower six are corrected
  // for below.
  const int32_t a = angle & 0xFFFF;
  int32_t s, c;
  isincos(a >> 6, s, c);
  // The part of the angle below the table step, in radians scaled by 2^23:
  // 411774 / 512 = 2 pi / 65536 * 2^23.
  const int32_t d = ((a & 63) * 411774) >> 9;
  // First-order step: the sine changes by cosine times d, the cosine by minus sine times d.
  // Dropping two bits first keeps the product within 32 bits (at most 16384 * 50667), and shifting
  // by 21 rather than 23 makes up for it. Angle 32 gives d = 25735 and a sine of 201, half of
  // table entry 1.
  sine = s + (((c >> 2) * d) >> 21);
  // Must use the table values s and c, not the sine just refined.
  cosine = c - (((s >> 2) * d) >> 21);
}

int32_t fixsin(int32_t angle) {
  int32_t s, c;
  fixsincos(angle, s, c);
  return s;
}

int32_t fixcos(int32_t angle) {
  int32_t s, c;
  fixsincos(angle, s, c);
  return c;
}

int32_t fixatan2(int32_t a, int32_t b) {
  Octant o;
  if (!octant_of(a, b, o)) return diagonal(a, b, 0x2000);
  // The top eight bits of the ratio choose the table entry and the next 16 interpolate towards its
  // neighbour. For (1, 2) the ratio is one half, so i = 128, frac = 0 and the angle is 4836; (2,
  // 1) gives 0x4000 - 4836 = 11548.
  const uint32_t i = o.ratio >> 24;
  const uint32_t frac = (o.ratio >> 8) & 0xFFFF;
  const int32_t v = k_atantable[i] +
                    static_cast<int32_t>(((k_atantable[i + 1] - k_atantable[i]) * int64_t{frac}) >> 16);
  return place_in_octant(o, v, 0x2000);
}

int32_t iatan2(int32_t a, int32_t b) {
  Octant o;
  if (!octant_of(a, b, o)) return diagonal(a, b, 128);
  // Rounds to the nearest entry instead of interpolating, so a ratio of 0xFF800000 gives index
  // 256.
  const uint32_t i = (o.ratio >> 24) + ((o.ratio >> 23) & 1);
  return place_in_octant(o, k_atantable1024[i], 128);
}

int32_t fixdist(int32_t a, int32_t b) {
  // Finds the length without a square root: c is the angle off the a axis, and folding it into
  // 0..256 keeps the table indexes in range.
  int32_t c = std::abs(iatan2(b, a));
  if (c > 256) c = 512 - c;
  int64_t len;
  // Divides the larger component by its own sine or cosine, so the divisor never drops below
  // 23170. For (3, 4), c is 151 and 4 * 32768 / 26199 gives 5. For (0, 0), c is 128 and the result
  // is 0.
  if (c > 128) {
    len = std::llabs(int64_t{b}) * 0x8000 / (k_sintable[c] / 2);
  } else {
    len = std::llabs(int64_t{a}) * 0x8000 / (k_sintable[256 - c] / 2);
  }
  // The diagonal of two large components can exceed 32 bits, so it is clipped.
  return len > kInt32Max ? kInt32Max : static_cast<int32_t>(len);
}

void fixcross(const IntVector& a, const IntVector& b, IntVector& out) {
  // Differences wrap modulo 2^32 instead of overflowing.
  auto sub = [](int32_t x, int32_t y) {
    return static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y));
  };
  // Computed in full before out is written, so out may be a or b.
  const IntVector r = {sub(fixmulround(a.y, b.z), fixmulround(a.z, b.y)),
                       sub(fixmulround(a.z, b.x), fixmulround(a.x, b.z)),
                       sub(fixmulround(a.x, b.y), fixmulround(a.y, b.x))};
  out = r;
}

int32_t fixdiv(int32_t a, int32_t b, int32_t& remainder) {
  // A zero divisor gives the limit with the sign of a, or 0 for 0/0, instead of trapping.
  if (b == 0) {
    remainder = 0;
    return a > 0 ? kInt32Max : (a < 0 ? kInt32Min : 0);
  }
  // Scaling by 65536 makes the quotient 16.16. Dividing 0x10000 by 0x30000 gives 21845 with
  // remainder 0x10000. The remainder takes the sign of a and belongs to the unclipped quotient,
  // even when the returned one is clipped.
  const int64_t n = int64_t{a} * 65536;
  remainder = static_cast<int32_t>(n % b);
  return saturate32(n / b);
}

// ---------------------------------------------------------------- 64-bit helpers

uint64_t mulu64(uint32_t a, uint32_t b) { return uint64_t{a} * b; }

int64_t muls64(int32_t a, int32_t b) { return int64_t{a} * b; }

uint32_t divu64(uint64_t n, uint32_t d) {
  if (d == 0) return n == 0 ? 0 : 0xFFFFFFFFu;
  const uint64_t q = n / d;
  return q > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(q);
}

int32_t divs64(int64_t n, int32_t d) {
  if (d == 0) return n > 0 ? kInt32Max : (n < 0 ? kInt32Min : 0);
  // Works on unsigned magnitudes so that INT64_MIN has one and the division cannot overflow. The
  // quotient is cut towards zero: -7 / 2 gives -3.
  const uint64_t un = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  const uint64_t ud = static_cast<uint64_t>(std::llabs(int64_t{d}));
  const uint64_t q = un / ud;
  // A magnitude of exactly 0x80000000 is the valid result INT32_MIN, but it cannot be made by
  // negating an int32_t, so it shares the clipped branch.
  if ((n < 0) != (d < 0)) return q >= 0x80000000u ? kInt32Min : -static_cast<int32_t>(q);
  return q > static_cast<uint64_t>(kInt32Max) ? kInt32Max : static_cast<int32_t>(q);
}

// Built on the clipped quotient, so quotient * d + remainder equals n even when divu64 saturates.
// A zero divisor returns n.
uint64_t modu64(uint64_t n, uint32_t d) { return n - uint64_t{divu64(n, d)} * d; }

int64_t mods64(int64_t n, int32_t d) {
  // The product of two 32-bit values fits in 64 bits. The subtraction is done unsigned so it wraps
  // rather than overflows; -7 and 2 give -1.
  const uint64_t qd = static_cast<uint64_t>(int64_t{divs64(n, d)} * d);
  return static_cast<int64_t>(static_cast<uint64_t>(n) - qd);
}

uint64_t add64(uint64_t a, uint64_t b) { return a + b; }

// Unsigned negation maps INT64_MIN to itself instead of overflowing.
int64_t neg64(int64_t a) { return static_cast<int64_t>(0 - static_cast<uint64_t>(a)); }

uint64_t shl64(uint64_t a, int32_t n) {
  if (n <= 0) return a;
  // Shifting a 64-bit value by 64 or more is undefined in C++, so large counts are answered
  // directly; counts of zero or less leave the value alone.
  return n >= 64 ? 0 : a << n;
}

uint64_t shr64(uint64_t a, int32_t n) {
  if (n <= 0) return a;
  return n >= 64 ? 0 : a >> n;
}

int64_t sar64(int64_t a, int32_t n) {
  if (n <= 0) return a;
  // Capping the count at 63 leaves only copies of the sign: 0 or -1.
  return a >> (n >= 64 ? 63 : n);
}

int64_t toint64shl(int32_t a, int32_t n) {
  return static_cast<int64_t>(shl64(static_cast<uint64_t>(int64_t{a}), n));
}

// ---------------------------------------------------------------- float conversion

void inttofloat(int32_t n, const int32_t* src, float* dst) {
  // Element by element through copies, so that src and dst may be one array.
  for (int32_t i = 0; i < n; ++i) {
    int32_t v;
    std::memcpy(&v, src + i, sizeof v);
    const float f = static_cast<float>(v);
    std::memcpy(dst + i, &f, sizeof f);
  }
}

void fixtofloat(int32_t n, const int32_t* src, float* dst) {
  constexpr float kScale = 1.0f / 65536.0f;
  for (int32_t i = 0; i < n; ++i) {
    int32_t v;
    std::memcpy(&v, src + i, sizeof v);
    // Values beyond 24 significant bits are rounded by the cast; the scale is a power of two and
    // adds no further error.
    const float f = static_cast<float>(v) * kScale;
    std::memcpy(dst + i, &f, sizeof f);
  }
}

void fixsincosf(int32_t angle, float& sine, float& cosine) {
  int32_t s, c;
  fixsincos(angle, s, c);
  constexpr float kScale = 1.0f / 65536.0f;
  sine = static_cast<float>(s) * kScale;
  cosine = static_cast<float>(c) * kScale;
}

void floattoint4(int32_t n, const float* src, int32_t* dst) {
  for (int32_t i = 0; i < n; ++i) {
    float f;
    std::memcpy(&f, src + i, sizeof f);
    const int32_t v = round_int(f);
    std::memcpy(dst + i, &v, sizeof v);
  }
}

void scalefloattoint(int32_t n, const float* src, int32_t* dst) {
  for (int32_t i = 0; i < n; ++i) {
    float f;
    std::memcpy(&f, src + i, sizeof f);
    // 1.5 becomes 98304. The 16.16 range ends just below 32768, so 32768.0 and above give
    // INT32_MIN, the same as large negative values.
    const int32_t v = round_int(static_cast<double>(f) * 65536.0);
    std::memcpy(dst + i, &v, sizeof v);
  }
}

void intvectofloat(const IntVector& in, Vector& out) {
  out = {static_cast<float>(in.x), static_cast<float>(in.y), static_cast<float>(in.z)};
}

void floatvectoint(const Vector& in, IntVector& out) {
  // Cuts towards zero, so -1.7 becomes -1, unlike floattoint4, which rounds.
  out = {trunc_int(in.x), trunc_int(in.y), trunc_int(in.z)};
}

int32_t fixnanfloat(float& f) {
  // An exponent field of all ones marks infinities as well as NaNs, so both are replaced by 0; the
  // return value tells whether that happened.
  if ((std::bit_cast<uint32_t>(f) & 0x7F800000u) == 0x7F800000u) {
    f = 0.0f;
    return 1;
  }
  return 0;
}

double hypotd(double a, double b) { return std::sqrt(a * a + b * b); }

// Only domain errors get a replacement result; other types keep the retval they came with, and the
// return value is 1 either way.
int32_t matherr(MathErr& err) {
  if (err.type == MathErrType::domain) {
    if (err.name != nullptr && std::strcmp(err.name, "acos") == 0) {
      err.retval = err.arg1 > 0 ? std::numbers::pi : -std::numbers::pi;
    } else {
      err.retval = 0.0;
    }
  }
  return 1;
}

// ---------------------------------------------------------------- vectors

void vecadd(const Vector& a, const Vector& b, Vector& out) {
  out = {a.x + b.x, a.y + b.y, a.z + b.z};
}

void vecsub(const Vector& a, const Vector& b, Vector& out) {
  out = {a.x - b.x, a.y - b.y, a.z - b.z};
}

void vecaddn(int32_t n, Vector* vecs, const Vector& v) {
  const Vector add = v;  // v may be one of vecs
  for (int32_t i = 0; i < n; ++i) vecadd(vecs[i], add, vecs[i]);
}

void vecsubn(int32_t n, Vector* vecs, const Vector& v) {
  // Copied because v may be an element of vecs, which the loop would change midway.
  const Vector sub = v;
  for (int32_t i = 0; i < n; ++i) vecsub(vecs[i], sub, vecs[i]);
}

void vecaddnto(int32_t n, const Vector* in, const Vector& v, Vector* out) {
  const Vector add = v;
  for (int32_t i = 0; i < n; ++i) vecadd(in[i], add, out[i]);
}

void vecsubnto(int32_t n, const Vector* in, const Vector& v, Vector* out) {
  const Vector sub = v;
  for (int32_t i = 0; i < n; ++i) vecsub(in[i], sub, out[i]);
}

void vecscale(const Vector& v, float s, Vector& out) { out = {v.x * s, v.y * s, v.z * s}; }

void scalefloats(int32_t n, const float* in, float s, float* out) {
  // Runs from the last element down, so out may be in itself or overlap it at a higher address
  // without overwriting inputs still to be read.
  for (int32_t i = n - 1; i >= 0; --i) out[i] = in[i] * s;
}

void addscaledfloats(int32_t n, const float* in, float s, float* out) {
  for (int32_t i = n - 1; i >= 0; --i) out[i] += in[i] * s;
}

float vecdot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void veccross(const Vector& a, const Vector& b, Vector& out) {
  // The braced list is evaluated completely before the assignment, so out may be a or b.
  out = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float veclength(const Vector& v) { return std::sqrt(vecdot(v, v)); }

float vecdistance(const Vector& a, const Vector& b) {
  Vector d;
  vecsub(a, b, d);
  return veclength(d);
}

float fastrsqrt(float s) {
  // Halving the bit pattern halves the exponent, and subtracting from the constant negates it,
  // giving a first estimate of 1/sqrt(s). For s = 2 it is 0.75.
  const float y0 = std::bit_cast<float>(0x5F400000u - (std::bit_cast<uint32_t>(s) >> 1));
  // One Newton-style step with adjusted constants: for s = 2 it gives about 0.7059 against the
  // exact 0.7071. For s = 0 the result is large but finite, which lets vecnormalize return a zero
  // vector unchanged.
  return y0 * (1.47f - 0.47f * s * y0 * y0);
}

// The length comes out only approximately 1, because of fastrsqrt; use veclength where exactness
// matters.
void vecnormalize(const Vector& v, Vector& out) { vecscale(v, fastrsqrt(vecdot(v, v)), out); }

void vecsetlength(const Vector& v, float length, Vector& out) {
  vecscale(v, fastrsqrt(vecdot(v, v)) * length, out);
}

void veccrossnormal(const Vector& a, const Vector& b, Vector& out) {
  Vector c;
  veccross(a, b, c);
  vecnormalize(c, out);
}

float vecangle(const Vector& a, const Vector& b) {
  const float lengths = veclength(a) * veclength(b);
  // Covers zero-length vectors, which have no direction, and NaN lengths, for which the comparison
  // is false too.
  if (!(lengths > 0.0f)) return 0.0f;
  // Rounding can push the cosine of (anti)parallel vectors just past 1; clamp
  // so that they give 0 or pi rather than a domain error.
  float c = vecdot(a, b) / lengths;
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  return std::acos(c);
}

// ---------------------------------------------------------------- matrices

void matrixfromangles(Matrix& out, float a, float b, float c) {
  float s1, c1, s2, c2, s3, c3;
  // The angles come in 1024 steps per turn; times 64 they fit fixsincosf, so 256 becomes 16384, a
  // quarter turn. The mask wraps negative angles and extra turns.
  fixsincosf(trunc_int(a * 64.0f) & 0xFFFF, s1, c1);
  fixsincosf(trunc_int(b * 64.0f) & 0xFFFF, s2, c2);
  fixsincosf(trunc_int(c * 64.0f) & 0xFFFF, s3, c3);
  // Equals the rotz matrix of c times the roty matrix of b times the rotx matrix of a, so a vector
  // is turned about z first, then y, then x.
  out = {{c2 * c3, c1 * s3 + s1 * s2 * c3, s1 * s3 - c1 * s2 * c3,  //
          -c2 * s3, c1 * c3 - s1 * s2 * s3, s1 * c3 + c1 * s2 * s3,  //
          s2, -s1 * c2, c1 * c2}};
}

namespace {

float angle_radians(int32_t angle) {
  // Takes 65536 units per turn: 16384 gives pi / 2.
  return static_cast<float>(angle * (2.0 * std::numbers::pi / 65536.0));
}

}  // namespace

void rotxmatrixf(Matrix& out, float t) {
  const float s = std::sin(t), c = std::cos(t);
  // A positive angle turns +y towards +z under matrixapply.
  out = {{1, 0, 0, 0, c, s, 0, -s, c}};
}

void rotymatrixf(Matrix& out, float t) {
  const float s = std::sin(t), c = std::cos(t);
  // A positive angle turns +z towards +x; hence the minus sign sits in the first row, unlike in
  // the other two.
  out = {{c, 0, -s, 0, 1, 0, s, 0, c}};
}

void rotzmatrixf(Matrix& out, float t) {
  const float s = std::sin(t), c = std::cos(t);
  // A positive angle turns +x towards +y.
  out = {{c, s, 0, -s, c, 0, 0, 0, 1}};
}

void rotxmatrix(Matrix& out, int32_t angle) { rotxmatrixf(out, angle_radians(angle)); }
void rotymatrix(Matrix& out, int32_t angle) { rotymatrixf(out, angle_radians(angle)); }
void rotzmatrix(Matrix& out, int32_t angle) { rotzmatrixf(out, angle_radians(angle)); }

void transposematrix(const Matrix& in, Matrix& out) {
  const Matrix& m = in;
  // Gathered in a temporary so that out may be in. For a pure rotation the transpose is also the
  // inverse.
  const Matrix t = {{m.m[0], m.m[3], m.m[6], m.m[1], m.m[4], m.m[7], m.m[2], m.m[5], m.m[8]}};
  out = t;
}

void mulmatrix(const Matrix& a, const Matrix& b, Matrix& out) { mulmatrixf(a.m, b.m, out.m); }

float matrixdet(const Matrix& m) {
  // Expands along the first row: a rotation gives 1, a mirroring rotation -1, and a matrix that
  // flattens space 0.
  const float* e = m.m;
  return e[0] * (e[4] * e[8] - e[5] * e[7]) - e[1] * (e[3] * e[8] - e[5] * e[6]) +
         e[2] * (e[3] * e[7] - e[4] * e[6]);
}

void matrixapply(const Vector& v, const Matrix& m, Vector& out) {
  const float* e = m.m;
  // The vector multiplies from the left, so each matrix row is the image of one axis: (1, 0, 0)
  // becomes e[0], e[1], e[2].
  out = {v.x * e[0] + v.y * e[3] + v.z * e[6], v.x * e[1] + v.y * e[4] + v.z * e[7],
         v.x * e[2] + v.y * e[5] + v.z * e[8]};
}

void mulmatrixf(const float* a, const float* b, float* out) {
  // The product is collected here because out may be a or b, whose elements are needed until the
  // last row.
  float r[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  }
  std::copy(r, r + 9, out);
}

void matrixapplyf(const float* p, const float* m, float* out) {
  const float r[3] = {p[0] * m[0] + p[1] * m[3] + p[2] * m[6], p[0] * m[1] + p[1] * m[4] + p[2] * m[7],
                      p[0] * m[2] + p[1] * m[5] + p[2] * m[8]};
  std::copy(r, r + 3, out);
}

void transformpoints(int32_t n, const Vector* in, const Matrix& m, Vector* out) {
  for (int32_t i = 0; i < n; ++i) matrixapply(in[i], m, out[i]);
}

void transformpointstrans(int32_t n, const Vector* in, const Matrix& m, const Vector& trans,
                          Vector* out) {
  // Copied because trans may lie inside out and be overwritten during the loop.
  const Vector t = trans;
  for (int32_t i = 0; i < n; ++i) {
    Vector r;
    matrixapply(in[i], m, r);
    vecadd(r, t, out[i]);
  }
}

int32_t transformpointsview(int32_t n, const Vector* in, const Matrix& m, const Vector& trans,
                            Vector* out, ScreenPoint* screen) {
  const Vector t = trans;
  int32_t behind = 0;
  for (int32_t i = 0; i < n; ++i) {
    Vector r;
    matrixapply(in[i], m, r);
    vecadd(r, t, r);
    out[i] = r;
    // Only points in front of the viewer are projected, which also avoids dividing by zero. For
    // the others screen[i] keeps its old content, while out[i] is still written.
    if (r.z > 0.0f) {
      if (screen != nullptr) {
        const float f = viewprojection.k / r.z;
        // Screen y grows downwards, hence the subtraction. With k = 100 and centre (160, 120), the
        // point (1, 2, 4) has f = 25 and lands at (185, 70).
        screen[i] = {f * r.x + viewprojection.centrex, viewprojection.centrey - f * r.y};
      }
    } else {
      behind = 1;
    }
  }
  // 1 if at least one point was not in front, telling the caller that some screen entries were not
  // filled in; 0 also for n = 0.
  return behind;
}
