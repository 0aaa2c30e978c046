// Stand-in for the controller-to-player assignment (PCTL*,
// match/matchparts.h): the object takes the slot.
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/objects.h"

void PCTLSetSlot(GameObject* o, int slot) {
  CallTrace("PCTLSetSlot", o);
  if (o) o->controller = static_cast<int16_t>(slot);
}
