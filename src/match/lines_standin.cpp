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

namespace {
// Until the lines are rated: the defencemen are the skaters of the line
// table's defence places (roster slots 12-17), the forwards the others.
constexpr int8_t kDefence[19] = {12, 13, 14, 15, 16, 17, -1};
constexpr int8_t kForwards[19] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1};
}  // namespace

const int8_t* LINEPositionList(int, int list) {
  return list == kListDefenceByAttack || list == kListDefenceByDefence ? kDefence : kForwards;
}
void LINEBuildLists() {}
void LINEDropAbsent(int) {}
void LINECoachReset() {}
