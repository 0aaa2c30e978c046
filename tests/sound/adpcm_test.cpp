// ADPCM decoders of both sets (XA blocks and IMA), once, looped and streamed,
// and the encoders of the data set decoded back through them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "mkdata/adpcm_encoder.h"
#include "mkdata/testsignal.h"
#include "sound/adpcmdecode.h"
#include "sound/pcmdecode.h"
#include "stage_fixture.h"

namespace {

using soundtest::Set;
using soundtest::Stages;

// ---------------------------------------------------------------- a scripted supplier

std::vector<mkdata::AdpcmBuffer> g_buffers;
// Index of the next buffer to hand out. It belongs to g_buffers, and both are reset after each
// test.
size_t g_next = 0;

// Hands out the scripted buffers in order, answering 0, and then 1 with no data once they are used
// up. The pointers lead into g_buffers, so that vector must not change while a stream is being
// decoded.
int32_t buffersupplier(const void** data, int32_t* frames) {
  if (g_next >= g_buffers.size()) {
    *data = nullptr;
    *frames = 0;
    return 1;
  }
  *data = g_buffers[g_next].bytes.data();
  *frames = g_buffers[g_next].frames;
  ++g_next;
  return 0;
}

// ---------------------------------------------------------------- a decoder from the table

enum class Kind { once, looped, streamed };

// One decoder stage taken from a set's table and driven directly, without the rest of the chain.
// The stage keeps its state in channel.decoder, and its constructor also supplies the read and
// position functions used below.
struct Decoder {
  Stages stages;
  int32_t channels;
  ChannelStages channel;
  // Room for the request and the 27 frames a block routine may write past it.
  std::vector<uint8_t> out = std::vector<uint8_t>(static_cast<size_t>(kDecodeFrames) * 8);

  Decoder(Set set, int32_t codec, int32_t channels_, Kind kind, const void* data, int32_t length,
          int32_t loopstart = 0, int32_t loopend = 0)
      : stages(set), channels(channels_) {
    const int32_t layout = channels == 2 ? kLayout16Stereo : kLayout16Mono;
    // The slot depends on layout, codec, memory or stream, and looped or not. A streamed decoder
    // is never asked for as looped here.
    const int32_t slot = sndchainslot(layout, codec, kind == Kind::streamed ? kPlayStreamed : kPlayMemory,
                                      kind == Kind::looped ? 1 : 0);
    DecoderCtor ctor = stages.table.decoders[static_cast<size_t>(slot)];
    EXPECT_NE(ctor, nullptr);
    // The constructor answers with the size of the state it placed in the channel, which has to
    // fit into the fixed decoder area.
    const int32_t size = ctor(channel.decoder.data(), data, length, loopstart, loopend, &channel.read,
                              &channel.position);
    EXPECT_GT(size, 0);
    EXPECT_LE(size, kDecoderArea);
  }
  bool floatset() const { return !stages.integer(); }

