// The clip sequencer: when each clip starts, the queue's limits, entry
// states, the sequence fade, a capture of a whole sequence against its
// sources, and the shutdown that ends the sequencer and the crowd.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "crowd_fixture.h"

namespace {

using sndtest::CrowdSound;
using sndtest::kClipFrames;
using sndtest::kFirstClip;

class Clips : public CrowdSound {};

TEST_F(Clips, FirstClipStartsAtTheFirstStepAfterStart) {
  ASSERT_EQ(sndclipinit(127), 0);
  ASSERT_EQ(sndclipqueue(bank, kFirstClip, 0), 0);
  run(3);
  EXPECT_EQ(sndclipstate(0), 8);
  EXPECT_EQ(sndclipstatus(), 2);
  ASSERT_EQ(sndclipstart(), 0);
  EXPECT_EQ(sndclipstatus(), 3);
  EXPECT_EQ(sndclipstate(0), 8);
  run(1);
  EXPECT_EQ(sndclipstate(0), 3);
  EXPECT_EQ(sndclipentry(0).voice, sndclipview().current);
  EXPECT_EQ(sndvoice(sndvoiceindex(sndclipview().current)).volume >> 16, 127);
}

TEST_F(Clips, NineteenPendingThenTheQueueIsFull) {
  ASSERT_EQ(sndclipinit(100), 0);
  for (int32_t i = 0; i < 19; ++i) ASSERT_EQ(sndclipqueue(bank, kFirstClip, 0), i);
  EXPECT_EQ(sndclipqueue(bank, kFirstClip, 0), -13);
  EXPECT_EQ(sndclipview().pending, 19);
  // Starting one frees a place; the write position wraps after 19.
  ASSERT_EQ(sndclipstart(), 0);
  run(1);
  EXPECT_EQ(sndclipview().pending, 18);
  EXPECT_EQ(sndclipqueue(bank, kFirstClip, 0), 19);
  EXPECT_EQ(sndclipqueue(bank, kFirstClip, 0), -13);
  ASSERT_EQ(sndclipstop(), 0);
  EXPECT_EQ(sndclipqueue(bank, kFirstClip, 0), 0);
}

TEST_F(Clips, ArgumentsAndStatesAreChecked) {
  EXPECT_EQ(sndclipqueue(bank, kFirstClip, 0), -1);  // not installed
  EXPECT_EQ(sndclipstop(), -1);
  EXPECT_EQ(sndclipstatus(), -1);
  EXPECT_EQ(sndclipend(), -1);
  EXPECT_EQ(sndclipinit(128), -8);
  EXPECT_EQ(sndclipinit(-1), -8);
  ASSERT_EQ(sndclipinit(0), 0);
  EXPECT_EQ(sndclipqueue(bank, kFirstClip, -1), -8);
  EXPECT_EQ(sndclipqueue(-1, kFirstClip, 0), -8);
  EXPECT_EQ(sndclipqueue(256, kFirstClip, 0), -8);
  EXPECT_EQ(sndclipqueue(bank, kFirstClip, 99999), 0);
  EXPECT_EQ(sndclipentry(0).threshold, 32767);
  EXPECT_EQ(sndclipstate(-1), -1);
  EXPECT_EQ(sndclipstate(20), -1);
  EXPECT_EQ(sndclippos(20), -8);
  EXPECT_EQ(sndclippos(-1), -8);
  EXPECT_EQ(sndclipvolume(128, 1), -8);
  EXPECT_EQ(sndclipvolume(-2, 1), -8);
  // A bad volume still empties the ring and stops the sequence.
  ASSERT_EQ(sndclipstart(), 0);
  EXPECT_EQ(sndclipinit(200), -8);
  EXPECT_EQ(sndclipview().pending, 0);
  EXPECT_FALSE(sndclipview().playing);
}

TEST_F(Clips, ClosedSoundAnswersMinusTenButStartSetsTheFlag) {
  ASSERT_EQ(sndexit(), 0);
  EXPECT_EQ(sndclipinit(100), -10);
  EXPECT_EQ(sndclipqueue(bank, 0, 0), -10);
  EXPECT_EQ(sndclipstop(), -10);
  EXPECT_EQ(sndclipstatus(), -10);
  EXPECT_EQ(sndclipstate(0), -10);
  EXPECT_EQ(sndclippos(0), -10);
  EXPECT_EQ(sndclipvolume(10, 1), -10);
  EXPECT_EQ(sndclipend(), -10);
  EXPECT_EQ(sndclipstart(), 0);
}

TEST_F(Clips, FadeToMinusOneOverTwentyFiveUpdatesEndsTheSequence) {
  ASSERT_EQ(sndclipinit(127), 0);
  ASSERT_EQ(sndclipqueue(bank, sndtest::kLoopClip, 0), 0);
  ASSERT_EQ(sndclipqueue(bank, kFirstClip, 0), 1);  // waits behind the loop
  ASSERT_EQ(sndclipstart(), 0);
  run(1);
  const int32_t voice = sndclipview().current;
  ASSERT_GE(sndvoiceindex(voice), 0);
  ASSERT_EQ(sndclipvolume(-1, 25), 0);
  for (int32_t u = 1; u <= 24; ++u) {
    run(1);
    ASSERT_EQ(sndclipstatus(), 3) << "update " << u;
    const int32_t volume = sndclipview().volume;
    ASSERT_EQ(volume, 127 * 65536 - u * (128 * 65536 / 25)) << "update " << u;
    ASSERT_EQ(sndvoice(sndvoiceindex(voice)).volume >> 16, volume >> 16) << "update " << u;
  }
  run(1);
  EXPECT_EQ(sndclipstatus(), 2);
  EXPECT_LT(sndclipview().volume, 0);
  EXPECT_EQ(sndfxdone(voice), 1);
  EXPECT_EQ(sndclipview().pending, 0);
  EXPECT_EQ(sndclipstate(1), 8);  // never started
  EXPECT_EQ(playingvoices(), 0);
}

TEST_F(Clips, StopEndsTheClipsAndEmptiesTheRing) {
  ASSERT_EQ(sndclipinit(127), 0);
  // Ten seconds' threshold: each clip starts at the step after the one before.
  for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(sndclipqueue(bank, kFirstClip + c, 1000), c);
  ASSERT_EQ(sndclipstart(), 0);
  run(2);
  EXPECT_EQ(playingvoices(), 2);
  ASSERT_EQ(sndclipstop(), 0);
  EXPECT_EQ(playingvoices(), 0);
  EXPECT_EQ(sndclipstatus(), 2);
  EXPECT_EQ(sndclipview().pending, 0);
  EXPECT_EQ(sndclipstate(0), 7);
  EXPECT_EQ(sndclipstate(1), 7);
  run(5);
  EXPECT_EQ(sndclipstate(2), 8);
}

// Three clips, the second back to back with the first (threshold 0), the
// third half a second over the second (threshold 50): the capture is the
// three sources laid end to end where they started, summed where they
// overlap; each entry goes from not started to playing to finished, and
// the sequence stops once the last one ends.
TEST_F(Clips, CaptureOfASequenceIsItsSourcesLaidEndToEnd) {
  ASSERT_EQ(sndclipinit(127), 0);
  const int32_t thresholds[3] = {0, 0, 50};
  for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(sndclipqueue(bank, kFirstClip + c, thresholds[c]), c);
  const size_t origin = plat::audio_captured().size();
  auto frames = [origin] { return static_cast<int64_t>((plat::audio_captured().size() - origin) / 4); };
  ASSERT_EQ(sndclipstart(), 0);
  int64_t start[3] = {-1, -1, -1};
  int32_t laststate[3] = {8, 8, 8};
  int32_t updates = 0;
  while (sndclipstatus() == 3 && updates < 400) {
    run(1);
    ++updates;
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t state = sndclipstate(c);
      // 8 -> 3 -> 7, never back.
      ASSERT_GE(state == 8 ? 0 : state == 3 ? 1 : 2, laststate[c] == 8 ? 0 : laststate[c] == 3 ? 1 : 2);
      if (state != 8 && start[c] < 0) start[c] = frames();  // plays from the next serve on
      laststate[c] = state;
    }
  }
  ASSERT_EQ(sndclipstatus(), 2);
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(sndclipstate(c), 7) << "clip " << c;
  run(2);
  // One update is 220 or 221 frames at 22050 Hz.
  EXPECT_LE(start[0], 221);
  EXPECT_LE(std::abs(start[1] - (start[0] + kClipFrames)), 2 * 221);
  EXPECT_LE(std::abs(start[2] - (start[1] + kClipFrames - 11025)), 2 * 221);

