// Resamplers of both sets: block-size independence, the frames each block
// consumes, the identity step, step changes and the cases of the stages'
// contract.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "sound/resample.h"
#include "stage_fixture.h"

namespace {

using soundtest::Set;
using soundtest::Stages;

int32_t channelsof(int32_t layout) { return layout == kLayout8Stereo || layout == kLayout16Stereo ? 2 : 1; }
bool is16(int32_t layout) { return layout >= kLayout16Mono; }

// A source of frames in the decoder's output form of a set: floats in
// 16-bit units (float set) or the layout's own integers (integer set).
struct Source {
  bool floatset;
  int32_t layout;
  std::vector<uint8_t> bytes;

  int32_t channels() const { return channelsof(layout); }
  int32_t framebytes() const { return floatset ? 4 * channels() : channels() * (is16(layout) ? 2 : 1); }
  int32_t frames() const { return static_cast<int32_t>(bytes.size()) / framebytes(); }
  // Sample c of frame f in the layout's units (8-bit samples as bytes).
  double at(const uint8_t* base, int32_t f, int32_t c) const {
    const uint8_t* p = base + static_cast<ptrdiff_t>(f) * framebytes();
    if (floatset) {
      float v;
      std::memcpy(&v, p + 4 * c, 4);
      return v;
    }
    if (is16(layout)) {
      int16_t v;
      std::memcpy(&v, p + 2 * c, 2);
      return v;
    }
    return static_cast<int8_t>(p[c]);
  }
  double at(int32_t f, int32_t c) const { return at(bytes.data(), f, c); }
};

// A long ramp, rising on the left and falling on the right, with a kink
// every 97 frames so that a frame taken from the wrong place shows.
Source makeramp(bool floatset, int32_t layout, int32_t frames) {
  Source s{floatset, layout, {}};
  s.bytes.resize(static_cast<size_t>(frames * s.framebytes()));
  for (int32_t f = 0; f < frames; ++f) {
    for (int32_t c = 0; c < s.channels(); ++c) {
      const int32_t wobble = (f % 97) * 3;
      const int32_t v16 = c == 0 ? -30000 + f * 6 + wobble : 30000 - f * 5 - wobble;
      const int32_t v = is16(layout) ? v16 : v16 / 256;
      uint8_t* p = s.bytes.data() + static_cast<ptrdiff_t>(f) * s.framebytes();
      if (floatset) {
        const float x = static_cast<float>(v);
        std::memcpy(p + 4 * c, &x, 4);
      } else if (is16(layout)) {
        const int16_t x = static_cast<int16_t>(v);
        std::memcpy(p + 2 * c, &x, 2);
      } else {
        p[c] = static_cast<uint8_t>(static_cast<int8_t>(v));
      }
    }
  }
  return s;
}

// How far an interpolated value between a and b may lie from the exact
// one. The float weight is f x 1.5258e-05, a little below f / 65536. The
// integer set computes floor((a x (65535 - f) + b x f) / 65536): its weights
// sum to 65535 / 65536, so it lies up to 1 + |a| / 65536 below.
double floattolerance(double a, double b) { return std::abs(b - a) * 1e-4 + 0.01; }
double integertolerance(double a) { return 1.0 + std::abs(a) / 65536.0; }

// A resampler of the table, with the channel's three slots.
struct Resampler {
  ChannelStages channel;
  explicit Resampler(ResamplerCtor ctor) {
    EXPECT_EQ(ctor(channel.resampler.data(), &channel.setstep, &channel.framesneeded, &channel.resample), 0);
  }
  void setstep(uint32_t step) { EXPECT_EQ(channel.setstep(channel.resampler.data(), step), 0); }
  int32_t needed(int32_t n) { return channel.framesneeded(channel.resampler.data(), n); }
  void* resample(int32_t n, void* source, void* output) {
    void* result = output;
    channel.resample(channel.resampler.data(), n, source, &result);
    return result;
  }
};

ResamplerCtor pickresampler(const StageTable& table, int32_t layout, bool high) {
  const int32_t li = layout == 1 ? 0 : layout == 2 ? 1 : layout == 4 ? 2 : 3;
  return high ? table.resamplershigh[static_cast<size_t>(li)] : table.resamplerslow[static_cast<size_t>(li)];
}

struct Rendered {
  std::vector<double> samples;  // output frames, channels interleaved
  std::vector<int64_t> consumed;  // source frames consumed after each block
  std::vector<int32_t> blockends;  // outputs rendered after each block
};

// Renders total outputs in blocks of the pattern's sizes (repeated). Each
// block's frames are copied into a decode buffer whose room before them is
// filled with rubbish (the resampler must put its carried frames there); or,
// with inplace, the source pointer goes straight into the ramp, as the
// integer decoders hand out their data.
Rendered render(const Source& src, ResamplerCtor ctor, uint32_t step, const std::vector<int32_t>& pattern,
                int32_t total, bool inplace = false) {
  Resampler rs(ctor);
  rs.setstep(step);
  Rendered r;
  std::vector<uint8_t> decode(static_cast<size_t>(kDecodeRoom + kDecodeFrames * 8));
  std::vector<uint8_t> output(static_cast<size_t>(std::max(total, 1) * 8));
  int64_t consumed = 0;
  int32_t done = 0;
  for (size_t b = 0; done < total; ++b) {
    const int32_t n = std::min(pattern[b % pattern.size()], total - done);
    const int32_t m = rs.needed(n);
    EXPECT_GE(m, 0);
    EXPECT_LE(consumed + m, src.frames()) << "the ramp is too short for the case";
    if (consumed + m > src.frames()) return r;
    uint8_t* source;
    if (inplace) {
      source = const_cast<uint8_t*>(src.bytes.data()) + consumed * src.framebytes();
    } else {
      std::memset(decode.data(), 0xAB, static_cast<size_t>(kDecodeRoom));
      if (n > kPieceFrames) decode.resize(static_cast<size_t>(kDecodeRoom + (m + 4) * src.framebytes()));
      source = decode.data() + kDecodeRoom;
      std::memcpy(source, src.bytes.data() + consumed * src.framebytes(), static_cast<size_t>(m * src.framebytes()));
    }
    const auto* out = static_cast<const uint8_t*>(rs.resample(n, source, output.data()));
    for (int32_t j = 0; j < n; ++j) {
      for (int32_t c = 0; c < src.channels(); ++c) r.samples.push_back(src.at(out, j, c));
    }
    consumed += m;
    done += n;
    r.consumed.push_back(consumed);
    r.blockends.push_back(done);
  }
  return r;
}

// ---------------------------------------------------------------- rendering a long ramp in blocks

struct RampCase {
  Set set;
  int32_t layout;
  bool high;
  uint32_t step;
};

std::string stepname(uint32_t step) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", step);
  return text;
}