  // Reads n frames; the samples (interleaved) come back as doubles.
  int32_t read(int32_t n, std::vector<double>* samples) {
    // The buffer pointer goes in and out: a decoder may point it at another place, so the samples
    // are read through it and not from out.
    void* buffer = out.data();
    const int32_t answer = channel.read(channel.decoder.data(), n, &buffer);
    samples->clear();
    const auto* p = static_cast<const uint8_t*>(buffer);
    // All n frames are copied whatever the answer was, so after -1 the samples mean nothing.
    for (int32_t k = 0; k < n * channels; ++k) {
      if (floatset()) {
        float v;
        std::memcpy(&v, p + 4 * k, 4);
        samples->push_back(v);
      } else {
        int16_t v;
        std::memcpy(&v, p + 2 * k, 2);
        samples->push_back(v);
      }
    }
    return answer;
  }
  // Reads total frames in requests of the given sizes, cycling through them.
  std::vector<double> readall(int32_t total, const std::vector<int32_t>& sizes) {
    std::vector<double> all;
    std::vector<double> part;
    size_t i = 0;
    while (static_cast<int32_t>(all.size()) < total * channels) {
      // The last request is cut to what is left. For 700 frames in sizes 13, 64, 1, 200 and 27,
      // two rounds give 610, three more requests reach 688, and the next one asks for 12 instead
      // of 200.
      const int32_t n = std::min(sizes[i++ % sizes.size()], total - static_cast<int32_t>(all.size()) / channels);
      EXPECT_EQ(read(n, &part), 0);
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }
  // The XA decoders count the frames decoded so far, in whole blocks of 28, which can be more than
  // were delivered. The IMA decoder counts single frames.
  int32_t position() { return channel.position(channel.decoder.data()); }
};

std::string setcase(const ::testing::TestParamInfo<Set>& info) { return soundtest::setname(info.param); }

class Adpcm : public ::testing::TestWithParam<Set> {
 protected:
  void TearDown() override {
    // The supplier is global and hands out pointers into g_buffers, so it is removed before the
    // buffers go.
    sndsetstreamsupplier(nullptr);
    g_buffers.clear();
    g_next = 0;
  }
};
INSTANTIATE_TEST_SUITE_P(BothSets, Adpcm, ::testing::Values(Set::kFloat, Set::kInteger), setcase);

// ---------------------------------------------------------------- XA blocks

// One mono block: header, then 14 bytes of nibbles.
std::vector<uint8_t> xamono(uint8_t header, std::vector<uint8_t> nibbles) {
  // Missing nibble bytes become zeros, so the block always has its full 15 bytes and 28 samples.
  // The header holds the filter in its high nibble and the shift in its low one.
  nibbles.resize(14);
  nibbles.insert(nibbles.begin(), header);
  return nibbles;
}

// A row is chosen by the shift and a column by the nibble, 8 to 15 standing for -8 to -1. Nibble 7
// at shift 0 is 7 x 4096 = 28672. The integer set's table holds the same values times 256, to
// match filter products that are shifted right by 8 afterwards.
TEST(XaTables, NibbleRowsAreTheShiftedSignedNibbles) {
  EXPECT_EQ(xanibblesf[0][7], 28672.0f);
  EXPECT_EQ(xanibblesf[0][8], -32768.0f);
  EXPECT_EQ(xanibblesf[12][15], -1.0f);
  EXPECT_EQ(xanibblesf[4][9], -1792.0f);  // (-7 << 12) >> 4
  EXPECT_EQ(xanibblesmmx[4][9], -1792 * 256);
  EXPECT_EQ(xanibblesmmx[12][1], 256);
}

TEST_P(Adpcm, XaMonoFirstSamplesFollowTheShift) {
  struct Case {
    uint8_t header;
    double first, second;
  };
  // Filter 0 ignores the earlier samples, so the output is the scaled nibble alone. The high
  // nibble of 0x7F comes first: 7 and then -1, which at shift 0 are 28672 and -4096.
  for (const Case& c : {Case{0x0C, 7, -1}, Case{0x00, 28672, -4096}}) {
    const auto block = xamono(c.header, {0x7F});
    Decoder d(GetParam(), kCodecXa, 1, Kind::once, block.data(), 28);
    std::vector<double> s;
    ASSERT_EQ(d.read(28, &s), 0);
    EXPECT_EQ(s[0], c.first) << int(c.header);
    EXPECT_EQ(s[1], c.second) << int(c.header);
  }
}

TEST(XaBlocks, FilterOneOnAThousandGivesTheSetsOwnRounding) {
  const auto block = xamono(0x10, {});
  XaBlockRun<float> f;
  std::vector<float> fout(28);
  f.count = 1;
  f.input = block.data();
  f.output = fout.data();
  // The nibbles are all zero, so the first sample is the filter's share of the previous one: 1000
  // x 0.9375 = 937.5. The float set keeps the half and the integer set drops it.
  f.history = {1000.0f, 0.0f, 0.0f, 0.0f};
  xablockf16m(f);
  EXPECT_EQ(fout[0], 937.5f);
  EXPECT_EQ(f.count, -27);  // one whole block for one sample wanted

  XaBlockRun<int16_t> m;
  std::vector<int16_t> mout(28);
  m.count = 1;
  m.input = block.data();
  m.output = mout.data();
  m.history = {1000, 0, 0, 0};
  xablockmmx16m(m);
  EXPECT_EQ(mout[0], 937);
  // The input moves on by a whole block, one header and 14 nibble bytes, though only one sample
  // was wanted.
  EXPECT_EQ(m.input, block.data() + 15);
}

TEST(XaBlocks, IntegerSetKeepsTheLowSixteenBits) {
  // Filter 2 on 30000, 0 with nibble 7 at shift 0: (460 x 30000 + 28672 x
  // 256) >> 8 = 82578, kept as 82578 - 65536 x 1 = 17042.
  const auto block = xamono(0x20, {0x70});
  XaBlockRun<int16_t> m;
  std::vector<int16_t> out(28);
  m.count = 28;
  m.input = block.data();
  m.output = out.data();
  m.history = {30000, 0, 0, 0};
  xablockmmx16m(m);
  // A decoder that clamped would give 32767 here. The wrapped value also enters the history, so
  // clamping would change the samples after it as well.
  EXPECT_EQ(out[0], static_cast<int16_t>(82578 - 65536));
}

TEST(XaBlocks, StereoBlocksDecodeEachSideWithItsOwnHeader) {
  // Left filter 0 shift 12, right filter 0 shift 0; first frame 0x7F: left
  // nibble 7 -> 7, right nibble -1 -> -4096.
  std::vector<uint8_t> block(30, 0);
  // A stereo block has two header bytes, the first with both filters and the second with both
  // shifts, and then 28 bytes of one frame each. In the shift byte and in the frames the left side
  // is the high nibble.
  block[0] = 0x00;
  block[1] = 0xC0;
  block[2] = 0x7F;
  XaBlockRun<int16_t> m;
  std::vector<int16_t> out(56);
  m.count = 28;
  m.input = block.data();
  m.output = out.data();
  xablockmmx16s(m);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], -4096);
  EXPECT_EQ(m.input, block.data() + 30);
}

