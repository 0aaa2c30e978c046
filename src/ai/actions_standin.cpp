// Stand-ins for the stick-handling layer and the goalie's steering and root
// motion that the animation player calls (ai/movement.h, ai/rootmotion.h)
// until those modules land: no stick-handling layer, the goalie steers and
// moves like a skater.
#include "ai/anim.h"
#include "ai/movement.h"
#include "ai/rootmotion.h"

void ACTStickHandleLayer(GameObject*) {}

void GKManualSteer(GameObject* goalie, AnimRootStep* step) { PAMotionSkate(goalie, step); }
void GKAutoSteer(GameObject* goalie, AnimRootStep* step) { PAMotionSkate(goalie, step); }
void GKRootMotion(GameObject* goalie, AnimRootStep* step) { PAMoveAndCollide(goalie, step); }
