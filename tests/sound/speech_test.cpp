// The speech decoder: the bit reader, headers, the excitation codes, frames,
// synthesis, integer delivery, once and streamed reads on both sets, the
// mixer's two shared speech areas, and sounds that end too early.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "sound/mixer.h"
#include "sound/speech.h"
#include "speech_fixture.h"
#include "stage_fixture.h"

namespace {

using soundtest::Set;
using soundtest::Stages;
using speechtest::BitString;
using speechtest::Coefficients;
using speechtest::Header;
using speechtest::Subframe;

// A decoder state in its own area, read from a byte string of exactly its
// size (the sanitizers see any read past it).
struct Fresh {
  std::unique_ptr<SpeechState> state = std::make_unique<SpeechState>();
  std::vector<uint8_t> data;
  explicit Fresh(const BitString& b) : data(b.bytes) {}
  void start() { spchstart(state->bits, data.data(), data.data() + data.size()); }
  void header() { spcheader(data.data(), data.data() + data.size(), *state); }
};

// ---------------------------------------------------------------- the bit reader

TEST(SpeechBits, ReadsLowestFirstAndAddsBytesAbove) {
  const std::vector<uint8_t> bytes = {0xB5, 0x3C, 0xFF};  // 10110101 00111100
  SpeechBits b;
  spchstart(b, bytes.data(), bytes.data() + 2);
  EXPECT_EQ(b.valid, 8);
  EXPECT_EQ(spchbits(b, 3), 0x5u);  // peeking consumes nothing
  EXPECT_EQ(spchtake(b, 3), 0x5u);  // 101
  EXPECT_EQ(b.valid, 13);           // fewer than 8 left: the next byte came in above
  EXPECT_EQ(spchtake(b, 8), 0x96u);  // 10110 from the first byte, then 100 from the second
  EXPECT_EQ(spchtake(b, 5), 0x07u);  // 00111
  // The data ends after two bytes: everything after reads 0, however long.
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(spchtake(b, 8), 0u) << i;
  EXPECT_EQ(b.next, bytes.data() + 2);
}

TEST(SpeechBits, AReaderWithNoDataReadsZeros) {
  SpeechBits b;
  spchstart(b, nullptr, nullptr);
  EXPECT_EQ(spchtake(b, 8), 0u);
  const uint8_t one = 0xFF;
  spchstart(b, &one, &one);  // at the end already
  EXPECT_EQ(spchtake(b, 8), 0u);
}

// ---------------------------------------------------------------- headers

struct HeaderCase {
  const char* name;
  Header header;
  int32_t halfrate;
  int32_t threshold;
  float gain0;
  float ratio;
};

class SpeechHeader : public ::testing::TestWithParam<HeaderCase> {};
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechHeader,
    ::testing::Values(HeaderCase{"zero bits", {0, 0, 0, 0}, 0, 32, 8.0f, 1.04f},
                      HeaderCase{"half rate", {1, 0, 0, 0}, 1, 32, 8.0f, 1.04f},
                      HeaderCase{"threshold 17", {0, 15, 0, 0}, 0, 17, 8.0f, 1.04f},
                      HeaderCase{"largest gain", {0, 3, 15, 0}, 0, 29, 128.0f, 1.04f},
                      HeaderCase{"steepest ladder", {1, 1, 2, 63}, 1, 31, 24.0f, 1.103f}),
    [](const auto& info) { return testutil::case_name(info.param.name); });

TEST_P(SpeechHeader, SetsFlagThresholdAndGainLadder) {
  const HeaderCase& c = GetParam();
  BitString b;
  speechtest::putheader(b, c.header);
  Fresh f(b);
  f.state->k.fill(0.5f);
  f.state->memory.fill(1.0f);
  f.state->history.fill(2.0f);
  f.header();
  const SpeechState& s = *f.state;
  EXPECT_EQ(s.halfrate, c.halfrate);
  EXPECT_EQ(s.threshold, c.threshold);
  EXPECT_EQ(s.gains[0], c.gain0);
  for (size_t i = 1; i < 64; ++i) {
    // Each step is one float multiplication by the ratio.
    ASSERT_EQ(s.gains[i], s.gains[i - 1] * (static_cast<float>(c.header.r) * 0.001f + 1.04f)) << i;
    ASSERT_NEAR(s.gains[i], c.gain0 * std::pow(c.ratio, static_cast<double>(i)), 1e-4 * s.gains[i]) << i;
  }
  for (float v : s.k) EXPECT_EQ(v, 0.0f);
  for (float v : s.memory) EXPECT_EQ(v, 0.0f);
  for (float v : s.history) ASSERT_EQ(v, 0.0f);
}

// ---------------------------------------------------------------- excitation codes

struct ExciteCase {
  const char* name;
  int32_t mode;
  int32_t stride;
  std::string bits;  // reading order
  std::vector<float> values;  // the first values; the rest of the sub-frame is 0
  std::vector<std::pair<int32_t, float>> at;  // single values further on
};

