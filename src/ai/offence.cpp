/*
 * Chooses where skaters go while their side has or expects the puck, and follows a pass receiver
 * until his pass ends. The wing, centre and defence handlers count down timers in the player
 * object and, when the decision timer runs out, call a target function that writes the steering
 * target. That function first tries the team's formation points, then falls back on spots relative
 * to the puck, the carrier or the pass receiver. Most of the geometry is done in a mirrored frame
 * where larger z means further up the attack, and is mirrored back before it is stored. The
 * receiver handler shares the pass words in matchstate and AIPassWork with the passing code, so
 * they are reset together when a reception ends.
 */
#include "ai/offence.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/actions.h"
#include "ai/anim.h"
#include "ai/ai.h"
#include "ai/aizones.h"
#include "ai/defence.h"
#include "ai/objectives.h"
#include "ai/passreception.h"
#include "ai/playerai.h"
#include "ai/skating.h"
#include "ai/teamai.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/random.h"

// Row 0 serves the wings, row 1 the centre and the extra attacker; the column is the band 0-4 that
// AIForwardAttackTarget chooses. Wing spots are stored for the right side and negated for acting
// position 3.
const ForwardSpot ForwardSpotTable[2][5] = {
    {{1800, 240, -1652, 480}, {1800, 240, -480, 480}, {1800, 240, 932, 480}, {840, 240, 3332, 480},
     {1080, 240, 4080, 240}},
    {{0, 1020, -1892, 480}, {0, 1020, -480, 480}, {0, 1020, 932, 480}, {0, 1020, 3332, 480}, {0, 1020, 3332, 480}},
};
// Indexed by AIShootingLevel minus 1, so the level must stay within 1-5. A higher level puts the
// lone forward of AIOffence1Point deeper.
const std::array<int16_t, 5> ShootingDepthTable = {0, 48, 240, 480, 960};
// Same index as ShootingDepthTable. The gap shrinks from 672 at level 1 to 0 at level 5, so a
// higher level lets the defencemen stand further up.
const std::array<int16_t, 5> PointGapTable = {672, 576, 480, 240, 0};
// Mirrored points for the left wing; AIPowerPlay1Point negates x for the right wing.
const int16_t PowerPlayCornerPoints[3][2] = {{-1800, 3792}, {-1080, 3312}, {-1800, 2842}};

