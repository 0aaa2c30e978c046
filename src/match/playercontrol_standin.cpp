// Stand-in for the controller-to-player assignment (PCTL*,
// match/matchparts.h): the object takes the slot.
#include "match/calltrace.h"
#include "match/matchparts.h"
#include "match/objects.h"

void PCTLSetSlot(GameObject* o, int slot) {
  CallTrace("PCTLSetSlot", o);
  if (o) o->controller = static_cast<int16_t>(slot);
}

// The slot's player lets it go and the object takes it (-1: released only).
void PCTLAssign(int slot, int object) {
  CallTrace("PCTLAssign", slot);
  if (slot < 0 || slot >= 12) return;
  const int held = matchstate.ctrlobject[slot];
  if (held == object) return;
  if (held >= 0 && held < 12) gameobjects[held].controller = -1;
  for (int n = 0; n < 12; ++n)
    if (gameobjects[n].controller == slot) gameobjects[n].controller = -1;
  matchstate.ctrlobject[slot] = -1;
  if (object < 0 || object >= 12) return;
  gameobjects[object].controller = static_cast<int16_t>(slot);
  matchstate.ctrlobject[slot] = static_cast<int16_t>(object);
}

// The side's carrier when the computer runs him, else the computer-run
// skater on the ice nearest the puck (later objects win ties).
int CMAPNearestPlayer(int side) {
  if (side < 0 || side > 1) return -1;
  const GameObject& puck = gameobjects[kPuck];
  const int carrier = puck.carrier;
  if (carrier >= side * 6 && carrier < side * 6 + 6 && gameobjects[carrier].controller < 0) return carrier;
  int best = -1;
  float bestd = 0.0f;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    const GameObject& o = gameobjects[n];
    if (o.position <= 0 || o.controller >= 0) continue;
    const float dx = o.x - puck.x, dz = o.z - puck.z;
    const float d = dx * dx + dz * dz;
    if (best < 0 || d <= bestd) best = n, bestd = d;
  }
  return best;
}

// Until the assignment rules land: traced; the controllers stay where they
// are.
void PCTLFollowPlayer(int object) { CallTrace("PCTLFollowPlayer", object); }
// The poke reaches: traced only.
void PCTLReachA(GameObject* o) { CallTrace("PCTLReachA", o); }
void PCTLReachB(GameObject* o) { CallTrace("PCTLReachB", o); }