std::vector<ExciteCase> excitecases() {
  std::vector<ExciteCase> cases = {
      // Context 0 (each code of context 0 keeps or leaves it as the table says).
      {"context 0 small", 1, 1, "00" "01" "10", {0, -1, 1}, {}},
      {"context 0 two to six", 1, 1, "1100", {-2}, {}},
      {"context 0 plus two", 1, 1, "1101", {2}, {}},
      {"context 0 three", 1, 1, "11100" "00" "11101", {-3, 0, 3}, {}},
      {"context 0 four", 1, 1, "111100" "00" "111101", {-4, 0, 4}, {}},
      {"context 0 five", 1, 1, "1111100" "00" "1111101", {-5, 0, 5}, {}},
      {"context 0 six", 1, 1, "11111100" "00" "11111101", {-6, 0, 6}, {}},
      // Context 1 follows a value of 2 or more; a 0 or 1 returns to context 0.
      {"context 1 small", 1, 1, "1101" "010" "1101" "011" "1101" "00", {2, -1, 2, 1, 2, 0}, {}},
      {"context 1 two to six", 1, 1, "1101" "100" "101" "1100" "1101" "11100" "11101" "111100" "111101" "1111100" "1111101",
       {2, -2, 2, -3, 3, -4, 4, -5, 5, -6, 6}, {}},
      {"back to context 0", 1, 1, "1101" "010" "01" "10", {2, -1, -1, 1}, {}},
      // Large values: 7 plus the ones before a 0, then the sign.
      {"large positive in context 0", 1, 1, "11111110" "110" "1", {9}, {}},
      {"large negative in context 0", 1, 1, "11111110" "0" "0", {-7}, {}},
      {"large in context 1", 1, 1, "1101" "1111110" "11110" "1" "1111110" "0" "0", {2, 11, -7}, {}},
      // Runs of zeros: 6 bits r, r + 7 zeros; the context returns to 0.
      {"run in context 0", 1, 1, "01" "11111111" "110000" "10", {-1}, {{11, 1.0f}}},
      {"run in context 1", 1, 1, "1100" "1111111" "000000" "01", {-2}, {{8, -1.0f}}},
      // Mode 0: three values.
      {"mode 0", 0, 1, "0" "10" "11" "0" "11", {0, -2, 2, 0, 2}, {}},
      // Half rate: 54 values at every other position.
      {"half rate", 1, 2, "10" "1101" "01", {1, 2, -1}, {}},
  };
  // A run longer than what is left stops at the sub-frame's end: 100 values,
  // then a run of 70 of which 8 are written.
  std::string ones;
  for (int32_t i = 0; i < 100; ++i) ones += "10";
  ExciteCase cut{"run cut at the end", 1, 1, ones + "11111111" "111111", std::vector<float>(100, 1.0f), {{107, 0.0f}}};
  cases.push_back(cut);
  std::string halfones;
  for (int32_t i = 0; i < 50; ++i) halfones += "10";
  ExciteCase halfcut{"half rate run cut", 1, 2, halfones + "11111111" "111111", std::vector<float>(50, 1.0f),
                     {{98, 1.0f}, {100, 0.0f}, {106, 0.0f}}};
  cases.push_back(halfcut);
  return cases;
}

class SpeechExcitation : public ::testing::TestWithParam<ExciteCase> {};
INSTANTIATE_TEST_SUITE_P(Codes, SpeechExcitation, ::testing::ValuesIn(excitecases()),
                         [](const auto& info) { return testutil::case_name(info.param.name); });

TEST_P(SpeechExcitation, DecodesTheValues) {
  const ExciteCase& c = GetParam();
  BitString b;
  b.code(c.bits);
  // The rest of the sub-frame's values are zeros ("00" or "0"), then a marker.
  b.put(0, 2 * 108);
  b.code("1011");
  Fresh f(b);
  f.start();
  std::vector<float> e(108 + 10, 99.0f);
  float* at = e.data() + 5;
  for (int32_t i = 0; i < 108; i += c.stride) at[i] = 0.0f;
  spchexcite(*f.state, c.mode, at, c.stride);
  std::vector<float> want(108, 0.0f);
  for (size_t i = 0; i < c.values.size(); ++i) want[i * static_cast<size_t>(c.stride)] = c.values[i];
  for (const auto& [i, v] : c.at) want[static_cast<size_t>(i)] = v;
  for (int32_t i = 0; i < 108; ++i) {
    if (i % c.stride != 0) {
      ASSERT_EQ(at[i], 99.0f) << "position " << i << " belongs to the other phase";
    } else {
      ASSERT_EQ(at[i], want[static_cast<size_t>(i)]) << "value at " << i;
    }
  }
  // Nothing is written outside the sub-frame.
  for (int32_t g = 1; g <= 5; ++g) {
    EXPECT_EQ(at[-g], 99.0f);
    EXPECT_EQ(at[108 - 1 + g], 99.0f);
  }
}

TEST(SpeechExcitation, ACutRunLeavesTheReaderAfterItsCount) {
  std::string bits;
  for (int32_t i = 0; i < 100; ++i) bits += "10";
  BitString b;
  b.code(bits + "11111111" "111111" "1011");
  Fresh f(b);
  f.start();
  std::array<float, 118> e{};
  spchexcite(*f.state, 1, e.data() + 5, 1);
  EXPECT_EQ(spchtake(f.state->bits, 4), 0xDu);  // 1, 0, 1, 1 in reading order
}

