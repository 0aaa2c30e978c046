// The sound lock and the timer tick that runs the 100 Hz updates.
//
// The nesting, deferred and busy words are read by the timer thread while
// game threads change them, so they are atomics. A deferred tick is never
// lost: the holder drains the deferred count after leaving the lock, and a
// tick that counted itself as deferred just as the holder left drains it
// itself. Draining takes one tick at a time with a compare-and-swap, so each
// deferred tick runs exactly once.
#include <atomic>
#include <mutex>

#include "cmn/timer.h"
#include "sound/mixer.h"

namespace {

std::recursive_mutex soundmutex;
std::atomic<int32_t> nesting{0};
std::atomic<int32_t> deferred{0};
std::atomic<bool> busy{false};
// Ticks and updates are 64-bit: ticks x 100 in 32 bits would wrap after
// 99 hours at 120 Hz and stop the updates.
std::atomic<uint64_t> ticks{0};
std::atomic<uint64_t> updates{0};
int32_t lastfrequency = 0;

// Takes one deferred tick when there is one.
bool takedeferred() {
  int32_t n = deferred.load();
  while (n > 0) {
    if (deferred.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

// The tick's work, with the busy flag already taken.
void runtick() {
  const int32_t frequency = timerfrequency.load();
  if (frequency != lastfrequency) {
    lastfrequency = frequency;
    ticks = 0;
    updates = 0;
  }
  if (frequency <= 0) return;
  const uint64_t t = ticks.fetch_add(1) + 1;
  const uint64_t due = t * 100 / static_cast<uint64_t>(frequency);
  std::lock_guard<std::recursive_mutex> hold(soundmutex);
  while (due >= updates.load()) sndupdate();
}

// Runs deferred ticks while the lock is free and no other thread is inside
// a tick.
void drainfree() {
  while (nesting.load() == 0 && deferred.load() > 0) {
    bool expected = false;
    if (!busy.compare_exchange_strong(expected, true)) return;  // that thread drains
    const bool took = takedeferred();
    if (took) runtick();
    busy = false;
    if (!took) return;
  }
}

}  // namespace

void lockaudio() {
  soundmutex.lock();
  nesting.fetch_add(1);
}

void unlockaudio() {
  const int32_t left = nesting.fetch_sub(1) - 1;
  soundmutex.unlock();
  if (left == 0) drainfree();
}

void sndmixertick() {
  bool expected = false;
  if (!busy.compare_exchange_strong(expected, true)) return;
  if (nesting.load() != 0) {
    deferred.fetch_add(1);
    busy = false;
    // The holder may have left between the check and the count: run it now.
    drainfree();
    return;
  }
  runtick();
  busy = false;
  drainfree();
}

uint64_t sndtickcount() { return ticks.load(); }
uint64_t sndupdatecount() { return updates.load(); }
int32_t snddeferredticks() { return deferred.load(); }

void sndsettickcount(uint64_t t, uint64_t u) {
  lastfrequency = timerfrequency.load();
  ticks = t;
  updates = u;
}

// Called by sndupdate: one more update.
void sndcountupdate() { updates.fetch_add(1); }

void sndresetlock() {
  deferred = 0;
  busy = false;
  ticks = 0;
  updates = 0;
  lastfrequency = 0;
}
