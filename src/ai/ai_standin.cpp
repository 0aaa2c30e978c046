// Stand-ins for the AI services behind ai/ai.h.
#include "ai/ai.h"

#include "match/calltrace.h"
#include "match/objects.h"

namespace {

int objectnumber(const GameObject* o) { return o ? static_cast<int>(o->index) : -1; }

}  // namespace




void PUCKMakeLoose() {
  CallTrace("PuckLoose");
  gameobjects[kPuck].carrier = -1;
}

void CTRLPlayerInput(GameObject* o, int) { CallTrace("CTRLPlayerInput", objectnumber(o)); }