TEST(SpeechExcitation, ALargeValueRunningToTheDataEndStops) {
  // The code for a large value and then nothing but 1 bits to the end of
  // the data: the count stops where the data ends (bits past it read 0).
  std::vector<uint8_t> bytes(64, 0xFF);
  bytes[0] = 0x7F;  // 11111110 in reading order
  SpeechState s;
  spchstart(s.bits, bytes.data(), bytes.data() + bytes.size());
  std::array<float, 118> e{};
  spchexcite(s, 1, e.data() + 5, 1);
  // 7 + the 504 ones of the other 63 bytes; the sign bit past the end is 0.
  EXPECT_EQ(e[5], -(7.0f + 504.0f));
  for (size_t i = 6; i < 113; ++i) ASSERT_EQ(e[i], 0.0f) << i;
}

// ---------------------------------------------------------------- frames

// A float-set decode of frames built from the fixture; the coefficients stay
// 0, so the output is the excitation signal itself.
struct FrameDecode {
  std::unique_ptr<SpeechState> state = std::make_unique<SpeechState>();
  std::vector<uint8_t> data;
  explicit FrameDecode(const BitString& b) : data(b.bytes) {
    spcheader(data.data(), data.data() + data.size(), *state);
  }
  std::vector<float> frame() {
    spchframe(*state, 0);
    return {state->frame.begin(), state->frame.end()};
  }
};

Subframe plain(const std::string& codes, int32_t values, uint32_t gainindex = 0) {
  Subframe s;
  s.excitation = codes;
  s.values = values;
  s.gainindex = gainindex;
  return s;
}

TEST(SpeechFrame, ModeFollowsTheThreshold) {
  // "10" is 1 in mode 1; in mode 0 it is -2. i0 = 0 is below any threshold,
  // i0 = 32 is not below 32.
  for (auto [i0, mode, want] : {std::tuple{0u, 1, 8.0f}, std::tuple{32u, 0, -16.0f}}) {
    BitString b;
    speechtest::putheader(b, {0, 0, 0, 0});
    Coefficients c;
    c.i0 = i0;
    speechtest::putframe(b, c, {plain("10", 1), plain("", 0), plain("", 0), plain("", 0)}, false, mode);
    FrameDecode d(b);
    const std::vector<float> y = d.frame();
    EXPECT_EQ(y[0], want) << "i0 " << i0;
    for (size_t i = 1; i < y.size(); ++i) ASSERT_EQ(y[i], 0.0f) << i;
  }
}

TEST(SpeechFrame, GainIndexPicksFromTheLadder) {
  BitString b;
  speechtest::putheader(b, {0, 0, 1, 10});  // gain[0] = 16, ratio 1.05
  speechtest::putframe(b, {}, {plain("10", 1, 0), plain("01", 1, 1), plain("1101", 1, 5), plain("10", 1, 63)}, false, 1);
  FrameDecode d(b);
  const std::vector<float> y = d.frame();
  const auto& g = d.state->gains;
  EXPECT_EQ(y[0], g[0]);
  EXPECT_EQ(y[108], -g[1]);
  EXPECT_EQ(y[216], 2.0f * g[5]);
  EXPECT_EQ(y[324], g[63]);
}

struct HalfRateCase {
  const char* name;
  uint32_t phase;
  uint32_t single;
};

class SpeechHalfRate : public ::testing::TestWithParam<HalfRateCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, SpeechHalfRate,
                         ::testing::Values(HalfRateCase{"phase 0 single", 0, 1}, HalfRateCase{"phase 1 single", 1, 1},
                                           HalfRateCase{"phase 0 interpolated", 0, 0},
                                           HalfRateCase{"phase 1 interpolated", 1, 0}),
                         [](const auto& info) { return testutil::case_name(info.param.name); });

TEST_P(SpeechHalfRate, PlacesAndInterpolatesTheValues) {
  const HalfRateCase& c = GetParam();
  BitString b;
  speechtest::putheader(b, {1, 0, 0, 0});
  Subframe s = plain("1101" "011" "1101", 3, 2);  // 2, 1, 2 at p, p + 2, p + 4
  s.phase = c.phase;
  s.single = c.single;
  speechtest::putframe(b, {}, {s, plain("", 0), plain("", 0), plain("", 0)}, true, 1);
  FrameDecode d(b);
  const std::vector<float> y = d.frame();
  const float gain = d.state->gains[2] * (c.single == 0 ? 0.5f : 1.0f);
  std::array<float, 118> e{};
  float* v = e.data() + 5;
  v[c.phase] = 2;
  v[c.phase + 2] = 1;
  v[c.phase + 4] = 2;
  if (c.single == 0) {
    for (int32_t m = 1 - static_cast<int32_t>(c.phase); m < 108; m += 2) {
      v[m] = kSpeechC1 * (v[m - 1] + v[m + 1]) + kSpeechC3 * (v[m - 3] + v[m + 3]) + kSpeechC5 * (v[m - 5] + v[m + 5]);
    }
  }
  for (int32_t i = 0; i < 108; ++i) ASSERT_EQ(y[static_cast<size_t>(i)], gain * v[i]) << i;
  if (c.single == 0) {
    // The interpolated neighbour of the first value is c1 x (e[p] + e[p+2]) + ...
    const int32_t m = 1 - static_cast<int32_t>(c.phase) + (c.phase == 1 ? 2 : 0);
    EXPECT_NE(y[static_cast<size_t>(m)], 0.0f);
  } else {
    EXPECT_EQ(y[1 - c.phase], 0.0f);
  }
}

