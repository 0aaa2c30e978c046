// The game's audio layer: the driver's opening, bank slots, the effect
// queue, positioned play, pause, the service task and the match's start
// and stop, over the capture device and a small installed data set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audiolayer_fixture.h"
#include "cmn/archive.h"
#include "fixtures/case_name.h"
#include "mkdata/archive_writer.h"
#include "platform/audio.h"
#include "sound/audiosubsys.h"
#include "sound/commentary_testseam.h"
#include "sound/banks.h"

namespace {

using sndtest::AudioLayer;

// Matches a whole entry exactly, case included. GameStart searches commentarycalls() with it, and
// because the fixture's SetUp empties that list, a hit comes from the running test.
bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// ---- the driver --------------------------------------------------------------------

TEST_F(AudioLayer, OpenSetsQualityBiasAndMasterVolumeAndIsIdempotent) {
  EXPECT_FALSE(AUDIsReady(0));
  EXPECT_EQ(AUDGetMasterVolume(), -1);
  EXPECT_EQ(AUDSetMasterVolume(50), -1) << "closed";
  gSettings.audio_quality = 0;
  ASSERT_EQ(AUDInit(-1), 0);
  EXPECT_TRUE(AUDIsReady(0));
  // Opening the driver readies number 0 alone. Number 1, the effect queue, waits for AUDSFXInit,
  // and 5 lies past the numbers 0 to 4 used in these tests.
  EXPECT_FALSE(AUDIsReady(1));
  EXPECT_FALSE(AUDIsReady(5));
  EXPECT_EQ(sndqualitybias(), -100);
  EXPECT_EQ(sndmastervolume(), 127) << "the first open plays at full volume";
  EXPECT_EQ(AUDInit(-1), 0);

  // Stored as percent x 127 / 100, read back as stored x 100 / 127.
  EXPECT_EQ(AUDSetMasterVolume(50), 0);
  // Both conversions drop the fraction: 50 x 127 / 100 = 63.5 is stored as 63, and 63 x 100 / 127
  // = 49.6 reads back as 49. A percent therefore need not survive the round trip.
  EXPECT_EQ(sndmastervolume(), 63);
  EXPECT_EQ(AUDGetMasterVolume(), 49);
  // Percentages outside 0 to 100 are clamped before the conversion, so 250 gives 127 and -5 gives
  // 0.
  EXPECT_EQ(AUDSetMasterVolume(250), 0);
  EXPECT_EQ(sndmastervolume(), 127);
  EXPECT_EQ(AUDSetMasterVolume(-5), 0);
  EXPECT_EQ(sndmastervolume(), 0);

  // A reopen applies the stored volume as it is, without creeping up.
  EXPECT_EQ(AUDSetMasterVolume(50), 0);
  AUDShutdown();
  EXPECT_FALSE(AUDIsReady(0));
  EXPECT_FALSE(sndisopen());
  gSettings.audio_quality = 1;
  ASSERT_EQ(AUDInit(-1), 0);
  // The stored 63 must come back unchanged. Passing it through the percent getter and setter would
  // lose a step: 63 reads as 49, and 49 x 127 / 100 gives 62.
  EXPECT_EQ(sndmastervolume(), 63);
  EXPECT_EQ(sndqualitybias(), 100);
}

// The request words of the callers (6 from the front end and the intro, 0
// after the intro) open the device at its best format; only -1 with
// "Audio Quality" 0 asks for the low-quality one.
TEST_F(AudioLayer, EveryRequestOpensTheDevice) {
  struct Case {
    int32_t request, quality, rate;
  };
  // The shutdown at the end of each pass makes the next AUDInit a real open. Without it the driver
  // would still be open and the rate of the earlier case could remain.
  for (const Case& c : {Case{6, 0, 22050}, Case{0, 0, 22050}, Case{6, 1, 22050}, Case{-1, 1, 22050}, Case{-1, 0, 11025}}) {
    SCOPED_TRACE(testing::Message() << "request " << c.request << ", quality " << c.quality);
    gSettings.audio_quality = c.quality;
    ASSERT_EQ(AUDInit(c.request), 0);
    EXPECT_TRUE(AUDIsReady(0));
    EXPECT_EQ(plat::audio_open_rate(), c.rate);
    AUDShutdown();
  }
}

// The test opens the library itself before AUDInit, so the layer finds it open and does not own
// it. AUDShutdown then drops only the layer's ready state, while sndisopen() stays true.
TEST_F(AudioLayer, AnOpenBorrowedFromItsOwnerIsLeftOpenAtShutdown) {
  ASSERT_EQ(sndinit(-1, -1), 0);
  ASSERT_EQ(AUDInit(-1), 0);
  AUDShutdown();
  EXPECT_TRUE(sndisopen()) << "the match runner's capture stays open for its owner";
  EXPECT_FALSE(AUDIsReady(0));
}

// ---- bank slots ----------------------------------------------------------------------

TEST_F(AudioLayer, BankSlotsLoadOnceAndRefuseBadSlots) {
  // The openwith helper uses ASSERT, which on failure returns from the helper and not from the
  // test. The checks after it still run, so the first reported failure is the one to read.
  openwith({});
  // Slots run from 0 to 16, so 17 and -1 fall just outside. A slot out of range answers -6, which
  // differs from the -5 of a valid slot that has no file.
  EXPECT_EQ(AUDSFXLoadBank(17, 0), -6);
  EXPECT_EQ(AUDSFXLoadBank(-1, 0), -6);
  EXPECT_EQ(AUDSFXLoadBank(0, 0), -5) << "slot 0 names no file";
  EXPECT_EQ(AUDSFXFreeBank(18), -6);
  ASSERT_EQ(AUDSFXLoadBank(3, 0), 0);
  const int32_t handle = AUDSlotHandle(3);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(AUDSFXLoadBank(3, 0), 0);
  EXPECT_EQ(AUDSlotHandle(3), handle) << "a loaded slot is not loaded again";
  EXPECT_EQ(AUDSFXFreeBank(3), 0);
  EXPECT_EQ(AUDSlotHandle(3), -1);
  // The handle was saved before the free, because AUDSlotHandle(3) is already -1 here. Looking up
  // the old handle shows that the library let go of the bank as well as the slot.
  EXPECT_EQ(sndbankimage(handle), nullptr) << "the bank was released";
}

// The slot's file by "Audio Quality": the core bank differs, the crowd
// reaction banks are the same in both columns.
TEST_F(AudioLayer, QualityPicksTheSlotsFileColumn) {
  for (const int32_t quality : {2, 1}) {
    gSettings.audio_quality = quality;
    openwith({3, 7});
    // The rows differ in the periods of their sines, so comparing sample data tells which file was
    // loaded: row 126 at quality 2, row 141 at quality 1. Slot 7 gets row 119 both times.
    EXPECT_TRUE(sndtest::holdsrow(AUDSlotHandle(3), quality == 2 ? 126 : 141)) << "quality " << quality;
    EXPECT_TRUE(sndtest::holdsrow(AUDSlotHandle(7), 119)) << "quality " << quality;
    // The layer is reset so that the next pass loads its slots afresh. A slot still loaded would
    // keep its bank and ignore the new quality.
    AUDResetLayer();
  }
}

// A bank that does not register leaves its slot empty: freeing that slot
// never reaches the bank release with -1, which would release every bank.
TEST_F(AudioLayer, AFailedRegistrationEmptiesItsSlotAndSparesTheOtherBanks) {
  const std::filesystem::path d = mkdata::mk_dir_path(mkdata::mk_context(sndtest::layerdata()), 14);
  const std::filesystem::path bad = d / "PERIODHO.BNK";
  const std::vector<uint8_t> good = sndtest::rowbank(131);
  ASSERT_TRUE(mkdata::mk_write_file(bad, std::string_view("BNKl but not a bank at all")));
  openwith({3});
  const int32_t core = AUDSlotHandle(3);
  // The file exists and is read, so the answer is -2 from the registration step and not the -5 of
  // a slot without a file.
  EXPECT_EQ(AUDSFXLoadBank(16, 0), -2);
  EXPECT_EQ(AUDSlotHandle(16), -1);
  EXPECT_EQ(AUDSFXFreeBank(16), 0);
  EXPECT_NE(sndbankimage(core), nullptr) << "the core bank is still registered";
  EXPECT_GE(AUDSFXPlayBank(3, 1), 0);
  // The data set is written once per program and shared by the tests, so the row 131 bank has to
  // go back. Otherwise a later load of slot 16 would read the bad file.
  ASSERT_TRUE(mkdata::mk_write_file(bad, good));
}

// A bank without patches answers 7 at registration: it moves into a "bhdr"
// block of its own size and the file image goes.
TEST_F(AudioLayer, ABankThatAsksToMoveLivesInItsOwnBlock) {
  const std::filesystem::path d = mkdata::mk_dir_path(mkdata::mk_context(sndtest::layerdata()), 14);
  // Four default patches and no sample data make a bank that is well formed but has nothing to
  // play, which is what brings out the move.
  const std::vector<uint8_t> empty = mkdata::mk_bank(std::vector<mkdata::BuiltPatch>(4), {}, true);
  ASSERT_TRUE(mkdata::mk_write_file(d / "MUTTERS.BNK", empty));
  openwith({15});
  const void* image = sndbankimage(AUDSlotHandle(15));
  ASSERT_NE(image, nullptr);
  const MemBlock* block = findblock(image);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block->name, "bhdr");
  // The block must be exactly as large as the bank file. A larger one would mean the image still
  // sits in the buffer it was read into.
  EXPECT_EQ(blocksize(image), static_cast<int32_t>(empty.size()));
  EXPECT_EQ(AUDSFXFreeBank(15), 0);
  ASSERT_TRUE(mkdata::mk_write_file(d / "MUTTERS.BNK", sndtest::rowbank(130)));
}

