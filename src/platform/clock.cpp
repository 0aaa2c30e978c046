#include "platform/clock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace plat {
namespace {

struct Entry {
  uint32_t id;
  ClockCallback cb;
  void* user;
};

// Keys are (due time in 64-bit milliseconds, sequence) so that callbacks due
// at the same time run in the order they were scheduled, and the 32-bit wrap
// of clock_ms() never reorders them.
using Key = std::pair<uint64_t, uint64_t>;

struct ClockState {
  std::mutex mu;                 // guards everything below but `stepped_now`
  std::condition_variable cv;    // wakes the timer thread; signals callback ends
  std::map<Key, Entry> queue;
  std::unordered_map<uint32_t, Key> by_id;
  uint64_t seq = 0;
  uint32_t next_id = 1;
  uint32_t running_id = 0;       // real mode: callback running on the timer thread
  ClockMode mode = ClockMode::stepped;
  bool stop = false;
  std::thread thread;
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
  std::atomic<uint64_t> stepped_now{0};
  std::mutex advance_mu;         // one stepping thread at a time
  // The settle functions, guarded by settle_mu, which is held while they
  // run (never together with mu).
  std::mutex settle_mu;
  std::array<ClockSettle, kClockMaxSettles> settles{};
  std::atomic<int> settling{0};
};

ClockState& state() {
  static ClockState s;
  return s;
}

uint64_t now64_locked_free(ClockState& s) {
  if (s.mode == ClockMode::stepped) return s.stepped_now.load(std::memory_order_acquire);
  auto elapsed = std::chrono::steady_clock::now() - s.epoch;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void timer_thread_main() {
  ClockState& s = state();
  std::unique_lock lock(s.mu);
  while (!s.stop) {
    if (s.queue.empty()) {
      s.cv.wait(lock);
      continue;
    }
    auto it = s.queue.begin();
    uint64_t due = it->first.first;
    uint64_t now = now64_locked_free(s);
    if (due > now) {
      s.cv.wait_until(lock, s.epoch + std::chrono::milliseconds(due));
      continue;
    }
    Entry e = it->second;
    s.by_id.erase(e.id);
    s.queue.erase(it);
    s.running_id = e.id;
    lock.unlock();
    e.cb(e.user);
    lock.lock();
    s.running_id = 0;
    s.cv.notify_all();
  }
}

void stop_thread(ClockState& s) {
  {
    std::lock_guard lock(s.mu);
    s.stop = true;
  }
  s.cv.notify_all();
  if (s.thread.joinable()) s.thread.join();
  std::lock_guard lock(s.mu);
  s.stop = false;
}

// Stepped mode: pops the earliest entry when it is due at or before `limit`,
// moving time up to its due time.
bool pop_due(ClockState& s, uint64_t limit, Entry& out) {
  std::lock_guard lock(s.mu);
  if (s.queue.empty()) return false;
  auto it = s.queue.begin();
  if (it->first.first > limit) return false;
  uint64_t now = s.stepped_now.load(std::memory_order_relaxed);
  if (it->first.first > now) s.stepped_now.store(it->first.first, std::memory_order_release);
  out = it->second;
  s.by_id.erase(out.id);
  s.queue.erase(it);
  return true;
}

// Stepped mode: lets the registered settle functions wait for the work
// other threads were given, before time moves on or the waiter looks again.
void settle(ClockState& s) {
  std::lock_guard lock(s.settle_mu);
  s.settling.fetch_add(1, std::memory_order_acq_rel);
  for (ClockSettle fn : s.settles) {
    if (fn != nullptr) fn();
  }
  s.settling.fetch_sub(1, std::memory_order_acq_rel);
}

// Settles before every due callback and once after the last, so that what
// the waiter or a callback handed over is done before the next callback
// runs, before time moves and before the waiter goes on.
void run_stepped_until(ClockState& s, uint64_t target) {
  Entry e{};
  for (;;) {
    settle(s);
    if (!pop_due(s, target, e)) break;
    e.cb(e.user);
  }
  std::lock_guard lock(s.mu);
  if (s.stepped_now.load(std::memory_order_relaxed) < target)
    s.stepped_now.store(target, std::memory_order_release);
}

}  // namespace

void clock_init(ClockMode mode) {
  ClockState& s = state();
  stop_thread(s);
  std::lock_guard lock(s.mu);
  s.queue.clear();
  s.by_id.clear();
  s.mode = mode;
  s.epoch = std::chrono::steady_clock::now();
  s.stepped_now.store(0, std::memory_order_release);
  if (mode == ClockMode::real) s.thread = std::thread(timer_thread_main);
}

void clock_shutdown() {
  ClockState& s = state();
  stop_thread(s);
  std::lock_guard lock(s.mu);
  s.queue.clear();
  s.by_id.clear();
}

ClockMode clock_mode() {
  ClockState& s = state();
  std::lock_guard lock(s.mu);
  return s.mode;
}

uint32_t clock_ms() {
  ClockState& s = state();
  std::lock_guard lock(s.mu);
  return static_cast<uint32_t>(now64_locked_free(s));
}

uint32_t clock_schedule(uint32_t due_ms, ClockCallback cb, void* user) {
  ClockState& s = state();
  std::lock_guard lock(s.mu);
  uint64_t now = now64_locked_free(s);
  int32_t delta = clock_diff(due_ms, static_cast<uint32_t>(now));
  uint64_t due = delta > 0 ? now + static_cast<uint64_t>(delta) : now;
  uint32_t id = s.next_id++;
  if (s.next_id == 0) s.next_id = 1;
  Key key{due, s.seq++};
  s.queue.emplace(key, Entry{id, cb, user});
  s.by_id.emplace(id, key);
  s.cv.notify_all();
  return id;
}

bool clock_cancel(uint32_t id) {
  ClockState& s = state();
  std::unique_lock lock(s.mu);
  auto it = s.by_id.find(id);
  if (it == s.by_id.end()) {
    // A callback running on the timer thread finishes before cancel returns,
    // unless cancel is called from that callback itself.
    if (s.thread.joinable() && std::this_thread::get_id() != s.thread.get_id()) {
      s.cv.wait(lock, [&] { return s.running_id != id; });
    }
    return false;
  }
  s.queue.erase(it->second);
  s.by_id.erase(it);
  return true;
}

void clock_sleep(uint32_t ms) {
  ClockState& s = state();
  if (clock_mode() == ClockMode::real) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  std::lock_guard advance(s.advance_mu);
  run_stepped_until(s, s.stepped_now.load(std::memory_order_acquire) + ms);
}

bool clock_advance_to_next() {
  ClockState& s = state();
  uint32_t due = 0;
  bool have = clock_next_due(due);
  if (clock_mode() == ClockMode::real) {
    if (!have) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return true;
    }
    int32_t wait = clock_diff(due, clock_ms());
    if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    return true;
  }
  std::lock_guard advance(s.advance_mu);
  uint64_t target;
  {
    std::lock_guard lock(s.mu);
    if (s.queue.empty()) return false;
    target = std::max(s.queue.begin()->first.first, s.stepped_now.load(std::memory_order_relaxed));
  }
  run_stepped_until(s, target);
  return true;
}

