// Golden captures: voices rendered through the whole path (the device opened
// through message 33280, the mixer tick on the stepped timer, the 100 Hz
// updates serving the capture device, the mix callback, the output
// converter) give frames computed here by hand from the stage arithmetic:
// the float set's gains and rounding, the integer set's half-scale lanes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "driver_fixture.h"
#include "sound/mixsteps.h"
#include "sound/resample.h"

namespace {

using sndtest::SoundDriver;

// Names which family of mixer stages a test runs on. It picks the arithmetic in convert and,
// through usestageset, the stages the driver is told to use, so both must come from the same
// value.
enum class StageSet { floats, integers };

// The rate bit of the format word, ORed with a device layout before sndinit. Every rate other than
// 44100 falls to 0x800, so a new rate needs its own case here.
int32_t ratebit(int32_t rate) { return rate == 44100 ? 0x2000 : 0x800; }

// ---------------------------------------------------------------- the arithmetic, by hand

// One side of the mix buffer after one voice added sample s at volume v.
struct MixSide {
  float f = 0.0f;   // float set
  int32_t i = 0;    // integer set (a saturated 16-bit lane)
};

// Computes both sets at once, and convert reads only the member its set needs. The integer gain is
// v x 256 / 65536, just under one half at full volume: 12000 at 127 gives 12000 x 32512 >> 16 =
// 5953. The shift floors, so -7000 gives -3473 and not -3472.
MixSide mixside(int32_t s, int32_t v) {
  MixSide m;
  // Full volume bypasses the gain, so the sample passes through exactly and does not depend on how
  // 127 x (1/127) rounds in float.
  if (v == 127) {
    m.f = static_cast<float>(s);
  } else if (v != 0) {
    m.f = (static_cast<float>(v) * (1.0f / 127.0f)) * static_cast<float>(s);
  }
  m.i = std::clamp((s * (v * 256)) >> 16, -32768, 32767);
  return m;
}
int32_t sat16(int32_t v) { return std::clamp(v, -32768, 32767); }
// Rounds to nearest, with ties to even in the default rounding mode, and only then clamps, so the
// cast to an integer cannot go out of range.
int32_t round16(float x) { return static_cast<int32_t>(std::clamp(std::nearbyint(x), -32768.0f, 32767.0f)); }

// The device frame (left, right; mono devices give the one value twice)
// that the output converter of the set and layout makes of a mix frame.
std::pair<int32_t, int32_t> convert(StageSet set, int32_t layout, MixSide l, MixSide r) {
  // The float mix is at full scale, so a stereo side needs rounding and clamping only, and a mono
  // device gets the average of the two sides.
  if (set == StageSet::floats) {
    switch (layout) {
      case kLayout16Stereo: return {round16(l.f), round16(r.f)};
      case kLayout16Mono: {
        const int32_t v = round16((l.f + r.f) * 0.5f);
        return {v, v};
      }
      // Eight-bit stereo rounds to 16 bits first and then floors by the shift: 12000 >> 8 = 46,
      // stored as 174 after the bias of 128.
      case kLayout8Stereo: return {(round16(l.f) >> 8) + 128, (round16(r.f) >> 8) + 128};
      default: {
        // Eight-bit mono rounds once, straight to the byte: 1/512 is the average of two sides
        // times 1/256. With 12000 on both sides 46.875 becomes 47 and is stored as 175, one more
        // than the stereo path gives for the same level.
        const float v = std::nearbyint((l.f + r.f) * (1.0f / 512.0f));
        const int32_t b = v < -128.0f ? 0 : v > 127.0f ? 255 : static_cast<int32_t>(v) + 128;
        return {b, b};
      }
    }
  }
  switch (layout) {
    // Doubling undoes the half-scale lanes: 5953 becomes 11906, not 12000, because the full gain
    // is 254/256 and the floor has already been taken.
    case kLayout16Stereo: return {sat16(2 * l.i), sat16(2 * r.i)};
    case kLayout16Mono: {
      // Two half-scale lanes added together are already the full-scale average, so mono does not
      // double.
      const int32_t v = sat16(l.i + r.i);
      return {v, v};
    }
    // Masking to a byte and flipping the top bit equals adding 128 to the signed value: -1 is 0xFF
    // and becomes 0x7F, which is 127.
    case kLayout8Stereo: return {((sat16(2 * l.i) >> 8) & 0xFF) ^ 0x80, ((sat16(2 * r.i) >> 8) & 0xFF) ^ 0x80};
    default: {
      const int32_t b = ((sat16(l.i + r.i) >> 8) & 0xFF) ^ 0x80;
      return {b, b};
    }
  }
}

// The captured bytes from byte offset on, as device frames.
std::vector<std::pair<int32_t, int32_t>> frames(int32_t layout, size_t offset) {
  // The offset must lie on a frame boundary, which holds when it is an earlier size of the same
  // capture. A partial frame at the end is dropped by the loop condition.
  const std::vector<uint8_t>& bytes = plat::audio_captured();
  std::vector<std::pair<int32_t, int32_t>> out;
  const size_t fb = static_cast<size_t>(plat::audio_frame_bytes(layout));
  for (size_t at = offset; at + fb <= bytes.size(); at += fb) {
    const uint8_t* p = bytes.data() + at;
    // Joins the low byte first, then narrows to int16_t so that the sign survives: FF FF reads as
    // -1 and not 65535.
    auto s16 = [](const uint8_t* q) { return static_cast<int32_t>(static_cast<int16_t>(q[0] | (q[1] << 8))); };
    switch (layout) {
      // Mono values are doubled into a pair, matching what convert returns for mono layouts, so
      // the tests compare pairs whatever the layout.
      case kLayout8Mono: out.emplace_back(p[0], p[0]); break;
      case kLayout8Stereo: out.emplace_back(p[0], p[1]); break;
      case kLayout16Mono: out.emplace_back(s16(p), s16(p)); break;
      default: out.emplace_back(s16(p), s16(p + 2)); break;
    }
  }
  return out;
}

// ---------------------------------------------------------------- starting a voice

struct VoiceStart {
  int32_t volume = 127;
  int32_t pan = 64;
  int32_t pitch = 0;
};

// Starts voice 0 on a sound at 22050 Hz as a starter does: allocation,
// output volume and placement, pitch, channel open. The channel's left and
// right targets come back through *left and *right.
void startvoice(const ChainSound& sound, const VoiceStart& start, int32_t* left, int32_t* right) {
  // The lock is held from allocation until the channel is open. ASSERT macros need a function
  // returning void, which is why the targets come back through pointers.
  lockaudio();
  int32_t handle = 0;
  const int32_t i = sndallocvoices(1, 1, 50, &handle);
  // The tests address the voice as sndvoice(0) and sndchannel(0) afterwards, so any other index
  // would make them look at the wrong one.
  ASSERT_EQ(i, 0);
  VoiceRecord& v = sndvoice(i);
  // Volumes are kept with 16 fraction bits. The target is set equal to the volume, so there is no
  // distance between them left to glide over.
  v.volume = start.volume << 16;
  v.volumetarget = v.volume;
  v.envelopelevel = 127 << 16;
  v.pan = static_cast<uint8_t>(start.pan);
  v.basepitch = static_cast<int16_t>(start.pitch);
  // The order matters from here on: the pitch is derived from a record that already holds
  // basepitch, the output volume from one that holds volume and envelope, and the placement and
  // the step then use those results.
  v.pitch = static_cast<int16_t>(sndvoicepitch(v));
  v.outputvolume = static_cast<uint8_t>(sndvoiceoutputvolume(v));
  sndplacebyposition(v.pan, v.outputvolume, left, right);
  // The step is in 16.16 fixed point, in source frames per output frame: 0x10000 at pitch 0 on a
  // 22050 Hz device, and about half that at 44100 Hz.
  const uint32_t step = sndpitchstep(v.pitch, 22050, sndoutputrate());
  ASSERT_EQ(sndchannelopen(i, sound, 22050, step, *left, *right, 0), 0);
  unlockaudio();
}

// The start ramp: frame k plays at volume k + 1 until the target.
int32_t ramped(int32_t target, size_t k) { return std::min<int32_t>(target, static_cast<int32_t>(k) + 1); }

// ---------------------------------------------------------------- constant voices

using CaptureParam = std::tuple<StageSet, int32_t, int32_t>;  // set, rate, device layout

class ConstantCapture : public SoundDriver, public ::testing::WithParamInterface<CaptureParam> {
 protected:
  // Opens the system on the parameter's set, rate and layout.
  void open() {
    const auto [set, rate, layout] = GetParam();
    sndtest::usestageset(set == StageSet::integers);
    ASSERT_EQ(sndinit(layout | ratebit(rate), -1), 0);
    ASSERT_EQ(sndformat(), layout | ratebit(rate));
    // The frame shift differs between the two sets, so this confirms that the requested one is
    // really in use before any frame is compared.
    ASSERT_EQ(sndmixerstages().frameshift, set == StageSet::integers ? 0 : 1);
  }
};

// The source samples never change, so the resampling position cannot matter and each frame depends
// only on the ramp, the channel volumes and the converter.
TEST_P(ConstantCapture, FramesAfterTheStartRampEqualTheHandComputedOnes) {
  const auto [set, rate, layout] = GetParam();
  struct Level {
    const char* name;
    int32_t volume, pan, master;
    bool stereo;
    int32_t left, right;  // channel volumes, by hand from the placement
  };
  // In these rows the nearer side keeps the whole output volume and the farther one is scaled by
  // its distance from the edge over 64: 100 x 20 / 64 = 31, 64 x 27 / 64 = 27, 100 x 47 / 64 = 73.
  const Level levels[] = {
      {"full centre", 127, 64, 127, false, 127, 127},
      {"volume 100 towards the left", 100, 20, 127, false, 100, 31},
      {"hard right under master 90", 127, 127, 90, false, 0, 90},
      {"volume 64 at pan 100", 64, 100, 127, false, 27, 64},
      {"stereo source, master 100 at pan 80", 127, 80, 100, true, 73, 100},
  };
  // Static storage keeps the samples valid for as long as the mixer may read them through
  // sound.data.
  static const std::array<int16_t, 8> mono = {12000, 12000, 12000, 12000, 12000, 12000, 12000, 12000};
  static const std::array<int16_t, 16> stereo = {9000, -7000, 9000, -7000, 9000, -7000, 9000, -7000,
                                                 9000, -7000, 9000, -7000, 9000, -7000, 9000, -7000};
  for (const Level& level : levels) {
    SCOPED_TRACE(level.name);
    open();
    // The master volume must be set before startvoice, which works out the channel's targets once
    // from the volumes in force at that moment.
    ASSERT_EQ(sndsetmastervolume(level.master), 0);
    ChainSound sound;
    sound.layout = level.stereo ? kLayout16Stereo : kLayout16Mono;
    sound.data = level.stereo ? static_cast<const void*>(stereo.data()) : static_cast<const void*>(mono.data());
    // Length counts frames, not values: the stereo array holds 16 values for the same 8 frames.
    // The loop end is the index of the last frame played, hence 7.
    sound.length = 8;
    sound.loopstart = 0;
    sound.loopend = 7;
    // Taken just before the voice starts, so that frame 0 of the comparison is the first frame of
    // the ramp.
    const size_t origin = plat::audio_captured().size();
    int32_t left = 0, right = 0;
    startvoice(sound, {level.volume, level.pan, 0}, &left, &right);
    EXPECT_EQ(left, level.left);
    EXPECT_EQ(right, level.right);
    sleepms(500);  // 60 ticks: 50 updates
    const auto got = frames(layout, origin);
    // Allows the capture to fall one 100 Hz update short of half a second: at 22050 Hz that is
    // 11025 - 220 = 10805 frames.
    ASSERT_GE(got.size(), static_cast<size_t>(rate / 2 - rate / 100));
    int32_t sl = level.stereo ? 9000 : 12000;
    int32_t sr = level.stereo ? -7000 : 12000;
    if (set == StageSet::integers && rate != 22050) {
      // The integer resampler interpolates even between equal neighbours:
      // (a x (65535 - f) + a x f) >> 16 = floor(a x 65535 / 65536).
      sl = (sl * 65535) >> 16;
      // The floor lowers positive samples only: 9000 becomes 8999 and 12000 becomes 11999, while
      // -7000 gives -6999.89 and floors back to -7000.
      sr = (sr * 65535) >> 16;
    }
    size_t wrong = 0;
    for (size_t k = 0; k < got.size(); ++k) {
      const auto want = convert(set, layout, mixside(sl, ramped(left, k)), mixside(sr, ramped(right, k)));
      // The counter moves only on a mismatch, since the left operand is tested first. Three frames
      // are reported in detail, and the total is checked after the loop.
      if (got[k] != want && wrong++ < 3) {
        ADD_FAILURE() << "frame " << k << ": " << got[k].first << "," << got[k].second << " want " << want.first
                      << "," << want.second;
      }
    }
    EXPECT_EQ(wrong, 0u);
    ASSERT_EQ(sndexit(), 0);
  }
}

std::string captureName(const ::testing::TestParamInfo<CaptureParam>& info) {
  const auto [set, rate, layout] = info.param;
  // Indexed by the layout constant itself, which is why the slots that match no layout are empty
  // strings. A case comes out as, for example, Float22050Mono8.
  const char* layouts[] = {"", "Mono8", "Stereo8", "", "Mono16", "", "", "", "Stereo16"};
  return std::string(set == StageSet::floats ? "Float" : "Integer") + std::to_string(rate) + layouts[layout];
}

// Two sets, two rates and four layouts make 16 cases, each of which runs all five levels with a
// fresh init and exit.
INSTANTIATE_TEST_SUITE_P(Sets, ConstantCapture,
                         ::testing::Combine(::testing::Values(StageSet::floats, StageSet::integers),
                                            ::testing::Values(22050, 44100),
                                            ::testing::Values(kLayout8Mono, kLayout8Stereo, kLayout16Mono,
                                                              kLayout16Stereo)),
                         captureName);

// ---------------------------------------------------------------- a sine at a pitch

enum class Chain { floatnearest, floatinterpolating, integers };

// The rate is that of the device, while the source stays at 22050 Hz. Pitch is in hundredths of a
// semitone, so 700 is a fifth up.
struct SineCase {
  const char* name;
  Chain chain;
  int32_t rate, pitch;
};

class SineCapture : public SoundDriver, public ::testing::WithParamInterface<SineCase> {};

// 64 samples of one sine period, amplitude 8000.
std::array<int16_t, 64> sinetable() {
  // One whole period, so the loop from entry 63 back to entry 0 is seamless. The peak of 8000
  // falls on entry 16.
  std::array<int16_t, 64> t{};
  for (size_t j = 0; j < t.size(); ++j) {
    t[j] = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * 3.14159265358979 * static_cast<double>(j) / 64.0)));
  }
  return t;
}

