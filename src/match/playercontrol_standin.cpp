// Stand-in for the controller-to-player assignment (PCTL*,
// match/matchparts.h): the object takes the slot.
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/objects.h"

void PCTLAssign(int slot, int object) {
  CallTrace("PCTLAssign", slot);
  if (slot < 0 || slot >= 12 || object < 0 || object >= 12) return;
  matchstate.ctrlobject[slot] = static_cast<int16_t>(object);
  gameobjects[object].controller = static_cast<int16_t>(slot);
}

void PCTLSetSlot(GameObject* o, int slot) {
  CallTrace("PCTLSetSlot", o);
  if (o) o->controller = static_cast<int16_t>(slot);
}
