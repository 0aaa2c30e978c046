// The reverb, the pitch ratio and the pan law.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "sound/soundmath.h"

namespace {

// ---------------------------------------------------------------- reverb

class Reverb : public ::testing::Test {
 protected:
  // The four lengths add up to 5594 words, within the 5700 that the memory holds.
  void SetUp() override { ASSERT_EQ(sndreverblines({2207, 1543, 1087, 757}), 0); }
  void TearDown() override { sndreverbreset(); }
};

TEST_F(Reverb, AFirstSampleThroughFreshLines) {
  float x = 1.0f;
  // The buffer is both input and output, so x now holds the reverb's answer to the 1.0.
  sndreverbprocess(1, &x);
  // Line outputs -0.5, 0.25, -0.0375, 0.0225; A = 0.0625, B = 0.005625.
  EXPECT_FLOAT_EQ(x, 0.005625f);
}

// Each call returns one output, so the index in out is the delay in samples: the impulse goes in
// at 0 and returns at 2205. The values are powers of two or sums of them, so exact comparison is
// fine.
TEST_F(Reverb, AnImpulseComesBackOnLineZeroLengthMinusTwoSamplesLater) {
  constexpr int32_t kLength = 2207;
  std::vector<float> out;
  out.push_back(sndreverbline(0, 1.0f));
  for (int32_t i = 1; i < kLength + 2; ++i) out.push_back(sndreverbline(0, 0.0f));
  EXPECT_EQ(out[0], -0.5f);  // d - g v with nothing in the line yet
  for (int32_t i = 1; i < kLength - 2; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
  EXPECT_EQ(out[kLength - 2], 1.0f);
  // The echo feeds back: carried 0.5 goes in with the next sample, so the
  // next output is -g x 0.5.
  EXPECT_EQ(out[kLength - 1], -0.25f);
}

// The call before the inner loop is sample 0. For length 5, samples 1 and 2 must be 0 and sample 3
// is the echo; for length 3 the inner loop does not run, and the very next sample is the echo.
TEST_F(Reverb, ShortPrimeLinesEchoAtTheirLength) {
  ASSERT_EQ(sndreverblines({3, 5, 7, 11}), 0);
  for (int32_t j = 0; j < 4; ++j) {
    const int32_t length = std::vector<int32_t>{3, 5, 7, 11}[static_cast<size_t>(j)];
    sndreverbline(j, 1.0f);
    for (int32_t i = 1; i < length - 2; ++i) ASSERT_EQ(sndreverbline(j, 0.0f), 0.0f) << "line " << j << " sample " << i;
    EXPECT_EQ(sndreverbline(j, 0.0f), 1.0f) << "line " << j;
  }
}

TEST_F(Reverb, StateCarriesAcrossPieces) {
  // Longer than the longest line, 2207, so every line has echoed before the signal ends.
  std::vector<float> signal(3000);
  for (size_t i = 0; i < signal.size(); ++i) signal[i] = std::sin(static_cast<float>(i) * 0.05f) * 10000.0f;
  std::vector<float> whole = signal;
  sndreverbprocess(static_cast<int32_t>(whole.size()), whole.data());

  // Has to empty the lines yet keep their lengths, since they are not set again before the second
  // pass.
  sndreverbreset();
  std::vector<float> pieces = signal;
  const std::vector<int32_t> sizes = {256, 1, 100, 256, 7};
  size_t at = 0;
  for (size_t b = 0; at < pieces.size(); ++b) {
    // The last piece is cut to what is left: four rounds of 620 samples and then 256, 1 and 100
    // reach 2837, so the next 256 becomes 163.
    const int32_t count = std::min<int32_t>(sizes[b % sizes.size()], static_cast<int32_t>(pieces.size() - at));
    sndreverbprocess(count, pieces.data() + at);
    at += static_cast<size_t>(count);
  }
  EXPECT_EQ(at, pieces.size());
  EXPECT_EQ(pieces, whole);
  // The tail really is an echo: the long lines are still ringing.
  EXPECT_NE(whole.back(), 0.0f);
}

TEST_F(Reverb, LinesMustFitTheMemory) {
  // An echo comes at length minus two, so a line of 2 would have no delay; 3 is the shortest
  // length accepted below.
  EXPECT_EQ(sndreverblines({2, 5, 7, 11}), -1);
  EXPECT_EQ(sndreverblines({5000, 500, 199, 2}), -1);
  EXPECT_EQ(sndreverblines({5000, 500, 197, 5}), -1);  // 5702 words
  EXPECT_EQ(sndreverblines({5000, 500, 197, 3}), 0);   // exactly 5700
  float x = 1.0f;
  // The first output does not depend on the lengths, so the value is the one the fixture's lines
  // give, and it shows that the new lines start empty.
  sndreverbprocess(1, &x);
  EXPECT_FLOAT_EQ(x, 0.005625f);
}

// ---------------------------------------------------------------- pitch ratio

struct PitchCase {
  int32_t cents;
  double ratio;
};

// The expected ratio is for a pitch shift in cents, 1200 to the octave; negative cents give the
// reciprocal.
class PitchRatio : public ::testing::TestWithParam<PitchCase> {};
INSTANTIATE_TEST_SUITE_P(
    Cents, PitchRatio,
    ::testing::Values(PitchCase{0, 1.0}, PitchCase{1200, 2.0}, PitchCase{-1200, 0.5}, PitchCase{1, 1.000578},
                      PitchCase{-1, 1 / 1.000578}, PitchCase{700, 1.4983071}, PitchCase{-500, 0.7491535},
                      PitchCase{4096, 10.654074}, PitchCase{8191, 113.44375},
                      // Beyond the table: held at 8191 cents either way.
                      PitchCase{8192, 113.44375}, PitchCase{100000, 113.44375}, PitchCase{-8191, 1 / 113.44375},
                      PitchCase{-2147483647 - 1, 1 / 113.44375}),
    [](const auto& info) {
      // The sign is spelled out so that 1 and -1 get different test names. The widening to 64 bits
      // matters for the lowest int32_t, whose absolute value does not fit in 32.
      return testutil::case_name((info.param.cents < 0 ? "minus " : "plus ") +
                                 std::to_string(std::abs(static_cast<int64_t>(info.param.cents))));
    });

TEST_P(PitchRatio, IsTwoToTheCentsOver1200) {
  const float r = sndpitchratio(GetParam().cents);
  // The tolerance is relative: at 8191 cents it allows about 0.0023, at 0 cents 0.00002.
  EXPECT_NEAR(r, GetParam().ratio, GetParam().ratio * 2e-5);
}

TEST(PitchRatioExact, TheFactorsInBitOrder) {
  EXPECT_EQ(sndpitchratio(0), 1.0f);
  EXPECT_EQ(sndpitchratio(1), 1.000578f);
  EXPECT_EQ(sndpitchratio(4096), 10.654074f);
  // 3 is bits 0 and 1, so two factors are multiplied, lowest bit first. Float rounding depends on
  // the order, and for -3 on dividing twice instead of once by the product, so the exact
  // comparison pins both.
  EXPECT_EQ(sndpitchratio(3), 1.0f * 1.000578f * 1.001156f);
  EXPECT_EQ(sndpitchratio(-3), 1.0f / 1.000578f / 1.001156f);
}

// ---------------------------------------------------------------- pan law

struct PanCase {
  const char* name;
  int32_t angle;
  int32_t volume;
  int32_t left;
  int32_t right;
  int32_t result;
};

class PanLaw : public ::testing::TestWithParam<PanCase> {};
// A volume above 127 is cut before the law is applied, which is why 500 at the centre gives a
// result of 127 and not 500.
INSTANTIATE_TEST_SUITE_P(
    Quadrants, PanLaw,
    ::testing::Values(
        PanCase{"centre", 0, 100, 100, 100, 100}, PanCase{"full right", 0x4000, 100, 0, 127, 0},
        PanCase{"full left", 0xC000, 100, 127, 0, 200}, PanCase{"half right", 0x2000, 100, 29, 127, 29},
        // Second quadrant folds back: 0x6000 is the same as 0x2000.
        PanCase{"behind right", 0x6000, 100, 29, 127, 29}, PanCase{"behind", 0x8000, 100, 100, 100, 100},
        PanCase{"behind left", 0xA000, 100, 127, 29, 170}, PanCase{"front left", 0xE000, 100, 127, 29, 170},
        PanCase{"slightly right", 0x0100, 64, 62, 65, 62},
        // Entries without interpolation: 0x40 and 0x7F share entry 1.
        PanCase{"entry one", 0x0040, 127, 126, 127, 126}, PanCase{"entry one end", 0x007F, 127, 126, 127, 126},
        PanCase{"silent", 0x1234, 0, 0, 0, 0}, PanCase{"quiet full right", 0x4000, 50, 0, 100, 0},
        PanCase{"only low 16 bits", 0x14000, 100, 0, 127, 0}, PanCase{"volume capped", 0, 500, 127, 127, 127}),
    [](const auto& info) { return testutil::case_name(info.param.name); });

TEST_P(PanLaw, SidesFromTheQuarterWaveTable) {
  const PanCase& c = GetParam();
  // Starting at -1, a level no row expects, makes a side that is never written fail.
  int32_t left = -1, right = -1;
  EXPECT_EQ(sndpanlaw(c.angle, c.volume, &left, &right), c.result);
  EXPECT_EQ(left, c.left);
  EXPECT_EQ(right, c.right);
}

}  // namespace