TEST_P(SineCapture, ResampledFramesFollowThePositionModel) {
  const SineCase& c = GetParam();
  const StageSet set = c.chain == Chain::integers ? StageSet::integers : StageSet::floats;
  sndtest::usestageset(set == StageSet::integers);
  // The bias is set before sndinit. The integer chain also runs at -100 and is still expected to
  // interpolate.
  sndsetqualitybias(c.chain == Chain::floatinterpolating ? 100 : -100);
  ASSERT_EQ(sndinit(kLayout16Stereo | ratebit(c.rate), -1), 0);
  ASSERT_EQ(sndmixerstages().frameshift, set == StageSet::integers ? 0 : 1);
  static const std::array<int16_t, 64> sine = sinetable();
  ChainSound sound;
  sound.data = sine.data();
  sound.length = 64;
  sound.loopstart = 0;
  sound.loopend = 63;
  const size_t origin = plat::audio_captured().size();
  int32_t left = 0, right = 0;
  startvoice(sound, {127, 64, c.pitch}, &left, &right);
  // The step is read back from the channel, so this test checks how positions advance and not how
  // a pitch turns into a step.
  const uint64_t step = sndchannel(0).ratestep;
  sleepms(500);
  const auto got = frames(kLayout16Stereo, origin);
  ASSERT_GT(got.size(), 1000u);
  size_t wrong = 0;
  for (size_t k = 0; k < got.size(); ++k) {
    // The position is computed afresh for each frame, so the mixer's running position must match
    // it without drift. With a step of 0x8000, frame 3 is at 0x18000: entry 1, fraction 0x8000.
    const uint64_t position = k * step;
    const int32_t a = sine[(position >> 16) % 64];
    const int32_t b = sine[((position >> 16) + 1) % 64];
    const uint32_t f = static_cast<uint32_t>(position & 0xFFFF);
    const int32_t v = ramped(127, k);
    MixSide m;
    // At a step of exactly 1.0 the sample passes unchanged on every chain. The integer formula
    // below would lose one even at fraction 0: 8000 x 65535 >> 16 = 7999.
    if (step == 0x10000) {
      m = mixside(a, v);
    } else if (c.chain == Chain::floatnearest) {
      m = mixside(a, v);
    } else if (c.chain == Chain::integers) {
      // The samples are widened to int64_t because f is unsigned: in 32 bits a negative sample
      // would be converted to a huge unsigned value. Halfway between entries 0 and 784 the result
      // is 784 x 32768 >> 16 = 392.
      m = mixside(static_cast<int32_t>((int64_t{a} * (65535 - f) + int64_t{b} * f) >> 16), v);
    } else {
      // The blend is done in double and narrowed to float once, before the volume. Another
      // grouping or precision could change the last bit and so the rounded frame.
      const double w = static_cast<double>(f) * kInterpWeight;
      const float x = static_cast<float>(static_cast<double>(a) * (1.0 - w) + static_cast<double>(b) * w);
      // Repeats the float gain of mixside, which takes whole samples only and would drop the
      // fraction of x.
      m.f = v == 127 ? x : (static_cast<float>(v) * (1.0f / 127.0f)) * x;
    }
    const auto want = convert(set, kLayout16Stereo, m, m);
    if (got[k] != want && wrong++ < 3) {
      ADD_FAILURE() << "frame " << k << ": " << got[k].first << " want " << want.first;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// The steps covered are 1.0, one half, about 1.498 for the fifth up and about 0.375 for the fourth
// down at the doubled rate.
INSTANTIATE_TEST_SUITE_P(
    Pitches, SineCapture,
    ::testing::Values(SineCase{"FloatNearestSameRate", Chain::floatnearest, 22050, 0},
                      SineCase{"FloatNearestDoubleRate", Chain::floatnearest, 44100, 0},
                      SineCase{"FloatNearestFifthUp", Chain::floatnearest, 22050, 700},
                      SineCase{"FloatNearestFourthDownAt44100", Chain::floatnearest, 44100, -500},
                      SineCase{"FloatInterpolatingDoubleRate", Chain::floatinterpolating, 44100, 0},
                      SineCase{"FloatInterpolatingFifthUp", Chain::floatinterpolating, 22050, 700},
                      SineCase{"FloatInterpolatingFourthDownAt44100", Chain::floatinterpolating, 44100, -500},
                      SineCase{"IntegerSameRate", Chain::integers, 22050, 0},
                      SineCase{"IntegerDoubleRate", Chain::integers, 44100, 0},
                      SineCase{"IntegerFifthUp", Chain::integers, 22050, 700},
                      SineCase{"IntegerFourthDownAt44100", Chain::integers, 44100, -500}),
    [](const ::testing::TestParamInfo<SineCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- ends, stops, reverb, repeatability

class Capture : public SoundDriver {
 protected:
  void SetUp() override {
    // The base fixture is set up first and the float set chosen after it. Tests below that compare
    // exact levels rely on float arithmetic unless they pick a set themselves.
    SoundDriver::SetUp();
    sndtest::usestageset(false);
  }
};

TEST_F(Capture, AStopRampsToSilenceAndReleasesTheVoiceAtOnce) {
  ASSERT_EQ(sndinit(kLayout16Stereo | 0x800, -1), 0);
  static const std::array<int16_t, 4> level = {10000, 10000, 10000, 10000};
  ChainSound sound;
  sound.data = level.data();
  sound.length = 4;
  sound.loopend = 3;
  int32_t left = 0, right = 0;
  startvoice(sound, {}, &left, &right);
  sleepms(100);
  const int32_t handle = sndvoice(0).handle;
  // Marks the end of the steady part, so the frames read from here begin with the first step of
  // the ramp down.
  const size_t stopped = plat::audio_captured().size();
  ASSERT_EQ(sndstop(handle), 0);
  // The handle counts as done as soon as the stop returns, although the channel goes on playing
  // its ramp.
  EXPECT_EQ(sndfxdone(handle), 1);
  sleepms(100);
  const auto got = frames(kLayout16Stereo, stopped);
  ASSERT_GT(got.size(), 200u);
  // One volume step a frame, from 127 down: frame k plays at 126 - k.
  for (size_t k = 0; k < 127; ++k) {
    // Grouped like the gain in mixside, volume times 1/127 and then the sample, so that rounding
    // agrees. Frame 0 is 126/127 of 10000, or 9921, and frame 126 is 0.
    const int32_t want = round16(static_cast<float>(126 - static_cast<int32_t>(k)) * (1.0f / 127.0f) * 10000.0f);
    ASSERT_EQ(got[k].first, want) << "frame " << k;
  }
  for (size_t k = 127; k < got.size(); ++k) ASSERT_EQ(got[k], std::make_pair(0, 0)) << "frame " << k;
}

TEST_F(Capture, ASoundPlayedOnceEndsItsVoiceAndFallsSilent) {
  ASSERT_EQ(sndinit(kLayout16Mono | 0x800, -1), 0);
  static const std::vector<int16_t> once(1000, 5000);
  ChainSound sound;
  sound.data = once.data();
  // No loop end is set, unlike in the looped tests, so the sound ends after its 1000 frames. The
  // 200 ms slept below cover about 4410.
  sound.length = 1000;
  const size_t origin = plat::audio_captured().size();
  int32_t left = 0, right = 0;
  startvoice(sound, {}, &left, &right);
  const int32_t handle = sndvoice(0).handle;
  EXPECT_EQ(sndfxdone(handle), 0);
  sleepms(200);
  EXPECT_EQ(sndfxdone(handle), 1);
  EXPECT_EQ(sndchannelposition(0), -1);
  const auto got = frames(kLayout16Mono, origin);
  ASSERT_GT(got.size(), 2000u);
  // The last source frame still plays at full level: a sound that runs out gets no ramp down, and
  // silence starts on the very next frame.
  EXPECT_EQ(got[999].first, 5000);
  for (size_t k = 1000; k < got.size(); ++k) ASSERT_EQ(got[k].first, 0) << "frame " << k;
}

TEST_F(Capture, TheReverbRunsWhileFedAndForFiveHundredPiecesAfter) {
  ASSERT_EQ(sndinit(kLayout16Stereo | 0x800, -1), 0);
  ASSERT_EQ(sndsetreverb(0, 127, 10, -1, -1), 0);
  // Before anything has fed the reverb the count already stands at its limit, the state for having
  // nothing left to render.
  EXPECT_EQ(sndmixerquietpieces(), 500);
  static const std::array<int16_t, 4> level = {8000, 8000, 8000, 8000};
  ChainSound sound;
  sound.data = level.data();
  sound.length = 4;
  sound.loopend = 3;
  lockaudio();
  int32_t handle = 0;
  ASSERT_EQ(sndallocvoices(1, 1, 50, &handle), 0);
  sndvoice(0).reverbamount = 127;
  // Opened directly and not through startvoice, which passes 0 as the last argument. The 127 here
  // feeds the reverb from the first frame.
  ASSERT_EQ(sndchannelopen(0, sound, 22050, 0x10000, 127, 127, 127), 0);
  unlockaudio();
  const size_t origin = plat::audio_captured().size();
  sleepms(100);
  EXPECT_EQ(sndmixerquietpieces(), 0);
  // The wet signal is added to the dry one from the first frame on.
  const auto wet = frames(kLayout16Stereo, origin);
  ASSERT_GT(wet.size(), 300u);
  // Frame 200 lies past the 127-frame start ramp, so the dry signal alone would be exactly 8000
  // and any difference comes from the reverb.
  EXPECT_NE(wet[200].first, 8000);
  ASSERT_EQ(sndstop(handle), 0);
  sleepms(100);
  EXPECT_GT(sndmixerquietpieces(), 0);
  EXPECT_LT(sndmixerquietpieces(), 500);
  // 500 pieces of at most 256 frames: well within 10 seconds of updates.
  sleepms(10000);
  // 500 pieces of 256 frames take about 5.8 seconds at 22050 Hz. The count must then stay at 500
  // although the device goes on pulling.
  EXPECT_EQ(sndmixerquietpieces(), 500);
}

// A pitched sine voice with reverb, captured from its start for 0.9
// seconds. How many silent frames come before it depends on how long the
// window thread took to open the device, so the bytes are taken from the
// voice's start; the pieces the device pulls fall differently in each run,
// which the rendering must not notice.
std::vector<uint8_t> onesecond() {
  // Uses EXPECT throughout, since the ASSERT macros cannot be used in a function that returns a
  // value.
  EXPECT_EQ(sndinit(kLayout16Stereo | 0x800, -1), 0);
  EXPECT_EQ(sndsetreverb(0, 100, 20, -1, -1), 0);
  static const std::array<int16_t, 64> sine = sinetable();
  ChainSound sound;
  sound.data = sine.data();
  sound.length = 64;
  sound.loopend = 63;
  int32_t left = 0, right = 0;
  const size_t origin = plat::audio_captured().size();
  startvoice(sound, {100, 30, 300}, &left, &right);
  // Set after startvoice, which opens the channel with a send of 0.
  sndvoice(0).reverbamount = 127;
  sndsetsend(sndvoice(0).handle, 0, 127);
  sleepms(1000);
  const std::vector<uint8_t>& all = plat::audio_captured();
  // Nine tenths of a second at 4 bytes a frame: 79380 bytes, or 19845 frames. The tenth left over
  // from the second slept absorbs differences in timing.
  const size_t length = 22050 * 4 * 9 / 10;
  EXPECT_GE(all.size(), origin + length);
  // Copied before sndexit. The minimum keeps the range inside the buffer if the capture came out
  // short, in which case the size check in the test fails.
  std::vector<uint8_t> bytes(all.begin() + static_cast<ptrdiff_t>(origin),
                             all.begin() + static_cast<ptrdiff_t>(std::min(all.size(), origin + length)));
  EXPECT_EQ(sndexit(), 0);
  return bytes;
}

TEST_F(Capture, TwoRunsGiveIdenticalBytes) {
  const std::vector<uint8_t> first = onesecond();
  // Puts the voices back to their starting state, so that the second run does not inherit anything
  // from the first.
  sndresetvoices();
  const std::vector<uint8_t> second = onesecond();
  // Without this, two captures cut short in the same way could compare equal.
  ASSERT_EQ(first.size(), 22050u * 4 * 9 / 10);
  EXPECT_EQ(first, second);
}

TEST_F(Capture, ASoundBehindPlaysPhaseInvertedOnOneSide) {
  for (StageSet set : {StageSet::floats, StageSet::integers}) {
    SCOPED_TRACE(set == StageSet::floats ? "float set" : "integer set");
    sndtest::usestageset(set == StageSet::integers);
    ASSERT_EQ(sndinit(kLayout16Stereo | 0x800, -1), 0);
    static const std::array<int16_t, 4> level = {10000, 10000, 10000, 10000};
    ChainSound sound;
    sound.data = level.data();
    sound.length = 4;
    sound.loopend = 3;
    lockaudio();
    int32_t handle = 0;
    ASSERT_EQ(sndallocvoices(1, 1, 50, &handle), 0);
    VoiceRecord& v = sndvoice(0);
    v.volume = 127 << 16;
    v.envelopelevel = 127 << 16;
    sndvoiceslot(0).placement = 1;
    // As a signed 16-bit angle 0x8000 is -32768, half a turn, which puts the sound directly
    // behind.
    sndvoiceslot(0).azimuth = static_cast<int16_t>(0x8000);
    ASSERT_EQ(sndchannelopen(0, sound, 22050, 0x10000, 0, 0, 0), 0);
    // The channel was opened with both targets at 0. This call works them out from the placement,
    // before the lock is released and the first frame is mixed.
    sndvoicereplace(0);
    unlockaudio();
    EXPECT_EQ(sndchannel(0).lefttarget, -127);
    EXPECT_EQ(sndchannel(0).righttarget, 127);
    const size_t origin = plat::audio_captured().size();
    sleepms(100);
    const auto got = frames(kLayout16Stereo, origin);
    ASSERT_GT(got.size(), 1000u);
    // The left side ramps down through -1 .. -127 as the right one ramps up.
    for (size_t k = 0; k < got.size(); ++k) {
      const MixSide side = mixside(10000, ramped(127, k));
      // The expected left side is the right lane negated after scaling. Scaling by -127 directly
      // would floor the other way in the integer set: 10000 gives 4960, so this expects -4960,
      // where the shift would give -4961.
      const auto want = convert(set, kLayout16Stereo, MixSide{-side.f, -side.i}, side);
      ASSERT_EQ(got[k], want) << "frame " << k;
    }
    ASSERT_EQ(sndexit(), 0);
  }
}

TEST_F(Capture, PositionAndTimeLeftFollowTheDecoderAndThePitch) {
  ASSERT_EQ(sndinit(kLayout16Stereo | 0x800, -1), 0);
  static const std::vector<int16_t> second(22050, 3000);
  ChainSound sound;
  sound.data = second.data();
  sound.length = 22050;
  int32_t left = 0, right = 0;
  const size_t origin = plat::audio_captured().size();
  startvoice(sound, {}, &left, &right);
  // startvoice does not fill in the slot's length, so the test sets it by hand before asking for
  // the time left.
  sndvoiceslot(0).length = 22050;
  const int32_t handle = sndvoice(0).handle;
  EXPECT_EQ(sndgetpos(handle), 0);
  EXPECT_EQ(sndtimeleft(handle), 100);
  sleepms(300);
  // At a step of 1.0 the decoder has delivered exactly the frames captured.
  const int32_t played = static_cast<int32_t>((plat::audio_captured().size() - origin) / 4);
  EXPECT_EQ(sndgetpos(handle), played);
  // The time left is in hundredths of a second: with 6615 frames played, 15435 x 100 / 22050 = 70.
  EXPECT_EQ(sndtimeleft(handle), (22050 - played) * 100 / 22050);
  // An octave up the rest plays in half the time.
  ASSERT_EQ(sndstop(handle), 0);
  // The stop has released the voice, so its old handle gives -8 and the next startvoice can get
  // voice 0 again.
  EXPECT_EQ(sndgetpos(handle), -8);
  startvoice(sound, {127, 64, 1200}, &left, &right);
  sndvoiceslot(0).length = 22050;
  const int32_t octave = sndvoice(0).handle;
  const uint32_t step = sndchannel(0).ratestep;
  EXPECT_NEAR(static_cast<double>(step), 131072.0, 1.0);
  // Uses the actual step, because both divisions truncate: 131072 gives 11025 frames and 50, while
  // 131073 would give 11024 and 49.
  EXPECT_EQ(sndtimeleft(octave), static_cast<int32_t>(int64_t{22050} * 65536 / step * 100 / 22050));
  EXPECT_EQ(sndtimeleft(octave + 32), -8);
}

TEST_F(Capture, ALoopedSoundHasNoPositionAndNoEnd) {
  ASSERT_EQ(sndinit(kLayout16Stereo | 0x800, -1), 0);
  static const std::array<int16_t, 4> level = {1, 2, 3, 4};
  ChainSound sound;
  sound.data = level.data();
  sound.length = 4;
  sound.loopend = 3;
  int32_t left = 0, right = 0;
  startvoice(sound, {}, &left, &right);
  const int32_t handle = sndvoice(0).handle;
  EXPECT_EQ(sndgetpos(handle), -1);
  // An endless sound reports the largest 32-bit value, so a caller comparing times sees it as
  // longer than any real one.
  EXPECT_EQ(sndtimeleft(handle), 0x7FFFFFFF);
  ASSERT_EQ(sndexit(), 0);
  // After sndexit the queries return -10, distinct from the -8 that a handle without a voice gets
  // while the system is open.
  EXPECT_EQ(sndgetpos(handle), -10);
  EXPECT_EQ(sndtimeleft(handle), -10);
}

}  // namespace
