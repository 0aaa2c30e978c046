// The replay registry, ring and keyframe table, by hand-computed bytes, and
// the playback target by a table of timer-tick sequences.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "ai/anim.h"
#include "arena/arena_testseam.h"
#include "arena/replay.h"
#include "cmn/bytes.h"
#include "cmn/timer.h"
#include "match/tickinput.h"

namespace {

std::array<uint8_t, 20> toyblock{};  // keyframes of 24 bytes
int32_t hookruns = 0;
int32_t hookanswer = 1;
int32_t toyhook() {
  ++hookruns;
  return hookanswer;
}

class Ring : public ::testing::Test {
 protected:
  void SetUp() override {
    RPResetState();
    ANSetClock(0);
    timerticks.store(0);
    toyblock.fill(0);
    hookruns = 0;
    hookanswer = 1;
  }
  void TearDown() override { RPResetState(); }

  // A ring of size bytes with the 20-byte toy block registered.
  void makering(int32_t size) {
    RPInit();
    RPRegisterState(toyblock.data(), 20, 20);
    RPRegisterRestoreHook(toyhook);
    RPAllocRing(size);
  }
  // A tick-input event with no controller (8 bytes) through RPWriteEvent.
  void tickevent(uint16_t word1 = 4) {
    uint8_t e[8] = {};
    putmle(e, kRPTickInput | (8u << 16), 4);
    putmle(e + 6, word1, 2);
    RPWriteEvent(e);
  }
  std::vector<uint8_t> bytes(int32_t from, int32_t n) {
    const RPRingView v = RPRing();
    return std::vector<uint8_t>(v.ring + from, v.ring + from + n);
  }
};

TEST_F(Ring, TheRegistryOpensAtInitClosesAtTheRingAndRefusesWhatDoesNotFit) {
  RPInit();
  std::array<uint8_t, 8> a{}, b{};
  RPRegisterState(a.data(), 8, 8);
  RPRegisterState(b.data(), 8, 4);   // unequal sizes
  RPRegisterState(nullptr, 8, 8);    // no block
  RPRegisterState(b.data(), 0, 0);   // empty
  for (int i = 0; i < 140; ++i) RPRegisterState(b.data(), 2, 2);
  EXPECT_EQ(RPRegisteredBlocks(), 130);
  EXPECT_EQ(RPRegisteredBytes(), 8 + 129 * 2);
  for (int i = 0; i < 8; ++i) RPRegisterRestoreHook(toyhook);
  RPAllocRing(4000);
  RPRegisterState(a.data(), 8, 8);  // closed
  EXPECT_EQ(RPRegisteredBlocks(), 130);
  // Six hooks run after a restore, no more.
  ASSERT_EQ(RPRestoreState(RPSnapshotState()), 1);
  EXPECT_EQ(hookruns, 6);
}

TEST_F(Ring, ARefusedRestoreLeavesTheBlocksAsTheyWere) {
  makering(4000);
  toyblock.fill(7);
  std::vector<uint8_t> other(20, 9);
  hookanswer = 0;
  EXPECT_EQ(RPRestoreState(other), 0);
  EXPECT_EQ(toyblock[0], 7);
  EXPECT_EQ(toyblock[19], 7);
  hookanswer = 1;
  EXPECT_EQ(RPRestoreState(other), 1);
  EXPECT_EQ(toyblock[19], 9);
}

TEST_F(Ring, ALongGapIsFilledWithWholeFillersBeforeTheEvent) {
  makering(4000);
  ANSetClock(10000);  // 10000 = 4095 + 4095 + 1810
  tickevent();
  const RPRingView v = RPRing();
  EXPECT_EQ(v.writeposition, 16);
  EXPECT_EQ(v.lastevent, 10000);
  const std::vector<uint8_t> want = {0xF2, 0xFF, 0x04, 0x00, 0xF2, 0xFF, 0x04, 0x00,
                                     0x23, 0x71, 0x08, 0x00,  // 3 | 1810 << 4 | 8 << 16
                                     0x00, 0x00, 0x04, 0x00};
  EXPECT_EQ(bytes(0, 16), want);
  // 4095 exactly needs no filler.
  ANSetClock(10000 + 4095);
  tickevent();
  EXPECT_EQ(bytes(16, 4), (std::vector<uint8_t>{0xF3, 0xFF, 0x08, 0x00}));
}

TEST_F(Ring, AnEventThatDoesNotFitGoesToTheStartBehindAWrapByteAndDropsTheKeyframeItReaches) {
  // 64 bytes: the limit is at 56. Keyframe at 0 (24 bytes), events at 24,
  // 32, 40; the fourth event would end at the limit, so it goes to 0.
  makering(64);
  RPWriteKeyframe();
  ASSERT_EQ(RPRing().count, 1);
  for (int i = 1; i <= 3; ++i) {
    ANSetClock(333 * i);
    tickevent();
  }
  EXPECT_EQ(RPRing().writeposition, 48);
  ANSetClock(333 * 4);
  tickevent();
  const RPRingView v = RPRing();
  EXPECT_EQ(v.ring[48], 0x01);
  EXPECT_EQ(v.writeposition, 8);
  // Its time is counted once: 333 since the previous event.
  EXPECT_EQ(getmle(v.ring, 4), kRPTickInput | (333u << 4) | (8u << 16));
  EXPECT_EQ(v.count, 0);
  EXPECT_EQ(v.oldest, 1);
}

TEST_F(Ring, AKeyframeAfterTheWritePositionIsDroppedOnlyWhenTheWriterReachesIt) {
  makering(64);
  tickevent();  // 0..8
  tickevent();  // 8..16
  RPWriteKeyframe();  // 16..40
  tickevent();  // 40..48
  tickevent();  // wrap at 48, 0..8: 8 < 16, kept
  RPRingView v = RPRing();
  EXPECT_EQ(v.ring[48], 0x01);
  EXPECT_EQ(v.slots[0].position, 16);
  EXPECT_EQ(v.count, 1);
  tickevent();  // 8..16 reaches it
  v = RPRing();
  EXPECT_EQ(v.count, 0);
  EXPECT_EQ(v.oldest, 1);
}

TEST_F(Ring, NoKeyframeIsDroppedWhileThereIsNone) {
  makering(64);
  for (int i = 0; i < 20; ++i) tickevent();
  const RPRingView v = RPRing();
  EXPECT_EQ(v.count, 0);
  EXPECT_EQ(v.oldest, 0);
  // 6 events fill 0..48; every further one wraps or follows: 20 = 6 + 6 + 6 + 2.
  EXPECT_EQ(v.writeposition, 16);
}

TEST_F(Ring, TheKeyframeBeforeAMomentFollowsTheTableAcrossItsWrap) {
  EXPECT_EQ(RPKeyframeBefore(1000), -1) << "no keyframe yet";
  makering(4000);
  for (int k = 0; k <= 10; ++k) {
    ANSetClock(150000 * k);
    RPWriteKeyframe();
  }
  // Keyframes 150000 .. 1500000 in slots 1-9 and 0 (the oldest in slot 1).
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {0, 150000},         {150000, 150000},    {150001, 150000},   {300000, 150000},  {300001, 300000},
      {1350001, 1350000},  {1500000, 1350000},  {1500001, 1500000}, {9000000, 1500000}};
  for (const auto& [t, k] : cases) EXPECT_EQ(RPKeyframeBefore(t), k) << "at " << t;
}

