// Stand-ins for the AI services behind ai/ai.h.
#include "ai/ai.h"

#include "match/calltrace.h"
#include "match/objects.h"

namespace {

int objectnumber(const GameObject* o) { return o ? static_cast<int>(o->index) : -1; }

}  // namespace

void AITeamThink() { CallTrace("AITeamThink"); }
void AIDeflectionPlayTick() { CallTrace("AIDeflectionPlayTick"); }
void AITeamPlayReact(GameObject* o) { CallTrace("AITeamPlayReact", objectnumber(o)); }

void AIRunObjective(GameObject* o, int) { CallTrace("Objective", objectnumber(o)); }

void AIPushObjective(GameObject* o, int code) {
  CallTrace("AIPushObjective", objectnumber(o));
  if (!o) return;
  // A code already on top is not pushed again, only restarted.
  if (o->objcodes[o->objindex & 7] != code) o->objindex = static_cast<uint8_t>((o->objindex - 1) & 7);
  o->objcodes[o->objindex & 7] = static_cast<int8_t>(code);
  o->flags1 = static_cast<uint8_t>(o->flags1 | kObjEntered);
}

void AIPuckGoalMouthTest(GameObject*) { CallTrace("AIPuckGoalMouthTest"); }
int AICreaseTest(GameObject* o, int) {
  CallTrace("AICreaseTest", objectnumber(o));
  return 0;
}
void AIUpdateCreaseFlag(GameObject* o) { CallTrace("AIUpdateCreaseFlag", objectnumber(o)); }
void AIUpdateZoneBits(GameObject* o) { CallTrace("AIUpdateZoneBits", objectnumber(o)); }

void AIPuckContacts(GameObject*) { CallTrace("AIPuckContacts"); }
void PUCKMakeLoose() {
  CallTrace("PuckLoose");
  gameobjects[kPuck].carrier = -1;
}

void CTRLPlayerInput(GameObject* o, int) { CallTrace("CTRLPlayerInput", objectnumber(o)); }
