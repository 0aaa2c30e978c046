#include "play_fixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A sampler that marks each record with the timer tick it was taken at and
// the elapsed-ticks word, and counts its calls.
int samplercalls = 0;
void marksampler(TickInput* record) {
  ++samplercalls;
  record->ctrl[0] = static_cast<uint16_t>(timerticks.load());
  record->word1 = CTLElapsedTicks();
}

std::vector<int> order;
void firstsampler(TickInput*) { order.push_back(1); }
void secondsampler(TickInput*) { order.push_back(2); }
void thirdsampler(TickInput*) { order.push_back(3); }

class TickInputTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    samplercalls = 0;
    order.clear();
    CTLAddSampler(marksampler);
  }
  // One timer tick: the count moves on, then the control timer's callback
  // runs (as the secondary timer thread would).
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      timerticks.fetch_add(1);
      CTLTimerTick();
    }
  }
};

TEST_F(TickInputTest, SamplesEveryFourthTimerTickOnceStarted) {
  CTLStart();
  EXPECT_EQ(CTLIsStopped(), 0);
  tick(4);
  EXPECT_EQ(CTLQueued(), 0);  // the countdown starts full
  tick(1);
  EXPECT_EQ(CTLQueued(), 1);
  tick(4);
  EXPECT_EQ(CTLQueued(), 2);
  TickInput a{}, b{};
  ASSERT_EQ(CTLGetSample(&a), 1);
  ASSERT_EQ(CTLGetSample(&b), 1);
  EXPECT_EQ(a.ctrl[0], 5);
  EXPECT_EQ(a.word1, kCtlDefaultPeriod);  // first sample of the run
  EXPECT_EQ(b.ctrl[0], 9);
  EXPECT_EQ(b.word1, 4);
  EXPECT_EQ(CTLGetSample(&a), 0);
}

TEST_F(TickInputTest, EightSlotsHoldSevenAndAFullRingNeverOverwrites) {
  CTLStart();
  tick(1 + 4 * 20);
  EXPECT_EQ(CTLQueued(), 7);
  const int calls = samplercalls;
  tick(12);
  // While the ring is full no sample is taken at all.
  EXPECT_EQ(samplercalls, calls);
  std::vector<uint16_t> taken;
  TickInput r{};
  while (CTLGetSample(&r)) taken.push_back(r.ctrl[0]);
  ASSERT_EQ(taken.size(), 7u);
  for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], 5 + 4 * i) << i;
}

TEST_F(TickInputTest, TheLateSampleCarriesTheGap) {
  CTLStart();
  tick(1 + 4 * 7);  // 7 samples at ticks 5, 9, ..., 29: full
  ASSERT_EQ(CTLQueued(), 7);
  tick(10);  // the game loop stalls until tick 39
  TickInput r{};
  ASSERT_EQ(CTLGetSample(&r), 1);
  tick(1);  // a slot is free: the sample is taken at once
  ASSERT_EQ(CTLQueued(), 7);
  std::vector<TickInput> all;
  while (CTLGetSample(&r)) all.push_back(r);
  EXPECT_EQ(all.back().ctrl[0], 40);
  EXPECT_EQ(all.back().word1, 40 - 29);
  // Then the period is back to four ticks.
  tick(4);
  ASSERT_EQ(CTLGetSample(&r), 1);
  EXPECT_EQ(r.word1, 4);
}

TEST_F(TickInputTest, AHaltedTimerDeliversNothingAndRestartsEmpty) {
  CTLStart();
  tick(5);
  ASSERT_EQ(CTLQueued(), 1);
  CTLHalt();
  EXPECT_EQ(CTLIsStopped(), 1);
  TickInput r{};
  EXPECT_EQ(CTLGetSample(&r), 0);
  const int calls = samplercalls;
  tick(40);
  // The samplers keep running (menus read them) but nothing is published.
  EXPECT_GT(samplercalls, calls);
  EXPECT_EQ(CTLIsLive(), 0);
  EXPECT_EQ(CTLGetSample(&r), 0);
  CTLStart();
  EXPECT_EQ(CTLQueued(), 0);
  tick(5);
  ASSERT_EQ(CTLGetSample(&r), 1);
  EXPECT_EQ(r.word1, kCtlDefaultPeriod);  // first of the new run
}

TEST_F(TickInputTest, SamplersRunLastInstalledFirstAndAtMostFour) {
  CTLInit();
  CTLAddSampler(firstsampler);
  CTLAddSampler(secondsampler);
  CTLAddSampler(thirdsampler);
  CTLAddSampler(marksampler);
  CTLAddSampler(firstsampler);  // a fifth is ignored
  CTLStart();
  tick(5);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  order.clear();
  CTLRemoveSampler(secondsampler);
  tick(4);
  EXPECT_EQ(order, (std::vector<int>{3, 1}));
}

TEST_F(TickInputTest, DefaultOperationsAndTheNetworkClientsReplaceThem) {
  CTLInit();
  EXPECT_EQ(ctlops.start, &CTLStart);
  EXPECT_EQ(ctlops.halt, &CTLHalt);
  EXPECT_EQ(ctlops.next, &CTLGetSample);
  NGCStart();
  // Ten synchronisation packets start the client; frame 0 follows.
  const uint8_t sync[4] = {1, 0, 0, 0};
  for (int i = 0; i < 10; ++i) NGCReceive(0, sync, 4, 0);
  ASSERT_TRUE(NGCRunning());
  const uint16_t word0 = TickCommands(19, 0) | 1;
  const uint16_t ctrl = kCtrlActive | kCtrlSampled | (1 << kCtrlSlotShift) | kCtrlUp;
  const uint8_t frame[6] = {static_cast<uint8_t>(word0), static_cast<uint8_t>(word0 >> 8), 4, 0,
                            static_cast<uint8_t>(ctrl), static_cast<uint8_t>(ctrl >> 8)};
  EXPECT_EQ(NGCReceive(0, frame, 6, 0), 1);
  tick(60);
  TickInput r{};
  EXPECT_EQ(ctlops.next(&r), 1);
  EXPECT_EQ(r.word0, word0);
  EXPECT_EQ(r.ctrl[1], ctrl);  // home slot 1
  EXPECT_EQ(ctlops.next(&r), 0);
  ctlops.start();  // does nothing
  EXPECT_EQ(CTLIsStopped(), 1);
  NGCStop();
  EXPECT_EQ(ctlops.next, &CTLGetSample);
}

