// The sound lock and timer tick, voice allocation and release, and the
// per-update modulation of the voices.
#include <gtest/gtest.h>

#include <thread>

#include "cmn/timer.h"
#include "sound/mixer.h"
#include "sound/soundmath.h"

namespace {

// The mixer's voices, channels and counters are global, so they are reset before and after each
// test. The timer frequency is global too and is put back at the end.
class Voices : public ::testing::Test {
 protected:
  void SetUp() override {
    savedfrequency = timerfrequency.load();
    // The expected counts rest on this rate: after n ticks, n x 100 / 120 + 1 updates have run.
    timerfrequency = 120;
    sndresetvoices();
  }
  void TearDown() override {
    sndresetvoices();
    timerfrequency = savedfrequency;
  }
  // A playing voice on an open channel, as a starter leaves it.
  static int32_t start(uint32_t mask, int32_t priority, int32_t count = 1) {
    int32_t handle = 0;
    const int32_t first = sndallocvoices(mask, count, priority, &handle);
    if (first >= 0) {
      sndchannel(first).inuse = true;
      VoiceRecord& v = sndvoice(first);
      // Levels are 16.16 fixed point with 127 as full scale, so volume and envelope both start out
      // neutral.
      v.volume = 127 << 16;
      v.envelopelevel = 127 << 16;
      // A countdown this long keeps the envelope from ending a segment during a test, unless the
      // test sets its own.
      v.envelopecountdown = 0x7FFFFFFF;
    }
    // A refused allocation hands on its negative code, which is why callers check for a result of
    // at least 0.
    return first >= 0 ? handle : first;
  }
  int32_t savedfrequency = 0;
};

// ---------------------------------------------------------------- tick

TEST_F(Voices, TheFirstTickRunsOneUpdateThenAHundredPerHundredTwentyTicks) {
  // Update 0 is due at tick 0, hence the extra one: tick 1 gives 100 / 120 + 1 = 1, and tick 120
  // gives 100 + 1 = 101.
  sndmixertick();
  EXPECT_EQ(sndupdatecount(), 1u);
  for (int i = 1; i < 120; ++i) sndmixertick();
  EXPECT_EQ(sndupdatecount(), 101u);
  for (int i = 0; i < 120; ++i) sndmixertick();
  EXPECT_EQ(sndupdatecount(), 201u);
}

// A tick under the lock is only counted, and the outermost unlock runs what is owed. Here 12 + 3
// ticks make 1500 / 120 = 12, plus 1, so 13 updates in all, two of them run by the last
// unlockaudio.
TEST_F(Voices, TicksWhileTheLockIsHeldAreDeferredAndCaughtUpAtUnlock) {
  for (int i = 0; i < 12; ++i) sndmixertick();
  const uint64_t before = sndupdatecount();  // 11: ticks 12 -> due 10
  EXPECT_EQ(before, 11u);
  lockaudio();
  lockaudio();  // nested on the same thread
  for (int i = 0; i < 3; ++i) sndmixertick();
  EXPECT_EQ(snddeferredticks(), 3);
  EXPECT_EQ(sndupdatecount(), before);
  unlockaudio();
  EXPECT_EQ(snddeferredticks(), 3);  // still held once
  unlockaudio();
  EXPECT_EQ(snddeferredticks(), 0);
  EXPECT_EQ(sndtickcount(), 15u);
  EXPECT_EQ(sndupdatecount(), 15u * 100 / 120 + 1);
}

TEST_F(Voices, ATickFromAnotherThreadIsDeferredWhileAGameThreadHoldsTheLock) {
  lockaudio();
  std::thread timer([] { sndmixertick(); });
  // The join would never return if the tick waited for the lock, since this thread holds it. A
  // tick must therefore defer its work and leave.
  timer.join();
  EXPECT_EQ(snddeferredticks(), 1);
  unlockaudio();
  EXPECT_EQ(snddeferredticks(), 0);
  EXPECT_EQ(sndupdatecount(), 1u);
}

TEST_F(Voices, UpdatesGoOnPastTheThirtyTwoBitWrapOfTicksTimesHundred) {
  // 2^32 / 100 ticks: ticks x 100 no longer fits 32 bits after the next one.
  const uint64_t ticks = (uint64_t{1} << 32) / 100;
  const uint64_t updates = ticks * 100 / 120 + 1;
  // Both counters are set as a real run would leave them. The product is now 4294967200, and one
  // more tick takes it to 4294967300, past 2^32. A 32-bit product would drop to almost nothing and
  // no further update would fall due.
  sndsettickcount(ticks, updates);
  for (int i = 0; i < 120; ++i) sndmixertick();
  EXPECT_EQ(sndupdatecount(), updates + 100);
}

TEST_F(Voices, AChangeOfTimerFrequencyRestartsTheCounters) {
  for (int i = 0; i < 10; ++i) sndmixertick();
  // Old ticks cannot be measured against a new rate, so both counters begin again. At 100 the
  // first tick already makes 1 x 100 / 100 = 1 due, which runs updates 0 and 1.
  timerfrequency = 100;
  sndmixertick();
  EXPECT_EQ(sndtickcount(), 1u);
  EXPECT_EQ(sndupdatecount(), 2u);  // due 1 >= 0 and >= 1
}

// ---------------------------------------------------------------- allocation

TEST_F(Voices, FreeVoicesAreTakenInIndexOrderWithGrowingGenerations) {
  int32_t h1 = 0;
  int32_t h2 = 0;
  EXPECT_EQ(sndallocvoices(0xFFFF, 1, 50, &h1), 0);
  // A handle is the generation times 32 plus the voice index: generation 1 on voice 0 is 32, and
  // generation 2 on voice 2 is 64 + 2.
  EXPECT_EQ(h1, 32);
  EXPECT_EQ(sndallocvoices(0b1100, 1, 50, &h2), 2);
  EXPECT_EQ(h2, 64 | 2);
  EXPECT_EQ(sndvoiceindex(h2), 2);
  // Adding 32 names the same voice one generation later, which does not match the stored handle.
  // This is how a stale handle is told from the sound now playing there.
  EXPECT_EQ(sndvoiceindex(h2 + 32), -8);
}

TEST_F(Voices, AFullMixerRefusesALowerPriorityAndGivesUpItsOldestAtEqual) {
  for (int i = 0; i < kVoiceCount; ++i) {
    // The start time comes from the update clock, so without an update between them the voices
    // would tie for oldest.
    sndupdate();  // distinct start times
    ASSERT_GE(start(0xFFFF, 50), 0);
  }
  // Voice 0 started first; make voice 5 the oldest instead.
  sndvoice(5).start = -1;
  int32_t h = 0;
  // The refusal comes before anything is stopped, as the states below show. Equal priority, on the
  // other hand, is enough to take a voice over.
  EXPECT_EQ(sndallocvoices(0xFFFF, 1, 40, &h), -9);
  for (int i = 0; i < kVoiceCount; ++i) EXPECT_EQ(sndvoice(i).state, 1) << i;
  EXPECT_EQ(sndallocvoices(0xFFFF, 1, 50, &h), 5);
  EXPECT_EQ(h & 31, 5);
}

TEST_F(Voices, TheLowestPriorityGoesBeforeTheOldest) {
  ASSERT_GE(start(0b11, 60), 0);  // voice 0, oldest
  sndupdate();
  ASSERT_GE(start(0b11, 30), 0);  // voice 1
  int32_t h = 0;
  // Both voices rank below 70, so either could go. Priority decides first: voice 1 is taken at 30
  // although voice 0 is older.
  EXPECT_EQ(sndallocvoices(0b11, 1, 70, &h), 1);
}

TEST_F(Voices, AMultiVoiceAllocationReservesTheOthersUnderTheFirst) {
  int32_t h = 0;
  ASSERT_EQ(sndallocvoices(0b111, 3, 50, &h), 0);
  // Only the first voice carries the handle. The others are marked busy with handle -1 and point
  // back through mainvoice, so that stopping the first can find and free them.
  EXPECT_EQ(sndvoice(0).handle, h);
  for (int i : {1, 2}) {
    EXPECT_EQ(sndvoice(i).handle, -1);
    EXPECT_EQ(sndvoice(i).mainvoice, 0);
    EXPECT_EQ(sndvoice(i).state, 1);
  }
  // Stopping the sound gives its reservations back.
  sndvoicestoplocked(0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sndvoice(i).state, 0) << i;
}

TEST_F(Voices, AFailedAllocationTakesNothing) {
  ASSERT_GE(start(0b1, 90), 0);
  int32_t h = 7;
  // Voice 1 is free, but voice 0 at priority 90 cannot be taken, so the pair is incomplete. Voice
  // 1 must not stay reserved, and the caller's handle is left as it was.
  EXPECT_EQ(sndallocvoices(0b11, 2, 50, &h), -9);
  EXPECT_EQ(h, 7);
  EXPECT_EQ(sndvoice(0).state, 1);
  EXPECT_EQ(sndvoice(1).state, 0);
}

// Groups: voices 0..n-1 of group 1, voice 0 the leader.
void makegroup(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t h = 0;
    // A mask with a single bit forces voice i. The assertion returns from this helper only, not
    // from the calling test.
    ASSERT_EQ(sndallocvoices(1u << i, 1, 50, &h), i);
    sndvoice(i).group = 1;
    sndvoice(i).leader = i == 0 ? 1 : 0;
    sndchannel(i).inuse = true;
  }
}