TEST(SpeechHalfBand, UsesTheThreeTapPairsAndTheGuards) {
  std::array<float, 118> e{};
  float* v = e.data() + 5;
  v[0] = 1.0f;  // phase 0: a single value at the start
  spchhalfband(v, 1);
  EXPECT_EQ(v[1], kSpeechC1);  // e[0] + e[2]
  EXPECT_EQ(v[3], kSpeechC3);  // e[0] + e[6]... only e[0] is non-zero
  EXPECT_EQ(v[5], kSpeechC5);
  EXPECT_EQ(v[7], 0.0f);
  for (int32_t g = 1; g <= 5; ++g) EXPECT_EQ(v[-g], 0.0f);
}

TEST(SpeechFrame, PitchPredictorRepeatsTheLastPeriod) {
  BitString b;
  speechtest::putheader(b, {0, 0, 0, 0});
  // Sub-frame 0: an impulse of 1 at 3. Sub-frame 1: lag bits 0 (period 108)
  // at pitch gain 15/15 and an impulse of -1 at 10. Sub-frame 2: period 108
  // + 20 at gain 7/15.
  Subframe s1 = plain("00" "00" "00" "00" "00" "00" "00" "00" "00" "00" "01", 11);
  s1.pitchgain = 15;
  Subframe s2 = plain("", 0);
  s2.lagbits = 20;
  s2.pitchgain = 7;
  speechtest::putframe(b, {}, {plain("00" "00" "00" "10", 4), s1, s2, plain("", 0)}, false, 1);
  FrameDecode d(b);
  const std::vector<float> y = d.frame();
  EXPECT_EQ(y[3], 8.0f);
  EXPECT_EQ(y[108 + 3], 8.0f);     // repeated at full gain
  EXPECT_EQ(y[108 + 10], -8.0f);   // plus its own excitation
  const float g = 7.0f / 15.0f;
  // Sub-frame 2 reads 128 samples back: sample 216 + i takes 88 + i.
  EXPECT_EQ(y[239], g * y[111]);
  EXPECT_EQ(y[246], g * y[118]);
  EXPECT_EQ(y[238], 0.0f);
  // The history is the frame's last 324 excitation samples.
  for (size_t i = 0; i < 324; ++i) ASSERT_EQ(d.state->history[i], y[108 + i]) << i;
}

TEST(SpeechFrame, ALagBeforeTheHistoryReadsZero) {
  // Frame 1 fills the history; frame 2's sub-frame 0 reaches 363 samples
  // back (lag bits 255): its first 39 samples lie before the history.
  BitString b;
  speechtest::putheader(b, {0, 0, 0, 0});
  std::string ramp;
  for (int32_t i = 0; i < 108; ++i) ramp += (i % 2 == 0) ? "10" : "01";
  speechtest::putframe(b, {}, {plain(ramp, 108), plain(ramp, 108), plain(ramp, 108), plain(ramp, 108)}, false, 1);
  Subframe deep = plain("", 0);
  deep.lagbits = 255;
  deep.pitchgain = 15;
  speechtest::putframe(b, {}, {deep, plain("", 0), plain("", 0), plain("", 0)}, false, 1);
  FrameDecode d(b);
  d.frame();
  const std::array<float, kSpeechHistory> history = d.state->history;
  const std::vector<float> y = d.frame();
  for (int32_t i = 0; i < 39; ++i) ASSERT_EQ(y[static_cast<size_t>(i)], 0.0f) << i;
  for (int32_t i = 39; i < 108; ++i) ASSERT_EQ(y[static_cast<size_t>(i)], history[static_cast<size_t>(i - 39)]) << i;
}

// ---------------------------------------------------------------- synthesis

struct LpcCase {
  const char* name;
  std::vector<float> k;
  std::vector<float> a;
};

class SpeechLpc : public ::testing::TestWithParam<LpcCase> {};
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechLpc,
    ::testing::Values(LpcCase{"one", {0.5f}, {0.5f}}, LpcCase{"two", {0.5f, 0.25f}, {0.625f, 0.25f}},
                      LpcCase{"three", {0.5f, 0.25f, -0.5f}, {0.5f, -0.0625f, -0.5f}},
                      LpcCase{"last only", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.75f},
                              {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.75f}},
                      LpcCase{"first and last", {0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f},
                              {0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25f, 0.5f}}),
    [](const auto& info) { return testutil::case_name(info.param.name); });

TEST_P(SpeechLpc, StepUpRecursion) {
  const LpcCase& c = GetParam();
  std::array<float, 12> k{};
  std::copy(c.k.begin(), c.k.end(), k.begin());
  std::array<float, 12> a{};
  a.fill(7.0f);  // whatever was there before
  spchlpc(k.data(), a.data());
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(a[i], i < c.a.size() ? c.a[i] : 0.0f) << "a" << i + 1;
}