namespace {

constexpr uint8_t kDelayedOffside = 0x80;
constexpr uint8_t kReceiving = 0x01;  // first flag byte bit 0 on a player

GameObject& puck() { return gameobjects[kPuck]; }
bool offsideon() { return (rulesoptions & kRulesOffside) != 0; }
bool delayedoffside() { return (matchstate.situationflags & kDelayedOffside) != 0; }
int side(const GameObject* o) { return GOSide(*o); }
int sgn(int32_t v) { return v < 0 ? -1 : 1; }
ObjSteering& steer(GameObject* o) { return *GOSteering(*o); }
bool puckloose() { return puck().carrier == -1; }
// Acting position 6, the extra attacker, is left out, so formations that test this never give him
// a point.
bool isforwardrole(int acting) { return acting >= 3 && acting <= 5; }

// Players on the ice, goalie included.
int playersonice(int s) {
  int n = 0;
  for (int k = s * 6; k < s * 6 + 6; ++k)
    if (gameobjects[k].position >= 0) ++n;
  return n;
}
// His team has six on the ice and the other fewer.
bool sixagainstfewer(const GameObject* o) {
  return playersonice(side(o)) == 6 && playersonice(1 - side(o)) < 6;
}
bool teamhaspuckorpass(const GameObject* o) {
  // A carrier settles the question; a pass counts only while nobody holds the puck.
  const int cs = AICarrierSide();
  if (cs >= 0) return cs == side(o);
  return puckloose() && AIPassToSide(side(o));
}
bool opponentcarries(const GameObject* o) {
  const int cs = AICarrierSide();
  return cs >= 0 && cs != side(o);
}
bool matecarries(const GameObject* o) { return AICarrierSide() == side(o); }

int32_t mx(const GameObject* o, int32_t x) { return AIMirror(o, x); }

// The onside rule, in the mirrored frame.
int32_t onside(const GameObject* o, int32_t z) {
  // The line lies at mirrored z 1412. With the puck at 900, a target of 4272 is pulled back to
  // 1220; the carrier is exempt because he brings the puck over himself.
  if (offsideon() && AICarrier() != o->index && z > 1412 && mx(o, puck().iz) < 1412) return 1220;
  return z;
}

// Hands out a mirrored point.
int out(const GameObject* o, int32_t x, int32_t z, int32_t* ox, int32_t* oz) {
  // The same mirror call converts both ways, so this turns a mirrored point back into rink
  // coordinates. The constant 1 lets a formation function return the call directly.
  if (ox) *ox = mx(o, x);
  if (oz) *oz = mx(o, z);
  return 1;
}

// The geometry of the offence-0 forwards around the centre; 0 without a
// centre on the ice.
int centredgeometry(GameObject* o, int32_t* x, int32_t* z) {
  // The centre keeps to whichever half he is already in, so he does not cross the middle between
  // decisions.
  if (o->acting == 4) {
    const int32_t px = mx(o, o->ix) < 0 ? -1020 : 1020;
    return out(o, px, onside(o, 4272), x, z);
  }
  const GameObject* c = AIFindByRole(side(o), 4);
  if (!c || AILeaving(c)) return 0;
  const int32_t cx = mx(o, c->ix), cz = mx(o, c->iz);
  // Wings stand 720 to either side of the centre, but a wing who would end up across the middle
  // takes the centre's own x. With the centre at 500, the right wing gets 1220, while the left
  // wing's -220 becomes 500.
  int32_t px = o->acting == 3 ? cx - 720 : cx + 720;
  if (sgn(px) != sgn(cx)) px = cx;
  // While the centre is no deeper than 3072 the wings go in to 3792; beyond that they trail him by
  // 1200, but not below 2842. A centre at 4272 gives 3072.
  int32_t pz = cz <= 3072 ? 3792 : std::max(cz - 1200, 2842);
  px = std::clamp(px, -1560, 1560);
  return out(o, px, onside(o, pz), x, z);
}

// Deflection play by the team: wide on his own z.
bool deflectionwide(const GameObject* o, int role, int32_t* x, int32_t* z) {
  // The result is in rink coordinates, so callers apply it after mirroring back. On false, x and z
  // keep the values they had.
  const DeflectionPlay& dp = AIDeflectionPlay();
  const int last = matchstate.lastholder;
  if (dp.flag == 0 || last < 0 || last >= 12 || GOSide(gameobjects[last]) != side(o)) return false;
  const bool inrole = o->acting == role;
  *x = (AIAttacksPlus(o) ? inrole : !inrole) ? 1992 : -1992;
  *z = o->iz;
  return true;
}

bool near(int32_t a, int32_t b, int32_t d) { return std::abs(a - b) <= d; }

}  // namespace

// The shot record is packed: its words are read and written by value.
int16_t AICornerBits() { return ACTShotRecord().cornerbits; }
void AISetCornerBits(int16_t bits) { ACTShotRecord().cornerbits = bits; }

// On 0 the outputs stay untouched, which lets AIForwardAttackTarget try one formation after
// another on the same pair of variables.
int AIOffence0Point(GameObject* o, int32_t* x, int32_t* z) {
  if (AIOffenceStrategy(side(o)) != 0 || AIPowerPlayInForce() || !isforwardrole(o->acting) ||
      AIPuckZone(side(o)) == 0)
    return 0;
  return centredgeometry(o, x, z);
}

int AIOffence1Point(GameObject* o, int32_t* x, int32_t* z) {
  const int s = side(o);
  if (AIOffenceStrategy(s) != 1 || AIPowerPlayInForce() || o->acting <= 2 || AIPuckZone(s) == 0) return 0;
  // Only the team's most advanced forward.
  int best = -1;
  // The starting value is not a limit: the test on best accepts the first candidate even at a
  // negative z. The carrier and players leaving the ice are passed over, so the next forward back
  // can qualify.
  int32_t bestz = 0;
  for (int n = s * 6; n < s * 6 + 6; ++n) {
    const GameObject& p = gameobjects[n];
    if (!isforwardrole(p.acting) || p.position < 0 || n == AICarrier() || AILeaving(&p)) continue;
    const int32_t pz = mx(&p, p.iz);
    if (best < 0 || pz > bestz) best = n, bestz = pz;
  }
  if (best != o->index) return 0;
  // The x ranges are -960 to -721 for the left wing, -480 to 479 for the centre and 721 to 960 for
  // the right wing. At level 3, z runs from 2127 to 2606 before the onside rule.
  int32_t px;
  if (o->acting == 3) px = GMRandom(240) - 960;
  else if (o->acting == 4) px = GMRandom(960) - 480;
  else px = 960 - GMRandom(240);
  const int32_t pz = GMRandom(480) + 1887 + ShootingDepthTable[static_cast<size_t>(AIShootingLevel(s) - 1)];
  return out(o, px, onside(o, pz), x, z);
}