TEST_F(Voices, AGroupOfThreeKeepsTheLeadersHandleUntilTheLastEnds) {
  makegroup(3);
  const int32_t h = sndvoice(0).handle;
  sndchannelstop(0);
  // State 2 means the leader's own channel has ended while members still play. Its record has to
  // stay, because the handle the caller holds for the whole group resolves through it.
  EXPECT_EQ(sndvoice(0).state, 2);
  EXPECT_EQ(sndvoiceindex(h), 0);
  sndchannelstop(1);
  EXPECT_EQ(sndvoice(1).state, 0);
  EXPECT_EQ(sndvoiceindex(h), 0);
  sndchannelstop(2);
  EXPECT_EQ(sndvoice(2).state, 0);
  // The last member to end also releases the leader, and only then does the handle go stale.
  EXPECT_EQ(sndvoice(0).state, 0);
  EXPECT_EQ(sndvoiceindex(h), -8);
}

TEST_F(Voices, AGroupOfTwoWhoseMemberEndsFirstLeavesTheLeaderPlaying) {
  makegroup(2);
  sndchannelstop(1);
  EXPECT_EQ(sndvoice(1).state, 0);
  EXPECT_EQ(sndvoice(0).state, 1);
  // No member is left to wait for, so the leader goes straight to state 0 without passing through
  // 2.
  sndchannelstop(0);
  EXPECT_EQ(sndvoice(0).state, 0);
}

