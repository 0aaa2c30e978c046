// The player statistics pages of the ring. The sortable table itself is not
// built yet: a page shows its frame, title and navigation bar, so the ring
// can be walked through it.
#include "ingame/gamestat.h"

int GSTATPlayersScreen(intptr_t argument) {
  // 0 title, 1 navigation panel, 2-4 buttons.
  GUIObject* o = gstatframe::begin(GSTATPlayersScreen, argument, kGStatPlayers, 5);
  if (!o) return 0;
  int32_t r = gstatframe::title(&o[0], 39, false);
  r |= gstatframe::nav(1);
  gstatframe::show(r, argument);
  return 0;
}
