// The streamer and its music queue on the capture device: start and stop,
// queuing rows with and without a stop, the volume byte, the answers while
// not ready, and each step of the music queue over a small collection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audiolayer_fixture.h"
#include "mkdata/stream_writer.h"
#include "sound/datastream.h"
#include "sound/streamer.h"
#include "sound/streamplay.h"

namespace {

// A rising ramp of 37 a frame that wraps within -2000..1999. The seed only shifts where it starts:
// seed 1 begins at 101 - 2000 = -1899, seed 2 at -1798, so the files differ in content but not in
// shape.
mkdata::StreamFileSpec tone(int32_t frames, int32_t seed) {
  mkdata::StreamFileSpec s;
  s.format.codec = 0;
  for (int32_t i = 0; i < frames; ++i) s.samples.push_back(static_cast<int16_t>(((i * 37 + seed * 101) % 4000) - 2000));
  return s;
}

// Rows 75 and 76 as plain stream files of a second each; a collection of
// four half-second entries and its offsets table (entry 0 unused) in the
// game directory.
struct StreamerData {
  std::string collection, table;  // game names, set per test
  std::vector<int32_t> offsets;
};

// Writes the files on the first call only. The flag is set before the writing, so a failed write
// is reported once and not tried again. The two game names stay empty here; SetUp fills them in.
const StreamerData& streamerdata() {
  static StreamerData d;
  static bool written = false;
  if (!written) {
    written = true;
    const std::filesystem::path& data = sndtest::layerdata();
    const mkdata::MkContext ctx = mkdata::mk_context(data);
    const std::filesystem::path music = mkdata::mk_dir_path(ctx, 9);
    EXPECT_TRUE(mkdata::mk_write_file(music / "MENU1.ASF", mkdata::mk_stream_file(tone(22050, 1)).bytes));
    EXPECT_TRUE(mkdata::mk_write_file(music / "MENU2.ASF", mkdata::mk_stream_file(tone(22050, 2)).bytes));
    std::vector<mkdata::StreamFileSpec> entries;
    for (int32_t i = 0; i < 4; ++i) entries.push_back(tone(11025, 10 + i));
    const mkdata::StreamCollection c = mkdata::mk_stream_collection(entries);
    EXPECT_TRUE(mkdata::mk_write_file(music / "PLAYLIST.ASF", c.bytes));
    // Five 4-byte offsets, 20 bytes. The copy below takes its length from this buffer, so the 5
    // and the list of offsets must change together. Entry n of the queue is c.offsets[n - 1].
    std::vector<uint8_t> table(4 * 5, 0);
    d.offsets = {0, c.offsets[0], c.offsets[1], c.offsets[2], c.offsets[3]};
    std::memcpy(table.data(), d.offsets.data(), table.size());
    EXPECT_TRUE(mkdata::mk_write_file(music / "PLAYLIST.TBL", table));
  }
  return d;
}

// The game's name of a file beside row 75 (the settings must point at the
// data set).
std::string besidemenu1(const char* name) {
  char path[kRFPathSize];
  EXPECT_EQ(RFResolve(path, 75), 0);
  std::string p = path;
  // Works only while row 75 resolves to a name ending in MENU1.ASF: its nine characters are cut
  // off and the folder before them is kept.
  return p.substr(0, p.size() - std::strlen("MENU1.ASF")) + name;
}

class Streamer : public sndtest::AudioLayer {
 protected:
  void SetUp() override {
    AudioLayer::SetUp();
    // Static, because data points at it from each test. The names are resolved again for every
    // test, and only after the base SetUp, since resolving row 75 depends on the settings.
    static StreamerData d = streamerdata();
    d.collection = besidemenu1("PLAYLIST.ASF");
    d.table = besidemenu1("PLAYLIST.TBL");
    data = &d;
    gSettings.music_volume = 80;
    ASSERT_EQ(AUDInit(-1), 0);
    // Must follow AUDInit: without the driver this answers -1.
    ASSERT_EQ(AUDStreamInit(), 0);
  }
  void TearDown() override {
    // The queue goes first, then the stream, then the base. A queue left open would make the next
    // test's AUDPlaylistOpen answer 0 and keep the old capacity and files.
    AUDPlaylistClose();
    AUDStreamShutdown();
    AudioLayer::TearDown();
  }
  // n ticks of the main loop: the system tasks, then exactly one tick.
  static void ticks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      // Served before the clock moves, so whatever a test has just queued is seen before its first
      // tick passes.
      servicesystemtasks(0);
      const int32_t t = getticks();
      while (getticks() == t) sleepticks(1);
    }
  }
  static int32_t files() {
    int32_t count = 0, position = 0;
    AUDStreamGetPos(&count, &position);
    return count;
  }
  const StreamerData* data = nullptr;
};

