// Mix steps and output converters of both sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "sound/mixsteps.h"
#include "stage_fixture.h"

namespace {

using soundtest::Set;
using soundtest::Stages;

// ---------------------------------------------------------------- mix steps

struct VolumeCase {
  const char* name;
  int32_t left;
  int32_t right;
};

// Each side is mixed on its own, so the pairs put zero, full and scaled volumes on the left and
// right in different combinations, with 1 as the smallest audible step.
const VolumeCase kVolumes[] = {
    {"silent", 0, 0},          {"left silent", 0, 90},   {"right silent", 77, 0},   {"full", 127, 127},
    {"left full", 127, 33},    {"right full", 5, 127},   {"both scaled", 64, 100},  {"one each", 1, 1},
};

struct MixCase {
  Set set;
  int32_t layout;
  VolumeCase volume;
};

int32_t channelsof(int32_t layout) { return layout == kLayout8Stereo || layout == kLayout16Stereo ? 2 : 1; }

// One case per set and source layout; each runs every volume pair.
std::vector<MixCase> mixcases() {
  // The float set appears with the 16-bit layouts only, the integer set with all four. The volume
  // is left empty here, since the test body fills in each pair in turn.
  std::vector<MixCase> cases;
  for (int32_t layout : {kLayout16Mono, kLayout16Stereo}) cases.push_back({Set::kFloat, layout, {}});
  for (int32_t layout : {kLayout8Mono, kLayout8Stereo, kLayout16Mono, kLayout16Stereo}) {
    cases.push_back({Set::kInteger, layout, {}});
  }
  return cases;
}

class MixStep : public ::testing::TestWithParam<MixCase> {};
INSTANTIATE_TEST_SUITE_P(BothSets, MixStep, ::testing::ValuesIn(mixcases()), [](const auto& info) {
  return testutil::case_name(soundtest::setname(info.param.set) + " layout " + std::to_string(info.param.layout));
});

// Source samples in 16-bit units (8-bit layouts use multiples of 256), with
// the extremes of both widths.
const std::vector<int32_t> kSamples16 = {32767, -32768, 1000, -999, 1, -1, 0, 255, 12345, -30000};
// Multiples of 256 make the shift down to one byte exact, so the expected value can be worked out
// from the same number in both widths.
const std::vector<int32_t> kSamples8 = {127 * 256, -128 * 256, 4 * 256, -4 * 256, 256, -256, 0, 100 * 256,
                                        -77 * 256, 50 * 256};

// Mixes one set of samples into a prefilled buffer and compares each lane with a value worked out
// here in plain arithmetic. The ten samples make ten mono frames or five stereo frames.
void checkmix(const MixCase& c) {
  Stages stages(c.set);
  const bool sixteen = c.layout >= kLayout16Mono;
  const int32_t ch = channelsof(c.layout);
  const std::vector<int32_t>& samples = sixteen ? kSamples16 : kSamples8;
  const int32_t n = static_cast<int32_t>(samples.size()) / ch;

  // The source in the decoder's form of the set.
  std::vector<uint8_t> source(samples.size() * 4);
  for (size_t k = 0; k < samples.size(); ++k) {
    // The float set's source is float for either layout, though the values keep the 16-bit scale.
    // The integer set gets real 16-bit or 8-bit samples.
    if (c.set == Set::kFloat) {
      const float v = static_cast<float>(samples[k]);
      std::memcpy(&source[4 * k], &v, 4);
    } else if (sixteen) {
      const int16_t v = static_cast<int16_t>(samples[k]);
      std::memcpy(&source[2 * k], &v, 2);
    } else {
      // The shift gives the signed byte, for example -128 * 256 becomes 0x80, stored through an
      // unsigned type without changing its bits.
      source[k] = static_cast<uint8_t>(samples[k] >> 8);
    }
  }
  // The destination starts with values of its own (and one frame past n
  // that must stay as it is).
  auto startvalue = [](int32_t k) { return (k * 97) % 2000 - 1000; };
  for (int32_t k = 0; k < 2 * (n + 1); ++k) {
    if (c.set == Set::kFloat) {
      // The quarter would be lost if a mix step rounded what was already in the buffer, so it also
      // proves that silent sides are left alone.
      stages.buffers->mix[static_cast<size_t>(k)] = static_cast<float>(startvalue(k)) + 0.25f;
    } else {
      const int16_t v = static_cast<int16_t>(startvalue(k));
      // The integer set uses the same buffer memory as packed 16-bit lanes, so lane k lies at byte
      // 2 * k. Copying bytes avoids reading floats through a pointer of another type.
      std::memcpy(reinterpret_cast<uint8_t*>(stages.buffers->mix.data()) + 2 * k, &v, 2);
    }
  }

  ChannelStages channel;
  // Layouts are single bits, 1, 2, 4 and 8, while the table is indexed 0 to 3.
  const int32_t li = c.layout == 1 ? 0 : c.layout == 2 ? 1 : c.layout == 4 ? 2 : 3;
  // The table entry fills in the channel's mix and volume functions, so it has to run first. The
  // volume call then sets up the state in mainmix that the mix call reads; swapping these steps
  // would mix with unset volumes.
  stages.table.mixsteps[static_cast<size_t>(li)](channel.mainmix.data(), &channel.mixmain, &channel.volumemain);
  channel.volumemain(channel.mainmix.data(), c.volume.left, c.volume.right);
  channel.mixmain(channel.mainmix.data(), n, source.data(), stages.table.mixbuffer);

  // The loop runs one frame past n. There both the sample and the volume count as 0, so the start
  // value must still be in place.
  for (int32_t f = 0; f <= n; ++f) {
    for (int32_t side = 0; side < 2; ++side) {
      const int32_t k = 2 * f + side;
      const int32_t volume = side == 0 ? c.volume.left : c.volume.right;
      const int32_t s = f < n ? samples[static_cast<size_t>(f * ch + (ch == 2 ? side : 0))] : 0;
      const int32_t v = f < n ? volume : 0;
      if (c.set == Set::kFloat) {
        const double start = startvalue(k) + 0.25;
        const double got = stages.buffers->mix[static_cast<size_t>(k)];
        // Volumes 0 and 127 must be exact in the float set. Anything between is scaled by v / 127,
        // for example 1000 at 64 adds about 503.94, and gets a small tolerance.
        if (v == 0 || v == 127) {
          // Silent sides stay untouched, full sides add the sample unchanged.
          ASSERT_EQ(got, static_cast<float>(start + (v == 127 ? s : 0))) << "frame " << f << " side " << side;
        } else {
          ASSERT_NEAR(got, start + s * v / 127.0, 0.01) << "frame " << f << " side " << side;
        }
      } else {
        int16_t got;
        std::memcpy(&got, reinterpret_cast<const uint8_t*>(stages.buffers->mix.data()) + 2 * k, 2);
        // floor(x x volume / 256), added with saturation.
        const int32_t product = static_cast<int32_t>(std::floor(s * v / 256.0));
        const int32_t want = std::clamp(startvalue(k) + product, -32768, 32767);
        ASSERT_EQ(got, want) << "frame " << f << " side " << side;
      }
    }
  }
}

TEST_P(MixStep, AddsEachSideScaledByItsVolume) {
  for (const VolumeCase& v : kVolumes) {
    SCOPED_TRACE(v.name);
    checkmix({GetParam().set, GetParam().layout, v});
    // A failed ASSERT leaves only checkmix, not this loop, so the test has to ask before going on
    // to the next pair.
    if (HasFatalFailure()) return;
  }
}

TEST(MixStepInteger, TheContractsValues) {
  Stages stages(Set::kInteger);
  ChannelStages channel;
  auto lane = [&](int32_t k) {
    int16_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(stages.table.mixbuffer) + 2 * k, 2);
    return v;
  };
  auto setlane = [&](int32_t k, int16_t v) {
    std::memcpy(reinterpret_cast<uint8_t*>(stages.table.mixbuffer) + 2 * k, &v, 2);
  };