void clock_stall(uint32_t ms) {
  ClockState& s = state();
  if (clock_mode() != ClockMode::stepped) return;
  std::lock_guard advance(s.advance_mu);
  std::lock_guard lock(s.mu);
  s.stepped_now.fetch_add(ms, std::memory_order_acq_rel);
}

bool clock_add_settle(ClockSettle settle) {
  ClockState& s = state();
  if (settle == nullptr) return false;
  std::lock_guard lock(s.settle_mu);
  if (std::find(s.settles.begin(), s.settles.end(), settle) != s.settles.end()) return true;
  const auto free = std::find(s.settles.begin(), s.settles.end(), nullptr);
  if (free == s.settles.end()) return false;
  *free = settle;
  return true;
}

void clock_remove_settle(ClockSettle settle) {
  ClockState& s = state();
  if (settle == nullptr) return;
  // Taking the lock waits for a call that is running on another thread.
  std::lock_guard lock(s.settle_mu);
  std::replace(s.settles.begin(), s.settles.end(), settle, ClockSettle{nullptr});
}

bool clock_settling() { return state().settling.load(std::memory_order_acquire) > 0; }

bool clock_next_due(uint32_t& due_ms) {
  ClockState& s = state();
  std::lock_guard lock(s.mu);
  if (s.queue.empty()) return false;
  due_ms = static_cast<uint32_t>(s.queue.begin()->first.first);
  return true;
}

}  // namespace plat
