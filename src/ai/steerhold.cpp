// The steering hold rule: whether a retreating player holds his place
// rather than skate past the reference opponent of his side.
#include "ai/movementutil.h"
#include "ai/playerai.h"
#include "ai/skating.h"

using namespace movement;

namespace {

bool opponentof(const GameObject* o, int32_t index) {
  return index >= 0 && index < 12 && (index >= 6) != (GOSide(*o) == 1);
}
bool mateof(const GameObject* o, int32_t index) {
  return index >= 0 && index < 12 && (index >= 6) == (GOSide(*o) == 1);
}

// The opponents have the puck, or nobody of the object's side has it while
// a pass travels to an opponent.
bool opponentsplay(const GameObject* o) {
  const int32_t carrier = gameobjects[kPuck].carrier;
  if (opponentof(o, carrier)) return true;
  return !mateof(o, carrier) && opponentof(o, matchstate.passreceiver);
}

bool mayhold(const GameObject* o) {
  if (!opponentsplay(o)) return false;
  const GameObject* r = AIReferenceOpponent(GOSide(*o));
  if (!r) return false;
  const bool controlled = human(o);
  const float m1 = controlled ? 240.0f : 480.0f;
  const float m2 = controlled ? 0.0f : 240.0f;
  const int octant = ((static_cast<uint16_t>(o->direction) + 0x1000) >> 13) & 7;
  const bool plusz = (o->flags1 & kObjDefendsMinusZ) != 0;
  if (backward(o)) {
    if (plusz) return (octant >= 3 && octant <= 5) && o->z + m1 - m2 < r->z;
    return (octant == 7 || octant == 0 || octant == 1) && o->z - m1 + m2 > r->z;
  }
  if (plusz) return octant == 4 && o->z + m1 < r->z;
  return octant == 0 && o->z - m1 > r->z;
}

}  // namespace

void AIClearSteerFlag(GameObject* o) {
  if (ObjSteering* st = o ? GOSteering(*o) : nullptr) st->flags28 = static_cast<uint8_t>(st->flags28 & ~kSteerHold);
}

void AISetSteerFlag(GameObject* o) {
  if (ObjSteering* st = o ? GOSteering(*o) : nullptr) st->flags28 |= kSteerHold;
}

void AISetHoldFlag(GameObject* o) {
  if (!hasrecords(o)) return;
  const bool plusz = (o->flags1 & kObjDefendsMinusZ) != 0;
  const float tz = static_cast<float>(steerof(o).tz);
  // Still short of his target toward the goal he attacks: no hold.
  if (plusz ? o->z < tz : o->z > tz) {
    AIClearSteerFlag(o);
    return;
  }
  if (mayhold(o)) AISetSteerFlag(o);
  else AIClearSteerFlag(o);
}
