// Plain-sample decoders of both sets: once, looped and streamed reads, the
// zero-copy rule, the conversions and a stream supplier that runs dry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "sound/pcmdecode.h"
#include "stage_fixture.h"

namespace {

using soundtest::Set;
using soundtest::Stages;

struct LayoutCase {
  Set set;
  int32_t layout;
};

int32_t channelsof(int32_t layout) { return layout == kLayout8Stereo || layout == kLayout16Stereo ? 2 : 1; }
bool is16(int32_t layout) { return layout >= kLayout16Mono; }
int32_t bytesperframe(int32_t layout) { return channelsof(layout) * (is16(layout) ? 2 : 1); }

// Sample c of frame f of the test sound, in 16-bit units: every frame and
// channel different, negative values included.
int32_t soundsample(int32_t layout, int32_t f, int32_t c) {
  if (is16(layout)) return f * 37 + c * 1001 - 3000;
  return ((f * 3 + c * 50) % 256 - 128) * 256;
}

std::vector<uint8_t> makesound(int32_t layout, int32_t frames) {
  std::vector<uint8_t> out(static_cast<size_t>(frames * bytesperframe(layout)));
  for (int32_t f = 0; f < frames; ++f) {
    for (int32_t c = 0; c < channelsof(layout); ++c) {
      const int32_t v = soundsample(layout, f, c);
      if (is16(layout)) {
        const int16_t w = static_cast<int16_t>(v);
        std::memcpy(&out[static_cast<size_t>(f * bytesperframe(layout) + 2 * c)], &w, 2);
      } else {
        out[static_cast<size_t>(f * bytesperframe(layout) + c)] = static_cast<uint8_t>(v >> 8);
      }
    }
  }
  return out;
}

// A decoder of one set, layout and kind built straight from the stage table.
struct Decoder {
  Stages stages;
  int32_t layout;
  ChannelStages channel;
  std::vector<uint8_t> out = std::vector<uint8_t>(4096 * 8);

  Decoder(Set set, int32_t layout_, int32_t kindoffset, const void* data, int32_t length, int32_t loopstart,
          int32_t loopend)
      : stages(set), layout(layout_) {
    const int32_t slot = sndchainslot(layout, kCodecPlain, kindoffset == 2 ? kPlayStreamed : kPlayMemory,
                                      kindoffset == 1 ? 1 : 0);
    stages.table.decoders[static_cast<size_t>(slot)](channel.decoder.data(), data, length, loopstart, loopend,
                                                     &channel.read, &channel.position);
  }
  bool floatset() const { return !stages.integer(); }
  int32_t outframebytes() const { return floatset() ? 4 * channelsof(layout) : bytesperframe(layout); }

