// Tick helpers, waits and deadlines, system tasks and the secondary timer.
#include "cmn/timer.h"

#include <array>
#include <chrono>
#include <mutex>
#include <thread>

#include "cmn/threads.h"
#include "platform/clock.h"

std::atomic<int32_t> timerticks{0};
std::atomic<int32_t> taskticks{0};
std::atomic<int32_t> timerfrequency{100};

namespace {

int32_t now_ticks() { return timerticks.load(std::memory_order_acquire); }

std::atomic<int32_t> deadline{0};
std::atomic<int32_t> elapsed_mark{0};

// ---- system tasks ----------------------------------------------------------

struct SystemTask {
  SystemTaskFunc function = nullptr;
  int32_t interval = 0;
  int32_t due = 0;
  bool busy = false;
};

// Guards the task table and the last pass. Never held while a task runs, so
// tasks may add and remove tasks (themselves included) and wait.
std::mutex task_mu;
std::array<SystemTask, SYSTEM_TASKS> tasks;
int32_t last_pass = 0;

// ---- secondary timer ---------------------------------------------------------

// The list lock is held while the callbacks run, so winaddtimer and
// windeltimer wait for a running pass; it is re-entrant so that a callback
// may add or remove callbacks (itself included) and even stop the timer.
std::recursive_mutex win_list_mu;
std::atomic<bool> win_started{false};
std::array<std::atomic<TimerFunc>, WIN_TIMER_CALLBACKS> win_slots{};
std::mutex win_thread_mu;                  // the thread's start and stop
ThreadRecord win_thread;
std::atomic<bool> win_thread_live{false};  // created and not yet joined
EventHandle win_wake = nullptr;                  // made once, kept for good
std::atomic<int32_t> win_pending{0};
std::atomic<bool> win_exit_registered{false};

void run_win_pass() {
  std::lock_guard lock(win_list_mu);
  if (!win_started.load(std::memory_order_acquire)) return;
  for (auto& slot : win_slots) {
    TimerFunc f = slot.load(std::memory_order_acquire);
    if (f == nullptr) break;
    f();
  }
}

void win_thread_main() {
  for (;;) {
    waitevent(win_wake);
    if (!win_started.load(std::memory_order_acquire)) break;
    for (int32_t n = win_pending.exchange(0); n > 0 && win_started.load(std::memory_order_acquire); --n) {
      run_win_pass();
    }
  }
}

// Joins a secondary thread that has been told to leave. Needs win_thread_mu.
void join_win_thread_locked() {
  if (!win_thread_live.load()) return;
  setevent(win_wake);
  jointhread(&win_thread);
  win_thread_live.store(false);
}

}  // namespace

// ---- tick helpers ------------------------------------------------------------

int32_t getticks() { return now_ticks(); }

int32_t ticksince(int32_t t) { return tickdiff(now_ticks(), t); }

int32_t tickselapsed() {
  int32_t now = now_ticks();
  int32_t before = elapsed_mark.exchange(now);
  return tickdiff(now, before);
}

void resetticks() { timerticks.store(0, std::memory_order_release); }

int32_t setdeadline(int32_t n) {
  int32_t d = tickdiff(now_ticks(), -n);  // now + n, wrapping
  deadline.store(d);
  return d;
}

int32_t deadlinepassed() { return tickdiff(now_ticks(), deadline.load()) >= 0 ? 1 : 0; }

int32_t waitdeadline() {
  const int32_t d = deadline.load();
  while (tickdiff(now_ticks(), d) < 0) {
    if (plat::clock_mode() == plat::ClockMode::stepped) {
      if (!plat::clock_advance_to_next()) plat::clock_sleep(1);
    } else {
      std::this_thread::yield();
    }
  }
  return tickdiff(now_ticks(), d);
}

