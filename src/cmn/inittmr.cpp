// The tick timer: start and stop, the self re-arming one-shot callback on
// the platform clock, the timer thread and the second timer thread.
#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>

#include "cmn/abort.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "platform/clock.h"

namespace {

constexpr const char* kSourceName = "inittmr";
// The shortest wait for the timer thread's first tick (see inittimer).
constexpr int32_t kFirstTickGraceMs = 5000;

struct TimerState {
  std::array<std::atomic<TimerFunc>, TIMER_CALLBACKS> callbacks{};
  uint32_t period = 0;      // milliseconds per tick, 16.16
  uint32_t resolution = 0;  // milliseconds
  uint32_t nextdue = 0;     // platform clock milliseconds
  std::atomic<TimerFunc> thread2func{nullptr};
  EventHandle wake = nullptr;     // the timer thread's; made once, kept for good
  ThreadRecord thread2;
  ThreadRecord thread;
  uint32_t eventid = 0;     // the armed one-shot callback (0 = none)
  uint32_t fraction = 0;    // carried fraction of a millisecond (16 bits)
  EventHandle wake2 = nullptr;    // the second timer thread's; made once
  std::atomic<int32_t> running{0};
};

TimerState g_timer;
std::atomic<int32_t> hold{0};

// Serialises the one-shot callback with start and stop. Re-entrant: in
// stepped mode the tick's work runs inside the callback and may stop the
// timer itself.
std::recursive_mutex oneshot_mu;
// Serialises changes of the tick-callback list with a tick's walk of it.
std::recursive_mutex list_mu;
std::mutex thread2_mu;

bool timer_thread_live = false;           // guarded by oneshot_mu
std::atomic<bool> thread2_live{false};
std::atomic<int32_t> pending_ticks{0};    // ticks the timer thread still owes
std::atomic<int32_t> pending_ticks2{0};   // ticks the second thread still owes
bool exit_registered = false;

void abort_at(int32_t line, const char* text) {
  abortfile = kSourceName;
  abortline = line;
  abortmsg("%s", text);
}

// One tick of the timer thread's work.
void count_tick() {
  timerticks.fetch_add(1, std::memory_order_acq_rel);
  taskticks.fetch_add(1, std::memory_order_acq_rel);
  std::lock_guard lock(list_mu);
  for (auto& slot : g_timer.callbacks) {
    TimerFunc f = slot.load(std::memory_order_acquire);
    if (f == nullptr) break;
    f();
  }
}

void timer_thread_main() {
  for (;;) {
    waitevent(g_timer.wake);
    if (g_timer.running.load(std::memory_order_acquire) == 0) break;
    for (int32_t n = pending_ticks.exchange(0); n > 0; --n) {
      if (g_timer.running.load(std::memory_order_acquire) == 0) break;
      count_tick();
    }
  }
  timerfrequency.store(0, std::memory_order_release);
}

std::atomic<bool> thread2_quit{false};

void thread2_main() {
  for (;;) {
    waitevent(g_timer.wake2);
    if (thread2_quit.load(std::memory_order_acquire)) break;
    for (int32_t n = pending_ticks2.exchange(0); n > 0; --n) {
      TimerFunc f = g_timer.thread2func.load(std::memory_order_acquire);
      if (f == nullptr || thread2_quit.load(std::memory_order_acquire)) break;
      f();
    }
  }
}

// Empties the tick callbacks so that nothing runs behind an abort box.
void clear_tick_callbacks() {
  for (auto& slot : g_timer.callbacks) slot.store(nullptr, std::memory_order_release);
}

// Moves the due time on by one period (16.16 carry) and works out when to
// fire next: on time, every millisecond while less than a second behind,
// and from now on when further behind (the missed ticks are dropped).
uint32_t next_fire_time(uint32_t now) {
  g_timer.fraction += g_timer.period;
  g_timer.nextdue += g_timer.fraction >> 16;
  g_timer.fraction &= 0xFFFF;
  int32_t delay = plat::clock_diff(g_timer.nextdue, now);
  if (delay < -1000) {
    g_timer.nextdue = now + 1;
    delay = 1;
  } else if (delay < 1) {
    delay = 1;
  }
  return now + static_cast<uint32_t>(delay);
}

void oneshot(void*) {
  std::lock_guard lock(oneshot_mu);
  // A callback that fires after the timer stopped does nothing.
  if (g_timer.running.load(std::memory_order_acquire) == 0) return;
  g_timer.eventid = plat::clock_schedule(next_fire_time(plat::clock_ms()), oneshot, nullptr);

  const bool counting = hold.load(std::memory_order_acquire) == 0;
  if (timer_thread_live) {
    if (counting) {
      pending_ticks.fetch_add(1, std::memory_order_acq_rel);
      setevent(g_timer.wake);
    }
  } else if (counting) {
    count_tick();
  }
  if (thread2_live.load(std::memory_order_acquire)) {
    pending_ticks2.fetch_add(1, std::memory_order_acq_rel);
    setevent(g_timer.wake2);
  } else if (TimerFunc f = g_timer.thread2func.load(std::memory_order_acquire)) {
    f();
  }
  winsignaltimer();
}

}  // namespace