  // A 16-bit 32767 at volume 127 adds 16255; the converter doubles it.
  stages.clearmix();
  // 32767 * 127 / 256 is 16255.5, rounded down to 16255. For -32768 the product is exactly -16256,
  // which is why the two directions differ by one below.
  mixmmx16m(channel.mainmix.data(), &channel.mixmain, &channel.volumemain);
  channel.volumemain(channel.mainmix.data(), 127, 127);
  const int16_t loud = 32767;
  channel.mixmain(channel.mainmix.data(), 1, &loud, stages.table.mixbuffer);
  EXPECT_EQ(lane(0), 16255);
  EXPECT_EQ(lane(1), 16255);
  int16_t out[2];
  outmmx16s(1, stages.table.mixbuffer, out);
  EXPECT_EQ(out[0], 32510);

  // A lane of 30000 saturates when the voice adds its 16255.
  setlane(0, 30000);
  setlane(1, -30000);
  const int16_t quiet = -32768;
  channel.mixmain(channel.mainmix.data(), 1, &quiet, stages.table.mixbuffer);
  // Lane 1 goes the other way in the same call: -30000 - 16256 would be -46256, so it stops at
  // -32768.
  EXPECT_EQ(lane(0), 30000 - 16256);
  channel.mixmain(channel.mainmix.data(), 1, &loud, stages.table.mixbuffer);
  EXPECT_EQ(lane(0), 30000 - 16256 + 16255);
  // Lane 0 stands at 29999, and another 16255 would make 46254, so it must stop at 32767 instead
  // of wrapping to a negative value.
  channel.mixmain(channel.mainmix.data(), 1, &loud, stages.table.mixbuffer);
  EXPECT_EQ(lane(0), 32767);
  // Lane 1 is back at -258 by now. Two of these four calls bring it to the lower limit, and the
  // other two show that it stays there.
  channel.mixmain(channel.mainmix.data(), 1, &quiet, stages.table.mixbuffer);
  channel.mixmain(channel.mainmix.data(), 1, &quiet, stages.table.mixbuffer);
  channel.mixmain(channel.mainmix.data(), 1, &quiet, stages.table.mixbuffer);
  channel.mixmain(channel.mainmix.data(), 1, &quiet, stages.table.mixbuffer);
  EXPECT_EQ(lane(1), -32768);

