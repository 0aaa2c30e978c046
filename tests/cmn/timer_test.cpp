#include "cmn/timer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cmn/abort.h"
#include "platform/clock.h"
#include "platform/msgbox.h"

namespace {

std::vector<uint32_t> tick_times;
void record_tick() { tick_times.push_back(plat::clock_ms()); }

// Captures fatal reports instead of ending the test.
struct Report {
  std::string file;
  int32_t line = 0;
  std::string text;  // the message box: "Abort message:\n<text>\n"
  int count = 0;
  int32_t code = 0;
};
Report report;
void capture(int32_t code) {
  report.file = abortfile != nullptr ? abortfile : "";
  report.line = abortline;
  report.code = code;
  ++report.count;
  abortreset();
}

// The text of the last box, without its title and the appended position.
std::string abort_text() {
  std::string box = report.text;
  const std::string title = "Abort message:\n";
  if (box.rfind(title, 0) == 0) box.erase(0, title.size());
  size_t at = box.find("FILE ");
  if (at != std::string::npos) box.erase(at);
  return box;
}

// Stepped clock, timer at 120 Hz from time 0.
class SteppedTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::clock_init(plat::ClockMode::stepped);
    tick_times.clear();
    report = Report{};
    plat::message_box_capture(&report.text);
    abortexithook = capture;
    inittimer(120);
  }
  void TearDown() override {
    deltimer(record_tick);
    settimerthread2(nullptr);
    winstoptimer();
    stoptimer();
    abortexithook = nullptr;
    plat::message_box_capture(nullptr);
    plat::clock_shutdown();
  }
};

TEST_F(SteppedTimer, StartsWithOneTickAtOnceAndTheRightPeriod) {
  EXPECT_EQ(timerfrequency.load(), 120);
  EXPECT_EQ(timerticks.load(), 1);
  EXPECT_EQ(timerperiod(), 65536000u / 120);
  EXPECT_EQ(report.count, 0);
}

TEST_F(SteppedTimer, DueTimesFollowTheCarriedFraction) {
  addtimer(record_tick);
  plat::clock_sleep(10000);
  // Ticks fall at floor(k * period / 65536) ms: 8 or 9 ms apart, no drift.
  const uint64_t period = 65536000u / 120;
  ASSERT_EQ(tick_times.size(), 1200u);
  for (size_t i = 0; i < tick_times.size(); ++i) {
    uint64_t k = i + 1;
    ASSERT_EQ(tick_times[i], static_cast<uint32_t>(k * period >> 16)) << "tick " << k;
    if (i > 0) {
      uint32_t step = tick_times[i] - tick_times[i - 1];
      EXPECT_TRUE(step == 8 || step == 9) << step;
    }
  }
  EXPECT_EQ(timerticks.load(), 1201);  // the start tick plus 1200 in ten seconds
  EXPECT_EQ(timernextdue(), static_cast<uint32_t>(1201 * period >> 16));
}

TEST_F(SteppedTimer, ALongStallCausesNoBurst) {
  plat::clock_sleep(100);
  int32_t before = timerticks.load();
  plat::clock_stall(5000);
  plat::clock_sleep(100);
  int32_t gained = tickdiff(timerticks.load(), before);
  EXPECT_GE(gained, 12);
  EXPECT_LE(gained, 14);  // not the 600 ticks that the stall skipped
}

TEST_F(SteppedTimer, AShortStallIsCaughtUpMillisecondByMillisecond) {
  // The same second of time with and without a stall of half a second
  // gives the same ticks once the timer has caught up.
  addtimer(record_tick);
  plat::clock_stall(500);
  plat::clock_sleep(500);
  int32_t stalled = timerticks.load();
  ASSERT_GE(tick_times.size(), 3u);
  EXPECT_EQ(tick_times[1] - tick_times[0], 1u);  // catching up: one a millisecond
  stoptimer();
  plat::clock_init(plat::ClockMode::stepped);
  inittimer(120);
  plat::clock_sleep(1000);
  EXPECT_EQ(stalled, timerticks.load());
}

TEST_F(SteppedTimer, HeldTimerCountsNoTicks) {
  holdtimer();
  int32_t before = timerticks.load();
  int32_t tasks_before = taskticks.load();
  plat::clock_sleep(100);
  EXPECT_EQ(timerticks.load(), before);
  EXPECT_EQ(taskticks.load(), tasks_before);
  releasetimer();
  releasetimer();  // never below zero
  plat::clock_sleep(100);
  EXPECT_GE(tickdiff(timerticks.load(), before), 11);
}

