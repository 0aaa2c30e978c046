// The synthesis toolkit: pinned samples of each oscillator, seeded noise,
// the filters' effect on a low and a high tone, envelopes and the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "mkdata/synth.h"

namespace {

using mkdata::Signal;
using mkdata::Wave;

// Each square is divided by 1024 before it is added, so a sample smaller than 32 in magnitude
// counts as nothing. Starting at `from` leaves a filter's settling out of the sum.
int64_t energy(const Signal& s, size_t from) {
  int64_t e = 0;
  for (size_t i = from; i < s.size(); ++i) e += static_cast<int64_t>(s[i]) * s[i] / 1024;
  return e;
}

TEST(Synth, OscillatorsAtAQuarterOfTheRate) {
  // 5512.5 Hz at 22050 Hz: a quarter turn a sample.
  const Signal sine = mkdata::syn_osc(Wave::sine, 5, 22050, 5512500, 10000);
  // The frequency argument is in millihertz: 5512500 is 5512.5 Hz, so the phase goes 0, 1/4, 1/2,
  // 3/4 and the fifth sample starts the next cycle.
  EXPECT_EQ(sine, (Signal{0, 10000, 0, -10000, 0}));
  EXPECT_EQ(mkdata::syn_osc(Wave::square, 4, 22050, 5512500, 300), (Signal{300, 300, -300, -300}));
  // The saw climbs from -1000 by 2000 a cycle, hence 500 a sample here.
  EXPECT_EQ(mkdata::syn_osc(Wave::saw, 4, 22050, 5512500, 1000), (Signal{-1000, -500, 0, 500}));
  EXPECT_EQ(mkdata::syn_osc(Wave::triangle, 4, 22050, 5512500, 1000), (Signal{-1000, 0, 1000, 0}));
  // A rate of 0 gives silence of the full length.
  EXPECT_EQ(mkdata::syn_osc(Wave::sine, 3, 0, 1000, 100), (Signal{0, 0, 0}));
}

TEST(Synth, NoiseIsSeededAndBounded) {
  const Signal a = mkdata::syn_noise(1000, 42, 500);
  EXPECT_EQ(a, mkdata::syn_noise(1000, 42, 500));
  EXPECT_NE(a, mkdata::syn_noise(1000, 43, 500));
  // Seed 0 gives the same noise as seed 1.
  EXPECT_EQ(mkdata::syn_noise(10, 0, 500), mkdata::syn_noise(10, 1, 500));
  EXPECT_EQ(*std::max_element(a.begin(), a.end()) <= 500 && *std::min_element(a.begin(), a.end()) >= -500, true);
  EXPECT_GT(*std::max_element(a.begin(), a.end()), 450);
}

TEST(Synth, FiltersPassTheirBandAndCutTheOther) {
  EXPECT_EQ(mkdata::syn_pole(22050, 0), 0);
  EXPECT_EQ(mkdata::syn_pole(22050, 1000), 14533);  // 710000 x 65536 / (113 x 22050 + 710000)
  // Tones of 100 Hz and 8000 Hz, either side of the 1000 Hz cutoff.
  const Signal low = mkdata::syn_osc(Wave::sine, 4410, 22050, 100000, 10000);
  const Signal high = mkdata::syn_osc(Wave::sine, 4410, 22050, 8000000, 10000);
  const int64_t lowe = energy(low, 400), highe = energy(high, 400);
  EXPECT_GT(energy(mkdata::syn_lowpass(low, 22050, 1000), 400), lowe * 9 / 10);
  EXPECT_LT(energy(mkdata::syn_lowpass(high, 22050, 1000), 400), highe / 20);
  EXPECT_LT(energy(mkdata::syn_highpass(low, 22050, 1000), 400), lowe / 20);
  EXPECT_GT(energy(mkdata::syn_highpass(high, 22050, 1000), 400), highe * 7 / 10);
  // A constant passes the low-pass whole once it has settled.
  const Signal dc(2000, 1000);
  // The pinned value is one short of the input's 1000, so a change in rounding shows here.
  EXPECT_EQ(mkdata::syn_lowpass(dc, 22050, 1000).back(), 999);
}

TEST(Synth, EnvelopesAndTheMix) {
  const Signal env = mkdata::syn_adsr(10, 2, 2, 32768, 2);
  // 65536 is full gain: two samples up, two down to the half-gain sustain, four held, two down to
  // 0.
  EXPECT_EQ(env, (Signal{32768, 65536, 49152, 32768, 32768, 32768, 32768, 32768, 16384, 0}));
  const Signal tone(10, 1000);
  const Signal shaped = mkdata::syn_apply(tone, env);
  EXPECT_EQ(shaped[1], 1000);
  // 1000 x 49152 / 65536 = 750.
  EXPECT_EQ(shaped[2], 750);
  EXPECT_EQ(shaped[9], 0);
  const Signal a(3, 30000), b(5, 20000);
  const Signal sum = mkdata::syn_mix({{&a, 65536}, {&b, 32768}});
  // 30000 + 20000 / 2 = 40000; past the end of the shorter signal only 10000 remains. The mix may
  // exceed 16 bits, and syn_to16 does the clamping.
  EXPECT_EQ(sum, (Signal{40000, 40000, 40000, 10000, 10000}));
  EXPECT_EQ(mkdata::syn_to16(sum), (std::vector<int16_t>{32767, 32767, 32767, 10000, 10000}));
  EXPECT_EQ(mkdata::syn_to16(Signal{-70000}), (std::vector<int16_t>{-32768}));
}

}  // namespace