TEST_F(Voices, ALeaderKeptAliveByItsGroupCannotBeTakenOver) {
  makegroup(2);
  sndvoice(0).priority = 10;
  sndvoice(1).priority = 90;
  int32_t h = 0;
  // At priority 10 the leader is picked and its channel stopped, but voice 1 still plays, so it
  // moves to state 2 and is not free. Unlike a plain refusal, this -9 does change a voice.
  EXPECT_EQ(sndallocvoices(0b1, 1, 50, &h), -9);
  EXPECT_EQ(sndvoice(0).state, 2);  // its own channel ended, its group plays
  EXPECT_EQ(sndvoice(1).state, 1);
}

// ---------------------------------------------------------------- modulation

TEST_F(Voices, AFadeToMinusOneStopsTheVoiceOnceItsVolumeFallsBelowZero) {
  const int32_t h = start(0b1, 50);
  VoiceRecord& v = sndvoice(0);
  v.volume = 2 << 16;
  // The target lies below silence on purpose. At volume 0 the voice still plays and its handle
  // resolves; the third update takes it to -1, and that ends it.
  v.volumetarget = -1 << 16;
  v.volumestep = -(1 << 16);
  sndupdate();
  EXPECT_EQ(v.volume, 1 << 16);
  sndupdate();
  EXPECT_EQ(v.volume, 0);
  EXPECT_EQ(sndvoiceindex(h), 0);
  sndupdate();
  EXPECT_EQ(sndvoiceindex(h), -8);
  EXPECT_FALSE(sndchannel(0).inuse);
}

