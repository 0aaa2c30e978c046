// Periodic work of network play (the client's sender, the server's ticks):
// one step function run again and again, each step saying how long until
// the next.
//
// On the real clock the work runs on a thread of its own, which sleeps
// between steps; on the stepped clock it is a callback of the secondary
// timer that runs a step once its time has come, so a stepped run is the
// same every time. Either way the first step comes `firstdelay` ms after the
// start and each later one as many ms after the step before as that step
// returned.
//
// A worker is one NetPeriodic record at namespace scope, named as the
// template argument of NetPeriodicStart and NetPeriodicStop: the record
// gives each worker its own thread and timer functions (the secondary timer
// tells its callbacks apart by their address). Start and stop are called
// from one controlling thread, never from the step itself; starting a
// running worker and stopping a stopped one do nothing.
#pragma once

#include <atomic>
#include <cstdint>

#include "cmn/threads.h"
#include "cmn/timer.h"

struct NetPeriodic {
  explicit NetPeriodic(int32_t (*stepfunction)()) : step(stepfunction) {}

  // One step of the work; returns the milliseconds until the next step.
  int32_t (*step)();
  uint32_t firstdelay = 0;
  ThreadRecord thread{};
  bool threadstarted = false;
  bool timerstarted = false;
  std::atomic<bool> stop{false};
  uint32_t next = 0;  // stepped clock: the time of the next step
};

// The thread body and the timer callback of a worker.
void NetPeriodicRunThread(NetPeriodic& work);
void NetPeriodicOnTimer(NetPeriodic& work);
// Start and stop with the worker's own thread and timer functions.
void NetPeriodicStartWith(NetPeriodic& work, uint32_t firstdelay, ThreadFunc thread, TimerFunc timer);
void NetPeriodicStopWith(NetPeriodic& work, TimerFunc timer);

template <NetPeriodic& Work>
void NetPeriodicThreadOf() {
  NetPeriodicRunThread(Work);
}
template <NetPeriodic& Work>
void NetPeriodicTimerOf() {
  NetPeriodicOnTimer(Work);
}

// Starts the worker: its first step comes firstdelay ms from now.
template <NetPeriodic& Work>
void NetPeriodicStart(uint32_t firstdelay) {
  NetPeriodicStartWith(Work, firstdelay, NetPeriodicThreadOf<Work>, NetPeriodicTimerOf<Work>);
}
// Stops the worker; on the real clock waits until its thread has left.
template <NetPeriodic& Work>
void NetPeriodicStop() {
  NetPeriodicStopWith(Work, NetPeriodicTimerOf<Work>);
}