// Freeing a bank right after its effects were stopped: no channel is left
// ramping down through the freed image (the next mix would read it).
TEST_F(AudioLayer, AFreedBankLeavesNoChannelReadingIt) {
  // Slot 3 gets two effects so that the free meets both kinds of channel: sound 2 has just been
  // stopped and may be ramping down, while sound 1 still plays. The effect of slot 15 must
  // survive.
  openwith({3, 15});
  ASSERT_GE(AUDSFXPlayBank(3, 1), 0);
  ASSERT_GE(AUDSFXPlayBank(15, 1), 0);
  ASSERT_GE(AUDSFXPlayBank(3, 2), 0);
  run(2);
  EXPECT_EQ(AUDSFXStopSound(3, 2), 0);
  EXPECT_EQ(AUDSFXFreeBank(3), 0);
  int32_t reading = 0, playing = 0;
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    // The flags are added up as 0 or 1 over all voices, so the sums are the numbers of ramping and
    // of sounding channels.
    reading += sndchannel(i).stopping;
    playing += sndchannel(i).inuse;
  }
  EXPECT_EQ(reading, 0);
  EXPECT_EQ(playing, 1) << "the other bank's effect plays on";
  // Five more mixes run after the free, where a channel still pointing into the released image
  // would read it.
  run(5);
}

