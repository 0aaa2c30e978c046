// Stand-ins for the poke reaches (PCTLReachA/B, match/matchparts.h): the
// calls are traced; no reach starts.
#include "match/calltrace.h"
#include "match/matchparts.h"

void PCTLReachA(GameObject* o) { CallTrace("PCTLReachA", o); }
void PCTLReachB(GameObject* o) { CallTrace("PCTLReachB", o); }