TEST_F(Voices, ARampLandsOnItsTargetAndStops) {
  start(0b1, 50);
  VoiceRecord& v = sndvoice(0);
  v.volume = 100 << 16;
  v.volumetarget = 64 << 16;
  v.volumestep = -(20 << 16);
  sndupdate();
  EXPECT_EQ(v.volume, 80 << 16);
  sndupdate();
  // A full step would reach 60, past the target, so the volume is set to 64 and the step cleared.
  EXPECT_EQ(v.volume, 64 << 16);
  EXPECT_EQ(v.volumestep, 0);
  // 64 x 127 x 127 x 127 / 127^3 = 64 on both sides at the centre.
  EXPECT_EQ(v.outputvolume, 64);
  EXPECT_EQ(sndchannel(0).lefttarget, 64);
  EXPECT_EQ(sndchannel(0).righttarget, 64);
}

TEST_F(Voices, EnvelopeSegmentsStepLandOnTheirLevelsAndEndTheVoice) {
  // Each segment is a duration in updates and the level to reach; a duration of -1 holds.
  static const EnvelopeSegment env[] = {{4, 100}, {0, 20}, {-1, 50}};
  start(0b1, 50);
  VoiceRecord& v = sndvoice(0);
  v.envelope = env;
  v.segmentcount = 2;  // the hold segment is not reached
  v.segmentindex = 0;
  v.envelopelevel = 0;
  // As segment 0's load leaves it: four steps of 25 to go.
  v.envelopecountdown = 3;
  v.envelopestep = 25 << 16;
  const int32_t expected[] = {25, 50, 75, 100};
  for (int32_t e : expected) {
    sndupdate();
    EXPECT_EQ(v.envelopelevel, e << 16);
  }
  // Segment 1 of duration 0 takes one update (no division by zero).
  EXPECT_EQ(v.segmentindex, 1);
  // The whole way from 100 down to 20 is covered in a single step, as if the duration were 1.
  EXPECT_EQ(v.envelopestep, -(80 << 16));
  sndupdate();  // lands on 20, then runs past the last segment
  EXPECT_EQ(v.envelopelevel, 20 << 16);
  EXPECT_EQ(v.state, 0);
}

TEST_F(Voices, AnUnevenEnvelopeStepStillLandsExactlyOnItsLevel) {
  static const EnvelopeSegment env[] = {{0, 0}, {3, 10}, {-1, 10}};
  start(0b1, 50);
  VoiceRecord& v = sndvoice(0);
  v.envelope = env;
  v.segmentcount = 3;
  v.segmentindex = 0;
  v.envelopelevel = 0;
  // With nothing left to count, the first update finishes segment 0 and loads segment 1.
  v.envelopecountdown = 0;
  sndupdate();  // loads segment 1: step 10/3
  // The step is truncated to 218453, and three of them make 655359, one short of 10 << 16. The end
  // of a segment must therefore set the level itself instead of trusting the sum.
  EXPECT_EQ(v.envelopestep, (10 << 16) / 3);
  for (int i = 0; i < 3; ++i) sndupdate();  // the third ends it: exactly 10, hold begins
  EXPECT_EQ(v.envelopelevel, 10 << 16);
  EXPECT_EQ(v.envelopecountdown, 0x7FFFFFFE);
  EXPECT_EQ(v.state, 1);
}

TEST_F(Voices, TremoloScalesTheOutputVolumeEachUpdate) {
  static const int8_t table[] = {127, 64, 0};
  start(0b1, 50);
  VoiceRecord& v = sndvoice(0);
  v.tremolotable = table;
  v.tremololength = 3;
  v.tremoloposition = 0;
  // The position moves on before the table is read, so entry 0 is heard only after the wrap. An
  // entry scales by its value over 127: 64 turns 127 into 64.
  const int32_t expected[] = {64, 0, 127, 64};  // positions 1, 2, 0, 1
  for (int32_t e : expected) {
    sndupdate();
    EXPECT_EQ(v.outputvolume, e);
  }
}

