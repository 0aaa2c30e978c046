// Stand-ins for the objective handlers of the players (ai/objectives.h)
// until their modules land: they do nothing.
#include "ai/objectives.h"

void AIObjStandIn(GameObject*) {}
