// Stand-in for the penalty box (PBOX*, match/matchparts.h): nobody sits in
// it yet, so there is no place to release.
#include "match/matchparts.h"

void PBOXRemove(GameObject*) {}
void PBOXClear() {}
void PBOXReplace(GameObject*, int) {}
