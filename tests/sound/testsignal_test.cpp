// The deterministic test signals the sound tests and generators build on.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mkdata/testsignal.h"

namespace {

using namespace mkdata;

// The arguments are length, period and amplitude. A period of 0 gives silence of the full length,
// not a division by zero.
TEST(TestSignal, SineFollowsTheEngineSine) {
  const std::vector<int16_t> s = mk_sine(100, 40, 20000);
  ASSERT_EQ(s.size(), 100u);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[10], 20000);   // a quarter period
  EXPECT_EQ(s[20], 0);
  EXPECT_EQ(s[30], -20000);
  EXPECT_EQ(s[50], 20000);  // the next period
  // An eighth of a period: 20000 x sin 45° = 14142.1, with 2 allowed for the rounding of the sine.
  EXPECT_NEAR(s[5], 14142, 2);
  EXPECT_EQ(mk_sine(5, 0, 100), std::vector<int16_t>(5, 0));
}

TEST(TestSignal, SquareRampImpulse) {
  EXPECT_EQ(mk_square(6, 4, 300), (std::vector<int16_t>{300, 300, -300, -300, 300, 300}));
  // An odd period gives the extra sample to the high half: 3 splits into two high and one low.
  EXPECT_EQ(mk_square(4, 3, 10), (std::vector<int16_t>{10, 10, -10, 10}));
  EXPECT_EQ(mk_ramp(4, -5, 3), (std::vector<int16_t>{-5, -2, 1, 4}));
  EXPECT_EQ(mk_ramp(3, 32760, 5), (std::vector<int16_t>{32760, 32765, 32767}));  // clamped
  EXPECT_EQ(mk_impulse(4, 2, 7), (std::vector<int16_t>{0, 0, 7, 0}));
  EXPECT_EQ(mk_impulse(2, 5, 7), (std::vector<int16_t>{0, 0}));
  EXPECT_TRUE(mk_ramp(-3, 0, 1).empty());
}

TEST(TestSignal, NoiseIsSeededAndBounded) {
  const std::vector<int16_t> a = mk_noise(2000, 1234, 500);
  EXPECT_EQ(a, mk_noise(2000, 1234, 500));
  EXPECT_NE(a, mk_noise(2000, 1235, 500));
  // Seed 0 produces the same sequence as seed 1.
  EXPECT_EQ(mk_noise(10, 0, 500), mk_noise(10, 1, 500));
  // Both limits are inclusive, and 2000 samples are enough for this seed to reach them.
  EXPECT_EQ(*std::max_element(a.begin(), a.end()), 500);
  EXPECT_EQ(*std::min_element(a.begin(), a.end()), -500);
  // The first values pin the generator, so stored content stays the same.
  EXPECT_EQ(mk_noise(3, 1, 32767), (std::vector<int16_t>{-24538, -30198, -14701}));
}

TEST(TestSignal, StereoAndEightBit) {
  // The shorter side is padded with silence.
  EXPECT_EQ(mk_stereo({1, 2, 3}, {9}), (std::vector<int16_t>{1, 9, 2, 0, 3, 0}));
  // The high byte is kept, rounding downwards: 255 gives 0, but -1 stays -1.
  EXPECT_EQ(mk_to8bit({32767, -32768, 256, -1, 255}), (std::vector<int8_t>{127, -128, 1, -1, 0}));
}

}  // namespace
