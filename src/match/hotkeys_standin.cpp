// Stand-in for the in-game hot keys' camera key (KEY*, match/matchparts.h):
// the call is traced; there is no camera to change.
#include "match/calltrace.h"
#include "match/matchparts.h"

void KEYCameraKey(int32_t key) { CallTrace("KEYCameraKey", key); }