TEST_F(Streamer, StartsReadyWithTheVoiceSilentAndShutsDown) {
  EXPECT_TRUE(AUDIsReady(3));
  EXPECT_NE(streamchain(), nullptr);
  EXPECT_EQ(AUDStreamInit(), 0) << "at once when ready";
  EXPECT_EQ(AUDStreamGetVolume(), 100) << "the byte before the first call";
  EXPECT_EQ(AUDStreamIsPlaying(), 0);
  AUDStreamShutdown();
  EXPECT_FALSE(AUDIsReady(3));
  EXPECT_EQ(streamchain(), nullptr) << "the reader was freed";
  EXPECT_EQ(AUDStreamPlay(75, 0), -1);
}

// The ready flag and the reader are separate states. A pause takes only the flag, so init has to
// notice the reader that is still there, and shutdown has to free it whatever the flag says.
TEST_F(Streamer, APauseNeitherDoublesNorLeaksTheReader) {
  CdStream* reader = streamchain();
  AUDPause();
  EXPECT_EQ(AUDStreamInit(), 0);
  EXPECT_EQ(streamchain(), reader) << "no second reader";
  AUDStreamShutdown();
  EXPECT_EQ(streamchain(), nullptr) << "freed although a pause took the ready flag";
  AUDResume();
  EXPECT_EQ(AUDStreamPlay(75, 0), -1) << "the resume gives back a flag, not a reader";
  EXPECT_EQ(AUDStreamGetVolume(), -1);
}

TEST_F(Streamer, InitNeedsTheDriver) {
  AUDStreamShutdown();
  AUDShutdown();
  EXPECT_EQ(AUDStreamInit(), -1);
  EXPECT_EQ(streamchain(), nullptr);
}

TEST_F(Streamer, PlayStopsAPlayingStreamAndQueuesTheRow) {
  ASSERT_EQ(AUDStreamPlay(75, 0), 0);
  ASSERT_EQ(AUDStreamPlayNoVol(76, 0), 0);
  EXPECT_EQ(files(), 2) << "PlayNoVol queues behind";
  ticks(30);
  EXPECT_EQ(AUDStreamIsPlaying(), 1);
  // Whole-number division: 10160 / 100 gives 101.
  EXPECT_EQ(AUDStreamGetVolume(), 80 * 127 / 100) << "faded to Music Volume";
  ASSERT_EQ(AUDStreamPlay(76, 0), 0);
  EXPECT_EQ(files(), 1) << "the playing files were stopped first";
  // A second is about 120 ticks. Had rows 75 and 76 stayed queued in front, some 2.75 seconds
  // would remain and the voice would still be busy after 200.
  ticks(200);
  EXPECT_EQ(AUDStreamIsPlaying(), 0) << "one second of MENU2 and no more";
  EXPECT_EQ(AUDStreamPlayDefault(9999), -5) << "a row outside the table";
}

