/*
 * Answers where skaters and the puck are, in a frame where z grows toward the goal being attacked,
 * so one set of limits serves both ends. Apart from the zone and lateral bytes AIUpdateZoneBits
 * stores on a skater, results are computed afresh from the object array and match state.
 * Possession questions build on AICarrier, and power-play questions on AISkatersOnIce.
 */
#include "ai/aizones.h"

#include "ai/ai.h"
#include "match/calltrace.h"

namespace {

bool ison(const GameObject& o) { return o.position >= 0; }

}  // namespace

// Reads the flag of the side's first object without checking that he is on the ice.
bool AISideAttacksPlus(int side) { return AIAttacksPlus(&gameobjects[(side & 1) * 6]); }

uint8_t AILateralBitsFor(int32_t x) {
  if (x < -1020) return kLateralLeft;
  if (x < 1020) return kLateralMiddle;
  return kLateralRight;
}

// The x argument is ignored. A mirrored z of -3000 is below -1412 but not -2132's outer limit
// -4080, so it gives 0x04 | 0x20 = 0x24.
uint8_t AIZoneBitsFor(int32_t, int32_t z) {
  if (z < -1412) return static_cast<uint8_t>(kZoneOwn | (z < -4080 ? kZoneDepth40 : z < -2132 ? kZoneDepth20 : kZoneDepth10));
  if (z < 1412) return static_cast<uint8_t>(kZoneNeutral | (z < -932 ? kZoneDepth40 : z < 932 ? kZoneDepth20 : kZoneDepth10));
  return static_cast<uint8_t>(kZoneAttacking | (z >= 4080 ? kZoneDepth40 : z >= 2132 ? kZoneDepth20 : kZoneDepth10));
}

void AIUpdateZoneBits(GameObject* o) {
  CallTrace("AIUpdateZoneBits", o ? static_cast<int>(o->index) : -1);
  // Goalies (position 0) and players off the ice keep their previous bytes.
  if (!o || o->index >= 12 || o->position <= 0) return;
  const int32_t x = AIMirror(o, o->ix);
  const int32_t z = AIMirror(o, o->iz);
  o->lateral = AILateralBitsFor(x);
  o->zonebits = AIZoneBitsFor(x, z);
}

int AIPuckZone(int side) {
  const GameObject& puck = gameobjects[kPuck];
  const int32_t ahead = puck.iz + puck.ivz / 4096;
  // With iz 1400 and ivz 81920, ahead is 1420: zone 2 for the side attacking +z, zone 0 for the
  // other.
  const int32_t p = AISideAttacksPlus(side) ? ahead : -ahead;
  if (p < -1411) return 0;
  if (p < 1412) return 1;
  return 2;
}

GameObject* AIFindByRole(int side, int role) {
  for (int n = (side & 1) * 6; n < (side & 1) * 6 + 6; ++n)
    if (gameobjects[n].acting == role && ison(gameobjects[n])) return &gameobjects[n];
  return nullptr;
}

GameObject* AIFindByPosition(int side, int position) {
  for (int n = (side & 1) * 6; n < (side & 1) * 6 + 6; ++n)
    if (gameobjects[n].position == position) return &gameobjects[n];
  return nullptr;
}

bool AIInBox(const GameObject* o, const ZoneBox& b) {
  return o->x >= static_cast<float>(b.x0) && o->x <= static_cast<float>(b.x1) &&
         o->z >= static_cast<float>(b.z0) && o->z <= static_cast<float>(b.z1);
}

int AISkatersOnIce(int side) {
  int count = 0;
  for (int n = (side & 1) * 6; n < (side & 1) * 6 + 6; ++n)
    if (gameobjects[n].position > 0) ++count;
  return count;
}

bool AIPowerPlayInForce() { return AISkatersOnIce(0) != AISkatersOnIce(1); }
bool AIHasPowerPlay(int side) { return AISkatersOnIce(side) > AISkatersOnIce(1 - (side & 1)); }

int AICarrier() {
  const int c = gameobjects[kPuck].carrier;
  return c >= 0 && c < 12 ? c : -1;
}

int AICarrierSide() {
  const int c = AICarrier();
  return c < 0 ? -1 : GOSide(gameobjects[c]);
}

bool AIPassToSide(int side) {
  const int r = matchstate.passreceiver;
  return r >= 0 && r < 12 && GOSide(gameobjects[r]) == (side & 1);
}

bool AIOpponentsHavePuck(int side) {
  const int cs = AICarrierSide();
  if (cs >= 0) return cs != (side & 1);
  // The referee's puck is no one's; a loose one is the opponents' unless
  // the last pass was aimed at a team-mate.
  if (gameobjects[kPuck].carrier != -1) return false;
  // With no pass aimed at either side, a loose puck counts as the opponents' for both.
  return !AIPassToSide(side);
}
