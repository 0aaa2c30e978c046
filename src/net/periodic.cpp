// Periodic work of network play on a thread or the secondary timer.
#include "net/periodic.h"

#include "platform/clock.h"
#include "shell/survey.h"

// Runs a worker's step repeatedly, by a sleeping thread or by timer callbacks, depending on the
// clock mode found at start. Start and stop keep a flag for whichever was used, so stop undoes the
// right one.
void NetPeriodicRunThread(NetPeriodic& work) {
  uint32_t delay = work.firstdelay;
  for (;;) {
    if (delay > 0) sleepms(delay);
    // Tested after the sleep, so a stop made meanwhile prevents the next step.
    if (work.stop.load()) return;
    delay = static_cast<uint32_t>(work.step());
  }
}

void NetPeriodicOnTimer(NetPeriodic& work) {
  const uint32_t now = GetTimeMS();
  if (plat::clock_diff(now, work.next) < 0) return;
  const int32_t delay = work.step();
  work.next = now + static_cast<uint32_t>(delay);
}

void NetPeriodicStartWith(NetPeriodic& work, uint32_t firstdelay, ThreadFunc thread, TimerFunc timer) {
  if (work.threadstarted || work.timerstarted) return;
  work.firstdelay = firstdelay;
  if (plat::clock_mode() == plat::ClockMode::stepped) {
    work.next = GetTimeMS() + firstdelay;
    winaddtimer(timer);
    work.timerstarted = true;
    return;
  }
  // Cleared before the thread exists; a flag left from an earlier stop would end it at once.
  work.stop.store(false);
  work.threadstarted = createthread(thread, 0, 1, &work.thread) != 0;
}

void NetPeriodicStopWith(NetPeriodic& work, TimerFunc timer) {
  if (work.timerstarted) windeltimer(timer);
  work.timerstarted = false;
  if (!work.threadstarted) return;
  work.stop.store(true);
  jointhread(&work.thread);
  work.threadstarted = false;
}