  // Reads n frames; *pointer receives where they are.
  int32_t read(int32_t n, const uint8_t** pointer) {
    void* buffer = out.data();
    const int32_t answer = channel.read(channel.decoder.data(), n, &buffer);
    *pointer = static_cast<const uint8_t*>(buffer);
    return answer;
  }
  // Sample c of delivered frame f, in 16-bit units.
  double sample(const uint8_t* frames, int32_t f, int32_t c) const {
    const int32_t k = f * channelsof(layout) + c;
    if (floatset()) {
      float v;
      std::memcpy(&v, frames + 4 * k, 4);
      return v;
    }
    if (is16(layout)) {
      int16_t v;
      std::memcpy(&v, frames + 2 * k, 2);
      return v;
    }
    return static_cast<int8_t>(frames[k]) * 256.0;
  }
  // Frames first..first+count-1 of the delivery are source frames from,
  // from+1, ... (-1: silence).
  void expectframes(const uint8_t* frames, int32_t first, int32_t count, int32_t from) const {
    for (int32_t f = 0; f < count; ++f) {
      for (int32_t c = 0; c < channelsof(layout); ++c) {
        const double want = from < 0 ? 0.0 : soundsample(layout, from + f, c);
        ASSERT_EQ(sample(frames, first + f, c), want) << "frame " << first + f << " channel " << c;
      }
    }
  }
};

class PlainDecoder : public ::testing::TestWithParam<LayoutCase> {};

std::string layoutcasename(const ::testing::TestParamInfo<LayoutCase>& info) {
  return testutil::case_name(soundtest::setname(info.param.set) + " layout " + std::to_string(info.param.layout));
}

INSTANTIATE_TEST_SUITE_P(
    BothSets, PlainDecoder,
    ::testing::Values(LayoutCase{Set::kFloat, 1}, LayoutCase{Set::kFloat, 2}, LayoutCase{Set::kFloat, 4},
                      LayoutCase{Set::kFloat, 8}, LayoutCase{Set::kInteger, 1}, LayoutCase{Set::kInteger, 2},
                      LayoutCase{Set::kInteger, 4}, LayoutCase{Set::kInteger, 8}),
    layoutcasename);

TEST_P(PlainDecoder, OncePlaysToTheEndThenSilenceThenEnds) {
  const auto data = makesound(GetParam().layout, 100);
  Decoder d(GetParam().set, GetParam().layout, 0, data.data(), 100, 0, 0);
  const uint8_t* frames = nullptr;

  ASSERT_EQ(d.read(60, &frames), 0);
  // The integer set hands out the sound's own data; the float set converts.
  if (d.floatset()) {
    EXPECT_EQ(frames, d.out.data());
  } else {
    EXPECT_EQ(frames, data.data());
  }
  d.expectframes(frames, 0, 60, 0);
  EXPECT_EQ(d.channel.position(d.channel.decoder.data()), 60);

  // 40 frames remain: copied, then 20 frames of silence; the end shows only
  // at the next read.
  ASSERT_EQ(d.read(60, &frames), 0);
  EXPECT_EQ(frames, d.out.data());
  d.expectframes(frames, 0, 40, 60);
  d.expectframes(frames, 40, 20, -1);
  EXPECT_EQ(d.read(60, &frames), -1);
  EXPECT_EQ(d.channel.position(d.channel.decoder.data()), 120);
}

TEST_P(PlainDecoder, OnceAskedForExactlyTheRestCopiesIt) {
  const auto data = makesound(GetParam().layout, 100);
  Decoder d(GetParam().set, GetParam().layout, 0, data.data(), 100, 0, 0);
  const uint8_t* frames = nullptr;
  ASSERT_EQ(d.read(30, &frames), 0);
  ASSERT_EQ(d.read(70, &frames), 0);
  EXPECT_EQ(frames, d.out.data());
  d.expectframes(frames, 0, 70, 30);
  EXPECT_EQ(d.read(1, &frames), -1);
}

TEST_P(PlainDecoder, LoopedWrapsFromTheLoopEndToTheLoopStart) {
  const auto data = makesound(GetParam().layout, 40);
  Decoder d(GetParam().set, GetParam().layout, 1, data.data(), 40, 10, 19);
  const uint8_t* frames = nullptr;

  ASSERT_EQ(d.read(15, &frames), 0);
  d.expectframes(frames, 0, 15, 0);
  // From 15: 15-19, 10-19, 10-19.
  ASSERT_EQ(d.read(25, &frames), 0);
  EXPECT_EQ(frames, d.out.data());
  d.expectframes(frames, 0, 5, 15);
  d.expectframes(frames, 5, 10, 10);
  d.expectframes(frames, 15, 10, 10);
  // The next read starts on the loop start and, although it fits before the
  // loop end, is copied: the frame before the loop start was not the one
  // given last.
  ASSERT_EQ(d.read(5, &frames), 0);
  EXPECT_EQ(frames, d.out.data());
  d.expectframes(frames, 0, 5, 10);
  // A looped sound never ends by itself.
  for (int32_t i = 0; i < 50; ++i) ASSERT_EQ(d.read(7, &frames), 0);
}

TEST_P(PlainDecoder, StreamedWithoutABufferIsSilenceThenEnds) {
  sndsetstreamsupplier(nullptr);
  Decoder d(GetParam().set, GetParam().layout, 2, nullptr, 0, 0, 0);
  EXPECT_EQ(d.channel.position, nullptr);
  const uint8_t* frames = nullptr;
  std::memset(d.out.data(), 0x5A, d.out.size());
  ASSERT_EQ(d.read(32, &frames), 0);
  EXPECT_EQ(frames, d.out.data());
  d.expectframes(frames, 0, 32, -1);
  EXPECT_EQ(d.read(32, &frames), -1);
  EXPECT_EQ(d.read(32, &frames), -1);
}

// ---------------------------------------------------------------- a scripted stream supplier

struct SupplyStep {
  int32_t answer;
  int32_t from;    // first frame of the test sound handed out, -1 for a null pointer
  int32_t frames;  // frames handed out
};

struct Script {
  std::vector<uint8_t> sound;
  std::vector<SupplyStep> steps;
  size_t next = 0;
  int32_t bytesperframe = 2;
};
Script g_script;

int32_t scriptedsupplier(const void** data, int32_t* frames) {
  if (g_script.next >= g_script.steps.size()) {
    *data = nullptr;
    *frames = 0;
    return 1;
  }
  const SupplyStep step = g_script.steps[g_script.next++];
  *data = step.from < 0 ? nullptr : g_script.sound.data() + step.from * g_script.bytesperframe;
  *frames = step.frames;
  return step.answer;
}

class StreamedDecoder : public PlainDecoder {
 protected:
  void SetUp() override {
    g_script = Script{};
    g_script.sound = makesound(GetParam().layout, 200);
    g_script.bytesperframe = bytesperframe(GetParam().layout);
    sndsetstreamsupplier(scriptedsupplier);
  }
  void TearDown() override { sndsetstreamsupplier(nullptr); }
};

INSTANTIATE_TEST_SUITE_P(
    BothSets, StreamedDecoder,
    ::testing::Values(LayoutCase{Set::kFloat, 1}, LayoutCase{Set::kFloat, 8}, LayoutCase{Set::kInteger, 1},
                      LayoutCase{Set::kInteger, 2}, LayoutCase{Set::kInteger, 4}, LayoutCase{Set::kInteger, 8}),
    layoutcasename);

TEST_P(StreamedDecoder, ReadsAcrossBuffersAndPointsOnlyBehindDeliveredFrames) {
  // Buffers of frames 0-9 and 10-39 of the sound, then the end.
  g_script.steps = {{0, 0, 10}, {0, 10, 30}};
  Decoder d(GetParam().set, GetParam().layout, 2, nullptr, 0, 0, 0);
  const uint8_t* frames = nullptr;

  // Across the two buffers: copied.
  ASSERT_EQ(d.read(12, &frames), 0);
  EXPECT_EQ(frames, d.out.data());
  d.expectframes(frames, 0, 12, 0);
  // Frames 12-19 lie whole in the second buffer, two frames into it: the
  // integer set points there.
  ASSERT_EQ(d.read(8, &frames), 0);
  if (d.floatset()) {
    EXPECT_EQ(frames, d.out.data());
  } else {
    EXPECT_EQ(frames, g_script.sound.data() + 12 * bytesperframe(GetParam().layout));
  }
  d.expectframes(frames, 0, 8, 12);
  // The rest of the buffer, then the supplier has no more: silence, and the
  // end at the next read.
  ASSERT_EQ(d.read(25, &frames), 0);
  d.expectframes(frames, 0, 20, 20);
  d.expectframes(frames, 20, 5, -1);
  EXPECT_EQ(d.read(4, &frames), -1);
}

TEST_P(StreamedDecoder, ANewBufferIsCopiedUntilTwoOfItsFramesWereGiven) {
  g_script.steps = {{0, 0, 50}};
  Decoder d(GetParam().set, GetParam().layout, 2, nullptr, 0, 0, 0);
  const uint8_t* frames = nullptr;
  // The first frames of a buffer have its chunk header before them.
  ASSERT_EQ(d.read(1, &frames), 0);  // the supplier is asked: copied
  EXPECT_EQ(frames, d.out.data());
  ASSERT_EQ(d.read(1, &frames), 0);  // position 1: copied
  EXPECT_EQ(frames, d.out.data());
  d.expectframes(frames, 0, 1, 1);
  ASSERT_EQ(d.read(3, &frames), 0);  // position 2: may point
  if (!d.floatset()) {
    EXPECT_EQ(frames, g_script.sound.data() + 2 * bytesperframe(GetParam().layout));
  }
  d.expectframes(frames, 0, 3, 2);
}

TEST_P(StreamedDecoder, ASupplierThatRunsDryMidRequestIsAskedAgainLater) {
  // 10 frames; then dry (a non-zero answer that leaves a buffer in place); a
  // buffer of 0 frames (dry as well, not asked forever); then frames 100-139.
  g_script.steps = {{0, 0, 10}, {1, 50, 5}, {0, 60, 0}, {0, 100, 40}};
  Decoder d(GetParam().set, GetParam().layout, 2, nullptr, 0, 0, 0);
  const uint8_t* frames = nullptr;

  ASSERT_EQ(d.read(25, &frames), 0);
  d.expectframes(frames, 0, 10, 0);
  d.expectframes(frames, 10, 15, -1);
  EXPECT_EQ(g_script.next, 2u);
  ASSERT_EQ(d.read(5, &frames), 0);  // the empty buffer: silence again
  d.expectframes(frames, 0, 5, -1);
  EXPECT_EQ(g_script.next, 3u);
  ASSERT_EQ(d.read(30, &frames), 0);  // the supplier has frames again
  d.expectframes(frames, 0, 30, 100);
  ASSERT_EQ(d.read(20, &frames), 0);
  d.expectframes(frames, 0, 10, 130);
  d.expectframes(frames, 10, 10, -1);
  EXPECT_EQ(d.read(1, &frames), -1);
}

// ---------------------------------------------------------------- looped: the zero-copy rule on the integer set

TEST(PlainDecoderInteger, LoopedPointsIntoTheDataOnlyTwoFramesPastTheLoopStart) {
  const auto data = makesound(kLayout16Mono, 40);
  Decoder d(Set::kInteger, kLayout16Mono, 1, data.data(), 40, 10, 19);
  const uint8_t* frames = nullptr;
  ASSERT_EQ(d.read(5, &frames), 0);  // 0-4: never looped yet, points
  EXPECT_EQ(frames, data.data());
  ASSERT_EQ(d.read(15, &frames), 0);  // 5-19: points, and jumps to 10
  EXPECT_EQ(frames, data.data() + 5 * 2);
  ASSERT_EQ(d.read(1, &frames), 0);  // 10: on the loop start, copied
  EXPECT_EQ(frames, d.out.data());
  // 11: the frame before (10) was given last, but the one before that was
  // frame 19, not frame 9: copied.
  ASSERT_EQ(d.read(3, &frames), 0);
  EXPECT_EQ(frames, d.out.data());
  d.expectframes(frames, 0, 3, 11);
  ASSERT_EQ(d.read(3, &frames), 0);  // 14: both frames before were given last
  EXPECT_EQ(frames, data.data() + 14 * 2);
  // Ending exactly on the loop end still points, and wraps.
  ASSERT_EQ(d.read(3, &frames), 0);  // 17-19
  EXPECT_EQ(frames, data.data() + 17 * 2);
  ASSERT_EQ(d.read(2, &frames), 0);  // 10-11: copied
  EXPECT_EQ(frames, d.out.data());
  d.expectframes(frames, 0, 2, 10);
}

TEST(PlainDecoderInteger, LoopedCopiedAcrossTheLoopEndStillKnowsItJumpedBack) {
  const auto data = makesound(kLayout8Stereo, 40);
  Decoder d(Set::kInteger, kLayout8Stereo, 1, data.data(), 40, 10, 19);
  const uint8_t* frames = nullptr;
  ASSERT_EQ(d.read(12, &frames), 0);  // 0-11: points
  EXPECT_EQ(frames, data.data());
  ASSERT_EQ(d.read(10, &frames), 0);  // 12-19, 10-11: copied across the loop end
  EXPECT_EQ(frames, d.out.data());
  d.expectframes(frames, 0, 8, 12);
  d.expectframes(frames, 8, 2, 10);
  // Position 12 after the jump: frames 10 and 11 were given last.
  ASSERT_EQ(d.read(2, &frames), 0);
  EXPECT_EQ(frames, data.data() + 12 * 2);
  ASSERT_EQ(d.read(7, &frames), 0);  // 14-19, 10: copied
  ASSERT_EQ(d.read(2, &frames), 0);  // 11: the frame before 10 was 19, not 9
  EXPECT_EQ(frames, d.out.data());
  d.expectframes(frames, 0, 2, 11);
}

TEST(PlainDecoderConversions, BytesBecomeSixteenBitUnits) {
  EXPECT_EQ(cvt8table[0x80], -32768.0f);
  EXPECT_EQ(cvt8table[0x7F], 32512.0f);
  EXPECT_EQ(cvt8table[0x00], 0.0f);
  EXPECT_EQ(cvt8table[0xFF], -256.0f);

  // Odd counts exercise the tails of the routines.
  const std::vector<uint8_t> bytes = {0x80, 0x7F, 0x00, 0xFF, 0x01, 0x40, 0xC0};
  std::vector<float> out(bytes.size(), 99.0f);
  cvt8f(static_cast<int32_t>(bytes.size()), bytes.data(), out.data());
  EXPECT_EQ(out, (std::vector<float>{-32768.0f, 32512.0f, 0.0f, -256.0f, 256.0f, 16384.0f, -16384.0f}));

  const std::vector<int16_t> words = {-32768, 32767, 0, -1, 1, 12345, -12345, 300, -300};
  std::vector<float> wide(words.size() + 1, 99.0f);
  cvt16f(static_cast<int32_t>(words.size()), words.data(), wide.data());
  for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(wide[i], static_cast<float>(words[i])) << i;
  EXPECT_EQ(wide.back(), 99.0f);  // nothing past the count
}

}  // namespace
