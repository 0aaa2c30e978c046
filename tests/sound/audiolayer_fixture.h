// The game's audio layer for tests: the sound system on the capture
// device, the memory manager, and a small installed data set holding every
// bank row the layer loads (each a bank of 128 looping sines, so voices keep
// sounding until stopped) and a crowd definition over the crowd bank.
// Updates are run by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "crowd_fixture.h"
#include "mkdata/bank_writer.h"
#include "mkdata/crowd_writer.h"
#include "mkdata/testsignal.h"
#include "mkdata/writers.h"
#include "platform/settings.h"
#include "shell/config.h"
#include "shell/gamemain.h"
#include "shell/resfile.h"
#include "shell/shell_fixture.h"
#include "sound/ambience.h"
#include "sound/audio.h"
#include "sound/commentary.h"
#include "sound/audio_testseam.h"
#include "sound/commentary_testseam.h"
#include "sound/audiolayer.h"
#include "sound/crowd.h"
#include "sound/fesfx.h"
#include "sound/fesfx_testseam.h"

namespace sndtest {

inline constexpr int32_t kTestBankSounds = 128;

// Sound n of the bank of a row: a looping sine whose period tells the row
// and the sound apart.
inline std::vector<uint8_t> rowbank(int32_t row) {
  std::vector<uint8_t> data;
  std::vector<mkdata::BuiltPatch> patches;
  for (int32_t n = 0; n < kTestBankSounds; ++n) {
    mkdata::PatlSpec spec;
    mkdata::PatlZoneSpec z;
    z.sample = mkdata::mk_plain_sample(mkdata::mk_sine(441, 9 + (row + n) % 40, 8000), 1, 22050);
    z.sample.loopstart = 0;
    z.sample.loopend = z.sample.length - 1;
    spec.zones.push_back(z);
    patches.push_back(mkdata::mk_patl(spec, data));
  }
  return mkdata::mk_bank(patches, data, true);
}

// Whether a registered bank is the image of a row's bank: their sample
// data (the image's end, which registration leaves alone) are the same.
inline bool holdsrow(int32_t handle, int32_t row) {
  const auto* image = static_cast<const uint8_t*>(sndbankimage(handle));
  const std::vector<uint8_t> want = rowbank(row);
  if (image == nullptr) return false;
  return std::equal(want.end() - 800, want.end(), image + want.size() - 800);
}

// Eight layers over sounds 0..7, every event active and rising.
inline std::vector<uint8_t> testcrowd() {
  mkdata::CrowdDescription c;
  c.startevent = 0;
  for (int32_t i = 0; i < 8; ++i) c.layers.push_back({i, {{0, 60}, {511, 120}}, {}});
  for (int32_t e = 0; e < 16; ++e) c.events.push_back({true, -1, 40 + 10 * e, 500, 65536 * 8, 65536});
  return mkdata::mk_crowd(c);
}

// A ditty index: entry e at offset 1000 + 16 e, entries 86, 87 and 136
// missing (the organ's tests tell the chosen entry by its offset).
inline void writetestdittyindex(const std::filesystem::path& dir) {
  std::vector<uint8_t> index;
  for (int32_t e = 0; e < 141; ++e) {
    const int32_t v = (e == 86 || e == 87 || e == 136) ? -1 : 1000 + 16 * e;
    for (int32_t b = 0; b < 4; ++b) index.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
  }
  EXPECT_TRUE(mkdata::mk_write_file(dir / "DITTIES.IDX", index));
}

// Rows of the bank slots, the crowd and the ditty index, written once per
// test program.
inline const std::filesystem::path& layerdata() {
  static testutil::TempDir dir;
  static bool written = false;
  static std::filesystem::path out = dir.path() / "data";
  if (!written) {
    written = true;
    const mkdata::MkContext ctx = mkdata::mk_context(out);
    EXPECT_TRUE(mkdata::write_tree(ctx));
    const std::filesystem::path d = mkdata::mk_dir_path(ctx, 14);
    for (int32_t row = 117; row <= 148; ++row) {
      if (row == 145 || row == 147) continue;
      const std::string name = kRFFiles[static_cast<size_t>(row)].name;
      EXPECT_TRUE(mkdata::mk_write_file(d / name, rowbank(row))) << name;
    }
    EXPECT_TRUE(mkdata::mk_write_file(d / "PCCROWDD", testcrowd()));
    writetestdittyindex(d);
  }
  return out;
}

class AudioLayer : public SoundDriver {
 protected:
  void SetUp() override {
    SoundDriver::SetUp();
    usestageset(false);
    const std::filesystem::path& data = layerdata();
    shelltest::point_settings_at(data / "game", data / "cd", 1);
    ASSERT_GT(initmemman(700, 64 << 20, 0), 0);
    nosoundflag = 0;
    gSettings.sound_volume = 100;
    gSettings.crowd_volume = 100;
    gSettings.rink_speech_volume = 0;
    gSettings.organ_volume = 0;
    gSettings.audio_quality = 2;
    gSettings.dolby = 0;
    AUDResetLayer();
    AUDResetState();
    audiostandincalls().clear();
    commentarycalls().clear();
    // The match start saves "PBP Seed": into a store of our own, not the
    // user's settings file.
    REGSetStore(&store_);
    resetfesfx();
    sndresetcrowd();
    std::srand(1);
  }
  void TearDown() override {
    REGSetStore(nullptr);
    FESFXFree();
    AUDResetLayer();
    AUDSetListenerSource(nullptr);
    sndresetcrowd();
    closefilehandles();
    restorememman();
    SoundDriver::TearDown();
    plat::files_reset();
    CFGSetDefaults(gSettings);
    nosoundflag = 0;
  }
  // The driver and the effect queue, with the banks of the given slots.
  void openwith(std::initializer_list<int32_t> slots) {
    ASSERT_EQ(AUDInit(-1), 0);
    ASSERT_EQ(AUDSFXInit(), 0);
    for (int32_t s : slots) ASSERT_EQ(AUDSFXLoadBank(s, 0), 0) << "slot " << s;
  }
  static void run(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      lockaudio();
      sndupdate();
      unlockaudio();
    }
  }
  static int32_t busyentries() {
    int32_t n = 0;
    if (const EffectQueueEntry* q = AUDQueue())
      for (int32_t i = 0; i < kAudQueueEntries; ++i) n += q[i].voice != -1;
    return n;
  }
  // Root mean square of the 16-bit stereo frames captured from byte from
  // on: left, right.
  static std::pair<double, double> rms(size_t from, size_t to = SIZE_MAX) {
    const std::vector<uint8_t>& c = plat::audio_captured();
    to = std::min(to, c.size());
    double l = 0, r = 0;
    size_t frames = 0;
    for (size_t i = from; i + 4 <= to; i += 4) {
      const auto left = static_cast<int16_t>(c[i] | c[i + 1] << 8);
      const auto right = static_cast<int16_t>(c[i + 2] | c[i + 3] << 8);
      l += double(left) * left;
      r += double(right) * right;
      ++frames;
    }
    if (frames == 0) return {0, 0};
    return {std::sqrt(l / frames), std::sqrt(r / frames)};
  }
  // An unnamed store: saving it writes no file.
  plat::SettingsStore store_;
};

}  // namespace sndtest