// Percent is clamped to 0..100, then scaled to 0..127 and cut: 150 becomes 127, and 50 becomes
// 6350 / 100 = 63. No tick runs in between, so the volume read back is the fade's target, not its
// progress.
TEST_F(Streamer, SetVolumeClampsAndRefusesNegativeSteps) {
  EXPECT_EQ(AUDStreamSetVolume(150, 10), 0);
  EXPECT_EQ(AUDStreamGetVolume(), 127);
  EXPECT_EQ(AUDStreamSetVolume(-20, 10), 0);
  EXPECT_EQ(AUDStreamGetVolume(), 0);
  EXPECT_EQ(AUDStreamSetVolume(50, 0), 0);
  EXPECT_EQ(AUDStreamGetVolume(), 63);
  EXPECT_EQ(AUDStreamSetVolume(90, -1), -4);
  EXPECT_EQ(AUDStreamGetVolume(), 63) << "a refused fade changes nothing";
  EXPECT_EQ(AUDStreamFade(100), 0);
  EXPECT_EQ(AUDStreamGetVolume(), 127);
}

TEST_F(Streamer, EveryCallAnswersMinusOneWhilePaused) {
  AUDPause();
  EXPECT_EQ(AUDStreamPlay(75, 0), -1);
  EXPECT_EQ(AUDStreamPlayNoVol(75, 0), -1);
  EXPECT_EQ(AUDStreamStop(), -1);
  EXPECT_EQ(AUDStreamHold(1000), -1);
  EXPECT_EQ(AUDStreamSetVolume(10, 1), -1);
  EXPECT_EQ(AUDStreamGetVolume(), -1);
  // The exception: asked whether it plays, a paused stream says 0, not an error.
  EXPECT_EQ(AUDStreamIsPlaying(), 0);
  AUDResume();
  EXPECT_EQ(AUDStreamPlay(75, 0), 0);
}

// ---- the music queue ------------------------------------------------------------------

TEST_F(Streamer, MusicQueueOpensOnceAndRefusesBadEntries) {
  // A table that cannot be read leaves the queue closed, which is why the add below answers -1.
  EXPECT_EQ(AUDPlaylistOpen(3, data->collection.c_str(), "C:\\NOWHERE.TBL"), -2);
  EXPECT_FALSE(AUDPlaylistView().open);
  EXPECT_EQ(AUDPlaylistAdd(1), -1);
  ASSERT_EQ(AUDPlaylistOpen(3, data->collection.c_str(), data->table.c_str()), 0);
  EXPECT_EQ(AUDPlaylistOpen(9, "other", data->table.c_str()), 0) << "already open";
  // The second open succeeded without effect: its 9 and "other" were ignored.
  EXPECT_EQ(AUDPlaylistView().capacity, 3);
  EXPECT_EQ(AUDPlaylistView().offsets, 5);
  EXPECT_EQ(AUDPlaylistAdd(5), -3) << "beyond the offsets table";
  EXPECT_EQ(AUDPlaylistAdd(-1), -3);
  EXPECT_EQ(AUDPlaylistAdd(0), -3) << "0 marks an empty slot";
  EXPECT_EQ(AUDPlaylistAdd(1), 0);
  EXPECT_EQ(files(), 1) << "the first entry is queued at once";
  EXPECT_EQ(AUDPlaylistAdd(2), 0);
  EXPECT_EQ(AUDPlaylistAdd(3), 0);
  EXPECT_EQ(AUDPlaylistAdd(4), -2) << "full";
  // Entries 2 and 3 wait in the queue's own slots; only one has been handed to the stream.
  EXPECT_EQ(files(), 1);
  EXPECT_EQ(AUDPlaylistView().position, 1);
}

