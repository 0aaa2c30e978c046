// Monotonic clock and one-shot timers, the time base of the engine's tick
// timer.
//
// Two modes share one interface:
//  - real:    milliseconds come from the system's monotonic clock and
//             scheduled callbacks run on the platform's timer thread at
//             their due time;
//  - stepped: time stands still until some thread waits (clock_sleep,
//             clock_advance_to_next); the waiter then moves time forward,
//             running every callback that falls due, in due order, on its own
//             thread. Headless runs use it so that matches run as fast as the
//             CPU allows and identically every time.
//
// Work other threads do for the program in real time (a file read on an
// I/O thread) would arrive at a different stepped time on a busy machine
// than on an idle one. Their owners register settle functions: in stepped
// mode the stepping thread calls them before it runs each due callback and
// before the step returns (so before time moves on and before the waiter
// looks again), and each waits, boundedly in real time, until the work
// handed over so far is done. Work asked for at one stepped time is then
// done by the next, however busy the machine is.
//
// Times are 32-bit milliseconds that wrap after about 49 days; compare them
// with clock_before()/clock_diff(), never with < on the raw values.
#pragma once

#include <cstdint>

namespace plat {

enum class ClockMode : uint8_t { real, stepped };

using ClockCallback = void (*)(void* user);

// Starts the clock in the given mode (time restarts at 0 in stepped mode).
// Cancels every scheduled callback. Safe to call again to switch modes; no
// callback may be running when it is called.
void clock_init(ClockMode mode);
// Stops the timer thread and drops every scheduled callback.
void clock_shutdown();
ClockMode clock_mode();

// Current time in milliseconds.
uint32_t clock_ms();

// Wrap-safe comparisons of two clock times.
constexpr int32_t clock_diff(uint32_t later, uint32_t earlier) {
  return static_cast<int32_t>(later - earlier);
}
constexpr bool clock_before(uint32_t a, uint32_t b) { return clock_diff(a, b) < 0; }

// Schedules cb(user) once at absolute time due_ms (a time already past runs
// at the next opportunity). Returns an id (never 0) for clock_cancel.
// Callbacks may schedule further callbacks; they must not block.
uint32_t clock_schedule(uint32_t due_ms, ClockCallback cb, void* user);
// Cancels a scheduled callback; false when it already ran or never existed.
// In real mode a callback that is running at that moment completes first.
bool clock_cancel(uint32_t id);

// Waits ms milliseconds. Stepped mode: advances time by ms, running every
// callback due up to the new time, in order, on this thread.
void clock_sleep(uint32_t ms);

// Stepped mode: advances time to the earliest scheduled callback and runs
// every callback due at that time; false (time unchanged) when none is
// scheduled. Real mode: sleeps until the earliest callback's due time (or
// 1 ms when none is scheduled) and returns true.
bool clock_advance_to_next();

// Stepped mode: moves time forward by ms without running the callbacks that
// fall due meanwhile, as if the whole process had been suspended; they run
// late at the next advance. Tests use it to model stalls. Real mode: no
// effect.
void clock_stall(uint32_t ms);

// Due time of the earliest scheduled callback; false when none is scheduled.
bool clock_next_due(uint32_t& due_ms);

// Settle functions (see the top of this file); kClockMaxSettles at most. A
// settle function runs on the stepping thread, which may be any thread that
// waits on the clock; it must return at once on a thread whose own work it
// would wait for, and must neither wait on the clock nor add or remove
// settle functions. Adding one already there does nothing; false when the
// table is full. Removing waits until no call of it is running, so that
// its owner may free what it reads afterwards.
using ClockSettle = void (*)();
inline constexpr int kClockMaxSettles = 4;
bool clock_add_settle(ClockSettle settle);
void clock_remove_settle(ClockSettle settle);
// True while a stepping thread is calling the settle functions.
bool clock_settling();

}  // namespace plat
