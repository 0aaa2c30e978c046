// Stand-in for the contact of two players or the referee (COLPlayers,
// match/matchparts.h): nothing collides yet.
#include "match/matchparts.h"

void COLPlayers(GameObject*, GameObject*) {}