TEST_F(Voices, ATableOfLengthZeroModulatesNothing) {
  static const int8_t table[] = {0};
  start(0b1, 50);
  VoiceRecord& v = sndvoice(0);
  v.tremolotable = table;
  v.vibratotable = table;
  // The table's only entry is 0 and would silence the voice if it were applied. Length 0 has to
  // switch the modulation off before any wrap or lookup, so the output stays at 127.
  sndupdate();
  EXPECT_EQ(v.tremoloposition, 0);
  EXPECT_EQ(v.vibratoposition, 0);
  EXPECT_EQ(sndvoiceoutputvolume(v), 127);
}

TEST_F(Voices, VibratoAndBendMoveThePitchAndTheRateStep) {
  static const int8_t vib[] = {64, 127, 1};
  start(0b1, 50);
  sndsetoutputrate(22050);
  // Equal source and output rates leave the pitch as the only thing that moves the step.
  sndchannel(0).sourcerate = 22050;
  VoiceRecord& v = sndvoice(0);
  v.vibratotable = vib;
  v.vibratolength = 3;
  v.vibratodepth = 100;
  v.bendrange = 200;
  // The centre is 64, so this is (96 - 64) x 200 / 64 = 100.
  v.bendposition = 96;  // +100 cents
  sndupdate();          // position 1: (127 - 64) x 100 >> 6 = 98
  EXPECT_EQ(v.pitch, 198);
  EXPECT_EQ(sndchannel(0).ratestep, sndpitchstep(198, 22050, 22050));
  sndupdate();  // position 2: (1 - 64) x 100 >> 6 = -99 (arithmetic shift)
  // The shift rounds -98.4 down to -99, and 100 - 99 = 1. A division would round towards zero and
  // give 2.
  EXPECT_EQ(v.pitch, 1);
}

TEST_F(Voices, ThePitchStepIsTruncatedAndCappedAtEightTimes) {
  // Steps are 16.16 source samples per output sample, so half speed is 0x8000. In the last case an
  // octave up doubles 44100 / 8000 to about 11, which the cap brings down to 8.
  EXPECT_EQ(sndpitchstep(0, 22050, 44100), 0x8000u);
  EXPECT_EQ(sndpitchstep(0, 44100, 22050), 0x20000u);
  EXPECT_EQ(sndpitchstep(1200, 44100, 8000), 0x80000u);
}

struct PlaceCase {
  int32_t pan, volume, left, right;
};

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, ByPosition) {
  int32_t l = -1;
  int32_t r = -1;
  // The side panned towards keeps the full volume and the other fades. The scale is not
  // symmetrical about 64: pan 96 has 31 steps left to the end and gives 127 x 31 / 64 = 61, while
  // pan 32 has 32 and gives 63.
  sndplacebyposition(GetParam().pan, GetParam().volume, &l, &r);
  EXPECT_EQ(l, GetParam().left);
  EXPECT_EQ(r, GetParam().right);
}

INSTANTIATE_TEST_SUITE_P(Pans, Placement,
                         ::testing::Values(PlaceCase{64, 100, 100, 100}, PlaceCase{127, 100, 0, 100},
                                           PlaceCase{0, 100, 100, 0}, PlaceCase{96, 127, 61, 127},
                                           PlaceCase{32, 127, 127, 63}),
                         [](const auto& info) {
                           // Test names must be unique and made of letters, digits or underscores,
                           // which pan and volume together provide here.
                           return "Pan" + std::to_string(info.param.pan) + "Volume" +
                                  std::to_string(info.param.volume);
                         });

