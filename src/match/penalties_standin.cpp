// Stand-in for the fights' reset (FIGHT*, match/matchparts.h) until the
// fights are built: there is no fight state to clear yet.
#include "match/matchparts.h"

void FIGHTReset() {}