TEST_F(AudioLayer, LoadedVariantAnswersForItsGroupOrForSlotZero) {
  // The groups are slots 4 to 6, 7 to 10 and 11 to 14. A query for any slot of a group answers
  // with its lowest loaded one: 11 gives 12 although 14 is loaded too. Slots outside the groups
  // give -1.
  openwith({5, 9, 12, 14, 3});
  struct Case {
    int32_t slot, want;
  };
  for (const Case c : {Case{4, 5}, Case{6, 5}, Case{7, 9}, Case{10, 9}, Case{11, 12}, Case{14, 12}, Case{3, -1},
                       Case{15, -1}, Case{0, -1}})
    EXPECT_EQ(AUDSFXLoadedVariant(c.slot), c.want) << "slot " << c.slot;
  EXPECT_EQ(AUDSFXFreeBank(12), 0);
  // With 12 gone the search goes on to 14, so the answer follows the loaded slots and is not
  // remembered.
  EXPECT_EQ(AUDSFXLoadedVariant(11), 14);
}

// ---- the effect queue ---------------------------------------------------------------

TEST_F(AudioLayer, TheSeventeenthEffectFindsNoEntry) {
  openwith({3});
  // On success AUDSFXPlayBank returns the index of the queue entry it took. Sound i lands in entry
  // i, which is why stopping sound 5 below empties entry 5.
  for (int32_t i = 0; i < kAudQueueEntries; ++i) ASSERT_EQ(AUDSFXPlayBank(3, i), i);
  EXPECT_EQ(AUDSFXPlayBank(3, 20), -6);
  EXPECT_EQ(busyentries(), 16);
  AUDService();
  EXPECT_EQ(busyentries(), 16) << "looping voices keep their entries";
  EXPECT_EQ(AUDSFXStopSound(3, 5), 0);
  EXPECT_EQ(int32_t{AUDQueue()[5].voice}, -1);
  EXPECT_EQ(AUDSFXPlayBank(3, 20), 5) << "the lowest free entry is taken";
  EXPECT_EQ(AUDSFXStopAll(), 0);
  EXPECT_EQ(busyentries(), 0);
}