TEST_F(Streamer, MusicQueuePlaysItsEntriesOneAfterAnother) {
  ASSERT_EQ(AUDPlaylistOpen(4, data->collection.c_str(), data->table.c_str()), 0);
  AUDStreamFade(100);
  ASSERT_EQ(AUDPlaylistAdd(2), 0);
  ASSERT_EQ(AUDPlaylistAdd(4), 0);
  EXPECT_EQ(AUDPlaylistHasNext(), 1);
  std::vector<int32_t> positions;
  for (int32_t t = 0; t < 400; ++t) {
    // One tick at a time, so that no change of position slips by unrecorded.
    ticks(1);
    const int32_t p = AUDPlaylistView().position;
    if (positions.empty() || positions.back() != p) positions.push_back(p);
  }
  EXPECT_EQ(positions, (std::vector<int32_t>{1, 2})) << "entry 4 followed entry 2";
  EXPECT_EQ(AUDPlaylistHasNext(), 0);
  EXPECT_EQ(AUDStreamIsPlaying(), 0) << "no loop: the queue ran out";
  AUDPlaylistSetLoop(1);
  EXPECT_EQ(AUDPlaylistHasNext(), 1);
  // Both slots are used up, so looping wraps to the first. The answer is the entry stored there,
  // not the slot's number.
  EXPECT_EQ(AUDPlaylistNext(), 2) << "looping starts over";
  EXPECT_EQ(AUDPlaylistNext(), 4);
}

TEST_F(Streamer, AJumpFadesOutThenQueuesItsTargetAndAFadeOutHalts) {
  ASSERT_EQ(AUDPlaylistOpen(4, data->collection.c_str(), data->table.c_str()), 0);
  AUDStreamFade(100);
  ASSERT_EQ(AUDPlaylistAdd(1), 0);
  ticks(20);
  EXPECT_EQ(AUDPlaylistFadeOut(), -1) << "only while a jump state is set";
  const int32_t start = getticks();
  ASSERT_EQ(AUDPlaylistJump(3), 0);
  EXPECT_EQ(AUDPlaylistView().jump, kJumpPending);
  EXPECT_EQ(AUDPlaylistView().deadline, start + 100);
  // 90 ticks stop short of the 100-tick deadline, and 20 more pass it by 10.
  ticks(90);
  EXPECT_EQ(AUDPlaylistView().jump, kJumpPending);
  ticks(20);
  EXPECT_EQ(AUDPlaylistView().jump, kJumpDone);
  // Entry 1 lasts about 60 ticks and 130 have passed, so what plays now can only be the target.
  EXPECT_EQ(AUDStreamIsPlaying(), 1) << "entry 3 queued";
  EXPECT_EQ(AUDStreamGetVolume(), 127);
  // Accepted now, because kJumpDone still counts as a jump state.
  ASSERT_EQ(AUDPlaylistFadeOut(), 0);
  EXPECT_EQ(AUDPlaylistView().jump, kJumpFadeOut);
  ticks(110);
  EXPECT_EQ(AUDPlaylistView().jump, kJumpNone);
  EXPECT_EQ(AUDStreamIsPlaying(), 0) << "halted";
}

TEST_F(Streamer, AVolumeOfZeroHaltsTheQueue) {
  ASSERT_EQ(AUDPlaylistOpen(4, data->collection.c_str(), data->table.c_str()), 0);
  ASSERT_EQ(AUDPlaylistAdd(1), 0);
  ASSERT_EQ(AUDPlaylistAdd(2), 0);
  ticks(5);
  EXPECT_EQ(AUDStreamIsPlaying(), 1);
  AUDStreamSetVolume(0, 0);
  // Only 25 ticks in all, well short of the entry's 60 or so: the volume stopped it, not its end.
  ticks(20);
  EXPECT_EQ(AUDStreamIsPlaying(), 0);
  EXPECT_EQ(AUDPlaylistView().position, 1) << "the next entry waits for a volume";
  AUDPlaylistClear();
  EXPECT_EQ(AUDPlaylistView().count, 0);
  EXPECT_TRUE(AUDPlaylistView().first);
}

}  // namespace
