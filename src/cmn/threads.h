// Threads, mutexes and events: the engine's thin layer over the system's
// threads and locks.
//
// Thread priorities use the engine's scale -3 (idle) .. 3 (time critical).
// On this platform an unprivileged process cannot raise a thread above
// normal, so the priority is kept as a hint: it is stored and read back but
// the scheduler is not asked to change anything.
//
// Mutexes are re-entrant on the thread that holds them and come from one
// pool that grows 32 at a time. Events are auto-reset: a successful wait
// consumes the signal.
//
// Timed waits and sleeps go through the platform clock: in stepped mode a
// sleeping thread moves time forward (running the timer's callbacks) instead
// of sleeping in real time.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

using ThreadFunc = void (*)();

struct ThreadRecord {
  pthread_t handle{};
  uint32_t stacksize = 0;
  std::atomic<int32_t> priority{0};
  uint32_t reserved = 0;  // always 0
  uint32_t id = 0;        // the system's thread id
  bool joinable = false;  // a started thread whose end nobody has waited for
};

// Stand-ins for a record argument: nullptr names the main thread, THREAD_SELF
// the calling thread.
inline ThreadRecord* const THREAD_SELF = reinterpret_cast<ThreadRecord*>(~uintptr_t{0});

// Thread priorities of the engine's scale.
constexpr int32_t THREAD_IDLE = -3;
constexpr int32_t THREAD_HIGHEST = 2;
constexpr int32_t THREAD_TIMECRITICAL = 3;

void initthreads();
// Starts a thread running function(); fills *record. 1 on success, 0 when
// the system refused.
int32_t createthread(ThreadFunc function, uint32_t stacksize, int32_t priority, ThreadRecord* record);
// Waits until the record's thread has ended and releases it. Owners call it
// after asking their thread to leave (the engine's threads end by returning).
void jointhread(ThreadRecord* record);
// Ends the record's thread: THREAD_SELF ends the calling thread at once;
// another thread is cancelled and waited for. A last resort: a cancelled
// thread does not release the locks it holds.
void killthread(ThreadRecord* record);
[[noreturn]] void exitthread();
// 1 when the calling thread is the record's (nullptr: the main thread;
// THREAD_SELF: always).
int32_t isthread(const ThreadRecord* record);
int32_t getthreadpriority(ThreadRecord* record);
void setthreadpriority(ThreadRecord* record, int32_t priority);
void boostthread();
void unboostthread();

void sleepex(uint32_t milliseconds);
void sleepms(uint32_t milliseconds);
// Sleeps n timer ticks: n * 1000 / timerfrequency ms (100 Hz when stopped).
void sleepticks(int32_t n);
// Milliseconds of n ticks at the running frequency (100 Hz when stopped).
uint32_t tickstoms(int32_t n);

void atexitfunc(void (*function)());
[[noreturn]] void quit();

// Events.
struct EventObject;
using EventHandle = EventObject*;

EventHandle newevent();
void setevent(EventHandle event);
int32_t testevent(EventHandle event);
void waitevent(EventHandle event);
int32_t waiteventticks(EventHandle event, int32_t ticks);
EventHandle waitanyevent(int32_t count, const EventHandle* events);
EventHandle waitevents(int32_t count, const EventHandle* events, uint32_t milliseconds);
void closeevent(EventHandle event);

// Mutexes.
struct MutexNode;
using Mutex = MutexNode*;

Mutex allocmutex();
void lockmutex(Mutex mutex);
void unlockmutex(Mutex mutex);
void freemutex(Mutex mutex);

// Holds a mutex for a scope (a null mutex is ignored).
class MutexLock {
 public:
  explicit MutexLock(Mutex m) : m_(m) { lockmutex(m_); }
  ~MutexLock() { unlockmutex(m_); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex m_;
};

// Errors of the main thread.
int32_t savelasterror();
void setlasterror(int32_t code);
// Writes "[%5d] sorry, not implemented" (needs 40 bytes) when buffer is
// given; returns the stored code's low 16 bits.
int32_t lasterrortext(char* buffer);

// The default of hook words and callback tables: does nothing, returns 0.
int32_t nullcallback();