TEST_F(AudioLayer, PlayAnswersForBadSlotsEmptySlotsAndClosedQueues) {
  EXPECT_EQ(AUDSFXPlayBank(3, 0), -1) << "SFX not ready";
  EXPECT_EQ(AUDSFXStopAll(), -1);
  openwith({3});
  EXPECT_EQ(AUDSFXPlayBank(18, 0), -4);
  EXPECT_EQ(AUDSFXPlayBank(-1, 0), -4);
  // This 0 looks the same as a play that took entry 0, as the call for sound 100 below does. Only
  // the count of busy entries tells the two apart.
  EXPECT_EQ(AUDSFXPlayBank(5, 0), 0) << "an empty slot plays nothing";
  EXPECT_EQ(busyentries(), 0);
  EXPECT_EQ(AUDSFXPlayBank(3, 100), 0);
  // The test banks hold sounds 0 to 127, so 100 exists and 200 does not. The refused play must
  // give its entry back, or the count below would be 2.
  EXPECT_EQ(AUDSFXPlayBank(3, 200), -6) << "no such sound: the library refuses";
  EXPECT_EQ(busyentries(), 1);
}

TEST_F(AudioLayer, ASilentEffectHoldsAnEntryUntilTheNextService) {
  openwith({3, 7});
  AUDSFXSetVolume(0);
  const int32_t e = AUDSFXPlayBank(3, 1);
  ASSERT_EQ(e, 0);
  // In a queue entry, voice -1 means free and 0 means taken without a sounding voice. A silent
  // effect therefore uses up one of the 16 entries until the service clears it.
  EXPECT_EQ(int32_t{AUDQueue()[0].voice}, 0);
  EXPECT_EQ(AUDLastRequest().volume, 0);
  // The crowd volume, not the effects volume, plays slots 4 to 14.
  EXPECT_EQ(AUDSFXPlayBank(7, 0), 1);
  EXPECT_EQ(int32_t{AUDQueue()[1].voice}, 0) << "no crowd running: crowd volume 0";
  AUDService();
  EXPECT_EQ(int32_t{AUDQueue()[0].voice}, -1);
  // The volume is clamped to 100 percent, which a plain play turns into the full request volume of
  // 127.
  AUDSFXSetVolume(150);
  EXPECT_EQ(AUDSFXGetVolume(), 100);
  EXPECT_EQ(AUDSFXPlayBank(3, 1), 0);
  EXPECT_EQ(AUDLastRequest().volume, 127);
}

TEST_F(AudioLayer, PausedOnlyTheMenuSlotPlaysAndResumeRestoresTheFlags) {
  openwith({2, 3});
  ASSERT_EQ(AUDCrowdInit(50, 256, 0), 0);
  ASSERT_GE(AUDSFXPlayBank(3, 1), 0);
  EXPECT_EQ(AUDPause(), 1);
  EXPECT_NE(AUDBlockCount(), 0);
  EXPECT_TRUE(AUDIsReady(1));
  EXPECT_FALSE(AUDIsReady(2));
  EXPECT_EQ(AUDCrowdEvent(3), -1) << "the crowd is not ready while paused";
  // The 0 here means that nothing was played. Entry 0 is still held by the effect started before
  // the pause, so the next play that goes through takes entry 1.
  EXPECT_EQ(AUDSFXPlayBank(3, 2), 0);
  EXPECT_EQ(busyentries(), 1) << "slot 3 is not heard while paused";
  EXPECT_EQ(AUDSFXPlayBank(2, 2), 1) << "menu clicks still play";
  EXPECT_EQ(AUDPause(), 1);
  AUDResume();
  // Pausing twice does not nest: the block count is back to 0 after a single resume.
  EXPECT_EQ(AUDBlockCount(), 0);
  EXPECT_TRUE(AUDIsReady(2)) << "one resume ends a doubled pause";
  EXPECT_EQ(AUDSFXPlayBank(3, 2), 2);
  // While paused, stopping still works.
  AUDPause();
  EXPECT_EQ(AUDSFXStopAll(), 0);
  EXPECT_EQ(busyentries(), 0);
  AUDResume();
}

// ---- positioned play ------------------------------------------------------------------