TEST_F(Voices, TheMasterVolumeReplacesEveryPlayingVoice) {
  start(0b1, 50);
  // No update runs in this test: the call itself has to recompute the playing voice and its
  // channel.
  sndsetmastervolumelocked(64);
  EXPECT_EQ(sndvoice(0).outputvolume, 64);
  EXPECT_EQ(sndchannel(0).lefttarget, 64);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- public operations

class VoiceOps : public ::testing::Test {
 protected:
  void SetUp() override {
    sndresetvoices();
    // While the sound is closed the operations answer -10 before doing anything, so it has to be
    // open for the other tests.
    sndsetopen(true);
    int32_t h = 0;
    ASSERT_EQ(sndallocvoices(0b1, 1, 50, &h), 0);
    handle = h;
    sndchannel(0).inuse = true;
    VoiceRecord& v = sndvoice(0);
    // A volume below full scale lets the tests tell a scaled result from a default one.
    v.volume = 100 << 16;
    v.envelopelevel = 127 << 16;
    v.envelopecountdown = 0x7FFFFFFF;
  }
  void TearDown() override { sndresetvoices(); }
  int32_t handle = 0;
};

TEST_F(VoiceOps, EveryOperationAnswersMinusTenWhileClosed) {
  sndsetopen(false);
  // The handle and the arguments are all valid, so -10 can only come from the closed state.
  // Closing does not stop the voice, as the last check shows.
  EXPECT_EQ(sndstop(handle), -10);
  EXPECT_EQ(sndfxdone(handle), -10);
  EXPECT_EQ(sndfade(handle, 1, 0), -10);
  EXPECT_EQ(sndsetvolume(handle, 0), -10);
  EXPECT_EQ(sndpitchbend(handle, 0), -10);
  EXPECT_EQ(sndsetsend(handle, 0, 0), -10);
  EXPECT_EQ(sndsetreverblevel(0, 0), -10);
  EXPECT_EQ(sndvoice(0).state, 1);
}

TEST_F(VoiceOps, BadHandlesAndArgumentsAnswerMinusEightAndChangeNothing) {
  EXPECT_EQ(sndstop(handle + 32), -8);
  EXPECT_EQ(sndfade(handle, 1, 128), -8);
  // -1 is a legal fade target meaning fade out and stop, so -2 is the first value refused below
  // the range.
  EXPECT_EQ(sndfade(handle, 1, -2), -8);
  EXPECT_EQ(sndsetvolume(handle, 128), -8);
  EXPECT_EQ(sndsetsend(handle, 1, 10), -8);
  EXPECT_EQ(sndsetreverblevel(1, 10), -8);
  EXPECT_EQ(sndvoice(0).volume, 100 << 16);
  EXPECT_EQ(sndvoice(0).volumestep, 0);
  EXPECT_EQ(sndfxdone(handle), 0);
}

TEST_F(VoiceOps, AFadeToMinusOneEndsTheSoundAndFxDoneSeesIt) {
  ASSERT_EQ(sndfade(handle, 2, -1), 0);
  // From 100 down to -1 is 101 levels, so two updates take 50.5 each: 100, 49.5, -1. The sound is
  // still playing after the first and ends on the second.
  EXPECT_EQ(sndvoice(0).volumestep, -(101 << 16) / 2);
  sndupdate();
  EXPECT_EQ(sndfxdone(handle), 0);
  sndupdate();
  EXPECT_EQ(sndfxdone(handle), 1);
}

TEST_F(VoiceOps, AFadeOfZeroUpdatesTakesOne) {
  ASSERT_EQ(sndfade(handle, 0, 50), 0);
  sndupdate();
  EXPECT_EQ(sndvoice(0).volume, 50 << 16);
  EXPECT_EQ(sndvoice(0).outputvolume, 50);
}

TEST_F(VoiceOps, SetVolumeCancelsARampAndReplacesTheVoice) {
  ASSERT_EQ(sndfade(handle, 10, 0), 0);
  // The ramp has to be cleared as well, or the next update would carry the volume on towards the
  // old target of 0.
  ASSERT_EQ(sndsetvolume(handle, 30), 0);
  EXPECT_EQ(sndvoice(0).volumestep, 0);
  EXPECT_EQ(sndvoice(0).outputvolume, 30);
  EXPECT_EQ(sndchannel(0).lefttarget, 30);
}

TEST_F(VoiceOps, BendNeedsABendRange) {
  // With a bend range of 0 the call succeeds but the position stays at the centre, 64.
  ASSERT_EQ(sndpitchbend(handle, 127), 0);
  EXPECT_EQ(sndvoice(0).bendposition, 64);
  sndvoice(0).bendrange = 1200;
  sndvoice(0).basepitch = 100;
  ASSERT_EQ(sndpitchbend(handle, 0), 0);
  // Position 0 is the full range downwards, (0 - 64) x 1200 / 64 = -1200, added to the base pitch
  // at once without waiting for an update.
  EXPECT_EQ(sndvoice(0).pitch, 100 - 1200);
}

TEST_F(VoiceOps, TheSendScalesByReverbAmountAndMasterLevel) {
  sndvoice(0).reverbamount = 100;
  ASSERT_EQ(sndsetsend(handle, 0, 127), 0);
  EXPECT_EQ(sndchannel(0).send, 0);  // master level 0
  ASSERT_EQ(sndsetreverblevel(0, 127), 0);
  // Changing the master level recomputes the send of a voice already playing. The product is
  // divided by 127 x 127 = 16129, so 127 x 100 x 127 gives 100, and at level 64 it truncates to
  // 50.
  EXPECT_EQ(sndchannel(0).send, 100);
  ASSERT_EQ(sndsetreverblevel(0, 64), 0);
  EXPECT_EQ(sndchannel(0).send, 127 * 100 * 64 / 16129);
}

TEST_F(VoiceOps, TheMasterVolumeIsCheckedThenReplacesTheVoices) {
  EXPECT_EQ(sndsetmastervolume(128), -8);
  // The refused value has not replaced the current one.
  EXPECT_EQ(sndmastervolume(), 127);
  ASSERT_EQ(sndsetmastervolume(127 / 2), 0);
  // 100 x 127 x 127 x 63 / 127^3 = 49.6: truncated.
  EXPECT_EQ(sndvoice(0).outputvolume, 49);
  sndsetopen(false);
  EXPECT_EQ(sndsetmastervolume(10), -10);
}

TEST_F(VoiceOps, StoppingAGroupMemberStopsTheWholeGroup) {
  int32_t h2 = 0;
  ASSERT_EQ(sndallocvoices(0b10, 1, 50, &h2), 1);
  sndchannel(1).inuse = true;
  sndvoice(0).group = 3;
  sndvoice(0).leader = 1;
  sndvoice(1).group = 3;
  // Stopping by handle ends both voices at once. Compare sndchannelstop, which ends one channel
  // and leaves a leader waiting in state 2.
  ASSERT_EQ(sndstop(handle), 0);
  EXPECT_EQ(sndvoice(0).state, 0);
  EXPECT_EQ(sndvoice(1).state, 0);
}

// ---------------------------------------------------------------- reverb lines

struct ReverbCase {
  int32_t rate;
  std::array<int32_t, 4> lengths;
};

class ReverbLines : public ::testing::TestWithParam<ReverbCase> {};

TEST_P(ReverbLines, ArePrimesNotBelowTheRateTimesTheLineFactor) {
  // Take the first line, which fits a tenth of the rate: 22050 gives 2205 and the next prime is
  // 2207; 8000 gives 800 and then 809.
  EXPECT_EQ(sndreverblengths(GetParam().rate), GetParam().lengths);
  EXPECT_EQ(sndreverbsetup(GetParam().rate), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, ReverbLines,
                         ::testing::Values(ReverbCase{22050, {2207, 1543, 1087, 757}},
                                           ReverbCase{11025, {1103, 773, 541, 379}},
                                           ReverbCase{8000, {809, 563, 397, 277}},
                                           ReverbCase{16000, {1601, 1123, 787, 557}}),
                         [](const auto& info) { return "Hz" + std::to_string(info.param.rate); });

TEST(ReverbSetup, AboveTwentyTwoKilohertzRefusesAndKeepsTheLines) {
  ASSERT_EQ(sndreverbsetup(22050), 0);
  float x = 1.0f;
  // The buffer is processed in place, so x is both input and output. This impulse leaves something
  // in the lines for the later check to find.
  sndreverbprocess(1, &x);
  EXPECT_EQ(sndreverbsetup(44100), -1);
  EXPECT_EQ(sndreverbsetup(32000), -1);
  // The lines keep their state: a second impulse does not see fresh lines.
  float y = 1.0f;
  sndreverbprocess(1, &y);
  EXPECT_NE(y, 0.005625f);
  // The lines outlive the test, so its impulses are cleared for whatever runs next.
  sndreverbreset();
}

// ---------------------------------------------------------------- placement by angle, surround

TEST(AnglePlacement, ThePanLawsSidesAsMagnitudes) {
  struct Case {
    int32_t angle, volume, left, right;
  };
  // A full circle is 0x10000: 0 is ahead, 0x4000 right, 0x8000 behind and 0xC000 left. At the
  // sides the near ear rises above the requested volume, from 100 to 127.
  const Case cases[] = {{0, 100, 100, 100}, {0x4000, 100, 0, 127}, {0xC000, 100, 127, 0}, {0x8000, 90, 90, 90},
                        {0x14000, 100, 0, 127}};  // only the low 16 bits are the angle
  for (const Case& c : cases) {
    // No case expects -1, so an output left unwritten would show.
    int32_t l = -1, r = -1;
    sndplacebyangle(c.angle, c.volume, &l, &r);
    EXPECT_EQ(l, c.left) << std::hex << c.angle;
    EXPECT_EQ(r, c.right) << std::hex << c.angle;
  }
}

TEST(SurroundPlacement, TheRearInvertsOneSideAndKeepsItUntilTheFront) {
  struct Step {
    int32_t angle;
    bool negleft, negright;
  };
  // Round the listener: ahead, right, behind-right (the quieter left side
  // turns over), behind-left (still the left), left, ahead again.
  const Step steps[] = {{0x0000, false, false}, {0x3000, false, false}, {0x5000, true, false},
                        {0xA000, true, false},  {0xC000, false, false}, {0x0000, false, false},
                        {0xB000, false, true},  {0x6000, false, true}};  // from ahead-left: the right is quieter
  // One slot serves all the steps because the choice of inverted side is remembered in it. At
  // 0xA000 the right side is the quieter one, yet the left stays inverted; a fresh slot for each
  // step would lose that.
  VoiceSlot slot;
  slot.placement = 1;
  for (const Step& st : steps) {
    // Angles from 0x8000 up turn negative as int16_t but keep the same low 16 bits, which are all
    // that the placement uses.
    slot.azimuth = static_cast<int16_t>(st.angle);
    int32_t l = 0, r = 0;
    sndplacesurround(slot, 100, &l, &r);
    int32_t ml = 0, mr = 0;
    // Surround changes signs only, so the plain angle law supplies the expected magnitudes.
    sndplacebyangle(st.angle, 100, &ml, &mr);
    EXPECT_EQ(l, st.negleft ? -ml : ml) << std::hex << st.angle;
    EXPECT_EQ(r, st.negright ? -mr : mr) << std::hex << st.angle;
    EXPECT_EQ(slot.phaseleft, st.negleft ? 1 : 0) << std::hex << st.angle;
    EXPECT_EQ(slot.phaseright, st.negright ? 1 : 0) << std::hex << st.angle;
  }
}

TEST_F(Voices, AVoiceIsPlacedAsItsSlotSays) {
  const int32_t handle = start(1, 50);
  ASSERT_GE(handle, 0);
  sndvoice(0).pan = 127;
  sndvoicereplace(0);
  EXPECT_EQ(sndchannel(0).lefttarget, 0);
  EXPECT_EQ(sndchannel(0).righttarget, 127);
  // A panmode of 0 switches from the pan position to the slot's azimuth. The pan of 127 is still
  // set, yet the sound moves to the left.
  sndvoiceslot(0).panmode = 0;
  sndvoiceslot(0).azimuth = static_cast<int16_t>(0xC000);
  sndvoicereplace(0);
  EXPECT_EQ(sndchannel(0).lefttarget, 127);
  EXPECT_EQ(sndchannel(0).righttarget, 0);
  sndvoiceslot(0).placement = 1;
  sndvoiceslot(0).azimuth = static_cast<int16_t>(0x8000);
  sndvoicereplace(0);
  // Directly behind, both sides are equally loud, and the left is the one inverted.
  EXPECT_EQ(sndchannel(0).lefttarget, -127);
  EXPECT_EQ(sndchannel(0).righttarget, 127);
  // Surround is for mono samples; a stereo one is placed by angle.
  sndvoiceslot(0).channels = 2;
  sndvoicereplace(0);
  EXPECT_EQ(sndchannel(0).lefttarget, 127);
}

}  // namespace
