// The body-check search and shot blocking (ai/checking.h).
#include "ai/checking.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/actions.h"
#include "ai/aizones.h"
#include "ai/defence.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/shooting.h"
#include "ai/teamai.h"
#include "match/contact.h"
#include "match/matchparts.h"
#include "match/playgame.h"
#include "match/random.h"
#include "match/reactions.h"

using namespace movement;

namespace {

GameObject& puckobj() { return gameobjects[kPuck]; }
int skill() { return std::clamp(RulesSkill(rulesoptions), 0, 2); }
bool isplayerindex(int n) { return n >= 0 && n < 12; }
int sideof(const GameObject* o) { return GOSide(*o); }
int firstof(int side) { return side == 1 ? kAwayFirst : kHomeFirst; }
int level(int side) { return std::clamp(AICheckingLevel(side), 1, 5); }
bool down(const GameObject& o) { return (objsteering[o.index].flags33 & 0x01) != 0; }
int32_t mz(const GameObject* o, float z) { return AIMirror(o, static_cast<int32_t>(z)); }
// Adding half an octant (0x1000) rounds the 16-bit angle to the nearest of eight directions:
// 0x0FFF gives 0, 0x1000 gives 1. The mask folds 8 back to 0 near the end of the circle.
int facingoctant(int16_t facing) { return ((static_cast<uint16_t>(facing) + 0x1000) >> 13) & 7; }
bool inpokeskate(const GameObject* o) { return inlist(headid(o), {1046, 1047, 1048, 1049, 1053, 1054}); }
bool inpokeskateb(const GameObject* o) { return inlist(headid(o), {1050, 1051, 1052}); }

}  // namespace

void AIWatchObject(GameObject* o, const GameObject* other) {
  if (!o || !GOSteering(*o) || !other) return;
  AISetWatched(o, other->index);
}

// 1 when an opponent carries, this player moves roughly the same way, lies ahead of him along his
// direction and is within 288 of the puck. AILookForCheck then drops the reluctance range to 1.
int AIInCarrierPath(const GameObject* o) {
  const int c = AICarrier();
  if (!o || c < 0 || GOSide(gameobjects[c]) == sideof(o)) return 0;
  const GameObject& k = gameobjects[c];
  if (absangle(o->direction - k.direction) > 91) return 0;
  const int32_t toward = fixatan2(static_cast<int32_t>(o->x - k.x), static_cast<int32_t>(o->z - k.z));
  if (absangle(toward - k.direction) > 91) return 0;
  const GameObject& puck = puckobj();
  return std::hypot(o->x - puck.x, o->z - puck.z) <= 288.0f ? 1 : 0;
}

// A larger result makes a check less likely. With checking 10 and level 3 the base is 23 - 10 - 3
// = 10; penalties make it 15 and the scaling 60. Right in front of his own net both halvings
// apply, giving 15. The floor of 1 before the scaling matters for the nearest chaser, whose
// quarter can round down to 0.
int32_t AICheckReluctance(const GameObject* o, bool* slot) {
  const int L = level(sideof(o));
  int32_t b = 23 - std::min<int>(o->ratings[kRatingChecking], 15) - L;
  if (topobjective(o) == kObjNearest) b /= 4;
  b = std::max<int32_t>(b, 1);
  if (RulesPenaltyFrequency(rulesoptions) != 0) b += b / 2;
  b *= 4;
  const int32_t ax = std::abs(o->ix), az = std::abs(o->iz);
  bool s = false;
  if (mz(o, o->z) < 0) {
    if (ax < 576 && az > 3696) b /= 2;
    if (ax < 384 && az > 3888) b /= 2;
    s = ax < 960 && az > 1412;
  }
  if (slot) *slot = s;
  return std::max<int32_t>(b, 1);
}

