/*
 * Wraps POSIX threads and the standard library's locks in the program's own threads, priorities,
 * auto-reset events, recursive mutexes and saved error code. The thread that first runs
 * initthreads, directly or through a call that needs it, is taken as the main thread, so the real
 * main thread must get there first. A created thread finds its own record through a thread-local
 * pointer, which is how THREAD_SELF is resolved. Events share one lock and one condition variable,
 * and mutexes come from a pooled free list. Priorities are only stored and read back, not passed
 * to the scheduler.
 */
#include "cmn/threads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "platform/clock.h"

namespace {

// Set with release order after main_thread is written, so a thread that reads true with acquire
// order also sees a valid main_thread.
std::atomic<bool> threads_ready{false};
std::mutex threads_init_mu;
pthread_t main_thread{};
std::atomic<int32_t> main_priority{0};

// The record of the calling thread when createthread made it.
thread_local ThreadRecord* tls_record = nullptr;
// Priority of threads that no record describes.
thread_local int32_t tls_priority = 0;

// A value outside -3 to 3 becomes 0, not the nearest bound: 5 gives 0, not 3.
int32_t clamp_priority(int32_t p) { return (p >= -3 && p <= 3) ? p : 0; }

uint32_t current_tid() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

bool on_main_thread() {
  return threads_ready.load(std::memory_order_acquire) && pthread_equal(pthread_self(), main_thread);
}

// Heap-allocated because createthread may return before the new thread reads it. The new thread
// frees it; createthread does so only when the start fails.
struct StartBlock {
  ThreadFunc function;
  ThreadRecord* record;
};

void* thread_start(void* arg) {
  StartBlock sb = *static_cast<StartBlock*>(arg);
  delete static_cast<StartBlock*>(arg);
  tls_record = sb.record;
  // Written by the new thread itself, so the id may still be 0 for a while after createthread
  // returns.
  sb.record->id = current_tid();
  sb.function();
  return nullptr;
}

// ---- mutex pool -------------------------------------------------------

constexpr uint32_t kFreeTag = 0x46524545;  // "FREE"
constexpr int kPoolGrowth = 32;

}  // namespace

// The cs bytes hold a live mutex only between allocmutex and freemutex. While the node is free,
// next links it into the pool and tag is kFreeTag.
struct MutexNode {
  MutexNode* next;
  uint32_t tag;
  alignas(std::recursive_mutex) unsigned char cs[sizeof(std::recursive_mutex)];
};

namespace {

// Mutexes may be made on any thread (worker modules make their own), so the
// free list has a small lock of its own; nothing else is taken under it.
std::mutex pool_mu;
MutexNode* pool_free = nullptr;

std::recursive_mutex& cs_of(MutexNode* n) { return *std::launder(reinterpret_cast<std::recursive_mutex*>(n->cs)); }

// The caller must hold pool_mu. One block is cut into 32 nodes that are later recycled through the
// free list, never released one by one.
bool grow_pool_locked() {
  size_t size = sizeof(MutexNode) * kPoolGrowth;
  auto* mem = static_cast<MutexNode*>(sysalloc(size));
  if (mem == nullptr) return false;
  for (int i = 0; i < kPoolGrowth; ++i) {
    MutexNode* n = &mem[i];
    // The last new node links to the old list, so growing keeps any nodes that were already free.
    n->next = (i + 1 < kPoolGrowth) ? &mem[i + 1] : pool_free;
    n->tag = kFreeTag;
  }
  pool_free = mem;
  return true;
}

// ---- events -----------------------------------------------------------

// One lock and condition for every event keeps wait-any simple; events are
// few and signalled at most a few hundred times a second.
// Never destroyed: the program ends (quit) while other threads still wait
// on events, and destroying a condition variable with waiters blocks the
// exit for ever.
std::mutex& event_mu = *new std::mutex;
std::condition_variable& event_cv = *new std::condition_variable;

}  // namespace

