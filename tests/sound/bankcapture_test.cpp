// A bank built by the data set's writers (both patch forms; plain, IMA and
// XA samples; data in the bank's block and inline) played through
// sndplayfx into the capture device: every effect comes out as its source
// within its codec's error.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "mkdata/adpcm_encoder.h"
#include "mkdata/bank_writer.h"
#include "mkdata/testsignal.h"
#include "sound/adpcmdecode.h"
#include "sound/banks.h"

namespace {

using sndtest::SoundDriver;

constexpr int32_t kFrames = 2000;

struct Effect {
  const char* name;
  bool pt;
  int32_t codec;
  bool inlinedata;
  mkdata::BankSample sample;
  std::vector<double> decoded;  // what the codec gives back of the source
};

std::vector<int16_t> source() { return mkdata::mk_sine(kFrames, 50, 9000); }

// The source through an encoder and the float decoder's block routine.
Effect effect(const char* name, bool pt, int32_t codec, bool inlinedata) {
  const std::vector<int16_t> s = source();
  Effect e{name, pt, codec, inlinedata, mkdata::mk_plain_sample(s, 1, 22050), {}};
  if (codec == kCodecIma) {
    mkdata::ImaEncoderState st;
    e.sample.data = mkdata::mk_ima_encode(s, 1, st);
    std::vector<float> out(kFrames);
    ImaRun run;
    run.count = kFrames;
    run.data = e.sample.data.data();
    run.output = out.data();
    imadecf16m(run);
    e.decoded.assign(out.begin(), out.end());
  } else if (codec == kCodecXa) {
    mkdata::XaEncoderState st;
    e.sample.data = mkdata::mk_xa_encode(s, 1, st);
    std::vector<float> out(kFrames + 28);
    XaBlockRun<float> run;
    run.count = kFrames;
    run.input = e.sample.data.data();
    run.output = out.data();
    xablockf16m(run);
    e.decoded.assign(out.begin(), out.begin() + kFrames);
  } else {
    e.decoded.assign(s.begin(), s.end());
  }
  e.sample.codec = codec;
  return e;
}

class BankCapture : public SoundDriver {};

TEST_F(BankCapture, WriterBuiltEffectsPlayAsTheirSources) {
  std::vector<Effect> effects;
  effects.push_back(effect("PATl plain", false, kCodecPlain, false));
  effects.push_back(effect("PATl IMA", false, kCodecIma, false));
  effects.push_back(effect("PATl XA", false, kCodecXa, false));
  effects.push_back(effect("PT plain inline", true, kCodecPlain, true));
  effects.push_back(effect("PT IMA in the block", true, kCodecIma, false));
  effects.push_back(effect("PT XA inline", true, kCodecXa, true));
  std::vector<uint8_t> data;
  std::vector<mkdata::BuiltPatch> patches;
  for (const Effect& e : effects) {
    if (e.pt) {
      mkdata::PtSpec spec;
      mkdata::PtZoneSpec z;
      z.sample = e.sample;
      z.inlinedata = e.inlinedata;
      spec.zones.push_back(z);
      patches.push_back(mkdata::mk_pt(spec, data));
    } else {
      mkdata::PatlSpec spec;
      mkdata::PatlZoneSpec z;
      z.sample = e.sample;
      spec.zones.push_back(z);
      patches.push_back(mkdata::mk_patl(spec, data));
    }
  }
  std::vector<uint8_t> image = mkdata::mk_bank(patches, data, true);

  sndtest::usestageset(false);
  ASSERT_EQ(sndinit(kLayout16Stereo | 0x800, -1), 0);
  int32_t bank = -1;
  ASSERT_EQ(sndregisterbankself(&bank, image.data(), image.size()), 8);
  const std::vector<int16_t> s = source();
  for (size_t i = 0; i < effects.size(); ++i) {
    const Effect& e = effects[i];
    SCOPED_TRACE(e.name);
    // The codec's own error on this source once IMA has adapted to it (from
    // frame 127 on, where the comparison starts), which the capture may not
    // exceed by more than the output's rounding.
    double codecerror = 0;
    for (int32_t k = 127; k < kFrames; ++k) codecerror = std::max(codecerror, std::abs(e.decoded[k] - s[k]));
    EXPECT_LE(codecerror, e.codec == kCodecPlain ? 0.0 : e.codec == kCodecIma ? 200.0 : 100.0);

    EffectParams r;
    sndinitfxparams(&r);
    r.bank = static_cast<uint8_t>(bank);
    r.patch = static_cast<int32_t>(i);
    const size_t origin = plat::audio_captured().size();
    const int32_t handle = sndplayfx(&r);
    ASSERT_GE(handle, 0);
    sleepms(200);  // 4410 frames: the sound is over
    EXPECT_EQ(sndfxdone(handle), 1);
    const std::vector<uint8_t>& bytes = plat::audio_captured();
    ASSERT_GE(bytes.size(), origin + 4 * kFrames);
    int32_t wrong = 0;
    // From frame 127 on the start ramp has reached full volume.
    for (int32_t k = 127; k < kFrames; ++k) {
      const uint8_t* p = bytes.data() + origin + 4 * static_cast<size_t>(k);
      const int32_t left = static_cast<int16_t>(p[0] | (p[1] << 8));
      const int32_t right = static_cast<int16_t>(p[2] | (p[3] << 8));
      const bool near = std::abs(left - e.decoded[k]) <= 0.5 && left == right &&
                        std::abs(left - s[k]) <= codecerror + 0.5;
      if (!near && wrong++ < 3) ADD_FAILURE() << "frame " << k << ": " << left << "," << right << " source " << s[k];
    }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_EQ(sndexit(), 0);
}

}  // namespace
