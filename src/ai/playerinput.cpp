#include "ai/playerinput.h"

#include "ai/skating.h"
#include "match/objects.h"
#include "match/random.h"

void CTRLBurst(GameObject* o, int direction) {
  if (!o || o->shortcountdown != 0) return;
  ObjSteering& st = objsteering[o->index];
  st.inputheading = static_cast<int16_t>((direction & 7) * 0x2000);
  st.approachspeed = 200.0f;
  const float quarter = o->speed * 3.0f;
  float speed = o->speed + quarter * 0.25f;
  const float most = AIMaxSpeed(o);
  if (speed < 1.0f) speed = most * 0.5f;
  if (speed > most) speed = most;
  o->speed = speed;
  o->shortcountdown = kBurstCooldown;
}

void CTRLPassRequest(GameObject* o) {
  if (!o) return;
  matchstate.passaim = static_cast<int16_t>(FacingOctant(o->facing));
  matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction | kPendingPass);
}

void CTRLShotRequest(GameObject* o) {
  if (!o) return;
  matchstate.passaim = static_cast<int16_t>(FacingOctant(o->facing));
  matchstate.pendingaction = static_cast<uint8_t>(matchstate.pendingaction | kPendingShot);
}

int AIGoalieClearDir(GameObject* g) {
  if (!g) return 8;
  const bool plus = (g->flags1 & kObjDefendsMinusZ) != 0;
  bool hand = g->ratings[14] != 0;
  // The stored rule tests the facing copy itself against octant ranges, so
  // only facings within a few units of +z take these turns.
  const int f = g->ifacing;
  int d;
  if (f >= 1 && f <= 3) {
    d = plus ? 1 : 3;
  } else if (f >= 5 && f <= 7) {
    d = plus ? 7 : 5;
  } else {
    if (f == 0) hand = !hand;
    d = plus ? (hand ? 7 : 1) : (hand ? 5 : 3);
  }
  matchstate.passaim = static_cast<int16_t>(d);
  return d;
}

int CTRLPickReceiver(GameObject* passer, int32_t* distance) {
  if (distance) *distance = 0;
  if (!passer || passer->index >= 12) return -1;
  const int side = GOSide(*passer);
  const bool human = passer->controller >= 0;
  const GameObject& puck = gameobjects[kPuck];
  int best = -1;
  bool bestexact = false;
  int32_t bestd = 0;
  for (int n = side * 6; n < side * 6 + 6; ++n) {
    const GameObject& c = gameobjects[n];
    if (n == passer->index || c.position < 1 || (c.flags2 & 0x04) || (c.flags1 & kObjBusy)) continue;
    if (objsteering[n].flags33 & 0x01) continue;
    const int octant = GMOctant(c.ix - puck.ix, c.iz - puck.iz);
    const int r = (octant - matchstate.passaim) & 7;
    if (r != 0 && r != 1 && r != 7) continue;
    const bool exact = r == 0;
    const int32_t d = c.puckdist;
    bool take;
    if (best < 0) take = true;
    else if (human && exact != bestexact) take = exact;
    else take = d <= bestd;
    if (take) best = n, bestd = d, bestexact = exact;
  }
  if (distance && best >= 0) *distance = bestd;
  return best;
}
