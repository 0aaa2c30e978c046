// Stand-ins for the collisions and proximity tests (COL*,
// match/matchparts.h): the calls are traced; nothing collides.
#include "match/calltrace.h"
#include "match/matchparts.h"

void COLDepthSort() { CallTrace("COLDepthSort"); }
void COLBoardProximity(GameObject* o) { CallTrace("COLBoardProximity", o); }
void COLNetProximity(GameObject* o) { CallTrace("COLNetProximity", o); }
void COLCornerZone(GameObject* o) { CallTrace("COLCornerZone", o); }
void COLNetSlide(GameObject* o) { CallTrace("COLNetSlide", o); }