struct Placed {
  const char* name;
  // The offset from listener to sound, with dx to the right and dz ahead, and the listener's
  // heading. A full turn is 65536, so 0x4000 is a quarter turn; the heading is added to the
  // offset's angle.
  int32_t dx, height, dz, heading;
  bool surround;
  // The request.
  int32_t volume, pan, flag, sound, elevation, azimuth;
};

// Every table row runs with its own SetUp and TearDown, so the queue starts empty and one play
// leaves exactly one busy entry.
class PositionedPlay : public AudioLayer, public ::testing::WithParamInterface<Placed> {};

TEST_P(PositionedPlay, RequestFollowsTheOffsetAndHeading) {
  const Placed& c = GetParam();
  openwith({3});
  const int32_t offset[3] = {c.dx, c.height, c.dz};
  const int32_t rc = c.surround ? AUDSFXPlaySurround(3, 5, offset, c.heading) : AUDSFXPlayStereo(3, 5, offset, c.heading);
  // Unlike AUDSFXPlayBank, these calls return a voice handle and no entry index, so a first play
  // that sounds is above 0. A silent one returns 0 but still holds an entry.
  if (c.volume == 0) EXPECT_EQ(rc, 0) << "silent: no voice, handle 0";
  else EXPECT_GT(rc, 0);
  const EffectParams& p = AUDLastRequest();
  EXPECT_EQ(p.volume, c.volume);
  EXPECT_EQ(p.pan, c.pan);
  EXPECT_EQ(p.surround, c.flag);
  EXPECT_EQ(p.patch, c.sound);
  EXPECT_EQ(p.elevation, c.elevation);
  EXPECT_EQ(p.azimuth, c.azimuth);
  EXPECT_EQ(busyentries(), 1);
}

// Volumes fit a whole percent falling to 0 at 10000: for offset 0, 600, -3000 the distance is
// 3059, leaving 69 percent, and 69 x 127 / 100 is 87. Pan fits 64 + 64 x sine, capped at 127:
// offset 6000, 0, 8000 has sine 0.6, giving 102. Behind the listener, surround sets the flag, adds
// 64 to the sound and fills in the elevation; in front it changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PositionedPlay,
    ::testing::Values(Placed{"ahead", 0, 0, 5000, 0, false, 63, 64, 0, 5, 0, 0},
                      Placed{"right", 5000, 0, 0, 0, false, 63, 127, 0, 5, 0, 0x4000},
                      Placed{"left", -5000, 0, 0, 0, false, 63, 0, 0, 5, 0, 0xC000},
                      Placed{"right_by_heading", 0, 0, 2000, 0x4000, false, 101, 127, 0, 5, 0, 0x4000},
                      Placed{"heading_wraps", 2000, 0, 0, -0x4000, false, 101, 64, 0, 5, 0, 0},
                      Placed{"at_10000", 6000, 0, 8000, 0, false, 0, 102, 0, 5, 0, 6712},
                      Placed{"beyond_10000", 0, 0, 20000, 0, true, 0, 64, 0, 5, 0, 0},
                      Placed{"behind_stereo", 0, 0, -3000, 0, false, 88, 64, 0, 5, 0, 0x8000},
                      Placed{"behind_surround", 0, 600, -3000, 0, true, 87, 64, 1, 69, -2058, 0x8000},
                      Placed{"behind_right_surround", 3000, 0, -3000, 0, true, 72, 109, 1, 69, 0, 0x6000},
                      Placed{"front_surround", 1000, 600, 3000, 0, true, 85, 84, 0, 5, 0, 3355}),
    [](const auto& info) { return std::string(info.param.name); });

// The pan reaches the capture device: a sound to the right is heard on the
// right only, one ahead on both sides alike.
TEST_F(AudioLayer, PanReachesTheCaptureDevice) {
  openwith({3});
  const int32_t right[3] = {3000, 0, 0};
  ASSERT_GT(AUDSFXPlayStereo(3, 5, right, 0), 0);
  // The capture only grows, so its size at this point marks where the sound under test begins, and
  // rms() leaves out whatever came before.
  size_t mark = plat::audio_captured().size();
  run(20);
  const auto [l1, r1] = rms(mark);
  EXPECT_GT(r1, 1000.0);
  EXPECT_LT(l1, r1 / 20);
  AUDSFXStopAll();
  // The stopped voice gets five updates to fade out before the next mark. Its remains on the right
  // side would upset the left to right ratio measured below.
  run(5);
  const int32_t ahead[3] = {0, 0, 3000};
  ASSERT_GT(AUDSFXPlayStereo(3, 5, ahead, 0), 0);
  mark = plat::audio_captured().size();
  run(20);
  const auto [l2, r2] = rms(mark);
  EXPECT_GT(l2, 500.0);
  EXPECT_NEAR(l2 / r2, 1.0, 0.05);
}