// Cases name the set, layout and quality; each runs every step in turn.
std::string rampcasename(const ::testing::TestParamInfo<RampCase>& info) {
  const RampCase& c = info.param;
  return testutil::case_name(soundtest::setname(c.set) + " layout " + std::to_string(c.layout) +
                             (c.high ? " interpolating" : " nearest"));
}

// Below, at and above 1.0, up to the cap.
const std::vector<uint32_t> kRampSteps = {0x0400, 0x4000, 0x8000, 0xC000, 0xFFFF, 0x10000,
                                          0x10001, 0x18000, 0x20000, 0x2A3C5, 0x7FFFF, 0x80000};

std::vector<RampCase> rampcases() {
  std::vector<RampCase> cases;
  for (int32_t layout : {kLayout16Mono, kLayout16Stereo}) {
    cases.push_back({Set::kFloat, layout, false, 0});
    cases.push_back({Set::kFloat, layout, true, 0});
  }
  for (int32_t layout : {kLayout8Mono, kLayout8Stereo, kLayout16Mono, kLayout16Stereo}) {
    cases.push_back({Set::kInteger, layout, true, 0});
  }
  return cases;
}

class RampInBlocks : public ::testing::TestWithParam<RampCase> {};
INSTANTIATE_TEST_SUITE_P(BothSets, RampInBlocks, ::testing::ValuesIn(rampcases()), rampcasename);