  std::vector<std::vector<int16_t>> sources;
  for (int32_t c = 0; c < 3; ++c) sources.push_back(sndtest::clipsource(c));
  const std::vector<uint8_t>& bytes = plat::audio_captured();
  const int64_t total = frames();
  ASSERT_GE(total, start[2] + kClipFrames);
  int32_t wrong = 0;
  int64_t compared = 0;
  for (int64_t k = 0; k < total; ++k) {
    int32_t expected = 0;
    bool ramping = false;
    for (int32_t c = 0; c < 3; ++c) {
      const int64_t i = k - start[c];
      if (i < 0 || i >= kClipFrames) continue;
      expected += sources[c][static_cast<size_t>(i)];
      ramping = ramping || i < 127;  // a channel's volume ramps in over its first 127 frames
    }
    if (ramping) continue;
    const uint8_t* p = bytes.data() + origin + 4 * static_cast<size_t>(k);
    const int32_t left = static_cast<int16_t>(p[0] | (p[1] << 8));
    const int32_t right = static_cast<int16_t>(p[2] | (p[3] << 8));
    ++compared;
    if ((left != expected || right != expected) && wrong++ < 5) {
      ADD_FAILURE() << "frame " << k << ": " << left << "," << right << " expected " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(compared, 3 * kClipFrames - 11025 - 3 * 127);
}

// The timer's own tick runs the updates: the step starts clips from inside
// the tick (re-entering the lock through the bank's start) and the sequence
// plays out.
TEST_F(Clips, SequencePlaysOutOnTheTimersTicks) {
  ASSERT_EQ(sndclipinit(127), 0);
  ASSERT_EQ(sndclipqueue(bank, kFirstClip, 0), 0);
  ASSERT_EQ(sndclipqueue(bank, kFirstClip + 1, 10), 1);
  ASSERT_EQ(sndclipstart(), 0);
  const uint64_t before = sndupdatecount();
  sleepms(2000);  // stepped time: the ticks run on this thread
  EXPECT_GE(sndupdatecount() - before, 190u);
  EXPECT_EQ(sndclipstatus(), 2);
  EXPECT_EQ(sndclipstate(0), 7);
  EXPECT_EQ(sndclipstate(1), 7);
  EXPECT_EQ(playingvoices(), 0);
}

TEST_F(Clips, PositionFollowsTheEntrysVoice) {
  ASSERT_EQ(sndclipinit(127), 0);
  ASSERT_EQ(sndclipqueue(bank, kFirstClip, 0), 0);
  ASSERT_EQ(sndclipstart(), 0);
  run(1);
  const int32_t before = sndclippos(0);
  run(10);
  EXPECT_GT(sndclippos(0), before);
  EXPECT_EQ(sndclippos(0), sndgetpos(sndclipentry(0).voice));
  EXPECT_EQ(sndclippos(1), -8);  // never started: no voice
}

TEST_F(Clips, EndRemovesTheStepAndTheHook) {
  ASSERT_EQ(sndclipinit(127), 0);
  EXPECT_NE(sndexithooks().clipsequencerend, nullptr);
  ASSERT_EQ(sndclipqueue(bank, kFirstClip, 0), 0);
  ASSERT_EQ(sndclipstart(), 0);
  run(1);
  ASSERT_EQ(sndclipend(), 0);
  EXPECT_EQ(sndexithooks().clipsequencerend, nullptr);
  EXPECT_FALSE(sndclipview().installed);
  EXPECT_EQ(playingvoices(), 0);
  ASSERT_EQ(sndclipinit(127), 0);
}

// With the clip sequencer and the crowd both in place, the shutdown runs
// its whole order: clips end, crowd ends, banks are released; no voice is
// left and no hook stays set.
TEST_F(Clips, ExitEndsClipsCrowdAndBanks) {
  mkdata::CrowdDescription s;
  s.layers.resize(2);
  s.layers[0] = {0, {{0, 100}}, {}};
  s.layers[1] = {1, {{0, 100}}, {}};
  std::vector<uint8_t> definition = mkdata::mk_crowd(s);
  ASSERT_EQ(sndcrowdstart(bank, definition.data(), definition.size()), 0);
  ASSERT_EQ(sndcrowdplay(100), 0);
  ASSERT_EQ(sndclipinit(127), 0);
  ASSERT_EQ(sndclipqueue(bank, sndtest::kLoopClip, 0), 0);
  ASSERT_EQ(sndclipstart(), 0);
  run(3);
  EXPECT_EQ(playingvoices(), 3);
  ASSERT_EQ(sndexit(), 0);
  EXPECT_EQ(playingvoices(), 0);
  EXPECT_FALSE(sndclipview().installed);
  EXPECT_EQ(sndcrowdview().state, kCrowdNone);
  EXPECT_EQ(sndbankimage(bank), nullptr);
  EXPECT_EQ(sndexithooks().clipsequencerend, nullptr);
  EXPECT_EQ(sndexithooks().crowdend, nullptr);
}

}  // namespace