int AIOffence2Point(GameObject* o, int32_t* x, int32_t* z) {
  const int s = side(o);
  if (AIOffenceStrategy(s) != 2 || AIPowerPlayInForce() || o->acting == 0 || !teamhaspuckorpass(o) ||
      AIPuckZone(s) == 0)
    return 0;
  const int32_t p = mx(o, puck().ix);
  int32_t px = 0, pz = 0;
  // Each defenceman follows the puck's x within his own half, so a puck at 600 leaves the left one
  // at 0. The wing on the puck's side goes deep while the other takes the middle; at exactly 0
  // both go deep.
  switch (o->acting) {
    case 1: px = std::max(std::min(p, 0), -1800), pz = 1892; break;
    case 2: px = std::min(std::max(p, 0), 1800), pz = 1892; break;
    case 3: p <= 0 ? (px = -1560, pz = 4272) : (px = 0, pz = 3318); break;
    case 5: p < 0 ? (px = 0, pz = 3318) : (px = 1560, pz = 4272); break;
    default: px = p / 2, pz = 2842; break;  // the centre and the extra attacker
  }
  return out(o, px, onside(o, pz), x, z);
}

int AIPowerPlay0Point(GameObject* o, int32_t* x, int32_t* z) {
  if (AIPowerPlayStrategy(side(o)) != 0 || !sixagainstfewer(o) || o->position <= 0 || o->acting <= 0 ||
      o->acting > 5 || !teamhaspuckorpass(o) || AILeaving(o))
    return 0;
  // Indexed by acting position. Row 0 only fills the goalie's place, and the bound of 5 above
  // keeps the extra attacker out of the table.
  static constexpr int16_t kPoints[6][2] = {{0, 0}, {-1530, 2842}, {0, 2132}, {-336, 3792}, {336, 3792}, {1530, 2842}};
  return out(o, kPoints[o->acting][0], onside(o, kPoints[o->acting][1]), x, z);
}

int32_t AIPowerPlay1Point(GameObject* o, int32_t* x, int32_t* z) {
  if (!o || o->index >= 12) return 0;
  if (AIPowerPlayStrategy(side(o)) != 1 || !sixagainstfewer(o) || o->position <= 0 || o->position == 6 ||
      o->acting <= 0 || o->acting > 5 || !teamhaspuckorpass(o) || AILeaving(o))
    return 0;
  // Without outputs this is a pure test: it returns before touching the steering, the corner bits
  // or the random numbers. AIDefencePairSwap and AIJoinRush rely on that.
  if (!x || !z) return 1;
  ObjSteering& st = steer(o);
  int32_t px = 0, pz = 0;
  if (o->acting == 1 || o->acting == 2) {
    // Each defenceman lines up behind the wing on his side, or at 1260 out from the middle when
    // that wing is missing.
    const GameObject* w = AIFindByRole(side(o), o->acting == 1 ? 3 : 5);
    px = w ? mx(o, w->ix) : (o->acting == 1 ? -1260 : 1260);
    pz = 1892;
  } else if (o->acting == 4) {
    px = mx(o, o->ix) < 0 ? -1020 : 1020;
    pz = 4320;
  } else {
    const bool lw = o->acting == 3;
    // Each wing has his own bit, set once he has been given a corner point. The first call
    // therefore gives point 0; later calls may move him among the three points, but only while the
    // centre is in the other half.
    const int16_t bit = lw ? 2 : 1;
    const int flip = lw ? 1 : -1;
    const GameObject* c = AIFindByRole(side(o), 4);
    const bool hopping = (AICornerBits() & bit) && c && c->position >= 0 && sgn(c->ix) != sgn(o->ix);
    const int32_t cx = mx(o, st.tx), cz = mx(o, st.tz);
    // He keeps his stored target until he is within 240 of it on both axes; only then is a new
    // point drawn, possibly the same one again.
    if (hopping && !(near(mx(o, o->ix), cx, 240) && near(mx(o, o->iz), cz, 240))) {
      px = cx;
      pz = cz;
    } else {
      const int k = hopping ? GMRandom(3) : 0;
      px = flip * PowerPlayCornerPoints[k][0];
      pz = PowerPlayCornerPoints[k][1];
    }
    AISetCornerBits(static_cast<int16_t>(AICornerBits() | bit));
  }
  st.aiwork8 = 0.0f;
  st.inputheading = 0;
  out(o, px, onside(o, pz), x, z);
  // The onside rule once more on the un-mirrored point.
  *z = onside(o, *z);
  return 1;
}