// A frame with an impulse at sample 0 and only k0 non-zero: the filter is
// y[n] = x[n] - a1 y[n-1], a1 stepping to the target a quarter at a time.
TEST(SpeechSynth, CoefficientsMoveAQuarterBeforeEachOfTheFirstGroups) {
  BitString b;
  speechtest::putheader(b, {0, 0, 0, 0});
  Coefficients c;
  c.i0 = 10;  // T[10], mode 1
  speechtest::putframe(b, c, {plain("10", 1), plain("", 0), plain("", 0), plain("", 0)}, false, 1);
  FrameDecode d(b);
  const std::vector<float> y = d.frame();
  const float t = spchquant[10];
  ASSERT_LT(t, 0.0f);
  float k = 0.0f;
  const float step = (t - 0.0f) * 0.25f;
  float expect = 0.0f;
  for (int32_t i = 0; i < 432; ++i) {
    if (i == 0 || i == 12 || i == 24 || i == 36) k += step;
    expect = (i == 0 ? 8.0f : 0.0f) - k * expect;
    ASSERT_EQ(y[static_cast<size_t>(i)], expect) << i;
  }
  EXPECT_EQ(d.state->k[0], k);
  EXPECT_NEAR(d.state->k[0], t, 1e-6);
}

TEST(SpeechSynth, AFrameWithoutExcitationRingsDownFromItsMemory) {
  BitString b;
  speechtest::putheader(b, {0, 0, 15, 0});  // gain 128
  Coefficients c;
  c.i0 = 20;
  c.k13 = {40, 26, 36};
  c.k411 = {20, 12, 3, 28, 16, 16, 9, 22};
  std::string noisy;
  for (int32_t i = 0; i < 108; ++i) noisy += (i % 3 == 0) ? "1101" : ((i % 3 == 1) ? "010" : "00");
  speechtest::putframe(b, c, {plain(noisy, 108), plain(noisy, 108), plain(noisy, 108), plain(noisy, 108)}, false, 1);
  // Frame 2: the same coefficients, pitch gains 0, every value 0.
  for (int32_t f = 0; f < 8; ++f) {
    speechtest::putframe(b, c, {plain("", 0), plain("", 0), plain("", 0), plain("", 0)}, false, 1);
  }
  FrameDecode d(b);
  d.frame();
  const std::array<float, 12> memory = d.state->memory;
  const std::vector<float> ring = d.frame();
  // The first sample is the filter's prediction from the memory alone (the
  // coefficients have not moved: the targets are the same).
  std::array<float, 12> a{};
  spchlpc(d.state->k.data(), a.data());
  float predicted = a[0] * memory[0];
  for (size_t j = 1; j < 12; ++j) predicted += a[j] * memory[j];
  EXPECT_NEAR(ring[0], -predicted, 1e-5 * std::fabs(predicted));
  EXPECT_NE(ring[0], 0.0f);
  // It dies away: each frame's last 48 samples below the frame before's.
  double early = 0;
  for (size_t i = 0; i < 48; ++i) early += std::fabs(ring[i]);
  EXPECT_GT(early, 100.0);
  double last = early;
  std::vector<float> later = ring;
  for (int32_t f = 0; f < 7; ++f) {
    later = d.frame();
    double tail = 0;
    for (size_t i = 384; i < 432; ++i) tail += std::fabs(later[i]);
    EXPECT_LT(tail, last) << "frame " << f + 3;
    last = tail;
  }
  EXPECT_LT(last, early * 1e-3);
}

// ---------------------------------------------------------------- integer delivery

struct RoundCase {
  float y;
  int16_t sample;
};

TEST(SpeechDelivery, IntegerSamplesRoundToEvenAndSaturate) {
  // Twelve outputs of one group through the identity filter (all
  // coefficients 0), stored for integer delivery.
  const std::vector<RoundCase> cases = {
      {0.0f, 0},         {0.5f, 0},         {1.5f, 2},          {2.5f, 2},          {-0.5f, 0},
      {-1.5f, -2},       {-2.4f, -2},       {32767.4f, 32767},  {32767.5f, 32767},  {40000.0f, 32767},
      {-40000.0f, -32768}, {-32768.5f, -32768}, {-32769.0f, -32768}, {70000.0f, 32767}, {-70000.0f, -32768},
      {1.0e8f, 32767},   {-1.0e8f, -32768}, {32766.6f, 32767},
  };
  for (const RoundCase& c : cases) {
    SpeechState s;
    s.frame[0] = c.y;
    spchsynth(s, 0, 1, 1);
    uint32_t w;
    std::memcpy(&w, &s.frame[0], 4);
    EXPECT_EQ(spchto16(w), c.sample) << "output " << c.y;
    // The memory keeps the output itself.
    EXPECT_EQ(s.memory[11], c.y) << c.y;
  }
}

// ---------------------------------------------------------------- once and streamed reads

// A sound of n frames of varied content (half-rate optional), frame by
// frame, so that the same frames can be cut into stream buffers.
struct Sound {
  BitString header;
  std::vector<BitString> frames;
};