void checkblocks(const RampCase& c) {
  Stages stages(c.set);
  const ResamplerCtor ctor = pickresampler(stages.table, c.layout, c.high);
  constexpr int32_t kTotal = 700;
  const Source src = makeramp(c.set == Set::kFloat, c.layout, 8 * kTotal + 64);

  const Rendered once = render(src, ctor, c.step, {kTotal}, kTotal);
  ASSERT_EQ(once.samples.size(), static_cast<size_t>(kTotal * src.channels()));

  // Output k lies at source position k x step / 65536.
  const bool identity = c.step == 0x10000;
  for (int32_t k = 0; k < kTotal; ++k) {
    const uint64_t position = static_cast<uint64_t>(k) * c.step;
    const int32_t i = static_cast<int32_t>(position >> 16);
    const double f = static_cast<double>(position & 0xFFFF) / 65536.0;
    for (int32_t ch = 0; ch < src.channels(); ++ch) {
      const double got = once.samples[static_cast<size_t>(k * src.channels() + ch)];
      if (identity || !c.high) {
        ASSERT_EQ(got, src.at(i, ch)) << "output " << k << " channel " << ch;
      } else {
        const double a = src.at(i, ch);
        const double b = src.at(i + 1, ch);
        const double want = a + (b - a) * f;
        const double tolerance = c.set == Set::kFloat ? floattolerance(a, b) : integertolerance(a);
        ASSERT_NEAR(got, want, tolerance) << "output " << k << " channel " << ch;
      }
    }
  }

  // Every block consumes exactly the frames up to what its last output
  // needs: the interpolating resamplers one frame more (its right neighbour).
  auto expectedconsumed = [&](int32_t outputs) -> int64_t {
    if (identity) return outputs;
    const int64_t last = (static_cast<int64_t>(outputs - 1) * c.step) >> 16;
    if (c.high) return last + 2;
    if (c.step < 0x10000) return last + 1;
    return (static_cast<int64_t>(outputs) * c.step) >> 16;
  };
  const std::vector<std::vector<int32_t>> patterns = {{1}, {7}, {256}, {3, 256, 1, 100, 19, 256, 2}};
  for (const auto& pattern : patterns) {
    SCOPED_TRACE("blocks of " + std::to_string(pattern[0]) + (pattern.size() > 1 ? " and more" : ""));
    const Rendered blocks = render(src, ctor, c.step, pattern, kTotal);
    ASSERT_EQ(blocks.samples, once.samples);
    for (size_t b = 0; b < blocks.consumed.size(); ++b) {
      ASSERT_EQ(blocks.consumed[b], expectedconsumed(blocks.blockends[b])) << "after block " << b;
    }
  }
}

TEST_P(RampInBlocks, BlockSizesDoNotChangeTheOutputOrTheFramesConsumed) {
  for (uint32_t step : kRampSteps) {
    SCOPED_TRACE("step " + stepname(step));
    checkblocks({GetParam().set, GetParam().layout, GetParam().high, step});
    if (HasFatalFailure()) return;
  }
}

// Only the integer set's decoders hand out the sound's own data.
std::vector<RampCase> integercases() {
  std::vector<RampCase> cases;
  for (const RampCase& c : rampcases()) {
    if (c.set == Set::kInteger) cases.push_back(c);
  }
  return cases;
}

class RampInPlace : public ::testing::TestWithParam<RampCase> {};
INSTANTIATE_TEST_SUITE_P(IntegerSet, RampInPlace, ::testing::ValuesIn(integercases()), rampcasename);

void checkinplace(const RampCase& c) {
  Stages stages(c.set);
  const ResamplerCtor ctor = pickresampler(stages.table, c.layout, c.high);
  const Source src = makeramp(false, c.layout, 8 * 300 + 64);
  const std::vector<uint8_t> before = src.bytes;
  const Rendered copied = render(src, ctor, c.step, {5, 64, 1, 3}, 300);
  const Rendered inplace = render(src, ctor, c.step, {5, 64, 1, 3}, 300, true);
  EXPECT_EQ(inplace.samples, copied.samples);
  EXPECT_EQ(src.bytes, before);
}

TEST_P(RampInPlace, ReadingStraightFromTheDataLeavesItUntouched) {
  for (uint32_t step : kRampSteps) {
    SCOPED_TRACE("step " + stepname(step));
    checkinplace({GetParam().set, GetParam().layout, GetParam().high, step});
  }
}

// ---------------------------------------------------------------- the contract's cases

Source floatvalues(std::vector<float> values) {
  Source s{true, kLayout16Mono, {}};
  s.bytes.resize(values.size() * 4);
  std::memcpy(s.bytes.data(), values.data(), s.bytes.size());
  return s;
}

class ResamplerCases : public ::testing::TestWithParam<Set> {};
INSTANTIATE_TEST_SUITE_P(BothSets, ResamplerCases, ::testing::Values(Set::kFloat, Set::kInteger),
                         [](const auto& info) { return soundtest::setname(info.param); });

TEST_P(ResamplerCases, StepOneHandsOutTheSourceItself) {
  Stages stages(GetParam());
  for (int32_t layout : {1, 2, 4, 8}) {
    for (bool high : {false, true}) {
      Resampler rs(pickresampler(stages.table, layout, high));
      rs.setstep(0x10000);
      EXPECT_EQ(rs.needed(256), 256);
      EXPECT_EQ(rs.needed(1), 1);
      std::vector<uint8_t> source(64, 0x11), output(64, 0x22);
      EXPECT_EQ(rs.resample(8, source.data() + 16, output.data()), source.data() + 16);
      EXPECT_EQ(output, std::vector<uint8_t>(64, 0x22));  // nothing copied
    }
  }
}