TEST_P(Adpcm, XaHeadersOutsideTheTablesReadAsFilterZeroShiftTwelve) {
  const auto sane = xamono(0x0C, {0x7F, 0x81, 0x23});
  std::vector<double> want;
  {
    Decoder d(GetParam(), kCodecXa, 1, Kind::once, sane.data(), 28);
    ASSERT_EQ(d.read(28, &want), 0);
  }
  // Filters run from 0 to 3 and shifts from 0 to 12. The list has headers with a bad filter, a bad
  // shift, and both; the whole block must decode as with 0x0C, so that no table is read past its
  // end.
  for (uint8_t header : {0x4C, 0xFC, 0x0D, 0x0F, 0xFF, 0x5E}) {
    const auto bad = xamono(header, {0x7F, 0x81, 0x23});
    Decoder d(GetParam(), kCodecXa, 1, Kind::once, bad.data(), 28);
    std::vector<double> got;
    ASSERT_EQ(d.read(28, &got), 0);
    EXPECT_EQ(got, want) << "header " << int(header);
  }
}

// ---------------------------------------------------------------- XA once

TEST_P(Adpcm, XaOnceOfThirtySamplesReadAs256) {
  std::vector<uint8_t> data(30, 0x11);  // two mono blocks: filter 1, shift 1
  // Both headers are overwritten with filter 0 and shift 12, so every nibble 1 decodes to a sample
  // of 1.
  data[0] = 0x0C;
  data[15] = 0x0C;
  Decoder d(GetParam(), kCodecXa, 1, Kind::once, data.data(), 30);
  std::vector<double> s;
  ASSERT_EQ(d.read(256, &s), 0);
  // 30 samples need two blocks, and the position counts both in full: 2 x 28 = 56.
  EXPECT_EQ(d.position(), 56);
  // Block 2 is given as decoded, past the length, then silence.
  EXPECT_NE(s[40], 0.0);
  for (size_t k = 56; k < 256; ++k) ASSERT_EQ(s[k], 0.0) << k;
  // The request that runs out of data is still answered with 0 and filled up with silence. The end
  // is reported only by the one after it.
  EXPECT_EQ(d.read(256, &s), -1);
}

TEST_P(Adpcm, XaOnceCarriesWhatARequestDidNotTake) {
  const std::vector<int16_t> tone = mkdata::mk_sine(84, 40, 9000);
  mkdata::XaEncoderState st;
  const auto data = mkdata::mk_xa_encode(tone, 1, st);
  std::vector<double> whole;
  {
    Decoder ref(GetParam(), kCodecXa, 1, Kind::once, data.data(), 84);
    ASSERT_EQ(ref.read(84, &whole), 0);
  }
  Decoder d(GetParam(), kCodecXa, 1, Kind::once, data.data(), 84);
  std::vector<double> s;
  ASSERT_EQ(d.read(10, &s), 0);
  EXPECT_EQ(d.position(), 28);  // one block decoded, 18 frames carried
  EXPECT_EQ(s, std::vector<double>(whole.begin(), whole.begin() + 10));
  ASSERT_EQ(d.read(10, &s), 0);
  EXPECT_EQ(d.position(), 28);  // taken from the carry without decoding
  EXPECT_EQ(s, std::vector<double>(whole.begin() + 10, whole.begin() + 20));
  // The carry still holds 8 frames. The other 42 need two more blocks, which brings the position
  // to 84 and leaves 14 frames carried.
  ASSERT_EQ(d.read(50, &s), 0);
  EXPECT_EQ(d.position(), 84);
  EXPECT_EQ(s, std::vector<double>(whole.begin() + 20, whole.begin() + 70));
}