// Uses the shape of offence 0 around the centre. Unlike the other two power-play formations it
// does not ask for possession, only that the puck is out of his own end.
int AIPowerPlay2Point(GameObject* o, int32_t* x, int32_t* z) {
  if (AIPowerPlayStrategy(side(o)) != 2 || !sixagainstfewer(o) || !isforwardrole(o->acting) ||
      AIPuckZone(side(o)) == 0)
    return 0;
  return centredgeometry(o, x, z);
}

GameObject* AIDefencePartner(const GameObject* o) {
  if (!o || (o->acting != 1 && o->acting != 2)) return nullptr;
  // The on-ice map gives the partner by role: the left defenceman reads entry 2, the right one
  // entry 1. An index of 12 or more, or his own, counts as no partner.
  const uint8_t n = AITeamRecord(side(o)).rolemap[o->acting == 1 ? 2 : 1];
  if (n >= 12 || n == o->index) return nullptr;
  return &gameobjects[n];
}

int AIDefencePairSwap(GameObject* o) {
  // In this formation the defencemen follow their wings, so crossing over is not a reason to trade
  // roles.
  if (AIPowerPlay1Point(o, nullptr, nullptr)) return 0;
  GameObject* partner = AIDefencePartner(o);
  if (!partner) return 0;
  // Crossed: the LD stands on the right of where his partner is heading
  // (in his mirrored frame), or the RD on the left.
  const int32_t mine = mx(o, o->ix);
  // The partner's position is led by his velocity, and both are compared in the caller's frame. A
  // left defenceman at 300 whose partner is heading for 200 has crossed, so they trade roles
  // instead of skating back.
  const int32_t theirs = mx(o, partner->ix + partner->ivx / 2048);
  const bool crossed = o->acting == 1 ? mine >= theirs : mine < theirs;
  if (!crossed) return 0;
  AISwapRole(o, partner->acting);
  return 1;
}

void AIJoinRush(GameObject* o) {
  if (!o || o->index >= 12) return;
  int32_t x = 0, z = 0;
  if (AIPowerPlay0Point(o, &x, &z) || AIPowerPlay1Point(o, nullptr, nullptr) || AIPowerPlay2Point(o, &x, &z)) return;
  const int n = AISkatersOnIce(side(o));
  const int32_t px = mx(o, o->ix);
  // The role follows the lane he is in, but the wing roles need enough skaters. With four on the
  // ice, x at 900 still gives the centre role, while x at -900 gives the left wing.
  const int role = px < -680 && n > 3 ? 3 : px >= 681 && n >= 5 ? 5 : 4;
  const bool defenceman = (o->position == 1 || o->position == 2) && (o->acting == 1 || o->acting == 2);
  if (!defenceman) {
    // Under offence 0 a forward returns to the role of his own position, since the wings are
    // placed around whoever acts as centre.
    if (AIOffence0Point(o, &x, &z)) AISwapRole(o, o->position);
    else if (isforwardrole(o->acting)) AISwapRole(o, role);
    return;
  }
  if (mx(o, o->iz) < 2127) return;
  const int own = o->acting;
  const int swapped = AISwapRole(o, role);
  // No team-mate held the role, so he has taken it without displacing anyone and no cover is
  // needed.
  if (swapped == o->index) return;
  GameObject& f = gameobjects[swapped];
  // The displaced forward covers for the defenceman, linked from both sides so that
  // AIResetToPosition can undo it. The push keeps his earlier objective underneath. If he is
  // leaving or deflecting, the second swap restores both roles.
  if (!AILeaving(&f) && AITopObjective(&f) != kObjDeflectorCode) {
    AIPushObjective(&f, kObjCoverO);
    f.covered = o->index;
    o->covered = f.index;
  } else {
    AISwapRole(o, own);
  }
}