TEST_F(Ring, TheEleventhKeyframeTakesTheOldestSlot) {
  makering(4000);
  for (int k = 0; k <= 10; ++k) {
    ANSetClock(150000 * k);
    toyblock[0] = static_cast<uint8_t>(k);
    RPWriteKeyframe();
  }
  const RPRingView v = RPRing();
  EXPECT_EQ(v.count, 10);
  EXPECT_EQ(v.oldest, 1);
  // Keyframe k >= 1 follows 36 fillers (36 x 4095 = 147420, 2580 left in
  // its own header): at 24 + (k - 1) x 168 + 144 = 168 k.
  EXPECT_EQ(v.slots[0].position, 1680);
  EXPECT_EQ(v.slots[0].time, 1500000);
  EXPECT_EQ(v.slots[1].position, 168);
  EXPECT_EQ(v.slots[1].time, 150000);
  EXPECT_EQ(getmle(v.ring + 1680, 4), kRPKeyframe | (2580u << 4) | (24u << 16));
  EXPECT_EQ(v.ring[1680 + 4], 10);
  EXPECT_EQ(v.nextkeyframe, 1500000 + 150000);
}

TEST_F(Ring, RecordingStartsWithAKeyframeAndWritesOneEvery150000Units) {
  makering(80000);
  ANSetClock(5000);
  RPStartRecording();
  ASSERT_TRUE(RPIsRecording());
  EXPECT_EQ(RPRing().count, 1);
  EXPECT_EQ(RPRing().slots[0].time, 5000);
  // The ring was restarted: the first keyframe carries no time of its own.
  EXPECT_EQ(getmle(RPRing().ring, 4), kRPKeyframe | (24u << 16));
  uint8_t* e = RPRecordBuffer();
  int ticks = 0;
  while (RPRing().count < 2) {
    ANAdvanceClock(333);
    putmle(e, kRPTickInput | (8u << 16), 4);
    putmle(e + 4, 0, 2);
    putmle(e + 6, 4, 2);
    RPRecordTick();
    ++ticks;
  }
  // 451 ticks: 333 x 450 = 149850 < 150000.
  EXPECT_EQ(ticks, 451);
  EXPECT_EQ(RPRing().slots[1].time, 5000 + 333 * 451);
  EXPECT_EQ(RPRecordedEvents(), 451);
  RPStopRecording();
  EXPECT_FALSE(RPIsRecording());
}

