// The scoring summary screen.
#include "ingame/gamestat.h"

int GSTATSummaryScreen(intptr_t argument) {
  GUIObject* o = gstatframe::begin(GSTATSummaryScreen, argument, kGStatSummary, 5);
  if (!o) return 0;
  int32_t r = gstatframe::title(&o[0], 0, false);
  r |= gstatframe::nav(1);
  gstatframe::show(r, argument);
  return 0;
}
