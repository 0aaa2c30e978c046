// Stand-ins for actions that have not landed: the stick-handling layer
// that the animation player calls (ai/movement.h) and the receive of the
// puck contacts (ai/actions.h).
#include "ai/actions.h"
#include "ai/anim.h"
#include "ai/movement.h"
#include "ai/rootmotion.h"

void ACTStickHandleLayer(GameObject*) {}


// Until the receiving actions land: a settled receive changes nothing.
void ACTSettleReceive(GameObject*) {}