  // An 8-bit -128 at volume 64 contributes -8192.
  stages.clearmix();
  // An 8-bit sample counts as 256 times its value, which cancels the division by 256: -128 * 64 =
  // -8192 and 127 * 64 = 8128.
  mixmmx8s(channel.mainmix.data(), &channel.mixmain, &channel.volumemain);
  channel.volumemain(channel.mainmix.data(), 64, 64);
  const int8_t frame[2] = {-128, 127};
  channel.mixmain(channel.mainmix.data(), 1, frame, stages.table.mixbuffer);
  EXPECT_EQ(lane(0), -8192);
  EXPECT_EQ(lane(1), 8128);
}

// 300 must act as 127, which adds the sample unchanged, and -5 as 0, which adds nothing. Exact
// comparison works because neither side is scaled.
TEST(MixStepFloat, VolumesOutsideTheirRangeAreClamped) {
  Stages stages(Set::kFloat);
  ChannelStages channel;
  mixfmono(channel.mainmix.data(), &channel.mixmain, &channel.volumemain);
  channel.volumemain(channel.mainmix.data(), 300, -5);
  stages.clearmix();
  const float s = 1000.0f;
  channel.mixmain(channel.mainmix.data(), 1, &s, stages.table.mixbuffer);
  EXPECT_EQ(stages.buffers->mix[0], 1000.0f);
  EXPECT_EQ(stages.buffers->mix[1], 0.0f);
}

