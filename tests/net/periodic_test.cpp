// Periodic network work: on the stepped clock a step runs at the first
// timer tick at or after its time, each step naming the delay to the next;
// on the real clock a thread runs the steps until it is stopped.
#include "net/periodic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "shell/survey.h"

namespace {

// Delays the recording step returns, in turn (the last one repeats).
std::vector<int32_t> delays;
std::vector<uint32_t> steptimes;
std::atomic<int32_t> stepcount{0};

int32_t recording_step() {
  const size_t i = steptimes.size();
  steptimes.push_back(GetTimeMS());
  ++stepcount;
  return delays.empty() ? 10 : delays[std::min(i, delays.size() - 1)];
}
NetPeriodic recorder{recording_step};

int32_t other_step() { return 10; }
NetPeriodic other{other_step};

class Periodic : public ::testing::Test {
 public:
  void TearDown() override {
    NetPeriodicStop<recorder>();
    NetPeriodicStop<other>();
    winstoptimer();
    stoptimer();
    plat::clock_shutdown();
  }
  static void start_clock(plat::ClockMode mode) {
    plat::clock_init(mode);
    inittimer(100);  // a tick every 10 ms
    steptimes.clear();
    stepcount = 0;
  }
  // Times of the steps so far, from the given start.
  static std::vector<uint32_t> since(uint32_t start) {
    std::vector<uint32_t> out;
    for (uint32_t t : steptimes) out.push_back(t - start);
    return out;
  }
};

TEST_F(Periodic, SteppedStepsFollowTheDelaysEachStepReturns) {
  start_clock(plat::ClockMode::stepped);
  delays = {40, 15, 20};
  const uint32_t start = GetTimeMS();
  NetPeriodicStart<recorder>(25);
  sleepms(125);
  // 25 is due at the tick of 30; +40 at 70; +15 is due at 85, run at 90;
  // +20 at 110.
  EXPECT_EQ(since(start), (std::vector<uint32_t>{30, 70, 90, 110}));
}

TEST_F(Periodic, SteppedFirstDelayOfZeroStepsAtTheNextTick) {
  start_clock(plat::ClockMode::stepped);
  delays = {30};
  const uint32_t start = GetTimeMS();
  NetPeriodicStart<recorder>(0);
  sleepms(75);
  EXPECT_EQ(since(start), (std::vector<uint32_t>{10, 40, 70}));
}

TEST_F(Periodic, SteppedStopEndsTheStepsAndASecondStartIsIgnored) {
  start_clock(plat::ClockMode::stepped);
  delays = {20};
  const uint32_t start = GetTimeMS();
  NetPeriodicStart<recorder>(20);
  NetPeriodicStart<recorder>(0);  // already running: its times stay
  NetPeriodicStart<other>(0);     // a second worker has its own callback
  EXPECT_EQ(wintimercount(), 2);
  sleepms(45);
  EXPECT_EQ(since(start), (std::vector<uint32_t>{20, 40}));
  NetPeriodicStop<recorder>();
  NetPeriodicStop<recorder>();  // stopping a stopped worker does nothing
  EXPECT_EQ(wintimercount(), 1) << "the other worker keeps running";
  sleepms(105);  // to 150, on a tick
  EXPECT_EQ(since(start), (std::vector<uint32_t>{20, 40}));
  // Started again, it counts from the new start.
  const uint32_t restart = GetTimeMS();
  NetPeriodicStart<recorder>(20);
  sleepms(25);
  ASSERT_EQ(steptimes.size(), 3u);
  EXPECT_EQ(steptimes[2] - restart, 20u);
}

TEST_F(Periodic, RealClockThreadStepsUntilStopped) {
  start_clock(plat::ClockMode::real);
  delays = {1};
  NetPeriodicStart<recorder>(1);
  EXPECT_EQ(wintimercount(), 0) << "on the real clock the work has its own thread";
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (stepcount.load() < 3 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  NetPeriodicStop<recorder>();
  const int32_t after = stepcount.load();
  EXPECT_GE(after, 3);
  // Stop has waited for the thread: no step comes later.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(stepcount.load(), after);
}

}  // namespace