Sound variedsound(int32_t n, bool halfrate) {
  Sound s;
  speechtest::putheader(s.header, {halfrate ? 1u : 0u, 4, 5, 20});
  for (int32_t f = 0; f < n; ++f) {
    Coefficients c;
    c.i0 = static_cast<uint32_t>((f * 7) % 28);  // mode 1 (threshold 28)
    c.k13 = {static_cast<uint32_t>(20 + f % 20), static_cast<uint32_t>(40 - f % 9), 30};
    c.k411 = {static_cast<uint32_t>(f % 32), 14, 18, 9, 22, 16, 5, 27};
    std::array<Subframe, 4> sub;
    for (int32_t k = 0; k < 4; ++k) {
      std::string codes;
      int32_t values = 0;
      for (int32_t i = 0; values < (halfrate ? 52 : 104); ++i) {
        const int32_t r = (i * 31 + f * 17 + k * 5) % 7;
        codes += r == 0 ? "1101" "00" : (r < 3 ? "10" : (r < 5 ? "01" : "00"));
        values += r == 0 ? 2 : 1;
      }
      sub[static_cast<size_t>(k)] = plain(codes, values, static_cast<uint32_t>((f * 5 + k * 11) % 40));
      sub[static_cast<size_t>(k)].lagbits = static_cast<uint32_t>((f * 37 + k * 61) % 256);
      sub[static_cast<size_t>(k)].pitchgain = static_cast<uint32_t>((f + k) % 12);
      sub[static_cast<size_t>(k)].phase = static_cast<uint32_t>((f + k) % 2);
      sub[static_cast<size_t>(k)].single = static_cast<uint32_t>(k == 2 ? 1 : 0);
    }
    BitString b;
    speechtest::putframe(b, c, sub, halfrate, 1);
    s.frames.push_back(b);
  }
  return s;
}

std::vector<uint8_t> oncebytes(const Sound& s) {
  BitString all = s.header;
  for (const BitString& f : s.frames) all.append(f);
  return all.bytes;
}

// Decoders read through the table of a set, in a shared area of their own.
struct SpeechDecoder {
  Stages stages;
  alignas(16) std::array<std::byte, kSpeechArea> area{};
  DecodeReadFn read = nullptr;
  DecodePositionFn position = nullptr;
  std::vector<float> out = std::vector<float>(4096);
  SpeechSource source;

  SpeechDecoder(Set set, int32_t kind, const std::vector<uint8_t>* data, int32_t length) : stages(set) {
    const int32_t slot = sndchainslot(kLayout16Mono, kCodecSpeech, kind, 0);
    const DecoderCtor ctor = stages.table.decoders[static_cast<size_t>(slot)];
    EXPECT_NE(ctor, nullptr);
    if (data != nullptr) source = {data->data(), static_cast<int32_t>(data->size())};
    EXPECT_EQ(ctor(area.data(), &source, length, 0, 0, &read, &position), static_cast<int32_t>(sizeof(SpeechState)));
  }
  SpeechState& state() { return *reinterpret_cast<SpeechState*>(area.data()); }
  // Reads n samples as doubles; the answer goes to *answer.
  std::vector<double> take(int32_t n, int32_t* answer) {
    void* buffer = out.data();
    *answer = read(area.data(), n, &buffer);
    std::vector<double> v(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
      v[static_cast<size_t>(i)] = stages.integer() ? static_cast<const int16_t*>(buffer)[i] : static_cast<const float*>(buffer)[i];
    }
    return v;
  }
  std::vector<double> readall(int32_t total, const std::vector<int32_t>& sizes) {
    std::vector<double> all;
    size_t i = 0;
    while (static_cast<int32_t>(all.size()) < total) {
      const int32_t n = std::min(sizes[i++ % sizes.size()], total - static_cast<int32_t>(all.size()));
      int32_t answer = 0;
      const std::vector<double> part = take(n, &answer);
      EXPECT_EQ(answer, 0);
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }
};

class SpeechReads : public ::testing::TestWithParam<Set> {
 protected:
  void TearDown() override { sndsetspeechsupplier(nullptr); }
};
INSTANTIATE_TEST_SUITE_P(BothSets, SpeechReads, ::testing::Values(Set::kFloat, Set::kInteger),
                         [](const auto& info) { return soundtest::setname(info.param); });

TEST_P(SpeechReads, OnceReadsOf256DecodeFramesOnlyWhenNeeded) {
  const std::vector<uint8_t> data = oncebytes(variedsound(3, false));
  SpeechDecoder d(GetParam(), kPlayMemory, &data, 1000);
  // The reference: the same frames decoded straight.
  std::unique_ptr<SpeechState> ref = std::make_unique<SpeechState>();
  ref->integer = d.stages.integer() ? 1 : 0;
  spcheader(data.data(), data.data() + data.size(), *ref);
  std::vector<double> want;
  for (int32_t f = 0; f < 3; ++f) {
    spchframe(*ref, ref->integer);
    for (float v : ref->frame) {
      uint32_t w;
      std::memcpy(&w, &v, 4);
      want.push_back(d.stages.integer() ? spchto16(w) : v);
    }
  }
  const struct {
    bool decodes;
    int32_t frameleft;
  } reads[] = {{true, 176}, {true, 352}, {false, 96}, {true, 296}};
  std::vector<double> got;
  for (int32_t r = 0; r < 4; ++r) {
    const uint8_t* before = d.state().bits.next;
    int32_t answer = -2;
    const std::vector<double> part = d.take(256, &answer);
    EXPECT_EQ(answer, 0) << "read " << r + 1;
    EXPECT_EQ(d.state().bits.next != before, reads[r].decodes) << "read " << r + 1;
    EXPECT_EQ(d.state().frameleft, reads[r].frameleft) << "read " << r + 1;
    EXPECT_EQ(d.position(d.area.data()), 256 * (r + 1));
    got.insert(got.end(), part.begin(), part.end());
  }
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(got[i], want[i]) << i;
  for (size_t i = 1000; i < 1024; ++i) ASSERT_EQ(got[i], 0.0) << "beyond the length " << i;
  int32_t answer = 0;
  d.take(256, &answer);
  EXPECT_EQ(answer, -1);
}

// Stream buffers: the first with flag 1 and the header, the rest flag 0;
// each frame's bits in the buffer where its first sample is counted.
struct StreamBuffer {
  std::vector<uint8_t> bytes;
  int32_t samples;
};
std::vector<StreamBuffer> g_stream;
size_t g_next = 0;

int32_t scriptedsupplier(const void** data, int32_t* samples, int32_t* bytes) {
  if (g_next >= g_stream.size()) {
    *data = nullptr;
    *samples = 0;
    *bytes = 0;
    return 1;
  }
  const StreamBuffer& b = g_stream[g_next++];
  *data = b.bytes.data();
  *samples = b.samples;
  *bytes = static_cast<int32_t>(b.bytes.size());
  return 0;
}

std::vector<StreamBuffer> cut(const Sound& s, const std::vector<int32_t>& counts) {
  std::vector<StreamBuffer> buffers;
  int32_t first = 0;
  size_t frame = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    BitString b;
    b.put(i == 0 ? 1 : 0, 8);
    if (i == 0) b.append(s.header);
    while (frame < s.frames.size() && static_cast<int32_t>(frame) * kSpeechFrame < first + counts[i]) {
      b.append(s.frames[frame++]);
    }
    buffers.push_back({b.bytes, counts[i]});
    first += counts[i];
  }
  return buffers;
}

