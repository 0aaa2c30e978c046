// The stage table: registration on both sets, chain selection with its
// refusals, and whole channels rendered piece by piece.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/case_name.h"
#include "mkdata/testsignal.h"
#include "sound/mixsteps.h"
#include "sound/adpcmdecode.h"
#include "sound/pcmdecode.h"
#include "sound/resample.h"
#include "sound/speech.h"
#include "stage_fixture.h"

namespace {

using soundtest::Set;
using soundtest::Stages;

// Turns a function pointer into the plain number that sndstageslot answers, so routines of
// different signatures can share one expected list. An expected empty slot is then written as 0.
template <class F>
uintptr_t fn(F* f) {
  return reinterpret_cast<uintptr_t>(f);
}

// ---------------------------------------------------------------- registration

TEST(StageRegistration, FloatSetOnAProcessorWithoutMmx) {
  Stages s(Set::kFloat);
  const StageTable& t = s.table;
  // Listed in slot order: three slots per layout (once, looped, streamed) for layouts 1, 2, 4 and
  // 8. The streamed decoder of layout 4 is therefore slot 2 x 3 + 2 = 8.
  const std::vector<uintptr_t> decoders = {
      fn(pcmoncef<1>), fn(pcmloopf<1>), fn(pcmstreamf<1>), fn(pcmoncef<2>), fn(pcmloopf<2>), fn(pcmstreamf<2>),
      fn(pcmoncef<4>), fn(pcmloopf<4>), fn(pcmstreamf<4>), fn(pcmoncef<8>), fn(pcmloopf<8>), fn(pcmstreamf<8>)};
  for (int32_t slot = 0; slot < 12; ++slot) EXPECT_EQ(sndstageslot(t, slot), decoders[static_cast<size_t>(slot)]) << slot;
  // ADPCM has slots for layouts 4 and 8 only, so each codec takes six: xa at 12 to 17, ima at 18
  // to 23.
  const std::vector<uintptr_t> adpcm = {
      fn(xaoncef<4>),  fn(xaloopf<4>),  fn(xastreamf<4>),  fn(xaoncef<8>),  fn(xaloopf<8>),  fn(xastreamf<8>),
      fn(imaoncef<4>), fn(imaloopf<4>), fn(imastreamf<4>), fn(imaoncef<8>), fn(imaloopf<8>), fn(imastreamf<8>)};
  for (int32_t slot = 12; slot < 24; ++slot) EXPECT_EQ(sndstageslot(t, slot), adpcm[static_cast<size_t>(slot - 12)]) << slot;
  // The zeros are slots that must stay empty, so a routine registered there by mistake fails the
  // test too.
  const std::vector<uintptr_t> speech = {fn(spchoncef), 0, 0, fn(spchoncef), 0, fn(spchstreamf)};
  for (int32_t slot = 24; slot < 30; ++slot) EXPECT_EQ(sndstageslot(t, slot), speech[static_cast<size_t>(slot - 24)]) << slot;
  // Four mix steps (30 to 33), eight resampler slots with the nearest ones before the
  // interpolating ones (34 to 41), four converters (42 to 45), then clear and end of block. The
  // float mix steps and resamplers differ by channel count alone, so each pair stands twice.
  const std::vector<uintptr_t> rest = {fn(mixfmono),   fn(mixfstereo),   fn(mixfmono),  fn(mixfstereo),
                                       fn(rsnearmono), fn(rsnearstereo), fn(rsnearmono), fn(rsnearstereo),
                                       fn(rslinmono),  fn(rslinstereo),  fn(rslinmono), fn(rslinstereo),
                                       fn(outf8m),     fn(outf8s),       fn(outf16m),   fn(outf16s),
                                       fn(clearf),     fn(endblockf)};
  for (int32_t slot = 30; slot < 48; ++slot) EXPECT_EQ(sndstageslot(t, slot), rest[static_cast<size_t>(slot - 30)]) << slot;
  EXPECT_EQ(sndstageslot(t, 48), reinterpret_cast<uintptr_t>(s.buffers->mix.data()));
  EXPECT_EQ(sndstageslot(t, 49), reinterpret_cast<uintptr_t>(s.buffers->decode.data()));
  EXPECT_EQ(sndstageslot(t, 50), reinterpret_cast<uintptr_t>(s.buffers->resampled.data()));
  // The three buffers must start on 8-byte boundaries, whichever set is registered.
  for (int32_t slot = 48; slot <= 50; ++slot) EXPECT_EQ(sndstageslot(t, slot) % 8, 0u);
  // Slot 51 tells the sets apart: 1 for the float set, 0 for the integer set. Slot 52 reads back
  // the enable switch, which Stages leaves at 1.
  EXPECT_EQ(sndstageslot(t, 51), 1u);
  EXPECT_EQ(sndstageslot(t, 52), 1u);
  // Numbers just outside 0 to 52 must answer 0 rather than read past the table.
  EXPECT_EQ(sndstageslot(t, 53), 0u);
  EXPECT_EQ(sndstageslot(t, -1), 0u);
}

TEST(StageRegistration, IntegerSetOnAProcessorWithMmx) {
  Stages s(Set::kInteger);
  const StageTable& t = s.table;
  const std::vector<uintptr_t> decoders = {
      fn(pcmoncemmx<1>), fn(pcmloopmmx<1>), fn(pcmstreammmx<1>), fn(pcmoncemmx<2>), fn(pcmloopmmx<2>),
      fn(pcmstreammmx<2>), fn(pcmoncemmx<4>), fn(pcmloopmmx<4>), fn(pcmstreammmx<4>), fn(pcmoncemmx<8>),
      fn(pcmloopmmx<8>), fn(pcmstreammmx<8>)};
  for (int32_t slot = 0; slot < 12; ++slot) EXPECT_EQ(sndstageslot(t, slot), decoders[static_cast<size_t>(slot)]) << slot;
  const std::vector<uintptr_t> adpcm = {
      fn(xaoncemmx<4>),  fn(xaloopmmx<4>),  fn(xastreammmx<4>),  fn(xaoncemmx<8>),  fn(xaloopmmx<8>),
      fn(xastreammmx<8>), fn(imaoncemmx<4>), fn(imaloopmmx<4>), fn(imastreammmx<4>), fn(imaoncemmx<8>),
      fn(imaloopmmx<8>), fn(imastreammmx<8>)};
  for (int32_t slot = 12; slot < 24; ++slot) EXPECT_EQ(sndstageslot(t, slot), adpcm[static_cast<size_t>(slot - 12)]) << slot;
  const std::vector<uintptr_t> speech = {fn(spchoncemmx), 0, 0, fn(spchoncemmx), 0, fn(spchstreammmx)};
  for (int32_t slot = 24; slot < 30; ++slot) EXPECT_EQ(sndstageslot(t, slot), speech[static_cast<size_t>(slot - 24)]) << slot;
  // Here the mix steps and resamplers have one routine per layout, unlike the float set. The
  // resampler group is the same in both halves, so the quality choice changes nothing on this set.
  const std::vector<uintptr_t> rest = {fn(mixmmx8m),  fn(mixmmx8s),  fn(mixmmx16m),  fn(mixmmx16s),
                                       fn(rsmmx8m),   fn(rsmmx8s),   fn(rsmmx16m),   fn(rsmmx16s),
                                       fn(rsmmx8m),   fn(rsmmx8s),   fn(rsmmx16m),   fn(rsmmx16s),
                                       fn(outmmx8m),  fn(outmmx8s),  fn(outmmx16m),  fn(outmmx16s),
                                       fn(clearmmx),  fn(endblockmmx)};
  for (int32_t slot = 30; slot < 48; ++slot) EXPECT_EQ(sndstageslot(t, slot), rest[static_cast<size_t>(slot - 30)]) << slot;
  EXPECT_EQ(sndstageslot(t, 51), 0u);
  EXPECT_EQ(sndstageslot(t, 52), 1u);
}

// Installs the probe by hand because Stages gives no chance to change the enable switch before
// registration.
TEST(StageRegistration, TheEnableSwitchKeepsTheFloatSetOnAnMmxProcessor) {
  soundtest::g_fakemmx = true;
  cpusetprobe(&soundtest::kFakeProbe);
  StageTable t;
  StageBuffers buffers;
  // Has to come before sndstagesstart, which picks the set while it runs; changed afterwards, the
  // table would already hold the integer routines.
  t.mmxenable = 0;
  EXPECT_FALSE(sndusemmx(t));
  sndstagesstart(t, buffers);
  cpusetprobe(nullptr);
  EXPECT_EQ(t.decoders[0], pcmoncef<1>);
  EXPECT_EQ(t.mixsteps[0], mixfmono);
  EXPECT_EQ(t.converters[3], outf16s);
  EXPECT_EQ(sndstageslot(t, 51), 1u);
  EXPECT_EQ(sndstageslot(t, 52), 0u);  // left as it was
}

TEST(StageRegistration, TheRoutinesAnswerZeroAndFillOnlyTheirSlots) {
  Stages s(Set::kFloat);
  // A fresh table with every slot empty, so that whatever is filled below was put there by the
  // single routine just called.
  StageTable t;
  EXPECT_EQ(sndregpcm16(t), 0);
  // 16-bit PCM means layouts 4 and 8, which are slots 6 to 11. All other decoder slots must still
  // be 0 at this point.
  for (int32_t slot = 0; slot < 30; ++slot) EXPECT_EQ(sndstageslot(t, slot) != 0, slot >= 6 && slot < 12) << slot;
  EXPECT_EQ(sndregpcm8(t), 0);
  EXPECT_EQ(sndregxa(t), 0);
  EXPECT_EQ(sndregima(t), 0);
  EXPECT_EQ(sndregspeech(t), 0);
  // Speech fills 24, 27 and 29; there is no looped speech (28), and 25 and
  // 26 are not used.
  for (int32_t slot = 0; slot < 30; ++slot) {
    EXPECT_EQ(sndstageslot(t, slot) != 0, slot < 25 || slot == 27 || slot == 29) << slot;
  }
  EXPECT_EQ(sndstageslot(t, 30), 0u);  // the mixer start fills the rest
}

// ---------------------------------------------------------------- chain selection

struct SelectCase {
  Set set;
  int32_t layout;
  int32_t codec;
  int32_t kind;
  // Matters for memory sounds: above 0 the sound is looped, 0 plays it once.
  int32_t loopend;
  // The answer expected from sndopenchain: 0 when the chain opens, otherwise the refusal code.
  int32_t result;
};

// Used for trace messages only. Looped and once share kind 1, so the loop end is needed to tell
// them apart.
std::string kindname(int32_t kind, int32_t loopend) {
  if (kind == kPlayMemory) return loopend > 0 ? "looped" : "once";
  if (kind == kPlayStreamed) return "streamed";
  return "kind " + std::to_string(kind);
}

// The rules: an unknown layout or codec -15; ADPCM (2, 7) only on 16-bit
// layouts and speech (8, 9) only on 16-bit mono, else -7; an unknown kind
// -14; an empty slot -14 (there is no looped speech); a speech sound
// without a free shared speech area -9.
std::vector<SelectCase> selectcases() {
  std::vector<SelectCase> cases;
  // Builds the full cross product: 7 layouts x 7 codecs x 5 kinds gives 245 cases per set, 490 in
  // all. Each list puts the known values first and the unknown ones after them.
  for (Set set : {Set::kFloat, Set::kInteger}) {
    for (int32_t layout : {1, 2, 4, 8, 0, 3, 16}) {
      for (int32_t codec : {0, 2, 7, 8, 9, 1, 5}) {
        // Pairs of kind and loop end: once, looped, streamed, then two unknown kinds.
        for (auto [kind, loopend] : {std::pair{1, 0}, std::pair{1, 100}, std::pair{2, 0}, std::pair{0, 0}, std::pair{3, 0}}) {
          const bool layoutknown = layout == 1 || layout == 2 || layout == 4 || layout == 8;
          const bool codecknown = codec == 0 || codec == 2 || codec == 7 || codec == 8 || codec == 9;
          // The test for layout >= 4 would also let 16 through, but an unknown layout has its
          // answer decided before this value is looked at.
          const bool fits = codec == 0 || ((codec == 2 || codec == 7) && layout >= 4) ||
                            ((codec == 8 || codec == 9) && layout == 4);
          int32_t result;
          // The order of these branches is part of the rule, since one case can break several at
          // once. Layout 1 with codec 2 and kind 3 is known but does not fit, so it expects -7 and
          // not -14; layout 3 with the same codec and kind expects -15.
          if (!layoutknown || !codecknown) {
            result = -15;
          } else if (!fits) {
            result = -7;
          } else if (kind != 1 && kind != 2) {
            result = -14;
          } else if (codec == 0 || codec == 2 || codec == 7) {
            result = 0;
          } else {
            // Looped speech leads to slot 28, which registration leaves empty; once and streamed
            // speech open.
            result = kind == 1 && loopend > 0 ? -14 : 0;
          }
          cases.push_back({set, layout, codec, kind, loopend, result});
        }
      }
    }
  }
  return cases;
}

class ChainSelection : public ::testing::TestWithParam<Set> {};
INSTANTIATE_TEST_SUITE_P(BothSets, ChainSelection, ::testing::Values(Set::kFloat, Set::kInteger),
                         [](const auto& info) { return soundtest::setname(info.param); });

// Every layout x codec x kind of the table on one set.
TEST_P(ChainSelection, OpensOrRefuses) {
  Stages s(GetParam());
  // Room for 200 frames of the widest layout, 16-bit stereo at 4 bytes a frame.
  std::vector<uint8_t> data(4 * 200);
  for (const SelectCase& c : selectcases()) {
    // The list covers both sets, while this run has a table for one of them.
    if (c.set != GetParam()) continue;
    SCOPED_TRACE("layout " + std::to_string(c.layout) + " codec " + std::to_string(c.codec) + " " +
                 kindname(c.kind, c.loopend));
    ChainSound sound;
    sound.layout = c.layout;
    sound.codec = c.codec;
    sound.kind = c.kind;
    sound.data = data.data();
    sound.length = 200;
    // Loop start 10 and loop end 100 lie inside the 200 frames, so the loop point check cannot
    // refuse and hide the answer under test.
    sound.loopstart = 10;
    sound.loopend = c.loopend;
    ChannelStages channel;
    alignas(16) static std::array<std::byte, kSpeechArea> speecharea;
    // The speech area is offered in every case, which keeps -9 out of this comparison; the lack of
    // an area is tried separately below.
    EXPECT_EQ(sndopenchain(s.table, channel, sound, 50, 0x10000, 127, 127, 0, 0, speecharea.data()), c.result);
    // The read pointer shows whether a channel is open: it is set on success and stays null after
    // a refusal.
    EXPECT_EQ(channel.read != nullptr, c.result == 0);
    if (c.result == 0 && (c.codec == 8 || c.codec == 9)) {
      // Speech takes the shared area, and needs one.
      EXPECT_EQ(channel.decoderstate, speecharea.data());
      ChannelStages without;
      EXPECT_EQ(sndopenchain(s.table, without, sound, 50, 0x10000, 127, 127, 0, 0), -9);
      EXPECT_EQ(without.read, nullptr);
    }
  }
}

TEST(ChainSelectionSlots, DecoderSlotIsCodecBasePlusKind) {
  // Arguments are layout, codec, kind and loop end. The last two give the offset within a group of
  // three: 0 once, 1 looped, 2 streamed. Layout 2 plain looped is 3 + 1 = 4, and layout 8 with
  // codec 7 streamed is 15 + 2 = 17.
  EXPECT_EQ(sndchainslot(1, 0, 1, 0), 0);
  EXPECT_EQ(sndchainslot(2, 0, 1, 5), 4);
  EXPECT_EQ(sndchainslot(4, 0, 2, 0), 8);
  EXPECT_EQ(sndchainslot(8, 0, 1, 1), 10);
  EXPECT_EQ(sndchainslot(4, 7, 1, 0), 12);
  EXPECT_EQ(sndchainslot(8, 7, 2, 0), 17);
  EXPECT_EQ(sndchainslot(4, 2, 1, 9), 19);
  EXPECT_EQ(sndchainslot(8, 2, 1, 0), 21);
  EXPECT_EQ(sndchainslot(4, 8, 1, 0), 27);
  // The slot number is worked out even though the table has nothing there. Refusing looped speech
  // is left to sndopenchain, which finds the slot empty.
  EXPECT_EQ(sndchainslot(4, 9, 1, 100), 28);
  EXPECT_EQ(sndchainslot(4, 9, 2, 0), 29);
}

TEST(ChainSelectionQuality, BiasAbove25PicksTheInterpolatingResampler) {
  Stages s(Set::kFloat);
  std::vector<int16_t> data(100);
  ChainSound sound{kLayout16Mono, kCodecPlain, kPlayMemory, data.data(), 100, 0, 0};
  // The resampler routines hand out their step functions through pointers, so both are called
  // directly on a scratch channel to learn which function belongs to which. The other two results
  // are not used.
  SetStepFn nearstep = nullptr, linstep = nullptr;
  FramesNeededFn needed;
  ResampleFn resample;
  ChannelStages scratch;
  rsnearmono(scratch.resampler.data(), &nearstep, &needed, &resample);
  rslinmono(scratch.resampler.data(), &linstep, &needed, &resample);
  // If both shared one step function, the comparisons below could not tell which resampler was
  // picked.
  ASSERT_NE(nearstep, linstep);

  ChannelStages at25, at26;
  ASSERT_EQ(sndopenchain(s.table, at25, sound, 25, 0x8000, 100, 100, 0, 0), 0);
  ASSERT_EQ(sndopenchain(s.table, at26, sound, 26, 0x8000, 100, 100, 0, 0), 0);
  EXPECT_EQ(at25.setstep, nearstep);
  EXPECT_EQ(at26.setstep, linstep);
  // Set step has run: fresh at 0.5, the first 256 outputs need 128 or 129.
  EXPECT_EQ(at25.framesneeded(at25.resampler.data(), 256), 128);
  // At 0.5 the last of 256 outputs sits at 255 x 0.5 = 127.5. The nearest resampler reads up to
  // frame 127, so 128 frames; the interpolating one also needs frame 128, so 129.
  EXPECT_EQ(at26.framesneeded(at26.resampler.data(), 256), 129);
}

// ---------------------------------------------------------------- loop points

struct LoopCase {
  const char* name;
  // -1 is accepted and loops from frame 0; anything lower is refused.
  int32_t loopstart;
  // The last frame played, inclusive: in a sound of 100 frames 99 is valid and 100 is refused. It
  // may equal the loop start, which repeats a single frame.
  int32_t loopend;
  int32_t result;
};

class LoopPoints : public ::testing::TestWithParam<std::tuple<Set, LoopCase>> {};
INSTANTIATE_TEST_SUITE_P(
    BothSets, LoopPoints,
    ::testing::Combine(::testing::Values(Set::kFloat, Set::kInteger),
                       ::testing::Values(LoopCase{"inside", 10, 99, 0}, LoopCase{"from minus one", -1, 50, 0},
                                         LoopCase{"end at the length", 10, 100, -7},
                                         LoopCase{"end past the length", 0, 5000, -7},
                                         LoopCase{"start after the end", 60, 50, -7},
                                         LoopCase{"start below minus one", -2, 50, -7},
                                         LoopCase{"one frame loop", 50, 50, 0})),
    [](const auto& info) {
      // gtest takes only letters, digits and underscores in parameter names, so these names with
      // spaces go through case_name first.
      return testutil::case_name(soundtest::setname(std::get<0>(info.param)) + " " + std::get<1>(info.param).name);
    });

TEST_P(LoopPoints, AreCheckedWhenTheChannelOpens) {
  const auto& [set, c] = GetParam();
  Stages s(set);
  // Frame n holds 1000 + 10 x n, so each value tells which frame it came from.
  const std::vector<int16_t> data = mkdata::mk_ramp(100, 1000, 10);
  ChainSound sound{kLayout16Mono, kCodecPlain, kPlayMemory, data.data(), 100, c.loopstart, c.loopend};
  ChannelStages channel;
  ASSERT_EQ(sndopenchain(s.table, channel, sound, 50, 0x10000, 127, 127, 0, 0), c.result);
  if (c.result != 0) {
    EXPECT_EQ(channel.read, nullptr);  // the channel is left as it was
    return;
  }
  // A looped sound plays to its loop end, then from its loop start (frame 0
  // for -1) on and on.
  const int32_t start = std::max(c.loopstart, 0);
  std::vector<float> out(600);
  // Passed by address because the decoder may point it at the sound's own data instead of filling
  // the array. The samples are therefore read through this pointer afterwards, not from out.
  void* buffer = out.data();
  // Calls the decoder directly, without resampler or mix step, so the values can be compared
  // exactly on both sets. 300 frames from a sound of 100 force every loop to wrap.
  ASSERT_EQ(channel.read(channel.decoder.data(), 300, &buffer), 0);
  int32_t frame = 0;
  for (int32_t i = 0; i < 300; ++i) {
    double got;
    if (set == Set::kFloat) {
      got = static_cast<const float*>(buffer)[i];
    } else {
      got = static_cast<const int16_t*>(buffer)[i];
    }
    ASSERT_EQ(got, 1000 + 10 * frame) << i;
    // The loop end itself is played before the jump: with 10 to 99, frame 99 is followed by frame
    // 10.
    frame = frame == c.loopend ? start : frame + 1;
  }
}

// ---------------------------------------------------------------- rendering pieces

// One channel played through the table and converted to 16-bit stereo.
struct Player {
  // Each player owns its table and buffers, so several can run side by side without mixing into
  // each other.
  Stages stages;
  ChannelStages channel;
  explicit Player(Set set) : stages(set) {}

