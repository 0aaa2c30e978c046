// The audio device: the serve queue's fill policy with a scripted consumer,
// the capture device's per-update pull, and the none device.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "platform/audio.h"

namespace {

// The pull callback takes no user pointer, so what it records lives at file scope. Both fixtures
// zero these three in SetUp; without that the counts and the byte pattern would run on from the
// test before.
int32_t pulls = 0;
int32_t pulledframes = 0;
// Runs on across pulls and wraps after 255, so byte i of everything pulled since SetUp holds i mod
// 256, whichever pull wrote it.
uint8_t nextbyte = 0;

// Writes a counting byte pattern so the order of the bytes can be checked.
void countingpull(void* dest, int32_t frames) {
  ++pulls;
  pulledframes += frames;
  auto* p = static_cast<uint8_t*>(dest);
  // 16-bit stereo in these tests: 4 bytes a frame.
  for (int32_t i = 0; i < frames * 4; ++i) p[i] = nextbyte++;
}

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    pulls = 0;
    pulledframes = 0;
    nextbyte = 0;
    ASSERT_TRUE(plat::audio_queue_setup(q, 8, 22050));
  }
  plat::AudioQueue q;
};

TEST_F(Queue, ServeFillsToTheTargetAndNoFurther) {
  EXPECT_EQ(q.target_frames, 22050 * plat::kAudioTargetUpdates / 100);
  plat::audio_queue_serve(q, countingpull);
  EXPECT_EQ(pulls, 0);  // not started
  plat::audio_queue_start(q);
  plat::audio_queue_serve(q, countingpull);
  EXPECT_EQ(q.bytes.size(), static_cast<size_t>(q.target_frames * 4));
  // A stalled consumer: serving again adds nothing.
  for (int i = 0; i < 10; ++i) plat::audio_queue_serve(q, countingpull);
  // One pull in all: the first serve asked for the whole target at once, and the ten after it
  // found no gap to fill.
  EXPECT_EQ(pulls, 1);
  EXPECT_EQ(q.bytes.size(), static_cast<size_t>(q.target_frames * 4));
}

TEST_F(Queue, AConsumerTakesInOrderAndServeTopsUpWhatItTook) {
  plat::audio_queue_start(q);
  plat::audio_queue_serve(q, countingpull);
  std::vector<uint8_t> out(400);
  EXPECT_EQ(plat::audio_queue_take(q, out.data(), 400), 400);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], static_cast<uint8_t>(i));
  plat::audio_queue_serve(q, countingpull);
  // 400 bytes taken are 100 frames of 4 bytes, so the second serve pulls 100 frames on top of the
  // first fill.
  EXPECT_EQ(pulledframes, q.target_frames + 100);
  EXPECT_EQ(q.underruns, 0);
}

TEST_F(Queue, AnUnderRunIsCountedFilledWithSilenceAndRefilledToTheTargetOnly) {
  plat::audio_queue_start(q);
  plat::audio_queue_serve(q, countingpull);
  const int32_t all = q.target_frames * 4;
  std::vector<uint8_t> out(static_cast<size_t>(all + 8), 0xAA);
  // The return value counts queued bytes alone, not the silence written after them. A take that
  // gets some data is no under-run even when it falls short.
  EXPECT_EQ(plat::audio_queue_take(q, out.data(), all + 8), all);
  EXPECT_EQ(q.underruns, 0);  // it found data
  for (int i = all; i < all + 8; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 0) << i;
  // Three takes on an empty queue: three under-runs.
  for (int i = 0; i < 3; ++i) plat::audio_queue_take(q, out.data(), 64);
  EXPECT_EQ(q.underruns, 3);
  plat::audio_queue_serve(q, countingpull);
  EXPECT_EQ(q.bytes.size(), static_cast<size_t>(all));  // no burst
}

TEST_F(Queue, StopClearsTheQueueAndTakesAreNotUnderRuns) {
  plat::audio_queue_start(q);
  plat::audio_queue_serve(q, countingpull);
  // Stop drops what is queued, and a take on a stopped queue returns 0 without counting, unlike
  // the same take on a started one.
  plat::audio_queue_stop(q);
  EXPECT_TRUE(q.bytes.empty());
  std::vector<uint8_t> out(16);
  EXPECT_EQ(plat::audio_queue_take(q, out.data(), 16), 0);
  EXPECT_EQ(q.underruns, 0);
}

TEST(QueueSilence, EightBitLayoutsAreSilentAtMidScale) {
  struct Case {
    int32_t layout;
    uint8_t silence;
  };
  for (const Case c : {Case{1, 0x80}, Case{2, 0x80}, Case{4, 0}, Case{8, 0}}) {
    plat::AudioQueue q;
    ASSERT_TRUE(plat::audio_queue_setup(q, c.layout, 11025));
    // Nothing is queued or started here, so the take has silence alone to give. b begins at 0x55,
    // which is neither silence value, so a take that wrote nothing would fail.
    uint8_t b = 0x55;
    plat::audio_queue_take(q, &b, 1);
    EXPECT_EQ(b, c.silence) << c.layout;
  }
}