// The flag is guarded by event_mu and cleared by the wait that sees it. Two setevent calls before
// a wait therefore release only one waiter.
struct EventObject {
  bool signalled = false;
};

namespace {

// Consumes the first signalled event of the list; nullptr when none is.
EventHandle take_signalled_locked(int32_t count, const EventHandle* events) {
  // Position in the list is priority: with events 1 and 2 both set, event 1 is taken and event 2
  // stays set for a later call. Null entries are skipped.
  for (int32_t i = 0; i < count; ++i) {
    if (events[i] != nullptr && events[i]->signalled) {
      events[i]->signalled = false;
      return events[i];
    }
  }
  return nullptr;
}

// Waits for one of the events; timeout_ms < 0 waits forever. In stepped mode
// a timed wait moves the platform clock forward as it waits, one millisecond
// at a time, while giving other threads a real moment to signal.
EventHandle wait_events_impl(int32_t count, const EventHandle* events, int64_t timeout_ms) {
  std::unique_lock lock(event_mu);
  // Checked before the timeout is looked at, so a timeout of 0 can still take an event that is
  // already set.
  if (EventHandle e = take_signalled_locked(count, events)) return e;
  if (timeout_ms < 0) {
    EventHandle got = nullptr;
    // The predicate consumes the event as it tests it, under event_mu, so two waiters cannot both
    // take one signal and a spurious wake-up just waits again.
    event_cv.wait(lock, [&] { return (got = take_signalled_locked(count, events)) != nullptr; });
    return got;
  }
  if (plat::clock_mode() == plat::ClockMode::real) {
    EventHandle got = nullptr;
    event_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                      [&] { return (got = take_signalled_locked(count, events)) != nullptr; });
    return got;
  }
  // Counts platform milliseconds, not real time. A timeout of 3 with no signal makes four real
  // waits of 200 microseconds with three clock_sleep(1) calls between them, then returns null.
  int64_t left = timeout_ms;
  for (;;) {
    EventHandle got = nullptr;
    event_cv.wait_for(lock, std::chrono::microseconds(200),
                      [&] { return (got = take_signalled_locked(count, events)) != nullptr; });
    if (got != nullptr) return got;
    if (left <= 0) return nullptr;
    // event_mu is released during the sleep so that setevent can get in; the list is checked again
    // once the lock is back.
    lock.unlock();
    plat::clock_sleep(1);
    --left;
    lock.lock();
    if (EventHandle e = take_signalled_locked(count, events)) return e;
  }
}

std::atomic<int32_t> saved_error{0};

Mutex boost_mutex = nullptr;
int32_t boost_saved = 0;

}  // namespace

// ---- threads ----------------------------------------------------------

void initthreads() {
  std::lock_guard lock(threads_init_mu);
  // Checked again under the lock, so when two threads race here the later one leaves main_thread
  // alone.
  if (threads_ready.load(std::memory_order_acquire)) return;
  main_thread = pthread_self();
  {
    std::lock_guard pl(pool_mu);
    grow_pool_locked();
  }
  threads_ready.store(true, std::memory_order_release);
}

static void ensure_threads() {
  if (!threads_ready.load(std::memory_order_acquire)) initthreads();
}

int32_t createthread(ThreadFunc function, uint32_t stacksize, int32_t priority, ThreadRecord* record) {
  if (function == nullptr || record == nullptr || record == THREAD_SELF) return 0;
  ensure_threads();
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return 0;
  if (stacksize != 0) {
    size_t page = 4096;
    // Rounds up to whole pages: 5000 becomes 8192. The result is then raised to the system minimum
    // if needed, while a stacksize of 0 keeps the default.
    size_t sz = (static_cast<size_t>(stacksize) + page - 1) / page * page;
    if (sz < static_cast<size_t>(PTHREAD_STACK_MIN)) sz = PTHREAD_STACK_MIN;
    pthread_attr_setstacksize(&attr, sz);
  }
  // These fields are filled in before pthread_create because the new thread may use its record at
  // once.
  record->stacksize = stacksize;
  record->priority.store(clamp_priority(priority), std::memory_order_relaxed);
  record->reserved = 0;
  record->id = 0;
  auto* sb = new StartBlock{function, record};
  int rc = pthread_create(&record->handle, &attr, thread_start, sb);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete sb;
    record->joinable = false;
    return 0;
  }
  record->joinable = true;
  sched_yield();
  return 1;
}

