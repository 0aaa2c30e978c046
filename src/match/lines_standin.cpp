// Stand-ins for the lines, energy and the line coach (LINE*,
// match/matchparts.h): the tick's calls are traced; no line changes.
#include "match/calltrace.h"
#include "match/matchparts.h"

void LINEGoaliePullTick() { CallTrace("LINEGoaliePullTick"); }
void LINEBenchRecover() { CallTrace("LINEBenchRecover"); }
void LINEEnergyDrain(GameObject* o) { CallTrace("LINEEnergyDrain", o); }
void LINEToggleGoalie(int side) { CallTrace("LINEToggleGoalie", side); }
int LINERequestChange(int side, int unit) {
  CallTrace("LINERequestChange", side * 10 + unit);
  return 0;
}
void LINECoachByClock(int) {}
