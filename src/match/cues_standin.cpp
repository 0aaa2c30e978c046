// Stand-in for the statistics event layer's stoppage-done flag (declared
// with the cues in match/matchparts.h): nothing reads the flag yet.
#include "match/matchparts.h"

void EVStoppageDone() {}