TEST_P(Adpcm, XaOnceKeepsTheLastSampleWhenARequestStopsJustShortOfIt) {
  const std::vector<int16_t> ramp = mkdata::mk_ramp(30, -3000, 200);
  mkdata::XaEncoderState st;
  const auto data = mkdata::mk_xa_encode(ramp, 1, st);
  std::vector<double> whole;
  {
    Decoder ref(GetParam(), kCodecXa, 1, Kind::once, data.data(), 30);
    ASSERT_EQ(ref.read(30, &whole), 0);
  }
  Decoder d(GetParam(), kCodecXa, 1, Kind::once, data.data(), 30);
  std::vector<double> s;
  // Stops one frame before the end, after both blocks have been decoded. The decoder must not
  // report the end while a sample is still in the carry.
  ASSERT_EQ(d.read(29, &s), 0);
  ASSERT_EQ(d.read(5, &s), 0);  // the 30th sample comes from the carry
  EXPECT_EQ(s[0], whole[29]);
  // Here the silence starts right behind frame 30, the length of the sound, although the second
  // block has room for 26 more frames.
  for (size_t k = 1; k < 5; ++k) EXPECT_EQ(s[k], 0.0);
  EXPECT_EQ(d.read(5, &s), -1);
}

// ---------------------------------------------------------------- XA looped

TEST_P(Adpcm, XaLoopPlaysToItsEndFrameAndBackForEver) {
  const std::vector<int16_t> tone = mkdata::mk_sine(140, 37, 12000);
  mkdata::XaEncoderState st;
  const auto data = mkdata::mk_xa_encode(tone, 1, st);
  std::vector<double> whole;
  {
    Decoder ref(GetParam(), kCodecXa, 1, Kind::once, data.data(), 140);
    ASSERT_EQ(ref.read(140, &whole), 0);
  }
  struct Loop {
    int32_t start, end;
  };
  // An XA loop includes its end frame. The cases are one exact block, a start and an end inside
  // blocks, a loop within a single block, the whole sound, and a loop of one frame.
  for (const Loop loop : {Loop{56, 83}, Loop{60, 100}, Loop{3, 20}, Loop{0, 139}, Loop{30, 30}}) {
    SCOPED_TRACE(std::to_string(loop.start) + ".." + std::to_string(loop.end));
    Decoder d(GetParam(), kCodecXa, 1, Kind::looped, data.data(), 140, loop.start, loop.end);
    const std::vector<double> got = d.readall(700, {13, 64, 1, 200, 27});
    // The expected output is frames 0 to end once, then start to end over and over. It is taken
    // from a single straight pass, so after each jump the filter history must be what it was when
    // the start was first reached, or the samples would differ.
    std::vector<double> want(whole.begin(), whole.begin() + loop.end + 1);
    while (want.size() < got.size()) {
      want.insert(want.end(), whole.begin() + loop.start, whole.begin() + loop.end + 1);
    }
    want.resize(got.size());
    EXPECT_EQ(got, want);
  }
}

// ---------------------------------------------------------------- once, looped and streamed agree


struct AgreeCase {
  // Goes into the test name.
  const char* name;
  int32_t codec;
  int32_t channels;
};

class AdpcmAgree : public ::testing::TestWithParam<std::tuple<Set, AgreeCase>> {
 protected:
  void TearDown() override {
    sndsetstreamsupplier(nullptr);
    g_buffers.clear();
    g_next = 0;
  }
};