void timeridle() {
  if (plat::clock_mode() == plat::ClockMode::stepped) {
    // Nothing scheduled means no timer runs: let a millisecond pass so
    // that waits on the clock itself still end.
    if (!plat::clock_advance_to_next()) plat::clock_sleep(1);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int32_t waittickstasks(int32_t n) {
  const int32_t start = now_ticks();
  for (;;) {
    servicesystemtasks(0);
    int32_t passed = tickdiff(now_ticks(), start);
    if (passed >= n) return passed - n;
    timeridle();
  }
}

uint32_t systicks() { return plat::clock_ms(); }

// ---- system tasks --------------------------------------------------------------

void addsystemtask(SystemTaskFunc function, int32_t interval, int32_t delay) {
  if (function == nullptr) return;
  std::lock_guard lock(task_mu);
  SystemTask* chosen = nullptr;
  for (auto& t : tasks) {
    if (t.function == function) chosen = &t;
  }
  if (chosen == nullptr) {
    for (auto& t : tasks) {
      if (t.function == nullptr) {
        chosen = &t;
        break;
      }
    }
  }
  if (chosen == nullptr) return;
  chosen->function = function;
  chosen->interval = interval;
  chosen->due = tickdiff(taskticks.load(std::memory_order_acquire), -delay);
  chosen->busy = false;
}

void delsystemtask(SystemTaskFunc function) {
  if (function == nullptr) return;
  std::lock_guard lock(task_mu);
  for (auto& t : tasks) {
    if (t.function == function) t = SystemTask{};
  }
}

int32_t servicesystemtasks(int32_t arg) {
  {
    std::lock_guard lock(task_mu);
    int32_t now = taskticks.load(std::memory_order_acquire);
    if (now == last_pass) return 0;
    last_pass = now;
  }
  int32_t answer = 0;
  for (size_t i = 0; i < tasks.size(); ++i) {
    SystemTaskFunc f;
    int32_t late;
    {
      std::lock_guard lock(task_mu);
      SystemTask& t = tasks[i];
      if (t.function == nullptr || t.busy) continue;
      late = tickdiff(taskticks.load(std::memory_order_acquire), t.due);
      if (late < 0) continue;
      t.busy = true;
      f = t.function;
    }
    answer |= f(arg, late);
    std::lock_guard lock(task_mu);
    SystemTask& t = tasks[i];
    // The task may have removed itself (or been replaced) while it ran.
    if (t.function == f) {
      t.due = tickdiff(taskticks.load(std::memory_order_acquire), -t.interval);
      t.busy = false;
    }
  }
  return answer;
}

int32_t waitsystemtasks(int32_t n) {
  const int32_t start = now_ticks();
  for (;;) {
    if (tickdiff(now_ticks(), start) >= n) return 0;
    int32_t r = servicesystemtasks(0);
    if (r != 0) return r;
    timeridle();
  }
}

// ---- secondary timer ----------------------------------------------------------

void wininittimer() {
  std::lock_guard lock(win_thread_mu);
  if (win_started.load()) return;
  // A thread that stopped itself from one of its callbacks is still to be
  // joined.
  join_win_thread_locked();
  if (win_wake == nullptr) win_wake = newevent();
  testevent(win_wake);
  for (auto& slot : win_slots) slot.store(nullptr);
  win_pending.store(0);
  if (!win_exit_registered.exchange(true)) atexitfunc(winstoptimer);
  // In stepped mode the callbacks run on the thread that advances the clock.
  if (plat::clock_mode() == plat::ClockMode::real) {
    if (createthread(win_thread_main, 0, THREAD_HIGHEST, &win_thread) == 0) return;
    win_thread_live.store(true, std::memory_order_release);
  }
  win_started.store(true, std::memory_order_release);
}

void winaddtimer(TimerFunc function) {
  if (function == nullptr) return;
  if (!win_started.load(std::memory_order_acquire)) wininittimer();
  std::lock_guard lock(win_list_mu);
  if (!win_started.load()) return;
  for (auto& slot : win_slots) {
    if (slot.load() == function) return;
  }
  for (auto& slot : win_slots) {
    if (slot.load() == nullptr) {
      slot.store(function, std::memory_order_release);
      return;
    }
  }
}

void windeltimer(TimerFunc function) {
  if (function == nullptr) return;
  bool empty;
  {
    std::lock_guard lock(win_list_mu);
    if (!win_started.load()) return;
    size_t i = 0;
    while (i < win_slots.size() && win_slots[i].load() != function) ++i;
    if (i == win_slots.size()) return;
    for (; i + 1 < win_slots.size(); ++i) win_slots[i].store(win_slots[i + 1].load());
    win_slots.back().store(nullptr);
    empty = win_slots[0].load() == nullptr;
  }
  if (empty) winstoptimer();
}

void winsignaltimer() {
  if (!win_started.load(std::memory_order_acquire)) return;
  if (win_thread_live.load(std::memory_order_acquire)) {
    win_pending.fetch_add(1);
    setevent(win_wake);
    return;
  }
  run_win_pass();
}

void winstoptimer() {
  {
    std::lock_guard lock(win_list_mu);
    win_started.store(false, std::memory_order_release);
    for (auto& slot : win_slots) slot.store(nullptr);
  }
  std::lock_guard lock(win_thread_mu);
  // Called from one of its own callbacks the thread cannot wait for itself;
  // it leaves after this pass and the next start (or exit) joins it.
  if (win_thread_live.load() && isthread(&win_thread) != 0) return;
  join_win_thread_locked();
}

int32_t wintimercount() {
  int32_t n = 0;
  for (auto& slot : win_slots) {
    if (slot.load() == nullptr) break;
    ++n;
  }
  return n;
}