// A value only keyframes carry (byte 4 of the toy block): live recording
// writes the live value into the block as each keyframe is taken, and
// playback takes it from each keyframe it runs past, so every replayed tick
// holds the block its live tick held although nothing in the tick sets it.
int32_t livevalue = 0;
void capturetoy() { toyblock[4] = static_cast<uint8_t>(livevalue); }
void passtoy(const uint8_t* block) { toyblock[4] = block[4]; }
std::map<int32_t, uint8_t> livevalues, playedvalues;
void watchtoy(int32_t clock, bool playback) { (playback ? playedvalues : livevalues)[clock] = toyblock[4]; }

TEST_F(Ring, AValueOnlyKeyframesCarryIsTakenLiveAndGivenBackByEveryKeyframePassed) {
  RPInit();
  RPRegisterState(toyblock.data(), 20, 20);
  RPRegisterKeyframeHook(toyblock.data(), capturetoy, passtoy);
  RPAllocRing(80000);
  livevalues.clear();
  playedvalues.clear();
  RPSetTickObserver(watchtoy);
  livevalue = 1;
  ANSetClock(5000);
  RPStartRecording();
  EXPECT_EQ(toyblock[4], 1);
  uint8_t* e = RPRecordBuffer();
  for (int32_t tick = 1; tick <= 600; ++tick) {
    if (tick == 100) livevalue = 2;  // set between keyframes: the block waits
    if (tick == 500) livevalue = 3;
    ANAdvanceClock(333);
    putmle(e, kRPTickInput | (8u << 16), 4);
    putmle(e + 4, 0, 2);
    putmle(e + 6, 4, 2);
    RPRecordTick();
  }
  ASSERT_EQ(RPRing().count, 2);
  const int32_t second = RPRing().slots[1].time;  // after tick 451
  EXPECT_EQ(livevalues.at(second - 333), 1);
  EXPECT_EQ(livevalues.at(second), 2);
  EXPECT_EQ(livevalues.rbegin()->second, 2);
  // Playback from the first keyframe through the second.
  RPSetPlayback(1);
  ASSERT_TRUE(RPInPlayback());
  ASSERT_EQ(RPRestoreAt(5000), 1);
  ANSetClock(5000);
  EXPECT_EQ(toyblock[4], 1);
  RPSetSpeed(kRPDouble);
  timerticks.store(1000000);
  RPUpdateTarget();
  TickInput in{};
  while (RPFeedTick(&in)) ANAdvanceClock(333);
  EXPECT_EQ(playedvalues.size(), 600u);
  int32_t differing = 0;
  for (const auto& [clock, value] : playedvalues) differing += livevalues.at(clock) != value ? 1 : 0;
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(playedvalues.at(second), 2);
  RPSetTickObserver(nullptr);
  RPSetPlayback(0);
}

// A block that mirrors state kept elsewhere: its capture hook fills it
// before every copy of the registered blocks is taken (snapshot, keyframe,
// the live copy of a playback session), so each copy holds the state of
// its moment, and the copy put back when playback ends brings that state
// back through the restore hook.
int32_t mirrored = 0;  // the state the toy block mirrors in its byte 8
int32_t captures = 0;
void capturemirror() {
  ++captures;
  toyblock[8] = static_cast<uint8_t>(mirrored);
}
int32_t takemirror() {
  mirrored = toyblock[8];
  return 1;
}