TEST_P(AdpcmAgree, OnceLoopedAndStreamedGiveTheSameFrames) {
  const auto [set, c] = GetParam();
  // 1131 frames end 11 frames into the 41st XA block, so the last block is only partly used.
  constexpr int32_t kFrames = 28 * 40 + 11;
  const auto left = mkdata::mk_sine(kFrames, 50, 10000);
  const auto right = mkdata::mk_noise(kFrames, 7, 6000);
  const auto samples = c.channels == 2 ? mkdata::mk_stereo(left, right) : left;
  std::vector<uint8_t> data;
  if (c.codec == kCodecXa) {
    mkdata::XaEncoderState st;
    data = mkdata::mk_xa_encode(samples, c.channels, st);
  } else {
    mkdata::ImaEncoderState st;
    data = mkdata::mk_ima_encode(samples, c.channels, st);
  }
  const std::vector<int32_t> sizes = {256, 3, 57, 28, 100};
  Decoder once(set, c.codec, c.channels, Kind::once, data.data(), kFrames);
  // The three decoders are read in different request sizes, so that equal results also show that
  // the frames do not depend on where requests begin and end.
  const std::vector<double> a = once.readall(kFrames, sizes);
  // A loop over the whole sound plays it once before jumping back (IMA
  // jumps back on its end frame, so that loop ends one frame later).
  const int32_t loopend = c.codec == kCodecIma ? kFrames : kFrames - 1;
  // The length is one frame more than was encoded, so that the IMA loop's end frame still lies
  // inside the sound.
  Decoder looped(set, c.codec, c.channels, Kind::looped, data.data(), kFrames + 1, 0, loopend);
  const std::vector<double> b = looped.readall(kFrames, {7, 200, 31});
  EXPECT_EQ(a, b);

  // Neither buffer size divides the sound: 196 frames for XA, seven whole blocks, and 211 for IMA
  // both give six buffers with a shorter last one. The buffers and the supplier are in place
  // before the streamed decoder is built, which gets no data itself.
  g_buffers = c.codec == kCodecXa ? mkdata::mk_xa_stream(samples, c.channels, 28 * 7)
                                  : mkdata::mk_ima_stream(samples, c.channels, 211);
  g_next = 0;
  sndsetstreamsupplier(buffersupplier);
  Decoder streamed(set, c.codec, c.channels, Kind::streamed, nullptr, 0);
  const std::vector<double> s = streamed.readall(kFrames, {99, 1, 256});
  ASSERT_EQ(s.size(), a.size());
  // The buffer headers carry the integer decoder's state, which the float
  // XA decoder (unrounded) only approaches: it agrees there within a few
  // units; everything else agrees exactly.
  const double tolerance = set == Set::kFloat && c.codec == kCodecXa ? 80.0 : 0.0;
  for (size_t k = 0; k < a.size(); ++k) ASSERT_NEAR(s[k], a[k], tolerance) << "sample " << k;
  // The supplier is out: silence, then the end.
  std::vector<double> rest;
  ASSERT_EQ(streamed.read(40, &rest), 0);
  for (double v : rest) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(streamed.read(40, &rest), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, AdpcmAgree,
    ::testing::Combine(::testing::Values(Set::kFloat, Set::kInteger),
                       ::testing::Values(AgreeCase{"xa mono", kCodecXa, 1}, AgreeCase{"xa stereo", kCodecXa, 2},
                                         AgreeCase{"ima mono", kCodecIma, 1},
                                         AgreeCase{"ima stereo", kCodecIma, 2})),
    [](const auto& info) {
      // gtest takes only letters, digits and underscores in these names, and the labels contain
      // spaces.
      return testutil::case_name(soundtest::setname(std::get<0>(info.param)) + " " + std::get<1>(info.param).name);
    });

// ---------------------------------------------------------------- IMA

TEST(ImaTables, DifferencesFollowTheStepBits) {
  EXPECT_EQ(imasteps.front(), 7);
  EXPECT_EQ(imasteps.back(), 32767);
  // Each bit of the nibble adds the step shifted down, and each part is truncated by itself. Step
  // 7 gives 0 + 7 + 3 + 1 = 11, where 7 x 15 / 8 in one go would give 13.
  EXPECT_EQ(imadifferences[0][7], 11);   // 0 + 7 + 3 + 1
  EXPECT_EQ(imadifferences[0][15], -11);
  EXPECT_EQ(imadifferences[88][0], 4095);
  // The sum is 61436, too large for a 16-bit sample, so the routines have to clamp the predictor
  // after adding it.
  EXPECT_EQ(imadifferences[88][7], 4095 + 32767 + 16383 + 8191);
}

TEST_P(Adpcm, ImaNibbleSevenFromRest) {
  // The high nibble is decoded first, so this is a 7. From step index 0 it adds 11 to the
  // predictor and 8 to the index.
  const uint8_t data[] = {0x70};
  ImaRun run;
  run.count = 1;
  run.data = data;
  std::vector<float> f(2);
  std::vector<int16_t> m(2);
  run.output = GetParam() == Set::kFloat ? static_cast<void*>(f.data()) : static_cast<void*>(m.data());
  if (GetParam() == Set::kFloat) {
    imadecf16m(run);
    EXPECT_EQ(f[0], 11.0f);
  } else {
    imadecmmx16m(run);
    EXPECT_EQ(m[0], 11);
  }
  EXPECT_EQ(run.predictor[0], 11);
  EXPECT_EQ(run.index[0], 8);
  EXPECT_EQ(run.position, 1);
}

TEST(ImaRoutines, PredictorAndIndexClamp) {
  struct Case {
    const char* name;
    int32_t predictor, index;
    uint8_t byte;
    int32_t wantpredictor, wantindex;
  };
  // The index selects a table row from 0 to 88, so it is clamped before use as well as after its
  // change. An index of 200 is read as 88, adds 4095 for nibble 0, and then drops by 1 to 87. In
  // the last case 32767 + 4095 is clamped to 32767, and 88 + 2 back to 88.
  const Case cases[] = {
      {"large step up clamps at 32767", 32760, 60, 0x70, 32767, 68},
      {"large step down clamps at -32768", -32760, 60, 0xF0, -32768, 68},
      {"index above 88 clamps first", 0, 200, 0x00, 4095, 87},
      {"index below 0 clamps first", 0, -5, 0x00, 0, 0},
      {"index stays at 88", 0, 88, 0x40, 32767, 88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t data[] = {c.byte};
    std::vector<int16_t> out(2);
    ImaRun run;
    run.count = 1;
    run.data = data;
    run.output = out.data();
    run.predictor[0] = c.predictor;
    run.index[0] = c.index;
    imadecmmx16m(run);
    EXPECT_EQ(run.predictor[0], c.wantpredictor);
    EXPECT_EQ(out[0], c.wantpredictor);
    EXPECT_EQ(run.index[0], c.wantindex);
  }
}

TEST(ImaRoutines, MonoTakesTheHighNibbleFirstAndStereoOneByteAFrame) {
  const uint8_t data[] = {0x17, 0x70};
  std::vector<int16_t> out(4);
  ImaRun mono;
  mono.count = 1;
  // A mono position counts nibbles, two to a byte, with the even ones high. A stereo position
  // counts bytes, with the left side in the high nibble and each side keeping its own predictor
  // and index.
  mono.position = 1;  // the low nibble of byte 0: 7
  mono.data = data;
  mono.output = out.data();
  imadecmmx16m(mono);
  EXPECT_EQ(out[0], 11);
  ImaRun stereo;
  stereo.count = 2;
  stereo.data = data;
  stereo.output = out.data();
  imadecmmx16s(stereo);
  EXPECT_EQ(out[0], 1);   // left nibble 1: 0 + 1
  EXPECT_EQ(out[1], 11);  // right nibble 7
  EXPECT_EQ(out[2], 12);  // left 7 at index 0 (1 kept it at 0): 1 + 11
  EXPECT_EQ(out[3], 13);  // right 0 at index 8: 11 + 16 / 8
}

TEST_P(Adpcm, ImaOnceEndsWithSilenceThenMinusOne) {
  const auto tone = mkdata::mk_sine(50, 20, 5000);
  mkdata::ImaEncoderState st;
  const auto data = mkdata::mk_ima_encode(tone, 1, st);
  Decoder d(GetParam(), kCodecIma, 1, Kind::once, data.data(), 50);
  std::vector<double> s;
  ASSERT_EQ(d.read(40, &s), 0);
  EXPECT_EQ(d.position(), 40);
  ASSERT_EQ(d.read(40, &s), 0);
  // The second request holds frames 40 to 49 and then 30 frames of silence, and still answers 0.
  EXPECT_NE(s[9], 0.0);
  for (size_t k = 10; k < 40; ++k) EXPECT_EQ(s[k], 0.0);
  EXPECT_EQ(d.read(1, &s), -1);
}

TEST_P(Adpcm, ImaLoopDoesNotPlayItsEndFrame) {
  for (int32_t channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const auto tone = mkdata::mk_sine(60 * channels, 23, 7000);
    mkdata::ImaEncoderState st;
    const auto data = mkdata::mk_ima_encode(tone, channels, st);
    std::vector<double> whole;
    {
      Decoder ref(GetParam(), kCodecIma, channels, Kind::once, data.data(), 60);
      ASSERT_EQ(ref.read(60, &whole), 0);
    }
    // The end frame is not played, unlike in XA: 17 to 41 repeats frames 17 to 40, 24 at a time.
    // The odd start makes the mono loop begin at the low nibble of a byte.
    Decoder d(GetParam(), kCodecIma, channels, Kind::looped, data.data(), 60, 17, 41);
    const std::vector<double> got = d.readall(300, {5, 64, 1});
    const auto c = static_cast<size_t>(channels);
    // Offsets into the interleaved samples are frames times channels. Every repeat must match the
    // first pass, so the predictor and index at frame 17 have to be restored on each jump.
    std::vector<double> want(whole.begin(), whole.begin() + 41 * static_cast<ptrdiff_t>(c));
    while (want.size() < got.size()) {
      want.insert(want.end(), whole.begin() + 17 * static_cast<ptrdiff_t>(c),
                  whole.begin() + 41 * static_cast<ptrdiff_t>(c));
    }
    want.resize(got.size());
    EXPECT_EQ(got, want);
  }
}

TEST_P(Adpcm, AdpcmLoopsThatCannotPlayAreRefusedAtOpen) {
  Stages s(GetParam());
  std::vector<uint8_t> data(4096);
  struct Case {
    int32_t codec, layout, loopstart, loopend, result;
  };
  // The limits follow from how each codec treats its end frame. From 40 to 40 is one frame in XA
  // but none in IMA, and in a sound of 200 frames the last frame XA can play is 199. A negative
  // start is accepted and taken as 0.
  const Case cases[] = {
      {kCodecXa, kLayout16Mono, 60, 40, -7},     // end before start
      {kCodecIma, kLayout16Stereo, 60, 40, -7},  // end before start
      {kCodecIma, kLayout16Mono, 40, 40, -7},    // an IMA loop of no frames
      {kCodecXa, kLayout16Mono, 40, 40, 0},      // one XA frame, played
      {kCodecIma, kLayout16Mono, -1, 1, 0},      // from frame 0
      {kCodecXa, kLayout16Stereo, 0, 200, -7},   // end past the length
  };
  for (const Case& c : cases) {
    ChainSound sound;
    sound.layout = c.layout;
    sound.codec = c.codec;
    sound.data = data.data();
    sound.length = 200;
    sound.loopstart = c.loopstart;
    sound.loopend = c.loopend;
    ChannelStages channel;
    EXPECT_EQ(sndopenchain(s.table, channel, sound, 0, 0x10000, 127, 127, 0, 0), c.result)
        << c.codec << " " << c.loopstart << ".." << c.loopend;
  }
}

// ---------------------------------------------------------------- encoder round trips

struct RoundTrip {
  const char* name;
  std::vector<int16_t> samples;  // mono
  // Limits in sample units, for the error against the original samples and not against the
  // encoder's own reconstruction. Zeros demand an exact result.
  double imarms, imapeak;        // largest RMS and peak error allowed
  double xarms, xapeak;
};

std::vector<RoundTrip> roundtrips() {
  std::vector<int16_t> steps;
  // The level changes every 70 samples, two and a half XA blocks, so the edges fall by turns
  // inside a block and between two blocks.
  for (int32_t i = 0; i < 28 * 30; ++i) steps.push_back((i / 70) % 2 == 0 ? 32767 : -32768);
  // Bounds a little above what the encoders reach. IMA starts from step
  // index 0 and needs a few dozen samples to reach a loud tone, and cannot
  // follow a full-scale step at all for a while; the float XA decoder does
  // not round, so it drifts from the integer reconstruction the encoder
  // aims at by up to a few dozen units on its steepest filter.
  return {
      {"tone", mkdata::mk_sine(28 * 40, 63, 12000), 400, 6000, 40, 320},
      {"quiet tone", mkdata::mk_sine(28 * 40, 200, 300), 1, 3, 32, 40},
      {"noise", mkdata::mk_noise(28 * 40, 99, 8000), 900, 6500, 330, 850},
      {"silence", std::vector<int16_t>(28 * 20, 0), 0, 0, 0, 0},
      {"full-scale steps", steps, 19000, 65535, 2200, 4100},
  };
}

struct Errors {
  double rms = 0;
  double peak = 0;
};
// Compares over the length of want, so got must be at least that long and want must not be empty.
// The RMS is the root of the mean squared difference; the peak is the largest single one.
Errors errors(const std::vector<double>& got, const std::vector<int16_t>& want) {
  Errors e;
  double sum = 0;
  for (size_t k = 0; k < want.size(); ++k) {
    const double d = std::abs(got[k] - want[k]);
    sum += d * d;
    e.peak = std::max(e.peak, d);
  }
  e.rms = std::sqrt(sum / static_cast<double>(want.size()));
  return e;
}

TEST_P(Adpcm, EncodersRoundTripWithinTheirStatedErrors) {
  for (const RoundTrip& r : roundtrips()) {
    for (int32_t codec : {kCodecIma, kCodecXa}) {
      SCOPED_TRACE(std::string(r.name) + (codec == kCodecXa ? " xa" : " ima"));
      const auto n = static_cast<int32_t>(r.samples.size());
      std::vector<uint8_t> data;
      if (codec == kCodecXa) {
        mkdata::XaEncoderState st;
        data = mkdata::mk_xa_encode(r.samples, 1, st);
        // Partial blocks are rounded up to whole ones of 15 bytes: 840 samples make 30 blocks and
        // 450 bytes.
        EXPECT_EQ(data.size(), static_cast<size_t>((n + 27) / 28 * 15));
        // Steps from header to header. A filter above 3 or a shift above 12 would be replaced by
        // the decoder, and the block would then play as something else than was encoded.
        for (size_t b = 0; b < data.size(); b += 15) {
          EXPECT_LE(data[b] >> 4, 3);
          EXPECT_LE(data[b] & 15, 12);
        }
      } else {
        mkdata::ImaEncoderState st;
        data = mkdata::mk_ima_encode(r.samples, 1, st);
      }
      Decoder d(GetParam(), codec, 1, Kind::once, data.data(), n);
      std::vector<double> got;
      ASSERT_EQ(d.read(n, &got), 0);
      const Errors e = errors(got, r.samples);
      EXPECT_LE(e.rms, codec == kCodecXa ? r.xarms : r.imarms);
      EXPECT_LE(e.peak, codec == kCodecXa ? r.xapeak : r.imapeak);
    }
  }
}

TEST(AdpcmEncoders, XaReconstructionIsTheIntegerDecodersOwn) {
  // The encoder's final state equals the decoder's history after the data.
  const auto tone = mkdata::mk_stereo(mkdata::mk_sine(28 * 9, 31, 20000), mkdata::mk_noise(28 * 9, 3, 20000));
  mkdata::XaEncoderState st;
  const auto data = mkdata::mk_xa_encode(tone, 2, st);
  XaBlockRun<int16_t> run;
  std::vector<int16_t> out(28 * 9 * 2);
  // Nine whole blocks, so the last decoded frame is also the last encoded one, with no padding
  // behind it to change the history.
  run.count = 28 * 9;
  run.input = data.data();
  run.output = out.data();
  xablockmmx16s(run);
  EXPECT_EQ(run.history, st.history);
  // The newest left sample is history[0] and the newest right one history[2].
  EXPECT_EQ(out[out.size() - 2], st.history[0]);
  EXPECT_EQ(out.back(), st.history[2]);
}

TEST(AdpcmEncoders, HeadersCarryTheStateAtEachBufferStart) {
  const auto tone = mkdata::mk_sine(100, 17, 9000);
  const auto buffers = mkdata::mk_ima_stream(tone, 1, 40);
  ASSERT_EQ(buffers.size(), 3u);
  EXPECT_EQ(buffers[0].frames, 40);
  EXPECT_EQ(buffers[2].frames, 20);
  // An 8-byte header and 20 mono samples at two to a byte.
  EXPECT_EQ(buffers[2].bytes.size(), 8u + 10u);
  mkdata::ImaEncoderState st;
  // The third buffer starts at sample 80, so its header must equal the state of an encoder that
  // has just taken the first 80. A stream decoder can then go on from there.
  mkdata::mk_ima_encode(std::vector<int16_t>(tone.begin(), tone.begin() + 80), 1, st);
  const auto header = mkdata::mk_ima_header(st, 1);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), buffers[2].bytes.begin()));
  const auto xa = mkdata::mk_xa_stream(tone, 1, 40);  // whole blocks: 28 frames
  ASSERT_EQ(xa.size(), 4u);
  // XA buffers hold whole blocks, so a request for 40 frames is cut to 28. The 100 samples split
  // into 28, 28, 28 and 16, and the frame count of the last buffer leaves out its padding.
  EXPECT_EQ(xa[3].frames, 16);
}

}  // namespace