void stoptimer() {
  uint32_t id = 0;
  bool join = false;
  {
    std::lock_guard lock(oneshot_mu);
    if (g_timer.running.load() != 0) {
      timerfrequency.store(0, std::memory_order_release);
      g_timer.running.store(0, std::memory_order_release);
      id = g_timer.eventid;
      join = timer_thread_live;
      timer_thread_live = false;
    }
    g_timer.fraction = 0;
    g_timer.resolution = 0;
    g_timer.eventid = 0;
    hold.store(0);
  }
  if (id != 0) plat::clock_cancel(id);
  if (join && isthread(&g_timer.thread) == 0) {
    setevent(g_timer.wake);
    jointhread(&g_timer.thread);
  }
  pending_ticks.store(0);
  if (abortpreboxhook == clear_tick_callbacks) abortpreboxhook = nullptr;
}

void inittimer(int32_t frequency) {
  stoptimer();
  char text[128];
  if (frequency < 1 || frequency > 10000) {
    std::snprintf(text, sizeof text, "inittimer - BAD TIMER FREQUENCY SPECIFIED %d\n", static_cast<int>(frequency));
    abort_at(378, text);
    return;
  }
  std::unique_lock lock(oneshot_mu);
  g_timer.fraction = 0;
  g_timer.period = static_cast<uint32_t>(65536000 / frequency);
  timerticks.store(0, std::memory_order_release);
  // The platform clock has a millisecond resolution, so periods shorter
  // than a millisecond cannot be kept.
  if (g_timer.period < 65536) {
    lock.unlock();
    abort_at(406, "inittimer - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n");
    return;
  }
  g_timer.resolution = 1;
  if (g_timer.wake == nullptr) g_timer.wake = newevent();
  testevent(g_timer.wake);
  pending_ticks.store(0);
  // In stepped mode the tick is counted by the thread that advances the
  // clock; only real time needs the timer thread.
  if (plat::clock_mode() == plat::ClockMode::real) {
    g_timer.running.store(frequency, std::memory_order_release);  // the thread loops while set
    if (createthread(timer_thread_main, 0, THREAD_HIGHEST, &g_timer.thread) == 0) {
      g_timer.running.store(0);
      lock.unlock();
      abort_at(415, "inittimer - FAILED TO CREATE TIMER THREAD.\n");
      return;
    }
    timer_thread_live = true;
  }
  if (!exit_registered) {
    exit_registered = true;
    atexitfunc(stoptimer);
  }
  timerfrequency.store(frequency, std::memory_order_release);
  g_timer.running.store(frequency, std::memory_order_release);
  g_timer.nextdue = plat::clock_ms();
  lock.unlock();
  oneshot(nullptr);

  // Wait for the first tick: ten periods, but never less than a few seconds.
  // A new thread on a loaded machine (many processes, sanitizers) can wait
  // far longer than ten periods to be scheduled for the first time; only a
  // timer that never ticks at all should end the program here.
  const uint32_t start = plat::clock_ms();
  const auto limit = std::max(static_cast<int32_t>(10000 / frequency), kFirstTickGraceMs);
  while (timerticks.load(std::memory_order_acquire) == 0 && plat::clock_diff(plat::clock_ms(), start) < limit) {
    sleepms(1);
  }
  if (timerticks.load(std::memory_order_acquire) == 0) {
    stoptimer();
    abort_at(450, "inittimer - FAILED TO INITIALIZE WINDOWS MULTIMEDIA TIMER, TRY RE-RUNNING.\n");
    return;
  }
  abortpreboxhook = clear_tick_callbacks;
}