void AIForwardAttackTarget(GameObject* o) {
  if (!o || !GOSteering(*o)) return;
  ObjSteering& st = steer(o);
  int32_t x = 0, z = 0;
  int band = 0;
  const int32_t pzc = mx(o, puck().iz);
  // The first formation that applies wins, and its point is already in rink coordinates and
  // checked for onside. Band then stays 0, so the approach speed below is 100.
  const bool formation = AIOffence0Point(o, &x, &z) || AIOffence1Point(o, &x, &z) ||
                         AIPowerPlay0Point(o, &x, &z) || AIPowerPlay1Point(o, &x, &z) ||
                         AIPowerPlay2Point(o, &x, &z) || AIOffence2Point(o, &x, &z);
  if (!formation) {
    const int32_t h = mx(o, puck().iz + puck().ivz / 2048);
    const int32_t m = mx(o, o->iz + o->ivz / 2048);
    const bool centre = o->acting == 4 || o->acting == 6;
    // A wing goes by the puck's predicted z once that is past 1411, so he starts before the puck
    // crosses the line; the centre goes by its present z.
    const int32_t s = centre ? pzc : (h > 1411 ? h : pzc);
    const bool levelorbeyond = mx(o, o->iz) >= pzc || m >= h;
    if (s < -3312) band = 0;
    else if (s < -1412) band = h < pzc - 48 ? 0 : 1;
    else if (s < 1412 || delayedoffside() || (offsideon() && levelorbeyond)) band = 2;
    else band = h < 4272 ? 3 : 4;
    // Near his target with the band unchanged: keep it.
    if (band == o->aiwork184 && near(o->ix, st.tx, 192) && near(o->iz, st.tz, 192)) return;
    o->aiwork184 = static_cast<int16_t>(band);
    const ForwardSpot& spot = ForwardSpotTable[centre ? 1 : 0][band];
    x = spot.xc - spot.xs + GMRandom(2 * spot.xs);
    z = spot.zc - spot.zs + GMRandom(2 * spot.zs);
    // A spot behind the puck's predicted position is moved up by as much as 479.
    if (z < h) z += GMRandom(480);
    if (o->acting == 3) x = -x;
    if (!AIAttacksPlus(o)) {
      // The centre's x range is symmetric about the middle, so only z needs turning for him.
      if (!centre) x = -x;
      z = -z;
    }
  }
  // These adjustments work on the rink point, so they follow the mirroring. The offside hold comes
  // after the deflection point, which may have replaced both coordinates.
  deflectionwide(o, 5, &x, &z);
  AIOffsideHold(o, &x, &z);
  st.aiwork8 = 0.0f;
  st.inputheading = 0;
  st.tx = x;
  st.tz = z;
  AIClampTarget(o);
  AIClearSteerFlag(o);
  st.targetspeed = 40.0f;
  PASetSkateSpeed(o);
  st.approachspeed = band == 2 ? (mx(o, o->iz) < pzc ? 150.0f : 80.0f) : 100.0f;
  AIFacePuckCarrier(o);
}