TEST(QueueSetup, RefusesBadLayoutsAndRates) {
  plat::AudioQueue q;
  for (int32_t layout : {0, 3, 5, 16, -1}) EXPECT_FALSE(plat::audio_queue_setup(q, layout, 22050)) << layout;
  EXPECT_FALSE(plat::audio_queue_setup(q, 8, 0));
  EXPECT_FALSE(plat::audio_queue_setup(q, 8, -22050));
}

// 11025 frames a second are 110.25 an update: the carry keeps the quarter, so 75 updates give 110
// and 25 give 111, and 8250 + 2775 = 11025. Dropping the fraction would give 11000 and lose 25
// frames each second.
TEST(UpdateFrames, AHundredUpdatesAreOneSecondWithTheFractionCarried) {
  for (int32_t rate : {8000, 11025, 22050, 44100}) {
    int32_t carry = 0;
    int32_t total = 0;
    int32_t smallest = rate;
    int32_t largest = 0;
    for (int i = 0; i < 100; ++i) {
      const int32_t f = plat::audio_update_frames(rate, &carry);
      total += f;
      smallest = std::min(smallest, f);
      largest = std::max(largest, f);
    }
    EXPECT_EQ(total, rate) << rate;
    EXPECT_EQ(carry, 0) << rate;
    EXPECT_LE(largest - smallest, 1) << rate;
  }
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    pulls = 0;
    pulledframes = 0;
    nextbyte = 0;
    plat::audio_select(plat::AudioBackend::capture);
  }
  // The chosen backend and the open device outlast a test, so the device is closed and the backend
  // set back to none for the tests that follow.
  void TearDown() override {
    plat::audio_close();
    plat::audio_select(plat::AudioBackend::none);
  }
};

TEST_F(Capture, KeepsExactlyOneSecondAfterAHundredServes) {
  EXPECT_EQ(plat::audio_caps(), 0x3F0F);
  ASSERT_TRUE(plat::audio_open(8, 11025, countingpull));
  EXPECT_FALSE(plat::audio_open(8, 11025, countingpull));  // already open
  plat::audio_serve();
  EXPECT_TRUE(plat::audio_captured().empty());  // not started
  ASSERT_TRUE(plat::audio_start());
  for (int i = 0; i < 100; ++i) plat::audio_serve();
  // A serve of this device stands for one update of a hundredth of a second: 100 of them make
  // 11025 frames, or 44100 bytes, with one pull each.
  ASSERT_EQ(plat::audio_captured().size(), 11025u * 4);
  EXPECT_EQ(pulls, 100);
  for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(plat::audio_captured()[i], static_cast<uint8_t>(i));
}

TEST_F(Capture, RefusesBadFormats) {
  EXPECT_FALSE(plat::audio_open(3, 22050, countingpull));
  EXPECT_FALSE(plat::audio_open(8, 48000, countingpull));
  EXPECT_FALSE(plat::audio_open(8, 22050, nullptr));
  EXPECT_FALSE(plat::audio_is_open());
}

TEST(NoneDevice, HasNoCapabilityAndOpensNothing) {
  plat::audio_select(plat::AudioBackend::none);
  EXPECT_EQ(plat::audio_caps(), 0);
  EXPECT_FALSE(plat::audio_open(8, 22050, countingpull));
  EXPECT_FALSE(plat::audio_start());
}

}  // namespace

#ifdef ZEBOR_HAVE_SDL
#include <cstdlib>

namespace {

void silentpull(void* dest, int32_t frames) { std::memset(dest, 0, static_cast<size_t>(frames) * 4); }

// SDL's dummy audio driver needs no sound hardware; its thread drains the
// queue at its own pace, so only what serve itself does is checked.
TEST(SdlAudio, OpensPlaysAndClosesOnTheDummyDriver) {
  // SDL reads this variable when it starts its audio, so it must be set before the backend is
  // chosen and asked for its capabilities.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  plat::audio_select(plat::AudioBackend::sdl);
  EXPECT_NE(plat::audio_caps(), 0);
  ASSERT_TRUE(plat::audio_open(8, 22050, silentpull));
  EXPECT_FALSE(plat::audio_open(8, 22050, silentpull));
  ASSERT_TRUE(plat::audio_start());
  plat::audio_serve();
  const int32_t target = 22050 * plat::kAudioTargetUpdates / 100 * 4;
  EXPECT_GT(plat::audio_queued_bytes(), 0);
  // An upper bound rather than an equality, because the driver's thread may have taken some bytes
  // since the serve.
  EXPECT_LE(plat::audio_queued_bytes(), target);
  plat::audio_serve();
  EXPECT_LE(plat::audio_queued_bytes(), target);
  plat::audio_stop();
  EXPECT_EQ(plat::audio_queued_bytes(), 0);
  plat::audio_close();
  EXPECT_FALSE(plat::audio_is_open());
  // A second open after the close works again.
  ASSERT_TRUE(plat::audio_open(1, 11025, silentpull));
  plat::audio_close();
  plat::audio_select(plat::AudioBackend::none);
}

}  // namespace
#endif
