// Stand-ins for the skater actions and the falls that the animation player
// calls (ai/movement.h, ai/rootmotion.h) until those modules land: no
// stick-handling layer, nobody is dragged.
#include "ai/anim.h"
#include "ai/movement.h"
#include "ai/rootmotion.h"

void ACTStickHandleLayer(GameObject*) {}

void FALLDragPartner(GameObject*, int32_t) {}