TEST_P(SpeechReads, StreamBuffersEndingInsideFramesDecodeAsTheOnceForm) {
  for (bool halfrate : {false, true}) {
    const Sound s = variedsound(5, halfrate);
    const std::vector<uint8_t> data = oncebytes(s);
    SpeechDecoder once(GetParam(), kPlayMemory, &data, 5 * kSpeechFrame);
    const std::vector<double> want = once.readall(5 * kSpeechFrame, {256});

    g_stream = cut(s, {300, 400, 596, 1, 863});  // ends at 2160 = 5 frames
    g_next = 0;
    sndsetspeechsupplier(scriptedsupplier);
    SpeechDecoder streamed(GetParam(), kPlayStreamed, nullptr, 0);
    EXPECT_EQ(streamed.position, nullptr);
    const std::vector<double> got = streamed.readall(5 * kSpeechFrame, {100, 37, 256, 511});
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << (halfrate ? "half rate " : "") << i;
    // The supplier has no more: silence now, -1 from then on.
    int32_t answer = -2;
    const std::vector<double> rest = streamed.take(50, &answer);
    EXPECT_EQ(answer, 0);
    for (double v : rest) EXPECT_EQ(v, 0.0);
    streamed.take(50, &answer);
    EXPECT_EQ(answer, -1);
  }
}

TEST_P(SpeechReads, ANewHeaderStartsAfreshAndDropsTheOldFrame) {
  const Sound s = variedsound(2, false);
  const std::vector<uint8_t> data = oncebytes(s);
  SpeechDecoder once(GetParam(), kPlayMemory, &data, 2 * kSpeechFrame);
  const std::vector<double> want = once.readall(2 * kSpeechFrame, {256});
  // The sound twice: the first time cut off 100 samples into its second
  // frame; the second from its header.
  std::vector<StreamBuffer> a = cut(s, {532});
  std::vector<StreamBuffer> b = cut(s, {864});
  g_stream = {a[0], b[0]};
  g_next = 0;
  sndsetspeechsupplier(scriptedsupplier);
  SpeechDecoder streamed(GetParam(), kPlayStreamed, nullptr, 0);
  const std::vector<double> got = streamed.readall(532 + 864, {200});
  for (size_t i = 0; i < 532; ++i) ASSERT_EQ(got[i], want[i]) << i;
  for (size_t i = 0; i < 864; ++i) ASSERT_EQ(got[532 + i], want[i]) << "again " << i;
}