void addtimer(TimerFunc function) {
  if (function == nullptr) return;
  holdtimer();
  bool full = false;
  {
    std::lock_guard lock(list_mu);
    bool present = false;
    for (auto& slot : g_timer.callbacks) present = present || slot.load() == function;
    if (!present) {
      full = true;
      for (auto& slot : g_timer.callbacks) {
        if (slot.load() == nullptr) {
          slot.store(function, std::memory_order_release);
          full = false;
          break;
        }
      }
    }
  }
  releasetimer();
  if (full) {
    char text[96];
    std::snprintf(text, sizeof text, "addtimer - LIST FULL.  MAX %d ENTRIES\n", TIMER_CALLBACKS);
    abort_at(210, text);
  }
}

void deltimer(TimerFunc function) {
  if (function == nullptr) return;
  holdtimer();
  {
    std::lock_guard lock(list_mu);
    size_t i = 0;
    while (i < g_timer.callbacks.size() && g_timer.callbacks[i].load() != function) ++i;
    if (i < g_timer.callbacks.size()) {
      for (; i + 1 < g_timer.callbacks.size(); ++i) g_timer.callbacks[i].store(g_timer.callbacks[i + 1].load());
      g_timer.callbacks.back().store(nullptr);
    }
  }
  releasetimer();
}

int32_t timercount() {
  int32_t n = 0;
  for (auto& slot : g_timer.callbacks) {
    if (slot.load() == nullptr) break;
    ++n;
  }
  return n;
}

void holdtimer() { hold.fetch_add(1, std::memory_order_acq_rel); }

void releasetimer() {
  int32_t h = hold.load();
  while (h > 0 && !hold.compare_exchange_weak(h, h - 1)) {
  }
}

void settimerthread2(TimerFunc function) {
  std::lock_guard lock(thread2_mu);
  if (function != nullptr) {
    // The thread exists before the function is published, so a tick never
    // runs the function on the clock's own thread in real mode.
    if (!thread2_live.load() && plat::clock_mode() == plat::ClockMode::real) {
      if (g_timer.wake2 == nullptr) g_timer.wake2 = newevent();
      testevent(g_timer.wake2);
      pending_ticks2.store(0);
      thread2_quit.store(false);
      if (createthread(thread2_main, 0, THREAD_HIGHEST, &g_timer.thread2) != 0) thread2_live.store(true);
    }
    g_timer.thread2func.store(function, std::memory_order_release);
    return;
  }
  g_timer.thread2func.store(nullptr, std::memory_order_release);
  if (thread2_live.load()) {
    thread2_quit.store(true, std::memory_order_release);
    setevent(g_timer.wake2);
    if (isthread(&g_timer.thread2) == 0) jointhread(&g_timer.thread2);
    thread2_live.store(false);
  }
}

uint32_t timernextdue() {
  std::lock_guard lock(oneshot_mu);
  return g_timer.nextdue;
}

uint32_t timerperiod() {
  std::lock_guard lock(oneshot_mu);
  return g_timer.period;
}
