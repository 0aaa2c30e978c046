// Stand-in for the stick-handling layer that the animation player calls
// (ai/movement.h) until it lands: no stick-handling layer.
#include "ai/anim.h"
#include "ai/movement.h"
#include "ai/rootmotion.h"

void ACTStickHandleLayer(GameObject*) {}