  int32_t open(const ChainSound& sound, uint32_t step, int32_t left, int32_t right, int32_t sendleft = 0,
               int32_t sendright = 0) {
    // The fixed quality of 100 is above 25, so the float set plays through its interpolating
    // resampler.
    return sndopenchain(stages.table, channel, sound, 100, step, left, right, sendleft, sendright);
  }
  // Renders pieces of 256 frames, each cut into blocks of the pattern.
  std::vector<int16_t> play(int32_t pieces, const std::vector<int32_t>& pattern, int32_t* answer = nullptr) {
    std::vector<int16_t> device;
    // Runs on across pieces, so the pattern is not restarted at a piece boundary.
    size_t b = 0;
    for (int32_t p = 0; p < pieces; ++p) {
      for (int32_t offset = 0; offset < kPieceFrames;) {
        // Cuts the block to what is left of the piece. With the pattern 256, 1, 3, 17 the second
        // piece is made of 1, 3, 17 and then 235 of the next 256.
        const int32_t n = std::min(pattern[b++ % pattern.size()], kPieceFrames - offset);
        const int32_t rc = sndrenderpiece(stages.table, channel, n, offset, nullptr);
        if (answer != nullptr) *answer = rc;
        // A piece broken off by an error is dropped: the caller gets the pieces completed so far,
        // and the code through answer.
        if (rc != 0) return device;
        offset += n;
      }
      std::vector<int16_t> piece(2 * kPieceFrames);
      // Converter 3 is 16-bit stereo. The whole piece is converted at once, however many blocks it
      // was rendered in.
      stages.table.converters[3](kPieceFrames, stages.table.mixbuffer, piece.data());
      // Has to follow the conversion, which reads this buffer, and precede the next piece, which
      // must start from silence. The count is in values, two per frame.
      stages.table.clear(stages.table.mixbuffer, 2 * kPieceFrames);
      stages.table.endblock();
      device.insert(device.end(), piece.begin(), piece.end());
    }
    return device;
  }
};

struct RenderCase {
  int32_t layout;
  // Source frames per output frame in 16.16 fixed point: 0x10000 is 1.0 and 0xC000 is 0.75.
  uint32_t step;
};

class OneVoiceChain : public ::testing::TestWithParam<RenderCase> {};
INSTANTIATE_TEST_SUITE_P(Sixteen, OneVoiceChain,
                         ::testing::Values(RenderCase{kLayout16Mono, 0x10000}, RenderCase{kLayout16Mono, 0xC000},
                                           RenderCase{kLayout16Stereo, 0x10000}, RenderCase{kLayout16Stereo, 0xC000}),
                         [](const auto& info) {
                           return std::string(info.param.layout == kLayout16Mono ? "Mono" : "Stereo") +
                                  (info.param.step == 0x10000 ? "StepOne" : "StepThreeQuarters");
                         });

std::vector<int16_t> voicesamples(int32_t layout) {
  const std::vector<int16_t> left = mkdata::mk_sine(4000, 73, 30000);
  if (layout == kLayout16Mono) return left;
  // The right channel gets noise instead of the sine, so swapped or merged channels would show up
  // in the comparisons.
  return mkdata::mk_stereo(left, mkdata::mk_noise(4000, 77, 20000));
}

TEST_P(OneVoiceChain, BothSetsRenderTheSameSound) {
  const std::vector<int16_t> samples = voicesamples(GetParam().layout);
  // 4000 frames outlast the 8 x 256 = 2048 outputs at either step, so the sound does not end
  // during the test.
  const ChainSound sound{GetParam().layout, kCodecPlain, kPlayMemory, samples.data(), 4000, 0, 0};
  Player floats(Set::kFloat), ints(Set::kInteger);
  ASSERT_EQ(floats.open(sound, GetParam().step, 127, 127), 0);
  ASSERT_EQ(ints.open(sound, GetParam().step, 127, 127), 0);
  const std::vector<int16_t> a = floats.play(8, {256});
  const std::vector<int16_t> b = ints.play(8, {256});
  ASSERT_EQ(a.size(), b.size());
  // The integer set carries the voice at 127/256 and doubles it (up to
  // 2/256 of the value below the float set), takes floors in its mix step
  // and its interpolation (2 units each after doubling).
  for (size_t k = 0; k < a.size(); ++k) {
    // For a float value of 10000 the integer set gives about 10000 x 127 / 128 = 9922, which is 78
    // lower; the bound allows 10000 / 128 + 4 = 82.
    ASSERT_NEAR(b[k], a[k], std::abs(a[k]) / 128.0 + 4.0) << "sample " << k;
  }
  // At step 1.0 the float set gives the sound back exactly.
  if (GetParam().step == 0x10000) {
    for (size_t k = 0; k < a.size(); ++k) {
      // The output is stereo in both cases. A mono frame appears twice, so outputs 6 and 7 both
      // come from frame 3; stereo samples map one to one.
      const size_t frame = GetParam().layout == kLayout16Mono ? k / 2 : k;
      ASSERT_EQ(a[k], samples[frame]) << k;
    }
  }
}

TEST_P(OneVoiceChain, FrameByFrameRampsMatchWholePieces) {
  const std::vector<int16_t> samples = voicesamples(GetParam().layout);
  const ChainSound sound{GetParam().layout, kCodecPlain, kPlayMemory, samples.data(), 4000, 0, 0};
  for (Set set : {Set::kFloat, Set::kInteger}) {
    Player whole(set), frames(set), mixed(set);
    ASSERT_EQ(whole.open(sound, GetParam().step, 90, 30), 0);
    ASSERT_EQ(frames.open(sound, GetParam().step, 90, 30), 0);
    ASSERT_EQ(mixed.open(sound, GetParam().step, 90, 30), 0);
    // Whole pieces are the reference. Within one set the results must be identical, not merely
    // close, so the state a block leaves in the channel has to carry on exactly into the next one.
    const std::vector<int16_t> expected = whole.play(4, {256});
    EXPECT_EQ(frames.play(4, {1}), expected) << soundtest::setname(set);
    // The pattern adds up to 256, so its blocks fill each piece without being cut.
    EXPECT_EQ(mixed.play(4, {1, 7, 100, 3, 145}), expected) << soundtest::setname(set);
  }
}

TEST(RenderPiece, AnEndedDecoderStopsTheChannel) {
  for (Set set : {Set::kFloat, Set::kInteger}) {
    // The last frame, 299, holds -3000 + 299 x 20 = 2980, the value looked for below.
    const std::vector<int16_t> samples = mkdata::mk_ramp(300, -3000, 20);
    const ChainSound sound{kLayout16Mono, kCodecPlain, kPlayMemory, samples.data(), 300, 0, 0};
    Player p(set);
    ASSERT_EQ(p.open(sound, 0x10000, 127, 127), 0);
    int32_t answer = 0;
    // The first piece uses 256 frames and the second the remaining 44, which still counts as
    // success. The third finds the decoder ended, so play stops there with two pieces.
    const std::vector<int16_t> out = p.play(3, {256}, &answer);
    EXPECT_EQ(answer, -1) << soundtest::setname(set);
    ASSERT_EQ(out.size(), 2u * 512);  // two pieces, the second half silence
    EXPECT_NEAR(out[2 * 299], 2980, 2980 / 128.0 + 2);  // the integer set at 127/256, doubled
    EXPECT_EQ(out[2 * 300], 0);
    EXPECT_EQ(out.back(), 0);
  }
}

TEST(RenderPiece, TheSendMixStepFeedsTheSendBufferAtTheFrameOffset) {
  for (Set set : {Set::kFloat, Set::kInteger}) {
    SCOPED_TRACE(soundtest::setname(set));
    const std::vector<int16_t> samples(1000, 10000);
    const ChainSound sound{kLayout16Mono, kCodecPlain, kPlayMemory, samples.data(), 1000, 0, 0};
    Player p(set);
    // Main levels are left only and send levels right only, so a mix-up of the two pairs would put
    // sound on a side that must be silent.
    ASSERT_EQ(p.open(sound, 0x10000, 127, 0, 0, 127), 0);
    std::array<float, kMixFloats>& send = p.stages.buffers->send;
    p.stages.table.clear(send.data(), kMixFloats);
    // Renders 16 frames at offset 100, so just frames 100 to 115 of both buffers may change.
    ASSERT_EQ(sndrenderpiece(p.stages.table, p.channel, 16, 100, send.data()), 0);
    // On the integer set 10000 x 127 / 256 floors to 4960 and doubles to 9920, exactly the 80 that
    // the checks below tolerate.
    const double scale = set == Set::kFloat ? 1.0 : 2.0;
    auto value = [&](const void* buffer, int32_t k) -> double {
      if (set == Set::kFloat) return static_cast<const float*>(buffer)[k];
      int16_t v;
      // The integer set packs 16-bit samples into the float buffer, so sample k lies at byte 2 x
      // k. Copying the bytes avoids reading float storage through an int16_t pointer.
      std::memcpy(&v, static_cast<const uint8_t*>(buffer) + 2 * k, 2);
      return v * scale;
    };
    for (int32_t f = 0; f < kPieceFrames; ++f) {
      const bool inside = f >= 100 && f < 116;
      // Main mix: left only; send: right only.
      ASSERT_NEAR(value(p.stages.table.mixbuffer, 2 * f), inside ? 10000 : 0, 80) << f;
      ASSERT_EQ(value(p.stages.table.mixbuffer, 2 * f + 1), 0) << f;
      ASSERT_EQ(value(send.data(), 2 * f), 0) << f;
      ASSERT_NEAR(value(send.data(), 2 * f + 1), inside ? 10000 : 0, 80) << f;
    }
  }
}

TEST(RenderPiece, RefusesPiecesOutsideTheBuffer) {
  Player p(Set::kFloat);
  const std::vector<int16_t> samples(1000);
  ASSERT_EQ(p.open({kLayout16Mono, kCodecPlain, kPlayMemory, samples.data(), 1000, 0, 0}, 0x10000, 1, 1), 0);
  // A block needs at least one frame, an offset of 0 or more, and an end no later than frame 256.
  // 200 + 100 breaks the last rule although each number is fine alone; 255 + 1 just fits.
  EXPECT_EQ(sndrenderpiece(p.stages.table, p.channel, 0, 0, nullptr), -8);
  EXPECT_EQ(sndrenderpiece(p.stages.table, p.channel, 257, 0, nullptr), -8);
  EXPECT_EQ(sndrenderpiece(p.stages.table, p.channel, 200, 100, nullptr), -8);
  EXPECT_EQ(sndrenderpiece(p.stages.table, p.channel, 1, -1, nullptr), -8);
  EXPECT_EQ(sndrenderpiece(p.stages.table, p.channel, 1, 255, nullptr), 0);
}

TEST(RenderPiece, TheStepCapHoldsAtEightFramesPerOutput) {
  for (Set set : {Set::kFloat, Set::kInteger}) {
    const std::vector<int16_t> samples = mkdata::mk_ramp(20000, -20000, 2);
    Player p(set);
    // 0x200000 asks for a step of 32.0, well above the cap.
    ASSERT_EQ(p.open({kLayout16Mono, kCodecPlain, kPlayMemory, samples.data(), 20000, 0, 0}, 0x200000, 127, 127), 0);
    // Capped at 8: the first piece needs 8 x 255 + 2 frames.
    EXPECT_EQ(p.channel.framesneeded(p.channel.resampler.data(), 256), 8 * 255 + 2);
  }
}

}  // namespace