void jointhread(ThreadRecord* record) {
  // Clearing joinable after a join makes a second jointhread or killthread on the record do
  // nothing, as a pthread handle may be joined only once.
  if (record == nullptr || record == THREAD_SELF || !record->joinable) return;
  if (pthread_equal(pthread_self(), record->handle)) return;
  pthread_join(record->handle, nullptr);
  record->joinable = false;
}

void killthread(ThreadRecord* record) {
  // A thread that kills itself leaves here and does not return; its record stays joinable for
  // another thread to collect.
  if (record == THREAD_SELF || (record != nullptr && tls_record == record)) exitthread();
  if (record == nullptr || !record->joinable) return;
  // Cancellation is deferred by default, so the target runs on to its next cancellation point and
  // the join below waits until then.
  pthread_cancel(record->handle);
  pthread_join(record->handle, nullptr);
  record->joinable = false;
}

void exitthread() { pthread_exit(nullptr); }

int32_t isthread(const ThreadRecord* record) {
  ensure_threads();
  if (record == THREAD_SELF) return 1;
  // A null record stands for the main thread, here and in the priority functions.
  if (record == nullptr) return pthread_equal(pthread_self(), main_thread) ? 1 : 0;
  return tls_record == record ? 1 : 0;
}

int32_t getthreadpriority(ThreadRecord* record) {
  ensure_threads();
  if (record == THREAD_SELF) {
    if (tls_record != nullptr) return tls_record->priority.load(std::memory_order_relaxed);
    if (on_main_thread()) return main_priority.load(std::memory_order_relaxed);
    return tls_priority;
  }
  if (record == nullptr) return main_priority.load(std::memory_order_relaxed);
  return record->priority.load(std::memory_order_relaxed);
}

void setthreadpriority(ThreadRecord* record, int32_t priority) {
  ensure_threads();
  int32_t p = clamp_priority(priority);
  if (record == THREAD_SELF) {
    if (tls_record != nullptr) {
      tls_record->priority.store(p, std::memory_order_relaxed);
    } else if (on_main_thread()) {
      main_priority.store(p, std::memory_order_relaxed);
    } else {
      tls_priority = p;
    }
    return;
  }
  if (record == nullptr) {
    main_priority.store(p, std::memory_order_relaxed);
    return;
  }
  record->priority.store(p, std::memory_order_relaxed);
}

// Returns with boost_mutex held, so one thread at a time is boosted. The same thread must call
// unboostthread to let the next one in.
void boostthread() {
  if (boost_mutex == nullptr) boost_mutex = allocmutex();
  lockmutex(boost_mutex);
  boost_saved = getthreadpriority(THREAD_SELF);
  if (boost_saved != THREAD_TIMECRITICAL) setthreadpriority(THREAD_SELF, THREAD_TIMECRITICAL);
}

void unboostthread() {
  // Restored before the unlock, because the next thread to boost overwrites boost_saved.
  setthreadpriority(THREAD_SELF, boost_saved);
  unlockmutex(boost_mutex);
}

void sleepex(uint32_t milliseconds) { plat::clock_sleep(milliseconds); }
void sleepms(uint32_t milliseconds) { plat::clock_sleep(milliseconds); }

uint32_t tickstoms(int32_t n) {
  if (n <= 0) return 0;
  int32_t f = timerfrequency.load(std::memory_order_relaxed);
  if (f <= 0) f = 100;
  // The 64-bit product keeps large tick counts from overflowing. The division rounds down: at a
  // frequency of 60, 30 ticks give 500 ms and 1 tick gives 16 ms.
  return static_cast<uint32_t>(static_cast<int64_t>(n) * 1000 / f);
}

