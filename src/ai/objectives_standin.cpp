// Stand-ins for the objective handlers of the players (ai/objectives.h)
// until their modules land: they do nothing.
#include "ai/objectives.h"

void AIObjStandIn(GameObject*) {}
// Objectives whose modules are not built yet: nothing.
void AIObjPenalty(GameObject*) {}
void AIObjDoPen(GameObject*) {}
void AIObjEPen(GameObject*) {}
void AIObjEBen(GameObject*) {}
void AIObjBench(GameObject*) {}
void AIObjGameMiscon(GameObject*) {}
