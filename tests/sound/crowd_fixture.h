// The crowd engine's and the clip sequencer's surroundings for tests: the
// sound system open on the capture device, a bank built by the data set's
// writers, and updates run by hand (no timer tick runs them meanwhile, so
// every case is the same on any machine).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "driver_fixture.h"
#include "mkdata/bank_writer.h"
#include "mkdata/crowd_writer.h"
#include "mkdata/testsignal.h"
#include "sound/banks.h"
#include "sound/clips.h"
#include "sound/crowd.h"

namespace sndtest {

// Sounds of the test bank: 0..7 looping layers (bend range 2 semitones),
// 8 and 9 one-shots of 2000 samples, 10..12 clips of kClipFrames samples
// (three different sines), 13 a long looping clip.
inline constexpr int32_t kOneShot = 8;
inline constexpr int32_t kFirstClip = 10;
inline constexpr int32_t kLoopClip = 13;
inline constexpr int32_t kClipFrames = 17640;  // 0.8 s at 22050 Hz

inline std::vector<int16_t> clipsource(int32_t clip) { return mkdata::mk_sine(kClipFrames, 40 + 17 * clip, 8000); }

inline std::vector<uint8_t> testbank() {
  std::vector<uint8_t> data;
  std::vector<mkdata::BuiltPatch> patches;
  auto add = [&](const std::vector<int16_t>& samples, bool loop, uint8_t bendrange) {
    mkdata::PatlSpec spec;
    mkdata::PatlZoneSpec z;
    z.sample = mkdata::mk_plain_sample(samples, 1, 22050);
    if (loop) {
      z.sample.loopstart = 0;
      z.sample.loopend = z.sample.length - 1;
    }
    z.bendrange = bendrange;
    spec.zones.push_back(z);
    patches.push_back(mkdata::mk_patl(spec, data));
  };
  for (int32_t i = 0; i < 8; ++i) add(mkdata::mk_sine(2205, 49 + i, 3000), true, 2);
  add(mkdata::mk_sine(2000, 30, 4000), false, 0);
  add(mkdata::mk_sine(2000, 31, 4000), false, 0);
  for (int32_t c = 0; c < 3; ++c) add(clipsource(c), false, 0);
  add(mkdata::mk_sine(2205, 45, 4000), true, 0);
  return mkdata::mk_bank(patches, data, true);
}

class CrowdSound : public SoundDriver {
 protected:
  void SetUp() override {
    SoundDriver::SetUp();
    sndresetcrowd();
    sndresetclips();
    usestageset(false);
    ASSERT_EQ(sndinit(kLayout16Stereo | 0x800, -1), 0);
    bankimage = testbank();
    ASSERT_EQ(sndregisterbankself(&bank, bankimage.data(), bankimage.size()), 8);
  }
  void TearDown() override {
    SoundDriver::TearDown();
    sndresetcrowd();
    sndresetclips();
  }
  // n updates as the tick runs them: under the lock.
  static void run(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      lockaudio();
      sndupdate();
      unlockaudio();
    }
  }
  static int32_t playingvoices() {
    int32_t n = 0;
    for (int32_t i = 0; i < kVoiceCount; ++i) {
      if (sndvoice(i).state != 0) ++n;
    }
    return n;
  }
  std::vector<uint8_t> bankimage;
  int32_t bank = -1;
};

}  // namespace sndtest
