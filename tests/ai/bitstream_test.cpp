/*
 * Exercises a bit stream that stores fields least significant bit first, and the choice of base,
 * range and bit width used to pack float channels into it. The stream functions take no handle:
 * they work on one current buffer and position, so a test has to set these before it reads or
 * writes. Passing a const buffer makes the stream read-only, while a non-const one can be written
 * and read. The round-trip tests join both halves: a channel is measured, packed, rewound,
 * unpacked and compared with its source.
 */
#include "ai/bitstream.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct GetCase {
  const char* name;
  // Counted in bits from the start of the buffer, so 33 means bit 1 of byte 4.
  uint32_t position;
  int32_t n;
  uint32_t expected;
};

// Bytes chosen so that every bit position reads differently.
constexpr std::array<uint8_t, 8> kBytes = {0xA5, 0x3C, 0xF0, 0x0F, 0x81, 0x7E, 0x00, 0x00};

class GetBits : public ::testing::TestWithParam<GetCase> {};

TEST_P(GetBits, ReadsTheLittleEndianWordShiftedAndMasked) {
  const GetCase& c = GetParam();
  setbitbufpos(kBytes.data(), c.position);
  EXPECT_EQ(getbits(c.n), c.expected);
  // The position moves only for widths 1 to 25. A field may start at bit 7 of a byte, and 7 + 25
  // just fills a 32-bit word; a width of 26 returns 0 and leaves the position alone.
  EXPECT_EQ(bitbufpos().position, c.position + static_cast<uint32_t>(c.n > 0 && c.n <= 25 ? c.n : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetBits,
    ::testing::Values(GetCase{"LowNibble", 0, 4, 0x5}, GetCase{"HighNibble", 4, 4, 0xA},
                      GetCase{"AcrossTwoBytes", 6, 6, (0xA5 >> 6) | ((0x3C & 0xF) << 2)},
                      GetCase{"AcrossThreeBytes", 13, 9, ((0x0FF03CA5u >> 13) & 0x1FF)},
                      GetCase{"TwentyFiveBitsFromBitSeven", 7, 25, (0x0FF03CA5u >> 7) & 0x1FFFFFF},
                      GetCase{"SecondWord", 33, 12, ((0x00007E81u >> 1) & 0xFFF)},
                      GetCase{"ZeroBitsReadNothing", 5, 0, 0}, GetCase{"MoreThan25ReadNothing", 0, 26, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitStream, ConsecutiveReadsFollowOneAnother) {
  setbitbuf(kBytes.data());
  EXPECT_EQ(getbits(3), 0x5u);   // 101
  // Five bits come from the top of 0xA5 (0x14) and two from the bottom of 0x3C, placed above them
  // as bits 5 and 6. Those two are zero, so the result is 0x14.
  EXPECT_EQ(getbits(7), 0x14u | ((0x3C & 0x3) << 5));
  EXPECT_EQ(getbits(0), 0u);
  EXPECT_EQ(getbits(6), (0x3Cu >> 2) & 0x3F);
  EXPECT_EQ(bitbufpos().position, 16u);
}

// The buffer starts as all ones so that a write which wrongly cleared its neighbours would show.
// Writing 10010 at bit 3 keeps the low three ones and gives 10010111.
TEST(BitStream, PutBitsWritesLeastSignificantFirstAndLeavesOtherBits) {
  std::array<uint8_t, 8> buf{};
  buf.fill(0xFF);
  setbitbufpos(buf.data(), 3);
  putbits(0b10010, 5);
  EXPECT_EQ(buf[0], static_cast<uint8_t>(0b10010111));
  EXPECT_EQ(buf[1], 0xFF);
  putbits(0x1FF, 9);  // bits 8..16
  EXPECT_EQ(buf[1], 0xFF);
  EXPECT_EQ(buf[2], 0xFF);
  setbitbufpos(buf.data(), 3);
  EXPECT_EQ(getbits(5), 0b10010u);
}

struct ClampCase {
  const char* name;
  int32_t value;
  int32_t n;
  uint32_t stored;
};

class PutBitsClamp : public ::testing::TestWithParam<ClampCase> {};

// Values outside 0 to 2^n - 1 are pulled to the nearer end instead of losing their high bits: 8 in
// three bits stores 7, not 0, and -1 stores 0. Starting at bit 5 makes the wider fields cross byte
// boundaries.
TEST_P(PutBitsClamp, ClampsToTheWidth) {
  const ClampCase& c = GetParam();
  std::array<uint8_t, 8> buf{};
  setbitbufpos(buf.data(), 5);
  putbits(c.value, c.n);
  EXPECT_EQ(bitbufpos().position, 5u + static_cast<uint32_t>(c.n));
  // The cast picks the const overload, so the check reads through a read-only stream.
  setbitbufpos(static_cast<const uint8_t*>(buf.data()), 5);
  EXPECT_EQ(getbits(c.n), c.stored);
  // Nothing beyond the field was touched.
  setbitbufpos(static_cast<const uint8_t*>(buf.data()), 5 + static_cast<uint32_t>(c.n));
  EXPECT_EQ(getbits(20), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PutBitsClamp,
                         ::testing::Values(ClampCase{"InRange", 5, 3, 5}, ClampCase{"AtTheTop", 7, 3, 7},
                                           ClampCase{"AboveTheTop", 8, 3, 7},
                                           ClampCase{"FarAbove", 100000, 4, 15},
                                           ClampCase{"Negative", -1, 6, 0},
                                           ClampCase{"WidthFifteen", 40000, 15, 32767},
                                           ClampCase{"WidthOneOfTwo", 2, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitStream, PutBitsDoesNothingOnAReadOnlyStream) {
  std::array<uint8_t, 4> buf{};
  setbitbuf(static_cast<const void*>(buf.data()));
  putbits(3, 2);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(bitbufpos().position, 0u);
}

// Aligning moves the buffer pointer itself and restarts the position at 0. A position already on a
// byte boundary skips nothing: 16 gives byte 2, while 17 gives byte 3.
TEST(BitStream, AlignMovesToTheNextWholeByte) {
  std::array<uint8_t, 8> buf{};
  setbitbufpos(buf.data(), 0);
  alignbitbuf();
  EXPECT_EQ(bitbufpos().buffer, buf.data());
  setbitbufpos(buf.data(), 1);
  alignbitbuf();
  EXPECT_EQ(bitbufpos().buffer, buf.data() + 1);
  EXPECT_EQ(bitbufpos().position, 0u);
  setbitbufpos(buf.data(), 16);
  alignbitbuf();
  EXPECT_EQ(bitbufpos().buffer, buf.data() + 2);
  setbitbufpos(buf.data(), 17);
  alignbitbuf();
  EXPECT_EQ(bitbufpos().buffer, buf.data() + 3);
  // The aligned stream still writes where it points.
  putbits(0xAB, 8);
  EXPECT_EQ(buf[3], 0xAB);
}

TEST(BitStream, SaveAndRestoreThePosition) {
  setbitbufpos(kBytes.data(), 9);
  BitStreamPos saved;
  savebitpos(&saved);
  EXPECT_EQ(getbits(4), (0x3Cu >> 1) & 0xF);
  restorebitpos(&saved);
  EXPECT_EQ(bitbufpos().position, 9u);
  EXPECT_EQ(getbits(4), (0x3Cu >> 1) & 0xF);
}

// ---- quantiserange -------------------------------------------------------------

struct QuantCase {
  const char* name;
  std::vector<float> values;
  // Distance in floats between successive samples of one channel, for interleaved data.
  int32_t stride;
  float tolerance;
  int16_t base;
  int16_t range;
  int32_t width;
};

class Quantise : public ::testing::TestWithParam<QuantCase> {};

TEST_P(Quantise, BaseRangeAndWidth) {
  const QuantCase& c = GetParam();
  // No case expects -1, so an output left unwritten fails the comparison.
  int16_t base = -1, range = -1;
  // Rounds up, so a last partial stride still counts as a sample: 5 values at stride 2 give (5 + 2
  // - 1) / 2 = 3.
  const int32_t count = static_cast<int32_t>((c.values.size() + static_cast<size_t>(c.stride) - 1) /
                                             static_cast<size_t>(c.stride));
  EXPECT_EQ(quantiserange(c.values.data(), count, c.stride, c.tolerance, &base, &range), c.width);
  EXPECT_EQ(base, c.base);
  EXPECT_EQ(range, c.range);
}

// For a tolerance above zero, the expected width is the smallest whose step, range / (2^w - 1),
// does not exceed it. For a range of 100 and tolerance 0.5, 7 bits give 100 / 127 = 0.79 and 8
// bits give 100 / 255 = 0.39, hence 8. A range of 0 needs no bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Quantise,
    ::testing::Values(
        QuantCase{"ConstantGivesWidthZero", {12.2f, 12.2f, 12.2f}, 1, 0.5f, 12, 0, 0},
        QuantCase{"RangeOneHalfUnit", {0.0f, 1.0f}, 1, 0.5f, 0, 1, 2},
        QuantCase{"RangeOneWholeUnit", {0.0f, 1.0f}, 1, 1.0f, 0, 1, 1},
        QuantCase{"HundredUnits", {3.0f, 103.0f, 50.0f}, 1, 0.5f, 3, 100, 8},
        QuantCase{"BaseRoundsAPositiveMinimum", {2.6f, 10.0f}, 1, 0.5f, 3, 7, 4},
        QuantCase{"BaseTruncatesANegativeMinimumTowardZero", {-3.7f, 4.0f}, 1, 0.5f, -3, 7, 4},
        QuantCase{"StrideSkipsTheOtherChannels", {1.0f, 500.0f, 9.0f, -500.0f, 5.0f, 77.0f}, 2, 0.5f, 1, 8, 5},
        QuantCase{"ToleranceZeroNeedsAWholeStep", {0.0f, 30000.0f}, 1, 0.0f, 0, 30000, 16},
        QuantCase{"FifteenBitsAtTheLimit", {0.0f, 16383.0f}, 1, 0.5f, 0, 16383, 15}),
    [](const auto& info) { return std::string(info.param.name); });

// Encodes a channel the way the generator does and decodes it the way the
// banks are read; the error stays within the bound the rule allows.
float roundtriperror(const std::vector<float>& values, float tolerance) {
  int16_t base = 0, range = 0;
  const int32_t n = static_cast<int32_t>(values.size());
  const int32_t w = quantiserange(values.data(), n, 1, tolerance, &base, &range);
  EXPECT_LE(w, kMaxChannelWidth);
  // Two bytes per value hold widths up to 16 bits, with eight bytes to spare after the last field.
  std::vector<uint8_t> buf(static_cast<size_t>(n) * 2 + 8, 0);
  setbitbuf(buf.data());
  for (float v : values) {
    // A constant channel has range 0, which would otherwise be a division by zero.
    const float scaled = range == 0 ? 0.0f : (v - static_cast<float>(base)) / static_cast<float>(range) *
                                                  static_cast<float>((1 << w) - 1);
    // A value below a truncated base scales to a negative number, which putbits clamps to 0, so it
    // decodes to the base.
    putbits(static_cast<int32_t>(std::lround(scaled)), w);
  }
  setbitbuf(static_cast<const uint8_t*>(buf.data()));
  float worst = 0.0f;
  for (float v : values) {
    // Fields carry no markers, so they must be read in the order and width they were written.
    const float decoded =
        static_cast<float>(base) + static_cast<float>(getbits(w)) * (static_cast<float>(range) * kWidthReciprocal[w]);
    worst = std::max(worst, std::fabs(decoded - v));
  }
  return worst;
}

// The same seed gives the same values, so a failure can be repeated. Adding low and high
// themselves pins the channel's extremes exactly.
std::vector<float> channel(float low, float high, int n, uint32_t seed) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v.push_back(low + (high - low) * static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f);
  }
  v.push_back(low);
  v.push_back(high);
  return v;
}

TEST(QuantiseRange, ErrorBoundWithANonNegativeMinimum) {
  // Half a step of rounding, or the half unit the base and range round by.
  for (float tolerance : {0.5f, 2.0f}) {
    for (uint32_t seed = 1; seed < 20; ++seed) {
      const float low = static_cast<float>(seed * 7 % 50) + 0.3f;
      const float e = roundtriperror(channel(low, low + 37.0f * static_cast<float>(seed), 40, seed), tolerance);
      // At tolerance 0.5 the half unit dominates, at 2.0 the half step of 1.0 does; the extra
      // 0.001 absorbs float error.
      EXPECT_LE(e, std::max(tolerance / 2.0f, 0.5f) + 1e-3f) << "seed " << seed << " tolerance " << tolerance;
    }
  }
}

TEST(QuantiseRange, ErrorBoundWithANegativeMinimum) {
  // The truncated base lies up to one unit above a negative minimum: values
  // down there decode to the base, less than one unit off.
  for (uint32_t seed = 1; seed < 20; ++seed) {
    // The remainder is taken while the value is still unsigned, and only the float is negated.
    // Seed 1 gives -13.95, whose base is -13, so the minimum decodes 0.95 off.
    const float low = -static_cast<float>(seed * 13 % 90) - 0.95f;
    const float e = roundtriperror(channel(low, low + 120.0f, 40, seed), 0.5f);
    EXPECT_LT(e, 1.0f) << seed;
    EXPECT_GT(roundtriperror({low, 50.0f}, 0.5f), 0.5f) << "the truncation shows at the minimum";
  }
}

}  // namespace
