// Stand-in for the league hub (hub.h): the task removes itself and counts
// the opening, so the screens that lead to the hub can be checked.
#include "gui/guimgr.h"
#include "league/hub.h"
#include "league/hub_testseam.h"

namespace {
int32_t openings = 0;
}

int32_t LCOpen(int32_t arg) {
  RemoveProcessCallback(LCOpen, arg);
  ++openings;
  return 0;
}

int32_t LCStandinOpenings() { return openings; }
void LCStandinReset() { openings = 0; }
