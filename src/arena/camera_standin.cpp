// Stand-in of the camera target indicator (sceneparts.h): the call goes on
// the call trace; nothing is drawn.
#include "arena/sceneparts.h"
#include "match/calltrace.h"

void CAMIndicatorDraw() { CallTrace("CAMIndicatorDraw"); }
