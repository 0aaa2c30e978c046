#include "match/gameclock.h"

#include "match/matchparts.h"
#include "match/objects.h"

namespace {

// The computer coach reviews strategy at these seconds left: in the third
// period at 10, 5, 3, 2 and 1 minutes; in the second at 10 minutes.
bool coachcheckdue(int period, int secondsleft) {
  if (period == 2)
    return secondsleft == 60 || secondsleft == 120 || secondsleft == 180 || secondsleft == 300 ||
           secondsleft == 600;
  if (period == 1) return secondsleft == 600;
  return false;
}

}  // namespace

bool GameClockPeriodOver() { return matchstate.secondsleft == 0 && matchstate.tickcountdown == 0; }

void GameClockTick() {
  MatchState& ms = matchstate;

  // The period clock stands still during a penalty shot, which has its own
  // countdown.
  if (ms.penshotlive) {
    ms.penshotcountdown = static_cast<int16_t>(ms.penshotcountdown - 1);
    if (ms.penshotcountdown <= 0) matchparts.RULPenaltyShotEnd();
    return;
  }

  if (GameClockPeriodOver()) return;

  ms.tickcountdown = static_cast<int16_t>(ms.tickcountdown - 1);
  if (ms.tickcountdown >= 0) return;

  if (ms.secondsleft > 0) {
    ms.secondsleft = static_cast<int16_t>(ms.secondsleft - 1);
    ms.tickcountdown = kTicksPerGameSecond - 1;
    matchparts.EVClockCommentary(ms.period, ms.secondsleft);
  } else {
    ms.tickcountdown = 0;
  }

  const int s = ms.secondsleft;
  if (s == 120 || s <= 60) matchparts.EVTimeLeftCall(ms.period, s);
  matchparts.LUSetPeriodProgress(0);
  if (coachcheckdue(ms.period, s)) matchparts.LINECoachByClock(s / 60);
}