void AIDefenceAttackTarget(GameObject* o) {
  if (!o || !GOSteering(*o)) return;
  ObjSteering& st = steer(o);
  const int s = side(o);
  const bool rd = o->acting == 2;
  int32_t x = 0, z = 0;  // mirrored
  bool done = false;
  int32_t fx = 0, fz = 0;
  const bool formation = AIPowerPlayInForce()
                             ? (AIPowerPlay0Point(o, &fx, &fz) || AIPowerPlay1Point(o, &fx, &fz) ||
                                AIPowerPlay2Point(o, &fx, &fz))
                             : AIOffence2Point(o, &fx, &fz) != 0;
  if (formation) {
    // Formation points come back in rink coordinates; they are mirrored again because everything
    // up to the final conversion works in the mirrored frame.
    x = mx(o, fx);
    z = mx(o, fz);
    done = true;
  }
  const int carrier = AICarrier();
  const int receiver = carrier < 0 && puckloose() && AIPassToSide(s) ? matchstate.passreceiver : -1;
  // A team-mate about to receive a pass is treated as the carrier, so the defence moves before the
  // puck arrives.
  const int cidx = carrier >= 0 && GOSide(gameobjects[carrier]) == s ? carrier : receiver;
  if (!done && cidx >= 0) {
    const GameObject& c = gameobjects[cidx];
    const int32_t cx = mx(o, c.ix), cz = mx(o, c.iz);
    if (c.acting == 0) {
      // With the goalie holding the puck, the defenceman on his side drops deeper. At x 100 the
      // right one goes to -3792 and the left one to -3312; within 48 of the middle both take
      // -3312.
      if (cx >= 49) x = rd ? 480 : -480, z = rd ? -3792 : -3312;
      else if (cx >= -48) x = rd ? 480 : -480, z = -3312;
      else x = rd ? 480 : -480, z = rd ? -3312 : -3792;
    } else if (cz >= 1412) {
      // Both shift by half the carrier's x. A carrier at 600 puts the right defenceman at 1320 and
      // the left at -720, just beyond the line.
      x = cx / 2 + (rd ? 1020 : -1020);
      z = 1508;
    } else if (cz >= -4272) {
      x = cx / 2 + (rd ? 1020 : -1020);
      const bool forward = mx(o, c.ivz) > 0;
      // Behind an advancing carrier he trails by 1440. Otherwise he stays level with a carrying
      // partner, or 480 behind anyone else. The carrier's speed and heading are copied so that he
      // keeps pace.
      z = forward ? cz - 1440 : (AIDefencePartner(o) == &c ? cz : cz - 480);
      st.aiwork8 = c.speed;
      st.inputheading = c.direction;
      z = std::max(z, std::abs(x) >= 720 ? -4032 : -3792);
    } else {
      const int32_t ppx = mx(o, puck().ix);
      x = ppx + (rd ? 2040 : -2040);
      // The one whose x lands across the middle from the puck goes deeper. With the puck at -1000
      // the right defenceman gets x 1040 and z -4608.
      z = sgn(x) != sgn(ppx) ? -4608 : -3696;
    }
    done = true;
  }
  if (!done && carrier >= 0) {
    const GameObject& c = gameobjects[carrier];
    if (c.position > 0) {
      // Leaves the target and speeds from the previous decision in force.
      if (puck().objwork2 >= 50) return;
      x = rd ? 1992 : -1992;
      z = 1508;
    } else if ((o->zonebits & (kZoneAttacking | kZoneDepth10)) == (kZoneAttacking | kZoneDepth10)) {
      x = 0;
      z = 3888;
    } else {
      x = rd ? 1944 : -1944;
      z = 1508;
    }
    done = true;
  }
  if (!done) {
    const int32_t ppz = mx(o, puck().iz), ppx = mx(o, puck().ix);
    if (ppz >= 1413) {
      // With the puck loose in the attacking end, the defence holds its points unless the
      // opponents' chase distance is shorter; then the defensive target takes over completely.
      if (teamingame[1 - s].chasedist < teamingame[s].chasedist) {
        AIDefenceTarget(o);
        return;
      }
      x = rd ? 1944 : -1944;
      z = 1508;
    } else {
      x = rd ? 1020 : -1020;
      // The defenceman on the puck's side goes straight behind it, while the other shifts by half
      // its x. A puck at 400 gives the right one 400 and the left one -820.
      x = sgn(x) != sgn(ppx) ? x + ppx / 2 : ppx;
      z = ppz - 480;
      st.aiwork8 = puck().speed;
      st.inputheading = puck().direction;
    }
  }
  // The gap to the opposing skaters while the puck is out of his end.
  if (AIPuckZone(s) != 0) {
    const int32_t gap = PointGapTable[static_cast<size_t>(AIShootingLevel(s) - 1)];
    for (int n = (1 - s) * 6; n < (1 - s) * 6 + 6; ++n) {
      const GameObject& p = gameobjects[n];
      if (p.position <= 0) continue;
      const int32_t pz = mx(o, p.iz);
      if (offsideon() && pz <= 0) continue;
      // Keeps him on his own side of every opposing skater counted, formation points included. At
      // level 3 an opponent at 1700 pulls a target of 1508 back to 1220. With offside on,
      // opponents at or below the middle are skipped so they cannot draw him back.
      z = std::min(z, pz - gap);
    }
  }
  x = mx(o, x);
  z = mx(o, z);
  deflectionwide(o, 2, &x, &z);
  st.tx = x;
  st.tz = z;
  AIClampTarget(o);
  AIClearSteerFlag(o);
  st.targetspeed = 30.0f;
  PASetSkateSpeed(o);
  st.approachspeed = 100.0f;
  AIFacePuckCarrier(o);
}