void cb_a() {}
void cb_b() {}
void cb_c() {}

TEST_F(SteppedTimer, TickCallbackListAddsOnceRemovesAndRefusesANinth) {
  addtimer(cb_a);
  addtimer(cb_b);
  addtimer(cb_a);
  EXPECT_EQ(timercount(), 2);
  deltimer(cb_a);
  EXPECT_EQ(timercount(), 1);
  static std::atomic<int> runs{0};
  TimerFunc fs[] = {
      [] { runs.fetch_add(1); }, [] {}, [] {}, [] {}, [] {}, [] {}, [] {},
  };
  for (TimerFunc f : fs) addtimer(f);
  EXPECT_EQ(timercount(), 8);
  plat::clock_sleep(50);
  EXPECT_EQ(runs.load(), 6);
  EXPECT_EQ(report.count, 0);
  addtimer(cb_c);
  EXPECT_EQ(report.count, 1);
  EXPECT_EQ(abort_text(), "addtimer - LIST FULL.  MAX 8 ENTRIES\n");
  EXPECT_NE(report.text.find("FILE inittmr LINE 210"), std::string::npos);
  EXPECT_EQ(report.code, abortexitcode);
  EXPECT_EQ(report.file, "inittmr");
  EXPECT_EQ(report.line, 210);
  // The timer's hook emptied the list before the box, so nothing runs
  // behind it.
  EXPECT_EQ(timercount(), 0);
  plat::clock_sleep(50);
  EXPECT_EQ(runs.load(), 6);
}

TEST_F(SteppedTimer, ServiceRunsEachDueTaskOncePerTick) {
  static int runs_a = 0, runs_b = 0;
  runs_a = runs_b = 0;
  auto a = [](int32_t, int32_t) -> int32_t { return ++runs_a, 1; };
  auto b = [](int32_t, int32_t) -> int32_t { return ++runs_b, 2; };
  addsystemtask(a, 1, 0);
  addsystemtask(b, 1, 0);
  plat::clock_sleep(9);  // into the next tick
  int32_t answer = 0;
  for (int i = 0; i < 1000; ++i) answer |= servicesystemtasks(0);
  EXPECT_EQ(answer, 3);
  EXPECT_EQ(runs_a, 1);
  EXPECT_EQ(runs_b, 1);
  EXPECT_EQ(servicesystemtasks(0), 0);
  plat::clock_sleep(9);
  EXPECT_EQ(servicesystemtasks(0), 3);
  EXPECT_EQ(runs_a, 2);
  delsystemtask(a);
  delsystemtask(b);
}

struct SlowTask {
  static inline std::vector<int32_t> runs;  // taskticks at each call
  static inline std::vector<int32_t> late;
  static int32_t run(int32_t, int32_t how_late) {
    runs.push_back(taskticks.load());
    late.push_back(how_late);
    if (runs.size() == 1) waittickstasks(10);  // takes 10 ticks, running the others
    return 0;
  }
};

TEST_F(SteppedTimer, ASlowTaskIsNextDueAnIntervalAfterItReturned) {
  SlowTask::runs.clear();
  SlowTask::late.clear();
  int32_t start = taskticks.load();
  addsystemtask(SlowTask::run, 6, 2);
  waittickstasks(4);  // first run at start + 2, two ticks late? no: on time
  ASSERT_EQ(SlowTask::runs.size(), 1u);
  EXPECT_EQ(SlowTask::runs[0], start + 2);
  EXPECT_EQ(SlowTask::late[0], 0);
  int32_t returned = start + 2 + 10;
  while (SlowTask::runs.size() < 2) waittickstasks(1);
  EXPECT_EQ(SlowTask::runs[1], returned + 6);  // no burst to catch up
  EXPECT_EQ(SlowTask::late[1], 0);
  // Called late: the second argument says by how much.
  plat::clock_sleep(9 * 8 + 40);  // nobody services tasks for 9+ ticks
  servicesystemtasks(0);
  ASSERT_EQ(SlowTask::runs.size(), 3u);
  EXPECT_EQ(SlowTask::late[2], tickdiff(SlowTask::runs[2], SlowTask::runs[1] + 6));
  EXPECT_GT(SlowTask::late[2], 0);
  delsystemtask(SlowTask::run);
}

