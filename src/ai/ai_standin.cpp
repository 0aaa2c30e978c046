// Stand-ins for the AI services behind ai/ai.h.
#include "ai/ai.h"

#include "match/calltrace.h"
#include "match/objects.h"

void PUCKMakeLoose() {
  CallTrace("PuckLoose");
  gameobjects[kPuck].carrier = -1;
}