TEST_F(Ring, ACaptureHookFillsItsBlockBeforeEveryCopy) {
  captures = 0;
  RPInit();
  EXPECT_EQ(RPRegisterState(toyblock.data(), 20, 20), 1);
  EXPECT_EQ(RPRegisterCaptureHook(capturemirror), 1);
  EXPECT_EQ(RPRegisterCaptureHook(nullptr), 0);
  RPRegisterRestoreHook(takemirror);
  RPAllocRing(4000);
  EXPECT_EQ(RPRegisterCaptureHook(capturemirror), 0);  // closed
  EXPECT_EQ(RPRegisterState(toyblock.data(), 20, 20), 0);

  mirrored = 5;
  EXPECT_EQ(RPSnapshotState()[8], 5);
  mirrored = 6;
  RPWriteKeyframe();
  EXPECT_EQ(bytes(RPRing().slots[0].position + 4 + 8, 1)[0], 6);
  // The live copy taken when playback starts holds 7; the keyframe's 6
  // comes back in the replay, the 7 when it ends.
  mirrored = 7;
  const int32_t before = captures;
  RPSetPlayback(1);
  ASSERT_TRUE(RPInPlayback());
  EXPECT_EQ(captures, before + 1);
  ASSERT_EQ(RPRestoreAt(0), 1);
  EXPECT_EQ(mirrored, 6);
  RPSetPlayback(0);
  EXPECT_EQ(mirrored, 7);
}

TEST_F(Ring, NoMoreThanSixCaptureHooks) {
  RPInit();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RPRegisterCaptureHook(capturemirror), 1) << i;
  EXPECT_EQ(RPRegisterCaptureHook(capturemirror), 0);
  RPRegisterState(toyblock.data(), 20, 20);
  RPAllocRing(4000);
  captures = 0;
  RPSnapshotState();
  EXPECT_EQ(captures, 6);
}

struct TooLarge {
  const char* name;
  int32_t ring;
  int32_t blockbytes;
};
class KeyframeTooLarge : public Ring, public ::testing::WithParamInterface<TooLarge> {};
TEST_P(KeyframeTooLarge, KeepsRecordingOff) {
  static std::vector<uint8_t> big;
  big.assign(static_cast<size_t>(GetParam().blockbytes), 0);
  RPInit();
  RPRegisterState(big.data(), GetParam().blockbytes, GetParam().blockbytes);
  RPAllocRing(GetParam().ring);
  RPStartRecording();
  EXPECT_FALSE(RPIsRecording());
  EXPECT_FALSE(RPHasReplay());
  EXPECT_EQ(RPRing().writeposition, 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, KeyframeTooLarge,
                         ::testing::Values(TooLarge{"LongerThanTheRing", 1000, 990},
                                           TooLarge{"ReachesTheLimit", 1000, 988},
                                           TooLarge{"Beyond16BitLength", 200000, 65532}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the target of playback ----

struct TargetCase {
  const char* name;
  int32_t speed;
  std::vector<int32_t> elapsed;  // timer ticks before each call
  std::vector<int32_t> targets;  // target - playback time after each call
  std::vector<int32_t> carried;
};
class Target : public Ring, public ::testing::WithParamInterface<TargetCase> {};
TEST_P(Target, FollowsTheSpeedTable) {
  const TargetCase& c = GetParam();
  RPForcePlayback(true);
  RPSetSpeed(c.speed);
  RPSetPlaybackTime(1000);
  ANSetClock(1000);
  int32_t now = 0;
  timerticks.store(now);
  RPUpdateTarget();  // the counter starts here
  RPSetSpeed(c.speed);
  for (size_t i = 0; i < c.elapsed.size(); ++i) {
    now += c.elapsed[i];
    timerticks.store(now);
    EXPECT_EQ(RPUpdateTarget() - 1000, c.targets[i]) << "call " << i;
    EXPECT_EQ(RPCarriedTicks(), c.carried[i]) << "call " << i;
  }
  RPForcePlayback(false);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Target,
    ::testing::Values(
        // One tick per 4 timer ticks; the rest is carried.
        TargetCase{"Normal", kRPNormal, {5, 3, 2, 7, 4}, {333, 333, 0, 666, 333}, {1, 0, 2, 1, 1}},
        TargetCase{"Half", kRPHalf, {4, 5, 1}, {166, 208, 41}, {0, 0, 0}},
        TargetCase{"Double", kRPDouble, {4, 1, 3}, {666, 166, 500}, {0, 0, 0}},
        TargetCase{"Paused", kRPPaused, {4, 9}, {0, 0}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ring, ASingleStepTargetsOneTickAndPauses) {
  RPForcePlayback(true);
  RPSetPlaybackTime(1000);
  ANSetClock(1000);
  RPSetSpeed(kRPStep);
  EXPECT_EQ(RPUpdateTarget(), 1333);
  EXPECT_EQ(RPSpeed(), kRPPaused);
  ANSetClock(1333);
  EXPECT_EQ(RPUpdateTarget(), 1333);
  RPForcePlayback(false);
}

}  // namespace
