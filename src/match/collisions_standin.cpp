// Stand-ins for the collisions and proximity tests (COL*,
// match/matchparts.h): the calls are traced; nothing collides.
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/objects.h"

#include <algorithm>

void COLDepthSort() { CallTrace("COLDepthSort"); }
void COLBoardProximity(GameObject* o) { CallTrace("COLBoardProximity", o); }
void COLNetProximity(GameObject* o) { CallTrace("COLNetProximity", o); }
void COLCornerZone(GameObject* o) { CallTrace("COLCornerZone", o); }
void COLNetSlide(GameObject* o) { CallTrace("COLNetSlide", o); }

// The boards stand 2040 to either side of the long axis and 4800 beyond
// centre; an object on the ice (or the referee) stays its radius inside.
void COLBoards(GameObject* o) {
  if (!o || (o->position < 0 && o->index != kReferee)) return;
  const float x = 2040.0f - o->radius;
  const float z = 4800.0f - o->radius;
  o->x = std::clamp(float{o->x}, -x, x);
  o->z = std::clamp(float{o->z}, -z, z);
}

void COLPlayers(GameObject*, GameObject*) {}