// ---- the service task and the one-shot clip -------------------------------------------

TEST_F(AudioLayer, TheOneShotClipIsRegisteredPlayedAndFreedByTheService) {
  openwith({});
  const std::vector<uint8_t> bank = [] {
    std::vector<uint8_t> data;
    mkdata::PatlSpec spec;
    mkdata::PatlZoneSpec z;
    // No loop points are set here, unlike in the fixture's banks, so the clip ends by itself: 300
    // samples at 22050 per second last about 14 ms.
    z.sample = mkdata::mk_plain_sample(mkdata::mk_sine(300, 30, 8000), 1, 22050);
    spec.zones.push_back(z);
    std::vector<mkdata::BuiltPatch> patches = {mkdata::mk_patl(spec, data)};
    return mkdata::mk_bank(patches, data, true);
  }();
  void* image = allocblock("clip", static_cast<int32_t>(bank.size()), 0);
  ASSERT_NE(image, nullptr);
  std::memcpy(image, bank.data(), bank.size());
  ASSERT_EQ(AUDClipLoaded(image), 0);
  EXPECT_EQ(AUDClipLoaded(image), -1) << "one clip at a time";
  // The state is 0 with no clip, 1 when one is handed over and 2 while it plays. The first service
  // registers it in slot 16 and starts it; a later one that finds the voice finished empties the
  // slot.
  EXPECT_EQ(AUDClipState(), 1);
  AUDService();
  EXPECT_EQ(AUDClipState(), 2);
  EXPECT_GE(AUDSlotHandle(16), 0);
  AUDService();
  EXPECT_EQ(AUDClipState(), 2) << "still sounding";
  run(10);
  AUDService();
  EXPECT_EQ(AUDClipState(), 0);
  EXPECT_EQ(AUDSlotHandle(16), -1);
  EXPECT_EQ(busyentries(), 0);
}

TEST_F(AudioLayer, TheServiceRunsAsASystemTaskOncePerTenTicks) {
  openwith({3});
  // At volume 0 the entry has no sounding voice, so one run of the service is enough to free it
  // and no mixing is needed.
  AUDSFXSetVolume(0);
  ASSERT_EQ(AUDSFXPlayBank(3, 1), 0);
  // A second open does not add a second task; the task frees the entry.
  AUDInit(-1);
  // Waiting a tick at a time lets the system tasks run. Thirty ticks cover three periods of the
  // service, and the loop ends as soon as the entry is free.
  for (int32_t i = 0; i < 30 && busyentries() != 0; ++i) waittickstasks(1);
  EXPECT_EQ(busyentries(), 0);
}

// ---- the current archive's directory -------------------------------------------------------