void sleepticks(int32_t n) { sleepex(tickstoms(n)); }

void atexitfunc(void (*function)()) {
  if (function != nullptr) std::atexit(function);
}

void quit() { std::exit(0); }

// ---- events -----------------------------------------------------------

EventHandle newevent() { return new EventObject; }

void setevent(EventHandle event) {
  if (event == nullptr) return;
  {
    std::lock_guard lock(event_mu);
    event->signalled = true;
  }
  // Waiters on different events share this condition, so all are woken; waking just one might pick
  // a thread waiting for another event.
  event_cv.notify_all();
}

int32_t testevent(EventHandle event) {
  if (event == nullptr) return 0;
  std::lock_guard lock(event_mu);
  return take_signalled_locked(1, &event) != nullptr ? 1 : 0;
}

void waitevent(EventHandle event) {
  if (event != nullptr) wait_events_impl(1, &event, -1);
}

int32_t waiteventticks(EventHandle event, int32_t ticks) {
  if (event == nullptr) return 0;
  // Negative ticks convert to 0 ms, so they poll once rather than wait forever.
  return wait_events_impl(1, &event, tickstoms(ticks)) != nullptr ? 1 : 0;
}

EventHandle waitanyevent(int32_t count, const EventHandle* events) {
  if (count <= 0 || events == nullptr) return nullptr;
  return wait_events_impl(count, events, -1);
}

EventHandle waitevents(int32_t count, const EventHandle* events, uint32_t milliseconds) {
  if (count <= 0 || events == nullptr) return nullptr;
  // The unsigned value widens to 64 bits and stays non-negative, so even 0xFFFFFFFF is a finite
  // timeout.
  return wait_events_impl(count, events, milliseconds);
}

// No thread may still be waiting on the event, since waiters read its flag again at each wake-up.
void closeevent(EventHandle event) { delete event; }

// ---- mutexes ----------------------------------------------------------

Mutex allocmutex() {
  MutexNode* n;
  {
    std::lock_guard lock(pool_mu);
    if (pool_free == nullptr && !grow_pool_locked()) return nullptr;
    n = pool_free;
    pool_free = n->next;
  }
  // Once unlinked, the node belongs to this caller alone, so the mutex is built outside pool_mu.
  n->next = nullptr;
  n->tag = 0;
  new (n->cs) std::recursive_mutex();
  return n;
}

void lockmutex(Mutex mutex) {
  if (mutex != nullptr) cs_of(mutex).lock();
}

void unlockmutex(Mutex mutex) {
  if (mutex != nullptr) cs_of(mutex).unlock();
}

void freemutex(Mutex mutex) {
  // The tag makes a repeated free do nothing while the node is still in the pool.
  if (mutex == nullptr || mutex->tag == kFreeTag) return;
  // The mutex must be unlocked by now; destroying a held one is undefined.
  cs_of(mutex).~recursive_mutex();
  std::lock_guard lock(pool_mu);
  mutex->tag = kFreeTag;
  mutex->next = pool_free;
  pool_free = mutex;
}

// ---- errors -----------------------------------------------------------

int32_t savelasterror() {
  // Read first, before another call can change errno. Errors on other threads, or before
  // initthreads has run, are not saved and give 0.
  int e = errno;
  if (e != 0 && on_main_thread()) {
    saved_error.store(e, std::memory_order_relaxed);
    return 1;
  }
  return 0;
}

void setlasterror(int32_t code) {
  if (code != 0 && on_main_thread()) saved_error.store(code, std::memory_order_relaxed);
}

int32_t lasterrortext(char* buffer) {
  // Keeps the low 16 bits, at most five digits, so the text fits the 40 bytes that buffer must
  // provide.
  int32_t code = saved_error.load(std::memory_order_relaxed) & 0xFFFF;
  if (buffer != nullptr) std::snprintf(buffer, 40, "[%5d] sorry, not implemented", static_cast<int>(code));
  return code;
}

int32_t nullcallback() { return 0; }