namespace {

// A looped sound on the integer set is read straight from its data wherever
// the zero-copy rule allows; the resampler's carried frames must then find
// the data as it is, or it would write into the sound. Short loops and an
// up-sampling step (two carried frames) go through the loop start often.
TEST(RenderPieceLooped, TheSoundsDataIsNeverWrittenAndBothSetsAgree) {
  // Steps of 1.0, 0.75, 0.3125 and 1.75, so both up-sampling and down-sampling are covered.
  for (uint32_t step : {0x10000u, 0xC000u, 0x5000u, 0x1C000u}) {
    // Both ends are played, so these loops are 61, 10, 301 and 2 frames long; -1 starts at frame
    // 0.
    for (auto [loopstart, loopend] : {std::pair{100, 160}, std::pair{0, 9}, std::pair{-1, 300}, std::pair{7, 8}}) {
      SCOPED_TRACE("step " + std::to_string(step) + " loop " + std::to_string(loopstart) + ".." + std::to_string(loopend));
      std::vector<int16_t> samples = mkdata::mk_noise(400, 3, 20000);
      // The sound holds a pointer into samples, so a stray write would land there; this copy keeps
      // the values to compare with.
      const std::vector<int16_t> original = samples;
      const ChainSound sound{kLayout16Mono, kCodecPlain, kPlayMemory, samples.data(), 400, loopstart, loopend};
      Player floats(Set::kFloat), ints(Set::kInteger);
      ASSERT_EQ(floats.open(sound, step, 127, 127), 0);
      ASSERT_EQ(ints.open(sound, step, 127, 127), 0);
      // Six pieces are 1536 outputs. Even the smallest step uses 480 source frames, past the
      // furthest loop end of 300, so every loop wraps at least once. The uneven blocks move the
      // wraps to different places within a block.
      const std::vector<int16_t> a = floats.play(6, {256, 1, 3, 17});
      const std::vector<int16_t> b = ints.play(6, {256, 1, 3, 17});
      EXPECT_EQ(samples, original);
      ASSERT_EQ(a.size(), b.size());
      for (size_t k = 0; k < a.size(); ++k) ASSERT_NEAR(b[k], a[k], std::abs(a[k]) / 128.0 + 4.0) << "sample " << k;
    }
  }
}

}  // namespace