// A computer player must first pass the reluctance roll; a human skips it and can also run into
// the referee. The first opponent who leads to a watch or a forced check ends the search, so the
// order of the loop decides between two men in range.
void AILookForCheck(GameObject* o) {
  if (!o || !isplayerindex(o->index) || !hasrecords(o)) return;
  if (PGGameMode() == kModeShootout || matchstate.penshotlive) return;
  const int side = sideof(o);
  const int L = level(side);
  const int s = skill();
  const bool person = human(o);
  const GameObject& puck = puckobj();
  const int c = AICarrier();
  bool slot = false;
  bool aggressive = false;
  if (!person) {
    int32_t range = AICheckReluctance(o, &slot);
    const bool shootingarea = c >= 0 && teamanalysis.shootingarea;
    const bool special = teamanalysis.rearmost[0] == o->index || teamanalysis.rearmost[1] == o->index ||
                         (topobjective(o) == kObjNearest && c >= 0 &&
                          (teamanalysis.mostadvanced[0] == c || teamanalysis.mostadvanced[1] == c)) ||
                         shootingarea;
    if (special) {
      range = 1;
      aggressive = std::abs(o->z) <= std::abs(puck.z) || shootingarea;
    }
    if (AIInCarrierPath(o)) {
      aggressive = true;
      range = 1;
    }
    // Leaving here also skips the shot-block roll and keeps whatever he was watching before.
    if (GMRandom(GMRandomRange(range)) > 16) return;
  } else {
    bool unused = false;
    AICheckReluctance(o, &unused);
    const int32_t ax = std::abs(o->ix), az = std::abs(o->iz);
    slot = mz(o, o->z) < 0 && ax < 960 && az > 1412;
  }
  const float reach = s >= 2 ? 288.0f : (s == 1 ? 192.0f : 144.0f);
  const int other = 1 - side;
  const int count = person ? 7 : 6;
  for (int k = 0; k < count; ++k) {
    GameObject& cand = k < 6 ? gameobjects[firstof(other) + k] : gameobjects[kReferee];
    const bool referee = k == 6;
    const bool iscarrier = cand.index == c;
    if (!referee) {
      if (cand.position <= 0) continue;
      // The z is mirrored for the candidate, so zero or more means the end this player defends.
      // There a computer player leaves men without the puck alone, unless they stand in the box in
      // front of the net.
      if (!person && !iscarrier && mz(&cand, cand.z) >= 0) {
        const int32_t ax = std::abs(cand.ix), az = std::abs(cand.iz);
        if (!(ax < 384 && az > 3888 && az < 4272)) continue;
      }
    }
    if ((cand.flags2 & 0x01) || down(cand)) continue;
    const float d = std::hypot(o->x - cand.x, o->z - cand.z);
    // The hitting distance is both radii plus both speeds, so fast players meet from further off.
    // Aggression against the carrier stretches it by skill: 100 stays 100, or becomes 150 or 200.
    // The slot then adds a skill bonus and 4 for each checking level above 3, or takes 4 off for
    // each below.
    int32_t sd = static_cast<int32_t>(std::lround(o->radius + cand.radius + o->speed + cand.speed));
    if (iscarrier && aggressive) sd = s >= 2 ? sd * 2 : (s == 1 ? sd + sd / 2 : sd);
    if (slot) sd += (s >= 2 ? 192 : (s == 1 ? 24 : 0)) + 4 * (L - 3);
    const float sf = static_cast<float>(sd);
    if (sf < d) {
      if (d < sf + reach && !referee) {
        // Aims the reach at where the man will be 16 ticks on, not at where he is now.
        const float ax = cand.x + static_cast<float>(cand.ivx / 4096);
        const float az = cand.z + static_cast<float>(cand.ivz / 4096);
        const int oct = GMOctant(static_cast<int32_t>(ax - o->x), static_cast<int32_t>(az - o->z));
        const int rel = (oct - facingoctant(o->facing) + 8) % 8;
        if ((rel <= 1 || rel == 7) && inpokeskate(o)) matchparts.PCTLReachA(o);
      } else if (d >= sf + reach && inpokeskate(o)) {
        matchparts.PCTLReachA(o);
      }
      continue;
    }
    const int h = facingoctant(o->facing);
    const int oc = GMOctant(static_cast<int32_t>(cand.x - o->x), static_cast<int32_t>(cand.z - o->z));
    // The added 1 turns the octants left, ahead and right into 0, 1 and 2, so rel < 3 means in
    // front. The second modulo is needed because a negative remainder stays negative in C++.
    const int rel = ((oc - h + 1) % 8 + 8) % 8;
    int32_t D = (s >= 2 ? 45 : (s == 1 ? 35 : 25)) + 4 * (L - 3);
    if (slot && std::abs(o->x) < std::abs(cand.x)) D /= 2;
    const bool otherway = (cand.vz < 0.0f) != (o->vz < 0.0f) && cand.vz != 0.0f;
    // In these cases he just keeps the man watched and starts no hit of his own. D is the
    // percentage for holding back by chance: top skill at level 5 gives 45 + 8 = 53, halved in the
    // slot when he is nearer the middle than his man.
    if (person || cand.speed < 15.0f || facingoctant(cand.facing) + 4 == h || otherway || GMRandom(100) < D ||
        (aggressive && cand.speed < 25.0f)) {
      AIWatchObject(o, &cand);
      return;
    }
    if (!referee && (cand.speed >= 50.0f || (aggressive && rel < 3))) {
      PLYForceCheck(o, &cand);
      return;
    }
    if (rel < 3 && inpokeskateb(o)) matchparts.PCTLReachB(o);
  }
  // Nobody was watched or hit, so the old watch is dropped before the block is tried.
  AIClearWatched(o);
  AIShotBlockRoll(o);
}

