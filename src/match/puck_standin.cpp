// Stand-ins for the puck's physics and goal tests (PK*,
// match/matchparts.h): the calls are traced; the puck does not move.
#include "match/calltrace.h"
#include "match/matchparts.h"

void PKAttachToStick() { CallTrace("PKAttachToStick"); }
void PKUpdate() { CallTrace("PKUpdate"); }