TEST_P(ResamplerCases, AFreshResamplerFillsEverySlotBeforeItsStepIsSet) {
  Stages stages(GetParam());
  for (int32_t layout : {1, 2, 4, 8}) {
    for (bool high : {false, true}) {
      ChannelStages channel;
      ASSERT_EQ(pickresampler(stages.table, layout, high)(channel.resampler.data(), &channel.setstep,
                                                          &channel.framesneeded, &channel.resample),
                0);
      ASSERT_NE(channel.setstep, nullptr);
      // Until the mixer sets the step, the identity pair.
      EXPECT_EQ(channel.framesneeded(channel.resampler.data(), 77), 77);
      std::vector<uint8_t> source(64);
      void* result = nullptr;
      channel.resample(channel.resampler.data(), 4, source.data() + 16, &result);
      EXPECT_EQ(result, source.data() + 16);
    }
  }
}

TEST_P(ResamplerCases, HalfStepAlternatesSourceValuesAndMidpoints) {
  Stages stages(GetParam());
  std::vector<float> values;
  for (int32_t i = 0; i < 200; ++i) values.push_back(static_cast<float>(i * 100));
  Source src = floatvalues(values);
  if (GetParam() == Set::kInteger) {
    src = makeramp(false, kLayout16Mono, 1);
    src.bytes.resize(400);
    for (int32_t i = 0; i < 200; ++i) {
      const int16_t v = static_cast<int16_t>(i * 100);
      std::memcpy(src.bytes.data() + 2 * i, &v, 2);
    }
  }
  const Rendered r = render(src, pickresampler(stages.table, kLayout16Mono, true), 0x8000, {256}, 256);
  ASSERT_EQ(r.consumed.front(), 129);
  for (int32_t k = 0; k < 256; ++k) {
    const double want = 50.0 * k;
    if (GetParam() == Set::kFloat) {
      ASSERT_NEAR(r.samples[static_cast<size_t>(k)], want, 0.01) << k;
    } else {
      ASSERT_NEAR(r.samples[static_cast<size_t>(k)], want, integertolerance(want)) << k;
    }
  }
}

TEST_P(ResamplerCases, FreshInterpolatingFramesNeeded) {
  Stages stages(GetParam());
  std::vector<uint8_t> buffer(static_cast<size_t>(kDecodeRoom + kDecodeFrames * 8));
  std::vector<uint8_t> output(256 * 8);
  void* source = buffer.data() + kDecodeRoom;

  // Up-sampling: one frame more for the first block (nothing carried yet).
  Resampler up(pickresampler(stages.table, kLayout16Mono, true));
  up.setstep(0x8000);
  EXPECT_EQ(up.needed(256), 129);
  up.resample(256, source, output.data());
  EXPECT_EQ(up.needed(256), 128);
  up.resample(256, source, output.data());
  EXPECT_EQ(up.needed(256), 128);

  // Down-sampling at 1.5: 384 frames, a skip count of 1, then 384 again,
  // the next block's first output on its first new frame.
  const Source src = makeramp(GetParam() == Set::kFloat, kLayout16Mono, 2000);
  const Rendered r = render(src, pickresampler(stages.table, kLayout16Mono, true), 0x18000, {256}, 512);
  ASSERT_EQ(r.consumed.size(), 2u);
  EXPECT_EQ(r.consumed[0], 384);
  EXPECT_EQ(r.consumed[1] - r.consumed[0], 384);
  EXPECT_EQ(r.samples[256], src.at(384, 0));
}

TEST(ResamplerNearest, DoubleStepTakesEverySecondFrame) {
  Stages stages(Set::kFloat);
  Resampler rs(pickresampler(stages.table, kLayout16Mono, false));
  rs.setstep(0x20000);
  EXPECT_EQ(rs.needed(256), 512);
  const Source src = makeramp(true, kLayout16Mono, 2000);
  const Rendered r = render(src, pickresampler(stages.table, kLayout16Mono, false), 0x20000, {256}, 512);
  for (int32_t k = 0; k < 512; ++k) ASSERT_EQ(r.samples[static_cast<size_t>(k)], src.at(2 * k, 0)) << k;
  EXPECT_EQ(r.consumed.back(), 1024);
}