TEST_F(SteppedTimer, ReRegisteringChangesTheEntryAndAFullTableIgnoresMore) {
  static int runs = 0;
  runs = 0;
  auto t = [](int32_t, int32_t) -> int32_t { return ++runs, 0; };
  addsystemtask(t, 100, 100);
  addsystemtask(t, 1, 0);  // the same entry, now every tick
  waittickstasks(5);
  EXPECT_GE(runs, 5);
  EXPECT_LE(runs, 6);
  delsystemtask(t);
  int before = runs;
  waittickstasks(3);
  EXPECT_EQ(runs, before);
}

// Tasks registered from other threads while the main thread walks the
// table each get an entry of their own and run.
template <int N>
int32_t counted(int32_t, int32_t) {
  static_assert(N < SYSTEM_TASKS);
  return 1 << N;
}

TEST_F(SteppedTimer, TasksAddedFromOtherThreadsWhileTheTableIsWalked) {
  const SystemTaskFunc fs[] = {counted<0>, counted<1>, counted<2>, counted<3>,
                               counted<4>, counted<5>, counted<6>, counted<7>};
  std::atomic<bool> done{false};
  std::vector<std::thread> adders;
  for (int t = 0; t < 4; ++t) {
    adders.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        addsystemtask(fs[2 * t], 1, 0);
        addsystemtask(fs[2 * t + 1], 1, 0);
      }
    });
  }
  std::thread walker([&] {
    while (!done.load()) {
      servicesystemtasks(0);
      std::this_thread::yield();
    }
  });
  for (auto& a : adders) a.join();
  done = true;
  walker.join();
  plat::clock_sleep(9);
  EXPECT_EQ(servicesystemtasks(0), 0xFF);
  for (SystemTaskFunc f : fs) delsystemtask(f);
  plat::clock_sleep(9);
  EXPECT_EQ(servicesystemtasks(0), 0);
}

// Tasks that each answer with a bit of their own, one more than the table
// holds.
template <int N>
int32_t bit(int32_t, int32_t) {
  return 1 << N;
}
template <int... N>
constexpr std::array<SystemTaskFunc, sizeof...(N)> bits(std::integer_sequence<int, N...>) {
  return {bit<N>...};
}

TEST_F(SteppedTimer, AFullTaskTableRefusesMoreAndKeepsEveryEntry) {
  constexpr auto fs = bits(std::make_integer_sequence<int, SYSTEM_TASKS + 1>{});
  for (SystemTaskFunc f : fs) addsystemtask(f, 1, 0);
  plat::clock_sleep(9);
  constexpr int32_t all = (1 << SYSTEM_TASKS) - 1;  // the first 16, the last one refused
  EXPECT_EQ(servicesystemtasks(0), all);
  // Removing one makes room for the one refused.
  delsystemtask(fs[3]);
  addsystemtask(fs[SYSTEM_TASKS], 1, 0);
  plat::clock_sleep(9);
  EXPECT_EQ(servicesystemtasks(0), (all & ~(1 << 3)) | (1 << SYSTEM_TASKS));
  for (SystemTaskFunc f : fs) delsystemtask(f);
}

std::array<std::atomic<int>, WIN_TIMER_CALLBACKS + 1> secondary_runs;
template <int N>
void secondary(void) {
  secondary_runs[N].fetch_add(1);
}
template <int... N>
constexpr std::array<TimerFunc, sizeof...(N)> secondaries(std::integer_sequence<int, N...>) {
  return {secondary<N>...};
}

TEST_F(SteppedTimer, AFullSecondaryTimerTableRefusesMoreAndKeepsEveryEntry) {
  for (auto& r : secondary_runs) r = 0;
  constexpr auto fs = secondaries(std::make_integer_sequence<int, WIN_TIMER_CALLBACKS + 1>{});
  for (TimerFunc f : fs) winaddtimer(f);
  EXPECT_EQ(wintimercount(), WIN_TIMER_CALLBACKS);
  const int32_t before = timerticks.load();
  plat::clock_sleep(100);
  const int ticks = tickdiff(timerticks.load(), before);
  ASSERT_GT(ticks, 0);
  for (int n = 0; n < WIN_TIMER_CALLBACKS; ++n) EXPECT_EQ(secondary_runs[n].load(), ticks) << n;
  EXPECT_EQ(secondary_runs[WIN_TIMER_CALLBACKS].load(), 0);
  // Removing a callback that is not in the table changes nothing.
  windeltimer(fs[WIN_TIMER_CALLBACKS]);
  EXPECT_EQ(wintimercount(), WIN_TIMER_CALLBACKS);
  winstoptimer();
}

