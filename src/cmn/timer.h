// The tick timer and the cooperative system tasks.
//
// All time in the engine is counted in timer ticks (120 Hz in this system).
// The timer runs on the platform clock as a one-shot callback that re-arms
// itself every tick, carrying the fraction of a millisecond between ticks
// in 16.16 fixed point so that the average rate is exact. Each tick:
//  - the timer thread raises timerticks and taskticks and runs up to 8 tick
//    callbacks (not while the hold counter is raised);
//  - the second timer thread runs its one callback (the sound mixer);
//  - the secondary timer thread runs up to 8 callbacks (controller sampling,
//    network links).
// In real clock mode these are real threads, each woken once per elapsed
// tick (a thread that falls behind catches up, it does not drop ticks). In
// stepped clock mode no timer threads exist: the same work runs, in tick
// order, on whichever thread moves the clock forward.
//
// The main thread's periodic work is cooperative: up to 16 system tasks run
// from servicesystemtasks, which every wait loop calls; each due task runs at
// most once per tick. The wait helpers below move the stepped clock forward
// while they wait, so the same code runs with or without real time.
//
// Tick counts wrap after 2^31 ticks; compare them with tickdiff, never with <.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> timerticks;      // reset by inittimer
extern std::atomic<int32_t> taskticks;       // never reset
extern std::atomic<int32_t> timerfrequency;  // Hz; 0 while stopped or broken

using TimerFunc = void (*)();
// A system task gets the argument of servicesystemtasks and how many ticks
// late it runs; it returns 0 when it has nothing to report.
using SystemTaskFunc = int32_t (*)(int32_t arg, int32_t late);

constexpr int TIMER_CALLBACKS = 8;
constexpr int SYSTEM_TASKS = 16;
constexpr int WIN_TIMER_CALLBACKS = 8;

// Wrap-safe difference of two tick counts.
constexpr int32_t tickdiff(int32_t later, int32_t earlier) {
  return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

// ---- the timer (inittmr.cpp) ----------------------------------------------
void inittimer(int32_t frequency);
void stoptimer();
void addtimer(TimerFunc function);
void deltimer(TimerFunc function);
int32_t timercount();
void holdtimer();
void releasetimer();
void settimerthread2(TimerFunc function);

// The next due time of the timer in milliseconds of the platform clock, and
// the tick period in 16.16 milliseconds (for the memory display and tests).
uint32_t timernextdue();
uint32_t timerperiod();

// ---- tick helpers ---------------------------------------------------------
int32_t getticks();
int32_t ticksince(int32_t t);
int32_t tickselapsed();
void resetticks();
int32_t setdeadline(int32_t n);
int32_t deadlinepassed();
int32_t waitdeadline();
int32_t waittickstasks(int32_t n);
uint32_t systicks();

// ---- system tasks -----------------------------------------------------------
void addsystemtask(SystemTaskFunc function, int32_t interval, int32_t delay);
void delsystemtask(SystemTaskFunc function);
int32_t servicesystemtasks(int32_t arg);
int32_t waitsystemtasks(int32_t n);

// ---- the secondary timer ----------------------------------------------------
void wininittimer();
void winaddtimer(TimerFunc function);
void windeltimer(TimerFunc function);
void winsignaltimer();
void winstoptimer();
int32_t wintimercount();

// Lets the time of one tick pass for a waiting thread: in stepped mode the
// clock moves to its next due callback; in real mode the thread sleeps
// briefly.
void timeridle();
