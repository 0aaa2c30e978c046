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

enum class StageSet { floats, integers };

int32_t ratebit(int32_t rate) { return rate == 44100 ? 0x2000 : 0x800; }

// ---------------------------------------------------------------- the arithmetic, by hand

// One side of the mix buffer after one voice added sample s at volume v.
struct MixSide {
  float f = 0.0f;   // float set
  int32_t i = 0;    // integer set (a saturated 16-bit lane)
};

MixSide mixside(int32_t s, int32_t v) {
  MixSide m;
  if (v == 127) {
    m.f = static_cast<float>(s);
  } else if (v != 0) {
    m.f = (static_cast<float>(v) * (1.0f / 127.0f)) * static_cast<float>(s);
  }
  m.i = std::clamp((s * (v * 256)) >> 16, -32768, 32767);
  return m;
}
int32_t sat16(int32_t v) { return std::clamp(v, -32768, 32767); }
int32_t round16(float x) { return static_cast<int32_t>(std::clamp(std::nearbyint(x), -32768.0f, 32767.0f)); }

// The device frame (left, right; mono devices give the one value twice)
// that the output converter of the set and layout makes of a mix frame.
std::pair<int32_t, int32_t> convert(StageSet set, int32_t layout, MixSide l, MixSide r) {
  if (set == StageSet::floats) {
    switch (layout) {
      case kLayout16Stereo: return {round16(l.f), round16(r.f)};
      case kLayout16Mono: {
        const int32_t v = round16((l.f + r.f) * 0.5f);
        return {v, v};
      }
      case kLayout8Stereo: return {(round16(l.f) >> 8) + 128, (round16(r.f) >> 8) + 128};
      default: {
        const float v = std::nearbyint((l.f + r.f) * (1.0f / 512.0f));
        const int32_t b = v < -128.0f ? 0 : v > 127.0f ? 255 : static_cast<int32_t>(v) + 128;
        return {b, b};
      }
    }
  }
  switch (layout) {
    case kLayout16Stereo: return {sat16(2 * l.i), sat16(2 * r.i)};
    case kLayout16Mono: {
      const int32_t v = sat16(l.i + r.i);
      return {v, v};
    }
    case kLayout8Stereo: return {((sat16(2 * l.i) >> 8) & 0xFF) ^ 0x80, ((sat16(2 * r.i) >> 8) & 0xFF) ^ 0x80};
    default: {
      const int32_t b = ((sat16(l.i + r.i) >> 8) & 0xFF) ^ 0x80;
      return {b, b};
    }
  }
}

// The captured bytes from byte offset on, as device frames.
std::vector<std::pair<int32_t, int32_t>> frames(int32_t layout, size_t offset) {
  const std::vector<uint8_t>& bytes = plat::audio_captured();
  std::vector<std::pair<int32_t, int32_t>> out;
  const size_t fb = static_cast<size_t>(plat::audio_frame_bytes(layout));
  for (size_t at = offset; at + fb <= bytes.size(); at += fb) {
    const uint8_t* p = bytes.data() + at;
    auto s16 = [](const uint8_t* q) { return static_cast<int32_t>(static_cast<int16_t>(q[0] | (q[1] << 8))); };
    switch (layout) {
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
  lockaudio();
  int32_t handle = 0;
  const int32_t i = sndallocvoices(1, 1, 50, &handle);
  ASSERT_EQ(i, 0);
  VoiceRecord& v = sndvoice(i);
  v.volume = start.volume << 16;
  v.volumetarget = v.volume;
  v.envelopelevel = 127 << 16;
  v.pan = static_cast<uint8_t>(start.pan);
  v.basepitch = static_cast<int16_t>(start.pitch);
  v.pitch = static_cast<int16_t>(sndvoicepitch(v));
  v.outputvolume = static_cast<uint8_t>(sndvoiceoutputvolume(v));
  sndplacebyposition(v.pan, v.outputvolume, left, right);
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
    sndmixerstages().mmxenable = set == StageSet::integers ? 1 : 0;
    ASSERT_EQ(sndinit(layout | ratebit(rate), -1), 0);
    ASSERT_EQ(sndformat(), layout | ratebit(rate));
    if (set == StageSet::integers && sndmixerstages().frameshift != 0) GTEST_SKIP() << "no MMX on this processor";
  }
};

TEST_P(ConstantCapture, FramesAfterTheStartRampEqualTheHandComputedOnes) {
  const auto [set, rate, layout] = GetParam();
  struct Level {
    const char* name;
    int32_t volume, pan, master;
    bool stereo;
    int32_t left, right;  // channel volumes, by hand from the placement
  };
  const Level levels[] = {
      {"full centre", 127, 64, 127, false, 127, 127},
      {"volume 100 towards the left", 100, 20, 127, false, 100, 31},
      {"hard right under master 90", 127, 127, 90, false, 0, 90},
      {"volume 64 at pan 100", 64, 100, 127, false, 27, 64},
      {"stereo source, master 100 at pan 80", 127, 80, 100, true, 73, 100},
  };
  static const std::array<int16_t, 8> mono = {12000, 12000, 12000, 12000, 12000, 12000, 12000, 12000};
  static const std::array<int16_t, 16> stereo = {9000, -7000, 9000, -7000, 9000, -7000, 9000, -7000,
                                                 9000, -7000, 9000, -7000, 9000, -7000, 9000, -7000};
  for (const Level& level : levels) {
    SCOPED_TRACE(level.name);
    open();
    if (IsSkipped()) return;
    ASSERT_EQ(sndsetmastervolume(level.master), 0);
    ChainSound sound;
    sound.layout = level.stereo ? kLayout16Stereo : kLayout16Mono;
    sound.data = level.stereo ? static_cast<const void*>(stereo.data()) : static_cast<const void*>(mono.data());
    sound.length = 8;
    sound.loopstart = 0;
    sound.loopend = 7;
    const size_t origin = plat::audio_captured().size();
    int32_t left = 0, right = 0;
    startvoice(sound, {level.volume, level.pan, 0}, &left, &right);
    EXPECT_EQ(left, level.left);
    EXPECT_EQ(right, level.right);
    sleepms(500);  // 60 ticks: 50 updates
    const auto got = frames(layout, origin);
    ASSERT_GE(got.size(), static_cast<size_t>(rate / 2 - rate / 100));
    int32_t sl = level.stereo ? 9000 : 12000;
    int32_t sr = level.stereo ? -7000 : 12000;
    if (set == StageSet::integers && rate != 22050) {
      // The integer resampler interpolates even between equal neighbours:
      // (a x (65535 - f) + a x f) >> 16 = floor(a x 65535 / 65536).
      sl = (sl * 65535) >> 16;
      sr = (sr * 65535) >> 16;
    }
    size_t wrong = 0;
    for (size_t k = 0; k < got.size(); ++k) {
      const auto want = convert(set, layout, mixside(sl, ramped(left, k)), mixside(sr, ramped(right, k)));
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
  const char* layouts[] = {"", "Mono8", "Stereo8", "", "Mono16", "", "", "", "Stereo16"};
  return std::string(set == StageSet::floats ? "Float" : "Integer") + std::to_string(rate) + layouts[layout];
}

INSTANTIATE_TEST_SUITE_P(Sets, ConstantCapture,
                         ::testing::Combine(::testing::Values(StageSet::floats, StageSet::integers),
                                            ::testing::Values(22050, 44100),
                                            ::testing::Values(kLayout8Mono, kLayout8Stereo, kLayout16Mono,
                                                              kLayout16Stereo)),
                         captureName);

}  // namespace