// A task due every tick (interval 0) still runs once a tick, however often
// the tasks are serviced within it.
TEST_F(SteppedTimer, ATaskWithoutIntervalRunsOncePerTick) {
  static int runs = 0;
  runs = 0;
  auto t = [](int32_t, int32_t) -> int32_t { return ++runs, 4; };
  addsystemtask(t, 0, 0);
  plat::clock_sleep(9);
  EXPECT_EQ(servicesystemtasks(0), 4);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(servicesystemtasks(0), 0);
  EXPECT_EQ(runs, 1);
  plat::clock_sleep(9);
  EXPECT_EQ(servicesystemtasks(0), 4);
  EXPECT_EQ(runs, 2);
  delsystemtask(t);
}

TEST_F(SteppedTimer, ATaskMayRemoveItself) {
  static int runs = 0;
  runs = 0;
  static SystemTaskFunc self = nullptr;
  self = [](int32_t, int32_t) -> int32_t {
    ++runs;
    delsystemtask(self);
    return 0;
  };
  addsystemtask(self, 1, 0);
  waittickstasks(5);
  EXPECT_EQ(runs, 1);
}

TEST_F(SteppedTimer, WaitSystemTasksEndsOnTimeOrOnAnAnswer) {
  int32_t before = timerticks.load();
  EXPECT_EQ(waitsystemtasks(0), 0);
  EXPECT_EQ(timerticks.load(), before);
  EXPECT_EQ(waitsystemtasks(5), 0);
  EXPECT_EQ(tickdiff(timerticks.load(), before), 5);
  auto answer = [](int32_t, int32_t) -> int32_t { return 42; };
  addsystemtask(answer, 1, 3);
  EXPECT_EQ(waitsystemtasks(100), 42);
  delsystemtask(answer);
}

TEST_F(SteppedTimer, WaitsAndDeadlinesWorkAcrossTheWrap) {
  timerticks.store(INT32_MAX - 3);
  int32_t d = setdeadline(10);
  EXPECT_EQ(d, INT32_MIN + 6);
  EXPECT_EQ(deadlinepassed(), 0);
  EXPECT_EQ(waitdeadline(), 0);
  EXPECT_EQ(deadlinepassed(), 1);
  EXPECT_EQ(timerticks.load(), INT32_MIN + 6);
  EXPECT_EQ(ticksince(INT32_MAX - 3), 10);

  timerticks.store(INT32_MAX - 1);
  int32_t start = timerticks.load();
  EXPECT_EQ(waittickstasks(5), 0);
  EXPECT_EQ(ticksince(start), 5);

  // Tasks scheduled across the wrap of taskticks run on time.
  static std::vector<int32_t> at;
  at.clear();
  taskticks.store(INT32_MAX - 2);
  auto t = [](int32_t, int32_t late) -> int32_t { return at.push_back(taskticks.load()), late; };
  addsystemtask(t, 4, 3);
  waitsystemtasks(12);
  ASSERT_GE(at.size(), 2u);
  EXPECT_EQ(at[0], INT32_MIN);
  EXPECT_EQ(at[1], INT32_MIN + 4);
  delsystemtask(t);
}

TEST_F(SteppedTimer, TicksElapsedAndReset) {
  tickselapsed();
  plat::clock_sleep(100);
  int32_t e = tickselapsed();
  EXPECT_GE(e, 11);
  EXPECT_LE(e, 13);
  EXPECT_EQ(tickselapsed(), 0);
  resetticks();
  EXPECT_EQ(getticks(), 0);
  EXPECT_EQ(systicks(), plat::clock_ms());
}

TEST_F(SteppedTimer, SecondTimerThreadCallbackRunsOncePerTick) {
  static int runs = 0;
  runs = 0;
  settimerthread2([] { ++runs; });
  int32_t before = timerticks.load();
  plat::clock_sleep(1000);
  EXPECT_EQ(runs, tickdiff(timerticks.load(), before));
  settimerthread2(nullptr);
  plat::clock_sleep(100);
  EXPECT_EQ(runs, 120);
}

