// Pacing of the real-time clock: how late one-shot callbacks run after their
// due time, and how closely a self re-arming 120 Hz tick keeps to real time.
// The counters report the mean and worst lateness in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/clock.h"

namespace {

struct Ticker {
  std::atomic<int> ticks{0};
  uint32_t next_due = 0;
  uint32_t carry = 0;  // 16.16 fraction of 1000/120 ms
  int64_t late_sum = 0;
  int32_t late_max = 0;
};

// Re-arms itself every 1000/120 ms with the fraction carried, as the
// engine's tick timer does.
void tick_cb(void* user) {
  auto* t = static_cast<Ticker*>(user);
  int32_t late = plat::clock_diff(plat::clock_ms(), t->next_due);
  t->late_sum += late;
  t->late_max = std::max(t->late_max, late);
  constexpr uint32_t kPeriod = (1000u << 16) / 120u;
  t->carry += kPeriod;
  t->next_due += t->carry >> 16;
  t->carry &= 0xFFFF;
  t->ticks.fetch_add(1);
  plat::clock_schedule(t->next_due, tick_cb, t);
}

void BM_RealClockTickPacing(benchmark::State& state) {
  plat::clock_init(plat::ClockMode::real);
  for (auto _ : state) {
    Ticker t;
    t.next_due = plat::clock_ms() + 1;
    auto start = std::chrono::steady_clock::now();
    plat::clock_schedule(t.next_due, tick_cb, &t);
    while (t.ticks.load() < 120) plat::clock_sleep(1);
    auto elapsed = std::chrono::steady_clock::now() - start;
    plat::clock_shutdown();
    plat::clock_init(plat::ClockMode::real);
    state.counters["late_mean_ms"] = static_cast<double>(t.late_sum) / 120.0;
    state.counters["late_max_ms"] = t.late_max;
    state.counters["second_ms"] =
        static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }
  plat::clock_shutdown();
}
BENCHMARK(BM_RealClockTickPacing)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
