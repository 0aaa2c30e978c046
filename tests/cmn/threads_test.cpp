/*
 * Checks threads, priorities, events, tick sleeps, mutexes and the last-error store against a
 * stepped clock, which the fixture starts before each test and shuts down after it. The clock
 * moves by the length of a timed wait, so the tests can demand exact millisecond differences. The
 * worker thread reports through file-level atomics, which the main thread reads after joining it.
 */
#include "cmn/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "cmn/timer.h"
#include "platform/clock.h"

namespace {

class Threads : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
  }
  void TearDown() override { plat::clock_shutdown(); }
};

std::atomic<int> ran{0};
ThreadRecord worker_record;
// Starts at -1, which neither expected answer (0 or 1) can match, so a worker that never ran is
// noticed.
std::atomic<int32_t> inside_isthread{-1};
std::atomic<int32_t> inside_main{-1};

void worker() {
  inside_isthread = isthread(&worker_record);
  inside_main = isthread(nullptr);
  ran.fetch_add(1);
}

TEST_F(Threads, CreateRunsTheFunctionAndFillsTheRecord) {
  ran = 0;
  ASSERT_EQ(createthread(worker, 65536, 1, &worker_record), 1);
  jointhread(&worker_record);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(inside_isthread.load(), 1);
  EXPECT_EQ(inside_main.load(), 0);
  EXPECT_EQ(worker_record.stacksize, 65536u);
  EXPECT_EQ(worker_record.reserved, 0u);
  EXPECT_NE(worker_record.id, 0u);
  EXPECT_EQ(getthreadpriority(&worker_record), 1);
  EXPECT_EQ(isthread(&worker_record), 0);
  EXPECT_EQ(isthread(nullptr), 1);
  EXPECT_EQ(isthread(THREAD_SELF), 1);
}

TEST_F(Threads, PriorityScaleOutOfRangeMeansNormal) {
  // Each pair is the value set and the value read back: -3 to 3 are kept, while 7 and -4 read back
  // as 0.
  const int32_t values[][2] = {{-3, -3}, {-1, -1}, {2, 2}, {3, 3}, {7, 0}, {-4, 0}};
  for (const auto& v : values) {
    setthreadpriority(THREAD_SELF, v[0]);
    EXPECT_EQ(getthreadpriority(THREAD_SELF), v[1]) << v[0];
    EXPECT_EQ(getthreadpriority(nullptr), v[1]);  // this test runs on the main thread
  }
  setthreadpriority(nullptr, 0);
  boostthread();
  EXPECT_EQ(getthreadpriority(THREAD_SELF), 3);
  unboostthread();
  EXPECT_EQ(getthreadpriority(THREAD_SELF), 0);
}

TEST_F(Threads, AutoResetEventIsConsumedByOneWait) {
  EventHandle e = newevent();
  EXPECT_EQ(testevent(e), 0);
  setevent(e);
  EXPECT_EQ(testevent(e), 1);
  EXPECT_EQ(testevent(e), 0);
  setevent(e);
  // The wait itself uses up the signal, so the test after it finds the event unset.
  waitevent(e);
  EXPECT_EQ(testevent(e), 0);
  closeevent(e);
}

TEST_F(Threads, WaitAnyReturnsTheSignalledEvent) {
  EventHandle ev[3] = {newevent(), newevent(), newevent()};
  std::thread t([&] { setevent(ev[2]); });
  EXPECT_EQ(waitanyevent(3, ev), ev[2]);
  t.join();
  setevent(ev[1]);
  // The first wait consumed ev[2], so only ev[1] is set here.
  EXPECT_EQ(waitevents(3, ev, 50), ev[1]);
  for (EventHandle e : ev) closeevent(e);
}

TEST_F(Threads, TimedWaitsMoveTheSteppedClock) {
  EventHandle e = newevent();
  uint32_t before = plat::clock_ms();
  EXPECT_EQ(waitevents(1, &e, 30), nullptr);
  EXPECT_EQ(plat::clock_ms() - before, 30u);
  // Without a running timer, ticks count at 100 Hz.
  timerfrequency = 0;
  before = plat::clock_ms();
  // Five ticks at 100 Hz are 5 * 1000 / 100 = 50 ms; the 0 returned means the wait timed out.
  EXPECT_EQ(waiteventticks(e, 5), 0);
  EXPECT_EQ(plat::clock_ms() - before, 50u);
  closeevent(e);
}

TEST_F(Threads, SleepTicksFollowsTheTimerFrequency) {
  timerfrequency = 120;
  uint32_t before = plat::clock_ms();
  // 12 ticks at 120 Hz take 100 ms; with frequency 0 the 100 Hz fallback makes them 120 ms.
  sleepticks(12);
  EXPECT_EQ(plat::clock_ms() - before, 100u);
  timerfrequency = 0;
  before = plat::clock_ms();
  sleepticks(12);
  EXPECT_EQ(plat::clock_ms() - before, 120u);
  timerfrequency = 100;
}

TEST_F(Threads, MutexesAreReentrantAndPooled) {
  Mutex m = allocmutex();
  ASSERT_NE(m, nullptr);
  lockmutex(m);
  lockmutex(m);
  std::atomic<bool> got{false};
  std::thread t([&] {
    lockmutex(m);
    got = true;
    unlockmutex(m);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(got.load());
  // Two locks need two unlocks: the other thread gets the mutex only after the second, and joining
  // it earlier would hang.
  unlockmutex(m);
  unlockmutex(m);
  t.join();
  EXPECT_TRUE(got.load());
  freemutex(m);
  // Freed nodes are taken again; the pool grows past its first 32.
  Mutex many[100];
  for (auto& x : many) {
    x = allocmutex();
    ASSERT_NE(x, nullptr);
  }
  for (auto& x : many) freemutex(x);
  lockmutex(nullptr);
  unlockmutex(nullptr);
  freemutex(nullptr);
}

TEST_F(Threads, LastErrorIsKeptForTheMainThread) {
  // Only the low 16 bits come back: 0x12345 becomes 0x2345, which is 9029 in the text.
  setlasterror(0x12345);
  char text[40];
  EXPECT_EQ(lasterrortext(text), 0x2345);
  EXPECT_STREQ(text, "[ 9029] sorry, not implemented");
  // An error set on another thread must leave the main thread's value unchanged.
  std::thread t([] { setlasterror(7); });
  t.join();
  EXPECT_EQ(lasterrortext(nullptr), 0x2345);
  EXPECT_EQ(nullcallback(), 0);
}

}  // namespace