TEST_F(TickInputTest, RunsOnTheSecondaryTimerOfTheSteppedClock) {
  starttimer();
  CTLStart();
  // Four timer ticks of 1/120 s each make a sample.
  plat::clock_sleep(1000 / 30 * 3 + 5);
  EXPECT_GE(CTLQueued(), 2);
  CTLHalt();
  CTLRemoveTimer();
  EXPECT_EQ(wintimercount(), 0);
}

TEST(TickInputDirections, DirectionBitsDecode) {
  const int expected[16] = {8, 0, 4, 8, 2, 1, 3, 8, 6, 7, 5, 8, 8, 8, 8, 0};
  for (uint16_t bits = 0; bits < 16; ++bits) {
    EXPECT_EQ(CTLDecodeDirection(bits), expected[bits]) << bits;
    EXPECT_EQ(CTLDecodeDirection(static_cast<uint16_t>(bits | 0xFFF0)), expected[bits]) << bits;
  }
}

TEST(TickInputDirections, CameraOctantOfAHeading) {
  constexpr double pi = std::numbers::pi;
  struct Case {
    double heading;
    int octant;
  } cases[] = {
      {0.0, 0},
      {pi / 8 - 0.001, 0},
      {pi / 8 + 0.001, 1},
      {pi / 2, 2},
      {pi, 4},
      {-pi / 2, 6},
      {-pi / 8 - 0.001, 7},
      {-pi / 8 + 0.001, 0},
      {2 * pi, 0},
      {9 * pi / 2, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CTLCameraOctant(static_cast<float>(c.heading)), c.octant) << c.heading;
}

TEST(TickInputDirections, DirectionsTurnWithTheCamera) {
  // Pushing up on the screen: up from behind, left with the camera turned a
  // quarter, down with it turned round, right a quarter the other way.
  struct Case {
    int octant;
    uint16_t nibble;
    uint16_t turned;
  } cases[] = {
      {0, kCtrlUp, kCtrlUp},          {0, kCtrlUp | kCtrlRight, kCtrlUp | kCtrlRight},
      {2, kCtrlUp, kCtrlLeft},        {2, kCtrlRight, kCtrlUp},
      {4, kCtrlUp, kCtrlDown},        {4, kCtrlLeft, kCtrlRight},
      {6, kCtrlUp, kCtrlRight},       {1, kCtrlUp, kCtrlUp | kCtrlLeft},
      {3, kCtrlUp | kCtrlRight, kCtrlLeft}, {7, kCtrlDown | kCtrlLeft, kCtrlLeft},
      {5, 0, 0},                      {5, 11, 0},
      {5, 15, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CTLTurnNibble(c.octant, c.nibble), c.turned) << c.octant << " " << c.nibble;
  // Every octant maps the eight directions one to one and keeps "none".
  for (int octant = 0; octant < 8; ++octant) {
    std::vector<int> seen;
    for (uint16_t n : {1, 2, 4, 8, 5, 9, 6, 10}) seen.push_back(CTLDecodeDirection(CTLTurnNibble(octant, n)));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << octant;
    EXPECT_EQ(CTLTurnNibble(octant, 0), 0);
  }
}

}  // namespace

namespace {

// The real secondary timer thread fills the ring while this thread takes
// samples: every sample arrives whole and in order, none twice.
uint16_t sequence = 0;
void sequencesampler(TickInput* record) {
  if (!CTLIsLive()) return;
  ++sequence;
  for (uint16_t& w : record->ctrl) w = sequence;
  record->word0 = sequence;
}

TEST(TickInputThreads, SamplesCrossFromTheTimerThreadWholeAndInOrder) {
  plat::clock_init(plat::ClockMode::real);
  inittimer(120);
  sequence = 0;
  CTLInit();
  CTLSetPeriod(1);
  CTLAddSampler(sequencesampler);
  CTLStart();
  uint16_t last = 0;
  int taken = 0;
  // Thirty samples, a quarter of a second of ticks; the minute's bound is
  // only reached when the timer thread never runs (a busy machine can hold
  // it back for a while).
  constexpr int kWanted = 30;
  const uint32_t until = plat::clock_ms() + 60000;
  while (taken < kWanted && plat::clock_before(plat::clock_ms(), until)) {
    TickInput r{};
    if (!CTLGetSample(&r)) {
      plat::clock_sleep(1);
      continue;
    }
    ++taken;
    EXPECT_EQ(r.word0, static_cast<uint16_t>(last + 1));
    for (uint16_t w : r.ctrl) EXPECT_EQ(w, r.word0);
    last = r.word0;
  }
  CTLHalt();
  CTLRemoveTimer();
  winstoptimer();
  stoptimer();
  plat::clock_shutdown();
  CTLSetPeriod(kCtlDefaultPeriod);
  EXPECT_EQ(taken, kWanted);
}

}  // namespace