TEST_F(AudioLayer, ArchiveDirectoriesOfAnySizeAreReadOnce) {
  const std::filesystem::path d = sndtest::layerdata() / "game" / "archives-test";
  std::filesystem::create_directories(d);
  auto archive = [&](const char* name, int32_t entries) {
    std::vector<mkdata::ArchiveEntry> files;
    for (int32_t i = 0; i < entries; ++i) {
      char n[32];
      std::snprintf(n, sizeof n, "ENTRY%04d.DAT", i);
      // Entry i is 10 + i bytes long, so a found length identifies the entry: 12 for entry 2 and
      // 409 for entry 399.
      files.push_back({n, std::vector<uint8_t>(static_cast<size_t>(10 + i), static_cast<uint8_t>(i))});
    }
    std::string why;
    EXPECT_TRUE(mkdata::write_archive((d / name).string(), mkdata::ArchiveForm::form2, files, &why)) << why;
    return (d / name).string();
  };
  for (const int32_t entries : {3, 400}) {
    const std::string path = archive(entries == 3 ? "SMALL.VIV" : "LARGE.VIV", entries);
    setbigfile(path.c_str());
    ASSERT_EQ(AUDBigFileReadDir(), 1) << entries;
    int32_t length = -1, offset = -1;
    // The archive stores the name in capitals, so this lookup also shows that letter case is
    // ignored.
    EXPECT_EQ(AUDBigFileFind("entry0002.dat", &length, &offset), 1);
    EXPECT_EQ(length, 12);
    EXPECT_GT(offset, 0);
    // A miss must overwrite both outputs with 0, since they still hold the values of the find
    // above.
    EXPECT_EQ(AUDBigFileFind("MISSING.DAT", &length, &offset), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(offset, 0);
    if (entries == 400) {
      EXPECT_EQ(AUDBigFileFind("ENTRY0399.DAT", &length, &offset), 1);
      EXPECT_EQ(length, 409);
      // The directory of 400 entries is expected in a named block of its own from the memory
      // manager.
      EXPECT_NE(findblockbyname("biggerfile buf", 0), nullptr);
    }
  }
  // A damaged directory is refused and nothing of it is kept.
  std::vector<uint8_t> broken(4000, 0xFF);
  // Only the four letters of the tag are right. The remaining bytes are 0xFF, so the counts and
  // sizes after it make no sense and the reader has to reject them.
  std::memcpy(broken.data(), "BIGF", 4);
  ASSERT_TRUE(mkdata::mk_write_file(d / "BROKEN.VIV", broken));
  setbigfile((d / "BROKEN.VIV").string().c_str());
  EXPECT_EQ(AUDBigFileReadDir(), 0);
  setbigfile(nullptr);
  EXPECT_EQ(AUDBigFileReadDir(), 0);
}

// ---- the match's audio ----------------------------------------------------------------

struct StartCase {
  const char* name;
  // The first four are volumes in percent, and a 0 keeps that subsystem from starting at all. The
  // quality picks the bank files.
  int32_t sound, crowd, rink, organ, quality;
  bool nosound;
};

class GameStart : public AudioLayer, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GameStart, StartsTheSubSystemsTheSettingsAskFor) {
  const StartCase& c = GetParam();
  gSettings.sound_volume = c.sound;
  gSettings.crowd_volume = c.crowd;
  gSettings.rink_speech_volume = c.rink;
  gSettings.organ_volume = c.organ;
  gSettings.audio_quality = c.quality;
  nosoundflag = c.nosound ? 1 : 0;
  AUDGameStart();
  EXPECT_TRUE(AUDGameRunning());
  const std::vector<std::string>& calls = commentarycalls();
  EXPECT_TRUE(has(calls, "PBPInit")) << "commentary starts in every case";
  EXPECT_EQ(AUDIsReady(0), !c.nosound);
  // The streamer and the CDM calls depend on the sound device alone, whereas crowd, rink speech,
  // organ and effects also need a volume above 0.
  EXPECT_EQ(AUDIsReady(3), !c.nosound) << "the streamer";
  EXPECT_EQ(CDMIsActive(), !c.nosound);
  EXPECT_EQ(AUDIsReady(2), !c.nosound && c.crowd > 0);
  EXPECT_EQ(AUDIsReady(4), !c.nosound && c.rink > 0);
  if (AUDIsReady(4)) {
    EXPECT_EQ(AUDSpeechView().mode, 4) << "the arena mode";
    EXPECT_EQ(AUDSpeechGetVolume(), c.rink);
  }
  EXPECT_EQ(DITIndexLoaded(), !c.nosound && c.organ > 0);
  const bool sfx = !c.nosound && c.sound > 0;
  EXPECT_EQ(AUDIsReady(1), sfx);
  if (sfx) {
    for (int32_t s : {2, 3, 15}) EXPECT_GE(AUDSlotHandle(s), 0) << "slot " << s;
    EXPECT_GE(AUDSFXLoadedVariant(4), 4);
    EXPECT_GE(AUDSFXLoadedVariant(7), 7);
    EXPECT_GE(AUDSFXLoadedVariant(11), 11);
    int32_t loaded = 0;
    for (int32_t s = 0; s < kAudSlots; ++s) loaded += AUDSlotHandle(s) >= 0;
    // Slots 2, 3 and 15 plus one slot from each of the three crowd groups make 6. More would mean
    // that two variants of a group are held at once.
    EXPECT_EQ(loaded, 6) << "one variant of each group";
    EXPECT_EQ(AUDSFXGetVolume(), c.sound);
    EXPECT_TRUE(sndtest::holdsrow(AUDSlotHandle(3), c.quality == 2 ? 126 : 141));
  }
  if (AUDIsReady(2)) {
    EXPECT_EQ(AUDCrowdGetVolume(), c.crowd);
    EXPECT_EQ(sndcrowdview().basetarget, 256);
  }
  // The checks after the stop are the same for every row, so stopping must also cope with
  // subsystems that were never started.
  AUDGameStop();
  EXPECT_FALSE(AUDGameRunning());
  EXPECT_FALSE(AUDIsReady(0));
  EXPECT_FALSE(AUDSpeechView().started);
  EXPECT_FALSE(sndisopen());
  EXPECT_TRUE(has(calls, "PBPShutdown"));
  EXPECT_FALSE(CDMIsActive());
  EXPECT_FALSE(DITIndexLoaded());
  EXPECT_FALSE(AUDIsReady(3));
}