TEST_F(SteppedTimer, SecondaryTimerStartsStopsAndStartsAgain) {
  static int runs_a = 0, runs_b = 0;
  runs_a = runs_b = 0;
  TimerFunc a = [] { ++runs_a; };
  TimerFunc b = [] { ++runs_b; };
  winaddtimer(a);
  winaddtimer(a);
  winaddtimer(b);
  EXPECT_EQ(wintimercount(), 2);
  plat::clock_sleep(100);
  EXPECT_EQ(runs_a, 12);
  EXPECT_EQ(runs_b, 12);
  windeltimer(a);
  EXPECT_EQ(wintimercount(), 1);
  windeltimer(b);  // the last one: the secondary timer stops
  EXPECT_EQ(wintimercount(), 0);
  plat::clock_sleep(100);
  EXPECT_EQ(runs_b, 12);
  winaddtimer(b);
  plat::clock_sleep(100);
  EXPECT_EQ(runs_b, 24);
}

TEST_F(SteppedTimer, ASecondaryCallbackMayRemoveItself) {
  static int runs = 0;
  runs = 0;
  static TimerFunc self = nullptr;
  self = [] {
    ++runs;
    windeltimer(self);
  };
  winaddtimer(self);
  plat::clock_sleep(100);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(wintimercount(), 0);
}

TEST_F(SteppedTimer, BadFrequenciesAbortWithTheirMessages) {
  struct Case {
    int32_t frequency;
    int32_t line;
    const char* text;
  };
  const Case cases[] = {
      {0, 378, "inittimer - BAD TIMER FREQUENCY SPECIFIED 0\n"},
      {-5, 378, "inittimer - BAD TIMER FREQUENCY SPECIFIED -5\n"},
      {10001, 378, "inittimer - BAD TIMER FREQUENCY SPECIFIED 10001\n"},
      {1001, 406, "inittimer - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n"},
  };
  for (const auto& c : cases) {
    report = Report{};
    inittimer(c.frequency);
    EXPECT_EQ(abort_text(), c.text);
    EXPECT_EQ(report.count, 1) << c.frequency;
    EXPECT_EQ(report.file, "inittmr");
    EXPECT_EQ(report.line, c.line);
    EXPECT_EQ(timerfrequency.load(), 0);  // the old timer was stopped first
  }
  inittimer(1000);  // the fastest the millisecond clock can keep
  EXPECT_EQ(report.count, 1);
  EXPECT_EQ(timerfrequency.load(), 1000);
}

TEST(TimerDeath, FrequencyZeroEndsTheProgramWithTheMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        plat::clock_init(plat::ClockMode::stepped);
        inittimer(0);
      },
      "Abort message:.*inittimer - BAD TIMER FREQUENCY SPECIFIED 0\n.*FILE inittmr LINE 378");
}

// Most ticks that can have fallen due in the first elapsed milliseconds
// after the timer started: tick k is due (k - 1) x period after the start
// (the period in 16.16 milliseconds), and a late timer never brings a tick
// forward.
int32_t ticks_due_within(uint32_t elapsed, uint32_t period) {
  return static_cast<int32_t>(((uint64_t{elapsed} + 1) * 65536 + period - 1) / period);
}

// Real clock: waits until done() holds; false when a minute passed first
// (something is broken, not merely slow).
template <class Done>
bool wait_real(Done done) {
  const uint32_t start = plat::clock_ms();
  while (!done()) {
    if (plat::clock_diff(plat::clock_ms(), start) > 60000) return false;
    plat::clock_sleep(1);
  }
  return true;
}

