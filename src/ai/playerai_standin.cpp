// Stand-ins for the player AI's, team AI's, skater actions' and goalie's
// services (ai/playerai.h) until those modules land. Each does the least
// its callers rely on; the calls without an effect of their own are
// recorded in the call trace.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/anim.h"
#include "ai/movementutil.h"
#include "ai/playerai.h"
#include "match/calltrace.h"
#include "match/objects.h"

using namespace movement;

int32_t AITurnSide(const GameObject* o) {
  if (!o || !GOSteering(*o)) return 0;
  return angle16(GOSteering(*o)->headingtarget - o->ifacing) < 0 ? 1 : 0;
}

int32_t AIFacingCarrier(const GameObject* o) {
  if (!o || humanplayer < 0 || humanplayer >= 12 || o->objwork2 > 288) return 0;
  const GameObject& h = gameobjects[humanplayer];
  if (&h == o || GOSide(h) == GOSide(*o)) return 0;
  const float dx = o->x - h.x;
  const float dz = o->z - h.z;
  const int32_t toward = fixatan2(static_cast<int32_t>(dx), static_cast<int32_t>(dz));
  if (absangle(toward - h.facing) > 91) return 0;
  // Distance of the object from the line of the human player's facing.
  float s, c;
  fixsincosf(h.facing, s, c);
  return std::abs(dx * c - dz * s) <= 91.0f ? 1 : 0;
}


GameObject* AIReferenceOpponent(int32_t side) {
  if (side < 0 || side > 1) return nullptr;
  // The side's own goal: its players defend -z while their end bit is set.
  const bool minusz = (gameobjects[side * 6].flags1 & kObjDefendsMinusZ) != 0;
  GameObject* best = nullptr;
  for (int n = (1 - side) * 6; n < (1 - side) * 6 + 6; ++n) {
    GameObject& p = gameobjects[n];
    if (p.position <= 0) continue;
    const float depth = minusz ? -p.z : p.z;
    if (!best || depth > (minusz ? -best->z : best->z)) best = &p;
  }
  return best;
}