// ---- the handlers ------------------------------------------------------------------------

void AIObjDefO(GameObject* o) {
  if (o && o->index < 12 && GOSteering(*o) && (o->flags1 & kObjEntered)) AIClearWatched(o);
  if (!AIPositionalStart(o)) return;
  const int s = side(o);
  const bool pp = AIHasPowerPlay(s);
  // A power play keeps him on offence while the puck is loose, but not once an opponent carries
  // it. Without one, his side must have the puck or a pass on its way.
  const bool goon = (pp || matecarries(o) || (puckloose() && AIPassToSide(s))) && !(pp && opponentcarries(o));
  if (!goon) {
    AISetObjective(o, kObjDefD);
    return;
  }
  o->objwork2 -= 2;
  if (o->objwork2 <= 0) o->objwork2 = AIPositioningReload(o);
  // A forward role without a cover link is left over from a finished rush, so he returns to his
  // own position.
  if (o->acting > 2 && o->covered < 0) AISwapRole(o, o->position);
  AIDefencePairSwap(o);
  o->objwork1 -= 2;
  if (o->objwork1 > 0) return;
  o->objwork1 = AIDecisionReload(o);
  // The role is read after the possible swaps above, so the target matches the role he has now.
  if (o->acting < 3) AIDefenceAttackTarget(o);
  else AIForwardAttackTarget(o);
}

namespace {

void forwardattack(GameObject* o, bool winger) {
  if (o && o->index < 12 && GOSteering(*o) && (o->flags1 & kObjEntered)) {
    o->aiwork184 = -1;
    AIClearWatched(o);
    // Both wings' bits share one word, so either wing entering restarts the corner points for
    // both.
    if (winger) AISetCornerBits(0);
  }
  if (!AIPositionalStart(o)) return;
  const int s = side(o);
  if (winger && AIPowerPlayStrategy(s) != 1) AISetCornerBits(0);
  o->objwork2 -= 2;
  if (o->objwork2 <= 0) {
    o->objwork2 = AIPositioningReload(o);
    const int c = AICarrier();
    // An opposing goalie with the puck does not end the attack unless his side has a power play.
    // The check runs only when the positioning timer expires, so the switch to defence can lag the
    // turnover.
    if (opponentcarries(o) && (gameobjects[c].position > 0 || AIHasPowerPlay(1 - s))) {
      if (winger) {
        AISetObjective(o, kObjWingD);
        AISwapRole(o, o->position);
      } else {
        AISetObjective(o, kObjCentreD);
        AISwapRole(o, 4);
      }
      return;
    }
  }
  // Higher levels decide sooner: level 5 takes 4 off per tick, levels 1 and 2 take 1.
  o->objwork1 -= std::max(1, AIShootingLevel(s) - 1);
  if (o->objwork1 > 0) return;
  o->objwork1 = AIDecisionReload(o);
  AIForwardAttackTarget(o);
}

void endreception(GameObject* o) {
  MatchState& ms = matchstate;
  o->flags1 = static_cast<uint8_t>(o->flags1 & ~kReceiving);
  // The pop comes first so that whatever follows acts on the objective underneath. AIPassDone must
  // run before passreceiver is cleared, because it reports nothing without a receiver, and the
  // loose-puck test needs the request words before they are zeroed.
  AIPopObjective(o);
  if (ms.playflags & kPlayStopped) AIDeadPlayIdle(o);
  else if (AICarrier() == o->index) AIPassDone(o);
  else if (puckloose() && ms.onetimerrequest == 0 && ms.passreceived == 0) matchparts.EVLoosePuckCall();
  ms.onetimerrequest = 0;
  ms.passreceived = 0;
  ms.passreceiver = -1;
  PassWork& pw = AIPassWork();
  // A negative speed means no hand-over is waiting; AIObjPRec applies only values of 0 or more.
  pw.handoverspeed = -100.0f;
  pw.handoverheading = 0;
  pw.allowedtaker = -1;
}

}  // namespace