INSTANTIATE_TEST_SUITE_P(Table, GameStart,
                         ::testing::Values(StartCase{"everything", 80, 60, 50, 40, 2, false},
                                           StartCase{"low_quality", 80, 60, 50, 40, 0, false},
                                           StartCase{"no_effects", 0, 60, 50, 40, 2, false},
                                           StartCase{"no_crowd", 80, 0, 50, 40, 2, false},
                                           StartCase{"no_rink_speech", 80, 60, 0, 40, 2, false},
                                           StartCase{"no_organ", 80, 60, 50, 0, 2, false},
                                           StartCase{"no_sound_device", 80, 60, 50, 40, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioLayer, SwappingCrowdBanksNeverReloadsTheLoadedVariant) {
  AUDGameStart();
  // Each round starts from the variants the last swap left behind, so twenty rounds try the swap
  // from changing starting points.
  for (int32_t round = 0; round < 20; ++round) {
    const int32_t a = AUDSFXLoadedVariant(4), b = AUDSFXLoadedVariant(7), c = AUDSFXLoadedVariant(11);
    // An effect is left sounding from the bank about to be replaced, so the swap has to stop it
    // before that bank goes.
    ASSERT_GE(AUDSFXPlayBank(b, 0), 0);
    AUDSwapCrowdBanks();
    EXPECT_NE(AUDSFXLoadedVariant(4), a);
    EXPECT_NE(AUDSFXLoadedVariant(7), b);
    EXPECT_NE(AUDSFXLoadedVariant(11), c);
    EXPECT_GE(AUDSFXLoadedVariant(4), 4);
    EXPECT_LE(AUDSFXLoadedVariant(4), 6);
    EXPECT_EQ(busyentries(), 0) << "the old variant's effects were stopped";
  }
  AUDGameStop();
}

TEST_F(AudioLayer, FadeOutAndBackFollowTheSettings) {
  gSettings.crowd_volume = 70;
  gSettings.organ_volume = 0;
  gSettings.pbp_volume = 55;
  // The rink speech volume must be above 0 before the start, or the speech subsystem would not run
  // and its volume could not be followed. The organ stays at 0 so that the stream takes the
  // commentary's volume.
  gSettings.rink_speech_volume = 30;
  AUDGameStart();
  ASSERT_GE(AUDSFXPlayBank(3, 1), 0);
  AUDGameFadeOut(1);
  EXPECT_EQ(busyentries(), 0);
  EXPECT_TRUE(AUDCrowdFadedOut());
  EXPECT_EQ(AUDStreamGetVolume(), 0);
  EXPECT_EQ(AUDSpeechGetVolume(), 0);
  EXPECT_EQ(sndclipview().volumetarget, 0);
  EXPECT_TRUE(CDMIsPaused());
  // One call undoes the whole fade by reading the settings again: the stream goes to 55 x 127 /
  // 100 = 69.
  AUDGameSetVolumes();
  EXPECT_FALSE(AUDCrowdFadedOut());
  EXPECT_EQ(AUDCrowdGetVolume(), 70);
  EXPECT_EQ(AUDStreamGetVolume(), 55 * 127 / 100) << "no organ: the commentary's volume";
  EXPECT_EQ(AUDSpeechGetVolume(), 30);
  // Evaluated from left to right in integers: 30 x 127 / 100 is cut to 38 first and then scaled by
  // 65536, giving 2490368. Scaling before the division would keep the fraction and not match.
  EXPECT_EQ(sndclipview().volumetarget, 30 * 127 / 100 * 65536) << "the announcer back to its setting";
  EXPECT_FALSE(CDMIsPaused());
  AUDGameStop();
}

}  // namespace
