/*
 * Checks the platform clock in its two modes. In stepped mode the test moves time itself, by
 * sleeping, stalling or advancing to the next callback, so exact times and orders can be compared;
 * in real mode a timer thread runs the callback and the test can only bound when. Callbacks get
 * their state through the user pointer, while settle functions take no argument and write to
 * globals. The clock is one for the whole process, so it is initialised before use and shut down
 * after.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Repeater {
  uint32_t period;
  int runs = 0;
  uint32_t last_due = 0;
  std::vector<uint32_t> seen;
};

// Acts as a periodic timer by scheduling itself again. The next due time is the last one plus the
// period, not the current time plus the period, so a late run would not push the later ones back.
void repeat_cb(void* user) {
  auto* r = static_cast<Repeater*>(user);
  ++r->runs;
  r->seen.push_back(plat::clock_ms());
  r->last_due += r->period;
  plat::clock_schedule(r->last_due, repeat_cb, r);
}

class SteppedClock : public ::testing::Test {
 protected:
  void SetUp() override { plat::clock_init(plat::ClockMode::stepped); }
  void TearDown() override { plat::clock_shutdown(); }
};

TEST_F(SteppedClock, TimeStandsStillUntilSomeoneWaits) {
  EXPECT_EQ(plat::clock_ms(), 0u);
  EXPECT_EQ(plat::clock_ms(), 0u);
  plat::clock_sleep(7);
  EXPECT_EQ(plat::clock_ms(), 7u);
}

TEST_F(SteppedClock, PeriodicCallbackRunsOncePerPeriodWhileAWaiterAdvances) {
  Repeater r{4, 0, 0, {}};
  // Must equal the due time scheduled on the next line, since repeat_cb adds the period to it: the
  // run at 4 schedules 8.
  r.last_due = 4;
  plat::clock_schedule(4, repeat_cb, &r);
  plat::clock_sleep(100);
  // 100 / 4 = 25: the run due at 100 itself, where the sleep ends, is included.
  EXPECT_EQ(r.runs, 25);
  ASSERT_FALSE(r.seen.empty());
  // Each run sees the clock at its own due time, not at the waiter's target.
  for (size_t i = 0; i < r.seen.size(); ++i) EXPECT_EQ(r.seen[i], 4 * (i + 1));
  EXPECT_EQ(plat::clock_ms(), 100u);
}

struct Order {
  std::vector<int> ran;
};
struct Tagged {
  Order* order;
  int tag;
};
void tag_cb(void* user) {
  auto* t = static_cast<Tagged*>(user);
  t->order->ran.push_back(t->tag);
}

TEST_F(SteppedClock, CallbacksRunInDueOrderThenScheduleOrder) {
  Order order;
  Tagged a{&order, 1}, b{&order, 2}, c{&order, 3}, d{&order, 4};
  plat::clock_schedule(10, tag_cb, &a);
  plat::clock_schedule(5, tag_cb, &b);
  plat::clock_schedule(10, tag_cb, &c);
  uint32_t id = plat::clock_schedule(7, tag_cb, &d);
  EXPECT_TRUE(plat::clock_cancel(id));
  EXPECT_FALSE(plat::clock_cancel(id));
  // Two steps run three callbacks: time goes from 0 to 5 for b, then to 10, where a and c share a
  // due time and run in the order they were scheduled. d was cancelled, so there is no stop at 7
  // and the third step finds nothing.
  EXPECT_TRUE(plat::clock_advance_to_next());
  EXPECT_EQ(plat::clock_ms(), 5u);
  EXPECT_TRUE(plat::clock_advance_to_next());
  EXPECT_EQ(plat::clock_ms(), 10u);
  EXPECT_FALSE(plat::clock_advance_to_next());
  EXPECT_EQ(order.ran, (std::vector<int>{2, 1, 3}));
}

TEST_F(SteppedClock, PastDueTimeRunsAtNextOpportunity) {
  plat::clock_sleep(50);
  Order order;
  Tagged a{&order, 9};
  plat::clock_schedule(20, tag_cb, &a);  // already past
  plat::clock_sleep(0);
  EXPECT_EQ(order.ran, std::vector<int>{9});
  EXPECT_EQ(plat::clock_ms(), 50u);
}

TEST_F(SteppedClock, StallMovesTimeWithoutRunningCallbacksThatThenRunLate) {
  Order order;
  Tagged a{&order, 1};
  plat::clock_schedule(10, tag_cb, &a);
  plat::clock_stall(500);
  EXPECT_EQ(plat::clock_ms(), 500u);
  EXPECT_TRUE(order.ran.empty());
  EXPECT_TRUE(plat::clock_advance_to_next());
  EXPECT_EQ(order.ran, std::vector<int>{1});
  EXPECT_EQ(plat::clock_ms(), 500u);  // late, not back in time
}

// What the settle functions and callbacks of a run did, in order.
std::vector<std::string> g_trace;
void settle_a() { g_trace.push_back("settle a"); }
void settle_b() { g_trace.push_back("settle b@" + std::to_string(plat::clock_ms())); }
void traced_cb(void* user) { g_trace.push_back(std::string("run ") + static_cast<const char*>(user) + "@" + std::to_string(plat::clock_ms())); }

class ClockSettles : public SteppedClock {
 protected:
  void SetUp() override {
    SteppedClock::SetUp();
    g_trace.clear();
  }
  void TearDown() override {
    plat::clock_remove_settle(settle_a);
    plat::clock_remove_settle(settle_b);
    SteppedClock::TearDown();
  }
};

// Before each due callback and once after the last, in the order they were
// added: what the waiter or a callback handed over is settled before the
// next callback, before time moves and before the waiter goes on.
TEST_F(ClockSettles, RunBeforeEachCallbackAndBeforeTheStepReturns) {
  // b goes in before a, so the trace shows the order of adding and not that of the names.
  ASSERT_TRUE(plat::clock_add_settle(settle_b));
  ASSERT_TRUE(plat::clock_add_settle(settle_a));
  ASSERT_TRUE(plat::clock_add_settle(settle_b)) << "added twice is added once";
  plat::clock_schedule(5, traced_cb, const_cast<char*>("x"));
  plat::clock_schedule(12, traced_cb, const_cast<char*>("y"));
  plat::clock_sleep(10);
  // Settled at 0 before time moves to x, and again at 5 after it. The sleep then ends at 10 with
  // y, due at 12, still waiting for the step below.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"settle b@0", "settle a", "run x@5", "settle b@5", "settle a"}));
  g_trace.clear();
  EXPECT_TRUE(plat::clock_advance_to_next());
  EXPECT_EQ(g_trace, (std::vector<std::string>{"settle b@10", "settle a", "run y@12", "settle b@12", "settle a"}));
  EXPECT_FALSE(plat::clock_settling());
}

// Distinct settle functions that leave no trace.
template <int N>
void filler_settle() {
  // Using N gives each instance a body of its own. The table keeps one place per function, so
  // filling it takes different functions.
  static int calls = 0;
  calls += N;
}

TEST_F(ClockSettles, ARemovedOneIsNotCalledAndTheTableHasItsBound) {
  ASSERT_TRUE(plat::clock_add_settle(settle_a));
  plat::clock_remove_settle(settle_a);
  plat::clock_sleep(1);
  EXPECT_TRUE(g_trace.empty());

  std::vector<plat::ClockSettle> filler = {filler_settle<1>, filler_settle<2>, filler_settle<3>, filler_settle<4>};
  ASSERT_EQ(filler.size(), static_cast<size_t>(plat::kClockMaxSettles));
  for (plat::ClockSettle f : filler) ASSERT_TRUE(plat::clock_add_settle(f));
  EXPECT_FALSE(plat::clock_add_settle(settle_a)) << "the table is full";
  plat::clock_remove_settle(filler[1]);
  EXPECT_TRUE(plat::clock_add_settle(settle_a)) << "a freed place is taken again";
  plat::clock_sleep(1);
  EXPECT_EQ(g_trace, std::vector<std::string>{"settle a"});
  // The fixture's TearDown knows settle_a and settle_b alone, so the fillers are removed here.
  for (plat::ClockSettle f : filler) plat::clock_remove_settle(f);
}

bool g_settling_seen = false;
void settle_looks() { g_settling_seen = plat::clock_settling(); }

TEST_F(ClockSettles, SettlingHoldsWhileTheyRun) {
  ASSERT_TRUE(plat::clock_add_settle(settle_looks));
  plat::clock_sleep(1);
  EXPECT_TRUE(g_settling_seen);
  EXPECT_FALSE(plat::clock_settling());
  plat::clock_remove_settle(settle_looks);
}

// The real clock waits in real time: there is nothing to settle.
TEST(RealClock, CallsNoSettle) {
  plat::clock_init(plat::ClockMode::real);
  g_trace.clear();
  ASSERT_TRUE(plat::clock_add_settle(settle_a));
  plat::clock_sleep(1);
  plat::clock_advance_to_next();
  plat::clock_remove_settle(settle_a);
  plat::clock_shutdown();
  plat::clock_init(plat::ClockMode::stepped);
  EXPECT_TRUE(g_trace.empty());
}

TEST(ClockCompare, WrapSafe) {
  struct Case {
    uint32_t a, b;
    bool before;
  };
  const Case cases[] = {
      {1, 2, true}, {2, 1, false}, {5, 5, false}, {0xFFFFFFF0u, 0x10u, true}, {0x10u, 0xFFFFFFF0u, false},
  };
  // Comparison goes by distance, not by size: from 0xFFFFFFF0 to 0x10 is 0x20 ms across the wrap,
  // so the larger number is the earlier time.
  for (const auto& c : cases) EXPECT_EQ(plat::clock_before(c.a, c.b), c.before) << c.a << " " << c.b;
  EXPECT_EQ(plat::clock_diff(0x10u, 0xFFFFFFF0u), 0x20);
}

// Real time: however late the timer thread runs on a busy machine, a
// callback runs once, on that thread, never before its due time.
struct RealRun {
  std::atomic<int> count{0};
  std::atomic<uint32_t> at{0};
  // Not atomic: it is written before count is raised and read after count was seen to be 1, and
  // that order is what makes the read valid.
  std::thread::id thread;
};

TEST(RealClock, ScheduledCallbackRunsOnTimerThread) {
  plat::clock_init(plat::ClockMode::real);
  RealRun run;
  auto cb = [](void* u) {
    auto* r = static_cast<RealRun*>(u);
    r->thread = std::this_thread::get_id();
    r->at = plat::clock_ms();
    r->count.fetch_add(1);
  };
  const uint32_t due = plat::clock_ms() + 2;
  plat::clock_schedule(due, cb, &run);
  // A minute is a bound for a broken clock, not for a slow machine.
  const uint32_t start = plat::clock_ms();
  while (run.count.load() == 0 && plat::clock_diff(plat::clock_ms(), start) < 60000) plat::clock_sleep(1);
  // Goes on waiting past the first run, so that a second, unwanted one would be counted.
  plat::clock_sleep(5);
  EXPECT_EQ(run.count.load(), 1);
  EXPECT_FALSE(plat::clock_before(run.at.load(), due));
  EXPECT_NE(run.thread, std::this_thread::get_id());
  plat::clock_shutdown();
}

}  // namespace