void AIObjWingO(GameObject* o) { forwardattack(o, true); }
void AIObjCenterO(GameObject* o) { forwardattack(o, false); }

void AIObjPRec(GameObject* o) {
  if (!o || o->index >= 12) return;
  MatchState& ms = matchstate;
  GameObject& p = puck();
  if (p.carrier != -1) {
    endreception(o);
    return;
  }
  if (ms.passreceiver != o->index) {
    // The pass now belongs to someone else, so only his own objective is dropped; clearing the
    // shared pass words would cancel the new receiver's pass.
    AIPopObjective(o);
    return;
  }
  const float dx = p.x - o->x, dz = p.z - o->z;
  const bool within720 = dx * dx + dz * dz < 720.0f * 720.0f;
  // The count on the puck: it runs below -5 only once he can no longer
  // take the pass.
  if (within720 && ms.onetimerrequest == 0 && p.arrival < -5) p.arrival = -5;
  p.arrival -= 1;
  if (p.arrival < -5) {
    // The 16-bit cast wraps the difference, so headings just either side of the wrap point still
    // compare as close.
    const int16_t turn = static_cast<int16_t>(o->direction - p.direction);
    if (!within720 || p.passstate == 2 || std::abs(static_cast<int32_t>(turn)) <= 182) {
      endreception(o);
      return;
    }
    p.arrival = -5;
  }
  PassWork& pw = AIPassWork();
  if (pw.handoverspeed >= 0.0f) {
    o->speed = pw.handoverspeed;
    o->direction = pw.handoverheading;
    // Marks the hand-over as used, so his speed and heading are set only once.
    pw.handoverspeed = -100.0f;
  }
  if (offsideon()) {
    const int32_t mine = mx(o, o->iz + o->ivz / 1024);
    const int32_t itz = mx(o, p.iz + p.ivz / 1024);
    // He gives up the pass when he would be over the line with the puck still short of it and not
    // predicted to get ahead of him.
    if (mine > 1412 && mx(o, p.iz) < 1412 && itz <= mine) {
      endreception(o);
      return;
    }
  }
  // The checks above end a lost pass even while he is busy; the stoppage and the steps below wait
  // until he is free.
  if (o->flags1 & kObjBusy) return;
  if (ms.playflags & kPlayStopped) {
    endreception(o);
    return;
  }
  if (o->flags1 & kObjHuman) {
    AIPassReceived(o);
    AIClearReceiveWord();
    return;
  }
  if (o->flags1 & kObjEntered) {
    // Set-up runs once per entry, so the one-timer is considered a single time, and only for a
    // side with no person's controller. The receiving bit stays set until endreception clears it.
    o->flags1 = static_cast<uint8_t>((o->flags1 & ~kObjEntered) | kReceiving);
    const bool nohuman = (side(o) ? ms.awayctrls : ms.homectrls) == 0;
    if (puckloose() && nohuman && AIOneTimerChoice(o)) {
      ms.onetimerrequest = 1;
      AIClearReceiveWord();
    }
  }
  if (ms.onetimerrequest != 0) AIClearReceiveWord();
  if (ms.passreceived != 0) AIPassReceived(o);
}

void AIPassDone(GameObject* o) {
  MatchState& ms = matchstate;
  ms.onetimerrequest = 0;
  ms.passreceived = 0;
  if (ms.passreceiver < 0) return;
  if (o && puck().passstate == 1) {
    const int passer = ms.lastholder;
    // A player who picks up his own pass has no passer here, so no event is raised, but the pass
    // is still closed below.
    const GameObject* from = passer >= 0 && passer < 12 && passer != o->index ? &gameobjects[passer] : nullptr;
    if (from && GOSide(*from) != GOSide(*o)) matchparts.EVPassIntercepted(o);
    else if (from) matchparts.EVPassReceived(const_cast<GameObject*>(from), o);
  }
  ms.passreceiver = -1;
}