// ---------------------------------------------------------------- output converters

struct ConvertCase {
  double left;
  double right;
  int32_t first;        // expected first output value (a byte, or a 16-bit sample)
  int32_t second = -1;  // stereo converters: the right output
};

// One converter with the facts needed to lay out its input and read its output. In mono rows only
// the first expected value is used.
struct ConverterTable {
  const char* name;
  OutputConverterFn convert;
  bool integer;  // the mix buffer holds 16-bit lanes
  bool stereo;
  bool bytes;  // 8-bit output
  std::vector<ConvertCase> cases;
};

// Float converters round halves to even, so 1.5 and 2.5 both give 2. Mono takes the mean: 300 and
// 212 give 256. The 8-bit pair differs: outf8s rounds to a whole sample and then shifts down, so
// -1 gives 0x7F, while outf8m rounds the quotient, so 768 and 0 give 1.5, then 2, then 130.
std::vector<ConverterTable> convertertables() {
  // Integer converters double each lane, since the mix steps halve on the way in: 16255 becomes
  // 32510, and in 8 bits 126 + 128 = 0xFE. In mono, doubling and averaging cancel, so the result
  // is the saturated sum of the lanes, such as 100 + 28 = 128.
  return {
      {"outf16s", outf16s, false, true, false,
       {{40000, -40000, 32767, -32768}, {0, -0.0, 0, 0}, {1.5, 2.5, 2, 2}, {-1.5, -2.5, -2, -2},
        {32766.6, -32767.5, 32767, -32768}, {600000, -600000, 32767, -32768},  // beyond 2^19: no wrap
        {1e9, -1e9, 32767, -32768}, {524288 + 100, -524288 - 100, 32767, -32768}, {0.4999, -0.5001, 0, -1}}},
      {"outf8s", outf8s, false, true, true,
       {{40000, -40000, 0xFF, 0x00}, {0, 0, 0x80, 0x80}, {255.6, -1, 129, 0x7F}, {32767, -32768, 0xFF, 0x00},
        {600000, -600000, 0xFF, 0x00}, {127.5, 128.5, 0x80, 0x80}}},
      {"outf16m", outf16m, false, false, false,
       {{300, 212, 256}, {40000, 40000, 32767}, {1, 2, 2}, {1, 4, 2}, {-1e6, 0, -32768}, {-3, 0, -2},
        {700000, 700000, 32767}}},
      {"outf8m", outf8m, false, false, true,
       {{300, 212, 129}, {0, 0, 0x80}, {65536, 0, 0xFF}, {-65536, -1, 0x00}, {256, 0, 0x80}, {768, 0, 130},
        {1e9, 1e9, 0xFF}, {-1e9, 0, 0x00}, {65279, 0, 0xFF}, {-65280, -256, 0x00}}},
      {"outmmx16s", outmmx16s, true, true, false,
       {{16255, -16256, 32510, -32512}, {20000, -20000, 32767, -32768}, {0, -1, 0, -2}, {32767, -32768, 32767, -32768}}},
      {"outmmx8s", outmmx8s, true, true, true,
       {{16255, 20000, 0xFE, 0xFF}, {-20000, 0, 0x00, 0x80}, {-1, 64, 0x7F, 0x80}, {128, -128, 0x81, 0x7F}}},
      {"outmmx16m", outmmx16m, true, false, false,
       {{20000, 20000, 32767}, {30000, -30000, 0}, {-20000, -20000, -32768}, {100, 28, 128}}},
      {"outmmx8m", outmmx8m, true, false, true,
       {{20000, 20000, 0xFF}, {0, 0, 0x80}, {128, 128, 0x81}, {-1, 0, 0x7F}, {-20000, -20000, 0x00}}},
  };
}