TEST(ResamplerQuality, TheSetsFillTheirSlots) {
  Stages floats(Set::kFloat);
  EXPECT_EQ(floats.table.resamplerslow[0], rsnearmono);
  EXPECT_EQ(floats.table.resamplerslow[1], rsnearstereo);
  EXPECT_EQ(floats.table.resamplerslow[2], rsnearmono);
  EXPECT_EQ(floats.table.resamplerslow[3], rsnearstereo);
  EXPECT_EQ(floats.table.resamplershigh[0], rslinmono);
  EXPECT_EQ(floats.table.resamplershigh[3], rslinstereo);
  Stages ints(Set::kInteger);
  EXPECT_EQ(ints.table.resamplerslow, ints.table.resamplershigh);
  EXPECT_EQ(ints.table.resamplerslow[0], rsmmx8m);
  EXPECT_EQ(ints.table.resamplerslow[1], rsmmx8s);
  EXPECT_EQ(ints.table.resamplerslow[2], rsmmx16m);
  EXPECT_EQ(ints.table.resamplerslow[3], rsmmx16s);
}

// ---------------------------------------------------------------- step changes

struct StepChange {
  Set set;
  bool high;
};

class ResamplerStepChange : public ::testing::TestWithParam<StepChange> {};
INSTANTIATE_TEST_SUITE_P(
    BothSets, ResamplerStepChange,
    ::testing::Values(StepChange{Set::kFloat, false}, StepChange{Set::kFloat, true}, StepChange{Set::kInteger, true}),
    [](const auto& info) {
      return soundtest::setname(info.param.set) + (info.param.high ? "Interpolating" : "Nearest");
    });

// Renders 256 outputs at one step, then 256 at another; returns the outputs
// of the second block and its frames needed.
struct Changed {
  std::vector<double> second;
  int32_t neededfirst;
  int32_t neededsecond;
};

Changed changestep(const Source& src, ResamplerCtor ctor, uint32_t from, uint32_t to) {
  Resampler rs(ctor);
  rs.setstep(from);
  std::vector<uint8_t> decode(static_cast<size_t>(kDecodeRoom + kDecodeFrames * 8));
  std::vector<uint8_t> output(256 * 8);
  uint8_t* source = decode.data() + kDecodeRoom;
  Changed c{};
  c.neededfirst = rs.needed(256);
  std::memcpy(source, src.bytes.data(), static_cast<size_t>(c.neededfirst * src.framebytes()));
  rs.resample(256, source, output.data());
  rs.setstep(to);
  c.neededsecond = rs.needed(256);
  std::memcpy(source, src.bytes.data() + c.neededfirst * src.framebytes(),
              static_cast<size_t>(c.neededsecond * src.framebytes()));
  const auto* out = static_cast<const uint8_t*>(rs.resample(256, source, output.data()));
  for (int32_t j = 0; j < 256; ++j) c.second.push_back(src.at(out, j, 0));
  return c;
}

TEST_P(ResamplerStepChange, AChangeOnOneSideOfOneKeepsThePosition) {
  Stages stages(GetParam().set);
  const Source src = makeramp(GetParam().set == Set::kFloat, kLayout16Mono, 2000);
  const Changed c = changestep(src, pickresampler(stages.table, kLayout16Mono, GetParam().high), 0x18000, 0x14000);
  // The second block goes on from position 256 x 1.5 = 384 at 1.25 a frame.
  for (int32_t j = 0; j < 256; ++j) {
    const uint64_t position = 384ull * 65536 + static_cast<uint64_t>(j) * 0x14000;
    const int32_t i = static_cast<int32_t>(position >> 16);
    const double f = static_cast<double>(position & 0xFFFF) / 65536.0;
    const double want = GetParam().high ? src.at(i, 0) + (src.at(i + 1, 0) - src.at(i, 0)) * f : src.at(i, 0);
    ASSERT_NEAR(c.second[static_cast<size_t>(j)], want, GetParam().high ? integertolerance(want) : 0.0) << j;
  }
}

TEST_P(ResamplerStepChange, CrossingOneStartsAfresh) {
  Stages stages(GetParam().set);
  const Source src = makeramp(GetParam().set == Set::kFloat, kLayout16Mono, 2000);
  const Changed c = changestep(src, pickresampler(stages.table, kLayout16Mono, GetParam().high), 0x18000, 0x8000);
  // Nothing carried: the block starts on its first new frame at fraction 0.
  EXPECT_EQ(c.neededsecond, GetParam().high ? 129 : 128);
  const int32_t first = c.neededfirst;
  for (int32_t j = 0; j < 256; ++j) {
    const int32_t i = first + j / 2;
    const double want = GetParam().high && (j & 1) ? (src.at(i, 0) + src.at(i + 1, 0)) / 2 : src.at(i, 0);
    ASSERT_NEAR(c.second[static_cast<size_t>(j)], want, GetParam().high ? integertolerance(want) : 0.0) << j;
  }
}

}  // namespace
