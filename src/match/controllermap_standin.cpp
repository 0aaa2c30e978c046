// Stand-ins for the controller mapping (CMAP*, match/matchparts.h): the
// calls are traced; no controller is decoded.
#include "match/calltrace.h"
#include "match/matchparts.h"

DecodedInput cmapinput{};

void CMAPAssignControllers() { CallTrace("CMAPAssignControllers"); }
void CMAPReadController(int slot) { CallTrace("CMAPReadController", slot); }