void AIShotBlockRoll(GameObject* o) {
  if (!o || !isplayerindex(o->index)) return;
  const int side = sideof(o);
  const int32_t a = AIPowerPlayInForce() && !AIHasPowerPlay(side) ? 4 : 8;
  // Being short-handed lowers the range, which makes a block likelier: positioning 5 gives (4 +
  // 10) / 2 = 7 instead of (8 + 10) / 2 = 9.
  const int32_t n = (a + 15 - std::min<int>(o->ratings[kRatingPositioning], 15)) / 2;
  if (GMRandom(GMRandomRange(n)) <= 1) AITryShotBlock(o);
}

void AITryShotBlock(GameObject* o) {
  if (!o || !isplayerindex(o->index) || teamanalysis.blockflag) return;
  GameObject& puck = puckobj();
  // AIShotBlockChance overwrites the puck's velocity with that of an imagined shot, and
  // PLYReactKind runs while it is in place. The real velocity is put back on every path below, or
  // the puck itself would change course.
  const float vx = puck.vx, vy = puck.vy, vz = puck.vz;
  if (AIShotBlockChance(o)) {
    const int kind = PLYReactKind(o);
    if (kind != -1) {
      teamanalysis.blockflag = 1;
      PLYStartReaction(o, kind);
    }
  }
  puck.vx = vx;
  puck.vy = vy;
  puck.vz = vz;
}

int AIShotBlockChance(GameObject* o) {
  if (!o || !isplayerindex(o->index) || teamanalysis.blockflag) return 0;
  const int side = sideof(o);
  const int c = AICarrier();
  if (c >= 0 && GOSide(gameobjects[c]) == side) return 0;
  if ((matchstate.playflags & kPlayStopped) || (matchstate.situationflags & kSitDead)) return 0;
  GameObject& puck = puckobj();
  const float apz = std::abs(puck.z);
  if (apz < 1412.0f || apz > 4272.0f) return 0;
  const int32_t pm = mz(o, o->z);
  if (pm < -4272 || pm > -1412) return 0;
  // He has to be on the net side of where the puck will be 10 ticks from now.
  if (pm >= mz(o, puck.z + puck.vz * 10.0f)) return 0;
  const float gz = static_cast<float>(AIMirror(o, -4272));
  const int po = GMOctant(o->ix, static_cast<int32_t>(gz - o->z));
  if (po == 2 || po == 6) return 0;
  const int ko = GMOctant(puck.ix, static_cast<int32_t>(gz - puck.z));
  if (((po - ko + 1) % 8 + 8) % 8 > 1) return 0;
  // With the puck loose, the last shooter stands in for the carrier, provided he is an opponent.
  int shooter = c;
  if (shooter < 0) {
    const int l = matchstate.lastshooter;
    shooter = isplayerindex(l) && GOSide(gameobjects[l]) != side ? l : -1;
  }
  if (shooter < 0) return 0;
  const int32_t id = headid(&gameobjects[shooter]);
  if (!(id >= 261 && id <= 267) && !AIShotInProgress()) return 0;
  if (std::abs(o->z - puck.z) < 720.0f) return 0;
  // The puck is written to only here, after all the tests, so a result of 0 leaves its velocity
  // untouched.
  float vx = 0.0f, vz = 0.0f;
  ACTIntercept(0.0f, gz, 0.0f, 0.0f, puck.x, puck.z, 175.0f, &vx, &vz);
  puck.vx = vx;
  puck.vz = vz;
  return 1;
}