TEST_P(SpeechReads, ASupplierWithNothingYetLeavesSilenceAndIsAskedAgain) {
  static int32_t calls = 0;
  calls = 0;
  sndsetspeechsupplier([](const void** data, int32_t* samples, int32_t* bytes) -> int32_t {
    static const uint8_t none = 0;
    ++calls;
    *data = &none;
    *samples = 0;
    *bytes = 0;
    return 1;
  });
  SpeechDecoder streamed(GetParam(), kPlayStreamed, nullptr, 0);
  int32_t answer = -2;
  for (int32_t r = 0; r < 3; ++r) {
    const std::vector<double> v = streamed.take(64, &answer);
    EXPECT_EQ(answer, 0);
    for (double x : v) ASSERT_EQ(x, 0.0);
  }
  EXPECT_EQ(calls, 3);
}

TEST(SpeechReadsBothSets, IntegerSamplesAreTheRoundedFloats) {
  const std::vector<uint8_t> data = oncebytes(variedsound(4, true));
  SpeechDecoder f(Set::kFloat, kPlayMemory, &data, 4 * kSpeechFrame);
  SpeechDecoder i(Set::kInteger, kPlayMemory, &data, 4 * kSpeechFrame);
  const std::vector<double> fv = f.readall(4 * kSpeechFrame, {256});
  const std::vector<double> iv = i.readall(4 * kSpeechFrame, {256});
  double peak = 0;
  for (size_t k = 0; k < fv.size(); ++k) {
    const double r = std::clamp(std::nearbyint(fv[k]), -32768.0, 32767.0);
    ASSERT_EQ(iv[k], r) << k;
    peak = std::max(peak, std::fabs(fv[k]));
  }
  EXPECT_GT(peak, 100.0);  // the sound is not silence
}

// ---------------------------------------------------------------- hostile sounds

TEST(SpeechGuards, ATruncatedSoundDecodesItsWholeLengthWithinItsData) {
  const std::vector<uint8_t> whole = oncebytes(variedsound(4, false));
  for (size_t keep : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, whole.size() / 3, whole.size() - 1}) {
    // A heap copy of exactly the kept bytes: a read past them is caught.
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(keep));
    part.shrink_to_fit();
    for (Set set : {Set::kFloat, Set::kInteger}) {
      SpeechDecoder d(set, kPlayMemory, &part, 6 * kSpeechFrame);
      const std::vector<double> v = d.readall(6 * kSpeechFrame, {256});
      for (double x : v) ASSERT_TRUE(std::isfinite(x)) << keep;
    }
  }
}

TEST(SpeechGuards, HostileBytesKeepTheOutputFinite) {
  // Every bit 1: the largest gains, the strongest coefficients, long runs.
  std::vector<uint8_t> ones(4000, 0xFF);
  SpeechDecoder d(Set::kFloat, kPlayMemory, &ones, 40 * kSpeechFrame);
  const std::vector<double> v = d.readall(40 * kSpeechFrame, {256});
  for (double x : v) {
    ASSERT_TRUE(std::isfinite(x));
    ASSERT_LE(std::fabs(x), kSpeechLimit);
  }
}

// ---------------------------------------------------------------- the mixer's shared areas

class SpeechMixer : public ::testing::Test {
 protected:
  void SetUp() override {
    sndresetvoices();
    ASSERT_EQ(sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased), 0);
  }
  void TearDown() override { sndresetvoices(); }
};

TEST_F(SpeechMixer, TwoSpeechChannelsPlayAtOnceAndAThirdWaits) {
  const std::vector<uint8_t> data = oncebytes(variedsound(2, false));
  ChainSound sound;
  sound.layout = kLayout16Mono;
  sound.codec = kCodecSpeech;
  sound.kind = kPlayMemory;
  sound.data = data.data();
  sound.length = 2 * kSpeechFrame;
  sound.databytes = static_cast<int32_t>(data.size());
  lockaudio();
  EXPECT_EQ(sndchannelopen(0, sound, 22050, 0x10000, 100, 100, 0), 0);
  sound.codec = kCodecSpeechAlt;
  EXPECT_EQ(sndchannelopen(1, sound, 22050, 0x10000, 100, 100, 0), 0);
  EXPECT_EQ(sndchannelopen(2, sound, 22050, 0x10000, 100, 100, 0), -9);
  // A plain sound still opens.
  ChainSound plain{kLayout16Mono, kCodecPlain, kPlayMemory, data.data(), 10, 0, 0};
  EXPECT_EQ(sndchannelopen(2, plain, 22050, 0x10000, 100, 100, 0), 0);
  // Reopening a speech channel reuses its own area.
  EXPECT_EQ(sndchannelopen(1, sound, 22050, 0x10000, 100, 100, 0), 0);
  unlockaudio();
  // Both decoders play: the mix is not silent, and each has its own state.
  std::vector<int16_t> device(2 * 2 * kSpeechFrame);
  sndmixcallback(device.data(), 512);
  int32_t peak = 0;
  for (int16_t v : device) peak = std::max(peak, std::abs(static_cast<int32_t>(v)));
  EXPECT_GT(peak, 0);
  EXPECT_EQ(sndchannelposition(0), sndchannelposition(1));
  // Channel 0 ends its sound; its area is free again once its channel is.
  sndmixcallback(device.data(), 2 * kSpeechFrame);
  lockaudio();
  EXPECT_EQ(sndchannelopen(3, sound, 22050, 0x10000, 100, 100, 0), 0);
  unlockaudio();
}

}  // namespace
