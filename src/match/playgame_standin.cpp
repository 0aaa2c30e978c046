// Stand-ins for the shell services the match set-up and tear-down use
// (PlayGameOps, match/playgame.h) until the shell provides them.
#include "match/playgame.h"

// The user log is not read yet: no user record can be read.
int PGReadUser(int) { return 0; }
// The league caches are left as they are.
void PGFreeLeague() {}
// No league is loaded.
int PGLeagueFlags() { return -1; }
// The settings are not written.
void PGSaveSettings() {}
