// The announcer for tests: the audio layer on the capture device with a
// small installed data set that adds a rink speech archive with its tables
// (English), a front-end intro archive and a one-shot period horn, a game
// block with known players, and a speech reader that completes reads at
// once (or holds or fails them on request).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audiolayer_fixture.h"
#include "match/playgame.h"
#include "mkdata/announcer_writer.h"
#include "mkdata/archive_writer.h"
#include "mkdata/testsignal.h"
#include "platform/files.h"
#include "shell/rfasync.h"
#include "sound/announcer.h"
#include "sound/clips.h"

namespace sndtest {

// A fixture clip: a spoken part of 30 hundredths (a tone whose period tells
// the clip apart), then quiet, in all lasting clipcs(k) hundredths: more
// than a second after the words, as the data set's clips do.
inline constexpr int32_t kSpokenCs = 30;
inline int32_t clipcs(int32_t k) { return 140 + 10 * (k % 7); }
inline std::vector<uint8_t> fixtureclip(int32_t k, int32_t hundredths) {
  std::vector<int16_t> s = mkdata::mk_sine(22050 * kSpokenCs / 100, 20 + k % 50, 6000);
  s.resize(static_cast<size_t>(22050 * hundredths / 100), 0);
  return mkdata::mk_clip_patch(mkdata::mk_plain_sample(s, 1, 22050));
}

// The clips of the fixture's rink archive. Teams 1 and 2; home players
// (slot: number, name code) 0: 7, 5; 1: 12, 6; 2: 33, 7 (no name clip); 3:
// 150, 8; 4: 44, 4095. Away 0: 30, 9; 1: 31, 10 (no name clip).
inline std::vector<int32_t> rinkclipnumbers() {
  std::vector<int32_t> k = {0, 2, 3, 4, 7, 8, 9, 10, 11, 12};
  for (int32_t n : {7, 12, 33, 44, 30, 31}) {
    k.push_back(kClipNumberEnd + n);
    k.push_back(kClipNumberOn + n);
  }
  for (int32_t t : {1, 2})
    for (int32_t f = 0; f < 3; ++f) k.push_back(kClipTeam + 3 * t + f);
  for (int32_t c : {5, 6, 8, 4095, 9}) {
    k.push_back(kClipNameEnd + 2 * c);
    k.push_back(kClipNameOn + 2 * c);
  }
  for (int32_t i = 0; i < 10; ++i) k.push_back(AUDPenaltyClipTable[static_cast<size_t>(i)]);
  k.push_back(248);
  return k;
}

struct RinkFixture {
  mkdata::RinkArchive archive;
  std::map<int32_t, int32_t> numberat;  // archive offset -> clip number
};

inline const RinkFixture& rinkfixture() {
  static const RinkFixture f = [] {
    RinkFixture r;
    std::vector<mkdata::RinkClip> clips;
    for (int32_t k : rinkclipnumbers()) clips.push_back({k, fixtureclip(k, clipcs(k))});
    std::string error;
    EXPECT_TRUE(mkdata::mk_rink_archive(clips, kRinkClipCount, &r.archive, &error)) << error;
    for (int32_t k : rinkclipnumbers()) {
      const uint8_t* at = r.archive.index.data() + 4 * k;
      r.numberat[at[0] | at[1] << 8 | at[2] << 16 | at[3] << 24] = k;
    }
    return r;
  }();
  return f;
}

// The intro archive's entries.
inline std::vector<std::string> intronames() {
  return {"TIHVN1.PAT", "TIHVN2.PAT", "TIKV1.PAT", "TIKV2.PAT", "TIKV3.PAT", "TIKV4.PAT", "TIGAME3.PAT",
          "TIGAME.PAT", "TICUP2.PAT", "TAPIN.PAT", "THRVR.PAT", "TAHVN.PAT", "THPIN.PAT"};
}

// A horn that plays once (half a second).
inline std::vector<uint8_t> hornbank() {
  std::vector<uint8_t> data;
  mkdata::PatlSpec spec;
  mkdata::PatlZoneSpec z;
  z.sample = mkdata::mk_plain_sample(mkdata::mk_sine(11025, 50, 8000), 1, 22050);
  spec.zones.push_back(z);
  std::vector<mkdata::BuiltPatch> patches = {mkdata::mk_patl(spec, data)};
  return mkdata::mk_bank(patches, data, true);
}

inline const std::filesystem::path& speechdata() {
  static testutil::TempDir dir;
  static bool written = false;
  static std::filesystem::path out = dir.path() / "data";
  if (!written) {
    written = true;
    const mkdata::MkContext ctx = mkdata::mk_context(out);
    EXPECT_TRUE(mkdata::write_tree(ctx));
    const std::filesystem::path banks = mkdata::mk_dir_path(ctx, 14);
    for (int32_t row = 117; row <= 148; ++row) {
      if (row == 145 || row == 147) continue;
      const std::string name = kRFFiles[static_cast<size_t>(row)].name;
      EXPECT_TRUE(mkdata::mk_write_file(banks / name, row == kSpeechHornRow ? hornbank() : rowbank(row))) << name;
    }
    const RinkFixture& r = rinkfixture();
    EXPECT_TRUE(mkdata::mk_write_file(mkdata::mk_dir_path(ctx, 8) / "RSPCHE.VIV", r.archive.archive));
    EXPECT_TRUE(mkdata::mk_write_file(banks / "RSPCHE.IDX", r.archive.index));
    EXPECT_TRUE(mkdata::mk_write_file(banks / "RSPCHE.SIZ", r.archive.sizes));
    std::vector<mkdata::ArchiveEntry> intro;
    int32_t k = 0;
    for (const std::string& n : intronames()) intro.push_back({n, fixtureclip(k, 40 + 5 * k)}), ++k;
    EXPECT_TRUE(mkdata::write_archive((mkdata::mk_dir_path(ctx, 7) / "FESPCHE.VIV").string(),
                                      mkdata::ArchiveForm::form2, intro));
  }
  return out;
}

// ---- a reader that completes at once ----

struct TestReader {
  std::string path;
  int32_t opens = 0;
  int32_t lastrow = -1;
  bool hold = false;     // reads stay pending until released
  int32_t failnext = 0;  // the next reads fail
  std::vector<int32_t> status;  // by id - 1
  std::vector<int32_t> cancelled;
};
inline TestReader testreader;

inline int32_t testopen(int32_t row) {
  char out[kRFPathSize];
  if (RFResolve(out, row) != 0) return 0;
  testreader.path = out;
  testreader.lastrow = row;
  ++testreader.opens;
  return 1;
}
inline int32_t testread(int32_t offset, void* buffer, int32_t count) {
  std::string host;
  bool ok = plat::translate_path(testreader.path, host);
  std::ifstream f(host, std::ios::binary);
  ok = ok && f.seekg(offset) && f.read(static_cast<char*>(buffer), count);
  int32_t status = ok ? 1 : -1;
  if (testreader.failnext > 0) --testreader.failnext, status = -1;
  if (testreader.hold && status == 1) status = 0;
  testreader.status.push_back(status);
  return static_cast<int32_t>(testreader.status.size());
}
inline int32_t teststatus(int32_t id) {
  if (id < 1 || id > static_cast<int32_t>(testreader.status.size())) return -1;
  return testreader.status[static_cast<size_t>(id - 1)];
}
inline void testcancel(int32_t id) { testreader.cancelled.push_back(id); }
inline void releasereads() {
  testreader.hold = false;
  for (int32_t& s : testreader.status)
    if (s == 0) s = 1;
}
inline constexpr SpeechReader kTestReader = {testopen, testread, teststatus, testcancel};

// ---- the fixture ----

class Announcer : public AudioLayer {
 protected:
  void SetUp() override {
    AudioLayer::SetUp();
    const std::filesystem::path& data = speechdata();
    shelltest::point_settings_at(data / "game", data / "cd", 1);
    gSettings.language = 0;
    gSettings.rink_speech_volume = 80;
    gSettings.frontend_speech_volume = 60;
    testreader = TestReader{};
    AUDResetSpeech();
    AUDSpeechSetReader(&kTestReader);
    game = std::make_unique<db::GameInfo>();
    setplayers();
    pggame = game.get();
    hookcalls = 0;
  }
  void TearDown() override {
    AUDSpeechShutdown();
    AUDResetSpeech();
    pggame = nullptr;
    AudioLayer::TearDown();
  }
  void setplayers() {
    db::ConstructedGame& g = game->game;
    g.side[0].team = 1;
    g.side[1].team = 2;
    const int32_t home[5][2] = {{7, 5}, {12, 6}, {33, 7}, {150, 8}, {44, 4095}};
    const int32_t away[2][2] = {{30, 9}, {31, 10}};
    for (int32_t i = 0; i < 5; ++i) setplayer(0, i, home[i][0], home[i][1]);
    for (int32_t i = 0; i < 2; ++i) setplayer(1, i, away[i][0], away[i][1]);
  }
  void setplayer(int32_t side, int32_t slot, int32_t number, int32_t code) {
    db::DressedPlayer& p = game->game.side[side].player[slot];
    p.number = static_cast<uint8_t>(number);
    // Bits outside the name code are left set: only bits 12..23 count.
    p.word0 = 0xFF000ABCu | static_cast<uint32_t>(code) << 12;
  }
  // The driver, effects and SPEECH in a mode, with the rink tables.
  void start(int32_t mode) {
    ASSERT_EQ(AUDInit(-1), 0);
    ASSERT_EQ(AUDSFXInit(), 0);
    ASSERT_EQ(AUDSpeechInit(mode), 0);
    if (mode != kSpeechFrontEndMode) {
      ASSERT_EQ(AUDRinkSpeechLoad(), 1);
    }
  }
  // The clip numbers of a list (-1 for a skipped entry).
  static std::vector<int32_t> numbers(const PlayerSpeechClip* list, int32_t count) {
    std::vector<int32_t> out;
    const auto& at = rinkfixture().numberat;
    for (int32_t i = 0; i < count; ++i) {
      if (list[i].size == 0) {
        out.push_back(-1);
        continue;
      }
      auto it = at.find(list[i].offset);
      out.push_back(it == at.end() ? -99 : it->second);
    }
    return out;
  }
  // Services (and sound updates) until the sentence has ended; the number
  // of updates it took, or -1 when it did not end within the bound.
  static int32_t playout(int32_t bound = 3000) {
    for (int32_t u = 0; u < bound; ++u) {
      if (u % 5 == 0) {
        AUDService();
      }
      if (!AUDSpeechRunning()) return u;
      run(1);
    }
    return -1;
  }
  static void onhook() { ++hookcalls; }
  static inline int32_t hookcalls = 0;
  std::unique_ptr<db::GameInfo> game;
};

}  // namespace sndtest