// Real time: the timer thread, the second timer thread and the secondary
// timer thread each run once per elapsed tick. On a busy machine any thread
// may run late by any amount, so only what holds under every delay is
// checked: a wait of n ticks lasts at least n ticks, no tick is counted
// before it is due, every thread runs, and none runs more often than ticks
// have fallen due. (The exact once-per-tick counts are checked on the
// stepped clock above.)
TEST(RealTimer, ThreadsRunOncePerTick) {
  plat::clock_init(plat::ClockMode::real);
  static std::atomic<int> second{0}, secondary{0}, tick{0};
  second = secondary = tick = 0;
  inittimer(120);
  const uint32_t started = plat::clock_ms();
  inittimer(120);  // a restart replaces the running timer and counts from 0
  EXPECT_EQ(timerfrequency.load(), 120);
  const uint32_t period = timerperiod();
  EXPECT_EQ(period, 65536000u / 120);
  EXPECT_GE(timerticks.load(), 1);
  const int32_t before_add = timerticks.load();
  addtimer([] { tick.fetch_add(1); });
  settimerthread2([] { second.fetch_add(1); });
  winaddtimer([] { secondary.fetch_add(1); });

  const int32_t start = timerticks.load();
  const int32_t over = waittickstasks(24);
  const int32_t after = timerticks.load();
  const uint32_t elapsed = static_cast<uint32_t>(plat::clock_diff(plat::clock_ms(), started));
  // The wait returned once 24 ticks had passed; more may have passed since.
  EXPECT_GE(over, 0);
  EXPECT_LE(24 + over, tickdiff(after, start));
  // Paced by real time, however late the threads ran.
  EXPECT_LE(after, ticks_due_within(elapsed, period));

  ASSERT_TRUE(wait_real([] { return tick.load() > 0 && second.load() > 0 && secondary.load() > 0; }));
  stoptimer();
  const int32_t ticks = timerticks.load();
  settimerthread2(nullptr);
  winstoptimer();
  const uint32_t stopped = static_cast<uint32_t>(plat::clock_diff(plat::clock_ms(), started));
  EXPECT_EQ(timerfrequency.load(), 0);
  // The tick callbacks run on counted ticks only (one of them may have been
  // under way when the callback was added); the other two threads run once
  // per timer event, and no more events than ticks fell due.
  EXPECT_LE(tick.load(), tickdiff(ticks, before_add) + 1);
  const int32_t due = ticks_due_within(stopped, period);
  for (int runs : {tick.load(), second.load(), secondary.load()}) {
    EXPECT_GE(runs, 1);
    EXPECT_LE(runs, due);
  }
  plat::clock_shutdown();
}

// Real time: the tick callbacks, the second timer thread's callback and the
// secondary timer's callbacks each run on a thread of their own, none of
// them the clock's or the main thread. A secondary callback that stops its
// own timer leaves its thread, and the next start makes a new one. Every
// wait is for an event, however late it comes.
struct ThreadSeen {
  std::atomic<int> runs{0};
  std::thread::id id;
  void saw() {
    if (runs.load() == 0) id = std::this_thread::get_id();
    runs.fetch_add(1);
  }
};
ThreadSeen clock_seen, tick_seen, second_seen, secondary_seen, restarted_seen;

TEST(RealTimer, EachKindOfCallbackRunsOnItsOwnThreadAndTheSecondaryTimerRestarts) {
  for (ThreadSeen* t : {&clock_seen, &tick_seen, &second_seen, &secondary_seen, &restarted_seen}) t->runs = 0;
  plat::clock_init(plat::ClockMode::real);
  winstoptimer();
  inittimer(120);
  plat::clock_schedule(plat::clock_ms(), [](void*) { clock_seen.saw(); }, nullptr);
  const TimerFunc tick = [] { tick_seen.saw(); };
  addtimer(tick);
  settimerthread2([] { second_seen.saw(); });
  static TimerFunc stopper = nullptr;
  stopper = [] {
    secondary_seen.saw();
    winstoptimer();  // from its own thread: it cannot wait for itself
  };
  winaddtimer(stopper);
  ASSERT_TRUE(wait_real([] {
    return clock_seen.runs.load() > 0 && tick_seen.runs.load() > 0 && second_seen.runs.load() > 0 &&
           secondary_seen.runs.load() > 0;
  }));
  EXPECT_EQ(wintimercount(), 0);
  // Started again: a new thread (the old one joined) runs the new callback.
  winaddtimer([] { restarted_seen.saw(); });
  ASSERT_TRUE(wait_real([] { return restarted_seen.runs.load() > 0; }));
  stoptimer();
  deltimer(tick);
  settimerthread2(nullptr);
  winstoptimer();
  plat::clock_shutdown();

  EXPECT_EQ(secondary_seen.runs.load(), 1);
  const std::thread::id ids[] = {std::this_thread::get_id(), clock_seen.id, tick_seen.id, second_seen.id,
                                 secondary_seen.id};
  for (size_t i = 0; i < std::size(ids); ++i)
    for (size_t j = i + 1; j < std::size(ids); ++j) EXPECT_NE(ids[i], ids[j]) << i << " " << j;
  EXPECT_NE(restarted_seen.id, clock_seen.id);
  EXPECT_NE(restarted_seen.id, std::this_thread::get_id());
}

}  // namespace