class OutputConverter : public ::testing::TestWithParam<ConverterTable> {};
INSTANTIATE_TEST_SUITE_P(AllEight, OutputConverter, ::testing::ValuesIn(convertertables()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(OutputConverter, ClampsAndRoundsEveryFrame) {
  const ConverterTable& t = GetParam();
  // Every case as one frame of one piece, repeated to 37 frames so that the
  // runs of 16 frames and the frames after them are all seen.
  constexpr int32_t kFrames = 37;
  // Eight bytes a frame is the float size. Integer rows fill only the first four bytes per frame,
  // matching their packed lanes.
  std::vector<uint8_t> mix(kFrames * 8);
  for (int32_t f = 0; f < kFrames; ++f) {
    const ConvertCase& c = t.cases[static_cast<size_t>(f) % t.cases.size()];
    if (t.integer) {
      const int16_t lanes[2] = {static_cast<int16_t>(c.left), static_cast<int16_t>(c.right)};
      std::memcpy(&mix[static_cast<size_t>(4 * f)], lanes, 4);
    } else {
      const float values[2] = {static_cast<float>(c.left), static_cast<float>(c.right)};
      std::memcpy(&mix[static_cast<size_t>(8 * f)], values, 8);
    }
  }
  const int32_t perframe = (t.stereo ? 2 : 1) * (t.bytes ? 1 : 2);
  // Four spare bytes after the output hold a marker value, so a converter that writes in whole
  // blocks past frame 37 is caught.
  std::vector<uint8_t> device(kFrames * perframe + 4, 0xCC);
  t.convert(kFrames, mix.data(), device.data());

  auto output = [&](int32_t k) -> int32_t {
    if (t.bytes) return device[static_cast<size_t>(k)];
    int16_t v;
    std::memcpy(&v, &device[static_cast<size_t>(2 * k)], 2);
    return v;
  };
  for (int32_t f = 0; f < kFrames; ++f) {
    const ConvertCase& c = t.cases[static_cast<size_t>(f) % t.cases.size()];
    SCOPED_TRACE("frame " + std::to_string(f) + " mix " + std::to_string(c.left) + ", " + std::to_string(c.right));
    if (t.stereo) {
      EXPECT_EQ(output(2 * f), c.first);
      EXPECT_EQ(output(2 * f + 1), c.second);
    } else {
      EXPECT_EQ(output(f), c.first);
    }
  }
  // Nothing is written past the n frames.
  for (size_t k = static_cast<size_t>(kFrames * perframe); k < device.size(); ++k) EXPECT_EQ(device[k], 0xCC);
}

// ---------------------------------------------------------------- clear, summing

TEST(MixBufferClear, ClearsExactlyTheWordsAsked) {
  // Both sets share this contract: the count is in 32-bit words and words 33 to 39 must keep their
  // pattern. The call with 0 has to come back without touching memory it was not given.
  for (ClearFn clear : {clearf, clearmmx}) {
    std::vector<uint32_t> words(40, 0xDEADBEEF);
    clear(words.data(), 33);  // two runs of 16 and one more
    for (size_t k = 0; k < words.size(); ++k) EXPECT_EQ(words[k], k < 33 ? 0u : 0xDEADBEEFu) << k;
    clear(words.data(), 0);
  }
  endblockf();
  endblockmmx();
}

// Left and right are added, not averaged, and no limit is applied: 30000 + 30000 stays 60000. The
// fourth output is outside the three frames and keeps its 7.
TEST(SendSumming, FoldsStereoToMono) {
  const std::vector<float> stereo = {1.0f, 2.0f, -3.5f, 0.5f, 30000.0f, 30000.0f};
  std::vector<float> mono(4, 7.0f);
  sumstereof(3, stereo.data(), mono.data());
  EXPECT_EQ(mono, (std::vector<float>{3.0f, -3.0f, 60000.0f, 7.0f}));
}

}  // namespace
