// Stand-in for the players' reactions (PLY*, match/matchparts.h) until
// they land: the call is traced; nobody reacts.
#include "match/calltrace.h"
#include "match/matchparts.h"

void PLYTurnReact(GameObject* object, GameObject*) { CallTrace("PLYTurnReact", object); }
